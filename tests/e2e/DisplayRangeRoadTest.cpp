// The torque display after a measurement on the whole program against the simulated sensor: its
// MIN and MAX are the smallest and largest stored torque, and its value the last row's, in each
// language, after a stop by the measurement's duration.
#include "MainRoadDriver.h"

using namespace e2e;

namespace
{
struct RangeLanguageCase
{
    int offset;
    const char* name;
};

class DisplayRangeRoad : public ::testing::TestWithParam<RangeLanguageCase>
{
};

// The stored torque column of the value rows ("." as decimal separator, ";" between columns).
std::vector<double> StoredTorques(const std::vector<std::string>& lines)
{
    std::vector<double> out;
    const auto head =
        std::find_if(lines.begin(), lines.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; });
    for (auto it = head == lines.end() ? head : head + 1; it != lines.end() && !it->empty(); ++it)
    {
        const size_t a = it->find(';');
        if (a != std::string::npos)
            out.push_back(std::strtod(it->c_str() + a + 1, nullptr));
    }
    return out;
}
} // namespace

// Torque and angle at 200 values/s, the torque stored as sent, Trigger and Start, stopped after
// 2 s; the program's language is set before.
TEST_P(DisplayRangeRoad, MinMaxAndValueAreTheRowsAfterADurationStop)
{
    const RangeLanguageCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    const std::string link = logDir.File("sensor");
    CUserMachine machine(
        {"--baud", "115200", "--calib", "2", "--mode", "angle", "--record-log", recordLog, "--link", link});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    double shownMin = 0.0, shownMax = 0.0, shownValue = 0.0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.SwitchLanguage(c.offset);
            SetUpMeasurement(frame, folder, 2, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbRate, 6)); // 200/s
            adjust->OnCbnSelchangeRate();
            ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, 6u);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 20000)) << "still measuring";
            EXPECT_TRUE(PumpUntil([&] { return frame.m_bStorageDone; }, 10000));
            // Long enough for every paced field to have taken its last text.
            Wait(500);
            auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
            ASSERT_NE(torque, nullptr);
            shownMin = ShownNumber(torque->m_editMin);
            shownMax = ShownNumber(torque->m_editMax);
            shownValue = ShownNumber(torque->m_editValue);
            printf("%s: MIN \"%s\", MAX \"%s\", value \"%s\"\n", c.name,
                   FieldText(torque->m_editMin).GetString(), FieldText(torque->m_editMax).GetString(),
                   FieldText(torque->m_editValue).GetString());
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    const auto values = FilesIn(folder, ".csv");
    std::vector<std::string> valueFile;
    for (const std::string& f : values)
        if (ValueRows(Lines(f)) > 0)
            valueFile.push_back(f);
    ASSERT_EQ(valueFile.size(), 1u);
    const std::vector<std::string> lines = Lines(valueFile[0]);
    const std::vector<double> torques = StoredTorques(lines);
    ASSERT_GT(torques.size(), 300u);
    const double rowsMin = *std::min_element(torques.begin(), torques.end());
    const double rowsMax = *std::max_element(torques.begin(), torques.end());
    printf("%zu rows: torque from %.4f to %.4f, last %.4f\n", torques.size(), rowsMin, rowsMax,
           torques.back());
    EXPECT_NEAR(shownMin, rowsMin, 5e-5);
    EXPECT_NEAR(shownMax, rowsMax, 5e-5);
    EXPECT_NEAR(shownValue, torques.back(), 5e-5);
    const size_t first = FirstValueRow(lines);
    EXPECT_GE(RowsInTheSensorsRecords(lines, first, first + torques.size(), recordLog), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, DisplayRangeRoad,
                         ::testing::Values(RangeLanguageCase{2000, "French"}, RangeLanguageCase{0, "German"},
                                           RangeLanguageCase{1000, "English"}),
                         [](const ::testing::TestParamInfo<RangeLanguageCase>& info)
                         { return info.param.name; });
