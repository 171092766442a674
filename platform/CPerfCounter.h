#pragma once
// A high-resolution tick counter for measuring short intervals, behind a seam so that tests can
// feed it ticks.

#include <cstdint>

class IPerfCounter
{
public:
    virtual ~IPerfCounter() = default;
    // Ticks per second; false when the platform has no such counter.
    virtual bool Frequency(int64_t& ticksPerSecond) const = 0;
    // The current tick count; it never goes back.
    virtual int64_t Read() const = 0;
};

// The monotonic clock in nanoseconds.
class CSystemPerfCounter : public IPerfCounter
{
public:
    bool Frequency(int64_t& ticksPerSecond) const override;
    int64_t Read() const override;

    static CSystemPerfCounter& Instance();
};
