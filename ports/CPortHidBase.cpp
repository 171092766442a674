#include "CPortHidBase.h"

#include "CHidrawTransport.h"

#include "platform/CTrace.h"

#include <algorithm>
#include <cstring>

CPortHidBase::CPortHidBase(CPortMan* owner, bool portFlag, UsbTransportOpener opener)
    : CPortUsbBase(owner, portFlag),
      m_openDevice(opener ? std::move(opener) : UsbTransportOpener(&OpenHidraw))
{
}

CPortHidBase::~CPortHidBase() = default;

bool CPortHidBase::Open(const CString& devicePath, const DCB*, CPortDataSink* dataSink, unsigned,
                        CPortEventSink* eventSink, unsigned long eventMask)
{
    if (IsOpen())
        return true;
    std::unique_ptr<IUsbTransport> device = m_openDevice(devicePath);
    if (!device)
        return false;
    std::vector<uint8_t> descriptor;
    CHidParsedDescriptor parsed;
    // Without report lengths the port could neither read a report nor write one, and a read of
    // zero bytes would wake the loop for ever: such a device is not opened.
    if (!device->GetReportDescriptor(descriptor) || !HidDescriptor::Parse(descriptor, parsed) ||
        parsed.caps.InputReportByteLength == 0)
    {
        Trace(TraceLevel::Warning, "ports: %s has no usable report descriptor", devicePath.GetString());
        return false;
    }
    {
        CCritLock lock(m_csDevice);
        m_sCaps = parsed.caps;
        m_outBuffer.assign(size_t(m_sCaps.OutputReportByteLength) + 1, 0);
    }
    // hidraw keeps its own queue of input reports; there is no count of input buffers to raise.
    AttachReader(std::move(device));
    InstallSinks(dataSink, m_sCaps.InputReportByteLength + 1u, eventSink, eventMask);
    return IsOpen();
}

bool CPortHidBase::InstallSinks(CPortDataSink* dataSink, unsigned blockSize, CPortEventSink* eventSink,
                                unsigned long eventMask)
{
    m_nSinkBlockSize = blockSize;
    // One whole input report per read, whatever block size the caller asked for.
    return CPort::InstallSinks(dataSink, m_sCaps.InputReportByteLength, eventSink, eventMask);
}

bool CPortHidBase::Close(bool)
{
    if (!IsOpen())
        return true;
    DetachReader();
    CCritLock lock(m_csDevice);
    m_outBuffer.clear();
    return true;
}

bool CPortHidBase::WriteReport(const unsigned char* header, unsigned headerLength, const unsigned char* data,
                               unsigned n)
{
    CCritLock lock(m_csDevice);
    const unsigned length = m_sCaps.OutputReportByteLength;
    // The header and the data must fit the report; the buffer holds one byte more than that.
    if (n >= length || m_outBuffer.empty() || headerLength + n > length)
        return false;
    std::fill(m_outBuffer.begin(), m_outBuffer.end(), 0);
    std::memcpy(m_outBuffer.data(), header, headerLength);
    if (n > 0)
        std::memcpy(m_outBuffer.data() + headerLength, data, n);
    return WriteRaw(m_outBuffer.data(), length);
}

bool CPortHidBase::WriteRaw(const unsigned char* bytes, unsigned length)
{
    CCritLock lock(m_csDevice);
    if (!m_pReader)
        return false;
    const int written = m_pReader->Write(bytes, length, USB_WRITE_TIMEOUT_MS, m_evWriteAbort);
    return written >= 0 && static_cast<unsigned>(written) == length;
}

bool CPortHidBase::WriteChunked(const unsigned char* buf, unsigned len, unsigned perReport,
                                const std::function<unsigned(unsigned char*, unsigned)>& makeHeader)
{
    if (len > 0 && (perReport == 0 || !buf))
        return false;
    unsigned char header[8];
    for (unsigned done = 0; done < len;)
    {
        const unsigned n = std::min(perReport, len - done);
        const unsigned headerLength = makeHeader(header, n);
        // The device would get the rest of a frame without its start; the caller must know.
        if (!WriteReport(header, headerLength, buf + done, n))
            return false;
        done += n;
    }
    return true;
}

int CPortHidBase::GetFeature(unsigned char* buf, unsigned len)
{
    CCritLock lock(m_csDevice);
    return m_pReader ? m_pReader->GetFeature(buf, len) : -EBADF;
}

int CPortHidBase::SetFeature(const unsigned char* buf, unsigned len)
{
    CCritLock lock(m_csDevice);
    return m_pReader ? m_pReader->SetFeature(buf, len) : -EBADF;
}
