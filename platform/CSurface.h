#pragma once
// The retained surface of a custom window: a client-sized RGB32 image the window's paint
// draws into. Qt forbids painting a widget outside its paint event, but the program draws
// between paints (a cursor in NOT-XOR mode, a zoom band) through a CClientDC; both land in
// the surface, and the widget's paint event copies the surface to the screen.
//
// The part that needs the window's own paint is kept apart from Qt's update region: a client
// DC's update only shows the surface again and never repaints over what it drew.

#include "CWnd.h"

#include <QImage>
#include <QRegion>

class CSurfaceHost : public CHost<QWidget>
{
public:
    explicit CSurfaceHost(QWidget* parent);
    ~CSurfaceHost() override;

    // The surface at the widget's current size; a new size starts empty and all invalid.
    QImage& Surface();
    void InvalidateRegion(const QRegion& r, bool erase);
    void InvalidateAll(bool erase = true) { InvalidateRegion(QRegion(rect()), erase); }
    void ValidateRegion(const QRegion& r) { m_invalid -= r; }
    const QRegion& InvalidRegion() const { return m_invalid; }
    // Runs the window's OnPaint for what is invalid, even while hidden; false when nothing was.
    bool RenderPending();

    // Inside RenderPending: what the paint covers, taken once by the CPaintDC.
    bool InPaint() const { return m_inPaint; }
    QRegion TakePaintRegion(bool& erase);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_surface;
    QRegion m_invalid;
    bool m_erase = false;
    bool m_inPaint = false;
    QRegion m_paintRegion;
    bool m_paintErase = false;
};
