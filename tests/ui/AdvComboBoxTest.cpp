// The advanced combo box driven by real keys, wheel turns and mouse input: its combo-box
// messages, the selection keys, the drop-down window's placement, capture hand-over and choice,
// and an in-place combo on a page with a hidden default button.
#include "GuiFixture.h"
#include "platform/CComboBox.h"
#include "platform/CDialog.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"
#include "ui/CAdvComboBox.h"
#include "ui/CDropListBox.h"
#include "ui/CDropScrollBar.h"
#include "ui/CDropWnd.h"

#include <QApplicationStateChangeEvent>
#include <QListWidget>
#include <QPainter>
#include <QWheelEvent>
#include <string>

namespace
{
using Log = std::vector<std::string>;

// The in-place combo's hooks, recorded.
class CHookCombo : public CAdvComboBox
{
public:
    // Keeps a reference, so the log passed in has to outlive the combo.
    explicit CHookCombo(Log& log) : m_log(log) {}
    // Neither hook calls its base version, so a choice that is completed or cancelled leaves just
    // an entry in the log.
    void OnCancelChoice() override { m_log.push_back("cancel"); }
    void OnCompleteChoice() override { m_log.push_back("complete"); }

private:
    // The page writes to the same vector, so one sequence shows how hook calls and notifications
    // interleave.
    Log& m_log;
};

// The sensor connection page: its default button (701) is hidden. It records the combo's
// notifications and what the dialog manager would do.
class CRecordingPage : public CDialog
{
public:
    explicit CRecordingPage(Log& log) : CDialog(133), m_log(log) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // A nonzero lParam marks a message from a control, and id 0 is the one Open gives the
        // combo. Other controls' commands fall through to the code below.
        if (lParam && LOWORD(wParam) == 0)
        {
            // Indexed by the CBN_ code, for example 1 for CBN_SELCHANGE and 8 for CBN_CLOSEUP.
            // Codes 2, 5 and 6 have empty names and would show up as empty entries in the log.
            static const char* const kNames[] = {"", "SELCHANGE", "",        "SETFOCUS", "KILLFOCUS",   "",
                                                 "", "DROPDOWN",  "CLOSEUP", "SELENDOK", "SELENDCANCEL"};
            const UINT code = HIWORD(wParam);
            // The bound matches the eleven entries of the table. A code past its end is logged as
            // "?" instead of reading beyond the array.
            m_log.push_back(code < 11 ? kNames[code] : "?");
            return TRUE;
        }
        if (LOWORD(wParam) == 701)
            ++defaultClicks;
        // A command from the default button is counted and still gets its normal handling here.
        return CDialog::OnCommand(wParam, lParam);
    }
    // Counts without calling CDialog, so a stray Esc or Enter leaves the page open and appears in
    // the counter instead.
    void OnCancel() override { ++cancels; }
    void OnOK() override { ++oks; }
    int defaultClicks = 0, cancels = 0, oks = 0;

private:
    Log& m_log;
};

// Delivers the event straight to the given widget, before returning. The widget need not lie under
// the real pointer, which lets a test aim an event at one window while another holds the capture.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons held = Qt::NoButton)
{
    // Qt counts the pressed button among the held ones on a press but no longer on a release, so
    // it is added for the press alone.
    QMouseEvent e(type, local, w->mapToGlobal(local), button,
                  type == QEvent::MouseButtonPress ? (held | button) : held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The delta is in Qt's eighths of a degree: 120 is one notch, positive is up and negative is down.
void SendWheel(QWidget* w, int delta)
{
    const QPoint at(w->width() / 2, w->height() / 2);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

class AdvComboBoxTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        // Starts from the desktop's look and fixes the sizes that the placement and scroll checks
        // depend on, so they give the same result on each machine.
        CSystemLook look = CSystemLook::FromDesktop();
        look.screen = {1024, 768};
        // The work area ends 28 px above the bottom of the screen, so a combo can stand partly
        // below it and still be on the screen.
        look.workArea = CRect(0, 0, 1024, 740);
        look.cxVScroll = 16;
        look.cyHScroll = 16;
        SetSystemLook(&look);
        ASSERT_TRUE(top.Create("", "", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 600), nullptr, 0));
        ASSERT_TRUE(page.Create(133, &top));
        page.ShowWindow(SW_SHOW);
        Activate(top);
    }
    void TearDown() override
    {
        // The combo goes first, while its owner page still exists. Flush then handles what the
        // destruction queued before the fixed look is taken away.
        combo.DestroyWindow();
        Flush();
        SetSystemLook(nullptr);
    }

    // An in-place combo as the list control opens one, at a place on the screen.
    void Open(const CRect& at, int items, int maxRows = -1)
    {
        // The placement test opens the same combo object several times, so the items of the
        // previous round have to go first.
        combo.ResetContent();
        // The last argument is the control id 0, by which CRecordingPage::OnCommand recognises the
        // combo's notifications.
        ASSERT_TRUE(combo.CreateEx(WS_EX_CONTROLPARENT, "SuperComboBox", "",
                                   WS_POPUP | WS_VISIBLE | CBS_DROPDOWNLIST, at, &page, 0));
        // The texts are all different. The current item is looked up by its text, so a duplicate
        // would make GetCurSel report the first match.
        for (int i = 0; i < items; ++i)
            combo.AddString(("item " + std::to_string(i)).c_str());
        combo.SetMaxVisibleItems(maxRows);
        combo.SetCurSel(0);
        combo.SetFocus();
        Flush();
        // Keys go to the widget with the focus, so the key tests mean nothing unless the combo has
        // it.
        ASSERT_EQ(QApplication::focusWidget(), combo.Host());
        // Drops what creation and focusing recorded, so a test sees just the entries it causes
        // itself.
        log.clear();
    }
    // The open drop-down window, found as a user sees it: a top-level window.
    static CDropWnd* Drop()
    {
        // The visibility test matters: a drop-down window that is hidden but not yet deleted
        // counts as closed. The result is null when no list is open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDropWnd*>(CWnd::FromWidget(w)); d && w->isVisible())
                return d;
        return nullptr;
    }
    static QWidget* Rows(CDropWnd* drop)
    {
        // A QListWidget gets its mouse and wheel input through its viewport, so events for the
        // rows must be sent there and not to the list widget.
        return qobject_cast<QListWidget*>(drop->GetListBox()->Host())->viewport();
    }
    static QPoint RowCentre(CDropWnd* drop, int row)
    {
        // Takes the height of row 0 for all rows and gives a point in viewport coordinates. With
        // 16 px rows and top index 3, row 4 is at (4 - 3) * 16 + 8 = 24. The row must be scrolled
        // into view for the point to hit it.
        const int h = drop->GetListBox()->GetItemHeight(0);
        return QPoint(10, (row - drop->GetListBox()->GetTopIndex()) * h + h / 2);
    }
    CRect WindowRect(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }

    // Must stay ahead of page and combo: both bind a reference to it when constructed, and members
    // are destroyed in reverse order.
    Log log;
    CWnd top;
    CRecordingPage page{log};
    CHookCombo combo{log};
};
} // namespace

TEST_F(AdvComboBoxTest, ComboBoxMessagesAnswerAsTheTableSays)
{
    Open(CRect(200, 200, 320, 222), 0);
    // "9600" is there twice, at 0 and 2, so the checks below can tell an index from a lookup by
    // text.
    for (const char* s : {"9600", "115200", "9600", "abc"})
        combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buffer[16] = {};
    EXPECT_EQ(combo.SendMessage(CB_GETCOUNT), 4);
    // The length includes the terminating zero: 4 characters give 5. CB_GETLBTEXT returns the same
    // count.
    EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, 0), 5);
    EXPECT_EQ(combo.SendMessage(CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "9600");
    // 4 is the first index past the four items. -2 becomes a huge unsigned value in the message
    // and is negative again in the GetLBText call.
    for (WPARAM beyond : {WPARAM(4), WPARAM(99), static_cast<WPARAM>(-2)})
    {
        EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, beyond), -1);
        EXPECT_EQ(combo.SendMessage(CB_GETLBTEXT, beyond, reinterpret_cast<LPARAM>(buffer)), -1);
        EXPECT_EQ(combo.GetLBText(static_cast<int>(beyond)), CString());
    }
    // The current item is the first whose text is the one shown.
    EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 2), 2);
    // Items 0 and 2 both read "9600", so selecting 2 reports 0 afterwards, although CB_SETCURSEL
    // itself answered 2.
    EXPECT_EQ(combo.SendMessage(CB_GETCURSEL), 0);
    EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 7), -1); // beyond: nothing changes
    EXPECT_EQ(combo.SendMessage(CB_GETCURSEL), 0);
    EXPECT_EQ(combo.SendMessage(CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("abc")), 3);
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(combo.SendMessage(CB_GETTOPINDEX), -1); // only while open

    // The start index is included in the search and there is no wrap: from 0 the item at 0 is
    // found, from 1 the one at 2, from 3 none. -1 searches from the beginning, while -2 and the
    // index past the end find nothing. Case matters, so "ABC" does not match "abc".
    struct
    {
        int start;
        const char* text;
        int expect;
    } finds[] = {{-1, "9600", 0}, {0, "9600", 0},  {1, "9600", 2},    {3, "9600", -1},
                 {4, "9600", -1}, {-1, "ABC", -1}, {-1, "115200", 1}, {-2, "9600", -1}};
    for (const auto& f : finds)
        EXPECT_EQ(combo.FindStringExact(f.start, f.text), f.expect) << f.start << " " << f.text;

    // -1 clears the selection and is also the answer for a bad index, so the return value cannot
    // tell the two apart. GetCurSel shows that the selection is really gone.
    EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1)), -1);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.SendMessage(CB_RESETCONTENT), 0);
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_TRUE(log.empty()); // the messages notify nobody

    const WNDCLASS* wc = FindWndClass("SuperComboBox");
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    EXPECT_EQ(wc->hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(combo.GetClassName(), CString("SuperComboBox"));
}

TEST_F(AdvComboBoxTest, AnIndexSetOnAnEmptyListShowsOnlyOnceItsItemExists)
{
    Open(CRect(200, 200, 320, 222), 0);
    // The text field's pixels that differ from its background.
    auto inked = [&]
    {
        // Asks for a repaint first, so the count reflects the present state and not an earlier
        // picture.
        combo.Invalidate();
        const QImage* img = combo.RenderSurface();
        // Leaves out the drop-down button and two more pixels. A 120 px wide image with a 16 px
        // button is scanned up to x = 101.
        const int right = img->width() - GetSystemMetrics(SM_CXHSCROLL) - 2;
        // The background is sampled near the right end of the field, which a short text such as
        // "item 3" does not reach.
        const QRgb back = img->pixel(right - 2, 2);
        int n = 0;
        // The loops skip the outermost pixels so that the border is not counted as text.
        for (int y = 1; y < img->height() - 1; ++y)
            for (int x = 2; x < right; ++x)
                n += img->pixel(x, y) != back;
        return n;
    };
    // The answer is -1 because item 3 does not exist, yet the index is remembered. The item's
    // later arrival makes it the selection without another call.
    EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 3), -1);
    EXPECT_EQ(inked(), 0);
    for (int i = 0; i < 2; ++i)
        combo.AddString(("item " + std::to_string(i)).c_str());
    // Two items: the kept index has no item, and the field stays empty.
    EXPECT_EQ(inked(), 0);
    EXPECT_EQ(combo.GetCurSel(), -1);
    for (int i = 2; i < 5; ++i)
        combo.AddString(("item " + std::to_string(i)).c_str());
    EXPECT_GT(inked(), 0);
    EXPECT_EQ(combo.GetCurSel(), 3);
}

TEST_F(AdvComboBoxTest, KeysAndWheelMoveTheSelectionOfTheClosedList)
{
    Open(CRect(200, 200, 320, 222), 15);
    // With 15 items the last index is 14, so a page of 10 down from 12 has to be cut short.
    combo.SetCurSel(12);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int expect;
        Log notes;
    };
    const Log moved{"SELENDOK", "SELCHANGE"};
    // Each step starts where the one before left the selection: 12, 14, 4, 4, 4, 5, 4, 3, 4, 0, 0.
    // Reordering or removing a step changes the numbers after it. The '(' step is there because
    // its character code, 0x28, equals VK_DOWN, so a character taken for a key would move the
    // selection.
    const Step steps[] = {
        {"Page Down stops at the last item", [&] { PressKey(Qt::Key_PageDown); }, 14, moved},
        {"Page Up goes 10 back", [&] { PressKey(Qt::Key_PageUp); }, 4, moved},
        {"'(' moves nothing", [&] { QTest::keyClicks(QApplication::focusWidget(), "("); }, 4, {}},
        {"a digit moves nothing", [&] { QTest::keyClicks(QApplication::focusWidget(), "9"); }, 4, {}},
        {"Down", [&] { PressKey(Qt::Key_Down); }, 5, moved},
        {"Up", [&] { PressKey(Qt::Key_Up); }, 4, moved},
        {"three wheel turns of +40 move up once",
         [&]
         {
             // Parts of a notch add up: 40 + 40 + 40 makes one full 120 and so one move, with a
             // single pair of notifications.
             for (int i = 0; i < 3; ++i)
                 SendWheel(combo.Host(), 40);
         },
         3, moved},
        {"one notch down", [&] { SendWheel(combo.Host(), -120); }, 4, moved},
        {"Page Up twice stops at item 0",
         [&]
         {
             // The first press goes from 4 to 0, the second has nowhere to go. One pair of
             // notifications is expected for both.
             PressKey(Qt::Key_PageUp);
             PressKey(Qt::Key_PageUp);
         },
         0, moved},
        {"Up at item 0 moves nothing", [&] { PressKey(Qt::Key_Up); }, 0, {}},
    };
    for (const Step& s : steps)
    {
        log.clear();
        s.act();
        Flush();
        EXPECT_EQ(combo.GetCurSel(), s.expect) << s.what;
        EXPECT_EQ(log, s.notes) << s.what;
        EXPECT_FALSE(combo.GetDroppedState()) << s.what;
    }
}

TEST_F(AdvComboBoxTest, TheListOpensBelowOrAboveSizedToItsRows)
{
    // The first two cases have plenty of room below. In the third the combo ends at 748 on a 768
    // px high screen, too little for three rows, so the list has to open upwards.
    struct Row
    {
        const char* what;
        CRect at;
        int items, maxRows;
        bool below;
        int rows; // rows the window shows
    } rows[] = {
        {"3 items below", CRect(200, 200, 320, 222), 3, -1, true, 3},
        {"25 items, 10 at most", CRect(200, 200, 320, 222), 25, 10, true, 10},
        {"20 px above the screen bottom", CRect(200, 726, 320, 748), 3, -1, false, 3},
    };
    for (const Row& r : rows)
    {
        Open(r.at, r.items, r.maxRows);
        PressKey(Qt::Key_F4);
        Flush();
        CDropWnd* drop = Drop();
        ASSERT_NE(drop, nullptr) << r.what;
        EXPECT_TRUE(combo.GetDroppedState());
        EXPECT_EQ(log, (Log{"DROPDOWN"})) << r.what;
        const CRect c = WindowRect(combo), d = WindowRect(*drop);
        const int h = drop->GetListBox()->GetItemHeight(0);
        // Two pixels come on top of the rows: with 16 px rows, 3 rows give 50 and 10 rows give
        // 162.
        EXPECT_EQ(d.Height(), r.rows * h + 2) << r.what;
        EXPECT_GE(d.Width(), c.Width()) << r.what;
        EXPECT_EQ(d.left, c.left) << r.what;
        // The window touches the combo on the side it opens to, without a gap or an overlap.
        if (r.below)
            EXPECT_EQ(d.top, c.bottom) << r.what;
        else
            EXPECT_EQ(d.bottom, c.top) << r.what;
        EXPECT_EQ(drop->GetListBox()->GetVisibleCount(), r.rows) << r.what;
        SCROLLINFO si;
        drop->GetScrollBar()->GetScrollInfo(&si);
        EXPECT_EQ(si.nPage, static_cast<UINT>(r.rows)) << r.what;
        // The scroll range covers items and the page covers visible rows: 25 items with 10 shown
        // give nMax 24 and nPage 10.
        EXPECT_EQ(si.nMax, r.items - 1) << r.what;
        // The drop-down window leaves the focus with the combo.
        EXPECT_EQ(QApplication::focusWidget(), combo.Host()) << r.what;
        // F4 toggles: the key that opened the list closes it again.
        PressKey(Qt::Key_F4);
        Flush();
        EXPECT_EQ(Drop(), nullptr) << r.what;
        // The combo object is used again by the next case, and Open creates a new window for it.
        combo.DestroyWindow();
        Flush();
    }
}

TEST_F(AdvComboBoxTest, ARowChosenWithTheMouseNotifiesThenCompletes)
{
    Open(CRect(200, 200, 320, 222), 5);
    combo.SetCurSel(0);
    // The press and release of one click open the list, and the release must not close it again.
    SendMouse(combo.Host(), QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
    SendMouse(combo.Host(), QEvent::MouseButtonRelease, QPoint(20, 10), Qt::LeftButton);
    Flush();
    CDropWnd* drop = Drop();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(CWnd::GetCapture(), drop);
    // The first move over the rows hands the capture to the list, the next one selects.
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 2));
    EXPECT_EQ(CWnd::GetCapture(), drop->GetListBox());
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 2));
    EXPECT_EQ(drop->GetListBox()->GetCurSel(), 2);
    log.clear();
    // A release without a press before it is enough, since the row is chosen when the button goes
    // up.
    SendMouse(Rows(drop), QEvent::MouseButtonRelease, RowCentre(drop, 2), Qt::LeftButton);
    Flush();
    // The list is already closed when SELCHANGE arrives, and the completion hook runs last, so an
    // owner reacting to it finds the new selection in place.
    EXPECT_EQ(log, (Log{"SELENDOK", "CLOSEUP", "SELCHANGE", "complete"}));
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(Drop(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    // Hovering a row, then releasing the button away from the list, chooses that row.
    PressKey(Qt::Key_F4);
    Flush();
    drop = Drop();
    ASSERT_NE(drop, nullptr);
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 4));
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 4));
    log.clear();
    // The event is addressed to the page, but the list holds the capture after the second move, so
    // the release counts as its own.
    SendMouse(page.Host(), QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    Flush();
    EXPECT_EQ(log, (Log{"SELENDOK", "CLOSEUP", "SELCHANGE", "complete"}));
    EXPECT_EQ(combo.GetCurSel(), 4);
}

TEST_F(AdvComboBoxTest, EnterAndEscOnAPageWithAHiddenDefaultButton)
{
    Open(CRect(200, 200, 320, 222), 5);
    // Starts at 1 so that Down in the open list leads to 2, which tells the taken row from the
    // kept one.
    combo.SetCurSel(1);
    struct Step
    {
        const char* what;
        bool openFirst;
        Qt::Key key;
        Log expect;
        int cur;
    } steps[] = {
        {"Enter, list closed: completes from its character", false, Qt::Key_Return, {"complete"}, 1},
        {"Esc, list closed: cancels from the key and its character",
         false,
         Qt::Key_Escape,
         {"cancel", "cancel"},
         1},
        {"Esc, list open: only closes it", true, Qt::Key_Escape, {"SELENDCANCEL", "CLOSEUP"}, 1},
        {"Enter, list open: takes the selected row",
         true,
         Qt::Key_Return,
         {"SELENDOK", "CLOSEUP", "SELCHANGE", "complete"},
         2},
    };
    // The steps share one combo. The first three leave the selection at 1, and the last one moves
    // it to 2, so it has to stay at the end.
    for (const Step& s : steps)
    {
        if (s.openFirst)
        {
            PressKey(Qt::Key_F4);
            Flush();
            ASSERT_NE(Drop(), nullptr) << s.what;
            PressKey(Qt::Key_Down); // moves in the open list only
            Flush();
            EXPECT_EQ(combo.GetCurSel(), 1) << s.what;
        }
        log.clear();
        PressKey(s.key);
        Flush();
        EXPECT_EQ(log, s.expect) << s.what;
        EXPECT_EQ(combo.GetCurSel(), s.cur) << s.what;
        EXPECT_EQ(Drop(), nullptr) << s.what;
    }
    // Neither key may reach the dialog: no default button click, no OnOK and no OnCancel, with the
    // list open or closed.
    EXPECT_EQ(page.defaultClicks, 0);
    EXPECT_EQ(page.cancels, 0);
    EXPECT_EQ(page.oks, 0);
    EXPECT_TRUE(page.IsWindowVisible());
}

TEST_F(AdvComboBoxTest, DeactivatingTheApplicationClosesTheListWithoutAChoice)
{
    Open(CRect(200, 200, 320, 222), 5);
    combo.SetCurSel(1);
    PressKey(Qt::Key_F4);
    Flush();
    CDropWnd* drop = Drop();
    ASSERT_NE(drop, nullptr);
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 3));
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 3));
    log.clear();
    // Sent directly to the application object, so the closing is set off without the test having
    // to lose the real focus.
    QApplicationStateChangeEvent off(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &off);
    // The release queued behind the deactivation finds the window gone and reads nothing.
    SendMouse(Rows(drop), QEvent::MouseButtonRelease, RowCentre(drop, 3), Qt::LeftButton);
    Flush();
    // Puts the application back into the active state, which the second half needs to open the
    // list again.
    QApplicationStateChangeEvent on(Qt::ApplicationActive);
    QCoreApplication::sendEvent(qApp, &on);
    // Row 3 was highlighted but is not taken: SELENDCANCEL comes instead of SELENDOK, there is no
    // SELCHANGE, and the completion hook still runs.
    EXPECT_EQ(log, (Log{"SELENDCANCEL", "CLOSEUP", "complete"}));
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(Drop(), nullptr);
    // A choice for a row outside the window's copy does nothing either.
    PressKey(Qt::Key_F4);
    Flush();
    log.clear();
    EXPECT_EQ(combo.SendMessage(WM_ADVCOMBO_ITEMCHOSEN, 99), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_NE(Drop(), nullptr);
    // The list goes with the combo's window.
    combo.DestroyWindow();
    Flush();
    EXPECT_EQ(Drop(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // Destroying the combo with its list open is silent: no CLOSEUP and no hook call.
    EXPECT_TRUE(log.empty());
}

TEST_F(AdvComboBoxTest, TheOpenListScrollsWithWheelAndBarAndSizesWithItsGrip)
{
    Open(CRect(200, 200, 320, 222), 25, 10);
    PressKey(Qt::Key_F4);
    Flush();
    CDropWnd* drop = Drop();
    ASSERT_NE(drop, nullptr);
    CDropListBox* list = drop->GetListBox();
    // The wheel over the open list scrolls it by 3 rows a notch, and the bar follows.
    SendWheel(Rows(drop), -120);
    EXPECT_EQ(list->GetTopIndex(), 3);
    EXPECT_EQ(drop->GetScrollBar()->GetScrollPos(), 3);
    // One notch would be enough to get from 3 back to 0. The second shows that scrolling stops at
    // the first row.
    SendWheel(Rows(drop), 120);
    SendWheel(Rows(drop), 120);
    EXPECT_EQ(list->GetTopIndex(), 0);
    EXPECT_EQ(combo.GetCurSel(), 0); // the selection stays

    // The scroll bar takes the capture while the mouse is over it; its arrow scrolls the list
    // and the release hands the capture back to the drop-down window.
    CRect bar;
    drop->GetScrollBar()->GetWindowRect(&bar);
    const CRect dr = WindowRect(*drop);
    // Both rectangles are in screen coordinates, so their difference turns the bar's corner into a
    // point within the drop-down window. The extra 4 px put it inside the bar.
    SendMouse(drop->Host(), QEvent::MouseMove, QPoint(bar.left - dr.left + 4, bar.top - dr.top + 4));
    EXPECT_EQ(CWnd::GetCapture(), drop->GetScrollBar());
    QWidget* barHost = drop->GetScrollBar()->Host();
    const QPoint downArrow(barHost->width() / 2, barHost->height() - 4);
    SendMouse(barHost, QEvent::MouseButtonPress, downArrow, Qt::LeftButton);
    SendMouse(barHost, QEvent::MouseButtonRelease, downArrow, Qt::LeftButton);
    EXPECT_EQ(list->GetTopIndex(), 1);
    EXPECT_EQ(drop->GetScrollBar()->GetScrollPos(), 1);
    // The capture is checked only after the queued events have run, while the scrolling above is
    // visible at once.
    Flush();
    EXPECT_EQ(CWnd::GetCapture(), drop);
    // Undoes the arrow's scroll, because the page numbers below count from top index 0.
    list->SetTopIndex(0, true);

    // Page Down in the open list: the last visible row, then a page further.
    PressKey(Qt::Key_PageDown);
    EXPECT_EQ(list->GetCurSel(), 9);
    PressKey(Qt::Key_PageDown);
    // A page moves by one row less than is visible: with 10 rows shown, 9 + 9 = 18, and the old
    // last row stays in view as the first.
    EXPECT_EQ(list->GetCurSel(), 18);
    PressKey(Qt::Key_PageUp);
    EXPECT_EQ(list->GetCurSel(), list->GetTopIndex());

    // The grip: never narrower than the combo, never more than 100 px beyond the opening.
    const CRect opened = WindowRect(*drop);
    const CRect c = WindowRect(combo);
    // The point lies 5 px inside the bottom right corner, where the grip is. Later moves are given
    // relative to it, and the top left corner stays fixed, so the coordinates remain comparable
    // during the drag.
    const QPoint grip(opened.Width() - 5, opened.Height() - 5);
    SendMouse(drop->Host(), QEvent::MouseMove, grip);
    EXPECT_EQ(CWnd::GetCapture(), drop);
    SendMouse(drop->Host(), QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // Far more than allowed in both directions, so the size stops at 100 px beyond the opening
    // size.
    SendMouse(drop->Host(), QEvent::MouseMove, grip + QPoint(500, 500), Qt::NoButton, Qt::LeftButton);
    CRect d = WindowRect(*drop);
    EXPECT_EQ(d.Width(), opened.Width() + 100);
    EXPECT_EQ(d.Height(), opened.Height() + 100);
    EXPECT_EQ(CPoint(d.left, d.top), CPoint(opened.left, opened.top));
    SendMouse(drop->Host(), QEvent::MouseMove, grip - QPoint(500, 500), Qt::NoButton, Qt::LeftButton);
    d = WindowRect(*drop);
    EXPECT_EQ(d.Width(), c.Width());
    // The smallest height is the scroll bar's width plus 1 px, which is 17 with the 16 px set in
    // SetUp.
    EXPECT_EQ(d.Height(), GetSystemMetrics(SM_CXVSCROLL) + 1);
    SendMouse(drop->Host(), QEvent::MouseMove, grip + QPoint(20, 32), Qt::NoButton, Qt::LeftButton);
    SendMouse(drop->Host(), QEvent::MouseButtonRelease, grip + QPoint(20, 32), Qt::LeftButton);
    d = WindowRect(*drop);
    EXPECT_EQ(d.Height(), opened.Height() + 32 + 2);
    EXPECT_NE(Drop(), nullptr); // resizing chose nothing
}

TEST_F(AdvComboBoxTest, PictureOfTheOpenList)
{
    // The page fills the 600 x 500 top window, so the picture has no uncovered area around it.
    page.MoveWindow(0, 0, 600, 500);
    Open(CRect(180, 160, 330, 182), 25, 10);
    combo.SetCurSel(6);
    PressKey(Qt::Key_F4);
    Flush();
    CDropWnd* drop = Drop();
    ASSERT_NE(drop, nullptr);
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 4));
    SendMouse(Rows(drop), QEvent::MouseMove, RowCentre(drop, 4));
    Flush();
    // The page with the combo and its list where the screen shows them.
    QImage shot = top.Host()->grab().toImage();
    {
        // The combo and its list are windows of their own and missing from the top window's grab,
        // so they are painted in at their screen positions relative to it. The list comes second
        // and lies on top. The block ends the painter before the image is saved.
        QPainter p(&shot);
        const QPoint origin = top.Host()->pos();
        for (CWnd* w : {static_cast<CWnd*>(&combo), static_cast<CWnd*>(drop)})
            p.drawPixmap(w->Host()->pos() - origin, w->Host()->grab());
    }
    const QString path = QDir(ArtifactDir()).filePath("AdvComboBoxOpenList.png");
    ASSERT_TRUE(shot.save(path, "PNG"));
    // The list's scroll bar and grip lie inside the picture, right of the rows.
    const CRect d = WindowRect(*drop);
    // The top window starts at y = 100 on the screen, so subtracting 100 gives the list's bottom
    // edge in picture coordinates.
    EXPECT_LE(d.bottom - 100, shot.height());
    EXPECT_TRUE(drop->GetScrollBar()->IsWindowVisible());
}

TEST_F(AdvComboBoxTest, APressOutsideClosesTheListAndTheFocusLeavingCancels)
{
    Open(CRect(200, 200, 320, 222), 5);
    PressKey(Qt::Key_F4);
    Flush();
    ASSERT_NE(Drop(), nullptr);
    log.clear();
    // A press on the page closes the list as a cancelled choice, and the completion hook still
    // runs.
    SendMouse(page.Host(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    Flush();
    EXPECT_EQ(log, (Log{"SELENDCANCEL", "CLOSEUP", "complete"}));
    EXPECT_EQ(Drop(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    log.clear();
    CWnd* button = page.GetDlgItem(1080);
    ASSERT_NE(button, nullptr);
    Activate(page);
    button->SetFocus();
    Flush();
    // Losing the focus with the list closed calls the cancel hook once, and no KILLFOCUS
    // notification reaches the page.
    EXPECT_EQ(log, (Log{"cancel"}));
}
