// The program end to end: the services as main builds them, the simulated sensor's program on a
// pseudo-terminal as an extra port, the frame's timers driving the search until the frame shows.
#include "GuiFixture.h"
#include "SimProcess.h"
#include "TempDir.h"

#include "app/frame/CMainFrame.h"
#include "app/frame/CProgramServices.h"
#include "app/frame/CTormedaApp.h"
#include "display/CAFormDiagram.h"
#include "display/CGraphicDisplayWnd.h"
#include "display/chart/CXGraph.h"
#include "pages/sensor/CDlgSensorConnection.h"
#include "pages/sensor/CDlgSensorInformation.h"
#include "pages/sensor/CDlgStartUp.h"
#include "pages/sensor/ISensorPages.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgParameterSets.h"
#include "pages/settings/ParameterSetsShared.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"
#include "storage/ParameterSetTemplate.h"
#include "storage/ParameterSetTexts.h"

#include <QTextEdit>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
// Runs the program from the test's own thread: every round handles the Qt events, then the queue's
// pending messages, until the condition holds. The condition is asked first, so one that already
// holds returns true without pumping, and a timeout of 30000 is an upper bound, not a delay.
// Called with a condition that stays false it serves as a fixed pause during which timers and
// messages still run; such callers ignore the false it returns.
bool PumpUntil(CMessageQueue& queue, const std::function<bool()>& done, int timeoutMs)
{
    // The steady clock does not jump when the system time is set, so the limit stays the number of
    // milliseconds asked for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        queue.ProcessPending();
        // The pause leaves processor time to the simulator's process, whose answers the program is
        // waiting for, instead of spinning at full load.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

// Follows one whole session: the start-up dialog alone, the search, the frame, the connection's
// trace, the units and the close. The steps build on one another, so those that later lines cannot
// do without are ASSERTs, which end the test at once.
TEST(FrameSim, TheSearchFindsTheSimulatedSensorAndTheFrameShows)
{
    GuiFixture::App();
    SimProcess sim({"--baud", "115200"});
    const std::string tty = sim.Port(5000);
    ASSERT_FALSE(tty.empty());
    // The settings, the data folder and the language of a user of our own.
    CTempDir dir;
    // The last argument 1 replaces a value inherited from the shell. The folders lie in this
    // test's temporary directory and are set before the services are built further down, so that
    // the run starts without stored settings.
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the shell would
    // override the language chosen above.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // The form is path, equals sign, label, for example "/dev/pts/3=Simulated sensor". The label
    // is also what SimRow looks for in the connection page's list.
    setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);

    // Declared before the program, which holds its address: locals are destroyed in reverse order,
    // so the prompt service outlives its user.
    CRecordingPromptService prompt;
    CProgramServices program(&prompt, {});
    CMessageQueue& queue = program.Queue();
    InstallPreTranslateFilter();
    std::vector<int> exits;
    // A request to end the process is noted here with its code; the test later expects that none
    // was made.
    program.Services().exitProcess = [&](int code) { exits.push_back(code); };

    {
        // The application lives in an inner block so that it is gone before the store is read at
        // the end, while the services it uses still exist.
        CTormedaApp app(program.Services());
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
        // The end of the search closes the port and refreshes the tables. The connection that
        // follows comes in steps with short pauses between them, and only its last chooses the
        // units for the sensor's range: on a loaded machine that is seconds after the frame shows.
        EXPECT_TRUE(PumpUntil(
            queue,
            [&] { return frame->ZM_IsNotInitialising() && frame->GetUnitStringId(0) != 5091; },
            30000));
        // A plain pause of half a second, with messages still handled, so that late trace lines
        // are in the text before it is read.
        PumpUntil(
            queue, [] { return false; }, 500);

        const QString text = qobject_cast<QTextEdit*>(frame->m_dlgTrace.m_richEdit.Host())->toPlainText();
        const int before = text.indexOf("COM_ActivateComPort \t\tBefore Set COM Configs");
        const int after = text.indexOf("COM_ActivateComPort \t\tAfter  Set COM Configs");
        // The status is looked for after the second marker, so an earlier "OK Byte:" does not
        // count. indexOf gives -1 when the marker is absent, and a negative start would count from
        // the end of the text; 0 is used instead. The three checks below then demand the order
        // before, after, status.
        const int status = text.indexOf("OK Byte:", after > 0 ? after : 0);
        EXPECT_GE(before, 0) << text.toStdString();
        EXPECT_GT(after, before);
        EXPECT_GT(status, after);
        EXPECT_TRUE(exits.empty());
        EXPECT_TRUE(prompt.Records().empty());

        // The units chosen for the found sensor (10 N·m) label the empty diagram as they label
        // the displays.
        CAFormDiagram* diagram = frame->DiagramView();
        ASSERT_NE(diagram, nullptr);
        ASSERT_NE(diagram->m_pGraphicDisplay, nullptr);
        const CString torqueUnit =
            LangText(static_cast<UINT>(frame->GetUnitStringId(0)), frame->m_iLanguageOffset);
        EXPECT_EQ(torqueUnit, LangText(5092, frame->m_iLanguageOffset));
        const CString torqueAxis = diagram->m_pGraphicDisplay->GetChart()->GetYAxis(0)->GetLabel();
        // Find gives -1 when there is no match. The brackets belong to the searched text, so the
        // unit has to stand in the label as a unit and not merely as part of a word.
        EXPECT_NE(torqueAxis.Find("[" + torqueUnit + "]"), -1) << torqueAxis.GetString();

        frame->MainWindow()->resize(1280, 900);
        // The new size reaches the layout and the painting through events, so the picture is taken
        // only after these have been handled.
        PumpUntil(
            queue, [] { return false; }, 300);
        const QString path = GuiFixture::SaveWindowPng(frame->MainWindow(), "frame-with-sensor");
        EXPECT_FALSE(path.isEmpty());
        RecordProperty("screenshot", path.toStdString());

        // Closed as the user closes it: the settings are saved as the window goes.
        frame->SendMessage(WM_CLOSE);
        QApplication::processEvents();
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        app.ExitInstance();
    }
    // The environment belongs to the whole test process: left set, the variable would offer a
    // later test this test's terminal.
    unsetenv("TORMEDA_EXTRA_PORTS");
    // Read after the application has been closed and destroyed, so these values show what the
    // session left in the store. The run began with an empty settings folder, so they come from
    // this session.
    EXPECT_EQ(program.Store().GetString("DespiteReset", "ApplicationVersion"), "2.19");
    EXPECT_NE(program.Store().GetString("DespiteReset", "LastUsedComPort"), "");
    QApplication::processEvents();
}

// A sensor that is not adjusted: a second after the search the user is warned, once; an adjusted
// one connects silently. Fresh settings show the measurement settings first.
TEST(FrameSim, AnUnadjustedSensorIsReportedASecondAfterTheSearch)
{
    GuiFixture::App();
    struct Case
    {
        const char* calib;
        bool warns;
    };
    // Both cases run the whole program anew, with their own simulator and folder, so the second
    // does not see settings stored by the first. "1" has to bring the warning and "2" has to stay
    // silent.
    for (const Case& c : {Case{"1", true}, Case{"2", false}})
    {
        SimProcess sim({"--baud", "115200", "--calib", c.calib, "--stator-serial", "4711"});
        const std::string tty = sim.Port(5000);
        ASSERT_FALSE(tty.empty());
        CTempDir dir;
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        setenv("HOME", dir.Path().c_str(), 1);
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);

        CRecordingPromptService prompt;
        CProgramServices program(&prompt, {});
        CMessageQueue& queue = program.Queue();
        InstallPreTranslateFilter();
        {
            CTormedaApp app(program.Services());
            ASSERT_TRUE(app.InitInstance());
            auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(PumpUntil(
                queue, [&] { return frame->IsWindowVisible(); }, 30000));
            EXPECT_EQ(frame->GetCurrentPageId(), 135) << c.calib; // no stored version yet
            // Timers 33 and 34 (200 ms each), then the check 1000 ms after 34.
            PumpUntil(
                queue, [&] { return !prompt.Records().empty(); }, 3000);
            // The wait before this ends at the first prompt, so a repeated warning would go
            // unnoticed without these further 300 ms. In the silent case the wait ran its full
            // 3000 ms, well beyond the 200 + 200 + 1000 ms the check needs.
            PumpUntil(
                queue, [] { return false; }, 300);
            if (c.warns)
            {
                EXPECT_EQ(frame->m_bBusyCursor, 0);
                // An ASSERT, because the next check reads element 0 and must not run on an empty
                // list. The exact count also proves that the warning came once.
                ASSERT_EQ(prompt.Records().size(), 1u);
                EXPECT_EQ(
                    prompt.Records()[0].text,
                    "Warning! The sensor with serial number 4711 is not or not correctly adjusted. It is "
                    "thus not suitable for practical use.");
            }
            else
                EXPECT_TRUE(prompt.Records().empty());
            frame->SendMessage(WM_CLOSE);
            QApplication::processEvents();
            app.ExitInstance();
        }
        unsetenv("TORMEDA_EXTRA_PORTS");
        QApplication::processEvents();
    }
}

// The information page shows the connected sensor's identity as the sensor reports it, and only
// "n.a." once the connection is lost.
TEST(FrameSim, TheInformationPageShowsTheSensorAndForgetsItWhenTheConnectionIsLost)
{
    GuiFixture::App();
    // These arguments come back on the page below: model 4600 as "KV-4600", serial number 210417
    // unchanged, range 1000 as "10,0 N·m" and pulses 360 as "360".
    SimProcess sim({"--baud", "115200", "--calib", "2", "--stator-model", "4600", "--stator-serial", "210417",
                    "--range", "1000", "--pulses", "360"});
    const std::string tty = sim.Port(5000);
    ASSERT_FALSE(tty.empty());
    CTempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("HOME", dir.Path().c_str(), 1);
    // German this time: the language offset is 0, the title is the German one and the range is
    // written with a decimal comma.
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);

    CRecordingPromptService prompt;
    CProgramServices program(&prompt, {});
    CMessageQueue& queue = program.Queue();
    InstallPreTranslateFilter();
    {
        CTormedaApp app(program.Services());
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(PumpUntil(
            queue, [&] { return frame->IsWindowVisible(); }, 30000));
        PumpUntil(
            queue, [] { return false; }, 500);
        auto* page = dynamic_cast<CDlgSensorInformation*>(frame->m_sPointer.pDlgSensorInformation);
        ASSERT_NE(page, nullptr);
        // A page switch waits while a switch or an initialisation is under way.
        ASSERT_TRUE(PumpUntil(
            queue,
            [&]
            {
                // Asked again on each round of the pump, since a call that falls into a running
                // switch need not take effect. The condition therefore acts as well as tests.
                frame->ShowPage(134);
                return page->IsWindowVisible();
            },
            5000));
        frame->MainWindow()->resize(1280, 900);
        PumpUntil(
            queue, [] { return false; }, 300);
        // Reads the control anew at each call, so the same helper serves the wait, the checks
        // while connected and those after the loss. The id has to exist on the page, as the result
        // of GetDlgItem is used unchecked.
        auto text = [&](UINT id) { return page->GetDlgItem(id)->GetWindowText(); };
        // The connection may still be under way on a loaded machine: the page fills when it ends,
        // and the identity read at the search can show before the initialisation has ended.
        PumpUntil(
            queue, [&] { return text(1045) == "KV-4600" && frame->m_bInformationValid == 1; }, 15000);
        EXPECT_EQ(frame->GetLanguageOffset(), 0);
        EXPECT_EQ(text(1058), CString("Sensorinformation"));
        EXPECT_EQ(text(1045), CString("KV-4600"));
        EXPECT_EQ(text(1047), CString("210417"));
        EXPECT_EQ(text(1062), CString("10,0 N·m"));
        EXPECT_EQ(text(1071), CString("aktiv"));
        // This value reads "n.a." even with the sensor connected, so on its own it does not tell a
        // lost connection from a live one.
        EXPECT_EQ(text(1069), CString("n.a."));
        EXPECT_EQ(text(1074), CString("360"));
        EXPECT_EQ(frame->m_bInformationValid, 1);
        const QString path = GuiFixture::SaveWindowPng(frame->MainWindow(), "sensor-information-connected");
        EXPECT_FALSE(path.isEmpty());

        // The loss is reported to the frame directly; the simulator itself keeps running. The page
        // therefore has to empty because of this call and not because answers stop coming.
        frame->COM_ConnectionLost();
        PumpUntil(
            queue, [] { return false; }, 300);
        for (UINT id : kSensorValueIds)
        {
            EXPECT_EQ(text(id), CString("n.a.")) << id;
        }
        // The title is no sensor value and has to survive the clearing.
        EXPECT_EQ(text(1058), CString("Sensorinformation"));
        frame->SendMessage(WM_CLOSE);
        QApplication::processEvents();
        app.ExitInstance();
    }
    unsetenv("TORMEDA_EXTRA_PORTS");
    QApplication::processEvents();
}

namespace
{
// The connection page as far as the baud-rate change asks it: row 0 asks for 230400.
class CBaudRatePage : public CDialog, public ISensorConnectionPage
{
public:
    CBaudRatePage() : CDialog(133) {}
    void LayoutControls() override {}
    BOOL SetTexts() override { return TRUE; }
    // The list's text becomes a code and the code becomes a rate: "230,4k" gives 16, and 16 gives
    // 230400 in the function below. Other input gives -1 in both.
    int BaudrateLutCode(const CString& text) override { return text == "230,4k" ? 16 : -1; }
    int BaudrateLutValue(int code) override { return code == 16 ? 230400 : -1; }
    int GetBaudrateWaitRow() override { return 0; }
    // The row is ignored and only column 1 has a text, the one BaudrateLutCode knows. The two have
    // to stay the same string, or the lookup ends at -1.
    CString GetPortListText(int, int column) override { return column == 1 ? CString("230,4k") : CString(); }
};
} // namespace

TEST(FrameSim, ANewBaudRateIsWrittenAndTheSensorFoundAgainAtIt)
{
    GuiFixture::App();
    SimProcess sim({"--baud", "115200", "--calib", "2"});
    const std::string tty = sim.Port(5000);
    ASSERT_FALSE(tty.empty());
    CTempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);

    CRecordingPromptService prompt;
    CProgramServices program(&prompt, {});
    CMessageQueue& queue = program.Queue();
    InstallPreTranslateFilter();
    {
        CTormedaApp app(program.Services());
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(PumpUntil(
            queue, [&] { return frame->IsWindowVisible(); }, 30000));
        // A visible frame is not yet a ready one: the initialisation goes on after the search. The
        // rate change starts only once it has ended, and after a further pause for what follows
        // it.
        ASSERT_TRUE(PumpUntil(
            queue, [&] { return frame->m_bSensorInitialised != 0 && !frame->m_bInitialising; }, 10000));
        PumpUntil(
            queue, [] { return false; }, 1500);
        CBaudRatePage page;
        // The frame reaches the connection page through this pointer. The real one is kept,
        // because the substitute is a local of this block and the pointer has to be put back
        // before the block ends.
        CWnd* saved = frame->m_sPointer.pDlgSensorConnection;
        frame->m_sPointer.pDlgSensorConnection = &page;
        const int index = frame->m_iChosenIdx;
        ASSERT_GE(index, 0);
        EXPECT_EQ(frame->m_sComPortAkt[index].iBaudrate, 115200);

        // Starts the change without the real page: when the timer fires, row 0 and its column 1
        // text lead to 230400, which the next wait looks for in m_iUserCustomBaudrate.
        frame->SetTimer(TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG, 100);
        EXPECT_TRUE(PumpUntil(
            queue, [&] { return frame->m_iUserCustomBaudrate == 230400; }, 3000));
        // The acknowledgement restarts the sensor; the port is closed and searched again.
        EXPECT_TRUE(PumpUntil(
            queue,
            [&]
            {
                // The index is read afresh on each round because the port is searched again
                // meanwhile. The range test stands before the table access, so an index of -1 or
                // one past the end is not used.
                const int i = frame->m_iChosenIdx;
                return i >= 0 && i < COM_PORT_TABLE_SIZE && frame->m_sComPortAkt[i].iBaudrate == 230400 &&
                       frame->m_bSensorInitialised && !frame->m_bInitialising;
            },
            30000));
        // Reports each unexpected prompt with its text, which tells more than a failed check for
        // an empty list.
        for (const auto& r : prompt.Records())
            ADD_FAILURE() << r.text.GetString();
        // Restored before the close, so that the frame shuts down with its own page and not with
        // the local one.
        frame->m_sPointer.pDlgSensorConnection = saved;
        frame->SendMessage(WM_CLOSE);
        QApplication::processEvents();
        app.ExitInstance();
    }
    unsetenv("TORMEDA_EXTRA_PORTS");
    QApplication::processEvents();
}

namespace
{
// The program with the simulated sensor on a pseudo-terminal as its only extra port.
struct CSimProgram
{
    // The members are complete when this body runs: the simulator is started with the arguments
    // first, and the rest follow in the order of their declaration below.
    explicit CSimProgram(const std::vector<std::string>& simArgs) : sim(simArgs)
    {
        InstallPreTranslateFilter();
    }
    // This body runs before the members are destroyed, so the simulator and the services still
    // exist while the last events are handled.
    ~CSimProgram()
    {
        unsetenv("TORMEDA_EXTRA_PORTS");
        QApplication::processEvents();
    }
    // The user's folders and the extra port are set before the services open the settings store.
    std::string Prepare()
    {
        GuiFixture::App();
        const std::string path = sim.Port(5000);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        setenv("HOME", dir.Path().c_str(), 1);
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("TORMEDA_EXTRA_PORTS", (path + "=Simulated sensor").c_str(), 1);
        return path;
    }
    // The order of these members matters, as they are initialised from top to bottom. Prepare
    // needs sim and dir, and program has to come after tty, whose initialiser sets the
    // environment. Destruction runs the other way: program goes before the prompt it points to,
    // and the simulator goes last.
    SimProcess sim;
    CTempDir dir;
    std::string tty = Prepare();
    CRecordingPromptService prompt;
    CProgramServices program{&prompt, {}};
};

// Finds the simulator's row by its label, since its position depends on the other ports of the
// machine. Gives -1 when the list does not hold it, for instance while it is being rebuilt;
// callers that may meet this test for it first.
int SimRow(CDlgSensorConnection& page)
{
    for (int row = 0; row < page.m_listPorts.GetItemCount(); ++row)
        if (page.GetPortListText(row, 0).Find("Simulated sensor") >= 0)
            return row;
    return -1;
}
} // namespace

TEST(FrameSim, TheConnectionPageListsTheSensorDisconnectsReconnectsAndChangesTheRate)
{
    CSimProgram p({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(p.tty.empty());
    CMessageQueue& queue = p.program.Queue();
    CTormedaApp app(p.program.Services());
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return frame->IsWindowVisible(); }, 30000));
    auto* page = dynamic_cast<CDlgSensorConnection*>(frame->m_sPointer.pDlgSensorConnection);
    ASSERT_NE(page, nullptr);
    // Looks the row up at each call instead of keeping a number, so that it follows the sensor
    // when the list changes during a search.
    auto cell = [&](int col) { return page->GetPortListText(SimRow(*page), col).str(); };
    // Connected and initialised: a double-click while the initialisation runs is ignored.
    auto connected = [&]
    {
        // The row test comes first, so that the cell is not asked for row -1. The state text alone
        // is not enough, as the stop flow and the end of the initialisation may come later.
        return SimRow(*page) >= 0 && cell(5) == "active" && frame->m_bSensorInitialised &&
               !frame->m_bInitialising && frame->ZM_GetFlow() == ZM_STOP_MEASURE;
    };
    ASSERT_TRUE(PumpUntil(queue, connected, 20000));
    EXPECT_EQ(cell(1), "115,2k");
    // The simulator was given neither a serial number, a model nor a range here, so these cells
    // show its own defaults. The range has a decimal point, as the language is English.
    EXPECT_EQ(cell(2), "210417");
    EXPECT_EQ(cell(3), "10.0 N·m");
    EXPECT_EQ(cell(4), "KV-4600 (Rev.: 6)");
    frame->ShowPage(IDD_DLG_SENSOR_CONNECTION);
    frame->MainWindow()->resize(1280, 900);
    PumpUntil(
        queue, [] { return false; }, 300);
    GuiFixture::SaveWindowPng(frame->MainWindow(), "connection-page-with-sensor");

    // The same call works both ways: on an active row it disconnects, and on an available one, as
    // further down, it connects again.
    page->ConnectPort(SimRow(*page), 0);
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return cell(5) == "available"; }, 5000));
    EXPECT_EQ(frame->m_strCurrentDspName, frame->m_strOfflineStatus);
    // Gives the disconnection a second to settle before the port is opened again.
    PumpUntil(
        queue, [] { return false; }, 1000);
    page->ConnectPort(SimRow(*page), 0);
    ASSERT_TRUE(PumpUntil(queue, connected, 20000));
    PumpUntil(
        queue, [] { return false; }, 1000);

    // A new rate through the combo cell: the sensor is switched and found again at it.
    const int row = SimRow(*page);
    // Does by hand what a choice in the cell's combo box leaves behind, the text and its item
    // data, and then calls the handler, which reads the row it is given.
    page->m_listPorts.SetItemText(row, 1, "230,4k");
    page->m_listPorts.SetItemData(row, 1, 1);
    page->OnComboSelection(row, 1);
    EXPECT_TRUE(PumpUntil(
        queue,
        [&]
        {
            return SimRow(*page) >= 0 && cell(1) == "230,4k" && cell(5) == "active" &&
                   page->m_bWaitBaudrate == 0 && !frame->m_bInitialising;
        },
        30000));
    for (const auto& r : p.prompt.Records())
        ADD_FAILURE() << r.text.GetString();
    frame->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    app.ExitInstance();
}

TEST(FrameSim, ASensorAtAnUnsupportedRateEndsTheStartUpSearchNotFound)
{
    CSimProgram p({"--baud", "38400"});
    ASSERT_FALSE(p.tty.empty());
    CMessageQueue& queue = p.program.Queue();
    CTormedaApp app(p.program.Services());
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    CDlgStartUp& dlg = frame->m_dlgStartUp;
    // The button to search again marks the end of a search without a result. The limit is the
    // longest in these tests, because the search has to run to its end instead of stopping at a
    // find.
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return dlg.IsCreated() && dlg.m_btnSearchAgain.IsWindowVisible(); }, 60000));
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(frame->IsWindowVisible());
    // 1000 is the offset of the English texts; the German run above has offset 0.
    EXPECT_EQ(dlg.GetDlgItem(1254)->GetWindowText(), LangText(5303, 1000));
    EXPECT_EQ(dlg.m_btnSearchAgain.GetWindowText(), CString("Search again"));
    EXPECT_EQ(dlg.GetDlgItem(1294)->GetWindowText(), CString("1:0:1:0"));
    frame->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    app.ExitInstance();
}

TEST(FrameSim, UsbOnlyTickedDuringTheSearchStartsItAnewAndTheSensorIsFound)
{
    CSimProgram p({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(p.tty.empty());
    CMessageQueue& queue = p.program.Queue();
    CTormedaApp app(p.program.Services());
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    CDlgStartUp& dlg = frame->m_dlgStartUp;
    // Waits until the search is really under way: with m_iSubSteps still 0 the click could come
    // before the probing and would not test a restart.
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return dlg.IsCreated() && dlg.m_progress.IsWindowVisible() && dlg.m_iSubSteps > 0; },
        20000));
    // Ticked and unticked again while a port is probed: each time the search starts from the
    // beginning, and the one that runs last finds the sensor.
    dlg.m_chkUsbOnly.SetCheck(1);
    // SetCheck changes the mark without sending a click, so the handler is called explicitly, here
    // and for the unticking.
    dlg.OnBnClickedCheckUsbOnly();
    EXPECT_EQ(frame->IsOnlyUsbSearch(), true);
    dlg.m_chkUsbOnly.SetCheck(0);
    dlg.OnBnClickedCheckUsbOnly();
    EXPECT_EQ(frame->IsOnlyUsbSearch(), false);
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return frame->IsWindowVisible(); }, 30000));
    EXPECT_FALSE(dlg.IsWindowVisible());
    // Exactly one: the searches that were broken off must not leave a sensor counted twice.
    EXPECT_EQ(frame->m_iSensorsFound, 1);
    for (const auto& r : p.prompt.Records())
        ADD_FAILURE() << r.text.GetString();
    frame->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    app.ExitInstance();
}

// A speed set, then an angle set: each switches the sensor, the apply's own flows leave the
// switch alone, and each ends in the stop flow without a new initialisation.
TEST(FrameSim, ApplyingSetsSwitchesTheSensorWithoutANewInitialisation)
{
    CSimProgram p({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(p.tty.empty());
    CMessageQueue& queue = p.program.Queue();
    CTormedaApp app(p.program.Services());
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    auto idle = [&] {
        return frame->m_bSensorInitialised && !frame->m_bInitialising &&
               frame->ZM_GetFlow() == ZM_STOP_MEASURE;
    };
    ASSERT_TRUE(PumpUntil(
        queue, [&] { return frame->IsWindowVisible() && idle(); }, 30000));
    // The start-up puts the sensor into the page's variant.
    PumpUntil(
        queue, [] { return false; }, 1500);
    // Checked again, because the switch into the page's variant may have started a flow after the
    // first idle state.
    ASSERT_TRUE(PumpUntil(queue, idle, 20000));
    auto* page = dynamic_cast<CDlgMeasureAdjust*>(frame->m_sPointer.pDlgMeasureAdjust);
    ASSERT_NE(page, nullptr);
    auto* trace = qobject_cast<QTextEdit*>(frame->m_dlgTrace.m_richEdit.Host());
    // The numbers at the start of the names keep the sets in this order, since the combo box below
    // is addressed by the same index. The mode is the value ucAngleSpeedMode has to reach after
    // the set is applied.
    const struct
    {
        const char* name;
        const char* kind;
        BYTE mode;
    } sets[] = {{"01. speed", "speed", 3}, {"02. angle", "angle", 4}};
    // The store may hold sets of an earlier run.
    p.program.Store().DeleteTree(ParameterSetHeaderStrings::SECTION);
    for (int i = 0; i < 2; ++i)
    {
        // The record is zeroed first, so that what the two fields do not fill is defined. The kind
        // takes bytes 0 to 31, the second text bytes 32 to 63.
        BYTE record[PARAMSET_RECORD_SIZE] = {};
        ParameterSets::PutField(record, 0, 32, sets[i].kind, false);
        ParameterSets::PutField(record, 32, 32, "100/sec", false);
        p.program.Store().WriteBinary(ParameterSetHeaderStrings::SECTION, sets[i].name, record,
                                      sizeof record);
    }
    for (int i = 0; i < 2; ++i)
    {
        // The start-up has already written an "OK Byte:" line. The length reached so far separates
        // that text from what this apply adds.
        const int tracedBefore = static_cast<int>(trace->toPlainText().size());
        CDlgParameterSets dialog(frame->m_parameterSetsLink, page);
        ASSERT_TRUE(dialog.Create(CDlgParameterSets::IDD, page));
        dialog.m_cbSets.SetCurSel(i);
        dialog.OnCbnSelchangeComboSets();
        // The answer has to be queued beforehand, because the question is asked within the
        // button's handler, which does not return to the test until it is answered.
        p.prompt.QueueAnswer(IDOK);
        dialog.OnBnClickedButtonUse();
        ASSERT_EQ(p.prompt.Records().size(), 1u); // the apply question
        // Cleared so that the next pass again counts exactly one question and the loop at the end
        // reports only unexpected prompts.
        p.prompt.Clear();
        // Idle alone would already be true before the switch begins, so the wait also asks for the
        // new mode.
        ASSERT_TRUE(PumpUntil(
            queue, [&] { return idle() && frame->m_sSensorInfo.ucAngleSpeedMode == sets[i].mode; }, 20000))
            << sets[i].name;
        // A new initialisation could start shortly after the stop flow is reached. The extra
        // second lets it show, and the checks after it ask for idle and the mode once more.
        PumpUntil(
            queue, [] { return false; }, 1000);
        EXPECT_TRUE(idle()) << sets[i].name;
        EXPECT_EQ(frame->m_sSensorInfo.ucAngleSpeedMode, sets[i].mode) << sets[i].name;
        // The angle belongs to the second set: the speed set, i = 0, has to leave it off and the
        // angle set, i = 1, has to turn it on.
        EXPECT_EQ(page->m_psMeasureAdjust->bAngleOn, i == 1 ? 1 : 0) << sets[i].name;
        dialog.DestroyWindow();
        // A new initialisation would read the long status again.
        const QString traced = trace->toPlainText().mid(tracedBefore);
        EXPECT_FALSE(traced.contains("OK Byte:")) << sets[i].name << traced.toStdString();
    }
    for (const auto& r : p.prompt.Records())
        ADD_FAILURE() << r.text.GetString();
    p.program.Store().DeleteTree(ParameterSetHeaderStrings::SECTION);
    frame->SendMessage(WM_CLOSE);
    QApplication::processEvents();
    app.ExitInstance();
}
