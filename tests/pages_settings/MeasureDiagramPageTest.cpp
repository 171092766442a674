// The measurement page on its template with a recording frame: the button groups through a
// measurement's life, the trigger series, the end of a measurement, the poll tick and the texts.
#include "DialogDriver.h"
#include "FakeMeasureDiagramHost.h"
#include "TempDir.h"

#include "pages/settings/CDlgMeasureDiagram.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

namespace
{
// Runs the real page as a child of a plain view window and replaces the frame with a fake host
// that records calls in a log and messages in a list. Tests call the page's button and timer
// handlers directly for the most part, then read the log, the messages and the button states. Page
// and host share one run state, so a flag that one side sets is seen by the other. The usual order
// is Connect, a start, a stop, then EndMeasurement; a test that installs its own end callback
// takes over the steps that EndMeasurement would run.
class MeasureDiagramPageTest : public DialogDriver
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_view.Create("View", "", WS_OVERLAPPED, CRect(0, 0, 640, 480), nullptr, 0));
        m_app.m_pMainWnd = &m_view;
        m_page = std::make_unique<CDlgMeasureDiagram>(m_host);
        ASSERT_TRUE(m_page->Create(138, &m_view));
        // The host gets a raw pointer to the run state that the page owns. Tests may assign new
        // contents to that object but must not replace the object itself, or the host would be
        // left with a dangling pointer.
        m_host.run = m_page->m_psMsureDgrm.get();
        // As the protocol's stop applies the button states.
        m_host.afterStop = [this] { m_page->UpdateButtonStates(); };
        m_page->UpdateControlTexts();
        m_page->ShowWindow(SW_SHOW);
        Activate(m_view);
        SetPage(m_page.get());
        // Rate, period and high-rate flag describe the same setting: 1 / 2500 per second = 0.0004
        // s. A test that changes to a slow rate has to change the flag along with the rate index.
        Adjust().iMeasureRate = 1; // 2500/sec
        Adjust().dSamplePeriod = 0.0004;
        m_page->m_bHighSampleRate = 1;
    }
    void TearDown() override
    {
        // Poll ticks are posted to the page, so their timer stops before the window goes. The
        // application object holds a plain pointer to the view, which is cleared last.
        m_page->StopPollTimer();
        m_page->DestroyWindow();
        m_view.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
    }
    MeasureAdjustStruct& Adjust() { return *m_host.settings.m_psMeasureAdjust; }
    MeasureDgrmRunState& Run() { return *m_page->m_psMsureDgrm; }
    void Connect()
    {
        m_page->OnConnectionResult();
        // Drops what connecting itself logged, so that later checks see just the calls of the
        // test. Messages are kept, so tests that connect repeatedly and count messages clear those
        // themselves.
        m_host.log.clear();
    }
    CString TextOf(UINT id) { return m_page->GetDlgItem(id)->GetWindowText(); }
    // Start, Stop, Single, Trigger, Control, Angle = 0, Parameter sets: '1' enabled, '0' not.
    std::string Enables()
    {
        // One character per button, in the fixed order of the id list, which is not ascending. For
        // example "0100110" means that Stop, Control and Angle = 0 can be pressed and the other
        // four cannot.
        std::string s;
        for (UINT id : {1155u, 1151u, 1162u, 1152u, 1154u, 1153u, 1367u})
            s += m_page->GetDlgItem(id)->IsWindowEnabled() ? '1' : '0';
        return s;
    }
    // The end of a stopped measurement, as the protocol's timer brings it and the frame's end
    // display answers it.
    void EndMeasurement()
    {
        // The callback stays installed on the host after this method returns, so a later end in
        // the same test runs the same three steps unless the test sets another callback.
        // OnMeasureStopped comes last because it closes the end: until then the page counts as
        // busy even if it already reads ready.
        m_host.finishDisplay = [this]
        {
            m_page->JudgeMeasurement();
            m_page->SetReadyAfterMeasurement();
            m_page->OnMeasureStopped();
        };
        // Calls the handler directly, so no waiting time is needed; the flush then delivers
        // whatever the end has posted.
        m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
        Flush();
    }
    // A configured IO/NIO condition: torque at most 100.2.
    void ConfigureTorqueUpperLimit()
    {
        // Index 0 pairs with element 0 of the sensor's maximum values: with the limit 100.2 a
        // maximum of 100.1 passes and 100.5 fails.
        m_host.settings.m_iIndexOfLimitedMeasurand1 = 0;
        m_host.settings.m_strIOUpperLimitOfMeasurand1 = "100.2";
        // Comes after the two assignments so that the condition state is worked out from the new
        // values.
        m_host.settings.UpdateIONIOConditionState();
    }

    // The declaration order matters. The directory must exist before the host builds its settings
    // path from it, and since members are destroyed in reverse, the page goes before the view, the
    // application and the host it was constructed with.
    CTempDir m_dir;
    CFakeMeasureDiagramHost m_host{CString(m_dir.File("settings.conf").c_str())};
    CWinApp m_app;
    CWnd m_view;
    std::unique_ptr<CDlgMeasureDiagram> m_page;
};

TEST_F(MeasureDiagramPageTest, ButtonGroupsFollowTheMeasurement)
{
    struct Case
    {
        const char* what;
        bool streaming;
        std::function<void(MeasureDiagramPageTest&)> act;
        const char* enables; // Start Stop Single Trigger Control Angle=0 Parameter sets
    };
    // A polled run leaves Control and Angle = 0 usable, a streamed run leaves just Stop. While
    // armed, Start stays enabled because the start event arrives as a press of Start, and Trigger
    // because a second press disarms. After Stop all seven are off until the end has been handled.
    const Case cases[] = {
        {"disconnected", true, [](MeasureDiagramPageTest& t) { t.m_page->ResetToDisconnected(); }, "0000000"},
        {"connected", true, [](MeasureDiagramPageTest& t) { t.Connect(); }, "1011111"},
        {"polled start", false,
         [](MeasureDiagramPageTest& t)
         {
             // Index 13 with the high-rate flag cleared is a slow, polled rate. The loop puts both
             // values back before the next case.
             t.Adjust().iMeasureRate = 13;
             t.m_page->m_bHighSampleRate = 0;
             t.Connect();
             t.m_page->OnBnClickedButtonMeasureStart();
         },
         "0100110"},
        {"streamed start", true,
         [](MeasureDiagramPageTest& t)
         {
             t.Connect();
             t.m_page->OnBnClickedButtonMeasureStart();
         },
         "0100000"},
        {"arming", true,
         [](MeasureDiagramPageTest& t)
         {
             t.Connect();
             t.m_page->OnBnClickedButtonTrigger();
         },
         "1001000"},
        {"stop", true,
         [](MeasureDiagramPageTest& t)
         {
             t.Connect();
             t.m_page->OnBnClickedButtonMeasureStart();
             t.m_page->OnBnClickedButtonMeasureStop();
         },
         "0000000"},
        {"ready after the end", true,
         [](MeasureDiagramPageTest& t)
         {
             t.Connect();
             t.m_page->OnBnClickedButtonMeasureStart();
             t.m_page->OnBnClickedButtonMeasureStop();
             t.EndMeasurement();
         },
         "1011111"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_page->ResetToDisconnected();
        // Assigns into the existing object, so the host's pointer to it stays valid, and no flag
        // of the previous case leaks into this one.
        Run() = MeasureDgrmRunState{};
        Adjust().iMeasureRate = 1;
        m_page->m_bHighSampleRate = 1;
        // Set before the action, since the action may press Start and its outcome depends on
        // whether the host streams.
        m_host.streaming = c.streaming;
        c.act(*this);
        Flush();
        EXPECT_EQ(Enables(), c.enables);
        // The protocol reads the same flags: Start, Stop, Trigger, Single, Control, Angle = 0.
        const std::string e = c.enables;
        const MeasureDgrmRunState& r = Run();
        // Builds the flag string in the same order as Enables(), so one expected string checks
        // both the windows and the flags. The character arithmetic also demands that each flag is
        // exactly 0 or 1; a 2 would give '2' and fail.
        EXPECT_EQ(
            std::string({char('0' + r.bEnableStart), char('0' + r.bEnableStop), char('0' + r.bEnableSingle),
                         char('0' + r.bEnableTrigger), char('0' + r.bEnableControl),
                         char('0' + r.bEnableAngleZero), char('0' + r.bEnableParameterSets)}),
            e);
    }
}

TEST_F(MeasureDiagramPageTest, FirstStartWithoutStoredRecordLeavesBoxesClear)
{
    // The settings path lies in a fresh temporary directory and nothing has been stored there, so
    // the boxes show what the page does without a record.
    EXPECT_EQ(m_page->m_chkAngleZeroAtStart.GetCheck(), 0);
    EXPECT_EQ(m_page->m_chkAngleZeroAtStop.GetCheck(), 0);
    EXPECT_EQ(m_page->m_chkTriggerAutoRepeat.GetCheck(), 0);
    EXPECT_EQ(TextOf(1152), CString("Trigger\nswitch on"));
    EXPECT_EQ(TextOf(1155), CString("Measure Start"));
    // SetUp wrote the texts before it selected rate 1, so the rate line has to be written again.
    // Its text number is 5169 plus the rate index, here 5170.
    m_page->UpdateControlTexts();
    EXPECT_EQ(TextOf(1245), CString("Sampling rate: ") + LangText(5169 + 1, 1000));
}

TEST_F(MeasureDiagramPageTest, TriggerHysteresisInDisplayUnits)
{
    struct Case
    {
        const char* what;
        DWORD source;
        double range;
        int row;
        DWORD unit;
        double expected;
    };
    // The torque rows give one hundredth of the range without its sign: -500 becomes 5.0 in cN·m,
    // and the same value in N·m is 0.05. The speed value equals 20 revolutions per minute: 20 * 2π
    // / 60 = 2.0944 rad/sec. A time source gets a fixed value that does not depend on the range.
    const Case cases[] = {
        {"torque in cN·m", 1, -500.0, ROW_TORQUE, 2, 5.0},
        {"torque in N·m", 1, -500.0, ROW_TORQUE, 1, 0.05},
        {"speed in rad/sec", 3, 500.0, ROW_SECOND, 3, 2.0943951023931953},
        {"power in W", 4, 1000.0, ROW_POWER, 2, 52.35987755982988},
        {"time source", 5, 1000.0, ROW_TORQUE, 2, -6.66666},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_host.range = c.range;
        Adjust().iStartSource = c.source;
        Adjust().iStopSource = c.source;
        // The unit is set on the row that belongs to the source, because the result is expressed
        // in that row's display unit.
        Adjust().sRows[c.row].iUnitIndex = c.unit;
        m_page->ComputeTriggerHysteresis();
        // The host is not reset between cases. For the time source the fields still hold the power
        // result, so the fixed value is seen only if this call writes it.
        EXPECT_DOUBLE_EQ(m_host.startHysteresis, c.expected);
        EXPECT_DOUBLE_EQ(m_host.stopHysteresis, c.expected);
    }
}

TEST_F(MeasureDiagramPageTest, ArmingLimitsTheDiagramAndTheTime)
{
    struct Case
    {
        DWORD stopSource;
        double duration, count, period;
        int points, seconds;
    };
    // Source 5 stops by duration: 2.0 s / 0.001 s gives 2000 intervals and so 2001 points, and 2.5
    // s is rounded up to 3 whole seconds. Source 6 stops by count: 500 points at 0.01 s take 5 s,
    // with no extra point. A count of 1e11 exceeds an int, so both results are held at INT_MAX.
    const Case cases[] = {
        {5, 2.0, 0.0, 0.001, 2001, 2},
        {5, 2.5, 0.0, 0.001, 2501, 3},
        {6, 0.0, 500.0, 0.01, 500, 5},
        {6, 0.0, 1e11, 1.0, INT_MAX, INT_MAX},
    };
    Connect();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "source " << c.stopSource << " duration " << c.duration << " count " << c.count);
        Adjust().iStopSource = c.stopSource;
        Adjust().dStopDuration = c.duration;
        Adjust().dStopCount = c.count;
        Adjust().dSamplePeriod = c.period;
        m_page->OnBnClickedButtonTrigger(); // arm
        EXPECT_TRUE(m_host.pointLimitOn);
        EXPECT_EQ(m_host.pointLimit, c.points);
        EXPECT_EQ(m_host.stopSeconds, c.seconds);
        m_page->OnBnClickedButtonTrigger(); // disarm before the start event
        EXPECT_FALSE(m_host.pointLimitOn);
        // Brings the page back to ready; without it the next press of Trigger would not arm a new
        // series.
        EndMeasurement();
    }
}

TEST_F(MeasureDiagramPageTest, ArmingWithALevelStopLeavesNoPointLimit)
{
    Connect();
    // A level stop has no number of points known in advance. If the old limit survived, the new
    // series would be cut off after 2001 points.
    m_host.pointLimitOn = true; // left over from an earlier series
    m_host.pointLimit = 2001;
    Adjust().iStopSource = 1;
    m_page->OnBnClickedButtonTrigger();
    EXPECT_FALSE(m_host.pointLimitOn);
}

TEST_F(MeasureDiagramPageTest, BoxesCopyIntoTheRecord)
{
    Connect();
    // With this storage mode each triggered diagram replaces the one before, which is why
    // switching on the automatic repeat has to warn.
    m_host.diagramStorageMode = 2;
    Click(1156u);
    Click(1292u);
    EXPECT_EQ(m_page->m_psMeasureDgrmStruct->bSetAngleZeroAtStart, 1);
    EXPECT_EQ(m_page->m_psMeasureDgrmStruct->bSetAngleZeroAtStop, 1);
    EXPECT_TRUE(m_host.messages.empty());
    Click(1291u);
    EXPECT_EQ(m_page->m_psMeasureDgrmStruct->bTrggrAutoRepeat, 1);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0],
              CString("You have selected the storage of diagrams under the same file name.\nEach "
                      "trigger event will overwrite the previous diagramm!"));
    // Clearing the box updates the record but gives no warning, so the message count stays at 1.
    Click(1291u);
    EXPECT_EQ(m_page->m_psMeasureDgrmStruct->bTrggrAutoRepeat, 0);
    EXPECT_EQ(m_host.messages.size(), 1u);
    // Enter does nothing on the page.
    m_host.log.clear();
    // The id alone in the parameter means notification code 0, the same form in which a button
    // click arrives.
    m_page->SendMessage(WM_COMMAND, 1203, 0);
    EXPECT_TRUE(m_host.log.empty());
    Click(1367u);
    EXPECT_TRUE(m_host.Has("parameter sets"));
}

TEST_F(MeasureDiagramPageTest, TimersOfThePage)
{
    Connect();
    struct Case
    {
        UINT_PTR id;
        const char* logged;
    };
    // The third case is an id for which the page is expected to do nothing; its null text selects
    // the check for an empty log.
    for (const Case& c : {Case{TIMER_SENSOR_SEARCH_RECHECK, "port tables"},
                          Case{TIMER_START_INIT_REPLY_TIMEOUT, "connection lost"}, Case{3, nullptr}})
    {
        m_host.log.clear();
        // Arms a timer on the window and lets time pass, so the path from the timer to the handler
        // is covered too, which a direct call of OnTimer leaves out.
        m_page->SetPageTimer(static_cast<UINT>(c.id), 100);
        Advance(100);
        Flush();
        if (c.logged)
        {
            // Compares the whole log, so an extra call or a second firing within the period fails
            // as well.
            EXPECT_EQ(m_host.log, std::vector<std::string>{c.logged}) << c.id;
        }
        else
        {
            EXPECT_TRUE(m_host.log.empty()) << c.id;
        }
        // One shot each.
        m_host.log.clear();
        // Three more periods pass. A timer that had not been killed after its first firing would
        // log again here.
        Advance(300);
        Flush();
        EXPECT_TRUE(m_host.log.empty() || c.logged == nullptr) << c.id;
        // Removes a timer that may still be running, so it cannot fire during the next case.
        m_page->KillTimer(c.id);
    }
    // Control and Angle = 0 during a stream come back 350 ms later.
    m_page->OnBnClickedButtonMeasureStart();
    // A streamed start switches both buttons off ("0100000"), so the flags are raised by hand and
    // applied to the windows. Otherwise the later check could not tell a button that came back
    // from one that was never on.
    Run().bEnableControl = Run().bEnableAngleZero = 1;
    m_page->UpdateButtonStates();
    m_page->OnBnClickedButtonControl();
    m_page->OnBnClickedButtonAngleZero();
    // Both buttons go off together, each by its own press, and both must return after the same
    // wait.
    EXPECT_FALSE(m_page->m_btnControl.IsWindowEnabled());
    EXPECT_FALSE(m_page->m_btnAngleZero.IsWindowEnabled());
    Advance(350);
    Flush();
    EXPECT_TRUE(m_page->m_btnControl.IsWindowEnabled());
    EXPECT_TRUE(m_page->m_btnAngleZero.IsWindowEnabled());
}

TEST_F(MeasureDiagramPageTest, NothingStartsWhileTheSensorIsInitialised)
{
    Connect();
    m_host.initialising = true;
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonTrigger();
    // The texts stand in the order of the presses: the first comes from Start, the second from
    // Trigger. Each refusal has its own number, so a mix-up of the two paths shows.
    EXPECT_EQ(m_host.messages, (std::vector<CString>{"Error 2587981", "Error 22231"}));
    // A full Trigger press has tried the storage and greyed the lamp before it looks.
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"try storage", "discard trial", "lamp -1"}));
    // A refused press must leave no trace in the run state, or the page would later wait for the
    // end of a measurement that never began.
    EXPECT_EQ(Run().bMeasuring, 0);
    EXPECT_EQ(Run().bTrggrArmed, 0);
}

TEST_F(MeasureDiagramPageTest, RateTheLineCannotCarryIsRefused)
{
    struct Case
    {
        const char* what;
        DWORD rate;
        BYTE high;
        int baud;
        bool refused;
    };
    // What counts is the number of bits the line has for each sample: 115200 / 2500 = 46 and 9600
    // / 200 = 48 are too few, while 9600 / 10 = 960 and 921600 / 2500 = 368 are enough.
    const Case cases[] = {
        {"2500/sec at 115200", 1, 1, 115200, true},
        {"200/sec at 9600", 6, 0, 9600, true},
        {"10/sec at 9600", 13, 0, 9600, false},
        {"2500/sec at 921600", 1, 1, 921600, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Connect();
        // Connect clears the log but not the messages, so the refusal of the previous case would
        // be counted again.
        m_host.messages.clear();
        Adjust().iMeasureRate = c.rate;
        m_page->m_bHighSampleRate = c.high;
        m_host.baud = c.baud;
        // Rate indexes up to 12 are streamed and 13 is polled, so the host's mode has to follow
        // the rate of the case.
        m_host.streaming = c.rate <= 12;
        m_page->OnBnClickedButtonMeasureStart();
        if (c.refused)
        {
            ASSERT_EQ(m_host.messages.size(), 1u);
            EXPECT_EQ(m_host.messages[0],
                      CString("The requested measuring rate is too high for the adjusted baud rate."));
            // The refusal comes before anything else: the log is empty, so neither the storage nor
            // the start of the protocol has been touched.
            EXPECT_EQ(m_host.log, std::vector<std::string>{});
        }
        else
        {
            EXPECT_TRUE(m_host.messages.empty());
            EXPECT_TRUE(m_host.Has("start -1 clear"));
            // An accepted start really runs. It is stopped and ended here so that the next case
            // begins from an idle page.
            m_page->OnBnClickedButtonMeasureStop();
            EndMeasurement();
        }
    }
}

TEST_F(MeasureDiagramPageTest, SensorTextsAndTheFailureText)
{
    // Type 12 is not supported and appears in the text as '*', while type 5 further down appears
    // as its digit.
    m_host.statorType = 12;
    m_page->OnConnectionResult();
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0],
              CString("This application does not support the connected sensor. Please contact your "
                      "sales representative.\n\nError code: 01 (Typ*)"));
    EXPECT_EQ(TextOf(1246), CString("Serial number: n.a."));
    // Even though the connection result was delivered, an unsupported sensor leaves the whole page
    // switched off.
    EXPECT_EQ(Enables(), "0000000");

    m_host.statorType = 5;
    EXPECT_EQ(m_page->FormatConnectionFailureText(1),
              CString("This application does not support the connected sensor. Please contact your sales "
                      "representative.\n\nError code: 01 (Typ5)"));
    // The German text carries the port; a '%' in the port's text stays as it is.
    m_host.language = 0;
    // The spaces at both ends must disappear from the message. The '%' guards against the port
    // text being used as a format string, where it would be taken for a placeholder.
    m_host.portText = "  /dev/ttyUSB0 100% ";
    EXPECT_EQ(
        m_page->FormatConnectionFailureText(1),
        CString("Port /dev/ttyUSB0 100%.\n\nDer angeschlossene Sensor wird von dieser Anwendung nicht "
                "unterstützt. Bitte setzten Sie sich mit dem Vertriebspartner in Verbindung.\n\nFehlercode: "
                "01 (Typ5)"));
    m_host.language = 1000;

    m_host.statorType = 7;
    m_host.uncertaintyValid = true;
    m_host.uncertainty = 0.25;
    m_page->OnConnectionResult();
    EXPECT_EQ(TextOf(1160), CString("Uncertainty of measurement: 0.25 %"));
    EXPECT_EQ(TextOf(1246), CString("Serial number: 12345"));
    // The argument chooses the language, not the host, which is still set to 1000 here. Language 0
    // also changes the decimal sign, from 0.25 to 0,25.
    m_page->UpdateSensorTexts(0);
    EXPECT_EQ(TextOf(1160), CString("Messunsicherheit: 0,25 %"));
}

TEST_F(MeasureDiagramPageTest, TriggerLedBlinks)
{
    struct Case
    {
        DWORD before, after;
    };
    // The lamp alternates between 2 and 0. State 1 stays as it is, and a value outside these
    // three, such as 7, also falls to 1.
    for (const Case& c : {Case{2, 0}, Case{0, 2}, Case{1, 1}, Case{7, 1}})
    {
        Run().iTrggrLedState = c.before;
        m_page->OnTimer(TIMER_TRIGGER_LED_BLINK);
        EXPECT_EQ(Run().iTrggrLedState, c.after) << c.before;
        // The run state and the lamp control are checked separately, since a blink has to change
        // both.
        EXPECT_EQ(m_page->m_ledTrigger.GetLedState(), c.after);
    }
}

TEST_F(MeasureDiagramPageTest, EndTimeoutStopsOnceAndReportsOnceAfterTheEnd)
{
    Connect();
    m_page->OnBnClickedButtonMeasureStart();
    ASSERT_EQ(Run().bMeasuring, 1);
    // Leaves out the judgement, as no condition is configured, and uses the callback to look at
    // the messages at the moment of the end.
    m_host.finishDisplay = [this]
    {
        // The message comes after the end, not before.
        EXPECT_TRUE(m_host.messages.empty());
        m_page->SetReadyAfterMeasurement();
        m_page->OnMeasureStopped();
    };
    // Stop was never pressed, so the timer itself has to stop the measurement before it can end
    // it; the log must show exactly one stop.
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    Flush();
    // The stream's records held at its end came whole: the last of them is a row as every other.
    EXPECT_FALSE(m_host.dropLastRow);
    EXPECT_EQ(m_host.Count("stop"), 1);
    EXPECT_EQ(m_host.Count("finish display"), 1);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0], CString("Protocol error identified. (001)"));
    // Records that follow re-arm the timer: no second end.
    m_page->SetPageTimer(TIMER_MEASURE_END_TIMEOUT, 250);
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    // Both calls arrive after the end is complete. They must change nothing, or the end display
    // and the message would appear a second time.
    m_page->OnMeasureStopped();
    m_page->FinishTriggerMeasurement();
    Flush();
    EXPECT_EQ(m_host.Count("finish display"), 1);
    EXPECT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(Enables(), "1011111");
}

// A polled measurement that the end timer stops (the driver found its sensor silent) keeps its
// last row, a whole answer, and tells that the sensor stopped answering.
TEST_F(MeasureDiagramPageTest, EndTimeoutOfAPolledRunKeepsItsLastRowAndSaysTheSensorStoppedAnswering)
{
    Connect();
    // Polling is what sets this run apart from the streamed one above: the same timer then reports
    // text 5611 instead of the protocol error.
    m_host.streaming = false;
    m_page->OnBnClickedButtonMeasureStart();
    ASSERT_EQ(Run().bMeasuring, 1);
    m_host.finishDisplay = [this]
    {
        m_page->SetReadyAfterMeasurement();
        m_page->OnMeasureStopped();
    };
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    Flush();
    EXPECT_FALSE(m_host.dropLastRow);
    EXPECT_EQ(m_host.Count("stop"), 1);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0], LangText(5611, 1000));
}

// A polled trigger wait that the end timer stops has no values to keep: the user learns that the
// sensor stopped answering before any start, and the trigger is off, also in an automatic series,
// which would otherwise only wait on the silent sensor again and tell the same once more.
TEST_F(MeasureDiagramPageTest, EndTimeoutOfAPolledTriggerWaitSaysNoRunHadStarted)
{
    for (int autoRepeat = 0; autoRepeat < 2; ++autoRepeat)
    {
        SCOPED_TRACE(autoRepeat ? "auto repeat" : "single trigger");
        Connect();
        m_host.messages.clear();
        m_host.streaming = false;
        m_page->m_chkTriggerAutoRepeat.SetCheck(autoRepeat);
        // Setting the check mark from code sends no click, so the handler is called to copy the
        // box into the record.
        m_page->OnBnClickedCheckTriggerAutoRepeat();
        Adjust().iStopSource = 5;
        Adjust().dStopDuration = 1.0;
        m_page->OnBnClickedButtonTrigger();
        // Waiting for the trigger already counts as measuring, which is why the end timer can stop
        // a run that has no start event yet.
        ASSERT_EQ(Run().bMeasuring, 1);
        ASSERT_EQ(Run().bTrggrArmed, 1);
        // Clears the entries of the first arming, so that a start found later could only come from
        // a re-arm at the end.
        m_host.log.clear();
        EndMeasurement();
        ASSERT_EQ(m_host.messages.size(), 1u);
        EXPECT_EQ(m_host.messages[0], LangText(5612, 1000));
        // This is the entry that a re-arm leaves in the log. It must be missing in both rounds,
        // also with the automatic repeat on.
        EXPECT_FALSE(m_host.Has("start 12 keep"));
        EXPECT_EQ(Run().bTrggrArmed, 0);
        EXPECT_EQ(TextOf(1152), LangText(5324, 1000));
        EXPECT_EQ(Enables(), "1011111");
    }
}

TEST_F(MeasureDiagramPageTest, EndWaitsForQueuedRecordsAndStaysPendingUntilHandled)
{
    Connect();
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonMeasureStop();
    // A queued record re-arms the timer: not the end yet.
    m_host.deliver = [this] { m_page->SetPageTimer(TIMER_MEASURE_END_TIMEOUT, 250); };
    // The delivery callback stands for a record still in the queue. The handler has to let it in
    // first and then see that the timer is armed again; ending at once would lose that record.
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    EXPECT_EQ(m_host.Count("finish display"), 0);
    m_host.deliver = nullptr;
    // The end has run but its trigger handling waits (the diagram is being stored): Start stays
    // off though the page reads ready.
    m_host.finishDisplay = [this] { m_page->SetReadyAfterMeasurement(); };
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    EXPECT_TRUE(m_page->IsMeasurementEndPending());
    EXPECT_TRUE(m_page->IsMeasurementBusy());
    // Control and Angle = 0 are back already, but the buttons that could begin a new measurement,
    // and the parameter sets, wait until the end is closed.
    EXPECT_EQ(Enables(), "0000110");
    m_page->OnMeasureStopped();
    EXPECT_FALSE(m_page->IsMeasurementEndPending());
    EXPECT_FALSE(m_page->IsMeasurementBusy());
    EXPECT_EQ(Enables(), "1011111");
}

TEST_F(MeasureDiagramPageTest, AutomaticDiagramStorageEndsTheMeasurementWhenStored)
{
    m_host.diagramStorageMode = 1;
    Connect();
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonMeasureStop();
    // Does not call OnMeasureStopped, so the notice that the diagram is stored is the one thing
    // left that can close the end.
    m_host.finishDisplay = [this] { m_page->SetReadyAfterMeasurement(); };
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    EXPECT_TRUE(m_host.Has("auto store"));
    EXPECT_TRUE(m_page->IsMeasurementEndPending());
    // Posted rather than sent, so it takes effect only during the flush that follows.
    m_page->PostMessage(WM_MEASURE_PAGE_DIAGRAM_STORED);
    Flush();
    EXPECT_FALSE(m_page->IsMeasurementEndPending());
    EXPECT_EQ(Enables(), "1011111");
}

TEST_F(MeasureDiagramPageTest, StreamStillRunningAfterStopGetsTheStopBytesAgainThenEnds)
{
    Connect();
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonMeasureStop();
    m_host.finishDisplay = [this] { m_page->SetReadyAfterMeasurement(); };
    // The first tick sends the stop bytes again and keeps waiting. The second gives up on the
    // stream and ends the measurement, so a sensor that goes on sending cannot hold the page
    // forever.
    m_page->OnTimer(TIMER_STOP_FOLLOW_UP);
    EXPECT_EQ(m_host.Count("stop bytes"), 1);
    EXPECT_EQ(m_host.Count("finish display"), 0);
    m_page->OnTimer(TIMER_STOP_FOLLOW_UP);
    EXPECT_EQ(m_host.Count("finish display"), 1);
    // A late record's timer finds no measurement to end.
    m_page->OnTimer(TIMER_MEASURE_END_TIMEOUT);
    EXPECT_EQ(m_host.Count("finish display"), 1);
}

TEST_F(MeasureDiagramPageTest, TriggerSeries)
{
    // Condition and stop program are both configured, so a missing judgement or program call below
    // is due to the trigger logic and not to an empty setting.
    ConfigureTorqueUpperLimit();
    m_host.settings.m_strMeasureStopAddProg = "/stop-program";
    Connect();

    // Disarmed before the start event: no stop program, no judgement, no limit, no re-arm.
    m_page->m_chkTriggerAutoRepeat.SetCheck(1);
    m_page->OnBnClickedCheckTriggerAutoRepeat();
    Adjust().iStopSource = 5;
    Adjust().dStopDuration = 1.0;
    m_page->OnBnClickedButtonTrigger();
    EXPECT_EQ(m_host.triggerWaiting, 1);
    EXPECT_EQ(m_host.Count("lamp -1"), 1);
    m_host.log.clear();
    m_page->OnBnClickedButtonTrigger();
    EndMeasurement();
    EXPECT_FALSE(m_host.Has("program /stop-program"));
    EXPECT_FALSE(m_host.Has("lamp 0") || m_host.Has("lamp 2"));
    EXPECT_FALSE(m_host.pointLimitOn);
    EXPECT_FALSE(m_host.Has("start 12 keep"));
    EXPECT_EQ(Run().bTrggrArmed, 0);

    // After the start event: stop program and judgement, no re-arm (Trigger switched it off).
    m_page->OnBnClickedButtonTrigger();
    // The start event reaches the page as a press of Start while it is armed, which turns the
    // waiting run into a counted trigger start.
    m_page->OnBnClickedButtonMeasureStart(); // the start event
    EXPECT_EQ(m_host.triggerStarted, 1);
    EXPECT_EQ(Run().iTrggrLedState, 1u);
    m_host.log.clear();
    m_page->OnBnClickedButtonTrigger();
    EndMeasurement();
    EXPECT_EQ(m_host.Count("program /stop-program"), 1);
    EXPECT_TRUE(m_host.Has("lamp 0"));
    EXPECT_FALSE(m_host.Has("start 12 keep"));

    // Auto repeat: the stop event's Stop, and the end re-arms without trying the storage again
    // or greying the lamp.
    m_page->OnBnClickedButtonTrigger();
    m_page->OnBnClickedButtonMeasureStart();
    m_host.log.clear();
    // Ending by Stop keeps the series armed, whereas ending by Trigger, as in the step before,
    // switches it off. This alone decides whether the end starts the next wait.
    m_page->OnBnClickedButtonMeasureStop(); // the stop event
    EXPECT_EQ(m_host.ionioHeader, 0);
    EndMeasurement();
    EXPECT_TRUE(m_host.Has("start 12 keep"));
    EXPECT_FALSE(m_host.Has("try storage"));
    EXPECT_FALSE(m_host.Has("lamp -1"));
    EXPECT_EQ(m_host.ionioHeader, 0);
    EXPECT_EQ(Run().bTrggrArmed, 1);

    // The series ended by Trigger, then a normal Start: unlimited, the old stop level forgotten.
    m_page->OnBnClickedButtonTrigger();
    EndMeasurement();
    // Plants the armed stop level of an earlier series, so the zero expected below proves that a
    // normal Start clears it.
    m_host.stopArmed = 1;
    m_host.log.clear();
    m_page->OnBnClickedButtonMeasureStart();
    EXPECT_FALSE(m_host.pointLimitOn);
    EXPECT_EQ(m_host.stopArmed, 0);
    EXPECT_EQ(m_host.stopSourceCopy, -2);
    EXPECT_EQ(m_host.ionioHeader, 1);
    ASSERT_TRUE(m_host.Has("limit off"));
    // The order counts: the limit has to be gone before the start, or the new measurement would
    // begin with the series' number of points.
    EXPECT_LT(std::find(m_host.log.begin(), m_host.log.end(), "limit off") - m_host.log.begin(),
              std::find(m_host.log.begin(), m_host.log.end(), "start -1 clear") - m_host.log.begin());
}

TEST_F(MeasureDiagramPageTest, NoReArmAfterTheSensorIsLostOrWhileClosing)
{
    m_page->m_chkTriggerAutoRepeat.SetCheck(1);
    m_page->OnBnClickedCheckTriggerAutoRepeat();
    m_page->m_psMeasureDgrmStruct->bSetAngleZeroAtStop = 1;
    // Both rounds set up a series that would normally re-arm. The first has a close request
    // pending, the second loses the sensor between the stop and the end.
    for (int lose = 0; lose < 2; ++lose)
    {
        SCOPED_TRACE(lose ? "sensor lost" : "close pending");
        Connect();
        m_host.closePendingStream = lose ? 0 : 1;
        m_page->OnBnClickedButtonTrigger();
        m_page->OnBnClickedButtonMeasureStart();
        m_page->OnBnClickedButtonMeasureStop();
        if (lose)
            m_page->ResetToDisconnected();
        m_host.log.clear();
        EndMeasurement();
        EXPECT_FALSE(m_host.Has("start 12 keep"));
        // With the sensor still connected the stop option sends one angle reset; after a loss
        // there is nothing to send it to.
        EXPECT_EQ(lose ? 0 : 1, m_host.Count("reset angle")) << "no angle reset to a lost sensor";
        if (!lose)
        {
            EXPECT_TRUE(m_page->IsMeasurementEndPending()) << "until the sensor acknowledges the reset";
            // Stands for the sensor's acknowledgement, which closes the end that the angle reset
            // kept open.
            m_page->FinishTriggerMeasurement();
        }
        EXPECT_EQ(Run().bTrggrArmed, 0);
        EXPECT_EQ(Enables(), lose ? "0000000" : "1011111");
        m_host.closePendingStream = 0;
    }
}

TEST_F(MeasureDiagramPageTest, LevelStopJudgesTheSampleThatFiredIt)
{
    ConfigureTorqueUpperLimit();
    Adjust().iStopSource = 1;
    Adjust().iStopDirection = 0;
    Connect();
    // At the moment of Stop the maximum of 100.1 is still within the limit of 100.2. A judgement
    // made right then would show a pass.
    m_host.sensor.snapshot.adMax[0] = m_host.sensor.snapshot.adStopMax[0] = 100.1;
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonMeasureStop();
    // The frame's value entry goes on after pressing Stop with the sample that fired it.
    m_host.sensor.snapshot.adMax[0] = m_host.sensor.snapshot.adStopMax[0] = 100.5;
    Flush();
    EXPECT_FALSE(m_host.Has("lamp 0") || m_host.Has("lamp 2")) << "judged before the end";
    EndMeasurement();
    // The later maximum of 100.5 exceeds 100.2, so the verdict is a fail. It proves that the
    // values are read at the end and not when Stop is pressed.
    EXPECT_TRUE(m_host.Has("lamp 2"));
    EXPECT_EQ(m_page->m_bResultIONIO1, 0);
    EXPECT_EQ(m_page->m_bMeasurementStarted, 0);
}

// A measurement that took no value has no maximum to judge: the lamp stays grey, and the row
// the storage writes knows it has no result.
TEST_F(MeasureDiagramPageTest, AMeasurementWithoutValuesIsNotJudged)
{
    ConfigureTorqueUpperLimit();
    Connect();
    // A maximum of -1e99 lies below the limit, so a plain comparison would call it a pass. The
    // missing-values flag has to be checked before the comparison.
    m_host.sensor.snapshot.adMax[0] = -1e99;
    m_host.sensor.snapshot.bHasValues = false;
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonMeasureStop();
    EndMeasurement();
    EXPECT_FALSE(m_host.Has("lamp 0") || m_host.Has("lamp 2"));
    EXPECT_TRUE(m_host.Has("lamp -1"));
    EXPECT_TRUE(m_host.settings.m_sIONIOTested.bWithoutValues);
}

TEST_F(MeasureDiagramPageTest, StopClearsTheStartedFlagWithoutCondition)
{
    Connect();
    m_page->OnBnClickedButtonMeasureStart();
    m_page->OnBnClickedButtonMeasureStop();
    EndMeasurement();
    // This flag is what allows a judgement. If it stayed set, the second Stop below would judge
    // against the newly configured limit.
    EXPECT_EQ(m_page->m_bMeasurementStarted, 0);
    // A condition configured later judges no measurement that never ran.
    ConfigureTorqueUpperLimit();
    m_page->OnBnClickedButtonMeasureStop();
    Flush();
    EXPECT_FALSE(m_host.Has("lamp 0") || m_host.Has("lamp 2"));
}

TEST_F(MeasureDiagramPageTest, StartProgramRunsOncePerStart)
{
    // The path contains a space and must reach the host in one piece.
    m_host.settings.m_strMeasureStartAddProg = "/start program";
    Connect();
    for (int i = 0; i < 2; ++i)
    {
        m_page->OnBnClickedButtonMeasureStart();
        m_page->OnBnClickedButtonMeasureStop();
        EndMeasurement();
    }
    EXPECT_EQ(m_host.Count("program /start program"), 2);
}

TEST_F(MeasureDiagramPageTest, ControlAndAngleZeroWhilePolling)
{
    Adjust().iMeasureRate = 13;
    m_page->m_bHighSampleRate = 0;
    m_host.streaming = false;
    Connect();
    m_page->OnBnClickedButtonMeasureStart();
    Run().bAngleVariant = 1; // as the protocol's start sets it
    m_host.log.clear();

    // During a polled run the press only notes the request. The next poll tick sends it, so the
    // command does not fall between a query and its answer.
    m_page->OnBnClickedButtonControl();
    EXPECT_FALSE(m_host.Has("control on"));
    m_page->OnMMTimer();
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"filters 6", "filters 9", "control on"}));
    m_host.log.clear();
    // The single measurement that normally follows Control must not be taken while a measurement
    // is running.
    m_page->OnTimer(TIMER_CONTROL_SINGLE_SHOT);
    EXPECT_TRUE(m_host.log.empty());

    m_page->OnBnClickedButtonAngleZero();
    m_page->OnMMTimer();
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"filters 7", "angle zero"}));
    m_host.log.clear();

    // The state of the host's flow selects the kind of read: the first tick makes a normal one,
    // and with 22 the second makes the initialising one.
    m_page->OnMMTimer();
    m_host.flow = 22;
    m_page->OnMMTimer();
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"read raw", "read raw init"}));

    // Not measuring, Control sends at once and the single measurement follows.
    m_page->OnBnClickedButtonMeasureStop();
    EndMeasurement();
    m_host.log.clear();
    // From this mode the first press only returns to 0 and sends nothing; the second press
    // switches the control on.
    Run().iCtrlMode = 9;
    m_page->OnBnClickedButtonControl();
    EXPECT_EQ(Run().iCtrlMode, 0u);
    EXPECT_FALSE(m_host.Has("control on"));
    m_page->OnBnClickedButtonControl();
    EXPECT_TRUE(m_host.Has("control on"));
    m_page->OnTimer(TIMER_CONTROL_SINGLE_SHOT);
    EXPECT_TRUE(m_host.Has("single"));
}

TEST_F(MeasureDiagramPageTest, PollTicksOfAStalledGuiCollapseAndDieWithTheirTimer)
{
    m_host.flow = 7;
    ASSERT_TRUE(m_page->StartPollTimer(100));
    // Blocks the thread that handles the messages for about twenty periods of 100 ms. The ticks
    // that fall due must merge into one, or the page would send a burst of queries afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    Flush();
    EXPECT_EQ(m_host.Count("read raw"), 1);
    // A tick posted before the kill finds its timer gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The wait before this is longer than one period, so a tick is already queued when the timer
    // stops. The flush then delivers it, and the count has to stay at 1.
    m_page->StopPollTimer();
    Flush();
    EXPECT_EQ(m_host.Count("read raw"), 1);
}

// The French rate line begins with an accented capital, whose accent the font draws above its
// ascent: the line shows it whole, not cut at its top edge.
TEST_F(MeasureDiagramPageTest, TheRateLineShowsTheAccentOfItsCapitalWhole)
{
    // Set before the texts are written, since the rate line is composed in the host's language.
    m_host.language = 2000;
    Connect();
    m_page->UpdateControlTexts();
    Flush();
    const CString text = TextOf(1245);
    ASSERT_TRUE(text.str().starts_with("Échantillonnage")) << text.GetString();
    QWidget* line = m_page->GetDlgItem(1245)->Host();
    const QImage image = line->grab().toImage();
    // First and last pixel row that contain ink; -1 means that none has been found.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) // the page is light grey; an accent's thin ink too
            {
                // The first row is kept once found while the last moves down with each inked row.
                // One dark pixel is enough for a row, so the scan goes on to the next.
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    // The tight rectangle encloses the ink of this very text, accent included, while the font's
    // ascent would leave out what is drawn above it.
    const QRect glyphs = QFontMetrics(line->font()).tightBoundingRect(text.ToQString());
    ASSERT_GE(first, 0) << "nothing drawn";
    EXPECT_GT(first, 0) << "the ink reaches the top edge: the accent is cut";
    // Compares the height of the drawn ink with the height the text needs and allows one pixel for
    // rounding and soft edges. This also catches a cut at the bottom.
    EXPECT_GE(last - first + 1, glyphs.height() - 1)
        << "drawn " << last - first + 1 << " of " << glyphs.height() << " px; the line is " << image.height()
        << " px high";
}

TEST_F(MeasureDiagramPageTest, OffscreenPicture)
{
    m_host.uncertaintyValid = true;
    m_host.uncertainty = 0.1;
    Connect();
    m_page->UpdateControlTexts();
    m_page->FitToView();
    Flush();
    // Checks only that a picture was written; its contents are for a person to look at and are not
    // compared.
    EXPECT_FALSE(SaveWindowPng(m_view.Host()->window(), "measure-diagram-page").isEmpty());
}
} // namespace
