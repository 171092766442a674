#include "SearchTestHost.h"

void CSearchHost::FillConnectionPortList(int)
{
    rows.clear();
    for (int i = 0; i < COM_PORT_TABLE_SIZE && !m_port->m_sComPortAkt[i].strDspName.IsEmpty(); ++i)
        AddConnectionPortRow(i, m_port->m_sComPortAkt[i].iState, 0,
                             CComPort::COM_FormatPortNameFirst(m_port->m_sComPortAkt[i].strDspName));
}

// Each timer runs the search step it stands for, as the frame and the measurement page do.
void CSearchHost::OnTimer(UINT id)
{
    CComPort& p = *m_port;
    switch (id)
    {
    case 32:
        p.m_pPortMan->Close(false);
        p.COM_SearchSensorStep();
        break;
    case 33:
        p.m_pPortMan->Close(false);
        SetFrameTimer(34, 200);
        break;
    case 34:
        p.COM_UpdatePortTables(3);
        break;
    case 38:
        p.COM_ActivatePortStep(1);
        break;
    case 39:
    {
        // The long status that the probed port's record keeps for the address that answered.
        p.ZM_SetFlow(ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED);
        const ComPortRecord& rec = p.m_sComPortAkt[p.m_iSearchIdx];
        p.m_strReceiveCOM = rec.astrStatusLong[rec.byAddress];
        p.ZMCOMConfg_AnalyseStatusLong();
        break;
    }
    case 40:
        p.COM_ActivatePortStep(2);
        break;
    case 41:
        p.COM_PortFailedContinueSearch();
        break;
    case 44:
        p.COM_BuildPortTable(4);
        break;
    case 45:
        p.COM_BuildPortTable(6);
        break;
    case 1001:
        p.COM_BuildPortTable(0);
        break;
    case 1005:
        ++streamWatchFired;
        break;
    default:
        break;
    }
}
