// What ends a measurement and what a user does next, on the whole program against the simulated
// sensor: a stop after a duration while the window is held across its time, then Single, then a
// start on a torque level. The stored rows are compared with the records the sensor sent (its
// record log), the displays with the rows.
#include "MainRoadDriver.h"

using namespace e2e;

namespace
{
struct CRows
{
    std::vector<std::string> lines;
    std::vector<CValueRow> rows;
};

// The value files with rows, oldest first (each measurement has its own index).
std::vector<CRows> StoredMeasurements(const std::string& folder)
{
    std::vector<std::string> files;
    for (const std::string& f : FilesIn(folder, ".csv"))
        if (ValueRows(Lines(f)) > 0)
            files.push_back(f);
    std::sort(files.begin(), files.end());
    std::vector<CRows> out;
    for (const std::string& f : files)
    {
        CRows r;
        r.lines = Lines(f);
        const size_t first = FirstValueRow(r.lines);
        TorqueAngleRows(r.lines, first, first + static_cast<size_t>(ValueRows(r.lines)), r.rows);
        out.push_back(std::move(r));
    }
    return out;
}

struct RateCase
{
    const char* name;
    DWORD rate; // the rate list's index
    int perSecond;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class RunEdgeRoad : public ::testing::TestWithParam<RateCase>
{
};

struct CShown
{
    double value = 0.0, min = 0.0, max = 0.0, angleMax = 0.0;
};

CShown ShownTorqueAndAngle(CMainFrame& frame)
{
    CShown s;
    auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
    auto* angle = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(1));
    EXPECT_NE(torque, nullptr);
    EXPECT_NE(angle, nullptr);
    if (!torque || !angle)
        return s;
    s.value = ShownNumber(torque->m_editValue);
    s.min = ShownNumber(torque->m_editMin);
    s.max = ShownNumber(torque->m_editMax);
    s.angleMax = ShownNumber(angle->m_editMax);
    return s;
}
} // namespace

// Torque and angle, Trigger and Start, stop after 2 s, the window held 2.5 s across the stop's
// time: the file holds 1 + 2 x rate rows, one run of the records the sensor sent, and the
// displays show the rows' last value and their extremes. Then Single shows the sensor's answer,
// and a start on a rising torque level stores from the record that met the level.
TEST_P(RunEdgeRoad, ADurationHeldAcrossItsStopThenSingleThenALevelStart)
{
    const RateCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    CShown afterDuration{}, afterLevel{};
    double afterSingle = std::nan(""), singleAnswer = std::nan("");
    bool levelEnded = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 2, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            if (c.rate != 0)
            {
                ASSERT_TRUE(Pick(adjust->m_cbRate, c.rate));
                adjust->OnCbnSelchangeRate();
            }
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, c.rate);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgMeasureDiagram* page = MeasurePage(frame);
            Wait(1000);
            BusyFor(std::chrono::milliseconds(2500));
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 20000)) << "still measuring";
            ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone && page->m_btnSingle.IsWindowEnabled(); },
                                  10000));
            Wait(500); // every paced field has taken its last text
            afterDuration = ShownTorqueAndAngle(frame);

            // Single: the sensor's answer is the last entry of its log.
            SimRecords(machine.sim);
            const size_t before = SentRecords(recordLog).size();
            Click(page->m_btnSingle);
            EXPECT_TRUE(PumpUntil(
                [&]
                {
                    SimRecords(machine.sim);
                    return SentRecords(recordLog).size() == before + 1;
                },
                3000))
                << "the sensor was not asked for one value";
            Wait(500);
            const std::vector<CSentRecord> sent = SentRecords(recordLog);
            if (sent.size() == before + 1)
                singleAnswer = sent.back().torque * 0.0005;
            if (auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0)))
                afterSingle = ShownNumber(torque->m_editValue);

            // A start on the torque rising through 0 N·m, stopped after 1 s.
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            ASSERT_TRUE(Pick(adjust->m_cbStartSource, 1)); // torque level
            adjust->OnCbnSelchangeStartSource();
            ASSERT_TRUE(Pick(adjust->m_cbStartDirection, 0)); // rising
            Type(adjust->m_edStartLevel, "0");
            Type(adjust->m_edStopDuration, "1");
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            Click(page->m_btnTrigger);
            ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
            // The simulated torque swings through zero within a few seconds.
            ASSERT_TRUE(PumpUntil([&] { return frame.m_bTriggerStarted == 1; }, 15000))
                << "the level did not start the measurement";
            levelEnded = PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, 20000);
            ASSERT_TRUE(PumpUntil([&] { return page->m_btnStart.IsWindowEnabled(); }, 10000));
            Wait(500);
            afterLevel = ShownTorqueAndAngle(frame);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
    EXPECT_TRUE(levelEnded) << "the level start's measurement did not end";

    const std::vector<CRows> stored = StoredMeasurements(folder);
    ASSERT_EQ(stored.size(), 2u) << "value files with rows";
    {
        SCOPED_TRACE("the duration stop");
        const CRows& d = stored[0];
        ASSERT_FALSE(d.rows.empty());
        EXPECT_EQ(static_cast<long long>(d.rows.size()), 1 + 2 * c.perSecond);
        const size_t first = FirstValueRow(d.lines);
        EXPECT_GE(RowsInTheSensorsRecords(d.lines, first, first + d.rows.size(), recordLog), 0);
        double tMin = 1e99, tMax = -1e99, aMax = -1e99;
        for (const CValueRow& r : d.rows)
        {
            tMin = std::min(tMin, r.torque);
            tMax = std::max(tMax, r.torque);
            aMax = std::max(aMax, r.angle);
        }
        printf("%s: %zu rows; torque %.4f to %.4f, last %.4f, angle max %.2f; shown value %.4f, MIN %.4f, "
               "MAX %.4f, angle MAX %.2f\n",
               c.name, d.rows.size(), tMin, tMax, d.rows.back().torque, aMax, afterDuration.value,
               afterDuration.min, afterDuration.max, afterDuration.angleMax);
        EXPECT_NEAR(afterDuration.value, d.rows.back().torque, 5e-5);
        EXPECT_NEAR(afterDuration.min, tMin, 5e-5);
        EXPECT_NEAR(afterDuration.max, tMax, 5e-5);
        EXPECT_NEAR(afterDuration.angleMax, aMax, 0.005);
    }
    {
        SCOPED_TRACE("Single");
        printf("Single: the sensor answered %.4f N·m, the display shows %.4f\n", singleAnswer, afterSingle);
        EXPECT_NEAR(afterSingle, singleAnswer, 0.002) << "the display does not show the answer";
    }
    {
        SCOPED_TRACE("the level start");
        const CRows& l = stored[1];
        ASSERT_FALSE(l.rows.empty());
        EXPECT_EQ(static_cast<long long>(l.rows.size()), 1 + c.perSecond);
        const size_t first = FirstValueRow(l.lines);
        const long long from = RowsInTheSensorsRecords(l.lines, first, first + l.rows.size(), recordLog);
        EXPECT_GE(from, 0);
        // The first row is the record that met the level: the one before it was below.
        const std::vector<CSentRecord> sent = SentRecords(recordLog);
        if (from > 0)
        {
            EXPECT_GE(sent[static_cast<size_t>(from)].torque, 0);
            EXPECT_LT(sent[static_cast<size_t>(from) - 1].torque, 0);
        }
        printf("level start: %zu rows, first %.4f, last %.4f; shown value %.4f\n", l.rows.size(),
               l.rows.front().torque, l.rows.back().torque, afterLevel.value);
        EXPECT_NEAR(afterLevel.value, l.rows.back().torque, 5e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, RunEdgeRoad,
                         ::testing::Values(RateCase{"R5000", 0, 5000}, RateCase{"R2500", 1, 2500},
                                           RateCase{"R100", 8, 100}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });
