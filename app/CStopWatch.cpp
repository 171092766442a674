#include "CStopWatch.h"

#include "platform/CPerfCounter.h"

CStopWatch::CStopWatch(const IPerfCounter& counter) : m_counter(counter) {}

double CStopWatch::GetElapsedSeconds()
{
    int64_t frequency = 0;
    if (!m_counter.Frequency(frequency) || frequency <= 0)
    {
        m_bValid = 0;
        m_dElapsed = 0.0;
        return 0.0;
    }
    const int64_t now = m_counter.Read();
    // The whole 64-bit difference: a nanosecond counter passes 2^32 ticks every 4.3 s. Whether
    // this is the first reading is kept in m_bValid, since any counter value may be 0.
    double elapsed = 0.0;
    if (m_bValid)
        elapsed = static_cast<double>(static_cast<uint64_t>(now) - static_cast<uint64_t>(m_llLast)) /
                  static_cast<double>(frequency);
    m_dElapsed = elapsed;
    m_llLast = now;
    m_bValid = 1;
    return elapsed;
}
