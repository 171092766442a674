// The page controls of the second step: combo box, date/time picker, progress bar, report list,
// tooltips, owner-drawn buttons and the edit rules pages rely on.
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CComboBox.h"
#include "platform/CDateTimeCtrl.h"
#include "platform/CEdit.h"
#include "platform/CListCtrl.h"
#include "platform/CProgressCtrl.h"
#include "platform/CToolTipCtrl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolTip>
#include <QWheelEvent>
#include <cstdlib>
#include <ctime>

namespace
{
// A parent that records its children's notifications and lets a test answer them.
class CParent : public CWnd
{
public:
    struct Note
    {
        UINT id;
        UINT code;
    };
    // Notes the ID and code first and then calls the test's callback. WM_COMMAND still goes on to
    // the base class, whereas the answer of onNotify is returned directly, so with that callback
    // set the base class does not see the notification.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
        {
            notes.push_back({LOWORD(wParam), HIWORD(wParam)});
            if (onCommand)
                onCommand(LOWORD(wParam), HIWORD(wParam));
        }
        else if (message == WM_NOTIFY)
        {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            notes.push_back({static_cast<UINT>(hdr->idFrom), hdr->code});
            if (onNotify)
                return onNotify(hdr);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The comparison counts as 0 or 1, so the sum is the number of matching notes.
    int Count(UINT id, UINT code) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.id == id && x.code == code;
        return n;
    }
    std::vector<Note> notes;
    // Both callbacks are optional; while they are empty the parent just records.
    std::function<void(UINT, UINT)> onCommand;
    std::function<LRESULT(NMHDR*)> onNotify;
};

class PageControlTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
    }
    // The controls are local to the test bodies, so they are already gone when the parent is
    // destroyed here.
    void TearDown() override { parent.DestroyWindow(); }
    CParent parent;
};

// ---- combo box ----

TEST_F(PageControlTest, SortedComboOrdersAsciiCaseInsensitiveAndKeepsItemData)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, CRect(5, 5, 105, 105), &parent, 20));
    // Hidden: the protocol's port list is data only.
    const char* names[] = {"COM2", "com10", "COM1"};
    // AddString returns the index the sorting chose, and SetItemData needs exactly that one. The
    // data numbers follow the order of insertion: COM2 gets 100, com10 gets 101 and COM1 gets 102.
    for (int i = 0; i < 3; ++i)
        combo.SetItemData(combo.AddString(names[i]), 100 + static_cast<uintptr_t>(i));
    ASSERT_EQ(combo.GetCount(), 3);
    // The comparison goes character by character, not by number: "COM1" comes before "com10" as
    // its beginning, and "com10" before "COM2" because '1' is less than '2'.
    EXPECT_EQ(combo.GetLBText(0), "COM1");
    EXPECT_EQ(combo.GetLBText(1), "com10");
    EXPECT_EQ(combo.GetLBText(2), "COM2");
    EXPECT_EQ(combo.GetItemData(0), 102u);
    EXPECT_EQ(combo.GetItemData(1), 101u);
    EXPECT_EQ(combo.GetItemData(2), 100u);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.FindStringExact(-1, "com2"), 2);
    // An exact search ignores case but wants the whole text, so the common beginning "COM" finds
    // nothing.
    EXPECT_EQ(combo.FindStringExact(-1, "COM"), CB_ERR);
    EXPECT_EQ(combo.SelectString(-1, "com1"), 0);
    // Selecting -1 clears the selection and returns CB_ERR although it worked, as in Windows; the
    // return value is no sign of failure here.
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, 1), 5);
    // InsertString takes the given position even in a sorted box, so "zz" stands first.
    EXPECT_EQ(combo.InsertString(0, "zz"), 0);
    // DeleteString returns how many entries are left: four with "zz", three after it.
    EXPECT_EQ(combo.DeleteString(0), 3);
    EXPECT_EQ(parent.Count(20, CBN_SELCHANGE), 0);
}

TEST_F(PageControlTest, ComboReportsEachUserPickOnceAndOnlyWhenTheIndexChanges)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, CRect(5, 5, 105, 200),
                             &parent, 21));
    for (const char* s : {"Alpha", "Beta", "Gamma", "Delta"})
        combo.AddString(s);
    // Sets the starting point for the steps below: after SelectString the selection is "Beta",
    // index 1.
    combo.SetCurSel(0);
    combo.SelectString(-1, "Beta");
    combo.AddString("Epsilon");
    EXPECT_EQ(parent.Count(21, CBN_SELCHANGE), 0) << "programmatic calls notify nobody";
    Activate(parent);
    combo.SetFocus();
    auto* cb = qobject_cast<QComboBox*>(combo.Host());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int expectSel;
        int expectNotes;
    };
    // Each step starts from the selection the one before left: 1, down to 2, up to 1, letter D to
    // "Delta" at 3, wheel to 4, click on row 0, and the same row again, which changes nothing and
    // so reports nothing. Reordering the steps changes the expected numbers.
    const Step steps[] = {
        {"arrow down", [&] { QTest::keyClick(cb, Qt::Key_Down); }, 2, 1},
        {"arrow up", [&] { QTest::keyClick(cb, Qt::Key_Up); }, 1, 1},
        {"letter", [&] { QTest::keyClick(cb, Qt::Key_D); }, 3, 1},
        {"wheel",
         [&]
         {
             // An angle of -120 is one notch of the wheel towards the user, which moves the
             // selection one row down.
             QWheelEvent we(QPointF(10, 10), cb->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(cb, &we);
         },
         4, 1},
        {"pick by click",
         [&]
         {
             // The list has to be open first, since the click needs the place of the row in the
             // list's view.
             cb->showPopup();
             QAbstractItemView* v = cb->view();
             QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                               v->visualRect(v->model()->index(0, 0)).center());
         },
         0, 1},
        {"pick of the same row",
         [&]
         {
             cb->showPopup();
             QAbstractItemView* v = cb->view();
             QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                               v->visualRect(v->model()->index(0, 0)).center());
         },
         0, 0},
    };
    for (const Step& s : steps)
    {
        // Cleared for each step, so the expected counts are per step and not running totals.
        parent.notes.clear();
        s.act();
        QApplication::processEvents();
        EXPECT_EQ(combo.GetCurSel(), s.expectSel) << s.what;
        EXPECT_EQ(parent.Count(21, CBN_SELCHANGE), s.expectNotes) << s.what;
    }
    parent.notes.clear();
    combo.ResetContent();
    EXPECT_EQ(parent.Count(21, CBN_SELCHANGE), 0);
    EXPECT_EQ(combo.GetCount(), 0);
}

// ---- date/time picker ----

class ScopedTz
{
public:
    // Sets the time zone of the process for one scope. tzset makes the C library read the changed
    // variable; without it local times could still follow the old zone.
    explicit ScopedTz(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Runs also when an ASSERT leaves the test early, so later tests get their zone back. A
    // variable that was not set before is removed rather than set to an empty text.
    ~ScopedTz()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST_F(PageControlTest, PickerShowsWindowsPicturesAndRoundTripsLocalTime)
{
    // Comes before any local time is computed, because the expected UTC values below hold for this
    // zone.
    ScopedTz tz("Europe/Berlin");
    CDateTimeCtrl dt;
    ASSERT_TRUE(dt.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN, CRect(5, 5, 255, 30), &parent, 30));
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    const int64_t t = local.toSecsSinceEpoch();
    EXPECT_EQ(t, 1709644029) << "14:07:09 in Berlin's winter is 13:07:09 UTC";
    // Text in single quotes is copied as it stands, and so are the blanks outside them: the quoted
    // blank and the five after it give the six blanks in the expected text.
    dt.SetFormat("dd'.'MM'.'yyyy' '     HH':'mm':'ss");
    dt.SetTime(t);
    EXPECT_EQ(dt.GetWindowText(), "05.03.2024      14:07:09");
    dt.SetFormat("MM'/'dd'/'yyyy' '     HH':'mm':'ss");
    EXPECT_EQ(dt.GetWindowText(), "03/05/2024      14:07:09");
    EXPECT_EQ(parent.Count(30, DTN_DATETIMECHANGE), 0) << "SetTime and SetFormat notify nobody";

    struct Case
    {
        const char* what;
        QDate date;
        QTime time;
        int64_t utc;
    };
    // Both show 08:30 local time, but winter is one hour ahead of UTC (07:30) and summer two
    // (06:30), so a fixed offset would fail one of them.
    const Case cases[] = {{"winter", QDate(2024, 1, 15), QTime(8, 30, 0), 1705303800},
                          {"summer", QDate(2024, 7, 15), QTime(8, 30, 0), 1721025000}};
    for (const Case& c : cases)
    {
        dt.SetTime(c.utc);
        int64_t back = 0;
        EXPECT_EQ(dt.GetTime(back), GDT_VALID);
        EXPECT_EQ(back, c.utc) << c.what;
        SYSTEMTIME st;
        // The seconds go in as UTC while the SYSTEMTIME fields come out as local time, hence hour
        // 8 in both cases.
        dt.GetTime(st);
        EXPECT_EQ(st.wHour, c.time.hour()) << c.what << ": shown as local time";
    }
}

TEST_F(PageControlTest, PickerReportsOneChangePerUserStep)
{
    CDateTimeCtrl dt;
    ASSERT_TRUE(
        dt.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN | WS_TABSTOP, CRect(5, 5, 255, 30), &parent, 31));
    dt.SetFormat("HH':'mm");
    dt.SetTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::LocalTime).toSecsSinceEpoch());
    Activate(parent);
    dt.SetFocus();
    auto* edit = qobject_cast<QDateTimeEdit*>(dt.Host());
    // The up key changes the section the cursor is in, so the minutes are picked first and 14:07
    // becomes 14:08.
    edit->setCurrentSection(QDateTimeEdit::MinuteSection);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(parent.Count(31, DTN_DATETIMECHANGE), 1);
    SYSTEMTIME st;
    dt.GetTime(st);
    EXPECT_EQ(st.wMinute, 8);
}

// ---- progress bar ----

TEST_F(PageControlTest, ProgressTakesItsRangeFromTheMessageHalvesAndClampsPositions)
{
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 205, 25), &parent, 40));
    // The low half of lParam is the lower end and the high half the upper one, so 4000 << 16 means
    // 0 to 4000.
    bar.SendMessage(PBM_SETRANGE, 0, static_cast<LPARAM>(4000u << 16));
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 4000);
    // PBM_SETPOS returns the position before the call, which is still 0 here.
    EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 2500), 0);
    EXPECT_EQ(bar.GetPos(), 2500);
    bar.SetPos(5000);
    EXPECT_EQ(bar.GetPos(), 4000) << "clamped to the range, as the Windows bar does";
    // Narrowing the range also pulls in a position that now lies outside it: 4000 becomes 0.
    bar.SetRange(0, 0);
    EXPECT_EQ(bar.GetPos(), 0);
}

// ---- edits ----

TEST_F(PageControlTest, SetWindowTextLeavesTheCaretAtTheStartWhileTheChangeIsReported)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 205, 25), &parent, 50));
    // A filter that judges the character before the caret would cut the last character if
    // the caret stood at the end: "…/Versuch (2)" must survive.
    int start = -1, end = -1;
    // Reads the caret from inside the notification, because that is the moment a page's filter
    // looks at it; reading it after SetWindowText would miss the point.
    parent.onCommand = [&](UINT id, UINT code)
    {
        if (id == 50 && code == EN_CHANGE)
            edit.GetSel(start, end);
    };
    edit.SetWindowText("abc");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    edit.SetWindowText("/home/u/Versuch (2)");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(edit.GetWindowText(), "/home/u/Versuch (2)");
}

TEST_F(PageControlTest, LowercaseEditLowersTypedTextBeforeTheChangeIsReported)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE | ES_LOWERCASE | WS_TABSTOP,
                            CRect(5, 5, 205, 25), &parent, 51));
    std::vector<CString> seen;
    parent.onCommand = [&](UINT id, UINT code)
    {
        if (id == 51 && code == EN_CHANGE)
            seen.push_back(edit.GetWindowText());
    };
    Activate(parent);
    Type(edit, "AbC");
    EXPECT_EQ(edit.GetWindowText(), "abc");
    // Three keys give three reports, each with the text already lowered. Lowering it after the
    // report would show "A" first or add a further notification.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "a");
    EXPECT_EQ(seen[1], "ab");
    EXPECT_EQ(seen[2], "abc");
}

TEST_F(PageControlTest, EditPositionsAreUtf8ByteOffsetsWidenedToWholeCharacters)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 205, 25), &parent, 52));
    // The literal is in two parts because a hex escape takes in all hex digits that follow, and
    // the 'b' is one.
    edit.SetWindowText("a\xC3\xA9"
                       "b");
    // Qt counts characters here, GetSel counts bytes: 'a' takes one and 'é' two, so position 2
    // becomes 3.
    qobject_cast<QLineEdit*>(edit.Host())->setCursorPosition(2);
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 3) << "the caret after 'é' stands after its two bytes";
    EXPECT_EQ(e, 3);
    // Byte 2 cuts 'é' in half: the range widens to the whole character and it goes whole.
    edit.SetSel(2, 3);
    edit.ReplaceSel("");
    EXPECT_EQ(edit.GetWindowText(), "ab");
    // Covers the 'b' of "ab", and a two-byte character takes its place.
    edit.SetSel(1, 2);
    edit.ReplaceSel("\xC3\xBC");
    EXPECT_EQ(edit.GetWindowText(), "a\xC3\xBC");
}

// ---- report list ----

class CCountingList : public CListCtrl
{
public:
    std::vector<std::tuple<int, int, CRect>> cells;
    // Custom drawing goes down in stages: the answers for the whole list and for a row ask for the
    // next finer stage, and the cell stage then arrives with row, column and rectangle. There the
    // cell is recorded and filled, and skipping the default keeps the list from painting over it.
    BOOL OnCustomDraw(NMHDR* hdr, LRESULT* result)
    {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT || cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            *result = CDRF_NOTIFYSUBITEMDRAW;
        else if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM))
        {
            cells.emplace_back(static_cast<int>(cd->nmcd.dwItemSpec), cd->iSubItem, cd->nmcd.rc);
            cd->nmcd.hdc->FillSolidRect(cd->nmcd.rc, RGB(0, 128, 0));
            *result = CDRF_SKIPDEFAULT;
        }
        return TRUE;
    }
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CCountingList>;
        // The list sends its notifications to the parent; the reflected entry brings NM_CUSTOMDRAW
        // back to the list itself.
        static const CMessageMap map{CListCtrl::GetMessageMap(),
                                     {M::ReflectNotify(NM_CUSTOMDRAW, &CCountingList::OnCustomDraw)}};
        return &map;
    }
};

class CPaintedHeader : public CHeaderCtrl
{
public:
    int paints = 0;
    // Fills the first heading and returns TRUE to say that the header has been painted.
    BOOL OnPaintHeader(CDC* dc) override
    {
        ++paints;
        CRect r;
        GetItemRect(0, &r);
        dc->FillSolidRect(r, RGB(200, 0, 0));
        return TRUE;
    }
};

TEST_F(PageControlTest, ReportListDrawsEveryVisibleCellThroughTheHookAtItsSubItemRectangle)
{
    CCountingList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 395, 200), &parent, 60));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Column 1 gets no text in the rows below, yet its cells have to reach the hook too.
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, "Col", LVCFMT_LEFT, 100);
    for (int r = 0; r < 4; ++r)
    {
        list.InsertItem(r, "x");
        list.SetItemText(r, 2, "z");
        list.SetItemData(r, 500 + static_cast<uintptr_t>(r));
    }
    CPaintedHeader header;
    // Attaches to the header widget the list already has instead of creating one, so the list goes
    // on owning that widget.
    ASSERT_TRUE(header.Attach(list.GetHeaderCtrl()->Host()));
    Activate(parent);
    // Dropped so that the count covers just the grab below: 4 rows by 3 columns make 12 cells.
    list.cells.clear();
    const QImage img = list.Host()->grab().toImage();
    ASSERT_EQ(list.cells.size(), 12u);
    for (const auto& [row, col, rc] : list.cells)
    {
        CRect expect;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, expect));
        EXPECT_EQ(rc, expect) << row << "," << col;
    }
    CRect cell;
    list.GetSubItemRect(1, 1, LVIR_LABEL, cell);
    EXPECT_EQ(img.pixelColor(cell.left + 5, cell.top + 5), QColor(0, 128, 0)) << "the hook painted the cell";
    EXPECT_GT(header.paints, 0);
    CRect h0;
    header.GetItemRect(0, &h0);
    EXPECT_EQ(img.pixelColor(h0.left + 5 + 1, h0.top + 5), QColor(200, 0, 0)) << "the header hook painted";
    EXPECT_EQ(list.GetItemData(3), 503u);
    EXPECT_EQ(list.GetItemText(2, 2), "z");

    LVHITTESTINFO hit;
    // A point inside row 1, column 1, in the list's own coordinates; the call returns the row and
    // puts the column into the structure.
    hit.pt = {cell.left + 3, cell.top + 3};
    EXPECT_EQ(list.SubItemHitTest(&hit), 1);
    EXPECT_EQ(hit.iSubItem, 1);
    // Lets go of the borrowed widget before the header object goes out of scope.
    header.Detach();
}

TEST_F(PageControlTest, HeaderItemsChangeOnlyTheFieldsTheMaskNames)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 395, 200), &parent, 61));
    list.InsertColumn(0, "Port", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "Rate", LVCFMT_RIGHT, 80);
    CHeaderCtrl* header = list.GetHeaderCtrl();
    HDITEM item;
    // A fresh HDITEM is passed in with no mask set by the test, and afterwards the mask names the
    // five fields that were filled.
    ASSERT_TRUE(header->GetItem(1, &item));
    EXPECT_EQ(item.mask, HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE);
    EXPECT_EQ(item.text, "Rate");
    EXPECT_EQ(item.fmt, HDF_RIGHT | HDF_STRING) << "a column's heading is a string item";
    EXPECT_EQ(item.cxy, 80);
    EXPECT_EQ(item.iImage, 0);
    EXPECT_EQ(item.hbm, nullptr);

    CBitmap bmp;
    bmp.CreateBitmap(4, 4, 1, 32, nullptr);
    // The cases build on each other, so every row lists the full state after its step. The image 2
    // from the first row, for example, stays in the later ones although their masks do not name
    // it.
    const struct
    {
        UINT mask;
        const char* text;
        int fmt, cxy, image;
        HBITMAP hbm;
    } cases[] = {
        {HDI_IMAGE, "Rate", HDF_RIGHT | HDF_STRING, 80, 2, nullptr},
        {HDI_FORMAT, "Rate", HDF_CENTER | HDF_OWNERDRAW, 80, 2, nullptr},
        {HDI_TEXT | HDI_WIDTH, "Baud", HDF_CENTER | HDF_OWNERDRAW, 120, 2, nullptr},
        {HDI_BITMAP, "Baud", HDF_CENTER | HDF_OWNERDRAW, 120, 2, &bmp},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        HDITEM set;
        // All fields are filled with new values below, but only those in the mask may take effect;
        // a field changed without its bit shows up against the row.
        set.mask = c.mask;
        set.text = "Baud";
        set.fmt = HDF_CENTER | HDF_OWNERDRAW;
        set.cxy = 120;
        set.iImage = 2;
        set.hbm = &bmp;
        EXPECT_TRUE(header->SetItem(1, &set));
        HDITEM got;
        ASSERT_TRUE(header->GetItem(1, &got));
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.fmt, c.fmt);
        EXPECT_EQ(got.cxy, c.cxy);
        // Header and list share one width, so a change through the header must show in the column
        // as well.
        EXPECT_EQ(list.GetColumnWidth(1), c.cxy);
        EXPECT_EQ(got.iImage, c.image);
        EXPECT_EQ(got.hbm, c.hbm);
    }
    HDITEM first;
    ASSERT_TRUE(header->GetItem(0, &first));
    EXPECT_EQ(first.text, "Port") << "the other item is untouched";
    EXPECT_EQ(first.iImage, 0);
    HDITEM any;
    any.mask = HDI_TEXT;
    // The two indices just outside the columns 0 and 1; both calls have to refuse them.
    for (int index : {-1, 2})
    {
        EXPECT_FALSE(header->SetItem(index, &any)) << index;
        EXPECT_FALSE(header->GetItem(index, &any)) << index;
    }
}

TEST_F(PageControlTest, ReportListDoubleClickReportsRowAndColumn)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 395, 200), &parent, 61));
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, "Col", LVCFMT_LEFT, 100);
    for (int r = 0; r < 4; ++r)
        list.InsertItem(r, "x");
    // A value no row or column can have, so a double click that was never reported stands out.
    int row = -9, col = -9;
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT
    {
        if (hdr->code == NM_DBLCLK)
        {
            row = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
            col = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iSubItem;
        }
        return 0;
    };
    Activate(parent);
    CRect cell;
    list.GetSubItemRect(2, 1, LVIR_LABEL, cell);
    auto* table = qobject_cast<QTableWidget*>(list.Host());
    // The cell rectangle is in the list's coordinates, but mouse events go to the viewport, which
    // begins below the header; its offset has to come off.
    const QPoint p = QPoint(cell.left + 4, cell.top + 4) - table->viewport()->geometry().topLeft();
    ASSERT_TRUE(table->indexAt(p).isValid());
    // A real double click starts with a single one, so the test sends both.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(parent.Count(61, NM_DBLCLK), 1);
    // Selecting a row from code must not look like a click: the count of NM_CLICK stays at the one
    // from the mouse.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(parent.Count(61, NM_CLICK), 1) << "only the user's click reports";
}

// A row's item data belongs to the row: it follows row insertions and deletions and survives
// the columns being removed and added again, as a page rebuilding its columns does.
TEST_F(PageControlTest, ReportListItemDataBelongsToTheRow)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 395, 200), &parent, 62));
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, "Col", LVCFMT_LEFT, 100);
    for (int r = 0; r < 3; ++r)
    {
        list.InsertItem(r, "x");
        EXPECT_EQ(list.GetItemData(r), 0u);
        list.SetItemData(r, 100 + static_cast<uintptr_t>(r));
    }
    // The data moves with the rows: 100, 101, 102 becomes 100, 0, 101, 102, and after row 0 is
    // deleted 0, 101, 102.
    list.InsertItem(1, "new");
    EXPECT_EQ(list.GetItemData(1), 0u);
    EXPECT_EQ(list.GetItemData(2), 101u);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_EQ(list.GetItemData(1), 101u);
    // Removed from the right, so the remaining indices stay valid during the loop.
    for (int c = 2; c >= 0; --c)
        list.DeleteColumn(c);
    list.InsertColumn(0, "Col", LVCFMT_LEFT, 100);
    // The rows outlived having no columns at all: row 2 still has its 102. Row 3 does not exist,
    // so reading gives 0 and writing fails.
    EXPECT_EQ(list.GetItemData(2), 102u);
    EXPECT_EQ(list.GetItemData(3), 0u);
    EXPECT_FALSE(list.SetItemData(3, 1));
}

// ---- tooltip ----

TEST_F(PageControlTest, ToolTipShowsItsTextOverItsRectangleAndTakesNewText)
{
    CWnd target;
    ASSERT_TRUE(target.Create("Target", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 110), &parent, 70));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    // In the coordinates of the target window, so (30, 30) lies inside and (100, 80) outside.
    const CRect area(20, 20, 60, 50);
    ASSERT_TRUE(tip.AddTool(&target, "Click to decide your target directory.", &area, 1));
    Activate(parent);
    // Asks for the tip at a point directly, without waiting for a hover; "(none)" stands for no
    // tip there.
    auto ask = [&](QPoint at)
    {
        CString text;
        CRect r;
        return tip.TextAt(target.Host(), {at.x(), at.y()}, text, r) ? text : CString("(none)");
    };
    EXPECT_EQ(ask(QPoint(30, 30)), "Click to decide your target directory.");
    EXPECT_EQ(ask(QPoint(100, 80)), "(none)") << "outside the tool's rectangle";
    // Window and ID together name the tool, so both must be the ones given to AddTool.
    tip.UpdateTipText("Search folder", &target, 1);
    EXPECT_EQ(ask(QPoint(30, 30)), "Search folder");
    tip.Activate(FALSE);
    EXPECT_EQ(ask(QPoint(30, 30)), "(none)");
    tip.Activate(TRUE);

    // A callback text comes from the window that owns the tool.
    CWnd other;
    ASSERT_TRUE(other.Create("Other", "", WS_CHILD | WS_VISIBLE, CRect(220, 10, 320, 110), &parent, 71));
    tip.AddTool(&other, LPSTR_TEXTCALLBACK);
    // The text is not stored with the tool but requested through TTN_NEEDTEXT when it is needed;
    // the parent writes it into the structure.
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT
    {
        if (hdr->code == TTN_NEEDTEXT)
            std::strcpy(reinterpret_cast<NMTTDISPINFO*>(hdr)->szText, "asked");
        return 0;
    };
    CString text;
    CRect r;
    ASSERT_TRUE(tip.TextAt(other.Host(), {5, 5}, text, r));
    EXPECT_EQ(text, "asked");
    // In the window's own coordinates: from 220 to 320 and from 10 to 110 is 100 by 100, starting
    // at 0.
    EXPECT_EQ(r, CRect(0, 0, 100, 100)) << "a tool without a rectangle covers its window";
}

// ---- owner-drawn button ----

class CLamp : public CButton
{
public:
    std::vector<UINT> states;
    // The control exists already as a plain push button, so the owner-draw style is set at the
    // moment the object attaches to it.
    void PreSubclassWindow() override { SetButtonStyle(BS_OWNERDRAW, FALSE); }
    // Records the state and shows the disabled one by colour. The icon goes into the top left
    // corner, away from the pixel (50, 25) that the test samples.
    void DrawItem(DRAWITEMSTRUCT* dis) override
    {
        states.push_back(dis->itemState);
        dis->hDC->FillSolidRect(dis->rcItem,
                                (dis->itemState & ODS_DISABLED) ? RGB(128, 128, 128) : RGB(0, 200, 0));
        dis->hDC->DrawIcon(2, 2, LoadIcon(177));
    }
};

TEST_F(PageControlTest, OwnerDrawnButtonPaintsWithItsPressedAndDisabledState)
{
    CButton plain;
    ASSERT_TRUE(plain.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 65, 35), &parent, 80));
    CLamp lamp;
    // Takes over the button that plain created, found by its ID 80.
    ASSERT_TRUE(lamp.SubclassDlgItem(80, &parent));
    Activate(parent);
    QImage img = lamp.Host()->grab().toImage();
    ASSERT_FALSE(lamp.states.empty());
    EXPECT_EQ(lamp.states.back() & (ODS_SELECTED | ODS_DISABLED), 0u);
    EXPECT_EQ(img.pixelColor(50, 25), QColor(0, 200, 0));

    // Sets the pressed look without a click, so the state can be painted while no command is sent.
    qobject_cast<QAbstractButton*>(lamp.Host())->setDown(true);
    // Forces a paint right away, so that the last recorded state is the current one.
    lamp.Host()->grab();
    EXPECT_TRUE(lamp.states.back() & ODS_SELECTED);
    qobject_cast<QAbstractButton*>(lamp.Host())->setDown(false);

    lamp.EnableWindow(FALSE);
    img = lamp.Host()->grab().toImage();
    EXPECT_TRUE(lamp.states.back() & ODS_DISABLED);
    EXPECT_EQ(img.pixelColor(50, 25), QColor(128, 128, 128));
    // The widget was created through plain, so lamp lets go of it before both objects are
    // destroyed.
    lamp.Detach();
}
} // namespace
