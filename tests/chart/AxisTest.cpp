/*
 * Checks CXGraphAxis at three levels: its range, step and alignment arithmetic on plain numbers,
 * its conversions between values and pixels, and its drawing, by counting coloured pixels on a
 * canvas. An axis takes its plot rectangle from the FakeChart it was added to, and several tests
 * set fields such as m_nLength that a paint would otherwise work out. Draw leaves the range, step
 * and length behind, so checks that depend on them come after it. References to axes are kept
 * while further ones are added, so the chart must not move them.
 */
#include "FakeChart.h"
#include "GuiFixture.h"
#include "TickLabels.h"
#include "platform/COleDateTime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Grid lines are found by an exact match with this colour, so the axis has to draw them in it
// unblended. A pixel mixed with the background would not be counted.
constexpr COLORREF kGrid = RGB(150, 150, 150);

class AxisTest : public GuiFixture
{
};

bool HasGreyInColumn(const Canvas& c, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        if (c.Pixel(x, y) == kGrid)
            return true;
    return false;
}

bool HasGreyInRow(const Canvas& c, int y, int left, int right)
{
    for (int x = left; x < right; ++x)
        if (c.Pixel(x, y) == kGrid)
            return true;
    return false;
}
} // namespace

TEST_F(AxisTest, SetRangeWidensEqualLimitsRefusesReversedOnesAndSwitchesHugeOnesToExponents)
{
    // Equal limits are spread by 1 on a linear axis, 5 to 4 .. 6, and by a factor of 10 on a
    // logarithmic one, 5 to 0.5 .. 50. A logarithmic range that starts at 0 ends up as the decade
    // from 1e-16 to 1e-15. A refused call leaves both the shown and the default range at -7 .. 7.
    struct Row
    {
        const char* what;
        int scaling;
        bool dateTime;
        double min, max;
        BOOL result;
        double wantMin, wantMax;
        const char* format;
    } rows[] = {
        {"linear equal", CXGraphAxis::linear, false, 5, 5, TRUE, 4, 6, "%5.3f"},
        {"log equal", CXGraphAxis::logarithmic, false, 5, 5, TRUE, 0.5, 50, "%5.3f"},
        {"reversed", CXGraphAxis::linear, false, 2, 1, FALSE, -7, 7, "%5.3f"},
        {"huge", CXGraphAxis::linear, false, -2e6, 2e6, TRUE, -2e6, 2e6, "%5.2e"},
        {"huge date-time", CXGraphAxis::linear, true, -2e6, 2e6, TRUE, -2e6, 2e6, "%5.3f"},
        {"log below its floor", CXGraphAxis::logarithmic, false, 0, 1e-20, TRUE, 1e-16, 1e-15, "%5.3f"},
    };
    for (const Row& row : rows)
    {
        FakeChart chart;
        chart.m_hasWindow = false;
        CXGraphAxis& axis = chart.AddAxis(CXGraphAxis::xAxis);
        axis.m_nScaling = row.scaling;
        axis.m_bDateTime = row.dateTime;
        axis.m_dDefaultMin = axis.m_dMin = -7;
        axis.m_dDefaultMax = axis.m_dMax = 7;
        EXPECT_EQ(axis.SetRange(row.min, row.max), row.result) << row.what;
        EXPECT_DOUBLE_EQ(axis.m_dMin, row.wantMin) << row.what;
        EXPECT_DOUBLE_EQ(axis.m_dMax, row.wantMax) << row.what;
        EXPECT_DOUBLE_EQ(axis.m_dDefaultMin, row.wantMin) << row.what;
        EXPECT_DOUBLE_EQ(axis.m_dDefaultMax, row.wantMax) << row.what;
        EXPECT_EQ(axis.m_strFormat, row.format) << row.what;
    }
}

TEST_F(AxisTest, CurrentRangeLeavesTheDefaultAndResetReturnsToIt)
{
    FakeChart chart;
    chart.m_hasWindow = false;
    CXGraphAxis& axis = chart.AddAxis(CXGraphAxis::yAxis);
    axis.SetRange(0, 100);
    EXPECT_DOUBLE_EQ(axis.m_dStep, 10) << "without a window a tenth of the span";
    axis.SetCurrentRange(20, 30, 2.5);
    double min = 0, max = 0, step = 0;
    axis.GetRange(&min, &max, &step);
    EXPECT_EQ(min, 20);
    EXPECT_EQ(max, 30);
    EXPECT_EQ(step, 2.5);
    EXPECT_EQ(axis.m_dDefaultMin, 0);
    // Going back also works the step out again, 100 / 10 = 10; with the zoom's 2.5 left in place
    // the full range would carry forty steps.
    axis.ResetRange();
    axis.GetRange(&min, &max, &step);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(step, 10);
}

TEST_F(AxisTest, SetDecimalsPicksTheFormat)
{
    const struct
    {
        int n;
        const char* format;
    } rows[] = {{0, "%5.0f"}, {1, "%5.1f"}, {2, "%5.2f"}, {3, "%5.3f"}, {7, "%5.2f"}, {-1, "%5.2f"}};
    CXGraphAxis axis;
    // One axis goes through the rows in order, so 7 straight after 3 shows that a count without a
    // format of its own sets two decimals and does not keep the format before it.
    for (const auto& row : rows)
    {
        axis.SetDecimals(row.n);
        EXPECT_EQ(axis.m_strFormat, row.format) << row.n;
    }
}

TEST_F(AxisTest, NiceStepAndAlignment)
{
    // The span divided by n is rounded up to 1, 2 or 5 times a power of ten: 1 / 7 = 0.143 gives
    // 0.2, 1000 / 3 = 333 gives 500, 0.001 / 4 = 0.00025 gives 0.0005. So no more than n steps fit
    // the span.
    const struct
    {
        int n;
        double min, max, step;
    } nice[] = {{10, 0, 100, 10}, {7, 0, 1, 0.2}, {3, 0, 1000, 500}, {4, 0, 0.001, 0.0005}};
    for (const auto& row : nice)
    {
        double step = -1;
        CXGraphAxis::GetNiceStep(&step, row.n, row.min, row.max);
        EXPECT_DOUBLE_EQ(step, row.step) << row.n << " over " << row.min << ".." << row.max;
    }
    // Nothing to step over: the step stays.
    for (double max : {0.0, kInf, kNaN})
    {
        double step = 7;
        CXGraphAxis::GetNiceStep(&step, 10, 0, max);
        EXPECT_EQ(step, 7) << max;
    }

    // A limit off the grid is cut toward zero to a multiple of the step and then goes one step
    // outward. 3.7 becomes 3 and then 2, -3.7 becomes -3 and then -2, 9.2 becomes 9 and then 10;
    // so the end nearer to zero can gain almost two steps. Limits already on a multiple stay.
    const struct
    {
        double min, max, step, wantMin, wantMax;
    } align[] = {
        {3.7, 9.2, 1, 2, 10}, {-9.2, -3.7, 1, -10, -2}, {2, 10, 1, 2, 10},
        {0, 100, 10, 0, 100}, {-0.5, 0.5, 1, -1, 1},
    };
    for (const auto& row : align)
    {
        double min = row.min, max = row.max;
        CXGraphAxis::AlignRangeToStep(&min, &max, row.step);
        EXPECT_DOUBLE_EQ(min, row.wantMin) << row.min << ".." << row.max;
        EXPECT_DOUBLE_EQ(max, row.wantMax) << row.min << ".." << row.max;
    }

    // The endless angle zoomed near 10^7 with a small step aligns in one go.
    double min = 1e7 + 0.0004, max = 1e7 + 0.0172;
    CXGraphAxis::AlignRangeToStep(&min, &max, 0.001);
    // Bounds are checked, not exact values, because doubles near 10^7 lie about 2e-9 apart and
    // multiples of 0.001 are not met exactly. An end may move outward by a few steps but not
    // inward, which would cut off data.
    EXPECT_LE(min, 1e7 + 0.0004);
    EXPECT_GE(min, 1e7 - 0.0021);
    EXPECT_GE(max, 1e7 + 0.0172);
    EXPECT_LE(max, 1e7 + 0.0201);

    // Limits or steps that are not finite leave the limits as they are.
    double inf = kInf, negInf = -kInf;
    CXGraphAxis::AlignRangeToStep(&negInf, &inf, 1);
    EXPECT_EQ(negInf, -kInf);
    EXPECT_EQ(inf, kInf);
    // With a step of 1 these two would become 2 and 10, so they show whether a step that is
    // negative or NaN was used after all.
    double a = 3.7, b = 9.2;
    CXGraphAxis::AlignRangeToStep(&a, &b, -1);
    CXGraphAxis::AlignRangeToStep(&a, &b, kNaN);
    EXPECT_EQ(a, 3.7);
    EXPECT_EQ(b, 9.2);
}

// A decimal step such as 0.1 has no exact binary value, so a limit on one of its multiples leaves a
// remainder of almost 0 or almost the step. Such a limit stays, and a range aligned once does not
// move when it is aligned again: the live diagram aligns its axes at every paint.
TEST_F(AxisTest, ALimitOnAMultipleOfTheStepStaysAndAligningTwiceChangesNothing)
{
    // A limit as typed or measured: the double nearest to its decimal text.
    const auto decimal = [](double steps, double step)
    {
        char text[64];
        // The bare product carries its own rounding error: 3 * 0.1 gives 0.30000000000000004.
        // Written with nine digits and read back it is the double for 0.3, the value a user would
        // type.
        std::snprintf(text, sizeof text, "%.9g", steps * step);
        return std::strtod(text, nullptr);
    };
    const double steps[] = {0.1, 0.2, 0.25, 0.5, 1e-3, 1e5, 1, 2e-6};
    std::vector<std::string> moved;
    const auto expectSame =
        [&](const char* what, double step, double min, double max, double wantMin, double wantMax)
    {
        // Equality has to be exact: a paint that moved a limit by its last bit would hand the next
        // paint a different range to align.
        if (min == wantMin && max == wantMax)
            return;
        char line[200];
        std::snprintf(line, sizeof line, "%s %.17g..%.17g by %g became %.17g..%.17g", what, wantMin, wantMax,
                      step, min, max);
        moved.push_back(line);
    };
    // 1.2 as a double lies just below 6 * 0.2, so its remainder by 0.2 comes out as
    // 0.1999999999999999 instead of 0. Taken at its word, that would cut the limit to 1.0 and send
    // it on to 0.8; it has to be recognised as six steps and left alone.
    const struct
    {
        double min, max, step;
    } onMultiples[] = {{1.2, 2.4, 0.2},      {-1.8, 1.8, 0.2},   {98.2, 119.8, 0.2},
                       {0.3, 0.7, 0.1},      {0.75, 1.25, 0.25}, {1.5, 3.5, 0.5},
                       {0.017, 0.042, 1e-3}, {-3e5, 7e5, 1e5},   {1e7 + 0.004, 1e7 + 0.017, 1e-3}};
    for (const auto& row : onMultiples)
    {
        double min = row.min, max = row.max;
        CXGraphAxis::AlignRangeToStep(&min, &max, row.step);
        expectSame("on multiples", row.step, min, max, row.min, row.max);
    }
    for (double step : steps)
        for (int k = -60; k <= 60; ++k)
            for (int span : {1, 3, 7})
            {
                const double wantMin = decimal(k, step), wantMax = decimal(k + span, step);
                double min = wantMin, max = wantMax;
                CXGraphAxis::AlignRangeToStep(&min, &max, step);
                expectSame("on multiples", step, min, max, wantMin, wantMax);
            }

    const std::pair<double, double> offMultiples[] = {{1.23, 2.41},   {3.7, 9.2},        {-9.2, -3.7},
                                                      {-0.05, 0.33},  {98.17, 119.83},   {0.0004, 0.0172},
                                                      {1.17, 2.4001}, {123456, 654321.5}};
    for (double step : steps)
        for (const auto& [lo, hi] : offMultiples)
        {
            double min = lo, max = hi;
            CXGraphAxis::AlignRangeToStep(&min, &max, step);
            // Take 1.23 .. 2.41 with a step of 0.2: the first call gives 1.0 .. 2.6, up to
            // rounding. The second call starts from just those doubles and must return equal ones,
            // even where they are not the nearest to the decimal text.
            const double onceMin = min, onceMax = max;
            CXGraphAxis::AlignRangeToStep(&min, &max, step);
            expectSame("aligned again", step, min, max, onceMin, onceMax);
        }
    // moved.front() needs a vector that is not empty, and that holds: the text after << is
    // evaluated only when the check has failed.
    EXPECT_TRUE(moved.empty()) << moved.size() << " ranges moved, the first: " << moved.front();
}

// The live diagram keeps auto-scale on and paints whenever anything changes: every paint at one
// size shows the range of the first, and after a resize and back the axis shows it again. Each
// range here once grew by a step at every paint, or again whenever its own rounding gave a wider
// step, on a short axis as well as a long one.
TEST_F(AxisTest, AnAutoScaledAxisShowsTheSameRangeAtEveryPaintOfOneSize)
{
    const std::pair<double, double> ranges[] = {{1.2, 2.4},       {-1.8, 1.8},    {98.2, 119.8},
                                                {71.7, 86.3},     {-86.0, -81.4}, {63.7, 100.7},
                                                {0.0004, 0.0172}, {30.2, 33.9}};
    const int lengths[] = {50, 70, 90, 130, 300};
    for (int kind : {CXGraphAxis::yAxis, CXGraphAxis::xAxis})
        for (const auto& [lo, hi] : ranges)
            for (int length : lengths)
            {
                SCOPED_TRACE(testing::Message() << (kind == CXGraphAxis::yAxis ? "y" : "x") << " axis over "
                                                << lo << ".." << hi << ", " << length << " px");
                FakeChart chart;
                // A layout is more than the plot's rectangle: the axis keeps its origin and its
                // own copy of the bounds, so all of them are set together before a paint. An x
                // axis gets 40 pixels on top of the length in the table.
                const auto lay = [&](CXGraphAxis& a, int len)
                {
                    chart.m_inner = kind == CXGraphAxis::yAxis ? CRect(60, 10, 400, 10 + len)
                                                               : CRect(60, 10, 60 + len + 40, 200);
                    a.m_nOriginX = chart.m_inner.left - 1;
                    a.m_nOriginY = chart.m_inner.bottom;
                    a.m_rcBounds = chart.m_inner;
                };
                Canvas canvas(700, 400);
                CXGraphAxis& axis = chart.AddLaidOutAxis(kind, lo, hi);
                lay(axis, length);
                axis.Draw(&canvas.dc);
                const double firstMin = axis.m_dMin, firstMax = axis.m_dMax;
                // Without these two checks an axis that cut off its data, but did so at every
                // paint, would pass.
                ASSERT_LE(firstMin, lo);
                ASSERT_GE(firstMax, hi);
                for (int paint = 2; paint <= 12; ++paint)
                {
                    axis.Draw(&canvas.dc);
                    ASSERT_EQ(axis.m_dMin, firstMin) << "paint " << paint;
                    ASSERT_EQ(axis.m_dMax, firstMax) << "paint " << paint;
                }
                // A length of 50 becomes 117, where another step can fit and the rounded range can
                // differ. For the first range to come back, the rounding at this size must not
                // become the starting point of the next one.
                lay(axis, 2 * length + 17);
                axis.Draw(&canvas.dc);
                axis.Draw(&canvas.dc);
                lay(axis, length);
                axis.Draw(&canvas.dc);
                EXPECT_EQ(axis.m_dMin, firstMin) << "after a resize and back";
                EXPECT_EQ(axis.m_dMax, firstMax) << "after a resize and back";
            }
}

TEST_F(AxisTest, ConversionsBetweenValuesAndPixels)
{
    FakeChart chart;
    chart.m_inner = CRect(10, 10, 110, 210);
    CXGraphAxis& x = chart.AddAxis(CXGraphAxis::xAxis);
    x.SetRange(0, 50);
    // Set by hand, as no paint has run to work it out. 25 of 50 is half of 100 pixels, so the
    // point is at 10 + 50 = 60; the coordinate across the axis comes back as 0. An x axis reads
    // the first number of the pair, a y axis the second.
    x.m_nLength = 100;
    const double v[2] = {25, 40};
    CPoint p;
    x.ValueToPoint(&p, v);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 0);
    EXPECT_DOUBLE_EQ(x.PixelToValue(60), 25);

    CXGraphAxis& y = chart.AddAxis(CXGraphAxis::yAxis);
    y.SetRange(0, 50);
    y.m_nLength = 200;
    y.ValueToPoint(&p, v);
    EXPECT_EQ(p.x, 0);
    // 40 of 50 is 160 of 200 pixels, counted up from the bottom edge at 210 because pixel rows
    // grow downward.
    EXPECT_EQ(p.y, 210 - 160);
    EXPECT_DOUBLE_EQ(y.PixelToValue(50), 40);

    CXGraphAxis& lg = chart.AddAxis(CXGraphAxis::xAxis);
    lg.m_nScaling = CXGraphAxis::logarithmic;
    lg.SetRange(1, 1000);
    // Three decades share 90 pixels, 30 for each, so 10 lies at 10 + 30 = 40. Going back takes a
    // power of ten, hence the tolerance instead of an exact match.
    lg.m_nLength = 90;
    const double ten[2] = {10, 10};
    lg.ValueToPoint(&p, ten);
    EXPECT_EQ(p.x, 40);
    EXPECT_NEAR(lg.PixelToValue(40), 10, 1e-9);
}

TEST_F(AxisTest, RangesWithoutASpanStayInThePlotAndDrawToTheEnd)
{
    struct Row
    {
        const char* what;
        double min, max, step;
    } rows[] = {
        {"zero span at 1e300", 1e300, 1e300, 0},
        {"infinite", -kInf, kInf, 0},
        {"half infinite", 0, kInf, 0},
        {"NaN", kNaN, kNaN, 0},
        {"step -1", 0, 100, -1},
        {"step of a billion ticks", 0, 1, 1e-9},
    };
    // Turning a double that is NaN or too large into an int is undefined in C++, so for values
    // like these the pixel must be settled before such a cast.
    const double values[] = {-1e300, -1, 0, 0.5, 1, 1e300, kInf, -kInf, kNaN};
    for (const Row& row : rows)
        for (int kind : {CXGraphAxis::xAxis, CXGraphAxis::yAxis})
        {
            FakeChart chart;
            Canvas canvas(420, 320);
            CXGraphAxis& axis = chart.AddLaidOutAxis(kind, 0, 1);
            axis.m_bAutoScale = false;
            axis.SetCurrentRange(row.min, row.max, row.step);
            // A step of 0 leaves SetCurrentRange to work one out. The odd steps are also written
            // straight into the field, so that Draw meets them whatever the call made of them:
            // going by -1 never reaches the end of the range, and 1e-9 means a billion ticks over
            // 0 .. 1.
            if (row.step != 0)
                axis.m_dStep = row.step;
            axis.Draw(&canvas.dc);
            const CRect P = chart.m_inner;
            for (double v : values)
            {
                const double pair[2] = {v, v};
                CPoint p;
                axis.ValueToPoint(&p, pair);
                // The pixel is held to the plot here only for ranges whose span is infinite or
                // NaN. With 0 .. 100 a value of 1e300 may fall outside, and the row with the zero
                // span has a finite difference, 0, and is looked at after the loop.
                if (kind == CXGraphAxis::xAxis && !std::isfinite(row.max - row.min))
                {
                    EXPECT_GE(p.x, P.left) << row.what << " " << v;
                    EXPECT_LE(p.x, P.right) << row.what << " " << v;
                }
                if (kind == CXGraphAxis::yAxis && !std::isfinite(row.max - row.min))
                {
                    EXPECT_GE(p.y, P.top) << row.what << " " << v;
                    EXPECT_LE(p.y, P.bottom) << row.what << " " << v;
                }
                (void)axis.PixelToValue(P.left + 5);
            }
            // The line and arrow are drawn whatever the range.
            EXPECT_TRUE(canvas.Inked(axis.m_nOriginX + (kind == CXGraphAxis::xAxis ? 50 : 0),
                                     axis.m_nOriginY - (kind == CXGraphAxis::yAxis ? 50 : 0)))
                << row.what;
        }
    // A zero span gives the minimum end too.
    FakeChart chart;
    CXGraphAxis& axis = chart.AddLaidOutAxis(CXGraphAxis::xAxis, 1e300, 1e300);
    axis.m_nLength = 400;
    const double pair[2] = {5, 5};
    CPoint p;
    axis.ValueToPoint(&p, pair);
    EXPECT_EQ(p.x, chart.m_inner.left);
}

TEST_F(AxisTest, FindPointIndexWalksFromWhereEvenSpacingPutsTheValue)
{
    // The spacing of the first two points gives the place where the search starts, and the side it
    // comes from decides the answer. In 0, 5, 6, 30 the spacing 5 puts 8 at index 1; walking right
    // ends at the first point beyond 8, index 3. In 0, 1, 10, 11 the spacing 1 puts 5 past the
    // end; walking left ends at the first point not beyond 5, index 1, where a walk from the left
    // would have given 2. A spacing of 0 or infinity must still lead to an index.
    struct Row
    {
        const char* what;
        std::vector<TDataPoint> points;
        double value;
        int index;
    } rows[] = {
        {"between", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1.5, 2},
        // Right of the last point, or on it, is the last point: there is no point after it.
        {"past the end", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 5, 3},
        {"on the last point", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 3, 3},
        {"far past the end", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1e300, 3},
        {"before the start", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, -1, 0},
        {"on a point", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 2, 3},
        {"uneven, left of the start", {{0, 0}, {1, 0}, {10, 0}, {11, 0}}, 5, 1},
        {"uneven, right of the start", {{0, 0}, {5, 0}, {6, 0}, {30, 0}}, 8, 3},
        {"first two equal", {{0, 0}, {0, 0}, {1, 0}}, 0.5, 2},
        {"one point", {{4, 0}}, 9, 0},
        {"one point, left of it", {{4, 0}}, 1, 0},
        {"NaN value", {{0, 0}, {1, 0}}, kNaN, 0},
        {"infinite spacing", {{0, 0}, {kInf, 0}}, 3, 1},
    };
    for (Row& row : rows)
    {
        FakeChart chart;
        CXGraphAxis& axis = chart.AddAxis(CXGraphAxis::xAxis);
        chart.AddAxis(CXGraphAxis::yAxis);
        chart.AddCurve(row.points);
        int index = -7;
        axis.FindPointIndex(&index, row.value, 0);
        EXPECT_EQ(index, row.index) << row.what;
    }
    FakeChart chart;
    CXGraphAxis& axis = chart.AddAxis(CXGraphAxis::xAxis);
    int index = -7;
    axis.FindPointIndex(&index, 1, 3);
    EXPECT_EQ(index, 0) << "no such curve";
}

TEST_F(AxisTest, TimeStepsAndDateLabels)
{
    double step = 0;
    CXGraphAxis::GetTimeStep(&step, 10, 0, 3600.0 / 86400);
    EXPECT_DOUBLE_EQ(step, 600.0 / 86400);
    // Steps are in days, the table in seconds. The raw step goes up to a customary length of time:
    // 3600 / 10 = 360 s becomes 600 s, and 86400 / 4 = 6 h becomes 8 h. With 1e10 s the raw step
    // stays as it is, and a count of 0 gives a step of 0.
    const struct
    {
        int n;
        double seconds, step;
    } rows[] = {{10, 10, 1}, {1, 7, 10}, {4, 86400, 28800}, {0, 100, 0}, {1, 1e10, 1e10}};
    for (const auto& row : rows)
    {
        CXGraphAxis::GetTimeStep(&step, row.n, 1000, 1000 + row.seconds / 86400);
        EXPECT_NEAR(step * 86400, row.step, 1e-4) << row.n << " over " << row.seconds;
    }
    // 10:07:30 .. 10:52:10 with a 10-minute step: 10:00 .. 11:00.
    const double day = COleDateTime(2024, 3, 1, 0, 0, 0).m_dt;
    double min = day + (10 * 3600 + 7 * 60 + 30) / 86400.0;
    double max = day + (10 * 3600 + 52 * 60 + 10) / 86400.0;
    // Each end goes to the next multiple outward and no further, unlike AlignRangeToStep, whose
    // extra step would take 10:07:30 to 9:50.
    CXGraphAxis::AlignTimeRangeToStep(&min, &max, 600.0 / 86400);
    EXPECT_EQ(COleDateTime(min).Format("%H:%M:%S"), "10:00:00");
    EXPECT_EQ(COleDateTime(max).Format("%H:%M:%S"), "11:00:00");

    EXPECT_EQ(COleDateTime(0.5).Format("%H:%M"), "12:00");
}

TEST_F(AxisTest, AutoScaledLabelsAndGrid)
{
    // x over 0 .. 100: ticks and labels 0 .. 90, none at the maximum.
    {
        FakeChart chart;
        // About 14 labels fit: the nice step for 0 .. 100 is 10.
        chart.m_inner = CRect(60, 10, 700, 310);
        Canvas canvas(760, 360);
        CXGraphAxis& x = chart.AddLaidOutAxis(CXGraphAxis::xAxis, 0, 100);
        x.m_strFormat = "%5.0f";
        x.m_nOriginX = chart.m_inner.left;
        x.Draw(&canvas.dc);
        ASSERT_DOUBLE_EQ(x.m_dStep, 10);
        EXPECT_EQ(x.m_dMin, 0);
        EXPECT_EQ(x.m_dMax, 100);
        // Good only after Draw, which has set the range and the length that ValueToPoint works
        // with.
        auto column = [&](double v)
        {
            const double pair[2] = {v, v};
            CPoint p;
            x.ValueToPoint(&p, pair);
            return p.x;
        };
        const CRect labels(0, x.m_nOriginY + x.m_nTickLength, 0, x.m_nOriginY + 30);
        for (int v = 10; v <= 90; v += 10)
        {
            EXPECT_TRUE(HasGreyInColumn(canvas, column(v), chart.m_inner.top, x.m_nOriginY)) << v;
            EXPECT_GT(canvas.CountInked(CRect(column(v) - 4, labels.top, column(v) + 5, labels.bottom)), 0)
                << v;
        }
        EXPECT_FALSE(HasGreyInColumn(canvas, column(100), chart.m_inner.top, x.m_nOriginY));
        EXPECT_EQ(canvas.CountInked(CRect(column(100) - 6, labels.top, column(100) + 7, labels.bottom)), 0);
    }
    // y over 0 .. 100: the maximum gets its label and grid line.
    {
        FakeChart chart;
        chart.m_inner = CRect(60, 10, 410, 310);
        Canvas canvas(460, 360);
        CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 100);
        y.m_strFormat = "%5.0f";
        y.Draw(&canvas.dc);
        ASSERT_DOUBLE_EQ(y.m_dStep, 10);
        const double top[2] = {100, 100};
        CPoint p;
        y.ValueToPoint(&p, top);
        int row100 = -1;
        // The line may lie a little off the converted point through rounding, so the rows around
        // it are searched. The search starts 5 pixels inside the plot, clear of the axis line.
        for (int r = p.y - 3; r <= p.y + 3; ++r)
            if (HasGreyInRow(canvas, r, chart.m_inner.left + 5, chart.m_inner.right))
                row100 = r;
        ASSERT_NE(row100, -1) << "grid line at 100";
        EXPECT_GT(canvas.CountInked(CRect(0, row100 - 6, y.m_nOriginX - y.m_nTickLength, row100 + 6)), 0)
            << "label at 100";
    }
    // Logarithmic 0.35 .. 420: 0.1 .. 1000, labels at the decades below 1000.
    {
        FakeChart chart;
        chart.m_inner = CRect(60, 10, 1010, 310);
        Canvas canvas(1060, 360);
        CXGraphAxis& x = chart.AddAxis(CXGraphAxis::xAxis);
        x.m_nScaling = CXGraphAxis::logarithmic;
        x.SetRange(0.35, 420);
        x.m_nOriginX = chart.m_inner.left;
        x.m_nOriginY = chart.m_inner.bottom;
        x.m_rcBounds = chart.m_inner;
        x.m_strFormat = "%g";
        x.Draw(&canvas.dc);
        // Auto-scaling widens a logarithmic range to whole decades: 0.35 goes down to 0.1 and 420
        // up to 1000, four decades in all.
        EXPECT_DOUBLE_EQ(x.m_dMin, 0.1);
        EXPECT_DOUBLE_EQ(x.m_dMax, 1000);
        auto column = [&](double v)
        {
            const double pair[2] = {v, v};
            CPoint p;
            x.ValueToPoint(&p, pair);
            return p.x;
        };
        const int labelTop = x.m_nOriginY + x.m_nTickLength;
        for (double v : {0.1, 1.0, 10.0, 100.0})
            EXPECT_GT(canvas.CountInked(CRect(column(v) - 3, labelTop, column(v) + 4, labelTop + 20)), 0)
                << v;
        for (double v : {0.2, 0.9, 2.0, 50.0, 900.0})
        {
            EXPECT_TRUE(HasGreyInColumn(canvas, column(v), chart.m_inner.top, x.m_nOriginY)) << v;
            // Just 3 pixels wide, because the label of the next decade is near: 0.9 lies 0.046
            // decades before 1, at most 950 / 4 * 0.046 = 11 pixels.
            EXPECT_EQ(canvas.CountInked(CRect(column(v) - 1, labelTop + 2, column(v) + 2, labelTop + 20)), 0)
                << "no label at " << v;
        }
        EXPECT_FALSE(HasGreyInColumn(canvas, column(1000), chart.m_inner.top, x.m_nOriginY));
    }
}

TEST_F(AxisTest, CurveMarkerBoxesPickTheirDigitColour)
{
    struct Row
    {
        COLORREF box;
        COLORREF digits;
        COLORREF notDigits;
    } rows[] = {
        {RGB(0, 0, 255), RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(200, 200, 0), RGB(0, 0, 0), RGB(255, 255, 255)},
    };
    for (const Row& row : rows)
    {
        FakeChart chart;
        CXGraphAxis& axis = chart.AddAxis(CXGraphAxis::yAxis);
        Canvas canvas(60, 60);
        // Grey is neither digit colour, so black or white pixels counted in the box cannot come
        // from the background.
        canvas.bitmap.Image().fill(Qt::gray);
        axis.DrawCurveMarker(&canvas.dc, 10, 10, 3, 20, row.box, FALSE);
        const CRect box(10, 10, 30, 30);
        EXPECT_GT(canvas.CountColour(box, row.box), 200);
        EXPECT_GT(canvas.CountColour(box, row.digits), 5);
        EXPECT_EQ(canvas.CountColour(box, row.notDigits), 0);
    }
}

TEST_F(AxisTest, CurveMarkersTakeTheirSpaceAtTheAxisEnd)
{
    FakeChart chart;
    CXGraphAxis& x = chart.AddLaidOutAxis(CXGraphAxis::xAxis, 0, 10);
    CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 10);
    std::vector<TDataPoint> points{{0, 0}, {10, 10}};
    Canvas canvas(420, 320);
    EXPECT_EQ(x.DrawCurveMarkers(&canvas.dc, FALSE), 10) << "one column even without curves";
    EXPECT_EQ(y.DrawCurveMarkers(&canvas.dc, FALSE), 0);
    for (int i = 0; i < 4; ++i)
        chart.AddCurve(points);
    EXPECT_EQ(x.DrawCurveMarkers(&canvas.dc, FALSE), 30) << "two columns of two";
    EXPECT_EQ(y.DrawCurveMarkers(&canvas.dc, FALSE), 20) << "a row of three and one";
    // Four curves took two rows on y, as a row holds three. With one hidden at most three are
    // left, which makes one row of 10 pixels.
    chart.m_curves[1].SetVisible(false);
    chart.m_curves[2].SetAxes(0, 1);
    EXPECT_EQ(y.DrawCurveMarkers(&canvas.dc, FALSE), 10);
    y.SetShowMarker(false);
    EXPECT_EQ(y.DrawCurveMarkers(&canvas.dc, FALSE), 0);
}

TEST_F(AxisTest, MarkersAndColourRangesAreAddedReplacedAndDeleted)
{
    FakeChart chart;
    CXGraphAxis& x = chart.AddLaidOutAxis(CXGraphAxis::xAxis, 0, 100);
    // The index decides what happens: equal to the count it appends, below the count it replaces,
    // beyond the count nothing is done, so no gap can arise in the list.
    x.SetAxisMarker(0, 10, RGB(255, 0, 0), 2);
    x.SetAxisMarker(1, 20, RGB(0, 255, 0), 1);
    x.SetAxisMarker(5, 30, RGB(0, 0, 255), 1); // beyond the count: nothing
    x.SetAxisMarker(0, 15, RGB(255, 0, 0), 3);
    ASSERT_EQ(x.GetAxisMarkerCount(), 2);
    EXPECT_EQ(x.GetAxisMarker(0)->value, 15);
    EXPECT_EQ(x.GetAxisMarker(0)->penStyle, PS_DASH);
    EXPECT_EQ(x.GetAxisMarker(0)->font.lfEscapement, 900) << "x markers write upward";
    EXPECT_EQ(x.GetAxisMarker(0)->font.lfClipPrecision, CLIP_LH_ANGLES);
    EXPECT_EQ(x.GetAxisMarker(9), nullptr);
    EXPECT_GE(chart.m_invalidations, 3);
    // An index that is not there is ignored; deleting 0 moves the marker behind it down, so 20 is
    // then found at index 0.
    x.DeleteAxisMarker(7);
    x.DeleteAxisMarker(0);
    ASSERT_EQ(x.GetAxisMarkerCount(), 1);
    EXPECT_EQ(x.GetAxisMarker(0)->value, 20);

    x.SetColorRange(0, 10, 20, RGB(1, 2, 3), RGB(1, 2, 3), CString(std::string(400, 'L')), 6);
    ASSERT_EQ(x.m_ColorRanges.size(), 1u);
    // The 400 letters are cut to 259 and a closing zero, without which strlen would run on past
    // the label.
    EXPECT_EQ(std::strlen(x.m_ColorRanges[0].label), 259u);
    x.DeleteColorRange(3);
    EXPECT_EQ(x.m_ColorRanges.size(), 1u);
    x.DeleteAllColorRanges();
    EXPECT_TRUE(x.m_ColorRanges.empty());
}

TEST_F(AxisTest, TickFormatsTheUserTypesAreCheckedBeforePrintf)
{
    // The format goes to printf together with one double, so it may hold just one conversion, and
    // that for a double. %s would take the number for a pointer and %*f would fetch an int first;
    // such formats fall back to the plain 1.5. %% is no conversion and stays allowed.
    const struct
    {
        const char* format;
        const char* text;
    } rows[] = {
        {"%5.3f", "1.500"}, {"%5.2e", "1.50e+00"}, {"%.1f s", "1.5 s"}, {"%%%g", "%1.5"},
        {"%s", "1.5"},      {"%d", "1.5"},         {"%f%f", "1.5"},     {"%*f", "1.5"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FormatDoubleSafely(row.format, 1.5), row.text) << row.format;
}

TEST_F(AxisTest, CopyingKeepsTheSettingsAndFonts)
{
    FakeChart chart;
    CXGraphAxis& a = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 3, 9);
    a.SetLabelFont("Arial", 20, FW_BOLD);
    a.SetAxisMarker(0, 5, RGB(1, 2, 3), 1);
    a.m_bSelected = true;
    a.SetWholeSeconds(true);
    CXGraphAxis copy(a);
    EXPECT_EQ(copy.m_dMin, 3);
    EXPECT_EQ(copy.m_nAxisKind, CXGraphAxis::yAxis);
    EXPECT_EQ(copy.GetGraph(), &chart);
    EXPECT_EQ(copy.GetAxisMarkerCount(), 1);
    // State of the moment does not travel: the copy starts unselected and without whole seconds,
    // although the source has both set, while it refers to the same chart.
    EXPECT_FALSE(copy.m_bSelected);
    EXPECT_FALSE(copy.m_bWholeSeconds);
    LOGFONT lf;
    copy.m_LabelFont.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST_F(AxisTest, SecondsAndRounding)
{
    CXGraphAxis axis;
    CString text;
    // A long time drops its fraction and is split, 3725 = 3600 + 2 * 60 + 5, while 12.25 s shows
    // milliseconds. With whole seconds on, 11.95 is rounded to 12 and not cut to 11.
    axis.FormatSeconds(&text, 3725.5);
    EXPECT_EQ(text, "1:02:05");
    axis.FormatSeconds(&text, 12.25);
    EXPECT_EQ(text, "12.250");
    axis.SetWholeSeconds(true);
    axis.FormatSeconds(&text, 11.95);
    EXPECT_EQ(text, "12");
    EXPECT_DOUBLE_EQ(CXGraphAxis::RoundToDecimals(2.345, 2), 2.35);
    EXPECT_DOUBLE_EQ(CXGraphAxis::RoundToDecimals(-2.345, 1), -2.3);
}

TEST_F(AxisTest, HiddenAndUnplacedAxes)
{
    struct Row
    {
        const char* what;
        bool visible;
        int placement;
        bool anyInk;
        bool ticks;
    } rows[] = {
        {"visible", true, 0, true, true},
        {"hidden: layout only", false, 0, false, false},
        {"placement not resolved: line and arrow", true, 2, true, false},
    };
    for (const Row& row : rows)
    {
        FakeChart chart;
        Canvas canvas(420, 320);
        CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 100);
        y.m_nOriginX = 60;
        y.SetVisible(row.visible);
        y.SetPlacement(row.placement);
        // -1 cannot be the result of a layout, so the check after Draw shows that the length is
        // worked out even for a hidden axis, which draws nothing.
        y.m_nLength = -1;
        y.Draw(&canvas.dc);
        EXPECT_GT(y.m_nLength, 200) << row.what;
        EXPECT_GT(y.m_dEndSpace, 2.0 * y.m_nArrowSize) << row.what << ": arrow and title";
        EXPECT_EQ(canvas.CountInked(CRect(0, 0, 420, 320)) > 0, row.anyInk) << row.what;
        // Grid lines, or labels left of the line below its arrow.
        EXPECT_EQ(canvas.CountColour(CRect(0, 0, 420, 320), kGrid) > 0 ||
                      canvas.CountInked(CRect(0, 60, y.m_nOriginX - 1, 320)) > 0,
                  row.ticks)
            << row.what;
    }
}

TEST_F(AxisTest, ColourBandsAndMarkerLines)
{
    // With a length of 300 pixels one unit takes 3, so 40 .. 60 fills the 60 rows from 310 - 180 =
    // 130 to 310 - 120 = 190 across the plot's 400 columns. A hatch leaves gaps and may cover at
    // most half of that. When the second colour differs from the first, none of the first may
    // appear.
    struct Row
    {
        const char* what;
        int style;
        COLORREF second;
        int minFilled;
        int maxFilled;
    } bands[] = {
        {"solid", 6, RGB(255, 200, 0), 400 * 60, 400 * 60},
        {"two colours: nothing", 6, RGB(0, 0, 255), 0, 0},
        {"hatched", HS_CROSS, RGB(255, 200, 0), 500, 400 * 60 / 2},
    };
    for (const Row& row : bands)
    {
        FakeChart chart;
        Canvas canvas(420, 320);
        CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 100);
        y.m_nLength = 300;
        y.SetColorRange(0, 40, 60, RGB(255, 200, 0), row.second, "", row.style);
        y.DrawColorRanges(&canvas.dc);
        const int filled = canvas.CountColour(CRect(0, 0, 420, 320), RGB(255, 200, 0));
        EXPECT_GE(filled, row.minFilled) << row.what;
        EXPECT_LE(filled, row.maxFilled) << row.what;
        EXPECT_EQ(canvas.CountColour(CRect(0, 0, 420, 129), RGB(255, 200, 0)), 0) << row.what << ": above 60";
        EXPECT_EQ(canvas.CountColour(CRect(0, 191, 420, 320), RGB(255, 200, 0)), 0)
            << row.what << ": below 40";
    }

    FakeChart chart;
    Canvas canvas(420, 320);
    CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 100);
    y.m_nLength = 300;
    y.SetAxisMarker(0, 50, RGB(255, 0, 0), 1);
    y.SetAxisMarker(1, 150, RGB(0, 0, 255), 1); // above the plot: skipped
    y.DrawAxisMarkers(&canvas.dc);
    const int row50 = 310 - 150;
    // Row 160 is the middle of the 300 pixels. A dash pattern leaves gaps, so of the 400 columns
    // just over 150 are asked for.
    EXPECT_GT(canvas.CountColour(CRect(10, row50, 410, row50 + 1), RGB(255, 0, 0)), 150) << "a dashed line";
    EXPECT_EQ(canvas.CountColour(CRect(0, 0, 420, 320), RGB(0, 0, 255)), 0);
    EXPECT_GT(canvas.CountInked(CRect(10, row50 + 1, 60, row50 + 16)), 0) << "the value under the line";
}

TEST_F(AxisTest, WithAWindowTheStepFitsTheLabelsIntoTheFreeLength)
{
    FakeChart chart;
    chart.m_inner = CRect(10, 10, 410, 310);
    CXGraphAxis& y = chart.AddAxis(CXGraphAxis::yAxis);
    y.SetRange(0, 300);
    auto screen = chart.CreateScreenDC();
    const int label = y.GetMaxLabelHeight(screen.get());
    ASSERT_GT(label, 5);
    EXPECT_DOUBLE_EQ(y.m_dStep, 300.0 / 300 * label) << "one label height per step";
    CXGraphAxis& x = chart.AddAxis(CXGraphAxis::xAxis);
    // Set before the range, since SetCurrentRange with a step of 0 works the step out at once from
    // the free length: 400 - 100 = 300 pixels for 600 units, so 2 units per pixel times the label
    // width. On y, 300 units over 300 pixels make that factor 1.
    x.m_dEndSpace = 100;
    x.SetCurrentRange(0, 600, 0);
    EXPECT_DOUBLE_EQ(x.m_dStep, 600.0 / 300 * x.GetMaxLabelWidth(screen.get()));
}

TEST_F(AxisTest, ALabelOfZeroHasNoSign)
{
    // The sign goes only if the printed digits are all zero: -0.25 without decimals prints as -0
    // and becomes 0, while -0.75 rounds to -1 and keeps it. The width stays too: -0.04 in %5.1f
    // still takes five characters, with a blank in place of the sign.
    const struct
    {
        const char* format;
        double value;
        const char* text;
    } rows[] = {
        {"%.0f", -0.0, "0"},        {"%.0f", -0.25, "0"},       {"%.2f", -0.001, "0.00"},
        {"%5.1f", -0.04, "  0.0"},  {"%.2e", -0.0, "0.00e+00"}, {"%g", -0.0, "0"},
        {"%.0f", -0.75, "-1"},      {"%.2f", -0.01, "-0.01"},   {"%.2e", -2e-5, "-2.00e-05"},
        {"%.1f s", -0.01, "0.0 s"}, {"%.0f", 0.0, "0"},         {"%.2f", -10.0, "-10.00"},
    };
    for (const auto& row : rows)
    {
        CXGraphAxis axis;
        axis.m_strFormat = row.format;
        EXPECT_EQ(axis.FormatLabel(row.value), row.text) << row.format << " " << row.value;
    }
}

// Labels closer than their height are left out: a y axis from -1 to 1 in quarter steps, however
// low, shows labels clear of each other, each naming its tick.
TEST_F(AxisTest, LabelsThatDoNotFitAreLeftOut)
{
    for (int height : {60, 100, 200})
    {
        SCOPED_TRACE(height);
        FakeChart chart;
        chart.m_inner = CRect(60, 10, 410, 10 + height);
        Canvas canvas(460, height + 60);
        CXGraphAxis& y = chart.AddLaidOutAxis(CXGraphAxis::yAxis, -1, 1);
        y.m_strFormat = "%.0f";
        y.SetAutoScale(false);
        // Written after auto-scale is off, since an auto-scaling Draw picks a step of its own.
        // Nine ticks, -1 to 1 in quarters, then compete for as little as 60 pixels.
        y.m_dStep = 0.25;
        y.Draw(&canvas.dc);
        const std::vector<CShownTickLabel> shown = ShownTickLabels(y, 460, height + 60);
        EXPECT_GE(shown.size(), 2u);
        for (const CShownTickLabel& l : shown)
            EXPECT_NEAR(l.value, l.tick, 1e-9) << l;
        // GetMaxLabelHeight counts the tick length in, so it is taken off to get the height of the
        // text alone.
        const int labelHeight = y.GetMaxLabelHeight(&canvas.dc) - y.m_nTickLength;
        // The runs of inked rows left of the ticks: one per label drawn.
        std::vector<int> runs;
        int run = 0;
        for (int r = 0; r < canvas.bitmap.Image().height(); ++r)
        {
            const bool inked = canvas.CountInked(CRect(0, r, y.m_nOriginX - y.m_nTickLength - 1, r + 1)) > 0;
            if (inked)
                ++run;
            else if (run > 0)
                runs.push_back(std::exchange(run, 0));
        }
        // A label that reaches the last row has no empty row after it to close its run.
        if (run > 0)
            runs.push_back(run);
        // Two labels drawn over each other would melt into one run, giving fewer runs than labels
        // and a run higher than one text.
        EXPECT_EQ(runs.size(), shown.size());
        for (int r : runs)
            EXPECT_LE(r, labelHeight) << "labels drawn on each other";
    }
}

// A label stands at the value it names. Over a span of a few units a format without decimals would
// print 82 at 81.5 and 0 at -0.4 (and leave out the 82 that repeats it); the ticks' labels get the
// decimals the step needs, on y and x axes, auto-scaled and zoomed (ticks off the step's multiples
// are named within a twentieth of a step). Labels that already show the ticks keep their format.
TEST_F(AxisTest, EveryTickLabelNamesTheTickItStandsAt)
{
    const struct
    {
        const char* what;
        int kind;
        const char* format;
        double min, max;
        int length; // of the plot along the axis
        bool zoomed;
        const char* someLabel; // one label that must be shown, "" for none in particular
    } rows[] = {
        {"the empty diagram's speed", CXGraphAxis::yAxis, "%0.0f", -1, 1, 200, false, "-0.4"},
        {"the empty diagram, low", CXGraphAxis::yAxis, "%0.0f", -1, 1, 110, false, "-0.5"},
        {"the empty diagram, tall", CXGraphAxis::yAxis, "%0.0f", -1, 1, 420, false, "-0.9"},
        {"speed at 80 .. 84", CXGraphAxis::yAxis, "%0.0f", 80.2, 83.9, 200, false, "81.5"},
        {"speed at 80 .. 84, tall", CXGraphAxis::yAxis, "%0.0f", 80.2, 83.9, 420, false, "80.2"},
        {"speed of 0 .. 1000 keeps its format", CXGraphAxis::yAxis, "%0.0f", 3, 997, 300, false, "100"},
        {"torque in thousandths", CXGraphAxis::yAxis, "%0.2f", 0.001, 0.0042, 300, false, "0.0020"},
        {"power in e-format", CXGraphAxis::yAxis, "%5.2e", 2.0001e6, 2.0043e6, 300, false, ""},
        {"a zoomed speed axis", CXGraphAxis::yAxis, "%0.0f", 81.2345, 82.789, 300, true, ""},
        {"a zoomed torque axis", CXGraphAxis::yAxis, "%0.3f", -0.01234, 0.00345, 200, true, ""},
        {"time in milliseconds", CXGraphAxis::xAxis, "%5.3f", 0, 0.0021, 700, false, "0.0010"},
        {"time over five seconds keeps its format", CXGraphAxis::xAxis, "%5.3f", 0, 5, 700, false, "1.000"},
        {"a zoomed time axis", CXGraphAxis::xAxis, "%5.3f", 1.20047, 1.20311, 700, true, ""},
        {"speed along x", CXGraphAxis::xAxis, "%0.0f", 80.3, 83.7, 700, false, "81.5"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        FakeChart chart;
        const bool y = row.kind == CXGraphAxis::yAxis;
        chart.m_inner = y ? CRect(80, 10, 480, 10 + row.length) : CRect(20, 10, 20 + row.length, 210);
        const int width = chart.m_inner.right + 60;
        const int height = chart.m_inner.bottom + 60;
        Canvas canvas(width, height);
        CXGraphAxis& a = chart.AddLaidOutAxis(row.kind, row.min, row.max);
        if (!y)
            a.m_nOriginX = chart.m_inner.left;
        a.m_strFormat = row.format;
        a.Draw(&canvas.dc); // the layout the chart's paint leaves
        if (row.zoomed)
        {
            // As a zoom leaves it: the rectangle's values, a step from the free length, no rounding.
            a.SetAutoScale(false);
            a.SetCurrentRange(row.min, row.max);
            // Needs the length the first Draw left behind. The step comes straight from the free
            // pixels, so the ticks fall on values such as 81.2345 and not on round multiples.
            a.CalcStep();
            a.Draw(&canvas.dc);
        }
        const std::vector<CShownTickLabel> shown = ShownTickLabels(a, width, height);
        EXPECT_GE(shown.size(), 2u) << "step " << a.m_dStep;
        bool found = *row.someLabel == '\0';
        for (size_t i = 0; i < shown.size(); ++i)
        {
            const CShownTickLabel& l = shown[i];
            // A label may be off by a twentieth of a step, 0.025 for a step of 0.5. The second
            // part grows with the value, 2e-6 at two million, and allows for rounding in large
            // numbers.
            EXPECT_NEAR(l.value, l.tick, a.m_dStep / 20 + 1e-12 * std::fabs(l.tick))
                << l << ", step " << a.m_dStep << ", range " << a.m_dMin << " .. " << a.m_dMax;
            if (i > 0)
                EXPECT_NE(l.index, shown[i - 1].index) << "two labels at one tick: " << l;
            found = found || l.text == row.someLabel;
        }
        EXPECT_TRUE(found) << "no label " << row.someLabel << ", step " << a.m_dStep;
        // The format the axis was given stays for everything but its ticks.
        EXPECT_EQ(a.m_strFormat, CString(y && a.m_dMax > 1e6 ? "%5.2e" : row.format));
    }
}

TEST_F(AxisTest, TheFormatOfTheTicksGetsTheDecimalsTheStepNeeds)
{
    // The decimals must show each tick from first to largest: a step of 0.5 needs one, but a first
    // tick of 80.25 needs two. A format with enough decimals keeps them, so a step of 0.5 leaves
    // %5.3f alone. In e-format they count after the leading digit, and 2.0005e6 needs four. %g
    // counts significant digits, and 100009.5 has seven.
    const struct
    {
        const char* format;
        double first, step, largest;
        const char* ticks;
    } rows[] = {
        {"%0.0f", 80, 0.5, 84, "%0.1f"},
        {"%.0f", -1, 0.2, 1, "%.1f"},
        {"%5.0f", 0, 1, 10, "%5.0f"},
        {"%5.0f", 0, 20, 100, "%5.0f"},
        {"%0.1f", 80.25, 0.5, 84, "%0.2f"},      // a zoom left the first tick between tenths
        {"%0.0f", 81.2345, 0.3145, 83, "%0.2f"}, // two digits of a step off the grid
        {"%5.3f", 0, 0.0002, 0.002, "%5.4f"},
        {"%5.3f", 0, 0.5, 5, "%5.3f"},
        {"%f", 0, 0.5, 5, "%f"},
        {"%5.2e", 2.0e6, 500, 2.004e6, "%5.4e"},
        {"%5.2e", 2.0e6, 1e5, 3e6, "%5.2e"},
        {"%g", 100000, 0.5, 100010, "%.7g"},
        {"%.3g", 0, 0.5, 5, "%.3g"},
        {"%0.0lf N", 0, 0.2, 1, "%0.1lf N"},
        {"%%%.0f", 0, 0.2, 1, "%%%.1f"},
        {"%a", 0, 0.2, 1, "%a"},
        {"%d", 0, 0.2, 1, "%d"},
        {"%.0f", 0, 0, 1, "%.0f"},
        {"%.0f", 0, -0.5, 1, "%.0f"},
    };
    // Width, ending text and %% come through unchanged, since just the precision is replaced. The
    // conversions %a and %d, and steps of 0 or less, give the format back as it was.
    for (const auto& row : rows)
        EXPECT_EQ(FormatForTicks(row.format, row.first, row.step, row.largest), CString(row.ticks))
            << row.format << " first " << row.first << " step " << row.step;
}
