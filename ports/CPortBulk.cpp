/*
 * Joins two one-way pipes into one port. Open attaches the read pipe and installs the sinks before
 * it tries the write pipe. The writer is touched only under m_csDevice, which Write holds for its
 * whole transfer, so Close cannot destroy the pipe in the middle of one.
 */
#include "CPortBulk.h"

#include "CLibusbTransport.h"

CPortBulk::CPortBulk(CPortMan* owner, bool portFlag, UsbTransportOpener opener)
    : CPortUsbBase(owner, portFlag),
      m_openPipe(opener ? std::move(opener) : UsbTransportOpener(&OpenLibusbPipe))
{
}

CPortBulk::~CPortBulk()
{
    Close(false);
}

CPort* CPortBulk::Create(CPortMan* owner, bool portFlag)
{
    return new CPortBulk(owner, portFlag);
}

bool CPortBulk::Open(const CString& devicePath, const DCB*, CPortDataSink* dataSink, unsigned blockSize,
                     CPortEventSink* eventSink, unsigned long eventMask)
{
    if (!IsOpen())
    {
        std::unique_ptr<IUsbTransport> reader = m_openPipe(devicePath + "/Pipe00");
        if (reader)
        {
            AttachReader(std::move(reader));
            InstallSinks(dataSink, blockSize, eventSink, eventMask);
            std::unique_ptr<IUsbTransport> writer = m_openPipe(devicePath + "/Pipe01");
            CCritLock lock(m_csDevice);
            m_pWriter = std::move(writer);
        }
    }
    // On a port that is already open, the call leaves the pipes and sinks as they are and only
    // reports whether both pipes exist.
    return IsOpen() && HasWritePipe();
}

bool CPortBulk::Close(bool)
{
    if (IsOpen())
        DetachReader();
    CCritLock lock(m_csDevice);
    m_pWriter.reset();
    return true;
}

bool CPortBulk::HasWritePipe()
{
    CCritLock lock(m_csDevice);
    return m_pWriter != nullptr;
}

// The transfer has ended (done, refused, timed out or cancelled) when this returns, so the
// caller's bytes are free again.
bool CPortBulk::Write(const unsigned char* buf, unsigned len)
{
    CCritLock lock(m_csDevice);
    if (!m_pWriter)
        return false;
    const int written = m_pWriter->Write(buf, len, USB_WRITE_TIMEOUT_MS, m_evWriteAbort);
    // A short transfer counts as a failure: 60 of 64 bytes gives false, although those 60 have
    // gone out.
    return written >= 0 && static_cast<unsigned>(written) == len;
}

bool CPortBulk::WriteByte(unsigned char b)
{
    return Write(&b, 1);
}
