#pragma once
// A point-of-sale HID device: input reports with the count at byte 1 and the data from byte 5,
// output reports 0xFD count data; feature 0xFE switches its stream on (1) and off (0).

#include "CHidInfo.h"
#include "CPortHidBase.h"

class CPortHidPos : public CPortHidBase
{
public:
    using CPortHidBase::CPortHidBase;
    ~CPortHidPos() override;
    static CPort* Create(CPortMan* owner, bool portFlag);
    static PortFactory Accept(CHidInfo& info);
    // True without a parsed descriptor; else true when a collection has usage page 0xFF66, usage 1.
    static bool HasPosCollection(const CHidInfo& info);

    bool Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink, unsigned blockSize,
              CPortEventSink* eventSink, unsigned long eventMask) override;
    bool ApplySettings() override;
    bool Close(bool removed) override;
    bool WriteByte(unsigned char b) override;
    bool Write(const unsigned char* buf, unsigned len) override;
    void DeliverInput(unsigned char* bytes, unsigned count) override;

private:
    void SendStreamFeature(unsigned char value);
};
