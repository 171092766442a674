#pragma once
// The serial back end with the per-port baud fix table applied to the requested rate.

#include "CComm2.h"

class CCommSpecialBaudLayer : public CComm2
{
public:
    using CComm2::CComm2;
    virtual bool ApplySettingsFrom(const DCB* settings);
};
