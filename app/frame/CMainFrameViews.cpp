// Language offset and the display buttons' texts, the view toggles of the bars, the wait cursor,
// the arrangement of the display bars and the page shown.
#include "CMainFrame.h"

#include "CTormedaView.h"

#include "display/CAFormDiagram.h"
#include "pages/settings/ISettingsPages.h"
#include "platform/CStringTable.h"

#include <QDockWidget>
#include <QMainWindow>
#include <cstdlib>

// The settings are written on every call, even when the language stays the same. The result is 1
// when the language in use was set anew and 0 when the offset asked for is already the current
// one.
int CMainFrame::SetLanguageOffset(int offset)
{
    // Offsets other than 0, 1000 and 2000 fall back to 1000: a call with 500 stores 1000 and gives
    // the toolkit "en".
    const int valid = (offset == 0 || offset == 1000 || offset == 2000) ? offset : 1000;
    // A settings write that fails is told in the program's language.
    Store().SetLanguageOffset(valid);
    if (offset == m_iLanguageOffset)
        return 0;
    m_iLanguageOffset = valid;
    m_toolkitLanguage.Use(m_iLanguageOffset == 0 ? "de" : m_iLanguageOffset == 2000 ? "fr" : "en");
    return 1;
}

int CMainFrame::GetTareOffFlag(int measurand)
{
    // A measurand outside 0 to 3 reads as 1 instead of reaching past the array; SetTareOffFlag
    // ignores such a measurand.
    return measurand >= 0 && measurand < 4 ? m_iTareState[measurand] : 1;
}

void CMainFrame::SetTareOffFlag(int measurand, int flag)
{
    if (measurand >= 0 && measurand < 4)
        m_iTareState[measurand] = flag;
}

// Goes through all four views even after a failure, so one missing view or text does not keep the
// others in the old language. The result drops to 0 for a missing view or an empty text, but not
// for a missing button.
int CMainFrame::RelabelViewButtons()
{
    CWnd* views[4] = {m_sPointer.pTorque, m_sPointer.pAngle, m_sPointer.pSpeed, m_sPointer.pPower};
    int result = 1;
    for (int i = 0; i < 4; ++i)
    {
        if (!views[i])
        {
            result = 0;
            continue;
        }
        // The tare button's text follows the state: 0 gives text 5088, any other value 5087.
        const CString tare = LangText(m_iTareState[i] == 0 ? 5088 : 5087, m_iLanguageOffset);
        const CString min = LangText(5089, m_iLanguageOffset);
        const CString max = LangText(5090, m_iLanguageOffset);
        if (tare.IsEmpty() || min.IsEmpty() || max.IsEmpty())
            result = 0;
        if (CWnd* b = views[i]->GetDlgItem(IDC_BUTTON_TARE))
            b->SetWindowText(tare);
        if (CWnd* b = views[i]->GetDlgItem(IDC_BUTTON_MIN_RESET))
            b->SetWindowText(min);
        if (CWnd* b = views[i]->GetDlgItem(IDC_BUTTON_MAX_RESET))
            b->SetWindowText(max);
    }
    return result;
}

// Counts on the command ids of the five bars being consecutive from ID_VIEW_TORQUE;
// OnViewDigitalDisplay subtracts the same base to get the index back. An index outside 0 to 4
// gives 123.
int CMainFrame::GetViewCommandId(int index)
{
    return index >= 0 && index <= 4 ? static_cast<int>(ID_VIEW_TORQUE) + index : 123;
}

void CMainFrame::OnViewDigitalDisplay(UINT id)
{
    const int index = static_cast<int>(id) - static_cast<int>(ID_VIEW_TORQUE);
    if (index < 0 || index > 4)
        return;
    int& entry = m_pTreeCtrlStruct->CheckState[index];
    // A copy decides the branch, so the change from 2 to 1 below does not touch the stored entry
    // by itself.
    int state = entry;
    // For bar 4 state 2 counts as 1 while the settings page has its limit check set: the bar is
    // then hidden and its entry becomes 0. Without the page or the check, state 2 goes to the
    // default branch.
    if (index == 4 && state == 2)
        if (auto* page = dynamic_cast<IMeasureAdjustPage*>(m_sPointer.pDlgMeasureAdjust);
            page && page->IsLimitCheckSet())
            state = 1;
    switch (state)
    {
    case 0:
        ShowControlBar(&m_wndViewBar[index], TRUE, FALSE);
        entry = 1;
        UpdateTreeState();
        break;
    case 1:
        ShowControlBar(&m_wndViewBar[index], FALSE, FALSE);
        entry = 0;
        UpdateTreeState();
        break;
    // The bar is hidden but its entry keeps its value, so the tree needs no update.
    default:
        ShowControlBar(&m_wndViewBar[index], FALSE, FALSE);
        break;
    }
    EqualizeViewBars();
}

namespace
{
// Only state 1 hides the bar; any other value shows it and becomes 1. The state refers to an entry
// of CheckState and is written before UpdateTreeState, so the tree is updated with the new value
// in place.
void ToggleBar(CMainFrame& frame, CWnd& bar, int& state)
{
    const bool hide = state == 1;
    frame.ShowControlBar(&bar, hide ? FALSE : TRUE, FALSE);
    state = hide ? 0 : 1;
    frame.UpdateTreeState();
}
} // namespace

void CMainFrame::OnViewDiagramBar()
{
    ToggleBar(*this, m_wndViewBarDiagram, m_pTreeCtrlStruct->CheckState[5]);
}

void CMainFrame::OnViewNavigationBar()
{
    ToggleBar(*this, m_wndViewBarNavi, m_pTreeCtrlStruct->CheckState[6]);
}

void CMainFrame::OnViewStatusBar()
{
    ToggleBar(*this, m_wndStatusBar, m_pTreeCtrlStruct->CheckState[7]);
}

// A bar's close box hid the bar; once the start-up is over the frame's view state follows.
BOOL CMainFrame::OnBarHidden(HWND window)
{
    // During the start-up bars may be hidden without the view state changing.
    if (!window || m_bStartUpPending)
        return 0;
    for (int i = 0; i < 5; ++i)
        if (m_wndViewBar[i].GetSafeHwnd() == window)
        {
            // Runs the bar's own toggle: its entry is still 1, so the hiding branch is taken,
            // which sets it to 0 and updates the tree. The entry must not be cleared beforehand,
            // as the toggle would then show the bar again.
            OnViewDigitalDisplay(static_cast<UINT>(GetViewCommandId(i)));
            return 1;
        }
    if (m_wndViewBarDiagram.GetSafeHwnd() == window)
    {
        OnViewDiagramBar();
        return 1;
    }
    if (m_wndViewBarNavi.GetSafeHwnd() == window)
    {
        OnViewNavigationBar();
        return 1;
    }
    return 0;
}

CWnd* CMainFrame::GetBarWindow(int slot)
{
    // The slot serves directly as array index, so BAR_TORQUE to BAR_LIGHT must stay in the order
    // of m_wndViewBar. The bars belong to the frame; callers must not delete them.
    if (slot >= BAR_TORQUE && slot <= BAR_LIGHT)
        return &m_wndViewBar[slot];
    if (slot == BAR_DIAGRAM)
        return &m_wndViewBarDiagram;
    if (slot == BAR_NAVIGATION)
        return &m_wndViewBarNavi;
    return nullptr;
}

// The result can be null for a valid index too, when that view does not exist.
CWnd* CMainFrame::GetDisplayView(int index)
{
    CWnd* views[4] = {m_sPointer.pTorque, m_sPointer.pAngle, m_sPointer.pSpeed, m_sPointer.pPower};
    return index >= 0 && index < 4 ? views[index] : nullptr;
}

// The diagram view fills the diagram bar.
void CMainFrame::ResizeToBar(HWND bar, int left, int top, int right, int bottom)
{
    if (CAFormDiagram* diagram = DiagramView())
        diagram->ResizeToBar(bar, left, top, right, bottom);
}

// MFC counts nested wait cursors. The flag lets only the first call through, so a single
// EndBusyCursor takes the cursor back however often this was called.
void CMainFrame::BeginBusyCursor()
{
    if (m_bBusyCursor)
        return;
    BeginWaitCursor();
    m_bBusyCursor = 1;
}

void CMainFrame::EndBusyCursor()
{
    if (!m_bBusyCursor)
        return;
    EndWaitCursor();
    m_bBusyCursor = 0;
}

// ---- arranging the display bars ----

int EqualizeBarGroup(IViewBarSizer& sizer)
{
    // Evens out the first group of docked bars that share a column or a row, then returns 1; with
    // no such group it returns 0. Further groups stay untouched in that call.
    constexpr int kBars = 5;
    CViewBarGeometry g[kBars];
    for (int i = 0; i < kBars; ++i)
        g[i] = sizer.Geometry(i);
    int column[kBars] = {};
    int row[kBars] = {};
    int columnMates[kBars][2] = {};
    int rowMates[kBars][2] = {};
    for (int i = 0; i < kBars; ++i)
        for (int j = 0; j < kBars; ++j)
        {
            // Side 1 is top or bottom, 2 left or right, 0 not docked at an edge. Hidden bars and
            // those of side 0 join no group.
            if (i == j || !g[i].visible || !g[j].visible || g[i].side == 0 || g[i].side != g[j].side)
                continue;
            // Equal left and right edges mean that two bars stand one above the other; at the top
            // or bottom, equal upper and lower edges mean side by side.
            if (g[i].side == 2 && g[i].rect.left == g[j].rect.left && g[i].rect.right == g[j].rect.right)
            {
                if (column[i] < 2)
                    columnMates[i][column[i]] = j;
                ++column[i];
            }
            if (g[i].side == 1 && g[i].rect.top == g[j].rect.top && g[i].rect.bottom == g[j].rect.bottom)
            {
                if (row[i] < 2)
                    rowMates[i][row[i]] = j;
                ++row[i];
            }
        }
    for (int i = 0; i < kBars; ++i)
    {
        // The counters run on past the two mates that are kept, so a bar with three or more mates
        // fails this test and only groups of two or three bars are evened out.
        const bool isColumn = column[i] == 1 || column[i] == 2;
        const bool isRow = row[i] == 1 || row[i] == 2;
        if (!isColumn && !isRow)
            continue;
        const int count = isColumn ? column[i] : row[i];
        std::vector<int> group = {i};
        for (int k = 0; k < count; ++k)
            group.push_back(isColumn ? columnMates[i][k] : rowMates[i][k]);
        // Reads g by reference, so it gives the new sizes once the loop below has measured again.
        auto extent = [&](int bar) { return isColumn ? g[bar].rect.Height() : g[bar].rect.Width(); };
        int sum = 0;
        for (int bar : group)
            sum += extent(bar);
        // Integer division drops the rest: heights 100, 130 and 71 add up to 301 and give 100
        // each. The target stays fixed through all passes.
        const int target = sum / static_cast<int>(group.size());
        const int orientation = g[i].side;
        const int across = isColumn ? g[i].rect.Width() : g[i].rect.Height();
        auto applyAll = [&]
        {
            for (int bar : group)
            {
                const int cx = isColumn ? across : target;
                const int cy = isColumn ? target : across;
                sizer.SetSize(bar, orientation, cx, cy);
                sizer.SetSize(bar, orientation, cx, cy);
            }
        };
        // Sizes set on docked bars may not hold at once, so they are set and measured again. The
        // limit of ten ends the loop if the target is never reached.
        for (int pass = 0; pass < 10; ++pass)
        {
            applyAll();
            bool done = false;
            for (int bar : group)
            {
                g[bar] = sizer.Geometry(bar);
                done = done || std::abs(extent(bar) - target) <= 1;
            }
            if (done)
                break;
        }
        applyAll();
        return 1;
    }
    return 0;
}

namespace
{
// Ties the arithmetic of EqualizeBarGroup to the frame's real bars. It only borrows the frame and
// lives for a single EqualizeViewBars call.
class CFrameBarSizer : public IViewBarSizer
{
public:
    explicit CFrameBarSizer(CMainFrame& frame) : m_frame(frame) {}
    CViewBarGeometry Geometry(int bar) override
    {
        CViewBar& b = m_frame.m_wndViewBar[bar];
        CViewBarGeometry g;
        g.visible = b.IsWindowVisible();
        switch (b.GetDockBarId())
        {
        case AFX_IDW_DOCKBAR_TOP:
        case AFX_IDW_DOCKBAR_BOTTOM:
            g.side = 1;
            break;
        case AFX_IDW_DOCKBAR_LEFT:
        case AFX_IDW_DOCKBAR_RIGHT:
            g.side = 2;
            break;
        default:
            g.side = 0;
            break;
        }
        // Screen coordinates, so the edges of different bars can be compared directly.
        b.GetWindowRect(&g.rect);
        return g;
    }
    void SetSize(int bar, int orientation, int cx, int cy) override
    {
        m_frame.m_wndViewBar[bar].SetBarSize(orientation, cx, cy);
    }

private:
    CMainFrame& m_frame;
};
} // namespace

int CMainFrame::EqualizeViewBars()
{
    CFrameBarSizer sizer(*this);
    return EqualizeBarGroup(sizer);
}
