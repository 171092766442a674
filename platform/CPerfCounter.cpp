/*
 * Reads the monotonic clock as one nanosecond count: 2 seconds and 5 nanoseconds give
 * 2'000'000'005. Only differences between readings mean anything.
 */
#include "CPerfCounter.h"

#include <time.h>

bool CSystemPerfCounter::Frequency(int64_t& ticksPerSecond) const
{
    ticksPerSecond = 1'000'000'000;
    return true;
}

int64_t CSystemPerfCounter::Read() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

CSystemPerfCounter& CSystemPerfCounter::Instance()
{
    static CSystemPerfCounter counter;
    return counter;
}
