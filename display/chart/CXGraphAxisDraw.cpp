// The axis's drawing: line, ticks, labels, title, arrow, and the colour bands, marker lines
// and curve markers that belong to it.
#include "CXGraphAxis.h"

#include "CXGraphDataSerie.h"
#include "ChartFont.h"
#include "ChartPixel.h"
#include "ChartShapes.h"

#include <cmath>

namespace
{
// Orders the corners so that left <= right and top <= bottom. A marker label's box in a plot lower
// than one text line comes in upside down: top 20 plus a text height of 15 gives 35, below a
// bottom of 30, and becomes 30 to 35.
CRect Normalized(const CRect& r)
{
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

// A hidden axis draws into this instead, so that its layout values are still computed.
struct HiddenDC
{
    CDCEx dc;
    CBitmap bitmap;
    explicit HiddenDC(CDCEx* like)
    {
        dc.CreateCompatibleDC(like);
        // One pixel is enough: what is drawn here is thrown away, and text is measured from the DC
        // and its font, not from the bitmap's size.
        bitmap.CreateCompatibleBitmap(&dc, 1, 1);
        dc.SelectObject(&bitmap);
    }
};
} // namespace

// The arrow's and the title's room at the far end, and the curve markers' room beside it.
void CXGraphAxis::ReserveEndSpace(CDCEx* dc)
{
    // Assigned, not added to, so what the last paint left in m_dEndSpace is dropped here. With an
    // arrow size of 5 an x axis starts from 20 pixels and a y axis from 10; an x title 60 wide
    // makes it 80.
    m_dEndSpace = IsY() ? 2.0 * m_nArrowSize : 4.0 * m_nArrowSize;
    // FALSE only measures. The drawing pass in Draw and DrawLogarithmic runs the same loop, so the
    // room reserved here matches what is painted later.
    m_dMarkerSpace = DrawCurveMarkers(dc, FALSE);
    if (!m_strTitle.IsEmpty())
    {
        const CSize title = GetTitleSize(dc);
        m_dEndSpace += IsY() ? title.cy : title.cx;
    }
}

// Texts go on the graph's colour. The title's extent counts into the end space a second
// time here: that is the value later step computations see.
void CXGraphAxis::DrawBackgroundAndTitle(CDCEx* dc, int top, int right)
{
    // Monochrome output and an axis without a graph both fall back to white.
    const COLORREF background =
        dc->m_bMonochrome ? RGB(255, 255, 255) : (m_pGraph ? m_pGraph->GetGraphColor() : RGB(255, 255, 255));
    dc->SetBkColor(background);
    dc->SetBkMode(OPAQUE);

    if (!m_strTitle.IsEmpty())
    {
        const CSize title = GetTitleSize(dc);
        // Call this only after the geometry has been worked out from m_dEndSpace. Run earlier, the
        // second title extent would shorten the stretch the ticks are spread over.
        m_dEndSpace += IsY() ? title.cy : title.cx;
        CFontSelector font(&m_TitleFont, dc, true);
        CRect r;
        UINT format = DT_LEFT;
        // Placement 0 puts a y title left of the axis line, flush right against the tick ends;
        // each other placement puts it on the right. An x title ends at the line's right end,
        // below the axis.
        if (IsY() && m_nPlacement == 0)
        {
            r = CRect(m_nOriginX - title.cx - m_nTickLength, top, m_nOriginX - m_nTickLength, top + title.cy);
            format = DT_RIGHT;
        }
        else if (IsY())
            r = CRect(m_nOriginX + m_nTickLength, top, m_nOriginX + m_nTickLength + title.cx, top + title.cy);
        else
            r = CRect(right - title.cx, m_nOriginY + m_nTickLength, right,
                      m_nOriginY + m_nTickLength + title.cy);
        dc->DrawText(m_strTitle, &r, format);
    }
}

// Works in a fixed order: scale, reserve room, compute geometry, then paint from back to front. A
// hidden axis goes through all of it on a throwaway DC, because the steps also set members such as
// m_dSpan, m_nLength and m_rect.
void CXGraphAxis::Draw(CDCEx* pDC)
{
    // Declared at function level because dc may point into it until the last drawing call.
    std::unique_ptr<HiddenDC> hidden;
    CDCEx* dc = pDC;
    if (!m_bVisible)
    {
        hidden = std::make_unique<HiddenDC>(pDC);
        dc = &hidden->dc;
    }
    if (m_nScaling == logarithmic)
    {
        // DrawLogarithmic does its own auto-scaling, so this branch leaves before the call below;
        // otherwise the range would be scaled twice in one paint.
        DrawLogarithmic(dc);
        return;
    }
    if (m_bAutoScale)
        AutoScale(dc);
    // Taken after AutoScale, which may have moved both limits.
    m_dSpan = m_dMax - m_dMin;

    const CRect P = PlotRect();
    ReserveEndSpace(dc);

    // Geometry. An axis draws ticks only for a positive finite span and step that give no more
    // ticks than it has pixels; otherwise its line alone (a negative step would never end).
    int top = 0;
    // top is set for a y axis and right for an x axis; the other stays 0, and the helpers that
    // receive both read just the one for their kind.
    int right = 0;
    double avail = 0;
    if (IsY())
    {
        top = ChartPixel(m_rcBounds.top + m_dMarkerSpace);
        avail = (m_nOriginY - top) - m_dEndSpace;
        m_nLength = P.bottom - ChartPixel(P.top + m_dEndSpace + m_dMarkerSpace);
    }
    else
    {
        right = ChartPixel(P.right - m_dMarkerSpace);
        // The stretch left for ticks. With a plot edge at 500, 20 pixels of curve markers, an
        // origin at 50 and an end space of 80, right is 480 and avail is 350.
        avail = (right - m_nOriginX) - m_dEndSpace;
    }
    // May be fractional, as the span need not be a whole number of steps. A span of 10 with a step
    // of 2.5 gives 4 steps, and 350 pixels then give a spacing of 87.5. Since steps may not exceed
    // avail, ticks are at least one pixel apart.
    const double steps = m_dSpan / m_dStep;
    const bool ticks = IsPositiveFinite(m_dSpan) && IsPositiveFinite(m_dStep) && IsPositiveFinite(steps) &&
                       avail > 0 && steps <= avail;
    const double spacing = ticks ? avail / steps : 0.0;
    if (!IsY())
        m_nLength = ticks ? ChartPixel(steps * spacing) : ChartPixel(avail);

    // Bands come first so that marker lines, grid and labels lie over them; the axis line comes
    // last, over the grid.
    DrawColorRanges(dc);
    DrawAxisMarkers(dc);
    m_dMarkerSpace = DrawCurveMarkers(dc, TRUE);

    DrawBackgroundAndTitle(dc, top, right);

    // A y axis with placement 2 shows no ticks, labels or grid, but still gets its title, line and
    // arrow.
    if (ticks && !(IsY() && m_nPlacement == 2))
    {
        CPenSelector pen(m_crGridColor, 1, dc, m_nGridStyle);
        CFontSelector font(&m_LabelFont, dc, true);
        // Bounded by the tick count as well: at limits far from 0 a small step may not move v.
        const int most = ChartPixel(steps) + 2;
        // pos stays a double and is rounded per tick, so the error does not add up: a spacing of
        // 87.5 from 50 gives 50, 137.5, 225.
        double v = m_dMin;
        double pos = IsY() ? m_nOriginY : m_nOriginX;
        LastTickLabel last;
        // A y axis includes a tick on its maximum, an x axis stops short of it. For 0 to 10 by
        // 2.5, y gets 0, 2.5, 5, 7.5 and 10, while x ends at 7.5.
        for (int k = 0; k < most && (IsY() ? v <= m_dMax : v < m_dMax); ++k)
        {
            DrawTickLabelAndLine(dc, v, pos, P, last);
            v += m_dStep;
            pos += IsY() ? -spacing : spacing;
        }
    }
    FinishAxisLine(dc, top, right);
}

// Draws one tick of either scaling: the label first, then a single line that is both tick and grid
// line. It uses the pen and label font the caller has selected. last must be the same object for
// all ticks of one pass, starting out empty, as labels are thinned by comparing with it.
void CXGraphAxis::DrawTickLabelAndLine(CDCEx* dc, double v, double pos, const CRect& P, LastTickLabel& last)
{
    const CString text = TickLabel(v);
    const CSize ext = LabelExtent(dc, text);
    const int at = ChartPixel(pos);
    // A label on the one before it, or one that repeats it, is left out; its tick stays.
    auto place = [&](const CRect& box)
    {
        // The comparison is with the last label drawn, not the last tick. With labels 40 wide and
        // ticks at 100, 130 and 160, the boxes are 80-120, 110-150 and 140-180: the second is
        // dropped and the third, clear of the first, is drawn. Boxes that merely touch do not
        // count as overlapping.
        if (last.drawn && (text == last.text || !CRect::Intersect(box, last.box).IsRectEmpty()))
            return false;
        last = {true, box, text};
        return true;
    };
    dc->SetBkMode(OPAQUE);
    if (IsY())
    {
        const int rowTop = ChartPixel(pos - ext.cy / 2);
        const int rowBottom = ChartPixel(pos + ext.cy / 2);
        // The tick on the origin's own pixel row stays short even with the grid on.
        const bool grid = m_bShowGrid && at != m_nOriginY;
        if (m_nPlacement == 0)
        {
            CRect r(m_nOriginX - ext.cx - m_nTickLength, rowTop, m_nOriginX - m_nTickLength, rowBottom);
            // The box tested reaches to the axis line, so it takes in the tick's length as well as
            // the text.
            if (place(CRect(m_nOriginX - ext.cx - m_nTickLength, rowTop, m_nOriginX, rowBottom)))
                dc->DrawText(text, &r, DT_RIGHT);
            // In opaque mode GDI fills the gaps of a dotted or dashed pen with the background
            // colour, which would paint over the colour bands under the grid.
            dc->SetBkMode(TRANSPARENT);
            dc->MoveTo(m_nOriginX - m_nTickLength, at);
            // The line starts at the outer end of the tick and stops at the axis, or runs on
            // across the plot as the grid. The other placements mirror this to the left.
            dc->LineTo(grid ? P.right : m_nOriginX, at);
        }
        else
        {
            CRect r(m_nOriginX + m_nTickLength, rowTop, m_nOriginX + ext.cx + m_nTickLength, rowBottom);
            if (place(CRect(m_nOriginX, rowTop, m_nOriginX + ext.cx + m_nTickLength, rowBottom)))
                dc->DrawText(text, &r, DT_LEFT);
            dc->SetBkMode(TRANSPARENT);
            dc->MoveTo(m_nOriginX + m_nTickLength, at);
            dc->LineTo(grid ? P.left : m_nOriginX, at);
        }
        return;
    }
    CRect r(ChartPixel(pos - ext.cx / 2), m_nOriginY + m_nTickLength, ChartPixel(pos + ext.cx / 2),
            m_nOriginY + ext.cy + m_nTickLength);
    if (place(r))
        dc->DrawText(text, &r, DT_CENTER);
    dc->SetBkMode(TRANSPARENT);
    const bool grid = m_bShowGrid && at != m_nOriginX;
    dc->MoveTo(at, m_nOriginY + m_nTickLength);
    dc->LineTo(at, grid ? m_rcBounds.top : m_nOriginY);
}

// Runs last, so the axis line covers the grid lines and label patches that reach it. It also sets
// m_rect, a strip 5 pixels to each side of the line, which the focus rectangle below uses.
void CXGraphAxis::FinishAxisLine(CDCEx* dc, int top, int right)
{
    {
        CPenSelector pen(m_crColor, 1, dc);
        dc->MoveTo(m_nOriginX, m_nOriginY);
        if (IsY())
        {
            dc->LineTo(m_nOriginX, top);
            DrawArrow(dc, m_nOriginX, top, 1, m_nArrowSize);
            m_rect = CRect(m_nOriginX - 5, top, m_nOriginX + 5, m_nOriginY);
        }
        else
        {
            dc->LineTo(right, m_nOriginY);
            DrawArrow(dc, right, m_nOriginY, 2, m_nArrowSize);
            m_rect = CRect(m_nOriginX, m_nOriginY - 5, right, m_nOriginY + 5);
        }
    }
    if (m_bSelected)
        dc->DrawFocusRect(m_rect);
}

// The counterpart of Draw's linear path, with the same order of steps. Ticks come from powers of
// ten instead of m_dStep, and each position comes from ValueToPoint instead of an even spacing.
void CXGraphAxis::DrawLogarithmic(CDCEx* dc)
{
    if (m_bAutoScale)
        AutoScale(dc);
    m_dSpan = m_dMax - m_dMin;
    const CRect P = PlotRect();
    ReserveEndSpace(dc);
    int top = 0;
    int right = 0;
    if (IsY())
    {
        top = ChartPixel(m_rcBounds.top + m_dMarkerSpace);
        m_nLength = P.bottom - ChartPixel(P.top + m_dEndSpace + m_dMarkerSpace);
    }
    else
    {
        right = ChartPixel(P.right - m_dMarkerSpace);
        m_nLength = ChartPixel(P.right - m_dEndSpace - m_dMarkerSpace) - P.left;
    }

    DrawColorRanges(dc);
    DrawAxisMarkers(dc);
    m_dMarkerSpace = DrawCurveMarkers(dc, TRUE);

    DrawBackgroundAndTitle(dc, top, right);

    // Logarithms need limits above 0. For other ranges the ticks and grid are left out, while
    // bands, markers, title and axis line are still drawn.
    const bool decadesOk = IsPositiveFinite(m_dMin) && IsPositiveFinite(m_dMax) && m_dMin < m_dMax;
    if (decadesOk && !(IsY() && m_nPlacement == 2))
    {
        CPenSelector pen(m_crGridColor, 1, dc, m_nGridStyle);
        CFontSelector font(&m_LabelFont, dc, true);
        const double last = std::pow(10.0, std::ceil(std::log10(m_dMax)));
        LastTickLabel lastLabel;
        // Starts at the power of ten at or below the minimum. For 5 to 300, d takes 1, 10 and 100
        // and last is 1000; multiples outside the range are skipped, so ticks run 5 to 9, 10 to
        // 90, then 100, 200 and 300, with labels at 10 and 100.
        for (double d = std::pow(10.0, std::floor(std::log10(m_dMin))); d < last && std::isfinite(d);
             d *= 10.0)
            for (int k = 1; k < 10; ++k)
            {
                const double v = k * d;
                if (v < m_dMin || v > m_dMax)
                    continue;
                // Both slots hold v because ValueToPoint reads the first for an x axis and the
                // second for a y axis.
                const double value[2] = {v, v};
                CPoint pt;
                ValueToPoint(&pt, value);
                const int at = IsY() ? pt.y : pt.x;
                if (k == 1)
                {
                    // This call draws the decade's line too, hence the continue. Sharing lastLabel
                    // lets crowded decades drop labels just as linear ticks do.
                    DrawTickLabelAndLine(dc, v, at, P, lastLabel);
                    continue;
                }
                // Within a decade only lines: a tick, or the grid across the plot.
                dc->SetBkMode(TRANSPARENT);
                if (IsY())
                {
                    const bool grid = m_bShowGrid && at != m_nOriginY;
                    const int from =
                        m_nPlacement == 0 ? m_nOriginX - m_nTickLength : m_nOriginX + m_nTickLength;
                    dc->MoveTo(from, at);
                    dc->LineTo(grid ? (m_nPlacement == 0 ? P.right : P.left) : m_nOriginX, at);
                }
                else
                {
                    const bool grid = m_bShowGrid && at != m_nOriginX;
                    dc->MoveTo(at, m_nOriginY + m_nTickLength);
                    dc->LineTo(at, grid ? m_rcBounds.top : m_nOriginY);
                }
            }
    }
    FinishAxisLine(dc, top, right);
}

// Fills a triangle with adjacent lines in the current pen, so no brush is needed. For directions 0
// to 2 the point (x, y) is the apex; for 3 it is the middle of the base, with the tip size pixels
// below. Unknown directions draw nothing.
void CXGraphAxis::DrawArrow(CDCEx* dc, int x, int y, int direction, int size)
{
    switch (direction)
    {
    case 0: // apex left
        for (int i = 0; i < size; ++i)
        {
            dc->MoveTo(x + i, y - i);
            dc->LineTo(x + i, y + i);
        }
        break;
    case 1: // apex up
        for (int i = 0; i < size; ++i)
        {
            dc->MoveTo(x - i, y + i);
            dc->LineTo(x + i, y + i);
        }
        break;
    case 2: // apex right
        // With size 5 the columns run from x - 5, reaching 5 up and down, to x - 1, reaching 1.
        for (int c = x - size, h = size; c < x; ++c, --h)
        {
            dc->MoveTo(c, y - h);
            dc->LineTo(c, y + h);
        }
        break;
    case 3: // pointing down
        for (int i = 0; i < size; ++i)
        {
            const int h = size - i;
            dc->MoveTo(x - h, y + i);
            dc->LineTo(x + h, y + i);
        }
        break;
    default:
        break;
    }
}

// Turns both ends of each range into pixels, cuts the band to the plot, fills it and writes its
// label. Later ranges paint over earlier ones.
void CXGraphAxis::DrawColorRanges(CDCEx* dc)
{
    if (m_ColorRanges.empty())
        return;
    const CRect P = PlotRect();
    CQuickFont font("Arial", 12, 700);
    CFontSelector selector(&font, dc, true);
    // Keeps the gaps of a hatch and the ground behind the label see-through; the old mode is put
    // back at the end for the axis's own texts.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    for (const ColorRange& range : m_ColorRanges)
    {
        const double from[2] = {range.from, range.from};
        const double to[2] = {range.to, range.to};
        CPoint a;
        CPoint b;
        ValueToPoint(&a, from);
        ValueToPoint(&b, to);
        CRect band;
        if (IsY())
            band = CRect(P.left, std::clamp(b.y, P.top, P.bottom), P.right, std::clamp(a.y, P.top, P.bottom));
        else
            band = CRect(std::clamp(a.x, P.left, P.right), P.top, std::clamp(b.x, P.left, P.right), P.bottom);
        if (range.style == 6)
        {
            // Two different colours would ask for a two-colour fill, which bands do not have.
            if (range.color1 == range.color2)
                dc->FillSolidRect(band, range.color1);
        }
        else if (range.style >= HS_HORIZONTAL && range.style <= HS_DIAGCROSS)
        {
            CPenSelector pen(range.color1, 1, dc);
            CBrushSelector brush(range.color1, range.style, dc);
            dc->Rectangle(band);
        }
        if (range.label[0])
        {
            CRect r(band.left + 2, band.top + 2, band.right - 2, band.bottom - 2);
            dc->DrawText(CString(range.label), &r, DT_LEFT);
        }
    }
    dc->SetBkMode(oldMode);
}

// Draws a line right across the plot for each marker, with its value and label if wanted. A marker
// outside the plot is skipped, not moved to the edge as a colour band is.
void CXGraphAxis::DrawAxisMarkers(CDCEx* dc)
{
    if (m_AxisMarkers.empty())
        return;
    const CRect P = PlotRect();
    CQuickFont font("Arial", 12, 700);
    CFontSelector selector(&font, dc, true);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    for (const AxisMarker& marker : m_AxisMarkers)
    {
        CPenSelector pen(marker.color, marker.penWidth, dc, marker.penStyle);
        const double value[2] = {marker.value, marker.value};
        CPoint pt;
        ValueToPoint(&pt, value);
        CQuickFont markerFont(&marker.font);
        CFontSelector markerSelector(&markerFont, dc, true);
        // Measured after the marker's own font is selected, since its height and width place the
        // label.
        const CSize wh = dc->GetTextExtent("W");
        // FormatLabel rather than TickLabel: the value keeps the axis's own format, without the
        // decimals that are added for ticks.
        const CString text = FormatLabel(marker.value);
        if (IsY())
        {
            if (pt.y < P.top || pt.y > P.bottom)
                continue;
            dc->MoveTo(P.left, pt.y);
            dc->LineTo(P.right, pt.y);
            if (marker.showValue)
            {
                int x = P.left;
                int y = pt.y;
                // TextOut positions are passed through ScaleXY first when m_bScale is set, whereas
                // MoveTo, LineTo and this DrawText get plot pixels as they are.
                if (dc->m_bScale)
                    dc->ScaleXY(&x, &y);
                dc->TextOut(x, y, text);
            }
            if (!marker.label.IsEmpty())
            {
                // A strip one text line high, resting on the marker line, with the label at its
                // right end; the value is written from the left end.
                CRect r = Normalized(CRect(P.left, pt.y - wh.cy, P.right, pt.y));
                dc->DrawText(marker.label, &r, DT_RIGHT | DT_SINGLELINE);
            }
            continue;
        }
        if (pt.x < P.left || pt.x > P.right)
            continue;
        dc->MoveTo(pt.x, P.bottom);
        dc->LineTo(pt.x, P.top);
        if (marker.showValue)
        {
            int x = pt.x;
            int y = P.bottom;
            if (dc->m_bScale)
                dc->ScaleXY(&x, &y);
            dc->TextOut(x, y, text);
        }
        if (!marker.label.IsEmpty())
        {
            CRect r = Normalized(CRect(pt.x, P.top + wh.cy, pt.x + wh.cx, P.bottom));
            if (dc->m_bScale)
                dc->ScaleRect(&r);
            dc->TextOut(r.left - wh.cy, r.top + wh.cx, marker.label);
        }
    }
    dc->SetBkMode(oldMode);
}

// Lays out one square per visible curve of this axis: three to a row on a y axis, two to a column
// on an x axis. It returns the height or width used. With size 10, four curves on a y axis take 20
// pixels, and three on an x axis take 30.
int CXGraphAxis::DrawCurveMarkers(CDCEx* dc, BOOL draw)
{
    if (!m_bShowCurveMarkers || !m_pGraph)
        return 0;
    const int S = m_nCurveMarkerSize;
    const int self = IndexInGraph();
    const CRect P = PlotRect();
    int drawn = 0;
    // An x axis starts one square in, because x below is the square's left edge, measured back
    // from the plot's right side. It therefore returns one square's width even with no curves,
    // while a y axis returns 0.
    int c = IsY() ? 0 : S;
    int r = 0;
    for (int i = 0; i < m_pGraph->GetCurveCount(); ++i)
    {
        CXGraphDataSerie* curve = m_pGraph->GetCurve(i);
        if (!curve || !curve->GetVisible())
            continue;
        if ((IsY() ? curve->GetYAxis() : curve->GetXAxis()) != self)
            continue;
        int x = 0;
        int y = 0;
        if (IsY())
        {
            // Placement 1 stacks the squares to the right of the axis, the others to the left.
            x = m_nPlacement != 1 ? m_nOriginX - S / 2 - c : m_nOriginX - S / 2 + c;
            y = m_rcBounds.top + r;
        }
        else
        {
            x = P.right - c;
            y = m_nOriginY - S / 2 + r;
        }
        if (draw)
        {
            // Marker type 0 goes by the curve's index, other types by its own marker number. Only
            // type 1 is drawn as a symbol; the rest become numbered boxes.
            const int index = curve->GetMarkerType() != 0 ? curve->GetMarker() : curve->GetIndex();
            DrawCurveMarker(dc, x, y, index, S, curve->GetColor(), curve->GetMarkerType() == 1);
        }
        ++drawn;
        if (IsY())
        {
            if (drawn % 3 == 0)
            {
                r += S;
                c = 0;
            }
            else
                c += S;
        }
        else
        {
            if (drawn % 2 == 0)
            {
                c += S;
                r = 0;
            }
            else
                r += S;
        }
    }
    if (IsY())
    {
        // A full row was added to r inside the loop, so only a partly filled last one is added
        // here. The x axis does the same with its columns.
        if (drawn % 3 != 0)
            r += S;
        return r;
    }
    if (drawn % 2 != 0)
        c += S;
    return c;
}

// Draws either a symbol or a filled box with a number; x and y are the box's top left corner.
void CXGraphAxis::DrawCurveMarker(CDCEx* dc, int x, int y, int index, int size, COLORREF colour, BOOL symbol)
{
    if (symbol)
    {
        // A symbol the table does not have draws nothing rather than calling through a stray slot.
        MarkerFunc shape = m_pGraph
                               ? m_pGraph->GetMarker(index)
                               : (index >= 0 && index < kMarkerShapeCount ? kMarkerShapes[index] : nullptr);
        if (shape)
            shape(x, y, size, colour, 0, dc);
        return;
    }
    dc->FillSolidRect(CRect(x, y, x + size, y + size), dc->m_bMonochrome ? RGB(0, 0, 0) : colour);
    COLORREF textColour = RGB(255, 255, 255);
    if (!dc->m_bMonochrome)
    {
        // Brightness is the largest of red, green and half of blue, as blue looks darker. Pure
        // blue gives 127 and white digits; yellow gives 255 and black ones.
        int m = std::max(GetRValue(colour), GetGValue(colour));
        if (m <= GetBValue(colour) / 2)
            m = GetBValue(colour) / 2;
        textColour = m > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    }
    CString text;
    // Indexes count from 0 but the boxes count from 1, so the curve with index 0 shows 1.
    text.Format("%d", index + 1);
    // The font height follows the box size, so the digits grow with the marker.
    CQuickFont font("Arial", size, 100);
    CFontSelector selector(&font, dc, true);
    const COLORREF oldColour = dc->SetTextColor(textColour);
    // The digits go over the box's colour, not over a patch of the text background.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect r(x, y, x + size, y + size);
    dc->DrawText(text, &r, DT_CENTER);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}
