// The end of a measurement on the whole program against the simulated sensor: what one end
// leaves behind for the next measurement, and a close that comes while the end still runs.
#include "HeldReceiveSink.h"
#include "MainRoadDriver.h"
#include "platform/CStringTable.h"

#include <QGuiApplication>
#include <QWindow>
#include <sys/stat.h>

using namespace e2e;

namespace
{
// The value files of the folder in the order they were written (their index grows).
std::vector<std::string> ValueFiles(const std::string& folder)
{
    std::vector<std::string> values;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) >= 0)
            values.push_back(f);
    return values;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The line feeds of the file that do not end a CR LF line.
int BareLineFeeds(const std::string& path)
{
    const std::string text = Bytes(path);
    int bare = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++bare;
    return bare;
}

// Windows on the screen besides the main window: a diagram floated for its picture must not be one.
int OtherWindowsOnScreen(CMainFrame& frame)
{
    int n = 0;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        n += w != frame.MainWindow()->windowHandle() && w->isVisible() ? 1 : 0;
    return n;
}

// The IO/NIO rows of the files in folder: each row's cells after its date and time.
std::vector<std::string> IoNioCells(const std::string& folder)
{
    std::vector<std::string> rows;
    for (const std::string& f : FilesIn(folder, ".csv"))
    {
        const std::vector<std::string> lines = Lines(f);
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind("(Stop - Event)", 0) == 0)
                for (size_t r = i + 1; r < lines.size() && !lines[r].empty(); ++r)
                    if (std::isdigit(static_cast<unsigned char>(lines[r][0])))
                    {
                        std::string cells = lines[r].substr(lines[r].find(';', lines[r].find(';') + 1) + 1);
                        while (!cells.empty() && (cells.back() == '\n' || cells.back() == '\r'))
                            cells.pop_back();
                        rows.push_back(cells);
                    }
    }
    return rows;
}

} // namespace

// A measurement that the end timer had to stop (the sensor fell silent) stores the rows it took;
// the next measurement, stopped after 1000 values, stores all 1000.
TEST(EndRoad, AfterAnEndBySilenceTheNextMeasurementKeepsEveryRow)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    size_t messagesAfterSilence = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30, false);
            if (::testing::Test::HasFatalFailure())
                return;
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            Wait(1000);
            EXPECT_EQ(machine.sim.Command("silent on"), "ok silent on");
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
            ASSERT_TRUE(
                PumpUntil([&] { return frame.m_bStorageDone && ValueFiles(folder).size() == 1; }, 10000));
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 3000);
            Wait(500);
            messagesAfterSilence = machine.prompt.Records().size();
            EXPECT_EQ(machine.sim.Command("silent off"), "ok silent off");
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));

            SetCountStop(frame, "1000");
            if (::testing::Test::HasFatalFailure())
                return;
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
            EXPECT_TRUE(
                PumpUntil([&] { return frame.m_bStorageDone && ValueFiles(folder).size() == 2; }, 10000));
            Wait(500);
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(messagesAfterSilence, 1u) << "the end by silence is told once";
    const auto values = ValueFiles(folder);
    ASSERT_EQ(values.size(), 2u);
    const long long cut = ValueRows(Lines(values[0]));
    const long long counted = ValueRows(Lines(values[1]));
    printf("end by silence: %lld rows; the next measurement, stopped after 1000 values: %lld rows\n", cut,
           counted);
    EXPECT_GT(cut, 1000);
    EXPECT_EQ(counted, 1000);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
}

// On a busy machine the receive thread may not run for longer than the stream watch while the
// sensor goes on sending: a 200/s measurement of 600 values then still takes and stores every one
// of them, and nothing tells of a protocol error.
TEST(EndRoad, AStreamHeldBackBeforeTheReceiveThreadKeepsEveryRow)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int holds = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbRate, 6)); // 200/s
            adjust->OnCbnSelchangeRate();
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, 6u);
            SetCountStop(frame, "600");
            if (::testing::Test::HasFatalFailure())
                return;
            CHeldReceiveSink receive(*frame.m_pPortMan);
            receive.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            // Held early in the run: a sanitizer's build on busy cores may come back from the
            // press late, and a fixed wait then held nothing but the end.
            PumpUntil([&] { return frame.DiagramView()->GetPointCount() >= 50 || !Measuring(frame); }, 10000);
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended before the receive thread was held";
            receive.HoldNext(600);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
            holds = receive.Holds();
            EXPECT_TRUE(PumpUntil([&] { return frame.m_bStorageDone; }, 10000));
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 1000);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(holds, 1);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    const auto values = ValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const std::vector<std::string> lines = Lines(values[0]);
    const long long rows = ValueRows(lines);
    printf("%s: %lld rows\n", values[0].c_str(), rows);
    EXPECT_EQ(rows, 600);
    const size_t first = FirstValueRow(lines);
    EXPECT_GE(RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog), 0)
        << "the rows are not the records the sensor sent, one after the other";
}

// A level stop whose level the torque meets exactly (the sensor's torque moves in steps of 1000
// counts, so it takes 0 N·m as it passes it): the measurement ends by itself with the value it fired
// on as its last row, and the records the sensor sent until it stopped are no rows, held or not.
TEST(EndRoad, ALevelStopMetExactlyEndsTheRowsAtItsValue)
{
    struct Case
    {
        const char* name;
        DWORD direction; // 0 rising, 1 falling
    } cases[] = {{"rising", 0}, {"falling", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempDir logDir;
        const std::string recordLog = logDir.File("records.txt");
        CUserMachine machine(
            {"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
        ASSERT_FALSE(machine.tty.empty());
        ASSERT_EQ(machine.sim.Command("torque-step 1000"), "ok torque-step 1000");
        const std::string folder = machine.dir.File("measurements");
        bool startEnabled = false;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                SetUpMeasurement(frame, folder, 30, false, true);
                if (::testing::Test::HasFatalFailure())
                    return;
                auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                ASSERT_NE(adjust, nullptr);
                ASSERT_TRUE(Pick(adjust->m_cbRate, 1)); // 2500/s
                adjust->OnCbnSelchangeRate();
                ASSERT_TRUE(Pick(adjust->m_cbStopSource, 1)); // torque level
                adjust->OnCbnSelchangeStopSource();
                ASSERT_TRUE(Pick(adjust->m_cbStopDirection, c.direction));
                adjust->OnCbnSelchangeStopDirection();
                Type(adjust->m_edStopLevel, "0");
                ASSERT_EQ(adjust->m_psMeasureAdjust->iStopSource, 1u);
                ASSERT_EQ(adjust->m_psMeasureAdjust->iStopDirection, c.direction);
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                // The slow swing passes 0 N·m each way within its 6 s.
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 15000))
                    << "the level stop did not end it";
                ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone; }, 10000));
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                startEnabled = PumpUntil([&] { return page->m_btnStart.IsWindowEnabled(); }, 3000);
                SimRecords(machine.sim); // flushes the record log
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(startEnabled) << "the page is not ready for the next measurement";
        for (const auto& r : machine.prompt.Records())
            ADD_FAILURE() << "unexpected message: " << r.text.GetString();
        const auto values = ValueFiles(folder);
        ASSERT_EQ(values.size(), 1u);
        const std::vector<std::string> lines = Lines(values[0]);
        const long long rows = ValueRows(lines);
        ASSERT_GT(rows, 1);
        const size_t first = FirstValueRow(lines);
        const size_t end = first + static_cast<size_t>(rows);
        printf("%s: %lld rows, the last two '%s', '%s'\n", values[0].c_str(), rows, lines[end - 2].c_str(),
               lines[end - 1].c_str());
        // The torque moves in steps, so a short run (a Start just before the level) recurs where the
        // torque jitters about a step: the angle, never reset here, tells which is the run.
        const long long firstRecord = RowsInTheSensorsRecords(lines, first, end, recordLog, false, true);
        ASSERT_GE(firstRecord, 0) << "the rows are not the records the sensor sent, one after the other";
        const std::vector<CSentRecord> sent = SentRecords(recordLog);
        const size_t last = static_cast<size_t>(firstRecord + rows - 1);
        ASSERT_LT(last, sent.size());
        EXPECT_EQ(sent[last].torque, 0) << "the last row is not the value the stop fired on";
        EXPECT_TRUE(c.direction == 0 ? sent[last - 1].torque < 0 : sent[last - 1].torque > 0)
            << "the row before the last has passed the level already";
    }
}

// With the angle set to zero at the end, a close that comes while the program waits for the
// sensor's answer to that reset closes the program once the answer is in: the window may not
// stay open for good, whatever closes follow.
TEST(EndRoad, ACloseWhileTheAngleIsResetAtTheEndClosesTheProgram)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool sawReset = false;
    bool stuck = false;
    QTimer rescue;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 2, false);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            if (page->m_chkAngleZeroAtStop.GetCheck() != BST_CHECKED)
                Click(page->m_chkAngleZeroAtStop);
            ASSERT_EQ(page->m_psMeasureDgrmStruct->bSetAngleZeroAtStop, 1);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
            // From here the sensor's acknowledgements come late, as over a slow adapter: the one
            // of the angle reset at the end among them.
            EXPECT_EQ(machine.sim.Command("split 6:1:400"), "ok split 6:1:400");
            sawReset = PumpUntil([&] { return frame.ZM_GetFlow() == ZM_SET_ANGLE_TO_ZERO_MSR_STOP; }, 10000);
            ASSERT_TRUE(sawReset) << "the end sent no angle reset";
            frame.PostMessage(WM_CLOSE);
            // Should the close be lost, the program would wait for good: after a while the test
            // clears the wait and closes it itself.
            QObject::connect(&rescue, &QTimer::timeout,
                             [&]
                             {
                                 auto* f = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
                                 if (!f)
                                     return;
                                 stuck = true;
                                 f->m_bCloseReady = 1;
                                 f->PostMessage(WM_CLOSE);
                             });
            rescue.start(15000);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sawReset);
    EXPECT_FALSE(stuck) << "the close was lost; the window stayed open";
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
}

// The storages into one file are tried out at every arming of the trigger: the arming leaves no
// line feed of its own in them. The measured values end every line with CR LF; the IO/NIO
// results close each measurement with the single line feed of their short end, and no more.
TEST(EndRoad, ArmingLeavesTheOneFileStoragesInCrLfLines)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 1)); // all into one file
            for (int run = 0; run < 2; ++run)
            {
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
                ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone; }, 10000));
                Wait(500);
            }
        });
    EXPECT_EQ(code, 0);
    const auto csv = FilesIn(folder, ".csv");
    EXPECT_EQ(csv.size(), 2u) << "one file of measured values, one of IO/NIO results";
    for (const std::string& f : csv)
    {
        const bool values = ValueRows(Lines(f)) >= 0;
        printf("%s: %zu bytes, %d bare line feeds\n", f.c_str(), Bytes(f).size(), BareLineFeeds(f));
        EXPECT_EQ(BareLineFeeds(f), values ? 0 : 2) << f;
    }
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// With only the diagram stored, the end of the measurement (here the angle reset at the end and
// the re-arming of an automatic repeat) waits until the diagram's bitmap is written: the axes
// and the angle are still those of the measurement while it is drawn, and the diagram is drawn
// for it off the screen, not in a window over the frame.
TEST(EndRoad, WithOnlyTheDiagramStoredTheEndWaitsForItsBitmap)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    size_t bitmapsAtTheEnd = 99;
    bool ended = false;
    int othersBefore = 0, othersMost = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, true);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 0));
            ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            if (page->m_chkAngleZeroAtStop.GetCheck() != BST_CHECKED)
                Click(page->m_chkAngleZeroAtStop);
            if (page->m_chkTriggerAutoRepeat.GetCheck() != BST_CHECKED)
                Click(page->m_chkTriggerAutoRepeat);
            ASSERT_EQ(page->m_psMeasureDgrmStruct->bSetAngleZeroAtStop, 1);
            ASSERT_EQ(page->m_chkTriggerAutoRepeat.GetCheck(), BST_CHECKED);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            othersBefore = OtherWindowsOnScreen(frame);
            ASSERT_TRUE(PumpUntil(
                [&]
                {
                    othersMost = std::max(othersMost, OtherWindowsOnScreen(frame));
                    return !Measuring(frame);
                },
                10000))
                << "still measuring";
            // The first sign of the end handling: the angle reset or the trigger armed again.
            ended = PumpUntil(
                [&]
                {
                    othersMost = std::max(othersMost, OtherWindowsOnScreen(frame));
                    return frame.ZM_GetFlow() == ZM_SET_ANGLE_TO_ZERO_MSR_STOP ||
                           page->m_psMsureDgrm->bTrggrArmed == 1;
                },
                15000);
            bitmapsAtTheEnd = FilesIn(folder, ".bmp").size();
            PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 10000);
            Wait(500);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ended) << "no end handling after the measurement";
    EXPECT_EQ(bitmapsAtTheEnd, 1u) << "the end handling ran before the diagram was stored";
    EXPECT_EQ(othersMost, othersBefore) << "the diagram showed in a window of its own for its picture";
    EXPECT_EQ(FilesIn(folder, ".bmp").size(), 1u);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

namespace
{
// The lines of a file whatever ends them: the IO/NIO rows of a one-file storage end in a bare LF.
std::vector<std::string> AnyLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(Bytes(path));
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct SeriesLanguage
{
    int offset;
    const char* name;
};

class TriggerSeriesRoad : public ::testing::TestWithParam<SeriesLanguage>
{
};
} // namespace

// IO/NIO results into one file, three measurements of a trigger series with the automatic
// repeat, each started by Start: the file holds one header block, and the three result rows
// under it.
TEST_P(TriggerSeriesRoad, OneIoNioFileGetsOneHeaderAboveTheSeriesRows)
{
    const SeriesLanguage& language = GetParam();
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int ended = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.SwitchLanguage(language.offset);
            ASSERT_EQ(frame.GetLanguageOffset(), language.offset);
            SetUpMeasurement(frame, folder, 1, false); // IO/NIO all into one file
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            if (page->m_chkTriggerAutoRepeat.GetCheck() != BST_CHECKED)
                Click(page->m_chkTriggerAutoRepeat);
            ASSERT_EQ(page->m_chkTriggerAutoRepeat.GetCheck(), BST_CHECKED);
            PressStart(frame); // Trigger, then Start
            if (::testing::Test::HasFatalFailure())
                return;
            for (int run = 0; run < 3; ++run)
            {
                if (run > 0)
                {
                    ASSERT_TRUE(page->m_btnStart.IsWindowEnabled());
                    Click(page->m_btnStart);
                }
                ASSERT_TRUE(PumpUntil([&] { return frame.m_bTriggerStarted == 1; }, 3000));
                // Ended, stored and armed again by the repeat.
                ASSERT_TRUE(PumpUntil(
                    [&]
                    {
                        return frame.m_bTriggerStarted == 0 && frame.m_bStorageDone &&
                               page->m_psMsureDgrm->bTrggrArmed == 1 && page->m_btnStart.IsWindowEnabled();
                    },
                    15000))
                    << "measurement " << run + 1 << " did not end and re-arm";
                ++ended;
                Wait(300);
            }
            // Trigger switched off before a start event: no measurement, no result.
            Click(page->m_btnTrigger);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && !page->IsTriggerArmed(); }, 10000));
            Wait(300);
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ended, 3);
    std::string ioFile;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) < 0)
            ioFile = f;
    ASSERT_FALSE(ioFile.empty()) << "no IO/NIO file";
    int headers = 0, rows = 0, rowsBeforeHeader = 0;
    for (const std::string& line : AnyLines(ioFile))
    {
        if (line == std::string(55, '-'))
            ++headers;
        // A result row begins with the stop date.
        else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                 (line.find(";IO;") != std::string::npos || line.find(";NIO;") != std::string::npos))
        {
            ++rows;
            rowsBeforeHeader += headers == 0 ? 1 : 0;
        }
    }
    printf("%s: %d header blocks, %d result rows\n", ioFile.c_str(), headers, rows);
    EXPECT_EQ(headers, 1) << Bytes(ioFile);
    EXPECT_EQ(rows, 3) << Bytes(ioFile);
    EXPECT_EQ(rowsBeforeHeader, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TriggerSeriesRoad,
                         ::testing::Values(SeriesLanguage{0, "German"}, SeriesLanguage{2000, "French"}),
                         [](const ::testing::TestParamInfo<SeriesLanguage>& info)
                         { return info.param.name; });

namespace
{
// The measurement settings' stop after a duration, typed in as the user does.
void SetDurationStop(CMainFrame& frame, const char* seconds)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 5)); // measurement duration
    adjust->OnCbnSelchangeStopSource();
    Type(adjust->m_edStopDuration, seconds);
    EXPECT_DOUBLE_EQ(adjust->m_psMeasureAdjust->dStopDuration, std::strtod(seconds, nullptr));
}

double StopDuration(CMainFrame& frame)
{
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    return adjust ? adjust->m_psMeasureAdjust->dStopDuration : -1.0;
}
} // namespace

// The instance that Reset Views starts (this test binary again, with "--Restart"): it runs the
// program as a restarted one and writes the stop duration it found into the file it is given,
// once it has ended.
TEST(EndRoadChild, StartedByResetViews)
{
    const char* mark = getenv("TORMEDA_E2E_RESTART_MARK");
    if (!mark)
    {
        GTEST_SKIP() << "run by the Reset Views road only";
    }
    GuiFixture::App();
    InstallPreTranslateFilter();
    CRecordingPromptService prompt;
    double seen = -1.0;
    int language = -1;
    const int code = RunProgram(prompt,
                                [&](CMainFrame& frame)
                                {
                                    PumpUntil([&] { return Connected(frame); }, 30000);
                                    seen = StopDuration(frame);
                                    language = frame.m_iLanguageOffset;
                                },
                                {"tormeda", "--Restart"});
    std::ofstream(std::string(mark) + ".tmp") << seen << " " << language << " " << code << "\n";
    std::filesystem::rename(std::string(mark) + ".tmp", mark);
}

// Reset Views starts a new instance, which must wait for the old one to end before it reads
// the settings: what the user changed just before (here the measurement's duration) is saved by
// the old instance's end and is what the new one starts with and keeps.
TEST(EndRoad, ResetViewsStartsAnInstanceThatKeepsTheSettingsChangedBefore)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string runtime = machine.dir.File("run");
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string mark = machine.dir.File("restarted.txt");
    ASSERT_EQ(machine.Start(
                  [&](CMainFrame& frame)
                  {
                      ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                      SetDurationStop(frame, "3");
                  }),
              0);

    // The restarted instance is this binary again, running its part of the road.
    setenv("GTEST_FILTER", "EndRoadChild.StartedByResetViews", 1);
    setenv("TORMEDA_E2E_RESTART_MARK", mark.c_str(), 1);
    bool closedByReset = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            EXPECT_DOUBLE_EQ(StopDuration(frame), 3.0);
            EXPECT_EQ(frame.m_iLanguageOffset, 1000);
            SetDurationStop(frame, "7");
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(10022, 0)); // Language > German
            EXPECT_EQ(frame.m_iLanguageOffset, 0);
            machine.prompt.QueueAnswer(IDOK);
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_RESET, 0));
            // The old instance is slow to end (as behind a running measurement): the new one is
            // started meanwhile and has long been waiting.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            closedByReset = true;
        });
    unsetenv("GTEST_FILTER");
    unsetenv("TORMEDA_E2E_RESTART_MARK");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(closedByReset);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(mark); }, 90000))
        << "the new instance never ended";
    double seen = -1.0;
    int seenLanguage = -1;
    int childCode = -1;
    std::ifstream(mark) >> seen >> seenLanguage >> childCode;
    printf("Reset Views: the new instance started with a duration of %g s and language %d and ended with "
           "code %d\n",
           seen, seenLanguage, childCode);
    EXPECT_EQ(childCode, 0);
    EXPECT_DOUBLE_EQ(seen, 7.0) << "the new instance read the settings before the old one saved them";
    EXPECT_EQ(seenLanguage, 0) << "the new instance read the settings before the old one saved them";

    double kept = -1.0;
    int keptLanguage = -1;
    EXPECT_EQ(machine.Start(
                  [&](CMainFrame& frame)
                  {
                      ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                      kept = StopDuration(frame);
                      keptLanguage = frame.m_iLanguageOffset;
                  }),
              0);
    EXPECT_DOUBLE_EQ(kept, 7.0) << "the new instance saved the settings from before over them";
    EXPECT_EQ(keptLanguage, 0) << "the new instance saved the settings from before over them";
    unsetenv("XDG_RUNTIME_DIR");
}

// The sensor's line gone in the middle of a stream (a pseudo-terminal whose far end closes, as
// a network redirector or an adapter without device events would): the measurement ends with
// the rows so far, the user is told once, the status bar says the sensor is disconnected, Start
// and Trigger are refused until a sensor is connected again, and no file holds a placeholder
// instead of a value. With nothing stored no storage end carries the lost line to the page.
// The port is a link of this test's own: the terminal's number, once free, goes to whatever
// opens one next (another test's sensor beside this one), which is not this sensor back.
TEST(EndRoad, ALostLineIsShownAsLostAndRefusesTheNextStart)
{
    const std::string link = "/tmp/tormeda-e2e-lost-line-" + std::to_string(getpid());
    struct Case
    {
        const char* name;
        bool store;
    };
    const Case cases[] = {{"with the rows stored", true}, {"with nothing stored", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link", link});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("measurements");
        int lastStatus = -1;
        bool startEnabled = true;
        bool triggerEnabled = true;
        bool measuredAgain = false;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                SetUpMeasurement(frame, folder, 30, false);
                if (::testing::Test::HasFatalFailure())
                    return;
                if (!c.store)
                {
                    auto* docu = dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
                    ASSERT_NE(docu, nullptr);
                    ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 0));
                    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
                }
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                Wait(1500);
                EXPECT_EQ(machine.sim.Command("disconnect"), "ok disconnect");
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
                PumpUntil(
                    [&] { return frame.m_bStorageDone && ValueFiles(folder).size() == (c.store ? 1u : 0u); },
                    10000);
                Wait(2000);
                lastStatus = frame.m_iLastStatusId;
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                Wait(200);
                startEnabled = page->m_btnStart.IsWindowEnabled();
                triggerEnabled = page->m_btnTrigger.IsWindowEnabled();
                // What a user would still try: the buttons, and Start through its message.
                Click(page->m_btnTrigger);
                Click(page->m_btnStart);
                page->SendMessage(WM_COMMAND, MAKEWPARAM(1155, BN_CLICKED), 0);
                measuredAgain =
                    PumpUntil([&] { return Measuring(frame) || page->m_psMsureDgrm->bTrggrArmed; }, 2000);
                if (Measuring(frame) || page->m_psMsureDgrm->bTrggrArmed)
                {
                    Click(page->m_btnStop);
                    PumpUntil([&] { return !Measuring(frame); }, 30000);
                    if (page->m_psMsureDgrm->bTrggrArmed)
                        Click(page->m_btnTrigger);
                    PumpUntil([&] { return frame.m_bStorageDone; }, 10000);
                    Wait(1000);
                }
            });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(lastStatus, 5271) << "the status bar does not say that the sensor is disconnected";
        EXPECT_FALSE(startEnabled);
        EXPECT_FALSE(triggerEnabled);
        EXPECT_FALSE(measuredAgain) << "a measurement started without a sensor";
        for (const std::string& f : FilesIn(folder, ".csv"))
        {
            const std::string text = Bytes(f);
            printf("%s:\n%s\n", f.c_str(), text.substr(text.size() > 600 ? text.size() - 600 : 0).c_str());
            EXPECT_EQ(text.find("e+98"), std::string::npos) << f << " holds a placeholder";
            EXPECT_EQ(text.find("e+99"), std::string::npos) << f << " holds a placeholder";
            EXPECT_EQ(text.find("99999999999"), std::string::npos) << f << " holds a placeholder";
        }
        int toldLost = 0;
        for (const auto& r : machine.prompt.Records())
        {
            printf("  message: %s\n", r.text.GetString());
            toldLost += r.text == LangText(5292, 1000) ? 1 : 0;
        }
        EXPECT_EQ(toldLost, 1) << "the lost line is not told once";
    }
}

namespace
{
// The torques of a measured-value file's rows, as written ("-0.45 N\xb7m" is -0.45).
std::vector<double> StoredTorques(const std::string& path)
{
    const std::vector<std::string> lines = Lines(path);
    const auto head = ColumnHeads(lines);
    if (head == lines.end())
        return {};
    const std::vector<std::string> heads = Fields(*head);
    const auto column = std::find_if(heads.begin(), heads.end(),
                                     [](const std::string& h) { return h.rfind("Torque", 0) == 0; });
    if (column == heads.end())
        return {};
    const size_t at = static_cast<size_t>(column - heads.begin());
    std::vector<double> torques;
    for (auto line = head + 1; line != lines.end() && !line->empty(); ++line)
    {
        const std::vector<std::string> fields = Fields(*line);
        if (at < fields.size())
            torques.push_back(std::strtod(fields[at].c_str(), nullptr));
    }
    return torques;
}
} // namespace

// The IO/NIO row of a measurement that the sensor's silence ended judges that measurement: with
// values, the largest torque its own rows hold against the limits; without a value (silent
// between Trigger and Start), dashes and no verdict, never a placeholder or what an earlier
// measurement left behind. That largest torque may be 0.00: the signal passes through zero.
TEST(EndRoad, AnEndBySilenceIsJudgedOnItsOwnValues)
{
    struct Case
    {
        const char* name;
        int silentAfterMs; // after Start; -1: already before it
        const char* upperLimit;
        std::string row; // the row's cells after date and time, with the maximum as "<v>"
    };
    const Case cases[] = {
        {"with values above the limit", 1000, "-99999", "<v>;N\xb7m;NIO; -; -; -;NIO;"},
        {"without a value", -1, "100000", " -;N\xb7m; -; -; -; -; -;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("measurements");
        bool started = false;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                SetUpMeasurement(frame, folder, 30, false);
                if (::testing::Test::HasFatalFailure())
                    return;
                frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                Wait(100);
                auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                ASSERT_NE(adjust, nullptr);
                Type(adjust->m_edLimit[1], c.upperLimit);
                frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                Wait(200);
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                Click(page->m_btnTrigger);
                ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
                Wait(300);
                if (c.silentAfterMs < 0)
                {
                    const uint64_t silentFrom = frame.PortMan()->ReceiveClockMs();
                    EXPECT_EQ(machine.sim.Command("silent on"), "ok silent on");
                    // What was already on its way is in: a loaded machine's receive side may
                    // take longer than any fixed wait.
                    EXPECT_TRUE(PumpUntil(
                        [&] { return frame.PortMan()->HasListenedFor(silentFrom, 300, true); }, 15000));
                }
                Click(page->m_btnStart);
                started = PumpUntil([&] { return Measuring(frame); }, 3000);
                if (c.silentAfterMs >= 0)
                {
                    Wait(c.silentAfterMs);
                    EXPECT_EQ(machine.sim.Command("silent on"), "ok silent on");
                }
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 15000)) << "still measuring";
                PumpUntil([&] { return frame.m_bStorageDone; }, 10000);
                Wait(1000);
                if (page->m_psMsureDgrm->bTrggrArmed)
                    Click(page->m_btnTrigger);
                EXPECT_EQ(machine.sim.Command("silent off"), "ok silent off");
                Wait(500);
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(started);
        std::vector<std::string> rows;
        for (const std::string& f : FilesIn(folder, ".csv"))
        {
            const std::vector<std::string> lines = Lines(f);
            for (size_t i = 0; i + 1 < lines.size(); ++i)
                if (lines[i].rfind("(Stop - Event)", 0) == 0)
                    for (size_t r = i + 1; r < lines.size() && !lines[r].empty(); ++r)
                        if (std::isdigit(static_cast<unsigned char>(lines[r][0])))
                            rows.push_back(lines[r]);
        }
        ASSERT_EQ(rows.size(), 1u) << "the IO/NIO file holds one row for the measurement";
        printf("%s: %s\n", c.name, rows[0].c_str());
        // Date and time first, then the cells.
        const size_t cells = rows[0].find(';', rows[0].find(';') + 1) + 1;
        std::string row = rows[0].substr(cells);
        while (!row.empty() && (row.back() == '\n' || row.back() == '\r'))
            row.pop_back();
        const size_t valueEnd = row.find(';');
        const std::string value = row.substr(0, valueEnd);
        const std::vector<std::string> valueFiles = ValueFiles(folder);
        ASSERT_EQ(valueFiles.size(), 1u);
        const std::vector<double> torques = StoredTorques(valueFiles[0]);
        printf("%zu rows stored\n", torques.size());
        if (c.row.rfind("<v>", 0) == 0)
        {
            ASSERT_FALSE(torques.empty()) << "the measurement stored no row";
            const double largest = *std::max_element(torques.begin(), torques.end());
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            EXPECT_TRUE(end != value.c_str() && *end == '\0' && v == largest)
                << "'" << value << "' is not the largest torque of this measurement's rows, " << largest;
            row = "<v>" + row.substr(valueEnd);
        }
        else
        {
            EXPECT_TRUE(torques.empty()) << "rows of a measurement without a value";
        }
        EXPECT_EQ(row, c.row);
        for (const auto& r : machine.prompt.Records())
            printf("  message: %s\n", r.text.GetString());
    }
}

// A measurement that the sensor's silence ends keeps every record that came whole, the last one
// too: the diagram's points, the measured-value file, Save Measvalue, the IO/NIO row's maximum
// and the torque display all hold the same rows, and those end with the last record the sensor
// sent before it fell silent. A stream (2500/s) and a polled run (10/s).
TEST(EndRoad, AnEndBySilenceKeepsItsLastRowInEveryPlace)
{
    struct Case
    {
        const char* name;
        DWORD rate; // the rate list's index
        int silentAfterMs;
    };
    const Case cases[] = {
        {"2500/s", 1, 1500},
        {"10/s", 13, 2500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempDir logDir;
        const std::string recordLog = logDir.File("records.txt");
        CUserMachine machine(
            {"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("measurements");
        const std::string saved = machine.dir.File("saved.csv");
        int points = -1;
        double shownTorque = std::nan("");
        std::vector<CSentRecord> sent;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                SetUpMeasurement(frame, folder, 30, false, true);
                if (::testing::Test::HasFatalFailure())
                    return;
                auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                ASSERT_NE(adjust, nullptr);
                frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                Wait(100);
                ASSERT_TRUE(Pick(adjust->m_cbRate, c.rate));
                adjust->OnCbnSelchangeRate();
                ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, c.rate);
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                Wait(c.silentAfterMs);
                EXPECT_EQ(machine.sim.Command("silent on"), "ok silent on");
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 15000)) << "still measuring";
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(PumpUntil(
                    [&] { return frame.m_bStorageDone && page->m_btnStart.IsWindowEnabled(); }, 30000))
                    << "the page is not ready after the end";
                ASSERT_TRUE(PumpUntil([&] { return !machine.prompt.Records().empty(); }, 5000))
                    << "the end by silence was not told";
                points = frame.DiagramView()->GetPointCount();
                SaveMeasvalueRows(frame, machine, saved, points);
                // The display's paced field takes the last row's value on one of its next turns.
                auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
                ASSERT_NE(torque, nullptr);
                const std::vector<std::string> savedLines = Lines(saved);
                std::vector<CValueRow> last;
                const size_t savedEnd =
                    FirstValueRow(savedLines) + static_cast<size_t>(ValueRows(savedLines));
                if (savedEnd > FirstValueRow(savedLines) &&
                    TorqueAngleRows(savedLines, savedEnd - 1, savedEnd, last))
                    PumpUntil(
                        [&] { return std::fabs(ShownNumber(torque->m_editValue) - last[0].torque) < 1.5e-4; },
                        2000);
                shownTorque = ShownNumber(torque->m_editValue);
                SimRecords(machine.sim); // writes out the record log
                sent = SentRecords(recordLog);
            });
        EXPECT_EQ(code, 0);
        for (const auto& r : machine.prompt.Records())
            printf("  message: %s\n", r.text.GetString());
        const auto values = ValueFiles(folder);
        ASSERT_EQ(values.size(), 1u);
        const std::vector<std::string> lines = Lines(values[0]);
        const long long rows = ValueRows(lines);
        const size_t first = FirstValueRow(lines);
        const std::vector<std::string> savedLines = Lines(saved);
        const long long savedRows = ValueRows(savedLines);
        printf("%s: %d points, %lld rows stored, %lld rows by Save Measvalue, %zu records sent\n", c.name,
               points, rows, savedRows, sent.size());
        ASSERT_GT(points, 2);
        EXPECT_EQ(rows, points) << "the measured-value file";
        EXPECT_EQ(savedRows, points) << "Save Measvalue";
        const size_t savedFirst = FirstValueRow(savedLines);
        EXPECT_TRUE(savedRows == rows && std::equal(lines.begin() + static_cast<long>(first),
                                                    lines.begin() + static_cast<long>(first + rows),
                                                    savedLines.begin() + static_cast<long>(savedFirst)))
            << "Save Measvalue stored other rows than the measured-value file";
        // The rows end with the last record the sensor sent.
        const long long from =
            RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog);
        ASSERT_GE(from, 0);
        EXPECT_EQ(from + rows, static_cast<long long>(sent.size()))
            << "the rows do not end with the last record";
        std::vector<CValueRow> stored;
        ASSERT_TRUE(TorqueAngleRows(lines, first, first + static_cast<size_t>(rows), stored));
        double maximum = stored.front().torque;
        for (const CValueRow& v : stored)
            maximum = std::max(maximum, v.torque);
        EXPECT_NEAR(shownTorque, stored.back().torque, 1.5e-4) << "the display does not show the last row";
        const std::vector<std::string> io = IoNioCells(folder);
        ASSERT_EQ(io.size(), 1u) << "the IO/NIO file holds one row for the measurement";
        printf("  IO/NIO: %s; the rows' maximum %.4f\n", io[0].c_str(), maximum);
        EXPECT_NEAR(std::strtod(io[0].c_str(), nullptr), maximum, 1e-6) << "the IO/NIO row's maximum";
    }
}

namespace
{
// 15000 values at 5000/s: the end writes them in a hundred slices, one per progress step.
constexpr long long kLongRunRows = 15000;

// A measurement of kLongRunRows values into its own measured-value file, nothing else stored.
void SetUpLongRun(CMainFrame& frame, const std::string& folder)
{
    SetUpMeasurement(frame, folder, 30, false);
    if (::testing::Test::HasFatalFailure())
        return;
    CDlgDocumentation* docu = DocumentationPage(frame);
    ASSERT_NE(docu, nullptr);
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
    SetCountStop(frame, "15000");
}

// The measurement has stopped and its rows are going into the still open file.
bool EndWriteUnderWay(CMainFrame& frame)
{
    return !Measuring(frame) && frame.m_bMeasuredValuesOpen && !frame.m_bConverting.load();
}

// Pumps until the end write is seen under way between two turns of the loop, or the end is over.
bool SeeEndWrite(CMainFrame& frame)
{
    bool seen = false;
    PumpUntil(
        [&]
        {
            seen = EndWriteUnderWay(frame);
            return seen || (!Measuring(frame) && frame.m_bStorageDone);
        },
        20000);
    return seen;
}

// Connects, starts the long run and pumps until its end write is seen under way.
bool RunLongMeasurementIntoItsEndWrite(CMainFrame& frame, const std::string& folder)
{
    if (!PumpUntil([&] { return Connected(frame); }, 30000))
    {
        ADD_FAILURE() << "the sensor did not connect";
        return false;
    }
    SetUpLongRun(frame, folder);
    if (::testing::Test::HasFatalFailure())
        return false;
    PressStart(frame);
    if (::testing::Test::HasFatalFailure())
        return false;
    return SeeEndWrite(frame);
}

void ExpectEveryRowStored(const std::string& folder)
{
    const auto values = ValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(ValueRows(Lines(values[0])), kLongRunRows) << values[0];
    EXPECT_TRUE(FilesIn(folder, ".partial").empty()) << "the recovery file stayed";
}
} // namespace

// The end of a long measurement writes its rows while the window goes on: the progress shows,
// Start and the arming of the trigger wait, and so do the two saves; the file is whole.
TEST(EndRoad, TheEndWritesTheRowsWhileTheWindowGoesOn)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool seen = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            seen = RunLongMeasurementIntoItsEndWrite(frame, folder);
            ASSERT_TRUE(seen) << "the end wrote every row within one turn of the loop";
            EXPECT_NE(frame.m_strStatusText.Find("storage progress"), -1)
                << frame.m_strStatusText.GetString();
            CDlgMeasureDiagram* page = MeasurePage(frame);
            EXPECT_FALSE(page->m_btnStart.IsWindowEnabled());
            EXPECT_FALSE(page->m_btnTrigger.IsWindowEnabled());
            Click(page->m_btnTrigger);
            EXPECT_NE(page->m_psMsureDgrm->bTrggrArmed, 1) << "the trigger armed during the end";
            // A start that gets past the buttons finds the files still in use.
            EXPECT_FALSE(frame.OpenMeasuredValueFiles(0));
            frame.SendMessage(WM_COMMAND, CStorageControl::ID_FILE_SAVE_MEASURED_VALUES);
            frame.SendMessage(WM_COMMAND, CStorageControl::ID_FILE_SAVE_DIAGRAM);
            EXPECT_TRUE(EndWriteUnderWay(frame));
            ASSERT_TRUE(
                PumpUntil([&] { return frame.m_bStorageDone && !page->IsMeasurementEndPending(); }, 20000));
            EXPECT_TRUE(PumpUntil([&] { return page->m_btnTrigger.IsWindowEnabled(); }, 5000));
            EXPECT_EQ(frame.m_strStatusText.Find("storage progress"), -1)
                << frame.m_strStatusText.GetString();
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen);
    ExpectEveryRowStored(folder);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected prompt: " << r.text.GetString();
}

// A close of the window, or a termination signal, while the end writes the rows: every row is
// stored, the recovery file goes, and then the program ends.
TEST(EndRoad, ACloseWhileTheRowsAreWrittenStoresThemAllFirst)
{
    const struct
    {
        const char* name;
        bool signal;
    } cases[] = {{"window close", false}, {"SIGTERM", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("measurements");
        bool seen = false;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                seen = RunLongMeasurementIntoItsEndWrite(frame, folder);
                if (c.signal)
                    kill(getpid(), SIGTERM);
                else
                    frame.PostMessage(WM_CLOSE);
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(seen) << "the end wrote every row within one turn of the loop";
        ExpectEveryRowStored(folder);
        for (const auto& r : machine.prompt.Records())
            printf("  message: %s\n", r.text.GetString());
    }
}

// The sensor's line lost while the end writes the rows: the rows are all stored first, then the
// page shows the disconnected state and refuses Start and Trigger.
TEST(EndRoad, ALineLostWhileTheRowsAreWrittenShowsOnceTheyAreStored)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool seen = false;
    int lastStatus = -1;
    bool startEnabled = true, triggerEnabled = true;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            seen = RunLongMeasurementIntoItsEndWrite(frame, folder);
            ASSERT_TRUE(seen) << "the end wrote every row within one turn of the loop";
            EXPECT_EQ(machine.sim.Command("disconnect"), "ok disconnect");
            // The loss is noticed while the end still has rows to write.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_TRUE(
                PumpUntil([&] { return frame.m_bStorageDone && !page->IsMeasurementEndPending(); }, 20000));
            Wait(1000);
            lastStatus = frame.m_iLastStatusId;
            startEnabled = page->m_btnStart.IsWindowEnabled();
            triggerEnabled = page->m_btnTrigger.IsWindowEnabled();
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen);
    ExpectEveryRowStored(folder);
    EXPECT_EQ(lastStatus, 5271) << "the status bar does not say that the sensor is disconnected";
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(triggerEnabled);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
}
