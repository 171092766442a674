#pragma once
// Baud fix entries: per port, a table that maps a requested rate to the rate actually set, for
// adapters whose clock makes them run at a multiple of the nominal rate. One process-wide table,
// keyed by the port's display name; an unknown name gets an identity entry.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CSettingsStore;

class CFakeBaud2
{
public:
    struct RatePair
    {
        DWORD dwActual = 0;
        DWORD dwRequested = 0;
    };

    BYTE m_bIdentity = 1;
    double m_dFactor = 1.0;
    RatePair m_aPairs[4];

    // The rate to set for a requested rate.
    DWORD Map(DWORD requested) const;
    // ",identity,factor,4,actual,requested,..." or empty for an entry that changes nothing.
    CString ToText() const;

    // The table's entry for a port (created as identity when absent), to read or change.
    static void SetEntry(const CString& portName, const CFakeBaud2& entry);
    static CFakeBaud2 GetEntry(const CString& portName);
    static DWORD FixBaud(const CString& portName, DWORD rate);
    // Writes the table to the "SpecialBaudrates" section.
    static void SaveAll(CSettingsStore& store);
};
