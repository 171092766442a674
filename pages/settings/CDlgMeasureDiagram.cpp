#include "CDlgMeasureDiagram.h"

#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CMessageQueue.h"
#include "platform/CStringTable.h"
#include "protocol/CComPort.h"

#include <climits>
#include <cmath>

static_assert(TIMER_MEASURE_END_TIMEOUT == CComPort::kStreamWatchTimer,
              "the protocol's stream watch arms the page's end timer");

namespace
{
// Flows of the protocol the page sets or looks at.
constexpr int FLOW_IDLE = 5;
constexpr int FLOW_TRIGGER = 12;
constexpr int FLOW_READ_RAW_CALIB_INIT = 22;
constexpr int FLOW_ANGLE_RESET_AT_STOP = 36;

// The streamed sampling rates are the first thirteen of the rate list.
constexpr int kLastStreamedRate = 12;

// A count in double, truncated towards zero and kept within int.
int ClampToInt(double value)
{
    if (!(value < static_cast<double>(INT_MAX)))
        return INT_MAX;
    if (value < static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
} // namespace

CDlgMeasureDiagram::CDlgMeasureDiagram(IMeasureDiagramHost& host) : CDialog(138), m_host(host)
{
    SetDefaults();
}

CDlgMeasureDiagram::~CDlgMeasureDiagram()
{
    // No tick may reach a page that is going.
    m_hTickTarget = nullptr;
    m_MMTimer.Kill();
}

void CDlgMeasureDiagram::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1157, m_ledControl);
    DDX_Control(pDX, 1158, m_ledTrigger);
    DDX_Control(pDX, 1155, m_btnStart);
    DDX_Control(pDX, 1151, m_btnStop);
    DDX_Control(pDX, 1152, m_btnTrigger);
    DDX_Control(pDX, 1162, m_btnSingle);
    DDX_Control(pDX, 1154, m_btnControl);
    DDX_Control(pDX, 1153, m_btnAngleZero);
    DDX_Control(pDX, 1156, m_chkAngleZeroAtStart);
    DDX_Control(pDX, 1292, m_chkAngleZeroAtStop);
    DDX_Control(pDX, 1291, m_chkTriggerAutoRepeat);
    DDX_Control(pDX, 1367, m_btnParameterSets);
}

const CMessageMap* CDlgMeasureDiagram::GetMessageMap() const
{
    using M = MapOf<CDlgMeasureDiagram>;
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {M::Command(1155, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonMeasureStart),
         M::Command(1151, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonMeasureStop),
         M::Command(1152, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonTrigger),
         M::Command(1153, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonAngleZero),
         M::Command(1154, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonControl),
         M::Command(1162, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonSingleMeasurement),
         M::Command(1156, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedCheckAngleZeroAtStart),
         M::Command(1292, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedCheckAngleZeroAtStop),
         M::Command(1291, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedCheckTriggerAutoRepeat),
         M::Command(1367, BN_CLICKED, &CDlgMeasureDiagram::OnBnClickedButtonParameterSets),
         // The hidden default button: Enter does nothing on the page.
         M::Command(1203, BN_CLICKED, &CDlgMeasureDiagram::OnEmpty),
         M::Message(WM_MEASURE_PAGE_POLL_TICK, &CDlgMeasureDiagram::OnPollTick),
         M::Message(WM_MEASURE_PAGE_STOP_STEP, &CDlgMeasureDiagram::OnStopStep),
         M::Message(WM_MEASURE_PAGE_DIAGRAM_STORED, &CDlgMeasureDiagram::OnDiagramStored)}};
    return &map;
}

BOOL CDlgMeasureDiagram::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hTickTarget = GetSafeHwnd();
    ReadSettingsFromRegistry();
    return TRUE;
}

BOOL CDlgMeasureDiagram::PreTranslateMessage(MSG* msg)
{
    if (m_host.MdHandleShortcutKeys(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

CString CDlgMeasureDiagram::Text(int id) const
{
    return LangText(static_cast<UINT>(id), Offset());
}

void CDlgMeasureDiagram::SetItemText(UINT id, const CString& text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

// ---- the stored record ----

void CDlgMeasureDiagram::ReadSettingsFromRegistry()
{
    if (!m_bFirstInit)
        return;
    m_ledControl.SetStateCount(2, FALSE);
    m_ledControl.SetStateIcon(0, 176);
    m_ledControl.SetStateIcon(1, 178);
    m_ledControl.SetLedState(m_psMsureDgrm->iCtrlMode == 1 ? 1 : 0);
    m_ledTrigger.SetStateCount(3, FALSE);
    m_ledTrigger.SetStateIcon(0, 176);
    m_ledTrigger.SetStateIcon(1, 177);
    m_ledTrigger.SetStateIcon(2, 179);
    m_ledTrigger.SetLedState(m_psMsureDgrm->iTrggrLedState <= 2 ? m_psMsureDgrm->iTrggrLedState : 0);
    if (CMeasureDiagramRecords::ReadSettingsFromRegistry(m_host.MdStore(), m_host.MdStoredVersionCurrent()))
    {
        const MeasureDgrmStruct& s = *m_psMeasureDgrmStruct;
        m_chkAngleZeroAtStart.SetCheck(s.bSetAngleZeroAtStart == 1 ? 1 : 0);
        m_chkAngleZeroAtStop.SetCheck(s.bSetAngleZeroAtStop == 1 ? 1 : 0);
        m_chkTriggerAutoRepeat.SetCheck(s.bTrggrAutoRepeat == 1 ? 1 : 0);
        UpdateButtonStates();
    }
    m_bFirstInit = 0;
}

// ---- showing and layout ----

void CDlgMeasureDiagram::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show)
        return;
    if (!m_host.MdStartUpPending())
    {
        ShowAngleZeroControls();
        if (m_iTextsOutdated == 1)
        {
            UpdateControlTexts();
            m_iTextsOutdated = 0;
            const CMeasureAdjustSettings* settings = m_host.MdSettings();
            if (settings && settings->m_iIONIOConditions != 0)
                m_host.MdShowIONIODisplay();
        }
    }
    // The angle display is cleared once the settings page's change has settled.
    if (m_host.MdTakeAngleDisplayResetPending())
        SetTimer(TIMER_ANGLE_DISPLAY_RESET, 50);
}

void CDlgMeasureDiagram::OnPaint()
{
    CDialog::OnPaint();
    if (!m_host.MdStartUpPending() && IsWindowVisible())
        FitToView();
}

void CDlgMeasureDiagram::FitToView()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect client;
    view->GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    const int groupWidth = w < 344 ? 325 : w - 19;
    const int groupHeight = h < 357 ? 342 : h - 15;
    if (CWnd* group = GetDlgItem(1088))
        group->SetWindowPos(nullptr, 10, 5, groupWidth, groupHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgMeasureDiagram::ShowAngleZeroControls()
{
    const CMeasureAdjustSettings* settings = m_host.MdSettings();
    const bool angle = !settings || settings->m_psMeasureAdjust->bSpeedOn == 0;
    for (CWnd* control : {static_cast<CWnd*>(&m_btnAngleZero), static_cast<CWnd*>(&m_chkAngleZeroAtStart),
                          static_cast<CWnd*>(&m_chkAngleZeroAtStop)})
        if (control->IsCreated())
            control->ShowWindow(angle ? SW_SHOW : SW_HIDE);
    m_psMsureDgrm->bAngleVariant = angle ? 1 : 0;
}

// ---- texts ----

BOOL CDlgMeasureDiagram::UpdateControlTexts()
{
    if (!IsCreated())
        return FALSE;
    BOOL found = TRUE;
    auto set = [&](UINT id, const CString& text)
    {
        if (!GetDlgItem(id))
            found = FALSE;
        SetItemText(id, text);
    };
    set(1088, Text(5026));
    set(1155, Text(5194));
    set(1151, Text(5195));
    set(1162, Text(5200));
    set(1291, Text(5323));
    set(1154, Text(5197));
    const CMeasureAdjustSettings* settings = m_host.MdSettings();
    const int rateId = settings ? CMeasureAdjustSettings::GetMeasureRateTextId(
                                      static_cast<int>(settings->m_psMeasureAdjust->iMeasureRate))
                                : 0;
    set(1245, Text(5151) + ": " + (rateId ? Text(rateId) : CString()));
    found = UpdateSensorTexts(m_bSensorConnected ? Offset() : -1) && found;
    set(1153, Text(5196));
    set(1156, Text(5198));
    set(1292, Text(5326));
    set(1367, Text(5506));
    UpdateButtonStates();
    return found;
}

BOOL CDlgMeasureDiagram::UpdateSensorTexts(int offset)
{
    const BOOL found = GetDlgItem(1246) && GetDlgItem(1256) && GetDlgItem(1160);
    if (offset < 0)
    {
        SetItemText(1246, Text(5113) + ": " + "n.a.");
        SetItemText(1256, Text(5118) + ": " + "n.a.");
        SetItemText(1160, Text(5199) + " " + "n.a.");
        return found;
    }
    const DWORD serial = m_host.MdStatorSerial();
    const CString serialText =
        serial == 0 ? CString("n.a.") : CString::Formatted("%d", static_cast<int>(serial));
    SetItemText(1246, LangText(5113, offset) + ": " + serialText);
    SetItemText(1256, LangText(5118, offset) + ": " + m_host.MdUpperRangeText());
    bool valid = false;
    const double uncertainty = m_host.MdGetInaccuracy(&valid);
    if (valid)
    {
        CString text = CMeasureAdjustSettings::StripTrailingZeros(CString::Formatted("%f", uncertainty));
        text = CMeasureAdjustSettings::LocalizeDecimalSeparator(offset, text);
        SetItemText(1160, LangText(5199, offset) + " " + text + " %");
    }
    else
        SetItemText(1160, LangText(5199, offset) + " " + "n.a.");
    return found;
}

CString CDlgMeasureDiagram::FormatConnectionFailureText(int mode) const
{
    // The port's text goes in place of the format's placeholder as it is: a '%' in it stays.
    CString port = m_host.MdPortStatusText();
    port.Trim();
    CString text = Text(5261);
    const int at = text.Find("%s");
    if (at >= 0)
        text = text.Left(at) + port + ".\n" + text.Mid(at + 2);
    const BYTE value = mode == 0 ? m_host.MdRevision() : m_host.MdStatorType();
    CString code = mode == 0 ? Text(5279) : Text(5280);
    const char digit = value > 9 ? '*' : static_cast<char>('0' + value);
    const int close = code.ReverseFind(')');
    if (close >= 0)
        code.Insert(close, digit);
    return text + "\n\n" + Text(5278) + ": " + code;
}

// ---- button states ----

void CDlgMeasureDiagram::ApplyEnable(CWnd& control, BYTE flag)
{
    if (!control.IsCreated())
        return;
    if (flag == 0 || flag == 1)
        control.EnableWindow(flag);
}

BOOL CDlgMeasureDiagram::UpdateButtonStates()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    const MeasureDgrmStruct& options = *m_psMeasureDgrmStruct;
    if (!IsCreated())
        return TRUE;
    UINT triggerText = 5324;
    if (run.bTrggrArmed == 1)
        triggerText = 5325;
    else if (run.bTrggrMode == 1 && m_chkTriggerAutoRepeat.GetCheck() == 1)
        triggerText = 5325;
    SetItemText(1152, Text(static_cast<int>(triggerText)));
    if (options.bStartBySystemTime == 1)
        m_chkTriggerAutoRepeat.SetCheck(0);
    else
        m_chkTriggerAutoRepeat.SetCheck(options.bTrggrAutoRepeat == 1 ? 1 : 0);

    // Until the end of a stopped measurement has been handled nothing new may start.
    const BYTE blocked = m_bEndPending ? 0 : 0xFF;
    ApplyEnable(m_btnStart, blocked == 0 ? 0 : run.bEnableStart);
    ApplyEnable(m_btnStop, run.bEnableStop);
    ApplyEnable(m_btnSingle, blocked == 0 ? 0 : run.bEnableSingle);
    ApplyEnable(m_btnTrigger, blocked == 0 ? 0 : run.bEnableTrigger);
    ApplyEnable(m_btnControl, run.bEnableControl);
    ApplyEnable(m_btnAngleZero, run.bEnableAngleZero);
    ApplyEnable(m_chkAngleZeroAtStart, run.bEnableAngleZeroBoxes);
    ApplyEnable(m_chkAngleZeroAtStop, run.bEnableAngleZeroBoxes);
    ApplyEnable(m_btnParameterSets, blocked == 0 ? 0 : run.bEnableParameterSets);
    UpdateTriggerLed();
    UpdateControlLed();
    return TRUE;
}

void CDlgMeasureDiagram::UpdateTriggerLed()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    if (run.bTrggrArmed != 1)
        run.iTrggrLedState = 0;
    else if (run.iTrggrLedState != 1 && run.iTrggrLedState != 2)
        run.iTrggrLedState = 2;
    if (m_ledTrigger.IsCreated())
        m_ledTrigger.SetLedState(run.iTrggrLedState);
}

void CDlgMeasureDiagram::UpdateControlLed()
{
    const DWORD mode = m_psMsureDgrm->iCtrlMode;
    if (m_ledControl.IsCreated())
        m_ledControl.SetLedState(mode == 1 ? 1 : 0);
}

void CDlgMeasureDiagram::SetDisconnectedButtons()
{
    MeasureDgrmRunState& r = *m_psMsureDgrm;
    r.bEnableStart = r.bEnableStop = r.bEnableSingle = r.bEnableTrigger = 0;
    r.bEnableControl = r.bEnableAngleZero = r.bEnableParameterSets = 0;
}

void CDlgMeasureDiagram::SetReadyButtons()
{
    MeasureDgrmRunState& r = *m_psMsureDgrm;
    r.bEnableStart = 1;
    r.bEnableStop = 0;
    r.bEnableSingle = 1;
    r.bEnableTrigger = 1;
    r.bEnableControl = 1;
    r.bEnableAngleZero = 1;
    r.bEnableParameterSets = 1;
}

void CDlgMeasureDiagram::SetMeasuringButtons()
{
    MeasureDgrmRunState& r = *m_psMsureDgrm;
    const BYTE polled = m_host.MdIsStreaming() ? 0 : 1;
    r.bEnableStart = 0;
    r.bEnableStop = 1;
    r.bEnableSingle = 0;
    r.bEnableTrigger = r.bTrggrArmed == 1 ? 1 : 0;
    r.bEnableControl = polled;
    r.bEnableAngleZero = polled;
    r.bEnableParameterSets = 0;
    UpdateButtonStates();
    if (m_btnStop.IsCreated())
        m_btnStop.SetFocus();
}

bool CDlgMeasureDiagram::IsPointLimitSource() const
{
    const CMeasureAdjustSettings* settings = m_host.MdSettings();
    if (!settings)
        return false;
    const DWORD source = settings->m_psMeasureAdjust->iStopSource;
    return source == 5 || source == 6;
}

void CDlgMeasureDiagram::SetTriggerArmedButtons()
{
    MeasureDgrmRunState& r = *m_psMsureDgrm;
    const BYTE polled = m_host.MdIsStreaming() ? 0 : 1;
    r.bEnableStart = 1;
    r.bEnableStop = 0;
    r.bEnableSingle = 0;
    r.bEnableTrigger = 1;
    r.bEnableControl = polled;
    r.bEnableAngleZero = polled;
    r.bEnableParameterSets = 0;
    UpdateButtonStates();
    const CMeasureAdjustSettings* settings = m_host.MdSettings();
    if (!settings)
        return;
    const MeasureAdjustStruct& s = *settings->m_psMeasureAdjust;
    if (s.iStopSource == 6)
        m_host.MdSetPointLimit(true, ClampToInt(s.dStopCount));
    else if (s.iStopSource == 5)
    {
        const double points = s.dSamplePeriod > 0.0 ? s.dStopDuration / s.dSamplePeriod + 0.999999 : INFINITY;
        const int n = ClampToInt(points);
        m_host.MdSetPointLimit(true, n == INT_MAX ? INT_MAX : 1 + n);
    }
    else
        // A limit left over from an earlier series would cut this one short.
        m_host.MdSetPointLimit(false, 0);
}

void CDlgMeasureDiagram::SetStoppingButtons()
{
    MeasureDgrmRunState& r = *m_psMsureDgrm;
    r.bEnableStop = 0;
    r.bEnableTrigger = 0;
    r.bEnableControl = 0;
    r.bEnableAngleZero = 0;
    r.bEnableParameterSets = 0;
}

bool CDlgMeasureDiagram::IsMeasurementBusy() const
{
    const MeasureDgrmRunState& r = *m_psMsureDgrm;
    return r.bMeasuring == 1 || r.bTrggrArmed == 1 || m_bAwaitingEnd || m_bEndPending;
}

// ---- connection ----

void CDlgMeasureDiagram::OnConnectionResult()
{
    m_host.MdConfigureUnitsForSensor();
    m_host.MdClearBlockWriteLock();
    const BYTE type = m_host.MdStatorType();
    if (type != 7)
    {
        ShowSensorDisconnected();
        m_host.MdShowMessage(FormatConnectionFailureText(1), MB_OK);
    }
    else if (m_host.MdRevision() == 0)
        ShowSensorDisconnected();
    else
        ShowSensorConnected();
    if (!m_host.MdIsCalibChannelIdle())
        m_host.MdCloseEndValueWait();
    m_host.MdSetFlow(FLOW_IDLE);
    UpdateButtonStates();
    m_host.MdEndBusyCursor();
}

void CDlgMeasureDiagram::ShowSensorConnected()
{
    m_bSensorConnected = 1;
    SetReadyButtons();
    m_host.MdSetDisplaysConnected(true);
    m_host.MdSetStatusText(5270);
    m_host.MdEnableVariantBoxes(true);
    m_host.MdEnableAdjustButtons(true);
    m_host.MdEnableUserDataButtons(true);
    bool valid = false;
    m_host.MdGetInaccuracy(&valid);
    m_host.MdSetUncertaintyAvailable(true, valid);
    UpdateSensorTexts(Offset());
    m_host.MdWriteSensorLog(CString());
    m_host.MdUpdateEndlessBox(true);
}

void CDlgMeasureDiagram::ShowSensorDisconnected()
{
    m_bSensorConnected = 0;
    m_host.MdResetSensorInfo();
    m_host.MdResetValueRanges(false);
    SetDisconnectedButtons();
    m_psMsureDgrm->iCtrlMode = 0;
    m_host.MdSetDisplaysConnected(false);
    m_host.MdSetStatusText(5271);
    m_host.MdEnableVariantBoxes(false);
    m_host.MdEnableAdjustButtons(false);
    m_host.MdEnableUserDataButtons(false);
    m_host.MdSetUncertaintyAvailable(false, false);
    UpdateSensorTexts(-1);
    m_host.MdWriteSensorLog("Sensor getrennt");
    m_host.MdUpdateEndlessBox(false);
}

void CDlgMeasureDiagram::ResetToDisconnected()
{
    // No poll request may follow to a sensor that is gone, and no blinking for an armed
    // trigger that can no longer start.
    m_MMTimer.Kill();
    if (IsCreated())
        KillTimer(TIMER_TRIGGER_LED_BLINK);
    // A measurement still running ends as a stopped one does; the lost sensor ends a trigger
    // series.
    m_bSensorConnected = 0;
    if (m_psMsureDgrm->bMeasuring == 1)
    {
        m_psMsureDgrm->bTrggrMode = 0;
        OnBnClickedButtonMeasureStop();
    }
    ShowSensorDisconnected();
    SetDisconnectedButtons();
    m_host.MdSetStatusText(5271);
    m_host.MdEnableVariantBoxes(false);
    m_host.MdEnableAdjustButtons(false);
    UpdateButtonStates();
}

BOOL CDlgMeasureDiagram::CheckRateAgainstBaudRate()
{
    const int baud = m_host.MdSensorBaudRate();
    bool refuse = m_bHighSampleRate == 1 && baud <= 115200;
    // A streamed rate needs its records to fit through the line (a record takes about 50 bit
    // times).
    if (const CMeasureAdjustSettings* settings = m_host.MdSettings(); settings && !refuse)
    {
        const int rate = static_cast<int>(settings->m_psMeasureAdjust->iMeasureRate);
        const double period = CMeasureAdjustSettings::GetMeasureRatePeriod(rate);
        if (rate >= 0 && rate <= kLastStreamedRate && period > 0.0 && 1.0 / period > 0.9 * baud / 50.0)
            refuse = true;
    }
    if (refuse)
    {
        m_host.MdShowMessage(Text(5499), MB_OK);
        return FALSE;
    }
    return TRUE;
}

// ---- Start, Stop, Trigger ----

void CDlgMeasureDiagram::OnBnClickedButtonMeasureStart()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    const MeasureDgrmStruct& options = *m_psMeasureDgrmStruct;
    const bool triggerStart = run.bTrggrArmed == 1;
    if (!CheckRateAgainstBaudRate())
        return;
    if (!m_host.MdIsNotInitialising())
    {
        m_host.MdShowMessage("Error 2587981", MB_OK);
        return;
    }
    if (!triggerStart && !m_host.MdOpenMeasuredValueFiles(false, nullptr, nullptr, nullptr))
        return;
    MeasureFrameFlags f = m_host.MdFlags();
    run.bTrggrWasActivLastTime = 0;
    if (!triggerStart)
    {
        *f.ionioHeader = 1;
        m_host.MdCalcRetryInterval();
    }
    m_bAngleZeroRequested = 0;
    const CMeasureAdjustSettings* settings = m_host.MdSettings();
    if (settings && !settings->m_strMeasureStartAddProg.IsEmpty())
        m_host.MdRunProgram(settings->m_strMeasureStartAddProg);
    m_host.MdSetLampState(-1);
    *f.portRemoved = 0;
    *f.stopReached = 0;
    // A trigger's start keeps what its arm kept: the wait's readings are no run's.
    if (!triggerStart)
        m_host.MdKeepDisplaysBeforeRun();
    m_host.MdResetValueRanges(false);
    run.bTrggrDisarmedEarly = 0;
    const bool angleVariant = !settings || settings->m_psMeasureAdjust->bSpeedOn == 0;
    if (triggerStart)
    {
        m_bClearCurvesAtStart = 1;
        m_host.MdPrepareDiagram(true);
        *f.triggerWaiting = 0;
        KillTimer(TIMER_TRIGGER_LED_BLINK);
        run.iTrggrLedState = 1;
        SetMeasuringButtons();
        // The trigger has fired: the measurement runs, but the user learns that no file takes it.
        if (!m_host.MdOpenMeasuredValueFiles(false, nullptr, nullptr, nullptr))
            m_host.MdShowMessage(Text(5391), MB_OK | MB_ICONEXCLAMATION);
        *f.triggerStarted = 1;
        m_host.MdBeginRows();
        *f.startTime = m_host.MdNowSeconds();
        *f.stopTime = *f.startTime + *f.stopSeconds;
        if (angleVariant)
        {
            run.bAngleVariant = 1;
            // As a normal start: the box decides. A zero an earlier run asked for lingers here at a
            // polled rate, where no stream takes it.
            run.bAngleZeroPending = options.bSetAngleZeroAtStart == 1 ? 1 : 0;
        }
        else
            run.bAngleVariant = 0;
        *f.angleZeroRequest = run.bAngleZeroPending && run.bAngleVariant ? 1 : 0;
        m_host.MdSetStatusText(5274);
    }
    else
    {
        // A normal start forgets what an earlier trigger series left behind.
        *f.stopArmed = 0;
        *f.stopSourceCopy = -2;
        *f.stopCountCopy = -1.0;
        *f.delaySamples = 0;
        m_host.MdSetPointLimit(false, 0);
        m_host.MdApplySampleRate();
        m_host.MdSetStatusText(5272);
        *f.triggerWaiting = 0;
        SetMeasuringButtons();
        run.bAngleZeroPending = options.bSetAngleZeroAtStart;
        *f.angleZeroRequest = run.bAngleZeroPending && run.bAngleVariant ? 1 : 0;
        m_bClearCurvesAtStart = 1;
        m_host.MdStartMeasure(-1, true);
        // Rows from the first value asked for: an answer of before is taken in by the start.
        m_host.MdBeginRows();
    }
    m_bMeasurementStarted = 1;
}

void CDlgMeasureDiagram::OnBnClickedButtonMeasureStop()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    MeasureFrameFlags f = m_host.MdFlags();
    *f.ionioHeader = 0;
    if (run.bMeasuring == 1)
    {
        SetStoppingButtons();
        m_host.MdBeginBusyCursor();
        if (run.bTrggrArmed == 1)
        {
            run.bTrggrWasActivLastTime = 1;
            run.bTrggrArmed = 0;
        }
        m_bAwaitingEnd = 1;
        m_iStopFollowUps = 0;
        m_host.MdStopMeasure();
        m_host.MdNoteStopTime();
        if (m_host.MdIsStreaming() && IsCreated())
            SetTimer(TIMER_STOP_FOLLOW_UP, static_cast<UINT>(2 * m_host.MdRetryIntervalMs()));
    }
    // The judgement waits for the end: the records the sensor sends until the stop reaches it are
    // rows of the measurement too.
    m_bJudgePending = m_bJudgePending || m_bMeasurementStarted;
    m_bMeasurementStarted = 0;
    const BYTE stopProgram = run.bTrggrDisarmedEarly == 0 ? 1 : 0;
    if (IsCreated())
        PostMessage(WM_MEASURE_PAGE_STOP_STEP, 0, stopProgram);
    else
        OnStopStep(0, stopProgram);
}

LRESULT CDlgMeasureDiagram::OnStopStep(WPARAM, LPARAM stopProgram)
{
    CMeasureAdjustSettings* settings = m_host.MdSettings();
    if (stopProgram && settings && !settings->m_strMeasureStopAddProg.IsEmpty())
        m_host.MdRunProgram(settings->m_strMeasureStopAddProg);
    return 0;
}

void CDlgMeasureDiagram::JudgeMeasurement()
{
    if (!m_bJudgePending)
        return;
    m_bJudgePending = 0;
    CMeasureAdjustSettings* settings = m_host.MdSettings();
    if (settings && settings->m_iIONIOConditions != 0)
    {
        const IONIOResult result = settings->PrepareIONIOEvaluation();
        m_bResultIONIO1 = result.first;
        m_bResultIONIO2 = result.second;
        // Without a value there is nothing to judge: the lamp stays grey.
        m_host.MdSetLampState(settings->m_sIONIOTested.bWithoutValues ? -1
                              : result.first && result.second         ? 0
                                                                      : 2);
    }
}

void CDlgMeasureDiagram::ComputeTriggerHysteresis()
{
    const CMeasureAdjustSettings* settings = m_host.MdSettings();
    if (!settings)
        return;
    const MeasureAdjustStruct& s = *settings->m_psMeasureAdjust;
    const double range = std::fabs(m_host.MdUpperRangeCNm());
    auto hysteresis = [&](DWORD source)
    {
        switch (source)
        {
        case 1:
            return range * 1.0 / 100.0 * settings->GetTorqueUnitFactor();
        case 2:
            return 1.0 * settings->GetAngleUnitFactor();
        case 3:
            return 20.0 * settings->GetSpeedUnitFactor();
        case 4:
            return ((range + range) * 3.141592653589793 / 60.0) * 0.5 * settings->GetPowerUnitFactor();
        default:
            return -6.66666;
        }
    };
    MeasureFrameFlags f = m_host.MdFlags();
    *f.startHysteresis = hysteresis(s.iStartSource);
    *f.stopHysteresis = hysteresis(s.iStopSource);
    if (s.iStopSource == 5)
        *f.stopSeconds = ClampToInt(s.dStopDuration + 0.999999);
    else if (s.iStopSource == 6)
        *f.stopSeconds = ClampToInt(s.dStopCount * s.dSamplePeriod + 0.999999);
}

void CDlgMeasureDiagram::OnBnClickedButtonTrigger()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    MeasureFrameFlags f = m_host.MdFlags();
    if (m_bFullTriggerPress == 1)
    {
        if (!CheckRateAgainstBaudRate())
            return;
        if (run.bTrggrArmed != 1)
        {
            int kinds = 0;
            CString mwName, ioName;
            if (!m_host.MdOpenMeasuredValueFiles(true, &kinds, &mwName, &ioName))
                return;
            m_host.MdDiscardTrialFiles(kinds, mwName, ioName);
        }
        m_host.MdSetLampState(-1);
    }
    if (!m_host.MdIsNotInitialising())
    {
        m_bFullTriggerPress = 1;
        m_host.MdShowMessage("Error 22231", MB_OK);
        return;
    }
    *f.stopReached = 0;
    if (run.bTrggrArmed != 1)
    {
        m_host.MdKeepDisplaysBeforeRun();
        m_host.MdApplySampleRate();
        m_host.MdFreeSampleList();
        run.bTrggrArmed = 1;
        run.bTrggrDisarmedEarly = 0;
        *f.triggerStarted = 0;
        *f.startArmed = 0;
        *f.stopArmed = 0;
        m_host.MdCalcRetryInterval();
        ComputeTriggerHysteresis();
        run.iTrggrLedState = 2;
        if (IsCreated())
            SetTimer(TIMER_TRIGGER_LED_BLINK, 250);
        SetTriggerArmedButtons();
        m_host.MdSetStatusText(5273);
        run.bTrggrMode = 1;
        m_bClearCurvesAtStart = 0;
        m_host.MdStartMeasure(FLOW_TRIGGER, false);
        // The protocol's start clears the wait: it is set after it.
        *f.triggerWaiting = 1;
        *f.firstValuePending = 1;
        if (m_bFullTriggerPress == 1)
        {
            *f.ionioHeader = 1;
            if (const CMeasureAdjustSettings* settings = m_host.MdSettings())
            {
                *f.stopSourceCopy = static_cast<int>(settings->m_psMeasureAdjust->iStopSource);
                *f.stopDirectionCopy = static_cast<int>(settings->m_psMeasureAdjust->iStopDirection);
                *f.stopCountCopy = settings->m_psMeasureAdjust->dStopCount;
            }
        }
        if (m_chkAngleZeroAtStart.IsCreated())
        {
            m_chkAngleZeroAtStart.EnableWindow(FALSE);
            m_chkAngleZeroAtStop.EnableWindow(FALSE);
        }
    }
    else
    {
        if (*f.triggerStarted == 0)
        {
            run.bTrggrDisarmedEarly = 1;
            m_host.MdSetPointLimit(false, 0);
        }
        else
        {
            run.bTrggrDisarmedEarly = 0;
            *f.triggerStarted = 0;
        }
        run.bTrggrMode = 0;
        OnBnClickedButtonMeasureStop();
        m_host.MdSetStatusText(5270);
        if (m_chkAngleZeroAtStart.IsCreated())
        {
            m_chkAngleZeroAtStart.EnableWindow(TRUE);
            m_chkAngleZeroAtStop.EnableWindow(TRUE);
        }
    }
    m_bFullTriggerPress = 1;
}

// ---- the end of a measurement ----

void CDlgMeasureDiagram::OnEndTimer()
{
    KillTimer(TIMER_MEASURE_END_TIMEOUT);
    // Records already received but not yet handed on come first: one of them may show that the
    // measurement is still going, and re-arm this timer.
    const unsigned arms = m_uEndTimerArms;
    m_host.MdDeliverQueuedData();
    if (m_uEndTimerArms != arms)
        return;
    // Nor is a stream silent whose bytes wait unread: on a busy machine the receive thread may
    // not have run for longer than the watch. A real silence leaves nothing waiting.
    if (m_host.MdIsStreamHeldUp())
    {
        SetPageTimer(TIMER_MEASURE_END_TIMEOUT, CComPort::kSensorWaitRetryMs);
        return;
    }
    // A polled end asks for the ticks due before its stop and waits for the last answer, each
    // by the same rule as every wait for the sensor: looked at again as such a wait is.
    if (m_host.MdIsPolledEndPending())
    {
        SetPageTimer(TIMER_MEASURE_END_TIMEOUT, CComPort::kSensorWaitRetryMs);
        return;
    }
    RunMeasurementEnd();
}

void CDlgMeasureDiagram::RunMeasurementEnd()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    // Records after the end belong to no measurement.
    if (run.bMeasuring != 1 && !m_bAwaitingEnd)
        return;
    // Every road to the end comes here (the stop, a stop condition, the stream watch, a lost line,
    // a gap on the line): what followed the last records in sequence was the end, not a gap,
    // unless part of a record was left.
    const bool whole = m_host.MdHandOnHeldStreamRecords();
    if (run.bMeasuring == 1)
    {
        // The rows of a silent run are every record that came whole, its last one too: a stream
        // cut inside a record made none of the records held then a row (whole is false), and a
        // polled answer is whole or no value. A sensor that refused the poll's requests is told
        // as one that refused its stream.
        const bool streaming = m_host.MdIsStreaming();
        m_bStoppedByTimeout = streaming || m_host.MdIsPollRefused() ? kEndedSilentStream
                              : m_bMeasurementStarted               ? kEndedSilentPoll
                                                                    : kEndedSilentPollWait;
        OnBnClickedButtonMeasureStop();
    }
    if (!whole)
        m_bStoppedByTimeout = kEndedLineGap;
    m_bWaitEndedSilent = m_bStoppedByTimeout == kEndedSilentPollWait ? 1 : 0;
    KillTimer(TIMER_MEASURE_END_TIMEOUT);
    KillTimer(TIMER_STOP_FOLLOW_UP);
    m_bAwaitingEnd = 0;
    m_bEndPending = 1;
    m_bMeasureStoppedRan = 0;
    m_host.MdSetFlow(FLOW_IDLE);
    m_host.MdFinishMeasurementDisplay();

    MeasureFrameFlags f = m_host.MdFlags();
    const bool closeWaits =
        (*f.closePendingStream || *f.closePendingPolled) && m_host.MdMeasuredValueStorageMode() == 0;
    if (closeWaits || *f.closeWhileArmed == 1)
    {
        const int diagramMode = m_host.MdDiagramStorageMode();
        if (diagramMode == 1 || diagramMode == 2)
        {
            if (*f.closeWhileArmed == 1)
                m_host.MdPostClose();
        }
        else
            m_host.MdPostClose();
    }
}

void CDlgMeasureDiagram::SetReadyAfterMeasurement()
{
    if (m_host.MdIsStorageWorkerRunning())
        return;
    // A sensor lost meanwhile stays lost.
    if (m_bSensorConnected)
        SetReadyButtons();
    else
        SetDisconnectedButtons();
    UpdateButtonStates();
    // Bytes the program could not take in time are told as such, once the rows before them are
    // stored; the end that followed the gap is no protocol fault.
    if (m_host.MdTakeReceiveLost())
    {
        m_bStoppedByTimeout = 0;
        m_host.MdShowMessage(Text(5600), MB_OK);
    }
    if (m_bStoppedByTimeout)
    {
        const int text = m_bStoppedByTimeout == kEndedSilentPoll       ? 5611
                         : m_bStoppedByTimeout == kEndedSilentPollWait ? 5612
                         : m_bStoppedByTimeout == kEndedLineGap        ? 5610
                                                                       : 5268;
        m_bStoppedByTimeout = 0;
        // A lost line is told as such, once its rows are stored.
        if (!m_host.MdIsConnectionLost())
            m_host.MdShowMessage(Text(text), MB_OK);
    }
    // The diagram view stores the diagram when its storage is on and in either case gives the
    // frame back its ready state (status text, values, focus); left out without a storage, the
    // status bar would go on telling of the measurement.
    m_host.MdAutoStoreDiagram();
    if (m_btnStart.IsCreated() && m_btnStart.IsWindowEnabled())
        m_btnStart.SetFocus();
}

LRESULT CDlgMeasureDiagram::OnDiagramStored(WPARAM, LPARAM)
{
    OnMeasureStopped();
    return 0;
}

void CDlgMeasureDiagram::FocusStartButton()
{
    if (m_btnStart.IsCreated() && m_btnStart.IsWindowEnabled())
        m_btnStart.SetFocus();
}

void CDlgMeasureDiagram::OnMeasureStopped()
{
    if (!m_bEndPending || m_bMeasureStoppedRan)
        return;
    m_bMeasureStoppedRan = 1;
    if (m_psMeasureDgrmStruct->bSetAngleZeroAtStop == 0 || !m_bSensorConnected)
    {
        FinishTriggerMeasurement();
        return;
    }
    m_host.MdSetFlow(FLOW_ANGLE_RESET_AT_STOP);
    m_host.MdResetAngle();
}

void CDlgMeasureDiagram::FinishTriggerMeasurement()
{
    if (!m_bEndPending)
        return;
    m_bEndPending = 0;
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    MeasureFrameFlags f = m_host.MdFlags();
    const bool closing = *f.closePendingStream || *f.closePendingPolled || *f.closeWhileArmed;
    // A sensor that fell silent while the trigger waited would only be waited on again.
    const bool lost = !m_bSensorConnected || m_host.MdIsConnectionLost() || m_bWaitEndedSilent;
    if (run.bTrggrWasActivLastTime == 1)
    {
        if (m_chkTriggerAutoRepeat.GetCheck() == 1 && run.bTrggrMode == 1)
        {
            if (!closing && !lost)
            {
                m_bFullTriggerPress = 0;
                UpdateButtonStates();
                OnBnClickedButtonTrigger();
                return;
            }
            // A close, a lost sensor or one silent while the trigger waited ends the series.
            run.bTrggrMode = 0;
        }
        m_host.MdSetPointLimit(false, 0);
    }
    else
    {
        SetItemText(1152, Text(5324));
        m_host.MdSetPointLimit(false, 0);
    }
    UpdateButtonStates();
    // A close that came while the end ran (the angle reset at the end waits for the sensor)
    // finds nothing else left to carry it out; a storage still at work posts it itself.
    if (closing && !m_host.MdIsStorageWorkerRunning())
        m_host.MdPostClose();
}

// ---- Angle = 0, Control, Single Measurement ----

void CDlgMeasureDiagram::OnBnClickedButtonAngleZero()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    if (m_host.MdIsStreaming() && run.bMeasuring == 1)
    {
        m_btnAngleZero.EnableWindow(FALSE);
        SetTimer(TIMER_ANGLE_ZERO_BUTTON_ENABLE, 350);
    }
    if (run.bMeasuring != 1)
    {
        if (!m_bSensorConnected)
            return;
        m_host.MdResetAverageFilters(1);
        m_host.MdSetAngleToZero();
    }
    else
        run.bAngleZeroPending = 1;
    m_bAngleZeroRequested = 1;
}

void CDlgMeasureDiagram::OnBnClickedButtonControl()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    if (m_host.MdIsStreaming() && run.bMeasuring == 1)
    {
        m_btnControl.EnableWindow(FALSE);
        SetTimer(TIMER_CONTROL_BUTTON_ENABLE, 350);
    }
    if (run.bMeasuring != 1)
    {
        m_host.MdResetAverageFilters(1);
        SendControlOnOff(0);
    }
    else
        run.bCtrlStepPending = 1;
    SetTimer(TIMER_CONTROL_SINGLE_SHOT, 250);
}

void CDlgMeasureDiagram::SendControlOnOff(int streaming)
{
    if (streaming != 0 && streaming != 1)
        return;
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    if (run.iCtrlMode != 0 && run.iCtrlMode != 1)
    {
        run.iCtrlMode = 0;
        return;
    }
    m_host.MdSendControl(run.iCtrlMode == 0, streaming == 1);
}

void CDlgMeasureDiagram::SetControlState(BYTE on)
{
    if (on != 0 && on != 1)
        return;
    if (m_psMsureDgrm->iCtrlMode == on)
        return;
    m_psMsureDgrm->iCtrlMode = on;
    UpdateControlLed();
}

void CDlgMeasureDiagram::OnBnClickedButtonSingleMeasurement()
{
    m_host.MdResetAverageFilters(1);
    m_host.MdRequestRawValues();
}

void CDlgMeasureDiagram::OnBnClickedButtonParameterSets()
{
    m_host.MdRunParameterSets();
}

// ---- check boxes ----

void CDlgMeasureDiagram::OnBnClickedCheckAngleZeroAtStart()
{
    m_psMeasureDgrmStruct->bSetAngleZeroAtStart = m_chkAngleZeroAtStart.GetCheck() == 1 ? 1 : 0;
}

void CDlgMeasureDiagram::OnBnClickedCheckAngleZeroAtStop()
{
    m_psMeasureDgrmStruct->bSetAngleZeroAtStop = m_chkAngleZeroAtStop.GetCheck() == 1 ? 1 : 0;
}

void CDlgMeasureDiagram::OnBnClickedCheckTriggerAutoRepeat()
{
    const BYTE on = m_chkTriggerAutoRepeat.GetCheck() == 1 ? 1 : 0;
    m_psMeasureDgrmStruct->bTrggrAutoRepeat = on;
    if (on && m_host.MdDiagramStorageMode() == 2)
        m_host.MdShowMessage(Text(5327), MB_OK);
}

// ---- timers ----

void CDlgMeasureDiagram::SetPageTimer(UINT id, UINT elapseMs)
{
    if (!IsCreated())
        return;
    SetTimer(id, elapseMs);
    OnPageTimerSet(id);
}

void CDlgMeasureDiagram::OnPageTimerSet(UINT id)
{
    if (id == TIMER_MEASURE_END_TIMEOUT)
        ++m_uEndTimerArms;
}

void CDlgMeasureDiagram::OnTimer(UINT_PTR id)
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    switch (id)
    {
    case TIMER_TRIGGER_LED_BLINK:
        if (run.iTrggrLedState == 0)
            run.iTrggrLedState = 2;
        else if (run.iTrggrLedState == 2)
            run.iTrggrLedState = 0;
        else if (run.iTrggrLedState != 1)
            run.iTrggrLedState = 1;
        m_ledTrigger.SetLedState(run.iTrggrLedState);
        break;
    case TIMER_SENSOR_SEARCH_RECHECK:
        KillTimer(id);
        m_host.MdUpdatePortTables();
        break;
    case TIMER_MEASURE_END_TIMEOUT:
        OnEndTimer();
        break;
    case TIMER_CONTROL_BUTTON_ENABLE:
        KillTimer(id);
        m_btnControl.EnableWindow(TRUE);
        break;
    case TIMER_ANGLE_ZERO_BUTTON_ENABLE:
        KillTimer(id);
        m_btnAngleZero.EnableWindow(TRUE);
        break;
    case TIMER_START_INIT_REPLY_TIMEOUT:
        KillTimer(id);
        if (m_host.MdIsInitReplyWaitOver())
            m_host.MdConnectionLost();
        else
            SetTimer(id, CComPort::kSensorWaitRetryMs);
        break;
    case TIMER_STOP_FOLLOW_UP:
        if (!m_bAwaitingEnd)
        {
            KillTimer(id);
            break;
        }
        // Records still coming: the stop bytes again; and should even that not end the stream,
        // the end runs regardless.
        if (m_iStopFollowUps == 0)
        {
            ++m_iStopFollowUps;
            m_host.MdWriteStreamStop();
        }
        else if (m_host.MdHasTakenInAllReceived())
        {
            KillTimer(id);
            RunMeasurementEnd();
        }
        else
        {
            // Records read but not analysed yet are the measurement's; the end waits for them.
            KillTimer(id);
            SetTimer(id, CComPort::kSensorWaitRetryMs);
        }
        break;
    case TIMER_ANGLE_DISPLAY_RESET:
    {
        KillTimer(id);
        const CMeasureAdjustSettings* settings = m_host.MdSettings();
        if (settings)
            m_host.MdSetAngleDisplayTexts(settings->FormatMeasurandValue(0.0, 5031, Offset()));
        break;
    }
    case TIMER_CONTROL_SINGLE_SHOT:
        KillTimer(id);
        // While a measurement runs the values come anyway; a request would disturb it.
        if (run.bMeasuring != 1)
            OnBnClickedButtonSingleMeasurement();
        break;
    default:
        break;
    }
}

// ---- the poll tick ----

bool CDlgMeasureDiagram::StartPollTimer(UINT periodMs)
{
    m_bTickQueued = false;
    return m_MMTimer.Start(periodMs, &CDlgMeasureDiagram::MMTimerProc, reinterpret_cast<UINT_PTR>(this),
                           TIME_PERIODIC);
}

void CDlgMeasureDiagram::StopPollTimer()
{
    m_MMTimer.Kill();
}

void CDlgMeasureDiagram::MMTimerProc(UINT id, UINT_PTR user)
{
    auto* page = reinterpret_cast<CDlgMeasureDiagram*>(user);
    // At most one tick waits: a stalled GUI thread gets one request, not a backlog.
    if (page->m_bTickQueued.exchange(true))
        return;
    const HWND target = page->m_hTickTarget.load();
    if (!target || !::PostMessage(target, WM_MEASURE_PAGE_POLL_TICK, id, 0))
        page->m_bTickQueued = false;
}

LRESULT CDlgMeasureDiagram::OnPollTick(WPARAM timerId, LPARAM)
{
    m_bTickQueued = false;
    if (m_MMTimer.IsCurrentTick(static_cast<UINT>(timerId)))
        OnMMTimer();
    return 0;
}

void CDlgMeasureDiagram::OnMMTimer()
{
    MeasureDgrmRunState& run = *m_psMsureDgrm;
    if (run.bCtrlStepPending)
    {
        m_host.MdResetAverageFilters(6);
        m_host.MdResetAverageFilters(9);
        SendControlOnOff(0);
        run.bCtrlStepPending = 0;
        return;
    }
    if (run.bAngleZeroPending && run.bAngleVariant && m_bAngleZeroRequested)
    {
        m_host.MdResetAverageFilters(7);
        m_host.MdSetAngleToZero();
        run.bAngleZeroPending = 0;
        m_bAngleZeroRequested = 0;
        MeasureFrameFlags f = m_host.MdFlags();
        if (run.bMeasuring != 1)
            *f.angleZeroRequest = 1;
        else
            *f.angleZeroOffset = 0.0;
        return;
    }
    if (m_host.MdGetFlow() == FLOW_READ_RAW_CALIB_INIT)
        m_host.MdReadRawInit();
    else
        m_host.MdReadRaw();
}

void CDlgMeasureDiagram::SetRelabelPending()
{
    m_iTextsOutdated = 1;
}
