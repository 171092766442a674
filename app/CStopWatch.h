#pragma once
// Measures the time between two readings with the high-resolution counter.

#include "platform/WinTypes.h"

#include <cstdint>

class IPerfCounter;

class CStopWatch
{
public:
    explicit CStopWatch(const IPerfCounter& counter);

    // Seconds since the previous reading; the first reading only arms the watch and gives 0.0, as
    // does a platform without a counter.
    double GetElapsedSeconds();

    BYTE m_bValid = 0;
    double m_dElapsed = 0.0;
    int64_t m_llLast = 0;

private:
    const IPerfCounter& m_counter;
};
