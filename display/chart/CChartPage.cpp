/*
 * Runs a modeless property sheet whose pages are separate dialogs placed over a tab control. The
 * first showing settles a current axis and curve, creates the pages for them and builds the tabs;
 * later showings reuse the pages and return to the chart page. Selections made on the chart page
 * come back to the sheet, which records the index, retargets the matching page and then tells the
 * chart. Closing hides the sheet, so the pages and the current indices survive until the
 * destructor.
 */
#include "display/chart/CChartPage.h"

#include "display/chart/CAxisDlg.h"
#include "display/chart/CChartDlg.h"
#include "display/chart/CColorButton.h"
#include "display/chart/CCurveDlg.h"
#include "display/chart/CXGraph.h"
#include "platform/CTabCtrl.h"

// ---- the pages' common part ----

const CMessageMap* CChartSheetPage::GetMessageMap() const
{
    using M = MapOf<CChartSheetPage>;
    // Built once, on the first call. Page maps that chain to this one get the Apply button and
    // colour changes handled here.
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(IDC_APPLY, BN_CLICKED, &CChartSheetPage::OnApply),
                                  M::Message(WM_COLOURPOPUP_SELCHANGE, &CChartSheetPage::OnColourSelChange)}};
    return &map;
}

// Does not call CDialog::OnOK, which would end the dialog; the page has to stay usable for the
// next showing.
void CChartSheetPage::OnOK()
{
    Apply();
    EnableApply(false);
    if (m_pSheet)
        m_pSheet->CloseSheet();
}

// Restores nothing: changes already applied stay in the chart.
void CChartSheetPage::OnCancel()
{
    if (m_pSheet)
        m_pSheet->CloseSheet();
}

void CChartSheetPage::OnApply()
{
    Apply();
    EnableApply(false);
}

// Calls the virtual OnChanged, so a page's own enabling rules also run after a colour change.
LRESULT CChartSheetPage::OnColourSelChange(WPARAM, LPARAM)
{
    OnChanged();
    return 0;
}

void CChartSheetPage::OnChanged()
{
    EnableApply(true);
}

void CChartSheetPage::EnableApply(bool enable)
{
    if (CWnd* apply = GetDlgItem(IDC_APPLY))
        apply->EnableWindow(enable ? TRUE : FALSE);
}

IPromptService& CChartSheetPage::Prompt() const
{
    return ColourPickerPrompt(m_pSheet ? m_pSheet->GetPromptService() : nullptr);
}

// Enter and Esc neither apply nor close a page.
BOOL CChartSheetPage::PreTranslateMessage(MSG* msg)
{
    // Returning TRUE stops the message before dialog processing, which would turn Enter into OK
    // and Esc into Cancel.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// ---- the sheet ----

CChartPage::CChartPage() : CDialog(kTemplateId, nullptr) {}

// The sheet owns the pages made by CreatePages. They are deleted first, while the tab control that
// is their parent window still exists.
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

const CMessageMap* CChartPage::GetMessageMap() const
{
    using M = MapOf<CChartPage>;
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Notify(kTabId, TCN_SELCHANGE, &CChartPage::OnTabSelChange)}};
    return &map;
}

// Creates only the pages that are absent, so it can run at each showing, and a page that failed is
// tried again next time. A member is set only after Create succeeds; during a page's OnInitDialog
// the sheet's pointer to it is therefore still null.
void CChartPage::CreatePages()
{
    CTabCtrl* tabs = GetTabCtrl();
    if (!tabs)
        return;
    if (!m_pChartDlg)
    {
        auto* page = new CChartDlg(this, m_pGraph);
        if (page->Create(CChartDlg::kTemplateId, tabs))
            m_pChartDlg = page;
        else
            delete page;
    }
    if (!m_pCurveDlg)
    {
        auto* page = new CCurveDlg(this, m_pGraph, m_nCurrentCurve);
        if (page->Create(CCurveDlg::kTemplateId, tabs))
            m_pCurveDlg = page;
        else
            delete page;
    }
    if (!m_pAxisDlg)
    {
        auto* page = new CAxisDlg(this, m_pGraph, m_bCurrentAxisX, m_nCurrentAxis);
        if (page->Create(CAxisDlg::kTemplateId, tabs))
            m_pAxisDlg = page;
        else
            delete page;
    }
}

void CChartPage::OnShowWindow(BOOL show, UINT status)
{
    if (show)
    {
        // Must precede CreatePages, which hands these indices to the page constructors. The
        // default is the first y axis and the first curve; if the chart has none, the getters'
        // range checks still return null.
        if (m_nCurrentAxis < 0)
        {
            m_nCurrentAxis = 0;
            m_bCurrentAxisX = false;
        }
        if (m_nCurrentCurve < 0)
            m_nCurrentCurve = 0;
        CreatePages();
        if (CTabCtrl* tabs = GetTabCtrl())
        {
            // Without this, a second showing would add the same tabs again.
            tabs->DeleteAllItems();
            int k = 0;
            for (CDialog* page : {m_pChartDlg, m_pAxisDlg, m_pCurveDlg})
            {
                if (page)
                    tabs->InsertItem(k++, page->GetWindowText().GetString());
            }
            // Setting the tab selection from code sends no TCN_SELCHANGE, so the page has to be
            // shown explicitly.
            ShowPage(kChartPage);
            tabs->SetCurSel(0);
        }
    }
    CDialog::OnShowWindow(show, status);
}

void CChartPage::PlacePage(CDialog* page)
{
    // Removes the title bar so that the dialog sits in the tab control like a panel. The zero
    // width and height below are ignored because of SWP_NOSIZE.
    page->ModifyStyle(WS_CAPTION, 0);
    page->SetWindowPos(nullptr, kPageX, kPageY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
}

// Hides and disables every existing page before showing one, so no two overlap. An index without a
// page, such as -1 for no selected tab, leaves them all hidden.
void CChartPage::ShowPage(int index)
{
    for (CDialog* page : {m_pChartDlg, m_pAxisDlg, m_pCurveDlg})
    {
        if (page)
        {
            page->ShowWindow(SW_HIDE);
            page->EnableWindow(FALSE);
        }
    }
    if (CDialog* page = GetPage(index))
        PlacePage(page);
}

void CChartPage::OnTabSelChange(NMHDR*, LRESULT* result)
{
    if (CTabCtrl* tabs = GetTabCtrl())
        ShowPage(tabs->GetCurSel());
    *result = 0;
}

void CChartPage::SelectXAxis(int index)
{
    // An empty list selection arrives as -1 and is ignored, leaving the current axis as it was.
    if (!m_pGraph || index < 0 || index >= m_pGraph->GetXAxisCount())
        return;
    m_nCurrentAxis = index;
    m_bCurrentAxisX = true;
    // The cast also yields null while the page does not exist; the recorded index is then used
    // when CreatePages makes it.
    if (auto* page = dynamic_cast<CAxisDlg*>(m_pAxisDlg))
        page->SetAxis(true, index);
    m_pGraph->SelectXAxis(index);
}

void CChartPage::SelectYAxis(int index)
{
    if (!m_pGraph || index < 0 || index >= m_pGraph->GetYAxisCount())
        return;
    m_nCurrentAxis = index;
    m_bCurrentAxisX = false;
    if (auto* page = dynamic_cast<CAxisDlg*>(m_pAxisDlg))
        page->SetAxis(false, index);
    m_pGraph->SelectYAxis(index);
}

void CChartPage::SelectCurve(int index)
{
    if (!m_pGraph || index < 0 || index >= m_pGraph->GetCurveCount())
        return;
    m_nCurrentCurve = index;
    if (auto* page = dynamic_cast<CCurveDlg*>(m_pCurveDlg))
        page->SetCurve(index);
    m_pGraph->SelectCurve(index);
}

CXGraphAxis* CChartPage::GetCurrentAxis() const
{
    if (!m_pGraph || m_nCurrentAxis < 0)
        return nullptr;
    const int count = m_bCurrentAxisX ? m_pGraph->GetXAxisCount() : m_pGraph->GetYAxisCount();
    // The count is checked at each call because the chart can change after the choice: index 2
    // with only two axes left gives null.
    if (m_nCurrentAxis >= count)
        return nullptr;
    return m_bCurrentAxisX ? m_pGraph->GetXAxis(m_nCurrentAxis) : m_pGraph->GetYAxis(m_nCurrentAxis);
}

CXGraphDataSerie* CChartPage::GetCurrentCurve() const
{
    if (!m_pGraph || m_nCurrentCurve < 0 || m_nCurrentCurve >= m_pGraph->GetCurveCount())
        return nullptr;
    return m_pGraph->GetCurve(m_nCurrentCurve);
}

void CChartPage::CloseSheet()
{
    ShowWindow(SW_HIDE);
    if (m_pGraph && m_pGraph->IsCreated())
    {
        m_pGraph->Invalidate(TRUE);
        m_pGraph->UpdateWindow();
    }
}
