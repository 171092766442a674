/*
 * Reads wall time from the system clock and intervals from the steady clock, which a change of the
 * system date does not move.
 */
#include "CClock.h"

#include <chrono>
#include <thread>

bool IClock::LocalTime(int64_t t, std::tm& out) const
{
    std::time_t tt = static_cast<std::time_t>(t);
    // localtime_r fills the caller's struct, not a shared buffer, so threads do not overwrite each
    // other's result.
    return localtime_r(&tt, &out) != nullptr;
}

int64_t CSystemClock::Now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint64_t CSystemClock::MonotonicMs() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void CSystemClock::Sleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

CSystemClock& CSystemClock::Instance()
{
    static CSystemClock s_clock;
    return s_clock;
}
