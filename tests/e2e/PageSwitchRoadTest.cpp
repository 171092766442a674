// A page the user asks for while a stopped measurement still ends, on the whole program against
// the simulated sensor: the click on the navigation tree is not lost.
#include "MainRoadDriver.h"

#include <QTreeWidget>

using namespace e2e;

namespace
{
struct PageSwitchCase
{
    const char* name;
    DWORD rate; // the rate list's index
};

const PageSwitchCase kPageSwitchCases[] = {{"R2500", 1}, {"R10", 13}};

void PrintTo(const PageSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageSwitchRoad : public ::testing::TestWithParam<PageSwitchCase>
{
};

// A left click on the tree's item as the user's mouse makes it.
void ClickTreeItem(CMainFrame& frame, int itemData)
{
    auto* qtree = qobject_cast<QTreeWidget*>(frame.m_wndTree.Host());
    ASSERT_NE(qtree, nullptr);
    HTREEITEM item = frame.TreeItemOf(itemData);
    ASSERT_NE(item, nullptr);
    CRect text;
    ASSERT_TRUE(frame.m_wndTree.GetItemRect(item, &text, TRUE));
    QWidget* viewport = qtree->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      viewport->mapFrom(qtree, QPoint(text.left + 4, (text.top + text.bottom) / 2)));
}
} // namespace

// Stop by hand, then at once a click on "Measurement settings" in the tree, while the end still
// runs (Start not yet ready): the page is shown once the end is over.
TEST_P(PageSwitchRoad, ATreeClickDuringTheEndIsNotLost)
{
    const PageSwitchCase& c = GetParam();
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link",
                          std::string("/tmp/tormeda-page-switch-") + std::to_string(getpid())});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(100);
            ASSERT_TRUE(Pick(adjust->m_cbRate, c.rate));
            adjust->OnCbnSelchangeRate();
            ASSERT_TRUE(Pick(adjust->m_cbStopSource, 0)); // none: the user stops
            adjust->OnCbnSelchangeStopSource();
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnStart);
            ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
            Wait(1500);
            Click(page->m_btnStop);
            const bool endRunning = !page->m_btnStart.IsWindowEnabled();
            ClickTreeItem(frame, 5021 + static_cast<int>(IDD_DLG_MEASURE_ADJUST - IDD_DLG_SENSOR_CONNECTION));
            ASSERT_TRUE(endRunning) << "the end was over before the click";
            ASSERT_TRUE(
                PumpUntil([&] { return frame.m_bStorageDone && page->m_btnStart.IsWindowEnabled(); }, 15000))
                << "the page is not ready after the end";
            EXPECT_TRUE(PumpUntil(
                [&] { return frame.GetCurrentPageId() == static_cast<int>(IDD_DLG_MEASURE_ADJUST); }, 2000))
                << "the page shown is " << frame.GetCurrentPageId();
            EXPECT_TRUE(adjust->IsWindowVisible());
        });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageSwitchRoad, ::testing::ValuesIn(kPageSwitchCases),
                         [](const ::testing::TestParamInfo<PageSwitchCase>& info)
                         { return info.param.name; });
