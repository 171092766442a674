#include "app/CEnvironment.h"

#include "FakeSystemFacts.h"
#include "TempDir.h"
#include "platform/CPrompt.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"

#include <climits>
#include <gtest/gtest.h>

namespace
{
const char kWindowPos[] = "AllViewState\\Configs\\WindowPos";

struct PlacementFixture : ::testing::Test
{
    CStaticScreens screens;
    CFakeSystemFacts facts;
    CRecordingPromptService prompt;
    CEnvironment env{screens, facts, prompt};
    CTempDir dir;
    CSettingsStore store{CString(dir.File("t.conf"))};

    void Collect(std::vector<CMonitorInfo> monitors)
    {
        screens.Set(std::move(monitors));
        env.CollectSystemInfo(nullptr);
    }
};

CMonitorInfo Monitor(CRect rect, CRect work, bool primary = false)
{
    return {rect, work, primary};
}
} // namespace

TEST(CEnvironmentPlacement, DefaultPlacement)
{
    struct Row
    {
        CRect area;
        bool ok;
        int x, y, cx, cy;
    };
    const Row rows[] = {
        {CRect(0, 0, 1920, 1040), true, 25, 25, 1632, 1020},
        {CRect(0, 0, 1080, 1880), true, 25, 25, 918, 573}, // portrait
        {CRect(0, 0, 1024, 768), true, 0, 0, 1024, 768},   // too small: used whole
        {CRect(1920, 0, 3840, 1040), true, 1945, 25, 1632, 1020},
        {CRect(0, 0, 0, 0), false, 0, 0, 0, 0},
        {CRect(0, 0, 800, 0), false, 0, 0, 800, 0},
    };
    for (const auto& r : rows)
    {
        int x, y, cx, cy;
        EXPECT_EQ(CEnvironment::ComputeDefaultPlacement(r.area, x, y, cx, cy), r.ok);
        EXPECT_EQ(CRect(x, y, cx, cy), CRect(r.x, r.y, r.cx, r.cy)) << r.area.right << "x" << r.area.bottom;
    }
}

TEST(CEnvironmentPlacement, FitIntoAreaCountsFromTheAreasCorner)
{
    struct Row
    {
        CRect rect, area, want;
    };
    const Row rows[] = {
        {CRect(25, 25, 1657, 1045), CRect(0, 0, 1920, 1040),
         CRect(25, 25, 1600, 1045)},                                                // width capped at 1600
        {CRect(-10, -5, 990, 795), CRect(0, 0, 1920, 1040), CRect(0, 0, 990, 795)}, // moved inside
        {CRect(10, 10, 2010, 1210), CRect(0, 0, 1920, 1040),
         CRect(10, 10, 1920, 1040)}, // larger than the area
        // The same cases on a monitor left of the primary one.
        {CRect(-1895, 25, -263, 1045), CRect(-1920, 0, 0, 1040), CRect(-1895, 25, -320, 1045)},
        {CRect(-1910, 10, 90, 1210), CRect(-1920, 0, 0, 1040), CRect(-1910, 10, 0, 1040)},
        // Further into a combined area than the 1600 limit: kept 1600 wide, not squeezed to nothing.
        {CRect(1945, 25, 3577, 1045), CRect(0, 0, 3840, 1040), CRect(1945, 25, 3545, 1045)},
    };
    for (const auto& r : rows)
    {
        CRect rect = r.rect;
        EXPECT_TRUE(CEnvironment::FitRectIntoArea(rect, r.area));
        EXPECT_EQ(rect, r.want) << r.rect.left << "," << r.rect.top;
    }
}

// A placement meant for the whole frame, fitted into a work area with the frame's extents (here
// openbox's: 1 left and right, a 20-pixel title bar, 5 below): the title bar and the borders stay
// inside the area, the client area takes the rest.
TEST(CEnvironmentPlacement, AWholeFramePlacedInAnAreaKeepsItsTitleBarAndBordersInside)
{
    const CRect openbox(1, 20, 1, 5);
    struct Row
    {
        CRect window, area, margins, want;
    };
    const Row rows[] = {
        {CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 768), openbox, CRect(0, 0, 1364, 743)},
        // 16:10 on a large screen, whose bottom edge would pass the work area's: moved up
        {CRect(25, 25, 1600, 1045), CRect(0, 0, 1920, 1040), openbox, CRect(25, 20, 1598, 1015)},
        // a panel at the top: the title bar goes below it, the frame is cut to the rest
        {CRect(0, 0, 1024, 768), CRect(0, 30, 1024, 768), openbox, CRect(0, 30, 1022, 743)},
        // a monitor left of the primary one
        {CRect(-1300, 100, -100, 900), CRect(-1280, 0, 0, 1024), openbox, CRect(-1280, 100, -82, 875)},
        // a frame not known yet: only moved into the area
        {CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 768), CRect(), CRect(0, 0, 1366, 768)},
        // no work area to go by: only the frame is taken off
        {CRect(10, 10, 810, 610), CRect(), openbox, CRect(10, 10, 808, 585)},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CEnvironment::PlaceFrameInArea(r.window, r.area, r.margins), r.want)
            << r.window.left << "," << r.window.top << " in " << r.area.Width() << "x" << r.area.Height();
}

TEST(CEnvironmentPlacement, CombinedRectangles)
{
    const CRect a(0, 0, 1920, 1080);
    EXPECT_EQ(CEnvironment::CombineRects(a, CRect()), a);
    EXPECT_EQ(CEnvironment::CombineRects(CRect(), a), a);
    EXPECT_EQ(CEnvironment::CombineRects(a, CRect(1920, 0, 3200, 1024)), CRect(0, 0, 3200, 1024));
    EXPECT_EQ(CEnvironment::CombineRects(a, CRect(0, -1024, 1280, 0)), CRect(0, -1024, 1280, 1080));
    EXPECT_EQ(CEnvironment::CombineRects(a, CRect(1920, 100, 3840, 1180)), CRect());
}

TEST_F(PlacementFixture, EnumerationPutsThePrimaryInSlotZeroAndForgetsRemovedMonitors)
{
    const CRect left(-1920, 0, 0, 1080), primary(0, 0, 1920, 1080), right(1920, 0, 3840, 1080),
        far(3840, 0, 5760, 1080);
    screens.Set(
        {Monitor(left, left), Monitor(primary, primary, true), Monitor(right, right), Monitor(far, far)});
    EXPECT_EQ(env.GetMonitorRect(0), primary);
    EXPECT_EQ(env.GetStoredMonitorRect(1), right); // the last other one of the first three
    EXPECT_EQ(env.GetStoredMonitorRect(2), CRect());
    screens.Set({Monitor(primary, primary, true)});
    EXPECT_EQ(env.GetMonitorRect(7), primary); // out of range counts as 0
    EXPECT_EQ(env.GetStoredMonitorRect(1), CRect());
    EXPECT_EQ(env.GetNumberOfMonitors(), 1);
}

TEST_F(PlacementFixture, MonitorOfRectByLargestShare)
{
    screens.Set(
        {Monitor(CRect(0, 0, 1000, 1000), CRect(), true), Monitor(CRect(1000, 0, 2000, 1000), CRect())});
    env.GetMonitorRect(0);
    double best = -1, s0 = -1, s1 = -1;
    EXPECT_EQ(env.GetMonitorOfRect(CRect(900, 0, 1300, 100), &best, &s0, &s1), 1);
    EXPECT_DOUBLE_EQ(best, 75.0);
    EXPECT_DOUBLE_EQ(s0, 25.0);
    EXPECT_DOUBLE_EQ(s1, 75.0);
    EXPECT_EQ(env.GetMonitorOfRect(CRect(800, 0, 1200, 100)), 0); // a tie
    EXPECT_EQ(env.GetMonitorOfRect(CRect(5000, 0, 5100, 10)), 0); // on neither
    best = -1;
    EXPECT_EQ(env.GetMonitorOfRect(CRect(10, 10, 10, 50), &best), 0); // no area: nothing changes
    EXPECT_EQ(best, -1);
}

TEST_F(PlacementFixture, FirstStartPlacesTheFrameByDefault)
{
    Collect({Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true)});
    bool byDefault = false;
    EXPECT_EQ(env.RestoreWindowPlacement(store, &byDefault), CRect(25, 25, 25 + 1575, 25 + 1020));
    EXPECT_TRUE(byDefault);
}

TEST_F(PlacementFixture, NormalRestartKeepsAVisiblePositionAndReplacesALostOne)
{
    Collect({Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true),
             Monitor(CRect(1920, 0, 3840, 1080), CRect(1920, 0, 3840, 1080))});
    store.WriteInt("DespiteReset", "IsRegResetedFromView", 0);
    struct Row
    {
        int x, y;
        CRect want;
        bool byDefault;
    };
    const Row rows[] = {
        {100, 100, CRect(100, 100, 1732, 1120), false},
        {3700, 500, CRect(3700, 500, 5332, 1520), false}, // on the second monitor, within the margin
        {-2000, 100, CRect(25, 25, 1657, 1045), true},
        {100, 1075, CRect(25, 25, 1657, 1045), true}, // below the bottom margin
    };
    for (const auto& r : rows)
    {
        env.SaveWindowPlacement(store, CRect(r.x, r.y, r.x + 1632, r.y + 1020), false);
        bool byDefault = !r.byDefault;
        EXPECT_EQ(env.RestoreWindowPlacement(store, &byDefault), r.want) << r.x << "," << r.y;
        EXPECT_EQ(byDefault, r.byDefault) << r.x << "," << r.y;
    }
}

TEST_F(PlacementFixture, StoredSizesThatNoScreenCanShowGiveTheDefaultPlacement)
{
    Collect({Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true),
             Monitor(CRect(1920, 0, 3840, 1080), CRect(1920, 0, 3840, 1080))});
    store.WriteInt("DespiteReset", "IsRegResetedFromView", 0);
    const CRect byDefault(25, 25, 1657, 1045);
    struct Row
    {
        int x, y, cx, cy;
        CRect want;
    };
    const Row rows[] = {
        {100, 100, 3840, 1080, CRect(100, 100, 3940, 1180)}, // as wide as both screens: kept
        {100, 100, 0, 600, byDefault},
        {100, 100, 800, -5, byDefault},
        {100, 100, 3841, 600, byDefault},
        {100, 100, 800, INT_MAX, byDefault},
        {INT_MAX, 100, 800, 600, byDefault}, // the right edge would overflow
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, byDefault},
    };
    for (const auto& r : rows)
    {
        store.WriteInt(kWindowPos, "X", r.x);
        store.WriteInt(kWindowPos, "Y", r.y);
        store.WriteInt(kWindowPos, "CX", r.cx);
        store.WriteInt(kWindowPos, "CY", r.cy);
        EXPECT_EQ(env.RestoreWindowPlacement(store), r.want)
            << r.x << "," << r.y << " " << r.cx << "x" << r.cy;
    }
    // After "Reset Views" a damaged size does not matter either.
    store.WriteInt("DespiteReset", "IsRegResetedFromView", 1);
    EXPECT_EQ(env.RestoreWindowPlacement(store), CRect(25, 25, 25 + 1575, 25 + 1020));
}

TEST_F(PlacementFixture, AfterResetViewsTheFrameGoesToTheMonitorItClosedOn)
{
    Collect({Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true),
             Monitor(CRect(1920, 0, 3840, 1080), CRect(1920, 0, 3840, 1080))});
    env.m_sEnvReg.iRegResetedFromView = 1;
    env.SaveSystemInfo(store, CRect(2000, 100, 3000, 900));
    EXPECT_EQ(store.GetInt("DespiteReset", "ClosedScreen", -1), 1);
    // Default placement inside the second monitor, fitted into the combined work area.
    EXPECT_EQ(env.RestoreWindowPlacement(store), CRect(1945, 25, 1945 + 1600, 25 + 1020));
}

// Closed last on a monitor that has gone since: the default placement of the work area there is,
// as at a first start, not an empty one.
TEST_F(PlacementFixture, AfterResetViewsAMonitorThatIsGoneGivesTheWorkAreasDefaultPlacement)
{
    Collect({Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true),
             Monitor(CRect(1920, 0, 3840, 1080), CRect(1920, 0, 3840, 1080))});
    env.m_sEnvReg.iRegResetedFromView = 1;
    env.SaveSystemInfo(store, CRect(2000, 100, 3000, 900));
    ASSERT_EQ(store.GetInt("DespiteReset", "ClosedScreen", -1), 1);
    struct Row
    {
        CMonitorInfo left;
        CRect want;
    } rows[] = {
        {Monitor(CRect(0, 0, 1366, 768), CRect(0, 0, 1366, 728), true), CRect(0, 0, 1366, 728)},
        {Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true),
         CRect(25, 25, 25 + 1575, 25 + 1020)},
    };
    for (const Row& r : rows)
    {
        Collect({r.left});
        bool byDefault = false;
        EXPECT_EQ(env.RestoreWindowPlacement(store, &byDefault), r.want) << r.left.workArea.Width();
        EXPECT_TRUE(byDefault);
    }
}

TEST_F(PlacementFixture, SavingWritesPlacementAndSystemInfo)
{
    Collect({Monitor(CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true)});
    env.SaveWindowPlacement(store, CRect(10, 20, 810, 620), false);
    EXPECT_EQ(store.GetInt(kWindowPos, "IsMaximized", -1), 0);
    EXPECT_EQ(store.GetInt(kWindowPos, "CX", -1), 800);
    EXPECT_EQ(store.GetInt(kWindowPos, "CY", -1), 600);
    env.SaveWindowPlacement(store, CRect(0, 0, 1920, 1040), true);
    EXPECT_EQ(store.GetInt(kWindowPos, "IsMaximized", -1), 1);
    EXPECT_EQ(store.GetInt(kWindowPos, "X", -1), 10); // a maximized frame keeps its normal place

    env.SaveSystemInfo(store, CRect(10, 20, 810, 620));
    const char section[] = "AllViewState\\Configs\\SystemInfo";
    EXPECT_EQ(store.GetInt("DespiteReset", "IsRegResetedFromView", -1), 0);
    EXPECT_EQ(store.GetInt(section, "Monitor_WorkArea_CY", -1), 1040);
    EXPECT_EQ(store.GetInt(section, "Monitor_Anzahl", -1), 1);
    EXPECT_EQ(store.GetInt(section, "Monitor_0_CX", -1), 1920);
    EXPECT_EQ(store.GetInt(section, "Monitor_1__X", -1), 0);
    EXPECT_EQ(store.GetString(section, "WinUser_Sprach_Str_S"), "en");
}
