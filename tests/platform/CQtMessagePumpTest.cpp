#include "platform/CQtMessagePump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
constexpr UINT WM_PUMP_TEST = WM_USER + 1;
constexpr UINT_PTR kTimerId = 7;

// Counts the wake-up events the pump posts to itself: each one is a turn of the event loop.
class CWakeCounter : public QObject
{
public:
    explicit CWakeCounter(QObject* pump) : m_pump(pump) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_pump && e->type() >= QEvent::User)
            ++m_wakes;
        return false;
    }
    int m_wakes = 0;

private:
    QObject* m_pump;
};

// Logs what it receives; message 1 runs the scripted reaction.
class CLogger : public CMsgTarget
{
public:
    using CMsgTarget::CMsgTarget;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_TIMER)
            KillTimer(wParam);
        m_log.push_back(message == WM_TIMER ? 1000 + static_cast<int>(wParam) : static_cast<int>(wParam));
        if (message == WM_PUMP_TEST && wParam == 1 && m_onFirst)
            m_onFirst(*this);
        return 0;
    }
    std::vector<int> m_log;
    std::function<void(CLogger&)> m_onFirst;
};

struct PumpFixture : ::testing::Test
{
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    CMessageQueue queue{CSystemClock::Instance()};
    CQtMessagePump pump{queue};
    CWakeCounter counter{&pump};
    CLogger target{queue};

    PumpFixture() { app.installEventFilter(&counter); }

    void RunUntil(size_t entries)
    {
        QElapsedTimer t;
        t.start();
        while (target.m_log.size() < entries && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Whatever else the pump had queued runs too, so that a needless wake-up is counted.
        QCoreApplication::processEvents();
    }
};
} // namespace

// Another thread posts; the handler reacts on the GUI thread. A timer set in a handler is taken
// up when the pass ends, without a wake-up of its own; a message posted from a handler needs one
// more turn of the loop. Nothing is lost or reordered.
TEST_F(PumpFixture, HandlersOnTheGuiThreadWakeTheLoopOnlyForNewMessages)
{
    struct Case
    {
        const char* what;
        std::function<void(CLogger&)> react;
        std::vector<int> log;
        int wakes;
    };
    const std::vector<Case> cases = {
        {"timer", [](CLogger& t) { t.SetTimer(kTimerId, 20); }, {1, 1000 + kTimerId}, 1},
        {"post", [](CLogger& t) { t.PostMessage(WM_PUMP_TEST, 2); }, {1, 2}, 2},
        {"timer and post",
         [](CLogger& t)
         {
             t.SetTimer(kTimerId, 20);
             t.PostMessage(WM_PUMP_TEST, 2);
         },
         {1, 2, 1000 + kTimerId},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        target.m_log.clear();
        target.m_onFirst = c.react;
        counter.m_wakes = 0;
        std::thread([&] { ::PostMessage(target.GetSafeHwnd(), WM_PUMP_TEST, 1); }).join();
        RunUntil(c.log.size());
        EXPECT_EQ(target.m_log, c.log);
        EXPECT_EQ(counter.m_wakes, c.wakes);
    }
}

// Posts that arrive before the loop turns share one wake-up and run in the order they came.
TEST_F(PumpFixture, PostsFromAnotherThreadShareOneWakeUp)
{
    std::thread(
        [&]
        {
            for (int i = 10; i < 60; ++i)
                ::PostMessage(target.GetSafeHwnd(), WM_PUMP_TEST, i);
        })
        .join();
    RunUntil(50);
    std::vector<int> expected;
    for (int i = 10; i < 60; ++i)
        expected.push_back(i);
    EXPECT_EQ(target.m_log, expected);
    EXPECT_EQ(counter.m_wakes, 1);
}
