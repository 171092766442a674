#include "FakeChart.h"
#include "GuiFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
constexpr COLORREF kRed = RGB(255, 0, 0);

class DataSerieTest : public GuiFixture
{
protected:
    // A chart whose plot is (10,10)-(410,310), its axes laid out over the given ranges.
    FakeChart& Chart(double xMin, double xMax, double yMin, double yMax)
    {
        m_chart.AddLaidOutAxis(CXGraphAxis::xAxis, xMin, xMax).m_nLength = 400;
        m_chart.AddLaidOutAxis(CXGraphAxis::yAxis, yMin, yMax).m_nLength = 300;
        return m_chart;
    }
    CPoint Pixel(double x, double y)
    {
        const double v[2] = {x, y};
        CPoint px, py;
        m_chart.m_xAxes[0].ValueToPoint(&px, v);
        m_chart.m_yAxes[0].ValueToPoint(&py, v);
        return {px.x, py.y};
    }
    FakeChart m_chart;
};

// Draws the curve point by point and by the fast path, with its present pen, and compares the
// pictures and the hit-test segments; the point-by-point picture inks more than minInked pixels.
void ExpectFastPathDrawsAsPointByPoint(FakeChart& chart, CXGraphDataSerie& curve, int minInked)
{
    auto draw = [&](bool fast, std::vector<CurveSegment>* segments)
    {
        auto canvas = std::make_unique<Canvas>(420, 320);
        canvas->dc.IntersectClipRect(chart.m_inner);
        curve.m_bFastPath = fast;
        curve.Draw(&canvas->dc);
        *segments = curve.GetSegments();
        return canvas;
    };
    std::vector<CurveSegment> slowSegments, fastSegments;
    const auto slow = draw(false, &slowSegments);
    const auto fast = draw(true, &fastSegments);
    EXPECT_GT(slow->CountInked(chart.m_inner), minInked);
    EXPECT_TRUE(fast->bitmap.Image() == slow->bitmap.Image());
    EXPECT_EQ(fastSegments, slowSegments);
}
} // namespace

TEST_F(DataSerieTest, PointsSharingAPixelColumnKeepTheirSpan)
{
    FakeChart& chart = Chart(0, 2, -1, 6);
    std::vector<TDataPoint> points{{0, 0}, {0.001, 5}, {1, 1}};
    CXGraphDataSerie& curve = chart.AddCurve(points);
    curve.SetColor(kRed);
    Canvas canvas(420, 320);
    curve.Draw(&canvas.dc);

    const CPoint p0 = Pixel(0, 0), p1 = Pixel(0.001, 5), p2 = Pixel(1, 1);
    ASSERT_EQ(p0.x, p1.x) << "the first two share a column";
    const std::vector<CurveSegment> want{{p0.x, p1.y, p0.x, p0.y}, {p0.x, p0.y, p2.x, p2.y}};
    EXPECT_EQ(curve.GetSegments(), want);
    for (int y = p1.y; y <= p0.y; ++y)
        EXPECT_EQ(canvas.Pixel(p0.x, y), kRed) << "span row " << y;
    // The line runs from the first point to the third, not from the second.
    const int midX = (p0.x + p2.x) / 2;
    const int midY = p0.y + (p2.y - p0.y) * (midX - p0.x) / (p2.x - p0.x);
    EXPECT_GT(canvas.CountColour(CRect(midX, midY - 1, midX + 1, midY + 2), kRed), 0);
}

TEST_F(DataSerieTest, OnePointPerColumnDrawsPlainLines)
{
    FakeChart& chart = Chart(0, 10, 0, 10);
    std::vector<TDataPoint> points{{0, 0}, {2, 7}, {3, 1}, {7, 9}, {10, 4}};
    CXGraphDataSerie& curve = chart.AddCurve(points);
    Canvas drawn(420, 320);
    curve.Draw(&drawn.dc);

    Canvas plain(420, 320);
    std::vector<CurveSegment> segments;
    {
        CPenSelector pen(0, 1, &plain.dc);
        plain.dc.MoveTo(Pixel(0, 0));
        for (size_t i = 1; i < points.size(); ++i)
        {
            const CPoint a = Pixel(points[i - 1].fXVal, points[i - 1].fYVal);
            const CPoint b = Pixel(points[i].fXVal, points[i].fYVal);
            plain.dc.LineTo(b);
            segments.push_back({a.x, a.y, b.x, b.y});
        }
    }
    EXPECT_EQ(drawn.bitmap.Image(), plain.bitmap.Image());
    EXPECT_EQ(curve.GetSegments(), segments);
}

TEST_F(DataSerieTest, ASpikeAmongMorePointsThanPixelsShows)
{
    FakeChart& chart = Chart(0, 10000, 0, 100);
    std::vector<TDataPoint> points(10000);
    for (int i = 0; i < 10000; ++i)
        points[i] = {static_cast<double>(i), i == 5003 ? 100.0 : 0.0};
    CXGraphDataSerie& curve = chart.AddCurve(points);
    curve.SetColor(kRed);
    Canvas canvas(420, 320);
    curve.Draw(&canvas.dc);
    const CPoint spike = Pixel(5003, 100);
    EXPECT_EQ(canvas.Pixel(spike.x, spike.y), kRed);
    EXPECT_EQ(canvas.Pixel(spike.x, (spike.y + Pixel(0, 0).y) / 2), kRed);
    EXPECT_LT(curve.GetSegments().size(), 802u) << "a segment or two per column";
}

TEST_F(DataSerieTest, PenColourDotsAndMarkers)
{
    // Selected: the inverted colour.
    {
        FakeChart& chart = Chart(0, 10, 0, 10);
        std::vector<TDataPoint> points{{0, 5}, {10, 5}};
        CXGraphDataSerie& curve = chart.AddCurve(points);
        curve.SetColor(0x0000FF);
        curve.m_bSelected = true;
        Canvas canvas(420, 320);
        curve.Draw(&canvas.dc);
        EXPECT_EQ(canvas.Pixel(200, Pixel(5, 5).y), 0xFFFF00u);
    }
    // Line type 1, width 3: 6-px circles, no lines.
    {
        m_chart = FakeChart();
        FakeChart& chart = Chart(0, 10, 0, 10);
        std::vector<TDataPoint> points{{2, 5}, {8, 5}};
        CXGraphDataSerie& curve = chart.AddCurve(points);
        curve.SetLineType(1);
        curve.SetLineWidth(3);
        Canvas canvas(420, 320);
        curve.Draw(&canvas.dc);
        // Each dot is the circle of 6 px around its point; the 3-px pen straddles its outline.
        const CRect ink = canvas.InkedBounds();
        const CPoint first = Pixel(2, 5);
        EXPECT_EQ(ink.top, first.y - 3 - 1);
        EXPECT_EQ(ink.bottom, first.y + 3 + 1);
        EXPECT_EQ(canvas.CountInked(CRect(100, 0, 320, 320)), 0) << "nothing between the dots";
        EXPECT_EQ(canvas.CountInked(CRect(0, 0, 100, 320)) > 0, true);
        EXPECT_EQ(canvas.CountInked(CRect(320, 0, 420, 320)) > 0, true);
        EXPECT_EQ(ink.left, first.x - 3 - 1);
        EXPECT_EQ(ink.Width(), 240 + 6 + 2) << "the dots' centres are 240 px apart";
    }
}

TEST_F(DataSerieTest, FillRunsToTheBottomEdgeUnlessAnotherCurveIsTheTarget)
{
    struct Row
    {
        const char* what;
        int curves;
        short target;
        bool toBottom;
    } rows[] = {
        {"default target in a one-curve chart", 1, 1, true},
        {"bottom edge", 2, -1, true},
        {"target 1", 2, 1, false},
        {"itself", 2, 0, true},
        {"no such curve", 2, 9, true},
    };
    for (const Row& row : rows)
    {
        FakeChart chart;
        chart.AddLaidOutAxis(CXGraphAxis::xAxis, 0, 10).m_nLength = 400;
        chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 10).m_nLength = 300;
        std::vector<TDataPoint> top{{0, 8}, {10, 8}};
        std::vector<TDataPoint> below{{0, 4}, {10, 4}};
        CXGraphDataSerie& curve = chart.AddCurve(top);
        if (row.curves > 1)
            chart.AddCurve(below);
        chart.m_curves[0].SetFill(TRUE, row.target);
        chart.m_curves[0].m_bFillTransparent = false;
        chart.m_curves[0].m_crFillColor = kRed;
        Canvas canvas(420, 320);
        chart.m_curves[0].Draw(&canvas.dc);
        (void)curve;
        EXPECT_EQ(canvas.Pixel(200, 130), kRed) << row.what << ": between the curves";
        EXPECT_EQ(canvas.Pixel(200, 290) == kRed, row.toBottom) << row.what << ": near the bottom";
    }
}

TEST_F(DataSerieTest, MarkersFitTheirWidthIntoThePlot)
{
    struct Row
    {
        int count;
        int size;
        std::vector<int> marked;
    } rows[] = {
        {100, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {5, 10, {0, 2, 4}},
        {5, 0, {}},
    };
    for (const Row& row : rows)
    {
        FakeChart chart;
        chart.AddLaidOutAxis(CXGraphAxis::xAxis, 0, row.count - 1).m_nLength = 400;
        chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 10).m_nLength = 300;
        std::vector<TDataPoint> points(row.count);
        for (int i = 0; i < row.count; ++i)
            points[i] = {static_cast<double>(i), 5};
        CXGraphDataSerie& curve = chart.AddCurve(points);
        curve.SetColor(kRed);
        curve.SetMarkerType(1);
        curve.SetMarker(0);
        curve.SetMarkerSize(row.size);
        Canvas canvas(420, 320);
        curve.DrawMarkers(&canvas.dc);
        std::vector<int> marked;
        for (int i = 0; i < row.count; ++i)
        {
            const double v[2] = {static_cast<double>(i), 5};
            CPoint p;
            chart.m_xAxes[0].ValueToPoint(&p, v);
            // A point counts as marked where a square is centred on it: red there and at its
            // left edge, which no neighbour's square reaches once the marks are apart.
            if (canvas.Pixel(p.x, 160) == kRed && canvas.Pixel(p.x - row.size / 2 + 1, 160) == kRed &&
                canvas.Pixel(p.x + row.size / 2 - 2, 160) == kRed)
                marked.push_back(i);
        }
        if (row.count == 100)
        {
            // Squares 10 px wide every 40 px: the centres of the marked points.
            std::vector<int> centres;
            for (int i : marked)
                if (i % 10 == 0)
                    centres.push_back(i);
            EXPECT_EQ(centres, row.marked);
            for (int i : {5, 15, 45, 95})
                EXPECT_NE(canvas.Pixel(chart.m_inner.left + i * 400 / 99, 160), kRed) << i;
        }
        else
            EXPECT_EQ(marked, row.marked) << row.count << " points, size " << row.size;
        if (row.size == 0)
        {
            EXPECT_EQ(canvas.CountInked(CRect(0, 0, 420, 320)), 0);
        }
    }
}

TEST_F(DataSerieTest, HitTestToleranceIsHalfTheWidthAtLeastOne)
{
    struct Row
    {
        int x1, y1, x2, y2, px, py, width;
        BOOL hit;
    } rows[] = {
        {0, 0, 10, 0, 20, 1, 2, TRUE}, // past the end: the line is not cut off
        {0, 0, 10, 0, 5, 1, 1, TRUE},  {0, 0, 10, 0, 5, 2, 1, FALSE}, {0, 0, 10, 0, 5, 2, 2, FALSE},
        {0, 0, 10, 0, 5, 2, 5, TRUE},  {0, 0, 10, 0, 5, 3, 5, FALSE}, {0, 0, 0, 0, 1, 0, 1, TRUE},
    };
    CXGraphDataSerie curve;
    for (const Row& r : rows)
        EXPECT_EQ(curve.HitTestSegment(r.x1, r.y1, r.x2, r.y2, r.px, r.py, r.width), r.hit)
            << r.px << "," << r.py << " width " << r.width;
}

TEST_F(DataSerieTest, PointAccessAndCopies)
{
    std::vector<TDataPoint> points{{1, 2}, {3, 4}};
    CXGraphDataSerie curve;
    curve.SetPoints(points.data(), 2, false);
    for (int i : {-1, 2})
    {
        EXPECT_EQ(curve.GetX(i), 0.0) << i;
        EXPECT_EQ(curve.GetY(i), 0.0) << i;
    }
    EXPECT_EQ(curve.GetY(1), 4.0);
    EXPECT_EQ(curve.GetPoints(), points.data()) << "not copied";

    CXGraphDataSerie owner;
    owner.SetPoints(points.data(), 2, true);
    owner.SetLabel("Torque");
    CXGraphDataSerie copy(owner);
    EXPECT_NE(copy.GetPoints(), owner.GetPoints()) << "an owned array is copied";
    EXPECT_EQ(copy.GetX(1), 3.0);
    EXPECT_EQ(copy.GetLabel(), "Torque");
    CXGraphDataSerie assigned;
    assigned = curve;
    EXPECT_EQ(assigned.GetPoints(), points.data());
    assigned = owner;
    EXPECT_NE(assigned.GetPoints(), owner.GetPoints());
    EXPECT_EQ(assigned.GetY(0), 2.0);

    // The base: sizing hands the object's rectangle to a hatched tracker with outside handles.
    curve.SetRect(CRect(5, 6, 50, 60));
    EXPECT_EQ(curve.BeginSize(), CRect(5, 6, 50, 60));
    EXPECT_TRUE(curve.m_bSizing);
    EXPECT_EQ(curve.m_Tracker.m_nStyle,
              static_cast<UINT>(CRectTracker::hatchedBorder | CRectTracker::resizeOutside));
    curve.EndSize();
    EXPECT_FALSE(curve.m_bSizing);
}

TEST_F(DataSerieTest, BlackAndWhiteDrawsCurvesAndMarkersBlack)
{
    FakeChart& chart = Chart(0, 10, 0, 10);
    std::vector<TDataPoint> points{{0, 5}, {5, 5}, {10, 5}};
    CXGraphDataSerie& curve = chart.AddCurve(points);
    curve.SetColor(kRed);
    curve.SetShowMarker(true);
    Canvas canvas(420, 320);
    canvas.dc.m_bFactorsKnown = true;
    canvas.dc.m_bMonochrome = true;
    curve.Draw(&canvas.dc);
    curve.DrawMarkers(&canvas.dc);
    EXPECT_EQ(canvas.CountColour(CRect(0, 0, 420, 320), kRed), 0);
    EXPECT_EQ(canvas.Pixel(100, Pixel(0, 5).y), RGB(0, 0, 0));
}

TEST_F(DataSerieTest, FastPathKeepsThePixelsOfEveryPointByPointDrawing)
{
    // A plot zoomed into the middle of a curve that leaves it on every side, often several
    // points to a pixel column and runs of them beyond one edge, with thin, thick and dashed pens.
    FakeChart& chart = Chart(20, 60, -5, 5);
    std::vector<TDataPoint> points;
    for (int i = 0; i < 4000; ++i)
    {
        const double x = i * 0.02 + (i % 7 == 0 ? 3.0 : 0.0);
        points.push_back({x, 9.0 * std::sin(i * 0.013) + ((i * 7919) % 13) * 0.1});
    }
    CXGraphDataSerie& curve = chart.AddCurve(points);
    struct Case
    {
        int width;
        int style;
    };
    for (const Case& c : {Case{1, PS_SOLID}, Case{3, PS_SOLID}, Case{1, PS_DASH}})
    {
        SCOPED_TRACE(c.width * 10 + c.style);
        curve.SetLineWidth(c.width);
        curve.SetLineStyle(c.style);
        ExpectFastPathDrawsAsPointByPoint(chart, curve, 400);
    }
}

TEST_F(DataSerieTest, FastPathKeepsThePixelsForRisingAndWanderingX)
{
    // Rising x seen through windows that cut off points on the left, the right, both or
    // neither (the points beyond are then never visited), with several points to a column; and
    // a measured variable on x that wanders back and forth in a noisy band across the plot's
    // edges, so that most segments are a few pixels long and drawn over one another.
    struct Case
    {
        const char* name;
        double xMin, xMax;
        bool wandering;
        double step = 0.0;  // x held for a while, then jumping: a segment reaches in from afar
        bool holes = false; // now and then a y that is not a number
    };
    const Case cases[] = {
        {"whole", -1.0, 81.0, false},
        {"middle", 30.0, 34.0, false},
        {"newest", 75.0, 80.0, false},
        {"oldest", -2.0, 3.0, false},
        {"beyond", 90.0, 95.0, false},
        {"wandering", -60.0, 60.0, true},
        {"wandering-cut", -20.0, 20.0, true},
        {"jumping", 29.0, 35.5, false, 2.0},
        {"holes", 10.0, 30.0, false, 0.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeChart chart;
        chart.AddLaidOutAxis(CXGraphAxis::xAxis, c.xMin, c.xMax).m_nLength = 400;
        chart.AddLaidOutAxis(CXGraphAxis::yAxis, -80, 80).m_nLength = 300;
        std::vector<TDataPoint> points;
        unsigned noise = 12345;
        for (int i = 0; i < 40000; ++i)
        {
            noise = noise * 1103515245u + 12345u;
            const double jitter = ((noise >> 16) & 0x3FF) / 1024.0 - 0.5;
            const double t = i / 500.0;
            const double y = 50.0 * std::sin(t * 0.7) + 20.0 * std::sin(t * 3.1) + 8.0 * jitter;
            const double x = c.wandering ? 50.0 * std::sin(t * 0.3) + 2.0 * jitter : t;
            points.push_back({c.step > 0.0 ? std::floor(x / c.step) * c.step : x,
                              c.holes && i % 997 == 0 ? std::nan("") : y});
        }
        CXGraphDataSerie& curve = chart.AddCurve(points);
        // A curve wholly beyond the plot inks nothing.
        ExpectFastPathDrawsAsPointByPoint(chart, curve, std::string(c.name) != "beyond" ? 300 : -1);
    }
}

TEST_F(DataSerieTest, FastPathKeepsThePixelsForAMeasuredVariableOnX)
{
    // A measured variable on x falls as often as it rises, so nearly every point leaves the
    // last one's pixel column. Each shape is drawn with a thin, a thick and a dashed pen, fast
    // and point by point: the same picture and the same segments for the hit test.
    unsigned seed = 1;
    auto noise = [&] // in [-0.5, 0.5)
    {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x3FF) / 1024.0 - 0.5;
    };
    struct Case
    {
        const char* name;
        double xMin, xMax, yMin, yMax;
        int count;
        std::function<TDataPoint(int)> point;
    };
    double walkX = 0.0, walkY = 0.0;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"random walk", -30, 30, -30, 30, 20000,
         [&](int)
         {
             walkX += noise() * 0.8;
             walkY += noise() * 0.8;
             return TDataPoint{walkX, walkY};
         }},
        {"sweeps", 0, 100, -60, 60, 20000,
         [&](int i)
         {
             const double phase = std::fmod(i / 3000.0, 2.0);
             return TDataPoint{100.0 * (phase < 1.0 ? phase : 2.0 - phase) + noise(),
                               50.0 * std::sin(i * 0.002) + 6.0 * noise()};
         }},
        // The same seen through a window: points beyond every edge, some far beyond.
        {"sweeps cut", 40, 60, -20, 20, 20000,
         [&](int i)
         {
             const double phase = std::fmod(i / 3000.0, 2.0);
             const double far = i % 1500 == 0 ? 1e4 : 1.0;
             return TDataPoint{100.0 * (phase < 1.0 ? phase : 2.0 - phase) + noise(),
                               far * (50.0 * std::sin(i * 0.002) + 6.0 * noise())};
         }},
        {"gaps", -10, 10, -10, 10, 20000,
         [&](int i)
         {
             const TDataPoint p{8.0 * std::sin(i * 0.001) + noise(), 8.0 * std::cos(i * 0.0013) + noise()};
             if (i % 331 == 0)
                 return TDataPoint{nan, p.fYVal};
             if (i % 443 == 0)
                 return TDataPoint{p.fXVal, nan};
             if (i % 557 == 0)
                 return TDataPoint{i % 2 ? inf : -inf, p.fYVal};
             if (i % 661 == 0)
                 return TDataPoint{p.fXVal, i % 2 ? inf : -inf};
             return p;
         }},
        // Values that map far past any device: clamped pixels and long lines.
        {"huge", -1, 1, -1, 1, 20000,
         [&](int i)
         {
             const double big = i % 97 == 0 ? 1e300 : (i % 89 == 0 ? 1e12 : 1.0);
             return TDataPoint{big * (0.9 * std::sin(i * 0.01) + 0.1 * noise()),
                               0.9 * std::cos(i * 0.007) + 0.1 * noise()};
         }},
        // A span of a few units in the last place: many points share a pixel.
        {"tiny", 1e-9, 1e-9 + 4e-22, 1.0, 1.0 + 1e-15, 20000,
         [&](int) {
             return TDataPoint{1e-9 + 2e-22 + 4e-22 * noise(), 1.0 + 5e-16 + 1e-15 * noise()};
         }},
        // Enough points that the lines go to the context in several batches.
        {"long", -60, 60, -80, 80, 150000,
         [&](int i)
         {
             const double t = i / 500.0;
             return TDataPoint{50.0 * std::sin(t * 0.3) + 2.0 * noise(),
                               50.0 * std::sin(t * 0.7) + 20.0 * std::sin(t * 3.1) + 8.0 * noise()};
         }},
    };
    struct Pen
    {
        int width;
        int style;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeChart chart;
        chart.AddLaidOutAxis(CXGraphAxis::xAxis, c.xMin, c.xMax).m_nLength = 400;
        chart.AddLaidOutAxis(CXGraphAxis::yAxis, c.yMin, c.yMax).m_nLength = 300;
        std::vector<TDataPoint> points;
        for (int i = 0; i < c.count; ++i)
            points.push_back(c.point(i));
        CXGraphDataSerie& curve = chart.AddCurve(points);
        for (const Pen& pen : {Pen{1, PS_SOLID}, Pen{3, PS_SOLID}, Pen{1, PS_DASH}})
        {
            SCOPED_TRACE(pen.width * 10 + pen.style);
            curve.SetLineWidth(pen.width);
            curve.SetLineStyle(pen.style);
            ExpectFastPathDrawsAsPointByPoint(chart, curve, 200);
        }
    }
}

TEST_F(DataSerieTest, TheHitTestOfWanderingPointsFollowsTheLastPainting)
{
    // Wandering points leave their hit-test segments to be made when first asked for: they must
    // be the ones of the painting on the screen, whatever came since: a new view, new points, the
    // points handed over in a moved array. A painting after that gives the new view's segments.
    struct Case
    {
        const char* name;
        bool newView;
        int added;
        bool moved;
    };
    const Case cases[] = {
        {"as painted", false, 0, false},    {"new view", true, 0, false},
        {"new points", false, 5000, false}, {"moved array", false, 5000, true},
        {"all at once", true, 5000, true},
    };
    auto wander = [](int i)
    {
        const double t = i / 500.0;
        return TDataPoint{50.0 * std::sin(t * 0.3) + 3.0 * std::sin(i * 1.7),
                          50.0 * std::sin(t * 0.7) + 20.0 * std::sin(t * 3.1) + 5.0 * std::cos(i * 2.3)};
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeChart chart;
        CXGraphAxis& x = chart.AddLaidOutAxis(CXGraphAxis::xAxis, -30, 30);
        x.m_nLength = 400;
        CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, -80, 80);
        y.m_nLength = 300;
        std::vector<TDataPoint> points;
        points.reserve(25000);
        for (int i = 0; i < 20000; ++i)
            points.push_back(wander(i));
        CXGraphDataSerie& curve = chart.AddCurve(points);
        auto paint = [&](bool fast)
        {
            Canvas canvas(420, 320);
            curve.m_bFastPath = fast;
            curve.Draw(&canvas.dc);
        };
        paint(false);
        const std::vector<CurveSegment> painted = curve.GetSegments();
        ASSERT_GT(painted.size(), 5000u);
        paint(true);

        if (c.newView)
        {
            x.SetRange(-60, 60);
            y.SetRange(-20, 20);
        }
        for (int i = 0; i < c.added; ++i)
            points.push_back(wander(20000 + i));
        std::vector<TDataPoint> moved;
        if (c.moved)
            moved = points;
        TDataPoint* handed = c.moved ? moved.data() : points.data();
        if (c.added > 0 || c.moved)
            curve.SetPoints(handed, static_cast<int>(points.size()), false);
        EXPECT_EQ(curve.GetSegments(), painted);
        // Asked again: the same, not made twice.
        EXPECT_EQ(curve.GetSegments(), painted);

        paint(false);
        const std::vector<CurveSegment> now = curve.GetSegments();
        paint(true);
        EXPECT_EQ(curve.GetSegments(), now);
        EXPECT_EQ(now == painted, !c.newView && c.added == 0);
    }
}
