/*
 * Drives CStopWatch with a counter whose ticks and frequency the test sets, so that the expected
 * seconds are known numbers. The watch goes on using the counter it was built with: a test changes
 * now between two readings, and the second answers the ticks gone by divided by the frequency.
 */
#include "app/CStopWatch.h"

#include "platform/CPerfCounter.h"

#include <gtest/gtest.h>

namespace
{
class CFakeCounter : public IPerfCounter
{
public:
    int64_t frequency = 10'000'000;
    bool present = true;
    int64_t now = 0;
    bool Frequency(int64_t& f) const override
    {
        f = frequency;
        return present;
    }
    int64_t Read() const override { return now; }
};
} // namespace

TEST(CStopWatch, FirstReadingArmsThenIntervalsFollow)
{
    struct Row
    {
        const char* what;
        int64_t frequency;
        int64_t start;
        int64_t step;
        double want;
    };
    // Ten seconds of nanoseconds are 10^10 ticks, which cut to 32 bits would read as 1.41 s. In
    // the last row the low half wraps, and the answer must still be 32 ticks.
    const Row rows[] = {
        {"10 MHz, half a second", 10'000'000, 5'000'000, 5'000'000, 0.5},
        {"a counter that reads 0 first", 10'000'000, 0, 5'000'000, 0.5},
        {"nanoseconds, 10 s (past 2^32 ticks)", 1'000'000'000, 123'456'789'000, 10'000'000'000, 10.0},
        {"low 32 bits wrap", 1'000'000'000, 0xFFFF'FFF0, 0x20, 32e-9},
    };
    for (const auto& r : rows)
    {
        CFakeCounter counter;
        counter.frequency = r.frequency;
        counter.now = r.start;
        CStopWatch watch(counter);
        EXPECT_EQ(watch.GetElapsedSeconds(), 0.0) << r.what;
        counter.now += r.step;
        EXPECT_DOUBLE_EQ(watch.GetElapsedSeconds(), r.want) << r.what;
        EXPECT_DOUBLE_EQ(watch.m_dElapsed, r.want);
        EXPECT_EQ(watch.m_bValid, 1);
    }
}

TEST(CStopWatch, NoCounterGivesZeroAndInvalid)
{
    CFakeCounter counter;
    // Cleared before the watch is built, so the result is the same whether the watch asks for the
    // frequency at once or at a reading.
    counter.present = false;
    CStopWatch watch(counter);
    counter.now = 100;
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
    counter.now = 200;
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
    EXPECT_EQ(watch.m_bValid, 0);
}

TEST(CStopWatch, RealCounterRunsForward)
{
    CStopWatch watch(CSystemPerfCounter::Instance());
    watch.GetElapsedSeconds();
    EXPECT_GE(watch.GetElapsedSeconds(), 0.0);
    EXPECT_EQ(watch.m_bValid, 1);
}
