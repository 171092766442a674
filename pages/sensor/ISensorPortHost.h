#pragma once
// What the start-up dialog, the connection page and the diagnostic page ask of the main frame:
// the frame's services, the protocol's port tables and operations, and the neighbouring pages.
// The frame implements it; a test hands the pages a recording fake.

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "protocol/ComPortRecord.h"
#include "protocol/SensorInfoRecord.h"

class CComPort;
class CDlgStartUp;
class CDlgSensorConnection;
class CDlgDiagnostic;

class ISensorPortHost
{
public:
    virtual ~ISensorPortHost() = default;

    // ---- frame ----
    virtual int GetLanguageOffset() = 0;
    virtual bool IsStartUpPending() = 0;
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // A message box shown once the current message has been handled.
    virtual void ShowMessage(const CString& text, UINT flags) = 0;
    virtual void SetFrameTimer(UINT id, UINT elapseMs) = 0;
    virtual void KillFrameTimer(UINT id) = 0;
    // Posts WM_CLOSE to the frame: the program ends under the frame's closing rules.
    virtual void PostCloseToFrame() = 0;
    // The frame's initialisation-done flag.
    virtual void SetSensorInitialised(BYTE value) = 0;
    virtual int GetProfileInt(const char* section, const char* entry, int def) = 0;

    // ---- neighbouring pages ----
    virtual CDlgStartUp* StartUpDialog() = 0;
    virtual CDlgSensorConnection* ConnectionPage() = 0;
    virtual CDlgDiagnostic* DiagnosticPage() = 0;
    // The measurement page shows the disconnected state.
    virtual void ResetToDisconnected() = 0;
    // The information page's texts and the connected sensor's information.
    virtual void FillInformation() = 0;
    // The torque display's text of a value in cN·m with an automatically chosen unit.
    virtual CString FormatTorqueWithUnit(const CString& valueCNm) = 0;

    // ---- protocol ----
    virtual ComPortTable& CurrentPortTable() = 0;
    virtual ComPortTable& PreviousPortTable() = 0;
    virtual const SensorInfoRecord& GetSensorInfo() = 0;
    virtual int GetFlow() = 0;
    virtual int GetActiveRow() = 0; // the protocol's activated row, -1 when none
    virtual void CopyPrevPortValue() = 0;
    virtual int SetPortListState(const CString& name, int mode) = 0;
    virtual int ActivateComPort(const CString& name, int row, int state) = 0;
    virtual void UpdatePortTables(int reason) = 0;
    virtual void BuildPortTable(int mode) = 0;
    // Ends a running search at once; nothing of it resumes later.
    virtual void CancelSearch() = 0;
    // The port manager: its status text (the open port's name while one is open) and Close.
    virtual CString GetPortManagerStatusText() = 0;
    virtual void ClosePort() = 0;
    // The protocol's port texts: the chosen port, the offline status and the active port.
    virtual void SetCurrentPortName(const CString& name) = 0;
    virtual CString GetOfflineStatus() = 0;
    virtual void SetSelectedPortName(const CString& name) = 0;
    // Refresh needed after a device change; set by the frame, cleared by the refresh.
    virtual bool IsPortRefreshNeeded() = 0;
    virtual void SetUpdateRequested() = 0;
    // The protocol itself, for the diagnostic frames; null in tests that send none.
    virtual CComPort* Protocol() = 0;
};
