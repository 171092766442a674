#pragma once
// A HID device that announces data with an input report and hands them over in a feature
// report; output reports 0x00 (count + 4) 0x00 0x08 0x00 data.

#include "CHidInfo.h"
#include "CPortHidBase.h"

class CPortHidSurePosSio : public CPortHidBase
{
public:
    using CPortHidBase::CPortHidBase;
    ~CPortHidSurePosSio() override;
    static CPort* Create(CPortMan* owner, bool portFlag);
    static PortFactory Accept(CHidInfo& info);

    bool ApplySettings() override { return true; }
    bool WriteByte(unsigned char b) override;
    bool Write(const unsigned char* buf, unsigned len) override;
    void DeliverInput(unsigned char* bytes, unsigned count) override;
};
