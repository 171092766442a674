// Reset Views on the whole program against the simulated sensor: it deletes the view states and
// keeps the measurement settings, so the instance it starts, and every start after it, must show
// the displays of the kind of measurement the settings hold.
#include "MainRoadDriver.h"

using namespace e2e;

namespace
{
// Torque, angle, speed and power as the user sees them on the measurement page: whether the
// display's bar is shown, the image of its entry in the navigation tree, and how often its value
// changed during a short measurement.
struct CDisplaysSeen
{
    int angleKind = -1;
    int shown[4] = {-1, -1, -1, -1};
    int treeImage[4] = {-1, -1, -1, -1};
    int changes[4] = {-1, -1, -1, -1};
    int code = -1;
};

std::ostream& operator<<(std::ostream& out, const CDisplaysSeen& s)
{
    out << s.angleKind;
    for (const int* row : {s.shown, s.treeImage, s.changes})
        for (int i = 0; i < 4; ++i)
            out << " " << row[i];
    return out << " " << s.code;
}

std::istream& operator>>(std::istream& in, CDisplaysSeen& s)
{
    in >> s.angleKind;
    for (int* row : {s.shown, s.treeImage, s.changes})
        for (int i = 0; i < 4; ++i)
            in >> row[i];
    return in >> s.code;
}

// Looks at the measurement page, then runs the stored measurement (stopped after its duration)
// and counts the changes of each display's value; with TORMEDA_SCREENSHOT_DIR a picture of the
// main window during the measurement lands there as shot.
CDisplaysSeen LookAndMeasure(CMainFrame& frame, const char* shot)
{
    CDisplaysSeen seen;
    if (!PumpUntil([&] { return Connected(frame); }, 30000))
    {
        ADD_FAILURE() << "no sensor connected";
        return seen;
    }
    frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
    Wait(500);
    if (auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage()))
        seen.angleKind = adjust->m_psMeasureAdjust->bAngleOn;
    CAFormDisplay* views[4] = {};
    static constexpr int kTreeEntries[4] = {5030, 5031, 5032, 5033};
    for (int i = 0; i < 4; ++i)
    {
        seen.shown[i] = frame.m_wndViewBar[i].IsWindowVisible() ? 1 : 0;
        int image = -1, selected = -1;
        if (HTREEITEM item = frame.TreeItemOf(kTreeEntries[i]);
            item && frame.m_wndTree.GetItemImage(item, image, selected))
            seen.treeImage[i] = image;
        views[i] = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(i));
        if (!views[i])
            return seen;
    }
    PressStart(frame);
    if (::testing::Test::HasFatalFailure())
        return seen;
    CString last[4];
    for (int i = 0; i < 4; ++i)
        last[i] = FieldText(views[i]->m_editValue), seen.changes[i] = 0;
    const char* shots = getenv("TORMEDA_SCREENSHOT_DIR");
    const auto started = std::chrono::steady_clock::now();
    bool shotTaken = false;
    const bool ended = PumpUntil(
        [&]
        {
            for (int i = 0; i < 4; ++i)
                if (const CString text = FieldText(views[i]->m_editValue); text != last[i])
                    ++seen.changes[i], last[i] = text;
            if (shots && !shotTaken && std::chrono::steady_clock::now() - started > std::chrono::seconds(1))
            {
                frame.MainWindow()->grab().save(QString::fromStdString(std::string(shots) + "/" + shot),
                                                "PNG");
                shotTaken = true;
            }
            return !Measuring(frame);
        },
        20000);
    EXPECT_TRUE(ended) << "still measuring after 20 s";
    PumpUntil([&] { return frame.m_bStorageDone; }, 10000);
    return seen;
}

void ExpectTorqueAndAngleDisplays(const CDisplaysSeen& seen, const char* when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(seen.code, 0);
    ASSERT_EQ(seen.angleKind, 1) << "the kind of measurement was not kept";
    const char* names[4] = {"torque", "angle", "speed", "power"};
    // Tree images: 10 shown, 12 unavailable.
    const int shown[4] = {1, 1, 0, 0};
    const int image[4] = {10, 10, 12, 12};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(seen.shown[i], shown[i]) << names[i] << " display bar";
        EXPECT_EQ(seen.treeImage[i], image[i]) << names[i] << " entry of the navigation tree";
    }
    // A 3 s measurement, the value fields paced at 100 ms: no display on the screen stands still.
    for (int i = 0; i < 4; ++i)
        if (seen.shown[i] == 1)
            EXPECT_GE(seen.changes[i], 5) << "the " << names[i] << " display shown hardly changed";
}
} // namespace

// The instance that Reset Views starts: the same binary, running this part of the road.
TEST(ViewResetRoadChild, StartedByResetViews)
{
    const char* mark = getenv("TORMEDA_E2E_RESTART_MARK");
    if (!mark)
    {
        GTEST_SKIP() << "run by the Reset Views road only";
    }
    GuiFixture::App();
    InstallPreTranslateFilter();
    CRecordingPromptService prompt;
    CDisplaysSeen seen;
    seen.code = RunProgram(
        prompt, [&](CMainFrame& frame) { seen = LookAndMeasure(frame, "main-window-after-reset-views.png"); },
        {"tormeda", "--Restart"});
    std::ofstream(std::string(mark) + ".tmp") << seen << "\n";
    std::filesystem::rename(std::string(mark) + ".tmp", mark);
}

// With fresh settings the user ticks Angle and resets the views: the displays after the restart,
// and after the next start, are torque and angle, and both follow the measurement.
TEST(ViewResetRoad, TheDisplaysFollowTheKindOfMeasurementAfterResetViews)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const std::string mark = machine.dir.File("restarted.txt");
    setenv("GTEST_FILTER", "ViewResetRoadChild.StartedByResetViews", 1);
    setenv("TORMEDA_E2E_RESTART_MARK", mark.c_str(), 1);
    int angleShownBefore = -1;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 3, false); // ticks Angle
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            angleShownBefore = frame.m_wndViewBar[1].IsWindowVisible() ? 1 : 0;
            machine.prompt.QueueAnswer(IDOK);
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_RESET, 0));
        });
    unsetenv("GTEST_FILTER");
    unsetenv("TORMEDA_E2E_RESTART_MARK");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(angleShownBefore, 1);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(mark); }, 120000))
        << "the new instance never ended";
    CDisplaysSeen afterReset;
    std::ifstream(mark) >> afterReset;
    std::cout << "after Reset Views: " << afterReset << "\n";
    ExpectTorqueAndAngleDisplays(afterReset, "the start after Reset Views");

    CDisplaysSeen next;
    next.code =
        machine.Start([&](CMainFrame& frame) { next = LookAndMeasure(frame, "main-window-next-start.png"); });
    std::cout << "next start: " << next << "\n";
    ExpectTorqueAndAngleDisplays(next, "the next start");
}
