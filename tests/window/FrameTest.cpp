// The start-up sequence of application, document template, frame, views and bars, and a
// rendered frame kept as a picture of the run.
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CEdit.h"
#include "platform/CFrameWnd.h"
#include "platform/CImageList.h"
#include "platform/CTreeCtrl.h"
#include "platform/CWinApp.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace
{
// Shared by the views and the frame, which the framework creates itself, so a test has no object
// to hand them. It outlives each test; the FrameTest constructor empties it.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

class CDoc : public CDocument
{
};

// The digital display on template 132.
class CDisplayView : public CFormView
{
public:
    CDisplayView() : CFormView(132) {}
    void OnInitialUpdate() override
    {
        CFormView::OnInitialUpdate();
        // The control id is the one given to Create, 1000 or 1001, so the log tells the two
        // displays apart.
        Log().push_back("display " + std::to_string(GetDlgCtrlID()));
    }
};

class CPage : public CDialog
{
public:
    CPage() : CDialog(134) {}
};

// A view whose page fills it and keeps its controls where the template put them.
class CFollowingView : public CView
{
public:
    // The page is made on the first update and kept. IsCreated guards against making it twice if a
    // further update comes.
    void OnInitialUpdate() override
    {
        if (!page.IsCreated() && page.Create(134, this))
        {
            FollowChildExtent(&page);
            page.ShowWindow(SW_SHOW);
        }
    }
    // The view may get a size before its first update, when there is no page to move yet.
    void OnSize(UINT, int cx, int cy) override
    {
        if (page.IsCreated())
            page.MoveWindow(0, 0, cx, cy);
    }
    CPage page;
};

// A view whose page lays its one control out to the view's size, down to the page's least size.
class CSelfPlacingView : public CView
{
public:
    void OnInitialUpdate() override
    {
        if (!page.IsCreated() && page.Create(134, this))
        {
            FollowChildExtent(&page);
            // The page refuses to become smaller than this, even when OnSize asks for less. That
            // is what pushes it beyond a small window and makes the view scroll.
            page.SetLeastSize(300, 200);
            page.ShowWindow(SW_SHOW);
        }
    }
    void OnSize(UINT, int cx, int cy) override
    {
        if (!page.IsCreated())
            return;
        page.MoveWindow(0, 0, cx, cy);
        CRect r;
        // Read back after the move instead of using cx and cy: the page may have stayed at its
        // least size, and the control has to fill the real page, not the size asked for.
        page.GetClientRect(&r);
        for (CWnd* child : CWnd::ChildWindows(&page))
            child->MoveWindow(0, 0, r.Width(), r.Height());
    }
    CPage page;
};

class CMainView : public CView
{
public:
    void OnInitialUpdate() override
    {
        // Logged before the page is made and on each call, so a second initial update would show
        // up as an extra entry.
        Log().push_back("main view");
        // The pages come into being at the first update, as children of the view.
        if (!page.IsCreated() && page.Create(134, this))
            page.ShowWindow(SW_SHOW);
    }
    void OnSize(UINT, int cx, int cy) override
    {
        if (page.IsCreated())
            page.MoveWindow(0, 0, cx, cy);
    }
    CPage page;
};

class CMainFrm : public CFrameWnd
{
public:
    // Static because the frame is created inside OnFileNew through its runtime class, before a
    // test could reach the object. A test that sets it has to clear it again, or later frames fail
    // too.
    static inline bool failCreate = false;
    // Builds the frame's contents from the outside in: the base part, the status bar, two display
    // bars, the navigation tree and the trace dialog. Any step that fails returns -1, which makes
    // the whole frame creation fail.
    int OnCreate() override
    {
        // The base call stands first in the condition, so it runs even when a failure is wanted.
        // The test therefore fails a frame whose base part has already been set up.
        if (CFrameWnd::OnCreate() == -1 || failCreate)
            return -1;
        Log().push_back("frame created");
        if (!status.Create(this))
            return -1;
        // The first pane has id 0 and takes the message text set below; the count passed to
        // SetIndicators must match this array.
        const UINT panes[] = {0, 5069, 5070, 5071};
        status.SetIndicators(panes, 4);
        status.SetPaneText(0, "Bereit");
        const char* captions[] = {"Drehmoment", "Drehwinkel"};
        for (int i = 0; i < 2; ++i)
        {
            if (!bars[i].Create(captions[i], this, 123 + 2 * i))
                return -1;
            bars[i].EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
            // Does by hand what a frame does for its main view: the view object comes from the
            // factory of its runtime class. The cast is valid because the class named here is
            // CDisplayView.
            CCreateContext ctx;
            ctx.m_pNewViewClass = RuntimeClassOf<CDisplayView>("CAFormTorque");
            auto* view = static_cast<CDisplayView*>(ctx.m_pNewViewClass->m_pfnCreateWnd());
            // Ownership is taken before Create, so the view is freed even if the creation fails
            // and this function returns early.
            views[i].reset(view);
            // The view is a child of its bar, not of the frame, yet it must still get the initial
            // update. It starts with an empty rectangle; SetChild then hands it to the bar.
            if (!view->Create("CAFormTorque", "", WS_CHILD | WS_VISIBLE, CRect(), &bars[i], 1000 + i))
                return -1;
            bars[i].SetChild(view);
            DockControlBar(&bars[i], AFX_IDW_DOCKBAR_RIGHT);
        }
        if (!navi.Create("Navigation", this, 127))
            return -1;
        navi.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(), &navi, 10001))
            return -1;
        navi.SetChild(&tree);
        CreateTreeImages(images);
        tree.SetImageList(&images, TVSIL_NORMAL);
        // The two numbers are the images for the normal and the selected state.
        HTREEITEM file = tree.InsertItem("Datei", 0, 1);
        tree.InsertItem("Messwert speichern", 15, 15, file);
        tree.InsertItem("Drucken", 17, 17, file);
        HTREEITEM lang = tree.InsertItem("Sprache", 0, 1);
        tree.InsertItem("Deutsch", 3, 3, lang);
        tree.InsertItem("English", 4, 4, lang);
        // Expanded only after the children have been inserted, as an item without children has
        // nothing to open.
        tree.Expand(file, TVE_EXPAND);
        tree.Expand(lang, TVE_EXPAND);
        DockControlBar(&navi, AFX_IDW_DOCKBAR_LEFT);
        // Created but not shown: the start-up test checks that it stays hidden.
        if (!trace.Create(101, this))
            return -1;
        return 0;
    }
    CStatusBar status;
    CControlBar bars[2];
    std::unique_ptr<CDisplayView> views[2];
    CControlBar navi;
    CTreeCtrl tree;
    CImageList images;
    CDialog trace;
};

class FrameTest : public GuiFixture
{
protected:
    FrameTest() { Log().clear(); }
};
} // namespace

TEST_F(FrameTest, StartUpBuildsFrameViewsAndBarsAndBroadcastsTheInitialUpdate)
{
    CWinApp app("TORMEDA");
    auto* tmpl = new CSingleDocTemplate(128, RuntimeClassOf<CDoc>("CTormedaDoc"),
                                        RuntimeClassOf<CMainFrm>("CMainFrame"),
                                        RuntimeClassOf<CMainView>("CTormedaView"));
    app.AddDocTemplate(tmpl);
    ASSERT_TRUE(app.OnFileNew());
    auto* frame = dynamic_cast<CMainFrm*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    // The view exists before the frame's own part of OnCreate; every view gets the initial
    // update once, the central view and those in the bars alike.
    const std::vector<std::string> expected = {"frame created", "display 1000", "display 1001", "main view"};
    std::vector<std::string> got = Log();
    // Only the first entry has a fixed place. The order among the views is left open, so the rest
    // is sorted, which gives "display 1000", "display 1001", "main view". A view updated twice
    // would still make the list too long.
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(frame->IsWindowVisible()); // the program shows the frame itself
    EXPECT_EQ(frame->MainWindow()->menuBar()->actions().size(), 5);
    EXPECT_FALSE(frame->trace.IsWindowVisible());

    // Command 57665 goes to the application, which closes the main window.
    const HWND h = frame->GetSafeHwnd();
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_EXIT, 0));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    Flush();
}

TEST_F(FrameTest, MinusOneFromOnCreateFailsTheStartUp)
{
    CWinApp app("TORMEDA");
    CMainFrm::failCreate = true;
    app.AddDocTemplate(new CSingleDocTemplate(128, RuntimeClassOf<CDoc>("CTormedaDoc"),
                                              RuntimeClassOf<CMainFrm>("CMainFrame"),
                                              RuntimeClassOf<CMainView>("CTormedaView")));
    EXPECT_FALSE(app.OnFileNew());
    // Cleared right after the start-up. The check before it is an EXPECT and does not leave the
    // test, so the flag cannot stay set.
    CMainFrm::failCreate = false;
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    Flush();
}

TEST_F(FrameTest, FrameWithMenuStatusBarBarsViewAndPageRendersToPng)
{
    CMainFrm frame;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RuntimeClassOf<CMainView>("CTormedaView");
    ASSERT_TRUE(frame.LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
    // The pages come into being in this step, so it has to run before their controls are looked up
    // below.
    frame.InitialUpdateFrame(nullptr, FALSE);
    frame.MainWindow()->resize(1100, 760);
    frame.ShowWindow(SW_SHOW);
    Flush();
    frame.SetBarSize(&frame.bars[0], 200);
    Flush();

    CWnd* value = frame.views[0]->GetDlgItem(1006);
    ASSERT_NE(value, nullptr);
    value->SetWindowText("12.345 N\xC2\xB7m");
    frame.views[0]->GetDlgItem(1000)->SetWindowText("TARA");
    auto* page = &static_cast<CMainView*>(frame.GetActiveView())->page;
    EXPECT_TRUE(page->IsWindowVisible());
    page->GetDlgItem(1058)->SetWindowText("Sensorinformation");
    page->GetDlgItem(1077)->SetWindowText("Sensortyp:");
    page->GetDlgItem(1081)->SetWindowText("KV-4600");

    const QString path = SaveWindowPng(frame.Host(), "frame-skeleton");
    ASSERT_FALSE(path.isEmpty());
    const QImage img(path);
    EXPECT_EQ(img.size(), QSize(1100, 760));
    RecordProperty("screenshot", path.toStdString());
    // Something was drawn: the picture is not one flat colour.
    const QRgb first = img.pixel(0, 0);
    bool varied = false;
    // Looks at every seventh pixel in both directions and stops at the first that differs from the
    // corner.
    for (int y = 0; y < img.height() && !varied; y += 7)
        for (int x = 0; x < img.width() && !varied; x += 7)
            varied = img.pixel(x, y) != first;
    EXPECT_TRUE(varied);

    // Tearing it down destroys frame, pages and bars at once.
    const HWND pageHandle = page->GetSafeHwnd();
    // The handles are fetched while the windows still exist; afterwards the page pointer may no
    // longer be valid.
    const HWND barHandle = frame.bars[1].GetSafeHwnd();
    EXPECT_TRUE(frame.DestroyWindow());
    EXPECT_FALSE(IsWindow(pageHandle));
    EXPECT_FALSE(IsWindow(barHandle));
    EXPECT_FALSE(frame.bars[1].IsCreated());
    Flush();
}

// The end of the main window ends the event loop although another window refuses its close (as
// the search for a sensor does): the program must not go on without its window.
TEST_F(FrameTest, DestroyingTheMainWindowEndsTheLoopWhateverOtherWindowsSay)
{
    class CRefusingWindow : public QWidget
    {
    protected:
        // Ignoring the event keeps this window open, so the loop cannot end merely because the
        // last window has closed.
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    } refusing;
    refusing.show();
    CWinApp app("TORMEDA");
    app.AddDocTemplate(new CSingleDocTemplate(128, RuntimeClassOf<CDoc>("CTormedaDoc"),
                                              RuntimeClassOf<CMainFrm>("CMainFrame"),
                                              RuntimeClassOf<CMainView>("CTormedaView")));
    ASSERT_TRUE(app.OnFileNew());
    CWnd* frame = app.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    bool timedOut = false;
    // A timer of 0 ms fires only once the loop is running, so the close is handled inside exec.
    // Sent directly, it would come before there is a loop to end.
    QTimer::singleShot(0, [frame] { frame->SendMessage(WM_CLOSE); });
    // Ends the loop with code 1 after five seconds, so that a failure shows up as a failed check
    // and not as a test that hangs.
    QTimer::singleShot(5000,
                       [&timedOut]
                       {
                           timedOut = true;
                           QCoreApplication::exit(1);
                       });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    refusing.hide();
    Flush();
}

// The frame's view sits in a scroll area: a window smaller than the shown page's controls reach
// scrolls, a large one does not.
TEST_F(FrameTest, TheViewScrollsWhenItsPageReachesBeyondTheWindow)
{
    CFrameWnd frame;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RuntimeClassOf<CFollowingView>("CFollowingView");
    ASSERT_TRUE(frame.LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
    frame.InitialUpdateFrame(nullptr, FALSE);
    auto* area = qobject_cast<QScrollArea*>(frame.MainWindow()->centralWidget());
    ASSERT_NE(area, nullptr);
    auto* view = static_cast<CFollowingView*>(frame.GetActiveView());
    ASSERT_NE(view, nullptr);
    struct Case
    {
        QSize window;
        bool scrolls;
    };
    // The small size comes twice, so the scroll range must also return after the window has been
    // large.
    for (const Case& c : {Case{{200, 150}, true}, Case{{1600, 1200}, false}, Case{{200, 150}, true}})
    {
        SCOPED_TRACE(c.window.width());
        frame.MainWindow()->resize(c.window);
        frame.ShowWindow(SW_SHOW);
        Flush();
        const QRect reach = view->page.Host()->childrenRect();
        ASSERT_FALSE(reach.isEmpty());
        // QRect::right is the last column inside the rectangle, so the width has to be greater,
        // not equal, for the outermost control to fit. The same goes for bottom and height.
        EXPECT_GT(view->Host()->width(), reach.right());
        EXPECT_GT(view->Host()->height(), reach.bottom());
        // A scroll bar whose maximum is 0 has nothing to move; one direction with a range is
        // enough.
        const bool scrolls =
            area->horizontalScrollBar()->maximum() > 0 || area->verticalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, c.scrolls);
    }
    EXPECT_TRUE(frame.DestroyWindow());
    Flush();
}

// A page that places its controls itself scrolls once the window is below the page's least size,
// so no control is cut by the page's edge.
TEST_F(FrameTest, AViewScrollsBelowTheLeastSizeOfAPageThatPlacesItsControls)
{
    CFrameWnd frame;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RuntimeClassOf<CSelfPlacingView>("CSelfPlacingView");
    ASSERT_TRUE(frame.LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
    frame.InitialUpdateFrame(nullptr, FALSE);
    auto* area = qobject_cast<QScrollArea*>(frame.MainWindow()->centralWidget());
    ASSERT_NE(area, nullptr);
    auto* view = static_cast<CSelfPlacingView*>(frame.GetActiveView());
    ASSERT_NE(view, nullptr);
    struct Case
    {
        QSize window;
        bool scrolls;
    };
    // Starts large, goes below the least size of 300 x 200 and back, so that both the start and
    // the end of scrolling are seen.
    for (const Case& c : {Case{{1600, 1200}, false}, Case{{200, 150}, true}, Case{{1600, 1200}, false}})
    {
        SCOPED_TRACE(c.window.width());
        frame.MainWindow()->resize(c.window);
        frame.ShowWindow(SW_SHOW);
        Flush();
        QWidget* page = view->page.Host();
        EXPECT_GE(page->width(), 300);
        EXPECT_GE(page->height(), 200);
        // The view has to grow with the page. If it kept the window's size, the page would be cut
        // off at the view's edge and scrolling could not reach the rest.
        EXPECT_TRUE(view->Host()->rect().contains(page->geometry()));
        const bool scrolls =
            area->horizontalScrollBar()->maximum() > 0 || area->verticalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, c.scrolls);
    }
    EXPECT_TRUE(frame.DestroyWindow());
    Flush();
}
