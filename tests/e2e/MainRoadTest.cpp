// The whole program as a user starts it: the same run as main (services, application, frame,
// message loop), driven from inside its loop through its real windows, against the simulated
// sensor's program on a pseudo-terminal, with fresh settings, data and home folders.
#include "MainRoadDriver.h"

#include "app/CRestartHandshake.h"
#include "platform/CQtPromptService.h"
#include "platform/CStringTable.h"
#include "platform/SystemErrorText.h"
#include "support/SanitizedBuild.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QWindow>
#include <cmath>

using namespace e2e;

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

// A measurement as a user makes one: settings on the pages, Start on the measurement page, and
// after its duration the files the storage settings ask for, with one row per value the sensor
// sent.
TEST(MainRoad, AMeasurementRunsItsDurationAndLeavesItsFiles)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");

    long long sent = -1;
    long long atStart = -1;
    long long recordsBefore = 0;
    int points = 0;
    std::vector<QSize> diagramSizes;
    int ionio = -2;
    QRgb lamp = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 10, true, true);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            const long long before = SimRecords(machine.sim);
            ASSERT_GE(before, 0);
            recordsBefore = before;
            const auto started = std::chrono::steady_clock::now();
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            atStart = SimRecords(machine.sim) - before;

            // While it runs: the torque's value field changes at most every 100 ms, the diagram grows.
            auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_NE(torque, nullptr);
            ASSERT_NE(diagram, nullptr);
            CString lastText = FieldText(torque->m_editValue);
            auto lastChange = std::chrono::steady_clock::now();
            long long shortestMs = 1000000;
            int changes = 0;
            int lastPoints = diagram->GetPointCount();
            ASSERT_NE(diagram->m_pGraphicDisplay, nullptr);
            CResizeLog chartLog(diagram->m_pGraphicDisplay->GetChart()->Host());
            const std::vector<QSize>& chartSizes = chartLog.sizes;
            int growths = 0;
            const bool ended = PumpUntil(
                [&]
                {
                    const auto now = std::chrono::steady_clock::now();
                    const CString text = FieldText(torque->m_editValue);
                    if (text != lastText)
                    {
                        if (changes > 0)
                            shortestMs = std::min<long long>(
                                shortestMs,
                                std::chrono::duration_cast<std::chrono::milliseconds>(now - lastChange)
                                    .count());
                        ++changes;
                        lastText = text;
                        lastChange = now;
                    }
                    if (diagram->GetPointCount() > lastPoints)
                    {
                        ++growths;
                        lastPoints = diagram->GetPointCount();
                        points = lastPoints;
                    }
                    return !Measuring(frame);
                },
                25000);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            ASSERT_TRUE(ended) << "still measuring after 25 s";
            EXPECT_GE(took, 9.5);
            // A sanitizer's build on two busy cores took 15.3 s to take in the 10 s of 5000/s.
            EXPECT_LE(took, kSanitizedBuild ? 20.0 : 14.0);
            EXPECT_GE(changes, 20) << "the torque display hardly changed";
            // Counted rather than timed: this loop notices a change up to a turn late, so single
            // gaps shrink on a busy machine. A display written per received block (20 times a
            // second) would change about twice as often as one paced at 100 ms.
            EXPECT_LE(changes, static_cast<int>(took * 10.0 * 1.25) + 2)
                << "the torque display changed faster than every 100 ms";
            EXPECT_GE(growths, 20) << "the diagram did not grow while measuring";
            printf("measurement: %.1f s, torque display changed %d times (shortest gap %lld ms), diagram "
                   "grew %d "
                   "times to %d points\n",
                   took, changes, shortestMs, growths, diagram->GetPointCount());

            // The files are written after the end; the pacing thread finishes them.
            Wait(3000);
            // The diagram is laid out at its output size while its bitmap is written, then goes back.
            PumpUntil([&] { return frame.m_bStorageDone && !FilesIn(folder, ".bmp").empty(); }, 20000);
            diagramSizes = chartSizes;
            Wait(500);
            EXPECT_EQ(frame.m_iLastStatusId, 5270) << "the status bar still tells of the measurement";
            sent = SimRecords(machine.sim) - before;
            ionio = frame.m_pTreeCtrlStruct ? frame.m_pTreeCtrlStruct->CheckState[4] : -2;
            if (auto* light = dynamic_cast<CAFormLight*>(frame.m_sPointer.pLight); light && light->m_pLamp)
            {
                const QImage shot = light->m_pLamp->Host()->grab().toImage();
                lamp = shot.pixel(shot.width() / 2, shot.height() / 2);
            }
        });
    EXPECT_EQ(code, 0);

    // The measured values: a header by the storage settings, then one row per value sent.
    const auto csv = FilesIn(folder, ".csv");
    std::string values, results;
    for (const std::string& f : csv)
    {
        const auto l = Lines(f);
        (std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; }) !=
                 l.end()
             ? values
             : results) = f;
    }
    ASSERT_FALSE(values.empty()) << csv.size() << " csv files in " << folder;
    const auto lines = Lines(values);
    // The rows follow the column heads ("#;...") up to the empty line before the stop line.
    size_t firstRow = 0;
    while (firstRow < lines.size() && lines[firstRow].rfind("#;", 0) != 0)
        ++firstRow;
    ++firstRow;
    size_t endRow = firstRow;
    while (endRow < lines.size() && !lines[endRow].empty())
        ++endRow;
    const long long rows = static_cast<long long>(endRow - firstRow);
    // The sensor streams from the arming on; the rows are the values from the start event for the
    // duration: 1 + 10 s x 5000/s, all of which the sensor sent.
    printf("rows: the sensor sent %lld records (%lld of them before Start), the file holds %lld rows, the "
           "diagram %d points\n",
           sent, atStart, rows, points);
    for (size_t i = firstRow - 1; i < std::min<size_t>(lines.size(), firstRow + 2); ++i)
        printf("  %s\n", lines[i].c_str());
    if (endRow > firstRow)
    {
        printf("  ...\n  %s\n", lines[endRow - 1].c_str());
    }
    EXPECT_EQ(rows, 50001);
    EXPECT_EQ(rows, points);
    // The stream starts with Trigger; the first row's record had gone out by the time the click on
    // Start returned, the last one before the end.
    const long long firstRecord = RowsInTheSensorsRecords(lines, firstRow, endRow, recordLog);
    EXPECT_GE(firstRecord, 0);
    EXPECT_LE(firstRecord, recordsBefore + atStart) << "the rows begin after Start";
    EXPECT_LE(firstRecord + rows, recordsBefore + sent);
    ASSERT_LT(firstRow, lines.size());
    EXPECT_NE(lines[firstRow].find(';'), std::string::npos) << lines[firstRow];
    EXPECT_NE(lines[firstRow].find('.'), std::string::npos) << lines[firstRow];
    EXPECT_EQ(lines[firstRow].find(','), std::string::npos) << lines[firstRow];

    // The diagram's bitmap reads back with the diagram's size.
    const auto bmp = FilesIn(folder, ".bmp");
    ASSERT_EQ(bmp.size(), 1u);
    QImage image(QString::fromStdString(bmp[0]));
    ASSERT_FALSE(image.isNull());
    printf("diagram: %s %dx%d; the chart's sizes after Start:", bmp[0].c_str(), image.width(),
           image.height());
    for (const QSize& size : diagramSizes)
        printf(" %dx%d", size.width(), size.height());
    printf("\n");
    EXPECT_NE(std::find(diagramSizes.begin(), diagramSizes.end(), image.size()), diagramSizes.end())
        << "the bitmap has a size the diagram never had";

    // The IO/NIO row and the lamp agree: IO, green.
    ASSERT_FALSE(results.empty()) << "no IO/NIO file";
    const auto resultLines = Lines(results);
    for (const auto& l : resultLines)
        printf("  io/nio: %s\n", l.c_str());
    ASSERT_FALSE(resultLines.empty());
    EXPECT_NE(resultLines.back().find("IO"), std::string::npos);
    EXPECT_EQ(resultLines.back().find("NIO"), std::string::npos);
    EXPECT_GT(qGreen(lamp), qRed(lamp) + 50) << std::hex << lamp << " state " << ionio;
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// The sensor lost in the middle of a measurement: the measurement ends, the rows so far are
// stored, one message tells it, the program goes on and finds the sensor again once it is back.
TEST(MainRoad, TheSensorLostInAMeasurementEndsItAndIsFoundAgain)
{
    const std::string link = "/tmp/tormeda-e2e-link-" + std::to_string(getpid());
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link", link});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int points = 0;
    size_t messagesAtEnd = 0;
    bool foundAgain = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            Wait(2000);
            EXPECT_EQ(machine.sim.Command("disconnect"), "ok disconnect");
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000))
                << "still measuring without the sensor";
            points = frame.DiagramView()->GetPointCount();
            PumpUntil([&] { return frame.m_bStorageDone && !FilesIn(folder, ".csv").empty(); }, 10000);
            Wait(2000);
            messagesAtEnd = machine.prompt.Records().size();
            EXPECT_TRUE(frame.IsWindowVisible());

            const std::string again = machine.sim.FirstLine(100); // nothing more is said before reconnect
            EXPECT_TRUE(again.empty()) << again;
            const std::string tty = machine.sim.Command("reconnect");
            EXPECT_FALSE(tty.empty());
            EXPECT_EQ(machine.sim.FirstLine(5000), "ok reconnect");
            foundAgain = PumpUntil([&] { return Connected(frame) && frame.m_bSensorInitialised; }, 30000);
            printf("lost sensor: %d points when it went, %zu message(s), found again on %s: %s\n", points,
                   messagesAtEnd, tty.c_str(), foundAgain ? "yes" : "no");
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(foundAgain);
    EXPECT_GT(points, 5000);
    const auto csv = FilesIn(folder, ".csv");
    long long rows = -1;
    for (const std::string& f : csv)
    {
        const auto lines = Lines(f);
        const auto head = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& x) { return x.rfind("#;", 0) == 0; });
        if (head != lines.end())
            rows = std::find_if(head + 1, lines.end(), [](const std::string& x) { return x.empty(); }) -
                   (head + 1);
    }
    printf("lost sensor: the file holds %lld rows, the diagram had %d points\n", rows, points);
    // A measurement that broke off leaves out its last point, which may be cut.
    EXPECT_GE(rows, points - 1);
    EXPECT_LE(rows, points);
    EXPECT_EQ(messagesAtEnd, 1u);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
    unlink(link.c_str());
}

// The storage folder turns unwritable before the end write (a file-size limit stands in for a
// full disk, since the tests run as root): one message at once, and Save Measvalue into another
// folder afterwards stores every row.
TEST(MainRoad, AFailedEndWriteIsToldOnceAndSaveMeasvalueStoresEveryRow)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const std::string other = machine.dir.File("elsewhere");
    std::filesystem::create_directories(other);
    const std::string saved = other + "/saved.csv";
    struct rlimit unlimited = {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    int points = 0;
    size_t messagesAtEnd = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 3, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            // No file may grow beyond 64 KiB from here on: the rows of 3 s do not fit.
            struct rlimit limit = unlimited;
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
            points = frame.DiagramView()->GetPointCount();
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 3000);
            Wait(1500);
            messagesAtEnd = machine.prompt.Records().size();
            setrlimit(RLIMIT_FSIZE, &unlimited);
            PumpUntil([&] { return frame.m_bStorageDone; }, 5000);
            Wait(500);
            EXPECT_EQ(frame.m_iLastStatusId, 5270) << "the status bar still tells of the measurement";

            machine.prompt.QueuePath(CString(saved.c_str()));
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
            EXPECT_TRUE(PumpUntil(
                [&] { return frame.m_bStorageDone && ValueRows(Lines(saved)) >= points - 1; }, 15000));
            Wait(500);
        });
    setrlimit(RLIMIT_FSIZE, &unlimited);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(code, 0);
    size_t messages = 0;
    for (const auto& r : machine.prompt.Records())
    {
        printf("  %s: %s\n", r.kind == CRecordingPromptService::Record::Message ? "message" : "chooser",
               r.text.GetString());
        messages += r.kind == CRecordingPromptService::Record::Message ? 1 : 0;
    }
    EXPECT_EQ(messagesAtEnd, 1u);
    EXPECT_EQ(messages, 1u) << "Save Measvalue told of a failure";
    long long failedRows = -1;
    for (const std::string& f : FilesIn(folder, ".csv"))
        failedRows = std::max(failedRows, ValueRows(Lines(f)));
    const long long savedRows = ValueRows(Lines(saved));
    printf(
        "unwritable folder: the diagram had %d points, the cut file %lld rows, Save Measvalue stored %lld\n",
        points, failedRows, savedRows);
    EXPECT_EQ(points, 15001);
    EXPECT_EQ(savedRows, points);
    EXPECT_LT(failedRows, savedRows);
}

// A diagram limited to 1 MB by the settings: the measurement set to 20 s ends when its points
// would pass it, with the store-full message, and the file holds every point recorded, each row
// one of the records the sensor sent.
TEST(MainRoad, AFullDiagramMemoryEndsTheMeasurementAndStoresEveryRow)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int points = 0;
    int curves = 0;
    double took = 0.0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.SettingsStore().WriteInt("Settings", "DiagramMemoryLimitMB", 1);
            SetUpMeasurement(frame, folder, 20, false, true);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            const auto started = std::chrono::steady_clock::now();
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 30000));
            took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_NE(diagram, nullptr);
            points = diagram->GetPointCount();
            for (int i = 1; i < 4; ++i)
                curves += diagram->m_bChannelOn[i] ? 1 : 0;
            EXPECT_TRUE(
                PumpUntil([&] { return frame.m_bStorageDone && !FilesIn(folder, ".csv").empty(); }, 20000));
            Wait(1000);
            SimRecords(machine.sim); // flushes the sensor's record log
        });
    EXPECT_EQ(code, 0);
    ASSERT_GT(curves, 0);
    printf("memory limit: the measurement ended after %.1f s with %d points on %d curves\n", took, points,
           curves);
    EXPECT_LT(took, 15.0) << "the measurement ran its whole duration";
    EXPECT_EQ(points, static_cast<int>((1u << 20) / (curves * sizeof(TDataPoint))));
    std::vector<std::string> told;
    for (const auto& r : machine.prompt.Records())
        told.push_back(r.text.str());
    EXPECT_EQ(told, std::vector<std::string>{LangText(5396, 1000).str()});

    std::string values;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) >= 0)
            values = f;
    ASSERT_FALSE(values.empty());
    const auto lines = Lines(values);
    size_t firstRow = 0;
    while (firstRow < lines.size() && lines[firstRow].rfind("#;", 0) != 0)
        ++firstRow;
    ++firstRow;
    size_t endRow = firstRow;
    while (endRow < lines.size() && !lines[endRow].empty())
        ++endRow;
    EXPECT_EQ(static_cast<long long>(endRow - firstRow), points);
    EXPECT_GE(RowsInTheSensorsRecords(lines, firstRow, endRow, recordLog), 0);
}

// The program of the kill road, in a process of its own (this test binary started again): it
// measures into the folder it is given and tells its diagram's point count until it is killed.
TEST(MainRoadChild, MeasuresUntilKilled)
{
    const char* folder = getenv("TORMEDA_E2E_KILL_FOLDER");
    if (!folder)
    {
        GTEST_SKIP() << "run by the kill road only";
    }
    GuiFixture::App();
    InstallPreTranslateFilter();
    CRecordingPromptService prompt;
    RunProgram(prompt,
               [&](CMainFrame& frame)
               {
                   ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                   SetUpMeasurement(frame, folder, 30, false);
                   if (::testing::Test::HasFatalFailure())
                   {
                       return;
                   }
                   PressStart(frame);
                   // The window held as a busy desktop holds it: the values come in a burst after.
                   if (const char* hold = getenv("TORMEDA_E2E_KILL_HOLD_MS"))
                       std::this_thread::sleep_for(std::chrono::milliseconds(atoi(hold)));
                   for (int i = 0; i < 400 && Measuring(frame); ++i)
                   {
                       Wait(100);
                       printf("points %d\n", frame.DiagramView()->GetPointCount());
                       fflush(stdout);
                   }
               });
}

namespace
{
// The program killed (SIGKILL) in the middle of a measurement: the recovery file beside the
// measured-value file holds every row up to its last flush, whole and in order.
void KillInAMeasurement(int holdMs)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=MainRoadChild.MeasuresUntilKilled";
    char* argv[] = {self.data(), filter.data(), nullptr};
    setenv("TORMEDA_E2E_KILL_FOLDER", folder.c_str(), 1);
    if (holdMs > 0)
        setenv("TORMEDA_E2E_KILL_HOLD_MS", std::to_string(holdMs).c_str(), 1);
    // The child's own offscreen screen: the one this process started with may belong to a
    // machine of an earlier road whose folders are gone.
    const std::string platform = getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "";
    const std::string screens = machine.dir.File("child-screens.json");
    if (FILE* f = fopen(screens.c_str(), "w"))
    {
        fputs("{\"screens\": [{\"name\": \"main\", \"x\": 0, \"y\": 0, \"width\": 1600, "
              "\"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
              f);
        fclose(f);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    unsetenv("TORMEDA_E2E_KILL_FOLDER");
    unsetenv("TORMEDA_E2E_KILL_HOLD_MS");
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ASSERT_EQ(spawned, 0);

    // Reads the child's lines until it has measured for about 2.5 s, and until it held 5000 points
    // 2 s earlier. A window that fell behind takes the values the sensor sent meanwhile in a burst,
    // so the points alone do not tell how long the recovery file had for them. A line is timed as
    // it is read, at or after the child wrote it.
    using Clock = std::chrono::steady_clock;
    constexpr auto kFlushed = std::chrono::seconds(2); // its once-a-second flush, and a late tick
    std::vector<std::pair<Clock::time_point, int>> told;
    auto pointsBefore = [&](Clock::time_point at)
    {
        int before = 0;
        for (const auto& [when, count] : told)
            if (when <= at)
                before = count;
        return before;
    };
    int points = 0;
    std::string line;
    const auto end = Clock::now() + std::chrono::seconds(40);
    while ((points < 12500 || pointsBefore(Clock::now() - kFlushed) < 5000) && Clock::now() < end)
    {
        pollfd p = {out[0], POLLIN, 0};
        char ch = 0;
        if (poll(&p, 1, 1000) <= 0)
            continue;
        if (read(out[0], &ch, 1) != 1)
            break;
        if (ch != '\n')
        {
            line += ch;
            continue;
        }
        if (sscanf(line.c_str(), "points %d", &points) == 1)
            told.emplace_back(Clock::now(), points);
        line.clear();
    }
    std::string partial;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().string().ends_with(".csv.partial"))
            partial = e.path().string();
    const long long before = partial.empty() ? -1 : ValueRows(Lines(partial));
    const int flushed = pointsBefore(Clock::now() - kFlushed);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before the kill";
    ASSERT_GE(points, 12500) << "the child did not measure";
    ASSERT_GE(flushed, 5000) << "the child did not measure long enough to weigh its recovery file";
    ASSERT_FALSE(partial.empty()) << "no recovery file in " << folder;

    const auto lines = Lines(partial);
    const long long rows = ValueRows(lines);
    printf("killed: %d points measured (%d of them 2 s before), the recovery file held %lld rows just "
           "before the kill and %lld after\n",
           points, flushed, before, rows);
    EXPECT_GE(rows, before);
    // Flushed once a second: every point the window held 2 s before the kill is a row.
    EXPECT_GE(rows, flushed);
    EXPECT_LE(rows, points + 5000);
    // Whole rows in order, numbered from 0.
    const auto head =
        std::find_if(lines.begin(), lines.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; });
    ASSERT_NE(head, lines.end());
    long long expected = 0;
    for (auto it = head + 1; it != lines.end() && !it->empty(); ++it, ++expected)
    {
        long long number = -1;
        const int fields = sscanf(it->c_str(), "%lld;", &number);
        const size_t separators = static_cast<size_t>(std::count(it->begin(), it->end(), ';'));
        if (fields != 1 || number != expected || separators != 3)
        {
            ADD_FAILURE() << "row " << expected << " reads '" << *it << "'";
            break;
        }
    }
}
} // namespace

TEST(MainRoad, KilledInAMeasurementTheRecoveryFileKeepsTheRows)
{
    for (const int holdMs : {0, 2500})
    {
        SCOPED_TRACE(holdMs == 0 ? "measuring" : "the window held 2.5 s after Start");
        KillInAMeasurement(holdMs);
    }
}

// Pictures of the main window during and after a short measurement and after a TARE then, for
// scripts/screenshot.sh: runs only when TORMEDA_SCREENSHOT_DIR names the folder for them;
// TORMEDA_SCREENSHOT_LANG (de, en, fr) picks the language.
TEST(MainRoadShot, MainWindowDuringAndAfterAMeasurement)
{
    const char* shots = getenv("TORMEDA_SCREENSHOT_DIR");
    if (!shots)
    {
        GTEST_SKIP() << "pictures only for scripts/screenshot.sh";
    }
    const std::string lang = getenv("TORMEDA_SCREENSHOT_LANG") ? getenv("TORMEDA_SCREENSHOT_LANG") : "en";
    // TORMEDA_SCREENSHOT_LOAD (counts) puts the shaft under a steady load: rows of one sign.
    std::vector<std::string> simArgs = {"--baud", "921600", "--calib", "2", "--mode", "angle"};
    const char* load = getenv("TORMEDA_SCREENSHOT_LOAD");
    if (load)
        simArgs.insert(simArgs.end(), {"--torque-offset", load});
    CUserMachine machine(simArgs);
    ASSERT_FALSE(machine.tty.empty());
    const std::map<std::string, std::string> locales = {
        {"de", "de_DE.UTF-8"}, {"en", "en_US.UTF-8"}, {"fr", "fr_FR.UTF-8"}};
    setenv("LANG", locales.count(lang) ? locales.at(lang).c_str() : "en_US.UTF-8", 1);
    const std::string folder = machine.dir.File("measurements");
    std::vector<std::string> written;
    auto shoot = [&](CMainFrame& frame, const char* when)
    {
        const std::string path = std::string(shots) + "/main-window-" + lang + "-" + when + ".png";
        if (frame.MainWindow()->grab().save(QString::fromStdString(path), "PNG"))
            written.push_back(path);
    };
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.MainWindow()->move(0, 0);
            frame.MainWindow()->resize(1400, 1000);
            SetUpMeasurement(frame, folder, 6, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            // The picture shows a rate the user can pick: the fastest of the list.
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbRate, 1));
            adjust->OnCbnSelchangeRate();
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, 1u);
            PressStart(frame);
            Wait(3000);
            shoot(frame, "during");
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 15000));
            PumpUntil([&] { return frame.m_bStorageDone; }, 10000);
            Wait(1500);
            shoot(frame, "after");
            // The settings' own averaging: a TARE after the end tares the last row.
            auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
            ASSERT_NE(torque, nullptr);
            Click(torque->m_btnTare);
            Wait(500);
            shoot(frame, "after-tare");
            const std::string path = std::string(shots) + "/torque-after-tare-" + lang + ".png";
            if (torque->CWnd::Host() &&
                torque->CWnd::Host()->grab().save(QString::fromStdString(path), "PNG"))
                written.push_back(path);
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(written.size(), 4u);
    for (const std::string& path : written)
        printf("wrote %s\n", path.c_str());
}

// Every page and the dialogs a user opens from the menu and the pages, in the language of
// TORMEDA_SCREENSHOT_LANG, at 1400 x 1000; with TORMEDA_SCREENSHOT_SMALL the main window filling
// a 1024 x 768 screen instead.
TEST(MainRoadShot, EveryPageAndDialog)
{
    const char* shots = getenv("TORMEDA_SCREENSHOT_DIR");
    if (!shots)
    {
        GTEST_SKIP() << "pictures only for scripts/screenshot.sh";
    }
    const std::string lang = getenv("TORMEDA_SCREENSHOT_LANG") ? getenv("TORMEDA_SCREENSHOT_LANG") : "en";
    const bool small = getenv("TORMEDA_SCREENSHOT_SMALL") != nullptr;
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::map<std::string, std::string> locales = {
        {"de", "de_DE.UTF-8"}, {"en", "en_US.UTF-8"}, {"fr", "fr_FR.UTF-8"}};
    setenv("LANG", locales.count(lang) ? locales.at(lang).c_str() : "en_US.UTF-8", 1);
    std::vector<std::string> written;
    auto save = [&](QWidget* w, const std::string& name)
    {
        const std::string path = std::string(shots) + "/" + name + "-" + lang + ".png";
        if (w && w->grab().save(QString::fromStdString(path), "PNG"))
            written.push_back(path);
    };
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            // The language of the picture, whatever the system's.
            frame.SwitchLanguage(lang == "de" ? 0 : lang == "fr" ? 2000 : 1000);
            if (small)
            {
                // Without a window manager to maximise it: the whole of the screen's work area.
                frame.MainWindow()->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
                Wait(1500);
                save(frame.MainWindow()->window(), "main-window-1024x768");
                return;
            }
            frame.MainWindow()->move(0, 0);
            frame.MainWindow()->resize(1400, 1000);
            const struct
            {
                UINT command;
                const char* name;
            } pages[] = {{10006, "page-sensor-connection"}, {10007, "page-sensor-information"},
                         {10008, "page-measure-adjust"},    {10009, "page-documentation"},
                         {10010, "page-sensor-adjustment"}, {10012, "page-diagnostic"},
                         {10011, "page-measure-diagram"}};
            for (const auto& page : pages)
            {
                frame.SendMessage(WM_COMMAND, MAKEWPARAM(page.command, 0), 0);
                Wait(800);
                save(frame.MainWindow()->window(), page.name);
            }
            // The angle ticked: the sensor switches its kind, and a sensor above revision 1 offers
            // the endless angle beside it.
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(300);
            if (auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                adjust && adjust->m_chkAngle.GetCheck() != BST_CHECKED)
            {
                Click(adjust->m_chkAngle);
                PumpUntil([&] { return !Connected(frame); }, 2000);
                PumpUntil([&] { return Connected(frame); }, 10000);
                Wait(800);
                save(frame.MainWindow()->window(), "page-measure-adjust-angle");
            }
            // The documentation page with texts as long as the settings file and a parameter set
            // hold them (255 characters), past what its edits take from the user.
            if (CDlgDocumentation* docu = DocumentationPage(frame))
            {
                auto chars = [](const char* pattern, int count)
                {
                    QString t;
                    while (t.size() < count)
                        t += QString::fromUtf8(pattern);
                    t.truncate(count);
                    CString text = CString::FromQString(t);
                    text.Replace("|", "\r\n");
                    return text;
                };
                frame.SendMessage(WM_COMMAND, MAKEWPARAM(10009, 0), 0);
                docu->m_edtHeadline.SetWindowText(chars("Pr\xC3\xBC"
                                                        "fstand 3, Drehmoment bis 500 N\xC2\xB7m; ",
                                                        255));
                docu->OnChangeHeadline();
                docu->m_edtAddress.SetWindowText(chars("Werk S\xC3\xBC"
                                                       "d, Halle 7, Tor 5|",
                                                       240));
                docu->OnChangeAddress();
                docu->m_edtComment.SetWindowText(
                    chars("Lauf nach dem Tausch der Kupplung, Drehzahl bis 3000 1/min. ", 255));
                docu->OnChangeComment();
                Wait(800);
                save(frame.MainWindow()->window(), "page-documentation-long-texts");
            }
            // Each dialog is pictured as it opens, then cancelled.
            std::string dialogName;
            CDialog::SetModalStartHook(
                [&](CDialog& d)
                {
                    Wait(500);
                    save(d.Host(), dialogName);
                    d.EndDialog(IDCANCEL);
                });
            const struct
            {
                UINT command;
                const char* name;
            } dialogs[] = {{10026, "dialog-info"}, {10027, "dialog-advice"}};
            for (const auto& dialog : dialogs)
            {
                dialogName = dialog.name;
                frame.SendMessage(WM_COMMAND, MAKEWPARAM(dialog.command, 0), 0);
                Wait(300);
            }
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(10008, 0), 0);
            Wait(500);
            if (CWnd* adjust = frame.m_sPointer.pDlgMeasureAdjust)
            {
                dialogName = "dialog-parameter-sets";
                adjust->SendMessage(WM_COMMAND, MAKEWPARAM(1367, BN_CLICKED), 0);
                Wait(300);
            }
            CDialog::SetModalStartHook(nullptr);
            // Qt's own boxes, whose buttons and labels follow the language: the close-anyway
            // question and the Save chooser as the program's prompt service shows them, each
            // pictured with the window manager's frame where there is one, then cancelled.
            CQtPromptService qtPrompt(frame.MainWindow()->window());
            auto shootModal = [&](const std::string& name)
            {
                auto* poll = new QTimer;
                QObject::connect(poll, &QTimer::timeout,
                                 [&, poll, name]
                                 {
                                     auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                                     if (!dialog)
                                         return;
                                     poll->stop();
                                     poll->deleteLater();
                                     QTimer::singleShot(
                                         800, dialog,
                                         [&, dialog, name]
                                         {
                                             const QRect r = dialog->windowHandle()->frameGeometry();
                                             const std::string path =
                                                 std::string(shots) + "/" + name + "-" + lang + ".png";
                                             if (QGuiApplication::primaryScreen()
                                                     ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                                                     .save(QString::fromStdString(path), "PNG"))
                                                 written.push_back(path);
                                             dialog->reject();
                                         });
                                 });
                poll->start(20);
            };
            const int offset = lang == "de" ? 0 : lang == "fr" ? 2000 : 1000;
            shootModal("question-close-anyway");
            qtPrompt.MessageBox(LangText(5393, offset), RawText(57344),
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
            // The ends that lost values and a refused parameter set, as the frame shows them.
            const struct
            {
                int id;
                UINT flags;
                const char* name;
            } boxes[] = {{5600, MB_OK, "message-receive-lost"},
                         {5610, MB_OK | MB_ICONWARNING, "message-line-gap"},
                         {5611, MB_OK, "message-sensor-silent"},
                         {5650, MB_OK | MB_ICONEXCLAMATION, "message-rate-refused"}};
            for (const auto& box : boxes)
            {
                CString text = LangText(box.id, offset);
                text.Replace("%s", "250000");
                shootModal(box.name);
                qtPrompt.MessageBox(text, RawText(57344), box.flags);
            }
            // A settings file with a set's name mended at the start, and a set refused for its comment.
            CSettingsDamage damage;
            damage.path = "/home/anna/.config/Varnholt/TORMEDA.conf";
            damage.keptAs = damage.path + ".damaged";
            damage.mended.push_back({"ParameterSets", "06. G\xEF\xBF\xBDut2"});
            shootModal("message-settings-mended");
            qtPrompt.MessageBox(CMainFrame::SettingsDamageText(damage, 2, offset), RawText(57344),
                                MB_OK | MB_ICONWARNING);
            shootModal("message-set-too-long");
            qtPrompt.MessageBox(CString::Formatted(LangText(5651, offset).GetString(),
                                                   LangText(5216, offset).GetString(), 255),
                                RawText(57344), MB_OK | MB_ICONEXCLAMATION);
            // A settings folder that cannot be written, a set's name the export file changes, and
            // the way to the page that deletes the user's adjustment.
            shootModal("message-settings-not-saved");
            qtPrompt.MessageBox(CString::Formatted(LangText(5637, offset).GetString(),
                                                   "/home/anna/.config/Varnholt/TORMEDA.conf",
                                                   SystemErrorText(EACCES, offset).GetString()),
                                "TORMEDA", MB_OK | MB_ICONWARNING);
            shootModal("message-export-renames");
            qtPrompt.MessageBox(LangText(5654, offset) +
                                    "\n\n'06. Read\xEF\xBF\xBDOnly'  ->  '06. Read?Only'",
                                RawText(57344), MB_OK | MB_ICONINFORMATION);
            shootModal("message-adjustment-way");
            qtPrompt.MessageBox(LangText(5262, offset), RawText(57344), MB_OK);
            shootModal("chooser-save");
            CFileChoice choice;
            choice.initialDir = CString(machine.dir.Path().c_str());
            choice.fileName = "Measvalue.csv";
            choice.filter = "(*.csv)|*.csv|";
            qtPrompt.ChooseSaveFile(choice);
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(10011, 0), 0);
            Wait(500);
        });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(written.empty());
    for (const std::string& path : written)
        printf("wrote %s\n", path.c_str());
}

namespace
{
// Whether the whole window, title bar and borders included, lies inside the screen's work area;
// the screen is pictured into TORMEDA_FRAME_FIT_DIR as frame-fit-<size>[-panel]-<name>.png.
void ExpectTheFrameInsideTheWorkArea(CMainFrame& frame, const std::string& name)
{
    QWidget* window = frame.MainWindow()->window();
    // The window manager's frame comes after the window is shown; give a late re-fit its time.
    // The frame is asked of the window system, not of the widget's copy.
    ASSERT_TRUE(PumpUntil([&] { return frame.GetFrameMargins() != CRect(); }, 5000))
        << "no window manager frames the window";
    Wait(1500);
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    const std::string size = std::to_string(screenRect.width()) + "x" + std::to_string(screenRect.height());
    const QRect area = window->screen()->availableGeometry();
    const QRect outer = window->windowHandle()->frameGeometry();
    printf("%s %s: work area %d,%d %dx%d, frame %d,%d %dx%d, client %d,%d %dx%d, least %dx%d\n", size.c_str(),
           name.c_str(), area.x(), area.y(), area.width(), area.height(), outer.x(), outer.y(), outer.width(),
           outer.height(), window->geometry().x(), window->geometry().y(), window->width(), window->height(),
           window->minimumWidth(), window->minimumHeight());
    EXPECT_TRUE(area.contains(outer)) << name;
    // Every entry of the navigation tree is whole beside its vertical scroll bar.
    const auto* tree = qobject_cast<QTreeView*>(frame.m_wndTree.Host());
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible())
        << "the tree scrolls sideways, " << tree->viewport()->width() << " px wide";
    const std::string panel = area.height() < screenRect.height() ? "-panel" : "";
    const char* lang = getenv("LANG");
    const std::string path = std::string(getenv("TORMEDA_FRAME_FIT_DIR")) + "/frame-fit-" + size + panel +
                             "-" + std::string(lang ? lang : "C").substr(0, 2) + "-" + name + ".png";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path), "PNG"));
    printf("wrote %s\n", path.c_str());
}
} // namespace

// The whole window, title bar and borders included, inside the screen's work area at a first
// start and at the start after Reset Views. Needs a window manager that draws frames:
// scripts/frame-fit.sh runs it under openbox with TORMEDA_FRAME_FIT_DIR naming the folder for
// the pictures of the screen.
TEST(MainRoadFrame, TheWholeWindowFitsTheWorkAreaAtAFirstStartAndAfterResetViews)
{
    if (!getenv("TORMEDA_FRAME_FIT_DIR"))
    {
        GTEST_SKIP() << "only under a window manager, for scripts/frame-fit.sh";
    }
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    // The system's language, which a first start takes.
    if (const char* lang = getenv("TORMEDA_FRAME_FIT_LANG"))
        setenv("LANG", lang, 1);
    CRestartHandshake restart(CString(machine.dir.File("restart.lock").c_str()), CString("/bin/true"));
    for (const char* start : {"first-start", "after-reset-views"})
    {
        SCOPED_TRACE(start);
        bool reset = false;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                ExpectTheFrameInsideTheWorkArea(frame, start);
                if (std::string(start) == "first-start")
                {
                    const_cast<CFrameServices&>(frame.Services()).pRestart = &restart;
                    machine.prompt.QueueAnswer(IDOK);
                    frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_RESET, 0));
                    reset = restart.IsHoldingLock();
                }
            });
        EXPECT_EQ(code, 0);
        if (std::string(start) == "first-start")
        {
            ASSERT_TRUE(reset) << "Reset Views did not end the program for a new instance";
            restart.ReleaseRestartMutex();
        }
    }
}

// The measurement page shows every display and the diagram, whose bars together ask for more
// height than a small screen has; the window was closed there. Each following start restores
// the stored window and its bars, and the whole window still lies inside the work area.
TEST(MainRoadFrame, TheWholeWindowFitsTheWorkAreaAtEveryStartAfterTheMeasurementPage)
{
    if (!getenv("TORMEDA_FRAME_FIT_DIR"))
    {
        GTEST_SKIP() << "only under a window manager, for scripts/frame-fit.sh";
    }
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    // The system's language, which a first start takes.
    if (const char* lang = getenv("TORMEDA_FRAME_FIT_LANG"))
        setenv("LANG", lang, 1);
    for (const char* start : {"first-start-measure-page", "second-start", "third-start"})
    {
        SCOPED_TRACE(start);
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame) && frame.m_bLayoutRestored; }, 30000));
                if (std::string(start) == "first-start-measure-page")
                {
                    frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                    Wait(300);
                    const int* state = frame.m_pTreeCtrlStruct->CheckState;
                    for (int i = 0; i < 4; ++i)
                        if (state[i] == 0)
                            frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_TORQUE + i, 0));
                    if (state[5] == 0)
                        frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_DIAGRAM, 0));
                    for (int i : {0, 1, 2, 3, 5})
                        EXPECT_NE(state[i], 0) << "bar " << i;
                }
                EXPECT_EQ(frame.GetCurrentPageId(), static_cast<int>(IDD_DLG_MEASURE_DIAGRAM));
                ExpectTheFrameInsideTheWorkArea(frame, start);
            });
        EXPECT_EQ(code, 0);
        printf("%s stored: X=%d Y=%d CX=%d CY=%d\n", start,
               machine.IntSetting("AllViewState\\Configs\\WindowPos", "X"),
               machine.IntSetting("AllViewState\\Configs\\WindowPos", "Y"),
               machine.IntSetting("AllViewState\\Configs\\WindowPos", "CX"),
               machine.IntSetting("AllViewState\\Configs\\WindowPos", "CY"));
    }
}
