#pragma once
// What every HID port needs: the device's report lengths from its report descriptor, one whole
// input report per read, output reports written whole and zero-padded, and feature reports.

#include "CHidReportDescriptor.h"
#include "CPortUsbBase.h"

#include <functional>
#include <vector>

class CPortHidBase : public CPortUsbBase
{
public:
    // Without an opener the device is opened as a hidraw node.
    CPortHidBase(CPortMan* owner, bool portFlag, UsbTransportOpener opener = {});
    ~CPortHidBase() override;

    bool Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink, unsigned blockSize,
              CPortEventSink* eventSink, unsigned long eventMask) override;
    bool Close(bool removed) override;
    bool InstallSinks(CPortDataSink* dataSink, unsigned blockSize, CPortEventSink* eventSink,
                      unsigned long eventMask) override;

    // header, then the n data bytes, then zeros up to the output report length.
    bool WriteReport(const unsigned char* header, unsigned headerLength, const unsigned char* data,
                     unsigned n);
    bool WriteRaw(const unsigned char* bytes, unsigned length);

    const CHidCaps& Caps() const { return m_sCaps; }
    unsigned SinkBlockSize() const { return m_nSinkBlockSize.load(); }

protected:
    // Sends len bytes in reports of at most perReport data bytes, each behind the header that
    // makeHeader writes for its count (returning the header's length); false at the first
    // report that fails.
    bool WriteChunked(const unsigned char* buf, unsigned len, unsigned perReport,
                      const std::function<unsigned(unsigned char* header, unsigned n)>& makeHeader);
    // -errno when closed or refused; the byte count otherwise.
    int GetFeature(unsigned char* buf, unsigned len);
    int SetFeature(const unsigned char* buf, unsigned len);

    CHidCaps m_sCaps;
    std::vector<unsigned char> m_outBuffer;
    std::atomic<unsigned> m_nSinkBlockSize{0};

private:
    UsbTransportOpener m_openDevice;
};
