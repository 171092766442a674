/*
 * Tests the colour button and its popup from the colour table up to the messages the parent
 * receives. The table tests call the popup's lookup and key functions without a window. The others
 * open the popup with a real click, then move, release or press keys, and compare the recorded
 * messages and the button's final colour. A fixed screen size keeps the popup's position
 * predictable.
 */
#include "GuiFixture.h"
#include "display/chart/CColorButton.h"
#include "platform/CPrompt.h"
#include "platform/CSysInfo.h"

#include <QMouseEvent>
#include <QTest>

namespace
{
// The button's parent: records the picker's messages in the order they arrive.
class CColourParent : public CWnd
{
public:
    struct Note
    {
        UINT message;
        COLORREF colour;
        LPARAM lParam;
        // Lets whole lists of notes be compared at once, so that order, colour and sender are
        // checked together.
        friend bool operator==(const Note&, const Note&) = default;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_COLOURPOPUP_SELCHANGE && message <= WM_COLOURPOPUP_SELENDCANCEL)
            notes.push_back({message, static_cast<COLORREF>(wParam), lParam});
        // The note is stored before the button is destroyed, so the message can still be checked
        // afterwards.
        if (message == WM_COLOURPOPUP_SELENDCANCEL && destroyOnCancel)
            destroyOnCancel->DestroyWindow();
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Note> notes;
    // Null except in the test where the owner disappears during the answer.
    CWnd* destroyOnCancel = nullptr;
};

constexpr UINT kButtonId = 77;
constexpr COLORREF kPickerRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Takes real cells, 0 to 39; the negative box values are no index into the table.
COLORREF Cell(int i)
{
    return CColourPopup::kColours[static_cast<size_t>(i)].crColour;
}

class ColourPickerTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        // A copy of the current look with just the screen size replaced. It is a member because
        // SetSystemLook is given its address, and TearDown takes it away again.
        m_look = GetSystemLook();
        m_look.screen = CSize(800, 600);
        SetSystemLook(&m_look);
        ASSERT_TRUE(
            parent.Create("ColourTestParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                                  CRect(20, 20, 80, 42), &parent, kButtonId));
        button.SetPromptService(&prompt);
        Activate(parent);
        button.SetFocus();
    }
    void TearDown() override
    {
        // A test may end with the popup still open, so it goes before the button that opened it.
        if (CColourPopup* popup = button.GetPopup())
            popup->DestroyWindow();
        button.DestroyWindow();
        parent.DestroyWindow();
        Flush();
        SetSystemLook(nullptr);
    }

    // Clears the notes first, so a test sees just the messages of this opening. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value; callers therefore check
    // for null themselves.
    CColourPopup* Open()
    {
        parent.notes.clear();
        Click(button);
        Flush();
        CColourPopup* popup = button.GetPopup();
        EXPECT_NE(popup, nullptr);
        return popup;
    }
    CPoint CellCentre(CColourPopup* popup, int cell)
    {
        CRect r;
        popup->GetCellRect(cell, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The popup's client point as a user moves there (the popup moves points by its margin).
    void MoveTo(CColourPopup* popup, CPoint pt)
    {
        const QPoint local(pt.x, pt.y);
        // Sent straight to the popup's host, so the result does not depend on where the real
        // pointer is.
        QMouseEvent move(QEvent::MouseMove, local, popup->Host()->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup->Host(), &move);
        QApplication::processEvents();
    }
    // Adds the button's id to each pair, since the picker's messages carry it in lParam.
    std::vector<CColourParent::Note> Notes(std::initializer_list<std::pair<UINT, COLORREF>> list)
    {
        std::vector<CColourParent::Note> out;
        for (auto [m, c] : list)
            out.push_back({m, c, static_cast<LPARAM>(kButtonId)});
        return out;
    }

    CSystemLook m_look;
    CColourParent parent;
    CColorButton button;
    CRecordingPromptService prompt;
};
} // namespace

TEST(ColourTable, ChosenCellOfAColour)
{
    ASSERT_EQ(CColourPopup::kColours.size(), 40u);
    EXPECT_STREQ(CColourPopup::kColours[16].szName, "Red");
    EXPECT_STREQ(CColourPopup::kColours[35].szName, "Pale green ");
    // A COLORREF holds blue in its high byte, so 0xFF0000 is blue and 0x0000FF is red.
    EXPECT_EQ(CColourPopup::kColours[13].crColour, COLORREF(0xFF0000));
    // Besides cells 0 to 39 the answer may be -3 for the default box, -2 for the custom box or -1
    // for none. A colour outside the table falls to the custom box if there is one; CLR_DEFAULT
    // does the same when the default box is absent.
    struct Case
    {
        COLORREF colour;
        bool defaultText, customText;
        int cell;
    } cases[] = {
        {0x0000FF, true, true, 16},     {CLR_DEFAULT, true, true, -3},
        {RGB(1, 2, 3), true, true, -2}, {RGB(1, 2, 3), true, false, -1},
        {CLR_DEFAULT, false, true, -2}, {RGB(255, 255, 255), false, false, 39},
        {RGB(0, 0, 0), true, true, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CColourPopup::FindCellFromColour(c.colour, c.defaultText, c.customText), c.cell)
            << std::hex << c.colour << " " << c.defaultText << c.customText;
    }
}

TEST(ColourTable, ArrowKeysWalkTheCellsAndBoxes)
{
    // Forty cells in rows of eight, with the default box before them and the custom box after. Up
    // and Down move by 8: from 12 up to 4, while 35 + 8 = 43 passes the last cell and lands on the
    // custom box. A missing box is skipped, and the walk wraps around.
    struct Case
    {
        int from;
        UINT vk;
        bool def, custom;
        int to;
    } cases[] = {
        // Both boxes present.
        {39, VK_RIGHT, true, true, -2},
        {0, VK_LEFT, true, true, -3},
        {-3, VK_DOWN, true, true, 0},
        {35, VK_DOWN, true, true, -2},
        {3, VK_UP, true, true, -3},
        {12, VK_UP, true, true, 4},
        {7, VK_RIGHT, true, true, 8},
        {8, VK_LEFT, true, true, 7},
        {-2, VK_DOWN, true, true, -3},
        {-2, VK_UP, true, true, 39},
        {-3, VK_UP, true, true, -2},
        {-1, VK_DOWN, true, true, -2},
        // Without one box or both.
        {39, VK_RIGHT, false, false, 0},
        {0, VK_LEFT, false, true, -2},
        {0, VK_LEFT, false, false, 39},
        {35, VK_DOWN, true, false, -3},
        {-3, VK_UP, true, false, 39},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CColourPopup::NextCell(c.from, c.vk, c.def, c.custom), c.to)
            << c.from << " key " << c.vk << " boxes " << c.def << c.custom;
    }
}

TEST_F(ColourPickerTest, LayoutCellsAndTooltips)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    CRect window;
    popup->GetWindowRect(&window);
    CRect b;
    button.GetWindowRect(&b);
    // Eight cells of 18 pixels and two margins of SM_CXEDGE = 2; under the button's left corner.
    EXPECT_EQ(window.Width(), 148);
    EXPECT_EQ(window.left, b.left);
    EXPECT_EQ(window.top, b.bottom);

    const CRect def = popup->GetDefaultBoxRect();
    ASSERT_FALSE(def.IsRectEmpty());
    for (int i : {0, 7, 8, 13, 39})
    {
        CRect r;
        ASSERT_TRUE(popup->GetCellRect(i, &r));
        // Cell 13 is in column 5 of row 1, so its left edge is 5 * 18 + 2 = 92. The vertical
        // position also includes the height of the default box.
        EXPECT_EQ(r.left, (i % 8) * 18 + 2) << i;
        EXPECT_EQ(r.top, (i / 8) * 18 + 2 + 2 + def.Height()) << i;
        EXPECT_EQ(r.Width(), 18);
        EXPECT_GE(r.top, def.bottom) << i;
    }
    CRect last;
    popup->GetCellRect(39, &last);
    EXPECT_GE(popup->GetCustomBoxRect().top, last.bottom);

    // One tool per cell: cell 13's text and rectangle, and its neighbour keeps its own.
    EXPECT_EQ(popup->ToolTips().GetToolCount(), 40);
    // Two neighbours are tested, so a tool with a wrong or shared rectangle would show the other's
    // name.
    for (auto [cell, name] : {std::pair{13, "Blue"}, std::pair{14, "Blue-grey"}})
    {
        CString text;
        CRect rect;
        ASSERT_TRUE(popup->ToolTips().TextAt(popup->Host(), CellCentre(popup, cell), text, rect)) << cell;
        EXPECT_EQ(text, CString(name));
        CRect cellRect;
        popup->GetCellRect(cell, &cellRect);
        EXPECT_EQ(rect, cellRect);
    }
}

TEST_F(ColourPickerTest, OpensAboveTheButtonOnlyWhenItWouldPassTheScreensBottom)
{
    struct Case
    {
        int buttonTop;
        bool above;
    } cases[] = {{20, false}, {400, false}, {560, true}};
    for (const Case& c : cases)
    {
        // The button sits 20 pixels below the parent's top, so this puts its top at buttonTop on
        // the screen. At 560 its 22 pixels end at 582, and the remaining 18 cannot hold five rows
        // of cells; at 400 there are 178 left.
        parent.MoveWindow(0, c.buttonTop - 20, 300, 200);
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        CRect window, b;
        popup->GetWindowRect(&window);
        button.GetWindowRect(&b);
        if (c.above)
        {
            EXPECT_EQ(window.bottom, b.top) << c.buttonTop;
        }
        else
        {
            EXPECT_EQ(window.top, b.bottom) << c.buttonTop;
        }
        EXPECT_LE(window.bottom, 600);
        // Closes the popup so that the next pass can open it afresh.
        PressKey(Qt::Key_Escape);
        Flush();
        EXPECT_EQ(button.GetPopup(), nullptr);
    }
}

TEST_F(ColourPickerTest, EscAfterTwoMovesCancelsWithTheInitialColour)
{
    button.SetColor(kPickerRed);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetChosenCell(), 16);
    PressKey(Qt::Key_Right);
    PressKey(Qt::Key_Right);
    // The first Right went to cell 0 and not to 17: the keyboard walk does not begin at the chosen
    // cell.
    EXPECT_EQ(popup->GetCurrentCell(), 1);
    PressKey(Qt::Key_Escape);
    Flush();
    // Each move announces a preview colour. On cancel the close-up and the final message both
    // carry the initial red, so a parent that followed the previews can go back.
    EXPECT_EQ(parent.notes, Notes({{WM_COLOURPOPUP_DROPDOWN, kPickerRed},
                                   {WM_COLOURPOPUP_SELCHANGE, Cell(0)},
                                   {WM_COLOURPOPUP_SELCHANGE, Cell(1)},
                                   {WM_COLOURPOPUP_CLOSEUP, kPickerRed},
                                   {WM_COLOURPOPUP_SELENDCANCEL, kPickerRed}}));
    EXPECT_EQ(button.GetColor(), kPickerRed);
    EXPECT_FALSE(button.IsPopupOpen());
    EXPECT_EQ(button.GetPopup(), nullptr);
}

TEST_F(ColourPickerTest, AClickOnACellTakesItsColour)
{
    button.SetColor(kPickerRed);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    const CPoint at = CellCentre(popup, 13);
    // The move makes cell 13 current before the button is released over it; no press is needed.
    MoveTo(popup, at);
    EXPECT_EQ(popup->GetCurrentCell(), 13);
    QTest::mouseRelease(popup->Host(), Qt::LeftButton, {}, QPoint(at.x, at.y));
    Flush();
    // After OK the button sends one more SELCHANGE behind SELENDOK, which the cancelled sequence
    // does not have.
    EXPECT_EQ(parent.notes, Notes({{WM_COLOURPOPUP_DROPDOWN, kPickerRed},
                                   {WM_COLOURPOPUP_SELCHANGE, kBlue},
                                   {WM_COLOURPOPUP_CLOSEUP, kBlue},
                                   {WM_COLOURPOPUP_SELENDOK, kBlue},
                                   {WM_COLOURPOPUP_SELCHANGE, kBlue}}));
    EXPECT_EQ(kBlue, COLORREF(0xFF0000));
    EXPECT_EQ(button.GetColor(), kBlue);
}

// Runs the custom box once with the chooser cancelled and once with a colour chosen. The first
// pass queues no answer, and the prompt service then acts as a cancelled chooser.
TEST_F(ColourPickerTest, MoreColorsGoesThroughTheColourChooser)
{
    struct Case
    {
        bool chosen;
        UINT end;
        COLORREF colour;
    } cases[] = {{false, WM_COLOURPOPUP_SELENDCANCEL, kPickerRed},
                 {true, WM_COLOURPOPUP_SELENDOK, RGB(1, 2, 3)}};
    for (const Case& c : cases)
    {
        button.SetColor(kPickerRed);
        if (c.chosen)
            prompt.QueueColor(RGB(1, 2, 3));
        const size_t asked = prompt.m_colorRequests.size();
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        const CRect custom = popup->GetCustomBoxRect();
        // The extra 2 makes up for the margin by which the popup shifts its points.
        const CPoint at((custom.left + custom.right) / 2, (custom.top + custom.bottom) / 2 + 2);
        MoveTo(popup, at);
        ASSERT_EQ(popup->GetCurrentCell(), CColourPopup::kCustomBoxValue);
        QTest::mouseRelease(popup->Host(), Qt::LeftButton, {}, QPoint(at.x, at.y));
        Flush();
        ASSERT_EQ(prompt.m_colorRequests.size(), asked + 1);
        EXPECT_EQ(prompt.m_colorRequests.back().color, kPickerRed);
        EXPECT_EQ(prompt.m_colorRequests.back().flags, CC_FULLOPEN | CC_ANYCOLOR);
        ASSERT_GE(parent.notes.size(), 2u);
        // The final SELCHANGE follows an accepted choice, so SELENDOK is the last but one note; a
        // cancel is the last.
        EXPECT_EQ(parent.notes[parent.notes.size() - (c.chosen ? 2 : 1)],
                  (CColourParent::Note{c.end, c.colour, kButtonId}))
            << c.chosen;
        EXPECT_EQ(button.GetColor(), c.colour);
        EXPECT_EQ(button.GetPopup(), nullptr);
    }
}

TEST_F(ColourPickerTest, AReleaseOutsideOrLeavingTheApplicationCancels)
{
    for (bool leaveApp : {false, true})
    {
        button.SetColor(kPickerRed);
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        // Hovers over blue first, so there is a preview that the cancel has to take back.
        MoveTo(popup, CellCentre(popup, 13));
        if (leaveApp)
            BroadcastActivateApp(FALSE);
        else
            QTest::mouseRelease(parent.Host(), Qt::LeftButton, {}, QPoint(290, 190));
        Flush();
        // The release at (290, 190) misses the popup, which starts at x = 20 and is 148 wide.
        // Leaving the application must end in the same two notes.
        ASSERT_GE(parent.notes.size(), 2u);
        EXPECT_EQ(parent.notes[parent.notes.size() - 2],
                  (CColourParent::Note{WM_COLOURPOPUP_CLOSEUP, kPickerRed, kButtonId}));
        EXPECT_EQ(parent.notes.back(),
                  (CColourParent::Note{WM_COLOURPOPUP_SELENDCANCEL, kPickerRed, kButtonId}));
        EXPECT_EQ(button.GetColor(), kPickerRed);
        EXPECT_EQ(button.GetPopup(), nullptr);
    }
}

TEST_F(ColourPickerTest, PictureOfTheOpenPopup)
{
    button.SetColor(kPickerRed);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    // Highlights a cell other than the chosen one, so that the picture shows both states.
    MoveTo(popup, CellCentre(popup, 13));
    const QImage* shot = popup->RenderSurface();
    ASSERT_NE(shot, nullptr);
    // The swatch of cell 13 is blue, the chosen red cell is sunken and the highlighted one raised.
    const CPoint blue = CellCentre(popup, 13);
    // The centre of a cell lies on its swatch, clear of the border that marks its state.
    EXPECT_EQ(shot->pixelColor(blue.x, blue.y), QColor(0, 0, 255));
    const CPoint red = CellCentre(popup, 16);
    EXPECT_EQ(shot->pixelColor(red.x, red.y), QColor(255, 0, 0));
    SaveWindowPng(popup->Host(), "colour_popup");
    SaveWindowPng(parent.Host(), "colour_button");
}

TEST_F(ColourPickerTest, AnOwnerThatGoesOnTheAnswerTakesThePopupAlong)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    // The button is destroyed while the cancel message is still being handled, so the popup has to
    // finish without its owner.
    parent.destroyOnCancel = &button;
    PressKey(Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(button.IsCreated());
    EXPECT_EQ(button.GetPopup(), nullptr);
    EXPECT_EQ(parent.notes.back().message, UINT(WM_COLOURPOPUP_SELENDCANCEL));
}
