// Termination signals (SIGTERM to the program's process) at the awkward moments of the whole
// program against the simulated sensor: while the sensor is being initialised, and while a
// chooser of Qt's shows a box of its own.
#include "MainRoadDriver.h"

#include "platform/CModalLoop.h"
#include "platform/CQtPromptService.h"
#include "platform/CStringTable.h"
#include "platform/CTrace.h"

#include <QFileDialog>
#include <QMessageBox>
#include <set>

using namespace e2e;

namespace
{
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string SignalBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// What the program writes to its log (standard error) at the level of the user's messages.
class CErrorLog
{
public:
    CErrorLog()
    {
        SetTraceSink(
            [this](TraceLevel level, const CString& line)
            {
                if (level == TraceLevel::Error)
                    lines.push_back(line.str());
            });
    }
    ~CErrorLog() { SetTraceSink({}); }
    std::vector<std::string> lines;
};

// The sensor is being set up: initialised, restarted, or taking the new mode whose restart follows.
bool SettingUp(CMainFrame& frame)
{
    const int flow = frame.ZM_GetFlow();
    return !frame.ZM_IsNotInitialising() || flow == ZM_SET_TO_ANGLE || flow == ZM_SET_TO_SPEED;
}

// Whether the sensor was being set up when the window went. The flow changes only inside the
// handling of an event, so the state before each one is the state the close met: a close in the
// same pump step as the end of the set-up is seen as well.
class CCloseWatch : public QObject
{
public:
    explicit CCloseWatch(CMainFrame& frame) : m_frame(frame) { qApp->installEventFilter(this); }
    ~CCloseWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent*) override
    {
        if (AfxGetMainWnd() && !m_frame.m_bClosing)
        {
            settingUpAtClose = SettingUp(m_frame);
            if (beforeEach)
                beforeEach(m_frame);
        }
        return false;
    }
    bool settingUpAtClose = true;
    // Looks at the program before each event, while its window is there.
    std::function<void(CMainFrame&)> beforeEach;

private:
    CMainFrame& m_frame;
};
} // namespace

// A termination signal the moment the sensor's initialisation begins, at the first start or in
// the restart that switching the angle on brings. The window stays while that runs, as it does for
// a close of the user's, and the program ends once it is over or given up, with no box shown.
TEST(SignalRoad, ASignalDuringTheInitialisationEndsTheProgramOnceItIsOver)
{
    const struct
    {
        const char* name;
        bool angle;
        bool silent;
        bool boxMeanwhile;
    } cases[] = {{"first start", false, false, false},
                 {"restart after the angle is switched on", true, false, false},
                 {"first start, the sensor silent from then on", false, true, false},
                 {"restart, a box opened while the close waits", true, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUserMachine machine({"--baud", "921600", "--calib", "2"});
        ASSERT_FALSE(machine.tty.empty());
        CErrorLog log;
        bool signalledDuring = false, initialisationEnded = false, ended = false, boxEnded = false;
        long long endedAfterMs = -1;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                if (c.angle)
                {
                    ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                    Wait(100);
                    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                    ASSERT_NE(adjust, nullptr);
                    ASSERT_EQ(adjust->m_psMeasureAdjust->bAngleOn, 0);
                    Click(adjust->m_chkAngle);
                }
                ASSERT_TRUE(PumpUntil([&] { return !frame.ZM_IsNotInitialising(); }, 30000));
                if (c.silent)
                    machine.sim.Command("silent on");
                kill(getpid(), SIGTERM);
                const auto sent = Clock::now();
                // The signal's close comes while the sensor is still being initialised.
                PumpUntil([] { return false; }, 20);
                signalledDuring = AfxGetMainWnd() && !frame.ZM_IsNotInitialising();
                if (c.boxMeanwhile)
                {
                    // The user switches the log on; the box waits for an answer that does not come.
                    machine.prompt.m_responder = [&](const CRecordingPromptService::Record&)
                    {
                        boxEnded = PumpUntil([] { return CModalLoop::EndRequested(); }, 15000);
                        return 0;
                    };
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L,
                                    Qt::ControlModifier | Qt::ShiftModifier);
                }
                CCloseWatch watch(frame);
                ended = PumpUntil([] { return !AfxGetMainWnd(); }, 20000);
                endedAfterMs = MsSince(sent);
                initialisationEnded = ended && !watch.settingUpAtClose;
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(signalledDuring) << "the initialisation was over before the signal arrived";
        EXPECT_TRUE(ended) << "the program was still open " << endedAfterMs << " ms after the signal";
        printf("  ended %lld ms after the signal\n", endedAfterMs);
        if (c.boxMeanwhile)
        {
            ASSERT_EQ(machine.prompt.Records().size(), 1u);
            EXPECT_TRUE(boxEnded) << "the box stayed open after the initialisation";
        }
        else
            for (const auto& r : machine.prompt.Records())
                ADD_FAILURE() << "a box was shown: " << r.text.GetString();
        if (c.silent)
        {
            // Given up on the lost connection, whose message nobody could answer: the log has it,
            // and it came before the end.
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_TRUE(log.lines[0].ends_with(LangText(5292, 1000).str())) << log.lines[0];
            continue;
        }
        EXPECT_TRUE(initialisationEnded) << "the program ended in the middle of the initialisation";
        for (const auto& l : log.lines)
            ADD_FAILURE() << "logged: " << l;
    }
}

// The initialisation ends with the sensor taking the mode the settings ask for, and a switch of
// the angle writes it too; the restart that makes the mode the sensor's follows the sensor's ACK.
// A termination signal while that ACK is on its way waits for the restart, as one during the
// restart does, and the sensor ends up in the new mode.
TEST(SignalRoad, ASignalWhileTheSensorTakesItsNewModeWaitsForTheRestartThatFollows)
{
    const struct
    {
        const char* name;
        bool angle;
        int flow;
        const char* mode;
    } cases[] = {{"first start", false, ZM_SET_TO_SPEED, "ok mode 3"},
                 {"the angle switched on", true, ZM_SET_TO_ANGLE, "ok mode 4"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUserMachine machine({"--baud", "921600", "--calib", "2"});
        ASSERT_FALSE(machine.tty.empty());
        // The ACK to the mode's write comes late, so that the signal meets the wait for it.
        ASSERT_EQ(machine.sim.Command("split 70:1:150"), "ok split 70:1:150");
        CErrorLog log;
        bool signalled = false, sawRestart = false, ended = false, settingUpAtClose = true;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                // The write's moment is caught before whichever event comes next, also while a
                // click's own pump runs.
                CCloseWatch watch(frame);
                watch.beforeEach = [&](CMainFrame& f)
                {
                    const int flow = f.ZM_GetFlow();
                    if (!signalled && flow == c.flow)
                    {
                        signalled = true;
                        kill(getpid(), SIGTERM);
                    }
                    sawRestart = sawRestart || (signalled && flow == ZM_RESTART_SENSOR);
                };
                if (c.angle)
                {
                    ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                    Wait(100);
                    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                    ASSERT_NE(adjust, nullptr);
                    ASSERT_FALSE(signalled) << "the mode was written before the angle was switched on";
                    Click(adjust->m_chkAngle);
                }
                ASSERT_TRUE(PumpUntil([&] { return signalled; }, 30000)) << "the mode was not written";
                ended = PumpUntil([] { return !AfxGetMainWnd(); }, 20000);
                settingUpAtClose = watch.settingUpAtClose;
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ended) << "the program was still open 20 s after the signal";
        EXPECT_TRUE(sawRestart) << "the program ended before the sensor restarted in its new mode";
        EXPECT_FALSE(settingUpAtClose) << "the program ended while the sensor was being set up";
        EXPECT_EQ(machine.sim.Command("mode"), c.mode);
        for (const auto& r : machine.prompt.Records())
            ADD_FAILURE() << "a box was shown: " << r.text.GetString();
        for (const auto& l : log.lines)
            ADD_FAILURE() << "logged: " << l;
    }
}

// Save Measvalue proposes the measured-value file just written; Qt's chooser asks whether to
// replace it, and the system ends the program meanwhile. The question and the chooser end as if
// cancelled, the file stays as the measurement wrote it, and the program ends at once.
TEST(SignalRoad, ASignalWhileTheChooserAsksToReplaceAFileEndsBothAndTheProgram)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    CQtPromptService qt; // the program's own, as main makes it
    CErrorLog log;
    std::string file, before;
    std::vector<std::string> boxes;
    std::set<QObject*> boxesSeen;
    bool questionSeen = false, stayedOpen = false, ended = false;
    long long endedAfterMs = -1;
    Clock::time_point sent{};
    enum class EStep
    {
        Chooser,
        Question,
        Signalled,
        Rescued
    } step = EStep::Chooser;
    // The user's hands and eyes while the boxes run their own loops.
    QTimer hands;
    hands.callOnTimeout(
        [&]
        {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && boxesSeen.insert(box).second)
                boxes.push_back(box->text().toStdString());
            switch (step)
            {
            case EStep::Chooser:
                if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser && chooser->isVisible())
                {
                    // Save, on the file proposed: the chooser asks first.
                    QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
                    step = EStep::Question;
                }
                break;
            case EStep::Question:
                if (auto* box = qobject_cast<QMessageBox*>(modal);
                    box && qobject_cast<QFileDialog*>(box->parentWidget()))
                {
                    questionSeen = true;
                    kill(getpid(), SIGTERM);
                    sent = Clock::now();
                    step = EStep::Signalled;
                }
                break;
            case EStep::Signalled:
                if (AfxGetMainWnd() && MsSince(sent) > 10000)
                {
                    // Still open: the user answers No and cancels, so that the test ends.
                    stayedOpen = true;
                    while (QWidget* w = QApplication::activeModalWidget())
                    {
                        w->close();
                        if (QApplication::activeModalWidget() == w)
                            break;
                    }
                    step = EStep::Rescued;
                }
                break;
            case EStep::Rescued:
                break;
            }
        });
    const int code = RunProgram(
        qt,
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false);
            if (::testing::Test::HasFatalFailure())
                return;
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
            ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone && frame.m_bDataAvailable; }, 10000));
            Wait(500);
            // The measured-value file, beside the IO/NIO file.
            for (const auto& f : FilesIn(folder, ".csv"))
                if (ValueRows(Lines(f)) > 0)
                    file = f;
            ASSERT_FALSE(file.empty());
            before = SignalBytes(file);
            hands.start(20);
            frame.PostMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
            ended = PumpUntil([&] { return !AfxGetMainWnd(); }, 30000);
            endedAfterMs = step == EStep::Chooser ? -1 : MsSince(sent);
        });
    hands.stop();
    EXPECT_EQ(code, 0);
    for (const auto& b : boxes)
        printf("  box: %s\n", b.c_str());
    EXPECT_TRUE(questionSeen) << "the chooser did not ask whether to replace the file";
    EXPECT_FALSE(stayedOpen) << "the program was still open 10 s after the signal";
    EXPECT_TRUE(ended);
    EXPECT_LT(endedAfterMs, 5000);
    printf("  ended %lld ms after the signal\n", endedAfterMs);
    EXPECT_EQ(CModalLoop::Depth(), 0);
    // Only the chooser's question was shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(std::filesystem::path(file).filename().string()), std::string::npos) << boxes[0];
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(SignalBytes(file), before) << "the file was replaced";
    for (const auto& l : log.lines)
        ADD_FAILURE() << "logged: " << l;
}
