// The termination signals reach the event loop as calls, and the clipboard carries UTF-8 text.
#include "GuiFixture.h"

#include "platform/CClipboard.h"
#include "platform/CTerminationSignals.h"

#include <csignal>
#include <vector>

namespace
{
class SystemSignalsTest : public GuiFixture
{
};

bool HandlerIs(int signo, void (*handler)(int))
{
    struct sigaction current = {};
    sigaction(signo, nullptr, &current);
    return current.sa_handler == handler;
}
} // namespace

TEST_F(SystemSignalsTest, EachTerminationSignalBecomesOneCallOnTheEventLoopAndTheOldHandlingComesBack)
{
    // What the test runner had before; a signal must not end the test program meanwhile.
    for (int signo : {SIGTERM, SIGHUP, SIGINT})
        signal(signo, SIG_IGN);
    std::vector<int> received;
    {
        CTerminationSignals handled([&](int signo) { received.push_back(signo); });
        ASSERT_TRUE(handled.IsInstalled());
        // A second object would steal the first one's pipe.
        CTerminationSignals second([](int) {});
        EXPECT_FALSE(second.IsInstalled());

        for (int signo : {SIGTERM, SIGHUP, SIGINT})
            raise(signo);
        EXPECT_TRUE(received.empty()) << "the handler itself calls nobody";
        QCoreApplication::processEvents();
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    }
    for (int signo : {SIGTERM, SIGHUP, SIGINT})
    {
        EXPECT_TRUE(HandlerIs(signo, SIG_IGN)) << signo;
        signal(signo, SIG_DFL);
    }
}

TEST_F(SystemSignalsTest, TheClipboardTakesUtf8TextAndKeepsItsTextForAnEmptyOne)
{
    ASSERT_TRUE(SetClipboardText("Drehmoment 5 N\xC2\xB7m"));
    EXPECT_EQ(GetClipboardText(), "Drehmoment 5 N\xC2\xB7m");
    EXPECT_FALSE(SetClipboardText(""));
    EXPECT_EQ(GetClipboardText(), "Drehmoment 5 N\xC2\xB7m");
}
