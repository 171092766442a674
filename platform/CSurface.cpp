#include "CSurface.h"

#include "CDC.h"
#include "CPageHost.h"

#include <QPaintEvent>
#include <QPainter>

CSurfaceHost::CSurfaceHost(QWidget* parent) : CHost<QWidget>(parent)
{
    // The surface covers every pixel; Qt need not clear underneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive without a button held, as the drawing code's cursors need.
    setMouseTracking(true);
}

QImage& CSurfaceHost::Surface()
{
    const QSize size(std::max(1, width()), std::max(1, height()));
    if (m_surface.size() != size)
    {
        CDC::EndPassesOn(&m_surface);
        m_surface = QImage(size, QImage::Format_RGB32);
        m_surface.setDevicePixelRatio(1.0);
        m_surface.fill(palette().color(QPalette::Window));
        // A resize invalidates everything.
        m_invalid = QRegion(0, 0, size.width(), size.height());
        m_erase = true;
    }
    return m_surface;
}

CSurfaceHost::~CSurfaceHost()
{
    CDC::EndPassesOn(&m_surface);
}

void CSurfaceHost::InvalidateRegion(const QRegion& r, bool erase)
{
    // The surface follows a new size at the next paint, not here: a size taken for a moment and
    // given back (a picture laid out at its output size) allocates and clears nothing.
    m_invalid |= r & rect();
    m_erase = m_erase || erase;
    update();
}

bool CSurfaceHost::RenderPending()
{
    Surface();
    CWnd* w = m_pWnd;
    if (m_invalid.isEmpty() || !w || m_inPaint)
        return false;
    m_paintRegion = m_invalid & QRect(QPoint(0, 0), m_surface.size());
    m_paintErase = m_erase;
    m_invalid = QRegion();
    m_erase = false;
    m_inPaint = true;
    w->OnPaint();
    m_inPaint = false;
    return true;
}

QRegion CSurfaceHost::TakePaintRegion(bool& erase)
{
    erase = m_paintErase;
    m_paintErase = false;
    return std::exchange(m_paintRegion, QRegion());
}

void CSurfaceHost::paintEvent(QPaintEvent* e)
{
    RenderPending();
    QPainter p(this);
    for (const QRect& r : e->region())
        p.drawImage(r.topLeft(), m_surface, r);
}

// ---- CPaintDC ----

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd)
{
    auto* host = wnd ? dynamic_cast<CSurfaceHost*>(wnd->Host()) : nullptr;
    m_ps.hdc = this;
    if (auto* page = wnd ? dynamic_cast<CPageHost*>(wnd->Host()) : nullptr; page && page->InPaint())
    {
        // A page draws on its widget, over Qt's background and under its controls.
        QRegion region;
        bool erase = false;
        AttachPainter(page->TakePaint(region, erase));
        m_systemClip = region;
        m_hasSystemClip = true;
        m_ps.rcPaint = FromQRect(region.boundingRect());
        m_ps.fErase = erase && !wnd->OnEraseBkgnd(this);
        return;
    }
    if (!host || !host->InPaint())
    {
        // Outside a paint nothing needs painting: a DC that draws nowhere.
        m_hasSystemClip = true;
        StateChanged();
        return;
    }
    bool erase = false;
    const QRegion region = host->TakePaintRegion(erase);
    AttachImage(&host->Surface(), true);
    m_systemClip = region;
    m_hasSystemClip = true;
    StateChanged();
    m_ps.rcPaint = FromQRect(region.boundingRect());
    m_ps.fErase = erase;
    if (erase)
        m_ps.fErase = !wnd->OnEraseBkgnd(this);
}

CPaintDC::~CPaintDC() = default;

// ---- CClientDC ----

CClientDC::CClientDC(CWnd* wnd) : m_wnd(wnd)
{
    if (auto* host = wnd ? dynamic_cast<CSurfaceHost*>(wnd->Host()) : nullptr)
    {
        AttachImage(&host->Surface(), true);
        return;
    }
    // The screen, or a window without a surface: measuring works, drawing goes nowhere seen.
    const QSize size = wnd && wnd->Host() ? wnd->Host()->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    m_scratch = QImage(size, QImage::Format_RGB32);
    m_scratch.fill(Qt::white);
    AttachImage(&m_scratch, true);
}

CClientDC::~CClientDC()
{
    // The scratch image goes with this object, before the base ends the pass.
    EndPass();
    if (m_wnd && m_wnd->Host())
        m_wnd->Host()->update();
}
