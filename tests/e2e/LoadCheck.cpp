// The load check that scripts/load-check.sh runs beside busy processes (not a test of ctest's): the
// whole program against the simulated sensor, as the road tests drive it, one case per run of this
// binary. TORMEDA_LOAD_NICE lowers the program (every thread of this process) once the simulated
// sensor is started, so the sensor keeps the busy processes' priority, as hardware would. Each
// case appends its result lines to TORMEDA_LOAD_RESULTS, which the script sums up:
//   start N ok|nosensor|unstable|noinit SECONDS     (LoadCheck.FirstStart, TORMEDA_LOAD_START=N)
//   measure RATE N falseend F lost L doubled D stray S rows R records C [ended by itself after T s]
//                                                   (LoadCheck.Measurements, TORMEDA_LOAD_RATE,
//                                                    TORMEDA_LOAD_COUNT measurements)
#include "MainRoadDriver.h"

#include "platform/CStringTable.h"

#include <cstdarg>

using namespace e2e;

namespace
{
using SteadyClock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback)
{
    const char* text = getenv(name);
    return text && *text ? atoi(text) : fallback;
}

// Every thread of this process at TORMEDA_LOAD_NICE; threads started later inherit it.
void LowerThisProcess()
{
    const char* text = getenv("TORMEDA_LOAD_NICE");
    if (!text || !*text)
        return;
    const int nice = atoi(text);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec))
        setpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(e.path().filename().string())), nice);
    printf("load-check: the program runs at nice %d\n", getpriority(PRIO_PROCESS, 0));
}

// The lowest nice among this process's threads: a thread raised above the process shows here.
int LowestThreadNice()
{
    int lowest = 20;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec))
        lowest = std::min(
            lowest, getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(e.path().filename().string()))));
    return lowest;
}

void Report(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    printf("load-check: %s\n", line);
    fflush(stdout);
    if (const char* path = getenv("TORMEDA_LOAD_RESULTS"))
        if (FILE* f = fopen(path, "a"))
        {
            fprintf(f, "%s\n", line);
            fclose(f);
        }
}

bool Told(CRecordingPromptService& prompt, size_t from, UINT id)
{
    const CString text = LangText(id, 1000);
    const auto& records = prompt.Records();
    for (size_t i = from; i < records.size(); ++i)
        if (records[i].text.Find(text) >= 0)
            return true;
    return false;
}

// How long a start may take on a loaded machine before it counts as no initialisation.
constexpr int kStartMs = 60000;
} // namespace

// A first start with fresh settings: the start-up window searches the ports and finds the
// simulated sensor (at 115200 or, every second start, at 921600), and the program initialises it.
TEST(LoadCheck, FirstStart)
{
    const int n = EnvInt("TORMEDA_LOAD_START", 1);
    CUserMachine machine({"--baud", n % 2 ? "115200" : "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    LowerThisProcess();
    const char* outcome = "noinit";
    double seconds = 0;
    const auto begin = SteadyClock::now();
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            const CString notFound = LangText(5303, 1000);
            const auto searchGaveUp = [&]
            {
                CWnd* text = frame.m_dlgStartUp.IsCreated() ? frame.m_dlgStartUp.GetDlgItem(1254) : nullptr;
                return text && FieldText(*text) == notFound;
            };
            PumpUntil([&] { return Connected(frame) || searchGaveUp() || Told(machine.prompt, 0, 5292); },
                      kStartMs);
            seconds = std::chrono::duration<double>(SteadyClock::now() - begin).count();
            // A sensor found and then given up goes soon after.
            if (Connected(frame))
                Wait(1000);
            if (searchGaveUp())
                outcome = "nosensor";
            else if (Told(machine.prompt, 0, 5292))
                outcome = "unstable";
            else if (Connected(frame))
                outcome = "ok";
        });
    Report("start %d %s %.1f", n, outcome, seconds);
    for (const auto& r : machine.prompt.Records())
        printf("load-check:   message: %s\n", r.text.GetString());
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(outcome, "ok");
}

namespace
{
struct CRate
{
    int perSecond;
    int index; // into the measurement settings' rate list
    const char* baud;
};

// 5000/s is no entry of the rate list; a stored parameter set brings it, and only 921600 carries it.
const CRate kRates[] = {{10, 13, "115200"}, {200, 6, "115200"}, {2500, 1, "921600"}, {5000, 0, "921600"}};

// Torque and angle at the rate, no stop condition (the user stops), the torque stored as sent
// (four decimals, one value a row), every measurement into a file of its own.
void SetUpRate(CMainFrame& frame, const CRate& rate, const std::string& folder)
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
        ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, kStartMs)) << "the sensor did not switch";
    }
    ASSERT_EQ(r.bAngleOn, 1);
    if (CMeasureAdjustSettings::IsMeasureRateOffered(rate.index))
    {
        ASSERT_TRUE(Pick(adjust->m_cbRate, static_cast<DWORD>(rate.index)));
        adjust->OnCbnSelchangeRate();
    }
    else
    {
        r.iMeasureRate = static_cast<DWORD>(rate.index);
        adjust->UpdateSamplePeriod();
        r.iTimeUnitTextId = static_cast<DWORD>(CMeasureAdjustSettings::GetMeasureRateTimeUnit(rate.index));
        adjust->UpdateControls();
        frame.SetHighSampleRate(true);
    }
    ASSERT_EQ(r.iMeasureRate, static_cast<DWORD>(rate.index));
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0));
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
    ASSERT_TRUE(Pick(docu->m_cmbColumnSeparator, 1));  // ';'
    ASSERT_TRUE(Pick(docu->m_cmbDecimalSeparator, 1)); // '.'
    ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 2));        // each measurement with its own index
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
    ASSERT_TRUE(Pick(docu->m_cmbDMStorage, 0));
}

struct CComparison
{
    long long lost = 0;    // records sent that are no row
    long long doubled = 0; // rows that repeat the row before
    long long stray = 0;   // rows that are no record sent, or come out of order
};

// The rows against the records the sensor sent from the measurement's start to its end. A row
// matches a record by its torque counts and its angle count, less the angle's origin, which is
// the program's own: it is taken where three rows match three records in a row.
CComparison Compare(const std::vector<CValueRow>& rows, const std::vector<CSentRecord>& sent)
{
    const auto offsetOf = [](const CValueRow& row, const CSentRecord& rec)
    { return (std::llround(row.angle / 0.25) - rec.second) & 0xFFFF; };
    const auto matches = [&](const CValueRow& row, const CSentRecord& rec, long long offset)
    { return std::fabs(row.torque - rec.torque * 0.0005) < 1e-6 && offsetOf(row, rec) == offset; };
    long long offset = -1;
    const size_t run = std::min<size_t>(3, rows.size());
    for (size_t j = 0; run > 0 && offset < 0 && j + run <= rows.size() && j < 20; ++j)
        for (size_t k = 0; offset < 0 && k + run <= sent.size(); ++k)
        {
            const long long o = offsetOf(rows[j], sent[k]);
            bool all = true;
            for (size_t m = 0; m < run && all; ++m)
                all = matches(rows[j + m], sent[k + m], o);
            if (all)
                offset = o;
        }
    CComparison c;
    size_t next = 0;     // the first record after the last matched
    long long last = -1; // the last matched
    long long matched = 0;
    for (const CValueRow& row : rows)
    {
        if (offset < 0)
        {
            ++c.stray;
            continue;
        }
        const auto at = [&](long long k)
        {
            return k >= 0 && k < static_cast<long long>(sent.size()) &&
                   matches(row, sent[static_cast<size_t>(k)], offset);
        };
        long long k = static_cast<long long>(next);
        if (!at(k) && at(last))
        {
            ++c.doubled;
            continue;
        }
        // Records skipped on the way are lost.
        while (k < static_cast<long long>(sent.size()) && !at(k))
            ++k;
        if (k == static_cast<long long>(sent.size()))
        {
            ++c.stray;
            continue;
        }
        last = k;
        next = static_cast<size_t>(k) + 1;
        ++matched;
    }
    c.lost = static_cast<long long>(sent.size()) - matched;
    return c;
}

// The records the sensor has put on the wire so far.
std::vector<CSentRecord> Sent(SimProcess& sim, const std::string& recordLog)
{
    sim.Command("stats"); // flushes the log
    return SentRecords(recordLog);
}
} // namespace

// Measurements at one rate, one after the other on one run of the program: Start on the
// measurement page, Stop after 1.2 to 1.5 s, the stored rows compared with the records the
// sensor sent meanwhile.
TEST(LoadCheck, Measurements)
{
    const int perSecond = EnvInt("TORMEDA_LOAD_RATE", 2500);
    const int count = EnvInt("TORMEDA_LOAD_COUNT", 25);
    const auto rate = std::find_if(std::begin(kRates), std::end(kRates),
                                   [&](const CRate& r) { return r.perSecond == perSecond; });
    ASSERT_NE(rate, std::end(kRates)) << "rates: 10, 200, 2500, 5000";
    CTempDir logDir;
    const std::string recordLog = logDir.File("records.txt");
    CUserMachine machine(
        {"--baud", rate->baud, "--calib", "2", "--mode", "angle", "--record-log", recordLog});
    ASSERT_FALSE(machine.tty.empty());
    LowerThisProcess();
    const std::string folder = machine.dir.File("measurements");
    int done = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, kStartMs)) << "no sensor";
            printf("load-check: its threads run at nice %d and above\n", LowestThreadNice());
            SetUpRate(frame, *rate, folder);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            for (int i = 1; i <= count; ++i)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame) && page->m_btnStart.IsWindowEnabled(); },
                                      kStartMs))
                    << "the page is not ready for measurement " << i;
                Wait(200);
                const size_t from = Sent(machine.sim, recordLog).size();
                const size_t messages = machine.prompt.Records().size();
                const std::vector<std::string> before = FilesIn(folder, ".csv");
                Click(page->m_btnStart);
                ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 5000)) << "Start did not start";
                const int holdMs = 1200 + (i * 137) % 301;
                const auto started = SteadyClock::now();
                const bool endedByItself = PumpUntil([&] { return !Measuring(frame); }, holdMs);
                const double endedAfter = std::chrono::duration<double>(SteadyClock::now() - started).count();
                if (!endedByItself)
                    Click(page->m_btnStop);
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame) && frame.m_bStorageDone; }, kStartMs))
                    << "measurement " << i << " did not end";
                Wait(300); // a message told at the end
                const bool falseEnd =
                    endedByItself || Told(machine.prompt, messages, 5268) ||
                    Told(machine.prompt, messages, 5292) || Told(machine.prompt, messages, 5610) ||
                    Told(machine.prompt, messages, 5611) || Told(machine.prompt, messages, 5600);
                const std::vector<CSentRecord> all = Sent(machine.sim, recordLog);
                const std::vector<CSentRecord> sent(
                    all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
                std::vector<std::string> files = FilesIn(folder, ".csv");
                std::vector<std::string> added;
                std::set_difference(files.begin(), files.end(), before.begin(), before.end(),
                                    std::back_inserter(added));
                std::vector<CValueRow> rows;
                if (added.size() == 1)
                {
                    const std::vector<std::string> lines = Lines(added[0]);
                    const auto head =
                        std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& x) { return x.rfind("#;", 0) == 0; });
                    const long long n = ValueRows(lines);
                    if (n > 0)
                    {
                        const size_t first = static_cast<size_t>(head - lines.begin()) + 1;
                        TorqueAngleRows(lines, first, first + static_cast<size_t>(n), rows);
                    }
                }
                else
                    printf("load-check:   %zu new files\n", added.size());
                const CComparison c = Compare(rows, sent);
                char ended[64] = "";
                if (endedByItself)
                    snprintf(ended, sizeof ended, " ended by itself after %.2f s", endedAfter);
                Report("measure %d %d falseend %d lost %lld doubled %lld stray %lld rows %zu records %zu%s",
                       perSecond, i, falseEnd ? 1 : 0, c.lost, c.doubled, c.stray, rows.size(), sent.size(),
                       ended);
                const auto& records = machine.prompt.Records();
                for (size_t m = messages; m < records.size(); ++m)
                    printf("load-check:   message: %s\n", records[m].text.GetString());
                ++done;
            }
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, count);
}

// The counting itself, on made-up rows, so a check that finds nothing has looked: the script runs
// this first.
TEST(LoadCheckCounting, LostDoubledAndStrayRows)
{
    std::vector<CSentRecord> sent;
    for (int k = 0; k < 12; ++k)
        sent.push_back({1000 + 37 * k, static_cast<long>(65530 + 3 * k) & 0xFFFF});
    const auto row = [&](int k) // the program's angle origin 100 counts away
    {
        return CValueRow{sent[k].torque * 0.0005, ((sent[k].second + 100) & 0xFFFF) * 0.25};
    };
    struct
    {
        const char* name;
        std::vector<int> rows; // record indexes, -1 for a value never sent
        long long lost, doubled, stray;
    } cases[] = {
        {"every record once", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, 0},
        {"two left out inside, one at each end", {1, 2, 3, 6, 7, 8, 9, 10}, 4, 0, 0},
        {"one doubled", {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 1, 0},
        {"one never sent", {0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, 1},
        {"two swapped", {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11}, 1, 0, 1},
        {"no rows", {}, 12, 0, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<CValueRow> rows;
        for (int k : c.rows)
            rows.push_back(k < 0 ? CValueRow{-3.0, 1.0} : row(k));
        const CComparison found = Compare(rows, sent);
        EXPECT_EQ(found.lost, c.lost) << c.name;
        EXPECT_EQ(found.doubled, c.doubled) << c.name;
        EXPECT_EQ(found.stray, c.stray) << c.name;
    }
}
