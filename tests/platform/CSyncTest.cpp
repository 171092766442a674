#include "platform/CSync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

TEST(CEvent, AutoResetIsConsumedByOneWaitManualStaysSet)
{
    CEvent autoEv(false, true);
    EXPECT_TRUE(autoEv.Wait(0));
    EXPECT_FALSE(autoEv.Wait(0));

    CEvent manual(true, false);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

TEST(WaitForAny, ReturnsLowestReadyItemDescriptorOrTimeout)
{
    CEvent stop(true, false), reconfigure(false, false);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::vector<CWaitItem> items{CWaitItem::Of(stop), CWaitItem::Of(reconfigure),
                                 CWaitItem::Fd(pipeFds[0], POLLIN)};

    EXPECT_EQ(WaitForAny(items, 20), WAIT_TIMEOUT_RESULT);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    EXPECT_EQ(WaitForAny(items, 1000), 2);
    EXPECT_TRUE(items[2].revents & POLLIN);
    reconfigure.Set();
    EXPECT_EQ(WaitForAny(items, 1000), 1);
    stop.Set();
    EXPECT_EQ(WaitForAny(items, 1000), 0); // stop wins over the readable pipe
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(WaitForAny, WakesFromAnotherThread)
{
    CEvent ev(false, false);
    std::thread t(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ev.Set();
        });
    std::vector<CWaitItem> items{CWaitItem::Of(ev)};
    EXPECT_EQ(WaitForAny(items, 5000), 0);
    t.join();
}

// A timeout sleeps to its end: the last part of a millisecond is waited, not spun. Measured in
// the thread's CPU time beside the same number of plain sleeps of the same length, taken in the
// same rounds: a busy machine makes every wake-up dearer, the plain sleep's as much as the wait's,
// while a spin adds its own cost in every round. The best of a few rounds of each.
TEST(WaitForAny, ATimeoutIsSleptNotSpun)
{
    const auto threadCpuMs = []
    {
        rusage u = {};
        getrusage(RUSAGE_THREAD, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    CEvent never(false, false);
    std::vector<CWaitItem> items{CWaitItem::Of(never)};
    double bestWaitMs = 1e9, bestSleepMs = 1e9;
    for (int round = 0; round < 5; ++round)
    {
        double before = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(WaitForAny(items, 3), WAIT_TIMEOUT_RESULT);
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(wallMs, 300.0);
        bestWaitMs = std::min(bestWaitMs, threadCpuMs() - before);
        before = threadCpuMs();
        for (int i = 0; i < 100; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        bestSleepMs = std::min(bestSleepMs, threadCpuMs() - before);
        if (bestWaitMs < bestSleepMs + 30.0)
            break;
    }
    // Spinning through each wait's last fraction of a millisecond took about 90 ms more here.
    EXPECT_LT(bestWaitMs, bestSleepMs + 30.0) << "plain sleeps took " << bestSleepMs << " ms";
}

TEST(CWorkerThread, StopsCleanlyAndCanRestart)
{
    CWorkerThread worker;
    std::atomic<int> loops{0};
    auto body = [&](CEvent& stop)
    {
        while (!stop.Wait(1))
            ++loops;
    };
    ASSERT_TRUE(worker.Start(body));
    EXPECT_FALSE(worker.Start(body));
    while (loops < 3)
        std::this_thread::yield();
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(worker.Start(body));
    worker.Stop();
}

TEST(CCriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CCriticalSection cs;
    int counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 10000; ++i)
        {
            CCritLock outer(cs);
            CCritLock inner(cs);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}
