// Pages that lay out in OnPaint, the messages later windows handle (wheel, activation,
// enable, colours, size limits, moves, Enter and Esc as characters) and popup windows.
#include "GuiFixture.h"
#include "platform/CComboBox.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CFrameWnd.h"

#include <QAbstractItemView>
#include <QApplicationStateChangeEvent>
#include <QComboBox>
#include <QWheelEvent>

namespace
{
const CRect kPlace(30, 40, 150, 62);

// The diagnostic page (601 an edit): its OnPaint moves the edit and marks a corner red.
class CPaintingPage : public CDialog
{
public:
    CPaintingPage() : CDialog(139) {}
    void OnPaint() override
    {
        ++paints;
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 0));
        if (CWnd* edit = GetDlgItem(601))
            edit->MoveWindow(kPlace);
    }
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override
    {
        wheels.push_back({flags, delta, pt});
        return takeWheel;
    }
    void OnCancel() override { ++cancels; }
    void OnOK() override { ++oks; }
    struct Wheel
    {
        UINT flags;
        short delta;
        CPoint pt;
    };
    std::vector<Wheel> wheels;
    bool takeWheel = true;
    int paints = 0, cancels = 0, oks = 0;
};

class CWheelView : public CView
{
public:
    BOOL OnMouseWheel(UINT, short delta, CPoint) override
    {
        deltas.push_back(delta);
        return TRUE;
    }
    std::vector<short> deltas;
};

// A window that records what it hears.
class CEar : public CWnd
{
public:
    void OnActivateApp(BOOL active, DWORD) override { activations.push_back(active); }
    void OnEnable(BOOL on) override { enables.push_back(on); }
    void OnSysColorChange() override { ++colourChanges; }
    void OnChar(UINT ch, UINT, UINT) override { chars.push_back(ch); }
    void OnGetMinMaxInfo(MINMAXINFO* info) override { info->ptMinTrackSize = {200, 150}; }
    void OnWindowPosChanging(WINDOWPOS* pos) override
    {
        // Keeps the window's left edge on the screen.
        pos->x = std::max(pos->x, 0);
    }
    void OnWindowPosChanged(WINDOWPOS* pos) override
    {
        moved.push_back(CRect(pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy));
    }
    std::vector<BOOL> activations, enables;
    std::vector<UINT> chars;
    std::vector<CRect> moved;
    int colourChanges = 0;
};

class PageMessageTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ctx.m_pNewViewClass = RuntimeClassOf<CWheelView>("CWheelView");
        ASSERT_TRUE(frame.LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
        frame.MainWindow()->resize(900, 700);
        view = dynamic_cast<CWheelView*>(frame.GetActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(page.Create(139, view));
        edit = page.GetDlgItem(601);
        ASSERT_NE(edit, nullptr);
    }
    void Settle()
    {
        for (int i = 0; i < 4; ++i)
            Flush();
    }
    CCreateContext ctx;
    CFrameWnd frame;
    CWheelView* view = nullptr;
    CPaintingPage page;
    CWnd* edit = nullptr;
};
} // namespace

TEST_F(PageMessageTest, PageLaysOutInOnPaintOncePerInvalidationAndNeverWhileHidden)
{
    Activate(frame);
    Settle();
    EXPECT_EQ(page.paints, 0); // created hidden
    page.Invalidate();
    Settle();
    EXPECT_EQ(page.paints, 0);

    page.ShowWindow(SW_SHOW);
    Settle();
    EXPECT_EQ(page.paints, 1); // the move inside the paint asks for no second one
    CRect r;
    edit->GetWindowRect(&r);
    page.ScreenToClient(&r);
    EXPECT_EQ(r, kPlace);

    page.Invalidate();
    Settle();
    EXPECT_EQ(page.paints, 2);
    page.ShowWindow(SW_HIDE);
    page.Invalidate();
    Settle();
    EXPECT_EQ(page.paints, 2);

    // What the paint context draws lands on the page (a render is a paint of its own).
    page.ShowWindow(SW_SHOW);
    Settle();
    const QImage shot = page.Host()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(5, 5), QColor(255, 0, 0));
}

TEST_F(PageMessageTest, WheelGoesToTheFocusWindowAndUpItsParentsUntilTaken)
{
    page.ShowWindow(SW_SHOW);
    Activate(frame);
    edit->SetFocus();
    struct Case
    {
        bool pageTakes;
        int angle;
        Qt::KeyboardModifiers mods;
        size_t pageSees, viewSees;
    } cases[] = {{true, 120, Qt::ShiftModifier, 1, 0}, {false, -240, Qt::NoModifier, 1, 1}};
    for (const Case& c : cases)
    {
        page.wheels.clear();
        view->deltas.clear();
        page.takeWheel = c.pageTakes;
        // Turned over the page's other control: the focus window (the edit) hears it first.
        QWidget* under = page.GetDlgItem(1089)->Host();
        const QPoint local(3, 4);
        const QPoint global = under->mapToGlobal(local);
        QWheelEvent we(local, global, QPoint(), QPoint(0, c.angle), Qt::NoButton, c.mods, Qt::NoScrollPhase,
                       false);
        QApplication::sendEvent(under, &we);
        ASSERT_EQ(page.wheels.size(), c.pageSees) << c.angle;
        EXPECT_EQ(page.wheels[0].delta, c.angle);
        EXPECT_EQ(page.wheels[0].pt, CPoint(global.x(), global.y()));
        EXPECT_EQ(page.wheels[0].flags, c.mods & Qt::ShiftModifier ? MK_SHIFT : 0u);
        ASSERT_EQ(view->deltas.size(), c.viewSees);
        if (c.viewSees)
        {
            EXPECT_EQ(view->deltas[0], c.angle);
        }
    }
}

TEST_F(PageMessageTest, ActivationChangesReachEveryTopLevelWindowOnly)
{
    CEar popup, child;
    ASSERT_TRUE(popup.CreateEx(WS_EX_TOOLWINDOW, "", "", WS_POPUP, CRect(10, 10, 60, 60), &frame, 0));
    ASSERT_TRUE(child.Create("", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &popup, 1));
    struct
    {
        Qt::ApplicationState state;
        BOOL expect;
    } steps[] = {{Qt::ApplicationInactive, FALSE}, {Qt::ApplicationActive, TRUE}};
    for (const auto& s : steps)
    {
        QApplicationStateChangeEvent e(s.state);
        QCoreApplication::sendEvent(qApp, &e);
    }
    EXPECT_EQ(popup.activations, (std::vector<BOOL>{FALSE, TRUE}));
    EXPECT_TRUE(child.activations.empty());
}

TEST_F(PageMessageTest, EnableColoursSizeLimitsMovesAndEnterEscAsCharacters)
{
    CEar top, child;
    ASSERT_TRUE(top.Create("", "", WS_POPUP, CRect(20, 20, 320, 260), nullptr, 0));
    ASSERT_TRUE(child.Create("", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &top, 1));

    // Only the window whose own flag changes hears OnEnable.
    top.EnableWindow(FALSE);
    top.EnableWindow(FALSE);
    top.EnableWindow(TRUE);
    EXPECT_EQ(top.enables, (std::vector<BOOL>{FALSE, TRUE}));
    EXPECT_TRUE(child.enables.empty());

    const QPalette old = QApplication::palette();
    QPalette changed = old;
    changed.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    QApplication::setPalette(old);
    EXPECT_GE(top.colourChanges, 1);
    EXPECT_EQ(child.colourChanges, top.colourChanges);

    // The limits apply from the first show; a move is checked before it happens.
    top.ShowWindow(SW_SHOW);
    Flush();
    // The tracking size is the whole window's: the client area gives up the frame's extent.
    const QSize extent = top.Host()->frameGeometry().size() - top.Host()->geometry().size();
    EXPECT_EQ(top.Host()->minimumSize() + extent, QSize(200, 150));
    top.moved.clear();
    top.MoveWindow(-50, 30, 100, 100);
    const QRect g = top.Host()->geometry();
    EXPECT_EQ(g, QRect(0, 30, 200 - extent.width(), 150 - extent.height()));
    ASSERT_EQ(top.moved.size(), 1u);
    EXPECT_EQ(top.moved[0], CRect(0, 30, 200 - extent.width(), 180 - extent.height()));

    // Enter and Esc reach OnChar like any other character.
    child.Host()->setFocusPolicy(Qt::StrongFocus);
    Activate(top);
    child.SetFocus();
    PressKey(Qt::Key_A);
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(child.chars, (std::vector<UINT>{'a', 13, 27}));
}

// Until the window manager has framed a window (on X11 some time after it is first shown), its
// least size leaves room for a title bar and borders: a least size as large as the screen's work
// area still lets the whole window fit. Once framed, the frame's own extent counts.
TEST_F(PageMessageTest, BeforeItIsFramedAWindowsLeastSizeLeavesRoomForAFrame)
{
    CEar top;
    ASSERT_TRUE(top.Create("", "", WS_OVERLAPPEDWINDOW, CRect(20, 20, 320, 260), nullptr, 0));
    ASSERT_EQ(top.GetFrameMargins(), CRect());
    top.ApplyMinMaxInfo();
    EXPECT_LE(top.Host()->minimumWidth() + 16, 200);
    EXPECT_LE(top.Host()->minimumHeight() + 40, 150);
    top.ShowWindow(SW_SHOW);
    Flush();
    const CRect frame = top.GetFrameMargins();
    ASSERT_GT(frame.top, 0) << "the test needs a window frame";
    EXPECT_EQ(top.Host()->minimumSize(),
              QSize(200 - frame.left - frame.right, 150 - frame.top - frame.bottom));
}

TEST_F(PageMessageTest, PopupsLeaveTheFocusAndInPlaceCombosKeepTheirKeys)
{
    page.ShowWindow(SW_SHOW);
    Activate(frame);
    edit->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit->Host());

    // A drop-down list under the edit: a top-level window of the kind its styles ask for,
    // which leaves the focus where it is.
    CRect er;
    edit->GetWindowRect(&er);
    struct
    {
        DWORD exStyle;
        Qt::WindowType kind;
        bool onTop, refusesFocus;
    } kinds[] = {{WS_EX_TOOLWINDOW | WS_EX_TOPMOST, Qt::Tool, true, false},
                 {WS_EX_NOACTIVATE, Qt::Window, false, true}};
    for (const auto& k : kinds)
    {
        CEar list;
        ASSERT_TRUE(list.CreateEx(k.exStyle, "", "", WS_POPUP | WS_VISIBLE,
                                  CRect(er.left, er.bottom, er.right, er.bottom + 80), edit, 0));
        Settle();
        EXPECT_TRUE(list.Host()->isWindow());
        EXPECT_TRUE(list.IsWindowVisible());
        EXPECT_EQ(list.Host()->windowType(), k.kind);
        EXPECT_EQ(list.Host()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), k.onTop);
        EXPECT_EQ(list.Host()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), k.refusesFocus);
        EXPECT_TRUE(list.Host()->windowFlags().testFlag(Qt::FramelessWindowHint)); // no caption asked
        CRect lr;
        list.GetWindowRect(&lr);
        EXPECT_EQ(CPoint(lr.left, lr.top), CPoint(er.left, er.bottom)); // screen coordinates
        EXPECT_EQ(QApplication::focusWidget(), edit->Host()) << k.exStyle;
        list.DestroyWindow();
        Settle();
    }

    // Made plain and hidden, then turned into a top-most tool window and shown without the
    // activation, as a drop-down window sets itself up.
    {
        CWnd drop;
        ASSERT_TRUE(drop.CreateEx(0, "", "", WS_POPUP, CRect(0, 0, 10, 10), edit, 0));
        drop.ModifyStyleEx(0, WS_EX_TOOLWINDOW);
        drop.SetWindowPos(CWnd::wndTopMost, er.left, er.bottom, er.Width(), 60,
                          SWP_SHOWWINDOW | SWP_NOACTIVATE);
        Settle();
        EXPECT_TRUE(drop.IsWindowVisible());
        EXPECT_EQ(drop.Host()->windowType(), Qt::Tool);
        EXPECT_TRUE(drop.Host()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(drop.Host()->size(), QSize(er.Width(), 60));
        EXPECT_EQ(QApplication::focusWidget(), edit->Host());
        drop.DestroyWindow();
        Settle();
    }

    // An in-place combo: a popup inside the page that takes the focus and its own Enter and Esc.
    CEar combo;
    ASSERT_TRUE(combo.CreateEx(WS_EX_CONTROLPARENT, "", "", WS_POPUP | WS_VISIBLE,
                               CRect(er.left, er.top, er.right, er.bottom), edit, 0));
    combo.Host()->setFocusPolicy(Qt::StrongFocus);
    combo.SetFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), combo.Host());
    PressKey(Qt::Key_Escape);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(combo.chars, (std::vector<UINT>{27, 13}));
    EXPECT_EQ(page.cancels, 0);
    EXPECT_EQ(page.oks, 0);
    EXPECT_TRUE(page.IsWindowVisible());
}

TEST_F(PageMessageTest, AnOpenDropDownListTakesEscAndEnterBeforeThePage)
{
    page.ShowWindow(SW_SHOW);
    Activate(frame);
    CWnd* combo = page.GetDlgItem(1042);
    ASSERT_NE(combo, nullptr);
    combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("COM1"));
    combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("COM2"));
    combo->SetFocus();
    auto* cb = qobject_cast<QComboBox*>(combo->Host());
    ASSERT_NE(cb, nullptr);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return})
    {
        cb->showPopup();
        Settle();
        ASSERT_TRUE(cb->view()->isVisible());
        PressKey(key);
        Settle();
        EXPECT_FALSE(cb->view()->isVisible()) << key;
    }
    EXPECT_EQ(page.cancels, 0);
    EXPECT_EQ(page.oks, 0);
    EXPECT_TRUE(page.IsWindowVisible());
    // With the list closed, Esc is the page's again.
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(page.cancels, 1);
}
