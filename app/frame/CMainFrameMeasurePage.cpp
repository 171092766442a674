// The protocol's calls to the measurement page, forwarded by the frame.

#include "CMainFrame.h"

#include "display/CAFormDiagram.h"
#include "pages/settings/ISettingsPages.h"

namespace
{
IMeasureDiagramPage* MeasurePage(CWnd* wnd)
{
    return dynamic_cast<IMeasureDiagramPage*>(wnd);
}
} // namespace

void CMainFrame::SetControlMode(int mode)
{
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->SetControlState(static_cast<BYTE>(mode));
}

void CMainFrame::FinishTriggerMeasurement()
{
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->FinishTriggerMeasurement();
    // A port that went while the end waited for the sensor (the angle reset at the end) came
    // after the end was shown.
    if (!IsMeasurementActive())
        ShowConnectionLostAfterEnd();
}

void CMainFrame::ShowConnectionLostAfterEnd()
{
    if (!m_bConverting && m_bConnectionLost)
    {
        ResetToDisconnected();
        COM_UpdatePortTables(0);
    }
}

void CMainFrame::KillMeasurePageTimer(UINT id)
{
    if (CWnd* page = m_sPointer.pDlgMeasureDiagram; page && page->GetSafeHwnd())
        page->KillTimer(id);
}

bool CMainFrame::StartPollTimer(UINT periodMs)
{
    IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram);
    return page && page->StartPollTimer(periodMs);
}

void CMainFrame::StopPollTimer()
{
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->StopPollTimer();
}

void CMainFrame::UpdateMeasureButtons()
{
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->UpdateMeasureButtons();
}

void CMainFrame::SendControlOnOff(int streaming)
{
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->SendControlOnOff(streaming);
}

void CMainFrame::ClearTimeoutEndFlags()
{
    // Only the measurement that the end timer stopped loses its last row.
    m_bDropLastRow = false;
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->ClearTimeoutEndFlags();
}

void CMainFrame::EndMeasurementReceiveLost()
{
    if (IMeasureDiagramPage* page = MeasurePage(m_sPointer.pDlgMeasureDiagram))
        page->OnBnClickedButtonMeasureStop();
}

void CMainFrame::PrepareDiagram(bool clearCurves)
{
    if (CAFormDiagram* diagram = DiagramView())
        diagram->PrepareForMeasurement(clearCurves ? TRUE : FALSE);
}
