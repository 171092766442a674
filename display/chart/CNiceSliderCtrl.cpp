/*
 * Replaces the trackbar's paging with direct dragging by the left button. A press captures the
 * mouse and sets m_bDragging; until the release, SetThumb turns points into positions and
 * PostMessageToParent reports them.
 */
#include "display/chart/CNiceSliderCtrl.h"

#include "platform/CWndClass.h"

#include <QMouseEvent>

bool CNiceSliderCtrl::SetThumb(CPoint pt)
{
    int minPos = 0;
    int maxPos = 0;
    GetRange(minPos, maxPos);
    CRect channel;
    GetChannelRect(&channel);
    const double extent = channel.right - channel.left;
    if (extent <= 0.0)
        return false;
    const double coord = (GetStyle() & TBS_VERT) ? pt.y : pt.x;
    // The formula below reduces to minPos + (maxPos - minPos) * f + 0.5: over 0 to 10, f = 0.54
    // gives 5.9 and so 5, while f = 0.56 gives 6.1 and so 6.
    const double f = (coord - channel.left) / extent;
    // Rounds half up on the channel; points beyond it fall outside the range and are clamped.
    const int pos = static_cast<int>(minPos + (maxPos + 1 - minPos) * f + ((1 - f) * 0.5 - 0.5 * f));
    if (pos == GetPos())
        return false;
    SetPos(pos);
    return true;
}

void CNiceSliderCtrl::PostMessageToParent(UINT code)
{
    CWnd* target = m_pWndNotify ? m_pWndNotify : GetParent();
    // The message is posted, so the receiver handles it after this mouse event; WM_HSCROLL is used
    // for a vertical slider too.
    if (target)
        target->PostMessage(WM_HSCROLL, MAKEWPARAM(code, static_cast<UINT>(GetPos())),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

bool CNiceSliderCtrl::FilterHostEvent(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(e);
    const CPoint pt(me->position().toPoint().x(), me->position().toPoint().y());
    if (type == QEvent::MouseButtonPress)
    {
        if (me->button() != Qt::LeftButton)
            return false;
        m_bDragging = true;
        m_bDragChanged = false;
        SetCapture();
        SetFocus();
        if (SetThumb(pt))
        {
            m_bDragChanged = true;
            PostMessageToParent(SB_THUMBTRACK);
        }
        return true;
    }
    // Moves and releases without a press taken here are left to the trackbar.
    if (!m_bDragging)
        return false;
    if (type == QEvent::MouseMove)
    {
        if (SetThumb(pt))
        {
            m_bDragChanged = true;
            PostMessageToParent(SB_THUMBTRACK);
        }
        return true;
    }
    if (me->button() != Qt::LeftButton)
        return false;
    m_bDragging = false;
    ReleaseCapture();
    if (SetThumb(pt))
    {
        PostMessageToParent(SB_THUMBTRACK);
        m_bDragChanged = true;
    }
    if (m_bDragChanged)
    {
        // The final position follows the last track message, and a click that moved nothing sends
        // neither.
        PostMessageToParent(SB_THUMBPOSITION);
        m_bDragChanged = false;
    }
    return true;
}
