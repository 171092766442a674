#include "platform/CSync.h"

#include <atomic>
#include <gtest/gtest.h>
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
