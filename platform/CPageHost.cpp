/*
 * Lends a painter to the window's OnPaint for one paint event. paintEvent sets m_painter, and the
 * first TakePaint gets the region. Child moves are then gathered in m_movedByPaint, which the next
 * event compares with its own region.
 */
#include "CPageHost.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>
#include <vector>

QPainter* CPageHost::TakePaint(QRegion& region, bool& erase)
{
    if (!m_painter || m_taken)
    {
        region = QRegion();
        erase = false;
        return m_painter;
    }
    m_taken = true;
    region = m_region;
    erase = true;
    return m_painter;
}

void CPageHost::paintEvent(QPaintEvent* e)
{
    CWnd* w = m_pWnd;
    if (!w || m_painter)
        return;
    const QRegion movedOnly = std::exchange(m_movedByPaint, QRegion());
    if (!movedOnly.isEmpty() && (e->region() - movedOnly).isEmpty())
        return;
    // QPointer, because OnPaint may delete a child, which then reads as null below.
    std::vector<std::pair<QPointer<QWidget>, QRect>> before;
    for (QObject* o : children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
            before.emplace_back(c, c->geometry());
    QPainter painter(this);
    m_painter = &painter;
    m_region = e->region();
    m_taken = false;
    w->OnPaint();
    // Cleared while painter still lives, so InPaint never reports a finished one.
    m_painter = nullptr;
    for (const auto& [child, old] : before)
        if (child && child->geometry() != old && child->isVisible())
            m_movedByPaint |= QRegion(old) | QRegion(child->geometry());
}
