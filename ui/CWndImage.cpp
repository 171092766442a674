/*
 * Shows a borrowed or self-loaded bitmap in a child window. Each setter stores its value and calls
 * Layout, which turns the source size, fit mode, zoom and alignment into the destination rectangle
 * and invalidates; OnPaint then only draws what Layout worked out. Layout does nothing before the
 * window is created, so values set earlier take effect at the first layout after that, for
 * instance on a resize. Left button events are taken from Qt in FilterHostEvent and drive the
 * capture and the tracking flag.
 */
#include "CWndImage.h"

#include "platform/CButton.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CImageList.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"
#include "platform/GdiDefs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

CWndImage::~CWndImage() = default;

bool CWndImage::CreateFromControl(CWnd* control)
{
    if (!control || !control->IsCreated() || !control->GetParent() || !control->GetParent()->IsCreated())
        return false;
    const CString text = control->GetWindowText();
    const DWORD exStyle = control->GetExStyle();
    // The control's bitmap is taken away so that destroying the control leaves it alone.
    auto* bitmap = reinterpret_cast<CBitmap*>(control->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (bitmap)
        control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, 0);
    const bool made = ReplacePlaceholder(control, *this,
                                         [&](const CRect& rect, DWORD style, CWnd* parent, UINT id)
                                         { return CreateEx(exStyle, "", text, style, rect, parent, id); });
    if (!made)
    {
        // The control stays in use when it could not be replaced, so it gets its bitmap back.
        if (bitmap)
            control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        return false;
    }
    if (bitmap)
    {
        SetBitmap(bitmap);
        SetFitMode(6);
    }
    return true;
}

void CWndImage::SetBitmap(CBitmap* bitmap)
{
    // Comparing the pointers means that a bitmap altered in place is not measured again by setting
    // it once more.
    if (bitmap == m_bitmap)
        return;
    m_bitmap = bitmap;
    // A null or invalid bitmap gives an empty source rectangle. Layout then empties the
    // destination too, and the paint shows just the background.
    m_sizeBitmap = bitmap && bitmap->IsValid() ? bitmap->GetBitmapDimension() : CSize{};
    m_rcSource = CRect(0, 0, m_sizeBitmap.cx, m_sizeBitmap.cy);
    Layout();
}

bool CWndImage::LoadBitmapResource(UINT id)
{
    const QPixmap pm = ::LoadBitmapResource(id);
    if (pm.isNull())
        return false;
    // A bitmap has no transparency: a picture's transparent parts show the button face.
    QImage flat(pm.size(), QImage::Format_RGB32);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    flat.fill(QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
    {
        QPainter p(&flat);
        p.drawPixmap(0, 0, pm);
    }
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->Attach(flat))
        return false;
    // The order matters: m_bitmap must point to the new bitmap before the assignment below frees
    // the previous resource bitmap, or it would dangle during the layout.
    SetBitmap(bitmap.get());
    m_resourceBitmap = std::move(bitmap);
    return true;
}

void CWndImage::SetFitMode(int mode)
{
    // A mode outside 1 to 8 becomes 2, which shows the bitmap at its own size.
    if (mode < 1 || mode > 8)
        mode = 2;
    if (mode == m_nFitMode)
        return;
    m_nFitMode = mode;
    Layout();
}

void CWndImage::SetZoom(double zoomX, double zoomY)
{
    m_dZoomX = zoomX;
    m_dZoomY = zoomY;
    // The mode is set directly because SetFitMode(1) returns early when the mode is already 1, and
    // a new zoom would then not be laid out.
    m_nFitMode = 1;
    Layout();
}

void CWndImage::SetOffsetX(int x)
{
    m_nOffsetX = x;
    // Alignment 1 makes Layout keep the stored offset; 2, 3 and 4 work it out anew and overwrite
    // it.
    m_nAlignX = 1;
    Layout();
}

void CWndImage::SetOffsetY(int y)
{
    m_nOffsetY = y;
    m_nAlignY = 1;
    Layout();
}

void CWndImage::SetAlignX(int mode)
{
    m_nAlignX = mode;
    Layout();
}

void CWndImage::SetAlignY(int mode)
{
    m_nAlignY = mode;
    Layout();
}

void CWndImage::SetBackgroundBrush(CBrush& brush)
{
    // Only the address is kept, so the brush must live as long as the window paints with it.
    m_hbrBackground = &brush;
    if (IsCreated())
        Invalidate();
}

void CWndImage::Layout()
{
    if (!IsCreated())
        return;
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    // Besides having nothing to show, an empty source must not reach the ratios below, which
    // divide by its width and height.
    if (cw == 0 || ch == 0 || m_rcSource.IsRectEmpty())
        m_rcDest = CRect();
    else
    {
        const int sw = m_rcSource.Width();
        const int sh = m_rcSource.Height();
        int w = sw;
        int h = sh;
        auto uniform = [&](double ratio)
        {
            // The ratio is stored as the zoom, so a later change to mode 1 starts from the size
            // last fitted.
            m_dZoomX = m_dZoomY = ratio;
            w = static_cast<int>(sw * ratio);
            h = static_cast<int>(sh * ratio);
        };
        // For a 200 x 100 bitmap in a 100 x 100 client, mode 4 fits the width (ratio 0.5, 100 x
        // 50) and mode 5 the height (ratio 1, 200 x 100). Mode 6 takes the smaller ratio, so all
        // of the bitmap shows; mode 7 takes the larger, so the client is covered and the rest cut
        // off.
        switch (m_nFitMode)
        {
        case 1:
            w = static_cast<int>(sw * m_dZoomX);
            h = static_cast<int>(sh * m_dZoomY);
            break;
        case 3:
            w = cw;
            h = ch;
            break;
        case 4:
            uniform(static_cast<double>(cw) / sw);
            break;
        case 5:
            uniform(static_cast<double>(ch) / sh);
            break;
        case 6:
            uniform(std::min(static_cast<double>(cw) / sw, static_cast<double>(ch) / sh));
            break;
        case 7:
            uniform(std::max(static_cast<double>(cw) / sw, static_cast<double>(ch) / sh));
            break;
        default:
            break;
        }
        auto offset = [](int mode, int clientExtent, int extent, int stored)
        {
            switch (mode)
            {
            case 2:
                return 0;
            case 3:
                return (clientExtent - extent) / 2;
            case 4:
                return clientExtent - extent;
            default:
                return stored;
            }
        };
        // A centred image wider than the client gets a negative offset: (100 - 200) / 2 = -50
        // hides 50 pixels on each side.
        m_nOffsetX = offset(m_nAlignX, cw, w, m_nOffsetX);
        m_nOffsetY = offset(m_nAlignY, ch, h, m_nOffsetY);
        m_rcDest = CRect(m_nOffsetX, m_nOffsetY, m_nOffsetX + w, m_nOffsetY + h);
        // Tiling fills the client whatever the alignment; the offsets just worked out still set
        // where the tile grid starts.
        if (m_nFitMode == 8)
            m_rcDest = client;
    }
    Invalidate();
}

void CWndImage::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout();
}

BOOL CWndImage::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers every pixel
}

void CWndImage::OnPaint()
{
    CPaintDC dc(this);
    if (!IsWindowVisible())
        return;
    CRect client;
    GetClientRect(&client);
    CBrush* back = m_hbrBackground ? m_hbrBackground : GetSysColorBrush(COLOR_BTNFACE);
    const bool hasImage = m_bitmap && m_bitmap->IsValid() && !m_rcSource.IsRectEmpty();
    if (!hasImage || m_rcDest.IsRectEmpty())
    {
        dc.FillRect(client, back);
        return;
    }
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(m_bitmap);
    dc.SetStretchBltMode(HALFTONE);
    const int sw = m_rcSource.Width();
    const int sh = m_rcSource.Height();
    if (m_nFitMode == 8)
    {
        dc.FillRect(client, back);
        // Tiles at the offset's grid that reach into the client area.
        int x0 = m_nOffsetX % sw;
        // The remainder keeps the sign of the offset, so a positive one moves back by a tile. With
        // tiles 40 wide, an offset of 50 gives 10, then -30, and the tiles start at -30, 10, 50
        // and so on, leaving no gap at the left edge.
        if (x0 > 0)
            x0 -= sw;
        int y0 = m_nOffsetY % sh;
        if (y0 > 0)
            y0 -= sh;
        for (int y = y0; y < client.bottom; y += sh)
            for (int x = x0; x < client.right; x += sw)
                dc.BitBlt(x, y, sw, sh, &mem, m_rcSource.left, m_rcSource.top, SRCCOPY);
    }
    else
    {
        dc.StretchBlt(m_rcDest.left, m_rcDest.top, m_rcDest.Width(), m_rcDest.Height(), &mem, m_rcSource.left,
                      m_rcSource.top, sw, sh, SRCCOPY);
        // The background goes only around the image, which avoids flicker: left and right bands
        // over the full height, top and bottom ones between them. Where the image reaches past the
        // client, the band is empty and skipped.
        const CRect bands[] = {
            CRect(client.left, client.top, m_rcDest.left, client.bottom),
            CRect(m_rcDest.left, client.top, m_rcDest.right, m_rcDest.top),
            CRect(m_rcDest.right, client.top, client.right, client.bottom),
            CRect(m_rcDest.left, m_rcDest.bottom, m_rcDest.right, client.bottom),
        };
        for (const CRect& band : bands)
            if (!band.IsRectEmpty())
                dc.FillRect(band, back);
    }
    // The bitmap belongs to someone else or to m_resourceBitmap, so it is taken out of the memory
    // DC before that DC goes.
    mem.SelectObject(old);
}

void CWndImage::OnLButtonDown(UINT flags, CPoint pt)
{
    CWnd::OnLButtonDown(flags, pt);
    SetCapture();
    SetFocus();
    m_bTracking = TRUE;
    Invalidate();
    // Posted rather than sent, so the parent acts on the click after this handler has returned.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_WNDIMAGE_LBUTTONDOWN, GetDlgCtrlID(),
                            static_cast<LPARAM>(pt.x) * 0xFFFF + pt.y);
}

void CWndImage::OnLButtonUp(UINT flags, CPoint pt)
{
    ReleaseCapture();
    m_bTracking = FALSE;
    Invalidate();
    CWnd::OnLButtonUp(flags, pt);
}

void CWndImage::OnMouseMove(UINT flags, CPoint pt)
{
    // Moves reach the base only between a left press and its release.
    if (m_bTracking)
        CWnd::OnMouseMove(flags, pt);
}

bool CWndImage::FilterHostEvent(QEvent* e)
{
    // The window takes its left button itself: left to Qt, the press would travel on to the
    // parent, and with the capture just set it would come back here a second time.
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() != Qt::LeftButton)
        return false;
    const QPoint p = me->position().toPoint();
    if (e->type() == QEvent::MouseButtonPress)
        OnLButtonDown(MouseKeyFlags(me), CPoint(p.x(), p.y()));
    else
        OnLButtonUp(MouseKeyFlags(me), CPoint(p.x(), p.y()));
    // Reporting the event as handled keeps it from Qt. Other buttons and other event types
    // returned false above and take their usual way.
    return true;
}
