#pragma once
// One entry of the port list: the names a port is found by, whether it is present, and the
// factory that creates its port object.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <memory>
#include <vector>

class CPort;
class CPortMan;

using PortFactory = CPort* (*)(CPortMan* owner, bool portFlag);

// Extra information a back end keeps with its entries (the HID device record); owned by the entry.
class CPortInfoRecord
{
public:
    virtual ~CPortInfoRecord() = default;
};

struct CPortType
{
    std::unique_ptr<CPortInfoRecord> pInfo;
    CString strDisplayName;
    CString strDescription;
    CString strFriendlyName;
    CString strPortName;
    CString strDevicePath;
    CString strInterfacePath;
    // What the device is known by across nodes and runs (serial ports); empty where the display
    // name says it.
    CString strIdentity;
    std::atomic<bool> bPresent{false};
    PortFactory pfnFactory;
    DWORD dwKind = 1;
};

class CPortDetailsEx : public CPortType
{
public:
    CPortDetailsEx();
};

// The list's entries, in insertion order, owned.
class CPortDetailArray : public std::vector<std::unique_ptr<CPortDetailsEx>>
{
};
