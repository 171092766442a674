/*
 * Paints two arrow buttons that step a position and keeps a buddy window's text in line with it. A
 * left press on the host calls Step, which asks the parent, moves the position, updates the buddy
 * and then sends the scroll messages. Range, position and buddy are also kept as a property of the
 * host widget, from which a control object attached later takes them over. The range may run
 * downwards, so its ends are sorted before clamping.
 */
#include "CSpinButtonCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace
{
// Two arrow buttons, up (or right) in the first half.
class CSpinHost : public CHost<QWidget>
{
public:
    CSpinHost(QWidget* parent, bool horizontal) : CHost<QWidget>(parent), m_horizontal(horizontal) {}

protected:
    // The halves meet without a gap at odd sizes: at height 17 the up arrow gets 8 pixels and the
    // down arrow 9. When horizontal, the first half is the right one.
    QRect Half(bool first) const
    {
        if (m_horizontal)
            return first ? QRect(width() / 2, 0, width() - width() / 2, height())
                         : QRect(0, 0, width() / 2, height());
        return first ? QRect(0, 0, width(), height() / 2)
                     : QRect(0, height() / 2, width(), height() - height() / 2);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (const bool up : {true, false})
        {
            QStyleOption opt;
            opt.initFrom(this);
            opt.rect = Half(up);
            if (m_pressed == (up ? 1 : -1))
                opt.state |= QStyle::State_Sunken;
            else
                opt.state |= QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
            opt.rect = Half(up).adjusted(2, 2, -2, -2);
            const QStyle::PrimitiveElement arrow =
                m_horizontal ? (up ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft)
                             : (up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown);
            style()->drawPrimitive(arrow, &opt, &p, this);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !isEnabled())
            return;
        m_pressed = Half(true).contains(e->position().toPoint()) ? 1 : -1;
        update();
        // Step comes last because the parent's handlers may destroy this widget; no member is
        // touched after it.
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(this)))
            spin->Step(m_pressed);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_pressed = 0;
        update();
    }

private:
    bool m_horizontal;
    // 1 while the up (or right) arrow is held, -1 for the other, 0 for none.
    int m_pressed = 0;
};
} // namespace

QWidget* CSpinButtonCtrl::CreateHost(QWidget* parent, DWORD style)
{
    return new CSpinHost(parent, (style & UDS_HORZ) != 0);
}

int CSpinButtonCtrl::OnCreate()
{
    if (!(m_dwStyle & UDS_AUTOBUDDY) || !m_host || !m_host->parentWidget())
        return 0;
    // The buddy is the window made just before this one.
    CWnd* before = nullptr;
    // Stopping at this control leaves in before the child listed directly ahead of it, or null
    // when it is the first.
    for (CWnd* c : ChildWindows(GetParent()))
    {
        if (c == this)
            break;
        before = c;
    }
    if (before)
        SetBuddy(before);
    return 0;
}

void CSpinButtonCtrl::PreSubclassWindow()
{
    // A member attached to a template's control takes over the range, position and buddy.
    if (const QVariantList old = m_host ? m_host->property("tormedaSpinState").toList() : QVariantList();
        old.size() == 4)
    {
        // The order must match the list that ShowInBuddy stores. Without such a list the member
        // defaults stay.
        m_lower = old[0].toInt();
        m_upper = old[1].toInt();
        m_pos = old[2].toInt();
        m_buddy = reinterpret_cast<HWND>(old[3].value<quintptr>());
    }
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // std::clamp needs its lower bound first, and a range such as 100..0 would hand it the bounds
    // reversed.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    ShowInBuddy();
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

int CSpinButtonCtrl::SetPos(int pos)
{
    const int old = m_pos;
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    ShowInBuddy();
    return old;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    CWnd* old = GetBuddy();
    // The handle is kept instead of the pointer; GetBuddy looks the window up anew at each call.
    m_buddy = buddy ? buddy->GetSafeHwnd() : nullptr;
    if (buddy && buddy->Host() && m_host && (m_dwStyle & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
    {
        // On the buddy's edge, as tall as it; the buddy gives up the room.
        const QRect b = buddy->Host()->geometry();
        // Right-aligned, with a buddy at x 10 and 100 wide and a control 16 wide: QRect::right()
        // is 109, so the control starts at 94 and the buddy keeps 10 to 93.
        const int w = std::min(m_host->width(), b.width());
        const bool right = m_dwStyle & UDS_ALIGNRIGHT;
        m_host->setGeometry(right ? b.right() + 1 - w : b.left(), b.top(), w, b.height());
        buddy->Host()->setGeometry(right ? b.left() : b.left() + w, b.top(), b.width() - w, b.height());
    }
    ShowInBuddy();
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return CWnd::FromHandle(m_buddy);
}

// Call this after changing range, position or buddy. The property is stored ahead of the style
// test, so controls without UDS_SETBUDDYINT keep their state too.
void CSpinButtonCtrl::ShowInBuddy()
{
    if (m_host)
        m_host->setProperty(
            "tormedaSpinState",
            QVariantList{m_lower, m_upper, m_pos, QVariant::fromValue(reinterpret_cast<quintptr>(m_buddy))});
    if (!(m_dwStyle & UDS_SETBUDDYINT))
        return;
    if (CWnd* buddy = GetBuddy())
    {
        CString text;
        text.Format("%d", m_pos);
        buddy->SetWindowText(text);
    }
}

void CSpinButtonCtrl::Step(int direction)
{
    if (!m_host)
        return;
    NMUPDOWN nm;
    nm.iPos = m_pos;
    // The sign follows the direction of the range: in 100..0 an up step has delta -1, so 40
    // becomes 39.
    nm.iDelta = (m_upper >= m_lower ? 1 : -1) * (direction >= 0 ? 1 : -1);
    // Taken before the first message, so that IsWindow can later tell whether a handler destroyed
    // this control without reading any member.
    const HWND self = GetSafeHwnd();
    if (NotifyParent(nm.hdr, UDN_DELTAPOS) != 0 || !IsWindow(self))
        return;
    const int lo = std::min(m_lower, m_upper);
    const int hi = std::max(m_lower, m_upper);
    int pos = m_pos + nm.iDelta;
    // With UDS_WRAP in 0..10, a step up from 10 gives 11 and lands on 0. Without it the clamp
    // returns 10, the position is unchanged and no scroll message follows.
    if (m_dwStyle & UDS_WRAP)
        pos = pos > hi ? lo : pos < lo ? hi : pos;
    pos = std::clamp(pos, lo, hi);
    if (pos == m_pos)
        return;
    m_pos = pos;
    ShowInBuddy();
    if (CWnd* parent = GetParent())
    {
        const UINT msg = (m_dwStyle & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        parent->SendMessage(msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<UINT>(m_pos)),
                            reinterpret_cast<LPARAM>(self));
        // The first message may have destroyed the control or its parent, so both are looked up
        // again.
        if (IsWindow(self) && GetParent())
            GetParent()->SendMessage(msg, MAKEWPARAM(SB_ENDSCROLL, static_cast<UINT>(m_pos)),
                                     reinterpret_cast<LPARAM>(self));
    }
}
