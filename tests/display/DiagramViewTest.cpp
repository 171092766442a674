// The diagram view against a recording frame installed as the application's main window: the
// refresh period and the visible x range, decimation, rounding and the point limit, the labels and
// texts, the automatic storage with its failures, a full point store and the layout in the bar.
#include "GuiFixture.h"
#include "TempDir.h"

#include "display/CAFormDiagram.h"
#include "display/chart/CXGraph.h"
#include "display/chart/CXGraphAxis.h"
#include "display/chart/CXGraphDataSerie.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CFrameWnd.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Gives the settings object the host its constructor needs. The level setters drop their values
// and the snapshot is empty, so these tests depend on what is written into the settings struct and
// on nothing that comes back from a device.
class CSettingsHostStub : public IMeasureSettingsHost
{
public:
    DWORD GetPulsesPerRevolution() const override { return 1024; }
    void SetStartLevel(double) override {}
    void SetStopLevel(double) override {}
    MeasuredValueSnapshot GetMeasuredValueSnapshot() const override { return {}; }
    bool IsStoredVersionCurrent() const override { return true; }
    IPromptService& Prompt() override { return prompt; }
    CRecordingPromptService prompt;
};

// The frame's side: the flags and paths it is given, the calls it receives in order, the
// messages it is asked to show, and the decimation the frame does (a moving average over the rate
// reduction, drawn on every N-th value; the count moves only after the first sample).
class CRecordingDiagramFrame : public CFrameWnd, public IDiagramViewHost
{
public:
    CRecordingDiagramFrame() : settings(settingsHost)
    {
        // The defaults go in first because the tests then change single fields through Settings()
        // and leave the rest as it is. The averaging below reads its rate reduction from the same
        // struct.
        settings.SetDefaultMeasureAdjustStruct();
        docu.DMTargetDirectory = "unused";
    }

    int GetLanguageOffset() override { return language; }
    bool IsTriggerWaiting() override { return triggerWaiting; }
    bool IsDiagramShown() override { return diagramShown; }
    bool IsSampleListMarked() override { return marked; }
    bool IsSensorLost() override { return sensorLost; }
    bool IsClosePending() override { return closePending; }
    bool IsStartPending() override { return false; }
    std::uint64_t DiagramMemoryLimit() override { return memoryLimit; }
    CString GetSaveAsBitmapPath() override { return saveAsPath; }
    CString GetPrintBitmapPath() override { return printPath; }
    HWND GetDiagramBarHandle() override { return bar; }

    // Returns true when a value is due for drawing and puts it in out; on false, out is left
    // untouched. The slot indexes the four windows and counts without a check, so it must lie
    // between 0 and 3.
    bool AverageDiagramValue(int slot, double value, double* out) override
    {
        const int n = static_cast<int>(settings.m_psMeasureAdjust->iRateReduction);
        // A reduction of 0 or 1 passes the sample straight through and leaves window and count
        // alone, so switching the reduction on later starts from whatever state they held before.
        if (n <= 1)
        {
            *out = value;
            return true;
        }
        std::deque<double>& window = windows[slot];
        window.push_back(value);
        // The window slides and is not emptied after an output. With a reduction of 4, the fifth
        // sample pushes out the first, and the average covers samples 2 to 5.
        if (static_cast<int>(window.size()) > n)
            window.pop_front();
        // The count is compared before it moves. With a reduction of 4 it stands at 1 after the
        // first, unmarked sample, reaches 4 with the fourth, and the fifth sample finds it full
        // and yields the average.
        if (counts[slot] >= n)
        {
            double sum = 0.0;
            for (double v : window)
                sum += v;
            *out = sum / static_cast<double>(window.size());
            // Back to 1 and not to 0, because the sample just drawn counts as the first of the
            // next group. From 0 the distance between outputs would be five samples instead of
            // four.
            counts[slot] = 1;
            return true;
        }
        // The first sample arrives while the list is still unmarked, so it enters the window
        // without moving the count. Feed sets the marker after handing a sample over, which is
        // what makes this work.
        if (marked)
            ++counts[slot];
        return false;
    }
    void UpdateMeasuredValues(int event) override
    {
        calls.push_back("UpdateMeasuredValues" + std::to_string(event));
    }
    void SetStatusText(UINT id) override { calls.push_back("Status" + std::to_string(id)); }
    void EndBusyCursor() override { calls.push_back("EndBusyCursor"); }
    CRect* PrepareDiagramBarForOutput(CRect* out, int* sizeChoice) override
    {
        // The entry records whether a size choice was passed, so a caller that asks for one shows
        // up in the compared call lists. The rectangle goes back as it came.
        calls.push_back(sizeChoice ? "PrepareBar(choice)" : "PrepareBar");
        return out;
    }
    void RestoreDiagramBarAfterOutput() override { calls.push_back("RestoreBar"); }
    void PrintDiagramPage() override { calls.push_back("Print"); }
    void PostCloseAfterStorage() override { calls.push_back("PostClose"); }
    void ShowDiagramMessage(const CString& text) override
    {
        // The bare word in the call list fixes when the message came relative to the other calls;
        // its text is kept apart in messages, so call lists can be compared without spelling it
        // out.
        calls.push_back("Message");
        messages.push_back(text);
    }
    CMeasureAdjustSettings* DiagramMeasureSettings() override { return &settings; }
    CDocumentationSettings* DiagramDocumentation() override { return &docu; }
    CString BuildDiagramFileName() override
    {
        // The name is given without an extension; the view adds .bmp, as the storage tests see
        // when they open the file.
        calls.push_back("BuildName");
        return diagramName;
    }
    void FocusMeasureStart() override { calls.push_back("FocusStart"); }
    void PressMeasureStop() override { calls.push_back("Stop"); }
    void OnMeasureStopped() override { calls.push_back("OnMeasureStopped"); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_REGISTER_DIAGRAM)
            registrations.push_back({wParam, lParam});
        // The message is noted and still handed on, so the frame treats the registration as it
        // would without the recording.
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    // Counts exact matches, number included: "Status5270" is found, "Status" alone is not.
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }

    // Must stay declared before settings: members are constructed in this order, and settings
    // takes a reference to this host in the constructor's initialiser list.
    CSettingsHostStub settingsHost;
    CMeasureAdjustSettings settings;
    CDocumentationSettings docu;
    int language = 1000;
    bool triggerWaiting = false;
    bool diagramShown = true;
    bool marked = false;
    bool sensorLost = false;
    std::uint64_t memoryLimit = 0;
    bool closePending = false;
    CString saveAsPath;
    CString printPath;
    CString diagramName;
    HWND bar = nullptr;
    // The windows and counts belong to the frame and outlive a view. A test that runs several
    // measurements with a rate reduction has to clear the windows and set the counts back to 1
    // itself.
    std::deque<double> windows[4];
    int counts[4] = {1, 1, 1, 1};
    std::vector<std::string> calls;
    std::vector<CString> messages;
    std::vector<std::pair<WPARAM, LPARAM>> registrations;
};

// Holds the application, the recording frame, a bar window and the view under test. Tests set the
// axes and the rate, call MakeView and PrepareForMeasurement, feed samples and then compare the
// chart or the frame's call list. The frame stays the same for a whole test while the view may be
// made several times, so loops must reset frame state such as marked and calls.
class DiagramViewTest : public GuiFixture
{
protected:
    DiagramViewTest() : app("TORMEDA")
    {
        frame.LoadFrame(0);
        app.m_pMainWnd = &frame;
        frame.MainWindow()->resize(900, 400);
        // A hidden window takes its size only when shown: the chart must have its size to be
        // written.
        frame.MainWindow()->show();
    }
    ~DiagramViewTest() override
    {
        // The window is destroyed before its object, and both go while the frame is still the
        // application's main window, so calls the view makes on its way out reach a live frame.
        // Some tests have already destroyed the window by the time they come here.
        if (view)
            view->DestroyWindow();
        view.reset();
        app.m_pMainWnd = nullptr;
        Flush();
    }

    // A reference into the frame's own settings, the same struct that DiagramMeasureSettings hands
    // to the view, so a change needs no further step to be visible there.
    MeasureAdjustStruct& Settings() { return *frame.settings.m_psMeasureAdjust; }

    // The axes X, Y1, Y2, Y3 by channel; -1 is an axis that is not shown.
    void SetAxes(int x, int y1, int y2, int y3)
    {
        const int channels[4] = {x, y1, y2, y3};
        for (int a = 0; a < 4; ++a)
        {
            // Channel 0 counts as shown: it is an axis that is on but has no source. A hidden
            // axis, -1, is stored with source 0, because the source is unsigned and -1 would turn
            // into a huge channel number.
            Settings().sAxes[a].bShown = channels[a] >= 0 ? 1 : 0;
            Settings().sAxes[a].iSource = static_cast<DWORD>(channels[a] >= 0 ? channels[a] : 0);
        }
    }
    void SetRate(double period, int rateReduction)
    {
        // The two multiply to the spacing of the drawn points: a period of 0.01 s with a reduction
        // of 5 draws one point every 0.05 s.
        Settings().dSamplePeriod = period;
        Settings().iRateReduction = static_cast<DWORD>(rateReduction);
    }

    void MakeView()
    {
        // May be called again within one test. Assigning the new view deletes the old one, so
        // loops call DestroyWindow on the old view first.
        view = std::make_unique<CAFormDiagram>();
        ASSERT_TRUE(
            view->Create("CAFormView", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 300), &frame, 59648));
        // Called by hand here; the chart window has to exist afterwards, since everything below
        // works on it.
        view->OnInitialUpdate();
        ASSERT_NE(view->m_pGraphicDisplay, nullptr);
        // The bar lays the view out, as the frame's diagram bar does.
        if (!barWnd.IsCreated())
        {
            // Made once and kept for later calls in the same test, while the view is replaced.
            ASSERT_TRUE(barWnd.Create("Bar", "", WS_CHILD, CRect(0, 0, 10, 10), &frame, 7));
        }
        // Has to be set before ResizeToBar: the view lays itself out only for the bar whose handle
        // the frame reports.
        frame.bar = barWnd.GetSafeHwnd();
        view->ResizeToBar(frame.bar, CRect(0, 0, 800, 300));
        Flush();
        // The axis rounds an autoscaled range to its ticks at each paint; the tests read the
        // ranges the view sets.
        XAxis().SetAutoScale(false);
    }

    // One sample as the frame hands it: the list's marker is set once the first is in.
    double Feed(double v1, double v2, double v3, int kind = MEASURAND_SPEED)
    {
        // Starts at -1, a time no sample has, so a view that leaves the time unset is noticed by a
        // test that compares it. A kind of 0 stands for the final sample, which the view treats
        // differently from the measured ones.
        double time = -1.0;
        view->AddMeasuredSample(v1, v2, v3, &time, kind);
        frame.marked = true;
        return time;
    }

    // Turns the GUI loop until the picture painted apart is written and its end has run.
    void WaitForPicture()
    {
        // Each pass sleeps at least a millisecond, so the wait gives up after a hundred seconds or
        // somewhat more. A write that hangs then fails the check below instead of blocking the
        // whole run.
        for (int i = 0; i < 100000 && view->IsPictureBeingWritten(); ++i)
        {
            Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(view->IsPictureBeingWritten());
    }

    CGraphicDisplayWnd& Wnd() { return *view->m_pGraphicDisplay; }
    CXGraphAxis& XAxis() { return *Wnd().GetChart()->GetXAxis(0); }
    std::pair<double, double> XRange()
    {
        // The third value, the step, is read because GetRange delivers it, and then dropped. The
        // range is the one the view set, as MakeView switched autoscaling of this axis off.
        double a = 0, b = 0, s = 0;
        XAxis().GetRange(&a, &b, &s);
        return {a, b};
    }

    CWinApp app;
    CRecordingDiagramFrame frame;
    CWnd barWnd;
    std::unique_ptr<CAFormDiagram> view;
};

std::vector<std::string> Calls(std::initializer_list<const char*> list)
{
    // Turned into strings so that EXPECT_EQ compares the text and not the pointers. The comparison
    // covers order and length as well, so an extra or repeated call fails it.
    return std::vector<std::string>(list.begin(), list.end());
}
} // namespace

TEST_F(DiagramViewTest, RegistersOnceAndStartsWithTenZeroPointsOnThreeCurves)
{
    MakeView();
    ASSERT_EQ(frame.registrations.size(), 1u);
    // The cast to CWnd goes first because the registration carries a CWnd pointer, and a base
    // class pointer may have a different address from the pointer to the derived object.
    EXPECT_EQ(frame.registrations[0].first, reinterpret_cast<WPARAM>(static_cast<CWnd*>(view.get())));
    EXPECT_EQ(frame.registrations[0].second, 222);
    // A second initial update must not register the view again, or the frame would be told of the
    // same view twice.
    view->OnInitialUpdate();
    Flush();
    EXPECT_EQ(frame.registrations.size(), 1u);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(Wnd().GetPointCount(c), 10) << c;
        EXPECT_TRUE(Wnd().GetCurve(c)->GetVisible()) << c;
    }
    EXPECT_EQ(Wnd().GetPointCount(3), 0);
}

TEST_F(DiagramViewTest, RefreshPeriodFollowsTheSamplingPeriod)
{
    struct Case
    {
        double period;
        UINT first;
        UINT later;
    };
    // The first column fits two thirds of the sampling period in milliseconds, cut to a whole
    // number and not below 450: 1.0 s gives 666, 1.2 s gives 800, and 0.5 s would give 333 and is
    // raised to 450. For the very fast 0.0002 s the first refresh still comes after 450 ms, and
    // the later ones are 5000 ms apart.
    const Case cases[] = {{0.5, 450, 450},      {1.0, 666, 666},  {1.2, 800, 800},
                          {60.0, 40000, 40000}, {0.02, 450, 450}, {0.0002, 450, 5000}};
    MakeView();
    for (const Case& c : cases)
    {
        SetRate(c.period, 1);
        view->PrepareForMeasurement(1);
        EXPECT_EQ(view->m_uRefreshPeriod, c.first) << c.period;
        // The longer period for fast rates is set by the refresh itself, which is why the value is
        // read again after it.
        view->RefreshDiagram(0);
        EXPECT_EQ(view->m_uRefreshPeriod, c.later) << c.period;
        // The static function gives the period before the first refresh, so it is compared with
        // the first column and not with the later one.
        EXPECT_EQ(CAFormDiagram::RefreshPeriodOf(c.period), c.first) << c.period;
    }
}

TEST_F(DiagramViewTest, TimeAxisShowsTheWholeRunFirstThenAWindowForFastRates)
{
    struct Case
    {
        int rateReduction;
        double newest;
        BOOL finalCall;
        double from;
        bool autoScale; // the y axes are fitted again
    };
    // The effective period decides, not the sampling period alone: rows one and two differ just in
    // the reduction, 0.01 s against 0.05 s. In the first row the window starts at 6.0 - 5.0 = 1.0.
    const Case cases[] = {
        {1, 6.0, 0, 1.0, false}, // a five-second window following the newest point
        {5, 6.0, 0, 0.0, false}, // an effective 0.05 s: the whole run
        {1, 3.0, 0, 0.0, true},  // below five seconds: the whole run, fitted
        {1, 6.0, 1, 0.0, true},  // the final call: the whole run, fitted
    };
    for (const Case& c : cases)
    {
        // Makes a number that tells the rows apart in a failure: 160, 560, 130 and 161.
        SCOPED_TRACE(c.rateReduction * 100 + c.newest * 10 + c.finalCall);
        MakeView();
        SetAxes(1, 2, 4, -1);
        SetRate(0.01, c.rateReduction);
        // The frame has been through the previous row's run. Without this reset its averaging
        // would start in the middle of a group, and the first sample would be taken for a later
        // one.
        frame.marked = false;
        for (auto& w : frame.windows)
            w.clear();
        std::fill(std::begin(frame.counts), std::end(frame.counts), 1);
        view->PrepareForMeasurement(1);
        // One more than the quotient, because the first sample lies at time 0: 6.0 s at 0.01 s
        // takes 601 samples, the last at 600 * 0.01. With a reduction of 5 this is also a sample
        // on which an average falls due.
        const int samples = static_cast<int>(std::lround(c.newest / 0.01)) + 1;
        for (int i = 0; i < samples; ++i)
            Feed(10.0 + i % 7, 100.0 + i, 0.0);
        // Everything below is about a run that has begun, so the row ends here if the view does
        // not think so.
        ASSERT_TRUE(view->m_bWarmUpDone);
        EXPECT_NEAR(view->m_dXMax, c.newest, 1e-9);
        // Autoscaling is switched off beforehand, so finding it on afterwards can only be the work
        // of the refresh.
        for (int a = 0; a < 2; ++a)
            Wnd().SetYAxisAutoScale(a, 0);
        view->RefreshDiagram(c.finalCall);
        const auto [from, to] = XRange();
        EXPECT_NEAR(from, c.from, 1e-6);
        EXPECT_NEAR(to, c.newest, 1e-6);
        EXPECT_EQ(Wnd().GetChart()->GetYAxis(0)->GetAutoScale(), c.autoScale);
        EXPECT_EQ(Wnd().GetChart()->GetYAxis(1)->GetAutoScale(), c.autoScale);
        // Just the row with the moving window puts the chart in interval mode; the others show the
        // run from 0.
        if (c.from == 1.0)
        {
            EXPECT_EQ(Wnd().GetIntervalMode(), 1);
            EXPECT_DOUBLE_EQ(Wnd().GetIntervalWidth(), 5.0);
        }
        view->DestroyWindow();
    }
}

TEST_F(DiagramViewTest, RefreshBeforeTheFirstSampleKeepsTheXRangeAndItsLabels)
{
    MakeView();
    SetAxes(1, 2, -1, -1);
    SetRate(0.01, 1);
    // A range unlike anything a refresh would work out. With no sample in, there is no smallest or
    // largest x to show, so the refreshes must leave 0 to 2 standing.
    Wnd().SetXRange(0.0, 2.0);
    view->PrepareForMeasurement(1);
    view->RefreshDiagram(0);
    EXPECT_EQ(XRange(), std::make_pair(0.0, 2.0));
    EXPECT_STREQ(XAxis().GetDisplayFmt().GetString(), "%5.3f");
    // The same for a measured variable on the x axis and for the final call.
    SetAxes(2, 4, -1, -1);
    view->PrepareForMeasurement(1);
    view->RefreshDiagram(1);
    EXPECT_EQ(XRange(), std::make_pair(0.0, 2.0));
    EXPECT_STREQ(XAxis().GetDisplayFmt().GetString(), "%5.3f");
}

// A run whose x values went past a million switched the x axis to exponent labels; the next
// measurement starts with the x labels it had before, whatever its x channel.
TEST_F(DiagramViewTest, APreparedMeasurementGivesTheXAxisItsLabelsBack)
{
    MakeView();
    SetRate(0.01, 1);
    struct Case
    {
        // The rows take the x axis past a million at either end: -3e7 to 5 shows that a large
        // negative start switches the labels too, although the upper end is small.
        int x;
        double from, to;
    } cases[] = {{1, 0.0, 2e6}, {2, -3e7, 5.0}, {1, 0.0, 1e9}};
    for (const Case& c : cases)
    {
        SetAxes(c.x, 2, -1, -1);
        Wnd().SetXRange(c.from, c.to);
        // Makes sure the labels really switched to exponents; otherwise the check after
        // PrepareForMeasurement would pass without having shown anything.
        ASSERT_STREQ(XAxis().GetDisplayFmt().GetString(), "%5.2e");
        view->PrepareForMeasurement(1);
        EXPECT_STREQ(XAxis().GetDisplayFmt().GetString(), "%5.3f") << c.to;
        // The refresh comes before a first sample and must not bring the old run's range, and with
        // it the exponent labels, back.
        view->RefreshDiagram(0);
        EXPECT_STREQ(XAxis().GetDisplayFmt().GetString(), "%5.3f") << c.to;
    }
}

TEST_F(DiagramViewTest, RateReductionDrawsTheFirstSampleThenEveryFourthAsAnAverage)
{
    MakeView();
    SetAxes(1, 2, -1, -1);
    SetRate(0.01, 4);
    view->PrepareForMeasurement(1);
    for (int i = 1; i <= 10; ++i)
        Feed(i, 0.0, 0.0);
    CXGraphDataSerie* curve = Wnd().GetCurve(0);
    Wnd().showCurve(0, 1, 1, 1);
    ASSERT_EQ(Wnd().GetPointCount(0), 3);
    // The first point is sample 1 as it came, which the view draws although the frame's average is
    // not due yet. Sample 5, at 0.04 s, gives (2+3+4+5)/4 = 3.5 and sample 9, at 0.08 s, gives
    // (6+7+8+9)/4 = 7.5. Sample 10 waits for a group that does not fill.
    const double expected[3][2] = {{0.00, 1.0}, {0.04, 3.5}, {0.08, 7.5}};
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_NEAR(curve->GetX(p), expected[p][0], 1e-9) << p;
        EXPECT_NEAR(curve->GetY(p), expected[p][1], 1e-9) << p;
    }
    // The view counts the points drawn, not the ten samples it was given.
    EXPECT_EQ(view->GetPointCount(), 3);
}

TEST_F(DiagramViewTest, CurvesWithoutAMeasuredVariableAreHiddenUnnamedAndGetNoPoints)
{
    MakeView();
    // Three ways for a y axis to have nothing to draw: it is given the time, it is on without a
    // source, or it is not shown.
    SetAxes(1, 1, 0, -1);
    SetRate(0.01, 1);
    view->PrepareForMeasurement(1);
    for (int i = 0; i < 5; ++i)
        Feed(1.0, 2.0, 3.0);
    Wnd().showCurve(0, 0, 0, 0);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        // The ten zero points of the start must be gone as well, not merely joined by no new ones.
        EXPECT_EQ(Wnd().GetPointCount(c), 0);
        EXPECT_FALSE(Wnd().GetCurve(c)->GetVisible());
        EXPECT_EQ(Wnd().GetCurve(c)->GetLabel(), CString(""));
        EXPECT_EQ(Wnd().GetChart()->GetYAxis(c)->m_strTitle, CString(""));
        // Index 0 of the array belongs to the x axis, so the curves begin at 1.
        EXPECT_FALSE(view->m_bChannelOn[1 + c]);
    }
    EXPECT_EQ(view->GetPointCount(), 0);
}

// Before the first measurement the diagram shows the curves of the kind the settings measure, with
// their axes: torque and angle, or torque, speed and power after a change of kind. A measurement's
// diagram keeps its own.
TEST_F(DiagramViewTest, TheEmptyDiagramShowsOnlyTheCurvesOfTheKind)
{
    // Set before the view is made, because the first check is about what the view shows straight
    // after its start.
    SetAxes(1, 2, 3, -1);
    MakeView();
    const auto expectShown = [&](std::vector<bool> shown, const char* what)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(Wnd().GetCurve(c)->GetVisible(), shown[c]) << what << ", curve " << c;
            EXPECT_EQ(Wnd().GetChart()->GetYAxis(c)->GetVisible(), shown[c]) << what << ", y axis " << c;
        }
    };
    expectShown({true, true, false}, "torque and angle");
    // The settings alone change nothing on the screen; RelabelIfEmpty and, further down,
    // SetChartTexts are the two ways the empty diagram takes them over, and both are tried.
    SetAxes(1, 2, 4, 5);
    view->RelabelIfEmpty();
    expectShown({true, true, true}, "torque, speed and power");
    EXPECT_EQ(Wnd().GetPointCount(2), 10) << "the zero points of the start";
    SetAxes(1, 2, 3, -1);
    view->SetChartTexts();
    expectShown({true, true, false}, "torque and angle again");

    SetRate(0.01, 1);
    view->PrepareForMeasurement(1);
    for (int i = 0; i < 5; ++i)
        Feed(1.0, 2.0, 0.0, MEASURAND_ANGLE);
    view->RefreshDiagram(1);
    // The settings now name another kind while the chart holds points of the finished run. Neither
    // call may bring up the third curve, since that run has no values for it.
    SetAxes(1, 2, 4, 5);
    view->RelabelIfEmpty();
    view->SetChartTexts();
    expectShown({true, true, false}, "the measurement's diagram");
}

// Past five seconds a refresh leaves the y axes the user zoomed or moved as they are, while the time
// axis follows the newest point; Zoom out gives them back to the curves, and so does the end.
TEST_F(DiagramViewTest, AYZoomOrPanPastFiveSecondsStaysThroughTheRefreshesUntilZoomOut)
{
    MakeView();
    SetAxes(1, 2, 4, 5);
    SetRate(0.1, 1);
    view->PrepareForMeasurement(1);
    // Shared by all calls of feed, so each batch carries on where the last one stopped and the
    // amplitudes keep growing.
    int n = 0;
    const auto feed = [&](int samples)
    {
        for (int i = 0; i < samples; ++i, ++n)
            Feed(std::sin(n * 0.7) * (1 + n * 0.05), 80 + n * 0.1, 100 + n);
    };
    // 61 samples at 0.1 s reach 6.0 s, past the five seconds up to which a refresh fits the y axes
    // again.
    feed(61);
    view->RefreshDiagram(0);
    CXGraph& chart = *Wnd().GetChart();
    // An autoscaled axis gets its final range while it is painted, so a redraw has to come before
    // the ranges are read, here and after each later step.
    Wnd().Redraw();
    const auto range = [&](int axis)
    { return std::make_pair(chart.GetYAxis(axis)->m_dMin, chart.GetYAxis(axis)->m_dMax); };
    const auto expectAllPoints = [&](const char* what)
    {
        for (int a = 0; a < 3; ++a)
        {
            // Start values turned round, so the first point replaces both. The axis is then asked
            // only to enclose the points, because autoscaling rounds outwards to the ticks.
            double lo = 1e300, hi = -1e300;
            for (int k = 0; k < Wnd().GetPointCount(a); ++k)
            {
                lo = std::min(lo, Wnd().GetCurve(a)->GetY(k));
                hi = std::max(hi, Wnd().GetCurve(a)->GetY(k));
            }
            EXPECT_LE(chart.GetYAxis(a)->m_dMin, lo) << what << ", y" << a;
            EXPECT_GE(chart.GetYAxis(a)->m_dMax, hi) << what << ", y" << a;
        }
    };
    // Feeds half a second and refreshes, three times over. The values keep growing, so an axis
    // still fitted to its curve would be pulled out of the held range, while the x axis has to go
    // on moving.
    const auto expectHeld = [&](const std::pair<double, double>(&held)[3], const char* what)
    {
        for (int r = 0; r < 3; ++r)
        {
            feed(5);
            view->RefreshDiagram(0);
            Wnd().Redraw();
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(range(a), held[a]) << what << ", y" << a << ", refresh " << r;
            EXPECT_NEAR(XRange().second, view->m_dXMax, 1e-9) << what << ": x follows the newest point";
        }
    };

    const CRect p = chart.GetInnerRect();
    // A rectangle well inside the plot: the second quarter of its width, and in height from a
    // third below the top to a quarter above the bottom. Both directions are cut, so the y axes
    // truly change.
    chart.m_clZoomRect = CRect(p.left + p.Width() / 4, p.top + p.Height() / 3, p.left + p.Width() / 2,
                               p.bottom - p.Height() / 4);
    chart.DoZoom();
    const std::pair<double, double> zoomed[3] = {range(0), range(1), range(2)};
    expectHeld(zoomed, "zoomed");
    chart.ResetZoom();
    Wnd().Redraw();
    expectAllPoints("after Zoom out");
    // Zoom out has to last: the next refresh, with new points, must find the axes still fitted to
    // the curves.
    feed(5);
    view->RefreshDiagram(0);
    Wnd().Redraw();
    expectAllPoints("a refresh after Zoom out");

    // The wheel with Shift moves the y axes up a tenth.
    chart.OnMouseWheel(MK_SHIFT, -120, CPoint());
    Wnd().Redraw();
    const std::pair<double, double> moved[3] = {range(0), range(1), range(2)};
    expectHeld(moved, "moved");
    // The final refresh overrides the move without a Zoom out, since the end shows the whole run.
    view->RefreshDiagram(1);
    Wnd().Redraw();
    expectAllPoints("at the end");
}

TEST_F(DiagramViewTest, PointLimitStopsAddingWhileTheTimeGoesOnForEveryXChannel)
{
    // Time, a measured variable and an x axis without a source: the view finds x differently for
    // each, and the limit must hold for all three.
    for (int xChannel : {1, 2, 0})
    {
        SCOPED_TRACE(xChannel);
        MakeView();
        SetAxes(xChannel, 4, -1, -1);
        SetRate(0.01, 1);
        frame.marked = false;
        view->PrepareForMeasurement(1);
        view->SetPointLimit(1, 5);
        for (int i = 0; i < 10; ++i)
        {
            // The returned time runs on from 0.00 to 0.09 s although points are added only for the
            // first five samples, so the clock must not be derived from the number of points.
            EXPECT_NEAR(Feed(i + 1.0, 2.0 * i, 0.0), 0.01 * i, 1e-9) << i;
        }
        EXPECT_EQ(view->GetPointCount(), 5);
        // Asks the store itself, so that points kept there beyond the view's own count would show.
        EXPECT_EQ(Wnd().GetDataManager().getCount(0), 5);
        // The first argument of the fifth sample is 4 + 1 = 5; samples six to ten leave no trace
        // in the last values.
        EXPECT_TRUE(view->IsPointLimitReached());
        // The last values kept are those of the last sample taken.
        EXPECT_DOUBLE_EQ(view->m_dLastValue[0], 5.0);
        view->DestroyWindow();
    }
}

TEST_F(DiagramViewTest, RoundingSparesZeroAndTheFinalSample)
{
    MakeView();
    SetAxes(2, 4, 5, -1);
    // A different number of decimals for each row, so a value rounded with the wrong row's setting
    // gives a different result.
    Settings().sRows[ROW_TORQUE].iDecimals = 2;
    Settings().sRows[ROW_SPEED_STORE].iDecimals = 1;
    Settings().sRows[ROW_POWER].iDecimals = 0;
    Settings().sRows[ROW_ANGLE_STORE].iDecimals = 3;
    view->PrepareForMeasurement(1);
    // 1.23456 with two decimals becomes 1.23, 7.6 with none becomes 8, and 2.25 with one becomes
    // 2.3: a half goes away from zero, where rounding to even would give 2.2.
    Feed(1.23456, 2.25, 7.6);
    EXPECT_DOUBLE_EQ(view->m_dLastValue[0], 1.23);
    EXPECT_DOUBLE_EQ(view->m_dLastValue[1], 2.3);
    EXPECT_DOUBLE_EQ(view->m_dLastValue[2], 8.0);
    // A zero is passed on as it is, so even its sign survives. The angle kind makes the second
    // value use the three decimals of the angle row instead of the single one for speed, so 1.0005
    // becomes 1.001.
    Feed(-0.0, 1.0005, 0.0, MEASURAND_ANGLE);
    EXPECT_TRUE(std::signbit(view->m_dLastValue[0]));
    EXPECT_DOUBLE_EQ(view->m_dLastValue[1], 1.001);
    EXPECT_DOUBLE_EQ(view->m_dXMax, 1.23);
    // Kind 0 marks the final sample: its values are kept in full, and it does not widen the x
    // range, which stays at 0 to 1.23 although 99.123456 was handed in.
    Feed(99.123456, 5.55555, 1.5, 0);
    EXPECT_DOUBLE_EQ(view->m_dLastValue[0], 99.123456);
    EXPECT_DOUBLE_EQ(view->m_dLastValue[1], 5.55555);
    EXPECT_DOUBLE_EQ(view->m_dXMin, -0.0);
    EXPECT_DOUBLE_EQ(view->m_dXMax, 1.23);
}

TEST_F(DiagramViewTest, AxisLabelsAndCurveColours)
{
    MakeView();
    Settings().sRows[ROW_TORQUE].iUnitIndex = 1; // N·m
    struct Case
    {
        int channel;
        int language;
        BOOL newLine;
        const char* label;
    };
    // Channels that do not exist, above or below the range, fall back to the n.a. text in both
    // languages. The newLine flag replaces the gap before the unit by a line break.
    const Case cases[] = {{1, 1000, 0, "Time [sec]"},     {2, 1000, 1, "Torque\n[N·m]"},
                          {9, 1000, 0, "n.a. [default]"}, {1, 0, 0, "Zeit [sek]"},
                          {0, 1000, 0, "Off  [N.L]"},     {-7, 0, 1, "n.a.\n[default]"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(view->BuildAxisLabel(c.channel, c.language, c.newLine), CString(c.label)) << c.channel;
    }
    // An odd start value shows that decimals stays untouched for a channel without a number
    // format, here the time.
    int decimals = -5;
    EXPECT_EQ(view->GetNumberFormat(1, &decimals), CString("n.a."));
    EXPECT_EQ(decimals, -5);

    SetAxes(1, 2, 4, 5);
    view->PrepareForMeasurement(1);
    // A COLORREF holds red in its lowest byte, so these are blue, red and green, in the order of
    // the curves.
    const COLORREF colours[3] = {0xFF0000, 0x0000FF, 0x008000};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(Wnd().GetCurve(c)->GetColor(), colours[c]) << c;
    }
    EXPECT_EQ(Wnd().GetCurve(0)->GetLabel(), CString("Torque [N·m]"));
    EXPECT_EQ(XAxis().m_strTitle, CString("Time [sec]"));
}

TEST_F(DiagramViewTest, ContextMenuFollowsTheLanguageAndThePropertyPagesStayGerman)
{
    // Set before the view is made, because the menu texts are put in during its start.
    frame.language = 0;
    MakeView();
    EXPECT_EQ(Wnd().GetZoomInMenuText(), CString("Zoom in"));
    EXPECT_EQ(Wnd().GetZoomOutMenuText(), CString("Zoom out"));
    EXPECT_EQ(Wnd().GetPanMenuText(), CString("Verschieben"));
    EXPECT_EQ(Wnd().GetCursorMenuText(), CString("Cursor"));
    EXPECT_EQ(Wnd().GetGridMenuText(), CString("Raster ein/aus"));
    EXPECT_EQ(Wnd().GetLegendMenuText(), CString("Legende anzeigen"));
    // These entries are left without a text on purpose of the check: a text appearing in one of
    // them would fail here.
    for (const CString& empty : {Wnd().GetSelectMenuText(), Wnd().GetFitXMenuText(), Wnd().GetFitYMenuText(),
                                 Wnd().GetCurveOnOffMenuText(), Wnd().GetMeasureMenuText(),
                                 Wnd().GetResetMenuText(), Wnd().GetPropertiesMenuText()})
    {
        EXPECT_TRUE(empty.IsEmpty());
    }
    // Before any measurement the axes are labelled from the settings.
    EXPECT_EQ(XAxis().m_strTitle, CString("Zeit [sek]"));

    frame.language = 1000;
    // A changed language reaches the chart through this call, which renews the menu texts and the
    // axis titles together.
    view->SetChartTexts();
    EXPECT_EQ(Wnd().GetPanMenuText(), CString("Scrolling"));
    EXPECT_EQ(Wnd().GetGridMenuText(), CString("Grid on/off"));
    EXPECT_EQ(Wnd().GetLegendMenuText(), CString("show Legend"));
    EXPECT_EQ(XAxis().m_strTitle, CString("Time [sec]"));
    // The lists are read by position, so the length is asserted before an entry is used. The
    // entries are still German although the language is now the English one.
    ASSERT_EQ(Wnd().GetChartDlgTexts().size(), 14u);
    EXPECT_EQ(Wnd().GetChartDlgTexts()[1].strText, CString("Diagramm"));
    ASSERT_EQ(Wnd().GetAxisDlgTexts().size(), 24u);
    EXPECT_EQ(Wnd().GetAxisDlgTexts()[12].strText, CString("Zeitachse"));
    ASSERT_EQ(Wnd().GetCurveDlgTexts().size(), 17u);
    EXPECT_EQ(Wnd().GetCurveDlgTexts()[1].strText, CString("Meßkurve"));
}

TEST_F(DiagramViewTest, WithoutDiagramStorageThePageIsReadyAtOnce)
{
    for (bool sensorLost : {false, true})
    {
        SCOPED_TRACE(sensorLost);
        MakeView();
        // Making the view may already have called the frame; the list must hold just what the end
        // of the measurement brings.
        frame.calls.clear();
        frame.sensorLost = sensorLost;
        frame.docu.m_psDocumentation->sAutoStorageDM.iSelected = 0;
        view->PrepareForMeasurement(1);
        view->AutoStoreDiagram();
        EXPECT_FALSE(view->m_bGraphMeasureStart);
        // Time and waiting events run before the comparison, so a call that came late or twice
        // would be in the list.
        Advance(5);
        Flush();
        if (sensorLost)
        {
            // With the sensor lost, just the busy cursor ends; the page does not report itself
            // ready and does not put the focus on the start button.
            EXPECT_EQ(frame.calls, Calls({"EndBusyCursor"}));
        }
        else
        {
            EXPECT_EQ(frame.calls,
                      Calls({"UpdateMeasuredValues5", "Status5270", "FocusStart", "EndBusyCursor"}));
        }
        view->DestroyWindow();
    }
}

TEST_F(DiagramViewTest, AutomaticStorageWritesTheBitmapThenEndsTheMeasurementOrCloses)
{
    CTempDir dir;
    for (bool closePending : {false, true})
    {
        SCOPED_TRACE(closePending);
        MakeView();
        frame.calls.clear();
        frame.closePending = closePending;
        frame.docu.m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_AUTO_INDEXED;
        frame.docu.DMTargetDirectory = CString(dir.Path().c_str()) + "/diagrams";
        // The folder does not exist yet, so the storage has to create it before the file can be
        // written. Each round uses its own name, so the second file cannot be mistaken for the
        // first.
        frame.diagramName = frame.docu.DMTargetDirectory + (closePending ? "/second" : "/first");
        view->AutoStoreDiagram();
        // A second call for the same end changes nothing.
        view->AutoStoreDiagram();
        // The bar has been prepared and restored before the file is finished. What belongs to the
        // end waits for the events that WaitForPicture runs, so this list is the same however fast
        // the write is.
        EXPECT_EQ(frame.calls, Calls({"BuildName", "PrepareBar", "RestoreBar"}));
        WaitForPicture();
        std::ifstream bmp((frame.diagramName + ".bmp").GetString(), std::ios::binary);
        ASSERT_TRUE(bmp.good());
        // A bitmap file starts with a 14-byte header: the letters BM, and at byte 10 the offset of
        // the pixels, 14 + 40 = 54 with the usual info header.
        unsigned char header[14] = {};
        bmp.read(reinterpret_cast<char*>(header), sizeof header);
        EXPECT_EQ(header[0], 'B');
        EXPECT_EQ(header[1], 'M');
        EXPECT_EQ(header[10], 54);
        EXPECT_EQ(frame.calls,
                  Calls({"BuildName", "PrepareBar", "RestoreBar", "UpdateMeasuredValues5", "Status5270",
                         "FocusStart", "EndBusyCursor", closePending ? "PostClose" : "OnMeasureStopped"}));
        EXPECT_TRUE(frame.messages.empty());
        view->DestroyWindow();
    }
}

TEST_F(DiagramViewTest, AFailedBitmapWriteIsReportedAndTheEndGoesOn)
{
    CTempDir dir;
    // An ordinary file used as if it were a folder. Opening something below it fails for any user,
    // root included, which a folder without write permission would not guarantee.
    const CString blocker = CString(dir.Path().c_str()) + "/file";
    std::ofstream(blocker.GetString()) << "x";
    MakeView();
    frame.docu.m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME;
    frame.docu.DMTargetDirectory = dir.Path().c_str();
    frame.diagramName = blocker + "/diagram";
    view->AutoStoreDiagram();
    WaitForPicture();
    // The message comes before the page is made ready, and the measurement is ended all the same.
    EXPECT_EQ(frame.calls, Calls({"BuildName", "PrepareBar", "RestoreBar", "Message", "UpdateMeasuredValues5",
                                  "Status5270", "FocusStart", "EndBusyCursor", "OnMeasureStopped"}));
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0], "The diagram could not be stored in the file '" + blocker +
                                     "/diagram.bmp': A part of the path is not a folder");

    // A write that stops midway (the file-size limit) is told the same way.
    frame.calls.clear();
    frame.messages.clear();
    frame.diagramName = CString(dir.Path().c_str()) + "/limited";
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Room for the 54 bytes of headers but not for the pixels, so the write begins and breaks off
    // partway.
    small.rlim_cur = 1000;
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error the view can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    view->AutoStoreDiagram();
    WaitForPicture();
    // The limit holds for the whole process, so it is lifted only after the write has ended, and
    // before the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0], "The diagram could not be stored in the file '" + frame.diagramName +
                                     ".bmp': The file is too large");
    EXPECT_EQ(frame.Count("OnMeasureStopped"), 1);

    // Print: nothing is printed from a picture that was not written; save as: reported too.
    frame.calls.clear();
    frame.printPath = blocker + "/print.bmp";
    // The output is started through the view's own timer, the way saving by hand is started
    // further down.
    view->SetTimer(CAFormDiagram::TIMER_PRINT, 1);
    Advance(1);
    Flush();
    // No "Print" in the list: the page is not printed, but the bar and the cursor are still put
    // back.
    EXPECT_EQ(frame.calls, Calls({"Message", "RestoreBar", "EndBusyCursor"}));
    ASSERT_FALSE(frame.messages.empty());
    EXPECT_EQ(frame.messages.back(), "The diagram could not be stored in the file '" + blocker +
                                         "/print.bmp': A part of the path is not a folder");
    // A read-only data folder (a file system of its own, where this machine lets the test mount
    // one): the print says so.
    const std::string readOnly = dir.File("read-only");
    std::filesystem::create_directories(readOnly);
    // Mounting needs rights a test run often lacks. Where it is refused, this part is skipped and
    // nothing fails.
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0)
    {
        frame.calls.clear();
        frame.printPath = CString(readOnly.c_str()) + "/TEMP_DIAGRAM.bmp";
        view->SetTimer(CAFormDiagram::TIMER_PRINT, 1);
        Advance(1);
        Flush();
        ::umount2(readOnly.c_str(), MNT_DETACH);
        EXPECT_EQ(frame.calls, Calls({"Message", "RestoreBar", "EndBusyCursor"}));
        EXPECT_EQ(frame.messages.back(), "The diagram could not be stored in the file '" + frame.printPath +
                                             "': The file system is read-only");
    }
    frame.calls.clear();
    frame.printPath = CString(dir.Path().c_str()) + "/print.bmp";
    view->SetTimer(CAFormDiagram::TIMER_PRINT, 1);
    Advance(1);
    Flush();
    // The counterpart to the failures above: with a file that can be written, the page is printed
    // between restoring the bar and ending the busy cursor.
    EXPECT_EQ(frame.calls, Calls({"RestoreBar", "Print", "EndBusyCursor"}));
    frame.calls.clear();
    frame.saveAsPath = blocker + "/saved.bmp";
    view->SetTimer(CAFormDiagram::TIMER_SAVE_AS, 1);
    Advance(1);
    // Saving by hand is written apart from the window, so the test has to wait for it; the print
    // above was complete after one Flush.
    WaitForPicture();
    EXPECT_EQ(frame.calls, Calls({"PrepareBar", "RestoreBar", "Message", "EndBusyCursor"}));
    // Save Diagram to a full disk says so.
    const std::string full = dir.File("full");
    std::filesystem::create_directories(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") == 0)
    {
        // 4096 bytes use up the whole 4 KB of this file system, so the picture finds no room for
        // its data.
        std::ofstream(full + "/filler") << std::string(4096, 'f');
        frame.calls.clear();
        frame.saveAsPath = CString(full.c_str()) + "/saved.bmp";
        view->SetTimer(CAFormDiagram::TIMER_SAVE_AS, 1);
        Advance(1);
        WaitForPicture();
        ::umount2(full.c_str(), MNT_DETACH);
        EXPECT_EQ(frame.calls, Calls({"PrepareBar", "RestoreBar", "Message", "EndBusyCursor"}));
        EXPECT_EQ(frame.messages.back(), "The diagram could not be stored in the file '" + frame.saveAsPath +
                                             "': No space left on the drive");
    }
}

namespace
{
// A picture file whose write waits for a reader: its temporary file is a pipe read once the
// write is released, or after a while all the same, so that a test of a write that holds the
// window still ends. A pipe cannot be synced, so the write is then told as failed.
class CHeldWrite
{
public:
    // The name must match the temporary file the view writes before the picture gets its final
    // name: the target, .tmp. and the process id. The pipe has to exist before the write begins,
    // or the write would create an ordinary file and not be held.
    explicit CHeldWrite(const std::string& bmp) : m_pipe(bmp + ".tmp." + std::to_string(::getpid()))
    {
        EXPECT_EQ(::mkfifo(m_pipe.c_str(), 0600), 0);
        m_reader = std::thread(
            [this]
            {
                // Polls for the release for three seconds or a little more and then goes on
                // without it.
                for (int i = 0; i < 3000 && !m_release; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // This is what holds the write: opening a pipe for writing waits until a reader
                // opens it, and the reader waits for the writer in the same way. So a write to
                // this name must be started, or the reader does not come to its end.
                const int fd = ::open(m_pipe.c_str(), O_RDONLY);
                char buf[65536];
                // Reads until the writer closes its end, which gives 0. The bytes are only
                // counted, as the size is what the tests compare.
                for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
                    m_read += static_cast<size_t>(n);
                if (fd >= 0)
                    ::close(fd);
            });
    }
    // Joins the reader, since destroying a thread that is still joinable would end the program.
    ~CHeldWrite() { Read(); }
    // The reader works on this very object through its captured pointer, so a copy would have no
    // thread of its own.
    CHeldWrite(const CHeldWrite&) = delete;
    CHeldWrite& operator=(const CHeldWrite&) = delete;

    void Release() { m_release = true; }
    // The bytes that passed, once the write has ended.
    size_t Read()
    {
        // Released first, so the join does not sit out the three seconds. The count is not atomic
        // and is read after the join, when the reader no longer writes to it. A second call skips
        // the join and returns the same number.
        Release();
        if (m_reader.joinable())
            m_reader.join();
        return m_read;
    }

private:
    std::string m_pipe;
    std::atomic<bool> m_release{false};
    size_t m_read = 0;
    std::thread m_reader;
};
} // namespace

// The stored picture and the one saved by hand are painted and written apart from the window:
// while the write is held the window's loop turns and what follows the write waits; once the
// write goes on, the whole picture passes and the end follows. A second save while the first is
// written ends the first before it begins, and the first's late note leaves the second running.
// A close while a picture is written keeps the whole file.
TEST_F(DiagramViewTest, ThePictureIsWrittenWhileTheWindowGoesOn)
{
    CTempDir dir;
    MakeView();
    view->PrepareForMeasurement(1);
    for (int i = 0; i < 2000; ++i)
        Feed(i, std::sin(i / 50.0), 1.0);
    view->RefreshDiagram(1);
    CRect client;
    view->m_pGraphicDisplay->GetChart()->GetClientRect(&client);
    // Headers of 54 bytes plus four bytes per pixel, which needs no padding at the row ends. A
    // chart of 100 by 50 would make 54 + 20000 = 20054 bytes.
    const size_t whole = 54 + static_cast<size_t>(client.Width()) * client.Height() * 4;
    frame.docu.m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME;
    frame.docu.DMTargetDirectory = dir.Path().c_str();
    auto saveAs = [&](const std::string& path)
    {
        frame.saveAsPath = path.c_str();
        view->SetTimer(CAFormDiagram::TIMER_SAVE_AS, 1);
        Advance(1);
    };

    struct Row
    {
        const char* name;
        bool stored;
        // The call that closes this way of writing: it must be absent while the write is held and
        // present once after it.
        const char* end;
    };
    for (const Row& row : {Row{"stored", true, "OnMeasureStopped"}, Row{"saved", false, "EndBusyCursor"}})
    {
        SCOPED_TRACE(row.name);
        frame.calls.clear();
        const std::string target = dir.Path() + "/" + row.name;
        // Created before the write is started, as the pipe has to be there when the view opens its
        // temporary file.
        CHeldWrite held(target + ".bmp");
        if (row.stored)
        {
            frame.diagramName = target.c_str();
            view->AutoStoreDiagram();
        }
        else
            saveAs(target + ".bmp");
        // Gives the window time to run its timers and events while the write is stuck. If the view
        // waited for the write on this thread, the release below would not be reached until the
        // reader gave up waiting.
        Advance(50);
        Flush();
        EXPECT_TRUE(view->IsPictureBeingWritten());
        EXPECT_EQ(frame.Count(row.end), 0);
        held.Release();
        WaitForPicture();
        EXPECT_EQ(held.Read(), whole);
        EXPECT_EQ(frame.Count(row.end), 1);
    }

    frame.calls.clear();
    CHeldWrite first(dir.Path() + "/first.bmp");
    CHeldWrite second(dir.Path() + "/second.bmp");
    saveAs(dir.Path() + "/first.bmp");
    // Released before the second save, because that one waits for the first to end. Still held,
    // the first would block this thread until its reader went on by itself.
    first.Release();
    saveAs(dir.Path() + "/second.bmp");
    Advance(50);
    Flush();
    EXPECT_TRUE(view->IsPictureBeingWritten());
    // One end has run, the first picture's. The note it left behind must not be taken for the end
    // of the second, which is still held.
    EXPECT_EQ(frame.Count("EndBusyCursor"), 1);
    second.Release();
    WaitForPicture();
    EXPECT_EQ(first.Read(), whole);
    EXPECT_EQ(second.Read(), whole);
    EXPECT_EQ(frame.Count("EndBusyCursor"), 2);

    saveAs(dir.Path() + "/closed.bmp");
    EXPECT_TRUE(view->IsPictureBeingWritten());
    // No pipe this time but a real file. Destroying the window has to wait for the write, so the
    // full size can be checked right after the view is gone.
    view->DestroyWindow();
    view.reset();
    EXPECT_EQ(std::filesystem::file_size((dir.Path() + "/closed.bmp")), whole);
}

TEST_F(DiagramViewTest, AnUncreatableFolderOrAWaitingTriggerStillEndsTheMeasurement)
{
    CTempDir dir;
    const CString blocker = CString(dir.Path().c_str()) + "/file";
    std::ofstream(blocker.GetString()) << "x";
    MakeView();
    frame.docu.m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_AUTO_INDEXED;
    frame.docu.DMTargetDirectory = blocker + "/sub";
    for (bool closePending : {false, true})
    {
        frame.calls.clear();
        frame.messages.clear();
        frame.closePending = closePending;
        view->AutoStoreDiagram();
        // The list is complete without waiting, since no picture is begun: no name is built and
        // the bar is not prepared. The page is made ready first and the message follows.
        EXPECT_EQ(frame.calls, Calls({"UpdateMeasuredValues5", "Status5270", "FocusStart", "EndBusyCursor",
                                      "Message", closePending ? "PostClose" : "OnMeasureStopped"}));
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(frame.messages[0], "The automatic storage of the diagram was not executed because the "
                                     "creation of folder '" +
                                         blocker + "/sub' failed.");
    }

    frame.calls.clear();
    frame.closePending = false;
    // The folder is fine now, so it is the waiting trigger alone that keeps the diagram from being
    // stored.
    frame.triggerWaiting = true;
    frame.docu.DMTargetDirectory = dir.Path().c_str();
    view->AutoStoreDiagram();
    Advance(5);
    Flush();
    EXPECT_EQ(frame.Count("EndBusyCursor"), 1);
    EXPECT_EQ(frame.Count("OnMeasureStopped"), 1);
    EXPECT_EQ(frame.Count("BuildName"), 0);
    EXPECT_EQ(frame.Count("PrepareBar"), 0);
}

TEST_F(DiagramViewTest, AFullPointStoreStopsTheMeasurementOnce)
{
    MakeView();
    SetAxes(1, 2, -1, -1);
    SetRate(0.01, 1);
    view->PrepareForMeasurement(1);
    Wnd().DataManager().SetPointCeiling(CDataManager::kFirstCapacity);
    // Twenty samples are fed beyond the ceiling, and each of them finds the store full. The stop
    // and the message must still come once.
    for (int i = 0; i < CDataManager::kFirstCapacity + 20; ++i)
        Feed(i, 0.0, 0.0);
    EXPECT_EQ(frame.Count("Stop"), 1);
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0], LangText(5396, 1000));
    EXPECT_EQ(view->GetPointCount(), CDataManager::kFirstCapacity);
    Wnd().showCurve(0, 1, 1, 1);
    ASSERT_EQ(Wnd().GetPointCount(0), CDataManager::kFirstCapacity);
    // Sample i carries the torque i, so the last point kept is the one just before the ceiling and
    // has not been overwritten by a later sample.
    EXPECT_DOUBLE_EQ(Wnd().GetCurve(0)->GetY(CDataManager::kFirstCapacity - 1),
                     CDataManager::kFirstCapacity - 1);
    // The next measurement starts with room again.
    view->PrepareForMeasurement(1);
    // Refused if the full state or the old points were still there after the new preparation.
    Feed(1.0, 0.0, 0.0);
    EXPECT_EQ(view->GetPointCount(), 1);
    EXPECT_EQ(frame.Count("Stop"), 1);
}

// The frame's memory limit, taken at the start, ends the measurement as a full store does, with
// every curve at the same count so that each stored row is whole.
TEST_F(DiagramViewTest, AMemoryLimitEndsTheMeasurementWithEveryCurveWhole)
{
    MakeView();
    SetAxes(1, 2, 4, 5);
    SetRate(0.01, 1);
    constexpr int kRows = 25000;
    // Divided among the three curves this is 25000 points each. The buffers grow from 10000 to
    // 20000, and the next doubling is cut to the 5000 that remain of each share. It is set before
    // PrepareForMeasurement, which takes it over.
    frame.memoryLimit = 3 * kRows * sizeof(TDataPoint);
    view->PrepareForMeasurement(1);
    for (int i = 0; i < kRows + 100; ++i)
        Feed(i, 2.0 * i, 3.0 * i);
    EXPECT_EQ(frame.Count("Stop"), 1);
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0], LangText(5396, 1000));
    EXPECT_EQ(view->GetPointCount(), kRows);
    for (int c = 0; c < 3; ++c)
    {
        Wnd().showCurve(c, 1, 1, 1);
        ASSERT_EQ(Wnd().GetPointCount(c), kRows) << c;
        // The three values of a sample are i, 2i and 3i, so the last row must read 24999, 49998
        // and 74997. A curve cut off a row earlier would show here.
        EXPECT_DOUBLE_EQ(Wnd().GetCurve(c)->GetY(kRows - 1), (c + 1) * (kRows - 1.0)) << c;
    }
    // Without the limit the next measurement goes past it.
    frame.memoryLimit = 0;
    view->PrepareForMeasurement(1);
    for (int i = 0; i < kRows + 100; ++i)
        Feed(i, 2.0 * i, 3.0 * i);
    EXPECT_EQ(view->GetPointCount(), kRows + 100);
    EXPECT_EQ(frame.Count("Stop"), 1);
}

TEST_F(DiagramViewTest, ResizeToBarFillsOnlyTheDiagramBar)
{
    MakeView();
    view->ResizeToBar(frame.bar, CRect(0, 0, 400, 100));
    CWnd other;
    ASSERT_TRUE(other.Create("Other", "", WS_CHILD, CRect(0, 0, 10, 10), &frame, 8));
    // Turns the window's screen rectangle into its parent's coordinates, so the result does not
    // depend on where the frame stands on the screen.
    const auto rectIn = [](CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        w.GetParent()->ScreenToClient(&r);
        return r;
    };
    // A size for a window that is not the diagram bar must be ignored, so the view keeps the 400
    // by 100 it had.
    view->ResizeToBar(other.GetSafeHwnd(), CRect(0, 0, 500, 200));
    EXPECT_EQ(rectIn(*view), CRect(0, 0, 400, 100));
    // The chart keeps a margin inside the view: 9 at the left and top, 10 at the right and bottom,
    // so 400 by 100 leaves the edges 390 and 90.
    EXPECT_EQ(rectIn(Wnd()), CRect(9, 9, 390, 90));
    view->ResizeToBar(frame.bar, CRect(0, 0, 800, 300));
    EXPECT_EQ(rectIn(*view), CRect(0, 0, 800, 300));
    EXPECT_EQ(rectIn(Wnd()), CRect(9, 9, 790, 290));
    // Smaller again after growing: the chart must follow in both directions.
    view->ResizeToBar(frame.bar, CRect(0, 0, 600, 250));
    EXPECT_EQ(rectIn(*view), CRect(0, 0, 600, 250));
    EXPECT_EQ(rectIn(Wnd()), CRect(9, 9, 590, 240));
}

TEST_F(DiagramViewTest, PicturesOfATenSecondTorqueAndSpeedMeasurement)
{
    for (int language : {0, 1000})
    {
        frame.language = language;
        MakeView();
        view->ShowWindow(SW_SHOW);
        Activate(frame);
        SetAxes(1, 2, 4, -1);
        SetRate(0.01, 1);
        Settings().sRows[ROW_TORQUE].iUnitIndex = 1;
        Settings().sRows[ROW_TORQUE].iDecimals = 3;
        Settings().sRows[ROW_SPEED_STORE].iDecimals = 1;
        // The second language runs on the same frame, which the first run left marked.
        frame.marked = false;
        view->PrepareForMeasurement(1);
        // A slow swing with a small fast ripple on it, so the picture shows both the shape of the
        // curve and its fine detail.
        const auto torque = [](double t) { return 12.0 * std::sin(t * 1.3) + 0.4 * std::sin(t * 17.0); };
        for (int i = 0; i <= 1000; ++i)
            Feed(torque(i * 0.01), 150.0 * i * 0.01, 0.0);
        // The frame's final values close the run.
        view->AddMeasuredSample(torque(10.0), 1500.0, 0.0, nullptr, 0);
        view->RefreshDiagram(1);
        Flush();
        // Every sample and the final one are drawn.
        EXPECT_EQ(Wnd().GetPointCount(0), 1002);
        // 1001 samples from 0 to 10 s, both ends included, and the final one, which gets a point
        // of its own: 1002.
        EXPECT_EQ(Wnd().GetPointCount(1), 1002);
        const QString path =
            SaveWindowPng(view->Host(), language == 0 ? "diagram_view_german" : "diagram_view_english");
        EXPECT_FALSE(path.isEmpty());
        view->DestroyWindow();
    }
}
