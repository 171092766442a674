/*
 * Filters trace lines by an atomic level, then formats and writes them under one mutex, so lines
 * from several threads come out whole and the sink is not replaced in mid-call.
 */
#include "CTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
std::atomic<int> s_level{[] {
    const char* env = std::getenv("TORMEDA_TRACE");
    // Only the first character counts; anything but 0 to 3 gives Warning.
    return env && *env >= '0' && *env <= '3' ? *env - '0' : static_cast<int>(TraceLevel::Warning);
}()};
std::mutex s_sinkMutex;
std::function<void(TraceLevel, const CString&)> s_sink;
} // namespace

void SetTraceLevel(TraceLevel level) { s_level = static_cast<int>(level); }
TraceLevel GetTraceLevel() { return static_cast<TraceLevel>(s_level.load()); }
bool TraceEnabled(TraceLevel level) { return static_cast<int>(level) <= s_level.load(); }

void SetTraceSink(std::function<void(TraceLevel, const CString&)> sink)
{
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    s_sink = std::move(sink);
}

void Trace(TraceLevel level, const char* format, ...)
{
    if (!TraceEnabled(level))
        return;
    CString line;
    va_list args;
    va_start(args, format);
    line.FormatV(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    // The sink runs with the mutex held, so it must not trace a line that passes the level or
    // replace the sink.
    if (s_sink)
        s_sink(level, line);
    else
    {
        static const char* kNames[] = {"error", "warning", "info", "debug"};
        std::fprintf(stderr, "tormeda %s: %s\n", kNames[static_cast<int>(level)], line.GetString());
    }
}

bool CTraceLimiter::Allow(uint64_t nowMs, unsigned& suppressed)
{
    // With a burst of 2 per 1000 ms, events at 5000 and 5100 pass, 5200 and 5300 are held back,
    // and 6000 opens a new window and passes with suppressed = 2. A start of 0 means no window
    // yet.
    if (nowMs - m_windowStart >= m_periodMs || m_windowStart == 0)
    {
        m_windowStart = nowMs ? nowMs : 1;
        m_inWindow = 0;
    }
    if (m_inWindow >= m_burst)
    {
        ++m_suppressed;
        return false;
    }
    ++m_inWindow;
    suppressed = m_suppressed;
    m_suppressed = 0;
    return true;
}
