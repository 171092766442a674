#pragma once
// A HID device in its firmware-loading mode: whole input reports as they come, the caller's
// bytes as one raw output report, no single-byte writes.

#include "CHidInfo.h"
#include "CPortHidBase.h"

class CPortHidSurePosFlash : public CPortHidBase
{
public:
    using CPortHidBase::CPortHidBase;
    ~CPortHidSurePosFlash() override;
    static CPort* Create(CPortMan* owner, bool portFlag);
    static PortFactory Accept(CHidInfo& info);

    bool ApplySettings() override { return true; }
    bool WriteByte(unsigned char) override { return false; }
    bool Write(const unsigned char* buf, unsigned len) override { return WriteRaw(buf, len); }
    void DeliverInput(unsigned char* bytes, unsigned count) override { Deliver(bytes, count); }
};
