#include "platform/DecimalRounding.h"

#include <gtest/gtest.h>
#include <limits>

// Halves go up, of either sign; a count of decimals outside 0 to 15, and a value whose digits
// a double cannot scale, are left as they are.
TEST(DecimalRounding, HalvesGoUp)
{
    struct Row
    {
        double value;
        int decimals;
        double want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {{2.125, 2, 2.13},       {-2.125, 2, -2.12},   {-1.875, 2, -1.87},
                        {1.875, 2, 1.88},       {0.5, 0, 1.0},        {-0.5, 0, 0.0},
                        {1.0625, 3, 1.063},     {-1.0625, 3, -1.062}, {1.23456, 16, 1.23456},
                        {1.23456, -1, 1.23456}, {1e99, 4, 1e99},      {-1e300, 15, -1e300},
                        {inf, 2, inf}};
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(RoundToDecimalsHalfUp(r.value, r.decimals), r.want) << r.value << " " << r.decimals;
    EXPECT_TRUE(std::isnan(RoundToDecimalsHalfUp(std::nan(""), 2)));
}
