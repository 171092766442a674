// Docking bars, their dock ids and our saved layout, and the status bar.
#include "GuiFixture.h"
#include "TempDir.h"
#include "platform/CFrameWnd.h"
#include "platform/CSettingsStore.h"

#include <QDockWidget>
#include <QLabel>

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

    frame.ShowControlBar(&status, FALSE, FALSE);
    EXPECT_FALSE(status.IsWindowVisible());
}
