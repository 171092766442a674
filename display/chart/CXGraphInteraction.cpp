/*
 * Turns mouse, wheel and key input into changes of the chart. The mode methods set m_opOperation;
 * a left press then records its point, the moves update the drag or the cursor, and the release
 * commits the result according to the mode. Most steps share state instead of passing it: HitTest
 * and DrawCursor read m_MousePoint, DoZoom reads m_clZoomRect, and DrawMeasure reads the two curve
 * ends in m_MeasureDef, so these must be set before the call. Axis ranges change in DoZoom, PanBy
 * and ShiftAxes, or fall back through ResetRange, and a repaint shows the outcome.
 */
#include "CXGraph.h"

#include "ChartFont.h"
#include "ChartRect.h"
#include "ChartShapes.h"
#include "platform/COleDateTime.h"
#include "platform/CWndClass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The axis marker lines being dragged, shared by every chart as the hit test keeps them.
int g_nDraggedYMarker = -1;
// Holds the marker's index within its axis, or -1 while no line is being dragged.
int g_nDraggedXMarker = -1;
// The curve and point caught in HitTest, or -1. They are kept while the left button is down, so a
// drag goes on editing the same point after the mouse has left the curve.
int g_nPickedCurve = -1;
int g_nPickedPoint = -1;
// Global because its address travels with WM_XGRAPH_POINT_PICKED; dNewY is read back after the
// notification, so a receiver can alter the value that gets stored.
PointPicked g_PointPicked;

// printf of a format the user may have typed, with a leading int and a trailing text.
CString FormatLine(const char* head, int n, const CString& valueFormat, double v, const CString& title)
{
    // head must hold exactly one int conversion: "Y[%02d] : " with 1 gives "Y[01] : ". A longer
    // result is cut to 31 characters.
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, head, n);
    return CString(prefix) + FormatDoubleSafely(valueFormat, v) + " " + title;
}

// Works on its own copy, so the axis keeps its format. Each break character becomes one space, so
// a "\r\n" pair leaves two.
CString WithoutLineBreaks(CString s)
{
    s.Replace("\r", " ");
    s.Replace("\n", " ");
    return s;
}

// On a date axis v is a COleDateTime day number and the display format is a date pattern;
// otherwise the same format string is a printf pattern for a double. oneLine flattens the pattern
// first, for read-outs that give each value a single line.
CString FormatAxisValue(const CXGraphAxis& axis, double v, bool oneLine)
{
    if (axis.GetDateTime())
    {
        const CString f = oneLine ? WithoutLineBreaks(axis.GetDisplayFmt()) : axis.GetDisplayFmt();
        return COleDateTime(v).Format(f.GetString());
    }
    return FormatDoubleSafely(oneLine ? WithoutLineBreaks(axis.GetDisplayFmt()) : axis.GetDisplayFmt(), v);
}
} // namespace

// ---- modes ----

void CXGraph::CancelMode()
{
    // Ends the mode only: axis ranges reached by zooming or panning stay as they are.
    m_opOperation = none;
    m_CursorLabel.SetVisible(false);
    InvalidateChart(true);
}

// The old rectangle is emptied because DoZoom acts on whatever m_clZoomRect holds at the release;
// a click without a drag then finds an empty one and zooms nothing.
void CXGraph::ZoomMode()
{
    m_CursorLabel.SetVisible(false);
    m_clZoomRect = CRect();
    m_opOperation = zoom;
    InvalidateChart(true);
}

// Scaling itself, an axis would work out its range anew when painted and so undo the pan; that is
// why automatic scaling goes off here for x and y alike.
void CXGraph::PanMode()
{
    m_CursorLabel.SetVisible(false);
    m_opOperation = pan;
    for (auto& a : m_YAxis)
        a.SetAutoScale(false);
    for (auto& a : m_XAxis)
        a.SetAutoScale(false);
    InvalidateChart(true);
}

// PanMode comes first for its side effects, fixed axis ranges and a repaint; it also sets the mode
// to pan, so cursor has to be assigned after it.
void CXGraph::CursorMode()
{
    PanMode();
    m_nCursorCurve = m_nForcedSnapCurve;
    // The point (-1, -1) stands for "no cross on the screen", so DrawCursor has nothing to erase
    // the first time.
    m_OldCursorPoint = CPoint{-1, -1};
    m_opOperation = cursor;
    // Bits of m_nCursorFlags: 1 draws the horizontal line, 2 the vertical one, 4 the read-out. The
    // read-out starts in the plot's upper left corner.
    if (m_nCursorFlags & 4)
        m_CursorLabel.SetRect(CRect(m_clInnerRect.left + 1, m_clInnerRect.top, m_clInnerRect.left + 150,
                                    m_clInnerRect.top + 50));
}

void CXGraph::MeasureMode()
{
    m_opOperation = measure;
    m_clCurrentMeasure = CRect();
    InvalidateChart(true);
}

void CXGraph::PickMode()
{
    m_opOperation = pick;
    InvalidateChart(true);
}

void CXGraph::ResetZoom()
{
    m_CursorLabel.SetVisible(false);
    // The default range ends each axis's zoom: an axis that scaled itself before does so again.
    for (auto& a : m_YAxis)
        a.ResetRange();
    for (auto& a : m_XAxis)
        a.ResetRange();
    InvalidateChart(true);
}

// Commits the dragged rectangle to the axes. It expects m_clZoomRect in the form DraggedZoomRect
// gives it, left before right and top before bottom.
void CXGraph::DoZoom()
{
    const CRect& z = m_clZoomRect;
    // Less than 15 pixels either way counts as a click. A drag wholly outside the plot also ends
    // here, as clamping leaves it a negative width or height.
    if (z.Width() < 15 || z.Height() < 15)
        return;
    const CRect& p = m_clInnerRect;
    // An axis spreads its range over its own line, which stops short of the plot's edge by the
    // room of its arrow and title; the rectangle is clamped to that line, not to the plot, or
    // a zoom reaching into that room would widen the axis. A rectangle wholly beside an axis's
    // line leaves that axis as it is. Every axis records each zoom, so Undo steps them together.
    // A zoomed axis shows the rectangle: scaling itself, it would round it outward at every paint.
    const auto zoomAxis = [](CXGraphAxis& a, int lowPixel, int highPixel, bool onLine)
    {
        // Pushed before anything changes, and also for an axis the rectangle misses, so the
        // histories of the axes stay equally long.
        a.m_ZoomHistory.push_back({a.m_dMin, a.m_dMax, a.GetAutoScale(), a.m_bUserRange});
        if (!onLine)
            return;
        // Both ends are converted before the range is replaced, because the conversion depends on
        // the range in force.
        const double low = a.PixelToValue(lowPixel);
        const double high = a.PixelToValue(highPixel);
        if (high - low != 0.0)
        {
            a.SetCurrentRange(low, high);
            a.CalcStep();
            a.SetAutoScale(false);
            a.m_bUserRange = true;
        }
    };
    for (auto& a : m_YAxis)
    {
        // Pixel y grows downward, so the bottom is the low end. With the plot's bottom at 400 and
        // an axis 300 long, the line covers 100 to 400: a rectangle from 60 to 250 is cut to 100
        // to 250, while one from 40 to 90 gives top 100 and bottom 90 and leaves the axis alone.
        const int bottom = std::min(z.bottom, p.bottom);
        const int top = std::max(z.top, p.bottom - a.m_nLength);
        zoomAxis(a, bottom, top, top < bottom);
    }
    for (auto& a : m_XAxis)
    {
        const int left = std::max(z.left, p.left);
        const int right = std::min(z.right, p.left + a.m_nLength);
        zoomAxis(a, left, right, left < right);
    }
    Notify(WM_XGRAPH_ZOOM_CHANGED, 0);
    // z refers to this member, so it may be emptied only after the last axis has used it.
    m_clZoomRect = CRect();
}

// Shifts each range so that the value that lay under m_OldPoint comes to lie under (x, y). With 40
// under the old point and 45 under the new, d is 5 and a range of 0 to 100 becomes -5 to 95; its
// width stays the same.
void CXGraph::PanBy(int x, int y)
{
    for (auto& a : m_YAxis)
    {
        const double d = a.PixelToValue(y) - a.PixelToValue(m_OldPoint.y);
        a.SetCurrentRange(a.m_dMin - d, a.m_dMax - d);
        a.m_bUserRange = true;
    }
    for (auto& a : m_XAxis)
    {
        const double d = a.PixelToValue(x) - a.PixelToValue(m_OldPoint.x);
        a.SetCurrentRange(a.m_dMin - d, a.m_dMax - d);
        a.m_bUserRange = true;
    }
    // The next move is measured from here; otherwise each move would add the whole drag again.
    m_OldPoint = CPoint{x, y};
    InvalidateChart(true);
}

// ---- hit test ----

BOOL CXGraph::HitTest(bool doubleClick, bool testOnly)
{
    // With testOnly the run asks whether something lies under m_MousePoint and returns TRUE at the
    // first find, leaving selections alone. A full run selects, starts editing or sizing, and
    // notifies; it works through these effects and returns FALSE even after a hit. Marker lines
    // are the exception: with the left button held, they are dragged in a testOnly run too, since
    // that is what mouse moves use.
    if (!m_bInteraction)
        return FALSE;
    const CPoint m = m_MousePoint;
    const CRect& plot = m_clInnerRect;
    bool hit = false;

    // Axis marker lines and the axes themselves; kind 0 is y, kind 1 is x.
    for (int kind = 0; kind < 2; ++kind)
    {
        std::vector<CXGraphAxis>& axes = kind == 0 ? m_YAxis : m_XAxis;
        int& dragged = kind == 0 ? g_nDraggedYMarker : g_nDraggedXMarker;
        for (int i = 0; i < static_cast<int>(axes.size()); ++i)
        {
            CXGraphAxis& axis = axes[i];
            if (m_opOperation == none)
            {
                for (int j = 0; j < axis.GetAxisMarkerCount(); ++j)
                {
                    // The value fills both the x and the y slot, so the same call serves either
                    // kind of axis.
                    const double v[2] = {axis.GetAxisMarker(j)->value, axis.GetAxisMarker(j)->value};
                    CPoint at;
                    axis.ValueToPoint(&at, v);
                    // The line can be caught 10 pixels to either side, over the whole plot: a y
                    // marker at pixel 200 answers from 190 to 210.
                    const CRect band = kind == 0 ? CRect(plot.left, at.y - 10, plot.right, at.y + 10)
                                                 : CRect(at.x - 10, plot.top, at.x + 10, plot.bottom);
                    const bool inBand = dragged == -1 && RectContains(band, m);
                    if (testOnly && dragged == -1 && !m_bLButtonDown)
                    {
                        if (inBand)
                            return TRUE;
                        continue;
                    }
                    if (m_bRButtonDown && inBand)
                    {
                        axis.DeleteAxisMarker(j);
                        InvalidateChart(true);
                        // The loop must not go on with j after the deletion, as the markers behind
                        // it have moved down by one.
                        break;
                    }
                    // inBand is true only while no line is held, so a drag passing over another
                    // line does not switch to it.
                    if (m_bLButtonDown && inBand)
                        dragged = j;
                    if (!m_bLButtonDown)
                        dragged = -1;
                    // The band is not asked again once a line is held, so a fast mouse cannot lose
                    // it. The index is checked against this axis's own count before use.
                    if (dragged != -1 && m_bLButtonDown && dragged < axis.GetAxisMarkerCount())
                    {
                        axis.m_AxisMarkers[dragged].value = axis.PixelToValue(kind == 0 ? m.y : m.x);
                        InvalidateChart(false);
                        break;
                    }
                }
            }
            const bool inAxis = RectContains(axis.m_rect, m);
            if (!testOnly)
            {
                // A click beside the axis selected by the click before adds a line there.
                if (m_opOperation == none && axis.m_bSelected && !inAxis)
                    axis.SetAxisMarker(axis.GetAxisMarkerCount(), axis.PixelToValue(kind == 0 ? m.y : m.x), 0,
                                       0);
                // Set only after the test above, which needs the selection left by the previous
                // full run.
                axis.m_bSelected = inAxis;
                // Where an x axis's rectangle overlaps a y axis's, the y axis takes the click: it
                // comes first and sets hit, which silences the x axis.
                if (inAxis && (kind == 0 || !hit))
                {
                    Notify(kind == 0 ? (doubleClick ? WM_XGRAPH_YAXIS_DBLCLK : WM_XGRAPH_YAXIS_CLICK)
                                     : (doubleClick ? WM_XGRAPH_XAXIS_DBLCLK : WM_XGRAPH_XAXIS_CLICK),
                           static_cast<WPARAM>(i));
                }
                hit = hit || inAxis;
            }
            else if (inAxis)
                return TRUE;
        }
    }

    // Objects.
    bool curvesAllowed = true;
    // A double click opens an object for editing and a single click starts sizing it, provided no
    // other tracker is active. Either one also bars the curves, so a curve beneath the object does
    // not react. Objects away from the mouse leave both states.
    for (CXGraphObject* o : m_Objects)
    {
        const bool inside = o->GetVisible() && RectContains(o->m_rect, m);
        if (testOnly)
        {
            if (inside)
                return TRUE;
            continue;
        }
        o->m_bSelected = inside;
        if (o->m_bSelected && doubleClick)
        {
            hit = true;
            curvesAllowed = false;
            o->BeginEdit();
        }
        else if (o->m_bSelected && !o->m_bEditing && !m_pTracker)
        {
            hit = true;
            o->BeginSize();
            m_pTracker = &o->m_Tracker;
            curvesAllowed = false;
        }
        if (!o->m_bSelected && o->m_bEditing)
            o->EndEdit();
        if (!o->m_bSelected && o->m_bSizing)
        {
            // m_pTracker points into the object, so it is dropped when that object stops being
            // sized; otherwise no other object could begin.
            if (m_pTracker == &o->m_Tracker)
                m_pTracker = nullptr;
            o->EndSize();
        }
    }

    // Curves.
    if (!testOnly)
    {
        // A full run with the button up also forgets the picked point, so the next press can pick
        // afresh.
        m_nSelectedSerie = -1;
        if (!m_bLButtonDown)
            g_nPickedCurve = g_nPickedPoint = -1;
    }
    for (int i = 0; i < GetCurveCount(); ++i)
    {
        CXGraphDataSerie& c = m_Data[i];
        if (!c.GetVisible())
            continue;
        if (!testOnly)
            c.m_bSelected = false;
        if (curvesAllowed && CurveAxesValid(i))
        {
            const bool onCurve = c.FindSegment(
                [&](const CurveSegment& s)
                {
                    // The box keeps the hit near the piece between the two ends, because
                    // HitTestSegment measures against the line through them. Widening by 2 gives
                    // flat segments some height: one from (10, 50) to (90, 50) has the box 8 to 92
                    // by 48 to 52.
                    const CRect box = RectInflated(RectNormalized(CRect(s.x1, s.y1, s.x2, s.y2)), 2, 2);
                    return RectContains(box, m) && c.HitTestSegment(s.x1, s.y1, s.x2, s.y2, m.x, m.y, 8);
                });
            if (onCurve && testOnly)
            {
                Notify(WM_XGRAPH_CURVE_SELECTED, static_cast<WPARAM>(i));
                return TRUE;
            }
            // Curves are tried in index order and the first one hit takes the click; hit then
            // keeps later ones from being selected.
            if (onCurve && !hit)
            {
                Notify(doubleClick ? WM_XGRAPH_CURVE_DBLCLK : WM_XGRAPH_CURVE_CLICK, static_cast<WPARAM>(i));
                m_nSelectedSerie = i;
                // A point already held is kept, even when the drag crosses another curve.
                if (g_nPickedPoint == -1)
                {
                    g_nPickedCurve = i;
                    g_nPickedPoint =
                        NearestPoint(i, m_XAxis[c.GetXAxis()].PixelToValue(m.x - c.GetMarkerSize() / 2));
                }
                c.m_bSelected = true;
                hit = true;
            }
        }
        Notify(WM_XGRAPH_CURVE_SELECTED, static_cast<WPARAM>(-1));
    }

    m_bEditValue = false;
    if (m_opOperation == pick && m_bLButtonDown && g_nPickedPoint != -1 && CurveAxesValid(g_nPickedCurve))
    {
        CXGraphDataSerie& c = m_Data[g_nPickedCurve];
        // The points may have been replaced since the pick, so the index is checked again before
        // it is used.
        if (g_nPickedPoint < c.GetCount() && c.m_pData)
        {
            g_PointPicked.nCurve = g_nPickedCurve;
            g_PointPicked.nPoint = g_nPickedPoint;
            // Read from the points as they are now, so during a drag this is the y set by the
            // previous move and not the one the drag began with.
            g_PointPicked.dOldY = c.GetY(g_nPickedPoint);
            g_PointPicked.dNewY = m_YAxis[c.GetYAxis()].PixelToValue(m.y);
            Notify(WM_XGRAPH_POINT_PICKED, reinterpret_cast<WPARAM>(&g_PointPicked));
            // Written after the notification, so during it the points still hold the old y. The
            // array is often the caller's own, whose data then changes as well.
            c.m_pData[g_nPickedPoint].fYVal = g_PointPicked.dNewY;
            m_fCurrentEditValue = g_PointPicked.dNewY;
            m_bEditValue = true;
            InvalidateChart(true);
        }
    }

    if (!hit)
    {
        for (size_t e = 0; e < m_SelectByMarker.size(); ++e)
        {
            const int curve = m_SelectByMarker[e].curve;
            const bool in = RectContains(m_SelectByMarker[e].rect, m);
            if (in && testOnly)
                return TRUE;
            if (!testOnly && curve < GetCurveCount())
                m_Data[curve].m_bSelected = in;
            // Stopping at the first rectangle under the mouse keeps a later entry for the same
            // curve from clearing the selection just made.
            if (in)
                break;
        }
    }
    if (!hit && doubleClick && m_bInteraction)
        Notify(WM_XGRAPH_SELECTION_NONE, 0);
    return FALSE;
}

// Moves the point vertically onto the curve nearest in pixels and notes that curve and its data
// point as one end of the measure. With curves at pixel y 120 and 180 and the mouse at 140, the
// distances are 20 and 40, so y becomes 120. On a tie the lower index wins; with no usable curve
// the point stays put.
void CXGraph::SnapToCurve(CPoint* point)
{
    int best = 10000000;
    int y = point->y;
    // Tells which end is being set: a point equal to m_MouseDownPoint is the first end, any other
    // the second. OnLButtonDown therefore stores the raw point before it calls here.
    const bool first = *point == m_MouseDownPoint;
    for (int i = 0; i < GetCurveCount(); ++i)
    {
        if (!CurveAxesValid(i))
            continue;
        CXGraphDataSerie& c = m_Data[i];
        const double x = m_XAxis[c.GetXAxis()].PixelToValue(point->x);
        const int k = NearestPoint(i, x);
        const double v[2] = {c.GetX(k), c.GetY(k)};
        CPoint py;
        m_YAxis[c.GetYAxis()].ValueToPoint(&py, v);
        const int d = std::abs(point->y - py.y);
        if (d < best)
        {
            best = d;
            y = py.y;
            if (first)
            {
                m_MeasureDef.nCurve1 = i;
                m_MeasureDef.nIndex1 = k;
                m_nCursorCurve = i;
            }
            else
            {
                m_MeasureDef.nCurve2 = i;
                m_MeasureDef.nIndex2 = k;
                m_nCursorCurve2 = i;
            }
        }
    }
    point->y = y;
}

void CXGraph::AddNotation(int curve, int point)
{
    if (!CurveAxesValid(curve))
        return;
    CXGraphDataSerie& c = m_Data[curve];
    const CXGraphAxis& xa = m_XAxis[c.GetXAxis()];
    const CXGraphAxis& ya = m_YAxis[c.GetYAxis()];
    const double x = c.GetX(point);
    const double y = c.GetY(point);
    char head[32];
    // Points are numbered from 1 for the reader: index 4 shows as "[5] : ".
    std::snprintf(head, sizeof head, "[%d] : ", point + 1);
    const CString text = CString(head) + FormatAxisValue(xa, x, false) + xa.GetLabel() + "," +
                         FormatAxisValue(ya, y, false) + ya.GetLabel();
    auto* n = new CXGraphDataNotation(x, y, curve, point, text);
    n->SetGraph(this);
    // The list takes over the new object; DeleteSelectedObject removes it from there and passes it
    // to DeleteObject.
    m_Objects.push_back(n);
    InvalidateChart(true);
}

// ---- drawing steps ----

CRect CXGraph::DraggedZoomRect() const
{
    // Normalizing comes before clamping, so a drag may run in any direction: pressed at (300, 200)
    // with the mouse at (120, 80), it gives 120, 80, 300, 200, and a plot starting at x 150 then
    // moves the left side to 150.
    const CRect& p = m_clInnerRect;
    const CRect r =
        RectNormalized(CRect(m_MouseDownPoint.x, m_MouseDownPoint.y, m_MousePoint.x, m_MousePoint.y));
    return CRect(std::max(r.left, p.left), std::max(r.top, p.top), std::min(r.right, p.right),
                 std::min(r.bottom, p.bottom));
}

void CXGraph::DrawZoomRect(CDCEx* dc)
{
    const CRect r = DraggedZoomRect();
    if (!m_bDoubleBuffer)
    {
        // DrawFocusRect inverts pixels, so drawing the previous rectangle a second time wipes it
        // from the window before the new one is drawn.
        if (!m_clZoomRect.IsRectEmpty())
            dc->DrawFocusRect(m_clZoomRect);
        m_clZoomRect = r;
    }
    else
    {
        m_clZoomRect = r;
        CBrush brush(RGB(150, 150, 255));
        const int oldRop = dc->SetROP2(R2_NOTXORPEN);
        const COLORREF oldBk = dc->SetBkColor(m_crInnerColor);
        dc->FillRect(r, &brush);
        dc->SetBkColor(oldBk);
        dc->SetROP2(oldRop);
    }
    dc->DrawFocusRect(r);
}

// Draws by R2_NOTXORPEN, under which a second identical cross restores the pixels; each move thus
// erases the old cross and draws the new one without a repaint. It also settles the snapped curve,
// m_fCursorX and m_fCursorY, which the read-out and the click that adds a notation use later.
void CXGraph::DrawCursor(CDCEx* dc)
{
    CPenSelector pen(RGB(0, 0, 0), 1, dc);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    m_nCursorCurve = -1;
    // Returns the pixel y of the curve's point nearest the mouse in x and leaves that reading in
    // m_fCursorX and m_fCursorY. After a search without success they belong to the last curve
    // tried; m_nCursorCurve is then -1 and tells readers to ignore them.
    auto valueAt = [&](int i, int* k)
    {
        CXGraphDataSerie& c = m_Data[i];
        m_fCursorX = m_XAxis[c.GetXAxis()].PixelToValue(m_MousePoint.x);
        *k = NearestPoint(i, m_fCursorX);
        m_fCursorY = c.GetY(*k);
        const double v[2] = {c.GetX(*k), c.GetY(*k)};
        CPoint py;
        m_YAxis[c.GetYAxis()].ValueToPoint(&py, v);
        return py.y;
    };
    int k = 0;
    // A forced curve holds the cursor at any distance; the snap range applies only to the search
    // below.
    if (m_nForcedSnapCurve >= 0)
    {
        if (CurveAxesValid(m_nForcedSnapCurve))
        {
            m_nCursorCurve = m_nForcedSnapCurve;
            m_MousePoint.y = valueAt(m_nForcedSnapCurve, &k);
        }
    }
    else if (m_bSnapCursor)
    {
        for (int i = 0; i < GetCurveCount(); ++i)
        {
            if (!CurveAxesValid(i))
                continue;
            const int py = valueAt(i, &k);
            // The first curve in range wins, not the nearest. With a range of 10, a curve 9 pixels
            // away is taken and one 10 away is not.
            if (std::abs(m_MousePoint.y - py) < m_nSnapRange)
            {
                m_nCursorCurve = i;
                m_MousePoint.y = py;
                break;
            }
        }
    }
    const CRect& p = m_clInnerRect;
    auto cross = [&](CPoint at)
    {
        if (m_nCursorFlags & 2)
        {
            dc->MoveTo(at.x, p.top);
            dc->LineTo(at.x, p.bottom);
        }
        if (m_nCursorFlags & 1)
        {
            dc->MoveTo(p.left, at.y);
            dc->LineTo(p.right, at.y);
        }
        const int d = m_nSnapRange;
        // A snap range of 10 around x 100 gives a square from 95 to 106.
        const CRect sq(at.x - d / 2, at.y - d / 2, at.x + 1 + d / 2, at.y + 1 + d / 2);
        dc->MoveTo(sq.left, sq.top);
        dc->LineTo(sq.right, sq.top);
        dc->LineTo(sq.right, sq.bottom);
        dc->LineTo(sq.left, sq.bottom);
        dc->LineTo(sq.left, sq.top);
    };
    if (!(m_OldCursorPoint == CPoint{-1, -1}))
        cross(m_OldCursorPoint);
    cross(m_MousePoint);
    m_OldCursorPoint = m_MousePoint;
    dc->SetROP2(oldRop);
    if (m_nCursorFlags & 4)
        DrawCursorLabel(dc);
}

namespace
{
// An axis label may put its unit on a line of its own; in the read-out it stays on the value's line.
CString OneLine(CString label)
{
    // The pair has to go first: replacing "\n" alone beforehand would leave a stray "\r" in the
    // line.
    label.Replace("\r\n", " ");
    label.Replace("\n", " ");
    return label;
}
} // namespace

// Builds one line for each x axis, one for each y axis, and one for the snapped curve if there is
// one. DrawCursor calls it after snapping, so the y values are those of the snapped position.
void CXGraph::DrawCursorLabel(CDCEx* dc)
{
    m_CursorLabel.SetVisible(true);
    CString text;
    for (int i = 0; i < GetXAxisCount(); ++i)
    {
        CXGraphAxis& a = m_XAxis[i];
        const double v = a.PixelToValue(m_MousePoint.x);
        char head[32];
        std::snprintf(head, sizeof head, "X[%02d] : ", i + 1);
        text += " " + CString(head) + FormatAxisValue(a, v, true) + " " + OneLine(a.GetLabel()) + "\r\n";
    }
    for (int i = 0; i < GetYAxisCount(); ++i)
    {
        CXGraphAxis& a = m_YAxis[i];
        text += " " +
                FormatLine("Y[%02d] : ", i + 1, a.GetDisplayFmt(), a.PixelToValue(m_MousePoint.y),
                           OneLine(a.GetLabel())) +
                "\r\n";
    }
    if (m_nCursorCurve >= 0 && CurveAxesValid(m_nCursorCurve))
    {
        const CXGraphDataSerie& c = m_Data[m_nCursorCurve];
        const CXGraphAxis& xa = m_XAxis[c.GetXAxis()];
        const CXGraphAxis& ya = m_YAxis[c.GetYAxis()];
        char head[32];
        std::snprintf(head, sizeof head, "[%02d] : ", m_nCursorCurve + 1);
        // The x shown is the mouse's own position on the axis, while the y is that of the nearest
        // data point.
        text += " " + c.GetLabel() + head + FormatAxisValue(xa, m_fCursorX, true) + ", " +
                FormatDoubleSafely(ya.GetDisplayFmt(), m_fCursorY) + "\r\n";
    }
    m_CursorLabel.SetText(text);
    // Between paints the label is drawn here; a paint draws it with the other objects.
    if (m_bTmpDC)
        m_CursorLabel.Draw(dc);
}

// Finished measures are stored as curve and point indices, and their pixels are worked out anew
// for each drawing, so they follow zooming and panning.
void CXGraph::DrawMeasures(CDCEx* dc)
{
    for (const MeasureDef& m : m_Measures)
    {
        if (!CurveAxesValid(m.nCurve1) || !CurveAxesValid(m.nCurve2))
            continue;
        const CXGraphDataSerie& c1 = m_Data[m.nCurve1];
        const CXGraphDataSerie& c2 = m_Data[m.nCurve2];
        CPoint a, b;
        CurveValueToPixel(this, m.nCurve1, c1.GetX(m.nIndex1), c1.GetY(m.nIndex1), &a);
        CurveValueToPixel(this, m.nCurve2, c2.GetX(m.nIndex2), c2.GetY(m.nIndex2), &b);
        // DrawMeasure takes its curves from m_MeasureDef, not from its arguments, so the stored
        // measure has to be copied there first.
        m_MeasureDef = m;
        DrawMeasure(dc, CRect(a.x, a.y, b.x, b.y));
    }
}

void CXGraph::DrawMeasure(CDCEx* dc, CRect r)
{
    const CRect& p = m_clInnerRect;
    // A null rectangle in measure mode means the drag in progress. It is not normalized: left and
    // top stay the first end and right and bottom the second, so width and height can be negative,
    // hence the std::abs calls below.
    if (r.IsRectNull() && m_opOperation == measure)
    {
        r = CRect(std::max(m_MouseDownPoint.x, p.left), std::max(m_MouseDownPoint.y, p.top),
                  std::min(m_MousePoint.x, p.right), std::min(m_MousePoint.y, p.bottom));
        m_clCurrentMeasure = r;
    }
    if (!CurveAxesValid(m_MeasureDef.nCurve1) || !CurveAxesValid(m_MeasureDef.nCurve2))
        return;
    CQuickFont font("Arial", -11, FW_BOLD);
    CFontSelector sel(&font, dc, true);
    const COLORREF oldBk = dc->SetBkColor(m_crInnerColor);
    {
        CPenSelector guide(RGB(200, 200, 200), 1, dc, PS_DOT);
        dc->MoveTo(p.left, r.top);
        dc->LineTo(p.right, r.top);
        dc->MoveTo(r.right, p.top);
        dc->LineTo(r.right, p.bottom);
    }
    {
        CPenSelector leg(RGB(255, 0, 0), 1, dc, PS_DOT);
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.top);
        dc->LineTo(r.right, r.bottom);
    }
    const COLORREF red = RGB(255, 0, 0);
    // A leg of 6 pixels or less has no room for the 6 pixel arrowhead along it, so a triangle of
    // another direction is set beside it.
    if (std::abs(r.Width()) > 6)
        MarkerTriangleLeft(r.left, r.top - 3, 6, red, 0, dc);
    else
        MarkerTriangleUp(r.right - 3, r.top + 3, 6, red, 0, dc);
    if (std::abs(r.Height()) > 6)
        MarkerTriangleDown(r.right - 3, r.bottom - 6, 6, red, 0, dc);
    else
        MarkerTriangleRight(r.right - 6, r.bottom - 6, 6, red, 0, dc);

    const CXGraphDataSerie& c1 = m_Data[m_MeasureDef.nCurve1];
    const CXGraphDataSerie& c2 = m_Data[m_MeasureDef.nCurve2];
    CXGraphAxis& x1 = m_XAxis[c1.GetXAxis()];
    CXGraphAxis& x2 = m_XAxis[c2.GetXAxis()];
    CXGraphAxis& y1 = m_YAxis[c1.GetYAxis()];
    const double left = x1.PixelToValue(r.left);
    const double right = x2.PixelToValue(r.right);
    // This difference keeps its sign and comes from the pixel positions: from 10 back to 4 gives
    // -6. The y difference below comes from the nearest data points and is shown without a sign,
    // so 3 to 8 and 8 to 3 both give 5.
    const CString dx = FormatAxisValue(x1, right - left, false);
    const int k1 = NearestPoint(m_MeasureDef.nCurve1, left);
    const int k2 = NearestPoint(m_MeasureDef.nCurve2, right);
    const CString dy =
        FormatDoubleSafely(y1.GetDisplayFmt(), std::fabs(c2.GetY(k2) - c1.GetY(k1))) + " " + y1.GetLabel();
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect tr = r;
    // Each text is left out when its leg is too short for it: the x text needs the width, the y
    // text the height.
    if (dc->GetTextExtent(dx).cx < std::abs(r.Width()))
        dc->DrawText(dx, &tr, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    tr = r;
    if (dc->GetTextExtent(dy).cy < std::abs(r.Height()))
        dc->DrawText(dy, &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBk);
}

// ---- mouse, wheel and keys ----

void CXGraph::OnLButtonDown(UINT flags, CPoint pt)
{
    // The capture brings the moves and the release here even when the mouse leaves the window;
    // OnLButtonUp or Esc gives it back.
    SetFocus();
    SetCapture();
    m_MouseDownPoint = pt;
    if (m_opOperation == measure)
    {
        SnapToCurve(&pt);
        m_MouseDownPoint = pt;
    }
    m_bLButtonDown = true;
    // Of overlapping objects the last in the list is kept. The context menu and the Delete key act
    // on this object later, so it outlives the click.
    m_pCurrentObject = nullptr;
    for (CXGraphObject* o : m_Objects)
        if (RectContains(o->m_rect, pt))
            m_pCurrentObject = o;
    // A press on the handles or inside of a sized object starts dragging its tracker; the
    // mouse handlers move it while the capture lasts.
    m_nTrackHit = CRectTracker::hitNothing;
    for (CXGraphObject* o : m_Objects)
        if (o->m_bSizing && o->m_Tracker.HitTest(pt) != CRectTracker::hitNothing)
        {
            m_pTrackObject = o;
            m_nTrackHit = o->m_Tracker.HitTest(pt);
            m_TrackStart = pt;
            // TrackTo works from this rectangle and the press point throughout the drag.
            m_TrackStartRect = o->m_Tracker.m_rect;
        }
    CWnd::OnLButtonDown(flags, pt);
}

// Applies the whole offset since the press to the starting rectangle, so repeated moves do not add
// up. Pressed at (50, 50) on the top left handle and now at (60, 45), left grows by 10 and top
// falls by 5. Only the tracker moves; the object follows at the release, where a rectangle dragged
// inside out is also normalized.
void CXGraph::TrackTo(CPoint pt)
{
    const int dx = pt.x - m_TrackStart.x;
    const int dy = pt.y - m_TrackStart.y;
    CRect r = m_TrackStartRect;
    switch (m_nTrackHit)
    {
    case CRectTracker::hitMiddle:
        r.OffsetRect(dx, dy);
        break;
    case CRectTracker::hitTopLeft:
        r.left += dx, r.top += dy;
        break;
    case CRectTracker::hitTopRight:
        r.right += dx, r.top += dy;
        break;
    case CRectTracker::hitBottomRight:
        r.right += dx, r.bottom += dy;
        break;
    case CRectTracker::hitBottomLeft:
        r.left += dx, r.bottom += dy;
        break;
    case CRectTracker::hitTop:
        r.top += dy;
        break;
    case CRectTracker::hitRight:
        r.right += dx;
        break;
    case CRectTracker::hitBottom:
        r.bottom += dy;
        break;
    case CRectTracker::hitLeft:
        r.left += dx;
        break;
    default:
        return;
    }
    m_pTrackObject->m_Tracker.m_rect = r;
    InvalidateChart(false);
}

// A tracker drag takes precedence and keeps the mode from seeing the move. Otherwise the point is
// stored first, since the cursor, the hit test and the zoom band all read it from m_MousePoint.
void CXGraph::OnMouseMove(UINT flags, CPoint pt)
{
    // Taken from the message and not from the last press, so a release that never reached the
    // window is noticed at the next move.
    m_bLButtonDown = (flags & MK_LBUTTON) != 0;
    if (m_nTrackHit != CRectTracker::hitNothing && m_bLButtonDown && m_pTrackObject)
    {
        TrackTo(pt);
        return;
    }
    if (m_opOperation == measure && m_bLButtonDown)
        SnapToCurve(&pt);
    m_MousePoint = pt;
    if (m_opOperation == cursor)
    {
        // Tells DrawCursorLabel that no paint is under way, so it must draw the label itself.
        m_bTmpDC = true;
        {
            // The inner block ends the drawing before the flag is reset: dc shares the output of
            // client and, declared after it, is destroyed first.
            CClientDC client(this);
            CDCEx dc;
            dc.ShareOutput(client);
            dc.m_bFactorsKnown = true;
            DrawCursor(&dc);
        }
        m_bTmpDC = false;
        Notify(WM_XGRAPH_CURSOR_MOVED, 0);
    }
    // Picking needs the full run, as that is what moves the held point; other modes only ask
    // whether something is under the mouse, which OnSetCursor uses for the hand.
    m_bObjectSelected = HitTest(false, m_opOperation != pick);
    if (((m_opOperation == pan && m_bLButtonDown) || (m_opOperation == cursor && m_bRButtonDown)) &&
        RectContains(m_clInnerRect, pt))
    {
        // (0, 0) stands for "no previous point": the first move of a pan only records its
        // position, because PanBy needs one to measure from.
        if (m_OldPoint == CPoint{0, 0})
            m_OldPoint = pt;
        else
            PanBy(pt.x, pt.y);
    }
    if ((m_opOperation == zoom || m_opOperation == measure) && m_bLButtonDown)
    {
        if (!m_bDoubleBuffer)
        {
            CClientDC client(this);
            CDCEx dc;
            dc.ShareOutput(client);
            if (m_opOperation == zoom)
                DrawZoomRect(&dc);
            else
                DrawMeasure(&dc, CRect());
        }
        else
        {
            // The band is kept here too: a release may come before the next paint.
            if (m_opOperation == zoom)
                m_clZoomRect = DraggedZoomRect();
            InvalidateChart(false);
        }
    }
    CWnd::OnMouseMove(flags, pt);
}

void CXGraph::OnLButtonUp(UINT flags, CPoint pt)
{
    // Without a press known to the chart there is no drag to finish and no capture to give back.
    if (!m_bLButtonDown)
        return;
    ReleaseCapture();
    m_OldPoint = CPoint{0, 0};
    m_MouseUpPoint = pt;
    // Cleared before the HitTest calls below, which take a raised button as the sign to let go of
    // a dragged marker line and the picked point.
    m_bLButtonDown = false;
    if (m_nTrackHit != CRectTracker::hitNothing && m_pTrackObject)
    {
        // Release commits the drag to the object.
        if (m_pTrackObject->m_bMovable && m_pTrackObject->m_bSizable)
            m_pTrackObject->SetRect(RectNormalized(m_pTrackObject->m_Tracker.m_rect));
        // Puts the tracker back on the object's rectangle, which also undoes the drag for an
        // object that is not both movable and sizable.
        m_pTrackObject->m_Tracker.m_rect = m_pTrackObject->m_rect;
        m_nTrackHit = CRectTracker::hitNothing;
        m_pTrackObject = nullptr;
        InvalidateChart(false);
        // Returning here keeps the end of a tracker drag from also counting as a click in the
        // current mode.
        return;
    }
    switch (m_opOperation)
    {
    case measure:
        // The snap sets the second end in m_MeasureDef, which is then stored as the finished
        // measure.
        SnapToCurve(&pt);
        m_Measures.push_back(m_MeasureDef);
        break;
    case cursor:
        HitTest(false, false);
        // A click with the cursor on a curve leaves a notation at the point found for m_fCursorX;
        // when the last DrawCursor snapped to nothing, none is added.
        if (m_nCursorCurve >= 0 && CurveAxesValid(m_nCursorCurve))
        {
            int k = 0;
            m_XAxis[m_Data[m_nCursorCurve].GetXAxis()].FindPointIndex(&k, m_fCursorX, m_nCursorCurve);
            AddNotation(m_nCursorCurve, k);
        }
        break;
    case zoom:
        // Uses the rectangle left by the last move, not the release point.
        DoZoom();
        break;
    case none:
    case pick:
        HitTest(false, false);
        break;
    default:
        break;
    }
    InvalidateChart(true);
    CWnd::OnLButtonUp(flags, pt);
}

// Windows sends this in place of the second press, so m_bLButtonDown is not set here, and the
// release that follows does nothing unless a move in between has set it.
void CXGraph::OnLButtonDblClk(UINT flags, CPoint pt)
{
    m_MousePoint = pt;
    if (m_opOperation == none)
    {
        // The first click's release may have begun sizing an object; its tracker is dropped
        // because the double click starts editing instead.
        m_pTracker = nullptr;
        HitTest(true, false);
    }
    CWnd::OnLButtonDblClk(flags, pt);
}

void CXGraph::OnRButtonDown(UINT flags, CPoint pt)
{
    m_bRButtonDown = true;
    CWnd::OnRButtonDown(flags, pt);
}

void CXGraph::OnRButtonUp(UINT flags, CPoint pt)
{
    // The button flag is cleared only after HitTest, which deletes a marker line under the mouse
    // while m_bRButtonDown is still set.
    m_MousePoint = pt;
    HitTest(false, false);
    m_bRButtonDown = false;
    if (m_opOperation == cursor)
    {
        // The repaint wipes the cross, so the old position is forgotten; erasing it afterwards
        // would draw a second cross instead.
        m_OldCursorPoint = CPoint{-1, -1};
        InvalidateChart(true);
    }
    // The object comes from the last left press. Its menu replaces the notification, so the owner
    // is told only of right clicks elsewhere.
    if (m_pCurrentObject && RectContains(m_pCurrentObject->m_rect, pt))
    {
        m_pCurrentObject->ShowContextMenu();
        return;
    }
    Notify(WM_XGRAPH_RBUTTONUP, 0);
    CWnd::OnRButtonUp(flags, pt);
}

// The first condition that holds wins, a tracker drag before any mode. In pick mode the vertical
// arrows fit the edit, which changes only y.
BOOL CXGraph::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    UINT shape = 0;
    if (m_pTrackObject && m_nTrackHit != CRectTracker::hitNothing)
        shape = m_nTrackHit == CRectTracker::hitMiddle ? IDC_SIZEALL : IDC_CROSS;
    else if (m_opOperation == pan)
        shape = IDC_SIZEALL;
    else if (m_opOperation == zoom || m_opOperation == cursor)
        shape = IDC_CROSS;
    else if (m_opOperation == none && m_bObjectSelected)
        shape = IDC_HAND;
    else if (m_opOperation == pick && m_nSelectedSerie != -1)
        shape = IDC_SIZENS;
    // TRUE ends the handling, so the default does not replace the shape just set; with no shape
    // chosen or loaded, the base class decides.
    if (shape)
        if (HCURSOR c = LoadCursor(nullptr, shape))
        {
            SetCursor(c);
            return TRUE;
        }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

// Moves each end of the range by a number of tenths of the span. For a range and span of 0 to 100,
// steps 1 and 1 give 10 to 110, while 1 and -1 give 10 to 90. The tenth is taken before the range
// changes, so both ends use the same step.
void CXGraph::ShiftAxes(std::vector<CXGraphAxis>& axes, double lowSteps, double highSteps, bool useSpan)
{
    for (auto& a : axes)
    {
        const double s = (useSpan ? a.m_dSpan : a.m_dMax - a.m_dMin) / 10.0;
        a.SetCurrentRange(a.m_dMin + lowSteps * s, a.m_dMax + highSteps * s);
        a.m_bUserRange = true;
    }
}

// Shift sends the wheel to the y axes. Only the sign of delta counts, so each message moves the
// range by one tenth of its current width, however fast the wheel turns.
BOOL CXGraph::OnMouseWheel(UINT flags, short delta, CPoint)
{
    std::vector<CXGraphAxis>& axes = (flags & MK_SHIFT) ? m_YAxis : m_XAxis;
    for (auto& a : axes)
        a.SetAutoScale(false);
    const double dir = delta < 0 ? -1.0 : 1.0;
    ShiftAxes(axes, dir, dir, false);
    InvalidateChart(true);
    return TRUE;
}

// Acts on the release of a key, so holding one down does not repeat the step. In cursor mode the
// arrows move the cursor by one pixel; otherwise they shift the axes.
void CXGraph::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    const bool cursorMode = m_opOperation == cursor;
    bool handled = true;
    switch (vk)
    {
    case VK_HOME:
        for (auto& a : m_XAxis)
            a.ResetRange();
        for (auto& a : m_YAxis)
            a.ResetRange();
        break;
    case VK_ADD:
        // Pulling both ends inward by a tenth magnifies: 0 to 100 becomes 10 to 90. VK_SUBTRACT
        // pushes them out to -10 to 110.
        ShiftAxes(m_XAxis, 1, -1, true);
        ShiftAxes(m_YAxis, 1, -1, true);
        break;
    case VK_SUBTRACT:
        ShiftAxes(m_XAxis, -1, 1, true);
        ShiftAxes(m_YAxis, -1, 1, true);
        break;
    // Raising the x range slides the picture to the left, the way the key points: 0 to 100 becomes
    // 10 to 110.
    case VK_LEFT:
        if (cursorMode)
            --m_MousePoint.x;
        else
            ShiftAxes(m_XAxis, 1, 1, true);
        break;
    case VK_RIGHT:
        if (cursorMode)
            ++m_MousePoint.x;
        else
            ShiftAxes(m_XAxis, -1, -1, true);
        break;
    case VK_UP:
        if (cursorMode)
            --m_MousePoint.y;
        else
            ShiftAxes(m_YAxis, -1, -1, true);
        break;
    case VK_DOWN:
        if (cursorMode)
            ++m_MousePoint.y;
        else
            ShiftAxes(m_YAxis, 1, 1, true);
        break;
    default:
        handled = false;
        break;
    }
    if (handled)
        InvalidateChart(true);
    CWnd::OnKeyUp(vk, repeat, flags);
}

// Deletes the object of the last left press if it is still being sized, and returns whether it
// did.
bool CXGraph::DeleteSelectedObject()
{
    CXGraphObject* o = m_pCurrentObject;
    // The read-out label and objects their owner still uses are never deleted here.
    if (!o || !o->m_bSizing || o == m_Objects.front() || o->m_bHeld)
        return false;
    // The pointer is looked up in the list before it is used for deletion, and a miss deletes
    // nothing.
    const auto it = std::find(m_Objects.begin(), m_Objects.end(), o);
    if (it == m_Objects.end())
        return false;
    // The object leaves the list before it is deleted, and the members pointing to it or to its
    // tracker are cleared, so no later event or paint reaches freed memory through them.
    m_Objects.erase(it);
    if (m_pTrackObject == o)
    {
        m_pTrackObject = nullptr;
        m_nTrackHit = CRectTracker::hitNothing;
    }
    DeleteObject(o);
    m_pCurrentObject = nullptr;
    m_pTracker = nullptr;
    InvalidateChart(true);
    return true;
}

BOOL CXGraph::PreTranslateMessage(MSG* msg)
{
    // Esc cancels a tracker drag: the object keeps its rectangle.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_pTrackObject &&
        m_nTrackHit != CRectTracker::hitNothing)
    {
        m_pTrackObject->m_Tracker.m_rect = m_pTrackObject->m_rect;
        m_pTrackObject = nullptr;
        m_nTrackHit = CRectTracker::hitNothing;
        if (GetCapture() == this)
            ReleaseCapture();
        m_bLButtonDown = false;
        InvalidateChart(false);
        // TRUE consumes the key, so an Esc that ends a drag has no further effect.
        return TRUE;
    }
    // Both the press and the release of Delete come here; a press that deleted something leaves
    // m_pCurrentObject null, so its release finds nothing. The message still travels on to the
    // window it was meant for.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_DELETE)
        DeleteSelectedObject();
    return CWnd::PreTranslateMessage(msg);
}
