// The sizing bars: their sizes and the store, the row arithmetic, the caption bar's layout of a
// hosted display, its caption, its close box and what it tells the frame.
#include "GuiFixture.h"
#include "TempDir.h"
#include "platform/CButton.h"
#include "platform/CDC.h"
#include "platform/CEdit.h"
#include "platform/CFrameWnd.h"
#include "platform/CSettingsStore.h"
#include "platform/CSysInfo.h"
#include "ui/CSizingControlBarCF.h"

#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <memory>

namespace
{
// ---- sizes and the store ----

// The bars here are never made into windows, but window objects need the message queue.
class SizingBarModelTest : public GuiFixture
{
};

TEST_F(SizingBarModelTest, LayoutsFromTheDefaultSizes)
{
    struct Case
    {
        const char* what;
        int length;
        DWORD mode;
        CSize expected;
    };
    const Case cases[] = {
        {"floating length along y, raised to the minimum", 20, LM_LENGTHY, {200, 32}},
        {"floating length along x, raised to the minimum", 10, 0, {37, 200}},
        {"floating length kept when above the minimum", 250, LM_LENGTHY, {200, 250}},
        {"the last floating size", 5, LM_MRUWIDTH, {200, 200}},
        {"the floating size committed", 5, LM_COMMIT, {200, 200}},
    };
    for (const Case& c : cases)
    {
        CSizingControlBar bar;
        EXPECT_EQ(bar.CalcDynamicLayout(c.length, c.mode), c.expected) << c.what;
    }
    CSizingControlBar bar;
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), (CSize{32767, 200}));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE), (CSize{200, 32767}));
    // Not stretched: the docked size, never below its minimum.
    bar.m_sizeVert = {10, 500};
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, FALSE), (CSize{33, 500}));
    EXPECT_FALSE(bar.m_bParentSizing);
}

// ---- the row model ----

struct RowBars
{
    explicit RowBars(std::vector<int> lengths, std::vector<int> minimums)
    {
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            auto bar = std::make_unique<CSizingControlBar>();
            bar->m_sizeHorz = {lengths[i], 40};
            bar->m_sizeMinHorz = {minimums[i], 30};
            row.push_back({bar.get(), 0, 0, false});
            bars.push_back(std::move(bar));
        }
    }
    int Length(size_t i) const { return bars[i]->m_sizeHorz.cx; }
    std::vector<std::unique_ptr<CSizingControlBar>> bars;
    CDockRow row;
};

TEST_F(SizingBarModelTest, TheOnlySizingBarOfARowAbsorbsTheWholeDifference)
{
    for (int total : {300, 1000, 120})
    {
        RowBars r({200}, {50});
        r.bars[0]->m_bKeepSize = TRUE;
        // A bar of another kind, 52 long, takes its length first.
        r.row.insert(r.row.begin(), CDockRowEntry{nullptr, 52, 0, false});
        EXPECT_TRUE(CSizingControlBar::NegotiateSpace(r.row, 1, total, true));
        // 2 + 50 + 48 fit; available total - 50 against the bar's 198.
        EXPECT_EQ(r.Length(0), 200 + (total - 50) - 198) << total;
        EXPECT_FALSE(r.bars[0]->m_bKeepSize);
    }
}

TEST_F(SizingBarModelTest, ARowWhoseMinimumsDoNotFitSplitsAtTheFirstBarThatOverflows)
{
    // Minimum lengths 100 each count 98: 2 + 98 = 100, + 98 = 198, + 98 = 296.
    {
        // Overflow after this bar: the row ends before the bar that overflows.
        RowBars r({150, 150, 150}, {100, 100, 100});
        EXPECT_TRUE(CSizingControlBar::NegotiateSpace(r.row, 0, 250, true));
        ASSERT_EQ(r.row.size(), 4u);
        EXPECT_TRUE(r.row[2].separator);
        // The two bars left share 250 against their 2 x 148, one pixel at a time.
        EXPECT_EQ(r.Length(0) + r.Length(1), 300 + 250 - 296);
        EXPECT_EQ(r.Length(0), r.Length(1));
        EXPECT_EQ(r.Length(2), 150);
    }
    {
        // This bar overflows: it goes down to its minimum, the dock bar splits the row.
        RowBars r({150, 150, 150}, {100, 100, 100});
        EXPECT_TRUE(CSizingControlBar::NegotiateSpace(r.row, 2, 250, true));
        EXPECT_EQ(r.Length(2), 100);
        EXPECT_EQ(r.row.size(), 3u);
    }
    {
        // A bar before this one overflows: this bar's row splits there and nothing is shared.
        RowBars r({150, 150, 150}, {100, 100, 100});
        EXPECT_FALSE(CSizingControlBar::NegotiateSpace(r.row, 2, 150, true));
        ASSERT_EQ(r.row.size(), 4u);
        EXPECT_TRUE(r.row[2].separator);
        EXPECT_EQ(r.Length(0), 150);
        EXPECT_EQ(r.Length(2), 150);
    }
}

TEST_F(SizingBarModelTest, ARowLosesOnePixelPerBarAndPassSkippingBarsAtTheirMinimum)
{
    // A sits at its minimum; B and C have room. The row must lose 5 pixels.
    RowBars r({100, 100, 100}, {100, 50, 50});
    const int total = 3 * 98 - 5;
    EXPECT_TRUE(CSizingControlBar::NegotiateSpace(r.row, 0, total, true));
    EXPECT_EQ(r.Length(0), 100);
    EXPECT_EQ(r.Length(1), 97);
    EXPECT_EQ(r.Length(2), 98);
    // All bars take the row's largest thickness.
    r.bars[1]->m_sizeHorz.cy = 70;
    CSizingControlBar::NegotiateSpace(r.row, 0, total, true);
    for (const auto& bar : r.bars)
        EXPECT_EQ(bar->m_sizeHorz.cy, 70);

    // A bar that keeps its size is left alone for one pass; then every flag is cleared.
    RowBars k({100, 100}, {50, 50});
    k.bars[0]->m_bKeepSize = TRUE;
    EXPECT_TRUE(CSizingControlBar::NegotiateSpace(k.row, 0, 2 * 98 + 3, true));
    EXPECT_EQ(k.Length(0) + k.Length(1), 203);
    EXPECT_FALSE(k.bars[0]->m_bKeepSize);

    // Growth with every bar keeping its size still ends.
    RowBars g({100, 100}, {50, 50});
    g.bars[0]->m_bKeepSize = g.bars[1]->m_bKeepSize = TRUE;
    EXPECT_TRUE(CSizingControlBar::NegotiateSpace(g.row, 0, 2 * 98 + 4, true));
    EXPECT_EQ(g.Length(0), 102);
    EXPECT_EQ(g.Length(1), 102);
}

TEST_F(SizingBarModelTest, AligningPutsTheBarsOfARowEdgeToEdge)
{
    RowBars r({100, 60}, {50, 50});
    r.row[0].lead = -2;
    r.row[1].lead = 200;
    EXPECT_TRUE(CSizingControlBar::AlignRow(r.row, true));
    EXPECT_EQ(r.row[0].lead, -2);
    EXPECT_EQ(r.row[1].lead, 96);
    EXPECT_FALSE(CSizingControlBar::AlignRow(r.row, true));
}

TEST_F(SizingBarModelTest, TheClientAreaFollowsTheBordersTheGripperAndTheShownEdges)
{
    struct Case
    {
        UINT dock;
        DWORD flags;
        CRect client;
        CPoint close;
    };
    // Window 0,0,300,100.
    const Case cases[] = {
        {AFX_IDW_DOCKBAR_RIGHT, 0, {5, 17, 295, 95}, {283, 4}},
        {AFX_IDW_DOCKBAR_LEFT, 0, {5, 17, 295, 95}, {283, 4}},
        {AFX_IDW_DOCKBAR_BOTTOM, 0, {17, 5, 295, 95}, {4, 5}},
        // Shown edges: docked at the right the left edge is the inner one.
        {AFX_IDW_DOCKBAR_RIGHT, CSizingControlBar::SCBS_SHOWEDGES, {10, 17, 295, 95}, {283, 4}},
        {AFX_IDW_DOCKBAR_TOP, CSizingControlBar::SCBS_SHOWEDGES, {17, 5, 295, 90}, {4, 5}},
    };
    for (const Case& c : cases)
    {
        CSizingControlBarG bar;
        bar.m_nDockBarId = c.dock;
        bar.m_dwBarFlags = c.flags;
        CRect rc(0, 0, 300, 100);
        bar.NcCalcClient(&rc, c.dock);
        EXPECT_EQ(rc, c.client) << c.dock << " " << c.flags;
        EXPECT_EQ(bar.m_btnClose.m_ptOrigin, c.close) << c.dock;
        EXPECT_EQ(bar.m_cyGripper, 17);
    }
    // Floating: the borders only, no gripper.
    CSizingControlBarG floating;
    floating.m_nDockBarId = AFX_IDW_DOCKBAR_FLOAT;
    CRect rc(0, 0, 300, 100);
    floating.NcCalcClient(&rc, AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_EQ(rc, CRect(3, 5, 297, 97));
    EXPECT_FALSE(floating.HasGripper());
}

TEST_F(SizingBarModelTest, CaptionGradientStripsBlendInSixtyFourSteps)
{
    struct Case
    {
        int step;
        int grey;
        int start, end;
    };
    const Case cases[] = {{0, 0, 0, 1}, {1, 3, 1, 3}, {32, 127, 50, 51}, {63, 251, 98, 100}};
    for (const Case& c : cases)
    {
        int start = -1, end = -1;
        const COLORREF color =
            CSizingControlBarCF::GradientStrip(RGB(0, 0, 0), RGB(255, 255, 255), 100, c.step, start, end);
        EXPECT_EQ(color, RGB(c.grey, c.grey, c.grey)) << c.step;
        EXPECT_EQ(start, c.start) << c.step;
        EXPECT_EQ(end, c.end) << c.step;
    }
    // A short caption has empty strips.
    int start = 0, end = 0;
    CSizingControlBarCF::GradientStrip(RGB(0, 0, 0), RGB(255, 255, 255), 10, 1, start, end);
    EXPECT_EQ(start, end);
}

// ---- the caption bar and a frame ----

// A frame with the caption bars of torque, angle and the diagram; it hears hidden bars and runs
// the toggles as the program's frame does.
class CFakeBarFrame : public CFrameWnd, public ISizingBarFrame
{
public:
    int* GetViewStates() override { return states; }
    void RunViewCommand(UINT id) override
    {
        ++touches;
        toggles.push_back(id);
        const int i = static_cast<int>(id) - 10013;
        Toggle(bars[i], states[i]);
    }
    void OnViewDiagramBar() override
    {
        ++touches;
        toggles.push_back(0);
        Toggle(bars[ISizingBarFrame::BAR_DIAGRAM], states[ISizingBarFrame::BAR_DIAGRAM]);
    }
    void OnViewNavigationBar() override { ++touches; }
    BOOL OnBarHidden(HWND hWndBar) override
    {
        ++touches;
        hidden.push_back(hWndBar);
        for (int i = 0; i < ISizingBarFrame::BAR_COUNT; ++i)
            if (bars[i] && bars[i]->GetSafeHwnd() == hWndBar)
            {
                if (i < 5)
                    RunViewCommand(10013 + i);
                else
                    OnViewDiagramBar();
                return TRUE;
            }
        return FALSE;
    }
    bool IsStartUpPending() const override { return startUpPending; }
    CWnd* GetBarWindow(int slot) override
    {
        ++touches;
        return slot >= 0 && slot < ISizingBarFrame::BAR_COUNT ? bars[slot] : nullptr;
    }
    CWnd* GetDisplayView(int index) override
    {
        ++touches;
        return index >= 0 && index < 4 ? views[index] : nullptr;
    }
    void ResizeToBar(HWND bar, int left, int top, int right, int bottom) override
    {
        ++touches;
        resized.push_back({bar, CRect(left, top, right, bottom)});
    }

    void Toggle(CWnd* bar, int& state)
    {
        ShowControlBar(bar, state == 1 ? FALSE : TRUE, FALSE);
        state = state == 1 ? 0 : 1;
    }

    int states[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool startUpPending = true;
    CWnd* bars[ISizingBarFrame::BAR_COUNT] = {};
    CWnd* views[4] = {};
    int touches = 0;
    std::vector<UINT> toggles;
    std::vector<HWND> hidden;
    std::vector<std::pair<HWND, CRect>> resized;
};

class CaptionBarTest : public GuiFixture
{
protected:
    CaptionBarTest() : app("TORMEDA") {}
    void SetUp() override
    {
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        frame.MainWindow()->resize(1000, 700);
        ASSERT_TRUE(torque.Create("Torque Display", &frame, 123));
        ASSERT_TRUE(angle.Create("Angle Display", &frame, 125));
        ASSERT_TRUE(diagram.Create("Diagram", &frame, 185));
        torque.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        angle.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        diagram.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        frame.DockControlBar(&torque, AFX_IDW_DOCKBAR_RIGHT);
        frame.DockControlBar(&angle, AFX_IDW_DOCKBAR_RIGHT);
        frame.DockControlBar(&diagram, AFX_IDW_DOCKBAR_BOTTOM);
        frame.bars[ISizingBarFrame::BAR_TORQUE] = &torque;
        frame.bars[ISizingBarFrame::BAR_ANGLE] = &angle;
        frame.bars[ISizingBarFrame::BAR_DIAGRAM] = &diagram;
        frame.ShowWindow(SW_SHOW);
        Flush();
    }
    void TearDown() override { app.m_pMainWnd = nullptr; }

    // Paints the bar as Qt would, which also runs its layout rule.
    static void Paint(CSizingControlBar& bar)
    {
        bar.Host()->repaint();
        QApplication::processEvents();
    }
    static QWidget* Title(CSizingControlBar& bar)
    {
        return qobject_cast<QDockWidget*>(bar.Host())->titleBarWidget();
    }
    // A click on the close box, as the user gives it.
    static void ClickCloseBox(CSizingControlBarG& bar)
    {
        QWidget* title = Title(bar);
        ASSERT_NE(title, nullptr);
        bar.TitlePaintRect(CRect(0, 0, title->width(), title->height()));
        const CPoint o = bar.m_btnClose.m_ptOrigin;
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(o.x + 5, o.y + 5));
    }

    CWinApp app;
    CFakeBarFrame frame;
    CSizingControlBarCF torque, angle, diagram;
};
} // namespace

TEST_F(CaptionBarTest, SizesGoToTheStoreAndComeBackRaisedToTheirMinimums)
{
    CTempDir dir;
    CSettingsStore store(CString((dir.Path() + "/sizes.conf").c_str()));
    torque.m_sizeHorz = {301, 302};
    torque.m_sizeVert = {303, 304};
    torque.m_sizeFloat = {305, 306};
    torque.SaveState(store, "AllViewState\\BarState\\ViewBar");
    const CString section = "AllViewState\\BarState\\ViewBar-SCBar-123";
    const char* names[] = {"sizeHorzCX", "sizeHorzCY",  "sizeVertCX",
                           "sizeVertCY", "sizeFloatCX", "sizeFloatCY"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(store.GetInt(section, names[i], -1), 301 + i) << names[i];

    store.WriteInt(section, "sizeVertCX", 10);
    store.WriteInt(section, "sizeFloatCY", 500);
    torque.m_sizeMinVert = {274, 111};
    torque.m_sizeVert = {280, 120};
    torque.LoadState(store, "AllViewState\\BarState\\ViewBar");
    EXPECT_EQ(torque.m_sizeVert, (CSize{274, 304}));
    EXPECT_EQ(torque.m_sizeFloat, (CSize{305, 500}));

    // The frame's walk reaches every sizing bar, each under its own id.
    CSizingControlBar::GlobalSaveState(&frame, store, "P");
    EXPECT_EQ(store.GetInt("P-SCBar-125", "sizeHorzCX", -1), 200);
    EXPECT_EQ(store.GetInt("P-SCBar-185", "sizeFloatCY", -1), 200);
    store.WriteInt("P-SCBar-125", "sizeHorzCX", 444);
    CSizingControlBar::GlobalLoadState(&frame, store, "P");
    EXPECT_EQ(angle.m_sizeHorz.cx, 444);
}

TEST_F(CaptionBarTest, TheCloseBoxTellsTheFrameOnlyAfterTheStartUp)
{
    // Before the start-up has completed: the box hides the bar, a paint fetches the frame, and
    // neither touches it.
    Paint(angle);
    EXPECT_EQ(angle.m_pMainFrame, &frame);
    ClickCloseBox(angle);
    EXPECT_FALSE(angle.IsWindowVisible());
    EXPECT_EQ(frame.touches, 0);
    EXPECT_EQ(frame.states[1], 1);

    frame.startUpPending = false;
    frame.ShowControlBar(&angle, TRUE, FALSE);
    Flush();
    ClickCloseBox(angle);
    Flush();
    EXPECT_FALSE(angle.IsWindowVisible());
    EXPECT_EQ(frame.toggles, (std::vector<UINT>{10014}));
    EXPECT_EQ(frame.hidden, (std::vector<HWND>{angle.GetSafeHwnd()}));
    EXPECT_EQ(frame.states[1], 0);
    EXPECT_TRUE(torque.IsWindowVisible());

    // A bar hidden while its state still says shown gets its toggle from the next close box.
    frame.ShowControlBar(&diagram, FALSE, FALSE);
    frame.toggles.clear();
    Paint(torque);
    ClickCloseBox(torque);
    EXPECT_EQ(frame.toggles, (std::vector<UINT>{10013, 0}));
    EXPECT_EQ(frame.states[0], 0);
    EXPECT_EQ(frame.states[ISizingBarFrame::BAR_DIAGRAM], 0);
}

TEST_F(CaptionBarTest, CloseMessagesLeaveTheBarAndTheFloatingWindowsCloseHidesIt)
{
    frame.startUpPending = false;
    Paint(torque);
    torque.SendMessage(WM_CLOSE);
    EXPECT_TRUE(torque.IsWindowVisible());
    torque.SetFloatRect(CRect(100, 100, 400, 250));
    Flush();
    torque.SendMessage(WM_CLOSE);
    EXPECT_TRUE(torque.IsWindowVisible());
    EXPECT_TRUE(frame.hidden.empty());
    EXPECT_TRUE(frame.toggles.empty());

    // The floating window has Qt's close button, and no strip of the bar's own.
    auto* dock = qobject_cast<QDockWidget*>(torque.Host());
    EXPECT_TRUE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(torque.HasGripper());
    EXPECT_EQ(dock->titleBarWidget(), nullptr);
    dock->close();
    Flush();
    EXPECT_FALSE(torque.IsWindowVisible());
    EXPECT_EQ(frame.hidden, (std::vector<HWND>{torque.GetSafeHwnd()}));
    EXPECT_EQ(frame.toggles, (std::vector<UINT>{10013}));
    EXPECT_EQ(frame.states[0], 0);

    // Docked again, the close button goes.
    frame.DockControlBar(&torque, AFX_IDW_DOCKBAR_RIGHT);
    Flush();
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
}

TEST_F(CaptionBarTest, TheCaptionShowsTheActiveShadesWhileTheFocusIsInTheBar)
{
    CSystemLook look = GetSystemLook();
    look.colors[COLOR_ACTIVECAPTION] = RGB(200, 0, 0);
    look.colors[COLOR_GRADIENTACTIVECAPTION] = RGB(200, 0, 0);
    look.colors[COLOR_INACTIVECAPTION] = RGB(0, 0, 200);
    look.colors[COLOR_GRADIENTINACTIVECAPTION] = RGB(0, 0, 200);
    SetSystemLook(&look);
    struct Restore
    {
        ~Restore() { SetSystemLook(nullptr); }
    } restore;

    CEdit edit;
    ASSERT_TRUE(edit.CWnd::Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &torque, 1006));
    torque.SetChild(&edit);
    Activate(frame);
    Flush();
    // A pixel of the caption, just left of the close box.
    auto captionPixel = [this]()
    {
        QWidget* title = Title(torque);
        const QImage image = title->grab().toImage();
        const CPoint o = torque.m_btnClose.m_ptOrigin;
        return image.pixelColor(o.x - 8, o.y + 5);
    };
    edit.SetFocus();
    frame.OnIdleUpdateCmdUI();
    EXPECT_TRUE(torque.m_bActive);
    EXPECT_EQ(captionPixel(), QColor(200, 0, 0));
    angle.SetFocus();
    Title(angle)->setFocus();
    frame.MainWindow()->setFocus();
    frame.OnIdleUpdateCmdUI();
    EXPECT_FALSE(torque.m_bActive);
    EXPECT_EQ(captionPixel(), QColor(0, 0, 200));

    // The caption's text is the bar's title.
    torque.SetWindowText("Drehmoment");
    EXPECT_EQ(torque.GetWindowText(), "Drehmoment");
}

TEST_F(CaptionBarTest, ABarDockedAtTheBottomKeepsItsCaptionAlongTheLeft)
{
    auto* dock = qobject_cast<QDockWidget*>(diagram.Host());
    diagram.SetMouseDocking(false);
    diagram.SetMouseDocking(true);
    EXPECT_TRUE(dock->features() & QDockWidget::DockWidgetVerticalTitleBar);
    QWidget* title = Title(diagram);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->sizeHint().width(), 17);
    // The close box sits at the top of the strip, the caption below it.
    const CRect client = diagram.TitlePaintRect(CRect(0, 0, title->width(), title->height()));
    EXPECT_EQ(client.left, 17);
    EXPECT_EQ(diagram.m_btnClose.m_ptOrigin, (CPoint{4, 5}));
}

namespace
{
// A plain window standing for a display bar, with a view holding the seven controls.
struct HostedDisplay
{
    explicit HostedDisplay(CSize client)
    {
        barWnd.Create("STATIC", "", WS_CHILD, CRect(0, 0, client.cx, client.cy), nullptr, 123);
        view.Create("STATIC", "", WS_CHILD, CRect(0, 0, client.cx, client.cy), &barWnd, 59648);
        const UINT edits[] = {1006, 1003, 1004, 1005};
        for (int i = 0; i < 4; ++i)
        {
            edit[i].CWnd::Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &view, edits[i]);
        }
        for (int i = 0; i < 3; ++i)
            button[i].Create("B", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &view, 1000 + i);
    }
    CRect Rect(CWnd& w) const
    {
        const QRect g = w.Host()->geometry();
        return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    CWnd barWnd;
    CWnd view;
    CEdit edit[4];
    CButton button[3];
};

class HostedViewTest : public GuiFixture
{
protected:
    HostedViewTest() : app("TORMEDA") { app.m_pMainWnd = &frame; }
    ~HostedViewTest() override { app.m_pMainWnd = nullptr; }
    void Prepare(HostedDisplay& d)
    {
        frame.bars[ISizingBarFrame::BAR_TORQUE] = &d.barWnd;
        frame.views[0] = &d.view;
        bar.InitLayoutState();
        ASSERT_EQ(bar.m_pMainFrame, &frame);
        ASSERT_FALSE(bar.m_bLayoutPending);
    }
    CWinApp app;
    CFakeBarFrame frame;
    CSizingControlBarCF bar;
};
} // namespace

TEST_F(HostedViewTest, TheSevenControlsFillTheGridAndTheirFontsScaleWithTheValueCell)
{
    HostedDisplay d({300, 100});
    Prepare(d);
    bar.LayoutHostedView(d.barWnd.GetSafeHwnd());
    // Three times as wide as high: the height decides, the content is centred.
    EXPECT_EQ(d.Rect(d.edit[0]), CRect(6, 4, 6 + 288, 4 + 44));
    const int xs[] = {6, 103, 200};
    CWnd* small[] = {&d.edit[1], &d.edit[2], &d.edit[3], &d.button[0], &d.button[1], &d.button[2]};
    for (int k = 0; k < 6; ++k)
    {
        const int x = xs[k % 3];
        const int y = k < 3 ? 52 : 74;
        EXPECT_EQ(d.Rect(*small[k]), CRect(x, y, x + 93, y + 18)) << k;
    }
    struct Font
    {
        int width, height, weight;
    };
    const Font fonts[7] = {{15, 41, 400}, {4, 17, 400}, {4, 17, 400}, {4, 17, 400},
                           {5, 12, 700},  {5, 12, 700}, {5, 12, 700}};
    for (int k = 0; k < 7; ++k)
    {
        LOGFONT lf;
        ASSERT_TRUE(bar.m_aCellFont[k].GetLogFont(&lf)) << k;
        EXPECT_EQ(lf.lfWidth, fonts[k].width) << k;
        EXPECT_EQ(lf.lfHeight, fonts[k].height) << k;
        EXPECT_EQ(lf.lfWeight, fonts[k].weight) << k;
        EXPECT_EQ(lf.lfPitchAndFamily, 0x20) << k;
    }
    EXPECT_EQ(d.edit[0].GetFont(), &bar.m_aCellFont[0]);
    EXPECT_EQ(d.button[2].GetFont(), &bar.m_aCellFont[6]);

    // A repaint at the same size moves nothing and makes no font.
    d.edit[0].MoveWindow(0, 0, 5, 5);
    d.edit[1].SetFont(nullptr);
    bar.LayoutHostedView(d.barWnd.GetSafeHwnd());
    EXPECT_EQ(d.Rect(d.edit[0]), CRect(0, 0, 5, 5));
    EXPECT_EQ(d.edit[1].GetFont(), nullptr);
    EXPECT_EQ(frame.touches, 2); // the bar and the view of the first layout only
}

TEST_F(HostedViewTest, ANarrowBarTakesItsHeightFromTheWidth)
{
    HostedDisplay d({200, 100});
    Prepare(d);
    bar.LayoutHostedView(d.barWnd.GetSafeHwnd());
    EXPECT_EQ(d.Rect(d.edit[0]), CRect(4, 4, 4 + 188, 4 + 27));
    const int xs[] = {4, 68, 132};
    CWnd* small[] = {&d.edit[1], &d.edit[2], &d.edit[3], &d.button[0], &d.button[1], &d.button[2]};
    for (int k = 0; k < 6; ++k)
    {
        const int x = xs[k % 3];
        const int y = k < 3 ? 35 : 48;
        EXPECT_EQ(d.Rect(*small[k]), CRect(x, y, x + 60, y + 9)) << k;
    }
    // Another size with the same value cell keeps the fonts.
    d.edit[0].SetFont(nullptr);
    d.barWnd.MoveWindow(0, 0, 200, 90);
    bar.LayoutHostedView(d.barWnd.GetSafeHwnd());
    EXPECT_EQ(d.Rect(d.edit[0]), CRect(4, 4, 4 + 188, 4 + 27));
    EXPECT_EQ(d.edit[0].GetFont(), nullptr);
}

TEST_F(HostedViewTest, ASmallFieldFontThirteenHighAndFourWideIsMadeThreeWide)
{
    struct Case
    {
        int cell;
        int width; // the cell's width; 14 high gives a height of 13
        int expectedWidth;
    };
    // 80 / 19 and 80 / 18.7 are both 4; only the small fields are narrowed.
    const Case cases[] = {{1, 80, 3}, {3, 80, 3}, {0, 80, 4}, {2, 100, 5}};
    for (const Case& c : cases)
    {
        CSizingControlBarCF b;
        int* r = b.m_aLayoutRect[c.cell + 3];
        r[2] = c.width;
        r[3] = 14;
        ASSERT_TRUE(b.ApplyCellFont(nullptr, nullptr, c.cell)) << c.cell;
        LOGFONT lf;
        b.m_aCellFont[c.cell].GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, 13) << c.cell;
        EXPECT_EQ(lf.lfWidth, c.expectedWidth) << c.cell;
        // The same cell again: nothing to make.
        EXPECT_FALSE(b.ApplyCellFont(nullptr, nullptr, c.cell)) << c.cell;
    }
    CSizingControlBarCF b;
    EXPECT_FALSE(b.ComputeCellFont(7));
}

TEST_F(HostedViewTest, TheDiagramBarResizesTheDiagramAndTheOthersLayOutNothing)
{
    HostedDisplay d({400, 300});
    frame.bars[ISizingBarFrame::BAR_DIAGRAM] = &d.barWnd;
    bar.InitLayoutState();
    bar.LayoutHostedView(d.barWnd.GetSafeHwnd());
    ASSERT_EQ(frame.resized.size(), 1u);
    EXPECT_EQ(frame.resized[0].first, d.barWnd.GetSafeHwnd());
    EXPECT_EQ(frame.resized[0].second, CRect(0, 0, 400, 300));
    EXPECT_EQ(d.Rect(d.edit[0]), CRect(0, 0, 10, 10));

    HostedDisplay lamp({300, 100});
    frame.bars[ISizingBarFrame::BAR_LIGHT] = &lamp.barWnd;
    CSizingControlBarCF other;
    other.InitLayoutState();
    other.LayoutHostedView(lamp.barWnd.GetSafeHwnd());
    EXPECT_EQ(lamp.Rect(lamp.edit[0]), CRect(0, 0, 10, 10));
    EXPECT_EQ(frame.resized.size(), 1u);
}

TEST_F(CaptionBarTest, TheFloatingWindowKeepsTheFloatingSizeAboveItsMinimum)
{
    CSCBMiniDockFrameWnd docked(&torque);
    EXPECT_EQ(docked.GetSizingControlBar(), nullptr);
    torque.SetFloatRect(CRect(100, 100, 400, 300));
    Flush();
    CSCBMiniDockFrameWnd floating(&torque);
    EXPECT_EQ(floating.GetSizingControlBar(), &torque);
    EXPECT_EQ(torque.Host()->minimumSize(), QSize(37, 32));
    floating.OnSize(0, 250, 180);
    EXPECT_EQ(torque.m_sizeFloat, (CSize{250, 180}));
    floating.OnSize(0, 20, 180); // below the minimum: ignored
    EXPECT_EQ(torque.m_sizeFloat, (CSize{250, 180}));
    MINMAXINFO info{};
    floating.OnGetMinMaxInfo(&info);
    EXPECT_EQ(info.ptMinTrackSize, (CPoint{37, 32}));

    // The user's resize of the floating window becomes the floating size.
    torque.Host()->resize(320, 210);
    Flush();
    EXPECT_EQ(torque.m_sizeFloat, (CSize{320, 210}));
}

TEST_F(CaptionBarTest, ADoubleClickOnTheCaptionFloatsTheBar)
{
    QWidget* title = Title(angle);
    ASSERT_NE(title, nullptr);
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(20, title->height() / 2));
    Flush();
    EXPECT_EQ(angle.GetDockBarId(), AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_TRUE(angle.IsWindowVisible());
    EXPECT_TRUE(frame.hidden.empty());
}

TEST_F(CaptionBarTest, EdgeDragsStayWithinTheRowsMinimumsAndTheFreeArea)
{
    auto* central = new QWidget;
    frame.MainWindow()->setCentralWidget(central);
    Flush();
    const int free = central->width();
    ASSERT_GT(free, 100);

    // The inner edge of a bar docked at the right changes the column's width.
    torque.m_sizeVert = {200, 300};
    angle.m_sizeVert = {200, 300};
    angle.m_sizeMinVert = {120, 40};
    torque.StartTracking(HTLEFT, {500, 50});
    EXPECT_FALSE(torque.IsSideTracking());
    EXPECT_EQ(torque.m_nTrackPosMin, 500 - (free - 2));
    EXPECT_EQ(torque.m_nTrackPosMax, 500 + 200 - 120); // the row's largest minimum width
    CPoint far{5000, 50};
    torque.OnTrackUpdateSize(far);
    EXPECT_EQ(far.x, 580);
    EXPECT_EQ(torque.m_sizeVert.cx, 120);
    EXPECT_EQ(angle.m_sizeVert.cx, 120);
    CPoint back{-5000, 50};
    torque.OnTrackUpdateSize(back);
    EXPECT_EQ(torque.m_sizeVert.cx, 200 + free - 2);
    torque.StopTracking();
    EXPECT_FALSE(torque.m_bTracking);

    // The edge between two bars of the column moves length from one to the other.
    torque.m_sizeVert = {200, 300};
    angle.m_sizeVert = {200, 300};
    torque.StartTracking(HTBOTTOM, {600, 400});
    EXPECT_TRUE(torque.IsSideTracking());
    EXPECT_EQ(torque.m_nTrackPosMin, 400 - (300 - 32));
    EXPECT_EQ(torque.m_nTrackPosMax, 400 + (300 - 40));
    CPoint down{600, 430};
    torque.OnTrackUpdateSize(down);
    EXPECT_EQ(torque.m_sizeVert.cy, 330);
    EXPECT_EQ(angle.m_sizeVert.cy, 270);
    CPoint up{600, 380};
    torque.OnTrackUpdateSize(up);
    EXPECT_EQ(torque.m_sizeVert.cy, 280);
    EXPECT_EQ(angle.m_sizeVert.cy, 320);
    torque.StopTracking();
}
