/*
 * Draws and works the title strip of a docked bar. NcCalcClient cuts the strip off the client
 * rectangle and fixes the close box in window coordinates; painting and hit testing both start
 * from that origin. OnUpdateCmdUI polls the cursor through OnNcHitTest and repaints the strip when
 * the look of the box changes, and a button release on the box hides the bar and then calls
 * OnFrameworkHidBar. While HasGripper is false, no strip is cut off or painted and the hit test
 * gives the base's answer.
 */
#include "CSizingControlBarG.h"

#include "platform/CDC.h"
#include "platform/CFrameWnd.h"
#include "platform/CSysInfo.h"

#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>

void CSCBCloseButton::Paint(CDC* dc) const
{
    const CRect r = Rect();
    if (m_bPushed)
        dc->Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (m_bRaised)
        dc->Draw3dRect(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    // The cross of the close glyph: two 1-px diagonals inside the box.
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    CPen* old = dc->SelectObject(&pen);
    const int x = m_ptOrigin.x;
    const int y = m_ptOrigin.y;
    // LineTo leaves out its end point, so this stroke covers (3,3) to (7,7) and the next one (7,3)
    // to (3,7): a 5 x 5 cross with 3 pixels free on each side of the box.
    dc->MoveTo(x + 3, y + 3);
    dc->LineTo(x + 8, y + 8);
    dc->MoveTo(x + 7, y + 3);
    dc->LineTo(x + 2, y + 8);
    dc->SelectObject(old);
}

CSizingControlBarG::CSizingControlBarG()
{
    // The title strip: the top border and the gripper.
    m_cyGripper = m_nGripperSize + 5;
}

BOOL CSizingControlBarG::HasGripper() const
{
    return !IsFloating();
}

void CSizingControlBarG::NcCalcClient(CRect* rc, UINT dockBarId)
{
    const CRect window = *rc;
    CSizingControlBar::NcCalcClient(rc, dockBarId);
    if (!HasGripper())
        return;
    if (dockBarId == AFX_IDW_DOCKBAR_TOP || dockBarId == AFX_IDW_DOCKBAR_BOTTOM)
    {
        rc->left += m_nGripperSize;
        m_btnClose.m_ptOrigin = {rc->left - 13, rc->top};
    }
    else
    {
        rc->top += m_nGripperSize;
        m_btnClose.m_ptOrigin = {rc->right - 12, rc->top - 13};
    }
    // Taking off the window's corner makes the origin relative to the window. With a window top of
    // 100 and a base client top of 105, a side-docked client starts at 117 and the box at 104,
    // stored as 4.
    m_btnClose.m_ptOrigin.x -= window.left;
    m_btnClose.m_ptOrigin.y -= window.top;
}

void CSizingControlBarG::UpdateCloseButton()
{
    // The area is saved and put back, so that placing the box for a hit test leaves alone the
    // rectangle NcPaintGripper fills.
    const CRect area = m_rcNcArea;
    TitlePaintRect(area);
    m_rcNcArea = area;
}

void CSizingControlBarG::RedrawTitle()
{
    if (auto* dock = qobject_cast<QDockWidget*>(Host()); dock && dock->titleBarWidget())
        dock->titleBarWidget()->update();
}

void CSizingControlBarG::NcPaintGripper(CDC* dc, const CRect& rcClient)
{
    if (!HasGripper())
        return;
    dc->FillSolidRect(m_rcNcArea, GetSysColor(COLOR_BTNFACE));
    CRect r = rcClient;
    r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (IsVertDocked())
    {
        // Two ridges, each 3 pixels high: with a client top of 17 and a gripper of 12 they cover
        // rows 6 to 8 and 9 to 11, and end 3 pixels short of the close box.
        r.top -= m_nGripperSize;
        r.bottom = r.top + 3;
        r.right = m_btnClose.m_ptOrigin.x - 3;
        dc->Draw3dRect(r, hi, shadow);
        r.OffsetRect(0, 3);
        dc->Draw3dRect(r, hi, shadow);
    }
    else
    {
        r.left -= m_nGripperSize;
        r.right = r.left + 3;
        r.top = m_btnClose.m_ptOrigin.y + 14;
        dc->Draw3dRect(r, hi, shadow);
        r.OffsetRect(3, 0);
        dc->Draw3dRect(r, hi, shadow);
    }
    m_btnClose.Paint(dc);
}

UINT CSizingControlBarG::OnNcHitTest(CPoint screen)
{
    const UINT hit = CSizingControlBar::OnNcHitTest(screen);
    auto* dock = qobject_cast<QDockWidget*>(Host());
    if (hit != HTCLIENT || !dock || !HasGripper())
        return hit;
    // The box is placed anew before the test, since its stored origin dates from the last size
    // calculation.
    UpdateCloseButton();
    const QPoint origin = dock->mapToGlobal(QPoint(0, 0));
    CRect r = m_btnClose.Rect();
    r.OffsetRect(origin.x(), origin.y());
    const bool inside = screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
    return inside ? HTCLOSE : hit;
}

void CSizingControlBarG::OnNcLButtonUp(UINT hitTest, CPoint)
{
    if (hitTest != HTCLOSE)
        return;
    if (CFrameWnd* site = DockSite())
        site->ShowControlBar(this, FALSE, FALSE);
    else
        ShowWindow(SW_HIDE);
    // Comes last, so that the hook finds the bar already told to hide, whichever of the two ways
    // was taken.
    OnFrameworkHidBar();
}

void CSizingControlBarG::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    if (!HasGripper())
        return;
    const QPoint p = QCursor::pos();
    const bool over = OnNcHitTest({p.x(), p.y()}) == HTCLOSE;
    const bool down = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    const BOOL pushed = over && down;
    const BOOL raised = over && !down;
    if (pushed != m_btnClose.m_bPushed || raised != m_btnClose.m_bRaised)
    {
        m_btnClose.m_bPushed = pushed;
        m_btnClose.m_bRaised = raised;
        RedrawTitle();
    }
}
