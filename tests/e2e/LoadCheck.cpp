// The load check that scripts/load-check.sh runs beside busy processes (not a test of ctest's): the
// whole program against the simulated sensor, as the road tests drive it, one case per run of this
// binary. TORMEDA_LOAD_NICE lowers the program (every thread of this process) once the simulated
// sensor is started, so the sensor keeps the busy processes' priority, as hardware would. Each
// case appends its result lines to TORMEDA_LOAD_RESULTS, which the script sums up:
//   start N ok|nosensor|unstable|noinit SECONDS     (LoadCheck.FirstStart, TORMEDA_LOAD_START=N)
//   measure RATE N falseend F lost L doubled D stray S rows R records C held H ready Y
//           [ended by itself after T s]             (LoadCheck.Measurements, TORMEDA_LOAD_RATE,
//                                                    TORMEDA_LOAD_COUNT measurements)
//   duration RATE N falseend F rows R expected E run 0|1 held H ready Y tare 0|1 language 0|1
//                                                   (LoadCheck.DurationStops, TORMEDA_LOAD_RATE,
//                                                    TORMEDA_LOAD_COUNT, TORMEDA_LOAD_DURATION s)
//   single N shown 0|1 asked 0|1                    (LoadCheck.SingleMeasurements,
//                                                    TORMEDA_LOAD_COUNT)
// H is the longest time in ms the window handled no event from the end's start (Stop, or the
// stop condition) until the page was ready again, Y that time in ms. tare and language are 1 when
// the torque display, after a TARE and after a switch to German, showed the last row.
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

// The end of a measurement as the user sees it: how long until the page is ready again, and the
// longest time meanwhile that the window handled no event at all.
struct CEndTiming
{
    bool ready = false;
    double readyMs = 0;
    double heldMs = 0;
};

CEndTiming AwaitReady(CMainFrame& frame, CDlgMeasureDiagram& page)
{
    CEndTiming t;
    const auto begin = SteadyClock::now();
    auto last = begin;
    t.ready = PumpUntil(
        [&]
        {
            const auto now = SteadyClock::now();
            t.heldMs = std::max(t.heldMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            return !Measuring(frame) && frame.m_bStorageDone && !frame.IsWritingRows() &&
                   page.m_btnStart.IsWindowEnabled();
        },
        kStartMs);
    t.readyMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count();
    return t;
}

// After the end the user tares the torque display and switches the language to German: the TARE
// shows the last row as the tare and 0 as the value; the language shows the last row as value, MIN
// and MAX. Each is given a few seconds to show on a loaded machine. The tare and the language are
// taken back after.
struct CRecomputed
{
    bool tare = false;
    bool language = false;
};

CRecomputed RecomputeFromTheLastRow(CMainFrame& frame, double lastRow)
{
    constexpr UINT kMenuGerman = 10022;
    constexpr UINT kMenuEnglish = 10023;
    constexpr double kTolerance = 1.5e-4; // four decimals shown, as stored
    CRecomputed r;
    auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
    if (!torque)
        return r;
    const auto shows = [&](CWnd& field, double v) { return std::fabs(ShownNumber(field) - v) <= kTolerance; };
    Click(torque->m_btnTare);
    r.tare = PumpUntil([&] { return shows(torque->m_editTare, lastRow) && shows(torque->m_editValue, 0.0); },
                       3000);
    if (!r.tare)
        printf("load-check:   after TARE the torque display shows %s, tare %s; the last row %.4f\n",
               FieldText(torque->m_editValue).GetString(), FieldText(torque->m_editTare).GetString(),
               lastRow);
    Click(torque->m_btnTare);
    PumpUntil([&] { return shows(torque->m_editTare, 0.0); }, 3000);
    frame.SendMessage(WM_COMMAND, kMenuGerman);
    r.language = PumpUntil(
        [&]
        {
            return shows(torque->m_editValue, lastRow) && shows(torque->m_editMin, lastRow) &&
                   shows(torque->m_editMax, lastRow);
        },
        3000);
    if (!r.language)
        printf("load-check:   in German the torque display shows %s, MIN %s, MAX %s; the last row %.4f\n",
               FieldText(torque->m_editValue).GetString(), FieldText(torque->m_editMin).GetString(),
               FieldText(torque->m_editMax).GetString(), lastRow);
    frame.SendMessage(WM_COMMAND, kMenuEnglish);
    return r;
}

// A message told since from that ends a measurement before its time or says values were lost.
bool ToldOfAFalseEnd(CRecordingPromptService& prompt, size_t from)
{
    return Told(prompt, from, 5268) || Told(prompt, from, 5292) || Told(prompt, from, 5610) ||
           Told(prompt, from, 5611) || Told(prompt, from, 5600);
}

void PrintMessages(CRecordingPromptService& prompt, size_t from)
{
    const auto& records = prompt.Records();
    for (size_t m = from; m < records.size(); ++m)
        printf("load-check:   message: %s\n", records[m].text.GetString());
}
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

// The value rows of the one measured-value file in folder that is not among before.
std::vector<CValueRow> NewFileRows(const std::string& folder, const std::vector<std::string>& before)
{
    std::vector<std::string> files = FilesIn(folder, ".csv");
    std::vector<std::string> added;
    std::set_difference(files.begin(), files.end(), before.begin(), before.end(), std::back_inserter(added));
    std::vector<CValueRow> rows;
    if (added.size() != 1)
    {
        printf("load-check:   %zu new files\n", added.size());
        return rows;
    }
    const std::vector<std::string> lines = Lines(added[0]);
    const auto head =
        std::find_if(lines.begin(), lines.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; });
    const long long n = ValueRows(lines);
    if (n > 0)
    {
        const size_t first = static_cast<size_t>(head - lines.begin()) + 1;
        TorqueAngleRows(lines, first, first + static_cast<size_t>(n), rows);
    }
    return rows;
}

// The records the sensor has put on the wire so far.
std::vector<CSentRecord> Sent(SimProcess& sim, const std::string& recordLog)
{
    sim.Command("stats"); // flushes the log
    return SentRecords(recordLog);
}
} // namespace

namespace
{
const CRate* RateOf(int perSecond)
{
    const auto rate = std::find_if(std::begin(kRates), std::end(kRates),
                                   [&](const CRate& r) { return r.perSecond == perSecond; });
    return rate == std::end(kRates) ? nullptr : rate;
}

// How often the rows are one run of the records sent when the torque is averaged over n values:
// from the n-th row on a row's torque is the mean of its record's and the n - 1 before, to the
// four decimals stored; the angle, not averaged, is every row's record's, less the program's
// origin.
size_t RunsInAveragedRecords(const std::vector<CValueRow>& rows, const std::vector<CSentRecord>& sent,
                             size_t n)
{
    const auto angleOffset = [](const CValueRow& row, const CSentRecord& rec)
    { return (std::llround(row.angle / 0.25) - rec.second) & 0xFFFF; };
    size_t found = 0;
    for (size_t k = n - 1; !rows.empty() && k + rows.size() <= sent.size(); ++k)
    {
        const long long offset = angleOffset(rows[0], sent[k]);
        bool all = true;
        for (size_t j = 0; j < rows.size() && all; ++j)
        {
            all = angleOffset(rows[j], sent[k + j]) == offset;
            if (all && j + 1 >= n)
            {
                double counts = 0.0;
                for (size_t m = 0; m < n; ++m)
                    counts += sent[k + j - m].torque;
                all = std::fabs(rows[j].torque - counts / static_cast<double>(n) * 0.0005) < 5.1e-5;
            }
        }
        found += all ? 1 : 0;
    }
    return found;
}

// One run of the program at the rate with the sensor's record log, below the busy processes, set
// up by SetUpRate and then by setUp; play runs the cases on the measurement page.
struct CRateRun
{
    explicit CRateRun(const CRate& r)
        : rate(r), recordLog(logDir.File("records.txt")),
          machine({"--baud", r.baud, "--calib", "2", "--mode", "angle", "--record-log", recordLog}),
          folder(machine.dir.File("measurements"))
    {
    }
    int Play(const std::function<void(CMainFrame&)>& setUp,
             const std::function<void(CMainFrame&, CDlgMeasureDiagram&)>& play)
    {
        LowerThisProcess();
        return machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, kStartMs)) << "no sensor";
                printf("load-check: its threads run at nice %d and above\n", LowestThreadNice());
                SetUpRate(frame, rate, folder);
                if (!::testing::Test::HasFatalFailure() && setUp)
                    setUp(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                Wait(300);
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                play(frame, *page);
            });
    }
    // Waits until the page offers Start with the sensor connected.
    bool PageReady(CMainFrame& frame, CDlgMeasureDiagram& page)
    {
        return PumpUntil([&] { return Connected(frame) && page.m_btnStart.IsWindowEnabled(); }, kStartMs);
    }

    const CRate& rate;
    CTempDir logDir;
    const std::string recordLog;
    CUserMachine machine;
    const std::string folder;
};
} // namespace

// Measurements at one rate, one after the other on one run of the program: Start on the
// measurement page, Stop after 1.2 to 1.5 s, the stored rows compared with the records the
// sensor sent meanwhile.
TEST(LoadCheck, Measurements)
{
    const int perSecond = EnvInt("TORMEDA_LOAD_RATE", 2500);
    const int count = EnvInt("TORMEDA_LOAD_COUNT", 25);
    const CRate* rate = RateOf(perSecond);
    ASSERT_NE(rate, nullptr) << "rates: 10, 200, 2500, 5000";
    CRateRun run(*rate);
    ASSERT_FALSE(run.machine.tty.empty());
    int done = 0;
    const int code = run.Play(
        {},
        [&](CMainFrame& frame, CDlgMeasureDiagram& page)
        {
            for (int i = 1; i <= count; ++i)
            {
                ASSERT_TRUE(run.PageReady(frame, page)) << "the page is not ready for measurement " << i;
                Wait(200);
                const size_t from = Sent(run.machine.sim, run.recordLog).size();
                const size_t messages = run.machine.prompt.Records().size();
                const std::vector<std::string> before = FilesIn(run.folder, ".csv");
                Click(page.m_btnStart);
                ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 5000)) << "Start did not start";
                const int holdMs = 1200 + (i * 137) % 301;
                const auto started = SteadyClock::now();
                const bool endedByItself = PumpUntil([&] { return !Measuring(frame); }, holdMs);
                const double endedAfter = std::chrono::duration<double>(SteadyClock::now() - started).count();
                if (!endedByItself)
                    Click(page.m_btnStop);
                const CEndTiming end = AwaitReady(frame, page);
                ASSERT_TRUE(end.ready) << "measurement " << i << " did not end";
                Wait(300); // a message told at the end
                const bool falseEnd = endedByItself || ToldOfAFalseEnd(run.machine.prompt, messages);
                const std::vector<CSentRecord> all = Sent(run.machine.sim, run.recordLog);
                const std::vector<CSentRecord> sent(
                    all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
                const std::vector<CValueRow> rows = NewFileRows(run.folder, before);
                const CComparison c = Compare(rows, sent);
                char ended[64] = "";
                if (endedByItself)
                    snprintf(ended, sizeof ended, " ended by itself after %.2f s", endedAfter);
                Report(
                    "measure %d %d falseend %d lost %lld doubled %lld stray %lld rows %zu records %zu held "
                    "%.0f ready %.0f%s",
                    perSecond, i, falseEnd ? 1 : 0, c.lost, c.doubled, c.stray, rows.size(), sent.size(),
                    end.heldMs, end.readyMs, ended);
                PrintMessages(run.machine.prompt, messages);
                ++done;
            }
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, count);
}

// Measurements that stop after TORMEDA_LOAD_DURATION seconds (2), armed by Trigger and started by
// Start, the torque averaged over 4 values: a file holds 1 + duration x rate rows, one run of the
// records the sensor sent, and a TARE and a language switch after the end show the last row.
TEST(LoadCheck, DurationStops)
{
    const int perSecond = EnvInt("TORMEDA_LOAD_RATE", 2500);
    const int count = EnvInt("TORMEDA_LOAD_COUNT", 5);
    const int seconds = EnvInt("TORMEDA_LOAD_DURATION", 2);
    const CRate* rate = RateOf(perSecond);
    ASSERT_NE(rate, nullptr) << "rates: 10, 200, 2500, 5000";
    CRateRun run(*rate);
    ASSERT_FALSE(run.machine.tty.empty());
    int done = 0;
    const int code = run.Play(
        [&](CMainFrame& frame)
        {
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_TRUE(Pick(adjust->m_cbStopSource, 5)); // measurement duration
            adjust->OnCbnSelchangeStopSource();
            Type(adjust->m_edStopDuration, QString::number(seconds));
            ASSERT_DOUBLE_EQ(adjust->m_psMeasureAdjust->dStopDuration, seconds);
            // The torque averaged as the settings start: the rows, the TARE and the language
            // show the averages.
            ASSERT_TRUE(Pick(adjust->m_cbAveraging[0], 2));
            adjust->OnCbnSelchangeAveraging0();
            ASSERT_EQ(adjust->m_psMeasureAdjust->sRows[0].iAveragingIndex, 2u);
        },
        [&](CMainFrame& frame, CDlgMeasureDiagram& page)
        {
            const long long expected = 1 + static_cast<long long>(seconds) * perSecond;
            for (int i = 1; i <= count; ++i)
            {
                ASSERT_TRUE(run.PageReady(frame, page)) << "the page is not ready for measurement " << i;
                Wait(200);
                const size_t from = Sent(run.machine.sim, run.recordLog).size();
                const size_t messages = run.machine.prompt.Records().size();
                const std::vector<std::string> before = FilesIn(run.folder, ".csv");
                Click(page.m_btnTrigger);
                ASSERT_TRUE(PumpUntil([&] { return page.m_psMsureDgrm->bTrggrArmed == 1; }, 5000))
                    << "Trigger did not arm";
                Wait(300);
                Click(page.m_btnStart);
                ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 5000)) << "Start did not start";
                // The end's own timing counts from the moment the window sees the measurement end.
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, seconds * 1000 + kStartMs))
                    << "measurement " << i << " did not stop";
                const CEndTiming end = AwaitReady(frame, page);
                ASSERT_TRUE(end.ready) << "measurement " << i << " did not end";
                Wait(300);
                const bool falseEnd = ToldOfAFalseEnd(run.machine.prompt, messages);
                const std::vector<CSentRecord> all = Sent(run.machine.sim, run.recordLog);
                const std::vector<CSentRecord> sent(
                    all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
                const std::vector<CValueRow> rows = NewFileRows(run.folder, before);
                const bool oneRun = !rows.empty() && RunsInAveragedRecords(rows, sent, 4) == 1;
                const CRecomputed recomputed =
                    rows.empty() ? CRecomputed{} : RecomputeFromTheLastRow(frame, rows.back().torque);
                Report(
                    "duration %d %d falseend %d rows %zu expected %lld run %d held %.0f ready %.0f tare %d "
                    "language %d",
                    perSecond, i, falseEnd ? 1 : 0, rows.size(), expected, oneRun ? 1 : 0, end.heldMs,
                    end.readyMs, recomputed.tare ? 1 : 0, recomputed.language ? 1 : 0);
                PrintMessages(run.machine.prompt, messages);
                ++done;
            }
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, count);
}

// Single Measurement at 200/s, TORMEDA_LOAD_COUNT (10) times: the sensor is asked for one value,
// and the torque display shows the torque of the record it answered with.
TEST(LoadCheck, SingleMeasurements)
{
    const int count = EnvInt("TORMEDA_LOAD_COUNT", 10);
    CRateRun run(*RateOf(200));
    ASSERT_FALSE(run.machine.tty.empty());
    int done = 0;
    const int code = run.Play(
        {},
        [&](CMainFrame& frame, CDlgMeasureDiagram& page)
        {
            auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
            ASSERT_NE(torque, nullptr);
            for (int i = 1; i <= count; ++i)
            {
                ASSERT_TRUE(run.PageReady(frame, page)) << "the page is not ready for Single " << i;
                Wait(300);
                const size_t before = Sent(run.machine.sim, run.recordLog).size();
                const size_t messages = run.machine.prompt.Records().size();
                Click(page.m_btnSingle);
                std::vector<CSentRecord> sent;
                const bool asked = PumpUntil(
                    [&]
                    {
                        sent = Sent(run.machine.sim, run.recordLog);
                        return sent.size() > before;
                    },
                    kStartMs);
                // The display shows the answer's torque, to the four decimals set.
                const auto shows = [&]
                {
                    if (sent.size() != before + 1)
                        return false;
                    const double answer = sent.back().torque * 0.0005;
                    const std::string text = FieldText(torque->m_editValue).str();
                    return std::fabs(frame.m_dValue[0] - answer) < 1e-6 &&
                           std::fabs(std::strtod(text.c_str(), nullptr) - answer) < 6e-5;
                };
                const bool shown = asked && PumpUntil(shows, 3000);
                Report("single %d shown %d asked %d", i, shown ? 1 : 0, asked ? 1 : 0);
                if (!shown)
                    printf("load-check:   %zu records sent, the display shows \"%s\", the value %.4f\n",
                           sent.size() - before, FieldText(torque->m_editValue).GetString(),
                           frame.m_dValue[0]);
                PrintMessages(run.machine.prompt, messages);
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
