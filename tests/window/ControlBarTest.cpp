// Docking bars, their dock ids and our saved layout, and the status bar.
#include "GuiFixture.h"
#include "TempDir.h"
#include "platform/CFrameWnd.h"
#include "platform/CSettingsStore.h"

#include <QDockWidget>
#include <QLabel>
#include <QWindow>

namespace
{
class CBarFrame : public CFrameWnd
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CBarFrame>;
        static const CMessageMap map{CFrameWnd::GetMessageMap(),
                                     {M::UpdateUI(50782, &CBarFrame::OnUpdateTime)}};
        return &map;
    }
    void OnUpdateTime(CCmdUI* ui) { ui->SetText(" 12:34 Uhr "); }
};

class ControlBarTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.LoadFrame(0));
        frame.MainWindow()->resize(1000, 700);
        ASSERT_TRUE(torque.Create("Drehmoment", &frame, 123));
        ASSERT_TRUE(angle.Create("Drehwinkel", &frame, 125));
        ASSERT_TRUE(diagram.Create("Diagramm", &frame, 185));
        torque.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        angle.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        diagram.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        frame.DockControlBar(&torque, AFX_IDW_DOCKBAR_RIGHT);
        frame.DockControlBar(&angle, AFX_IDW_DOCKBAR_RIGHT);
        frame.DockControlBar(&diagram, AFX_IDW_DOCKBAR_BOTTOM);
        frame.ShowWindow(SW_SHOW);
        Flush();
    }
    CBarFrame frame;
    CControlBar torque, angle, diagram;
};
} // namespace

TEST_F(ControlBarTest, DockIdsFollowAreaAndFloatingState)
{
    EXPECT_EQ(torque.GetDockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(diagram.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    frame.DockControlBar(&angle, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(angle.GetDockBarId(), AFX_IDW_DOCKBAR_LEFT);
    frame.DockControlBar(&diagram, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(diagram.GetDockBarId(), AFX_IDW_DOCKBAR_TOP);
    // Bars docked to one side stack in call order.
    frame.DockControlBar(&angle, AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_LT(torque.Host()->geometry().top(), angle.Host()->geometry().top());

    torque.SetFloatRect(CRect(10, 20, 810, 620));
    EXPECT_EQ(torque.GetDockBarId(), AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_EQ(torque.Host()->geometry(), QRect(10, 20, 800, 600));
    EXPECT_EQ(torque.GetFloatRect(), CRect(10, 20, 810, 620));
    EXPECT_EQ(torque.m_sizeFloat, (CSize{800, 600}));
    // A resize of a docked bar, by the user or the frame, lands in the bar's own size.
    frame.SetBarSize(&diagram, 150);
    Flush();
    EXPECT_EQ(diagram.m_sizeHorz.cy, diagram.Host()->height());
    frame.DockControlBar(&torque, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(torque.GetDockBarId(), AFX_IDW_DOCKBAR_LEFT);

    // Hiding is the program's own business: Qt's close button is not there.
    EXPECT_FALSE(qobject_cast<QDockWidget*>(torque.Host())->features() & QDockWidget::DockWidgetClosable);
    frame.ShowControlBar(&angle, FALSE, FALSE);
    EXPECT_FALSE(angle.IsWindowVisible());
    EXPECT_EQ(frame.GetControlBar(125), &angle);
    EXPECT_EQ(frame.GetControlBar(999), nullptr);
}

// Off the screen a floating bar keeps its rectangle and paints into a picture, without a window
// on the screen; back on it, the window shows where the bar is. A docked bar stays in its dock.
TEST_F(ControlBarTest, ABarOffTheScreenFloatsAtItsSizeWithoutAWindowOnTheScreen)
{
    auto* dock = qobject_cast<QDockWidget*>(diagram.Host());
    auto* content = new QLabel("curve", dock);
    dock->setWidget(content);
    const QRect docked = dock->geometry();
    auto onScreen = [&] { return dock->windowHandle() && dock->windowHandle()->isVisible(); };

    diagram.SetOnScreen(false);
    diagram.SetFloatRect(CRect(40, 50, 640, 450));
    Flush();
    EXPECT_TRUE(diagram.IsFloating());
    EXPECT_TRUE(diagram.IsWindowVisible());
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(dock->geometry(), QRect(40, 50, 600, 400));
    EXPECT_EQ(content->grab().size(), content->size());
    EXPECT_GT(content->width(), 500);

    diagram.SetOnScreen(true);
    Flush();
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(dock->geometry(), QRect(40, 50, 600, 400));

    // Docked again while off the screen, the bar is back in its dock and shown there.
    diagram.SetOnScreen(false);
    frame.DockControlBar(&diagram, AFX_IDW_DOCKBAR_BOTTOM);
    diagram.SetOnScreen(true);
    Flush();
    EXPECT_EQ(diagram.GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(dock->geometry(), docked);
}

TEST_F(ControlBarTest, SavedLayoutRoundTripsAndRejectsAnUnknownBar)
{
    CTempDir dir;
    CSettingsStore store(CString(dir.File("settings.conf")));
    const CString section("AllViewState\\BarState\\ViewBar");
    EXPECT_TRUE(frame.VerifyBarState(store, section)); // nothing stored yet

    diagram.ShowWindow(SW_HIDE);
    angle.SetFloatRect(CRect(30, 40, 330, 240));
    ASSERT_TRUE(frame.SaveBarState(store, section));
    EXPECT_TRUE(frame.VerifyBarState(store, section));

    // Change everything, then restore.
    diagram.ShowWindow(SW_SHOW);
    frame.DockControlBar(&angle, AFX_IDW_DOCKBAR_LEFT);
    ASSERT_TRUE(frame.LoadBarState(store, section));
    EXPECT_FALSE(diagram.Host()->isVisibleTo(frame.Host()));
    EXPECT_EQ(angle.GetDockBarId(), AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_EQ(angle.GetFloatRect(), CRect(30, 40, 330, 240));

    // A layout naming bar 999 fails verification and is not applied.
    CString text = store.GetString(section, "Bars");
    text += "bar 999 59421 1 0 0 0 0 0 9\n";
    store.WriteString(section, "Bars", text);
    EXPECT_FALSE(frame.VerifyBarState(store, section));
    EXPECT_FALSE(frame.LoadBarState(store, section));

    CBarLayout parsed;
    EXPECT_FALSE(CBarLayout::Parse("something else\n", parsed));
    EXPECT_FALSE(CBarLayout::Parse("TormedaBarLayout 1\nbar 1 2 3\n", parsed));
    store.WriteString(section, "Bars", "garbage");
    EXPECT_FALSE(frame.VerifyBarState(store, section));
}

TEST_F(ControlBarTest, StatusBarPanesTakeTheirWidthFromTheirTextsAndUpdateWhenIdle)
{
    CStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    // Ids with texts in the table: a short and a long one.
    const UINT panes[] = {0, 5069, 5060};
    ASSERT_TRUE(status.SetIndicators(panes, 3));
    EXPECT_EQ(status.GetCount(), 3);
    EXPECT_EQ(status.CommandToIndex(5060), 2);
    EXPECT_EQ(status.CommandToIndex(4711), -1);
    EXPECT_EQ(status.GetPaneText(1), CString("Deutsch"));
    Flush();
    EXPECT_LT(status.GetPaneWidth(1), status.GetPaneWidth(2));
    EXPECT_GT(status.GetPaneWidth(0), status.GetPaneWidth(2)); // the message pane stretches

    status.SetPaneInfo(1, 50782, 0, 0);
    frame.OnIdleUpdateCmdUI();
    EXPECT_EQ(status.GetPaneText(1), CString(" 12:34 Uhr "));
    EXPECT_EQ(status.GetPaneText(2), CString("Digitalanzeigen")); // no handler: left alone

    // A text wider than the pane's sample widens the pane instead of being cut; a short one
    // keeps the width.
    const int sampleWidth = status.GetPaneWidth(1);
    status.SetPaneText(1, "Wednesday 12/31/2026 23:59");
    const int wide = status.GetPaneWidth(1);
    EXPECT_GT(wide, sampleWidth);
    status.SetPaneText(1, "1");
    EXPECT_EQ(status.GetPaneWidth(1), wide);

    frame.ShowControlBar(&status, FALSE, FALSE);
    EXPECT_FALSE(status.IsWindowVisible());
}

namespace
{
// A bar whose side title has its close box at the top, and which counts its idle updates.
class CClosingBar : public CControlBar
{
public:
    UINT OnNcHitTest(CPoint screen) override
    {
        QWidget* title = qobject_cast<QDockWidget*>(Host())->titleBarWidget();
        const QPoint at = title->mapFromGlobal(QPoint(screen.x, screen.y));
        return title->rect().contains(at) && at.y() < 16 ? HTCLOSE : HTCLIENT;
    }
    void OnUpdateCmdUI(CFrameWnd* target, BOOL) override { updates.push_back(target); }
    std::vector<CFrameWnd*> updates;
};

class CHidingFrame : public CBarFrame
{
public:
    BOOL OnBarHidden(HWND bar) override
    {
        hidden.push_back(bar);
        return TRUE;
    }
    std::vector<HWND> hidden;
};

class BarHookTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.LoadFrame(0));
        frame.MainWindow()->resize(1000, 700);
        ASSERT_TRUE(display.Create("Drehmoment", &frame, 123));
        ASSERT_TRUE(diagram.Create("Diagramm", &frame, 185));
        display.EnableDocking(CBRS_ALIGN_ANY);
        diagram.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        frame.DockControlBar(&display, AFX_IDW_DOCKBAR_RIGHT);
        frame.DockControlBar(&diagram, AFX_IDW_DOCKBAR_BOTTOM);
        frame.ShowWindow(SW_SHOW);
        Flush();
    }
    CHidingFrame frame;
    CClosingBar display, diagram;
};
} // namespace

TEST_F(BarHookTest, CloseBoxHidesTheBarAndTellsTheFrame)
{
    QWidget* title = qobject_cast<QDockWidget*>(diagram.Host())->titleBarWidget();
    ASSERT_NE(title, nullptr);
    // A click on the caption only starts a drag; the close box hides and reports.
    ASSERT_GT(title->height(), 40);
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() / 2, title->height() - 8));
    EXPECT_TRUE(diagram.IsWindowVisible());
    EXPECT_TRUE(frame.hidden.empty());
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() / 2, 6));
    EXPECT_FALSE(diagram.IsWindowVisible());
    EXPECT_EQ(frame.hidden, (std::vector<HWND>{diagram.GetSafeHwnd()}));
    // Hiding from the program tells nobody.
    frame.ShowControlBar(&display, FALSE, FALSE);
    EXPECT_EQ(frame.hidden.size(), 1u);
}

TEST_F(BarHookTest, MouseDockingKeepsTheSideTitleOfABarDockedTopOrBottom)
{
    auto* dock = qobject_cast<QDockWidget*>(diagram.Host());
    auto* side = qobject_cast<QDockWidget*>(display.Host());
    const auto vertical = QDockWidget::DockWidgetVerticalTitleBar;
    const auto mouse = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    EXPECT_EQ(dock->features(), mouse | vertical);
    diagram.SetMouseDocking(false);
    display.SetMouseDocking(false);
    EXPECT_EQ(dock->features(), vertical);
    EXPECT_EQ(side->features(), QDockWidget::NoDockWidgetFeatures);
    diagram.SetMouseDocking(true);
    EXPECT_EQ(dock->features(), mouse | vertical);
    // Moved to a side, the caption goes back on top.
    frame.DockControlBar(&diagram, AFX_IDW_DOCKBAR_LEFT);
    Flush();
    EXPECT_EQ(dock->features(), mouse);
}

TEST_F(BarHookTest, TheFrameWalksItsBarsAndTheIdlePassUpdatesEveryShownBar)
{
    EXPECT_EQ(frame.GetControlBars(), (std::vector<CControlBar*>{&display, &diagram}));
    display.updates.clear();
    diagram.updates.clear();
    frame.ShowControlBar(&diagram, FALSE, FALSE);
    frame.OnIdleUpdateCmdUI();
    EXPECT_EQ(display.updates, (std::vector<CFrameWnd*>{&frame}));
    EXPECT_TRUE(diagram.updates.empty());
}
