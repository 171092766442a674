// The end of a polled measurement (10 values/s) on the whole program against the simulated sensor,
// while the program is starved at that end: the window busy for a long turn, the receive thread
// held, the whole process stopped and continued. The stored rows are compared with the answers
// the sensor sent (its record log holds every raw-value answer).
#include "HeldReceiveSink.h"
#include "MainRoadDriver.h"
#include "platform/CStringTable.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr int kRate10 = 13; // 10/s, polled
constexpr int kRate1 = 14;  // 1/s, polled
constexpr int kPeriodMs = 100;

// Torque and angle at 10/s (or the rate given), the torque stored as sent, the given stop (0 none,
// 5 duration in seconds, 6 number of values), each measurement into a file of its own, nothing
// else stored.
void SetUpPolled(CMainFrame& frame, const std::string& folder, int stopSource, const char* stopValue,
                 int rate = kRate10)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    MeasureAdjustStruct& r = *adjust->m_psMeasureAdjust;
    if (r.bAngleOn != 1)
    {
        Click(adjust->m_chkAngle);
        Wait(1500); // the sensor switches over: a write and its restart
        ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 15000)) << "the sensor did not switch";
    }
    ASSERT_EQ(r.bAngleOn, 1);
    ASSERT_TRUE(Pick(adjust->m_cbRate, static_cast<DWORD>(rate)));
    adjust->OnCbnSelchangeRate();
    ASSERT_EQ(r.iMeasureRate, static_cast<DWORD>(rate));
    ASSERT_TRUE(Pick(adjust->m_cbDecimals[0], 4));
    adjust->OnCbnSelchangeDecimals0();
    ASSERT_TRUE(Pick(adjust->m_cbAveraging[0], 0));
    adjust->OnCbnSelchangeAveraging0();
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, static_cast<DWORD>(stopSource)));
    adjust->OnCbnSelchangeStopSource();
    if (stopSource == 5)
        Type(adjust->m_edStopDuration, stopValue);
    else if (stopSource == 6)
        Type(adjust->m_edStopCount, stopValue);

    CDlgDocumentation* docu = DocumentationPage(frame);
    ASSERT_NE(docu, nullptr);
    docu->m_psDocumentation->sAutoStorageMW.bShowHint = 0;
    std::filesystem::create_directories(folder);
    docu->m_brwMWDir.SetPathName(CString(folder.c_str()));
    ASSERT_TRUE(Pick(docu->m_cmbColumnSeparator, 1));  // ';'
    ASSERT_TRUE(Pick(docu->m_cmbDecimalSeparator, 1)); // '.'
    ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 2));        // each measurement with its own index
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
    ASSERT_TRUE(Pick(docu->m_cmbDMStorage, 0));
}

// The value files of the folder in the order they were written (their index grows).
std::vector<std::string> PolledValueFiles(const std::string& folder)
{
    std::vector<std::string> values;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) >= 0)
            values.push_back(f);
    return values;
}

// A stored measurement: its row count and the record log's index of its first row (-1 when the
// rows are not one run of the answers the sensor sent, none left out or doubled).
struct CStored
{
    long long rows = -1;
    long long from = -1;
};

CStored Stored(const std::string& file, const std::string& recordLog)
{
    const std::vector<std::string> lines = Lines(file);
    CStored s;
    s.rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    if (s.rows > 0)
        s.from = RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(s.rows), recordLog);
    return s;
}

// The ticks of the poll from its start until the moment given, the start's request included.
long long TicksUntil(SteadyClock::time_point start, SteadyClock::time_point at)
{
    return (at - start) / std::chrono::milliseconds(kPeriodMs) + 1;
}

// Stops this whole process for a while from a small child, as a loaded machine or a debugger does.
// Returns once the process runs again.
void StopAndContinueThisProcess(int ms)
{
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0)
    {
        kill(self, SIGSTOP);
        const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
        kill(self, SIGCONT);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Returns after the continue: the child ends right after it.
    waitpid(child, &status, 0);
}

bool ReadyAgain(CMainFrame& frame)
{
    CDlgMeasureDiagram* page = MeasurePage(frame);
    return page && !Measuring(frame) && frame.m_bStorageDone && frame.m_iLastStatusId == 5270 &&
           page->m_btnStart.IsWindowEnabled();
}

enum class Starve
{
    BusyWindow,     // a long turn of the window, the Stop pressed during it
    StoppedProcess, // the process stopped and continued, the Stop pressed before the stop
};

struct StopCase
{
    const char* name;
    Starve starve;
};

const StopCase kStopCases[] = {
    {"BusyWindow", Starve::BusyWindow},
    {"StoppedProcess", Starve::StoppedProcess},
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledStop : public ::testing::TestWithParam<StopCase>
{
};
} // namespace

// Stop by hand at 10/s while the program does not run for 800 ms: the Stop is taken when it runs
// again, and every tick due until then is a row, each the sensor's answer, the last answer the
// last row; the page is ready again and nothing is reported.
TEST_P(PolledStop, StopWhileStarvedKeepsTheTicksDueBeforeIt)
{
    const StopCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    long long ticks = -1;
    bool ready = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, 0, nullptr);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnStart);
            const SteadyClock::time_point started = SteadyClock::now();
            ASSERT_TRUE(Measuring(frame));
            Wait(2030);
            SteadyClock::time_point stopTaken{};
            // The user's Stop waits in the queue behind the starved time.
            QMetaObject::invokeMethod(
                qApp,
                [&]
                {
                    stopTaken = SteadyClock::now();
                    Click(page->m_btnStop);
                },
                Qt::QueuedConnection);
            if (c.starve == Starve::BusyWindow)
                BusyFor(std::chrono::milliseconds(800));
            else
                StopAndContinueThisProcess(800);
            ready = PumpUntil([&] { return ReadyAgain(frame); }, 5000);
            ticks = TicksUntil(started, stopTaken);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ready) << "the page was not ready 5 s after Stop";
    const auto values = PolledValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const CStored m = Stored(values[0], recordLog);
    printf("%s: %lld rows for %lld ticks until the Stop was taken\n", c.name, m.rows, ticks);
    EXPECT_NEAR(static_cast<double>(m.rows), static_cast<double>(ticks), 1.0) << "rows for the time measured";
    ASSERT_GE(m.from, 0) << "the rows are not the answers the sensor sent";
    EXPECT_EQ(m.from + m.rows, static_cast<long long>(SentRecords(recordLog).size()))
        << "answers of the sensor after the last row";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// The answer to the last request comes late at the end (the receive thread held 600 ms inside its
// hand-over): the end waits for it and it is a row of its own measurement; the next
// measurement begins with an answer to its own first request. Both together are the sensor's
// answers one after the other, none left out, none doubled.
namespace
{
// The receive thread held with the last answer's first bytes through (they wait in the chain), or
// with the whole answer: then nothing of it has reached the program when its reply time is over.
struct LateAnswerCase
{
    const char* name;
    unsigned firstBytes;
};

void PrintTo(const LateAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledEnd : public ::testing::TestWithParam<LateAnswerCase>
{
};
} // namespace

TEST_P(PolledEnd, ALateLastAnswerIsARowOfItsOwnMeasurement)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    long long ticks = -1;
    long long heldAnswer = -1; // its index in the record log
    int holds = 0;
    bool ready = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, 0, nullptr);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            CHeldReceiveSink receive(*frame.m_pPortMan);
            receive.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
            Click(page->m_btnStart);
            const SteadyClock::time_point started = SteadyClock::now();
            Wait(2000);
            receive.HoldNext(600, GetParam().firstBytes);
            // Stop as soon as the next answer is held: it answers the last request.
            ASSERT_TRUE(PumpUntil([&] { return receive.Holding(); }, 1000));
            const SteadyClock::time_point stopped = SteadyClock::now();
            Click(page->m_btnStop);
            SimRecords(machine.sim); // flushes the record log: the held answer is the last in it
            heldAnswer = static_cast<long long>(SentRecords(recordLog).size()) - 1;
            ready = PumpUntil([&] { return ReadyAgain(frame); }, 5000);
            ticks = TicksUntil(started, stopped);
            holds = receive.Holds();
            ASSERT_TRUE(ready) << "the page was not ready 5 s after Stop";

            Click(page->m_btnStart);
            Wait(1500);
            Click(page->m_btnStop);
            EXPECT_TRUE(PumpUntil([&] { return ReadyAgain(frame); }, 5000));
            SimRecords(machine.sim);
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(holds, 1);
    const auto values = PolledValueFiles(folder);
    ASSERT_EQ(values.size(), 2u);
    const CStored first = Stored(values[0], recordLog);
    const CStored second = Stored(values[1], recordLog);
    printf("first: %lld rows for %lld ticks until the Stop, from answer %lld, the held answer %lld; second: "
           "%lld rows from answer %lld; the sensor sent %zu answers\n",
           first.rows, ticks, first.from, heldAnswer, second.rows, second.from,
           SentRecords(recordLog).size());
    EXPECT_NEAR(static_cast<double>(first.rows), static_cast<double>(ticks), 1.0);
    ASSERT_GE(first.from, 0);
    ASSERT_GE(second.from, 0);
    // The held answer is a row of the first measurement. On a loaded machine the Stop may be taken
    // after a further tick was due; that tick's answer then follows it as the last row.
    EXPECT_GE(heldAnswer, first.from) << "the held answer is not a row of the first measurement";
    EXPECT_LE(heldAnswer, first.from + first.rows - 1)
        << "the held answer is not a row of the first measurement";
    EXPECT_EQ(second.from, first.from + first.rows)
        << "the second measurement does not begin with the answer after the first's last row";
    EXPECT_EQ(second.from + second.rows, static_cast<long long>(SentRecords(recordLog).size()));
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledEnd,
                         ::testing::Values(LateAnswerCase{"FirstBytesThrough", 3},
                                           LateAnswerCase{"WholeAnswerHeld", 0}),
                         [](const ::testing::TestParamInfo<LateAnswerCase>& info)
                         { return info.param.name; });

namespace
{
struct LimitCase
{
    const char* name;
    int stopSource; // 5 duration, 6 number of values
    const char* value;
    long long rows;
};

// 1 + duration x rate rows for a duration; the number asked for a count.
const LimitCase kLimitCases[] = {
    {"Duration3s", 5, "3", 31},
    {"Count25", 6, "25", 25},
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledLimit : public ::testing::TestWithParam<LimitCase>
{
};
} // namespace

// A duration or a count stop at 10/s, armed with Trigger and started with Start, while the window
// is held across the moment the stop comes (with the diagram's last point):
// the measurement stores its full number of rows, the answers one after the other.
TEST_P(PolledLimit, TheStopKeepsItsRowsWhenTheWindowIsHeldAsItComes)
{
    const LimitCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool ready = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, c.stopSource, c.value);
            if (::testing::Test::HasFatalFailure())
                return;
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            const auto started = SteadyClock::now();
            // Both end with the diagram's last point: the duration with the 31st value, 3 s after
            // the start, the count with the 25th, 2.4 s after it. The hold begins well before that
            // moment and lasts until after it, for the duration also after the run's clock: a
            // loaded machine may turn the window's pump late by a good part of a second, and the
            // stop must still come while it is held.
            const auto due = started + std::chrono::milliseconds(c.stopSource == 5 ? 3000 : 2400);
            auto holdUntil = due + std::chrono::milliseconds(500);
            if (c.stopSource == 5)
                holdUntil = std::max(holdUntil, ClockStopOf(frame) + std::chrono::milliseconds(500));
            PumpUntil([&] { return SteadyClock::now() >= due - std::chrono::milliseconds(1400); }, 10000);
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended before the window was held";
            BusyFor(std::chrono::duration_cast<std::chrono::milliseconds>(holdUntil - SteadyClock::now()));
            ready = PumpUntil([&] { return ReadyAgain(frame); }, 8000);
            SimRecords(machine.sim);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ready) << "the page was not ready after the stop";
    const auto values = PolledValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const CStored m = Stored(values[0], recordLog);
    printf("%s: %lld rows\n", c.name, m.rows);
    EXPECT_EQ(m.rows, c.rows);
    EXPECT_GE(m.from, 0) << "the rows are not the answers the sensor sent";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledLimit, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

namespace
{
// The sensor's answer cut after 5 bytes and the sensor silent from then on (its power or cable
// gone while the adapter stays), the Stop pressed into the silence before the silence itself ends
// the measurement (from the cut request on, 950 ms at 10/s and 1.5 s at 1/s).
struct SilenceCase
{
    const char* name;
    int rate;
    int periodMs;
    int retryMs; // the end's wait for an answer
    int stopAfterMs;
};

const SilenceCase kSilenceCases[] = {
    {"Rate10Stop300ms", kRate10, 100, 250, 300},
    {"Rate10Stop700ms", kRate10, 100, 250, 700},
    {"Rate1Stop300ms", kRate1, 1000, 800, 300},
};

void PrintTo(const SilenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledSilence : public ::testing::TestWithParam<SilenceCase>
{
};
} // namespace

// The page is ready again within about a second and the end's wait after the Stop, and the rows
// are the answers that came before the cut, the last of them the last row.
TEST_P(PolledSilence, AStopIntoTheSilenceOfASensorGoneMidAnswerEndsSoonWithTheRowsBeforeIt)
{
    const SilenceCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    const std::string link = "/tmp/tormeda-polledsilence-" + std::to_string(getpid());
    CUserMachine machine(
        {"--link", link, "--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    long long readyMs = -1;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, 0, nullptr, c.rate);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnStart);
            ASSERT_TRUE(Measuring(frame));
            Wait(std::max(1000, 2 * c.periodMs + c.periodMs / 2)); // some answers before the cut
            ASSERT_EQ(machine.sim.Command("cut 5"), "ok cut 5");
            Wait(c.periodMs + c.stopAfterMs); // the next answer is the one cut
            ASSERT_TRUE(Measuring(frame));
            const auto stopped = SteadyClock::now();
            Click(page->m_btnStop);
            if (PumpUntil([&] { return ReadyAgain(frame); }, 20000))
                readyMs = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - stopped)
                              .count();
            SimRecords(machine.sim);
        });
    EXPECT_EQ(code, 0);
    printf("%s: ready %lld ms after the Stop\n", c.name, readyMs);
    ASSERT_GE(readyMs, 0) << "the page was not ready 20 s after the Stop";
    EXPECT_LT(readyMs, 2000 + c.retryMs);
    const auto values = PolledValueFiles(folder);
    ASSERT_EQ(values.size(), 1u);
    const CStored m = Stored(values[0], recordLog);
    printf("%s: %lld rows from answer %lld; the sensor sent %zu answers\n", c.name, m.rows, m.from,
           SentRecords(recordLog).size());
    EXPECT_GE(m.rows, 2);
    ASSERT_GE(m.from, 0) << "the rows are not the answers the sensor sent";
    EXPECT_EQ(m.from + m.rows, static_cast<long long>(SentRecords(recordLog).size()))
        << "the last whole answer is not the last row";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledSilence, ::testing::ValuesIn(kSilenceCases),
                         [](const ::testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

namespace
{
// A sensor that falls silent (its power or cable gone while the adapter stays) or goes in the
// middle of an answer while a polled measurement runs, no Stop pressed. At 10/s the run before
// it shows what does not count as silence: one answer lost on the line and the window held 2 s.
struct SilentEndCase
{
    const char* name;
    int rate;
    int periodMs;
    const char* fault; // the simulator's switch
    long long boundMs; // the end after the switch, at most
};

// The next request goes out within a period; from it the end comes 950 ms later at 10/s ("about
// a second and the reply time"), 1.5 s later at 1/s (within three periods). The port's tests hold
// those times on its own clock; here the silence is counted as the receive side listened, which
// the sanitizers beside busy tests put off, so the bound adds 2 s of the machine's turns. A run
// that waits for the user's Stop still fails it.
constexpr long long kLoadedTurnsMs = 2000;
const SilentEndCase kSilentEndCases[] = {
    {"Rate10Silent", kRate10, 100, "silent on", 1050 + kLoadedTurnsMs},
    {"Rate10Cut", kRate10, 100, "cut 5", 1050 + kLoadedTurnsMs},
    {"Rate1Silent", kRate1, 1000, "silent on", 2500 + kLoadedTurnsMs},
    {"Rate1Cut", kRate1, 1000, "cut 5", 2500 + kLoadedTurnsMs},
};

void PrintTo(const SilentEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledSilentEnd : public ::testing::TestWithParam<SilentEndCase>
{
};

size_t ToldSilent(const CRecordingPromptService& prompt)
{
    size_t n = 0;
    for (const auto& r : prompt.Records())
        n += r.text == LangText(5611, 1000) ? 1 : 0;
    return n;
}
} // namespace

// The measurement ends by itself within its bound, the user is told once that the sensor stopped
// answering, and the rows are the answers that came before the fault, the last of them the last
// row; the page is ready for the next measurement.
TEST_P(PolledSilentEnd, ASensorThatStopsAnsweringEndsTheMeasurementWithTheRowsBeforeIt)
{
    const SilentEndCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    long long endedMs = -1;
    bool ready = false;
    bool endedByItselfBefore = false;
    size_t toldBefore = 0;
    size_t recordsBefore = 0;
    int status = -1;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, 0, nullptr, c.rate);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            if (c.periodMs == kPeriodMs)
            {
                // One answer lost on the line and the window held 2 s: the run goes on until Stop.
                Click(page->m_btnStart);
                ASSERT_TRUE(Measuring(frame));
                Wait(1000);
                ASSERT_EQ(machine.sim.Command("drop 1"), "ok drop 1");
                Wait(1000);
                BusyFor(std::chrono::milliseconds(2000));
                endedByItselfBefore = PumpUntil([&] { return !Measuring(frame); }, 1500);
                Click(page->m_btnStop);
                ASSERT_TRUE(PumpUntil([&] { return ReadyAgain(frame); }, 5000));
                Wait(300);
                toldBefore = machine.prompt.Records().size();
                SimRecords(machine.sim); // flushes the record log
                recordsBefore = SentRecords(recordLog).size();
            }
            Click(page->m_btnStart);
            ASSERT_TRUE(Measuring(frame));
            Wait(2500); // some answers before the fault
            const std::string ok = "ok " + std::string(c.fault);
            ASSERT_EQ(machine.sim.Command(c.fault), ok);
            const auto faulted = SteadyClock::now();
            if (PumpUntil([&] { return !Measuring(frame); }, 10000))
                endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - faulted)
                              .count();
            const auto endShown = [&]
            {
                return frame.m_bStorageDone && !machine.prompt.Records().empty() &&
                       page->m_btnStart.IsWindowEnabled();
            };
            ready = PumpUntil(endShown, 5000);
            Wait(300);
            status = frame.m_iLastStatusId;
            SimRecords(machine.sim);
            ASSERT_EQ(machine.sim.Command("silent off"), "ok silent off");
        });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(endedByItselfBefore) << "a lost answer or a held window ended the measurement";
    EXPECT_EQ(toldBefore, 0u) << "a lost answer or a held window was told";
    printf("%s: ended %lld ms after the fault, status %d\n", c.name, endedMs, status);
    ASSERT_GE(endedMs, 0) << "the measurement did not end by itself within 10 s";
    EXPECT_LT(endedMs, c.boundMs);
    EXPECT_TRUE(ready) << "the page was not ready again after the end";
    EXPECT_EQ(ToldSilent(machine.prompt), 1u) << "the silent sensor is not told once";
    for (const auto& r : machine.prompt.Records())
        if (r.text != LangText(5611, 1000))
            ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    const auto values = PolledValueFiles(folder);
    ASSERT_EQ(values.size(), c.periodMs == kPeriodMs ? 2u : 1u);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const CStored m = Stored(values[i], recordLog);
        printf("%s: measurement %zu: %lld rows from answer %lld\n", c.name, i + 1, m.rows, m.from);
        ASSERT_GE(m.from, 0) << "the rows are not the answers the sensor sent";
        EXPECT_GE(m.rows, 2);
        // The first run's last row is the last answer before its Stop; the silent run's the
        // last answer the sensor sent.
        const size_t last = i + 1 < values.size() ? recordsBefore : SentRecords(recordLog).size();
        EXPECT_EQ(m.from + m.rows, static_cast<long long>(last)) << "the last answer is not the last row";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledSilentEnd, ::testing::ValuesIn(kSilentEndCases),
                         [](const ::testing::TestParamInfo<SilentEndCase>& info) { return info.param.name; });

namespace
{
// One answer lost on the line at a polled rate, lost at one tick or another: `drop 1` before the
// Start loses the start's answer, later ones the answer to a tick in the middle of the run.
struct LostAnswerCase
{
    const char* name;
    int rate;
    int periodMs;
};

const LostAnswerCase kLostAnswerCases[] = {
    {"Rate10", kRate10, 100},
    {"Rate1", kRate1, 1000},
    {"Rate50PerMinute", 15, 1200},
};

void PrintTo(const LostAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledLostAnswer : public ::testing::TestWithParam<LostAnswerCase>
{
};
} // namespace

// One lost answer ends nothing, at 10/s and at the slow rates, wherever it falls: the measurement
// runs until Stop, nothing is told, and every tick is a row but the lost one, the rows one run of
// the answers the sensor sent, its last answer the last row.
TEST_P(PolledLostAnswer, OneLostAnswerEndsNothing)
{
    const LostAnswerCase& c = GetParam();
    // When `drop 1` is given, in periods after the Start (-1: before it).
    const double dropAfter[] = {-1, 1.5, 3.5};
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    struct Outcome
    {
        bool endedByItself = false;
        long long ticks = 0; // due from the Start to the Stop, the start's request included
        size_t answered = 0; // the answers the sensor sent until the end
    };
    std::vector<Outcome> outcomes;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, 0, nullptr, c.rate);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            for (const double after : dropAfter)
            {
                Outcome o;
                if (after < 0)
                {
                    ASSERT_EQ(machine.sim.Command("drop 1"), "ok drop 1");
                }
                Click(page->m_btnStart);
                const auto started = SteadyClock::now();
                ASSERT_TRUE(Measuring(frame));
                const double dropAt = after < 0 ? 0 : after;
                if (after >= 0)
                {
                    o.endedByItself =
                        PumpUntil([&] { return !Measuring(frame); }, static_cast<int>(after * c.periodMs));
                    ASSERT_EQ(machine.sim.Command("drop 1"), "ok drop 1");
                }
                // Three ticks after the lost answer, and at least as long as a silence takes (a
                // second and half a period at 10/s) and then some: a lost answer taken for a
                // silence would have ended the measurement before the Stop.
                const int afterDropMs = std::max(static_cast<int>(3.5 * c.periodMs), 2000);
                const int rest =
                    static_cast<int>(dropAt * c.periodMs) + afterDropMs -
                    static_cast<int>((SteadyClock::now() - started) / std::chrono::milliseconds(1));
                o.endedByItself = o.endedByItself || PumpUntil([&] { return !Measuring(frame); }, rest);
                const auto stopped = SteadyClock::now();
                Click(page->m_btnStop);
                o.ticks = (stopped - started) / std::chrono::milliseconds(c.periodMs) + 1;
                ASSERT_TRUE(PumpUntil([&] { return ReadyAgain(frame); }, 10000));
                Wait(300);
                SimRecords(machine.sim); // flushes the record log
                o.answered = SentRecords(recordLog).size();
                outcomes.push_back(o);
            }
        });
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    const auto values = PolledValueFiles(folder);
    ASSERT_EQ(values.size(), outcomes.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE("drop 1 " + (dropAfter[i] < 0 ? std::string("before the Start")
                                                   : std::to_string(dropAfter[i]) + " periods after it"));
        const Outcome& o = outcomes[i];
        EXPECT_FALSE(o.endedByItself) << "the lost answer ended the measurement";
        const CStored m = Stored(values[i], recordLog);
        printf("%s, measurement %zu: %lld rows from answer %lld, %lld ticks due\n", c.name, i + 1, m.rows,
               m.from, o.ticks);
        ASSERT_GE(m.from, 0) << "the rows are not the answers the sensor sent";
        EXPECT_EQ(m.from + m.rows, static_cast<long long>(o.answered))
            << "the last answer is not the last row";
        // Every tick but the lost one, give or take the tick the Stop came on.
        EXPECT_GE(m.rows, o.ticks - 2) << "ticks after the lost answer were not asked for";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledLostAnswer, ::testing::ValuesIn(kLostAnswerCases),
                         [](const ::testing::TestParamInfo<LostAnswerCase>& info)
                         { return info.param.name; });

namespace
{
// A sensor whose angle counter ran over refuses every request (NACK 61): streamed, the start of its
// stream; polled, each raw-value request, from the Start or after a few answers.
struct RefusalCase
{
    const char* name;
    int rate;
    const char* baud;
    int refuseAfterMs; // -1: before the Start
};

const RefusalCase kRefusalCases[] = {
    {"Stream2500", 1, "921600", -1},
    {"Rate10FromTheStart", kRate10, "115200", -1},
    {"Rate10AfterAnswers", kRate10, "115200", 1000},
    {"Rate1AfterAnswers", kRate1, "115200", 2500},
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusingSensor : public ::testing::TestWithParam<RefusalCase>
{
};
} // namespace

// The measurement ends by itself and the user is told once, as a refused stream is told: a
// protocol error, not a sensor that stopped answering (which would send them to the cable). The
// rows are the answers that came before the refusal; the page is ready again.
TEST_P(RefusingSensor, ARefusedRequestIsToldAsTheRefusedStreamIs)
{
    const RefusalCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", c.baud, "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool ended = false, ready = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpPolled(frame, folder, 0, nullptr, c.rate);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            if (c.refuseAfterMs < 0)
            {
                ASSERT_EQ(machine.sim.Command("overflow on"), "ok overflow on");
            }
            Click(page->m_btnStart);
            if (c.refuseAfterMs >= 0)
            {
                ASSERT_TRUE(Measuring(frame));
                Wait(c.refuseAfterMs);
                ASSERT_EQ(machine.sim.Command("overflow on"), "ok overflow on");
            }
            ended = PumpUntil([&] { return !Measuring(frame); }, 10000);
            ready = PumpUntil([&] { return ReadyAgain(frame) && !machine.prompt.Records().empty(); }, 10000);
            Wait(300);
            SimRecords(machine.sim);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ended) << "the measurement did not end by itself";
    EXPECT_TRUE(ready) << "the page was not ready again after the end";
    ASSERT_EQ(machine.prompt.Records().size(), 1u);
    EXPECT_EQ(machine.prompt.Records()[0].text, LangText(5268, 1000))
        << "told: " << machine.prompt.Records()[0].text.GetString();
    if (c.refuseAfterMs >= 0)
    {
        const auto values = PolledValueFiles(folder);
        ASSERT_EQ(values.size(), 1u);
        const CStored m = Stored(values[0], recordLog);
        printf("%s: %lld rows from answer %lld\n", c.name, m.rows, m.from);
        ASSERT_GE(m.from, 0) << "the rows are not the answers the sensor sent";
        EXPECT_EQ(m.from + m.rows, static_cast<long long>(SentRecords(recordLog).size()))
            << "the last answer before the refusal is not the last row";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusingSensor, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A sensor that falls silent while an armed trigger waits for its start, at 10/s in an automatic
// series and at 1/s alone: no run had started, so no values are kept and no file is written; the
// user is told once that the sensor stopped answering before the start, the trigger is off (the
// series ended) and the page ready again.
TEST(PolledTriggerWait, ASensorSilentWhileTheTriggerWaitsSaysNoRunHadStarted)
{
    struct Case
    {
        const char* name;
        int rate;
        long long boundMs; // the wait's end after the silence, at most (as a run's, above)
        bool autoRepeat;
    };
    const Case cases[] = {{"10/s", kRate10, 1050 + kLoadedTurnsMs, true},
                          {"1/s", kRate1, 2500 + kLoadedTurnsMs, false}};
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                SetUpPolled(frame, folder, 5, "5", c.rate);
                if (::testing::Test::HasFatalFailure())
                    return;
                frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                Wait(200);
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                if ((page->m_chkTriggerAutoRepeat.GetCheck() == BST_CHECKED) != c.autoRepeat)
                    Click(page->m_chkTriggerAutoRepeat);
                ArmTrigger(frame, &page);
                if (::testing::Test::HasFatalFailure())
                    return;
                const size_t told = machine.prompt.Records().size();
                ASSERT_EQ(machine.sim.Command("silent on"), "ok silent on");
                const auto silent = SteadyClock::now();
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "the wait did not end";
                const long long endedMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - silent)
                        .count();
                EXPECT_LT(endedMs, c.boundMs);
                ASSERT_TRUE(PumpUntil(
                    [&] { return ReadyAgain(frame) && machine.prompt.Records().size() > told; }, 5000))
                    << "the page is not ready again, or nothing was told";
                Wait(300);
                ASSERT_EQ(machine.prompt.Records().size(), told + 1);
                EXPECT_EQ(machine.prompt.Records().back().text, LangText(5612, LANG_ENGLISH));
                EXPECT_FALSE(page->IsTriggerArmed());
                EXPECT_EQ(page->m_btnTrigger.GetWindowText(), LangText(5324, LANG_ENGLISH));
                EXPECT_TRUE(page->m_btnTrigger.IsWindowEnabled());
                ASSERT_EQ(machine.sim.Command("silent off"), "ok silent off");
            }
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(PolledValueFiles(folder).empty()) << "a wait without a start wrote a file";
}
