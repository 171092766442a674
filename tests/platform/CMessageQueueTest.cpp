/*
 * Drives a message queue with timers on a virtual clock, so that seconds of timer traffic pass
 * without waiting. Each test posts, sends or arms timers on a recording target, lets the test
 * thread pump the queue, and then reads the order, times and threads from the log. The test thread
 * plays the GUI thread throughout; worker threads only post or send, and are joined before the log
 * is checked.
 */
#include "platform/CMessageQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
constexpr UINT WM_TEST = WM_USER + 1;

// Records what it receives; a timer handler can be scripted per id.
class CRecorder : public CMsgTarget
{
public:
    using CMsgTarget::CMsgTarget;
    struct Entry
    {
        UINT message;
        WPARAM wParam;
        uint64_t atMs;
        std::thread::id thread;
    };
    // Logs first and dispatches second, so the entry is there before a timer handler runs. Twice
    // wParam is added to the base result to give each send a reply of its own: 21 comes back as
    // 42.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_log.push_back(Entry{message, wParam, Queue().Clock().MonotonicMs(), std::this_thread::get_id()});
        return CMsgTarget::WindowProc(message, wParam, lParam) + static_cast<LRESULT>(wParam) * 2;
    }
    // With no script set the timer is left running and keeps firing, which the re-arming test
    // relies on.
    void OnTimer(UINT_PTR id) override
    {
        if (m_onTimer)
            m_onTimer(id);
    }
    std::vector<Entry> m_log;
    std::function<void(UINT_PTR)> m_onTimer;

    std::vector<WPARAM> Timers() const
    {
        std::vector<WPARAM> ids;
        for (auto& e : m_log)
            if (e.message == WM_TIMER)
                ids.push_back(e.wParam);
        return ids;
    }
};

// The order of the members matters: the queue refers to the clock and the target to the queue, and
// destruction runs the other way round.
struct QueueFixture : ::testing::Test
{
    CVirtualClock clock;
    CMessageQueue queue{clock};
    CRecorder target{queue};
};
} // namespace

TEST_F(QueueFixture, TimerChainRunsInOrderUnderVirtualTime)
{
    // Deferred steps kill their timer first, then arm the next: 33 -> 34 (200 ms) -> 36 (1000 ms).
    target.m_onTimer = [&](UINT_PTR id)
    {
        target.KillTimer(id);
        if (id == 33)
            target.SetTimer(34, 200);
        else if (id == 34)
            target.SetTimer(36, 1000);
    };
    const uint64_t t0 = clock.MonotonicMs();
    target.SetTimer(33, 50);
    auto realStart = std::chrono::steady_clock::now();
    // Each step is armed from within the handler of the one before, at that step's due time: 50,
    // then 50 + 200 = 250, then 250 + 1000 = 1250. If the clock jumped to 5000 first, the later
    // steps would be late.
    queue.AdvanceTime(clock, 5000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(500));

    ASSERT_EQ(target.Timers(), (std::vector<WPARAM>{33, 34, 36}));
    EXPECT_EQ(target.m_log[0].atMs - t0, 50u);
    EXPECT_EQ(target.m_log[1].atMs - t0, 250u);
    EXPECT_EQ(target.m_log[2].atMs - t0, 1250u);
    EXPECT_EQ(clock.MonotonicMs() - t0, 5000u);
}

TEST_F(QueueFixture, RearmedTimerFiresOnceAndRepeatsUntilKilled)
{
    target.SetTimer(7, 100);
    queue.AdvanceTime(clock, 60);
    // Set again at 60, the timer is now due at 160 instead of 100. So nothing has fired at 120,
    // the first firing comes at 160, and the next 250 ms bring those at 260 and 360.
    target.SetTimer(7, 100); // re-armed before it fired: replaces, not adds
    queue.AdvanceTime(clock, 60);
    EXPECT_TRUE(target.Timers().empty());
    queue.AdvanceTime(clock, 40);
    EXPECT_EQ(target.Timers().size(), 1u);
    queue.AdvanceTime(clock, 250); // periodic until killed
    EXPECT_EQ(target.Timers().size(), 3u);
    EXPECT_TRUE(target.KillTimer(7));
    EXPECT_FALSE(target.KillTimer(7));
    queue.AdvanceTime(clock, 1000);
    EXPECT_EQ(target.Timers().size(), 3u);
}

TEST_F(QueueFixture, TimersOfEqualDueTimeFireInTheOrderTheyWereSet)
{
    CRecorder other(queue);
    std::vector<std::pair<HWND, UINT_PTR>> fired;
    target.m_onTimer = [&](UINT_PTR id)
    {
        fired.push_back({target.GetSafeHwnd(), id});
        // Without this, timer 3 would come due a second time at 100 and spoil the count of three.
        target.KillTimer(id);
    };
    other.m_onTimer = [&](UINT_PTR id)
    {
        fired.push_back({other.GetSafeHwnd(), id});
        other.KillTimer(id);
    };
    // The target created later arms its timer first, so neither creation order nor timer id could
    // give the expected sequence by chance.
    other.SetTimer(2, 100);
    target.SetTimer(1, 100);
    target.SetTimer(3, 50);
    queue.AdvanceTime(clock, 100);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].second, 3u);
    EXPECT_EQ(fired[1], std::make_pair(other.GetSafeHwnd(), UINT_PTR(2)));
    EXPECT_EQ(fired[2], std::make_pair(target.GetSafeHwnd(), UINT_PTR(1)));
}

TEST_F(QueueFixture, PostFromWorkerIsHandledOnGuiThreadAfterEarlierPosts)
{
    target.PostMessage(WM_TEST, 1);
    target.PostMessage(WM_TEST, 2);
    std::thread worker([&] { EXPECT_TRUE(::PostMessage(target.GetSafeHwnd(), WM_TEST, 3)); });
    worker.join();
    EXPECT_TRUE(target.m_log.empty()); // nothing runs until the GUI thread pumps
    queue.ProcessPending();
    ASSERT_EQ(target.m_log.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(target.m_log[i].wParam, i + 1);
        EXPECT_EQ(target.m_log[i].thread, std::this_thread::get_id());
    }
}

TEST_F(QueueFixture, SendFromWorkerWaitsForGuiThreadAndReturnsResult)
{
    // -1 marks that no reply has come yet; the real reply is 42, so the two can't be confused.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = ::SendMessage(target.GetSafeHwnd(), WM_TEST, 21); });
    // The GUI thread waits for the worker's end while serving its sent messages.
    CEvent never(true, false);
    // Nobody sets the event, so only the reply ends the loop. Joining right away would block both
    // threads, since the worker's send waits for this thread to serve it.
    while (result == -1)
        queue.WaitPumpingSent(never, 10);
    worker.join();
    EXPECT_EQ(result, 42);
    ASSERT_EQ(target.m_log.size(), 1u);
    EXPECT_EQ(target.m_log[0].thread, std::this_thread::get_id());
    // On the GUI thread the call runs at once.
    EXPECT_EQ(target.SendMessage(WM_TEST, 5), 10);
}

TEST_F(QueueFixture, MessagesToGoneTargetsAreDroppedAndSendersReleased)
{
    HWND gone;
    {
        // Leaves a queued post and an armed timer behind when it is destroyed at the end of the
        // block.
        CRecorder temp(queue);
        gone = temp.GetSafeHwnd();
        temp.PostMessage(WM_TEST, 1);
        temp.SetTimer(1, 10);
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(::PostMessage(gone, WM_TEST, 2));
    EXPECT_EQ(::SendMessage(gone, WM_TEST, 2), 0);
    queue.AdvanceTime(clock, 100); // the queued post and the timer find nobody: no crash
    // 0 means that no timer is left: the one armed by the destroyed target is gone too.
    EXPECT_EQ(queue.NextTimerDue(), 0u);

    // A worker blocked in Send returns when the queue shuts down.
    std::atomic<bool> returned{false};
    std::thread worker(
        [&]
        {
            ::SendMessage(target.GetSafeHwnd(), WM_TEST, 1);
            returned = true;
        });
    // Waits until the worker's message is in the queue, so that the shutdown meets a send that is
    // really pending. This thread must not pump here, or the send would be answered in the normal
    // way.
    while (!queue.HasPosted())
        std::this_thread::yield();
    queue.Shutdown();
    worker.join();
    EXPECT_TRUE(returned);
}
