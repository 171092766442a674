// The torque's sign changed on the settings page after a measurement, on the whole program against
// the simulated sensor: the TARE button always says whether a tare is applied, a new sign leaves
// no tare behind (on the power display too, whose sign follows the torque's), and the next
// measurement's rows are the sensor's values.
#include "MainRoadDriver.h"

using namespace e2e;

namespace
{
struct SignCase
{
    const char* name;
    DWORD averaging;    // the averaging list's index: 0 one value, 2 four values
    int window;         // the values one row averages
    bool speed = false; // torque and speed, so power, under a steady load: the power never passes 0
};

const SignCase kSignCases[] = {{"Averaging1", 0, 1}, {"Averaging4", 2, 4}, {"Averaging4_Power", 2, 4, true}};

void PrintTo(const SignCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignTareRoad : public ::testing::TestWithParam<SignCase>
{
};

CAFormDisplay* TorqueView(CMainFrame& frame)
{
    return dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
}

CAFormDisplay* PowerView(CMainFrame& frame)
{
    return dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(3));
}

// One measurement of a second with a duration stop, until the page is ready after its end.
void MeasureOneSecond(CMainFrame& frame)
{
    PressStart(frame);
    if (::testing::Test::HasFatalFailure())
        return;
    CDlgMeasureDiagram* page = MeasurePage(frame);
    ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 20000)) << "still measuring";
    ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone && page->m_btnStart.IsWindowEnabled(); }, 15000))
        << "the page is not ready after the end";
    Wait(500); // every paced field has taken its last text
}

// What the torque display's TARE says after a step: the button's text and the tare field.
struct CTareShown
{
    std::string what;
    std::string button;
    double tare;
    double value = std::nan("");
};

// The fields of a file's line between its ';'.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ';');)
        fields.push_back(f);
    return fields;
}

// The last power row of a measured-value file: its column is the one whose header is in watts.
double LastPowerRow(const std::vector<std::string>& lines)
{
    const size_t first = FirstValueRow(lines);
    const long long rows = ValueRows(lines);
    if (rows <= 0 || first == 0)
        return std::nan("");
    const std::vector<std::string> head = Fields(lines[first - 1]);
    const std::vector<std::string> last = Fields(lines[first + static_cast<size_t>(rows) - 1]);
    for (size_t c = 0; c < head.size() && c < last.size(); ++c)
        if (head[c].find('W') != std::string::npos)
            return std::strtod(last[c].c_str(), nullptr);
    return std::nan("");
}

// The rows against the records the sensor sent, each row the average of its window of records
// (the first rows of a run, while the filter fills, are left out): the indexes of the records
// from which they match, none left out, doubled or offset.
std::vector<size_t> AveragedRunsInRecords(const std::vector<double>& rows,
                                          const std::vector<CSentRecord>& sent, int window)
{
    std::vector<size_t> found;
    const size_t w = static_cast<size_t>(window);
    for (size_t k = 0; rows.size() >= w && k + rows.size() <= sent.size(); ++k)
    {
        bool match = true;
        for (size_t j = w - 1; match && j < rows.size(); ++j)
        {
            double sum = 0.0;
            for (size_t i = 0; i < w; ++i)
                sum += sent[k + j - i].torque * 0.0005;
            match = std::fabs(rows[j] - sum / window) <= 1.5e-4;
        }
        if (match)
            found.push_back(k);
    }
    return found;
}
} // namespace

// After a measurement the user picks the sign "-" and then "+" for the torque, tares the display
// and picks cN·m and N·m, tares it again and again picks "-" and "+", and measures once more.
// The button reads "TARE" and the tare field 0 after every new sign and unit; the second file's
// rows are the sensor's records. With torque and speed the user also tares the power display
// before the first sign: each sign then shows the last power row with that sign, untared.
TEST_P(SignTareRoad, ANewSignLeavesNoTareAndTheButtonShowsIt)
{
    const SignCase& c = GetParam();
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    std::vector<std::string> args = {
        "--baud",       "921600",
        "--calib",      "2",
        "--mode",       "angle",
        "--record-log", recordLog,
        "--link",       std::string("/tmp/tormeda-sign-tare-") + std::to_string(getpid())};
    if (c.speed)
    {
        args.push_back("--torque-offset");
        args.push_back("12000"); // 6 N·m, beyond the torque's swing
    }
    CUserMachine machine(args);
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const CString tareOff = LangText(5087, LANG_ENGLISH);
    const CString tareOn = LangText(5088, LANG_ENGLISH);
    std::vector<CTareShown> shown, power;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            if (c.speed)
            {
                Click(adjust->m_chkSpeed);
                Wait(1500); // the sensor switches over: a write and its restart
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 15000))
                    << "the sensor did not switch";
                ASSERT_EQ(adjust->m_psMeasureAdjust->bSpeedOn, 1u);
            }
            ASSERT_TRUE(Pick(adjust->m_cbRate, 1)); // 2500/s
            adjust->OnCbnSelchangeRate();
            ASSERT_TRUE(Pick(adjust->m_cbAveraging[0], c.averaging));
            adjust->OnCbnSelchangeAveraging0();
            ASSERT_EQ(CMeasureAdjustSettings::GetAveragingCount(
                          static_cast<int>(adjust->m_psMeasureAdjust->sRows[0].iAveragingIndex)),
                      c.window);
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0)); // only the rows are stored
            MeasureOneSecond(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            CAFormDisplay* torque = TorqueView(frame);
            ASSERT_NE(torque, nullptr);
            CAFormDisplay* powerView = c.speed ? PowerView(frame) : nullptr;
            ASSERT_TRUE(powerView || !c.speed);
            const auto notePower = [&](const char* what)
            {
                if (powerView)
                    power.push_back({what, FieldText(powerView->m_btnTare).str(),
                                     ShownNumber(powerView->m_editTare),
                                     ShownNumber(powerView->m_editValue)});
            };
            const auto note = [&](const char* what)
            {
                Wait(400);
                shown.push_back({what, FieldText(torque->m_btnTare).str(), ShownNumber(torque->m_editTare)});
            };
            const auto sign = [&](DWORD data, const char* what)
            {
                frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                Wait(100);
                EXPECT_TRUE(Pick(adjust->m_cbSign[0], data));
                adjust->OnCbnSelchangeSign0();
                note(what);
            };
            const auto unit = [&](DWORD data, const char* what)
            {
                frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                Wait(100);
                EXPECT_TRUE(Pick(adjust->m_cbUnit[0], data));
                adjust->OnCbnSelchangeUnit0();
                note(what);
            };
            if (powerView)
            {
                // The power tared under the torque's sign "+": the sign "-" negates the power, and
                // a tare taken under "+" would leave a number no row holds.
                Click(powerView->m_btnTare);
                Wait(400);
                notePower("power TARE");
            }
            sign(1, "sign -");
            notePower("sign -");
            sign(0, "sign +");
            notePower("sign +");
            // A new unit removes a tare as a new sign does.
            Click(torque->m_btnTare);
            note("TARE");
            unit(2, "TARE, unit cN·m");
            unit(1, "unit N·m");
            Click(torque->m_btnTare);
            note("TARE again");
            sign(1, "TARE, sign -");
            sign(0, "TARE, sign +");
            MeasureOneSecond(frame);
            SimRecords(machine.sim); // flushes the record log
        });
    EXPECT_EQ(code, 0);
    for (const CTareShown& s : shown)
        printf("  %-14s button \"%s\" tare %.4f\n", s.what.c_str(), s.button.c_str(), s.tare);
    ASSERT_EQ(shown.size(), 8u) << "steps the user took";
    const std::vector<std::string> files = FilesIn(folder, ".csv");
    ASSERT_EQ(files.size(), 2u) << "measured-value files";
    if (c.speed)
    {
        // The power display against the first file's last power row, as each sign shows it.
        const double last = LastPowerRow(Lines(files.front()));
        printf("  last power row %.4f\n", last);
        for (const CTareShown& s : power)
            printf("  power %-12s button \"%s\" value %.4f tare %.4f\n", s.what.c_str(), s.button.c_str(),
                   s.value, s.tare);
        ASSERT_FALSE(std::isnan(last)) << "no power column";
        EXPECT_GT(std::fabs(last), 0.002) << "a power too small to show a stale tare";
        ASSERT_EQ(power.size(), 3u) << "the power's steps";
        struct Expected
        {
            const CString& button;
            double value, tare;
        };
        const Expected expected[] = {{tareOn, 0.0, last}, {tareOff, -last, 0.0}, {tareOff, last, 0.0}};
        for (size_t i = 0; i < power.size(); ++i)
        {
            SCOPED_TRACE("power, " + power[i].what);
            EXPECT_EQ(power[i].button, expected[i].button.str());
            // Three decimals shown and stored.
            EXPECT_NEAR(power[i].value, expected[i].value, 1.5e-3) << "value";
            EXPECT_NEAR(power[i].tare, expected[i].tare, 1.5e-3) << "tare";
        }
    }
    for (const CTareShown& s : shown)
    {
        SCOPED_TRACE(s.what);
        if (s.what == "TARE" || s.what == "TARE again")
        {
            EXPECT_EQ(s.button, tareOn.str());
            continue;
        }
        EXPECT_EQ(s.button, tareOff.str());
        EXPECT_NEAR(s.tare, 0.0, 1e-9);
    }

    // The second measurement's rows: the sensor's torque as it sent it, averaged, untared.
    const std::vector<std::string> lines = Lines(files.back());
    const long long rowCount = ValueRows(lines);
    ASSERT_GT(rowCount, 100);
    std::vector<CValueRow> rows;
    const size_t first = FirstValueRow(lines);
    ASSERT_TRUE(TorqueAngleRows(lines, first, first + static_cast<size_t>(rowCount), rows));
    std::vector<double> torques;
    for (const CValueRow& r : rows)
        torques.push_back(r.torque);
    const std::vector<size_t> found = AveragedRunsInRecords(torques, SentRecords(recordLog), c.window);
    printf("%s: second file %lld rows, first torque %.4f, last %.4f; matches %zu places in the records\n",
           c.name, rowCount, torques.front(), torques.back(), found.size());
    EXPECT_FALSE(found.empty()) << "the rows are not the sensor's records";
}

INSTANTIATE_TEST_SUITE_P(Cases, SignTareRoad, ::testing::ValuesIn(kSignCases),
                         [](const ::testing::TestParamInfo<SignCase>& info) { return info.param.name; });
