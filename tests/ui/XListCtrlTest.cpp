// The cell-record list: records per row, progress cells, combo cells, selection colours and
// operations on rows or columns that do not exist.
#include "GuiFixture.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "ui/CXCombo.h"
#include "ui/CXHeaderCtrl.h"
#include "ui/CXListCtrl.h"

#include <QDir>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <set>

// Drives the report list and its header through real Qt widgets and checks them in two ways: by
// reading the cell records back, and by sampling pixels from grabbed or hand-painted images. One
// fixture puts the list in a plain window; the other binds it to a dialog page that logs the combo
// reports it receives. The combo cases share one path: a click opens the combo, keys move, confirm
// or abandon the choice, and after a short wait the page's log and the cell's record show the
// outcome. Expected system colours come from GetSysColor, so those checks do not fix a colour
// scheme.
class XListCtrlTest : public GuiFixture
{
protected:
    XListCtrlTest()
    {
        // The parent comes first because the list is created as its child. The style has no
        // WS_VISIBLE, so cases that need focus or a grabbed picture call Activate on it
        // themselves.
        m_parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 1300, 400), nullptr, 0);
        m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(5, 5, 1260, 300),
                      &m_parent, 1076);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        // Six columns of 200 take 1200 pixels and the list is 1255 wide (1260 - 5), so each column
        // is fully in view.
        for (int c = 0; c < 6; ++c)
            m_list.InsertColumn(c, "Col", LVCFMT_LEFT, 200);
    }

    // Draws a cell into a fresh white image the size of the rectangle's right/bottom edge.
    QImage DrawProgressCell(XListCellData cell, const CRect& rc)
    {
        // The right and bottom of a CRect are exclusive. With rc.right 101 the image is 103 wide
        // (x 0 to 102), so there is room to see paint that strays past the cell.
        QImage img(rc.right + 2, rc.bottom + 2, QImage::Format_RGB32);
        // White differs from the grey field and the black frame, so a pixel the drawing left alone
        // can be told apart.
        img.fill(Qt::white);
        QPainter painter(&img);
        CDC dc(&painter);
        m_list.DrawProgress(&dc, cell, rc);
        return img;
    }

    // Turns a pixel into a COLORREF so it compares directly with RGB() and GetSysColor(). Qt's
    // packed QRgb keeps red and blue in the opposite order, so raw pixel values would not match.
    static COLORREF At(const QImage& img, int x, int y)
    {
        const QColor c = img.pixelColor(x, y);
        return RGB(c.red(), c.green(), c.blue());
    }

    // Declared before the list so that it is destroyed after it: members go in reverse order, and
    // the list is a child of this window.
    CWnd m_parent;
    CXListCtrl m_list;
};

TEST_F(XListCtrlTest, ProgressCellDrawsFieldFrameBarAndText)
{
    // The cell covers x 0 to 100 and y 0 to 19. The field leaves out the leftmost column and the
    // bottom row, so its frame runs at x 1 and 100 and at y 0 and 18, leaving x 2 to 99 and y 1 to
    // 17 inside.
    const CRect rc(0, 0, 101, 20);
    XListCellData cell;
    cell.bShowProgress = TRUE;

    // 0 %: the framed grey field only.
    QImage img = DrawProgressCell(cell, rc);
    EXPECT_EQ(At(img, 0, 10), RGB(255, 255, 255)) << "one pixel left of the field stays";
    EXPECT_EQ(At(img, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(img, 1, 10), RGB(0, 0, 0));
    EXPECT_EQ(At(img, 50, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(img, 100, 10), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(img, 50, 18), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(img, 50, 19), RGB(255, 255, 255)) << "the bottom row is left out";
    for (int x = 2; x < 100; ++x)
        for (int y = 1; y < 18; ++y)
        {
            if (At(img, x, y) != RGB(224, 224, 224))
            {
                ADD_FAILURE() << "0 % paints at " << x << "," << y;
                // The break leaves just the inner loop, so x is pushed to its limit to end the
                // outer one too. A wrong field then gives one failure instead of up to 1666 (98
                // columns by 17 rows).
                x = 100;
                break;
            }
        }

    // 50 %: bar x 2..49, y 1..17, with "50%" centred, part of it over the bar.
    cell.nProgressPercent = 50;
    img = DrawProgressCell(cell, rc);
    EXPECT_EQ(At(img, 2, 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(img, 49, 17), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(img, 2, 18), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(img, 50, 2), RGB(224, 224, 224)) << "the bar ends before x 50";
    // The start values lie outside the cell, so the first ink pixel sets both limits. Without any
    // ink the midpoint would be 499, which also fails the centring check.
    int highlightText = 0, cellText = 0, minX = 1000, maxX = -1;
    for (int x = 2; x < 100; ++x)
        for (int y = 1; y < 18; ++y)
        {
            const COLORREF c = At(img, x, y);
            // Whatever is neither bar nor field counts as text, smoothed edges included. The split
            // at x 50 is the bar's end, so ink on both sides shows that the text is drawn over the
            // bar and over the field.
            if (c != GetSysColor(COLOR_HIGHLIGHT) && c != RGB(224, 224, 224))
            {
                (x < 50 ? highlightText : cellText)++;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    EXPECT_GT(highlightText, 0);
    EXPECT_GT(cellText, 0);
    EXPECT_LE(std::abs((minX + maxX) / 2 - 50), 3) << "the text is centred";

    // 100 %: the bar reaches x 99 and the whole text lies over it.
    cell.nProgressPercent = 100;
    img = DrawProgressCell(cell, rc);
    EXPECT_EQ(At(img, 99, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(img, 100, 10), GetSysColor(COLOR_3DSHADOW));
    // Looks for field grey anywhere inside the frame: a single such pixel means the full bar has a
    // gap.
    for (int x = 2; x < 100; ++x)
        for (int y = 1; y < 18; ++y)
        {
            if (At(img, x, y) == RGB(224, 224, 224))
            {
                ADD_FAILURE() << "grey field left at " << x << "," << y;
                x = 100;
                break;
            }
        }
}

// Draws the same 40 % cell three times, with the default text, with a text of its own and with the
// text switched off, and compares how wide the ink is. Widths are only compared with each other,
// so the case does not depend on exact font metrics.
TEST_F(XListCtrlTest, ProgressTextFormatsThePercentOrStandsAlone)
{
    const CRect rc(0, 0, 101, 20);
    XListCellData cell;
    cell.bShowProgress = TRUE;
    cell.nProgressPercent = 40;
    // Counts columns that hold ink, not ink pixels: the break after the first hit makes a column
    // count once, so the result lies between 0 and 98 and grows with the width of the text.
    auto inkColumns = [&](const QImage& img)
    {
        int n = 0;
        for (int x = 2; x < 100; ++x)
            for (int y = 1; y < 18; ++y)
            {
                const COLORREF c = At(img, x, y);
                if (c != GetSysColor(COLOR_HIGHLIGHT) && c != RGB(224, 224, 224))
                {
                    ++n;
                    break;
                }
            }
        return n;
    };
    const int percent = inkColumns(DrawProgressCell(cell, rc));
    cell.strProgressText = "searching";
    const int alone = inkColumns(DrawProgressCell(cell, rc));
    cell.strProgressText = "";
    cell.bShowProgressText = FALSE;
    const int none = inkColumns(DrawProgressCell(cell, rc));
    EXPECT_GT(percent, 0);
    EXPECT_GT(alone, percent) << "the longer text without %d shows by itself";
    EXPECT_EQ(none, 0);
}

// Row 0 takes the default colours and row 1 its own, so a record shared between rows would show
// up. The second half sends bad positions to the same calls and then reads the good cells again.
TEST_F(XListCtrlTest, RowsOwnTheirRecordsAndOperationsKeepToTheCells)
{
    ASSERT_EQ(m_list.InsertItem(0, "ttyUSB0"), 0);
    ASSERT_EQ(m_list.InsertItem(1, "ttyUSB1", RGB(1, 2, 3), RGB(4, 5, 6)), 1);
    EXPECT_EQ(m_list.GetColumns(), 6);
    // The 9s are marks that neither expected colour pair equals, so a getter that leaves its
    // output alone is noticed.
    COLORREF t = 9, b = 9;
    ASSERT_TRUE(m_list.GetItemColors(0, 0, t, b));
    EXPECT_EQ(t, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(b, GetSysColor(COLOR_WINDOW));
    ASSERT_TRUE(m_list.GetItemColors(1, 0, t, b));
    EXPECT_EQ(t, RGB(1, 2, 3));
    EXPECT_EQ(b, RGB(4, 5, 6));
    EXPECT_TRUE(m_list.SetItemData(1, 5, 7));
    EXPECT_EQ(m_list.GetItemData(1, 5), 7u);
    EXPECT_EQ(m_list.GetItemData(0, 5), 0u);
    EXPECT_TRUE(m_list.SetItemText(1, 3, "9600"));
    EXPECT_EQ(m_list.GetItemText(1, 3), "9600");

    std::vector<CString> items{"b", "a"};
    // Each operation on a row or column that does not exist does nothing and says so.
    const struct
    {
        // With two rows and six columns the valid ranges are 0 to 1 and 0 to 5. The pairs test one
        // below each range, the first index past each end (row 2, column 6), and a position far
        // outside both.
        int row, col;
    } outside[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 6}, {100, 100}};
    for (const auto& [row, col] : outside)
    {
        SCOPED_TRACE(testing::Message() << row << "," << col);
        EXPECT_FALSE(m_list.SetItemText(row, col, "x"));
        EXPECT_FALSE(m_list.SetItemColors(row, col, 1, 1));
        // Marked again on each turn: a refused read must overwrite both outputs with 0, not leave
        // the caller's old values.
        t = b = 9;
        EXPECT_FALSE(m_list.GetItemColors(row, col, t, b));
        EXPECT_EQ(t, 0u);
        EXPECT_EQ(b, 0u);
        EXPECT_FALSE(m_list.SetItemData(row, col, 3));
        EXPECT_EQ(m_list.GetItemData(row, col), 0u);
        EXPECT_FALSE(m_list.SetProgress(row, col));
        // These two calls have no result checked here; that they change nothing shows in the reads
        // after the loop.
        m_list.UpdateProgress(row, col, 50);
        m_list.DeleteProgress(row, col);
        EXPECT_FALSE(m_list.SetComboBox(row, col, TRUE, &items, 5, 0, TRUE));
    }
    EXPECT_EQ(items[0], "b") << "a refused combo leaves the caller's array unsorted";
    // A refused insert returns -1 and adds no row. With two rows, index 3 would leave a gap at 2,
    // and -1 is not taken as a request to append.
    EXPECT_EQ(m_list.InsertItem(-1, "x"), -1);
    EXPECT_EQ(m_list.InsertItem(3, "x"), -1);
    EXPECT_FALSE(m_list.SetCurSel(2));
    EXPECT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(m_list.GetItemText(0, 0), "ttyUSB0");
    // The 7 stored before the refused calls is still there, so none of them was redirected to a
    // neighbouring cell.
    EXPECT_EQ(m_list.GetItemData(1, 5), 7u);

    EXPECT_TRUE(m_list.SetCurSel(1, TRUE));
    EXPECT_EQ(m_list.GetCurSel(), 1);
    // Deleting the rows must also drop the selection, or GetCurSel would go on naming row 1 of an
    // empty list.
    EXPECT_TRUE(m_list.DeleteAllItems());
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetCurSel(), -1);
}

TEST_F(XListCtrlTest, ComboCellShowsTheInitialItemAndSortsTheCallersArray)
{
    m_list.InsertItem(0, "p");
    std::vector<CString> rates{"9600", "115200", "19200"};
    // The last number is the initial selection. Three rates give indexes 0 to 2, so 7 is out of
    // range and falls back to index 0 instead of being refused.
    EXPECT_TRUE(m_list.SetComboBox(0, 3, TRUE, &rates, 6, 7));
    EXPECT_EQ(m_list.GetItemText(0, 3), "9600") << "an initial selection past the end shows item 0";
    EXPECT_EQ(rates[0], "9600") << "unsorted without the flag";

    std::vector<CString> names{"b", "B", "a", "A"};
    // The final TRUE asks for sorting, which is done in the caller's own array. The order follows
    // character codes: A is 65, B 66, a 97 and b 98, so capitals come before small letters.
    EXPECT_TRUE(m_list.SetComboBox(0, 4, TRUE, &names, 6, 1, TRUE));
    const std::vector<CString> sorted{"A", "B", "a", "b"};
    EXPECT_EQ(names, sorted) << "sorted in place, case-sensitively";
    EXPECT_EQ(m_list.GetItemText(0, 4), "B");

    std::vector<CString> empty;
    // An array without items is accepted even though initial index 0 does not exist in it; the
    // cell just has no text to show.
    EXPECT_TRUE(m_list.SetComboBox(0, 5, TRUE, &empty, 6, 0, TRUE));
    EXPECT_EQ(m_list.GetItemText(0, 5), "");
}

// Calls DrawCell directly with the selected and focused states as arguments, so neither window
// activation nor the real focus plays a part. SelectedRowIsPaintedByTheListsFocus covers the same
// colours through a real paint.
TEST_F(XListCtrlTest, SelectedRowTakesTheSelectionColoursByFocus)
{
    m_list.InsertItem(0, "");
    // Only column 2 gets colours of its own, so the loop below can show that selection overrides
    // both custom and default colours.
    m_list.SetItemColors(0, 2, RGB(10, 20, 30), RGB(200, 100, 50));
    const CRect rc(0, 0, 40, 20);
    auto background = [&](int col, BOOL selected, BOOL focused)
    {
        QImage img(60, 30, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter painter(&img);
        CDC dc(&painter);
        m_list.DrawCell(&dc, 0, col, rc, selected, focused);
        // Ends painting before the image is read. The sample at (10, 10) lies well inside the 40
        // by 20 cell.
        painter.end();
        return At(img, 10, 10);
    };
    EXPECT_EQ(background(2, FALSE, TRUE), RGB(200, 100, 50));
    for (int col : {0, 2, 5})
    {
        EXPECT_EQ(background(col, TRUE, TRUE), GetSysColor(COLOR_HIGHLIGHT)) << col;
        EXPECT_EQ(background(col, TRUE, FALSE), GetSysColor(COLOR_BTNFACE)) << col;
    }
    // Sets the style without LVS_EX_FULLROWSELECT and relies on the call replacing the flags, not
    // adding to them. Column 2 of the selected row then keeps its own background.
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
    EXPECT_EQ(background(0, TRUE, TRUE), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(background(2, TRUE, TRUE), RGB(200, 100, 50)) << "without full-row selection only column 0";
}

TEST_F(XListCtrlTest, MessagesAreRegisteredUnderTheirNames)
{
    // SetUp of the combo fixture makes this call before each of its cases too, so registering
    // repeatedly in one process has to work.
    XListRegisterMessages();
    const UINT ids[] = {WM_XLISTCTRL_COMBO_SELECTION, WM_XLISTCTRL_EDIT_END,   WM_XLISTCTRL_CHECKBOX_CLICKED,
                        WM_XEDIT_KILL_FOCUS,          WM_XEDIT_VK_ESCAPE,      WM_XCOMBOLIST_COMPLETE,
                        WM_XCOMBOLIST_VK_ESCAPE,      WM_XCOMBOLIST_VK_RETURN, WM_XCOMBOLIST_KEYDOWN,
                        WM_XCOMBOLIST_LBUTTONUP};
    for (UINT id : ids)
        EXPECT_NE(id, 0u);
    // A set drops duplicates, so a size of 10 means that all ten ids differ. Two messages with one
    // id could not be told apart in a window procedure.
    EXPECT_EQ(std::set<UINT>(std::begin(ids), std::end(ids)).size(), 10u);
    // Registering a name again returns the id it already has, which proves that the variable was
    // filled under exactly this name.
    EXPECT_EQ(RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION"), WM_XLISTCTRL_COMBO_SELECTION);
}

namespace
{
// The sensor connection page (its default button 701 is hidden) with its list; it records the
// list's combo reports.
class CListPage : public CDialog
{
public:
    CListPage() : CDialog(133) {}
    // Notes a combo report as row (wParam) and column (lParam), then passes the message on as
    // usual, so listening does not change how the page behaves.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // An id that has not been registered yet would be 0 and match WM_NULL, so message 0 is
        // ruled out first.
        if (message != 0 && message == WM_XLISTCTRL_COMBO_SELECTION)
            reports.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
    // Counts instead of calling the base class, so an Esc or Enter that leaks out of the combo
    // leaves the page open and shows up as a number. OnOK does the same.
    void OnCancel() override { ++cancels; }
    void OnOK() override { ++oks; }
    std::vector<std::pair<int, int>> reports;
    int cancels = 0, oks = 0;
};
} // namespace

// Hosts the list as a control of a dialog page inside a visible top window, since the combo cases
// depend on real focus, real keys and a parent that receives the reports.
class XListComboTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        XListRegisterMessages();
        ASSERT_TRUE(m_top.Create("", "", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1300, 500), nullptr, 0));
        ASSERT_TRUE(m_page.Create(133, &m_top));
        CDataExchange dx(&m_page, FALSE);
        // Binds m_list to the control with id 1076 that the page's template created, so the page
        // must exist by now. FALSE in the exchange object means loading controls, not saving them.
        DDX_Control(&dx, 1076, m_list);
        // Wide enough for all six columns, as the page's layout makes it.
        m_page.MoveWindow(0, 0, 1290, 480);
        m_list.MoveWindow(5, 5, 1250, 300);
        m_list.ModifyStyle(0, LVS_SHOWSELALWAYS);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (int c = 0; c < 6; ++c)
            m_list.InsertColumn(c, "Col", LVCFMT_LEFT, 200);
        FillRows();
        m_page.ShowWindow(SW_SHOW);
        // Comes last, with the page already shown: keys reach the combo only if its window is the
        // active one.
        Activate(m_top);
    }
    // Removing the rows also closes a combo that a case left open, while page and top window still
    // exist; Flush then delivers what is still queued.
    void TearDown() override
    {
        m_list.DeleteAllItems();
        Flush();
    }
    // Gives each row a combo in column 3 that starts at index 1, "19200". One Down therefore leads
    // to "115200", and an untouched cell is known by its old text. Cases that clear the list call
    // this again.
    void FillRows()
    {
        for (int r = 0; r < 3; ++r)
        {
            m_list.InsertItem(r, ("/dev/ttyUSB" + std::to_string(r)).c_str());
            m_list.SetComboBox(r, 3, TRUE, &m_rates, 6, 1);
        }
    }
    void ClickCell(int row, int col)
    {
        CRect cell = m_list.CellRect(row, col);
        auto* table = qobject_cast<QTableWidget*>(m_list.Host());
        // CellRect counts from the list's own corner but the click is sent to the table's
        // viewport, so the viewport's offset is taken off. If the viewport began at y 24, a point
        // at y 29 in the list would become 5. The offsets 20 and 5 keep the point inside the cell.
        const QPoint p = QPoint(cell.left + 20, cell.top + 5) - table->viewport()->geometry().topLeft();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, p);
        Flush();
    }
    // Lets the combo's delayed work come due and then delivers it. Flush alone is not enough, as
    // the first combo case shows: after Return and Flush the page still has no report.
    void Wait()
    {
        Advance(60);
        Flush();
    }

    // Top window, page and list are declared from the outside in, so they are destroyed from the
    // inside out and no child outlives its parent.
    CWnd m_top;
    CListPage m_page;
    CXListCtrl m_list;
    std::vector<CString> m_rates{"9600", "19200", "115200"};
};

// Confirms twice on the same cell, first without moving and then after one Down. Both
// confirmations are reported, but only the second sets the cell's data to 1 and the list's
// modified flag.
TEST_F(XListComboTest, ChoiceIsReportedAfterTheDelayAndMarksOnlyAChange)
{
    ClickCell(1, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    EXPECT_EQ(m_list.GetCurSel(), 1) << "the click also selected the row";
    EXPECT_EQ(m_list.GetItemText(1, 3), "19200");
    EXPECT_EQ(QApplication::focusWidget(), m_list.GetCombo()->Host());
    // The combo is embedded in the list as a child widget, not opened as a window of its own.
    EXPECT_FALSE(m_list.GetCombo()->Host()->isWindow());

    PressKey(Qt::Key_Return);
    Flush();
    EXPECT_TRUE(m_page.reports.empty()) << "the report waits for the timer";
    Wait();
    EXPECT_EQ(m_list.GetCombo(), nullptr);
    ASSERT_EQ(m_page.reports.size(), 1u);
    EXPECT_EQ(m_page.reports[0], std::make_pair(1, 3));
    EXPECT_EQ(m_list.GetItemData(1, 3), 0u) << "the same item is no change";
    EXPECT_FALSE(m_list.m_bListModified);
    EXPECT_EQ(m_page.oks, 0) << "Enter in the combo is not the page's default button";
    EXPECT_TRUE(m_page.IsWindowVisible());

    ClickCell(1, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    // Moves from index 1 to index 2, so the confirmed text changes from "19200" to "115200".
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    Wait();
    EXPECT_EQ(m_page.reports.size(), 2u);
    EXPECT_EQ(m_list.GetItemText(1, 3), "115200");
    EXPECT_EQ(m_list.GetItemData(1, 3), 1u);
    EXPECT_TRUE(m_list.m_bListModified);
    // The change mark belongs to the edited cell alone; the same column in another row keeps 0.
    EXPECT_EQ(m_list.GetItemData(0, 3), 0u);
}

TEST_F(XListComboTest, EscClosesTheListFirstThenTheComboWithoutAValue)
{
    ClickCell(0, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    // Alt+Down opens the drop-down without confirming anything, so the first Esc has a list to
    // close.
    PressKey(Qt::Key_Down, Qt::AltModifier);
    Flush();
    ASSERT_TRUE(m_list.GetCombo()->GetDroppedState());
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Escape);
    Wait();
    ASSERT_NE(m_list.GetCombo(), nullptr) << "the first Esc only closes the list";
    EXPECT_FALSE(m_list.GetCombo()->GetDroppedState());

    // Moves the choice again with the list closed, so the second Esc has a pending change to throw
    // away.
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Escape);
    Wait();
    EXPECT_EQ(m_list.GetCombo(), nullptr);
    EXPECT_TRUE(m_page.reports.empty());
    EXPECT_EQ(m_list.GetItemText(0, 3), "19200");
    EXPECT_EQ(m_list.GetItemData(0, 3), 0u);
    EXPECT_TRUE(m_page.IsWindowVisible());
    // Neither Esc may reach the dialog, where it would run OnCancel.
    EXPECT_EQ(m_page.cancels, 0);
    EXPECT_EQ(m_page.oks, 0);
}

TEST_F(XListComboTest, ClearingTheRowsClosesTheComboAndSendsNothing)
{
    ClickCell(2, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    // Return has already started the delayed report, and the rows go before the timer fires. The
    // pending report must go with them.
    m_list.DeleteAllItems();
    EXPECT_EQ(m_list.GetCombo(), nullptr);
    // Refilling puts new rows at the old positions. A late report for row 2, column 3 would now
    // hit a valid cell and be noticed in its text or data, instead of being lost in an empty list.
    FillRows();
    Wait();
    EXPECT_TRUE(m_page.reports.empty());
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(m_list.GetItemText(r, 3), "19200") << r;
        EXPECT_EQ(m_list.GetItemData(r, 3), 0u) << r;
    }
    EXPECT_FALSE(m_list.m_bListModified);
}

TEST_F(XListComboTest, ClickOutsideTheRowsClosesTheComboWithoutAValue)
{
    ClickCell(0, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    PressKey(Qt::Key_Down);
    auto* table = qobject_cast<QTableWidget*>(m_list.Host());
    // Five pixels above the viewport's bottom edge lies below the three rows, so the click hits no
    // cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(50, table->viewport()->height() - 5));
    Wait();
    EXPECT_EQ(m_list.GetCombo(), nullptr);
    EXPECT_TRUE(m_page.reports.empty());
    EXPECT_EQ(m_list.GetItemText(0, 3), "19200");
}

TEST_F(XListComboTest, ASecondComboStaysOpenAndTakesTheChoice)
{
    ClickCell(0, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    // Opens a second combo while the first is still open. The first one loses the focus through
    // this click, and its delayed closing must not take the new combo with it.
    ClickCell(1, 3);
    // Waits before looking, since a wrong close triggered by the first combo would only show after
    // the delay.
    Wait();
    ASSERT_NE(m_list.GetCombo(), nullptr) << "the first combo's focus loss closed the second";
    EXPECT_EQ(QApplication::focusWidget(), m_list.GetCombo()->Host());
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    Wait();
    // Exactly one report: the abandoned combo in row 0 sends nothing.
    ASSERT_EQ(m_page.reports.size(), 1u);
    EXPECT_EQ(m_page.reports[0], std::make_pair(1, 3));
    EXPECT_EQ(m_list.GetItemText(1, 3), "115200");
    EXPECT_EQ(m_list.GetItemText(0, 3), "19200");
}

TEST_F(XListComboTest, TheArrowOpensTheListInTheCellsFontAndTheComboStays)
{
    ClickCell(1, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    // The arrow sits at the combo's right end.
    QWidget* host = m_list.GetCombo()->Host();
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(host->width() - 6, host->height() / 2));
    Flush();
    // Keeps the list open past the delay, so a close started by the focus moving to the drop-down
    // would have happened by now.
    Wait();
    ASSERT_NE(m_list.GetCombo(), nullptr) << "the arrow's click closed the combo";
    ASSERT_TRUE(m_list.GetCombo()->GetDroppedState());
    // The drop-down is a top-level widget, so it is searched for among the visible windows other
    // than the fixture's own, by the QListWidget inside it.
    QListWidget* rows = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != m_top.Host())
            if (auto* found = w->findChild<QListWidget*>())
                rows = found;
    ASSERT_NE(rows, nullptr);
    // QFontInfo gives the size really in use. QFont::pixelSize would return -1 for a font set in
    // points.
    const int cellFont = QFontInfo(m_list.Host()->font()).pixelSize();
    EXPECT_EQ(QFontInfo(rows->font()).pixelSize(), cellFont) << "the drop-down's rows";
    EXPECT_EQ(QFontInfo(host->font()).pixelSize(), cellFont) << "the combo";
}

TEST_F(XListCtrlTest, EmptyListShowsItsTextBelowTheHeaderUntilARowArrives)
{
    Activate(m_parent);
    // Counts text-like pixels below the header and returns their bounding box through inkBox. The
    // box starts inside out, so the first hit sets all four edges; if nothing is found it stays
    // that way, and the count of 0 tells so.
    auto textPixels = [&](CRect* inkBox)
    {
        const QImage img = m_list.Host()->grab().toImage();
        CRect header;
        m_list.GetHeaderCtrl()->GetItemRect(0, &header);
        const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        int n = 0;
        *inkBox = CRect(10000, 10000, -1, -1);
        // The margins keep the header and the list's borders out of the count.
        for (int y = header.Height() + 10; y < img.height() - 4; ++y)
            for (int x = 4; x < img.width() - 20; ++x)
            {
                // Text ink: near the text colour, smoothing included.
                if (std::abs(img.pixelColor(x, y).lightness() -
                             QColor(GetRValue(text), GetGValue(text), GetBValue(text)).lightness()) < 100)
                {
                    ++n;
                    *inkBox = CRect(std::min<int>(inkBox->left, x), std::min<int>(inkBox->top, y),
                                    std::max<int>(inkBox->right, x), std::max<int>(inkBox->bottom, y));
                }
            }
        return n;
    };
    CRect ink;
    ASSERT_GT(textPixels(&ink), 0);
    CRect client;
    m_list.GetClientRect(&client);
    // Compares the middle of the ink with the middle of the client area; the 12 pixels leave room
    // for uneven glyph edges.
    EXPECT_LE(std::abs((ink.left + ink.right) / 2 - client.Width() / 2), 12) << "centred";
    CRect header;
    m_list.GetHeaderCtrl()->GetItemRect(0, &header);
    // The scan starts 10 pixels below the header, so the first ink has to appear within the next
    // 20 rows.
    EXPECT_LT(ink.top, header.Height() + 30) << "just below the header";
    m_list.InsertItem(0, "");
    Flush();
    EXPECT_EQ(textPixels(&ink), 0) << "a row takes the text away";
}

// Builds a list with each kind of cell, opens a drop-down and saves the picture as a test
// artifact. The checks cover the window state and the saving, not the pixels.
TEST_F(XListCtrlTest, ConnectionListPictureIsKept)
{
    XListRegisterMessages();
    std::vector<CString> rates{"9600", "19200", "38400", "57600", "115200"};
    const char* const ports[] = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"};
    for (int r = 0; r < 3; ++r)
    {
        m_list.InsertItem(r, ports[r]);
        m_list.SetItemText(r, 1, "KV4600");
        m_list.SetComboBox(r, 3, TRUE, &rates, 6, 4);
    }
    m_list.SetItemColors(2, 2, RGB(0, 0, 0), RGB(255, 255, 160));
    // The cell is made a progress cell first; the second call then sets its bar to 40 %.
    m_list.SetProgress(1, 5);
    m_list.UpdateProgress(1, 5, 40);
    m_list.SetCurSel(0);
    Activate(m_parent);
    CRect cell = m_list.CellRect(0, 3);
    auto* table = qobject_cast<QTableWidget*>(m_list.Host());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left + 20, cell.top + 5) - table->viewport()->geometry().topLeft());
    Flush();
    ASSERT_NE(m_list.GetCombo(), nullptr);
    PressKey(Qt::Key_Down, Qt::AltModifier);
    Advance(60);
    Flush();
    ASSERT_TRUE(m_list.GetCombo()->GetDroppedState());
    // The drop-down list is a window of its own: laid over the page's picture where it shows.
    QImage picture = m_parent.Host()->grab().toImage();
    int drops = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
    {
        if (w == m_parent.Host() || !w->isVisible())
            continue;
        QPainter painter(&picture);
        // Going through global coordinates turns the other window's corner into a position inside
        // the parent's picture, so it lands where it appears on screen.
        painter.drawPixmap(m_parent.Host()->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab());
        ++drops;
    }
    // Exactly one extra window: 0 would mean the drop-down is missing from the picture, more would
    // mean a stray window is painted over it.
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(picture.save(QDir(ArtifactDir()).filePath("connection-list.png"), "PNG"));
    EXPECT_FALSE(SaveWindowPng(m_list.Host(), "connection-list-rows").isEmpty());
}

TEST_F(XListComboTest, FocusLeavingTheComboDropsTheChoice)
{
    ClickCell(0, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    PressKey(Qt::Key_Down);
    Flush();
    // Takes the focus from the combo without Return or Esc. Losing the focus counts as giving up,
    // so the choice moved by Down is not stored.
    m_list.SetFocus();
    Wait();
    EXPECT_EQ(m_list.GetCombo(), nullptr);
    EXPECT_TRUE(m_page.reports.empty());
    EXPECT_EQ(m_list.GetItemText(0, 3), "19200");
    EXPECT_EQ(m_list.GetItemData(0, 3), 0u);
}

TEST_F(XListCtrlTest, HeaderDrawsDividersBetweenItemsOnly)
{
    CXListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 700, 200), &m_parent, 77));
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, "Name", LVCFMT_LEFT, 150);
    CXHeaderCtrl header;
    // Binds a second header object to the widget the list already has, so that widget is painted
    // by CXHeaderCtrl.
    ASSERT_TRUE(header.Attach(list.GetHeaderCtrl()->Host()));
    Activate(m_parent);
    const QImage img = header.Host()->grab().toImage();
    CRect client;
    header.GetClientRect(&client);
    std::vector<int> shadows;
    const int y = client.Height() / 2;
    // A divider is a shadow pixel with a highlight pixel directly to its right; the x of the
    // shadow is recorded.
    for (int x = 0; x < img.width(); ++x)
        if (At(img, x, y) == GetSysColor(COLOR_3DSHADOW) && At(img, x + 1, y) == GetSysColor(COLOR_3DHILIGHT))
            shadows.push_back(x);
    // Items of 150 pixels end at x 149, 299 and 449, and a divider sits on an item's last pixel.
    // 449 is absent because no item follows the last one.
    EXPECT_EQ(shadows, (std::vector<int>{149, 299}));
    EXPECT_EQ(At(img, 149, 1), GetSysColor(COLOR_BTNFACE)) << "the divider starts 2 px below the top";
    EXPECT_EQ(At(img, 149, 2), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(img, 149, client.Height() - 3), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(At(img, 149, client.Height() - 2), GetSysColor(COLOR_BTNFACE));
    // Lets go of the widget, which belongs to the list, before the wrapper goes out of scope.
    header.Detach();
}

TEST_F(XListCtrlTest, DoubleClickOnAHeaderDividerKeepsTheWidth)
{
    m_list.InsertItem(0, "a much longer text than the column is wide, to be sized to by Qt");
    Activate(m_parent);
    auto* table = qobject_cast<QTableWidget*>(m_list.Host());
    QWidget* header = table->horizontalHeader()->viewport();
    // Column 0 covers x 0 to 199, so this is its last pixel, within the grip of the divider. Qt's
    // usual answer to a double click there is to fit the column to its contents.
    const QPoint divider(199, header->height() / 2);
    QTest::mouseDClick(header, Qt::LeftButton, {}, divider);
    Flush();
    EXPECT_EQ(m_list.GetColumnWidth(0), 200);
}

namespace
{
// A header that records the items handed to its owner-draw virtual.
class CRecordingHeader : public CXHeaderCtrl
{
public:
    using CXHeaderCtrl::DrawItem;
    // Stores copies of the item number and rectangle and draws nothing, so an owner-drawn item
    // should come out without text.
    void DrawItem(LPDRAWITEMSTRUCT dis) override { ownerDrawn.emplace_back(dis->itemID, dis->rcItem); }
    std::vector<std::pair<UINT, CRect>> ownerDrawn;
};
} // namespace

// Gives four items different contents: no image, an empty box, a ticked box and owner drawing. The
// last item is later switched to a bitmap. Positions are worked out from the item rectangles and
// m_nSpace, then compared pixel by pixel.
TEST_F(XListCtrlTest, HeaderShowsItemImagesAsCheckBoxesBeforeTheText)
{
    CXListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 905, 200), &m_parent, 78));
    for (int c = 0; c < 4; ++c)
        list.InsertColumn(c, "Name", LVCFMT_LEFT, 150);
    CRecordingHeader header;
    ASSERT_TRUE(header.Attach(list.GetHeaderCtrl()->Host()));
    // One structure serves several calls. The mask says which fields count in a call, so setting
    // an image index leaves the item's text as it was.
    HDITEM set;
    set.mask = HDI_IMAGE;
    for (int index : {1, 2})
    {
        set.iImage = index;
        ASSERT_TRUE(header.SetItem(index, &set));
    }
    set.mask = HDI_FORMAT;
    set.fmt = HDF_STRING | HDF_OWNERDRAW;
    ASSERT_TRUE(header.SetItem(3, &set));
    Activate(m_parent);
    // Forgets paints caused by the activation, so the first entry checked later comes from the
    // grab below.
    header.ownerDrawn.clear();
    const QImage img = header.Host()->grab().toImage();
    CRect client;
    header.GetClientRect(&client);

    const COLORREF frame = RGB(51, 102, 153), tick = RGB(51, 153, 51);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // Counts pixels whose lightness is within 60 of the text colour's. With black text, the frame
    // and the tick, both of lightness 102, stay out of the count, so a ticked box is not mistaken
    // for text.
    const auto ink = [&](int from, int to)
    {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 2; y < client.Height() - 2; ++y)
            {
                const QColor c = img.pixelColor(x, y);
                n += std::abs(c.lightness() -
                              QColor(GetRValue(text), GetGValue(text), GetBValue(text)).lightness()) < 60;
            }
        return n;
    };
    // Image index per item: 0 none, 1 an empty box, 2 a ticked box; the text follows the box.
    const struct
    {
        int item;
        bool box, ticked;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        CRect rc;
        ASSERT_TRUE(header.GetItemRect(c.item, &rc));
        const int left = rc.left + header.m_nSpace;
        // Centres the 13-pixel box: a client height of 20 gives a top of 3 and box rows 3 to 15.
        const int top = client.Height() / 2 - 7;
        if (!c.box)
        {
            for (int x = rc.left; x < rc.right - 1; ++x)
                for (int y = 0; y < client.Height(); ++y)
                {
                    if (At(img, x, y) == frame)
                    {
                        ADD_FAILURE() << "a box at " << x << "," << y;
                        // Ends the outer loop as well, so a wrongly drawn box is reported once.
                        x = rc.right;
                        break;
                    }
                }
            EXPECT_GT(ink(left, left + 13), 0) << "the text starts at the item's left";
            continue;
        }
        // 13 x 13, framed, filled with the window colour.
        EXPECT_EQ(At(img, left, top), frame);
        EXPECT_EQ(At(img, left + 12, top + 12), frame);
        // This and the next two lines sample one pixel outside the box, to show that it is not
        // larger than 13 by 13.
        EXPECT_EQ(At(img, left - 1, top), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(At(img, left + 13, top + 12), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(At(img, left + 12, top + 13), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(At(img, left + 1, top + 1), GetSysColor(COLOR_WINDOW));
        // The tick: down to the left from (9, 3), then up to (3, 3), strokes of three pixels.
        const std::pair<int, int> strokes[] = {{9, 3}, {8, 4}, {7, 5}, {6, 6}, {5, 5}, {4, 4}, {3, 3}};
        // Seven columns of three pixels make 21 tick pixels. The empty box is checked at the same
        // places, where the window colour must remain.
        for (const auto& [dx, dy] : strokes)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(At(img, left + dx, top + dy + k), c.ticked ? tick : GetSysColor(COLOR_WINDOW))
                    << dx << "," << dy + k;
        // These two pixels touch the tick's right end, so a tick that is too wide or too high is
        // caught.
        EXPECT_EQ(At(img, left + 10, top + 3), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(At(img, left + 9, top + 2), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(ink(left + 1, left + 12), 0) << "no text inside the box";
        // The text begins a second m_nSpace after the box, so ink is looked for in the 40 columns
        // from there.
        EXPECT_GT(ink(left + 13 + header.m_nSpace, left + 13 + header.m_nSpace + 40), 0)
            << "the text after it";
    }
    // The owner-drawn item goes to the virtual with its whole rectangle, and gets no text.
    CRect rc3;
    header.GetItemRect(3, &rc3);
    ASSERT_FALSE(header.ownerDrawn.empty());
    EXPECT_EQ(header.ownerDrawn.front(), std::make_pair(3u, rc3));
    EXPECT_EQ(ink(rc3.left + 2, rc3.right - 2), 0);
    EXPECT_FALSE(SaveWindowPng(header.Host(), "list-header-check-boxes").isEmpty());

    // A bitmap item: the bitmap at the right end, vertically centred, the text before it.
    CBitmap red;
    ASSERT_TRUE(red.CreateCompatibleBitmap(nullptr, 8, 8));
    red.Image().fill(QColor(255, 0, 0));
    // The new format leaves out HDF_OWNERDRAW, so the list header draws item 3 itself again, and
    // image index 0 keeps a box away.
    set.mask = HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
    set.fmt = HDF_STRING | HDF_BITMAP;
    set.hbm = &red;
    set.iImage = 0;
    ASSERT_TRUE(header.SetItem(3, &set));
    const QImage withBitmap = header.Host()->grab().toImage();
    // Right is exclusive, so the 8 by 8 bitmap covers x right - 8 to right - 1 and y top to top +
    // 7. The samples take two opposite corners and then one pixel beyond three of its sides.
    const int right = rc3.right - header.m_nSpace, top = client.Height() / 2 - 4;
    EXPECT_EQ(At(withBitmap, right - 8, top), RGB(255, 0, 0));
    EXPECT_EQ(At(withBitmap, right - 1, top + 7), RGB(255, 0, 0));
    EXPECT_EQ(At(withBitmap, right, top + 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(At(withBitmap, right - 9, top + 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(At(withBitmap, right - 4, top - 1), GetSysColor(COLOR_BTNFACE));
    header.Detach();
}

TEST_F(XListComboTest, DestroyingTheListClosesTheComboWithoutAValue)
{
    ClickCell(1, 3);
    ASSERT_NE(m_list.GetCombo(), nullptr);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    // Return has left a report pending when the list's window goes; the page lives on and would
    // log it. TearDown still calls DeleteAllItems afterwards, so that call has to cope with a list
    // that has no window.
    m_list.DestroyWindow();
    EXPECT_EQ(m_list.GetCombo(), nullptr);
    Wait();
    EXPECT_TRUE(m_page.reports.empty());
    EXPECT_FALSE(m_list.m_bListModified);
    EXPECT_FALSE(m_list.m_bHeaderIsSubclassed);
}

TEST_F(XListCtrlTest, SelectedRowIsPaintedByTheListsFocus)
{
    m_list.InsertItem(0, "/dev/ttyUSB0");
    m_list.InsertItem(1, "/dev/ttyUSB1");
    // Both rows get the same custom colours in column 4, so the selected row can be compared with
    // an unselected one.
    for (int r = 0; r < 2; ++r)
        m_list.SetItemColors(r, 4, RGB(10, 20, 30), RGB(200, 100, 50));
    m_list.SetCurSel(0);
    Activate(m_parent);
    // Samples the middle of the cell, 100 pixels into a 200-pixel column, and relies on the short
    // port name ending before that.
    const auto colourAt = [&](int row, int col)
    {
        const QImage img = m_list.Host()->grab().toImage();
        const CRect rc = m_list.CellRect(row, col);
        return At(img, rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    };
    m_list.SetFocus();
    Flush();
    ASSERT_EQ(CWnd::GetFocus(), &m_list);
    for (int col : {0, 2, 4})
    {
        EXPECT_EQ(colourAt(0, col), GetSysColor(COLOR_HIGHLIGHT)) << col;
        EXPECT_EQ(colourAt(1, col), col == 4 ? RGB(200, 100, 50) : GetSysColor(COLOR_WINDOW)) << col;
    }
    // Takes the focus away while the window stays open. The fixture created the list with
    // LVS_SHOWSELALWAYS, so the selection is still shown, now in the button face colour.
    m_list.Host()->clearFocus();
    Flush();
    for (int col : {0, 2, 4})
        EXPECT_EQ(colourAt(0, col), GetSysColor(COLOR_BTNFACE)) << "kept shown without the focus, " << col;
}
