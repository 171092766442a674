// The frame's side of the user-data page and the sensor report: the protocol's hand-overs go to
// the pages, the pages' questions are answered from the documentation settings.

#include "CMainFrame.h"

#include "pages/settings/records/CDocumentationSettings.h"

void CMainFrame::OnUserDataBlock(const CString& chain)
{
    if (IUserDataPage* page = UserDataPage())
        page->OnBlockReceived(chain);
}

void CMainFrame::OnUserDataWriteReply(const CString& reply)
{
    if (IUserDataPage* page = UserDataPage())
        page->OnWriteReply(reply);
}

void CMainFrame::WriteSensorReport(int mode)
{
    if (auto* page = dynamic_cast<ISensorInformationPage*>(m_sPointer.pDlgSensorInformation))
        page->WriteSensorReport(mode != 0);
}

IUserDataPage* CMainFrame::UserDataPage()
{
    return dynamic_cast<IUserDataPage*>(m_sPointer.pDlgUserData);
}

bool CMainFrame::IsSensorReportOn()
{
    const DocumentationStruct* doc = GetDocumentation();
    return doc && doc->IdentStorageMode != 0;
}

CString CMainFrame::GetSensorReportDirectory()
{
    const CDocumentationSettings* page = DocumentationPage();
    return page ? page->IDENTTargetDirectory : CString();
}

CString CMainFrame::GetSensorReportPrefix()
{
    const CDocumentationSettings* page = DocumentationPage();
    return page ? page->IDENTPrefix : CString();
}

CString CMainFrame::GetReportColumnSeparator()
{
    const CDocumentationSettings* page = DocumentationPage();
    return page ? page->GetColumnSeparator() : CString(";");
}

CString CMainFrame::GetReportEndOfLine()
{
    const CDocumentationSettings* page = DocumentationPage();
    return page ? page->GetEndOfLine() : CString("\r\n");
}

const IClock& CMainFrame::ReportClock()
{
    return Services().queue.Clock();
}
