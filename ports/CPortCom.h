#pragma once
// The COM port as the port list creates it: the serial back end, taking its settings from the
// manager that owns it.

#include "CCommSpecialBaudLayer.h"

class CPortCom : public CCommSpecialBaudLayer
{
public:
    using CCommSpecialBaudLayer::CCommSpecialBaudLayer;
    static CPort* Create(CPortMan* owner, bool portFlag);

    bool ApplySettings() override;
    unsigned GetRateHint(const CString& name) override;
    bool IsComPortClass() override;
};
