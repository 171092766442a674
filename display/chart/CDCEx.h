#pragma once
// The chart's drawing context: the platform's with print scaling. Coordinates, pen widths and
// fonts are computed for the screen; when the chart prints (m_bScale) they are multiplied by
// the ratio of the device's and the screen's resolution. A device of fewer than 256 colours
// draws in black and white (m_bMonochrome).

#include "platform/CDC.h"

class CDCEx : public CDC
{
public:
    CDCEx() = default;

    // Computes the scale factors and the monochrome rule from this device, once.
    void PrepareFactors();

    // In place, truncated toward zero (no matter m_bScale).
    void ScaleRect(CRect* r);
    void ScalePoint(CPoint* p);
    void ScaleXY(int* x, int* y);

    // The base's operations with the coordinates scaled first when m_bScale is set.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(CPoint p) { return LineTo(p.x, p.y); }
    void FillRect(const CRect& r, CBrush* brush);
    void DrawFocusRect(const CRect& r);
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const CRect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    BOOL Polygon(const CPoint* pts, int count);
    // The curves' batches of moves and lines.
    BOOL PolyDraw(const CPoint* pts, const BYTE* types, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    // With DT_CALCRECT the rectangle is scaled in place, else a copy is.
    int DrawText(const CString& text, CRect* r, UINT format);
    void FillSolidRect(const CRect& r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    // Mixes colour over the rectangle with the given opacity (0 to 255); raster devices only.
    void AlphaFillRect(const CRect& r, COLORREF colour, int alpha);

    bool m_bFactorsKnown = false;
    bool m_bMonochrome = false;
    bool m_bScale = false;
    // Read by the chart's painting: leave its clip rectangle unscaled.
    bool m_bNoRescale = false;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;

private:
    void EnsureFactors()
    {
        if (m_bScale && !m_bFactorsKnown)
            PrepareFactors();
    }
    CRect Scaled(const CRect& r);
};

// Selects a new pen for one drawing step and puts the previous one back.
class CPenSelector
{
public:
    // A solid pen is widened by the print factor when dc scales; other styles keep width.
    CPenSelector(COLORREF colour, int width, CDCEx* dc, int style = PS_SOLID);
    virtual ~CPenSelector();
    CPenSelector(const CPenSelector&) = delete;
    CPenSelector& operator=(const CPenSelector&) = delete;
    const CPen& Pen() const { return m_pen; }

private:
    CPen m_pen;
    CPen* m_pOld = nullptr;
    CDCEx* m_pDC;
};

// Selects a new solid or hatched brush for one drawing step and puts the previous one back.
class CBrushSelector
{
public:
    CBrushSelector(COLORREF colour, CDCEx* dc);
    CBrushSelector(COLORREF colour, int hatchStyle, CDCEx* dc);
    virtual ~CBrushSelector();
    CBrushSelector(const CBrushSelector&) = delete;
    CBrushSelector& operator=(const CBrushSelector&) = delete;

private:
    CBrush m_brush;
    CBrush* m_pOld = nullptr;
    CDCEx* m_pDC;
};
