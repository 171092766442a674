/*
 * Wraps a QScrollBar so that it behaves like a Windows scroll bar. The program's range, page and
 * position are kept in m_si and pushed to the Qt widget by ApplyToHost. In the other direction,
 * Qt's signals and the mouse release go through ReportScroll, which offers the action to the bar
 * itself and then to its parent window. Position reads come from the widget while there is one,
 * else from m_si.
 */
#include "CScrollBar.h"

#include <QScrollBar>
#include <QSignalBlocker>

namespace
{
// The release of a button ends every action, as the Windows bar reports it.
class CScrollBarHost : public CHost<QScrollBar>
{
public:
    using CHost<QScrollBar>::CHost;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The base call can emit sliderReleased, whose handler runs program code that may destroy
        // this bar, so nothing of it is touched until the pointer is checked.
        const QPointer<QScrollBar> alive(this);
        CHost<QScrollBar>::mouseReleaseEvent(e);
        if (!alive)
            return;
        if (auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromWidget(this)))
            bar->ReportScroll(SB_ENDSCROLL, value());
    }
};

QScrollBar* BarOf(const QPointer<QWidget>& host)
{
    return qobject_cast<QScrollBar*>(host.data());
}
} // namespace

QWidget* CScrollBar::CreateHost(QWidget* parent, DWORD style)
{
    auto* bar = new CScrollBarHost((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

void CScrollBar::OnHostAttached()
{
    QScrollBar* bar = BarOf(m_host);
    if (!bar)
        return;
    ApplyToHost();
    // Qt emits actionTriggered after moving sliderPosition but before value follows, so the
    // handlers report sliderPosition.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                     [bar](int action)
                     {
                         // Qt's actions in its order: none, +1, -1, +page, -page, min, max, move.
                         static const UINT kCodes[] = {SB_ENDSCROLL, SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN,
                                                       SB_PAGEUP,    SB_TOP,      SB_BOTTOM, SB_THUMBTRACK};
                         if (action <= 0 || action > 7)
                             return;
                         if (auto* self = dynamic_cast<CScrollBar*>(CWnd::FromWidget(bar)))
                             self->ReportScroll(kCodes[action], bar->sliderPosition());
                     });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                     [bar]
                     {
                         if (auto* self = dynamic_cast<CScrollBar*>(CWnd::FromWidget(bar)))
                             self->ReportScroll(SB_THUMBPOSITION, bar->sliderPosition());
                     });
}

void CScrollBar::ReportScroll(UINT code, int pos)
{
    const UINT p = static_cast<UINT>(std::max(pos, 0));
    if (OnReflectedScroll(code, p))
        return;
    if (CWnd* parent = GetParent())
    {
        const UINT msg = (m_dwStyle & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        parent->SendMessage(msg, MAKEWPARAM(code, p), reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
}

BOOL CScrollBar::OnReflectedScroll(UINT, UINT)
{
    return FALSE;
}

int CScrollBar::MaxPos() const
{
    const int page = static_cast<int>(m_si.nPage);
    // Range 0 to 99 with page 10 gives 90; page 0 or 1 gives 99. The result never falls below
    // nMin, which keeps the clamps to nMin and MaxPos valid.
    return std::max(m_si.nMin, m_si.nMax - std::max(page - 1, 0));
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL)
{
    if (!info)
        return FALSE;
    if (info->fMask & SIF_RANGE)
    {
        m_si.nMin = info->nMin;
        m_si.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        m_si.nPage = info->nPage;
    // The page is limited even when only the range changed: 0 to 99 allows at most 100, which
    // leaves 0 as the sole position.
    m_si.nPage = std::min<UINT>(m_si.nPage, static_cast<UINT>(m_si.nMax - m_si.nMin + 1));
    if (info->fMask & SIF_POS)
        m_si.nPos = info->nPos;
    // Needs the final range and page, and runs without SIF_POS too, since either may have shrunk
    // past the stored position.
    m_si.nPos = std::clamp(m_si.nPos, m_si.nMin, MaxPos());
    if (QScrollBar* bar = BarOf(m_host); bar && (info->fMask & SIF_DISABLENOSCROLL))
        bar->setEnabled(MaxPos() > m_si.nMin);
    ApplyToHost();
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    if (!info)
        return FALSE;
    info->fMask = mask;
    if (mask & SIF_RANGE)
    {
        info->nMin = m_si.nMin;
        info->nMax = m_si.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = m_si.nPage;
    if (mask & SIF_POS)
        info->nPos = GetScrollPos();
    if (mask & SIF_TRACKPOS)
    {
        QScrollBar* bar = BarOf(m_host);
        info->nTrackPos = bar ? bar->sliderPosition() : m_si.nPos;
    }
    return TRUE;
}

int CScrollBar::SetScrollPos(int pos, BOOL)
{
    // Read before ApplyToHost overwrites the widget's value.
    const int old = GetScrollPos();
    m_si.nPos = std::clamp(pos, m_si.nMin, MaxPos());
    ApplyToHost();
    return old;
}

int CScrollBar::GetScrollPos() const
{
    // The user's drag moves Qt's bar before anyone sets the position.
    QScrollBar* bar = BarOf(m_host);
    return bar ? bar->value() : m_si.nPos;
}

void CScrollBar::ApplyToHost()
{
    QScrollBar* bar = BarOf(m_host);
    if (!bar)
        return;
    // Keeps the program's own update from being signalled as rangeChanged or valueChanged.
    const QSignalBlocker quiet(bar);
    // The range goes first because setValue limits its argument to the range in force.
    bar->setRange(m_si.nMin, MaxPos());
    bar->setPageStep(std::max<int>(1, static_cast<int>(m_si.nPage)));
    bar->setSingleStep(1);
    bar->setValue(m_si.nPos);
}
