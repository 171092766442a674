// The frame's timers: the steps of the sensor search, the port activation and the baud-rate change
// that the protocol spreads over time, and two debounces of the user interface. Each handled
// timer but the page-switch one is one-shot: it is killed before its work.
#include "CMainFrame.h"

#include "pages/sensor/ISensorPages.h"
#include "pages/settings/ISettingsPages.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"
#include "ports/CPortManGui.h"
#include "protocol/ZMFlow.h"

void CMainFrame::OnTimer(UINT_PTR id)
{
    switch (id)
    {
    case TIMER_STATUS_TEXT_RESET_REARM:
        KillTimer(id);
        m_bStatusResetAllowed = 1;
        break;
    case TIMER_PAGE_SWITCH_ENABLE:
        // Left running: the next accepted switch arms it anew.
        m_bPageSwitchAllowed = 1;
        ShowPageAfterEnd();
        break;
    case CStorageControl::RECOVERY_TIMER_ID:
        OnRecoveryTimer();
        break;
    case TIMER_ACTIVATE_PORT_FAILED:
        KillTimer(id);
        m_bStartUpFlag = 0;
        COM_PortFailedContinueSearch();
        break;
    case TIMER_ACTIVATE_NEXT_PORT:
        KillTimer(id);
        if (m_pPortMan)
            m_pPortMan->Close(false);
        COM_SearchSensorStep();
        break;
    case TIMER_ACTIVATION_DONE_CLOSE_PORT:
        KillTimer(id);
        if (m_pPortMan)
            m_pPortMan->Close(false);
        SetTimer(TIMER_ACTIVATION_DONE_REFRESH_PORTS, 200);
        break;
    case TIMER_ACTIVATION_DONE_REFRESH_PORTS:
        KillTimer(id);
        COM_UpdatePortTables(3);
        SetTimer(TIMER_SENSOR_ADJUSTMENT_CHECK, 1000);
        break;
    case TIMER_ACTIVATION_DONE_HIDE_START_UP:
        KillTimer(id);
        COM_UpdatePortTables(3);
        HideStartupDialog();
        RestoreWindowAndBars();
        break;
    case TIMER_SENSOR_ADJUSTMENT_CHECK:
        KillTimer(id);
        CheckSensorAdjustment();
        break;
    case TIMER_ACTIVATE_PORT_PREPARE:
        KillTimer(id);
        COM_ActivatePortStep(1);
        break;
    case TIMER_LONG_STATUS_DEVICE_CHECK:
    {
        KillTimer(id);
        // The long status that the probed record keeps for the address that answered.
        ZM_SetFlow(ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED);
        if (m_iSearchIdx >= 0 && m_iSearchIdx < COM_PORT_TABLE_SIZE)
        {
            const ComPortRecord& rec = m_sComPortAkt[m_iSearchIdx];
            m_strReceiveCOM = rec.astrStatusLong[rec.byAddress];
        }
        ZMCOMConfg_AnalyseStatusLong();
        break;
    }
    case TIMER_ACTIVATE_PORT_REQUEST_STATUS:
        KillTimer(id);
        COM_ActivatePortStep(2);
        break;
    case TIMER_ACTIVATE_PORT_REPLY_TIMEOUT:
        KillTimer(id);
        COM_OnProbeReplyTimeout();
        break;
    case TIMER_START_UP_SEARCH:
        KillTimer(id);
        COM_BuildPortTable(4);
        break;
    case TIMER_START_UP_SEARCH_NEXT:
        KillTimer(id);
        COM_BuildPortTable(6);
        break;
    case TIMER_NEW_BAUDRATE_CLOSE_PORT:
        m_strReceiveCOM.Empty();
        KillTimer(id);
        if (m_pPortMan)
            m_pPortMan->Close(false);
        SetTimer(TIMER_NEW_BAUDRATE_SEARCH_AGAIN, 100);
        break;
    case TIMER_NEW_BAUDRATE_SEARCH_AGAIN:
        m_strReceiveCOM.Empty();
        KillTimer(id);
        COM_BuildPortTable(2);
        break;
    case TIMER_RECONNECT_PORT:
        m_strReceiveCOM.Empty();
        KillTimer(id);
        if (auto* page = dynamic_cast<ISensorConnectionPage*>(m_sPointer.pDlgSensorConnection))
            page->ConnectPort(0, 1);
        break;
    case TIMER_NEW_BAUDRATE_RESTART_DEVICE:
        m_strReceiveCOM.Empty();
        KillTimer(id);
        COM_ZMCOMConfgNewBaudrateIsSetRestartThatDevice();
        break;
    case TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG:
        KillTimer(id);
        WaitPortBaudrate();
        break;
    case TIMER_FRAME_FIT:
        KillTimer(id);
        FitFrameIntoWorkArea();
        break;
    case TIMER_CLOSE_AFTER_INITIALISATION:
        // However the initialisation or restart ended, finished or given up, the close it put off
        // is carried out now.
        if (SensorBeingSetUp())
            break;
        KillTimer(id);
        PostMessage(WM_CLOSE);
        break;
    default:
        break;
    }
    CFrameWnd::OnTimer(id);
}

// The baud-rate change waits for the connection it follows: the rate is written once the sensor
// has answered at its current rate, and the user is asked only when that connection failed.
void CMainFrame::WaitPortBaudrate()
{
    const int flow = ZM_GetFlow();
    const bool initialising = m_bInitialising || flow == ZM_START_INIT || flow == ZM_RESTART_SENSOR ||
                              flow == ZM_SET_TO_ANGLE || flow == ZM_SET_TO_SPEED;
    // Anything but the end of a connection: the chain belongs to the flow that runs.
    if (initialising || flow != ZM_STOP_MEASURE)
    {
        SetTimer(TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG, 100);
        return;
    }
    m_strReceiveCOM.Empty();
    auto* page = dynamic_cast<ISensorConnectionPage*>(m_sPointer.pDlgSensorConnection);
    if (m_bSensorInitialised)
    {
        if (auto* startUp = dynamic_cast<IStartUpDialog*>(m_sPointer.pDlgStartUp))
            startUp->SetRowProgress(1);
        if (!page)
            return;
        const int row = page->GetBaudrateWaitRow();
        m_iForcedPortIdx = row;
        const int code = page->BaudrateLutCode(page->GetPortListText(row, 1));
        if (code < 0 || code > 255)
            return;
        COM_ZMCOMConfgSetNewBaudrate(row, static_cast<BYTE>(code));
        m_iUserCustomBaudrate = page->BaudrateLutValue(code);
        return;
    }
    IPromptService& prompt = m_services.prompt;
    prompt.MessageBox("TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG - 2", RawText(57344), MB_OK);
    if (prompt.MessageBox("Sensor can not be activated. Let us try once more.", RawText(57344),
                          MB_OKCANCEL) == IDOK)
    {
        SetTimer(TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG, 100);
        return;
    }
    ZM_SetFlow(ZM_STOP_MEASURE);
    EndBusyCursor();
    if (page)
        page->ClearWaitBaudrate();
    prompt.MessageBox("Please update the connection!", RawText(57344), MB_OK);
}

// A second after a connection: a sensor that is neither factory- nor user-adjusted is not fit for
// measuring, and the user is told so once the wait has ended.
void CMainFrame::CheckSensorAdjustment()
{
    int index = m_iChosenIdx;
    if (index < 0 || index >= COM_PORT_TABLE_SIZE)
        index = m_iActivatedIdx;
    if (index < 0 || index >= COM_PORT_TABLE_SIZE)
        return;
    const int state = m_sComPortAkt[index].iState;
    // The measurement page forgets the sensor's facts whenever the port tables are rebuilt; the
    // port's record keeps those the activation read.
    const SensorInfoRecord& record = m_sComPortAkt[index].sSensorInfo;
    const SensorInfoRecord& sensor =
        m_sSensorInfo.uStatorSerialNr == 0 && record.uStatorSerialNr != 0 ? record : m_sSensorInfo;
    const BYTE calib = sensor.ucCalibState;
    if ((state != 0 && state != 5 && state != 8) || calib == 2 || calib == 3 || m_strCurrentDspName.IsEmpty())
        return;
    EndBusyCursor();
    CString warning = LangText(5492, m_iLanguageOffset);
    warning.Replace("%d", CString::Formatted("%u", static_cast<unsigned>(sensor.uStatorSerialNr)));
    ShowMessage(warning, MB_OK | MB_ICONWARNING);
}

void CMainFrame::SetMeasurePageTimer(UINT id, UINT elapseMs)
{
    CWnd* page = m_sPointer.pDlgMeasureDiagram;
    if (!page || !page->GetSafeHwnd())
        return;
    page->SetTimer(id, elapseMs);
    if (auto* measurePage = dynamic_cast<IMeasureDiagramPage*>(page))
        measurePage->OnPageTimerSet(id);
}

void CMainFrame::ResetToDisconnected()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
        page->ResetToDisconnected();
}

void CMainFrame::SetSensorInitialised(BYTE value)
{
    m_bSensorInitialised = value;
    // A working connection: a later end of a measurement has no lost port to report.
    if (value)
        m_bConnectionLost = 0;
}
