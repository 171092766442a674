/*
 * Forwards a dock title's painting and close-box clicks to its control bar, and leaves other mouse
 * events unaccepted so that Qt can drag. A press on the close box sets m_closePressed, which makes
 * the next release go to the bar too.
 */
#include "CBarTitle.h"

#include "CControlBar.h"
#include "CDC.h"

#include <QDockWidget>
#include <QMouseEvent>
#include <QPainter>

CBarTitle::CBarTitle(CControlBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {}

QSize CBarTitle::sizeHint() const
{
    auto* dock = qobject_cast<QDockWidget*>(parentWidget());
    const bool vertical = dock && (dock->features() & QDockWidget::DockWidgetVerticalTitleBar);
    return vertical ? QSize(m_bar->m_cyGripper, 20) : QSize(20, m_bar->m_cyGripper);
}

void CBarTitle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CDC dc;
    dc.AttachPainter(&p);
    m_bar->NcPaintGripper(&dc, m_bar->TitlePaintRect(CRect(0, 0, width(), height())));
}

void CBarTitle::mousePressEvent(QMouseEvent* e)
{
    const QPoint g = e->globalPosition().toPoint();
    const UINT hit = m_bar->OnNcHitTest({g.x(), g.y()});
    if (e->button() == Qt::LeftButton && hit == HTCLOSE)
    {
        m_closePressed = true;
        m_bar->OnNcLButtonDown(hit, {g.x(), g.y()});
        e->accept();
        return;
    }
    // Anything else: the dock drags the bar.
    e->ignore();
}

void CBarTitle::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_closePressed)
    {
        e->ignore();
        return;
    }
    // Cleared before the bar is called, so a further release goes back to Qt.
    m_closePressed = false;
    const QPoint g = e->globalPosition().toPoint();
    // Hit-tested afresh, because the pointer may have left the close box since the press.
    m_bar->OnNcLButtonUp(m_bar->OnNcHitTest({g.x(), g.y()}), {g.x(), g.y()});
    e->accept();
}
