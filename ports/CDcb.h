#pragma once
// The settings of one port as the manager keeps them: state, manual lines, names, the serial
// settings record and whether the last open succeeded with them.

#include "PortDefs.h"

#include <atomic>

class CSettingsStore;
class CStringHistory;

// Manager states.
constexpr int PORT_STATE_OPEN = 0;
constexpr int PORT_STATE_OFFLINE = 1;
constexpr int PORT_STATE_GRANTED = 2;
constexpr int PORT_STATE_REMOVED = 3;
constexpr int PORT_STATE_NOT_OPENED = 4;

class CDcb
{
public:
    CDcb() = default;
    CDcb(const CDcb& other) { *this = other; }
    CDcb& operator=(const CDcb& other);
    virtual ~CDcb() = default;

    // 0 none, 1 Xon/Xoff, 2 RTS/CTS, 3 DTR/DSR, 4 manual lines; other modes change nothing.
    void SetFlowControl(int mode);
    // Writes the settings under the registry section when one is set, then the hidden ports and
    // the baud fix table.
    void SaveToRegistry(CSettingsStore* store, const CStringHistory* hiddenPorts) const;

    // Written by the GUI thread and the device-change thread.
    std::atomic<int> m_iState{PORT_STATE_NOT_OPENED};
    int m_iManualRts = 0;
    int m_iManualDtr = 0;
    CString m_strDisplayName = "COM1:";
    CString m_strDevicePath;
    DCB m_sDcb;
    CString m_strRegSection;
    std::atomic<BYTE> m_bSettingsValid{0};
};
