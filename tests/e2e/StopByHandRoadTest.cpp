// Stop by hand on the measurement page, the most common end of a measurement, on the whole program
// against the simulated sensor: the page is ready again soon after, and the stored rows are the
// values the sensor sent.
#include "MainRoadDriver.h"

using namespace e2e;

namespace
{
enum class StopKind
{
    Angle, // torque and angle
    Speed, // torque, speed and power
};

struct HandStopCase
{
    const char* name;
    int rate; // index into the rate list: 1 = 2500/s, 6 = 200/s, 14 = 1/s (polled)
    const char* baud;
    bool trigger;
    StopKind kind;
    bool storage;
};

// Every value of every column appears in some row; the sensor's default line (115200) only
// carries the slow rates.
const HandStopCase kHandStopCases[] = {
    {"R200_115200_Start_Angle_NotStored", 6, "115200", false, StopKind::Angle, false}, // make run's road
    {"R200_921600_Trigger_Speed_Stored", 6, "921600", true, StopKind::Speed, true},
    {"R1_115200_Trigger_Angle_Stored", 14, "115200", true, StopKind::Angle, true},
    {"R1_921600_Start_Speed_NotStored", 14, "921600", false, StopKind::Speed, false},
    {"R2500_921600_Trigger_Speed_NotStored", 1, "921600", true, StopKind::Speed, false},
    {"R2500_921600_Start_Angle_Stored", 1, "921600", false, StopKind::Angle, true},
};

// The page's buttons as the user sees them: enabled or not.
struct CButtons
{
    bool start, stop, single, trigger, control, parameterSets, angleZeroAtStart, angleZeroAtStop;
    bool operator==(const CButtons&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CButtons& b)
{
    return os << "start " << b.start << ", stop " << b.stop << ", single " << b.single << ", trigger "
              << b.trigger << ", control " << b.control << ", parameter sets " << b.parameterSets
              << ", angle zero at start " << b.angleZeroAtStart << ", at stop " << b.angleZeroAtStop;
}

CButtons Buttons(CDlgMeasureDiagram& page)
{
    return {page.m_btnStart.IsWindowEnabled() != 0,
            page.m_btnStop.IsWindowEnabled() != 0,
            page.m_btnSingle.IsWindowEnabled() != 0,
            page.m_btnTrigger.IsWindowEnabled() != 0,
            page.m_btnControl.IsWindowEnabled() != 0,
            page.m_btnParameterSets.IsWindowEnabled() != 0,
            page.m_chkAngleZeroAtStart.IsWindowEnabled() != 0,
            page.m_chkAngleZeroAtStop.IsWindowEnabled() != 0};
}

// The kind, the rate, no stop condition, the torque stored as sent (four decimals, one value per
// row), and the measured values and the diagram stored or nothing stored.
void SetUpStopByHand(CMainFrame& frame, const HandStopCase& c, const std::string& folder)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    MeasureAdjustStruct& r = *adjust->m_psMeasureAdjust;
    const bool speed = c.kind == StopKind::Speed;
    CButton& box = speed ? adjust->m_chkSpeed : adjust->m_chkAngle;
    if ((speed ? r.bSpeedOn : r.bAngleOn) != 1)
    {
        Click(box);
        Wait(1500); // the sensor switches over: a write and its restart
        ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 15000)) << "the sensor did not switch";
    }
    ASSERT_EQ(speed ? r.bSpeedOn : r.bAngleOn, 1);
    ASSERT_TRUE(Pick(adjust->m_cbRate, static_cast<DWORD>(c.rate)));
    adjust->OnCbnSelchangeRate();
    ASSERT_EQ(r.iMeasureRate, static_cast<DWORD>(c.rate));
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // no stop condition: the user stops
    adjust->OnCbnSelchangeStopSource();
    ASSERT_TRUE(Pick(adjust->m_cbDecimals[0], 4));
    adjust->OnCbnSelchangeDecimals0();
    ASSERT_TRUE(Pick(adjust->m_cbAveraging[0], 0));
    adjust->OnCbnSelchangeAveraging0();

    CDlgDocumentation* docu = DocumentationPage(frame);
    ASSERT_NE(docu, nullptr);
    docu->m_psDocumentation->sAutoStorageMW.bShowHint = 0; // asked not to be told again
    std::filesystem::create_directories(folder);
    docu->m_brwMWDir.SetPathName(CString(folder.c_str()));
    docu->m_brwDMDir.SetPathName(CString(folder.c_str()));
    ASSERT_TRUE(Pick(docu->m_cmbColumnSeparator, 1));  // ';'
    ASSERT_TRUE(Pick(docu->m_cmbDecimalSeparator, 1)); // '.'
    ASSERT_TRUE(Pick(docu->m_cmbMWStorage, c.storage ? 2 : 0));
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
    ASSERT_TRUE(Pick(docu->m_cmbDMStorage, c.storage ? DOCU_AUTO_STORAGE_DM_AUTO_INDEXED : 0));
}

class StopByHandRoad : public ::testing::TestWithParam<HandStopCase>
{
};
} // namespace

// After about 5 s of measuring the user presses Stop (with the trigger: Trigger, Start, then
// Stop): within 3 s the page offers what it offered before the measurement and the status bar says
// the program is ready; a stored file holds a run of the records the sensor sent.
TEST_P(StopByHandRoad, ThePageIsReadyAgainSoonAfter)
{
    const HandStopCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", c.baud, "--calib", "2", "--mode",
                          c.kind == StopKind::Speed ? "speed" : "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    CButtons before{}, after{};
    int statusAfter = -1;
    bool ready = false;
    bool storedDone = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpStopByHand(frame, c, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            before = Buttons(*page);
            EXPECT_EQ(frame.m_iLastStatusId, 5270);
            if (c.trigger)
            {
                Click(page->m_btnTrigger);
                ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
                Wait(300);
            }
            ASSERT_TRUE(page->m_btnStart.IsWindowEnabled());
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(5000);
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended by itself";
            ASSERT_TRUE(page->m_btnStop.IsWindowEnabled());
            Click(page->m_btnStop);
            ready = PumpUntil(
                [&]
                {
                    return !Measuring(frame) && frame.m_iLastStatusId == 5270 && Buttons(*page) == before &&
                           (!c.storage || frame.m_bStorageDone);
                },
                3000);
            after = Buttons(*page);
            statusAfter = frame.m_iLastStatusId;
            storedDone = frame.m_bStorageDone;
            if (!ready)
                printf("after 3 s: measuring %d, flow %d, status %d, storage done %d\n", Measuring(frame),
                       frame.ZM_GetFlow(), statusAfter, storedDone);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ready) << "the page was not ready 3 s after Stop";
    EXPECT_EQ(after, before);
    EXPECT_EQ(statusAfter, 5270) << "the status bar does not say ready";
    EXPECT_TRUE(storedDone || !c.storage) << "the files were not finished";
    const std::vector<std::string> values = FilesIn(folder, ".csv");
    if (!c.storage)
    {
        EXPECT_TRUE(values.empty());
        EXPECT_TRUE(FilesIn(folder, ".bmp").empty());
    }
    else
    {
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(FilesIn(folder, ".bmp").size(), 1u);
        const std::vector<std::string> lines = Lines(values[0]);
        const long long rows = ValueRows(lines);
        printf("%s: %lld rows\n", values[0].c_str(), rows);
        const size_t first = FirstValueRow(lines);
        const long long from = RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows),
                                                       recordLog, c.kind == StopKind::Speed);
        // Every value the sensor sent until the stop reached it is a row: the last row is its last.
        EXPECT_EQ(from + rows, static_cast<long long>(SentRecords(recordLog).size()))
            << "rows left out at the end";
    }
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StopByHandRoad, ::testing::ValuesIn(kHandStopCases),
                         [](const ::testing::TestParamInfo<HandStopCase>& info) { return info.param.name; });

namespace
{
// Connected at 921600 with torque and angle at 200/s, nothing stored, no stop condition; the page
// shown and its buttons noted as the ready state.
CDlgMeasureDiagram* ReadyPage(CMainFrame& frame, const std::string& folder, CButtons& ready)
{
    if (!PumpUntil([&] { return Connected(frame); }, 30000))
    {
        ADD_FAILURE() << "the sensor did not connect";
        return nullptr;
    }
    SetUpStopByHand(frame, {"", 6, "921600", false, StopKind::Angle, false}, folder);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
    Wait(300);
    CDlgMeasureDiagram* page = MeasurePage(frame);
    if (page)
        ready = Buttons(*page);
    return page;
}

// Within 3 s: nothing measures, the trigger is disarmed, the buttons are those of the ready page
// and the status bar says ready.
bool ReadyAgain(CMainFrame& frame, CDlgMeasureDiagram& page, const CButtons& ready)
{
    const bool ok = PumpUntil(
        [&]
        {
            return !Measuring(frame) && page.m_psMsureDgrm->bTrggrArmed != 1 &&
                   frame.m_iLastStatusId == 5270 && Buttons(page) == ready;
        },
        3000);
    EXPECT_TRUE(ok) << "not ready: measuring " << Measuring(frame) << ", armed "
                    << int(page.m_psMsureDgrm->bTrggrArmed) << ", status " << frame.m_iLastStatusId << ", "
                    << Buttons(page);
    return ok;
}

size_t SentValues(SimProcess& sim, const std::string& recordLog)
{
    SimRecords(sim); // flushes the log
    return SentRecords(recordLog).size();
}
} // namespace

// The other ways to begin and end on the measurement page, one after the other on one run of the
// program: Single asks the sensor for one value; Control switches the control signal on and off;
// Trigger pressed again ends a measurement it armed; a trigger fired by a torque level starts the
// measurement without Start. After each the page is ready again.
TEST(MeasurePageRoads, SingleControlTriggerAndALevelStartEachLeaveThePageReady)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            CButtons ready{};
            CDlgMeasureDiagram* page = ReadyPage(frame, machine.dir.File("measurements"), ready);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(ready.start && ready.single && ready.trigger && ready.control && !ready.stop)
                << ready;

            {
                SCOPED_TRACE("Single");
                const size_t before = SentValues(machine.sim, recordLog);
                Click(page->m_btnSingle);
                EXPECT_TRUE(PumpUntil([&] { return SentValues(machine.sim, recordLog) == before + 1; }, 3000))
                    << "the sensor was not asked for one value";
                ReadyAgain(frame, *page, ready);
            }
            for (const BYTE mode : {BYTE{1}, BYTE{0}})
            {
                SCOPED_TRACE(mode ? "Control on" : "Control off");
                Click(page->m_btnControl);
                EXPECT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->iCtrlMode == mode; }, 3000));
                Wait(500); // the value read after the switch
                ReadyAgain(frame, *page, ready);
            }
            {
                SCOPED_TRACE("Trigger, Start, Trigger");
                Click(page->m_btnTrigger);
                ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
                Wait(300);
                Click(page->m_btnStart);
                ASSERT_TRUE(PumpUntil([&] { return frame.m_bTriggerStarted == 1; }, 3000));
                Wait(2000);
                ASSERT_TRUE(page->m_btnTrigger.IsWindowEnabled());
                Click(page->m_btnTrigger);
                ReadyAgain(frame, *page, ready);
            }
            {
                SCOPED_TRACE("a torque level starts, Stop ends");
                frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                Wait(100);
                auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                ASSERT_NE(adjust, nullptr);
                ASSERT_TRUE(Pick(adjust->m_cbStartSource, 1)); // torque level
                adjust->OnCbnSelchangeStartSource();
                Type(adjust->m_edStartLevel, "0");
                frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                Wait(300);
                Click(page->m_btnTrigger);
                ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
                // The simulated torque swings through zero within a few seconds.
                ASSERT_TRUE(PumpUntil([&] { return frame.m_bTriggerStarted == 1; }, 15000))
                    << "the level did not start the measurement";
                Wait(1000);
                ASSERT_TRUE(page->m_btnStop.IsWindowEnabled());
                Click(page->m_btnStop);
                ReadyAgain(frame, *page, ready);
            }
        });
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// Exit from the menu (Ctrl+E) while a measurement runs: the measurement ends, every row the
// sensor sent is stored, and the program ends.
TEST(MeasurePageRoads, ExitFromTheMenuWhileMeasuringStoresTheRowsAndEnds)
{
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    bool measured = false, ended = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpStopByHand(frame, {"", 6, "921600", false, StopKind::Angle, true}, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnStart);
            measured = PumpUntil([&] { return Measuring(frame); }, 3000);
            Wait(2000);
            QTest::keyClick(page->m_btnStop.Host(), Qt::Key_E, Qt::ControlModifier);
            // Should the program not end, the close after the road ends it.
            ended = PumpUntil([] { return AfxGetMainWnd() == nullptr; }, 10000);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(measured);
    EXPECT_TRUE(ended) << "Exit did not end the program";
    SimRecords(machine.sim);
    const std::vector<std::string> values = FilesIn(folder, ".csv");
    ASSERT_EQ(values.size(), 1u);
    const std::vector<std::string> lines = Lines(values[0]);
    const long long rows = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    EXPECT_GT(rows, 300);
    const long long from =
        RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog);
    EXPECT_EQ(from + rows, static_cast<long long>(SentRecords(recordLog).size()))
        << "rows left out at the end";
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
}

// The angle set to zero at the start and at the end, Stop by hand: the end waits for the sensor's
// answer to the angle reset, and also when that answer is lost the page is ready again soon.
TEST(MeasurePageRoads, StopByHandWithTheAngleZeroedAtStartAndStop)
{
    for (const bool answerLost : {false, true})
    {
        SCOPED_TRACE(answerLost ? "the answer to the reset lost" : "the reset answered");
        CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
        ASSERT_FALSE(machine.tty.empty());
        bool sawReset = false;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                CButtons ready{};
                CDlgMeasureDiagram* page = ReadyPage(frame, machine.dir.File("measurements"), ready);
                ASSERT_NE(page, nullptr);
                for (CButton* box : {&page->m_chkAngleZeroAtStart, &page->m_chkAngleZeroAtStop})
                    if (box->GetCheck() != BST_CHECKED)
                        Click(*box);
                ASSERT_EQ(page->m_psMeasureDgrmStruct->bSetAngleZeroAtStart, 1);
                ASSERT_EQ(page->m_psMeasureDgrmStruct->bSetAngleZeroAtStop, 1);
                Click(page->m_btnStart);
                ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
                Wait(2000);
                if (answerLost)
                    EXPECT_EQ(machine.sim.Command("drop 1"), "ok drop 1");
                Click(page->m_btnStop);
                sawReset =
                    PumpUntil([&] { return frame.ZM_GetFlow() == ZM_SET_ANGLE_TO_ZERO_MSR_STOP; }, 3000);
                ReadyAgain(frame, *page, ready);
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(sawReset) << "the end sent no angle reset";
        for (const auto& r : machine.prompt.Records())
            ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    }
}

namespace
{
struct PollCase
{
    const char* name;
    int rate; // 13 = 10/s, 14 = 1/s
    const char* baud;
    int periodMs;
    int firstTurnTick; // the tick before which the first long turn begins
    int ticksBetweenTurns;
    int turns;
    int turnMs; // a turn ends this long after the tick it begins before, just before a later tick
};

const PollCase kPollCases[] = {
    {"R10_115200", 13, "115200", 100, 5, 5, 10, 100},
    {"R10_921600", 13, "921600", 100, 5, 5, 10, 100},
    // At 1/s only a turn of a period holds a tick up to the next one.
    {"R1_115200", 14, "115200", 1000, 4, 2, 5, 1000},
};

using SteadyClock = std::chrono::steady_clock;

// Holds the GUI thread now and then for one long turn that begins just before a poll tick and ends
// a moment before a later one. The ticks are known from the moment the page's poll timer starts,
// which a thread of its own watches for, and from the first ticks.
class CLongTurns
{
public:
    CLongTurns(CDlgMeasureDiagram& page, const PollCase& c) : m_page(page), m_case(c)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CLongTurns()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Done() const { return m_done; }
    // The moment the poll timer started (its tick n comes n periods later).
    SteadyClock::time_point Started() const { return m_started; }
    int TurnsHeld() const { return m_held; }

private:
    void Run()
    {
        const auto period = std::chrono::milliseconds(m_case.periodMs);
        // The timer's start, seen as it happens: its tick n comes n periods later.
        while (!m_page.m_MMTimer.IsRunning() && !m_stop)
            std::this_thread::yield();
        SteadyClock::time_point start = SteadyClock::now();
        m_started = start;
        // The timer's thread queues each tick a little after it is due: the earliest of the
        // first ticks as they are queued, less their periods, is the phase of the ticks.
        SteadyClock::duration late = std::chrono::hours(1);
        bool was = false;
        for (long n = 1; n <= 3 && !m_stop;)
        {
            const bool queued = m_page.m_bTickQueued.load();
            if (queued && !was)
                late = std::min(late, SteadyClock::now() - (start + n++ * period));
            was = queued;
            std::this_thread::yield();
        }
        start += late;
        const auto tick = [&](long n) { return start + n * period; };
        for (int turn = 0; turn < m_case.turns && !m_stop; ++turn)
        {
            const long k = m_case.firstTurnTick + turn * m_case.ticksBetweenTurns;
            const auto begin = tick(k) - std::chrono::milliseconds(8);
            // The tick's thread and the loop answer a little late, by an amount that varies: the
            // turns end from 0.1 to 2.1 ms before the next tick.
            const auto early = std::chrono::microseconds(100 + 500 * (turn % 5));
            const auto end = tick(k) + std::chrono::milliseconds(m_case.turnMs) - early;
            std::this_thread::sleep_until(begin);
            if (m_stop)
                break;
            QMetaObject::invokeMethod(
                qApp,
                [this, end]
                {
                    // A long turn of the window: a first showing of a page, a redraw, a busy machine.
                    while (SteadyClock::now() < end)
                    {
                    }
                    ++m_held;
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_until(end + period);
        }
        std::this_thread::sleep_until(tick(m_case.firstTurnTick + m_case.turns * m_case.ticksBetweenTurns));
        m_done = true;
        // Wakes the loop that waits for the turns.
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    }

    CDlgMeasureDiagram& m_page;
    const PollCase m_case;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_held{0};
    SteadyClock::time_point m_started{};
};

// The records of sent that the rows skip between the first row's record and the last row's, the
// rows matched in order by torque and angle (see RunsInRecords); -1 when a row is no record.
long long RecordsLeftOut(const std::vector<CValueRow>& rows, const std::vector<CSentRecord>& sent)
{
    const auto offset = [](const CValueRow& row, const CSentRecord& rec)
    { return (std::llround(row.angle / 0.25) - rec.second) & 0xFFFF; };
    const auto matches = [&](const CValueRow& row, const CSentRecord& rec, long long angleOffset)
    { return std::fabs(row.torque - rec.torque * 0.0005) < 1e-6 && offset(row, rec) == angleOffset; };
    for (size_t k = 0; !rows.empty() && k < sent.size(); ++k)
    {
        const long long angleOffset = offset(rows[0], sent[k]);
        if (!matches(rows[0], sent[k], angleOffset))
            continue;
        size_t at = k;
        bool all = true;
        for (size_t j = 1; j < rows.size() && all; ++j)
        {
            size_t next = at + 1;
            while (next < sent.size() && !matches(rows[j], sent[next], angleOffset))
                ++next;
            all = next < sent.size();
            at = next;
        }
        if (all)
            return static_cast<long long>(at - k + 1 - rows.size());
    }
    return -1;
}

void PrintTo(const PollCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolledRoad : public ::testing::TestWithParam<PollCase>
{
};
} // namespace

// A polled measurement while the window is held now and then for one long turn that ends just
// before a poll tick: every answer the sensor sent between the first row and the last is a row,
// and the rows stand for the time measured, one a period.
TEST_P(PolledRoad, EveryAnswerIsARowAfterLongTurnsOfTheWindow)
{
    const PollCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", c.baud, "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    long long ticks = -1;
    int held = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpStopByHand(frame, {"", c.rate, c.baud, false, StopKind::Angle, true}, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            CLongTurns turns(*page, c);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            // The program's loop as it runs, without the pauses of PumpUntil: a tick that waited
            // through a turn is taken as soon as the turn ends.
            const auto deadline = SteadyClock::now() + std::chrono::seconds(60);
            while (!turns.Done() && SteadyClock::now() < deadline)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_TRUE(turns.Done());
            held = turns.TurnsHeld();
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended by itself";
            // Ticks until the stop, and the request of the start.
            ticks = (SteadyClock::now() - turns.Started()) / std::chrono::milliseconds(c.periodMs) + 1;
            Click(page->m_btnStop);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 5000));
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(held, c.turns);
    const std::vector<std::string> values = FilesIn(folder, ".csv");
    ASSERT_EQ(values.size(), 1u);
    const std::vector<std::string> lines = Lines(values[0]);
    const long long count = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    std::vector<CValueRow> rows;
    ASSERT_TRUE(TorqueAngleRows(lines, first, first + static_cast<size_t>(count), rows));
    const long long leftOut = RecordsLeftOut(rows, SentRecords(recordLog));
    printf("%s: %lld rows for %lld ticks, %lld answers left out, %d long turns\n", c.name, count, ticks,
           leftOut, held);
    EXPECT_EQ(leftOut, 0) << "answers of the sensor that are no row";
    // A row's time is its number times the period: a tick the window held up is made up.
    EXPECT_NEAR(static_cast<double>(count), static_cast<double>(ticks), 1.0) << "rows for the time measured";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PolledRoad, ::testing::ValuesIn(kPollCases),
                         [](const ::testing::TestParamInfo<PollCase>& info) { return info.param.name; });

namespace
{
enum class Lamp
{
    Other,
    Green,
    Red
};

Lamp LampColour(CMainFrame& frame)
{
    auto* light = dynamic_cast<CAFormLight*>(frame.m_sPointer.pLight);
    if (!light || !light->m_pLamp)
        return Lamp::Other;
    const QImage shot = light->m_pLamp->Host()->grab().toImage();
    const QRgb c = shot.pixel(shot.width() / 2, shot.height() / 2);
    return qGreen(c) > qRed(c) + 50 ? Lamp::Green : qRed(c) > qGreen(c) + 50 ? Lamp::Red : Lamp::Other;
}
} // namespace

// At 200/s with an upper torque limit of 2.5 N·m the user presses Stop while the torque rises to a
// new peak near the limit. The records the sensor sends until the stop reaches it are rows of
// the measured-value file: the IO/NIO row tests the largest torque of those rows, and its verdict
// and the lamp are that of the rows.
TEST(MeasurePageRoads, TheVerdictOfAStopByHandCoversEveryStoredRow)
{
    CUserMachine machine({"--baud", "115200", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    constexpr double kLimit = 2.5;
    int pointsAtStop = -1, pointsAtEnd = -1;
    double valueAtStop = 0.0;
    BYTE result = 9;
    Lamp lamp = Lamp::Other;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpStopByHand(frame, {"", 6, "115200", false, StopKind::Angle, true}, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            if (adjust->m_chkLimit[0].GetCheck() != BST_CHECKED)
                Click(adjust->m_chkLimit[0]);
            ASSERT_TRUE(Pick(adjust->m_cbLimitMeasurand[0], 0)); // torque
            Type(adjust->m_edLimit[1], "2.5");
            ASSERT_EQ(adjust->m_strIOUpperLimitOfMeasurand1, "2.5");
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            docu->m_psDocumentation->sAutoStorageIONIO.bShowHint = 0;
            docu->m_brwIONIODir.SetPathName(CString(folder.c_str()));
            ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 1)); // all into one file

            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            // Started while the torque is low, the running maximum passes the limit's neighbourhood.
            ASSERT_TRUE(PumpUntil(
                [&]
                {
                    Click(page->m_btnSingle);
                    Wait(150);
                    return frame.m_dValue[0] < 1.0;
                },
                15000))
                << "the torque stayed high";
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_NE(diagram, nullptr);
            // A new peak near the limit, or past it when the window took several records at once.
            const bool rising = PumpUntil(
                [&]
                {
                    const double v = frame.m_dValue[0];
                    return v >= frame.m_dMax[0] && v >= kLimit - 0.1;
                },
                15000);
            ASSERT_TRUE(rising) << "the torque never rose to a peak above " << kLimit - 0.1;
            valueAtStop = frame.m_dValue[0];
            pointsAtStop = diagram->GetPointCount();
            Click(page->m_btnStop);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 5000));
            Wait(500);
            pointsAtEnd = diagram->GetPointCount();
            result = page->m_bResultIONIO1;
            lamp = LampColour(frame);
        });
    EXPECT_EQ(code, 0);

    std::string values, results;
    for (const std::string& f : FilesIn(folder, ".csv"))
    {
        const auto l = Lines(f);
        (std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; }) !=
                 l.end()
             ? values
             : results) = f;
    }
    ASSERT_FALSE(values.empty());
    ASSERT_FALSE(results.empty());
    const std::vector<std::string> lines = Lines(values);
    const long long count = ValueRows(lines);
    const size_t first = FirstValueRow(lines);
    std::vector<CValueRow> rows;
    ASSERT_TRUE(TorqueAngleRows(lines, first, first + static_cast<size_t>(count), rows));
    ASSERT_FALSE(rows.empty());
    double rowMax = rows[0].torque;
    for (const CValueRow& row : rows)
        rowMax = std::max(rowMax, row.torque);
    const std::vector<std::string> resultLines = Lines(results);
    ASSERT_FALSE(resultLines.empty());
    const std::vector<std::string> fields = Fields(resultLines.back());
    ASSERT_GE(fields.size(), 5u) << resultLines.back();
    const double tested = std::strtod(fields[2].c_str(), nullptr);
    printf("Stop at %.4f N·m with %d points; %lld rows (%d points at the end), their largest torque %.4f "
           "N·m; the IO/NIO row: %s\n",
           valueAtStop, pointsAtStop, count, pointsAtEnd, rowMax, resultLines.back().c_str());
    const bool withinLimit = rowMax <= kLimit;
    EXPECT_NEAR(tested, rowMax, 5e-5) << "the IO/NIO row tested another maximum than the rows hold";
    EXPECT_EQ(fields[4], withinLimit ? "IO" : "NIO");
    EXPECT_EQ(result, withinLimit ? 1 : 0);
    EXPECT_EQ(lamp, withinLimit ? Lamp::Green : Lamp::Red);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}
