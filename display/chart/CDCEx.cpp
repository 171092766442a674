/*
 * Scales the chart's drawing calls from screen to device resolution before passing them to CDC.
 * While m_bScale is set, a drawing method first makes sure the factors exist, which PrepareFactors
 * computes at first need, then scales its coordinates; otherwise they pass through unchanged.
 * AlphaFillRect blends straight into the raster image instead of calling a base fill. The
 * selectors at the end each hold a pen or brush for one scope, and the context must outlive them.
 */
#include "CDCEx.h"

#include "ChartPixel.h"

#include <QImage>
#include <vector>

void CDCEx::PrepareFactors()
{
    int screenX = 96;
    int screenY = 96;
    {
        // A null window gives the context of the whole screen; the block releases it once both
        // resolutions are read.
        CClientDC screen(nullptr);
        screenX = screen.GetDeviceCaps(LOGPIXELSX);
        screenY = screen.GetDeviceCaps(LOGPIXELSY);
    }
    const int devX = GetDeviceCaps(LOGPIXELSX);
    const int devY = GetDeviceCaps(LOGPIXELSY);
    // The larger resolution over the smaller: a factor is never below 1. A resolution of 0
    // would give an infinity, which is as useless as the NaN the rule already catches.
    auto factor = [](int a, int b) -> float
    {
        const double hi = std::max(a, b);
        const double lo = std::min(a, b);
        const double f = hi / lo;
        return (std::isnan(f) || !std::isfinite(f) || f < 1e-10) ? 1.0f : static_cast<float>(f);
    };
    // A 96 dpi screen and a 600 dpi printer give 600 / 96 = 6.25; two zero resolutions give NaN
    // and so 1. Each axis has its own factor, as a device's pixels need not be square.
    m_fScaleX = factor(screenX, devX);
    m_fScaleY = factor(screenY, devY);
    const int colours = GetDeviceCaps(NUMCOLORS);
    // NUMCOLORS is -1 for devices deeper than 8 bits, hence the lower bound: 16 colours count as
    // monochrome, 256 and -1 do not.
    m_bMonochrome = colours >= 0 && colours <= 255;
    m_bFactorsKnown = true;
}

// Does not compute the factors itself: callers run EnsureFactors first, or the default factors of
// 1 apply.
void CDCEx::ScaleXY(int* x, int* y)
{
    *x = ChartPixel(*x * static_cast<double>(m_fScaleX));
    *y = ChartPixel(*y * static_cast<double>(m_fScaleY));
}

void CDCEx::ScalePoint(CPoint* p)
{
    ScaleXY(&p->x, &p->y);
}

void CDCEx::ScaleRect(CRect* r)
{
    ScaleXY(&r->left, &r->top);
    ScaleXY(&r->right, &r->bottom);
}

CRect CDCEx::Scaled(const CRect& r)
{
    CRect s = r;
    if (m_bScale)
    {
        EnsureFactors();
        ScaleRect(&s);
    }
    return s;
}

CPoint CDCEx::MoveTo(int x, int y)
{
    if (m_bScale)
    {
        EnsureFactors();
        ScaleXY(&x, &y);
    }
    return CDC::MoveTo(x, y);
}

BOOL CDCEx::LineTo(int x, int y)
{
    if (m_bScale)
    {
        EnsureFactors();
        ScaleXY(&x, &y);
    }
    return CDC::LineTo(x, y);
}

void CDCEx::FillRect(const CRect& r, CBrush* brush)
{
    CDC::FillRect(Scaled(r), brush);
}

void CDCEx::DrawFocusRect(const CRect& r)
{
    CDC::DrawFocusRect(Scaled(r));
}

BOOL CDCEx::Ellipse(int l, int t, int r, int b)
{
    const CRect s = Scaled(CRect(l, t, r, b));
    return CDC::Ellipse(s.left, s.top, s.right, s.bottom);
}

BOOL CDCEx::Rectangle(int l, int t, int r, int b)
{
    const CRect s = Scaled(CRect(l, t, r, b));
    return CDC::Rectangle(s.left, s.top, s.right, s.bottom);
}

BOOL CDCEx::Polygon(const CPoint* pts, int count)
{
    // Null or empty input goes to the base as it is, since no vector can be built from it.
    if (!m_bScale || !pts || count <= 0)
        return CDC::Polygon(pts, count);
    EnsureFactors();
    std::vector<CPoint> scaled(pts, pts + count);
    for (CPoint& p : scaled)
        ScalePoint(&p);
    return CDC::Polygon(scaled.data(), count);
}

BOOL CDCEx::PolyDraw(const CPoint* pts, const BYTE* types, int count)
{
    if (!m_bScale || !pts || count <= 0)
        return CDC::PolyDraw(pts, types, count);
    EnsureFactors();
    std::vector<CPoint> scaled(pts, pts + count);
    for (CPoint& p : scaled)
        ScalePoint(&p);
    // The types need no change: scaling keeps the number and order of the points.
    return CDC::PolyDraw(scaled.data(), types, count);
}

int CDCEx::DrawText(const CString& text, CRect* r, UINT format)
{
    if (!r)
        return 0;
    if (!m_bScale)
        return CDC::DrawText(text, r, format);
    EnsureFactors();
    if (format & DT_CALCRECT)
    {
        // The measured rectangle comes back in device units, so passing it to another scaling call
        // would scale it twice.
        ScaleRect(r);
        return CDC::DrawText(text, r, format);
    }
    CRect s = *r;
    ScaleRect(&s);
    return CDC::DrawText(text, &s, format);
}

void CDCEx::FillSolidRect(const CRect& r, COLORREF c)
{
    CDC::FillSolidRect(Scaled(r), c);
}

void CDCEx::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    // Position and size scale alike, so the far edge is where the scaled rectangle puts it.
    int sx = x, sy = y, scx = cx, scy = cy;
    if (m_bScale)
    {
        EnsureFactors();
        ScaleXY(&sx, &sy);
        ScaleXY(&scx, &scy);
    }
    CDC::FillSolidRect(CRect(sx, sy, sx + scx, sy + scy), c);
}

void CDCEx::AlphaFillRect(const CRect& r, COLORREF colour, int alpha)
{
    QImage* img = Image();
    if (!img || img->isNull())
        return;
    CRect target = Scaled(r);
    CRect clip;
    GetClipBox(&clip);
    // The clip box is in logical units, so it is applied before LPtoDP; the image's bounds are in
    // pixels, so they are applied after.
    target = CRect::Intersect(target, clip);
    if (target.IsRectEmpty())
        return;
    LPtoDP(&target);
    target = CRect::Intersect(target, CRect(0, 0, img->width(), img->height()));
    const int a = std::clamp(alpha, 0, 255);
    const QColor over = ToQColor(colour);
    // Each channel is a weighted mean, with 127 added to round to nearest: 200 over 100 at alpha
    // 128 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0 keeps the pixel, 255 replaces it.
    for (int y = target.top; y < target.bottom; ++y)
        for (int x = target.left; x < target.right; ++x)
        {
            const QColor under = img->pixelColor(x, y);
            auto mix = [a](int o, int u) { return (o * a + u * (255 - a) + 127) / 255; };
            img->setPixelColor(x, y,
                               QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                                      mix(over.blue(), under.blue())));
        }
}

CPenSelector::CPenSelector(COLORREF colour, int width, CDCEx* dc, int style) : m_pDC(dc)
{
    if (!dc->m_bFactorsKnown)
        dc->PrepareFactors();
    int w = width;
    // With a factor of 3, a solid pen of width 2 becomes 6. GDI draws dashed and dotted pens as
    // solid once they are wider than 1, so those are not widened.
    if (dc->m_bScale && style == PS_SOLID)
        w = ChartPixel(width * static_cast<double>(dc->m_fScaleX));
    m_pen.CreatePen(style, w, colour);
    m_pOld = dc->SelectObject(&m_pen);
}

CPenSelector::~CPenSelector()
{
    // The old pen goes back first, because a pen still selected into a context must not be
    // deleted. Nested selectors on one context have to end in reverse order.
    m_pDC->SelectObject(m_pOld);
    m_pen.DeleteObject();
}

CBrushSelector::CBrushSelector(COLORREF colour, CDCEx* dc) : m_pDC(dc)
{
    m_brush.CreateSolidBrush(colour);
    m_pOld = dc->SelectObject(&m_brush);
}

CBrushSelector::CBrushSelector(COLORREF colour, int hatchStyle, CDCEx* dc) : m_pDC(dc)
{
    m_brush.CreateHatchBrush(hatchStyle, colour);
    m_pOld = dc->SelectObject(&m_brush);
}

CBrushSelector::~CBrushSelector()
{
    m_pDC->SelectObject(m_pOld);
    m_brush.DeleteObject();
}
