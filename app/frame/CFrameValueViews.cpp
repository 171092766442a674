#include "CFrameValueViews.h"

#include "CMainFrame.h"

#include "display/CAFormDisplay.h"
#include "pages/settings/ISettingsPages.h"

CAFormDisplay* CFrameValueViews::Display(int display) const
{
    return dynamic_cast<CAFormDisplay*>(m_frame.GetDisplayView(display));
}

bool CFrameValueViews::IsFieldReady(int display, int field)
{
    CAFormDisplay* view = Display(display);
    return view && field >= 0 && field < 4 && view->m_bReady[field];
}

void CFrameValueViews::SetFieldText(int display, int field, const CString& text)
{
    if (CAFormDisplay* view = Display(display))
        view->SetFieldText(field, text);
}

void CFrameValueViews::PressMeasureStart()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_frame.m_sPointer.pDlgMeasureDiagram))
        page->OnBnClickedButtonMeasureStart();
}

void CFrameValueViews::PressMeasureStop()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_frame.m_sPointer.pDlgMeasureDiagram))
        page->OnBnClickedButtonMeasureStop();
}
