// The program end to end: the services as main builds them, the simulated sensor's program on a
// pseudo-terminal as an extra port, the frame's timers driving the search until the frame shows.
#include "GuiFixture.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "app/FakeSystemFacts.h"

#include "app/frame/CMainFrame.h"
#include "app/frame/CTormedaApp.h"
#include "platform/CPerfCounter.h"
#include "platform/CPrompt.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"
#include "ports/CComNumberStore.h"
#include "ports/CPortList.h"
#include "ports/CPortServices.h"
#include "ports/CSerialDiscovery.h"
#include "protocol/CThreadMsgDamagedPort.h"

#include <QTextEdit>
#include <chrono>
#include <thread>

namespace
{
bool PumpUntil(CMessageQueue& queue, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        queue.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(FrameSim, TheSearchFindsTheSimulatedSensorAndTheFrameShows)
{
    GuiFixture::App();
    SimProcess sim({"--baud", "115200"});
    const std::string tty = sim.FirstLine(5000);
    ASSERT_FALSE(tty.empty());
    setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);

    CTempDir dir;
    CSystemClock& clock = CSystemClock::Instance();
    CMessageQueue queue(clock);
    CWnd::SetQueue(&queue);
    InstallPreTranslateFilter();
    CRecordingPromptService prompt;
    CSettingsStore store(CString(dir.File("TORMEDA.conf").c_str()), &prompt);
    CStaticScreens screens({{CRect(0, 0, 1600, 1000), CRect(0, 0, 1600, 960), true}});
    CFakeSystemFacts facts;
    facts.variables["HOME"] = dir.Path();
    facts.variables["XDG_DATA_HOME"] = dir.File("data");
    facts.variables["LANG"] = "en_US.UTF-8";
    CSystemPerfCounter perfCounter;
    CComNumberStore numbers(&store);
    CPortList portList;
    portList.AddSource(std::make_unique<CUdevSerialSource>(numbers));
    portList.AddSource(std::make_unique<CExtraPortsSource>(numbers));
    CPortServices portServices{portList, clock, nullptr, {}, {}, 64};
    DamagedPortSettings damaged{CString(dir.Path().c_str()), "Tormeda", [](const CString&) { return true; }};
    CFrameServices services{store, prompt, screens, facts, perfCounter, queue, portServices};
    services.pSleeper = &clock;
    services.pDamagedPort = &damaged;
    std::vector<int> exits;
    services.exitProcess = [&](int code) { exits.push_back(code); };

    {
        CTormedaApp app(services);
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(PumpUntil(
            queue, [&] { return frame->m_dlgStartUp.IsCreated(); }, 5000));
        EXPECT_TRUE(frame->m_dlgStartUp.IsWindowVisible());
        EXPECT_FALSE(frame->IsWindowVisible());

        ASSERT_TRUE(PumpUntil(
            queue, [&] { return frame->IsWindowVisible(); }, 30000));
        EXPECT_FALSE(frame->m_dlgStartUp.IsWindowVisible());
        EXPECT_GE(frame->m_iPortCount, 1);
        EXPECT_GE(frame->m_iSensorsFound, 1);
        // The end of the search closes the port and refreshes the tables.
        PumpUntil(
            queue, [] { return false; }, 1500);

        const QString text = qobject_cast<QTextEdit*>(frame->m_dlgTrace.m_richEdit.Host())->toPlainText();
        const int before = text.indexOf("COM_ActivateComPort \t\tBefore Set COM Configs");
        const int after = text.indexOf("COM_ActivateComPort \t\tAfter  Set COM Configs");
        const int status = text.indexOf("OK Byte:", after > 0 ? after : 0);
        EXPECT_GE(before, 0) << text.toStdString();
        EXPECT_GT(after, before);
        EXPECT_GT(status, after);
        EXPECT_TRUE(exits.empty());
        EXPECT_TRUE(prompt.Records().empty());

        frame->MainWindow()->resize(1280, 900);
        PumpUntil(
            queue, [] { return false; }, 300);
        const QString path = GuiFixture::SaveWindowPng(frame->MainWindow(), "frame-with-sensor");
        EXPECT_FALSE(path.isEmpty());
        RecordProperty("screenshot", path.toStdString());

        frame->DestroyWindow();
        app.ExitInstance();
    }
    unsetenv("TORMEDA_EXTRA_PORTS");
    EXPECT_EQ(store.GetString("DespiteReset", "ApplicationVersion"), "2.19");
    QApplication::processEvents();
    CWnd::SetQueue(nullptr);
}
