/*
 * Drives nine dialog pages that share one view area. The constructor makes the page objects, the
 * first update gives them windows and hides them, and RegisterPages then posts the view and its
 * pages to the main frame. One index serves kTemplates, the header's page pointers and the
 * registration messages, so the three orders must agree. OnSize does no layout of its own until
 * RegisterPages has run; after that it lays out the background or connection page if the frame
 * reports it as current.
 */
#include "CTormedaView.h"

#include "CMainFrame.h"
#include "CStandInPages.h"

#include "pages/sensor/ISensorPages.h"
#include "platform/CWinApp.h"

namespace
{
constexpr UINT kTemplates[9] = {
    IDD_DLG_VMBK,          IDD_DLG_SENSOR_CONNECTION,  IDD_DLG_SENSOR_INFORMATION, IDD_DLG_MEASURE_ADJUST,
    IDD_DLG_DOCUMENTATION, IDD_DLG_SENSOR_CALIBRATION, IDD_DLG_MEASURE_DIAGRAM,    IDD_DLG_DIAGNOSTIC,
    IDD_DLG_USER_DATA};
} // namespace

CTormedaView::CTormedaView()
{
    for (int i = 0; i < kPages; ++i)
        Pages()[i] = MakePage(kTemplates[i]);
}

CTormedaView::~CTormedaView()
{
    DeletePages();
}

void CTormedaView::DeletePages()
{
    for (int i = 0; i < kPages; ++i)
    {
        // A reference, so that the null below lands in the member and not in a copy.
        CDialog*& page = Pages()[i];
        if (page && page->IsCreated())
            page->DestroyWindow();
        delete page;
        page = nullptr;
    }
}

void CTormedaView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    for (int i = 0; i < kPages; ++i)
        if (CDialog* page = Pages()[i]; page && !page->IsCreated() && page->Create(kTemplates[i], this))
            FollowChildExtent(page);
    for (int i = 0; i < kPages; ++i)
        if (CDialog* page = Pages()[i]; page && page->IsCreated())
            page->ShowWindow(SW_HIDE);
    RegisterPages();
}

void CTormedaView::RegisterPages()
{
    if (!m_bFirstUpdate)
        return;
    m_pMainFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!m_pMainFrame)
        m_pMainFrame = dynamic_cast<CMainFrame*>(GetTopLevelParent());
    if (m_pMainFrame)
    {
        // wParam carries the address as a CWnd*, so a receiver must cast back to CWnd* before
        // going on to a derived class.
        m_pMainFrame->PostMessage(WM_REGISTER_VIEW, reinterpret_cast<WPARAM>(static_cast<CWnd*>(this)),
                                  WM_REGISTER_VIEW);
        for (int i = 0; i < kPages; ++i)
        {
            // Pages 0 to 7 give 1025 to 1032, page 8 gives 1033.
            const UINT message =
                i < 8 ? WM_REGISTER_DLG_VMBK + static_cast<UINT>(i) : WM_REGISTER_DLG_USER_DATA;
            m_pMainFrame->PostMessage(message, reinterpret_cast<WPARAM>(static_cast<CWnd*>(Pages()[i])),
                                      message);
        }
    }
    m_bFirstUpdate = FALSE;
}

double CTormedaView::LogoFactor(int m)
{
    struct Step
    {
        int above;
        double factor;
    };
    static constexpr Step kSteps[] = {{1200, 1.5}, {1000, 1.1}, {800, 1.0}, {600, 0.9},
                                      {400, 0.8},  {200, 0.7},  {150, 0.6}, {100, 0.5},
                                      {75, 0.25},  {50, 0.125}, {25, 0.08}};
    // The first step exceeded wins, so the table must stay in descending order. The comparison is
    // strict: 801 gives 1.0 but 800 gives 0.9, and 25 or less falls through to 0.0005.
    for (const Step& s : kSteps)
        if (m > s.above)
            return s.factor;
    return 0.0005;
}

// Centres a square of 161 times the scale. For 1600 by 900 the smaller side gives factor 1.0, so
// scale is 1.3, half is 104 (104.65 cut off), and the corner is 696, 346.
void CTormedaView::PlaceLogo(int cx, int cy, int& x, int& y, double& scale)
{
    scale = LogoFactor(cx < cy ? cx : cy) * 1.3;
    const int half = static_cast<int>(161.0 * scale / 2.0);
    x = cx / 2 - half;
    y = cy / 2 - half;
}

void CTormedaView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    if (m_bFirstUpdate)
        return;
    if (m_pDlgVMBk && m_pDlgVMBk->IsCreated() && m_pMainFrame &&
        m_pMainFrame->GetCurrentPageId() == static_cast<int>(IDD_DLG_VMBK))
    {
        m_pDlgVMBk->MoveWindow(0, 0, cx, cy, TRUE);
        int x = 0, y = 0;
        double scale = 1.0;
        PlaceLogo(cx, cy, x, y, scale);
        if (auto* page = dynamic_cast<IBackgroundPage*>(m_pDlgVMBk))
            page->PlaceImage(x, y, scale);
    }
    // The page shown is laid out also while the window is not on the screen yet: at a start the
    // window takes its size before it is shown.
    else if (m_pMainFrame && !m_pMainFrame->m_bStartUpPending && m_pDlgSensorConnection &&
             m_pDlgSensorConnection->IsCreated() &&
             m_pMainFrame->GetCurrentPageId() == static_cast<int>(IDD_DLG_SENSOR_CONNECTION))
    {
        if (auto* page = dynamic_cast<ISensorConnectionPage*>(m_pDlgSensorConnection))
            page->LayoutControls();
    }
}

void CTormedaView::OnDestroy()
{
    CView::OnDestroy();
    for (int i = 0; i < kPages; ++i)
        if (CDialog* page = Pages()[i]; page && page->IsCreated())
            page->DestroyWindow();
}

// Indexes from the first pointer directly because Pages() is not const. Null for a template
// outside the table.
CDialog* CTormedaView::PageOf(UINT templateId) const
{
    for (int i = 0; i < kPages; ++i)
        if (kTemplates[i] == templateId)
            return (&m_pDlgVMBk)[i];
    return nullptr;
}

// A template outside the table hides all created pages.
void CTormedaView::ShowOnly(UINT templateId)
{
    for (int i = 0; i < kPages; ++i)
        if (CDialog* page = Pages()[i]; page && page->IsCreated())
            page->ShowWindow(kTemplates[i] == templateId ? SW_SHOW : SW_HIDE);
}
