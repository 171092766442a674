// What the displays show after a measurement's end, on the whole program against the simulated
// sensor: the value, MIN and MAX are the stored rows', and every recompute the user can ask for
// then (TARE on the display, a language from the menu, a unit and a sign on the settings page)
// starts from the last row, whatever the sensor sent after it. Every way a measurement ends.
#include "BusyLoops.h"
#include "HeldReceiveSink.h"
#include "MainRoadDriver.h"
#include "support/SanitizedBuild.h"

#include <set>

using namespace e2e;

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr UINT kMenuGerman = 10022;
constexpr UINT kMenuEnglish = 10023;

enum class EEnd
{
    ByHand,   // Start, then Stop
    Duration, // Trigger and Start, a stop after a duration
    Level,    // Trigger and Start, a stop on the torque rising through 0 N·m
    Count,    // Trigger and Start, a stop after a number of values
    Silence,  // Start, then the sensor falls silent
    Gap,      // Start, then the whole process stands still until the terminal's buffer overflows
};

struct EndCase
{
    const char* name;
    DWORD rate; // the rate list's index
    EEnd end;
    const char* stop;    // the duration in s, the count or the level (0 N·m unless told), as typed
    int heldMs;          // the window held this long across the duration's stop, or the gap's stand-still
    DWORD averaging = 0; // the torque's averaging as the list offers it: 2^n values, 0 one value
    int loops = 0;       // busy loops beside the program from the start to the last step
    int load = 0;        // a steady load on the shaft in counts (0.5 mN·m each): rows of one sign
    const char* reduction = ""; // the rate reduction as typed: a row averages that many values
    int step = 0;               // the sensor's torque moves in steps of this many counts
    DWORD decimals = 4;         // the torque's decimals, shown and stored
};

// A load beyond the simulated torque's swing (4.34 N·m either way): every row has its sign.
constexpr int kLoadAbove = 12000;
constexpr int kLoadBelow = -12000;

const EndCase kEndCases[] = {
    {"R2500_ByHand", 1, EEnd::ByHand, "", 0},
    {"R5000_ByHand", 0, EEnd::ByHand, "", 0},
    {"R10_ByHand", 13, EEnd::ByHand, "", 0},
    {"R2500_Duration", 1, EEnd::Duration, "1", 0},
    {"R5000_Duration", 0, EEnd::Duration, "1", 0},
    {"R10_DurationHeld", 13, EEnd::Duration, "2", 1500},
    {"R2500_Level", 1, EEnd::Level, "", 0},
    {"R5000_Level", 0, EEnd::Level, "", 0},
    {"R10_Level", 13, EEnd::Level, "", 0},
    {"R2500_Count", 1, EEnd::Count, "3000", 0},
    {"R5000_Count", 0, EEnd::Count, "5000", 0},
    {"R10_Count", 13, EEnd::Count, "15", 0},
    {"R2500_Silence", 1, EEnd::Silence, "", 0},
    {"R5000_Silence", 0, EEnd::Silence, "", 0},
    {"R10_Silence", 13, EEnd::Silence, "", 0},
    {"R2500_Gap", 1, EEnd::Gap, "", 3000},
    {"R5000_Gap", 0, EEnd::Gap, "", 2000},
    // The averaging the settings start with (4 values) and the largest (512): the rows are the
    // averages, and so is every value recomputed after the end.
    {"R2500_ByHand_Avg4", 1, EEnd::ByHand, "", 0, 2},
    {"R1_ByHand_Avg4", 14, EEnd::ByHand, "", 0, 2},
    {"R2500_Duration_Avg4", 1, EEnd::Duration, "1", 0, 2},
    {"R10_Duration_Avg4", 13, EEnd::Duration, "2", 0, 2},
    {"R2500_Count_Avg4", 1, EEnd::Count, "3000", 0, 2},
    {"R10_Level_Avg4", 13, EEnd::Level, "", 0, 2},
    {"R2500_Silence_Avg4", 1, EEnd::Silence, "", 0, 2},
    {"R10_Silence_Avg4", 13, EEnd::Silence, "", 0, 2},
    {"R2500_Level_Avg512", 1, EEnd::Level, "", 0, 9},
    {"R10_Count_Avg512", 13, EEnd::Count, "15", 0, 9},
    {"R2500_Duration_Avg512", 1, EEnd::Duration, "1", 0, 9},
    // A desktop busy with other work: the window gets its turns late, the values stay the rows'.
    {"R2500_Duration_Avg4_Beside16Loops", 1, EEnd::Duration, "1", 0, 2, 16},
    {"R10_ByHand_Avg4_Beside32Loops", 13, EEnd::ByHand, "", 0, 2, 32},
    // A bench under a steady load: every row above (or below) zero, so a TARE's zero lies outside
    // the rows' range and must not become their MIN (or MAX).
    {"R2500_Duration_Avg4_Load", 1, EEnd::Duration, "1", 0, 2, 0, kLoadAbove},
    {"R10_Duration_Avg4_LoadBelow", 13, EEnd::Duration, "2", 0, 2, 0, kLoadBelow},
    {"R2500_Duration_Avg4_Load_Beside16Loops", 1, EEnd::Duration, "1", 0, 2, 16, kLoadAbove},
    // A row per 50 values, each their average: the last value and the values' extremes are no
    // row's, the last row and the rows' extremes are what the displays show.
    {"R2500_Duration_Avg4_Reduce50", 1, EEnd::Duration, "1", 0, 2, 0, 0, "50"},
    // Two decimals and a torque in steps of 0.125 N·m: every other value lies on a half of the
    // last decimal (the stop fires on 0.125 N·m exactly), which the display, while measuring and
    // after the end, must round as its row is rounded.
    {"R2500_Level_Dec2_OnAHalf", 1, EEnd::Level, "0.125", 0, 0, 0, 0, "", 250, 2},
};

// The simulator's arguments: the sensor of these roads, with the case's load.
std::vector<std::string> SimArguments(const char* link, int load)
{
    std::vector<std::string> args = {
        "--baud", "921600", "--calib", "2",
        "--mode", "angle",  "--link",  std::string(link) + std::to_string(getpid())};
    if (load != 0)
    {
        args.push_back("--torque-offset");
        args.push_back(std::to_string(load));
    }
    return args;
}

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class AfterEndRoad : public ::testing::TestWithParam<EndCase>
{
};

// What the torque display shows: value, tare, minimum, maximum.
struct CTorqueShown
{
    double value = std::nan(""), tare = std::nan(""), min = std::nan(""), max = std::nan("");
};

CAFormDisplay* TorqueDisplay(CMainFrame& frame)
{
    return dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
}

CTorqueShown TorqueShown(CMainFrame& frame)
{
    CTorqueShown s;
    if (CAFormDisplay* d = TorqueDisplay(frame))
    {
        s.value = ShownNumber(d->m_editValue);
        s.tare = ShownNumber(d->m_editTare);
        s.min = ShownNumber(d->m_editMin);
        s.max = ShownNumber(d->m_editMax);
    }
    return s;
}

// One step the user takes after the end, and what the torque display shows then.
struct CStep
{
    std::string what;
    CTorqueShown shown;
};

// The torque rows of the measurement's one value file with rows (a start the sensor refused
// closes its file with none).
std::vector<double> TorqueRows(const std::string& folder)
{
    std::vector<double> torques;
    int files = 0;
    for (const std::string& f : FilesIn(folder, ".csv"))
    {
        const std::vector<std::string> lines = Lines(f);
        const long long rows = ValueRows(lines);
        if (rows <= 0)
            continue;
        ++files;
        std::vector<CValueRow> values;
        const size_t first = FirstValueRow(lines);
        if (TorqueAngleRows(lines, first, first + static_cast<size_t>(rows), values))
            for (const CValueRow& v : values)
                torques.push_back(v.torque);
    }
    EXPECT_EQ(files, 1) << "measured-value files";
    return torques;
}

void SetUpEnd(CMainFrame& frame, const EndCase& c, const std::string& folder)
{
    SetUpMeasurement(frame, folder, 1, false, true);
    if (::testing::Test::HasFatalFailure())
        return;
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    if (c.rate != 0)
    {
        ASSERT_TRUE(Pick(adjust->m_cbRate, c.rate));
        adjust->OnCbnSelchangeRate();
    }
    ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, c.rate);
    if (c.averaging != 0)
    {
        ASSERT_TRUE(Pick(adjust->m_cbAveraging[0], c.averaging));
        adjust->OnCbnSelchangeAveraging0();
        ASSERT_EQ(adjust->m_psMeasureAdjust->sRows[0].iAveragingIndex, c.averaging);
    }
    if (c.decimals != 4)
    {
        ASSERT_TRUE(Pick(adjust->m_cbDecimals[0], c.decimals));
        adjust->OnCbnSelchangeDecimals0();
        ASSERT_EQ(adjust->m_psMeasureAdjust->sRows[0].iDecimals, c.decimals);
    }
    if (*c.reduction)
    {
        Type(adjust->m_edRateReduction, c.reduction);
        ASSERT_EQ(adjust->m_psMeasureAdjust->iRateReduction, std::strtoul(c.reduction, nullptr, 10));
    }
    switch (c.end)
    {
    case EEnd::Duration:
        Type(adjust->m_edStopDuration, c.stop);
        ASSERT_DOUBLE_EQ(adjust->m_psMeasureAdjust->dStopDuration, std::strtod(c.stop, nullptr));
        break;
    case EEnd::Level:
        ASSERT_TRUE(Pick(adjust->m_cbStopSource, 1)); // torque level
        adjust->OnCbnSelchangeStopSource();
        ASSERT_TRUE(Pick(adjust->m_cbStopDirection, 0)); // rising
        adjust->OnCbnSelchangeStopDirection();
        Type(adjust->m_edStopLevel, *c.stop ? c.stop : "0");
        ASSERT_EQ(adjust->m_psMeasureAdjust->iStopSource, 1u);
        break;
    case EEnd::Count:
        SetCountStop(frame, c.stop);
        break;
    default:
        ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // none: the user or the line ends it
        adjust->OnCbnSelchangeStopSource();
        break;
    }
    // The IO/NIO file is no measured-value file: only the rows are stored.
    CDlgDocumentation* docu = DocumentationPage(frame);
    ASSERT_NE(docu, nullptr);
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
}

// Runs the measurement until the page is ready after its end; with shown, gathers every number the
// torque display's value, MIN and MAX show while it runs.
void MeasureUntilTheEnd(CMainFrame& frame, CUserMachine& machine, const EndCase& c,
                        std::set<double>* shown = nullptr)
{
    CHeldReceiveSink receive(*frame.m_pPortMan);
    receive.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
    CDlgMeasureDiagram* page = MeasurePage(frame);
    ASSERT_NE(page, nullptr);
    const bool stopCondition = c.end == EEnd::Duration || c.end == EEnd::Level || c.end == EEnd::Count;
    // Taken before the press: the run cannot begin earlier, while the press may come back late on
    // a busy machine, after rows of the run were already in.
    const auto pressed = SteadyClock::now();
    if (stopCondition)
        PressStart(frame);
    else
    {
        frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
        Wait(200);
        Click(page->m_btnStart);
        ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
    }
    if (::testing::Test::HasFatalFailure())
        return;
    switch (c.end)
    {
    case EEnd::ByHand:
        Wait(1500);
        Click(page->m_btnStop);
        break;
    case EEnd::Duration:
        if (c.heldMs > 0)
        {
            // Held from before the duration's stop until after it: the ticks due meanwhile are
            // asked for when the window runs again. The stop comes with the diagram's last point,
            // the duration after the start; the hold lasts past the run's clock too.
            const auto half = std::chrono::milliseconds(c.heldMs / 2);
            const auto lastPoint = pressed + std::chrono::seconds(std::atoi(c.stop));
            const auto holdUntil = std::max(lastPoint, ClockStopOf(frame)) + half;
            PumpUntil([&] { return SteadyClock::now() >= lastPoint - half; }, 10000);
            ASSERT_TRUE(Measuring(frame)) << "the measurement ended before the window was held";
            BusyFor(std::chrono::duration_cast<std::chrono::milliseconds>(holdUntil - SteadyClock::now()));
        }
        break;
    case EEnd::Silence:
        Wait(1500);
        EXPECT_EQ(machine.sim.Command("silent on"), "ok silent on");
        break;
    case EEnd::Gap:
        Wait(1500);
        receive.HoldNext(c.heldMs);
        ASSERT_TRUE(PumpUntil([&] { return receive.Holding(); }, 3000));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.heldMs));
        break;
    default:
        break;
    }
    // From half a second into the run: by then the fields show its rows and its own extremes.
    const auto sampleFrom = SteadyClock::now() + std::chrono::milliseconds(500);
    const auto ended = [&]
    {
        if (!Measuring(frame))
            return true;
        CAFormDisplay* d = TorqueDisplay(frame);
        if (shown && d && SteadyClock::now() >= sampleFrom)
            for (CEdit* field : {&d->m_editValue, &d->m_editMin, &d->m_editMax})
                if (const double v = ShownNumber(*field); !std::isnan(v))
                    shown->insert(v);
        return false;
    };
    // The simulated torque swings through 0 N·m within its 6 s. A sanitizers' build beside 32 busy
    // loops on two cores handled the Stop pressed 1.5 s after the start 12 s after it, and the end
    // then asks for each tick due before it, one request at a time: still measuring at 20 s.
    ASSERT_TRUE(PumpUntil(ended, kSanitizedBuild ? 60000 : 20000)) << "still measuring";
    // A sanitizers' build beside 32 busy loops on two cores took over 15 s to write 5,265 rows.
    ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone && page->m_btnStart.IsWindowEnabled(); },
                          kSanitizedBuild ? 60000 : 15000))
        << "the page is not ready after the end";
    Wait(500); // every paced field has taken its last text
}

// The steps after the end, each with what the torque display then shows.
std::vector<CStep> RecomputeAfterTheEnd(CMainFrame& frame, bool busy = false)
{
    std::vector<CStep> steps;
    const auto note = [&](const char* what)
    {
        // Beside busy loops the fields' 100 ms pacing takes its turns late.
        Wait(busy ? 1500 : 400);
        steps.push_back({what, TorqueShown(frame)});
    };
    note("after the end");
    CAFormDisplay* torque = TorqueDisplay(frame);
    EXPECT_NE(torque, nullptr);
    if (!torque)
        return steps;
    Click(torque->m_btnTare);
    note("TARE");
    Click(torque->m_btnTare);
    note("TARE off");
    frame.SendMessage(WM_COMMAND, kMenuGerman);
    note("German");
    frame.SendMessage(WM_COMMAND, kMenuEnglish);
    note("English");
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    EXPECT_NE(adjust, nullptr);
    if (!adjust)
        return steps;
    EXPECT_TRUE(Pick(adjust->m_cbUnit[0], 2)); // cN·m
    adjust->OnCbnSelchangeUnit0();
    note("unit cN·m");
    EXPECT_TRUE(Pick(adjust->m_cbSign[0], 1)); // "-"
    adjust->OnCbnSelchangeSign0();
    note("sign -");
    return steps;
}

// What the torque display showed at each step against the rows of the one measured-value file.
void ExpectTheLastRowsValues(const std::vector<CStep>& steps, const std::string& folder, const char* name,
                             int load, double tareAtEnd = std::nan(""),
                             const std::set<double>& shownWhileMeasuring = {})
{
    const std::vector<double> rows = TorqueRows(folder);
    ASSERT_GT(rows.size(), 1u);
    // Each number shown while measuring is a row's, rounded as the row is rounded.
    const std::set<double> rowSet(rows.begin(), rows.end());
    if (!shownWhileMeasuring.empty())
        printf("%s: %zu numbers shown while measuring, %zu in the rows\n", name, shownWhileMeasuring.size(),
               rowSet.size());
    for (double v : shownWhileMeasuring)
        EXPECT_TRUE(rowSet.count(v)) << v << " shown while measuring, a number no row holds";
    // Under a load every row has its sign; without one the rows cross zero.
    if (load > 0)
        EXPECT_GT(*std::min_element(rows.begin(), rows.end()), 0.0) << "rows of one sign";
    else if (load < 0)
        EXPECT_LT(*std::max_element(rows.begin(), rows.end()), 0.0) << "rows of one sign";
    const double last = rows.back();
    const double rowsMin = *std::min_element(rows.begin(), rows.end());
    const double rowsMax = *std::max_element(rows.begin(), rows.end());
    printf("%s: %zu rows, torque %.4f to %.4f, last %.4f N·m\n", name, rows.size(), rowsMin, rowsMax, last);
    // Each step: value, tare, minimum and maximum expected (NaN: not compared), and the unit's scale.
    struct Expected
    {
        double value, tare, min, max, scale;
    };
    const double none = std::nan("");
    const double cN = 100.0 * last;
    // A tare taken while a trigger waited stays taken: the first TARE then removes it, the second
    // takes the last row as tare.
    const bool tared = !std::isnan(tareAtEnd);
    const double tare1 = tared ? 0.0 : last; // after the first TARE
    const double tare2 = last - tare1;       // after the second
    const std::map<std::string, Expected> expected = {
        {"after the end", {tared ? last - tareAtEnd : last, tared ? tareAtEnd : 0.0, rowsMin, rowsMax, 1.0}},
        // A TARE outside a measurement leaves the rows' extremes as they are.
        {"TARE", {last - tare1, tare1, rowsMin, rowsMax, 1.0}},
        {"TARE off", {last - tare2, tare2, rowsMin, rowsMax, 1.0}},
        {"German", {last - tare2, tare2, last - tare2, last - tare2, 1.0}},
        {"English", {last - tare2, tare2, last - tare2, last - tare2, 1.0}},
        {"unit cN·m", {cN, 0.0, cN, cN, 100.0}},
        {"sign -", {-cN, 0.0, none, none, 100.0}},
    };
    ASSERT_EQ(steps.size(), expected.size()) << "steps the user took";
    for (const CStep& s : steps)
    {
        SCOPED_TRACE(s.what);
        const Expected& e = expected.at(s.what);
        printf("  %-14s value %.4f tare %.4f MIN %.4f MAX %.4f\n", s.what.c_str(), s.shown.value,
               s.shown.tare, s.shown.min, s.shown.max);
        // The decimals shown, as stored; a tare read from its field adds its own rounding.
        const double tolerance = (tared ? 2.5e-4 : 1.5e-4) * e.scale;
        EXPECT_NEAR(s.shown.value, e.value, tolerance) << "value";
        EXPECT_NEAR(s.shown.tare, e.tare, tolerance) << "tare";
        if (!std::isnan(e.min))
            EXPECT_NEAR(s.shown.min, e.min, tolerance) << "MIN";
        if (!std::isnan(e.max))
            EXPECT_NEAR(s.shown.max, e.max, tolerance) << "MAX";
    }
}
} // namespace

// The measurement ends; then the user tares the torque display and switches the tare off,
// switches the language to German and back, picks cN·m and then the sign "-" for the torque.
// After the end the display shows the last row and the rows' extremes; a TARE tares the last
// row, a language or a unit shows it as value, MIN and MAX, a sign shows it negated, with no
// tare.
TEST_P(AfterEndRoad, EveryRecomputeAfterTheEndStartsFromTheLastRow)
{
    const EndCase& c = GetParam();
    const CBusyLoopsTurn turn(c.loops > 0);
    CUserMachine machine(SimArguments("/tmp/tormeda-after-end-", c.load));
    ASSERT_FALSE(machine.tty.empty());
    const std::string step = "torque-step " + std::to_string(c.step);
    if (c.step != 0)
    {
        ASSERT_EQ(machine.sim.Command(step), "ok " + step);
    }
    const std::string folder = machine.dir.File("measurements");
    std::vector<CStep> steps;
    std::set<double> shown;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpEnd(frame, c, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            const std::unique_ptr<CBusyLoops> loops =
                c.loops > 0 ? std::make_unique<CBusyLoops>(c.loops) : nullptr;
            MeasureUntilTheEnd(frame, machine, c, c.step != 0 ? &shown : nullptr);
            if (::testing::Test::HasFatalFailure())
                return;
            steps = RecomputeAfterTheEnd(frame, c.loops > 0);
            if (c.end == EEnd::Silence)
                EXPECT_EQ(machine.sim.Command("silent off"), "ok silent off");
        });
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
    ExpectTheLastRowsValues(steps, folder, c.name, c.load, std::nan(""), shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterEndRoad, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// A measurement stopped by hand; then the trigger is armed and its wait shows the sensor's
// readings until it ends without a row: the sensor falls silent, or the user switches the trigger
// off; or the sensor refuses the next Start. Nothing was stored, so the displays go back to the
// measurement's end: its last row and its rows' extremes, and every recompute starts from that
// row, as after the measurement itself.
enum class ENoRow
{
    Silence, // the trigger waits, then the sensor falls silent
    Off,     // the trigger waits, then Trigger switches it off
    Refused, // Start, which the sensor refuses
};

// A TARE on the torque display while the trigger waits.
enum class ETareInWait
{
    None,
    Taken,   // the wait's reading becomes the tare
    Removed, // the last row, tared after the measurement, is untared again
};

struct WaitCase
{
    const char* name;
    DWORD rate;
    DWORD averaging;
    ENoRow end;
    int loops = 0;
    ETareInWait tare = ETareInWait::None;
    int load = 0;
};

const WaitCase kWaitCases[] = {
    {"R2500_Silence", 1, 0, ENoRow::Silence},
    {"R2500_Silence_Avg4", 1, 2, ENoRow::Silence},
    {"R10_Silence_Avg4", 13, 2, ENoRow::Silence},
    {"R10_Off_Avg4", 13, 2, ENoRow::Off},
    {"R2500_Off", 1, 0, ENoRow::Off},
    {"R2500_Refused_Avg4", 1, 2, ENoRow::Refused},
    {"R10_Refused", 13, 0, ENoRow::Refused},
    {"R2500_Silence_Avg4_Beside32Loops", 1, 2, ENoRow::Silence, 32},
    {"R10_Silence_Avg4_Beside16Loops", 13, 2, ENoRow::Silence, 16},
    // The user tares the unloaded (or loaded) sensor while the trigger waits, or takes a tare away:
    // the tare stays as the button shows it, and the value is the last row less that tare.
    {"R2500_Off_Avg4_TareTaken", 1, 2, ENoRow::Off, 0, ETareInWait::Taken},
    {"R10_Silence_Avg4_TareTaken_Load", 13, 2, ENoRow::Silence, 0, ETareInWait::Taken, kLoadAbove},
    {"R2500_Silence_Avg4_TareRemoved_Load", 1, 2, ENoRow::Silence, 0, ETareInWait::Removed, kLoadAbove},
    {"R10_Off_Avg4_TareRemoved", 13, 2, ENoRow::Off, 0, ETareInWait::Removed},
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class TriggerWaitRoad : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(TriggerWaitRoad, ARunWithoutARowLeavesTheMeasurementsEnd)
{
    const WaitCase& w = GetParam();
    const EndCase c{w.name, w.rate, EEnd::ByHand, "", 0, w.averaging, w.loops};
    const CBusyLoopsTurn turn(c.loops > 0);
    CUserMachine machine(SimArguments("/tmp/tormeda-trigger-wait-", w.load));
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    std::vector<CStep> steps;
    double tareAtEnd = std::nan("");
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpEnd(frame, c, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            const std::unique_ptr<CBusyLoops> loops =
                c.loops > 0 ? std::make_unique<CBusyLoops>(c.loops) : nullptr;
            MeasureUntilTheEnd(frame, machine, c);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgMeasureDiagram* page = MeasurePage(frame);
            CAFormDisplay* torque = TorqueDisplay(frame);
            ASSERT_NE(torque, nullptr);
            if (w.tare == ETareInWait::Removed)
            {
                Click(torque->m_btnTare);
                Wait(300);
            }
            if (w.end == ENoRow::Refused)
            {
                EXPECT_EQ(machine.sim.Command("nack 61"), "ok nack 61");
                Click(page->m_btnStart);
                Wait(1500); // the start is refused, and the page ends it
            }
            else
            {
                ASSERT_TRUE(page->m_btnTrigger.IsWindowEnabled());
                Click(page->m_btnTrigger);
                ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
                Wait(1500); // the displays follow the wait's readings
                if (w.tare != ETareInWait::None)
                {
                    Click(torque->m_btnTare);
                    Wait(300);
                    if (w.tare == ETareInWait::Taken)
                    {
                        tareAtEnd = ShownNumber(torque->m_editTare);
                        EXPECT_EQ(FieldText(torque->m_btnTare), LangText(5088, LANG_ENGLISH));
                    }
                    else
                        EXPECT_EQ(FieldText(torque->m_btnTare), LangText(5087, LANG_ENGLISH));
                }
                if (w.end == ENoRow::Silence)
                    EXPECT_EQ(machine.sim.Command("silent on"), "ok silent on");
                else
                    Click(page->m_btnTrigger);
            }
            ASSERT_TRUE(
                PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 0 && !Measuring(frame); }, 15000))
                << "the wait did not end";
            ASSERT_TRUE(PumpUntil([&] { return page->m_btnStart.IsWindowEnabled(); }, 15000));
            Wait(500);
            steps = RecomputeAfterTheEnd(frame, c.loops > 0);
            if (w.end == ENoRow::Silence)
                EXPECT_EQ(machine.sim.Command("silent off"), "ok silent off");
            else if (w.end == ENoRow::Refused)
                EXPECT_EQ(machine.sim.Command("nack 0"), "ok nack 0");
        });
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
    ExpectTheLastRowsValues(steps, folder, w.name, w.load, tareAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerWaitRoad, ::testing::ValuesIn(kWaitCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// "Set angle to zero at measure start" ticked, a triggered measurement with a duration stop at
// 10/s: its rows count the angle from the start. A language switch after the end recomputes the
// angle display from the last row, so it still shows that row, counted from the start. Then the
// user unticks the box and measures again, triggered with the duration stop, then with Start and
// Stop: both runs' rows and display count the angle as the sensor does, with nothing of the first
// run's zero.
TEST(AngleZeroRoad, ALanguageKeepsTheRunsZeroAndALaterRunUntickedHasNone)
{
    const EndCase c{"R10_Duration_AngleZero", 13, EEnd::Duration, "2", 0};
    const EndCase second{"R10_ByHand", 13, EEnd::ByHand, "", 0};
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    std::vector<std::string> args = SimArguments("/tmp/tormeda-angle-zero-", 0);
    args.push_back("--record-log");
    args.push_back(recordLog);
    CUserMachine machine(args);
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    double afterEnd = std::nan(""), afterGerman = std::nan(""), afterSecond = std::nan(""),
           afterThird = std::nan("");
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpEnd(frame, c, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(100);
            if (page->m_chkAngleZeroAtStart.GetCheck() != BST_CHECKED)
                Click(page->m_chkAngleZeroAtStart);
            ASSERT_EQ(page->m_psMeasureDgrmStruct->bSetAngleZeroAtStart, 1);
            MeasureUntilTheEnd(frame, machine, c);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* angle = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(1));
            ASSERT_NE(angle, nullptr);
            afterEnd = ShownNumber(angle->m_editValue);
            frame.SendMessage(WM_COMMAND, kMenuGerman);
            Wait(400);
            afterGerman = ShownNumber(angle->m_editValue);
            frame.SendMessage(WM_COMMAND, kMenuEnglish);
            Wait(400);

            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(100);
            Click(page->m_chkAngleZeroAtStart);
            ASSERT_EQ(page->m_psMeasureDgrmStruct->bSetAngleZeroAtStart, 0);
            // Triggered as the first run was: a zero that run asked for must not linger in the
            // page's run state at a polled rate, where no stream takes it.
            MeasureUntilTheEnd(frame, machine, c);
            if (::testing::Test::HasFatalFailure())
                return;
            afterSecond = ShownNumber(angle->m_editValue);
            MeasureUntilTheEnd(frame, machine, second);
            if (::testing::Test::HasFatalFailure())
                return;
            afterThird = ShownNumber(angle->m_editValue);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    const std::vector<std::string> files = FilesIn(folder, ".csv");
    ASSERT_EQ(files.size(), 3u) << "measured-value files";
    std::vector<std::vector<std::string>> lines;
    std::vector<std::vector<CValueRow>> rows(3);
    for (size_t i = 0; i < 3; ++i)
    {
        lines.push_back(Lines(files[i]));
        const long long count = ValueRows(lines[i]);
        const size_t first = FirstValueRow(lines[i]);
        ASSERT_GT(count, 1) << "rows of run " << i + 1;
        ASSERT_TRUE(TorqueAngleRows(lines[i], first, first + static_cast<size_t>(count), rows[i]));
    }
    printf("run 1: angle rows %zu: first %.2f last %.2f; shown after the end %.2f, after German %.2f\n",
           rows[0].size(), rows[0].front().angle, rows[0].back().angle, afterEnd, afterGerman);
    printf(
        "run 2, unzeroed, by the trigger: angle rows %zu: first %.2f last %.2f; shown after the end %.2f\n",
        rows[1].size(), rows[1].front().angle, rows[1].back().angle, afterSecond);
    EXPECT_NEAR(afterEnd, rows[0].back().angle, 0.015);
    EXPECT_NEAR(afterGerman, rows[0].back().angle, 0.015);
    printf("run 3, unzeroed, by Start and Stop: angle rows %zu: first %.2f last %.2f; shown after the end "
           "%.2f\n",
           rows[2].size(), rows[2].front().angle, rows[2].back().angle, afterThird);
    EXPECT_NEAR(afterSecond, rows[1].back().angle, 0.015);
    EXPECT_NEAR(afterThird, rows[2].back().angle, 0.015);
    // The later runs' angles are the sensor's counts x 0.25°, as it sent them.
    for (size_t run = 1; run < 3; ++run)
    {
        const size_t first = FirstValueRow(lines[run]);
        EXPECT_GE(
            RowsInTheSensorsRecords(lines[run], first, first + rows[run].size(), recordLog, false, true), 0)
            << "run " << run + 1 << "'s angles are not the sensor's";
    }
}
