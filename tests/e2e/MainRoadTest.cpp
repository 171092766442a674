// The whole program as a user starts it: the same run as main (services, application, frame,
// message loop), driven from inside its loop through its real windows, against the simulated
// sensor's program on a pseudo-terminal, with fresh settings, data and home folders.
#include "GuiFixture.h"
#include "SimProcess.h"
#include "TempDir.h"

#include "app/frame/CMainFrame.h"
#include "app/frame/CProgramServices.h"
#include "app/frame/CTormedaApp.h"
#include "app/frame/FrameIds.h"
#include "app/frame/RunTormeda.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"

#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
// Runs the program's own events until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Wait(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// A user's machine: the simulated sensor on its terminal as the one extra port, and folders of
// its own that outlive one start of the program.
struct CUserMachine
{
    explicit CUserMachine(const std::vector<std::string>& simArgs) : sim(simArgs)
    {
        // A desktop of 1600 x 1200, larger than the frame's smallest size, so that a layout the
        // user chose is not the screen's.
        if (!qApp && std::string(getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "") == "offscreen")
        {
            const std::string config = dir.File("screens.json");
            FILE* f = fopen(config.c_str(), "w");
            fputs("{\"screens\": [{\"name\": \"main\", \"x\": 0, \"y\": 0, \"width\": 1600, "
                  "\"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
                  f);
            fclose(f);
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        }
        GuiFixture::App();
        tty = sim.FirstLine(5000);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        setenv("HOME", dir.Path().c_str(), 1);
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);
        InstallPreTranslateFilter();
    }
    ~CUserMachine()
    {
        unsetenv("TORMEDA_EXTRA_PORTS");
        QApplication::processEvents();
    }
    // One start of the program; drive runs inside its message loop with the frame. Answers the
    // exit code.
    int Start(const std::function<void(CMainFrame&)>& drive)
    {
        CProgramRun run;
        run.pPrompt = &prompt;
        run.started = [&](CProgramServices&, CTormedaApp& app)
        {
            auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
            QTimer::singleShot(0,
                               [frame, &drive]
                               {
                                   if (frame)
                                       drive(*frame);
                                   // Closed as the user closes it, whatever the road found.
                                   if (AfxGetMainWnd())
                                       AfxGetMainWnd()->PostMessage(WM_CLOSE);
                               });
        };
        return RunTormeda({"tormeda"}, run);
    }
    CString Setting(const char* section, const char* key)
    {
        CSettingsStore store(CString((dir.File("config") + "/Varnholt/TORMEDA.conf").c_str()));
        return store.GetString(section, key, "<none>");
    }
    int IntSetting(const char* section, const char* key)
    {
        CSettingsStore store(CString((dir.File("config") + "/Varnholt/TORMEDA.conf").c_str()));
        return store.GetInt(section, key, -1);
    }

    SimProcess sim;
    std::string tty;
    CTempDir dir;
    CRecordingPromptService prompt;
};

bool Connected(CMainFrame& frame)
{
    return frame.IsWindowVisible() && frame.m_bLayoutRestored && frame.m_bSensorInitialised &&
           !frame.m_bInitialising && frame.ZM_GetFlow() == ZM_STOP_MEASURE;
}

} // namespace

// First start: the start-up dialog searches and finds the sensor at 115200, then the frame shows
// the page a first start shows, with the initialisation's frames in the send/receive window.
TEST(MainRoad, FirstStartSearchesFindsTheSensorAndShowsTheFrame)
{
    CUserMachine machine({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    CString port;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return frame.m_dlgStartUp.IsCreated(); }, 5000));
            EXPECT_TRUE(frame.m_dlgStartUp.IsWindowVisible());
            EXPECT_FALSE(frame.IsWindowVisible());
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            EXPECT_FALSE(frame.m_dlgStartUp.IsWindowVisible());
            // Without stored settings the measurement settings come first.
            EXPECT_EQ(frame.GetCurrentPageId(), static_cast<int>(IDD_DLG_MEASURE_ADJUST));
            port = frame.m_strCurrentDspName;
            EXPECT_GE(port.Find(machine.tty.c_str()), 0) << port.GetString();
            Wait(500);
            const QString trace = qobject_cast<QTextEdit*>(frame.m_dlgTrace.m_richEdit.Host())->toPlainText();
            const int before = trace.indexOf("COM_ActivateComPort \t\tBefore Set COM Configs");
            const int after = trace.indexOf("COM_ActivateComPort \t\tAfter  Set COM Configs");
            EXPECT_GE(before, 0);
            EXPECT_GT(after, before);
            EXPECT_GT(trace.indexOf("OK Byte:", after > 0 ? after : 0), after);
            printf("first start: connected to '%s', trace of %lld characters\n", port.GetString(),
                   static_cast<long long>(trace.size()));
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(machine.Setting("DespiteReset", "LastUsedComPort"), port);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// Close and start again: the exit code is 0, the settings file keeps the measurement settings, the
// port last used and the window layout, and the next start restores them and connects to the same
// port without a question. The very first run of a user leaves the layout to the second, as the
// first-run marker says, so the road starts from a second run.
TEST(MainRoad, ClosedAndStartedAgainTheProgramComesBackAsLeft)
{
    CUserMachine machine({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    ASSERT_EQ(machine.Start([](CMainFrame& frame) { PumpUntil([&] { return Connected(frame); }, 30000); }),
              0);

    CString port;
    const int left = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            port = frame.m_strCurrentDspName;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            frame.MainWindow()->resize(1100, 900);
            Wait(300);
        });
    EXPECT_EQ(left, 0);
    EXPECT_EQ(machine.Setting("DespiteReset", "LastUsedComPort"), port);
    EXPECT_EQ(machine.IntSetting("AllViewState\\Configs", "ActivDisplayMenu"), 138);

    const int again = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            EXPECT_EQ(frame.m_strCurrentDspName, port);
            EXPECT_EQ(frame.GetCurrentPageId(), static_cast<int>(IDD_DLG_MEASURE_DIAGRAM));
            EXPECT_EQ(frame.MeasureAdjustPage()->m_iRecordRestored, RECORD_CHECK_WORDS_VALID);
            const QSize size = frame.MainWindow()->size();
            EXPECT_EQ(size, QSize(1100, 900));
            printf("started again: port '%s', page %d, window %dx%d\n", frame.m_strCurrentDspName.GetString(),
                   frame.GetCurrentPageId(), size.width(), size.height());
        });
    EXPECT_EQ(again, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}
