// The poll timer: its resolution, one timer at a time, and ticks that reach the GUI thread only
// while their timer is still the running one.

#include "CMultimediaTimer.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// Counted up from WM_USER, where private window messages begin, so it cannot collide with a system
// message.
constexpr UINT WM_TEST_TICK = WM_USER + 7;

// Sorts ticks into handled and dropped by asking the timer when a message is dispatched, not when
// it was posted.
struct CTickSink : CMsgTarget
{
    CTickSink(CMessageQueue& q, CMultimediaTimer& t) : CMsgTarget(q), timer(t) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam carries the timer id that PostTick put there; a tick whose timer has since been
        // killed or replaced no longer matches.
        if (message == WM_TEST_TICK)
            (timer.IsCurrentTick(static_cast<UINT>(wParam)) ? handled : dropped)++;
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }
    CMultimediaTimer& timer;
    int handled = 0;
    int dropped = 0;
};

// Timer callback that only posts: user holds the sink's window handle, and the counting waits
// until the test pumps the queue.
void PostTick(UINT timerId, UINT_PTR user)
{
    ::PostMessage(reinterpret_cast<HWND>(user), WM_TEST_TICK, timerId, 0);
}

std::atomic<int> g_ticks{0};
void CountTick(UINT, UINT_PTR)
{
    ++g_ticks;
}

// Polls about once a millisecond and gives up after five seconds, so a timer that never ticks
// fails the test instead of hanging it.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(CMultimediaTimer, ResolutionIsClampedIntoTheRange)
{
    EXPECT_EQ(CMultimediaTimer(0).GetResolution(), 1u);
    EXPECT_EQ(CMultimediaTimer(50).GetResolution(), 50u);
    EXPECT_EQ(CMultimediaTimer(5000000).GetResolution(), CMultimediaTimer::kMaxPeriodMs);
}

TEST(CMultimediaTimer, OneTimerAtATime)
{
    CMultimediaTimer timer(0);
    g_ticks = 0;
    timer.Kill(); // nothing running: nothing happens
    ASSERT_TRUE(timer.Start(2, &CountTick, 0, TIME_PERIODIC));
    const UINT first = timer.GetTimerId();
    // The refused second start must leave the running timer and its id alone.
    EXPECT_FALSE(timer.Start(1, &CountTick, 0, TIME_PERIODIC));
    EXPECT_EQ(timer.GetTimerId(), first);
    ASSERT_TRUE(WaitFor([] { return g_ticks.load() >= 3; }));
    timer.Kill();
    const int after = g_ticks.load();
    // Ten milliseconds cover five periods of 2 ms, so a timer that survived Kill would show up in
    // the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_ticks.load(), after);
    ASSERT_TRUE(timer.Start(2, &CountTick, 0, TIME_ONESHOT));
    EXPECT_NE(timer.GetTimerId(), first);
    // A one-shot timer stops being the running one by itself, without Kill.
    ASSERT_TRUE(WaitFor([&] { return !timer.IsRunning(); }));
}

TEST(CMultimediaTimer, TickPostedBeforeKillIsDropped)
{
    CMessageQueue queue(CSystemClock::Instance());
    CMultimediaTimer timer(1);
    CTickSink sink(queue, timer);
    ASSERT_TRUE(timer.Start(1, &PostTick, reinterpret_cast<UINT_PTR>(sink.GetSafeHwnd()), TIME_PERIODIC));
    // At least one tick must be queued before Kill, otherwise there would be nothing to drop.
    ASSERT_TRUE(WaitFor([&] { return queue.HasPosted(); }));
    timer.Kill();
    queue.ProcessPending();
    EXPECT_EQ(sink.handled, 0);
    EXPECT_GE(sink.dropped, 1);

    // A restarted timer's ticks count; the old timer's still queued ones do not.
    ASSERT_TRUE(timer.Start(1, &PostTick, reinterpret_cast<UINT_PTR>(sink.GetSafeHwnd()), TIME_PERIODIC));
    // Ticks are counted only while the queue is pumped, so the condition pumps it itself.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            queue.ProcessPending();
            return sink.handled >= 2;
        }));
    timer.Kill();
}
