/*
 * Draws the chart's markers and colour boxes through a device context, measures text, and does the
 * vector arithmetic behind distances to lines. The filled markers share one helper that selects
 * pen and brush and then runs the shape's own drawing call, while the cross uses a pen alone. The
 * vector functions are pure and build on each other, with zero lengths handled where a division
 * would fail.
 */
#include "ChartShapes.h"

#include <cmath>

namespace
{
COLORREF MarkerFill(COLORREF colour, const CDCEx* dc)
{
    return dc->m_bMonochrome ? RGB(0, 0, 0) : colour;
}

// The outlined shapes: a black 1-px outline around a fill of the marker's colour.
template <typename Body> void Outlined(COLORREF colour, CDCEx* dc, Body body)
{
    // Both selectors stay in scope while body draws, so the shape is drawn with this pen and
    // brush.
    CPenSelector pen(RGB(0, 0, 0), 1, dc);
    CBrushSelector brush(MarkerFill(colour, dc), dc);
    body();
}

void PolygonMarker(std::initializer_list<CPoint> pts, COLORREF colour, CDCEx* dc)
{
    Outlined(colour, dc, [&] { dc->Polygon(pts.begin(), static_cast<int>(pts.size())); });
}
} // namespace

void MarkerSquare(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    Outlined(colour, dc, [&] { dc->Rectangle(x, y, x + s, y + s); });
}

void MarkerCircle(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    Outlined(colour, dc, [&] { dc->Ellipse(x, y, x + s, y + s); });
}

void MarkerCross(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    // A cross has no interior to fill, so the pen carries the marker's colour, or black on a
    // monochrome context.
    CPenSelector pen(MarkerFill(colour, dc), 2, dc);
    dc->MoveTo(x, y);
    dc->LineTo(x + s, y + s);
    dc->MoveTo(x + s, y);
    dc->LineTo(x, y + s);
}

void MarkerDiamond(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    PolygonMarker({{x + s / 2, y}, {x + s, y + s / 2}, {x + s / 2, y + s}, {x, y + s / 2}}, colour, dc);
}

void MarkerTriangleLeft(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    PolygonMarker({{x + s - 1, y}, {x, y + s / 2}, {x + s - 1, y + s}}, colour, dc);
}

void MarkerTriangleUp(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    PolygonMarker({{x + s / 2, y}, {x + s, y + s}, {x, y + s}}, colour, dc);
}

void MarkerTriangleRight(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    PolygonMarker({{x, y}, {x + s, y + s / 2}, {x, y + s}}, colour, dc);
}

void MarkerTriangleDown(int x, int y, int s, COLORREF colour, int, CDCEx* dc)
{
    PolygonMarker({{x, y}, {x + s, y}, {x + s / 2, y + s}}, colour, dc);
}

// A symbol number indexes this table, so reordering the entries changes which shape a symbol
// draws.
const MarkerFunc kMarkerShapes[kMarkerShapeCount] = {
    MarkerSquare,       MarkerCircle,     MarkerCross,         MarkerDiamond,
    MarkerTriangleLeft, MarkerTriangleUp, MarkerTriangleRight, MarkerTriangleDown,
};

void GetTextExtentMultiline(CSize* out, CDCEx* dc, const CString& text)
{
    if (text.Find('\n') >= 0)
    {
        CRect r;
        // DT_CALCRECT only measures: it sizes r and draws nothing. The CDC:: prefix calls the base
        // class version directly.
        const int height = dc->CDC::DrawText(text, &r, DT_CALCRECT | DT_CENTER | DT_VCENTER);
        *out = CSize{r.Width(), height};
        return;
    }
    *out = dc->GetTextExtent(text);
}

COLORREF ContrastColor(COLORREF colour)
{
    const int mean = (GetRValue(colour) + GetGValue(colour) + GetBValue(colour)) / 3;
    return mean < 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

void DrawColorBox(CDCEx* dc, const ColorBox& box)
{
    // Our devices all draw 32-bit colour, so a colour is its own nearest one when printing.
    if (box.style == 6)
        dc->FillSolidRect(box.rect, box.fill);
    // Drawn after the fill so that the frame stays visible over it. The right and bottom edges lie
    // one pixel in, because a rectangle's right and bottom are exclusive.
    const CRect& r = box.rect;
    CPenSelector pen(box.frame, 1, dc);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right - 1, r.top);
    dc->LineTo(r.right - 1, r.bottom - 1);
    dc->LineTo(r.left, r.bottom - 1);
    dc->LineTo(r.left, r.top);
}

void FillSemiTransparent(CDCEx* dc, const CRect& r, COLORREF colour, int alpha)
{
    dc->AlphaFillRect(r, colour, alpha);
}

CVector2D VecSub(CVector2D a, CVector2D b)
{
    return {a.x - b.x, a.y - b.y};
}

CVector2D VecAdd(CVector2D a, CVector2D b)
{
    return {a.x + b.x, a.y + b.y};
}

CVector2D VecScale(CVector2D v, double f)
{
    return {v.x * f, v.y * f};
}

double VecLength(CVector2D v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

double VecDot(CVector2D a, CVector2D b)
{
    return a.x * b.x + a.y * b.y;
}

CMatrix2D MatMul(const CMatrix2D& a, const CMatrix2D& b)
{
    return {a.a11 * b.a11 + a.a12 * b.a21, a.a11 * b.a12 + a.a12 * b.a22, a.a21 * b.a11 + a.a22 * b.a21,
            a.a21 * b.a12 + a.a22 * b.a22};
}

CVector2D VecNormalize(CVector2D v)
{
    // Testing the length first avoids dividing by zero.
    const double len = VecLength(v);
    return len > 0.0 ? VecScale(v, 1.0 / len) : v;
}

double VecCosAngle(CVector2D a, CVector2D b)
{
    // Rounding can put the quotient slightly beyond 1 or -1, so clamp it before passing it to
    // acos.
    const double len = VecLength(a) * VecLength(b);
    return len > 0.0 ? VecDot(a, b) / len : 0.0;
}

CVector2D VecPerpendicular(CVector2D v)
{
    return {-v.y, v.x};
}

bool VecArePerpendicular(CVector2D a, CVector2D b)
{
    // An exact comparison without tolerance: vectors with rounded components can miss it.
    return VecDot(a, b) == 0.0;
}

// On false, normal and c are left untouched. For a = (0, 2) and b = (4, 2) the direction (4, 0)
// turns into (0, 4), the normal is (0, 1) and c is 2.
bool LineThroughPoints(CVector2D a, CVector2D b, CVector2D* normal, double* c)
{
    if (a == b)
        return false;
    *normal = VecNormalize(VecPerpendicular(VecSub(b, a)));
    *c = VecDot(*normal, a);
    return true;
}

double DistanceToLine(CPoint a, CPoint b, CPoint p)
{
    const CVector2D d{static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)};
    const CVector2D v{static_cast<double>(p.x - a.x), static_cast<double>(p.y - a.y)};
    const double dd = VecDot(d, d);
    if (dd == 0.0) // no line through one point: its distance from that point
        return VecLength(v);
    // The foot of the perpendicular, relative to a. With a = (0, 0), b = (10, 0) and p = (3, 4)
    // the factor is 30 / 100, the foot (3, 0) and the distance 4.
    const CVector2D projection = VecScale(d, VecDot(v, d) / dd);
    return VecLength(VecSub(v, projection));
}
