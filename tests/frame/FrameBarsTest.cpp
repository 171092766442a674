// The frame's caption bars: their sizes across runs, their close boxes and the displays they
// lay out.
#include "FrameTestSupport.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>

namespace
{
constexpr const char* kTorqueSizes = "AllViewState\\BarState\\ViewBar-SCBar-123";

class FrameBarsTest : public GuiFixture
{
protected:
    FrameBarsTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameBarsTest() override
    {
        h.Stop();
        Flush();
    }
    // The program's frame after its start-up, showing its stored layout.
    CMainFrame* StartAndShow()
    {
        CMainFrame* frame = h.Start();
        Flush();
        if (frame)
        {
            frame->RestoreWindowAndBars();
            Flush();
        }
        return frame;
    }
    // Paints the frame as the screen would; the bars run their layout on it.
    static void Paint(CMainFrame* frame)
    {
        frame->MainWindow()->grab();
        QApplication::processEvents();
    }
    static void ClickCloseBox(CSizingControlBarG& bar)
    {
        QWidget* title = qobject_cast<QDockWidget*>(bar.Host())->titleBarWidget();
        ASSERT_NE(title, nullptr);
        bar.TitlePaintRect(CRect(0, 0, title->width(), title->height()));
        const CPoint o = bar.m_btnClose.m_ptOrigin;
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(o.x + 5, o.y + 5));
    }

    CTempDir dir;
    CFrameHarness h;
};
} // namespace

TEST_F(FrameBarsTest, BarSizesComeBackWithTheLayoutAndGoWithAResetOfTheViews)
{
    h.store.WriteInt(kTorqueSizes, "sizeVertCX", 320);
    h.store.WriteInt(kTorqueSizes, "sizeFloatCX", 10); // below the minimum of 259
    CMainFrame* frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    // The column takes the widest of its bars.
    EXPECT_EQ(frame->m_wndViewBar[0].Host()->width(), 320);
    EXPECT_EQ(frame->m_wndViewBar[3].Host()->width(), 320);
    EXPECT_EQ(frame->m_wndViewBar[0].m_sizeFloat.cx, 259);
    h.Stop();
    EXPECT_EQ(h.store.GetInt(kTorqueSizes, "sizeVertCX", -1), 320);
    EXPECT_EQ(h.store.GetInt(kTorqueSizes, "sizeFloatCX", -1), 259);
    EXPECT_EQ(h.store.GetInt("AllViewState\\BarState\\ViewBar-SCBar-185", "sizeHorzCY", -1), 160);

    frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->ResetRegistrySection("AllViewState", 1), 1);
    h.Stop();
    EXPECT_TRUE(h.store.EnumValues(kTorqueSizes).empty());
}

TEST_F(FrameBarsTest, TheCloseBoxRunsTheViewToggleOnceAndOnlyAfterTheStartUp)
{
    // The registrations are still queued: the start-up has not completed.
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->m_bStartUpPending);
    frame->ShowWindow(SW_SHOW);
    QApplication::processEvents();
    Paint(frame);
    ClickCloseBox(frame->m_wndViewBar[0]);
    EXPECT_FALSE(frame->m_wndViewBar[0].IsWindowVisible());
    EXPECT_EQ(frame->m_pTreeCtrlStruct->CheckState[0], 1);
    EXPECT_EQ(frame->m_wndViewBar[0].m_aLayoutRect[1][2], 0); // no layout either
    h.Stop();

    frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->m_bStartUpPending);
    int* state = frame->m_pTreeCtrlStruct->CheckState;
    ASSERT_EQ(state[1], 2); // the angle is not measured: its bar is hidden
    state[1] = 0;
    frame->OnViewDigitalDisplay(10014);
    EXPECT_EQ(state[1], 1);
    Flush();
    Paint(frame);
    ASSERT_TRUE(frame->m_wndViewBar[1].IsWindowVisible());
    ClickCloseBox(frame->m_wndViewBar[1]);
    Flush();
    // Toggled once: hidden and its entry hidden; twice would have shown it again.
    EXPECT_FALSE(frame->m_wndViewBar[1].IsWindowVisible());
    EXPECT_EQ(state[1], 0);
    EXPECT_TRUE(frame->m_wndViewBar[0].IsWindowVisible());
    EXPECT_EQ(state[0], 1);
}

TEST_F(FrameBarsTest, FourDisplayBarsDockedRightLayOutTheirControlsAndRenderToPng)
{
    CMainFrame* frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    frame->m_pTreeCtrlStruct->CheckState[1] = 0;
    frame->OnViewDigitalDisplay(10014); // the angle bar too
    frame->OnViewDigitalDisplay(10017); // and no lamp
    frame->MainWindow()->resize(1100, 900);
    Flush();
    Paint(frame);
    Flush();
    Paint(frame);
    CWnd* views[4] = {frame->m_sPointer.pTorque, frame->m_sPointer.pAngle, frame->m_sPointer.pSpeed,
                      frame->m_sPointer.pPower};
    for (int i = 0; i < 4; ++i)
    {
        CViewBar& bar = frame->m_wndViewBar[i];
        ASSERT_TRUE(bar.IsWindowVisible()) << i;
        EXPECT_EQ(bar.GetDockBarId(), AFX_IDW_DOCKBAR_RIGHT) << i;
        EXPECT_TRUE(bar.HasGripper()) << i;
        ASSERT_NE(views[i], nullptr) << i;
        // The value field fills its cell, the buttons their row.
        const int* cell = bar.m_aLayoutRect[3];
        ASSERT_GT(cell[2], 0) << i;
        const QRect value = views[i]->GetDlgItem(1006)->Host()->geometry();
        EXPECT_EQ(value, QRect(cell[0], cell[1], cell[2], cell[3])) << i;
        const int* button = bar.m_aLayoutRect[9];
        EXPECT_EQ(views[i]->GetDlgItem(1002)->Host()->geometry(),
                  QRect(button[0], button[1], button[2], button[3]))
            << i;
        EXPECT_EQ(views[i]->GetDlgItem(1006)->GetFont(), &bar.m_aCellFont[0]) << i;
    }
    EXPECT_FALSE(frame->m_wndViewBar[4].IsWindowVisible());
    const QString path = GuiFixture::SaveWindowPng(frame->MainWindow(), "frame-display-bars");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_GT(QFileInfo(path).size(), 1000);
}

// The display fields keep their fonts' proportions: a text that fits is drawn at the cell font's
// size, a longer one smaller as a whole, never squeezed sideways, and always whole in its field.
TEST_F(FrameBarsTest, DisplayFieldsDrawTheirTextsWholeAndUnsqueezed)
{
    CMainFrame* frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    for (int width : {1400, 1000})
    {
        frame->MainWindow()->resize(width, 900);
        Flush();
        Paint(frame);
        Flush();
        Paint(frame);
        CWnd* view = frame->m_sPointer.pTorque;
        ASSERT_NE(view, nullptr);
        const CViewBar& bar = frame->m_wndViewBar[0];
        struct Field
        {
            UINT id;
            int cell;
        };
        for (const Field field : {Field{1006, 0}, Field{1003, 1}, Field{1004, 2}, Field{1005, 3}})
            for (const char* text : {"0", "-8208.25 °", "-123456.789 kN·m"})
            {
                SCOPED_TRACE(std::to_string(width) + " " + std::to_string(field.id) + " " + text);
                CWnd* edit = view->GetDlgItem(field.id);
                ASSERT_NE(edit, nullptr);
                edit->SetWindowText(text);
                QApplication::processEvents();
                const QFont drawn = edit->Host()->font();
                EXPECT_TRUE(drawn.stretch() == 0 || drawn.stretch() == 100) << drawn.stretch();
                const int room = edit->Host()->contentsRect().width() - 4;
                EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(QString::fromUtf8(text)), room);
                if (std::string(text) == "0")
                    EXPECT_EQ(drawn.pixelSize(), bar.m_aCellFont[field.cell].QtFont().pixelSize());
            }
    }
}

// A window too small for the page it shows: the page scrolls, so every control of it can be
// brought into sight; a window large enough shows no scroll bar.
TEST_F(FrameBarsTest, APageLargerThanItsViewScrollsEveryControlIntoSight)
{
    CMainFrame* frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    frame->MainWindow()->show();
    struct Row
    {
        UINT page;
        QSize size;
        int scrolls;       // 1 yes, 0 no, -1 either
        int naviWidth = 0; // the navigation bar made this wide first, when not 0
    };
    // The measurement page beside the display bars in a small window needs more width than it
    // gets; back in a large window nothing scrolls. The connection page, which lays its controls
    // out to the view, scrolls once the view is below its least size.
    const Row rows[] = {
        {IDD_DLG_MEASURE_DIAGRAM, {900, 600}, 1},         {IDD_DLG_MEASURE_DIAGRAM, {1600, 1200}, 0},
        {IDD_DLG_MEASURE_ADJUST, {900, 600}, -1},         {IDD_DLG_MEASURE_ADJUST, {1600, 1200}, 0},
        {IDD_DLG_MEASURE_DIAGRAM, {900, 600}, 1},         {IDD_DLG_SENSOR_CONNECTION, {800, 600}, 1, 440},
        {IDD_DLG_SENSOR_CONNECTION, {1600, 1200}, 0, 200}};
    for (const Row& row : rows)
    {
        const int page = static_cast<int>(row.page);
        const QSize size = row.size;
        SCOPED_TRACE(std::to_string(page) + " at " + std::to_string(size.width()));
        frame->MainWindow()->resize(size);
        if (row.naviWidth > 0)
            frame->MainWindow()->resizeDocks({qobject_cast<QDockWidget*>(frame->m_wndViewBarNavi.Host())},
                                             {row.naviWidth}, Qt::Horizontal);
        frame->ShowPage(page);
        Advance(60);
        Flush();
        Paint(frame);
        Flush();
        auto* area = qobject_cast<QScrollArea*>(frame->MainWindow()->centralWidget());
        ASSERT_NE(area, nullptr);
        CWnd* shown = frame->m_sPointer.pView->PageOf(static_cast<UINT>(page));
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->IsWindowVisible());
        const bool scrolls =
            area->horizontalScrollBar()->maximum() > 0 || area->verticalScrollBar()->maximum() > 0;
        if (row.scrolls >= 0)
            EXPECT_EQ(scrolls, row.scrolls == 1);
        if (&row == &rows[0])
            EXPECT_FALSE(
                GuiFixture::SaveWindowPng(frame->MainWindow(), "frame-small-window-scrolls").isEmpty());
        for (CWnd* child : CWnd::ChildWindows(shown))
        {
            QWidget* w = child->Host();
            if (!(child->GetStyle() & WS_VISIBLE) || qobject_cast<QGroupBox*>(w))
                continue;
            // Inside its page, or the page cuts it wherever it scrolls to.
            EXPECT_TRUE(shown->Host()->rect().contains(w->geometry())) << child->GetDlgCtrlID();
            area->ensureWidgetVisible(w, 0, 0);
            Flush();
            // Whole, or as much of it as the viewport holds.
            const QRect inViewport(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            EXPECT_EQ(inViewport.intersected(area->viewport()->rect()).size(),
                      w->size().boundedTo(area->viewport()->size()))
                << child->GetDlgCtrlID();
        }
    }
}

// The TARE and reset buttons keep their font's proportions too and show their whole texts.
TEST_F(FrameBarsTest, DisplayButtonsShowTheirTextsWholeAndUnsqueezed)
{
    CMainFrame* frame = StartAndShow();
    ASSERT_NE(frame, nullptr);
    for (int width : {1400, 1000})
    {
        frame->MainWindow()->resize(width, 900);
        Flush();
        Paint(frame);
        Flush();
        Paint(frame);
        CWnd* view = frame->m_sPointer.pTorque;
        ASSERT_NE(view, nullptr);
        for (UINT id : {1000u, 1001u, 1002u})
            for (const char* text : {"TARA", "MIN Reset", "MAX Reset", "TARE (off)"})
            {
                SCOPED_TRACE(std::to_string(width) + " " + std::to_string(id) + " " + text);
                CWnd* button = view->GetDlgItem(id);
                ASSERT_NE(button, nullptr);
                button->SetWindowText(text);
                QApplication::processEvents();
                const QFont drawn = button->Host()->font();
                EXPECT_TRUE(drawn.stretch() == 0 || drawn.stretch() == 100) << drawn.stretch();
                EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(QString::fromUtf8(text)),
                          button->Host()->width() - 8);
            }
    }
}
