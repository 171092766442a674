#include "platform/VectorState.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) && defined(__GNUC__)
TEST(VectorState, ClearingLeavesTheUpperHalvesUnused)
{
    if (UpperVectorStateInUse() < 0)
        GTEST_SKIP() << "the processor does not report the state in use";
    // All-ones in the upper half of ymm0, as a routine that returns without clearing leaves it.
    asm volatile("vcmpps $0x0F, %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
    ASSERT_EQ(UpperVectorStateInUse(), 1);
    ClearUpperVectorState();
    EXPECT_EQ(UpperVectorStateInUse(), 0);
}
#endif
