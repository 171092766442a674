#pragma once
// A user who does anything in any order: sequences of steps drawn from a seed, played on the whole
// program against the simulated sensor, with the invariants checked after every step. A sequence
// plays in a process of its own (this test binary started again), so that a crash, a sanitizer
// report or a program that never ends is told apart from the steps before it; a failing sequence is
// shrunk to the fewest steps that still fail the same way.
//
// A step is a word with an optional argument ("count=1000", "wait=800"); a sequence is its steps
// separated by blanks.
#include "MainRoadDriver.h"
#include "app/CRestartHandshake.h"
#include "pages/settings/CDlgParameterSets.h"
#include "platform/CCmdUI.h"
#include "support/SanitizedBuild.h"

#include <QCoreApplication>
#include <atomic>
#include <optional>
#include <random>
#include <set>

namespace e2e
{
struct CStep
{
    std::string word;
    int arg = 0;

    static CStep Parse(const std::string& token)
    {
        const size_t eq = token.find('=');
        if (eq == std::string::npos)
            return {token, 0};
        return {token.substr(0, eq), std::atoi(token.c_str() + eq + 1)};
    }
};

std::vector<std::string> SplitSteps(const std::string& text)
{
    std::vector<std::string> steps;
    std::istringstream in(text);
    for (std::string s; in >> s;)
        steps.push_back(s);
    return steps;
}

std::string JoinSteps(const std::vector<std::string>& steps)
{
    std::string text;
    for (const std::string& s : steps)
        text += (text.empty() ? "" : " ") + s;
    return text;
}

// The pages a user reaches through the tree and the menu.
constexpr UINT kSequencePages[] = {
    IDD_DLG_MEASURE_DIAGRAM,    IDD_DLG_MEASURE_ADJUST, IDD_DLG_DOCUMENTATION, IDD_DLG_SENSOR_CONNECTION,
    IDD_DLG_SENSOR_INFORMATION, IDD_DLG_USER_DATA,      IDD_DLG_DIAGNOSTIC};
// The same pages as the tree's items (the sensor adjustment left out, as above) and the menu's
// commands.
constexpr int kSequenceTreeItems[] = {5026, 5023, 5024, 5021, 5022, 5027};
constexpr UINT kSequenceMenuCommands[] = {10011, 10008, 10009, 10006, 10007, 10012};
// Rates from the highest on, then slow ones: 200/s (the fresh settings' rate), 185/s, and 10/s,
// which the program polls.
constexpr DWORD kSequenceRates[] = {0, 1, 2, 3, 6, 7, 13};
constexpr int kSequenceSlowRates[] = {4, 5, 6}; // their places in kSequenceRates
// Torque levels in N·m for a stop by level.
constexpr const char* kSequenceLevels[] = {"1", "3", "-2.5"};

// Draws steps from seed. Switches the simulator has (silent, the line) are drawn on and off in
// turn, so that a sequence spends most of its time with a sensor that answers. Some steps bring
// those that follow them at the ends of a measurement, which a draw step by step seldom meets
// within one sequence: a silence or a lost line is waited out and often ends again, so that a
// measurement comes after the one it ended; a close may follow a stop by a moment, while the
// end's angle reset waits for its answer.
std::vector<std::string> DrawSequence(uint32_t seed, int count)
{
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    struct Kind
    {
        const char* word;
        int weight;
    };
    static const Kind kinds[] = {
        {"start", 14},   {"plain-start", 8},  {"stop", 10},     {"wait", 16},   {"count", 7},
        {"duration", 3}, {"manual", 3},       {"zero-stop", 4}, {"silent", 6},  {"line", 3},
        {"lang", 3},     {"close", 4},        {"term", 2},      {"trigger", 4}, {"single", 3},
        {"control", 3},  {"angle-zero", 2},   {"tare", 2},      {"minmax", 2},  {"save-values", 3},
        {"fault", 4},    {"answer", 2},       {"tree", 4},      {"menu", 3},    {"reset", 2},
        {"paramset", 3}, {"save-diagram", 3}, {"folder", 3},    {"decimal", 3}, {"rate", 3},
        {"level", 2},    {"storage", 2}};
    int total = 0;
    for (const Kind& k : kinds)
        total += k.weight;
    bool silent = false;
    bool lineGone = false;
    int fault = 0;
    std::vector<std::string> steps;
    // The user's setting and adapter for the whole sequence: the angle is mostly reset at the end
    // of a measurement, and now and then its answer comes late.
    if (below(4) != 0)
        steps.push_back("zero-stop=1");
    if (below(2) == 0)
        steps.push_back("fault=" + std::to_string(fault = 6));
    // Half of the users keep a slow rate, and half store nothing, as fresh settings have it.
    if (below(2) == 0)
        steps.push_back(
            "rate=" +
            std::to_string(kSequenceSlowRates[below(static_cast<int>(std::size(kSequenceSlowRates)))]));
    if (below(2) == 0)
        steps.push_back("storage=0");
    while (static_cast<int>(steps.size()) < count)
    {
        int pick = below(total);
        const Kind* kind = kinds;
        while (pick >= kind->weight)
            pick -= (kind++)->weight;
        const std::string w = kind->word;
        std::string step = w;
        if (w == "wait")
            step += "=" + std::to_string(200 * (1 + below(20)));
        else if (w == "count")
        {
            static const int counts[] = {1, 50, 1000, 5000, 20000};
            step += "=" + std::to_string(counts[below(5)]);
        }
        else if (w == "duration")
            step += "=" + std::to_string(1 + below(3));
        else if (w == "silent")
            step += "=" + std::to_string((silent = !silent) ? 1 : 0);
        else if (w == "line")
            step += "=" + std::to_string((lineGone = !lineGone) ? 0 : 1);
        else if (w == "page")
            step += "=" + std::to_string(below(static_cast<int>(std::size(kSequencePages))));
        else if (w == "tree")
            step += "=" + std::to_string(below(static_cast<int>(std::size(kSequenceTreeItems))));
        else if (w == "menu")
            step += "=" + std::to_string(below(static_cast<int>(std::size(kSequenceMenuCommands))));
        else if (w == "rate")
            step += "=" + std::to_string(below(static_cast<int>(std::size(kSequenceRates))));
        else if (w == "level")
            step += "=" + std::to_string(below(static_cast<int>(std::size(kSequenceLevels))));
        else if (w == "paramset" || w == "folder" || w == "decimal" || w == "storage")
            step += "=" + std::to_string(below(2));
        else if (w == "lang")
            step += "=" + std::to_string(below(3));
        else if (w == "zero-stop")
            step += "=" + std::to_string(below(4) != 0 ? 1 : 0);
        else if (w == "fault")
        {
            // The late answer to the angle reset spoils no record: half of the faults.
            fault = fault ? 0 : below(2) == 0 ? 6 : 1 + below(5);
            step += "=" + std::to_string(fault);
        }
        else if (w == "answer")
            step += "=" + std::to_string(below(4));
        steps.push_back(step);
        if (w == "silent" && silent)
        {
            steps.push_back("wait=" + std::to_string(200 * (1 + below(10))));
            if (below(4) != 0)
            {
                silent = false;
                steps.push_back("silent=0");
            }
        }
        else if (w == "line" && lineGone)
        {
            // Long enough, now and then, for the program to have told that the sensor is gone.
            steps.push_back("wait=" + std::to_string(200 * (1 + below(30))));
            if (below(2) == 0)
            {
                lineGone = false;
                steps.push_back("line=1");
            }
        }
        else if ((w == "start" || w == "plain-start") && below(3) == 0)
        {
            // Stopped by hand at some moment, and the page used again.
            steps.push_back("wait=" + std::to_string(200 * (1 + below(25))));
            steps.push_back("stop");
            steps.push_back("wait=" + std::to_string(500 * (1 + below(6))));
        }
        else if (w == "start" && below(4) == 0)
        {
            // A short measurement, stopped and the program closed.
            steps.push_back("wait=" + std::to_string(200 * (1 + below(10))));
            steps.push_back("stop");
            if (const int ms = 100 * below(8))
                steps.push_back("wait=" + std::to_string(ms));
            steps.push_back("close");
        }
        else if (w == "stop" && below(2) == 0)
        {
            if (const int ms = 100 * below(8))
                steps.push_back("wait=" + std::to_string(ms));
            steps.push_back("close");
        }
    }
    steps.resize(static_cast<size_t>(count));
    return steps;
}

// ---- one sequence, played in this process ----

// How long after a measurement's end the page may take to be ready again; the sanitizers'
// builds run slower.
int ReadyLimitMs()
{
    if (const char* v = getenv("TORMEDA_SEQUENCE_READY_MS"))
        return std::atoi(v);
    return kSanitizedBuild ? 10000 : 5000;
}

// The GUI thread's longest turn that the invariants allow; the sanitizers' builds run slower.
int StallLimitMs()
{
    if (const char* v = getenv("TORMEDA_SEQUENCE_STALL_MS"))
        return std::atoi(v);
    return kSanitizedBuild ? 1000 : 200;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Work of the calling thread's own for ms of its processor time, as a slow handler would do.
void HoldThread(int ms)
{
    const double until = ThreadCpuMs() + ms;
    while (ThreadCpuMs() < until)
    {
    }
}

// A turn of the GUI thread that is a stall: held by its own work, or waiting far beyond the
// limit; a turn stretched only by a busy machine's other processes is neither.
bool IsStall(long long tookMs, double cpuMs)
{
    return tookMs > StallLimitMs() && (cpuMs > StallLimitMs() || tookMs > StallLimitMs() * 5);
}

class CSequencePlayer
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CSequencePlayer(std::vector<std::string> steps)
        : m_steps(std::move(steps)), m_link("/tmp/tormeda-sequence-link-" + std::to_string(getpid())),
          m_machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link", m_link, "--record-log",
                     m_log.File("records.txt")}),
          m_folder(m_machine.dir.File("measurements")), m_folders{m_folder,
                                                                  m_machine.dir.File("measurements-b")}
    {
        for (const std::string& f : m_folders)
            std::filesystem::create_directories(f);
    }
    ~CSequencePlayer() { unlink(m_link.c_str()); }

    // Plays every step; answers the failure, empty when every invariant held.
    std::string Play()
    {
        if (m_machine.tty.empty())
            return Fail("start", "the simulated sensor did not start");
        CFirstPaintWatch firstPaint(*this);
        qApp->installEventFilter(&firstPaint);
        std::thread watchdog([this] { Watch(); });
        while (m_failure.empty() && (m_next < m_steps.size() || m_starts == 0))
            PlayOneStart();
        if (m_failure.empty())
            CheckFiles();
        m_done = true;
        watchdog.join();
        return m_failure;
    }

private:
    // Tells the frame's first paint of a start: the first showing of the window and its pages,
    // which the stall invariant leaves to start-up. TORMEDA_SEQUENCE_HOLD_FIRST_PAINT_MS makes it
    // that much longer, as a loaded machine does.
    class CFirstPaintWatch : public QObject
    {
    public:
        explicit CFirstPaintWatch(CSequencePlayer& player) : m_player(player) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Paint || m_player.m_framePainted || !m_player.m_frame)
                return false;
            QWidget* frame = static_cast<CFrameWnd*>(m_player.m_frame)->Host();
            auto* w = qobject_cast<QWidget*>(o);
            if (!frame || !w || w->window() != frame->window())
                return false;
            m_player.m_framePainted = true;
            if (const char* hold = getenv("TORMEDA_SEQUENCE_HOLD_FIRST_PAINT_MS"))
                HoldThread(std::atoi(hold));
            return false;
        }

    private:
        CSequencePlayer& m_player;
    };

    // Ready for the user: connected, the start-up dialog closed, the frame shown and painted.
    bool ReadyForUser(CMainFrame& frame)
    {
        CDlgStartUp* startUp = frame.StartUpDialog();
        return m_framePainted && Connected(frame) && !(startUp && startUp->IsWindowVisible());
    }

    std::string Fail(const std::string& invariant, const std::string& what)
    {
        if (m_failure.empty())
        {
            const size_t at = std::min(m_next.load(), m_steps.size());
            m_failure = invariant + ": " + what;
            printf("sequence: failed at step %zu (%s): %s\n", at,
                   at < m_steps.size() ? m_steps[at].c_str() : "end", m_failure.c_str());
            fflush(stdout);
        }
        return m_failure;
    }

    // A step that never returns: told from here, since the GUI thread is the one that hangs.
    void Watch()
    {
        size_t seen = SIZE_MAX;
        auto since = Clock::now();
        while (!m_done)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const size_t progress = m_progress.load();
            if (progress != seen)
            {
                seen = progress;
                since = Clock::now();
            }
            else if (Clock::now() - since > std::chrono::seconds(90))
            {
                printf("sequence: failed at step %zu (%s): hang: no progress for 90 s\n", m_next.load(),
                       m_next < m_steps.size() ? m_steps[m_next].c_str() : "end");
                fflush(stdout);
                _exit(4);
            }
        }
    }

    // The program's events for ms, or until done holds; each turn of the GUI thread is timed.
    bool Pump(int ms, const std::function<bool()>& done = {})
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!(done && done()))
        {
            if (Clock::now() > end)
                return false;
            // Judged from the user's first step on, as it stood when the turn began; the turn of
            // the frame's first paint is start-up work wherever it falls (a sensor found late).
            const bool judged = m_judgeStalls;
            const bool paintedBefore = m_framePainted;
            const auto before = Clock::now();
            const double cpuBefore = ThreadCpuMs();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const long long took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
            const double cpu = ThreadCpuMs() - cpuBefore;
            ++m_progress;
            if (judged && paintedBefore == m_framePainted && IsStall(took, cpu))
                Fail("stall", "the GUI thread was held " + std::to_string(took) + " ms (" +
                                  std::to_string(static_cast<long long>(cpu)) + " ms of its own work)");
            Observe();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Follows the measurement as it runs: its points and how it ended.
    void Observe()
    {
        if (!m_frame)
            return;
        const bool measuring = Measuring(*m_frame);
        if (measuring)
        {
            if (!m_measuring)
            {
                m_measuring = true;
                m_readyDue.reset();
                m_run = {};
                // Start without the trigger measures until it is stopped: no stop condition.
                const CDlgMeasureDiagram* page = MeasurePage(*m_frame);
                m_run.stopSource = page && !page->IsTriggerArmed()
                                       ? 0
                                       : m_frame->MeasureAdjustPage()->m_psMeasureAdjust->iStopSource;
                m_run.stopCount = m_frame->MeasureAdjustPage()->m_psMeasureAdjust->dStopCount;
                m_run.recordsAtStart = m_recordsAtClick;
            }
            if (m_frame->DiagramView())
                m_run.points = m_frame->DiagramView()->GetPointCount();
            // The file a measurement writes is there, as a recovery file, while it runs.
            if (m_run.file.empty())
                for (const std::string& folder : m_folders)
                    for (const std::string& f : FilesIn(folder, ".partial"))
                        if (!m_seenFiles.count(f.substr(0, f.size() - 8)))
                            m_run.file = f.substr(0, f.size() - 8);
            if (m_silent || m_lineGone)
                m_run.disturbed = true;
            if (m_wireFault)
                m_run.wire = m_run.disturbed = m_anyWireFault = true;
            if (m_tared)
                m_run.tared = true;
        }
        else if (m_measuring)
        {
            // The last records come with the end.
            if (m_frame->DiagramView())
                m_run.points = m_frame->DiagramView()->GetPointCount();
            // Ended by the end timer (no values for a while, as a loaded machine may hold them
            // up): its last row is left out.
            if (m_frame->m_bDropLastRow)
                m_run.disturbed = true;
            m_measuring = false;
            m_endedAt = Clock::now();
            m_readyDue = m_endedAt + std::chrono::milliseconds(ReadyLimitMs());
            m_ended.push_back(m_run);
            m_lastRun = m_run;
        }
        CheckReady(*m_frame);
    }

    // The page after a measurement's end: empty when it is ready for the next one (the buttons
    // of the ready page, the status bar's ready text) or says that there is no sensor (its text,
    // nothing to start); else what is wrong.
    std::string PageNotReady(CMainFrame& frame)
    {
        CDlgMeasureDiagram* page = MeasurePage(frame);
        if (!page)
            return "";
        const int status = frame.m_iLastStatusId;
        const bool noSensor = status == 5271;
        struct Button
        {
            CButton& button;
            const char* name;
            bool ready;
        };
        const Button buttons[] = {
            {page->m_btnStart, "Start", true},     {page->m_btnStop, "Stop", false},
            {page->m_btnSingle, "Single", true},   {page->m_btnTrigger, "Trigger", true},
            {page->m_btnControl, "Control", true}, {page->m_btnParameterSets, "Parameter sets", true}};
        std::string wrong;
        for (const Button& b : buttons)
        {
            if (b.button.IsWindowEnabled() != (b.ready && !noSensor))
                wrong += std::string(wrong.empty() ? "" : ", ") + b.name +
                         (b.button.IsWindowEnabled() ? " enabled" : " disabled");
        }
        if (status != 5270 && !noSensor)
            wrong += std::string(wrong.empty() ? "" : ", ") + "the status text " + std::to_string(status);
        if (page->IsMeasurementEndPending())
            wrong += std::string(wrong.empty() ? "" : ", ") + "its end pending";
        return wrong;
    }

    // Within the limit after a measurement's end the page is ready again, or says why not; the
    // rows of a long measurement may take their time to be stored first.
    void CheckReady(CMainFrame& frame)
    {
        if (!m_readyDue || Measuring(frame))
            return;
        const std::string wrong = PageNotReady(frame);
        if (wrong.empty())
        {
            m_readyDue.reset();
            return;
        }
        const auto now = Clock::now();
        if (now < *m_readyDue ||
            (!frame.m_bStorageDone && now < m_endedAt + std::chrono::milliseconds(2 * ReadyLimitMs())))
            return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_endedAt).count();
        Fail("ready", std::to_string(ms) + " ms after the measurement's end the page is not ready: " + wrong);
        m_readyDue.reset();
    }

    // Before a step uses the page: the end of the last measurement waited out (failing the
    // invariant when it does not come). Answers whether the page says it is ready.
    bool AwaitReady(CMainFrame& frame)
    {
        if (m_readyDue)
            Pump(60000, [&] { return !m_readyDue || Measuring(frame); });
        return m_failure.empty() && !Measuring(frame) && frame.m_iLastStatusId == 5270;
    }

    // A button the page's state offers is pressed; one greyed where the state offers it is a
    // failure, not a step to skip. offered: the state offers it.
    bool Press(CButton& button, const char* name, bool offered)
    {
        if (!m_failure.empty())
            return false;
        if (button.IsWindowEnabled())
        {
            Click(button);
            return true;
        }
        if (offered)
            Fail("disabled", std::string(name) + " is disabled where the page's state offers it");
        return false;
    }

    long long SimRecords()
    {
        long long records = -1, dropped = -1;
        const std::string reply = m_machine.sim.Command("stats");
        if (sscanf(reply.c_str(), "ok stats records %lld dropped %lld", &records, &dropped) != 2)
            return -1;
        return records;
    }

    void SimSwitch(const std::string& command)
    {
        const std::string reply = m_machine.sim.Command(command);
        if (reply.rfind("ok", 0) != 0)
            Fail("simulator", "'" + command + "' answered '" + reply + "'");
    }

    // One start of the program, playing steps until one ends it.
    void PlayOneStart()
    {
        const bool first = m_starts++ == 0;
        std::chrono::steady_clock::time_point closedAt{};
        const int code = m_machine.Start(
            [&](CMainFrame& frame)
            {
                m_frame = &frame;
                m_readyDue.reset();
                m_framePainted = false;
                // Start-up is not judged: the user acts once the program is ready (or given up on).
                m_judgeStalls = false;
                // Corrupt or lost frames may keep the sensor from being found at all.
                const bool sensorAnswers = !m_lineGone && !m_silent && !m_wireFault;
                if (!Pump(sensorAnswers ? 60000 : 5000, [&] { return ReadyForUser(frame); }) && sensorAnswers)
                {
                    Fail("connection", Connected(frame) ? "the program found the sensor but its window "
                                                          "was not shown or the start-up dialog not closed"
                                                        : "the program did not find the sensor");
                    return;
                }
                if (first)
                {
                    // The driver's own set-up is no step of the user's and is not judged either:
                    // the first showing of the pages it visits may take a busy machine's time.
                    // Units of the user's own, which a connection leaves as they are.
                    if (CDlgMeasureAdjust* adjust = AdjustPage(frame);
                        adjust && adjust->m_chkAutoUnit.GetCheck() == BST_CHECKED)
                        Click(adjust->m_chkAutoUnit);
                    SetUpMeasurement(frame, m_folder, 2, false, true);
                    if (::testing::Test::HasFailure())
                    {
                        Fail("setup", "the measurement settings could not be made");
                        return;
                    }
                    m_expectedLanguage = frame.m_iLanguageOffset;
                }
                else
                    CheckKept(frame);
                // The user acts from here, on a program that never got ready (no sensor) too.
                m_judgeStalls = true;
                while (m_failure.empty() && m_next < m_steps.size())
                {
                    const CStep step = CStep::Parse(m_steps[m_next]);
                    printf("sequence: step %zu %s\n", m_next.load(), m_steps[m_next].c_str());
                    fflush(stdout);
                    if (step.word == "reset" && ResetViews(frame))
                    {
                        // The new instance is this player's next start.
                        ++m_next;
                        break;
                    }
                    if (step.word == "close" || step.word == "term")
                    {
                        ++m_next;
                        if (step.word == "term")
                            kill(getpid(), SIGTERM);
                        break;
                    }
                    PlayStep(frame, step);
                    if (m_failure.empty())
                        CheckAfterStep(frame);
                    ++m_next;
                }
                // The close that follows must end the program within 10 s of the measurement's end.
                m_frame = nullptr;
                closedAt = Clock::now();
                m_closeGuard = std::make_unique<QTimer>();
                QTimer* guard = m_closeGuard.get();
                guard->callOnTimeout(
                    [this, guard, &closedAt]
                    {
                        auto* f = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
                        if (f && Measuring(*f))
                            closedAt = Clock::now();
                        if (Clock::now() - closedAt > std::chrono::seconds(10))
                        {
                            guard->stop();
                            Fail("close", "the program did not end within 10 s of the close and the "
                                          "measurement's end");
                            fflush(stdout);
                            _exit(3);
                        }
                        ++m_progress;
                    });
                guard->start(100);
            });
        m_closeGuard.reset();
        if (m_restart)
            m_restart->ReleaseRestartMutex();
        if (code != 0 && m_failure.empty())
            Fail("exit", "the program ended with code " + std::to_string(code));
        if (m_measuring)
        {
            // Ended by the close: its file is written on the way out.
            m_measuring = false;
            m_run.closed = true;
            m_ended.push_back(m_run);
        }
        CSettingsStore store(CString((m_machine.dir.File("config") + "/Varnholt/TORMEDA.conf").c_str()));
        if (store.WasDamaged() && m_failure.empty())
            Fail("settings", "the settings file does not parse after the close");
        if (m_failure.empty())
            CheckFiles();
    }

    // What the user changed before a close is there after the restart.
    void CheckKept(CMainFrame& frame)
    {
        if (m_expectedLanguage >= 0 && frame.m_iLanguageOffset != m_expectedLanguage)
            Fail("kept", "the language " + std::to_string(frame.m_iLanguageOffset) + " instead of " +
                             std::to_string(m_expectedLanguage));
        if (!frame.MeasureAdjustPage())
            return;
        const MeasureAdjustStruct& r = *frame.MeasureAdjustPage()->m_psMeasureAdjust;
        // The torque as the sensor sent it: four decimals, one value averaged (set up at the first start).
        if (r.sRows[0].iDecimals != 4 || r.sRows[0].iAveragingIndex != 0)
            Fail("kept", "the torque's decimals " + std::to_string(r.sRows[0].iDecimals) + " and averaging " +
                             std::to_string(r.sRows[0].iAveragingIndex) + " instead of 4 and 0");
        if (m_expectedStopSource >= 0 && static_cast<int>(r.iStopSource) != m_expectedStopSource)
            Fail("kept", "the stop source " + std::to_string(r.iStopSource) + " instead of " +
                             std::to_string(m_expectedStopSource));
        if (m_expectedStopSource == 6 && r.dStopCount != m_expectedCount)
            Fail("kept", "the stop count " + std::to_string(r.dStopCount) + " instead of " +
                             std::to_string(m_expectedCount));
    }

    CDlgMeasureAdjust* AdjustPage(CMainFrame& frame)
    {
        frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
        Pump(100);
        return dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    }

    void PlayStep(CMainFrame& frame, const CStep& step)
    {
        const std::string& w = step.word;
        if (w == "wait")
            Pump(step.arg);
        else if (w == "start")
            PressStartIfOffered(frame, true);
        else if (w == "plain-start")
            PressStartIfOffered(frame, false);
        else if (w == "stop")
        {
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Pump(100);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            if (!page || !Measuring(frame))
                return;
            // Offered while the values come: after Start, or once the trigger's start event came.
            const bool offered = page->m_psMsureDgrm->bMeasuring == 1 && !page->m_bAwaitingEnd &&
                                 (frame.m_iLastStatusId == 5272 || frame.m_iLastStatusId == 5274);
            if (offered)
                m_run.disturbed = true;
            Press(page->m_btnStop, "Stop", offered);
        }
        else if (w == "trigger")
        {
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Pump(100);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            if (!page)
                return;
            const bool measuring = Measuring(frame);
            const bool offered =
                measuring ? page->IsTriggerArmed() && !page->m_bAwaitingEnd : AwaitReady(frame);
            if (page->m_btnTrigger.IsWindowEnabled() && Measuring(frame))
                m_run.disturbed = true;
            Press(page->m_btnTrigger, "Trigger", offered);
        }
        else if (w == "control" || w == "angle-zero")
        {
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Pump(100);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            if (!page || Measuring(frame))
                return;
            CButton& button = w == "control" ? page->m_btnControl : page->m_btnAngleZero;
            // Angle = 0 is there with the angle only.
            const bool offered = AwaitReady(frame) && button.IsWindowVisible();
            Press(button, w == "control" ? "Control" : "Angle = 0", offered);
            Pump(400);
        }
        else if (w == "count" || w == "duration" || w == "manual")
        {
            CDlgMeasureAdjust* adjust = AdjustPage(frame);
            if (!adjust || !adjust->m_cbStopSource.IsWindowEnabled())
                return;
            const int source = w == "count" ? 6 : w == "duration" ? 5 : 0;
            if (!Pick(adjust->m_cbStopSource, static_cast<DWORD>(source)))
                return;
            adjust->OnCbnSelchangeStopSource();
            if (source == 6)
                Type(adjust->m_edStopCount, QString::number(step.arg));
            else if (source == 5)
                Type(adjust->m_edStopDuration, QString::number(step.arg));
            m_expectedStopSource = static_cast<int>(adjust->m_psMeasureAdjust->iStopSource);
            m_expectedCount = adjust->m_psMeasureAdjust->dStopCount;
        }
        else if (w == "zero-stop")
        {
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Pump(100);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            const int want = step.arg ? BST_CHECKED : BST_UNCHECKED;
            if (page && page->m_chkAngleZeroAtStop.IsWindowEnabled() &&
                page->m_chkAngleZeroAtStop.GetCheck() != want)
                Click(page->m_chkAngleZeroAtStop);
        }
        else if (w == "silent")
        {
            m_silent = step.arg != 0;
            if (m_silent && Measuring(frame))
                m_run.disturbed = true;
            SimSwitch(m_silent ? "silent on" : "silent off");
        }
        else if (w == "line")
        {
            if (step.arg == 0 && !m_lineGone)
            {
                if (Measuring(frame))
                    m_run.disturbed = true;
                SimSwitch("disconnect");
                m_lineGone = true;
                m_lineGoneAt = Clock::now();
            }
            else if (step.arg != 0 && m_lineGone)
            {
                m_machine.sim.Command("reconnect");
                const std::string reply = m_machine.sim.FirstLine(5000);
                if (reply != "ok reconnect")
                    Fail("simulator", "reconnect answered '" + reply + "'");
                m_lineGone = false;
            }
        }
        else if (w == "page")
        {
            frame.ShowPage(kSequencePages[static_cast<size_t>(step.arg) % std::size(kSequencePages)]);
            Pump(100);
        }
        else if (w == "lang")
        {
            static const UINT commands[] = {10022, 10023, 10024};
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(commands[static_cast<size_t>(step.arg) % 3], 0));
            Pump(100);
            m_expectedLanguage = frame.m_iLanguageOffset;
        }
        else if (w == "single")
        {
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Pump(100);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            if (!page || Measuring(frame))
                return;
            const bool offered = AwaitReady(frame);
            if (page->m_btnSingle.IsWindowVisible())
                Press(page->m_btnSingle, "Single", offered);
            Pump(300);
        }
        else if (w == "tare" || w == "minmax")
        {
            auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
            if (!torque)
                return;
            if (w == "tare" && torque->m_btnTare.IsWindowEnabled())
            {
                Click(torque->m_btnTare);
                m_tared = true;
                if (Measuring(frame))
                    m_run.disturbed = m_run.taredWhile = true;
            }
            else if (w == "minmax")
            {
                if (torque->m_btnMinReset.IsWindowEnabled())
                    Click(torque->m_btnMinReset);
                if (torque->m_btnMaxReset.IsWindowEnabled())
                    Click(torque->m_btnMaxReset);
            }
        }
        else if (w == "save-values")
            SaveValues(frame);
        else if (w == "save-diagram")
            SaveDiagram(frame);
        else if (w == "reset")
            ; // refused: played where it may end the program
        else if (w == "hold")
        {
            // Never drawn: the GUI thread held by arg ms of its own work, a stall for the tests.
            QTimer::singleShot(0, [ms = step.arg] { HoldThread(ms); });
            Pump(100);
        }
        else if (w == "pause")
        {
            // Never drawn: the simulated sensor held still for arg ms behind the player's back,
            // as a loaded machine holds it up.
            kill(m_machine.sim.Pid(), SIGSTOP);
            Pump(step.arg);
            kill(m_machine.sim.Pid(), SIGCONT);
        }
        else if (w == "grey")
        {
            // Never drawn: the page's buttons greyed while the status bar says ready, a dead
            // page for the tests.
            if (CDlgMeasureDiagram* page = MeasurePage(frame))
            {
                MeasureDgrmRunState& r = *page->m_psMsureDgrm;
                r.bEnableStart = r.bEnableSingle = r.bEnableTrigger = r.bEnableControl = 0;
                page->UpdateButtonStates();
            }
        }
        else if (w == "tree")
        {
            const int item =
                kSequenceTreeItems[static_cast<size_t>(step.arg) % std::size(kSequenceTreeItems)];
            const CString text = frame.m_wndTree.GetItemText(frame.TreeItemOf(item));
            CMainFrame::OnTreeItemEvent(&frame, text, text, item);
            Pump(100);
        }
        else if (w == "menu")
        {
            frame.SendMessage(
                WM_COMMAND,
                MAKEWPARAM(
                    kSequenceMenuCommands[static_cast<size_t>(step.arg) % std::size(kSequenceMenuCommands)],
                    0));
            Pump(100);
        }
        else if (w == "paramset")
            ParameterSet(frame, step.arg == 0);
        else if (w == "storage")
        {
            // The measured values and the IO/NIO rows stored or not, as fresh settings have them.
            frame.ShowPage(IDD_DLG_DOCUMENTATION);
            Pump(100);
            auto* docu = dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
            if (!docu || !docu->m_cmbMWStorage.IsWindowEnabled() || !docu->m_cmbMWStorage.IsWindowVisible())
                return;
            const bool on = step.arg != 0;
            if (!Pick(docu->m_cmbMWStorage, on ? 2 : 0) || !Pick(docu->m_cmbIONIOStorage, on ? 1 : 0) ||
                docu->m_psDocumentation->sAutoStorageMW.iSelected != (on ? 2u : 0u))
                Fail("settings", "the storage chosen was not taken");
            Pump(100);
        }
        else if (w == "folder" || w == "decimal")
        {
            frame.ShowPage(IDD_DLG_DOCUMENTATION);
            Pump(100);
            auto* docu = dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
            if (!docu || !docu->m_cmbMWStorage.IsWindowEnabled() || !docu->m_cmbMWStorage.IsWindowVisible())
                return;
            // The files read the same with either separator; the choice must be taken.
            if (w == "decimal" && Pick(docu->m_cmbDecimalSeparator, static_cast<DWORD>(step.arg % 2)) &&
                docu->m_psDocumentation->DecimalSeparatorIndex != static_cast<DWORD>(step.arg % 2))
                Fail("settings", "the decimal separator chosen was not taken");
            else if (w == "folder")
            {
                const CString dir(m_folders[static_cast<size_t>(step.arg) % m_folders.size()].c_str());
                docu->m_brwMWDir.SetPathName(dir);
                docu->m_brwIONIODir.SetPathName(dir);
                docu->m_brwDMDir.SetPathName(dir);
                if (docu->MWTargetDirectory != dir)
                    Fail("settings", "the storage folder chosen was not taken");
            }
            Pump(100);
        }
        else if (w == "rate")
        {
            CDlgMeasureAdjust* adjust = AdjustPage(frame);
            if (!adjust || !adjust->m_cbRate.IsWindowEnabled() || !adjust->m_cbRate.IsWindowVisible())
                return;
            if (Pick(adjust->m_cbRate,
                     kSequenceRates[static_cast<size_t>(step.arg) % std::size(kSequenceRates)]))
                adjust->OnCbnSelchangeRate();
            Pump(100);
        }
        else if (w == "level")
        {
            // A stop when the torque passes a level.
            CDlgMeasureAdjust* adjust = AdjustPage(frame);
            if (!adjust || !adjust->m_cbStopSource.IsWindowEnabled() || !Pick(adjust->m_cbStopSource, 1))
                return;
            adjust->OnCbnSelchangeStopSource();
            Pump(50);
            if (adjust->m_edStopLevel.IsWindowVisible() && adjust->m_edStopLevel.IsWindowEnabled())
                Type(adjust->m_edStopLevel,
                     kSequenceLevels[static_cast<size_t>(step.arg) % std::size(kSequenceLevels)]);
            m_expectedStopSource = static_cast<int>(adjust->m_psMeasureAdjust->iStopSource);
            m_expectedCount = adjust->m_psMeasureAdjust->dStopCount;
        }
        else if (w == "fault")
        {
            // The line's faults: replies cut in two and late, refused commands, corrupt frames,
            // lost replies, a lost stream acknowledgement.
            static const char* const on[] = {"",       "split 0:3:400",   "nack 2",        "checksum on",
                                             "drop 2", "drop-stream-ack", "split 77:1:600"};
            if (step.arg == 0)
            {
                for (const char* off : {"split 0:0:0", "nack 0", "checksum off"})
                    SimSwitch(off);
                m_wireFault = false;
            }
            else if (step.arg == 6)
                SimSwitch(on[step.arg]); // the angle reset's acknowledgement comes late
            else if (step.arg > 0 && step.arg < 6)
            {
                SimSwitch(on[step.arg]);
                m_wireFault = true;
                if (Measuring(frame))
                    m_run.wire = m_run.disturbed = true;
            }
        }
        else if (w == "answer")
        {
            // The next question's answer: OK, Cancel, Yes or No.
            static const int answers[] = {IDOK, IDCANCEL, IDYES, IDNO};
            m_machine.prompt.QueueAnswer(answers[static_cast<size_t>(step.arg) % 4]);
        }
        else
            Fail("sequence", "no such step '" + w + "'");
    }

    // Save Measvalue into a file of its own: every point of the last measurement.
    void SaveValues(CMainFrame& frame)
    {
        // Only when the command asks for a file: a path left queued would answer the next chooser.
        if (Measuring(frame) || !SaveCommandsOffered(frame))
            return;
        const std::string folder = m_machine.dir.File("saved");
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/saved-" + std::to_string(m_next.load()) + ".csv";
        m_machine.prompt.QueuePath(CString(path.c_str()));
        frame.SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
        Pump(300);
        Pump(20000, [&] { return frame.m_bStorageDone; });
        Pump(300);
        if (!std::filesystem::exists(path) || !m_lastRun)
            return;
        const long long n = ValueRows(Lines(path));
        const CMeasurementRun& run = *m_lastRun;
        if (!run.wire && (n > run.points || n < run.points - (run.disturbed ? 1 : 0)))
            Fail("rows", "Save Measvalue stored " + std::to_string(n) + " rows of " +
                             std::to_string(run.points) + " points");
    }

    // The save commands as the menu and the tool bar offer them. The end greys them until its
    // last slice, which may still be queued when its files are complete: the user clicks once
    // they are offered again.
    bool SaveCommandsOffered(CMainFrame& frame)
    {
        if (!frame.m_bDataAvailable)
            return false;
        Pump(20000, [&] { return !frame.IsWritingRows(); });
        CCmdUI ui;
        ui.m_nID = CStorageControl::ID_FILE_SAVE_DIAGRAM;
        bool offered = false;
        ui.onEnable = [&offered](bool on) { offered = on; };
        ui.DoUpdate(&frame, true);
        return offered && !(frame.m_pConvertFile && frame.m_pConvertFile->m_bRunning);
    }

    // Save Diagram into a file of its own: a picture once the command has asked for its name.
    void SaveDiagram(CMainFrame& frame)
    {
        if (Measuring(frame) || !SaveCommandsOffered(frame))
            return;
        const std::string folder = m_machine.dir.File("saved");
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/diagram-" + std::to_string(m_next.load()) + ".bmp";
        const size_t asked = m_machine.prompt.m_fileRequests.size();
        m_machine.prompt.QueuePath(CString(path.c_str()));
        frame.SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_DIAGRAM, 0));
        Pump(300);
        if (m_machine.prompt.m_fileRequests.size() == asked)
        {
            Fail("save", "Save Diagram asked for no file with a diagram there");
            return;
        }
        std::error_code ec;
        Pump(10000, [&] { return std::filesystem::file_size(path, ec) > 0 && !ec; });
        std::ifstream in(path, std::ios::binary);
        char head[2] = {};
        if (!in.read(head, 2) || head[0] != 'B' || head[1] != 'M')
            Fail("save", "Save Diagram left no picture in " + path.substr(path.rfind('/') + 1));
    }

    // Saves the settings as the first parameter set, or applies that set, through the dialog of
    // the measurement settings page.
    void ParameterSet(CMainFrame& frame, bool save)
    {
        CDlgMeasureAdjust* adjust = AdjustPage(frame);
        if (!adjust || !adjust->m_btnParameterSets.IsWindowEnabled() ||
            !adjust->m_btnParameterSets.IsWindowVisible())
            return;
        CDialog::SetModalStartHook(
            [&](CDialog& d)
            {
                auto* sets = dynamic_cast<CDlgParameterSets*>(&d);
                if (!sets)
                {
                    d.EndDialog(IDCANCEL);
                    return;
                }
                Pump(100);
                sets->m_cbSets.SetCurSel(0);
                sets->OnCbnSelchangeComboSets();
                if (save && sets->m_btnSave.IsWindowEnabled())
                {
                    Click(sets->m_btnSave);
                    Type(sets->m_edName, "sequence");
                    if (sets->m_btnSaveOk.IsWindowEnabled())
                    {
                        m_machine.prompt.QueueAnswer(IDOK);
                        Click(sets->m_btnSaveOk);
                    }
                }
                else if (!save && sets->m_btnUse.IsWindowEnabled())
                {
                    m_machine.prompt.QueueAnswer(IDOK);
                    Click(sets->m_btnUse);
                }
                Pump(800);
                sets->OnOK();
            });
        Click(adjust->m_btnParameterSets);
        CDialog::SetModalStartHook(nullptr);
        Pump(300);
        m_expectedStopSource = static_cast<int>(adjust->m_psMeasureAdjust->iStopSource);
        m_expectedCount = adjust->m_psMeasureAdjust->dStopCount;
    }

    // Reset Views: true when the program ends for the new instance, which here is the next start
    // of this player rather than a process of its own.
    bool ResetViews(CMainFrame& frame)
    {
        m_restart = std::make_unique<CRestartHandshake>(CString(m_log.File("restart.lock").c_str()),
                                                        CString("/bin/true"));
        const_cast<CFrameServices&>(frame.Services()).pRestart = m_restart.get();
        frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_RESET, 0));
        if (m_restart->IsHoldingLock())
            return true;
        Pump(100);
        return false;
    }

    // With the trigger, Trigger arms the conditions and Start is the start event; without it,
    // Start alone: as a user does on the measurement page, when the page offers them. A page
    // that says it is ready and offers neither fails.
    void PressStartIfOffered(CMainFrame& frame, bool withTrigger)
    {
        frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
        Pump(200);
        CDlgMeasureDiagram* page = MeasurePage(frame);
        if (!page)
            return;
        // Armed by an earlier Trigger step: Start is the start event.
        const bool armed = Measuring(frame) && page->IsTriggerArmed() && frame.m_iLastStatusId == 5273;
        if (Measuring(frame) && !armed)
            return;
        if (!armed && withTrigger)
        {
            if (!Press(page->m_btnTrigger, "Trigger", AwaitReady(frame)))
                return;
            Pump(3000, [&] { return page->IsTriggerArmed(); });
            Pump(300);
        }
        const bool offered = page->IsTriggerArmed() ? frame.m_iLastStatusId == 5273 : AwaitReady(frame);
        m_recordsAtClick = -1;
        if (!Press(page->m_btnStart, "Start", offered))
            return;
        m_recordsAtClick = SimRecords();
        Pump(3000, [&] { return Measuring(frame); });
        if (m_lineGone && Clock::now() - m_lineGoneAt > std::chrono::seconds(3))
        {
            Pump(1000);
            if (Measuring(frame))
                Fail("no sensor", "Start began a measurement without a sensor");
        }
    }

    // After every step: the connection the status bar shows, and the files of each measurement
    // that has ended.
    void CheckAfterStep(CMainFrame& frame)
    {
        if (m_lineGone && Clock::now() - m_lineGoneAt > std::chrono::seconds(4) &&
            frame.m_iLastStatusId == 5270)
            Fail("status", "the status bar says the sensor is connected while its line is gone");
        if (!m_ended.empty() && !Measuring(frame) && frame.m_bStorageDone)
            CheckFiles();
    }

    // The measured-value files of the measurements that ended, once written: each a run of the records the
    // sensor sent, as many rows as the measurement's points (its count when nothing disturbed
    // it); and no file holds a placeholder value.
    void CheckFiles()
    {
        std::vector<std::string> fresh;
        for (const std::string& folder : m_folders)
            for (const std::string& f : FilesIn(folder, ".csv"))
                if (m_seenFiles.insert(f).second || m_resultFiles.count(f))
                    fresh.push_back(f);
        std::vector<std::string> valueFiles;
        for (const std::string& f : fresh)
        {
            std::ifstream in(f, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            for (const char* placeholder : {"e+98", "e98", "E+98", "999000000000"})
                if (text.find(placeholder) != std::string::npos)
                    Fail("placeholder", f.substr(f.rfind('/') + 1) + " holds a placeholder value");
            if (text.find("\n#;") != std::string::npos || text.rfind("#;", 0) == 0)
                valueFiles.push_back(f);
            else
                m_resultFiles.insert(f);
        }
        if (valueFiles.empty())
            return;
        SimRecords(); // writes out the record log
        const std::vector<CSentRecord> sent = SentRecords(m_log.File("records.txt"));
        for (size_t i = 0; i < valueFiles.size(); ++i)
        {
            // A decimal comma (the columns are ';') reads as a point.
            auto lines = Lines(valueFiles[i]);
            for (std::string& l : lines)
                std::replace(l.begin(), l.end(), ',', '.');
            const auto head = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& x) { return x.rfind("#;", 0) == 0; });
            const size_t firstRow = static_cast<size_t>(head - lines.begin()) + 1;
            size_t endRow = firstRow;
            while (endRow < lines.size() && !lines[endRow].empty())
                ++endRow;
            const std::string name = valueFiles[i].substr(valueFiles[i].rfind('/') + 1);
            printf("sequence: %s holds %zu rows, the first '%s'\n", name.c_str(), endRow - firstRow,
                   firstRow < endRow ? lines[firstRow].c_str() : "");
            std::vector<CValueRow> rows;
            if (!TorqueAngleRows(lines, firstRow, endRow, rows))
            {
                Fail("rows", name + " has a row without torque and angle");
                continue;
            }
            // The measurement that wrote the file; one this side did not see running is known
            // only by its rows.
            std::optional<CMeasurementRun> pending;
            for (auto it = m_ended.begin(); it != m_ended.end(); ++it)
                if (it->file == valueFiles[i])
                {
                    pending = *it;
                    m_ended.erase(it);
                    break;
                }
            const CMeasurementRun* run = pending ? &*pending : nullptr;
            if (run ? run->wire || run->taredWhile : m_anyWireFault || m_tared)
                continue;
            if (!rows.empty() && RunsInRecords(rows, sent, m_tared).empty())
            {
                // How far the rows follow the records: the longest run from the first row, and
                // where it breaks.
                size_t longest = 0;
                for (size_t n = 1; n < rows.size(); n = std::min(rows.size(), n * 2))
                {
                    const std::vector<CValueRow> head(rows.begin(), rows.begin() + static_cast<long>(n));
                    if (RunsInRecords(head, sent, m_tared).empty())
                        break;
                    longest = n;
                }
                if (longest > 0)
                {
                    const std::vector<CValueRow> head(rows.begin(),
                                                      rows.begin() + static_cast<long>(longest));
                    const size_t k = RunsInRecords(head, sent, m_tared).front();
                    size_t j = longest;
                    while (j < rows.size() && k + j < sent.size() &&
                           std::fabs(rows[j].torque - sent[k + j].torque * 0.0005) < 1e-6)
                        ++j;
                    for (size_t x = j > 2 ? j - 2 : 0; x < std::min(rows.size(), j + 3); ++x)
                        printf("sequence:   row %zu '%s', record %zu torque %d second %ld\n", x,
                               lines[firstRow + x].c_str(), k + x,
                               k + x < sent.size() ? sent[k + x].torque : 0,
                               k + x < sent.size() ? sent[k + x].second : 0L);
                }
                Fail("rows", name + ": its " + std::to_string(rows.size()) +
                                 " rows are not a run of the records the sensor sent (the first " +
                                 std::to_string(longest) + "+ are; the first row '" + lines[firstRow] +
                                 "', the last '" + lines[endRow - 1] + "')");
            }
            // One that the close ended has points this side never saw.
            if (!run || run->closed)
                continue;
            const long long n = static_cast<long long>(rows.size());
            if (!run->disturbed && run->stopSource == 6 && n != static_cast<long long>(run->stopCount))
                Fail("rows", name + " holds " + std::to_string(n) + " rows for a count stop of " +
                                 std::to_string(static_cast<long long>(run->stopCount)));
            else if (!run->disturbed && n != run->points)
                Fail("rows", name + " holds " + std::to_string(n) + " rows for " +
                                 std::to_string(run->points) + " points");
            else if (run->disturbed && (n > run->points || n < run->points - 1))
                Fail("rows", name + " holds " + std::to_string(n) + " rows for " +
                                 std::to_string(run->points) + " points of a measurement that broke off");
        }
    }

    struct CMeasurementRun
    {
        DWORD stopSource = 0;
        double stopCount = 0;
        int points = 0;
        long long recordsAtStart = -1;
        bool disturbed = false;
        std::string file;        // its measured-value file
        bool taredWhile = false; // tared while it ran: two tares in one file
        bool closed = false;     // ended by the close
        bool wire = false;       // the line corrupted or lost frames: its records may be missing
        bool tared = false;      // the torque may be stored less a tare
    };

    std::vector<std::string> m_steps;
    std::atomic<size_t> m_next{0};
    std::atomic<unsigned long long> m_progress{0};
    std::atomic<bool> m_done{false};
    std::string m_failure;
    CTempDir m_log;
    std::string m_link;
    CUserMachine m_machine;
    std::string m_folder;
    std::vector<std::string> m_folders; // the storage folders a user chooses between
    std::unique_ptr<CRestartHandshake> m_restart;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<QTimer> m_closeGuard;
    int m_starts = 0;
    bool m_framePainted = false; // this start's frame has had its first paint
    bool m_judgeStalls = false;  // this start's turns are judged for stalls
    bool m_silent = false;
    bool m_lineGone = false;
    Clock::time_point m_lineGoneAt{};
    bool m_measuring = false;
    CMeasurementRun m_run;
    std::vector<CMeasurementRun> m_ended;
    std::optional<CMeasurementRun> m_lastRun;
    bool m_wireFault = false;
    bool m_anyWireFault = false;
    bool m_tared = false;
    Clock::time_point m_endedAt{};
    std::optional<Clock::time_point> m_readyDue; // the page must be ready by then
    long long m_recordsAtClick = -1;
    std::set<std::string> m_seenFiles;
    std::set<std::string> m_resultFiles;
    int m_expectedLanguage = -1;
    int m_expectedStopSource = -1;
    double m_expectedCount = 0;
};

// ---- sequences in processes of their own ----

struct CSequenceOutcome
{
    bool failed = false;
    size_t step = 0;               // the step at which it failed
    std::string invariant;         // which invariant failed ("rows", "close", "crash", ...)
    std::string message;           // the failure as the player told it
    std::vector<std::string> tail; // the last lines the process wrote
};

// Plays steps in this test binary started again; timeoutMs bounds the whole.
CSequenceOutcome PlayInChild(const std::vector<std::string>& steps, int timeoutMs)
{
    CSequenceOutcome outcome;
    int out[2];
    if (pipe(out) != 0)
        return {true, 0, "spawn", "no pipe", {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SequenceChild.PlaysTheStepsItIsGiven";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TORMEDA_SEQUENCE=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("TORMEDA_SEQUENCE=" + JoinSteps(steps));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // A group of its own, so that a player that hangs goes with its simulated sensor.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0)
    {
        close(out[0]);
        return {true, 0, "spawn", "the player did not start", {}};
    }
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    bool reaped = false;
    int status = 0;
    for (;;)
    {
        if (std::chrono::steady_clock::now() > end)
        {
            timedOut = true;
            break;
        }
        pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
        {
            // A player that ended without its simulated sensor leaves the sensor holding the pipe:
            // its end, once its output is read, is the end.
            if (waitpid(child, &status, WNOHANG) == child)
            {
                reaped = true;
                break;
            }
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
        {
            if (buffer[i] != '\n')
            {
                line += buffer[i];
                continue;
            }
            size_t at = 0;
            char word[64] = {};
            if (sscanf(line.c_str(), "sequence: step %zu", &at) == 1)
                outcome.step = at;
            else if (sscanf(line.c_str(), "sequence: failed at step %zu (%*[^)]): %63[^:]", &at, word) == 2 &&
                     !outcome.failed)
            {
                outcome.failed = true;
                outcome.step = at;
                outcome.invariant = word;
                outcome.message = line.substr(line.find("): ") + 3);
            }
            else if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
                     line.find("runtime error:") != std::string::npos ||
                     line.find("ERROR: LeakSanitizer") != std::string::npos)
            {
                if (!outcome.failed || outcome.invariant != "sanitizer")
                {
                    outcome.failed = true;
                    outcome.invariant = "sanitizer";
                    outcome.message = line;
                }
            }
            outcome.tail.push_back(line);
            if (outcome.tail.size() > 40)
                outcome.tail.erase(outcome.tail.begin());
            line.clear();
        }
    }
    // Whatever of its group is left (a simulated sensor it did not end) goes with it.
    kill(-child, SIGKILL);
    if (!reaped)
        waitpid(child, &status, 0);
    close(out[0]);
    if (timedOut && !outcome.failed)
    {
        outcome.failed = true;
        outcome.invariant = "hang";
        outcome.message = "the sequence did not end in time";
    }
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean && !outcome.failed)
    {
        outcome.failed = true;
        outcome.invariant = "crash";
        outcome.message = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                              : "ended with code " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

int SequenceTimeoutMs(size_t steps)
{
    return 120000 + static_cast<int>(steps) * 30000;
}

// Drops steps while the sequence still fails the same way: first all after the failing one, then
// ever smaller blocks. Answers the shortest failing sequence found and its outcome.
std::vector<std::string> Shrink(std::vector<std::string> steps, CSequenceOutcome& outcome, int maxTries)
{
    if (outcome.step + 1 < steps.size())
    {
        std::vector<std::string> cut(steps.begin(), steps.begin() + static_cast<long>(outcome.step) + 1);
        const CSequenceOutcome o = PlayInChild(cut, SequenceTimeoutMs(cut.size()));
        --maxTries;
        if (o.failed && o.invariant == outcome.invariant)
        {
            steps = cut;
            outcome = o;
        }
    }
    for (size_t block = std::max<size_t>(1, steps.size() / 2); block >= 1 && maxTries > 0; block /= 2)
    {
        for (size_t from = 0; from < steps.size() && maxTries > 0;)
        {
            std::vector<std::string> fewer = steps;
            fewer.erase(fewer.begin() + static_cast<long>(from),
                        fewer.begin() + static_cast<long>(std::min(steps.size(), from + block)));
            if (fewer.empty())
            {
                from += block;
                continue;
            }
            const CSequenceOutcome o = PlayInChild(fewer, SequenceTimeoutMs(fewer.size()));
            --maxTries;
            printf("shrink: %zu steps %s\n", fewer.size(),
                   o.failed && o.invariant == outcome.invariant ? "still fail" : "pass");
            fflush(stdout);
            if (o.failed && o.invariant == outcome.invariant)
            {
                steps = fewer;
                outcome = o;
            }
            else
                from += block;
        }
        if (block == 1)
            break;
    }
    return steps;
}

// The kept sequences: "name: steps" a line; a line that begins with "awaiting-fix(reason)" names
// a sequence that still fails, played only once its fault is mended; "#" begins a comment.
struct CKeptSequence
{
    std::string name;
    std::string awaiting;
    std::vector<std::string> steps;
};

// Test names show the sequence's name.
void PrintTo(const CKeptSequence& kept, std::ostream* out)
{
    *out << kept.name;
}

std::vector<CKeptSequence> ReadKeptSequences(const std::string& path)
{
    std::vector<CKeptSequence> kept;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        CKeptSequence k;
        if (line.rfind("awaiting-fix(", 0) == 0)
        {
            const size_t close = line.find(')');
            if (close == std::string::npos)
                continue;
            k.awaiting = line.substr(13, close - 13);
            line = line.substr(close + 1);
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        k.name = line.substr(0, colon);
        k.name.erase(0, k.name.find_first_not_of(' '));
        k.steps = SplitSteps(line.substr(colon + 1));
        kept.push_back(k);
    }
    return kept;
}

} // namespace e2e
