#pragma once
// The steps of the sensor search that the reply analysers and the reply watchdog hand over to:
// the search owns the port walk, the analysers only report that a probe step is done. Filled by
// the search; until one is set, the probe's replies end where they are.

#include "CString.h"

class ISensorSearch
{
public:
    virtual ~ISensorSearch() = default;

    // The long status of the probed port is in: accept only the supported stator type, then
    // request block 0x00 in the probe flow.
    virtual void ZMKV4600_CheckIfItIsKv4600() = 0;
    // The probed port's blocks are read and copied into its record: the next step of the search.
    virtual void COM_SearchSensorStep() = 0;
    // The probed port stopped answering: go on with the next port.
    virtual void COM_PortFailedContinueSearch() = 0;
    // Marks a port's record and list row (0 available, 1 active, 2 available with the address);
    // 0 for an unknown mode, else 1.
    virtual int COM_SetPortListState(const CString& portName, int mode) = 0;
};
