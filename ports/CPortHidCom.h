#pragma once
// A HID device that carries a serial byte stream: input reports with the count at byte 2 and
// the data from byte 3, output reports 0x00 0x30 count data.

#include "CHidInfo.h"
#include "CPortHidBase.h"

class CPortHidCom : public CPortHidBase
{
public:
    using CPortHidBase::CPortHidBase;
    ~CPortHidCom() override;
    static CPort* Create(CPortMan* owner, bool portFlag);
    // Takes vendor usage page 0xFFA0, usage 1: names the record and returns the factory.
    static PortFactory Accept(CHidInfo& info);

    bool ApplySettings() override { return true; }
    bool WriteByte(unsigned char b) override;
    bool Write(const unsigned char* buf, unsigned len) override;
    void DeliverInput(unsigned char* bytes, unsigned count) override;
};
