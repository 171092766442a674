/*
 * Feeds small point sets with known answers to a curve's trend and moving average methods, and to
 * the polynomial solver directly, and compares the results with values worked out by hand. A test
 * keeps its points in a local vector and gives the curve their address through a helper, so the
 * vector has to be declared before the curve and outlive it. Results come back as new point
 * vectors, which are checked for length as well as for values.
 */
#include "display/chart/CXGraphDataSerie.h"

#include <gtest/gtest.h>

namespace
{
std::vector<double> Ys(const std::vector<TDataPoint>& points)
{
    std::vector<double> ys;
    for (const TDataPoint& p : points)
        ys.push_back(p.fYVal);
    return ys;
}

// Takes the vector by reference because the curve is given the address of its storage; a by-value
// parameter would be gone when the curve is returned.
CXGraphDataSerie Curve(std::vector<TDataPoint>& points)
{
    CXGraphDataSerie curve;
    curve.SetPoints(points.data(), static_cast<int>(points.size()), false);
    return curve;
}
} // namespace

TEST(TrendTest, LinearTrendOfALineIsTheLineAndRunsOnAtTheFirstSpacing)
{
    std::vector<TDataPoint> points;
    for (int k = 1; k <= 5; ++k)
        points.push_back({10.0 * k, 2.0 * k + 1});
    CXGraphDataSerie curve = Curve(points);
    // The argument counts extra points: five points at x = 10 to 50 plus 2 give seven, the last at
    // x = 70 with y = 2 * 7 + 1 = 15.
    const std::vector<TDataPoint> trend = curve.LinearTrend(2);
    ASSERT_EQ(trend.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(trend[i].fXVal, 10.0 * (i + 1), 1e-9) << i;
        EXPECT_NEAR(trend[i].fYVal, 2.0 * (i + 1) + 1, 1e-9) << i;
    }
}

TEST(TrendTest, OnePointGetsNoExtraPoints)
{
    std::vector<TDataPoint> points{{3, 4}};
    CXGraphDataSerie curve = Curve(points);
    // One point has no spacing to carry on with, so the five extra points asked for are dropped
    // and the point alone comes back.
    EXPECT_EQ(curve.LinearTrend(5).size(), 1u);
    EXPECT_EQ(curve.CubicTrend(5).size(), 1u);
    EXPECT_EQ(curve.PolynomialTrend(1, 5).size(), 1u);
    CXGraphDataSerie empty;
    EXPECT_TRUE(empty.LinearTrend(3).empty());
    EXPECT_TRUE(empty.SimpleMovingAverage(3).empty());
}

TEST(TrendTest, MovingAverages)
{
    std::vector<TDataPoint> points{{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    CXGraphDataSerie curve = Curve(points);
    struct Row
    {
        const char* what;
        std::vector<TDataPoint> result;
        // In the simple and weighted rows the first point stays out of the later windows: 2.5 is
        // (2 + 3) / 2 and the last 3 is (2 + 3 + 4) / 3. The exponential row weighs the new value
        // by 2 / (3 + 1) = 0.5, so 1.5, 2.25 and 3.125 follow from 1.
        std::vector<double> ys;
    } rows[] = {
        {"simple", curve.SimpleMovingAverage(3), {1, 2, 2.5, 3}},
        {"weighted", curve.WeightedMovingAverage(3), {1, 2, (2 * 3 + 2) / 3.0, (3 * 4 + 2 * 3 + 2) / 6.0}},
        {"exponential", curve.ExponentialMovingAverage(3), {1, 1.5, 2.25, 3.125}},
        {"triangular", curve.TriangularMovingAverage(3), {1, 2, 2.5, 3.0}},
    };
    for (const Row& row : rows)
    {
        const std::vector<double> ys = Ys(row.result);
        ASSERT_EQ(ys.size(), row.ys.size()) << row.what;
        for (size_t i = 0; i < ys.size(); ++i)
            EXPECT_NEAR(ys[i], row.ys[i], 1e-12) << row.what << " " << i;
        EXPECT_EQ(row.result[3].fXVal, 3.0) << row.what;
    }
    const std::vector<double> sine = Ys(curve.SineMovingAverage(3));
    EXPECT_EQ(sine[0], 1);
    EXPECT_NEAR(sine[1], 2, 1e-12) << "one point averages to itself";
    EXPECT_GT(sine[3], 3);
    EXPECT_LT(sine[3], 4);
}

TEST(TrendTest, PolynomialFit)
{
    // y = 1 - 2x + 0.5x^2 is found again.
    std::vector<TDataPoint> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({i * 0.5, 1 - 2 * (i * 0.5) + 0.5 * (i * 0.5) * (i * 0.5)});
    CXGraphDataSerie curve = Curve(points);
    // The 3 counts coefficients, not the degree, so it fits a parabola. Eight points end at x =
    // 3.5 and the two extra ones stand at 4.0 and 4.5.
    const std::vector<TDataPoint> fit = curve.PolynomialTrend(3, 2);
    ASSERT_EQ(fit.size(), 10u);
    EXPECT_NEAR(fit[9].fXVal, 4.5, 1e-12) << "extra points keep the last spacing";
    for (const TDataPoint& p : fit)
        EXPECT_NEAR(p.fYVal, 1 - 2 * p.fXVal + 0.5 * p.fXVal * p.fXVal, 1e-9);

    // Every point at x = 1: singular, nothing returned.
    std::vector<TDataPoint> vertical{{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    CXGraphDataSerie column = Curve(vertical);
    EXPECT_TRUE(column.PolynomialTrend(3, 0).empty());

    CPolynomialSolver solver;
    EXPECT_FALSE(solver.Fit(static_cast<int>(points.size()), 22, points.data())) << "21 coefficients at most";
    EXPECT_FALSE(solver.Fit(static_cast<int>(points.size()), 0, points.data()));
    EXPECT_TRUE(solver.Fit(static_cast<int>(points.size()), 2, points.data()));
    EXPECT_EQ(solver.GetCoefficientCount(), 2);
}
