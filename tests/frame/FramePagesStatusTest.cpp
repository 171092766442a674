// The main frame's page switching, status texts, clock panes, its own timers and its handling of
// device changes, with fake pages where a page's answer decides.
#include "FrameTestSupport.h"

#include "pages/sensor/ISensorPages.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CCmdUI.h"
#include "ports/CPortManGui.h"
#include "ports/PortDefs.h"
#include "protocol/ZMFlow.h"

#include <cstdlib>
#include <ctime>

namespace
{
// Each test gets a fresh harness over its own temporary directory, so settings written by one test
// do not reach the next. The tests drive time by hand: Advance moves the test clock and Flush lets
// the due timers and queued messages run, so a wait needs both.
class FramePagesTest : public GuiFixture
{
protected:
    FramePagesTest() : h(m_queue, m_clock, dir.Path()) {}
    // Stopping and flushing here, in the body, lets the last queued messages run while h and dir
    // still exist. A test may have stopped the harness already, so Stop can come a second time.
    ~FramePagesTest() override
    {
        h.Stop();
        Flush();
    }
    // The frame after its start-up, once the start-up's page switch no longer blocks the next.
    CMainFrame* Start()
    {
        // The result may be null, which each test checks with ASSERT_NE before it goes on.
        CMainFrame* frame = h.Start();
        Flush();
        PassDebounce();
        // Without this the start-up search could fire during a later Advance and change pages,
        // prompts or port state under the test.
        if (frame)
            frame->KillTimer(TIMER_START_UP_SEARCH);
        return frame;
    }
    // A page switch blocks the next one for 50 ms; 60 ms passes that limit, and the flush delivers
    // the timer message that lifts the block.
    void PassDebounce()
    {
        Advance(60);
        Flush();
    }
    // The page's own show state: the frame itself stays hidden until the search has ended.
    static bool Visible(CWnd* page) { return page && (page->GetStyle() & WS_VISIBLE) != 0; }

    // Declared before h because members are built in this order and h takes dir.Path();
    // destruction runs backwards, so the harness goes before its directory.
    CTempDir dir;
    CFrameHarness h;
};

// A page window whose leave check answers as told.
template <class Interface> class CFakePage : public CDialog, public Interface
{
public:
    // The window is made at once and without a parent, so the frame can show and hide the fake
    // like a real page as soon as its pointer is swapped in.
    explicit CFakePage(UINT id) : CDialog(id) { Create(id, nullptr); }
};

class CFakeDocumentationPage : public CFakePage<IDocumentationPage>
{
public:
    CFakeDocumentationPage() : CFakePage(136) {}
    BOOL UpdateControls() override { return TRUE; }
    bool CheckStorageSettingsComplete() override
    {
        ++checks;
        return complete;
    }
    bool complete = true;
    int checks = 0;
};

// Only the start delay decides here: delayOk is the answer to CheckStartDelay, whatever its
// argument, and FALSE keeps the frame on page 135.
class CFakeMeasureAdjustPage : public CFakePage<IMeasureAdjustPage>
{
public:
    CFakeMeasureAdjustPage() : CFakePage(135) {}
    bool IsLimitCheckSet() const override { return false; }
    BOOL UpdateControls() override { return TRUE; }
    BOOL CheckStartDelay(BOOL) override { return delayOk; }
    BOOL delayOk = TRUE;
};

// With changed set, the frame does not refuse by itself but asks the user, so the test also has to
// queue an answer for the prompt.
class CFakeUserDataPage : public CFakePage<IUserDataPage>
{
public:
    CFakeUserDataPage() : CFakePage(204) {}
    BOOL SetTexts() override { return TRUE; }
    bool HasUnsavedChanges() const override { return changed; }
    bool changed = false;
};

// Stands in for the measurement page and brings its own measurement records, so while it is
// swapped in the frame's run state is the one held here. It counts the calls that matter instead
// of acting on them.
class CFakeMeasurePage : public CDialog, public CMeasureDiagramRecords, public IMeasureDiagramPage
{
public:
    explicit CFakeMeasurePage(CMainFrame* frame) : CDialog(138), m_pFrame(frame) { Create(138, nullptr); }
    // Timer 1 asks for the port tables again, as the page does.
    void OnTimer(UINT_PTR id) override
    {
        if (id == TIMER_MEASURE_PAGE_PORT_RECHECK)
        {
            KillTimer(id);
            m_pFrame->COM_UpdatePortTables(0);
        }
    }
    // Not owned; the frame must outlive this page, as the timer handler calls back into it.
    CMainFrame* m_pFrame;
    BOOL UpdateControlTexts() override { return TRUE; }
    void ShowAngleZeroControls() override {}
    // Counts only and leaves the measuring flag as it is, so a test sees how often the frame
    // pressed Stop and clears the run state itself.
    void OnBnClickedButtonMeasureStop() override { ++stops; }
    bool IsMeasurementEndPending() const override { return endPending; }
    void ResetToDisconnected() override { ++resets; }
    int stops = 0;
    int resets = 0;
    bool endPending = false;
};

// Holds one usable rate in its port list. The wait row is 2, its column 1 reads "230,4k", that
// text gives code 16, and code 16 gives 230400; other input gives "?" or -1, so a wrong row,
// column or code shows up in the results.
class CFakeConnectionPage : public CDialog, public ISensorConnectionPage
{
public:
    CFakeConnectionPage() : CDialog(133) { Create(133, nullptr); }
    void LayoutControls() override {}
    BOOL SetTexts() override { return TRUE; }
    int BaudrateLutCode(const CString& text) override
    {
        // Kept so the test can check which text the frame read from the list before asking for its
        // code.
        codeAskedFor = text;
        return text == "230,4k" ? 16 : -1;
    }
    int BaudrateLutValue(int code) override { return code == 16 ? 230400 : -1; }
    int GetBaudrateWaitRow() override { return 2; }
    CString GetPortListText(int row, int column) override
    {
        return row == 2 && column == 1 ? CString("230,4k") : CString("?");
    }
    void ClearWaitBaudrate() override { waitCleared = true; }
    void ConnectPort(int mode, int reconnect) override { connects.emplace_back(mode, reconnect); }
    CString codeAskedFor;
    bool waitCleared = false;
    std::vector<std::pair<int, int>> connects;
};

// The texts in the order the boxes appeared, so a test can compare a whole sequence of prompts in
// one go.
std::vector<CString> PromptTexts(const CRecordingPromptService& prompt)
{
    std::vector<CString> texts;
    for (const auto& r : prompt.Records())
        texts.push_back(r.text);
    return texts;
}
} // namespace

TEST_F(FramePagesTest, TheCycleOfCtrlTabAndItsReverse)
{
    struct Case
    {
        int current;
        int next;
        int previous;
    };
    // Pages 133 to 138 form a ring: 138 leads on to 133, and 133 leads back to 138. An id outside
    // the ring, such as 131, 139, 204 or 0, goes to 133 in both directions.
    for (const Case& c : {Case{133, 134, 138}, Case{134, 135, 133}, Case{135, 136, 134}, Case{136, 137, 135},
                          Case{137, 138, 136}, Case{138, 133, 137}, Case{131, 133, 133}, Case{139, 133, 133},
                          Case{204, 133, 133}, Case{0, 133, 133}})
    {
        EXPECT_EQ(CMainFrame::NextPageId(c.current), c.next) << c.current;
        EXPECT_EQ(CMainFrame::PreviousPageId(c.current), c.previous) << c.current;
    }

    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    struct Step
    {
        int from;
        BOOL forward;
        int to;
    };
    // The same rule through the live frame, which starts on 138. Step one ends on 133, where step
    // two begins, and step two ends on 138; only 139 and 204 have to be opened first.
    for (const Step& s :
         {Step{138, TRUE, 133}, Step{133, FALSE, 138}, Step{139, TRUE, 133}, Step{204, FALSE, 133}})
    {
        if (frame->GetCurrentPageId() != s.from)
        {
            frame->ShowPage(s.from);
            PassDebounce();
        }
        ASSERT_EQ(frame->GetCurrentPageId(), s.from);
        frame->ShowNextPage(s.forward);
        EXPECT_EQ(frame->GetCurrentPageId(), s.to) << s.from;
        // Each switch starts the block anew, so without this pause the next step would be refused.
        PassDebounce();
    }
}

TEST_F(FramePagesTest, ASecondSwitchWithin50MsIsRefusedAndTheDebounceTimerKeepsRunning)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetCurrentPageId(), 138);
    EXPECT_EQ(frame->ShowPage(133), 1);
    EXPECT_TRUE(Visible(frame->m_sPointer.pDlgSensorConnection));
    EXPECT_FALSE(Visible(frame->m_sPointer.pDlgMeasureDiagram));
    Advance(40);
    Flush();
    // Only 40 ms have passed since the switch to 133. The refusal does not start the wait again:
    // 20 ms later, at 60 ms in all, the same request succeeds.
    EXPECT_EQ(frame->ShowPage(134), 0);
    EXPECT_EQ(frame->GetCurrentPageId(), 133);
    Advance(20);
    Flush();
    EXPECT_EQ(frame->ShowPage(134), 1);
    EXPECT_EQ(frame->GetCurrentPageId(), 134);
    // The page shown again answers 1 and changes nothing.
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(134), 1);
    // KillTimer answers TRUE only for a timer that still exists, which shows that the debounce
    // timer repeats and is not ended by its own handler.
    EXPECT_TRUE(frame->KillTimer(TIMER_PAGE_SWITCH_ENABLE));
}

TEST_F(FramePagesTest, AStoredIdOfNoPageShowsTheBackgroundPageAndIsStoredAsIt)
{
    // Written before the start, because the frame picks its first page from this value while
    // starting.
    h.store.WriteInt("AllViewState\\Configs", "ActivDisplayMenu", 132);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetCurrentPageId(), 131);
    EXPECT_TRUE(Visible(frame->m_sPointer.pDlgVMBk));
    EXPECT_EQ(frame->m_bViewsEnabled, 0);
    h.Stop();
    // The default of -1 would show a missing entry, so 131 proves that stopping replaced the
    // stored 132.
    EXPECT_EQ(h.store.GetInt("AllViewState\\Configs", "ActivDisplayMenu", -1), 131);
}

TEST_F(FramePagesTest, LeavingAPageAsksThePageAndARefusalKeepsIt)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The real pages are put back at the end of the test. The fakes are locals and are gone before
    // the fixture's destructor stops the frame, which must not find pointers to them.
    FramePointers saved = {};
    saved.pDlgDocumentation = frame->m_sPointer.pDlgDocumentation;
    saved.pDlgMeasureAdjust = frame->m_sPointer.pDlgMeasureAdjust;
    saved.pDlgUserData = frame->m_sPointer.pDlgUserData;
    CFakeDocumentationPage documentation;
    CFakeMeasureAdjustPage adjust;
    CFakeUserDataPage userData;
    frame->m_sPointer.pDlgDocumentation = &documentation;
    frame->m_sPointer.pDlgMeasureAdjust = &adjust;
    frame->m_sPointer.pDlgUserData = &userData;

    // The documentation page's storage check, the start delay and the user-data page's
    // unsaved changes, each refusing and then allowing.
    documentation.complete = false;
    EXPECT_EQ(frame->CanLeaveActivePage(), 1); // another page may always be left
    frame->ShowPage(136);
    PassDebounce();
    EXPECT_EQ(frame->CanLeaveActivePage(), 0);
    EXPECT_EQ(frame->ShowPage(133), 0);
    EXPECT_EQ(frame->GetCurrentPageId(), 136);
    EXPECT_TRUE(Visible(&documentation));
    documentation.complete = true;
    // The debounce is passed before each attempt, so an answer of 0 can only come from the page's
    // own check and not from a switch that came too soon.
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(135), 1);
    EXPECT_FALSE(Visible(&documentation));

    adjust.delayOk = FALSE;
    PassDebounce();
    // The fake's FALSE for the start delay holds the page, although 204 itself could be shown.
    EXPECT_EQ(frame->ShowPage(204), 0);
    EXPECT_EQ(frame->GetCurrentPageId(), 135);
    adjust.delayOk = TRUE;
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(204), 1);

    userData.changed = true;
    h.prompt.Clear();
    // Answers are queued before the switch because the prompt is answered inside ShowPage. Cancel
    // keeps page 204 and its changes; the OK queued later lets the same switch through.
    h.prompt.QueueAnswer(IDCANCEL);
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(133), 0);
    EXPECT_EQ(frame->GetCurrentPageId(), 204);
    EXPECT_TRUE(Visible(&userData));
    ASSERT_EQ(h.prompt.Records().size(), 1u);
    EXPECT_EQ(h.prompt.Records()[0].text, "Attention: Changes will be lost. Continue?");
    // MB_DEFBUTTON2 preselects Cancel, so pressing Enter without reading does not throw the
    // changes away.
    EXPECT_EQ(h.prompt.Records()[0].type, MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
    h.prompt.QueueAnswer(IDOK);
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(133), 1);
    EXPECT_EQ(frame->GetCurrentPageId(), 133);

    frame->m_sPointer.pDlgDocumentation = saved.pDlgDocumentation;
    frame->m_sPointer.pDlgMeasureAdjust = saved.pDlgMeasureAdjust;
    frame->m_sPointer.pDlgUserData = saved.pDlgUserData;
}

TEST_F(FramePagesTest, NoSwitchWhileAMeasurementRunsOrEndsOrTheSensorInitialises)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    MeasureDgrmRunState* run = frame->GetMeasureRunState();
    ASSERT_NE(run, nullptr);
    struct Case
    {
        const char* name;
        std::function<void(bool)> set;
    };
    // Each entry turns one blocking state on or off, so the loop can put all three through the
    // same steps. The lambdas hold references to run and frame and must not outlive them.
    const Case cases[] = {
        {"measuring", [&](bool on) { run->bMeasuring = on ? 1 : 0; }},
        {"stopping", [&](bool on) { frame->SetMeasurementStopping(on ? 1 : 0); }},
        {"initialising", [&](bool on) { frame->m_bInitialising = on ? 1 : 0; }},
    };
    for (const Case& c : cases)
    {
        c.set(true);
        EXPECT_EQ(frame->ShowPage(135), 0) << c.name;
        EXPECT_EQ(frame->GetCurrentPageId(), 138) << c.name;
        // The block is tested again once the debounce has passed, which rules out that the first
        // refusal was only the 50 ms limit.
        PassDebounce();
        EXPECT_EQ(frame->GetCurrentPageId(), 138) << c.name;
        c.set(false);
        PassDebounce();
        // A page asked for while the measurement ends comes once the end is over; the others
        // are refused.
        EXPECT_EQ(frame->GetCurrentPageId(), std::string(c.name) == "stopping" ? 135 : 138) << c.name;
        PassDebounce();
        // Brings the frame back to 138 for the next case; where the switch was refused it is there
        // already and the call changes nothing.
        frame->ShowPage(138);
        PassDebounce();
    }
    // The protocol's stop of a measurement starts the stopping phase.
    run->bMeasuring = 1;
    frame->COM_ZMCOMConfgStopMeasure();
    EXPECT_EQ(frame->m_bMeasurementStopping, 1);
    EXPECT_EQ(frame->ShowPage(135), 0);
    // A second request during the stopping phase replaces the first: 135 and then 136 are both
    // answered with 0, and 136 is the page that comes once stopping ends.
    EXPECT_EQ(frame->ShowPage(136), 0);
    PassDebounce();
    EXPECT_EQ(frame->GetCurrentPageId(), 138);
    frame->SetMeasurementStopping(0);
    PassDebounce();
    EXPECT_EQ(frame->GetCurrentPageId(), 136) << "the page asked for last";
    // A measurement started before the end's page came keeps its page.
    PassDebounce();
    frame->ShowPage(138);
    PassDebounce();
    frame->SetMeasurementStopping(1);
    EXPECT_EQ(frame->ShowPage(135), 0);
    frame->SetMeasurementStopping(0);
    // Set before the debounce timer can deliver the waiting page 135. The running measurement
    // drops that request for good, so clearing the flag afterwards does not bring the page back
    // and it has to be asked for again.
    run->bMeasuring = 1;
    PassDebounce();
    run->bMeasuring = 0;
    PassDebounce();
    EXPECT_EQ(frame->GetCurrentPageId(), 138);
    EXPECT_EQ(frame->ShowPage(135), 1);
}

TEST_F(FramePagesTest, TheMeasurementPageBringsTheDisplaysAndTheDiagramBarAndTakesThemAlong)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars(); // fresh settings: the measurement settings come first
    Flush();
    EXPECT_EQ(frame->GetCurrentPageId(), 135);
    EXPECT_FALSE(frame->m_wndViewBarDiagram.IsWindowVisible());
    // The restore has just changed the page from 138 to 135, so the block has to pass before the
    // next switch.
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(138), 1);
    EXPECT_EQ(frame->m_bViewsEnabled, 1);
    EXPECT_TRUE(frame->m_wndViewBarDiagram.IsWindowVisible());
    EXPECT_TRUE(frame->m_wndViewBar[0].IsWindowVisible());
    PassDebounce();
    EXPECT_EQ(frame->ShowPage(137), 1);
    EXPECT_EQ(frame->m_bViewsEnabled, 0);
    EXPECT_FALSE(frame->m_wndViewBarDiagram.IsWindowVisible());
    EXPECT_FALSE(frame->m_wndViewBar[0].IsWindowVisible());
    EXPECT_TRUE(Visible(frame->m_sPointer.pDlgSensorCalibration));
}

TEST_F(FramePagesTest, StatusTextsByIdWithTheStorageProgress)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        int offset;
        UINT id;
        bool timed;
        double speed;
        const char* text;
    };
    // Only id 5291 carries the progress here, and the speed is added only when the stopwatch is
    // valid. Speeds below 500 are shown as whole KB, so 499.9 rounds to 500 KB/sec, while 500.0
    // already becomes 0.5 MB/sec. German writes the decimal comma, and an id without a text falls
    // back to a fixed message.
    for (const Case& c : {
             Case{1000, 5270, false, 0, "Ready for use. Sensor connected"},
             Case{1000, 5273, false, 0, "wait for trigger start event"},
             Case{1000, 5274, false, 0, "Measure! Wait for trigger stop event"},
             Case{1000, 5291, true, 312.0,
                  "Please wait... (storage progress: 45 %  memory speed: 312 KB/sec)"},
             Case{1000, 5291, true, 499.9,
                  "Please wait... (storage progress: 45 %  memory speed: 500 KB/sec)"},
             Case{1000, 5291, true, 500.0,
                  "Please wait... (storage progress: 45 %  memory speed: 0.5 MB/sec)"},
             Case{0, 5291, true, 500.0,
                  "Bitte warten... (Speicherfortschritt: 45 %  Speichergeschwindigkeit: 0,5 MB/sek)"},
             Case{1000, 5291, false, 312.0, "Please wait... (storage progress: 45 %)"},
             Case{0, 4711, false, 0, "n.a. unbekannte Status Nachricht"},
         })
    {
        // Language, progress and stopwatch are set before the call, because SetStatusText builds
        // the text from them at that moment.
        frame->SetLanguageOffset(c.offset);
        frame->m_dStoragePercent = 45.0;
        frame->m_dStorageSpeed = c.speed;
        frame->m_stopWatch.m_bValid = c.timed ? 1 : 0;
        frame->SetStatusText(c.id);
        EXPECT_EQ(frame->m_strStatusText, c.text) << c.id;
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), c.text) << c.id;
    }
    // The progress is never the text that id 0 shows again.
    EXPECT_EQ(frame->m_iLastStatusId, 4711);
    frame->SetLanguageOffset(1000);

    // A hidden status bar shows nothing but keeps the id; shown again, id 0 brings it back.
    frame->SetStatusText(5270);
    // Entry 7 of the check states decides whether the status bar is on. While it is 0 the pane
    // keeps its old text, yet 5272 is remembered and appears when id 0 asks for the last status.
    frame->m_pTreeCtrlStruct->CheckState[7] = 0;
    frame->SetStatusText(5272);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Ready for use. Sensor connected");
    frame->m_pTreeCtrlStruct->CheckState[7] = 1;
    frame->SetStatusText(0);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Measure...");

    // The framework's idle message shows the program's status, not its own prompt; "%%" is "%".
    frame->m_wndStatusBar.SetPaneText(0, "menu prompt");
    frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Measure...");
    EXPECT_EQ(frame->GetLastMessageId(), AFX_IDS_IDLEMESSAGE);
    frame->SetStatusTextStr("100 %% done");
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "100 % done");
    EXPECT_EQ(frame->m_strStatusText, "100 % done");
}

TEST_F(FramePagesTest, ClockPanesInTheLanguageAndTheTimeOncePerMinute)
{
    const char* oldTz = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedTz = oldTz ? oldTz : "";
    // The expected texts are in UTC, so the zone is fixed for the whole process; tzset makes the C
    // library take it over, and both are undone at the end for the tests that follow.
    setenv("TZ", "UTC", 1);
    tzset();
    m_clock.SetNow(1709647500); // Tuesday 5 March 2024, 14:05:00
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    struct Pane
    {
        CString text;
        int texts = 0;
        bool enabled = false;
    };
    // Calls one update handler with a command object that catches the text and the enabled state.
    // Counting the texts tells a pane that was left alone from one that was set to the same text
    // again.
    auto update = [&](void (CMainFrame::*handler)(CCmdUI*), Pane& pane)
    {
        CCmdUI ui;
        ui.onText = [&](const CString& t)
        {
            pane.text = t;
            ++pane.texts;
        };
        ui.onEnable = [&](bool on) { pane.enabled = on; };
        (frame->*handler)(&ui);
    };
    struct Case
    {
        int offset;
        const char* weekday;
        const char* date;
        const char* time;
    };
    for (const Case& c :
         {Case{0, " Di ", " 05.03.2024 ", " 14:05  Uhr"}, Case{2000, nullptr, nullptr, " 14.05  h"}})
    {
        frame->SetLanguageOffset(c.offset);
        // No real minute is -1, so the time pane must be written again. Without it the second
        // language, at the same clock time, would find the minute unchanged and leave the pane
        // untouched.
        frame->m_iTimePaneMinute = -1;
        Pane weekday, date, time;
        update(&CMainFrame::OnUpdateWeekdayPane, weekday);
        update(&CMainFrame::OnUpdateDatePane, date);
        update(&CMainFrame::OnUpdateTimePane, time);
        if (c.weekday)
        {
            EXPECT_EQ(weekday.text, c.weekday);
        }
        if (c.date)
        {
            EXPECT_EQ(date.text, c.date);
        }
        EXPECT_EQ(time.text, c.time) << c.offset;
        EXPECT_TRUE(weekday.enabled && date.enabled && time.enabled);
    }
    // Within the minute the time pane is left alone; the next minute sets it again.
    Pane time;
    // A fresh Pane starts its count at 0, and the clock still stands at 14:05, so nothing may be
    // written; 60 seconds later it is 14:06 and one text follows.
    update(&CMainFrame::OnUpdateTimePane, time);
    EXPECT_EQ(time.texts, 0);
    m_clock.SetNow(1709647500 + 60);
    update(&CMainFrame::OnUpdateTimePane, time);
    EXPECT_EQ(time.texts, 1);
    // The status bar's idle pass reaches the panes.
    frame->SetLanguageOffset(0);
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2), " 05.03.2024 ");
    // The frame's texts follow its language.
    EXPECT_EQ(frame->FormatDateText(5, 3, 2024), " 05.03.2024 ");
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
    EXPECT_EQ(frame->FormatSecondsAsTime(3725), " 01:02:05");
    EXPECT_EQ(frame->ConvertDecimalSeparator("1.234"), "1,234");
    frame->SetLanguageOffset(1000);
    // English puts the month first, so the same 5 March that reads 05.03.2024 in German becomes
    // 03/05/2024.
    EXPECT_EQ(frame->FormatDateText(5, 3, 2024), " 03/05/2024 ");
    EXPECT_EQ(frame->ConvertDecimalSeparator("1,5"), "1.5");

    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(FramePagesTest, TheUserInterfaceTimersSetTheirFlags)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Cleared first, so the 1 seen later can only come from the timer.
    frame->m_bStatusResetAllowed = 0;
    frame->SetTimer(TIMER_STATUS_TEXT_RESET_REARM, 1000);
    Advance(1010);
    Flush();
    EXPECT_EQ(frame->m_bStatusResetAllowed, 1);
    // FALSE means that the timer is already gone: it acts once and ends itself.
    EXPECT_FALSE(frame->KillTimer(TIMER_STATUS_TEXT_RESET_REARM));
}

TEST_F(FramePagesTest, TheAdjustmentCheckWarnsOfAnUnadjustedSensor)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const CString warning =
        "Warning! The sensor with serial number 4711 is not or not correctly adjusted. It is "
        "thus not suitable for practical use.";
    struct Case
    {
        int chosen;
        int activated;
        BYTE calib;
        bool warns;
    };
    // A warning needs a calibration state below 2 and at least one index that names a port. 300 is
    // out of range, but the activated index 0 still warns; -1 and 256 name no port, so nothing is
    // said; state 2 is silent even with both indexes at 0.
    for (const Case& c : {Case{0, -1, 1, true}, Case{-1, 0, 0, true}, Case{300, 0, 1, true},
                          Case{-1, -1, 1, false}, Case{-1, 256, 1, false}, Case{0, 0, 2, false}})
    {
        frame->m_iChosenIdx = c.chosen;
        frame->m_iActivatedIdx = c.activated;
        // These facts stay the same in every round, so the indexes and the calibration state alone
        // decide the outcome.
        frame->m_sComPortAkt[0].iState = 5;
        frame->m_sSensorInfo.ucCalibState = c.calib;
        frame->m_sSensorInfo.uStatorSerialNr = 4711;
        frame->m_strCurrentDspName = "COM3";
        h.prompt.Clear();
        frame->SetTimer(TIMER_SENSOR_ADJUSTMENT_CHECK, 10);
        Advance(20);
        Flush();
        const auto texts = PromptTexts(h.prompt);
        EXPECT_EQ(texts.size(), c.warns ? 1u : 0u) << c.chosen << " " << c.activated;
        // The size check above does not end the test when it fails, so the emptiness is tested
        // again before texts[0] is read.
        if (c.warns && !texts.empty())
        {
            EXPECT_EQ(texts[0], warning);
            EXPECT_EQ(h.prompt.Records()[0].type, MB_OK | MB_ICONWARNING);
        }
    }
}

TEST_F(FramePagesTest, TheBaudRateWaitWaitsForTheConnectionThenWritesOrAsks)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CWnd* savedPage = frame->m_sPointer.pDlgSensorConnection;
    CFakeConnectionPage page;
    frame->m_sPointer.pDlgSensorConnection = &page;
    // The measurement page forgets a lost sensor's facts; this test looks at what the wait wrote.
    CWnd* savedMeasurePage = frame->m_sPointer.pDlgMeasureDiagram;
    CFakeMeasurePage measurePage(frame);
    frame->m_sPointer.pDlgMeasureDiagram = &measurePage;
    // One full run of the wait: the timer is set for 100 ms and the clock moved by 110, enough for
    // it to fire once.
    auto fire = [&]
    {
        frame->SetTimer(TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG, 100);
        Advance(110);
        Flush();
    };

    // During an initialisation: silently again, the reply chain untouched.
    for (int flow : {ZM_START_INIT, ZM_RESTART_SENSOR, ZM_SET_TO_ANGLE, ZM_SET_TO_SPEED, ZM_STOP_MEASURE})
    {
        frame->ZM_SetFlow(flow);
        // The first four flows count as an initialisation by themselves. ZM_STOP_MEASURE does not,
        // so there the flag has to be set to get the same waiting.
        frame->m_bInitialising = flow == ZM_STOP_MEASURE ? 1 : 0;
        frame->m_strReceiveCOM = "partial reply";
        h.prompt.Clear();
        fire();
        EXPECT_EQ(frame->m_strReceiveCOM, "partial reply") << flow;
        EXPECT_TRUE(h.prompt.Records().empty()) << flow;
        // TRUE shows that the wait is still armed and will try again; killing it also keeps it out
        // of the next round.
        EXPECT_TRUE(frame->KillTimer(TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG)) << flow;
    }
    frame->m_bInitialising = 0;
    frame->ZM_SetFlow(ZM_STOP_MEASURE);

    // Connected: the row's rate text becomes the sensor's code, the code's rate the user's.
    frame->SetSensorInitialised(1);
    fire();
    EXPECT_EQ(page.codeAskedFor, "230,4k");
    EXPECT_EQ(frame->m_iForcedPortIdx, 2);
    EXPECT_EQ(frame->m_sSensorInfo.ucBaudCode, 16);
    EXPECT_EQ(frame->m_iUserCustomBaudrate, 230400);
    // No port is open here, so the protocol reports the write as failed; the wait asks nothing.
    for (const CString& t : PromptTexts(h.prompt))
        EXPECT_NE(t, "TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG - 2");

    // Not connected: two boxes; OK tries again 100 ms later, Cancel gives up.
    frame->SetSensorInitialised(0);
    h.prompt.Clear();
    // The first answer closes the message box with the timer's name; the second is the choice
    // between another try and giving up.
    h.prompt.QueueAnswer(IDOK);
    h.prompt.QueueAnswer(IDOK);
    fire();
    EXPECT_EQ(PromptTexts(h.prompt),
              (std::vector<CString>{"TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG - 2",
                                    "Sensor can not be activated. Let us try once more."}));
    EXPECT_EQ(h.prompt.Records()[1].type & MB_TYPEMASK, MB_OKCANCEL);
    h.prompt.Clear();
    h.prompt.QueueAnswer(IDOK);
    h.prompt.QueueAnswer(IDCANCEL);
    // The busy cursor is switched on first, so the later 0 proves that giving up ended it.
    frame->BeginBusyCursor();
    // The timer is not set here: it is the one that OK in the previous round started again, and
    // 110 ms are enough for it to fire.
    Advance(110);
    Flush();
    EXPECT_EQ(PromptTexts(h.prompt),
              (std::vector<CString>{"TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG - 2",
                                    "Sensor can not be activated. Let us try once more.",
                                    "Please update the connection!"}));
    EXPECT_EQ(frame->ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(frame->m_bBusyCursor, 0);
    EXPECT_TRUE(page.waitCleared);
    // After Cancel no further try may be waiting, so there is no timer left to kill.
    EXPECT_FALSE(frame->KillTimer(TIMER_WAIT_PORT_BAUDRATE_WAIT_POST_MSG));

    // The reconnect and the closing step of a new baud rate empty the chain first.
    frame->m_strReceiveCOM = "stale";
    frame->SetTimer(TIMER_RECONNECT_PORT, 100);
    Advance(110);
    Flush();
    EXPECT_TRUE(frame->m_strReceiveCOM.IsEmpty());
    EXPECT_EQ(page.connects, (std::vector<std::pair<int, int>>{{0, 1}}));
    frame->m_strReceiveCOM = "stale";
    frame->SetTimer(TIMER_NEW_BAUDRATE_CLOSE_PORT, 100);
    Advance(110);
    Flush();
    EXPECT_TRUE(frame->m_strReceiveCOM.IsEmpty());
    // The closing step has armed the next search. Killing that timer proves it and stops the
    // search from running in the rest of the test.
    EXPECT_TRUE(frame->KillTimer(TIMER_NEW_BAUDRATE_SEARCH_AGAIN));

    // Both fakes are locals, so the real pages must be back before they go out of scope and the
    // fixture stops the frame.
    frame->m_sPointer.pDlgSensorConnection = savedPage;
    frame->m_sPointer.pDlgMeasureDiagram = savedMeasurePage;
}

TEST_F(FramePagesTest, DeviceChangesRebuildWhenIdleAndWaitForMeasurementsSearchesAndInitialisations)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // A search still marked as running would make the device changes below wait instead of leading
    // to a rebuild.
    frame->m_bStartUpSearch = 0; // the start-up search has ended
    CWnd* savedPage = frame->m_sPointer.pDlgMeasureDiagram;
    CFakeMeasurePage page(frame);
    frame->m_sPointer.pDlgMeasureDiagram = &page;
    MeasureDgrmRunState* run = frame->GetMeasureRunState();
    // The frame must read the run state of the swapped-in page; otherwise the flags set through
    // run below would have no effect on it.
    ASSERT_EQ(run, page.m_psMsureDgrm.get());
    CDeviceBroadcast port;
    port.dwDeviceType = DBT_DEVTYP_PORT;
    port.strName = "COM7";
    // SendMessage returns only after the frame has handled the change, so the header need live no
    // longer than the call and the results can be checked at once without a flush.
    auto change = [&](WPARAM event, CDeviceBroadcast* header)
    { frame->SendMessage(WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(header)); };

    // Idle: an arrival, then the nodes settle; the tables are built once, 2500 ms later.
    change(DBT_DEVICEARRIVAL, &port);
    change(DBT_DEVNODES_CHANGED, nullptr);
    EXPECT_EQ(frame->m_bPortTableBuilding, 0);
    // Two changes came in, but one build follows: 2400 ms is still too early, and the further 150
    // ms make 2550, past the 2500 ms wait.
    Advance(2400);
    Flush();
    EXPECT_EQ(frame->m_bPortTableBuilding, 0);
    Advance(150);
    Flush();
    EXPECT_EQ(frame->m_bPortTableBuilding, 1);
    Advance(3000); // the build over an empty port list ends in the refresh
    Flush();
    EXPECT_EQ(frame->m_bPortTableBuilding, 0);
    EXPECT_FALSE(page.KillTimer(TIMER_MEASURE_PAGE_PORT_RECHECK));

    // A removal while a build, a search step or an initialisation runs waits for it.
    struct Busy
    {
        const char* name;
        std::function<void(bool)> set;
    };
    for (const Busy& b :
         {Busy{"build", [&](bool on) { frame->m_bPortTableBuilding = on ? 1 : 0; }},
          Busy{"initialisation", [&](bool on) { frame->m_bInitialising = on ? 1 : 0; }},
          Busy{"angle switch", [&](bool on) { frame->ZM_SetFlow(on ? ZM_SET_TO_ANGLE : ZM_STOP_MEASURE); }}})
    {
        b.set(true);
        change(DBT_DEVICEREMOVECOMPLETE, &port);
        // TRUE proves that the frame left the change to the page's recheck timer. The timer is
        // killed before it fires, so it does not start a build that would disturb the next case.
        EXPECT_TRUE(page.KillTimer(TIMER_MEASURE_PAGE_PORT_RECHECK)) << b.name;
        b.set(false);
    }
    EXPECT_EQ(frame->m_bPortTableBuilding, 0);

    // A measurement: an arrival is only noted; the loss of the connected port presses Stop,
    // but not a second time while the stop is under way; another port's removal neither.
    const CString connected = frame->PortMan()->GetStatusText();
    struct Removal
    {
        const char* name;
        bool running;
        bool stopping;
        bool endPending;
        bool connectedPort;
        bool lost;
        int stops;
    };
    // Stop is pressed only in the first row, where the measurement runs and neither a stop nor its
    // end is under way. The next two rows lose the port as well but must leave the count at 0, and
    // the last row keeps its connection.
    for (const Removal& r : {Removal{"running", true, false, false, true, true, 1},
                             Removal{"stopping", false, true, false, true, true, 0},
                             Removal{"end pending", false, false, true, true, true, 0},
                             Removal{"other port", true, false, false, false, false, 0}})
    {
        run->bMeasuring = r.running ? 1 : 0;
        frame->SetMeasurementStopping(r.stopping ? 1 : 0);
        page.endPending = r.endPending;
        page.stops = 0;
        frame->m_bConnectionLost = 0;
        frame->m_bPortChanged = 0;
        frame->m_iPortArrived = 0;
        change(DBT_DEVICEARRIVAL, &port);
        EXPECT_EQ(frame->m_iPortArrived, 0) << r.name;
        EXPECT_EQ(frame->m_bPortChanged, 1) << r.name;
        // Cleared between the two events, so the check after the removal does not see the mark
        // left by the arrival.
        frame->m_bPortChanged = 0;
        // The broadcast names COM7 in all rows; what makes the difference is the frame's current
        // name. If it differs from the port manager's status text the connection counts as lost,
        // and if it is equal another port has gone.
        frame->m_strCurrentDspName = r.connectedPort ? CString("COM3   Simulated sensor") : connected;
        change(DBT_DEVICEREMOVECOMPLETE, &port);
        EXPECT_EQ(frame->m_bConnectionLost, r.lost ? 1 : 0) << r.name;
        EXPECT_EQ(page.stops, r.stops) << r.name;
        // A lost connection is not also noted as a port change; the removal of another port is,
        // just like the arrival.
        EXPECT_EQ(frame->m_bPortChanged, r.lost ? 0 : 1) << r.name;
        EXPECT_FALSE(page.KillTimer(TIMER_MEASURE_PAGE_PORT_RECHECK)) << r.name;
    }
    run->bMeasuring = 0;
    frame->SetMeasurementStopping(0);
    page.endPending = false;

    // A connection that ends with the sensor connected forgets an earlier loss.
    frame->m_bConnectionLost = 1;
    frame->SetSensorInitialised(1);
    EXPECT_EQ(frame->m_bConnectionLost, 0);

    frame->m_sPointer.pDlgMeasureDiagram = savedPage;
}
