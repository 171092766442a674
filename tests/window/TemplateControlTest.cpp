// Template controls that have classes of their own: list box, spin button, tabs, slider,
// radio groups and pictures.
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CDialogTemplate.h"
#include "platform/CEdit.h"
#include "platform/CImageList.h"
#include "platform/CListBox.h"
#include "platform/CSliderCtrl.h"
#include "platform/CSpinButtonCtrl.h"
#include "platform/CTabCtrl.h"

#include <QListWidget>
#include <QSlider>
#include <QTabBar>

namespace
{
// Line order matters here. The spin 51 has no partner named, and AUTOBUDDY pairs it with the edit
// 50 listed just before it. Each GROUP word begins a new radio group, so 20 to 22 and 31 to 32
// exclude each other only among themselves.
const char kTemplate[] = R"(DIALOG 9001 CHILD 420 300
CONTROL 10 LISTBOX 5 5 90 60 VISIBLE BORDER VSCROLL TABSTOP SORT ""
CONTROL 20 RADIO 110 5 40 10 VISIBLE GROUP TABSTOP "A1"
CONTROL 21 RADIO 110 17 40 10 VISIBLE "A2"
CONTROL 22 RADIO 110 29 40 10 VISIBLE "A3"
CONTROL 30 GROUPBOX 160 0 60 50 VISIBLE GROUP "B"
CONTROL 31 RADIO 165 10 40 10 VISIBLE GROUP TABSTOP "B1"
CONTROL 32 RADIO 165 22 40 10 VISIBLE "B2"
CONTROL 40 PICTURE 5 80 50 50 VISIBLE BITMAP 212 ""
CONTROL 41 PICTURE 240 5 20 20 VISIBLE ICON 177 ""
CONTROL 42 PICTURE 60 80 30 30 VISIBLE REALSIZECONTROL BITMAP 213 ""
CONTROL 50 EDIT 110 50 60 12 VISIBLE BORDER TABSTOP ""
CONTROL 51 SPIN 0 0 10 12 VISIBLE AUTOBUDDY SETBUDDYINT ALIGNRIGHT ""
CONTROL 60 TAB 240 40 150 60 VISIBLE TABSTOP ""
CONTROL 70 SLIDER 240 110 20 80 VISIBLE VERT ""
)";

// The parent: records what its controls report and may refuse a spin step or a tab change.
class CCtlParent : public CWnd
{
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The low word of wParam carries the control's id and the high word its notification code,
        // so one click on the list box is stored as {10, LBN_SELCHANGE}.
        commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        // Every notification structure begins with an NMHDR, so the common part can be read before
        // the code tells which larger structure lParam points to.
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        notes.push_back({static_cast<UINT>(hdr->idFrom), hdr->code});
        if (hdr->code == UDN_DELTAPOS)
        {
            // Only UDN_DELTAPOS comes with an NMUPDOWN; reading iPos and iDelta under another code
            // would go past the structure that was sent.
            auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
            steps.push_back({ud->iPos, ud->iDelta});
        }
        *result = refuse ? 1 : 0;
        // The answer that counts is *result: 1 vetoes a spin step or a tab change, 0 allows it.
        // The notification was recorded before that, so a refused one shows up in the lists too.
        return TRUE;
    }
    // Other scroll codes are ignored, so a step gives one entry with the final position. A call
    // without a bar is stored under id 0.
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override
    {
        if (code == SB_THUMBPOSITION)
            scrolls.push_back({static_cast<UINT>(bar ? bar->GetDlgCtrlID() : 0), pos});
    }
    std::vector<std::pair<UINT, UINT>> commands, notes, scrolls;
    // Holds the position before the step and the change asked for: a click that goes from 3 to 4
    // is {3, 1}.
    std::vector<std::pair<int, int>> steps;
    bool refuse = false;
};

class TemplateControlTest : public GuiFixture
{
protected:
    // Parsing, the parent window, its controls and the activation build on each other in this
    // order. A failed ASSERT here makes GoogleTest skip the test body, so the tests may rely on a
    // complete parent.
    void SetUp() override
    {
        DlgTemplate t;
        CString error;
        ASSERT_TRUE(ParseDialogTemplate("9001.dlg", kTemplate, t, error)) << error.GetString();
        ASSERT_TRUE(parent.Create("", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 520), nullptr, 0));
        UINT defId = 0;
        ASSERT_TRUE(CreateTemplateControls(parent, t, defId));
        Activate(parent);
    }
    // The cast also checks that the template made an object of the expected class. EXPECT is used
    // because an ASSERT cannot leave a function that returns a value, so the caller gets null on
    // failure and has to test for it.
    template <class T> T* Item(UINT id)
    {
        auto* w = dynamic_cast<T*>(parent.GetDlgItem(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    CCtlParent parent;
};

// Paints its rows itself: red for the first, blue for the others.
class COwnerList : public CListBox
{
public:
    // The height set here is what the test later reads back from GetItemHeight and from the row
    // rectangles; the counter shows how often the list asked.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        ++measures;
        mis->itemHeight = 20;
    }
    // Notes the row and its data before painting, so the test can compare both the call and the
    // pixels it left.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn.push_back({dis->itemID, dis->itemData});
        dis->hDC->FillSolidRect(dis->rcItem, dis->itemID == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    }
    int measures = 0;
    std::vector<std::pair<UINT, uintptr_t>> drawn;
};
} // namespace

TEST_F(TemplateControlTest, ListBoxKeepsSortedStringsAndReportsTheUsersClicks)
{
    CListBox* list = Item<CListBox>(10);
    ASSERT_NE(list, nullptr);
    parent.commands.clear(); // the spin's buddy reported its first text
    for (const char* s : {"com10", "COM2", "COM1"})
        list->AddString(s);
    CString text;
    // The order ignores case but compares character by character, not by number: "com10" comes
    // before "COM2" because '1' is less than '2'. A sort that respects case would put "com10"
    // last.
    const char* order[] = {"COM1", "com10", "COM2"};
    for (int i = 0; i < 3; ++i)
    {
        list->GetText(i, text);
        EXPECT_EQ(text, CString(order[i]));
    }
    EXPECT_EQ(list->SetItemData(2, 77), 0);
    EXPECT_EQ(list->GetItemData(2), 77u);
    // A start of -1 searches from the first row, and the match ignores case too, so "com2" finds
    // "COM2" at 2.
    EXPECT_EQ(list->FindStringExact(-1, "com2"), 2);
    EXPECT_EQ(list->SetCurSel(1), 1);
    EXPECT_EQ(list->SetCurSel(5), LB_ERR);
    // Row 1 is selected again after the refused index, so that the click on row 2 below is a real
    // change whatever the failed call left selected.
    list->SetCurSel(1);
    EXPECT_TRUE(parent.commands.empty()); // the program's changes report nothing

    CRect r;
    ASSERT_EQ(list->GetItemRect(2, &r), 0);
    auto* view = qobject_cast<QListWidget*>(list->Host())->viewport();
    // GetItemRect speaks in the list's own coordinates, but a Qt item view takes its mouse events
    // on the viewport inside it, so the point must be mapped or a border would shift the click.
    const QPoint at = view->mapFrom(list->Host(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(parent.commands, (std::vector<std::pair<UINT, UINT>>{{10, LBN_SELCHANGE}}));
    QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    // Only the last report is compared, since a double click is made of several mouse events and
    // the earlier ones may report as well.
    EXPECT_EQ(parent.commands.back(), (std::pair<UINT, UINT>{10, LBN_DBLCLK}));
    // The return value is the number of rows left: three less the deleted one.
    EXPECT_EQ(list->DeleteString(0), 2);
    EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(TemplateControlTest, OwnerDrawnListMeasuresOnceAndPaintsEachRowWithItsData)
{
    COwnerList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                            CRect(400, 300, 520, 400), &parent, 12));
    // An owner-drawn list without LBS_HASSTRINGS keeps the pointer itself as the row's data. The
    // test therefore compares addresses, and the arrays are static so that they outlive the list.
    static const char first[] = "first";
    static const char second[] = "second";
    list.AddString(first);
    list.AddString(second);
    // With LBS_OWNERDRAWFIXED one height serves all rows, so two added strings still mean one
    // question.
    EXPECT_EQ(list.measures, 1);
    EXPECT_EQ(list.GetItemHeight(0), 20);
    EXPECT_EQ(list.GetItemData(1), reinterpret_cast<uintptr_t>(second));
    Flush(); // the view lays its rows out when idle
    const QImage shot = list.Host()->grab().toImage();
    // A lower bound, because the view may paint a row more than once. It has to be an ASSERT, as
    // drawn[0] is read next.
    ASSERT_GE(list.drawn.size(), 2u);
    EXPECT_EQ(list.drawn[0], (std::pair<UINT, uintptr_t>{0, reinterpret_cast<uintptr_t>(first)}));
    CRect r0, r1;
    list.GetItemRect(0, &r0);
    list.GetItemRect(1, &r1);
    EXPECT_EQ(r0.Height(), 20);
    EXPECT_EQ(shot.pixelColor((r0.left + r0.right) / 2, (r0.top + r0.bottom) / 2), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor((r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2), QColor(0, 0, 255));
}

TEST_F(TemplateControlTest, TwoRadioGroupsKeepOneCheckedEach)
{
    // The order of the ids is the order of the columns in checked.
    const UINT ids[] = {20, 21, 22, 31, 32};
    struct Step
    {
        UINT click;
        int checked[5];
    } steps[] = {{21, {0, 1, 0, 0, 0}},
                 {31, {0, 1, 0, 1, 0}},
                 {32, {0, 1, 0, 0, 1}},
                 {21, {0, 1, 0, 0, 1}}, // a checked radio stays checked
                 {20, {1, 0, 0, 0, 1}}};
    // The steps build on each other: each row of the table is the state after its click and all
    // clicks before it. Clicking 31 and then 32 moves the check within the second group while 21
    // keeps its own.
    for (const Step& s : steps)
    {
        Click(*parent.GetDlgItem(s.click));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Item<CButton>(ids[i])->GetCheck(), s.checked[i])
                << "after " << s.click << " radio " << ids[i];
        // This holds for the fourth step as well: a click on a radio that is already checked
        // changes nothing but is still reported.
        EXPECT_EQ(parent.commands.back(), (std::pair<UINT, UINT>{s.click, BN_CLICKED}));
    }
}

TEST_F(TemplateControlTest, PicturesShowTheTemplatesImageAndTakeOthers)
{
    CStatic* picture = Item<CStatic>(40);
    CStatic* icon = Item<CStatic>(41);
    ASSERT_TRUE(picture && icon);
    ASSERT_NE(picture->GetBitmap(), nullptr);
    // The template asked for 50 by 50 dialog units; the image's 256 pixels win because control 40
    // lacks REALSIZECONTROL.
    EXPECT_EQ(picture->Host()->size(), QSize(256, 256)); // a bitmap picture takes its image's size
    QImage shot = picture->Host()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(128, 128),
              LoadBitmapResource(212).toImage().pixelColor(128, 128)); // the grey lamp
    // Loading the same icon id again yields the very handle the control holds, so the two can be
    // compared directly.
    EXPECT_EQ(icon->GetIcon(), LoadIcon(177));
    EXPECT_EQ(icon->Host()->grab().toImage().pixelColor(8, 8), QColor(0x20, 0xa0, 0x40));

    CBitmap red;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    red.Attach(img);
    // Read before the exchange, because STM_SETIMAGE returns the image it replaces and the test
    // needs something to compare that with.
    const HBITMAP old = picture->GetBitmap();
    EXPECT_EQ(reinterpret_cast<HBITMAP>(
                  picture->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(&red))),
              old);
    // The control hands back the address it was given, so it refers to the caller's bitmap and has
    // made no copy of its own.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(picture->SendMessage(STM_GETIMAGE, IMAGE_BITMAP)), &red);
    shot = picture->Host()->grab().toImage();
    EXPECT_EQ(picture->Host()->size(), QSize(40, 30));
    EXPECT_EQ(shot.pixelColor(20, 15), QColor(255, 0, 0));

    // A picture that scales its image keeps its own size.
    CStatic* scaled = Item<CStatic>(42);
    ASSERT_NE(scaled, nullptr);
    const QSize size = scaled->Host()->size();
    EXPECT_LT(size.width(), 256);
    const QImage lamp = scaled->Host()->grab().toImage();
    EXPECT_EQ(lamp.size(), size);
    // The expected colour comes from scaling the same resource in the same way to the control's
    // size. Comparing names compares the #rrggbb text, which leaves alpha out.
    EXPECT_EQ(lamp.pixelColor(size.width() / 2, size.height() / 2).name(),
              LoadBitmapResource(213)
                  .toImage()
                  .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .pixelColor(size.width() / 2, size.height() / 2)
                  .name());
    scaled->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(&red));
    EXPECT_EQ(scaled->Host()->size(), size);
    shot = scaled->Host()->grab().toImage();
    // The 40 by 30 image has to fill the whole control, so the pixels just inside two opposite
    // corners are checked; an unscaled image would miss at least one of them in a larger control.
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(size.width() - 2, size.height() - 2), QColor(255, 0, 0));
    SaveWindowPng(parent.Host(), "template-controls");
}

TEST_F(TemplateControlTest, SpinStepsItsBuddyUnlessTheParentRefuses)
{
    auto* spin = Item<CSpinButtonCtrl>(51);
    CWnd* edit = parent.GetDlgItem(50);
    ASSERT_TRUE(spin && edit);
    EXPECT_EQ(spin->GetBuddy(), edit);
    // On the buddy's right edge, which gives up the room.
    const QRect e = edit->Host()->geometry(), s = spin->Host()->geometry();
    // QRect::right() is the last column inside the rectangle (left + width - 1), so the neighbour
    // begins at right() + 1.
    EXPECT_EQ(s.left(), e.right() + 1);
    EXPECT_EQ(s.top(), e.top());
    // The spin takes its width out of the buddy: together they still cover the 60 dialog units the
    // template gave the edit.
    EXPECT_EQ(e.width() + s.width(), DluToPixelX(60));

    spin->SetRange(0, 4);
    spin->SetPos(3);
    // SETBUDDYINT makes the spin write its position into the edit. A position set by the program
    // does so without asking the parent.
    EXPECT_EQ(edit->GetWindowText(), CString("3"));
    EXPECT_TRUE(parent.notes.empty());
    // Two pixels from the top hits the up half, two from the bottom the down half. The parent is
    // first asked with the old position and the change, {3, 1}, and then told the new position 4
    // through OnVScroll.
    QTest::mouseClick(spin->Host(), Qt::LeftButton, {}, QPoint(s.width() / 2, 2)); // up
    EXPECT_EQ(spin->GetPos(), 4);
    EXPECT_EQ(edit->GetWindowText(), CString("4"));
    EXPECT_EQ(parent.steps, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(parent.scrolls, (std::vector<std::pair<UINT, UINT>>{{51, 4}}));
    QTest::mouseClick(spin->Host(), Qt::LeftButton, {}, QPoint(s.width() / 2, 2)); // at the top already
    EXPECT_EQ(spin->GetPos(), 4);
    parent.refuse = true;
    // Without the veto this click would give 3.
    QTest::mouseClick(spin->Host(), Qt::LeftButton, {}, QPoint(s.width() / 2, s.height() - 2)); // down
    EXPECT_EQ(spin->GetPos(), 4);
    parent.refuse = false;
    QTest::mouseClick(spin->Host(), Qt::LeftButton, {}, QPoint(s.width() / 2, s.height() - 2));
    EXPECT_EQ(spin->GetPos(), 3);
    EXPECT_EQ(parent.steps.back(), (std::pair<int, int>{4, -1}));
}

TEST_F(TemplateControlTest, TabsReportTheUsersChangeAndSliderTakesItsStyle)
{
    auto* tabs = Item<CTabCtrl>(60);
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->InsertItem(i, i == 0 ? "Kurve" : i == 1 ? "Achse" : "Text"), i);
    // SetCurSel returns the tab selected before, which was already the first one.
    EXPECT_EQ(tabs->SetCurSel(0), 0);
    EXPECT_TRUE(parent.notes.empty());
    CRect r;
    ASSERT_TRUE(tabs->GetItemRect(2, &r));
    parent.refuse = true;
    QTest::mouseClick(tabs->Host(), Qt::LeftButton, {},
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // The parent answered TCN_SELCHANGING with 1, so the click on the third tab leaves the first
    // selected.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    parent.refuse = false;
    QTest::mouseClick(tabs->Host(), Qt::LeftButton, {},
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    // The refused click gave only the question; the accepted one gave the question and then the
    // report of the change.
    EXPECT_EQ(parent.notes, (std::vector<std::pair<UINT, UINT>>{
                                {60, TCN_SELCHANGING}, {60, TCN_SELCHANGING}, {60, TCN_SELCHANGE}}));
    CRect area(0, 0, 200, 100);
    // FALSE turns the control's rectangle into the area left for the page, so the top moves below
    // the tabs and the width shrinks by the borders.
    tabs->AdjustRect(FALSE, &area);
    EXPECT_GT(area.top, 0);
    EXPECT_LT(area.Width(), 200);

    auto* slider = Item<CSliderCtrl>(70);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(qobject_cast<QSlider*>(slider->Host())->orientation(), Qt::Vertical);
}
