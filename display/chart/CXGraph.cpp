/*
 * Keeps a chart's curves, axes and placed objects, paints them, and turns the picture into a
 * bitmap file or a packed bitmap in memory. SetData stores a curve, adds the axes it names when
 * they are next in number, and can set their ranges from the points. OnPaint picks the output and
 * Paint draws on it: the legend and axis layout come first, because they determine the inner
 * rectangle that curves, markers and objects are clipped to. Painting to the window also leaves a
 * snapshot, which SaveBitmap writes out. Curves name their axes by index, and CurveAxesValid
 * checks these before drawing.
 */
#include "CXGraph.h"

#include "ChartFont.h"
#include "ChartRect.h"
#include "ChartShapes.h"
#include "platform/CBmpFile.h"
#include "platform/CMemDC_Varnholt.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Default curve colours by the number of curves before the new one, modulo 12.
constexpr COLORREF kCurveColours[12] = {0xFF0000, 0x0000FF, 0x008000, 0x4F4F2F, 0x008000, 0x00FF00,
                                        0x808000, 0xFFFF00, 0x0A6CE3, 0x800000, 0x800080, 0xFF00FF};

void RegisterChartClass()
{
    // Each chart's constructor comes through here, so a class already registered is left as it is.
    if (FindWndClass(CXGraph::kClassName))
        return;
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadStandardCursor(IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = CXGraph::kClassName;
    AfxRegisterClass(&wc);
}

template <class T> bool EraseAt(std::vector<T>& v, int index)
{
    if (index < 0 || index >= static_cast<int>(v.size()))
        return false;
    // Later elements move down one place, so pointers and indexes to them no longer match.
    v.erase(v.begin() + index);
    return true;
}

template <class T> bool SelectOnly(std::vector<T>& v, int index)
{
    if (index < 0 || index >= static_cast<int>(v.size()))
        return false;
    // Runs only for a valid index, so a bad one leaves the present selection as it was.
    for (int i = 0; i < static_cast<int>(v.size()); ++i)
        v[i].m_bSelected = i == index;
    return true;
}
} // namespace

CXGraph::CXGraph()
    : m_crBackColor(GetSysColor(COLOR_APPWORKSPACE)), m_crGraphColor(GetSysColor(COLOR_APPWORKSPACE)),
      m_crInnerColor(GetSysColor(COLOR_WINDOW))
{
    // Each chart gets its own copy of the marker table, which GetMarker reads.
    std::copy(std::begin(kMarkerShapes), std::end(kMarkerShapes), m_pDrawFn);
    m_CursorLabel.SetRect(CRect(100, 100, 200, 175));
    m_CursorLabel.SetVisible(false);
    m_CursorLabel.m_bEditable = false;
    // Held objects are passed over by ResetAll, so the cursor label outlasts a reset.
    m_CursorLabel.m_bHeld = true;
    m_CursorLabel.SetGraph(this);
    m_CursorLabel.SetWindow(this);
    // The cursor label is a member, not a heap object, and takes slot 0. The loops that delete
    // objects stop before that slot, so it must stay first.
    m_Objects.push_back(&m_CursorLabel);
    RegisterChartClass();
}

CXGraph::~CXGraph()
{
    m_Data.clear();
    m_XAxis.clear();
    m_YAxis.clear();
    // Held objects are the chart's too; only the list's operations leave them alone.
    for (size_t i = m_Objects.size(); i-- > 1;)
        delete m_Objects[i];
    // Drops the pointers just deleted and keeps slot 0, whose label is destroyed with the chart's
    // other members.
    m_Objects.resize(1);
}

MarkerFunc CXGraph::GetMarker(int symbol) const
{
    // Symbols outside 0 to 7 have no shape and give null, which the caller has to expect.
    return symbol >= 0 && symbol < 8 ? m_pDrawFn[symbol] : nullptr;
}

std::unique_ptr<CDCEx> CXGraph::CreateScreenDC()
{
    // Without a window a context is given only while a picture copy is being made; otherwise the
    // caller gets null.
    if (!IsCreated() && !m_bPictureCopy)
        return nullptr;
    // A memory context compatible with the screen measures as the window does.
    auto dc = std::make_unique<CDCEx>();
    dc->CreateCompatibleDC(nullptr);
    return dc;
}

void CXGraph::InvalidateChart(bool erase)
{
    if (IsCreated())
        Invalidate(erase);
}

void CXGraph::Notify(UINT message, WPARAM wParam)
{
    // Posted rather than sent, so the parent acts after the current work is done. The chart's own
    // address goes along to tell the parent which chart it was.
    if (CWnd* parent = GetParent())
        parent->PostMessage(message, wParam, reinterpret_cast<LPARAM>(this));
}

// ---- model ----

CXGraphDataSerie* CXGraph::SetData(TDataPoint* points, int count, int curveIndex, int xAxis, int yAxis,
                                   bool autoscale, bool copy, bool fit)
{
    // An index equal to the curve count appends a curve and a smaller one replaces that curve's
    // points. A larger one is refused, so the numbering has no gaps.
    if (!points || count <= 0 || curveIndex < 0 || curveIndex > GetCurveCount())
        return nullptr;
    // Declared out here because points may refer to its storage until SetPoints has made its copy.
    std::vector<TDataPoint> ownPoints;
    if (curveIndex < GetCurveCount() && points == m_Data[curveIndex].GetPoints() &&
        m_Data[curveIndex].m_bAutoDelete)
    {
        // The curve's own copy given back: it stays the curve's, copied before it is freed.
        ownPoints.assign(points, points + std::min(count, m_Data[curveIndex].GetCount()));
        points = ownPoints.data();
        count = static_cast<int>(ownPoints.size());
        copy = true;
    }
    if (curveIndex < GetCurveCount())
    {
        // A copy is taken when asked; the array the curve owned before is freed by SetPoints.
        CXGraphDataSerie& c = m_Data[curveIndex];
        c.SetAxes(xAxis, yAxis);
        c.SetPoints(points, count, copy);
        c.ResetIndexRange();
    }
    else
    {
        CXGraphDataSerie c;
        c.SetAxes(xAxis, yAxis);
        c.SetIndex(curveIndex);
        // The colours repeat after twelve curves: the thirteenth finds 12 before it, and 12 % 12
        // is 0, the first colour again.
        c.SetColor(kCurveColours[GetCurveCount() % 12]);
        c.SetPoints(points, count, copy);
        c.ResetIndexRange();
        m_Data.push_back(c);
    }
    // An axis number equal to the count creates that axis. A number further out creates nothing,
    // and Paint then skips the curve because its axes are not valid.
    if (xAxis == GetXAxisCount())
    {
        m_XAxis.emplace_back();
        m_XAxis.back().m_nAxisKind = CXGraphAxis::xAxis;
    }
    if (yAxis == GetYAxisCount())
    {
        m_YAxis.emplace_back();
        m_YAxis.back().m_nAxisKind = CXGraphAxis::yAxis;
    }
    // The arrays may have moved: every element points back here again.
    for (auto& a : m_XAxis)
        a.SetGraph(this);
    for (auto& a : m_YAxis)
        a.SetGraph(this);
    for (auto& c : m_Data)
        c.SetGraph(this);
    // Points into the vector, so the returned address holds only until curves are added or
    // removed.
    CXGraphDataSerie* curve = &m_Data[curveIndex];
    // A fit takes precedence over autoscale. An axis number outside the lists is skipped, while
    // the other axis still gets its range.
    if (fit)
    {
        double minX, maxX, minY, maxY;
        GetCurveExtents(curveIndex, &minX, &maxX, &minY, &maxY);
        if (xAxis >= 0 && xAxis < GetXAxisCount())
            m_XAxis[xAxis].SetRange(minX, maxX);
        if (yAxis >= 0 && yAxis < GetYAxisCount())
            m_YAxis[yAxis].SetRange(minY, maxY);
    }
    else if (autoscale)
        Autoscale(xAxis, yAxis, curveIndex);
    return curve;
}

void CXGraph::GetCurveExtents(int curve, double* minX, double* maxX, double* minY, double* maxY)
{
    // The index is not checked here; SetData and Autoscale pass one they have already made sure
    // of.
    const CXGraphDataSerie& c = m_Data[curve];
    const TDataPoint* points = c.GetPoints();
    const int n = points ? c.GetCount() : 0;
    // NaN never takes part: a comparison with NaN is false, so it never replaces a value. Four
    // independent runs keep the loop free of branches and dependencies.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starting from the infinities lets the first number met replace both the low and the high
    // value.
    double lx[4] = {inf, inf, inf, inf}, hx[4] = {-inf, -inf, -inf, -inf};
    double ly[4] = {inf, inf, inf, inf}, hy[4] = {-inf, -inf, -inf, -inf};
    int i = 0;
#if defined(__SSE2__)
    {
        // A point's x and y side by side in one register: min(v, low) keeps low for NaN.
        __m128d lo[4], hi[4];
        for (int k = 0; k < 4; ++k)
        {
            lo[k] = _mm_set1_pd(inf);
            hi[k] = _mm_set1_pd(-inf);
        }
        // Reads the points as a plain run of doubles, x then y, so TDataPoint must hold just those
        // two in that order without padding.
        const double* raw = reinterpret_cast<const double*>(points);
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k)
            {
                const __m128d v = _mm_loadu_pd(raw + 2 * (i + k));
                // The operand order matters: the instruction returns its second operand when
                // either is NaN, so lo[k] has to come second.
                lo[k] = _mm_min_pd(v, lo[k]);
                hi[k] = _mm_max_pd(v, hi[k]);
            }
        for (int k = 0; k < 4; ++k)
        {
            double l[2], h[2];
            _mm_storeu_pd(l, lo[k]);
            _mm_storeu_pd(h, hi[k]);
            lx[k] = l[0];
            ly[k] = l[1];
            hx[k] = h[0];
            hy[k] = h[1];
        }
    }
#endif
    // Where the SSE2 block ran, i already stands past the last full group of four and this loop
    // does nothing. Of 10 points that block takes 8, and the loop after this one takes the other
    // 2.
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            const double x = points[i + k].fXVal;
            const double y = points[i + k].fYVal;
            lx[k] = x < lx[k] ? x : lx[k];
            hx[k] = x > hx[k] ? x : hx[k];
            ly[k] = y < ly[k] ? y : ly[k];
            hy[k] = y > hy[k] ? y : hy[k];
        }
    for (; i < n; ++i)
    {
        const double x = points[i].fXVal;
        const double y = points[i].fYVal;
        lx[0] = x < lx[0] ? x : lx[0];
        hx[0] = x > hx[0] ? x : hx[0];
        ly[0] = y < ly[0] ? y : ly[0];
        hy[0] = y > hy[0] ? y : hy[0];
    }
    // Joins the four runs into run 0, which also took the leftover points.
    for (int k = 1; k < 4; ++k)
    {
        lx[0] = std::min(lx[0], lx[k]);
        hx[0] = std::max(hx[0], hx[k]);
        ly[0] = std::min(ly[0], ly[k]);
        hy[0] = std::max(hy[0], hy[k]);
    }
    // Without a number among them, the first point's values stand (NaN, or 0 without points).
    *minX = *maxX = c.GetX(0);
    *minY = *maxY = c.GetY(0);
    // A low still above its high means that no number was seen. x and y are judged separately, so
    // a curve whose y values are all NaN still gets its x extents.
    if (lx[0] <= hx[0])
    {
        *minX = lx[0];
        *maxX = hx[0];
    }
    if (ly[0] <= hy[0])
    {
        *minY = ly[0];
        *maxY = hy[0];
    }
}

void CXGraph::Autoscale(int xAxis, int yAxis, int curve)
{
    // A curve without points leaves the axis ranges as they are.
    if (curve < 0 || curve >= GetCurveCount() || m_Data[curve].GetCount() == 0)
        return;
    double minX, maxX, minY, maxY;
    GetCurveExtents(curve, &minX, &maxX, &minY, &maxY);
    if (xAxis >= 0 && xAxis < GetXAxisCount())
        m_XAxis[xAxis].SetRange(minX, maxX);
    if (yAxis >= 0 && yAxis < GetYAxisCount())
        m_YAxis[yAxis].SetRange(minY, maxY);
}

bool CXGraph::RemoveXAxis(int index)
{
    // Axes behind the removed one move down by one index; the axis numbers stored in the curves
    // are not changed here.
    return EraseAt(m_XAxis, index);
}

bool CXGraph::RemoveYAxis(int index)
{
    return EraseAt(m_YAxis, index);
}

bool CXGraph::RemoveCurve(int index)
{
    if (!EraseAt(m_Data, index))
        return false;
    // A curve's stored index has to match its place in the vector, so the curves are renumbered
    // after the erase.
    for (int i = 0; i < GetCurveCount(); ++i)
        m_Data[i].SetIndex(i);
    if (m_nSelectedSerie >= GetCurveCount())
        m_nSelectedSerie = -1;
    return true;
}

int CXGraph::IndexOfAxis(const CXGraphAxis* axis) const
{
    // Compares addresses, so the axis must be the element inside this chart, not a copy. Both
    // lists count from 0, so the result alone does not tell an x axis from a y axis.
    for (int i = 0; i < GetXAxisCount(); ++i)
        if (&m_XAxis[i] == axis)
            return i;
    for (int i = 0; i < GetYAxisCount(); ++i)
        if (&m_YAxis[i] == axis)
            return i;
    return -1;
}

int CXGraph::IndexOfCurve(const CXGraphDataSerie* curve) const
{
    for (int i = 0; i < GetCurveCount(); ++i)
        if (&m_Data[i] == curve)
            return i;
    return -1;
}

void CXGraph::SetCurveVisible(int curve, bool visible)
{
    if (curve < 0 || curve >= GetCurveCount())
        return;
    m_Data[curve].SetVisible(visible);
    InvalidateChart(true);
}

bool CXGraph::SelectCurve(int index)
{
    if (!SelectOnly(m_Data, index))
        return false;
    InvalidateChart(true);
    return true;
}

bool CXGraph::SelectXAxis(int index)
{
    if (!SelectOnly(m_XAxis, index))
        return false;
    InvalidateChart(true);
    return true;
}

bool CXGraph::SelectYAxis(int index)
{
    if (!SelectOnly(m_YAxis, index))
        return false;
    InvalidateChart(true);
    return true;
}

void CXGraph::SetAxisDecimals(int axis, int decimals, int which)
{
    // The selector is 0 for the x axis, 1 for the y axis and 2 for both; with 2 the same index is
    // applied to either list where it exists.
    if ((which == 0 || which == 2) && axis >= 0 && axis < GetXAxisCount())
        m_XAxis[axis].SetDecimals(decimals);
    if ((which == 1 || which == 2) && axis >= 0 && axis < GetYAxisCount())
        m_YAxis[axis].SetDecimals(decimals);
}

CXGraphLabel* CXGraph::InsertLabel(const CString& text)
{
    // Places a label of 100 by 100 pixels around the centre of the inner rectangle as it was last
    // laid out.
    const CPoint c = RectCenter(m_clInnerRect);
    return AddLabel(c.x - 50, c.y - 50, c.x + 50, c.y + 50, text);
}

CXGraphLabel* CXGraph::AddLabel(int left, int top, int right, int bottom, const CString& text)
{
    auto* label = new CXGraphLabel;
    label->SetRect(CRect(left, top, right, bottom));
    label->SetText(text);
    label->SetGraph(this);
    label->SetWindow(this);
    // The list owns the label from here on: ResetAll or the destructor deletes it, so the caller
    // must not.
    m_Objects.push_back(label);
    return label;
}

void CXGraph::DeleteObject(CXGraphObject* object)
{
    // The current object and the tracker may refer to the object or to a member inside it, so they
    // are cleared before it is freed. The entry in m_Objects stays, and ResetAll erases it right
    // afterwards.
    if (m_pCurrentObject == object)
        m_pCurrentObject = nullptr;
    if (m_pTracker == &object->m_Tracker)
        m_pTracker = nullptr;
    delete object;
}

void CXGraph::ResetAll()
{
    m_XAxis.clear();
    m_YAxis.clear();
    m_Data.clear();
    m_nSelectedSerie = -1;
    // Runs backwards so that an erase shifts only entries already visited, and stops before slot
    // 0, the cursor label.
    for (size_t i = m_Objects.size(); i-- > 1;)
    {
        if (m_Objects[i]->m_bHeld)
            continue;
        DeleteObject(m_Objects[i]);
        m_Objects.erase(m_Objects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CXGraph::SetMargins(int left, int top, int right, int bottom)
{
    // Nothing is repainted here; the margins take effect when Paint next runs.
    m_nLeftMargin = left;
    m_nTopMargin = top;
    m_nRightMargin = right;
    m_nBottomMargin = bottom;
}

bool CXGraph::CurveAxesValid(int curve) const
{
    if (curve < 0 || curve >= GetCurveCount())
        return false;
    const CXGraphDataSerie& c = m_Data[curve];
    // Both indexes have to be in range before the curve's axes are looked up; Paint and
    // NearestPoint rely on this check.
    return c.GetXAxis() >= 0 && c.GetXAxis() < GetXAxisCount() && c.GetYAxis() >= 0 &&
           c.GetYAxis() < GetYAxisCount();
}

int CXGraph::NearestPoint(int curve, double x)
{
    // The curve's x axis does the search, so -1 is returned before any lookup when the curve or
    // one of its axes is not valid.
    if (!CurveAxesValid(curve))
        return -1;
    int k = 0;
    m_XAxis[m_Data[curve].GetXAxis()].FindPointIndex(&k, x, curve);
    return k;
}

// ---- painting ----

void CXGraph::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Invalidate(TRUE);
}

void CXGraph::OnPaint()
{
    CPaintDC paint(this);
    m_OldCursorPoint = CPoint{-1, -1};
    CRect client;
    GetClientRect(&client);
    CDCEx dc;
    // With a context set from outside, the picture goes there directly, and neither the buffer nor
    // the snapshot is touched.
    if (m_pDrawDC)
    {
        Paint(m_pDrawDC, client);
        return;
    }
    // Declared after paint and therefore destroyed before it, while the window's context still
    // exists.
    std::unique_ptr<CMemDC_Varnholt> mem;
    if (m_bDoubleBuffer)
    {
        // Paint fills the whole client first.
        mem = std::make_unique<CMemDC_Varnholt>(&paint, CRect(), client, true);
        dc.ShareOutput(*mem);
    }
    else
        dc.ShareOutput(paint);
    // The window is drawn in colour and without scaling; other callers of Paint choose these flags
    // on their own context.
    dc.m_bMonochrome = false;
    dc.m_bScale = false;
    dc.m_bNoRescale = false;
    dc.m_bFactorsKnown = true;
    Paint(&dc, client);
    // The snapshot is a copy of the finished picture, the source of the bitmap file.
    if (QImage* img = dc.Image())
    {
        m_pSnapshot = std::make_unique<CBitmap>();
        // The off-screen image, when of the client's size, is shared rather than copied:
        // nothing draws into it after this, and it goes with the off-screen context.
        if (mem && img->width() == client.Width() && img->height() == client.Height() &&
            img->format() == QImage::Format_RGB32)
        {
            // An image being painted on is never shared: the painting is over, so end it.
            CDC::EndPassesOn(img);
            m_pSnapshot->Attach(*img);
        }
        else
        {
            // Reached for direct painting, or when the image differs from the client in size or is
            // in another format. The bitmap is created with at least one pixel each way, so an
            // empty client area does not ask for a size of zero.
            CDC tmp;
            tmp.CreateCompatibleDC(nullptr);
            m_pSnapshot->CreateCompatibleBitmap(&tmp, std::max(1, client.Width()),
                                                std::max(1, client.Height()));
            m_pSnapshot->Image() = img->copy(0, 0, client.Width(), client.Height());
        }
    }
}

void CXGraph::Paint(CDCEx* dc, const CRect& client)
{
    const bool mono = dc->m_bMonochrome;
    const COLORREF white = RGB(255, 255, 255);
    dc->FillSolidRect(client, mono ? white : m_crBackColor);
    CRect graph(client.left + m_nLeftMargin, client.top + m_nTopMargin, client.right - m_nRightMargin,
                client.bottom - m_nBottomMargin);
    CRect legendless = graph;
    // DrawLegend cuts its strip off legendless, so it has to run before the graph area is filled
    // and the axes are laid out.
    if (m_bShowLegend)
        DrawLegend(dc, legendless);
    dc->FillSolidRect(legendless, mono ? white : m_crGraphColor);
    // Computes m_clInnerRect, which the drawing below depends on.
    LayoutAxes(dc, legendless);
    dc->FillSolidRect(m_clInnerRect, mono ? white : m_crInnerColor);
    for (int i = 0; i < GetYAxisCount(); ++i)
    {
        // The bottom is known only after the x axes have taken their height, so the y axes get it
        // here and not in their own pass of LayoutAxes.
        m_YAxis[i].m_nOriginY = m_clInnerRect.bottom;
        m_YAxis[i].Draw(dc);
    }
    for (auto& a : m_XAxis)
        a.Draw(dc);

    // Saved so that the clip to the inner rectangle ends with RestoreDC; without it, later drawing
    // on this context would stay clipped.
    dc->SaveDC();
    CRect clip = m_clInnerRect;
    // On scaled output the clip rectangle is converted here, unless the context says that
    // coordinates are not to be rescaled.
    if (dc->m_bScale && !dc->m_bNoRescale)
        dc->ScaleRect(&clip);
    dc->IntersectClipRect(clip);
    for (int i = 0; i < GetCurveCount(); ++i)
        if (m_Data[i].GetVisible() && CurveAxesValid(i))
            m_Data[i].Draw(dc);
    // Markers have a pass of their own after the lines, so a later curve's line does not cover an
    // earlier curve's markers.
    for (int i = 0; i < GetCurveCount(); ++i)
        if (m_Data[i].GetVisible() && m_Data[i].GetShowMarker() && CurveAxesValid(i))
            m_Data[i].DrawMarkers(dc);
    DrawMeasures(dc);
    // The zoom frame and the running measure exist only while the left button is held.
    if (m_opOperation == zoom && m_bLButtonDown)
        DrawZoomRect(dc);
    if (m_opOperation == measure && m_bLButtonDown)
        DrawMeasure(dc, CRect());
    if (m_opOperation == cursor)
        DrawCursor(dc);
    // Drawn in list order, so a later object covers an earlier one, and the cursor label in slot 0
    // lies beneath the others.
    for (CXGraphObject* o : m_Objects)
        o->Draw(dc);
    if (m_bEditValue)
    {
        CQuickFont font("Arial", 13, FW_NORMAL);
        CFontSelector sel(&font, dc, false);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(m_MousePoint.x + 10, m_MousePoint.y, CString::Formatted("%.2f", m_fCurrentEditValue));
    }
    dc->RestoreDC(-1);
}

void CXGraph::DrawLegend(CDCEx* dc, CRect& graph)
{
    CQuickFont font("Arial", 13, FW_NORMAL);
    // The curve's index is kept beside its text, because hidden curves are left out and a row's
    // number then differs from the curve's.
    std::vector<std::pair<int, CString>> lines;
    int w = 0, h = 0, H = 0;
    // Sizes are screen pixels, measured unscaled; on paper the scaled font fills them.
    auto measure = std::make_unique<CFontSelector>(&font, dc, false);
    for (int i = 0; i < GetCurveCount(); ++i)
    {
        if (!m_Data[i].GetVisible())
            continue;
        char head[16];
        // The number shown counts from 1, so curve 0 reads "01 ".
        std::snprintf(head, sizeof head, "%02d ", i + 1);
        const CString text = CString(head) + m_Data[i].GetLabel();
        const CSize size = dc->GetTextExtent(text);
        w = std::max(w, size.cx);
        // All rows use one font, so the height of the last text serves as the row height, while H
        // adds up the whole list.
        h = size.cy;
        H += size.cy;
        lines.emplace_back(i, text);
    }
    // The measuring font is released before the drawing font is selected, so the two selections do
    // not overlap.
    measure.reset();
    CFontSelector sel(&font, dc, true);
    w += 16;
    CRect box;
    if (m_LegendAlignment == 0)
    {
        box = CRect(graph.left + 10, graph.top + 10, graph.left + 10 + w, graph.top + 12 + H);
        // Takes the box and 10 pixels on either side of it: a longest text of 60 makes w 76, and
        // the graph gives up 96.
        graph.left += w + 20;
    }
    else
    {
        box = CRect(graph.right - 10 - w, graph.top + 10, graph.right - 10, graph.top + 12 + H);
        graph.right -= w + 20;
    }
    const bool mono = dc->m_bMonochrome;
    const COLORREF window = mono ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOW);
    {
        CPenSelector pen(RGB(0, 0, 0), 1, dc);
        CBrushSelector brush(window, dc);
        dc->Rectangle(box);
    }
    box = RectInflated(box, -1, -1);
    // Rebuilt each time the legend is drawn, so the rectangles match the rows now shown and lead
    // from a row to its curve.
    m_SelectByMarker.clear();
    for (size_t k = 0; k < lines.size(); ++k)
    {
        const int i = lines[k].first;
        const CXGraphDataSerie& c = m_Data[i];
        const int top = box.top + h * static_cast<int>(k);
        CRect text(box.left + 12, top, box.right, top + h);
        const CRect entry(text.left - 12, text.top, text.right, text.bottom);
        m_SelectByMarker.push_back({entry, i});
        dc->SetBkColor(window);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->DrawText(lines[k].second, &text, DT_LEFT);
        if (c.m_bSelected)
            dc->DrawFocusRect(entry);
        const CRect square(box.left + 2, text.top + 1, box.left + 10, text.bottom - 2);
        // Marker type 0 is shown as a square in the curve's colour. Other types are drawn by the
        // first y axis, so a chart without one shows no marker in the legend.
        if (c.GetMarkerType() == 0)
            dc->FillSolidRect(square, mono ? RGB(0, 0, 0) : c.GetColor());
        else if (GetYAxisCount() > 0)
            m_YAxis[0].DrawCurveMarker(dc, square.left - 1, square.top + 1, c.GetMarker(), 8, c.GetColor(),
                                       TRUE);
    }
}

void CXGraph::LayoutAxes(CDCEx* dc, const CRect& graph)
{
    int left = graph.left;
    int right = graph.right;
    int bottom = graph.bottom;
    // Automatic y axes take a side once, alternately left and right, and keep it.
    for (auto& a : m_YAxis)
        if (a.m_nPlacement == 2)
        {
            // Overwriting the 2 makes the choice last: later layouts see a plain left or right
            // axis. The exclusive or switches the next side between 0 and 1.
            a.m_nPlacement = m_nNextAutoSide;
            m_nNextAutoSide ^= 1;
        }
    for (auto& a : m_YAxis)
    {
        if (a.m_nPlacement != 0)
            continue;
        const int w = std::max(a.GetMaxLabelWidth(dc), a.GetTitleSize(dc).cx + a.m_nArrowSize);
        // A hidden axis takes no room but still gets its origin and bounds. Left axes stack
        // inwards: with widths of 40 and 30 and a space of 5, their origins lie 45 and 80 from the
        // graph's edge.
        if (a.GetVisible())
            left += w + m_nAxisSpace;
        a.m_nOriginX = left;
        a.m_rcBounds = graph;
    }
    for (auto& a : m_YAxis)
    {
        if (a.m_nPlacement != 1)
            continue;
        const int w = std::max(a.GetMaxLabelWidth(dc), a.GetTitleSize(dc).cx);
        // Right axes stack the same way from the other edge, each one further in than the last.
        if (a.GetVisible())
            right -= w + m_nAxisSpace;
        a.m_nOriginX = right;
        a.m_rcBounds = graph;
    }
    for (auto& a : m_XAxis)
    {
        if (a.GetVisible())
            bottom -= a.GetMaxLabelHeight(dc) + m_nAxisSpace;
        a.m_nOriginY = bottom;
        // The x axes start at the innermost left axis, so they are placed after the left y axes
        // have been counted.
        a.m_nOriginX = left;
        a.m_rcBounds = graph;
    }
    // Starts one pixel past the left origin, so filling the inner rectangle does not paint over
    // that column.
    m_clInnerRect = CRect(left + 1, graph.top, right, bottom);
}

// ---- pictures ----

namespace
{
// A selected object's hatching and handles are for the screen: a picture for a file or the
// printer is drawn without them, and the screen gets them back at its next paint.
class CSelectionMarksHidden
{
public:
    CSelectionMarksHidden(CWnd& chart, const std::vector<CXGraphObject*>& objects) : m_chart(chart)
    {
        // Only objects whose marks were showing are remembered, so the destructor does not switch
        // marks on for the others.
        for (CXGraphObject* o : objects)
            if (o && o->m_bSizing)
            {
                o->m_bSizing = false;
                m_hidden.push_back(o);
            }
    }
    ~CSelectionMarksHidden()
    {
        for (CXGraphObject* o : m_hidden)
            o->m_bSizing = true;
        // The picture just made has no marks, so the window is repainted to show them again.
        if (!m_hidden.empty())
            m_chart.Invalidate(FALSE);
    }
    // Not copyable: a copy's destructor would bring the marks back while the picture is still
    // being drawn.
    CSelectionMarksHidden(const CSelectionMarksHidden&) = delete;
    CSelectionMarksHidden& operator=(const CSelectionMarksHidden&) = delete;

private:
    CWnd& m_chart;
    // Plain pointers to the chart's objects, so none of these may be deleted while the guard
    // exists.
    std::vector<CXGraphObject*> m_hidden;
};
} // namespace

bool CXGraph::SaveBitmap(const CString& file)
{
    if (!IsCreated())
        return false;
    // Qt may not have painted the current size yet, or ever for a hidden chart: paint now.
    const CSelectionMarksHidden marks(*this, m_Objects);
    RenderSurface();
    // RenderSurface is expected to leave a snapshot through the paint; without one there is
    // nothing to write, and the save fails.
    if (!m_pSnapshot)
        return false;
    const QImage& img = m_pSnapshot->Image();
    CBmpImage bmp(img.width(), img.height());
    // Copied row by row, since a scan line's address comes from Qt; each pixel is read as one
    // 32-bit value.
    for (int y = 0; y < img.height(); ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(row, row + img.width(), &bmp.At(0, y));
    }
    return CBmpFile::Write(file, bmp, CBmpFile::kPlainPixelOffset);
}

std::vector<uint8_t> CXGraph::RenderToDIB()
{
    // The guard needs a name to live until the function returns; a temporary would restore the
    // marks before the surface is rendered.
    const CSelectionMarksHidden marks(*this, m_Objects);
    const QImage* surface = IsCreated() ? RenderSurface() : nullptr;
    // A chart without a window, or one that rendered nothing, gives an empty vector, which is how
    // the caller sees failure.
    if (!surface || surface->isNull())
        return {};
    // The rows below are read as 32-bit pixels, so the surface is first brought to that format.
    const QImage img = surface->convertToFormat(QImage::Format_RGB32);
    CBmpImage bmp(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(row, row + img.width(), &bmp.At(0, y));
    }
    std::vector<uint8_t> file;
    if (!CBmpFile::Encode(bmp, file, CBmpFile::kPlainPixelOffset))
        return {};
    // The packed bitmap is the file without its 14-byte file header.
    return std::vector<uint8_t>(file.begin() + 14, file.end());
}
