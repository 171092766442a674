/*
 * Exercises custom windows and what surrounds them: the kept surface they draw on, mouse capture,
 * cursors, popup menus, a slider, a docked bar and a gallery of drawing calls. Several cases start
 * from a small window that paints a fixed picture and records its callbacks, so a test can compare
 * pixels and tell whether a paint really ran. Mouse input is built by hand and delivered
 * synchronously to a chosen widget. Menu picks come from a scripted runner, and posted commands
 * arrive only after a flush.
 */
#include "GuiFixture.h"
#include "platform/CControlBar.h"
#include "platform/CDC.h"
#include "platform/CFrameWnd.h"
#include "platform/CMenuRunner.h"
#include "platform/CSliderCtrl.h"
#include "platform/CSurface.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"

#include <QDockWidget>
#include <QMenu>
#include <QMouseEvent>
#include <cstring>

namespace
{
// A custom window that paints a fixed picture and records its mouse and capture traffic.
class CPicture : public CWnd
{
public:
    // The picture does not scale: the base colour covers 100 by 60 and the yellow block x 10 to
    // 39, y 10 to 29. The tests sample (5, 5) and (50, 15) for the base and (15, 15) for the
    // block. The counter tells a rerun of this method from a repaint out of the kept surface.
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++paints;
        dc.FillSolidRect(0, 0, 100, 60, RGB(40, 120, 200));
        dc.FillSolidRect(10, 10, 30, 20, RGB(250, 250, 0));
    }
    void OnMouseMove(UINT, CPoint pt) override { moves.push_back(pt); }
    void OnLButtonUp(UINT, CPoint pt) override { ups.push_back(pt); }
    void OnCaptureChanged(CWnd* w) override
    {
        ++captureChanges;
        lastNewCapture = w;
    }
    BOOL OnSetCursor(CWnd*, UINT, UINT) override
    {
        if (!crossCursor)
            return FALSE;
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        return TRUE;
    }
    int paints = 0;
    int captureChanges = 0;
    // Starts at a value that is neither null nor a real window, so a null seen after release
    // proves the callback ran with it. It is compared and never dereferenced.
    CWnd* lastNewCapture = reinterpret_cast<CWnd*>(1);
    bool crossCursor = false;
    std::vector<CPoint> moves, ups;
};

// The point is in w's own coordinates and may lie outside it; the global position is derived from
// it. A release names its button as cause but reports none as held, as Qt does once the button has
// gone up.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent e(type, local, w->mapToGlobal(local), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class SurfaceTest : public GuiFixture
{
protected:
    void Make(CPicture& w, const char* cls = "TestPicture")
    {
        ASSERT_TRUE(w.Create(cls, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
        w.Host()->move(200, 100);
        Activate(w);
    }
};
} // namespace

TEST_F(SurfaceTest, NotXorBetweenPaintsLeavesThePictureAsItWas)
{
    CPicture w;
    Make(w);
    // Converted to RGB32 because image comparison also needs equal formats, and this one is
    // compared with the surface itself later.
    const QImage painted = w.Host()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int paintsBefore = w.paints;

    auto crosshair = [&]
    {
        CClientDC dc(&w);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0)); // inverts in NOT-XOR mode
        dc.SelectObject(&pen);
        // The mode stores NOT (pen XOR screen), which with a black pen is the inverse of the
        // screen. Doing it twice gives the old colour back: 40 becomes 215 and then 40 again.
        dc.SetROP2(R2_NOTXORPEN);
        dc.MoveTo(50, 0);
        dc.LineTo(50, 60);
        // Where the lines cross at (50, 30) a single call inverts twice, so the checks sample (50,
        // 15), which is on one line only.
        dc.MoveTo(0, 30);
        dc.LineTo(100, 30);
    };
    crosshair();
    // The next paint shows the crosshair without running the window's paint again.
    const QImage shown = w.Host()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(w.paints, paintsBefore);
    EXPECT_NE(shown.pixel(50, 15), painted.pixel(50, 15));
    EXPECT_EQ(shown.pixel(5, 5), painted.pixel(5, 5));
    EXPECT_EQ(shown.pixel(50, 15), ~painted.pixel(50, 15) | 0xFF000000u);

    QImage afterOnce;
    {
        auto* host = dynamic_cast<CSurfaceHost*>(w.Host());
        afterOnce = host->Surface();
    }
    EXPECT_NE(afterOnce, painted);
    crosshair();
    auto* host = dynamic_cast<CSurfaceHost*>(w.Host());
    EXPECT_EQ(host->Surface(), painted);

    // The focus rectangle inverts and restores the same way.
    {
        CClientDC dc(&w);
        dc.DrawFocusRect(CRect(5, 5, 45, 35));
        EXPECT_NE(host->Surface(), painted);
        dc.DrawFocusRect(CRect(5, 5, 45, 35));
    }
    EXPECT_EQ(host->Surface(), painted);
}

// A size taken and given back within one turn, as a stored picture is laid out at its output size,
// keeps the surface; a size that stays gets a new one, painted whole at the next paint.
TEST_F(SurfaceTest, ASizeGivenBackKeepsTheSurfaceAndANewOneIsPaintedWhole)
{
    CPicture w;
    Make(w);
    auto* host = dynamic_cast<CSurfaceHost*>(w.Host());
    ASSERT_TRUE(host && w.RenderSurface());
    // The cache key changes when the image is replaced or written to, so an equal key later shows
    // that the surface was left alone.
    const qint64 surface = host->Surface().cacheKey();
    const int paints = w.paints;
    // The loop does not process queued events between the two sizes, so the window is back at 100
    // by 60 before a queued paint could need the larger surface.
    for (const CSize size : {CSize(1600, 1200), CSize(100, 60)})
    {
        w.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        host->InvalidateAll();
    }
    EXPECT_EQ(host->Surface().cacheKey(), surface);
    EXPECT_EQ(w.paints, paints);

    w.SetWindowPos(nullptr, 0, 0, 200, 120, SWP_NOMOVE | SWP_NOZORDER);
    // Only a 20 by 20 corner is marked invalid. The pixel at (90, 50) lies outside it, so its
    // colour shows that the new surface was painted whole and not clipped to the corner.
    host->InvalidateRegion(QRegion(0, 0, 20, 20), false);
    const QImage* grown = w.RenderSurface();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->size(), QSize(200, 120));
    EXPECT_EQ(w.paints, paints + 1);
    EXPECT_EQ(grown->pixel(15, 15), QColor(250, 250, 0).rgb());
    EXPECT_EQ(grown->pixel(90, 50), QColor(40, 120, 200).rgb());
}

TEST_F(SurfaceTest, CaptureSendsMouseInClientCoordinates)
{
    CPicture w, other;
    Make(w);
    Make(other, "OtherPicture");
    other.Host()->move(600, 400);
    EXPECT_EQ(w.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &w);

    // A move far outside, then a release over another window, reach the capturing window.
    const QPoint global = w.Host()->mapToGlobal(QPoint(-20, 300));
    SendMouse(other.Host(), QEvent::MouseMove, other.Host()->mapFromGlobal(global));
    SendMouse(other.Host(), QEvent::MouseButtonRelease, other.Host()->mapFromGlobal(global), Qt::LeftButton);
    ASSERT_EQ(w.moves.size(), 1u);
    EXPECT_EQ(w.moves[0], (CPoint{-20, 300}));
    ASSERT_EQ(w.ups.size(), 1u);
    EXPECT_EQ(w.ups[0], (CPoint{-20, 300}));
    EXPECT_TRUE(other.moves.empty());
    EXPECT_TRUE(other.ups.empty());

    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(w.captureChanges, 1);
    EXPECT_EQ(w.lastNewCapture, nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    // Destroying the capturing window releases the capture.
    other.SetCapture();
    other.DestroyWindow();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(other.captureChanges, 1);
}

TEST_F(SurfaceTest, SetCursorShowsItsShapeElseTheClassCursor)
{
    WNDCLASS wc;
    wc.lpszClassName = "CursorPicture";
    wc.hCursor = LoadCursor(nullptr, IDC_SIZEALL);
    ASSERT_TRUE(AfxRegisterClass(&wc));
    CPicture w;
    Make(w, "CursorPicture");
    EXPECT_EQ(w.Host()->cursor().shape(), Qt::SizeAllCursor);
    w.crossCursor = true;
    SendMouse(w.Host(), QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(w.Host()->cursor().shape(), Qt::CrossCursor);
    w.crossCursor = false;
    SendMouse(w.Host(), QEvent::MouseMove, QPoint(6, 5));
    EXPECT_EQ(w.Host()->cursor().shape(), Qt::SizeAllCursor);
    CPoint at;
    GetCursorPos(&at);
    // The expected position is that of the last event sent, not of the real pointer, which these
    // events do not move.
    const QPoint global = w.Host()->mapToGlobal(QPoint(6, 5));
    EXPECT_EQ(at, (CPoint{global.x(), global.y()}));
}

TEST_F(SurfaceTest, TrackPopupMenuReturnsOrPostsThePick)
{
    CRecordingMenuRunner runner;
    // The runner lives on this stack, so it is uninstalled with null at the end of the test.
    SetMenuRunner(&runner);
    CPicture owner;
    Make(owner);
    struct Sink : CWnd
    {
        std::vector<UINT> commands;
        BOOL OnCommand(WPARAM w, LPARAM) override
        {
            commands.push_back(LOWORD(w));
            return TRUE;
        }
    } sink;
    ASSERT_TRUE(sink.Create("Sink", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));

    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | MF_CHECKED, 60006, "Zoom");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_OWNERDRAW, 60007, reinterpret_cast<const char*>(0x1234));
    // One answer is used per menu shown: the first call picks 60006, the second 60007, and the
    // third finds none left.
    runner.answers = {60006, 60007};
    // TPM_RETURNCMD hands the pick back as the result, and the flush proves that no command was
    // posted as well.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 30, 40, &sink), 60006);
    Flush();
    EXPECT_TRUE(sink.commands.empty());
    ASSERT_EQ(runner.shown.size(), 1u);
    const auto& items = runner.shown[0];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, CString("Zoom"));
    EXPECT_TRUE(items[0].checked);
    EXPECT_TRUE(items[1].separator);
    EXPECT_TRUE(items[2].ownerDraw);
    EXPECT_EQ(runner.points[0], (CPoint{30, 40}));

    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 30, 40, &sink));
    EXPECT_TRUE(sink.commands.empty()); // posted, not sent
    Flush();
    EXPECT_EQ(sink.commands, std::vector<UINT>{60007});
    // Nothing picked: nothing posted.
    EXPECT_TRUE(menu.TrackPopupMenu(0, 0, 0, &sink));
    Flush();
    EXPECT_EQ(sink.commands.size(), 1u);
    SetMenuRunner(nullptr);
}

TEST_F(SurfaceTest, OwnerDrawnItemsAreMeasuredAndDrawnInTheMenuFont)
{
    struct CODMenu : CMenu
    {
        // Text is measured here and again while drawing. Equal widths show that both device
        // contexts carry the menu's font.
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override
        {
            mis->itemWidth = 120;
            mis->itemHeight = 23;
            measuredWidth = mis->hDC->GetTextExtent("Messwert speichern").cx;
        }
        void DrawItem(LPDRAWITEMSTRUCT dis) override
        {
            // The structure is copied because it belongs to the caller; the checks read the
            // rectangle, state and ids from the copy, not its device context.
            draws.push_back(*dis);
            drawnWidth = dis->hDC->GetTextExtent("Messwert speichern").cx;
            dis->hDC->FillSolidRect(dis->rcItem,
                                    (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 255, 0));
        }
        int measuredWidth = 0, drawnWidth = 0;
        std::vector<DRAWITEMSTRUCT> draws;
    } menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_OWNERDRAW, 10002, reinterpret_cast<const char*>(0x42));

    QMenu qmenu;
    QFont big = qmenu.font();
    big.setPixelSize(17); // differs from the default font, so a mix-up shows
    qmenu.setFont(big);
    menu.RealizePopup(&qmenu, nullptr);
    qmenu.popup(QPoint(0, 0));
    QApplication::processEvents();
    // The item must be active before the grab, which draws it again: the last recorded draw is
    // then the selected one, filled blue.
    qmenu.setActiveAction(qmenu.actions().at(0));
    const QImage shot = qmenu.grab().toImage();
    ASSERT_FALSE(menu.draws.empty());
    const DRAWITEMSTRUCT& d = menu.draws.back();
    // The system adds its check-mark column to what the item measured.
    EXPECT_EQ(d.rcItem.Width(), 120 + GetSystemMetrics(SM_CXMENUCHECK) - 1);
    EXPECT_EQ(d.rcItem.Height(), 23);
    EXPECT_TRUE(d.itemState & ODS_SELECTED);
    EXPECT_EQ(d.itemID, 10002u);
    EXPECT_EQ(d.itemData, 0x42u);
    EXPECT_EQ(QColor(shot.pixel(d.rcItem.left + 5, d.rcItem.top + 5)), QColor(0, 0, 255));
    EXPECT_EQ(menu.measuredWidth, menu.drawnWidth);
    EXPECT_EQ(menu.measuredWidth, QFontMetrics(big).horizontalAdvance("Messwert speichern"));
    qmenu.hide();
}

TEST_F(SurfaceTest, TrackbarAndBarTitle)
{
    CPicture parent;
    Make(parent);
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 30), &parent, 4711));
    slider.SetRange(0, 10000);
    slider.SetPos(-9);
    EXPECT_EQ(slider.GetPos(), 0);
    slider.SetPos(12000);
    EXPECT_EQ(slider.GetPos(), 10000);
    CRect channel, thumb;
    slider.GetChannelRect(&channel);
    slider.GetThumbRect(&thumb);
    EXPECT_FALSE(channel.IsRectEmpty());
    EXPECT_GT(channel.Width(), 50);
    EXPECT_FALSE(thumb.IsRectEmpty());

    struct CBar : CControlBar
    {
        CPoint origin{4, 2}; // the close box's top-left in the bar's window
        int gripperPaints = 0;
        void NcPaintGripper(CDC* dc, const CRect& rc) override
        {
            ++gripperPaints;
            CControlBar::NcPaintGripper(dc, rc);
        }
        // The point arrives in screen coordinates, so the 11 by 11 box is shifted by the window's
        // origin. Right and bottom are exclusive: with the window at 0, x from 4 to 14 counts as
        // the close box.
        UINT OnNcHitTest(CPoint screen) override
        {
            CRect w;
            GetWindowRect(&w);
            CRect box(origin.x, origin.y, origin.x + 11, origin.y + 11);
            box.OffsetRect(w.left, w.top);
            return screen.x >= box.left && screen.x < box.right && screen.y >= box.top &&
                           screen.y < box.bottom
                       ? HTCLOSE
                       : HTCLIENT;
        }
    };
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(0));
    frame.MainWindow()->resize(500, 400);
    CBar bar;
    ASSERT_TRUE(bar.Create("Bar", &frame, 3001, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    frame.EnableDocking(CBRS_ALIGN_ANY);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    frame.ShowWindow(SW_SHOW);
    Flush();
    auto* dock = qobject_cast<QDockWidget*>(bar.Host());
    QWidget* title = dock->titleBarWidget();
    ASSERT_NE(title, nullptr);
    title->grab();
    EXPECT_GT(bar.gripperPaints, 0);
    // Five pixels into the box, at (9, 7) of the dock. It is translated because the title widget
    // receives the click, while the hit test works from the bar's window.
    const QPoint inBox = title->mapFrom(dock, QPoint(bar.origin.x + 5, bar.origin.y + 5));
    EXPECT_EQ(bar.OnNcHitTest({title->mapToGlobal(inBox).x(), title->mapToGlobal(inBox).y()}), HTCLOSE);
    EXPECT_EQ(HTCLOSE, 20u);
    SendMouse(title, QEvent::MouseButtonPress, inBox, Qt::LeftButton);
    SendMouse(title, QEvent::MouseButtonRelease, inBox, Qt::LeftButton);
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(SurfaceTest, GalleryOfPrimitivesIsKeptAsPng)
{
    // Every primitive, pen style, hatch, font and rotated text in one window, for review.
    struct CGallery : CWnd
    {
        void OnPaint() override
        {
            CPaintDC dc(this);
            dc.FillSolidRect(0, 0, 480, 320, RGB(255, 255, 255));
            const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
            for (int i = 0; i < 5; ++i)
            {
                CPen pen(styles[i], 1, RGB(0, 0, 160));
                dc.SelectObject(&pen);
                dc.MoveTo(10, 10 + 8 * i);
                dc.LineTo(150, 10 + 8 * i);
                // The pen dies at the end of this pass, so a stock pen takes its place in the
                // context first.
                dc.SelectStockObject(BLACK_PEN);
            }
            for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h)
            {
                // Hatch constants run from 0 to 5 and serve as column numbers too: each square is
                // 36 wide on a 40 pixel pitch, so hatch 2 starts at x = 90 and ends before 126.
                CBrush hatch(h, RGB(160, 0, 0));
                dc.FillRect(CRect(10 + 40 * h, 60, 46 + 40 * h, 96), &hatch);
            }
            CBrush yellow(RGB(250, 220, 0));
            dc.SelectObject(&yellow);
            dc.Rectangle(10, 110, 60, 150);
            dc.Ellipse(70, 110, 120, 150);
            dc.RoundRect(130, 110, 180, 150, 12, 12);
            const CPoint tri[] = {{190, 150}, {215, 110}, {240, 150}};
            dc.Polygon(tri, 3);
            dc.Draw3dRect(250, 110, 40, 40, RGB(255, 255, 255), RGB(90, 90, 90));
            CRect edge(300, 110, 340, 150);
            dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
            dc.DrawFocusRect(CRect(350, 110, 390, 150));
            CRect check(400, 115, 413, 128);
            dc.DrawFrameControl(&check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
            const char* faces[] = {"Arial", "Times New Roman", "Courier New", "Marlett"};
            for (int i = 0; i < 4; ++i)
            {
                CFont f;
                f.CreateFont(-14, 0, 0, 0, i == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, faces[i]);
                dc.SelectObject(&f);
                dc.SetBkMode(TRANSPARENT);
                dc.TextOut(10, 170 + 20 * i, i == 3 ? CString("r") : CString(faces[i]));
                dc.SelectStockObject(DEFAULT_GUI_FONT);
            }
            CFont up;
            // Angles are in tenths of a degree: 900 turns the text by 90, and it runs upwards from
            // (260, 300).
            up.CreateFont(-14, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
            dc.SelectObject(&up);
            dc.TextOut(260, 300, "Drehmoment");
            dc.SelectStockObject(DEFAULT_GUI_FONT);
            CRect box(300, 170, 470, 300);
            dc.DrawText("DrawText: centred\nand word-wrapped over several lines", &box,
                        DT_CENTER | DT_WORDBREAK);
        }
    } gallery;
    ASSERT_TRUE(gallery.Create("Gallery", "", WS_POPUP, CRect(0, 0, 480, 320), nullptr, 0));
    const QImage* surface = gallery.RenderSurface(); // hidden: the paint runs on demand
    ASSERT_NE(surface, nullptr);
    // (12, 10) lies on the solid line and (12, 100) in the white gap between hatches and shapes,
    // so they differ only if the paint ran.
    EXPECT_NE(surface->pixel(12, 10), surface->pixel(12, 100));
    gallery.ShowWindow(SW_SHOW);
    EXPECT_FALSE(SaveWindowPng(gallery.Host(), "drawing-gallery").isEmpty());
}
