#include "CXGraphDataSerie.h"

#include "CXGraphAxis.h"
#include "ChartPixel.h"
#include "ChartShapes.h"
#include "platform/VectorState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The points from k on while x lies in [from, to): their smallest and largest y (NaN aside)
// and whether a y is NaN. Returns the first index past the run. Kept out of line, so that its
// running values stay in registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int ScanRun(const TDataPoint* d, int k, int end, double from, double to, double* low, double* high, bool* nan)
{
    double lo = *low, hi = *high;
    bool n = *nan;
#if defined(__SSE2__)
    {
        // Two points at a time while both lie in the run: their x side by side for the test,
        // their y side by side in the running minimum and maximum (min(v, low) keeps low for
        // NaN, which is noted apart).
        const double* raw = reinterpret_cast<const double*>(d);
        const __m128d lower = _mm_set1_pd(from), upper = _mm_set1_pd(to);
        __m128d l = _mm_set1_pd(lo), h = _mm_set1_pd(hi), bad = _mm_setzero_pd();
        for (; k + 2 <= end; k += 2)
        {
            const __m128d a = _mm_loadu_pd(raw + 2 * k), b = _mm_loadu_pd(raw + 2 * k + 2);
            const __m128d x = _mm_unpacklo_pd(a, b);
            if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(x, lower), _mm_cmplt_pd(x, upper))) != 3)
                break;
            const __m128d y = _mm_unpackhi_pd(a, b);
            l = _mm_min_pd(y, l);
            h = _mm_max_pd(y, h);
            bad = _mm_or_pd(bad, _mm_cmpunord_pd(y, y));
        }
        double ls[2], hs[2];
        _mm_storeu_pd(ls, l);
        _mm_storeu_pd(hs, h);
        lo = ls[1] < ls[0] ? ls[1] : ls[0];
        hi = hs[1] > hs[0] ? hs[1] : hs[0];
        n |= _mm_movemask_pd(bad) != 0;
    }
#endif
    for (; k < end; ++k)
    {
        const double x = d[k].fXVal;
        if (!(x >= from && x < to))
            break;
        const double y = d[k].fYVal;
        lo = y < lo ? y : lo;
        hi = y > hi ? y : hi;
        n |= y != y;
    }
    *low = lo;
    *high = hi;
    *nan = n;
    return k;
}

// Whether x never falls over points [0, n) (NaN counts as falling).
bool XNeverFalls(const TDataPoint* d, int n)
{
    constexpr int kChunk = 1024;
    for (int i = 1; i < n; i += kChunk)
    {
        const int stop = std::min(n, i + kChunk);
        bool falls = false;
        int k = i;
#if defined(__SSE2__)
        // Two steps at a time: (x[k], x[k+1]) against (x[k-1], x[k]).
        const double* raw = reinterpret_cast<const double*>(d);
        __m128d bad = _mm_setzero_pd();
        for (; k + 2 <= stop; k += 2)
        {
            const __m128d now = _mm_unpacklo_pd(_mm_loadu_pd(raw + 2 * k), _mm_loadu_pd(raw + 2 * (k + 1)));
            const __m128d before = _mm_unpacklo_pd(_mm_loadu_pd(raw + 2 * (k - 1)), now);
            bad = _mm_or_pd(bad, _mm_cmpnge_pd(now, before));
        }
        falls = _mm_movemask_pd(bad) != 0;
#endif
        for (; k < stop; ++k)
            falls |= !(d[k].fXVal >= d[k - 1].fXVal);
        if (falls)
            return false;
    }
    return true;
}

// A linear axis mapping as the axes do it: origin + (v - min) * perValue, or origin minus that
// for a falling axis, to a pixel by ChartPixel.
struct PixelMap
{
    double origin;
    double min;
    double perValue;
};

// Points [0, n) to pixel columns and rows; box takes in every pixel (left, top, right, bottom).
void ToPixels(const TDataPoint* d, int n, const PixelMap& mx, const PixelMap& my, int* cols, int* rows,
              CRect* box)
{
    auto pixel = [](double v, double fallback)
    {
        return std::isnan(v) ? static_cast<int>(fallback)
                             : static_cast<int>(std::clamp(v, -kChartPixelLimit, kChartPixelLimit));
    };
    int k = 0;
#if defined(__SSE2__)
    {
        // Two points at a time, as ChartPixel does it: NaN to the origin, the rest clamped to
        // the band and truncated.
        const double* raw = reinterpret_cast<const double*>(d);
        const __m128d xo = _mm_set1_pd(mx.origin), xm = _mm_set1_pd(mx.min), xp = _mm_set1_pd(mx.perValue);
        const __m128d yo = _mm_set1_pd(my.origin), ym = _mm_set1_pd(my.min), yp = _mm_set1_pd(my.perValue);
        const __m128d hi = _mm_set1_pd(kChartPixelLimit), lo = _mm_set1_pd(-kChartPixelLimit);
        // The box is kept as the smallest and largest value before truncation, which keeps
        // their order.
        __m128d xLow = _mm_set1_pd(box->left), xHigh = _mm_set1_pd(box->right);
        __m128d yLow = _mm_set1_pd(box->top), yHigh = _mm_set1_pd(box->bottom);
        auto convert = [&](__m128d v, __m128d fallback, __m128d* low, __m128d* high)
        {
            const __m128d nan = _mm_cmpunord_pd(v, v);
            const __m128d c = _mm_min_pd(_mm_max_pd(v, lo), hi);
            const __m128d w = _mm_or_pd(_mm_and_pd(nan, fallback), _mm_andnot_pd(nan, c));
            *low = _mm_min_pd(*low, w);
            *high = _mm_max_pd(*high, w);
            return _mm_cvttpd_epi32(w);
        };
        for (; k + 2 <= n; k += 2)
        {
            const __m128d a = _mm_loadu_pd(raw + 2 * k), b = _mm_loadu_pd(raw + 2 * k + 2);
            const __m128d x = _mm_unpacklo_pd(a, b), y = _mm_unpackhi_pd(a, b);
            const __m128d vx = _mm_add_pd(xo, _mm_mul_pd(_mm_sub_pd(x, xm), xp));
            const __m128d vy = _mm_sub_pd(yo, _mm_mul_pd(_mm_sub_pd(y, ym), yp));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cols + k), convert(vx, xo, &xLow, &xHigh));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + k), convert(vy, yo, &yLow, &yHigh));
        }
        auto least = [](__m128d v)
        { return std::min(_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))); };
        auto most = [](__m128d v)
        { return std::max(_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))); };
        box->left = static_cast<int>(least(xLow));
        box->right = static_cast<int>(most(xHigh));
        box->top = static_cast<int>(least(yLow));
        box->bottom = static_cast<int>(most(yHigh));
    }
#endif
    for (; k < n; ++k)
    {
        cols[k] = pixel(mx.origin + (d[k].fXVal - mx.min) * mx.perValue, mx.origin);
        rows[k] = pixel(my.origin - (d[k].fYVal - my.min) * my.perValue, my.origin);
        box->left = std::min(box->left, cols[k]);
        box->right = std::max(box->right, cols[k]);
        box->top = std::min(box->top, rows[k]);
        box->bottom = std::max(box->bottom, rows[k]);
    }
}

bool Inside(const CRect& r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

CXGraphDataSerie::CXGraphDataSerie(const CXGraphDataSerie& other) : CXGraphObject(other)
{
    CopyFrom(other);
}

CXGraphDataSerie& CXGraphDataSerie::operator=(const CXGraphDataSerie& other)
{
    if (this != &other)
    {
        CXGraphObject::operator=(other);
        FreePoints();
        CopyFrom(other);
    }
    return *this;
}

CXGraphDataSerie::~CXGraphDataSerie()
{
    FreePoints();
}

void CXGraphDataSerie::FreePoints()
{
    if (m_bAutoDelete)
        delete[] m_pData;
    m_pData = nullptr;
    m_bAutoDelete = false;
}

void CXGraphDataSerie::CopyFrom(const CXGraphDataSerie& o)
{
    m_nCount = o.m_nCount;
    m_bAutoDelete = o.m_bAutoDelete;
    if (o.m_bAutoDelete && o.m_pData && o.m_nCount > 0)
    {
        m_pData = new TDataPoint[o.m_nCount];
        std::copy(o.m_pData, o.m_pData + o.m_nCount, m_pData);
    }
    else
    {
        m_pData = o.m_pData;
        m_bAutoDelete = false;
    }
    m_nFirstIndex = o.m_nFirstIndex;
    m_nLastIndex = o.m_nLastIndex;
    m_nXAxis = o.m_nXAxis;
    m_nYAxis = o.m_nYAxis;
    m_nIndex = o.m_nIndex;
    m_nLineWidth = o.m_nLineWidth;
    m_nFillStyle = o.m_nFillStyle;
    m_nMarkerType = o.m_nMarkerType;
    m_nMarker = o.m_nMarker;
    m_nMarkerSize = o.m_nMarkerSize;
    m_nLineStyle = o.m_nLineStyle;
    m_bShowMarker = o.m_bShowMarker;
    m_bFillBeneath = o.m_bFillBeneath;
    m_bFillTransparent = o.m_bFillTransparent;
    m_crFillColor = o.m_crFillColor;
    m_strLabel = o.m_strLabel;
    m_nLineType = o.m_nLineType;
    m_nFillCurve = o.m_nFillCurve;
    m_Segments = o.m_Segments;
    m_Deferred = o.m_Deferred;
    m_PS = o.m_PS;
    m_bFastPath = o.m_bFastPath;
}

void CXGraphDataSerie::SetPoints(TDataPoint* points, int count, bool copy)
{
    FreePoints();
    m_bXNeverFallsKnown = false;
    m_nCount = points ? std::max(count, 0) : 0;
    if (copy && m_nCount > 0)
    {
        m_pData = new TDataPoint[m_nCount];
        std::copy(points, points + m_nCount, m_pData);
        m_bAutoDelete = true;
    }
    else
        m_pData = points;
}

bool CXGraphDataSerie::XNeverFallsIn(int first, int end) const
{
    return m_bXNeverFallsKnown || XNeverFalls(m_pData + first, end - first);
}

double CXGraphDataSerie::GetX(int i) const
{
    return (m_pData && i >= 0 && i < m_nCount) ? m_pData[i].fXVal : 0.0;
}

double CXGraphDataSerie::GetY(int i) const
{
    return (m_pData && i >= 0 && i < m_nCount) ? m_pData[i].fYVal : 0.0;
}

CXGraphAxis* CXGraphDataSerie::XAxis() const
{
    return (m_pGraph && m_nXAxis >= 0 && m_nXAxis < m_pGraph->GetXAxisCount()) ? m_pGraph->GetXAxis(m_nXAxis)
                                                                               : nullptr;
}

CXGraphAxis* CXGraphDataSerie::YAxis() const
{
    return (m_pGraph && m_nYAxis >= 0 && m_nYAxis < m_pGraph->GetYAxisCount()) ? m_pGraph->GetYAxis(m_nYAxis)
                                                                               : nullptr;
}

CXGraphDataSerie* CXGraphDataSerie::FillTarget() const
{
    // Only another curve that exists and has points; anything else fills to the bottom edge.
    if (!m_pGraph || m_nFillCurve < 0 || m_nFillCurve >= m_pGraph->GetCurveCount())
        return nullptr;
    CXGraphDataSerie* target = m_pGraph->GetCurve(m_nFillCurve);
    if (!target || target == this || !target->m_pData || target->m_nCount <= 0)
        return nullptr;
    return target;
}

CPoint CurvePointToPixel(const CXGraphDataSerie& curve, int i, CXGraphAxis* xAxis, CXGraphAxis* yAxis)
{
    const double value[2] = {curve.GetX(i), curve.GetY(i)};
    CPoint px;
    CPoint py;
    xAxis->ValueToPoint(&px, value);
    yAxis->ValueToPoint(&py, value);
    return CPoint{px.x, py.y};
}

void CXGraphDataSerie::Draw(CDCEx* dc)
{
    ClearUpperVectorState();
    CXGraphAxis* xAxis = XAxis();
    CXGraphAxis* yAxis = YAxis();
    m_Segments.Clear();
    m_Deferred.pending = false;
    if (!xAxis || !yAxis || !m_pData || m_nCount <= 0)
        return;
    COLORREF colour = m_crColor;
    if (dc->m_bMonochrome)
        colour = RGB(0, 0, 0);
    else if (m_bSelected)
        colour = RGB(255 - GetRValue(m_crColor), 255 - GetGValue(m_crColor), 255 - GetBValue(m_crColor));
    CPenSelector pen(colour, m_nLineWidth, dc, m_nLineStyle);

    const CRect inner = m_pGraph->GetInnerRect();
    // The fast path maps a linear axis pair with the axes' own arithmetic, without a call per
    // point, and leaves out what cannot show: a segment whose ends both lie beyond one edge of
    // the plot (by more than the pen reaches) is clipped away entirely.
    const bool linear =
        m_bFastPath && xAxis->m_nScaling == CXGraphAxis::linear && yAxis->m_nScaling == CXGraphAxis::linear;
    const bool skipOutside = m_bFastPath && m_nLineType == 0 && !m_bFillBeneath;
    struct Map
    {
        int origin = 0;
        double min = 0.0;
        double perValue = 0.0;
        bool valid = false;
    };
    auto makeMap = [](CXGraphAxis* axis, int origin)
    {
        Map m;
        m.origin = origin;
        m.min = axis->m_dMin;
        const double span = axis->m_dMax - axis->m_dMin;
        axis->m_dSpan = span; // as ValueToPoint leaves it
        m.perValue = axis->m_nLength / span;
        m.valid = IsPositiveFinite(span) && std::isfinite(m.perValue);
        return m;
    };
    const Map mx = makeMap(xAxis, inner.left);
    const Map my = makeMap(yAxis, inner.bottom);
    auto toPixel = [&](int i)
    {
        if (!linear)
            return CurvePointToPixel(*this, i, xAxis, yAxis);
        const double ox = mx.valid ? (m_pData[i].fXVal - mx.min) * mx.perValue : 0.0;
        const double oy = my.valid ? (m_pData[i].fYVal - my.min) * my.perValue : 0.0;
        return CPoint{ChartPixel(mx.origin + ox, mx.origin), ChartPixel(my.origin - oy, my.origin)};
    };
    const int reach = m_nLineWidth + 2;
    auto outside = [&](CPoint p)
    {
        return (p.x < inner.left - reach ? 1 : 0) | (p.x >= inner.right + reach ? 2 : 0) |
               (p.y < inner.top - reach ? 4 : 0) | (p.y >= inner.bottom + reach ? 8 : 0);
    };
    const CPoint p0 = toPixel(0);
    CXGraphDataSerie* target = m_bFillBeneath ? FillTarget() : nullptr;
    std::vector<CPoint> polygon;
    if (m_bFillBeneath)
    {
        polygon.reserve(static_cast<size_t>(m_nCount) + (target ? target->m_nCount : 2));
        polygon.push_back(p0);
    }
    const int w = m_nLineWidth;
    auto dot = [&](CPoint p) { dc->Ellipse(p.x - w, p.y - w, p.x + w, p.y + w); };

    // The fast path hands the lines to the context in batches: the same lines, one pass each.
    const bool batch = m_bFastPath && m_nLineType == 0;
    // The batch buffers outlive the drawing: fresh ones of this size would be fresh pages,
    // faulted in at every refresh. A block of wandering points may add kBlockOps past kBatch.
    constexpr int kBatch = 65536;
    constexpr int kBlock = 1024;
    constexpr int kBlockOps = 5 * kBlock;
    static thread_local std::vector<CPoint> opPoints(kBatch + kBlockOps);
    static thread_local std::vector<BYTE> opTypes(kBatch + kBlockOps);
    int opCount = 0;
    auto flushOps = [&]
    {
        if (opCount > 0)
            dc->PolyDraw(opPoints.data(), opTypes.data(), opCount);
        ClearUpperVectorState();
        opCount = 0;
    };
    auto op = [&](BYTE type, CPoint p)
    {
        if (!batch)
        {
            if (type == PT_MOVETO)
                dc->MoveTo(p);
            else
                dc->LineTo(p);
            return;
        }
        opPoints[opCount] = p;
        opTypes[opCount] = type;
        if (++opCount >= kBatch)
            flushOps();
    };

    // With x rising and the segments beyond the plot left out, only the points from the last
    // column left of the plot to the first column right of it can draw anything: the ones
    // before and after are found by bisection and never visited. The loop then starts in the
    // state the points before would have left (nothing drawn, the pen not at the point).
    int first = 0;
    int end = m_nCount;
    if (linear && skipOutside && mx.valid && mx.perValue > 0.0)
        VisibleIndexRange(inner.left - reach, inner.right + reach, mx.origin, mx.min, mx.perValue, &first,
                          &end);

    CPoint last = first == 0 ? p0 : toPixel(first);
    if (m_nLineType == 0)
        op(PT_MOVETO, p0);
    else
        dot(p0);

    // Points in the pixel column of the last drawn one are not drawn, but a run of them keeps
    // its extent: the column's span from the lowest to the highest pixel, drawn point included,
    // so a spike among many points in one column still shows.
    bool skipped = false;
    // Wandering points leave their segments to the first hit test that asks.
    bool segmentsDeferred = false;
    // The pen is not at the last point: a left-out segment did not move it there.
    bool penAway = first > 0;
    int low = last.y;
    int high = last.y;
    auto flushSpan = [&]
    {
        if (skipped && low != high)
        {
            const CPoint a{last.x, low};
            const CPoint b{last.x, high};
            if (!segmentsDeferred && (Inside(inner, a) || Inside(inner, b)))
                AddSegment(a.x, a.y, b.x, b.y);
            if (m_nLineType == 0)
            {
                if (!skipOutside || !(outside(a) & outside(b)))
                {
                    op(PT_MOVETO, a);
                    op(PT_LINETO, CPoint{b.x, b.y + 1}); // both ends drawn
                    op(PT_MOVETO, last);
                    penAway = false;
                }
            }
            else
            {
                dot(a);
                dot(b);
            }
        }
        skipped = false;
    };
    // With linear axes a run of points in the last point's column is scanned in a tight loop:
    // only the column of each is needed, and the run's lowest and highest pixel come from its
    // largest and smallest y (pixels fall as y rises; NaN lies at the bottom edge).
    const bool runs = linear && mx.valid && my.valid && my.perValue > 0.0;
    auto column = [&](double x) { return ChartPixel(mx.origin + (x - mx.min) * mx.perValue, mx.origin); };
    auto row = [&](double y) { return ChartPixel(my.origin - (y - my.min) * my.perValue, my.origin); };
    // With x falling now and then (a measured variable on x) runs are short or none, and most
    // points leave the column at once. Plain lines are then drawn a block of points at a time,
    // in two loops without a branch on the points: the first finds the points that leave the
    // last one's column, each with the span of the column it leaves, the second writes their
    // segments and lines.
    const bool wanderingLines = runs && batch && !m_bFillBeneath && !XNeverFallsIn(first, end);
    struct Leaving
    {
        int x, y;      // the point
        int low, high; // the span of the column it leaves; equal when there is none to draw
    };
    std::unique_ptr<Leaving[]> leaving;
    // Short thin lines are written straight into the picture where the context can (not when
    // it scales, as for a printer).
    std::unique_ptr<CDC::ThinLineWriter> writer;
    if (wanderingLines)
    {
        leaving = std::make_unique<Leaving[]>(kBlock + 1);
        if (!dc->m_bScale)
            writer = dc->WriteThinLines();
        // A segment a point would be written at every painting (8 MB for a million points) for a
        // click that seldom comes: what the painting drew from is kept instead.
        segmentsDeferred = true;
        m_Deferred = {true,
                      first,
                      end,
                      last,
                      static_cast<double>(mx.origin),
                      mx.min,
                      mx.perValue,
                      static_cast<double>(my.origin),
                      my.min,
                      my.perValue,
                      inner};
    }
    int cols[kBlock];
    int rows[kBlock];
    // Which sides of the plot the last point lies beyond.
    int lastOutside = outside(last);
    for (int i = first + 1; i < end; ++i)
    {
        CPoint p;
        if (wanderingLines)
        {
            const int e = std::min(end, i + kBlock);
            const int n = e - i;
            // The box of every pixel the block's segments reach.
            CRect box(last.x, std::min(low, last.y), last.x, std::max(high, last.y));
            ToPixels(m_pData + i, n, {static_cast<double>(mx.origin), mx.min, mx.perValue},
                     {static_cast<double>(my.origin), my.min, my.perValue}, cols, rows, &box);
            // A record is written at every point and kept by the one that leaves. A point not
            // skipped leaves the span at its own row, so low == high stands for "no span".
            int kept = 0;
            int col = last.x;
            int lo = low, hi = high;
            for (int k = 0; k < n; ++k)
            {
                const int x = cols[k], y = rows[k];
                const bool leaves = x != col;
                leaving[kept] = {x, y, lo, hi};
                kept += leaves;
                lo = leaves ? y : std::min(lo, y);
                hi = leaves ? y : std::max(hi, y);
                col = x;
            }
            // Their lines, as the loop below makes them one by one. Within the plot none lies
            // beyond an edge.
            CPoint* pts = opPoints.data() + opCount;
            BYTE* types = opTypes.data() + opCount;
            int ops = 0;
            // A line the writer takes is in the picture at once; the rest go to the batch.
            auto walk = [&](auto allInside, auto direct, auto held)
            {
                // The block's box within the writer's area: each line's ends need no test.
                auto write = [&](CPoint a, CPoint b)
                {
                    if constexpr (held)
                        return writer->LineHeld(a, b);
                    else
                        return writer->Line(a, b);
                };
                auto out = [&](CPoint p) { return allInside ? 0 : outside(p); };
                for (int r = 0; r < kept; ++r)
                {
                    const Leaving& l = leaving[r];
                    const CPoint a{last.x, l.low};
                    const CPoint b{last.x, l.high};
                    const CPoint below{b.x, b.y + 1}; // both ends drawn
                    const bool span = a.y != b.y;
                    const bool spanDrawn = span & (!skipOutside | !(out(a) & out(b)));
                    const bool spanOps = spanDrawn && !(direct && write(a, below));
                    // With the writer the batch is seldom needed: a branch it foresees.
                    if (!direct || spanOps)
                    {
                        pts[ops] = a;
                        types[ops] = PT_MOVETO;
                        pts[ops + 1] = below;
                        types[ops + 1] = PT_LINETO;
                        pts[ops + 2] = last;
                        types[ops + 2] = PT_MOVETO;
                        ops += 3 * spanOps;
                        penAway &= !spanOps;
                    }

                    const CPoint q{l.x, l.y};
                    const int qOutside = out(q);
                    const bool drawn = !skipOutside | !(lastOutside & qOutside);
                    const bool lineOps = drawn && !(direct && write(last, q));
                    if (!direct || lineOps)
                    {
                        pts[ops] = last;
                        types[ops] = PT_MOVETO;
                        ops += penAway & lineOps;
                        pts[ops] = q;
                        types[ops] = PT_LINETO;
                        ops += lineOps;
                    }
                    penAway = !lineOps;
                    last = q;
                    lastOutside = qOutside;
                }
            };
            const int near = static_cast<int>(CCurveSegments::kNear) - 1;
            const bool allInside = box.left >= inner.left && box.right < inner.right &&
                                   box.top >= inner.top && box.bottom < inner.bottom && inner.left >= -near &&
                                   inner.right <= near && inner.top >= -near && inner.bottom <= near;
            constexpr std::true_type yes;
            constexpr std::false_type no;
            if (allInside && writer && writer->Holds(box))
                walk(yes, yes, yes);
            else if (allInside && writer)
                walk(yes, yes, no);
            else if (allInside)
                walk(yes, no, no);
            else if (writer)
                walk(no, yes, no);
            else
                walk(no, no, no);
            opCount += ops;
            if (opCount >= kBatch)
                flushOps();
            low = lo;
            high = hi;
            skipped = lo != hi; // all a span needs
            i = e - 1;
            continue;
        }
        if (runs)
        {
            // Most points leave the column at once (x wandering back and forth does so at
            // nearly every point): their pixel is the column found and the row.
            const int col = last.x;
            p.x = column(m_pData[i].fXVal);
            if (p.x == col)
            {
                constexpr double inf = std::numeric_limits<double>::infinity();
                double yLow = inf, yHigh = -inf;
                bool nan = false;
                auto take = [&](double y)
                {
                    yLow = y < yLow ? y : yLow;
                    yHigh = y > yHigh ? y : yHigh;
                    nan |= y != y;
                };
                take(m_pData[i].fYVal);
                int k = i + 1;
                // The first few by their column; a longer run by the x interval of the column.
                const int probe = std::min(end, i + 8);
                for (; k < probe; ++k)
                {
                    if (column(m_pData[k].fXVal) != col)
                        break;
                    take(m_pData[k].fYVal);
                }
                if (k == probe && k < end)
                {
                    double from = 0.0, to = 0.0;
                    if (ColumnInterval(col, mx.origin, mx.min, mx.perValue, &from, &to))
                        k = ScanRun(m_pData, k, end, from, to, &yLow, &yHigh, &nan);
                    for (; k < end; ++k)
                    {
                        if (column(m_pData[k].fXVal) != col)
                            break;
                        take(m_pData[k].fYVal);
                    }
                }
                skipped = true;
                if (yLow <= yHigh)
                {
                    low = std::min(low, row(yHigh));
                    high = std::max(high, row(yLow));
                }
                if (nan)
                {
                    low = std::min(low, my.origin);
                    high = std::max(high, my.origin);
                }
                i = k;
                if (i == end)
                    break;
                p.x = column(m_pData[i].fXVal);
            }
            p.y = row(m_pData[i].fYVal);
        }
        else
        {
            p = toPixel(i);
            if (p.x == last.x)
            {
                skipped = true;
                low = std::min(low, p.y);
                high = std::max(high, p.y);
                continue;
            }
        }
        if (skipped)
            flushSpan();
        if (Inside(inner, p) || Inside(inner, last))
            AddSegment(last.x, last.y, p.x, p.y);
        const int pOutside = outside(p);
        if (m_nLineType == 0)
        {
            if (!skipOutside || !(lastOutside & pOutside))
            {
                if (penAway)
                    op(PT_MOVETO, last);
                op(PT_LINETO, p);
                penAway = false;
            }
            else
                penAway = true;
        }
        else
            dot(p);
        if (m_bFillBeneath)
            polygon.push_back(p);
        last = p;
        lastOutside = pOutside;
        low = high = p.y;
    }
    flushSpan();
    flushOps();
    if (!m_bFillBeneath)
        return;

    if (!target)
    {
        polygon.push_back(CPoint{last.x, inner.bottom});
        polygon.push_back(CPoint{p0.x, inner.bottom});
    }
    else
    {
        CXGraphAxis* tx = target->XAxis();
        CXGraphAxis* ty = target->YAxis();
        if (tx && ty)
            for (int i = target->m_nCount - 1; i >= 0; --i)
                polygon.push_back(CurvePointToPixel(*target, i, tx, ty));
    }
    const int oldMode = dc->SetBkMode(m_bFillTransparent ? TRANSPARENT : OPAQUE);
    const int oldRop = m_bFillTransparent ? dc->SetROP2(R2_NOTXORPEN) : R2_COPYPEN;
    {
        CPenSelector nullPen(0, 0, dc, PS_NULL);
        const COLORREF fill = dc->m_bMonochrome ? RGB(0, 0, 0) : m_crFillColor;
        std::unique_ptr<CBrushSelector> brush =
            m_nFillStyle == 6 ? std::make_unique<CBrushSelector>(fill, dc)
                              : std::make_unique<CBrushSelector>(fill, m_nFillStyle, dc);
        dc->Polygon(polygon.data(), static_cast<int>(polygon.size()));
    }
    dc->SetBkMode(oldMode);
    dc->SetROP2(oldRop);
}

bool CXGraphDataSerie::ColumnInterval(int col, int origin, double min, double perValue, double* from,
                                      double* to)
{
    // The column of x never falls as x rises, so the x of one column form an interval: from
    // the smallest x of the column to the smallest x of the next. NaN lies in the origin's
    // column and the band's edges hold everything beyond: those columns are left to the caller.
    if (col == origin || col <= -kChartPixelLimit + 2 || col >= kChartPixelLimit - 2 || !(perValue > 0.0))
        return false;
    auto column = [&](double x) { return ChartPixel(origin + (x - min) * perValue, origin); };
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The smallest x whose column is at least c: from the estimate, a few steps of one unit
    // in the last place.
    auto start = [&](int c, double* x)
    {
        double e = min + (c - origin) / perValue;
        for (int step = 0; step < 16 && std::isfinite(e); ++step)
        {
            if (column(e) >= c)
            {
                const double below = std::nextafter(e, -inf);
                if (column(below) < c)
                {
                    *x = e;
                    return true;
                }
                e = below;
            }
            else
                e = std::nextafter(e, inf);
        }
        return false;
    };
    return start(col, from) && start(col + 1, to);
}

void CXGraphDataSerie::VisibleIndexRange(int left, int right, int origin, double min, double perValue,
                                         int* first, int* end) const
{
    const TDataPoint* d = m_pData;
    const int n = m_nCount;
    auto column = [&](int i) { return ChartPixel(origin + (d[i].fXVal - min) * perValue, origin); };
    // Everything lies between the two edges already: nothing to leave out.
    if (n < 2 || (column(0) >= left && column(n - 1) < right))
        return;
    // Bisection needs x never falling: then the columns never fall.
    if (!XNeverFallsIn(0, n))
        return;
    auto firstFrom = [&](int lo, int col)
    {
        int hi = n;
        while (lo < hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (column(mid) < col)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    // Start at the first point of the last column wholly left of the plot.
    const int s = firstFrom(0, left);
    if (s > 0)
        *first = firstFrom(0, column(s - 1));
    // Stop after the first point wholly right of it.
    const int e = firstFrom(*first, right);
    *end = std::min(n, e + 1);
}

void CXGraphDataSerie::DrawMarkers(CDCEx* dc)
{
    CXGraphAxis* xAxis = XAxis();
    CXGraphAxis* yAxis = YAxis();
    // A marker size below 1 has no markers to fit (and would divide by zero).
    if (!xAxis || !yAxis || !m_pData || m_nCount <= 0 || m_nMarkerSize < 1)
        return;
    const int fit = m_pGraph->GetInnerRect().Width() / m_nMarkerSize / 4;
    int step = 2;
    if (fit > 0)
        step = m_nCount / fit;
    if (step < 1)
        step = 2;
    if (m_pGraph->IsPickMode())
        step = 1;
    const int number = m_nMarkerType != 0 ? m_nMarker : m_nIndex;
    const COLORREF colour = dc->m_bMonochrome ? RGB(0, 0, 0) : m_crColor;
    for (int i = 0; i < m_nCount; i += step)
    {
        const CPoint p = CurvePointToPixel(*this, i, xAxis, yAxis);
        yAxis->DrawCurveMarker(dc, p.x - m_nMarkerSize / 2, p.y - m_nMarkerSize / 2, number, m_nMarkerSize,
                               colour, m_nMarkerType == 1);
    }
}

void CXGraphDataSerie::MakeDeferredSegments() const
{
    if (!m_Deferred.pending)
        return;
    m_Deferred.pending = false;
    const DeferredSegments& d = m_Deferred;
    // Points added since the painting are not on the screen yet; an array handed over since holds
    // the painted points first (the store's buffer moves as it grows, the points stay).
    const int end = m_pData ? std::min(d.end, m_nCount) : 0;
    const PixelMap mx{d.xOrigin, d.xMin, d.xPerValue};
    const PixelMap my{d.yOrigin, d.yMin, d.yPerValue};
    // As the painting walks the points: a run in the last point's column keeps its span, and
    // the point that leaves the column gives the span's segment and its own.
    CPoint last = d.start;
    int low = last.y, high = last.y;
    constexpr int kBlock = 1024;
    int cols[kBlock];
    int rows[kBlock];
    m_Segments.Expect(static_cast<size_t>(std::max(end - d.first, 0)));
    for (int i = d.first + 1; i < end; i += kBlock)
    {
        const int n = std::min(kBlock, end - i);
        CRect box(last.x, last.y, last.x, last.y);
        ToPixels(m_pData + i, n, mx, my, cols, rows, &box);
        for (int k = 0; k < n; ++k)
        {
            const CPoint q{cols[k], rows[k]};
            if (q.x == last.x)
            {
                low = std::min(low, q.y);
                high = std::max(high, q.y);
                continue;
            }
            const CPoint a{last.x, low};
            const CPoint b{last.x, high};
            if (low != high && (Inside(d.inner, a) || Inside(d.inner, b)))
                m_Segments.Add({a.x, a.y, b.x, b.y});
            if (Inside(d.inner, q) || Inside(d.inner, last))
                m_Segments.Add({last.x, last.y, q.x, q.y});
            last = q;
            low = high = q.y;
        }
    }
    const CPoint a{last.x, low};
    const CPoint b{last.x, high};
    if (low != high && (Inside(d.inner, a) || Inside(d.inner, b)))
        m_Segments.Add({a.x, a.y, b.x, b.y});
}

BOOL CXGraphDataSerie::HitTestSegment(int x1, int y1, int x2, int y2, int px, int py, int width) const
{
    const int tolerance = std::max(1, width / 2);
    return DistanceToLine(CPoint{x1, y1}, CPoint{x2, y2}, CPoint{px, py}) <= tolerance;
}
