#include "CStandInPages.h"

#include "CMainFrame.h"

#include "pages/sensor/CDlgSensorCalibration.h"
#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "platform/CWinApp.h"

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
        return new CStandInBackgroundPage;
    case IDD_DLG_MEASURE_ADJUST:
        return CreatingFrame() ? static_cast<CDialog*>(new CDlgMeasureAdjust(*CreatingFrame()))
                               : new CStandInPage(templateId);
    case IDD_DLG_DOCUMENTATION:
        if (CMainFrame* frame = CreatingFrame())
            return new CDlgDocumentation(frame->m_documentationLink, &frame->m_documentationLink);
        return new CStandInPage(templateId);
    case IDD_DLG_MEASURE_DIAGRAM:
        return new CStandInMeasureDiagramPage;
    case IDD_DLG_SENSOR_CALIBRATION:
        return new CDlgSensorCalibration(CreatingFrame());
    default:
        return new CStandInPage(templateId);
    }
}

const CRuntimeClass* StandInDisplayClass(int index)
{
    switch (index)
    {
    case 0:
        return RuntimeClassOf<CStandInView<IDD_FORM_DISPLAY, WM_REGISTER_TORQUE>>("CAFormTorque");
    case 1:
        return RuntimeClassOf<CStandInView<IDD_FORM_DISPLAY, WM_REGISTER_ANGLE>>("CAFormAngle");
    case 2:
        return RuntimeClassOf<CStandInView<IDD_FORM_DISPLAY, WM_REGISTER_SPEED>>("CAFormSpeed");
    case 3:
        return RuntimeClassOf<CStandInView<IDD_FORM_DISPLAY, WM_REGISTER_POWER>>("CAFormPower");
    default:
        return RuntimeClassOf<CStandInView<IDD_FORM_LIGHT, WM_REGISTER_LIGHT>>("CAFormLight");
    }
}

const CRuntimeClass* StandInDiagramClass()
{
    return RuntimeClassOf<CStandInView<IDD_FORM_DIAGRAM, WM_REGISTER_DIAGRAM>>("CAFormDiagram");
}

void CStandInBackgroundPage::PlaceImage(int x, int y, double scale)
{
    m_iImageX = x;
    m_iImageY = y;
    m_dImageScale = scale;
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
