// The port tables and the sensor search: the table build classifies one port per step, the
// search probes the candidate ports from the last to the first at a short list of baud rates
// with the long status, reads the blocks of a sensor it finds into the port's record, and the
// refresh at its end connects to the sensor found or to the port used before. Every step arms
// the frame timer that runs the next one, so the GUI stays responsive in between.

#include "CComPort.h"
#include "CComPortTimer.h"
#include "CThreadMsgDamagedPort.h"

#include "CClock.h"
#include "CStringTable.h"
#include "CTrace.h"
#include "app/SharedUtilities.h"
#include "ports/CPortList.h"
#include "ports/CPortManGui.h"
#include "ports/IPortComboBox.h"

#include <algorithm>
#include <cctype>

namespace
{
// Frame timers of the search.
constexpr UINT kTimerNextPort = 32;
constexpr UINT kTimerDoneClosePort = 33;
constexpr UINT kTimerActivatePrepare = 38;
constexpr UINT kTimerRequestStatus = 40;
constexpr UINT kTimerReplyTimeout = 41;
constexpr UINT kTimerBuildNextRow = 45;
// The measurement page's timer that builds again after a deferred refresh.
constexpr UINT kTimerRecheck = 1;

constexpr int kNoRate = 44444;
constexpr int kProgressStepsPerPort = 19;
// The wait for the watchdog thread's window, in checks of a millisecond.
constexpr int kWatchdogReadyChecks = 999;

bool IsName(const CString& s, const CString& offline)
{
    return !s.IsEmpty() && s != offline;
}

bool StartsWithComNumber(const CString& text)
{
    return text.GetLength() > 3 && text.Left(3) == "COM" &&
           std::isdigit(static_cast<unsigned char>(text.GetAt(3)));
}

// Blanks collapsed to one and both ends trimmed: the list's texts and the port library's names
// differ in their runs of blanks.
CString CollapseBlanks(const CString& text)
{
    CString out;
    bool blank = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text.GetAt(i);
        if (c == ' ' || c == '\t')
        {
            blank = true;
            continue;
        }
        if (blank && !out.IsEmpty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The COM number of a record's name, or -1 when it has none in the remembered-rate range.
int PortNumberOf(const CString& name)
{
    const CString digits = GetPortIndexFromName(name, false);
    long number = -1;
    if (digits.IsEmpty() || !ParseLongC(digits.str(), number) || number < 0 || number > 254)
        return -1;
    return static_cast<int>(number);
}
} // namespace

// --- Helpers --------------------------------------------------------------------------------

void CComPort::SleepMs(unsigned ms)
{
    if (m_services.pSleeper && ms > 0)
        m_services.pSleeper->Sleep(ms);
}

void CComPort::SearchWait(unsigned ms, void (CComPort::*next)())
{
    // Without a sleeper the pauses are skipped, as SleepMs skips them.
    if (!m_services.pSleeper || ms == 0)
    {
        (this->*next)();
        return;
    }
    m_pfnSearchWaitNext = next;
    m_pWatchdog->SetTimer(kSearchWaitTimer, ms);
}

void CComPort::NoteOpenResult(bool opened, const CString& name)
{
    m_iLastOpenErrno = 0;
    m_strLastOpenDevice.Empty();
    if (opened || !m_pPortMan)
        return;
    m_iLastOpenErrno = m_pPortMan->GetLastOpenError();
    m_strLastOpenDevice = m_pPortMan->GetLastOpenDevice();
    if (m_strLastOpenDevice.IsEmpty())
        m_strLastOpenDevice = name;
}

IPortComboBox& CComPort::PortCombo()
{
    if (IPortComboBox* combo = m_pHost ? m_pHost->GetDiagnosticPortCombo() : nullptr)
        return *combo;
    if (!m_pOwnCombo)
        m_pOwnCombo = std::make_unique<CPortComboModel>();
    return *m_pOwnCombo;
}

bool CComPort::IsPortOpen()
{
    return m_pPortMan && m_pPortMan->GetStatusText() != m_strOfflineStatus;
}

void CComPort::ClosePort()
{
    if (m_pPortMan)
        m_pPortMan->Close(false);
}

bool CComPort::COM_IsSupportedBaudrate(int baud, int* out)
{
    const bool supported = baud == 9600 || baud == 115200 || baud == 230400 || baud == 921600;
    if (supported && out)
        *out = baud;
    return supported;
}

int CComPort::FirstRecordInState(int state) const
{
    for (int i = 0; i < COM_PORT_TABLE_SIZE && !m_sComPortAkt[i].strDspName.IsEmpty(); ++i)
        if (m_sComPortAkt[i].iState == state)
            return i;
    return -1;
}

int CComPort::RecordByName(const CString& name, int state) const
{
    for (int i = 0; i < COM_PORT_TABLE_SIZE && !m_sComPortAkt[i].strDspName.IsEmpty(); ++i)
        if (m_sComPortAkt[i].strDspName == name && (state < 0 || m_sComPortAkt[i].iState == state))
            return i;
    return -1;
}

// --- Table build ----------------------------------------------------------------------------

void CComPort::COM_BuildPortTable(int mode)
{
    if (mode == 4)
    {
        if (m_pHost)
            m_pHost->MarkAllPortRecords(1);
        mode = 0;
    }
    if (m_pHost)
        m_pHost->BeginBusyCursor();
    if (m_bRefreshPending)
    {
        // A device is still settling: build again a little later.
        if (m_pHost)
            m_pHost->SetMeasurePageTimer(kTimerRecheck, 2500);
        m_bRefreshPending = 0;
        return;
    }
    IPortComboBox& combo = PortCombo();
    if (mode != 6)
    {
        m_iBuildRow = -1;
        if (m_pPortMan)
            CPortManGui::FillPortComboBox(&combo, CString(), true, m_pPortMan->PortList());
        if (m_pHost)
            m_pHost->RemoveNonPortComboEntries();
        m_iSearchIdx = 0;
        m_iOpenablePorts = 0;
        m_iSensorsFound = 0;
        for (ComPortRecord& rec : m_sComPortAkt)
        {
            rec.iPrevState = rec.iState;
            rec.strDspName.Empty();
            rec.iState = PORT_REC_UNCLASSIFIED;
            rec.iBaudrate = -1;
            rec.byAddress = 0;
            rec.iOpenErrno = 0;
            rec.abyAddressAnswered.fill(0);
        }
        m_iSelectedIdx = -1;
        m_strSelectedDspName = m_pPortMan ? m_pPortMan->GetStatusText() : m_strOfflineStatus;
        // A search still running would act on the new one with its late timers.
        COM_CancelSearch();
        m_bPortTableBuilding = 1;
        if (m_strSelectedDspName != m_strOfflineStatus)
            ClosePort();
        if (m_pHost)
            m_pHost->SetFrameTimer(kTimerBuildNextRow, 10);
        return;
    }

    ++m_iBuildRow;
    if (combo.SetCurSel(m_iBuildRow) == CB_ERR || m_iSearchIdx >= COM_PORT_TABLE_SIZE)
    {
        if (m_pHost)
            m_pHost->FillConnectionPortList(1);
        if (m_strSelectedDspName != m_strOfflineStatus)
            m_iSelectedIdx = RecordByName(m_strSelectedDspName, -1);
        m_iPortCount = m_iSearchIdx;
        if (m_iPortCount == 0)
        {
            m_bPortsToSearch = 0;
            m_pfnAfterTableBuild = &CComPort::COM_SearchFinished;
        }
        else
        {
            if (m_pHost)
                m_pHost->StartupProgressBegin(m_iPortCount);
            m_bPortsToSearch = 1;
            m_pfnAfterTableBuild = &CComPort::COM_SearchSensorStep;
        }
        (this->*m_pfnAfterTableBuild)();
        return;
    }

    ComPortRecord& rec = m_sComPortAkt[m_iSearchIdx];
    const int filter = m_pHost ? m_pHost->GetConnectionFilterMode() : 0;
    if (filter == 2 && rec.iPrevState != PORT_REC_AVAILABLE && rec.iPrevState != PORT_REC_ACTIVE)
    {
        ++m_iSearchIdx;
        if (m_pHost)
            m_pHost->SetFrameTimer(kTimerBuildNextRow, 10);
        return;
    }
    const CString text = combo.GetLBText(m_iBuildRow);
    // A row that names no port gets no record (an empty name would end the table), and the
    // build goes on with the next row.
    if (!StartsWithComNumber(text))
    {
        Trace(TraceLevel::Info, "Port table: row \"%s\" names no port, skipped", text.GetString());
        if (m_pHost)
            m_pHost->SetFrameTimer(kTimerBuildNextRow, 10);
        return;
    }
    rec.strDspName = text;
    CString lower = text;
    lower.Trim();
    lower.MakeLower();
    if (lower.Find("lantronix cpr port") >= 0)
        rec.iState = PORT_REC_REDIRECTOR; // a network redirector may hang an open for long
    else if (m_pHost && m_pHost->IsOnlyUsbSearch() && lower.Find(m_strUsbAdapterName.str()) < 0)
        rec.iState = PORT_REC_NOT_AVAILABLE;
    else if (COM_TestOpenComPort(text))
    {
        rec.iState = PORT_REC_CANDIDATE;
        ++m_iOpenablePorts;
    }
    else
    {
        // The sensor pages tell why this port could not be tested.
        rec.iState = PORT_REC_NOT_AVAILABLE;
        rec.iOpenErrno = m_iLastOpenErrno;
    }
    ++m_iSearchIdx;
    if (m_pHost)
        m_pHost->SetFrameTimer(kTimerBuildNextRow, 10);
}

bool CComPort::COM_TestOpenComPort(const CString& name)
{
    if (name.IsEmpty() || !m_pPortMan)
        return false;
    m_pPortMan->m_sDcb.BaudRate = kNoRate;
    m_pPortMan->m_sDcb.ByteSize = 8;
    m_pPortMan->m_sDcb.Parity = NOPARITY;
    m_pPortMan->m_sDcb.StopBits = ONESTOPBIT;
    if (!m_pDamagedPortThread)
    {
        m_pDamagedPortThread = std::make_unique<CThreadMsgDamagedPort>(
            m_services.pDamagedPort ? *m_services.pDamagedPort : DamagedPortSettings{});
        m_pDamagedPortThread->Start();
        for (int i = 0; i < kWatchdogReadyChecks && !m_pDamagedPortThread->IsWindowCreated(); ++i)
            CThreadMsgDamagedPort::PauseForReady();
    }
    // Should the open hang in the driver, the watchdog tells the user from its own thread.
    if (m_pDamagedPortThread->IsWindowCreated())
        m_pDamagedPortThread->ReportDamagedPort(name, m_pHost ? m_pHost->GetLanguageOffset() : 0);
    bool result = false;
    const bool opened = m_pPortMan->Open(name, nullptr, 256);
    NoteOpenResult(opened, name);
    if (opened)
        result = m_pPortMan->Close(false);
    m_pDamagedPortThread->CancelDamagedPort();
    return result;
}

void CComPort::COM_CancelSearch()
{
    // Frame timers of the table build, the probe and the search's end; the driver's own wait,
    // the probe's reply watchdog and a deferred analysis.
    if (m_pHost)
        for (UINT id : {kTimerBuildNextRow, kTimerNextPort, kTimerActivatePrepare, kTimerRequestStatus,
                        kTimerReplyTimeout, kTimerDoneClosePort})
            m_pHost->KillFrameTimer(id);
    m_pWatchdog->KillTimer(kSearchWaitTimer);
    m_pfnSearchWaitNext = nullptr;
    m_iProgressStepsLeft = 0;
    KillWatchdog();
    CancelDeferredAnalysis();
    m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
    m_pfnAnalyse = nullptr;
    m_pfnAnalyseSaved = nullptr;
    m_strReceiveCOM.Empty();
    m_aiSearchRates.clear();
    m_iSearchMarker = -2;
    m_bProbeSendFailed = false;
    m_bPortTableBuilding = 0;
    if (IsPortOpen())
        ClosePort();
}

// --- Search ---------------------------------------------------------------------------------

void CComPort::StartRecordRates(const ComPortRecord& rec, bool forced)
{
    m_aiSearchRates.clear();
    if (forced)
    {
        m_aiSearchRates.push_back(m_iUserCustomBaudrate);
        return;
    }
    // First the rate at which a sensor last answered on this port number; 9600 only so.
    const int number = PortNumberOf(rec.strDspName);
    if (number >= 0 && m_iLastBaudByPortNo[static_cast<size_t>(number)] > 0)
        m_aiSearchRates.push_back(m_iLastBaudByPortNo[static_cast<size_t>(number)]);
    for (int rate : {115200, 230400, 921600})
        if (std::find(m_aiSearchRates.begin(), m_aiSearchRates.end(), rate) == m_aiSearchRates.end())
            m_aiSearchRates.push_back(rate);
}

void CComPort::COM_SearchSensorStep()
{
    // Whatever the probe waited for is over: the search decides what follows.
    KillWatchdog();
    if (m_pHost)
        m_pHost->BeginBusyCursor();
    const bool newRecord =
        !IsPortOpen() && (m_aiSearchRates.empty() || m_iSearchMarker == -2 || m_iSearchIdx == m_iPortCount);
    const int index = newRecord && m_iSearchIdx > 0 ? m_iSearchIdx - 1 : m_iSearchIdx;
    if (index < 0 || index >= COM_PORT_TABLE_SIZE)
    {
        m_iSearchIdx = 0;
        COM_SearchFinished();
        m_iSearchMarker = -2;
        return;
    }
    ComPortRecord& rec = m_sComPortAkt[index];
    const int filter = m_pHost ? m_pHost->GetConnectionFilterMode() : 0;
    const bool skip = filter == 2 ? rec.iPrevState != PORT_REC_AVAILABLE && rec.iPrevState != PORT_REC_ACTIVE
                                  : rec.iState != PORT_REC_CANDIDATE;
    const bool forced = m_iUserCustomBaudrate > 0 && m_iForcedPortIdx == index;

    if (!newRecord)
    {
        if ((rec.iBaudrate < 0 || rec.iBaudrate == kNoRate) && !m_aiSearchRates.empty())
        {
            m_iBaudrate = m_aiSearchRates.front();
            ClosePort();
            m_aiSearchRates.erase(m_aiSearchRates.begin());
            if (m_pHost)
                m_pHost->SetFrameTimer(kTimerActivatePrepare, 200);
        }
        else
        {
            // The record is done: let the start-up dialog show it before the next one.
            m_iSearchMarker = -2;
            m_iProgressStepsLeft = kProgressStepsPerPort;
            SearchProgressStep();
        }
        return;
    }

    if (!skip && m_iSearchIdx > 0)
    {
        StartRecordRates(rec, forced);
        m_iBaudrate = m_aiSearchRates.front();
        m_aiSearchRates.erase(m_aiSearchRates.begin());
        m_iSearchMarker = -1;
    }
    else
    {
        if (rec.iState < 0)
            rec.iState = rec.iPrevState;
        m_iBaudrate = -1;
    }
    if (m_iSearchIdx < 1)
    {
        COM_SearchFinished();
        m_iSearchMarker = -2;
        return;
    }
    --m_iSearchIdx;
    if (m_iBaudrate == -1)
    {
        if (m_pHost)
            m_pHost->SetFrameTimer(kTimerNextPort, 200);
        m_iSearchMarker = -2;
        return;
    }
    if (m_pHost)
        m_pHost->StartupProgressPortDone(m_iSearchIdx);
    COM_ActivatePortStep(1);
    if (forced)
        m_iUserCustomBaudrate = -1;
}

void CComPort::SearchProgressStep()
{
    if (m_iProgressStepsLeft > 0)
    {
        --m_iProgressStepsLeft;
        if (m_pHost)
            m_pHost->StartupProgressStep(0);
        SearchWait(75, &CComPort::SearchProgressStep);
        return;
    }
    if (m_pHost)
        m_pHost->SetFrameTimer(kTimerNextPort, 200);
}

void CComPort::COM_ActivatePortStep(int step)
{
    if (m_iSearchIdx < 0 || m_iSearchIdx >= COM_PORT_TABLE_SIZE)
        return;
    if (step == 1)
    {
        if (m_pHost)
            m_pHost->SetFrameTimer(kTimerRequestStatus, 5);
        return;
    }
    if (step != 2 || !m_pPortMan)
        return;
    // The probe: the port opened after the adapter's pause, the long status requested after the
    // sensor's, and the reply awaited. Each pause is a step of its own.
    PrepareProbePort(m_iSearchIdx);
    SearchWait(200, &CComPort::ProbeOpenStep);
}

void CComPort::ProbeOpenStep()
{
    if (!OpenProbePort())
    {
        ProbeAwaitReplyStep();
        return;
    }
    m_iZMCOMConfgFlow = ZM_CHECK_OF_THE_LONG_STATUS;
    m_strReceiveCOM.Empty();
    // The sensor ignores a request that follows the open too closely.
    SearchWait(248, &CComPort::ProbeSendStep);
}

void CComPort::ProbeSendStep()
{
    VarnSend_SetAddress(1, VARN_PROGRAM_ADDRESS);
    CString frame;
    VarnSend_BuildGetStatusLong(frame);
    if (!COM_SendCommand(frame, "CComPort::ZM_GetStatusLong"))
    {
        COM_PortFailedContinueSearch();
        return;
    }
    SearchWait(10, &CComPort::ProbeAwaitReplyStep);
}

void CComPort::ProbeAwaitReplyStep()
{
    COM_BeginSensorWait(m_sProbeWait, 200);
    if (m_pHost)
        m_pHost->SetFrameTimer(kTimerReplyTimeout, 200);
}

void CComPort::COM_OnProbeReplyTimeout()
{
    if (!COM_IsSensorWaitOver(m_sProbeWait, "probe's"))
    {
        if (m_pHost)
            m_pHost->SetFrameTimer(kTimerReplyTimeout, kSensorWaitRetryMs);
        return;
    }
    COM_PortFailedContinueSearch();
}

bool CComPort::COM_ActivatePort(int index)
{
    if (index < 0 || index >= COM_PORT_TABLE_SIZE || !m_pPortMan)
        return false;
    PrepareProbePort(index);
    // The adapter needs a moment after the last close before it opens again.
    SleepMs(200);
    return OpenProbePort();
}

void CComPort::PrepareProbePort(int index)
{
    if (index < 0 || index >= COM_PORT_TABLE_SIZE || !m_pPortMan)
        return;
    m_iActivatedIdx = index;
    const ComPortRecord& rec = m_sComPortAkt[index];
    COM_IsSupportedBaudrate(rec.iBaudrate, &m_iBaudrate);
    VarnSend_SetAddress(rec.byAddress, VARN_PROGRAM_ADDRESS);
    m_pPortMan->m_sDcb.BaudRate = static_cast<DWORD>(m_iBaudrate);
    m_pPortMan->m_sDcb.ByteSize = 8;
    m_pPortMan->m_sDcb.Parity = NOPARITY;
    m_pPortMan->m_sDcb.StopBits = ONESTOPBIT;
    m_pPortMan->SetFlowControl(0);
}

bool CComPort::OpenProbePort()
{
    const int index = m_iActivatedIdx;
    if (index < 0 || index >= COM_PORT_TABLE_SIZE || !m_pPortMan)
        return false;
    CString name = m_sComPortAkt[index].strDspName;
    if (name.IsEmpty())
        name = m_sComPortPrev[index].strDspName;
    const bool opened = m_pPortMan->Open(name, nullptr, 256);
    NoteOpenResult(opened, name);
    return opened;
}

CString CComPort::ZM_GetStatusLong(const CString& /*portName*/, bool skip)
{
    if (skip)
        return CString();
    m_iZMCOMConfgFlow = ZM_CHECK_OF_THE_LONG_STATUS;
    m_strReceiveCOM.Empty();
    // The sensor ignores a request that follows the open too closely.
    for (int i = 0; i < 248; ++i)
        SleepMs(1);
    VarnSend_SetAddress(1, VARN_PROGRAM_ADDRESS);
    CString frame;
    VarnSend_BuildGetStatusLong(frame);
    if (!COM_SendCommand(frame, "CComPort::ZM_GetStatusLong"))
    {
        m_bProbeSendFailed = true;
        COM_PortFailedContinueSearch();
    }
    else
        SleepMs(10);
    return frame;
}

void CComPort::COM_PortFailedContinueSearch()
{
    // Out of the probe flow first: a late long status must not count a sensor any more.
    m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
    m_pfnAnalyse = nullptr;
    if (m_iSearchIdx >= 0 && m_iSearchIdx < COM_PORT_TABLE_SIZE)
    {
        ComPortRecord& rec = m_sComPortAkt[m_iSearchIdx];
        // A sensor counted on this port that stopped answering during its blocks is none.
        if (rec.iState == PORT_REC_AVAILABLE && m_iSensorsFound > 0)
            --m_iSensorsFound;
        rec.iState = PORT_REC_NO_ANSWER;
    }
    COM_SearchSensorStep();
}

void CComPort::ZMKV4600_CheckIfItIsKv4600()
{
    if (m_iSearchIdx < 0 || m_iSearchIdx >= COM_PORT_TABLE_SIZE)
        return;
    ComPortRecord& rec = m_sComPortAkt[m_iSearchIdx];
    if (m_sSensorInfo.ucStatorType == 7)
    {
        if (m_pHost)
            m_pHost->StartupProgressStep(0);
        rec.iState = PORT_REC_AVAILABLE;
        ++m_iSensorsFound;
        m_strReceiveCOM.Empty();
        RequestNextBlock(0x00, "CComPort::ZMKV4600_CheckIfItIsKv4600");
        return;
    }
    if (m_pHost)
        m_pHost->StartupProgressStep(1);
    rec.iState = PORT_REC_WRONG_DEVICE;
    rec.sSensorInfo = m_sSensorInfo;
    if (m_iSearchIdx < 1)
        COM_SearchFinished();
    else
        COM_SearchSensorStep();
}

void CComPort::COM_SearchFinished()
{
    if (m_pHost)
        m_pHost->StartupProgressPortDone(m_iSearchIdx);
    if (m_iSensorsFound < 1)
    {
        if (m_pHost)
        {
            CString summary;
            summary.Format("%i:%i:%i:%i", m_bPortsToSearch ? 1 : 0, 0, int(m_pHost->GetStartUpFlag()),
                           int(m_sSensorInfo.ucStatorType));
            m_pHost->ShowStartupSummary(summary);
            m_pHost->ShowSensorNotFound();
            m_pHost->EndBusyCursor();
        }
    }
    else if (m_bStartUpSearch)
    {
        m_bStartUpSearch = 0;
        if (m_pHost)
        {
            m_pHost->HideStartupDialog();
            m_pHost->RestoreWindowAndBars();
        }
    }
    if (m_pHost)
        m_pHost->SetFrameTimer(kTimerDoneClosePort, 200);
}

// --- Refresh and activation -----------------------------------------------------------------

void CComPort::ActivateRecord(int index)
{
    // Nothing is read outside the table: without a record nothing is activated.
    if (index < 0 || index >= COM_PORT_TABLE_SIZE)
        return;
    m_iChosenIdx = index;
    ComPortRecord& rec = m_sComPortAkt[index];
    rec.iState = COM_ActivateComPort(rec.strDspName, index, rec.iState);
}

namespace
{
// Flows during which a new port table may be built: the idle, measuring and user-data ones. The
// others own the port for a command sequence that a rebuild would cut.
bool AllowsTableRebuild(int flow)
{
    switch (flow)
    {
    case ZM_START_MEASURE_SOSM:
    case ZM_START_MEASURE_NO_SOSM:
    case ZM_STOP_MEASURE:
    case ZM_SINGLE_SHOT:
    case ZM_TRIGGER_ACTIV:
    case ZM_USERDATA_READ:
    case ZM_USERDATA_WRITE:
    case ZM_PARAMETER_SET_APPLY:
    case ZM_PARAMETER_SET_DIRECTIONS:
        return true;
    default:
        return false;
    }
}
} // namespace

void CComPort::COM_UpdatePortTables(int reason)
{
    if (reason != 3)
    {
        // A device change or the user asks while a build, a search or an initialisation runs:
        // two chains would share one port manager, so the rebuild waits and is asked again.
        if (reason == 0 &&
            (m_bPortTableBuilding || m_bInitialising || !AllowsTableRebuild(m_iZMCOMConfgFlow)))
        {
            if (m_pHost)
                m_pHost->SetMeasurePageTimer(kTimerRecheck, 2500);
            return;
        }
        if (!m_bStartUpSearch)
            COM_BuildPortTable(0);
        return;
    }
    m_bPortTableBuilding = 0;
    COM_SaveTableAsPrev();
    if (m_bStartUpSearch || m_iZMCOMConfgFlow == ZM_START_INIT)
        return;
    m_iChosenIdx = -1;
    const bool noLast = m_strLastUsedComPort.IsEmpty();
    const bool noCurrent = m_strCurrentDspName.IsEmpty();
    if (m_iSensorsFound == 1)
        ActivateRecord(FirstRecordInState(PORT_REC_AVAILABLE));
    else if (noLast && noCurrent && m_iSensorsFound < 1)
    {
    }
    else if (noLast && noCurrent)
        ActivateRecord(FirstRecordInState(PORT_REC_AVAILABLE));
    else if (IsName(m_strCurrentDspName, m_strOfflineStatus) &&
             IsName(m_strSelectedDspName, m_strOfflineStatus))
        ActivateRecord(m_iSelectedIdx);
    else if (IsName(m_strCurrentDspName, m_strOfflineStatus))
    {
        const int index = RecordByName(m_strCurrentDspName, -1);
        if (index >= 0)
            ActivateRecord(index);
        else
        {
            m_strCurrentDspName = m_strOfflineStatus;
            if (m_pHost)
                m_pHost->RefillInformationPage();
        }
    }
    else if (IsName(m_strLastUsedComPort, m_strOfflineStatus))
    {
        const int index = RecordByName(m_strLastUsedComPort, PORT_REC_AVAILABLE);
        if (index >= 0)
            ActivateRecord(index);
        else
            m_strCurrentDspName = m_strLastUsedComPort = m_strOfflineStatus;
    }
    else if (m_strLastUsedComPort == m_strOfflineStatus)
    {
        if (m_pHost)
            m_pHost->EndBusyCursor();
    }

    m_strLastUsedComPort.Empty();
    if (m_pHost)
    {
        m_pHost->DeleteAllConnectionRows();
        for (int i = 0; i < COM_PORT_TABLE_SIZE && !m_sComPortAkt[i].strDspName.IsEmpty(); ++i)
        {
            const ComPortRecord& rec = m_sComPortAkt[i];
            m_pHost->AddConnectionPortRow(i, rec.iState, rec.sSensorInfo.uStatorSerialNr,
                                          COM_FormatPortNameFirst(rec.strDspName));
        }
        if (!IsPortOpen())
            m_pHost->ResetToDisconnected();
    }
    m_bPortChanged = 0;
    if (m_pHost)
        m_pHost->OnConnectionSearchFinished();
    m_bUpdateByUser = 0;
}

int CComPort::COM_ActivateComPort(const CString& name, int index, int state)
{
    m_iActivatedIdx = index;
    if (state == PORT_REC_NO_ANSWER || state == PORT_REC_WRONG_DEVICE)
        return state;
    const bool valid = index >= 0 && index < COM_PORT_TABLE_SIZE;
    if (m_pHost)
        m_pHost->AppendTraceLine("COM_ActivateComPort \t\tBefore Set COM Configs");
    if (valid)
    {
        const ComPortRecord& rec = m_sComPortAkt[index];
        COM_IsSupportedBaudrate(rec.iBaudrate, &m_iBaudrate);
        VarnSend_SetAddress(rec.byAddress, VARN_PROGRAM_ADDRESS);
    }
    if (m_pPortMan)
    {
        m_pPortMan->m_sDcb.BaudRate = static_cast<DWORD>(m_iBaudrate);
        m_pPortMan->m_sDcb.ByteSize = 8;
        m_pPortMan->m_sDcb.Parity = NOPARITY;
        m_pPortMan->m_sDcb.StopBits = ONESTOPBIT;
    }
    if (m_pHost)
        m_pHost->AppendTraceLine("COM_ActivateComPort \t\tAfter  Set COM Configs");
    const bool opened = m_pPortMan && m_pPortMan->Open(name, nullptr, 256);
    NoteOpenResult(opened, name);
    if (!opened)
        return PORT_REC_NO_ANSWER;
    m_strCurrentDspName = name;
    if (name == m_strSelectedDspName && valid)
    {
        // The information of this port is held already. The connection is documented all the
        // same, as one that reads it anew.
        m_sSensorInfo = m_sComPortAkt[index].sSensorInfo;
        if (m_pHost)
            m_pHost->OnConnectionResult();
        RequestSensorReport();
    }
    else
        COM_ZMCOMConfgStartInit();
    return PORT_REC_ACTIVE;
}

// --- Connection list and port texts ---------------------------------------------------------

int CComPort::COM_SetPortListState(const CString& name, int mode)
{
    if (mode < 0 || mode > 2)
        return 0;
    if (!m_pHost)
        return 1;
    const CString wanted = CollapseBlanks(name);
    const int rows = std::min(m_pHost->GetConnectionListRowCount(), COM_PORT_TABLE_SIZE);
    for (int row = 0; row < rows; ++row)
    {
        if (CollapseBlanks(COM_FormatFriendlyNameFirst(m_pHost->GetConnectionListText(row, 0))) != wanted)
        {
            if (mode == 1 && name == m_strOfflineStatus)
                return 1;
            continue;
        }
        ComPortRecord& rec = m_sComPortAkt[row];
        const int offset = m_pHost->GetLanguageOffset();
        CString stateText;
        if (mode != 0)
        {
            CString serial = "n.a.";
            if (rec.sSensorInfo.uStatorSerialNr != 0)
                serial.Format("%d", static_cast<int>(rec.sSensorInfo.uStatorSerialNr));
            m_pHost->SetConnectionListText(row, 2, serial);
        }
        if (mode == 1)
        {
            stateText = LangText(5125, offset);
            rec.iState = PORT_REC_ACTIVE;
            m_sSensorInfo = rec.sSensorInfo;
        }
        else
        {
            stateText = LangText(5126, offset);
            rec.iState = PORT_REC_AVAILABLE;
        }
        m_pHost->SetConnectionListText(row, 5, stateText);
        return 1;
    }
    return 1;
}

CString CComPort::COM_FormatPortNameFirst(const CString& text)
{
    const int blank = text.Find(' ');
    CString first = blank < 0 ? text : text.Left(blank);
    CString second = blank < 0 ? CString() : text.Mid(blank);
    first.Trim();
    second.Trim();
    return first + "   [" + second + "]";
}

CString CComPort::COM_FormatFriendlyNameFirst(const CString& text)
{
    CString t = text;
    t.Replace('[', ' ');
    t.Replace(']', ' ');
    const int com = t.Find("COM");
    CString before = com < 0 ? t : t.Left(com);
    CString from = com < 0 ? CString() : t.Mid(com);
    before.Trim();
    from.Trim();
    return from + "   " + before;
}
