// The frame's close rules, the end of the run, the shortcuts, the frame's size and place during
// the start-up, the diagram bar's output layout, the printout and Reset Views.
#include "FrameTestSupport.h"

#include "ComPortTestSupport.h"
#include "app/CRestartHandshake.h"
#include "app/frame/CProgramServices.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CBmpFile.h"
#include "platform/CClipboard.h"
#include "platform/CEdit.h"
#include "platform/CSettingsStore.h"
#include "platform/CSystemFacts.h"
#include "platform/CTerminationSignals.h"
#include "ports/CPortManGui.h"
#include "protocol/CThreadMsgDamagedPort.h"
#include "protocol/ZMFlow.h"
#include "ui/CPage.h"

#include <QPrinter>
#include <csignal>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{
// The measurement page as far as the close needs it: its run state and its Stop button.
class CStopCountingPage : public CDialog, public CMeasureDiagramRecords, public IMeasureDiagramPage
{
public:
    CStopCountingPage() : CDialog(138) {}
    BOOL UpdateControlTexts() override { return TRUE; }
    void ShowAngleZeroControls() override {}
    // Ends the measurement at once, as far as the run state tells. The count shows whether a later
    // close presses Stop again.
    void OnBnClickedButtonMeasureStop() override
    {
        ++stops;
        m_psMsureDgrm->bMeasuring = 0;
    }
    // The page outlives the frames of one test, so a test that runs several cases must set this
    // back to 0 itself.
    int stops = 0;
};

// A port whose close leaves a mark among the bytes written.
class CMarkingPort : public CSimPort
{
public:
    using CSimPort::CSimPort;
    // A plain function, as the factory pointer in the port's details needs. Through it the
    // program's own port manager creates the marking port.
    static CPort* Create(CPortMan* owner, bool flag) { return new CMarkingPort(owner, flag); }
    // The mark is written before the base class closes, so it stands behind all bytes sent
    // earlier. Without a current wire there is no list to write to and only the close happens.
    bool Close(bool removed) override
    {
        if (CSimWire::Current())
            CSimWire::Current()->writes.push_back("CLOSE");
        return CSimPort::Close(removed);
    }
};
// Offers one port, COM7, whose factory makes a CMarkingPort. Opening COM7 through the frame's port
// manager therefore gives a port that records its close.
class CMarkingPortSource : public IPortDiscoverySource
{
public:
    void Discover(CPortList& list) override
    {
        auto e = std::make_unique<CPortDetailsEx>();
        e->strPortName = "COM7";
        e->strDescription = "Simulated sensor (sim)";
        e->strFriendlyName = e->strDescription;
        e->strDevicePath = "sim:7";
        e->pfnFactory = &CMarkingPort::Create;
        list.Add(std::move(e));
    }
};

// What a printed page was asked to print.
struct PrintLog
{
    std::vector<std::string> texts;
    std::vector<CRect> bitmaps; // (left, top, right, bottom) hold (top, left, bottom, right)
    // Filled together with bitmaps: the same index is the same picture.
    std::vector<std::string> bitmapFiles;
    int lines = 0;
};
// Notes the texts, lines and bitmaps and then passes them on to CPage, so the printout is still
// drawn. The page itself is handed over to the printing code, so what it saw is kept in a log that
// the test owns.
class CRecordingPage : public CPage
{
public:
    CRecordingPage(const CRect& rect, CDC* dc, PrintLog& log) : CPage(rect, dc, MM_TEXT), m_log(log) {}
    using CPage::Line;
    using CPage::Print;
    using CPage::PrintBitmapFile;
    // The variable arguments cannot be passed on as they are, so the text is formatted here. The
    // base gets it as the argument of "%s", because a percent sign in a printed text would
    // otherwise be read as a format again. Texts beyond 511 characters are cut.
    double Print(double row, double column, UINT flags, int pointSize, const char* format, ...) override
    {
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_log.texts.push_back(text);
        return CPage::Print(row, column, flags, pointSize, "%s", text);
    }
    void Line(double top, double left, double bottom, double right, int pen, UINT flags) override
    {
        ++m_log.lines;
        CPage::Line(top, left, bottom, right, pen, flags);
    }
    void PrintBitmapFile(int top, int left, int bottom, int right, const char* file) override
    {
        // The four numbers go into the rectangle in the order of the call, so its left holds the
        // top and its top the left. The expected rectangles of the tests are written in this order
        // too.
        m_log.bitmaps.emplace_back(top, left, bottom, right);
        m_log.bitmapFiles.push_back(file);
        CPage::PrintBitmapFile(top, left, bottom, right, file);
    }

private:
    PrintLog& m_log;
};

// A file that does not exist gives an empty text. Callers build on that: a log not yet written
// contains no entry, and a marker can be polled until it has content.
std::string ReadClosedFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts and stops the harness's frame for each close, placement, printout and restart test. A
// test changes the frame's state, the simulated screens, the settings store or the queued answers,
// sends the message in question, and flushes the queue before it looks at what was posted.
class FrameCloseTest : public GuiFixture
{
protected:
    FrameCloseTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameCloseTest() override
    {
        h.Stop();
        Flush();
    }

    // The first flush delivers the queued registrations that complete the start-up. The clock then
    // moves 60 ms on, and the second flush delivers what the timers due by then have posted.
    CMainFrame* StartAndRegister()
    {
        CMainFrame* frame = h.Start();
        Flush();
        Advance(60);
        Flush();
        return frame;
    }
    // The measurement page replaced by one that counts its Stop presses, a measurement running at
    // the sample rate given, the sensor log on.
    void StartMeasurement(CMainFrame* frame, int rate)
    {
        // The frame only gets a pointer, so the page must live longer than the frame: it is
        // declared before h, and the fixture's destructor stops h first.
        frame->m_sPointer.pDlgMeasureDiagram = &page;
        frame->GetMeasureAdjust()->iMeasureRate = rate;
        page.m_psMsureDgrm->bMeasuring = 1;
        // Zero switches the log on: the flag becomes 1 when the shortcut reports "Log inactive".
        frame->m_bWriteLogFile = 0;
        // The serial number names the log file, 4711.txt, that SensorLog() reads.
        frame->m_sSensorInfo.uStatorSerialNr = 4711;
    }
    bool FrameOpen() { return h.Frame() != nullptr; }
    std::string SensorLog() { return ReadClosedFile(dir.Path() + "/data/Varnholt/Sensors/4711.txt"); }

    CStopCountingPage page;
    CTempDir dir;
    CFrameHarness h;
};
} // namespace

// In these three flows the frame ignores a close. It must decide so before it ends the watchdog
// thread, or the window would stay open without its watchdog.
TEST_F(FrameCloseTest, TheInitialisationKeepsTheWindowAndTheWatchdog)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->m_pDamagedPortThread = std::make_unique<CThreadMsgDamagedPort>(h.damaged);
    ASSERT_TRUE(frame->m_pDamagedPortThread->Start());
    // The thread creates its window in its own time, so the test waits up to 200 pauses for it.
    // Without the wait the checks below could meet a watchdog that is not ready yet.
    for (int i = 0; i < 200 && !frame->m_pDamagedPortThread->IsWindowCreated(); ++i)
        CThreadMsgDamagedPort::PauseForReady();
    ASSERT_TRUE(frame->m_pDamagedPortThread->IsWindowCreated());

    for (int flow : {ZM_START_INIT, ZM_RESTART_SENSOR, ZM_RESTART_SENSOR_AFTER_INIT})
    {
        SCOPED_TRACE(flow);
        frame->ZM_SetFlow(flow);
        frame->SendMessage(WM_CLOSE);
        Flush();
        ASSERT_TRUE(FrameOpen());
        EXPECT_TRUE(frame->m_pDamagedPortThread->IsWindowCreated()) << "an ignored close keeps the watchdog";
    }
    // Three closes were ignored, and none of them told the user so with a box.
    EXPECT_EQ(h.prompt.CountMessages(), 0);
    // The same frame closes as soon as the flow is another one, so the refusals came from the flow
    // and left nothing behind.
    frame->ZM_SetFlow(ZM_STOP_MEASURE);
    frame->SendMessage(WM_CLOSE);
    Flush();
    EXPECT_FALSE(FrameOpen());
}

// A close during a measurement stops it and waits for the close that the end of its storage
// posts; every close in between is ignored, also for a polled measurement and for a termination
// signal.
TEST_F(FrameCloseTest, AMeasurementIsStoppedAndTheWindowClosesOnlyWithTheClosePostedByItsEnd)
{
    // A rate of 0 gives a streamed measurement, 13 a polled one. The column stream says which of
    // the two pending flags the close must set; the other one must stay 0.
    struct Case
    {
        const char* name;
        int rate;
        bool triggerArmed;
        bool bySignal;
        bool stream;
    } cases[] = {
        {"streamed", 0, false, false, true},
        {"polled", 13, false, false, false},
        {"trigger armed", 0, true, false, true},
        {"termination signal", 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        h.Stop();
        // An "OnCloseApp()" left by the case before would look like a close carried out too early.
        std::filesystem::remove(dir.Path() + "/data/Varnholt/Sensors/4711.txt");
        CMainFrame* frame = StartAndRegister();
        ASSERT_NE(frame, nullptr);
        StartMeasurement(frame, c.rate);
        if (c.triggerArmed)
        {
            MeasureDgrmRunState& run = *page.m_psMsureDgrm;
            // The state of a trigger that waits: Start and trigger are enabled, Stop and single
            // are not. The close must still press Stop once and must also set
            // m_bCloseWhileWaiting.
            run.bEnableStart = 1, run.bEnableStop = 0, run.bEnableSingle = 0, run.bEnableTrigger = 1;
        }
        // Drops what the start-up may have recorded, so that the count below belongs to the close
        // alone.
        h.prompt.Clear();

        if (c.bySignal)
        {
            // By default SIGTERM ends the process. Ignored first, it cannot end the whole test run
            // if the handler were not installed; the checks below would fail instead.
            signal(SIGTERM, SIG_IGN);
            CTerminationSignals termination(&CTormedaApp::OnTerminationSignal);
            raise(SIGTERM);
            // What follows from the signal outside its handler needs the Qt event loop and then
            // the message queue, so both run before the checks.
            QCoreApplication::processEvents();
            Flush();
        }
        else
            frame->SendMessage(WM_CLOSE);
        ASSERT_TRUE(FrameOpen());
        EXPECT_EQ(page.stops, 1);
        EXPECT_EQ(frame->m_bClosePendingStream, c.stream ? 1 : 0);
        EXPECT_EQ(frame->m_bClosePendingPolled, c.stream ? 0 : 1);
        EXPECT_EQ(frame->m_bCloseWhileWaiting, c.triggerArmed ? 1 : 0);
        EXPECT_EQ(h.prompt.CountMessages(), 0) << "no box for an armed trigger either";

        // The measurement has stopped and its end is being stored: the user's clicks change
        // nothing and press nothing.
        frame->m_bMeasurementStopping = 1;
        for (int click = 0; click < 2; ++click)
            frame->SendMessage(WM_CLOSE);
        ASSERT_TRUE(FrameOpen());
        EXPECT_EQ(page.stops, 1);
        // The entry is written when a close is carried out, so its absence shows that the two
        // clicks did not get that far.
        EXPECT_EQ(SensorLog().find("OnCloseApp()"), std::string::npos);

        // The end of the storage posts the close that is carried out.
        frame->PostCloseAfterStorage();
        Flush();
        EXPECT_FALSE(FrameOpen());
        EXPECT_NE(SensorLog().find("OnCloseApp()"), std::string::npos);
        EXPECT_EQ(h.store.GetString("DespiteReset", "ApplicationVersion", ""), "2.19") << "settings saved";
        // The page is shared by the cases: the next one expects exactly one press of Stop and run
        // flags without the trigger's state.
        page.stops = 0;
        page.SetDefaults();
    }
    // The handling of a signal belongs to the whole process, so the default comes back for the
    // tests that follow.
    signal(SIGTERM, SIG_DFL);
}

TEST_F(FrameCloseTest, TheStreamIsStoppedBeforeThePortClosesAndThePortNameIsKept)
{
    // Added and refreshed before the first frame starts, so that COM7 is in the list when the
    // frame's port manager opens it.
    h.portList.AddSource(std::make_unique<CMarkingPortSource>());
    h.portList.Refresh();
    // Takes the bytes sent and the mark of the close in one list, which makes their order visible.
    CSimWire wire(nullptr);
    struct Case
    {
        const char* name;
        BYTE streamRunning;
        int flow;
        // A stream has to be stopped once it is acknowledged (flag 1), but also while it is only
        // requested or a trigger waits (flag 0, known by the flow alone). Ten stop bytes are due
        // in these cases. With flag 0 and ZM_STOP_MEASURE there is nothing to stop, and the close
        // is the first entry.
        size_t stopBytes;
    } cases[] = {
        {"stream acknowledged", 1, ZM_STOP_MEASURE, 10},
        {"stream requested", 0, ZM_START_MEASURE_SOSM, 10},
        {"trigger waiting", 0, ZM_TRIGGER_ACTIV, 10},
        {"no stream", 0, ZM_STOP_MEASURE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        h.Stop();
        CMainFrame* frame = StartAndRegister();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->m_pPortMan, nullptr);
        ASSERT_TRUE(frame->m_pPortMan->Open("COM7"));
        const CString shown = frame->m_pPortMan->GetStatusText();
        // The text must differ from the offline one, or the check of the stored name at the end
        // could not tell the two apart.
        ASSERT_NE(shown, frame->m_strOfflineStatus);
        frame->m_bStreamRunning = c.streamRunning;
        frame->ZM_SetFlow(c.flow);
        // Opening the port may have sent bytes of its own. Cleared here, the list starts with what
        // the close sends.
        wire.writes.clear();

        frame->SendMessage(WM_CLOSE);
        Flush();
        ASSERT_FALSE(FrameOpen());
        // Ten times the byte 0x02 and then the mark, or the mark alone where no stream runs. Only
        // this beginning is compared; later entries do not matter.
        std::vector<CString> expected(c.stopBytes, CString("\x02"));
        expected.push_back("CLOSE");
        // Asserted first, because the comparison below takes that many entries from the list and
        // would run past the end of a shorter one.
        ASSERT_GE(wire.writes.size(), expected.size());
        EXPECT_EQ(std::vector<CString>(wire.writes.begin(), wire.writes.begin() + expected.size()), expected);
        // The name stored is the one shown while the port was open, so it must not be read from a
        // status that has already gone offline.
        EXPECT_EQ(h.store.GetString("DespiteReset", "LastUsedComPort", ""), shown);
    }
}

// A block, a timer or a storage event can still be queued when the close has begun. With
// m_bClosing set, the frame must leave its data as they are.
TEST_F(FrameCloseTest, WhileClosingLateBlocksTimersAndStorageEventsReachNothing)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->m_bClosing = 1;
    const BYTE bytes[3] = {0x02, 0x41, 0x42};
    frame->m_strReceiveCOM.Empty();
    // The count goes in wParam and the address in lParam. SendMessage returns only after the
    // handling, so a local array is enough.
    frame->SendMessage(WM_PORT_DATA_RECEIVED, 3, reinterpret_cast<LPARAM>(bytes));
    EXPECT_TRUE(frame->m_strReceiveCOM.IsEmpty());
    frame->m_bStatusResetAllowed = 0;
    frame->SendMessage(WM_TIMER, TIMER_STATUS_TEXT_RESET_REARM);
    EXPECT_EQ(frame->m_bStatusResetAllowed, 0);
    // The cross-check: the same timer message takes effect once the flag is gone, so it was the
    // flag that held it back.
    frame->m_bClosing = 0;
    frame->SendMessage(WM_TIMER, TIMER_STATUS_TEXT_RESET_REARM);
    EXPECT_EQ(frame->m_bStatusResetAllowed, 1);
}

TEST_F(FrameCloseTest, ShortcutsTypedInAPagesEdit)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    // The shortcuts start from a control with the focus, so the window and the page have to be on
    // the screen first.
    frame->RestoreWindowAndBars();
    Advance(60);
    Flush();
    ASSERT_TRUE(frame->ShowPage(IDD_DLG_DOCUMENTATION));
    Flush();
    Advance(60);
    Flush();
    CWnd* pageWnd = frame->m_sPointer.pDlgDocumentation;
    ASSERT_TRUE(pageWnd && pageWnd->IsWindowVisible());
    // An edit of the test's own, made a child of the page, so its keys take the way of a page's
    // control. Being a local object with a window, it is destroyed by hand before the frame
    // closes.
    CEdit edit;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 32),
                            pageWnd, 4711));
    Activate(*frame);
    edit.SetWindowText("Drehmoment");
    // Selects the whole text: "Drehmoment" has 10 characters, so the selection runs from 0 to 10.
    frame->SelectEditText(&edit);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(CWnd::GetFocus(), &edit);
    QWidget* w = edit.Host();

    // Ctrl+X copies the selection and leaves the text.
    SetClipboardText("before");
    edit.SetSel(0, 4);
    QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), "Dreh");
    EXPECT_EQ(edit.GetWindowText(), "Drehmoment");
    // Characters 4 to 8 are "mome". Another part than before proves that Ctrl+C copied and did not
    // just leave the last content.
    edit.SetSel(4, 8);
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), "mome");

    // Esc is eaten before the page's Cancel; Ctrl+S does nothing.
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    Flush();
    EXPECT_TRUE(pageWnd->IsWindowVisible());
    EXPECT_EQ(edit.GetWindowText(), "Drehmoment");
    EXPECT_EQ(h.prompt.CountMessages(), 0);

    // The log switch, with its box each time.
    frame->m_bWriteLogFile = 0;
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->m_bWriteLogFile, 1);
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->m_bWriteLogFile, 0);
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(frame->m_bWriteLogFile, 0) << "without Shift nothing";
    ASSERT_EQ(h.prompt.Records().size(), 2u);
    // The first press turned the flag from 0 to 1 and reported the log inactive; the second turned
    // it back and reported it active.
    EXPECT_EQ(h.prompt.Records()[0].text, "Log inactive");
    EXPECT_EQ(h.prompt.Records()[1].text, "Log active");

    // Ctrl+M and Ctrl+D are the two save commands.
    frame->m_bDataAvailable = true;
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(h.prompt.m_fileRequests.size(), 2u);
    // The default extension tells the two commands apart: csv for the measured values, bmp for the
    // picture.
    EXPECT_EQ(h.prompt.m_fileRequests[0].defaultExt, "csv");
    EXPECT_EQ(h.prompt.m_fileRequests[1].defaultExt, "bmp");

    // Ctrl+Tab goes on to the next page, Ctrl+Shift+Tab back.
    const int before = frame->GetCurrentPageId();
    QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(frame->GetCurrentPageId(), CMainFrame::NextPageId(before));
    Advance(60);
    Flush();
    // The page with the edit has been left, so the key goes to the widget that has the focus now,
    // or to the frame's window when none has it.
    QWidget* focus = QApplication::focusWidget();
    // Qt reports Tab with Shift held as a key of its own, Key_Backtab.
    QTest::keyClick(focus ? focus : frame->CFrameWnd::Host(), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    Flush();
    EXPECT_EQ(frame->GetCurrentPageId(), before);
    edit.DestroyWindow();
}

// The least size is 800 by 809, each side cut to the work area: 1024 by 768 cuts only the height,
// 700 by 500 cuts both.
TEST_F(FrameCloseTest, TheSmallestFrameFollowsTheWorkArea)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        CRect workArea;
        CPoint minimum;
    } cases[] = {
        {CRect(0, 0, 1920, 1040), CPoint(800, 809)},
        {CRect(0, 0, 700, 500), CPoint(700, 500)},
        {CRect(0, 0, 1024, 768), CPoint(800, 768)},
    };
    for (const Case& c : cases)
    {
        // The screens change while the frame runs, so the answer must come from the work area of
        // the moment and not from the one at the start.
        h.screens.Set({{c.workArea, c.workArea, true}});
        MINMAXINFO info;
        frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, c.minimum.x);
        EXPECT_EQ(info.ptMinTrackSize.y, c.minimum.y);
    }
}

// The smallest window, title bar and borders included, fits the screen's work area: on a 768-px
// screen neither the title bar nor the status bar may be pushed off it.
TEST_F(FrameCloseTest, TheSmallestWholeWindowFitsTheScreen)
{
    // Each pair is the whole screen and its work area; the 40 pixels missing in three of them
    // belong to a panel.
    const CRect screens[][2] = {
        {CRect(0, 0, 1024, 768), CRect(0, 0, 1024, 768)},
        {CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 728)},
        {CRect(0, 0, 1400, 1000), CRect(0, 0, 1400, 960)},
        {CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040)},
    };
    for (const auto& screen : screens)
    {
        const CRect area = screen[1];
        SCOPED_TRACE(std::to_string(screen[0].Width()) + "x" + std::to_string(screen[0].Height()));
        // Set before the frame starts, so that its least size is worked out for this screen from
        // the beginning.
        h.screens.Set({{screen[0], area, true}});
        CMainFrame* frame = StartAndRegister();
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOW);
        Flush();
        QWidget* window = frame->CFrameWnd::Host();
        ASSERT_NE(window, nullptr);
        // What the title bar and the borders add to the client's size.
        const QSize extent = window->frameGeometry().size() - window->geometry().size();
        // Without a title bar the outer and the client size would be the same, and the limits
        // below would prove nothing about it.
        ASSERT_GT(extent.height(), 0) << "the test needs a window frame";
        // Qt's minimum size is that of the client. The outer size, which the checks look at, is
        // larger by the extent above.
        window->resize(window->minimumSize());
        Flush();
        EXPECT_LE(window->frameGeometry().height(), area.Height());
        EXPECT_LE(window->frameGeometry().width(), area.Width());
        // Where the screen has room, the smallest window is the whole 800 by 809 of before.
        if (area.Height() >= 809)
        {
            EXPECT_EQ(window->frameGeometry().height(), 809);
        }
        h.Stop();
        Flush();
    }
}

// At a first start and at the start after Reset Views the whole window, title bar and borders
// included, lies inside the work area; a later start keeps the place and size the user left.
TEST_F(FrameCloseTest, TheDefaultPlacementPutsTheWholeWindowInsideTheWorkArea)
{
    // Four single screens: one without a panel, two with a panel at the bottom and one with it at
    // the top, where the window must also start below y = 30.
    const CMonitorInfo screens[] = {
        {CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 768), true},
        {CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 728), true},  // a panel at the bottom
        {CRect(0, 0, 1024, 768), CRect(0, 30, 1024, 768), true}, // a panel at the top
        {CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true},
    };
    auto text = [](const QRect& r)
    {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (const CMonitorInfo& screen : screens)
    {
        const QRect area(screen.workArea.left, screen.workArea.top, screen.workArea.Width(),
                         screen.workArea.Height());
        SCOPED_TRACE("work area " + text(area));
        h.screens.Set({screen});
        // With both sections gone there is neither a stored placement nor a mark of an earlier
        // reset, as at a first start.
        CEnvironment::DeleteRegistryTree(h.store, "AllViewState");
        CEnvironment::DeleteRegistryTree(h.store, "DespiteReset");
        // The first pass ends with a reset of the views, which makes the start of the second pass
        // the one after Reset Views.
        for (const char* start : {"first start", "after Reset Views"})
        {
            SCOPED_TRACE(start);
            CMainFrame* frame = StartAndRegister();
            ASSERT_NE(frame, nullptr);
            frame->RestoreWindowAndBars();
            Flush();
            QWidget* window = frame->CFrameWnd::Host();
            ASSERT_GT(frame->GetFrameMargins().top, 0) << "the test needs a window frame";
            EXPECT_TRUE(area.contains(window->frameGeometry())) << text(window->frameGeometry());
            frame->ResetRegistrySection("AllViewState", 1);
            h.Stop();
            Flush();
        }
    }
    // The last pass ended with a reset. The flag at 0 and four stored values now stand for an
    // ordinary close at a place of the user's choice, on the 1920 by 1080 screen set last.
    h.store.WriteInt("DespiteReset", "IsRegResetedFromView", 0);
    h.store.WriteInt("AllViewState\\Configs\\WindowPos", "X", 100);
    h.store.WriteInt("AllViewState\\Configs\\WindowPos", "Y", 50);
    h.store.WriteInt("AllViewState\\Configs\\WindowPos", "CX", 1200);
    h.store.WriteInt("AllViewState\\Configs\\WindowPos", "CY", 900);
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    // A second of simulated time, so that a timer that moved or resized the window later would be
    // noticed.
    Advance(1000);
    Flush();
    CRect placed;
    frame->GetWindowRect(&placed);
    // X 100 plus the width 1200 gives 1300, Y 50 plus the height 900 gives 950: the rectangle as
    // it was stored.
    EXPECT_EQ(placed, CRect(100, 50, 1300, 950));
}

// A stored placement (the frame's position with the client's size) comes back as it was where
// the whole window fits the work area, and is fitted into it where it does not: a screen that
// shrank, a panel added, a place half off the screen.
TEST_F(FrameCloseTest, AStoredPlacementIsKeptWhereTheWholeWindowFitsAndFittedWhereNot)
{
    const CMonitorInfo wide{CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true};
    const CMonitorInfo panel{CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 728), true};
    const CMonitorInfo small{CRect(0, 0, 1024, 768), CRect(0, 0, 1024, 768), true};
    const struct Case
    {
        CMonitorInfo screen;
        CRect stored;
        // True where the placement must come back unchanged. Otherwise the outer window only has
        // to lie inside the work area, wherever the fitting puts it.
        bool kept;
    } cases[] = {
        {wide, CRect(100, 50, 1300, 950), true},
        {panel, CRect(0, 0, 1364, 743), false},     // the frame's height of a screen without the panel
        {small, CRect(0, 0, 1022, 760), false},     // the client fits, not with the title bar
        {small, CRect(200, 100, 1100, 700), false}, // partly right of the screen
        {small, CRect(0, 0, 1022, 785), false},     // grown past the screen by the bars
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.stored.left) + "," + std::to_string(c.stored.top) + " " +
                     std::to_string(c.stored.Width()) + "x" + std::to_string(c.stored.Height()) + " on " +
                     std::to_string(c.screen.workArea.Width()) + "x" +
                     std::to_string(c.screen.workArea.Height()));
        h.screens.Set({c.screen});
        // The flag and all four values are written anew for each case, because the close of the
        // case before may have stored its own placement.
        h.store.WriteInt("DespiteReset", "IsRegResetedFromView", 0);
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "X", c.stored.left);
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "Y", c.stored.top);
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "CX", c.stored.Width());
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "CY", c.stored.Height());
        CMainFrame* frame = StartAndRegister();
        ASSERT_NE(frame, nullptr);
        frame->RestoreWindowAndBars();
        Flush();
        Advance(1000);
        Flush();
        QWidget* window = frame->CFrameWnd::Host();
        ASSERT_GT(frame->GetFrameMargins().top, 0) << "the test needs a window frame";
        const CRect& a = c.screen.workArea;
        const QRect outer = window->frameGeometry();
        // Built from position and size, as the right and bottom edges of a QRect lie one pixel
        // further in than those of a CRect.
        EXPECT_TRUE(QRect(a.left, a.top, a.Width(), a.Height()).contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        if (c.kept)
        {
            CRect placed;
            frame->GetWindowRect(&placed);
            EXPECT_EQ(placed, c.stored);
        }
        h.Stop();
        Flush();
    }
}

// Reset Views after the program was closed on a second monitor that is gone now: the window
// comes up as at a first start, filling the one screen's work area, not at its least size.
TEST_F(FrameCloseTest, ResetViewsAfterAClosingOnAMonitorThatIsGoneFitsAsAFirstStart)
{
    const CMonitorInfo screen{CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 728), true};
    h.screens.Set({screen});
    h.store.WriteInt("DespiteReset", "IsRegResetedFromView", 1);
    // Screens count from 0, so 1 names a second monitor, while the list set above holds only one.
    h.store.WriteInt("DespiteReset", "ClosedScreen", 1);
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    Advance(1000);
    Flush();
    ASSERT_GT(frame->GetFrameMargins().top, 0) << "the test needs a window frame";
    // The outer window equals the work area exactly. A check for lying inside would also accept
    // the least size.
    EXPECT_EQ(frame->CFrameWnd::Host()->frameGeometry(), QRect(0, 0, 1366, 728));
}

// A second monitor smaller than the main one, the program last closed there: at the stored start
// and at the start after Reset Views the whole window, title bar and status bar included, lies
// inside that monitor's work area, as the least size follows the monitor the window is on.
TEST_F(FrameCloseTest, OnASmallerSecondMonitorTheWholeWindowStaysInsideIt)
{
    const CMonitorInfo main{CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true};
    // Both lie to the right of the main screen and are lower than the 809 pixels of the full least
    // height: 720 and 768. A least size taken from the main screen would not fit on them.
    const CMonitorInfo seconds[] = {
        {CRect(1920, 0, 3200, 720), CRect(1920, 0, 3200, 720), false},
        {CRect(1920, 0, 2944, 768), CRect(1920, 0, 2944, 768), false},
    };
    auto text = [](const QRect& r)
    {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (const CMonitorInfo& second : seconds)
    {
        const CRect& a = second.workArea;
        const QRect area(a.left, a.top, a.Width(), a.Height());
        SCOPED_TRACE("second monitor " + text(area));
        h.screens.Set({main, second});
        CEnvironment::DeleteRegistryTree(h.store, "AllViewState");
        CEnvironment::DeleteRegistryTree(h.store, "DespiteReset");
        // Closed on the second monitor, where the user had put it.
        h.store.WriteInt("DespiteReset", "IsRegResetedFromView", 0);
        h.store.WriteInt("DespiteReset", "ClosedScreen", 1);
        // Well inside the second monitor: from y = 40 a height of 600 ends at 640, above the lower
        // edge of 720. Only the least size or the window's frame could push it out.
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "X", a.left + 20);
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "Y", a.top + 40);
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "CX", 900);
        h.store.WriteInt("AllViewState\\Configs\\WindowPos", "CY", 600);
        for (const char* start : {"stored start", "after Reset Views"})
        {
            SCOPED_TRACE(start);
            CMainFrame* frame = StartAndRegister();
            ASSERT_NE(frame, nullptr);
            frame->RestoreWindowAndBars();
            Flush();
            Advance(1000);
            Flush();
            QWidget* window = frame->CFrameWnd::Host();
            ASSERT_GT(frame->GetFrameMargins().top, 0) << "the test needs a window frame";
            EXPECT_TRUE(area.contains(window->frameGeometry())) << text(window->frameGeometry());
            // Reset Views closes the program where it is; the next start comes up on that monitor.
            frame->ResetRegistrySection("AllViewState", 1);
            h.Stop();
            Flush();
            // The close must store the monitor again. The second pass depends on it to come up on
            // the same monitor after the reset.
            EXPECT_EQ(h.store.GetInt("DespiteReset", "ClosedScreen", -1), 1);
        }
    }
}

// The queue is not flushed after the start, so the registrations are outstanding and the frame
// still keeps its moves on the monitors.
TEST_F(FrameCloseTest, UntilTheStartUpCompletesAMoveStaysOnTheMonitors)
{
    h.screens.Set({{CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true},
                   {CRect(1920, 0, 3840, 1080), CRect(1920, 0, 3840, 1040), false}});
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    // Goes from 0 to 1 when the start-up completes, so it tells on which side of that point the
    // test is.
    ASSERT_EQ(frame->m_wndViewBarDiagram.m_bMouseDocking, 0);
    // The limit is the rectangle around both monitors, 3840 by 1080, panels included. For a window
    // of 1000 by 1000 the largest x is 3840 - 1000 = 2840 and the largest y is 1080 - 1000 = 80.
    struct Case
    {
        CPoint to;
        CPoint expected;
    } cases[] = {
        {{-100, 50}, {0, 50}},     // off the left monitor's left edge
        {{3000, 200}, {2840, 80}}, // beyond the right monitor's right and bottom edge
        {{1500, 100}, {1500, 80}}, // across both: the combined rectangle holds it
        {{200, 100}, {200, 80}},
    };
    for (const Case& c : cases)
    {
        WINDOWPOS pos;
        pos.x = c.to.x, pos.y = c.to.y, pos.cx = 1000, pos.cy = 1000;
        // SWP_NOSIZE marks the message as a pure move, the only kind that is corrected.
        pos.flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
        frame->SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        EXPECT_EQ(CPoint(pos.x, pos.y), c.expected) << c.to.x << "," << c.to.y;
    }
    // A resize is left alone.
    WINDOWPOS sized;
    // Without SWP_NOSIZE the message is a resize, and x = -100 must stay although the same value
    // was corrected for a move.
    sized.x = -100, sized.cx = 1000, sized.cy = 500, sized.flags = SWP_NOZORDER;
    frame->SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&sized));
    EXPECT_EQ(sized.x, -100);

    Flush(); // the registrations complete the start-up
    ASSERT_EQ(frame->m_wndViewBarDiagram.m_bMouseDocking, 1);
    WINDOWPOS pos;
    pos.x = -100, pos.cx = 1000, pos.cy = 1000, pos.flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    frame->SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The move that was corrected to 0 before now passes unchanged: after the start-up the user
    // may push the window off the screen.
    EXPECT_EQ(pos.x, -100);
}

TEST_F(FrameCloseTest, TheDiagramBarFloatsAtTheOutputSizeAndGoesBack)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    CViewBarDiagram& bar = frame->m_wndViewBarDiagram;
    // Docked at the bottom and hidden: the end of an output has to bring back both the place and
    // the invisibility.
    ASSERT_EQ(bar.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    ASSERT_FALSE(bar.IsWindowVisible());

    // Choices 1 and 2 give a rectangle, and the bar floats at its size. Choice 3 gives an empty
    // rectangle, and the bar is only shown where it is docked.
    struct Case
    {
        int choice;
        CRect rect;
        bool floats;
    } cases[] = {
        {1, CRect(0, 0, 1872, 992), true},
        {2, CRect(0, 0, 780, 789), true},
        {3, CRect(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.choice);
        int choice = c.choice;
        // Starts with other numbers, so that the empty rectangle of choice 3 has to be written and
        // cannot be a leftover.
        CRect out(1, 2, 3, 4);
        EXPECT_EQ(frame->PrepareDiagramBarForOutput(&out, &choice), &out);
        EXPECT_EQ(out, c.rect);
        EXPECT_TRUE(bar.IsWindowVisible()) << "shown for the output";
        EXPECT_EQ(bar.IsFloating(), c.floats);
        if (c.floats)
        {
            EXPECT_EQ(bar.GetFloatSize(), CSize(c.rect.Width(), c.rect.Height()));
        }
        frame->RestoreDiagramBarAfterOutput();
        EXPECT_EQ(bar.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
        EXPECT_FALSE(bar.IsWindowVisible()) << "hidden again";
    }

    // A print during the picture's storage: the inner end leaves the bar in its output layout,
    // the outer one puts it back.
    int outer = 3, inner = 4;
    CRect r;
    frame->PrepareDiagramBarForOutput(&r, &outer);
    frame->PrepareDiagramBarForOutput(&r, &inner);
    EXPECT_TRUE(bar.IsFloating());
    frame->RestoreDiagramBarAfterOutput();
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_TRUE(bar.IsWindowVisible());
    frame->RestoreDiagramBarAfterOutput();
    EXPECT_EQ(bar.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_FALSE(bar.IsWindowVisible());
    // A restore without an output changes nothing.
    frame->RestoreDiagramBarAfterOutput();
    EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(FrameCloseTest, ThePrintoutPlacesLogoDiagramAndTextsByThePrintersResolution)
{
    PrintLog log;
    // Set before the frame starts, so the printing code gets the recording page in place of its
    // usual one. The log is held by reference and can be emptied between the cases.
    h.services.makePrintPage = [&log](const CRect& rect, CDC* dc, int)
    { return std::make_unique<CRecordingPage>(rect, dc, log); };
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->DocumentationPage(), nullptr);
    frame->DocumentationPage()->Headline = "ABCDEFGH\r\nIJKLMNOP";
    frame->DocumentationPage()->Comment = "Pruefstand 3";

    // Cancel prints nothing.
    frame->PrintDiagramPage();
    EXPECT_EQ(h.prompt.m_printRequests.size(), 1u);
    EXPECT_TRUE(log.texts.empty());

    struct Case
    {
        // The places scale with the resolution. At 300 the diagram has half of each number at 600,
        // and the logo's halves are cut to whole pixels: 345 gives 172 and 1005 gives 502. The
        // device named "my pdf printer" has a logo rectangle of its own, 500 wide instead of 510.
        int q;
        const char* device;
        CRect logo;    // top, left, bottom, right
        CRect diagram; // top, left, bottom, right
    } cases[] = {
        {600, "Office printer", CRect(345, 495, 855, 1005), CRect(1100, 750, 6100, 4100)},
        {600, "my pdf printer", CRect(350, 590, 850, 1090), CRect(1100, 750, 6100, 4100)},
        {300, "Office printer", CRect(172, 247, 427, 502), CRect(550, 375, 3050, 2050)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.device + std::to_string(c.q));
        // Emptied by assignment, because the recording pages write into this very object.
        log = PrintLog();
        // Written anew for each case, since printing turns the picture in its file: 40 by 20 here,
        // higher than wide afterwards.
        ASSERT_TRUE(CBmpFile::Write(frame->m_strTempDiagramBmp, CBmpImage(40, 20, 0xFF3060A0u)));
        auto printer = std::make_shared<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(dir.Path() + "/printout.pdf"));
        printer->setResolution(c.q);
        h.prompt.QueuePrinter(printer, c.device);
        frame->PrintDiagramPage();

        EXPECT_EQ(frame->m_iPrintQuality, c.q);
        EXPECT_EQ(frame->m_strPrinterName, c.device);
        EXPECT_EQ(printer->docName(), "Messen");
        ASSERT_EQ(log.texts.size(), 4u);
        // The two lines of the headline are joined without the line break and cut after 13
        // characters: "ABCDEFGH" and the first five of "IJKLMNOP".
        EXPECT_EQ(log.texts[0], "ABCDEFGHIJKLM");
        EXPECT_EQ(log.texts[1], "Pruefstand 3");
        EXPECT_EQ(log.lines, 8);
        ASSERT_EQ(log.bitmaps.size(), 2u);
        EXPECT_EQ(log.bitmaps[0], c.logo);
        EXPECT_EQ(log.bitmapFiles[0], frame->m_strTempLogoBmp.str());
        EXPECT_EQ(log.bitmaps[1], c.diagram);
        // The diagram was turned for the page and written back.
        CBmpImage turned;
        // Read back from the file, as only that shows the turned picture was stored and not just
        // drawn.
        ASSERT_TRUE(CBmpFile::Read(frame->m_strTempDiagramBmp, turned));
        EXPECT_LT(turned.width, turned.height);
        EXPECT_TRUE(CEnvironment::FileExists(frame->m_strTempLogoBmp));
        EXPECT_GT(std::filesystem::file_size(dir.Path() + "/printout.pdf"), 0u);
    }
}

// The shortcut only prepares the bar and returns; the printing comes a little later by the clock.
// The bar has to float in between and go back afterwards.
TEST_F(FrameCloseTest, CtrlPPrintsThroughTheDiagramAndPutsTheBarBack)
{
    PrintLog log;
    h.services.makePrintPage = [&log](const CRect& rect, CDC* dc, int)
    { return std::make_unique<CRecordingPage>(rect, dc, log); };
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    auto printer = std::make_shared<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(dir.Path() + "/printout.pdf"));
    printer->setResolution(600);
    h.prompt.QueuePrinter(printer, "Office printer");

    MSG msg;
    msg.hwnd = frame->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = 'P';
    msg.modifiers = Qt::ControlModifier;
    // TRUE means the key is used up and does not reach the control that has the focus.
    EXPECT_TRUE(frame->PreTranslateMessage(&msg));
    // Laid out at the print size, a wide rectangle on the work area, until the diagram prints.
    EXPECT_TRUE(frame->m_wndViewBarDiagram.IsFloating());
    EXPECT_EQ(frame->m_rectPrint.left, 0);
    EXPECT_GT(frame->m_rectPrint.Width(), frame->m_rectPrint.Height());
    EXPECT_TRUE(log.texts.empty());
    // A few milliseconds are enough for the delayed print. The same 4 texts and 2 bitmaps as in a
    // direct print show that it ran once.
    Advance(5);
    Flush();
    EXPECT_EQ(log.texts.size(), 4u);
    EXPECT_EQ(log.bitmaps.size(), 2u);
    EXPECT_EQ(frame->m_wndViewBarDiagram.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_FALSE(frame->m_wndViewBarDiagram.IsWindowVisible());
}

TEST_F(FrameCloseTest, AMouseMoveResetsTheStatusTextAtMostOnceASecondAndTheWaitCursorStays)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    frame->m_pTreeCtrlStruct->CheckState[7] = 1;
    frame->SetStatusText(5271);
    // A passing text over the resting one, "Sensor disconnected", to which a reset goes back.
    frame->SetStatusTextStr("Save Measvalue");
    MSG move;
    move.message = WM_MOUSEMOVE;
    move.hwnd = frame->m_wndTree.GetSafeHwnd();
    // FALSE lets the message go on to its window: the frame only watches mouse moves.
    EXPECT_FALSE(frame->PreTranslateMessage(&move));
    EXPECT_EQ(frame->m_strStatusText, "Save Measvalue") << "the tree keeps its prompt";
    move.hwnd = frame->GetSafeHwnd();
    EXPECT_FALSE(frame->PreTranslateMessage(&move));
    EXPECT_EQ(frame->m_strStatusText, "Sensor disconnected");
    // Set again right after a reset. The next move comes within the same second and has to leave
    // it alone.
    frame->SetStatusTextStr("Save Measvalue");
    EXPECT_FALSE(frame->PreTranslateMessage(&move));
    EXPECT_EQ(frame->m_strStatusText, "Save Measvalue") << "not again within the second";
    // After a second the rearm timer allows a reset again, and the same move has its effect.
    Advance(1000);
    Flush();
    EXPECT_FALSE(frame->PreTranslateMessage(&move));
    EXPECT_EQ(frame->m_strStatusText, "Sensor disconnected");

    frame->BeginBusyCursor();
    QApplication::restoreOverrideCursor(); // taken away behind the frame's back
    // A busy frame answers TRUE, which keeps the default cursor away, and puts back the wait
    // cursor that was taken from it.
    EXPECT_TRUE(frame->OnSetCursor(frame, 0, WM_MOUSEMOVE));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    frame->EndBusyCursor();
    // No override is left, so the cursor was put back once: a second one on Qt's stack would still
    // be there after a single end.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(frame->OnSetCursor(frame, 0, WM_MOUSEMOVE));
}

TEST_F(FrameCloseTest, ResetViewsRestartsOnlyOnOkAndOnlyWhenTheRestartStarted)
{
    const std::string script = dir.Path() + "/restart.sh";
    const std::string marker = dir.Path() + "/restarted";
    // Stands in for the program: it writes its arguments to the marker, which shows both that it
    // was started and how.
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << marker << "\n";
    chmod(script.c_str(), 0755);
    CRestartHandshake restart(CString((dir.Path() + "/restart.lock").c_str()), CString(script.c_str()));
    // A value in the section that the reset deletes. It reads 7 while the views are kept and falls
    // back to the default 0 once they are gone.
    h.store.WriteInt("AllViewState\\Configs", "Probe", 7);

    struct Case
    {
        const char* name;
        int answer;
        bool restartGiven;
        bool restarts;
        int flow = ZM_STOP_MEASURE;
        // How often the user is asked. While the sensor is initialised or restarted the command
        // ends before its question, so the count is 0.
        size_t questions = 1;
    } cases[] = {
        {"cancelled", IDCANCEL, true, false},
        {"restart fails", IDOK, false, false},
        // A frame that initialises the sensor refuses the close: nothing may start or go.
        {"initialising", IDOK, true, false, ZM_START_INIT, 0},
        {"restarting the sensor", IDOK, true, false, ZM_RESTART_SENSOR, 0},
        {"restarted", IDOK, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        h.Stop();
        // Without a restart object nothing can be started. The user's OK must then neither delete
        // the settings nor close the frame.
        h.services.pRestart = c.restartGiven ? &restart : nullptr;
        CMainFrame* frame = StartAndRegister();
        ASSERT_NE(frame, nullptr);
        h.prompt.Clear();
        h.prompt.QueueAnswer(c.answer);
        // Only the last case may create the marker, so in the others it has to be as absent
        // afterwards as it was before.
        const bool markerBefore = std::filesystem::exists(marker);
        frame->ZM_SetFlow(c.flow);
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_RESET, 0));
        ASSERT_EQ(h.prompt.Records().size(), c.questions);
        if (c.questions > 0)
        {
            EXPECT_EQ(h.prompt.Records()[0].type, UINT(MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2));
            EXPECT_NE(h.prompt.Records()[0].text.Find("set back all windows"), -1);
        }
        Flush();
        EXPECT_EQ(FrameOpen(), !c.restarts);
        EXPECT_EQ(h.store.GetInt("AllViewState\\Configs", "Probe", 0), c.restarts ? 0 : 7);
        if (!c.restarts)
        {
            EXPECT_FALSE(restart.IsHoldingLock()) << "a new instance was started";
            // The script would run in a process of its own, so a start by mistake gets up to 200
            // ms to show itself before the check.
            for (int i = 0; i < 20 && !markerBefore; ++i)
                QTest::qWait(10);
            EXPECT_EQ(std::filesystem::exists(marker), markerBefore) << "a new instance was started";
        }
        // In an initialising flow the frame refuses to close, so the flow is set back before
        // h.Stop() ends it.
        if (FrameOpen())
            frame->ZM_SetFlow(ZM_STOP_MEASURE);
    }
    // Waits up to 2 s for content and not just for the file, because the shell creates the file
    // before echo writes to it.
    for (int i = 0; i < 200 && ReadClosedFile(marker).empty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(ReadClosedFile(marker), "--Restart\n");
}

// A start by Reset Views waits for the old instance before anything reads the settings: what the
// old one saves at its end is what the new one finds.
TEST(RestartedStart, ReadsTheSettingsOnlyOnceTheOldInstanceHasEnded)
{
    GuiFixture::App();
    CTempDir dir;
    const std::string runtime = dir.File("run");
    std::filesystem::create_directories(runtime);
    // The directory for XDG_RUNTIME_DIR has to belong to the user alone, which is mode 0700.
    chmod(runtime.c_str(), 0700);
    // The two variables lead the lock and the settings into the temporary folder. They are set
    // before the lock path is asked for and before the program's services are made.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    const CString path((dir.File("config") + "/Varnholt/TORMEDA.conf").c_str());
    // The value a start would find if it read too early; the old instance replaces it with 0 at
    // its end.
    ASSERT_TRUE(CSettingsStore(path).WriteInt("Language", "Language", 1000));

    // The old instance holds the restart lock until its final save is done.
    CRestartHandshake old(CRestartHandshake::DefaultLockPath(CSystemFacts::Instance()), "/bin/true");
    // Takes the lock in the role of the old instance. The program it starts, /bin/true, ends at
    // once, as the new instance is played by this test itself.
    ASSERT_TRUE(old.RestartApplication());
    std::thread end(
        [&]
        {
            // Long enough for the services below to be under construction by then. A start that
            // did not wait would read 1000.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Saved first, released second: in the other order the new instance could read before
            // the value is there.
            CSettingsStore(path).WriteInt("Language", "Language", 0);
            old.ReleaseRestartMutex();
        });
    CRecordingPromptService prompt;
    {
        // With --Restart the constructor has to wait for the lock, so it returns only after the
        // thread has released it.
        CProgramServices services(&prompt, {"tormeda", "--Restart"});
        end.join();
        EXPECT_EQ(services.Store().GetInt("Language", "Language", -1), 0);
    }
    // Other tests in this process must not look for their folders in the temporary one, which goes
    // away with this test.
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FrameCloseTest, CtrlEPostsTheApplicationsExit)
{
    CMainFrame* frame = StartAndRegister();
    ASSERT_NE(frame, nullptr);
    MSG msg;
    msg.hwnd = frame->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = 'E';
    msg.modifiers = Qt::ControlModifier;
    // The key is used up here, while the exit waits in the queue, so the frame is not destroyed in
    // the middle of its own key handling.
    EXPECT_TRUE(frame->PreTranslateMessage(&msg));
    EXPECT_TRUE(FrameOpen()) << "posted, not sent";
    Flush();
    EXPECT_FALSE(FrameOpen());
}
