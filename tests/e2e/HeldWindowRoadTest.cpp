// The window's thread held busy for seconds during a fast stream, while the receive thread runs
// on, as on a loaded or swapping desktop: the whole program against the simulated sensor, the
// stored rows compared with the records the sensor sent (its record log).
#include "MainRoadDriver.h"

#include "app/frame/CProgramServices.h"
#include "platform/CStringTable.h"

#include <unistd.h>

using namespace e2e;

namespace
{
using SteadyClock = std::chrono::steady_clock;

// The longest turn of the window's thread while it runs, as a 10-ms timer sees it.
class CTurnWatch
{
public:
    CTurnWatch()
    {
        m_last = SteadyClock::now();
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this]
                         {
                             const auto now = SteadyClock::now();
                             m_longestMs = std::max<long long>(
                                 m_longestMs,
                                 std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last).count());
                             m_last = now;
                         });
        m_timer.start(10);
    }
    long long LongestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    SteadyClock::time_point m_last;
    long long m_longestMs = 0;
};

// One start of the program with the port services changed first (the port manager is made later,
// inside the message loop).
int StartWith(CUserMachine& machine, const std::function<void(CPortServices&)>& services,
              const std::function<void(CMainFrame&)>& drive)
{
    CProgramRun run;
    run.pPrompt = &machine.prompt;
    run.started = [&](CProgramServices& program, CTormedaApp& app)
    {
        services(program.PortServices());
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        QTimer::singleShot(0,
                           [frame, &drive]
                           {
                               if (frame)
                                   drive(*frame);
                               if (AfxGetMainWnd())
                                   AfxGetMainWnd()->PostMessage(WM_CLOSE);
                           });
    };
    return RunTormeda({"tormeda"}, run);
}

// Torque and angle at the given rate (0: 5000/s, 1: 2500/s), the torque stored as sent, stopped
// by hand, the values into folder.
void SetUpStream(CMainFrame& frame, const std::string& folder, DWORD rate)
{
    SetUpMeasurement(frame, folder, 30, false, true);
    if (::testing::Test::HasFatalFailure())
        return;
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    if (rate != 0)
    {
        ASSERT_TRUE(Pick(adjust->m_cbRate, rate));
        adjust->OnCbnSelchangeRate();
    }
    ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, rate);
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // the user stops
    adjust->OnCbnSelchangeStopSource();
    frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
    Wait(300);
}

// The measured-value file's rows against the record log.
struct CStoredRows
{
    long long rows = -1;
    long long from = -1;
    long long sent = -1;
};

CStoredRows StoredRows(const std::string& folder, const std::string& recordLog)
{
    CStoredRows r;
    std::vector<std::string> values;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) >= 0)
            values.push_back(f);
    EXPECT_EQ(values.size(), 1u);
    if (values.size() != 1)
        return r;
    const std::vector<std::string> lines = Lines(values[0]);
    r.rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    r.from = RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(r.rows), recordLog);
    r.sent = static_cast<long long>(SentRecords(recordLog).size());
    return r;
}

std::string LinkOf(const char* test)
{
    return std::string("/tmp/tormeda-") + test + "-" + std::to_string(getpid());
}

struct HeldCase
{
    const char* name;
    DWORD rate; // the rate list's index
    int heldMs;
};

const HeldCase kHeldCases[] = {
    {"R2500_Held1s", 1, 1000}, {"R2500_Held3s", 1, 3000}, {"R2500_Held10s", 1, 10000},
    {"R5000_Held1s", 0, 1000}, {"R5000_Held3s", 0, 3000}, {"R5000_Held10s", 0, 10000},
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldWindowRoad : public ::testing::TestWithParam<HeldCase>
{
};
} // namespace

// The window held once for seconds during the stream, then stopped by hand: the measurement runs
// on until the Stop, tells nothing, and every record the sensor sent is a row, in order.
TEST_P(HeldWindowRoad, EveryRecordIsARowAfterTheWindowWasHeld)
{
    const HeldCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link",
                          LinkOf("held-window"), "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool endedByItself = false;
    long long longestTurnMs = -1;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpStream(frame, folder, c.rate);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1000);
            ASSERT_TRUE(Measuring(frame));
            BusyFor(std::chrono::milliseconds(c.heldMs));
            {
                // The catch-up: the backlog is taken in turns that leave the window responsive.
                CTurnWatch turns;
                Wait(2000);
                longestTurnMs = turns.LongestMs();
            }
            endedByItself = !Measuring(frame);
            if (endedByItself)
                return;
            Click(page->m_btnStop);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 20000));
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 500);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(endedByItself) << "the measurement ended by itself";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    const CStoredRows stored = StoredRows(folder, recordLog);
    printf("%s: %lld rows from record %lld; the sensor sent %lld; longest turn after the hold %lld ms\n",
           c.name, stored.rows, stored.from, stored.sent, longestTurnMs);
    EXPECT_GE(stored.from, 0);
    EXPECT_EQ(stored.from + stored.rows, stored.sent) << "records the sensor sent are no row";
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldWindowRoad, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

// A receive queue whose budget the held window uses up (a small one, so that a few seconds do):
// the measurement ends, the user is told that the program could not keep up, not of a protocol
// error, and every record received before the loss is a row.
TEST(HeldWindowRoads, AUsedUpReceiveBudgetEndsTheMeasurementWithItsOwnMessageAndKeepsTheRowsBefore)
{
    constexpr size_t kBudget = 64 * 1024; // about 2.2 s of 5000/s, in blocks of about 250 bytes
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link",
                          LinkOf("receive-budget"), "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    long long sentBeforeHold = -1;
    long long pointsBeforeHold = -1;
    bool ended = false;
    const int code = StartWith(
        machine, [&](CPortServices& services) { services.nReceiveQueueBytes = kBudget; },
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpStream(frame, folder, 0);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1000);
            ASSERT_TRUE(Measuring(frame));
            sentBeforeHold = SimRecords(machine.sim);
            // What the program had taken in: a slow build on a busy machine may be behind the
            // sensor already, with part of the budget in use when the hold begins.
            pointsBeforeHold = frame.DiagramView()->GetPointCount();
            BusyFor(std::chrono::milliseconds(5000));
            ended = PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 20000);
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 2000);
            SimRecords(machine.sim);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ended) << "the measurement did not end";
    ASSERT_EQ(machine.prompt.Records().size(), 1u);
    EXPECT_EQ(machine.prompt.Records()[0].text, LangText(5600, 1000));
    const CStoredRows stored = StoredRows(folder, recordLog);
    printf("%lld rows from record %lld; %lld sent and %lld taken in before the hold, %lld in all\n",
           stored.rows, stored.from, sentBeforeHold, pointsBeforeHold, stored.sent);
    ASSERT_GE(stored.from, 0) << "the rows are not one run of the records the sensor sent";
    EXPECT_LT(stored.from + stored.rows, stored.sent) << "no record was lost: the budget was not used up";
    // Beyond what had been taken in before the hold, the queue held its budget, less at most one
    // read's blocks, and the records still on their way when the hold began. The reads come about
    // 10 ms apart, blocks of 200 bytes or more, each with its entry's cost.
    const long long heldRecords =
        static_cast<long long>((kBudget - 8192) * 200 / CPortDataQueue::EntryCost(200)) / 5 - 200;
    ASSERT_GT(pointsBeforeHold, 0);
    EXPECT_GE(stored.rows, pointsBeforeHold + heldRecords) << "records received before the loss are no row";
}
