#pragma once
// The one trace facility: levelled lines to stderr (or a sink that tests install), with a
// limiter for things that can repeat at wire speed.

#include "CString.h"

#include <cstdint>
#include <functional>

enum class TraceLevel
{
    Error = 0,
    Warning = 1,
    Info = 2,
    Debug = 3
};

// Lines above the level are dropped; the default is Warning, or TORMEDA_TRACE=0..3.
void SetTraceLevel(TraceLevel level);
TraceLevel GetTraceLevel();
bool TraceEnabled(TraceLevel level);
// Replaces the output; an empty function restores stderr.
void SetTraceSink(std::function<void(TraceLevel, const CString&)> sink);
void Trace(TraceLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Lets through at most `burst` events per `periodMs`, and counts what it held back so the next
// line that passes can say how many were dropped.
class CTraceLimiter
{
public:
    CTraceLimiter(unsigned burst, uint64_t periodMs) : m_burst(burst), m_periodMs(periodMs) {}
    // True when this event may be traced; suppressed then tells how many were held back before it.
    bool Allow(uint64_t nowMs, unsigned& suppressed);

private:
    unsigned m_burst;
    uint64_t m_periodMs;
    uint64_t m_windowStart = 0;
    unsigned m_inWindow = 0;
    unsigned m_suppressed = 0;
};
