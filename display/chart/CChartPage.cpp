#include "display/chart/CChartPage.h"

#include "platform/CTabCtrl.h"

CChartPage::CChartPage() : CDialog(kTemplateId, nullptr) {}

CChartPage::~CChartPage()
{
    delete m_pChartDlg;
    delete m_pAxisDlg;
    delete m_pCurveDlg;
    if (IsCreated())
        DestroyWindow();
}

BOOL CChartPage::CreateSheet(CWnd* owner)
{
    if (!Create(kTemplateId, owner))
        return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

CTabCtrl* CChartPage::GetTabCtrl() const
{
    return dynamic_cast<CTabCtrl*>(GetDlgItem(kTabId));
}

CDialog* CChartPage::GetPage(int index) const
{
    switch (index)
    {
    case kChartPage:
        return m_pChartDlg;
    case kAxisPage:
        return m_pAxisDlg;
    case kCurvePage:
        return m_pCurveDlg;
    default:
        return nullptr;
    }
}
