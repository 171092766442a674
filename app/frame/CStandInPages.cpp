#include "CStandInPages.h"

#include "CMainFrame.h"

#include "pages/sensor/CDlgDiagnostic.h"
#include "pages/sensor/CDlgSensorCalibration.h"
#include "pages/settings/CDlgDocumentation.h"
#include "platform/CGdiObject.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgMeasureDiagram.h"
#include "pages/sensor/CDlgSensorInformation.h"
#include "pages/sensor/CDlgVMBk.h"
#include "pages/sensor/CDlgSensorConnection.h"
#include "platform/CWinApp.h"

#include <QImage>

namespace
{
CMainFrame*& CreatingFrame()
{
    static CMainFrame* frame = nullptr;
    return frame;
}

template <UINT Template, UINT Message> class CStandInView : public CStandInFormView
{
public:
    CStandInView() : CStandInFormView(Template, Message) {}
};
} // namespace

void SetFrameUnderCreation(CMainFrame* frame)
{
    CreatingFrame() = frame;
}

CStandInPage::CStandInPage(UINT templateId) : CDialog(templateId), m_pFrame(CreatingFrame()) {}

CDialog* MakePage(UINT templateId)
{
    switch (templateId)
    {
    case IDD_DLG_VMBK:
        return new CDlgVMBk(CreatingFrame());
    case IDD_DLG_SENSOR_INFORMATION:
        return new CDlgSensorInformation(CreatingFrame());
    case IDD_DLG_MEASURE_ADJUST:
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
    default:
        return new CStandInPage(templateId);
    }
}

const CRuntimeClass* StandInDiagramClass()
{
    return RuntimeClassOf<CStandInView<IDD_FORM_DIAGRAM, WM_REGISTER_DIAGRAM>>("CAFormDiagram");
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
    if (m_pFrame)
        ReadSettingsFromRegistry(m_pFrame->Store(), m_pFrame->IsStoredVersionCurrent());
    return TRUE;
}

void CStandInMeasureDiagramPage::OnTimer(UINT_PTR id)
{
    if (id == TIMER_MEASURE_PAGE_PORT_RECHECK)
    {
        KillTimer(id);
        if (m_pFrame)
            m_pFrame->COM_UpdatePortTables(0);
        return;
    }
    CDialog::OnTimer(id);
}

void CStandInFormView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    if (m_bRegistered)
        return;
    m_bRegistered = true;
    if (CWnd* frame = AfxGetMainWnd())
        frame->PostMessage(m_nMessage, reinterpret_cast<WPARAM>(static_cast<CWnd*>(this)), 222);
}

void CStandInFormView::OnTimer(UINT_PTR id)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (m_nMessage != WM_REGISTER_DIAGRAM || id != TIMER_DIAGRAM_PRINT || !frame)
    {
        CFormView::OnTimer(id);
        return;
    }
    KillTimer(id);
    CBitmap picture;
    if (const QImage* surface = RenderSurface(); surface && picture.Attach(*surface))
        CEnvironment::SaveBitmapFile(frame->m_strTempDiagramBmp, picture.ToBmpImage());
    frame->PrintDiagramPage();
    frame->RestoreDiagramBarAfterOutput();
}
