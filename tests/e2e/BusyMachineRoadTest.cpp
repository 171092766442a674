// A busy machine is not a silent sensor: the whole program against the simulated sensor, starved
// on purpose at each wait for the sensor, in the two ways a loaded desktop does it. The receive
// thread is held while the rest of the program runs on, or the whole process is stopped and
// continued (the sensor's own process runs on meanwhile). The sensor is found and connected, and
// a measurement keeps every record the sensor sent.
#include "BusyLoops.h"
#include "HeldReceiveSink.h"
#include "MainRoadDriver.h"

#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"

#include <sys/wait.h>
#include <time.h>

using namespace e2e;

namespace
{
void SleepMs(int ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR)
    {
    }
}

// Stops this process after a while and continues it later, from a small process of its own: the
// program's threads all stand still, as on a machine that did not schedule the program.
class CProcessStop
{
public:
    CProcessStop(int afterMs, int forMs)
    {
        const pid_t program = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            SleepMs(afterMs);
            kill(program, SIGSTOP);
            SleepMs(forMs);
            kill(program, SIGCONT);
            _exit(0);
        }
    }
    ~CProcessStop()
    {
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    CProcessStop(const CProcessStop&) = delete;
    CProcessStop& operator=(const CProcessStop&) = delete;
    // The stop is over (the program was continued).
    bool Done()
    {
        if (m_pid <= 0)
            return m_pid == -2;
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_pid = -2;
        return m_pid == -2;
    }

private:
    pid_t m_pid = -1;
};

enum class Means
{
    HeldReceiveThread,
    StoppedProcess,
};

// A wait of the first start, the moment the test takes it by (the flow the program enters), the
// reply the sensor delays by a split (its first byte at once, the rest splitMs later), and for a
// stopped process when the stop begins after the flow was seen. A held receive thread holds the
// rest 600 ms: it comes 50 ms after the first byte, well inside the 200-ms waits, since the
// simulated sensor runs on the same loaded machine and a rest it sends after the wait is a sensor
// that did not answer. A stopped process needs the rest to come while it is stopped.
struct StartWaitCase
{
    const char* name;
    Means means;
    int flow;
    BYTE reply;
    int stopAfterMs;
    int splitMs;
};

const StartWaitCase kStartWaits[] = {
    // The probe's request goes out 248 ms after the port opened; its reply time is 200 ms.
    {"Probe_HeldReceiveThread", Means::HeldReceiveThread, ZM_CHECK_OF_THE_LONG_STATUS, 'B', 0, 50},
    {"Probe_StoppedProcess", Means::StoppedProcess, ZM_CHECK_OF_THE_LONG_STATUS, 'B', 300, 150},
    // The device check's first block, awaited by the reply watchdog.
    {"DeviceCheck_HeldReceiveThread", Means::HeldReceiveThread, ZM_CHECK_OF_THE_LONG_STATUS, 'D', 0, 50},
    {"DeviceCheck_StoppedProcess", Means::StoppedProcess, ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED, 'D', 50,
     150},
    // The initialisation's long status (its 200-ms wait) and its first block read.
    {"InitStatus_HeldReceiveThread", Means::HeldReceiveThread, ZM_START_INIT, 'B', 0, 50},
    {"InitStatus_StoppedProcess", Means::StoppedProcess, ZM_START_INIT, 'B', 50, 150},
    {"InitBlock_HeldReceiveThread", Means::HeldReceiveThread, ZM_START_INIT, 'D', 0, 50},
    {"InitBlock_StoppedProcess", Means::StoppedProcess, ZM_START_INIT, 'D', 100, 150},
};

void PrintTo(const StartWaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusyStartRoad : public ::testing::TestWithParam<StartWaitCase>
{
};

// The measured-value files (the IO/NIO file beside them holds no value rows).
std::vector<std::string> BusyValueFiles(const std::string& folder)
{
    std::vector<std::string> values;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) >= 0)
            values.push_back(f);
    return values;
}

CString StartUpText(CMainFrame& frame)
{
    CWnd* startUp = frame.m_sPointer.pDlgStartUp;
    CWnd* item = startUp && startUp->GetSafeHwnd() ? startUp->GetDlgItem(1254) : nullptr;
    CString text;
    if (item)
        item->GetWindowText(text);
    return text;
}
} // namespace

// The first start on a busy machine: starved for 600-800 ms at one wait, with the sensor's reply
// arriving meanwhile, the program still finds the sensor, initialises it and connects, and tells
// of no lost connection.
TEST_P(BusyStartRoad, TheFirstStartConnectsToTheSensorThatAnswered)
{
    const StartWaitCase& c = GetParam();
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string split = std::to_string(c.reply) + ":1:" + std::to_string(c.splitMs);
    ASSERT_EQ(machine.sim.Command("split " + split), "ok split " + split);
    bool seen = false;
    bool connected = false;
    int holds = 0;
    CString startUp;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            seen = PumpUntil([&] { return frame.ZM_GetFlow() == c.flow; }, 30000);
            ASSERT_TRUE(seen) << "the program never entered the flow";
            std::unique_ptr<CHeldReceiveSink> receive;
            std::unique_ptr<CProcessStop> stop;
            if (c.means == Means::HeldReceiveThread)
            {
                // The search opens the port anew at each of its rates, and an open hands the port
                // back to the manager's own sink: the held one takes its place each time the flow
                // begins, until it has held the reply.
                receive = std::make_unique<CHeldReceiveSink>(*frame.m_pPortMan);
                receive->HoldNextFrame(c.reply, 600);
                bool inFlow = false;
                connected = PumpUntil(
                    [&]
                    {
                        const bool now = frame.ZM_GetFlow() == c.flow;
                        if (now && !inFlow && receive->Holds() == 0)
                            receive->Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
                        inFlow = now;
                        return Connected(frame);
                    },
                    30000);
            }
            else
            {
                stop = std::make_unique<CProcessStop>(c.stopAfterMs, 800);
                connected = PumpUntil([&] { return Connected(frame); }, 30000);
            }
            if (receive)
                holds = receive->Holds();
            if (stop)
                EXPECT_TRUE(PumpUntil([&] { return stop->Done(); }, 5000));
            startUp = StartUpText(frame);
            // The sink leaves before the port it was installed on changes hands.
            receive.reset();
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(connected) << "no connection; the start-up window says \"" << startUp.GetString() << "\"";
    EXPECT_NE(startUp, LangText(5303, 1000)) << "the sensor was not found";
    if (c.means == Means::HeldReceiveThread)
        EXPECT_EQ(holds, 1) << "the reply was not held";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BusyStartRoad, ::testing::ValuesIn(kStartWaits),
                         [](const ::testing::TestParamInfo<StartWaitCase>& info) { return info.param.name; });

namespace
{
class BusyStreamEndRoad : public ::testing::TestWithParam<Means>
{
};
} // namespace

// A 2500/s measurement stopped by hand after about 1.3 s, starved the moment Stop is pressed, as
// the last records come (the receive thread held in the hand-over of the last records, or the
// whole process stopped): the measurement ends as stopped, not as a protocol error, and every record
// the sensor sent until the stop reached it is a row, in order.
TEST_P(BusyStreamEndRoad, EveryRecordUntilTheStopIsARow)
{
    const Means means = GetParam();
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
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbRate, 1)); // 2500/s
            adjust->OnCbnSelchangeRate();
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, 1u);
            ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // the user stops
            adjust->OnCbnSelchangeStopSource();
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            CHeldReceiveSink receive(*frame.m_pPortMan);
            receive.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1300);
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended by itself";
            std::unique_ptr<CProcessStop> stop;
            Click(page->m_btnStop);
            // The sensor stops within a few milliseconds of the stop bytes; the receive thread
            // hands on what came in its next delivery, which then holds the last records with
            // nothing behind them in the driver.
            if (means == Means::HeldReceiveThread)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                receive.HoldNext(600);
            }
            else
                stop = std::make_unique<CProcessStop>(0, 800);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 10000));
            if (stop)
                EXPECT_TRUE(PumpUntil([&] { return stop->Done(); }, 5000));
            if (means == Means::HeldReceiveThread)
                PumpUntil([&] { return receive.Holds() > 0; }, 2000);
            holds = receive.Holds();
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 500);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    // A machine slower than the sensor's last records can let them pass before the hold is
    // armed: that run was not starved at its end, and only its rows are checked.
    if (means == Means::HeldReceiveThread && holds == 0)
        printf("the last records passed before the hold: this run was not starved at its end\n");
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    const std::vector<std::string> values = BusyValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const std::vector<std::string> lines = Lines(values[0]);
    const long long rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    const long long from =
        RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog);
    const long long sent = static_cast<long long>(SentRecords(recordLog).size());
    printf("%lld rows from record %lld; the sensor sent %lld\n", rows, from, sent);
    EXPECT_GE(from, 0);
    EXPECT_EQ(from + rows, sent) << "records the sensor sent before the stop are no row";
}

INSTANTIATE_TEST_SUITE_P(Cases, BusyStreamEndRoad,
                         ::testing::Values(Means::HeldReceiveThread, Means::StoppedProcess),
                         [](const ::testing::TestParamInfo<Means>& info) {
                             return info.param == Means::HeldReceiveThread ? "HeldReceiveThread"
                                                                           : "StoppedProcess";
                         });

namespace
{
// The longest time between two turns of the program's events while done() does not hold yet.
struct CTurns
{
    bool reached = false;
    double longestMs = 0;
};

CTurns PumpTimingTurns(const std::function<bool()>& done, int timeoutMs)
{
    CTurns t;
    auto last = std::chrono::steady_clock::now();
    t.reached = PumpUntil(
        [&]
        {
            const auto now = std::chrono::steady_clock::now();
            t.longestMs =
                std::max(t.longestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            return done();
        },
        timeoutMs);
    return t;
}

// The rows of a measured-value file, checked to be one run of the records the sensor sent that
// ends with the last record sent up to lastRecord.
void ExpectEveryRecordUpTo(const std::string& file, const std::string& recordLog, long long lastRecord)
{
    const std::vector<std::string> lines = Lines(file);
    const long long rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    ASSERT_GT(rows, 0) << file;
    const long long from =
        RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog);
    EXPECT_GE(from, 0) << file;
    EXPECT_EQ(from + rows, lastRecord) << file << ": records the sensor sent before the stop are no row";
}
} // namespace

// The storage's pacing thread runs in the idle class: on a busy desktop it may not run for
// seconds. Held as such a thread is, from its start, it holds neither the window nor the end: a
// 2500/s measurement stopped by hand is stored with every row, the window keeps turning and the
// page is ready within 3 s, Save is offered; the next measurement, ended by closing the program,
// is stored complete too and the program ends.
TEST(BusyStorageEndRoad, AHeldPacingThreadHoldsNeitherTheWindowNorTheEnd)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    auto release = std::make_shared<CEvent>(true, false);
    CTurns end;
    bool saveOffered = false, ended = false;
    long long firstSent = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbRate, 1)); // 2500/s
            adjust->OnCbnSelchangeRate();
            ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // the user stops
            adjust->OnCbnSelchangeStopSource();
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            ASSERT_NE(frame.m_pConvertFile, nullptr);
            // Every run's thread stands still before its first wait, for up to 10 s.
            frame.m_pConvertFile->m_probe = [release] { release->Wait(10000); };

            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1300);
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended by itself";
            Click(page->m_btnStop);
            end = PumpTimingTurns(
                [&]
                {
                    return !Measuring(frame) && frame.m_bStorageDone && !frame.IsWritingRows() &&
                           page->m_btnStart.IsWindowEnabled();
                },
                3000);
            CCmdUI ui;
            ui.m_nID = CStorageControl::ID_FILE_SAVE_MEASURED_VALUES;
            ui.onEnable = [&](bool on) { saveOffered = on; };
            ui.DoUpdate(&frame, true);
            saveOffered = saveOffered && !frame.m_pConvertFile->m_bRunning;
            SimRecords(machine.sim); // flushes the record log
            firstSent = static_cast<long long>(SentRecords(recordLog).size());
            if (!end.reached)
                return;

            // Started beside the held thread; the close stops it and ends once its rows are stored.
            Wait(300);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1000);
            frame.PostMessage(WM_CLOSE);
            ended = PumpUntil([] { return AfxGetMainWnd() == nullptr; }, 10000);
        });
    release->Set();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(end.reached) << "the page was not ready 3 s after Stop";
    EXPECT_LT(end.longestMs, 1000.0) << "the window stood still after Stop";
    printf("the longest turn after Stop: %.0f ms\n", end.longestMs);
    EXPECT_TRUE(saveOffered) << "Save Measvalue is not offered after the end";
    EXPECT_TRUE(ended) << "the close did not end the program";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    SimRecords(machine.sim);
    std::vector<std::string> values = BusyValueFiles(folder);
    ASSERT_EQ(values.size(), 2u);
    std::sort(values.begin(), values.end());
    ExpectEveryRecordUpTo(values[0], recordLog, firstSent);
    ExpectEveryRecordUpTo(values[1], recordLog, static_cast<long long>(SentRecords(recordLog).size()));
}

namespace
{
struct StreamStopCase
{
    const char* name;
    DWORD rateIndex;
    int loops;
};

const StreamStopCase kStreamStops[] = {
    {"Rate5000", 0, 0},
    {"Rate2500", 1, 0},
    {"Rate5000Beside16Loops", 0, 16},
    {"Rate2500Beside16Loops", 1, 16},
};

void PrintTo(const StreamStopCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusyStreamRoad : public ::testing::TestWithParam<StreamStopCase>
{
};
} // namespace

// The whole program stands still 0.3 s in the middle of a stream (a loaded desktop that did not run
// it), beside busy loops or not, and is stopped by hand 1 s later: a stream that went on is no
// silent one. The records the sensor sent meanwhile are rows, or, where the terminal could not hold
// them, the gap is told as values lost on the line and the rows end before it; never a protocol
// error, never a measurement that ended by itself without a word.
TEST_P(BusyStreamRoad, AStoppedProgramIsNoSilentStream)
{
    const StreamStopCase& c = GetParam();
    const CBusyLoopsTurn turn(c.loops > 0);
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool endedBeforeStop = false;
    long long sentAtStop = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            if (c.rateIndex != 0)
            {
                ASSERT_TRUE(Pick(adjust->m_cbRate, c.rateIndex));
                adjust->OnCbnSelchangeRate();
            }
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, c.rateIndex);
            ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // the user stops
            adjust->OnCbnSelchangeStopSource();
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            std::unique_ptr<CBusyLoops> loops;
            if (c.loops > 0)
                loops = std::make_unique<CBusyLoops>(c.loops);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1000);
            {
                CProcessStop stop(0, 300);
                EXPECT_TRUE(PumpUntil([&] { return stop.Done(); }, 5000));
            }
            endedBeforeStop = PumpUntil([&] { return !Measuring(frame); }, 1000);
            if (!endedBeforeStop)
                Click(page->m_btnStop);
            loops.reset();
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 20000));
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 500);
            sentAtStop = SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    const std::vector<std::string> values = BusyValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const std::vector<std::string> lines = Lines(values[0]);
    const long long rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    const long long from =
        RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog);
    const long long sent = static_cast<long long>(SentRecords(recordLog).size());
    printf("%s: %lld rows from record %lld; the sensor sent %lld (%lld in its count)\n", c.name, rows, from,
           sent, sentAtStop);
    EXPECT_GE(from, 0) << "the rows are not one run of the records the sensor sent";
    const auto& told = machine.prompt.Records();
    for (const auto& r : told)
        EXPECT_NE(r.text, LangText(5268, 1000)) << "the stream was taken for a silent one";
    if (told.empty())
    {
        EXPECT_FALSE(endedBeforeStop) << "the measurement ended by itself without a word";
        EXPECT_EQ(from + rows, sent) << "records the sensor sent before the stop are no row";
    }
    else
    {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, LangText(5610, 1000)) << told[0].text.GetString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BusyStreamRoad, ::testing::ValuesIn(kStreamStops),
                         [](const ::testing::TestParamInfo<StreamStopCase>& info)
                         { return info.param.name; });

// A 2500/s measurement with a 1-s duration, armed by Trigger and started by Start; the whole
// program stands still 3.5 s from the Start on, well beyond what the terminal holds of the
// stream (about 1.6 s) and what the sensor keeps for a program that does not read. The bytes the terminal
// lost come after the duration's last record: the file holds every row of the duration, and no loss of values
// is told.
TEST(BusyDurationRoad, AGapAfterTheLastRowLosesNoValue)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    std::string stats;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbRate, 1)); // 2500/s
            adjust->OnCbnSelchangeRate();
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, 1u);
            CDlgMeasureDiagram* page = nullptr;
            ArmTrigger(frame, &page);
            if (::testing::Test::HasFatalFailure())
                return;
            {
                // Timed from the press: the stand-still must begin after Start has asked for the
                // stream and before the duration's stop leaves for the sensor, a second later, and a
                // sanitizer's build on busy cores came back from the press well into that second.
                CProcessStop stop(400, 3500);
                Click(page->m_btnStart);
                EXPECT_TRUE(PumpUntil([&] { return stop.Done(); }, 10000));
            }
            ASSERT_TRUE(PumpUntil(
                [&]
                {
                    return !Measuring(frame) && frame.m_bStorageDone && !frame.IsWritingRows() &&
                           page->m_btnStart.IsWindowEnabled();
                },
                20000));
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 500);
            stats = machine.sim.Command("stats"); // flushes the record log
        });
    unsigned long long sent = 0, dropped = 0, lost = 0;
    ASSERT_EQ(sscanf(stats.c_str(), "ok stats records %llu dropped %llu lost %llu", &sent, &dropped, &lost),
              3)
        << stats;
    EXPECT_GT(lost, 0u) << "the stand-still lost no byte on the line: " << stats;
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    const std::vector<std::string> values = BusyValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const std::vector<std::string> lines = Lines(values[0]);
    const long long rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    EXPECT_EQ(rows, 2501);
    EXPECT_GE(RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog), 0);
}
