/*
 * Holds the state the pages ask for and turns requests such as timers, port changes and table
 * rebuilds into text lines in one list, calls, so a test can check both what was asked and in
 * which order. The logged requests change nothing else: ClosePort, for example, leaves portStatus
 * and the port tables as they were, and the test sets the next state itself. Messages and the two
 * port names go to their own fields and so carry no order relative to calls.
 */
#pragma once
// A recording stand-in for the frame and the protocol, as the start-up dialog, the connection
// page and the diagnostic page see them. The pages themselves are real and reach each other
// through it.

#include "pages/sensor/CDlgDiagnostic.h"
#include "pages/sensor/CDlgSensorConnection.h"
#include "pages/sensor/CDlgStartUp.h"
#include "pages/sensor/ISensorPortHost.h"
#include "protocol/ZMFlow.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFakePortHost : public ISensorPortHost
{
public:
    // The tables exist from the start because both getters dereference them without a check.
    CFakePortHost() : current(std::make_unique<ComPortTable>()), previous(std::make_unique<ComPortTable>()) {}

    int GetLanguageOffset() override { return language; }
    bool IsStartUpPending() override { return false; }
    void BeginBusyCursor() override { Call("BeginBusyCursor"); }
    void EndBusyCursor() override { Call("EndBusyCursor"); }
    void ShowMessage(const CString& text, UINT) override { messages.push_back(text); }
    void SetFrameTimer(UINT id, UINT ms) override { Call("SetFrameTimer(" + N(id) + "," + N(ms) + ")"); }
    void KillFrameTimer(UINT id) override { Call("KillFrameTimer(" + N(id) + ")"); }
    void PostCloseToFrame() override { Call("PostCloseToFrame"); }
    void SetSensorInitialised(BYTE value) override { Call("SetSensorInitialised(" + N(value) + ")"); }
    int GetProfileInt(const char*, const char*, int def) override
    {
        // Section and key are ignored. A negative value stands for an absent entry, so the
        // caller's own default comes back.
        return profileUsbOnly >= 0 ? profileUsbOnly : def;
    }

    CDlgStartUp* StartUpDialog() override { return startUp; }
    CDlgSensorConnection* ConnectionPage() override { return connection; }
    CDlgDiagnostic* DiagnosticPage() override { return diagnostic; }
    void ResetToDisconnected() override { Call("ResetToDisconnected"); }
    void FillInformation() override { Call("FillInformation"); }
    CString FormatTorqueWithUnit(const CString& valueCNm) override { return valueCNm + " cN·m"; }

    ComPortTable& CurrentPortTable() override { return *current; }
    ComPortTable& PreviousPortTable() override { return *previous; }
    const SensorInfoRecord& GetSensorInfo() override { return sensor; }
    int GetFlow() override { return flow; }
    int GetActiveRow() override { return activeRow; }
    void CopyPrevPortValue() override { Call("CopyPrevPortValue"); }
    int SetPortListState(const CString& name, int mode) override
    {
        // Arguments are joined without blanks, so name "COM3" with mode 1 is logged as
        // SetPortListState(COM3,1) and must be compared in that form.
        Call("SetPortListState(" + std::string(name.GetString()) + "," + N(mode) + ")");
        return 1;
    }
    int ActivateComPort(const CString& name, int row, int state) override
    {
        Call("ActivateComPort(" + std::string(name.GetString()) + "," + N(row) + "," + N(state) + ")");
        // Activation reports the same result whatever the port, row or state.
        return PORT_REC_ACTIVE;
    }
    void UpdatePortTables(int reason) override { Call("UpdatePortTables(" + N(reason) + ")"); }
    void BuildPortTable(int mode) override { Call("BuildPortTable(" + N(mode) + ")"); }
    void CancelSearch() override { Call("CancelSearch"); }
    CString GetPortManagerStatusText() override { return portStatus; }
    void ClosePort() override { Call("ClosePort"); }
    void SetCurrentPortName(const CString& name) override { currentName = name; }
    CString GetOfflineStatus() override { return offlineStatus; }
    void SetSelectedPortName(const CString& name) override { selectedName = name; }
    bool IsPortRefreshNeeded() override { return false; }
    void SetUpdateRequested() override { Call("SetUpdateRequested"); }
    CComPort* Protocol() override { return protocol; }

    // The protocol's calls, in order.
    std::vector<std::string> ProtocolCalls() const
    {
        std::vector<std::string> out;
        // rfind with start 0 can match only at the beginning, so it tests a prefix and lets the
        // arguments vary. ClosePort has none and is compared whole. CancelSearch and
        // SetUpdateRequested are left out of the result.
        for (const std::string& c : calls)
            if (c.rfind("SetPortListState", 0) == 0 || c.rfind("ActivateComPort", 0) == 0 ||
                c == "ClosePort" || c.rfind("UpdatePortTables", 0) == 0 || c.rfind("BuildPortTable", 0) == 0)
                out.push_back(c);
        return out;
    }
    // The whole text counts, arguments included: Called("KillFrameTimer(3)") can match,
    // Called("KillFrameTimer") cannot.
    bool Called(const std::string& c) const
    {
        for (const std::string& x : calls)
            if (x == c)
                return true;
        return false;
    }

    int language = 1000;
    int flow = ZM_STOP_MEASURE;
    int activeRow = -1;
    int profileUsbOnly = -1;
    CString portStatus = "OffLine";
    CString offlineStatus = "OffLine";
    CString currentName;
    CString selectedName;
    SensorInfoRecord sensor;
    std::unique_ptr<ComPortTable> current;
    std::unique_ptr<ComPortTable> previous;
    std::vector<std::string> calls;
    std::vector<CString> messages;
    // The pages are not owned here and are null until a test sets them, so set these before a step
    // in which one page asks for another.
    CDlgStartUp* startUp = nullptr;
    CDlgSensorConnection* connection = nullptr;
    CDlgDiagnostic* diagnostic = nullptr;
    CComPort* protocol = nullptr;

private:
    // Widening to long long makes a BYTE print as its number, 1 as "1", and not as a character.
    static std::string N(long long v) { return std::to_string(v); }
    void Call(const std::string& c) { calls.push_back(c); }
};
