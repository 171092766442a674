#pragma once
// A USB device driven through two bulk pipes: "Pipe00" (the first bulk IN endpoint) is read by
// the I/O loop, "Pipe01" (the first bulk OUT endpoint) takes the writes.

#include "CPortUsbBase.h"

class CPortBulk : public CPortUsbBase
{
public:
    // Without an opener the pipes are opened through libusb.
    CPortBulk(CPortMan* owner, bool portFlag, UsbTransportOpener opener = {});
    ~CPortBulk() override;
    static CPort* Create(CPortMan* owner, bool portFlag);

    // True only with both pipes open. When only the read pipe opens, it stays open with its
    // loop running until Close.
    bool Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink, unsigned blockSize,
              CPortEventSink* eventSink, unsigned long eventMask) override;
    bool Close(bool removed) override;
    bool WriteByte(unsigned char b) override;
    bool Write(const unsigned char* buf, unsigned len) override;
    void DeliverInput(unsigned char* bytes, unsigned count) override { Deliver(bytes, count); }

    bool HasWritePipe();

private:
    UsbTransportOpener m_openPipe;
    std::unique_ptr<IUsbTransport> m_pWriter;
};
