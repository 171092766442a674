// The frame's side of the diagram view: the pages it reaches through the frame and the frame's
// value entry's way to it.

#include "CMainFrame.h"

#include "display/CAFormDiagram.h"
#include "pages/settings/ISettingsPages.h"
#include "storage/CDocumentationStorage.h"

CAFormDiagram* CMainFrame::DiagramView() const
{
    return dynamic_cast<CAFormDiagram*>(m_sPointer.pDiagram);
}

CString CMainFrame::BuildDiagramFileName()
{
    auto* docu = dynamic_cast<CDocumentationStorage*>(m_sPointer.pDlgDocumentation);
    if (!docu)
        return CString();
    docu->BuildStorageFileNames(1);
    return docu->m_strDMFileName;
}

void CMainFrame::FocusMeasureStart()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
        page->FocusStartButton();
}

void CMainFrame::PressMeasureStop()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
        page->OnBnClickedButtonMeasureStop();
}
