// The frame's timers: the steps of the sensor search and the port activation that the protocol
// spreads over time. Each handled timer is one-shot: it is killed before its work.
#include "CMainFrame.h"

#include "ports/CPortManGui.h"

void CMainFrame::OnTimer(UINT_PTR id)
{
    switch (id)
    {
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
        COM_PortFailedContinueSearch();
        break;
    case TIMER_START_UP_SEARCH:
        KillTimer(id);
        COM_BuildPortTable(4);
        break;
    case TIMER_START_UP_SEARCH_NEXT:
        KillTimer(id);
        COM_BuildPortTable(6);
        break;
    default:
        break;
    }
    CFrameWnd::OnTimer(id);
}

// The warning itself is left to the adjustment pages; what shows here is the end of the wait.
void CMainFrame::CheckSensorAdjustment()
{
    if (m_iChosenIdx < 0 || m_iChosenIdx >= COM_PORT_TABLE_SIZE)
        return;
    const int state = m_sComPortAkt[m_iChosenIdx].iState;
    const BYTE calib = m_sSensorInfo.ucCalibState;
    if ((state == 0 || state == 5 || state == 8) && calib != 2 && calib != 3 &&
        !m_strCurrentDspName.IsEmpty())
        EndBusyCursor();
}
