#pragma once
// A periodic timer with a fine resolution for the polled sampling rates and the adjustment's
// raw-value requests. Its own thread waits for absolute deadlines (a timerfd), so the period does
// not drift with the time the tick takes. The tick runs on that thread and must touch nothing
// but the message queue: it receives the timer's id, which changes with every Start, so the GUI
// side can drop a tick that a Kill or a restart has overtaken (IsCurrentTick).

#include "WinTypes.h"

#include <atomic>
#include <thread>

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;

// Called on the timer's thread with the id of the timer that ticked and the user value.
using MMTimerCallback = void (*)(UINT timerId, UINT_PTR user);

class CMultimediaTimer
{
public:
    // Resolution in ms: 0 takes the smallest period, anything else is clamped into the range.
    explicit CMultimediaTimer(UINT resolutionMs);
    ~CMultimediaTimer();
    CMultimediaTimer(const CMultimediaTimer&) = delete;
    CMultimediaTimer& operator=(const CMultimediaTimer&) = delete;

    // False while a timer runs (that one is left alone); otherwise whether the timer started.
    bool Start(UINT delayMs, MMTimerCallback callback, UINT_PTR user, UINT flags);
    // Stops the running timer, if any; no tick is called after it returns (unless it is called
    // from the tick itself).
    void Kill();

    bool IsRunning() const { return m_uTimerId.load() != 0; }
    UINT GetTimerId() const { return m_uTimerId.load(); }
    // GUI side: the tick of timerId still belongs to the running timer.
    bool IsCurrentTick(UINT timerId) const { return timerId != 0 && timerId == m_uTimerId.load(); }
    UINT GetResolution() const { return m_uResolution; }
    bool IsPeriodActive() const { return m_bPeriodActive; }

    // The range of periods the timer offers, in ms.
    static constexpr UINT kMinPeriodMs = 1;
    static constexpr UINT kMaxPeriodMs = 1000000;

private:
    void Run(int timerFd, int stopFd, UINT id, MMTimerCallback callback, UINT_PTR user, bool periodic);
    void Join();

    UINT m_uResolution;
    std::atomic<UINT> m_uTimerId{0};
    bool m_bPeriodActive = false;
    UINT m_uNextId = 0;
    std::thread m_thread;
    int m_timerFd = -1;
    int m_stopFd = -1;
};
