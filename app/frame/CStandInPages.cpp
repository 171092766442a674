#include "CStandInPages.h"

#include "CMainFrame.h"

#include "pages/sensor/CDlgDiagnostic.h"
#include "pages/sensor/CDlgSensorCalibration.h"
#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgMeasureDiagram.h"
#include "pages/sensor/CDlgSensorInformation.h"
#include "pages/sensor/CDlgVMBk.h"
#include "pages/sensor/CDlgSensorConnection.h"
#include "pages/sensor/CDlgUserData.h"
#include "platform/CWinApp.h"

namespace
{
CMainFrame*& CreatingFrame()
{
    static CMainFrame* frame = nullptr;
    return frame;
}
} // namespace

void SetFrameUnderCreation(CMainFrame* frame)
{
    CreatingFrame() = frame;
}

CStandInPage::CStandInPage(UINT templateId) : CDialog(templateId), m_pFrame(CreatingFrame()) {}

// Nothing here keeps or deletes the new page, so the caller has to take charge of it.
CDialog* MakePage(UINT templateId)
{
    switch (templateId)
    {
    case IDD_DLG_VMBK:
        return new CDlgVMBk(CreatingFrame());
    case IDD_DLG_SENSOR_INFORMATION:
        return new CDlgSensorInformation(CreatingFrame());
    case IDD_DLG_MEASURE_ADJUST:
        // The branches give different pointer types, so one is cast to the common base for the
        // conditional to compile.
        return CreatingFrame() ? static_cast<CDialog*>(new CDlgMeasureAdjust(*CreatingFrame()))
                               : new CStandInPage(templateId);
    case IDD_DLG_DOCUMENTATION:
        if (CMainFrame* frame = CreatingFrame())
            return new CDlgDocumentation(frame->m_documentationLink, &frame->m_documentationLink);
        return new CStandInPage(templateId);
    case IDD_DLG_MEASURE_DIAGRAM:
        if (CMainFrame* frame = CreatingFrame())
            return new CDlgMeasureDiagram(frame->m_measureDiagramLink);
        return new CStandInMeasureDiagramPage;
    case IDD_DLG_SENSOR_CALIBRATION:
        return new CDlgSensorCalibration(CreatingFrame());
    case IDD_DLG_SENSOR_CONNECTION:
        return new CDlgSensorConnection(CreatingFrame());
    case IDD_DLG_DIAGNOSTIC:
        return new CDlgDiagnostic(CreatingFrame());
    case IDD_DLG_USER_DATA:
        return new CDlgUserData(CreatingFrame());
    default:
        return new CStandInPage(templateId);
    }
}

BOOL CStandInPage::PreTranslateMessage(MSG* msg)
{
    if (m_pFrame && m_pFrame->HandleShortcutKeys(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CStandInMeasureDiagramPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a frame there is no store to read, and the records stay as constructed.
    if (m_pFrame)
        ReadSettingsFromRegistry(m_pFrame->Store(), m_pFrame->IsStoredVersionCurrent());
    return TRUE;
}

void CStandInMeasureDiagramPage::OnTimer(UINT_PTR id)
{
    if (id == TIMER_MEASURE_PAGE_PORT_RECHECK)
    {
        // A window timer repeats until it is killed, so this makes it a single recheck for each
        // time it is set, even without a frame.
        KillTimer(id);
        if (m_pFrame)
            m_pFrame->COM_UpdatePortTables(0);
        return;
    }
    CDialog::OnTimer(id);
}
