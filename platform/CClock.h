#pragma once
// Time and sleeping go through these seams so that tests can drive them.

#include <atomic>
#include <cstdint>
#include <ctime>

class IClock
{
public:
    virtual ~IClock() = default;
    // Wall time: seconds since 1970 (UTC).
    virtual int64_t Now() const = 0;
    // Monotonic milliseconds from an arbitrary start; never goes back.
    virtual uint64_t MonotonicMs() const = 0;
    // Local calendar time of a wall time, through the C library's time zone rules.
    virtual bool LocalTime(int64_t t, std::tm& out) const;
};

class ISleeper
{
public:
    virtual ~ISleeper() = default;
    virtual void Sleep(unsigned ms) = 0;
};

// The real clock and sleeper.
class CSystemClock : public IClock, public ISleeper
{
public:
    int64_t Now() const override;
    uint64_t MonotonicMs() const override;
    void Sleep(unsigned ms) override;

    static CSystemClock& Instance();
};

// A clock that moves only when told; sleeping advances it at once. Safe to read from any thread.
class CVirtualClock : public IClock, public ISleeper
{
public:
    explicit CVirtualClock(int64_t now = 1'700'000'000, uint64_t monotonicMs = 1'000'000)
        : m_now(now), m_ms(monotonicMs)
    {
    }
    int64_t Now() const override { return m_now.load() + static_cast<int64_t>((m_ms.load() - m_msBase) / 1000); }
    uint64_t MonotonicMs() const override { return m_ms.load(); }
    void Sleep(unsigned ms) override { Advance(ms); }

    void Advance(uint64_t ms) { m_ms += ms; }
    void SetMonotonicMs(uint64_t ms)
    {
        if (ms > m_ms.load())
            m_ms = ms;
    }
    // Sets the wall time; the monotonic time keeps running from where it is.
    void SetNow(int64_t now)
    {
        m_now = now;
        m_msBase = m_ms.load();
    }

private:
    std::atomic<int64_t> m_now;
    std::atomic<uint64_t> m_ms;
    uint64_t m_msBase = m_ms.load();
};
