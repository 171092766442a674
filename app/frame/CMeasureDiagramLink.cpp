/*
 * Passes the calls of a measurement on to the main frame, its settings pages, its display views
 * and its sensor connection. The state stays with those objects: the link reads and sets the
 * frame's members, and MdFlags hands out their addresses, so both sides work on the same
 * variables. Pages and views are looked up anew when a call needs them, and a missing one turns
 * the call into nothing or into a neutral answer. MdStartMeasure does more than pass on: it puts
 * aside what an earlier run left before the start goes out.
 */
#include "CMeasureDiagramLink.h"

#include "CMainFrame.h"

#include "app/SharedUtilities.h"
#include "display/CAFormDiagram.h"
#include "display/CAFormDisplay.h"
#include "display/CAFormLight.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgMeasureDiagram.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "platform/CShellOpen.h"
#include "ports/CPortManGui.h"

int CMeasureDiagramLink::MdLanguageOffset()
{
    return m_frame.GetLanguageOffset();
}

bool CMeasureDiagramLink::MdStartUpPending()
{
    return !m_frame.IsStartUpComplete();
}

const CSettingsStore& CMeasureDiagramLink::MdStore()
{
    return m_frame.Store();
}

bool CMeasureDiagramLink::MdStoredVersionCurrent()
{
    return m_frame.IsStoredVersionCurrent();
}

bool CMeasureDiagramLink::MdHandleShortcutKeys(MSG* msg)
{
    return m_frame.HandleShortcutKeys(msg);
}

void CMeasureDiagramLink::MdSetStatusText(UINT textId)
{
    m_frame.SetStatusText(textId);
}

void CMeasureDiagramLink::MdBeginBusyCursor()
{
    m_frame.BeginBusyCursor();
}

void CMeasureDiagramLink::MdEndBusyCursor()
{
    m_frame.EndBusyCursor();
}

void CMeasureDiagramLink::MdResetAverageFilters(int which)
{
    m_frame.ResetAverageFilters(which);
}

void CMeasureDiagramLink::MdShowMessage(const CString& text, UINT flags)
{
    m_frame.ShowMessage(text, flags);
}

int64_t CMeasureDiagramLink::MdNowSeconds()
{
    return m_frame.NowSeconds();
}

void CMeasureDiagramLink::MdRunProgram(const CString& path)
{
    ShellOpen(path);
}

// Gives pointers into the frame, not copies: a value written through one is at once the frame's
// own. The pointers hold only as long as the frame exists, and a repeated call gives the same
// addresses.
MeasureFrameFlags CMeasureDiagramLink::MdFlags()
{
    CMainFrame& f = m_frame;
    MeasureFrameFlags flags;
    // Some names differ on the two sides: ionioHeader is m_bAutoRepeat, angleZeroRequest is
    // m_bAngleZeroPending and closeWhileArmed is m_bCloseWhileWaiting. Look for both names when
    // following a flag.
    flags.ionioHeader = &f.m_bAutoRepeat;
    flags.triggerWaiting = &f.m_bTriggerWaiting;
    flags.firstValuePending = &f.m_bFirstValuePending;
    flags.triggerStarted = &f.m_bTriggerStarted;
    flags.startArmed = &f.m_bStartArmed;
    flags.stopArmed = &f.m_bStopArmed;
    flags.stopReached = &f.m_bStopReached;
    flags.portRemoved = &f.m_bPortRemovedDuringMeasurement;
    flags.stopSourceCopy = &f.m_iStopSourceCopy;
    flags.stopDirectionCopy = &f.m_iStopDirectionCopy;
    flags.stopCountCopy = &f.m_dStopCountCopy;
    flags.delaySamples = &f.m_uDelaySamples;
    flags.angleZeroRequest = &f.m_bAngleZeroPending;
    flags.angleZeroOffset = &f.m_dAngleZeroOffset;
    flags.startHysteresis = &f.m_dStartHysteresis;
    flags.stopHysteresis = &f.m_dStopHysteresis;
    flags.stopSeconds = &f.m_iStopSeconds;
    flags.startTime = &f.m_tStartTime;
    flags.stopTime = &f.m_tStopTime;
    flags.closePendingStream = &f.m_bClosePendingStream;
    flags.closePendingPolled = &f.m_bClosePendingPolled;
    flags.closeWhileArmed = &f.m_bCloseWhileWaiting;
    flags.dropLastRow = &f.m_bDropLastRow;
    return flags;
}

void CMeasureDiagramLink::MdFinishMeasurementDisplay()
{
    m_frame.FinishMeasurementDisplay();
}

bool CMeasureDiagramLink::MdIsStorageWorkerRunning()
{
    // Either kind of work counts: a conversion still going on or rows still being written.
    return m_frame.m_bConverting.load() || m_frame.IsWritingRows();
}

void CMeasureDiagramLink::MdPostClose()
{
    // Set before the message is posted, so the handling of WM_CLOSE finds it in place. Posting
    // returns at once, which lets the caller finish before the frame handles the close.
    m_frame.m_bCloseReady = 1;
    m_frame.PostMessage(WM_CLOSE);
}

void CMeasureDiagramLink::MdShowIONIODisplay()
{
    // Sent, not posted: the command has been handled when this returns.
    m_frame.SendMessage(WM_COMMAND, ID_VIEW_LIGHT, 0);
}

void CMeasureDiagramLink::MdNoteStopTime()
{
    m_frame.SetMeasurementStopTime(m_frame.NowSeconds());
}

bool CMeasureDiagramLink::MdIsConnectionLost()
{
    return m_frame.m_bConnectionLost != 0;
}

bool CMeasureDiagramLink::MdOpenMeasuredValueFiles(bool wantNames, int* kinds, CString* mwName,
                                                   CString* ioName)
{
    return m_frame.OpenMeasuredValueFiles(0, wantNames, kinds, mwName, ioName);
}

// The bits of kinds choose what is deleted: 1 the measured values, 2 the second file. With kinds 1
// both open files are closed but only mwName's is removed. The names come without their extension,
// which is added here.
void CMeasureDiagramLink::MdDiscardTrialFiles(int kinds, const CString& mwName, const CString& ioName)
{
    CMainFrame& f = m_frame;
    // A file that is not open is neither closed nor deleted, whatever kinds says. Closing comes
    // before the removal because Windows normally refuses to delete a file that is still open.
    if (f.m_bMeasuredValuesOpen)
    {
        // Closed as they are: a file that all measurements share ends its lines with CR LF.
        f.m_fileMeasuredValues.Close();
        f.m_bMeasuredValuesOpen = false;
        if (kinds & 1)
            RemoveFileNoThrow(mwName + ".csv", f.Prompt());
    }
    if (f.m_bIoNioOpen)
    {
        f.m_fileIoNio.Close();
        f.m_bIoNioOpen = false;
        if (kinds & 2)
            RemoveFileNoThrow(ioName + ".csv", f.Prompt());
    }
}

void CMeasureDiagramLink::MdFreeSampleList()
{
    m_frame.FreeSampleList(m_frame.m_bDataAvailable);
}

void CMeasureDiagramLink::MdWriteSensorLog(const CString& event)
{
    m_frame.WriteSensorLog(m_frame.m_sSensorInfo, event, CString());
}

int CMeasureDiagramLink::MdMeasuredValueStorageMode()
{
    const DocumentationStruct* docu = m_frame.GetDocumentation();
    // Without a documentation record the mode is 0, the same answer as for a selected entry 0;
    // MdDiagramStorageMode does likewise.
    return docu ? static_cast<int>(docu->sAutoStorageMW.iSelected) : 0;
}

int CMeasureDiagramLink::MdDiagramStorageMode()
{
    const DocumentationStruct* docu = m_frame.GetDocumentation();
    return docu ? static_cast<int>(docu->sAutoStorageDM.iSelected) : 0;
}

void CMeasureDiagramLink::MdSetUncertaintyAvailable(bool connected, bool valid)
{
    // A dynamic_cast of a null pointer gives null, so this one test covers both a missing page and
    // one of another type. The other casts here rely on the same.
    if (auto* page = dynamic_cast<IDocumentationPage*>(m_frame.m_sPointer.pDlgDocumentation))
        page->SetUncertaintyAvailable(connected, valid);
}

void CMeasureDiagramLink::MdSetLampState(int state)
{
    if (auto* lamp = dynamic_cast<CAFormLight*>(m_frame.m_sPointer.pLight))
        lamp->SetState(state);
}

void CMeasureDiagramLink::MdSetPointLimit(bool on, int points)
{
    // Without a diagram view the limit is dropped, not kept for a view created later.
    if (CAFormDiagram* diagram = m_frame.DiagramView())
        diagram->SetPointLimit(on ? TRUE : FALSE, points);
}

void CMeasureDiagramLink::MdPrepareDiagram(bool clearCurves)
{
    m_frame.PrepareDiagram(clearCurves);
}

// The answer from here is posted, so the page handles it only after this call has returned, not in
// the middle of the caller's work. If there is neither a diagram view nor a page window, no answer
// comes.
void CMeasureDiagramLink::MdAutoStoreDiagram()
{
    // The diagram view answers once it has stored the diagram; without one the answer comes at
    // once, so that the end of the measurement completes.
    if (CAFormDiagram* diagram = m_frame.DiagramView())
        diagram->AutoStoreDiagram();
    else if (CWnd* page = m_frame.m_sPointer.pDlgMeasureDiagram; page && page->GetSafeHwnd())
        page->PostMessage(WM_MEASURE_PAGE_DIAGRAM_STORED);
}

// Losing the connection disables the buttons and puts "---" into all four fields of each display.
// Connecting only enables the buttons; the fields keep their text until something else writes
// them.
void CMeasureDiagramLink::MdSetDisplaysConnected(bool connected)
{
    for (int i = 0; i < 4; ++i)
    {
        CWnd* view = m_frame.GetDisplayView(i);
        if (!view)
            continue;
        // The ids 1000 to 1002 are taken as buttons in each of the four views; a view without one
        // of them is skipped for that id.
        for (UINT id = 1000; id <= 1002; ++id)
            if (CWnd* button = view->GetDlgItem(id))
                button->EnableWindow(connected ? TRUE : FALSE);
        if (!connected)
            if (auto* display = dynamic_cast<CAFormDisplay*>(view))
                for (int field = 0; field < 4; ++field)
                    display->SetFieldText(field, "---");
    }
}

void CMeasureDiagramLink::MdSetAngleDisplayTexts(const CString& text)
{
    // Index 1 is the angle view in the order of GetDisplayView: torque, angle, speed, power.
    if (auto* display = dynamic_cast<CAFormDisplay*>(m_frame.GetDisplayView(1)))
        for (int field = 0; field < 4; ++field)
            display->SetFieldText(field, text);
}

CMeasureAdjustSettings* CMeasureDiagramLink::MdSettings()
{
    return m_frame.MeasureAdjustPage();
}

namespace
{
// Gives the page as its concrete class, for callers that need more than IMeasureAdjustPage offers.
// Null when the page is missing or of another type, so callers test it first.
CDlgMeasureAdjust* SettingsPage(CMainFrame& frame)
{
    return dynamic_cast<CDlgMeasureAdjust*>(frame.m_sPointer.pDlgMeasureAdjust);
}
} // namespace

void CMeasureDiagramLink::MdConfigureUnitsForSensor()
{
    // The units are set before the diagram is asked to relabel, so that its labels can follow
    // them. The diagram is asked even if the settings page is missing.
    if (CDlgMeasureAdjust* page = SettingsPage(m_frame))
        page->AutoConfigureUnits();
    if (CAFormDiagram* diagram = m_frame.DiagramView())
        diagram->RelabelIfEmpty();
}

void CMeasureDiagramLink::MdEnableVariantBoxes(bool enable)
{
    m_frame.EnableVariantCheckBoxes(enable);
}

void CMeasureDiagramLink::MdUpdateEndlessBox(bool connected)
{
    CDlgMeasureAdjust* page = SettingsPage(m_frame);
    // A page object can exist before its window does, and the check box needs the window.
    if (!page || !page->IsCreated())
        return;
    const SensorInfoRecord& sensor = m_frame.m_sSensorInfo;
    // Mode 3 stands for speed. A connected sensor in mode 2 gives MEASURAND_ANGLE; in mode 3, or
    // without a connection whatever the mode, it is MEASURAND_SPEED.
    const bool angle = sensor.ucAngleSpeedMode != 3;
    page->ShowEndlessCheckBox(sensor.ucAltAngleMode != 0,
                              connected && angle ? MEASURAND_ANGLE : MEASURAND_SPEED);
}

// Reading takes the request away: the first call returns true, the next ones false until the page
// sets the flag again. Call it only where the reset is then carried out, or the request is lost.
bool CMeasureDiagramLink::MdTakeAngleDisplayResetPending()
{
    CDlgMeasureAdjust* page = SettingsPage(m_frame);
    if (!page || !page->m_bAngleDisplayResetPending)
        return false;
    page->m_bAngleDisplayResetPending = 0;
    return true;
}

void CMeasureDiagramLink::MdRunParameterSets()
{
    if (auto* page = dynamic_cast<IMeasureAdjustPage*>(m_frame.m_sPointer.pDlgMeasureAdjust))
        page->OnBnClickedButtonParameterSets();
}

void CMeasureDiagramLink::MdEnableAdjustButtons(bool enable)
{
    m_frame.EnableAdjustButtons(enable);
}

void CMeasureDiagramLink::MdEnableUserDataButtons(bool enable)
{
    // GetDlgItem needs an existing window, so the page must have been created; before that the
    // call has no effect and must be repeated later.
    if (CWnd* page = m_frame.m_sPointer.pDlgUserData; page && page->IsCreated())
        for (UINT id : {1360u, 1362u})
            if (CWnd* button = page->GetDlgItem(id))
                button->EnableWindow(enable ? TRUE : FALSE);
}

void CMeasureDiagramLink::MdCloseEndValueWait()
{
    m_frame.EndWaitAndCloseEndReading();
}

// The sensor record holds only a code; the connection page's table turns it into the rate. Without
// that page the result is -1, which callers must not use as a rate.
int CMeasureDiagramLink::MdSensorBaudRate()
{
    if (auto* page = dynamic_cast<ISensorConnectionPage*>(m_frame.m_sPointer.pDlgSensorConnection))
        return page->BaudrateLutValue(m_frame.m_sSensorInfo.ucBaudCode);
    return -1;
}

bool CMeasureDiagramLink::MdIsNotInitialising()
{
    return m_frame.ZM_IsNotInitialising();
}

int CMeasureDiagramLink::MdGetFlow()
{
    return m_frame.ZM_GetFlow();
}

void CMeasureDiagramLink::MdSetFlow(int flow)
{
    m_frame.ZM_SetFlow(flow);
}

void CMeasureDiagramLink::MdClearBlockWriteLock()
{
    // The lock is the frame's m_bInitialising flag itself, so clearing it shows in other places
    // that read this flag.
    m_frame.m_bInitialising = 0;
}

bool CMeasureDiagramLink::MdIsStreaming()
{
    // Only the value 1 counts as streaming; another nonzero value would not.
    return m_frame.m_bSOSM == 1;
}

void CMeasureDiagramLink::MdApplySampleRate()
{
    m_frame.COM_ApplySampleRate();
}

void CMeasureDiagramLink::MdResetValueRanges(bool keepCurrent)
{
    m_frame.COM_ResetValueRanges(keepCurrent);
}

void CMeasureDiagramLink::MdCalcRetryInterval()
{
    m_frame.COM_CalcRetryInterval();
}

int CMeasureDiagramLink::MdRetryIntervalMs()
{
    // Reads the stored interval and calculates nothing; MdCalcRetryInterval is the separate call
    // for that.
    return m_frame.m_iRetryIntervalMs;
}

void CMeasureDiagramLink::MdBeginRows()
{
    m_frame.BeginRows();
}

void CMeasureDiagramLink::MdKeepDisplaysBeforeRun()
{
    m_frame.KeepDisplaysBeforeRun();
}

// With flow -1 m_run stays as it is; any other flow empties it. Without a settings record
// m_iStopSourceAtStart keeps the value of an earlier start.
int CMeasureDiagramLink::MdStartMeasure(int flow, bool prepare)
{
    // An armed trigger's readings are no rows until its start: nothing of an earlier run decides.
    if (flow != -1)
        m_frame.m_run.Clear();
    // Nor does the row before an earlier run's last: a stream that ends silent before its rows
    // begin leaves nothing out.
    m_frame.m_sBeforeLastRow.valid = false;
    // A measurement goes by the stop chosen at its start, not by a later change on the settings page.
    if (const MeasureAdjustStruct* s = m_frame.GetMeasureAdjust())
        m_frame.m_iStopSourceAtStart = static_cast<int>(s->iStopSource);
    // Comes last, because readings can arrive once the start is out and must not meet what the
    // earlier run left.
    return m_frame.COM_ZMCOMConfgStartMeasure(flow, prepare);
}

int CMeasureDiagramLink::MdStopMeasure()
{
    return m_frame.COM_ZMCOMConfgStopMeasure();
}

void CMeasureDiagramLink::MdSetAngleToZero()
{
    m_frame.COM_ZMCOMConfgSetAngleToZero();
}

void CMeasureDiagramLink::MdResetAngle()
{
    m_frame.COM_ZMCOMConfgResetAngle();
}

// The caller says whether a stream is running, as nothing here checks it; streaming picks the SOSM
// variant of the command. On without streaming leads to CtrlON, off with streaming to CtrlOFFSOSM.
void CMeasureDiagramLink::MdSendControl(bool on, bool streaming)
{
    if (streaming)
        on ? m_frame.COM_ZMCOMConfgCtrlONSOSM() : m_frame.COM_ZMCOMConfgCtrlOFFSOSM();
    else
        on ? m_frame.COM_ZMCOMConfgCtrlON() : m_frame.COM_ZMCOMConfgCtrlOFF();
}

void CMeasureDiagramLink::MdReadRaw()
{
    m_frame.COM_ZMCOMConfgPollRaw();
}

void CMeasureDiagramLink::MdReadRawInit()
{
    m_frame.COM_ZMCOMConfgReadRawInit();
}

void CMeasureDiagramLink::MdRequestRawValues()
{
    m_frame.COM_RequestRawValues(true);
}

void CMeasureDiagramLink::MdConnectionLost()
{
    m_frame.COM_ConnectionLost();
}

void CMeasureDiagramLink::MdUpdatePortTables()
{
    // Deferred while a search runs.
    m_frame.COM_UpdatePortTables(0);
}

void CMeasureDiagramLink::MdResetSensorInfo()
{
    m_frame.COM_ResetSensorInfo();
}

double CMeasureDiagramLink::MdGetInaccuracy(bool* valid)
{
    return m_frame.COM_GetInaccuracy(valid, nullptr, nullptr);
}

bool CMeasureDiagramLink::MdIsCalibChannelIdle()
{
    return m_frame.COM_IsCalibChannelIdle();
}

BYTE CMeasureDiagramLink::MdStatorType()
{
    return m_frame.m_sSensorInfo.ucStatorType;
}

BYTE CMeasureDiagramLink::MdRevision()
{
    return m_frame.m_sSensorInfo.ucStatorRev;
}

DWORD CMeasureDiagramLink::MdStatorSerial()
{
    return m_frame.m_sSensorInfo.uStatorSerialNr;
}

double CMeasureDiagramLink::MdUpperRangeCNm()
{
    // Handed out as stored, without conversion, so dRangeValue must already be in the unit that
    // callers count on.
    return m_frame.m_sSensorInfo.dRangeValue;
}

// Built from uRangeCode, whereas MdUpperRangeCNm reads dRangeValue. Text and number agree only if
// both fields of the sensor record are filled together.
CString CMeasureDiagramLink::MdUpperRangeText()
{
    CString coded;
    CVarnholt_Send::VarnSend_DecodeCodedDecimal(coded, m_frame.m_sSensorInfo.uRangeCode);
    return m_frame.FormatTorqueWithUnit(coded);
}

CString CMeasureDiagramLink::MdPortStatusText()
{
    // The port manager may not exist; the status is then an empty text, and MdDeliverQueuedData
    // below does nothing.
    return m_frame.m_pPortMan ? m_frame.m_pPortMan->GetStatusText() : CString();
}

void CMeasureDiagramLink::MdDeliverQueuedData()
{
    if (m_frame.m_pPortMan)
        m_frame.m_pPortMan->DeliverQueuedData();
}

// This and the following queries keep nothing in the link: the frame is asked each time, so an
// answer holds for the moment of the call and should be fetched again rather than stored.
bool CMeasureDiagramLink::MdIsStreamHeldUp()
{
    return m_frame.COM_IsStreamHeldUp();
}

bool CMeasureDiagramLink::MdIsPolledEndPending()
{
    return m_frame.COM_IsPolledEndPending();
}

bool CMeasureDiagramLink::MdIsInitReplyWaitOver()
{
    return m_frame.COM_IsInitReplyWaitOver();
}

bool CMeasureDiagramLink::MdHasTakenInAllReceived()
{
    return m_frame.COM_HasTakenInAllReceived();
}

bool CMeasureDiagramLink::MdHandOnHeldStreamRecords()
{
    return m_frame.COM_HandOnHeldStreamRecords();
}

bool CMeasureDiagramLink::MdIsPollRefused()
{
    return m_frame.COM_IsPollRefused();
}

bool CMeasureDiagramLink::MdTakeReceiveLost()
{
    return m_frame.COM_TakeReceiveLost();
}

void CMeasureDiagramLink::MdWriteStreamStop()
{
    m_frame.COM_WriteStreamStop();
}
