/*
 * Checks that a ring averages its newest values, up to its capacity. An empty ring returns false
 * and sets the output to 0.0. Resize keeps the newest values that fit, and each test builds its
 * own rings, so they share no state.
 */
#include "CMovingAverageRing.h"

#include <gtest/gtest.h>

namespace
{
double Average(const CMovingAverageRing& ring)
{
    double out = -1.0;
    EXPECT_TRUE(ring.GetAverage(out));
    return out;
}
} // namespace

TEST(CMovingAverageRing, AveragesTheNewestValues)
{
    CMovingAverageRing one(1);
    double out = 5.0;
    EXPECT_FALSE(one.GetAverage(out));
    EXPECT_EQ(out, 0.0);
    one.AddValue(3.0);
    one.AddValue(8.0);
    EXPECT_EQ(Average(one), 8.0);
    one.Reset();
    EXPECT_FALSE(one.GetAverage(out));

    CMovingAverageRing four(4);
    four.AddValue(1);
    four.AddValue(2);
    EXPECT_EQ(Average(four), 1.5);
    for (double v : {3, 4, 5, 6})
        four.AddValue(v);
    EXPECT_EQ(Average(four), 4.5);

    // A capacity of 0 is raised to 1.
    CMovingAverageRing none(0);
    EXPECT_EQ(none.GetCapacity(), 1);
}

TEST(CMovingAverageRing, ResizeKeepsTheNewestValues)
{
    CMovingAverageRing ring(4);
    for (double v : {1, 2, 3, 4})
        ring.AddValue(v);
    ring.Resize(2);
    EXPECT_EQ(ring.GetFill(), 2);
    EXPECT_EQ(Average(ring), 3.5);

    CMovingAverageRing grown(4);
    for (double v : {1, 2, 3, 4})
        grown.AddValue(v);
    grown.Resize(6);
    EXPECT_EQ(Average(grown), 2.5);
    grown.AddValue(5);
    grown.AddValue(6);
    // Six values give 21 / 6 = 3.5; adding 7 then drops the 1, which gives 27 / 6 = 4.5.
    EXPECT_EQ(Average(grown), 3.5);
    grown.AddValue(7);
    EXPECT_EQ(Average(grown), 4.5);

    // A partly filled ring shrinks from its unused nodes.
    CMovingAverageRing partial(4);
    partial.AddValue(10);
    partial.AddValue(20);
    partial.Resize(2);
    EXPECT_EQ(Average(partial), 15.0);
}
