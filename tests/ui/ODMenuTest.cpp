/*
 * Checks menus that draw their own items, from loading a menu to the pixels on screen. Menus come
 * from a byte template built here or from resource 128; the tests then read the record behind an
 * item through its item data, or hand such a record straight to measuring and drawing. The text
 * width function, the system look and the global image list are shared by the whole process, so
 * small guard objects set the first two for one test and reset them at its end. Colour tests paint
 * into images in memory and probe single pixels, where a palette-based device context selects the
 * 3D look instead of the flat one.
 */
#include "ui/ODMenu.h"
#include "ui/ODMenuMemDC.h"

#include "GuiFixture.h"

#include "platform/CFrameWnd.h"
#include "platform/CSysInfo.h"

#include <QPixmap>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// One entry of a template, in file order. A popup's children follow it directly, and the entry
// carrying MF_END closes the level it stands on. The id of a popup is a filler that is never
// written, and text must not be null because the writer reads it up to its zero.
struct TemplateItem
{
    WORD flags;
    WORD id;
    const char16_t* text;
};

// The binary menu template: two header words, then per item flags, an id unless a popup,
// and the zero-ended UTF-16 text.
std::vector<BYTE> MakeTemplate(const std::vector<TemplateItem>& items)
{
    std::vector<BYTE> t{0, 0, 0, 0};
    // Appends a 16-bit value low byte first, so 0x0410 goes in as 0x10, 0x04.
    auto word = [&t](unsigned w)
    {
        t.push_back(static_cast<BYTE>(w & 0xFF));
        t.push_back(static_cast<BYTE>(w >> 8));
    };
    for (const auto& i : items)
    {
        word(i.flags);
        // A popup entry has no id word at all. Writing one would shift all that follows, and the
        // reader would take the id for the first character of the text.
        if (!(i.flags & MF_POPUP))
            word(i.id);
        for (const char16_t* c = i.text; *c; ++c)
            word(*c);
        // An empty text leaves just this zero word, so the entry {0, 0, u""} becomes three zero
        // words, which the loader takes as a separator.
        word(0);
    }
    return t;
}

// Reads the item data as a pointer to the record, with no check. Use it only for items whose data
// was set by an ODMenu; the record stays owned by the menu and may go when the menu is changed or
// resynchronised.
const ODMenuData* Record(const CMenu& menu, int pos)
{
    return reinterpret_cast<const ODMenuData*>(menu.GetItemData(pos));
}

// One pixel per character, so widths can be counted.
struct PixelPerChar
{
    // The function is static state of ODMenu, so the guard must be created before the menu is
    // loaded: accelerator padding depends on the widths in force then.
    PixelPerChar()
    {
        ODMenu::SetTextWidthFunction([](const std::u16string& s) { return static_cast<int>(s.size()); });
    }
    // Goes back to no function rather than to an earlier one, so two of these guards must not be
    // nested.
    ~PixelPerChar() { ODMenu::SetTextWidthFunction(nullptr); }
};

// Pins the two system colours and the menu height that the expected values are worked out from. A
// test that needs more colours copies GetSystemLook() after this guard is built and sets the copy;
// the destructor then clears that one as well.
struct FixedLook
{
    explicit FixedLook(int cyMenu = 20)
    {
        CSystemLook look = GetSystemLook();
        look.colors[COLOR_3DFACE] = RGB(212, 208, 200);
        look.colors[COLOR_3DSHADOW] = RGB(128, 128, 128);
        look.cyMenu = cyMenu;
        SetSystemLook(&look);
    }
    ~FixedLook() { SetSystemLook(nullptr); }
};
// Fonts and pixmaps need the application.
class ODMenuFixture : public ::testing::Test
{
protected:
    // Runs before the test body, so the application exists by the time a guard, image list or menu
    // in the body is built.
    void SetUp() override { GuiFixture::App(); }
};
} // namespace

using ODMenuLoad = ODMenuFixture;
using ODMenuImages = ODMenuFixture;
using ODMenuMeasure = ODMenuFixture;
using ODMenuKeys = ODMenuFixture;
using ODMenuColours = ODMenuFixture;

// MF_END does the nesting here: "B" closes Sub, "&Quit" closes File, "&Help" closes the bar and
// "About" closes Help. Misplacing one flag moves items to another level and changes the counts
// below.
TEST_F(ODMenuLoad, TemplatesBuildAnOwnerDrawnTreeWithPlainTopLevelItems)
{
    PixelPerChar metric;
    // File: Open, separator, (sub: A, B), Quit | Help: About
    const auto t = MakeTemplate({
        {MF_POPUP, 0, u"&File"},
        {0, 100, u"&Open"},
        {0, 0, u""},
        {MF_POPUP, 0, u"Sub"},
        {0, 101, u"A"},
        {MF_END, 102, u"B"},
        {MF_END, 103, u"&Quit"},
        {MF_POPUP | MF_END, 0, u"&Help"},
        {MF_END, 104, u"About"},
    });
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(t));
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    CMenu* file = menu.GetSubMenu(0);
    CMenu* help = menu.GetSubMenu(1);
    // An assertion ends the test at once, so the lines that go through these pointers are not
    // reached with a null one.
    ASSERT_TRUE(file && help);
    EXPECT_TRUE(ODMenu::IsMenu(file));
    EXPECT_TRUE(ODMenu::IsMenu(help));
    // The bar itself is not in the list that IsMenu searches; the popups below it are.
    EXPECT_FALSE(ODMenu::IsMenu(&menu));

    // The bar's items are plain strings whose records say popup or command by position.
    for (int pos = 0; pos < 2; ++pos)
    {
        EXPECT_FALSE(menu.GetMenuState(pos, MF_BYPOSITION) & MF_OWNERDRAW);
        // 0x410 is MF_BYPOSITION (0x400) with MF_POPUP (0x10). The record is taken from Records()
        // because bar items are not owner-drawn.
        EXPECT_EQ(menu.Records()[pos]->m_nFlags, 0x410u);
    }
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");

    struct Row
    {
        int pos;
        UINT id;
        const char* text;
        bool separator;
        bool popup;
    };
    const Row rows[] = {
        {0, 100, "&Open", false, false},
        {1, 0, "", true, false},
        {2, UINT(-1), "Sub", false, true},
        {3, 103, "&Quit", false, false},
    };
    ASSERT_EQ(file->GetMenuItemCount(), 4);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.pos);
        EXPECT_TRUE(file->GetMenuState(r.pos, MF_BYPOSITION) & MF_OWNERDRAW);
        const ODMenuData* rec = Record(*file, r.pos);
        ASSERT_NE(rec, nullptr);
        EXPECT_STREQ(rec->GetString(), r.text);
        EXPECT_EQ(bool(rec->m_nFlags & MF_SEPARATOR), r.separator);
        EXPECT_EQ(file->GetSubMenu(r.pos) != nullptr, r.popup);
        // The item id is compared for commands and the separator only, so the UINT(-1) in the
        // "Sub" row is not checked.
        if (!r.popup)
        {
            EXPECT_EQ(file->GetMenuItemID(r.pos), r.id);
        }
    }
    CMenu* sub = file->GetSubMenu(2);
    ASSERT_EQ(sub->GetMenuItemCount(), 2);
    EXPECT_STREQ(Record(*sub, 1)->GetString(), "B");
    EXPECT_EQ(help->GetMenuItemID(0), 104u);

    // A command-only top level item is a plain string with flags 0x400.
    ODMenu flat;
    ASSERT_TRUE(flat.LoadMenuIndirect(MakeTemplate({{MF_END, 7, u"Go"}})));
    // The entry was written with MF_END, yet the record holds 0x400 alone: the end marker does not
    // get into the record's flags.
    EXPECT_EQ(flat.Records()[0]->m_nFlags, 0x400u);
    EXPECT_EQ(flat.GetMenuItemID(0), 7u);

    // Destroying takes the popups out of the routing list.
    menu.DestroyMenu();
    // Only the pointer's value is looked up. Nothing may be read through file once the menu is
    // destroyed.
    EXPECT_FALSE(ODMenu::IsMenu(file));
}

TEST_F(ODMenuLoad, TheFramesMenuLoadsWithItsGermanTexts)
{
    PixelPerChar metric;
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    CString text;
    menu.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Betriebsart");
    CMenu* mode = menu.GetSubMenu(1);
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(Record(*mode, 0)->GetString(), "Einstellmodus");
    EXPECT_TRUE(mode->GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW);
    // Position 0 is a popup inside a popup, and it is owner-drawn like a command while still
    // giving its sub-menu.
    ASSERT_NE(mode->GetSubMenu(0), nullptr);
    EXPECT_STREQ(Record(*mode->GetSubMenu(0), 0)->GetString(), "Sensorverbindung");
    // UTF-8 texts come through whole.
    CMenu* view = menu.GetSubMenu(2);
    // Takes the last item by count, so the check holds if items are added further up in this
    // popup.
    const ODMenuData* reset = Record(*view, view->GetMenuItemCount() - 1);
    EXPECT_TRUE(reset->GetString().Find("zurücksetzen") >= 0);
}

TEST_F(ODMenuImages, TheFramesImageCallsFillFourGlobalSlotsPerCommand)
{
    FixedLook look;
    PixelPerChar metric;
    CImageList frameImages;
    ASSERT_TRUE(CreateTreeImages(frameImages));
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    // Pairs of command id and index in the frame's image list. The order matters, since the slots
    // are expected to be filled in the order of the calls.
    const std::pair<UINT, int> calls[] = {{10002, 15}, {10003, 16}, {10004, 17}, {10005, 18}, {10006, 21},
                                          {10007, 22}, {10008, 23}, {10009, 24}, {10010, 25}, {10011, 26},
                                          {10012, 27}, {10021, 30}, {10022, 3},  {10023, 4},  {10024, 7},
                                          {10026, 33}, {10027, 34}};
    // The global list outlives a single test and may already hold entries, so sizes and offsets
    // are counted from here.
    const size_t before = ODMenu::GlobalImageIds().size();
    for (const auto& [id, image] : calls)
        menu.ModifyODMenuA(nullptr, id, &frameImages, image);
    const auto& ids = ODMenu::GlobalImageIds();
    // 17 commands with four slots each make 68 new entries.
    ASSERT_EQ(ids.size(), before + 68);
    for (size_t i = 0; i < 17; ++i)
    {
        // Command i owns slots before + 4i to before + 4i + 3. For 10004, the third call, those
        // are before + 8 to before + 11, each holding the command's id.
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(ids[before + 4 * i + k], static_cast<int>(calls[i].first));
        }
    }
    CMenu* file = menu.GetSubMenu(0);
    // The record keeps the first of its command's four slots, from which the other three follow.
    EXPECT_EQ(Record(*file, 0)->m_nGlobalOffset, static_cast<int>(before));
    // Padded to the widest label, "&Diagramm speichern " at one pixel per character.
    EXPECT_STREQ(Record(*file, 0)->GetString(), "Messwert &speichern \tStrg+M");
    // Both images have to be in the same pixel format, or QImage's comparison would call them
    // different whatever they show.
    EXPECT_EQ(ODMenu::GlobalImage(static_cast<int>(before)),
              frameImages.ExtractIcon(15).toImage().convertToFormat(QImage::Format_ARGB32));

    // A second call for the same command replaces its slots.
    menu.ModifyODMenuA("Neu", 10002, &frameImages, 16);
    // The size stays put because the id already has its slots; growing here would leave the
    // offsets in existing records on the old image.
    EXPECT_EQ(ids.size(), before + 68);
    EXPECT_EQ(ODMenu::GlobalImage(static_cast<int>(before)),
              frameImages.ExtractIcon(16).toImage().convertToFormat(QImage::Format_ARGB32));
    // A text passed in replaces the whole label, accelerator included, while the null texts above
    // left the loaded one alone.
    EXPECT_STREQ(Record(*file, 0)->GetString(), "Neu");
}

TEST_F(ODMenuImages, ACommandInTwoPopupsGetsTextAndImageInBoth)
{
    FixedLook look;
    PixelPerChar metric;
    CImageList images;
    ASSERT_TRUE(CreateTreeImages(images));
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MakeTemplate({
        {MF_POPUP, 0, u"A"},
        {MF_END, 500, u"x"},
        {MF_POPUP | MF_END, 0, u"B"},
        {0, 501, u"y"},
        {MF_END, 500, u"x"},
    })));
    menu.ModifyODMenuA("Zwei", 500, &images, 2);
    // Command 500 is item 0 of popup A but item 1 of popup B, behind 501.
    const ODMenuData* a = Record(*menu.GetSubMenu(0), 0);
    const ODMenuData* b = Record(*menu.GetSubMenu(1), 1);
    EXPECT_STREQ(a->GetString(), "Zwei");
    EXPECT_STREQ(b->GetString(), "Zwei");
    EXPECT_GE(a->m_nGlobalOffset, 0);
    // The image slots are shared by command id, although the two items have separate records.
    EXPECT_EQ(a->m_nGlobalOffset, b->m_nGlobalOffset);
    EXPECT_TRUE(menu.GetSubMenu(1)->GetMenuState(1, MF_BYPOSITION) & MF_OWNERDRAW);
    // Each item draws from a record its own popup keeps, so resynchronising one popup cannot
    // leave the other's item pointing at a dropped record.
    auto* popupA = dynamic_cast<ODMenu*>(menu.GetSubMenu(0));
    auto* popupB = dynamic_cast<ODMenu*>(menu.GetSubMenu(1));
    ASSERT_TRUE(popupA && popupB);
    EXPECT_EQ(a, popupA->Records()[0].get());
    EXPECT_EQ(b, popupB->Records()[1].get());
    // From here on b must not be used, as its record may go with the deleted item. A's item is
    // read afresh below to show that it still has its own.
    popupB->DeleteMenu(500, MF_BYCOMMAND);
    ODMenu::UpdateMenu(popupB);
    EXPECT_STREQ(Record(*popupA, 0)->GetString(), "Zwei");
    // An unknown command adds a record for no item and reports failure.
    EXPECT_FALSE(menu.ModifyODMenuA("?", 999, nullptr, 0));
}

// The text width counts one for each character, tab included: "Save\tCtrl+S" is 4 + 1 + 6 = 11,
// which gives 42. A menu height of 20 comes out as 23 while 30 stays 30, and the separator keeps
// its height of 3 even at a menu height of 30.
TEST_F(ODMenuMeasure, ItemsAre31WiderThanTheirTextAndSeparatorsThreeHigh)
{
    PixelPerChar metric;
    struct Row
    {
        int cyMenu;
        UINT flags;
        const char* text;
        UINT width;
        UINT height;
    };
    const Row rows[] = {
        {20, MF_OWNERDRAW, "Drucken", 7 + 31, 23},
        {30, MF_OWNERDRAW, "Save\tCtrl+S", 11 + 31, 30},
        {30, MF_OWNERDRAW | MF_SEPARATOR, "", 0, 3},
    };
    for (const Row& r : rows)
    {
        // Built inside the loop so that each row gets its own menu height and the look is reset
        // before the next row.
        FixedLook look(r.cyMenu);
        ODMenuData data;
        data.SetAnsiString(r.text);
        data.m_nFlags = r.flags;
        MEASUREITEMSTRUCT mis;
        // The record travels as a number in itemData, so data has to live until MeasureItem
        // returns. The menu is empty: the size comes from the record and the look.
        mis.itemData = reinterpret_cast<uintptr_t>(&data);
        ODMenu menu;
        menu.MeasureItem(&mis);
        EXPECT_EQ(mis.itemWidth, r.width) << r.text;
        EXPECT_EQ(mis.itemHeight, r.height) << r.text;
    }
}

TEST_F(ODMenuMeasure, AcceleratorsArePaddedToTheWidestLabel)
{
    PixelPerChar metric;
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MakeTemplate({
        {MF_POPUP | MF_END, 0, u"File"},
        {0, 1, u"Save\tCtrl+S"},
        {MF_END, 2, u"Print preview"},
    })));
    CMenu* file = menu.GetSubMenu(0);
    // "Print preview" is 13 wide and "Save" 4. Ten spaces bring the label to 14, one past the
    // widest, so that the accelerators line up. A text without a tab gets no padding.
    EXPECT_EQ(Record(*file, 0)->GetWideString(), u"Save" + std::u16string(10, u' ') + u"\tCtrl+S");
    EXPECT_EQ(Record(*file, 1)->GetWideString(), u"Print preview");
}

// The answer has the form a menu character message expects: the high word 2 means execute, the low
// word is the item's position. Two items hold "&D", at positions 1 and 2, and the first wins, so
// 'd' gives 0x00020001. Case does not matter; an unmatched key, or flags without MF_POPUP, gives
// 0.
TEST_F(ODMenuKeys, MnemonicsFindTheFirstItemHoldingTheKey)
{
    PixelPerChar metric;
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MakeTemplate({
        {MF_POPUP | MF_END, 0, u"Datei"},
        {0, 1, u"&Speichern Messwerte"},
        {0, 2, u"Speichern &Diagramm"},
        {MF_END, 3, u"&Drucken"},
    })));
    CMenu* file = menu.GetSubMenu(0);
    struct Row
    {
        UINT ch;
        UINT flags;
        LRESULT result;
    };
    const Row rows[] = {
        {'d', MF_POPUP, 0x00020001},
        {'D', MF_POPUP, 0x00020001},
        {'s', MF_POPUP, 0x00020000},
        {'x', MF_POPUP, 0},
        {'d', 0, 0},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(ODMenu::FindKeyboardShortcut(r.ch, r.flags, file), r.result) << char(r.ch);
    }
    CMenu plain;
    // A menu that is not an ODMenu popup is answered with 0, the same as no match.
    EXPECT_EQ(ODMenu::FindKeyboardShortcut('d', MF_POPUP, &plain), 0);

    // An item added behind the menu's back is taken in before the search.
    file->InsertMenu(0, MF_BYPOSITION | MF_STRING, 9, "&Neu");
    // The new item has no record yet when it is inserted. The search has to resynchronise first,
    // or 'n' would find nothing and 'd' would still report position 1 instead of 2.
    EXPECT_EQ(ODMenu::FindKeyboardShortcut('n', MF_POPUP, file), 0x00020000);
    EXPECT_EQ(ODMenu::FindKeyboardShortcut('d', MF_POPUP, file), 0x00020002);
    EXPECT_TRUE(file->GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW);
}

TEST_F(ODMenuKeys, UpdateMenuTakesRewrittenTextsBackAsOwnerDrawnItems)
{
    FixedLook look;
    PixelPerChar metric;
    CImageList images;
    ASSERT_TRUE(CreateTreeImages(images));
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    menu.ModifyODMenuA(nullptr, 10002, &images, 15);
    menu.ModifyODMenuA(nullptr, 10003, &images, 16);
    CMenu* file = menu.GetSubMenu(0);
    // Kept as plain numbers because the resynchronisation may replace the records they are read
    // from.
    const int offset0 = Record(*file, 0)->m_nGlobalOffset;
    const int offset1 = Record(*file, 1)->m_nGlobalOffset;
    // The language switch rewrites the texts as plain strings by position.
    file->ModifyMenu(0, MF_BYPOSITION | MF_STRING, 10002, "Save &values\tCtrl+M");
    file->ModifyMenu(1, MF_BYPOSITION | MF_STRING, 10003, "Save &chart\tCtrl+D");
    // Confirms that the rewrite really took the owner-draw flag away, so the checks after
    // UpdateMenu cannot pass by themselves.
    ASSERT_FALSE(file->GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW);
    ODMenu::UpdateMenu(file);
    for (int pos = 0; pos < 2; ++pos)
    {
        EXPECT_TRUE(file->GetMenuState(pos, MF_BYPOSITION) & MF_OWNERDRAW);
    }
    // Rewritten texts are taken over exactly as given, with no spaces put in before the tab, while
    // the untouched third item keeps the padding it got on loading.
    EXPECT_STREQ(Record(*file, 0)->GetString(), "Save &values\tCtrl+M");
    EXPECT_STREQ(Record(*file, 1)->GetString(), "Save &chart\tCtrl+D");
    // The image belongs to the command, so it has to survive a change of text; losing the offset
    // would leave the item without its picture.
    EXPECT_EQ(Record(*file, 0)->m_nGlobalOffset, offset0);
    EXPECT_EQ(Record(*file, 1)->m_nGlobalOffset, offset1);
    EXPECT_EQ(ODMenu::FindKeyboardShortcut('c', MF_POPUP, file), 0x00020001);
    // The untouched items keep their texts.
    EXPECT_STREQ(Record(*file, 2)->GetString(), "&Drucken            \tStrg+P");
}

// Lightening moves each channel towards 255 by the given share, darkening moves it towards 0, and
// fractions are cut off: 100 + 155 * 0.5 = 177.5 gives 177, and 150 * 0.75 = 112.5 gives 112. A
// share of 1.5 is out of range and returns the colour unchanged.
TEST_F(ODMenuColours, LightenAndDarkenMoveEachChannel)
{
    struct Row
    {
        COLORREF result;
        COLORREF expected;
    };
    const COLORREF c = RGB(100, 150, 200);
    const Row rows[] = {
        {LightenColor(c, 0.5), RGB(177, 202, 227)},
        {DarkenColor(c, 0.25), RGB(75, 112, 150)},
        {LightenColor(c, 0.0), c},
        {LightenColor(c, 1.5), c},
        {DarkenColor(c, 0.0), c},
        {DarkenColor(c, 1.5), c},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.result, r.expected);
    }
}

TEST_F(ODMenuColours, EffectsChangeInkAndKeepTheBackground)
{
    FixedLook look;
    const COLORREF face = RGB(212, 208, 200);
    // Two pixels are enough: one of ink and one in the exact background colour, which the effects
    // must leave as it is.
    auto make = []()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgb(30, 60, 90));
        image.setPixel(1, 0, qRgb(212, 208, 200));
        return image;
    };
    struct Row
    {
        const char* name;
        void (*effect)(QImage&, COLORREF);
        QRgb ink;
    };
    // Works out to (97, 118, 139): for red, 30 + 225 * 0.3 = 97.5, cut to 97.
    const COLORREF faded = LightenColor(RGB(30, 60, 90), 0.3);
    // 128 + 127 * 0.49 = 190.23, so the shadow is 190 in each channel whatever the ink was.
    const COLORREF shadow = LightenColor(RGB(128, 128, 128), 0.49);
    // The washed grey fits the shadow colour lightened by a brightness of 60 out of 255: 128 + 127
    // * 60 / 255 = 157.9, cut to 157. WashedBitmap takes a third argument, so a lambda without
    // captures brings it to the common pointer type.
    const Row rows[] = {
        {"washed", [](QImage& i, COLORREF bg) { WashedBitmap(i, bg, 0); }, qRgb(157, 157, 157)},
        {"faded", FadedBitmap, qRgb(GetRValue(faded), GetGValue(faded), GetBValue(faded))},
        {"shadow", ShadowBitmap, qRgb(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow))},
    };
    for (const Row& r : rows)
    {
        QImage image = make();
        r.effect(image, face);
        EXPECT_EQ(image.pixel(0, 0), r.ink) << r.name;
        EXPECT_EQ(image.pixel(1, 0), qRgb(212, 208, 200)) << r.name;
    }
}

TEST_F(ODMenuColours, CheckMarksAndDotsSetExactlyTheirPixels)
{
    const COLORREF ink = RGB(0, 0, 0);
    auto canvas = []()
    {
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    };
    // Top row of the tick in each column: it runs down to row 4 at x = 2 and then up to row 0 at x
    // = 6.
    static constexpr int kStart[7] = {2, 3, 4, 3, 2, 1, 0};
    for (const bool shortened : {false, true})
    {
        QImage image = canvas();
        CDC dc;
        dc.AttachImage(&image);
        DrawCheckMark(&dc, 0, 0, ink, shortened);
        const int length = shortened ? 2 : 3;
        for (int x = 0; x < 12; ++x)
        {
            for (int y = 0; y < 12; ++y)
            {
                // The test x < 7 has to come first, as it keeps the index inside kStart. Column 2,
                // for example, is inked in rows 4 to 6, or 4 to 5 when shortened; each other pixel
                // of the canvas must stay white.
                const bool inTick = x < 7 && y >= kStart[x] && y < kStart[x] + length;
                EXPECT_EQ(dc.GetPixel(x, y) == ink, inTick) << x << "," << y << " shortened " << shortened;
            }
        }
    }
    QImage image = canvas();
    CDC dc;
    dc.AttachImage(&image);
    DrawRadioDot(&dc, 0, 0, ink);
    int inked = 0;
    for (int x = 0; x < 12; ++x)
    {
        for (int y = 0; y < 12; ++y)
        {
            if (dc.GetPixel(x, y) == ink)
            {
                ++inked;
                EXPECT_TRUE(x < 6 && y < 6) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(dc.GetPixel(3, 3), ink);
    // The exact outline of the dot is left open. It must stay in a 6 x 6 box, cover (3, 3) and
    // fill more than 16 of the 36 pixels.
    EXPECT_GT(inked, 16);
}

namespace
{
// A palette-based device: menus fall back to the 3D look on it.
class CPaletteDC : public CDC
{
public:
    int GetDeviceCaps(int index) const override
    {
        // Replaces the whole raster capability word, so no other raster flag is reported. Other
        // queries still go to the base class.
        return index == RASTERCAPS ? RC_PALETTE : CDC::GetDeviceCaps(index);
    }
};

// QRgb and COLORREF store red and blue in opposite places, and QRgb carries an alpha byte, so the
// raw numbers cannot be compared. Alpha is dropped.
COLORREF Rgb(QRgb c)
{
    return RGB(qRed(c), qGreen(c), qBlue(c));
}
} // namespace

TEST_F(ODMenuColours, TheFlatLookPlacesImagesByState)
{
    FixedLook look;
    PixelPerChar metric;
    // Starts from the look the guard has set, which keeps its face and shadow colours. The guard's
    // destructor clears this look too.
    CSystemLook fixed = GetSystemLook();
    fixed.colors[COLOR_WINDOW] = RGB(255, 255, 255);
    fixed.colors[COLOR_HIGHLIGHT] = RGB(0, 0, 128);
    fixed.colors[COLOR_MENUTEXT] = RGB(0, 0, 0);
    fixed.colors[COLOR_GRAYTEXT] = RGB(128, 128, 128);
    SetSystemLook(&fixed);

    QPixmap solid(16, 16);
    solid.fill(QColor(30, 60, 90));
    CImageList source;
    source.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    source.Add(solid);
    const int slot = ODMenu::AddToGlobalImageList(&source, 0, 4711);
    ASSERT_GE(slot, 0);

    ODMenuData data;
    data.SetAnsiString("Item\tF2");
    data.m_nFlags = MF_OWNERDRAW;
    data.m_nGlobalOffset = slot;
    // Gives (216, 216, 235): 255 * 0.85 = 216.75 for red and green, 128 + 127 * 0.85 = 235.95 for
    // blue.
    const COLORREF selection = LightenColor(RGB(0, 0, 128), 0.85);
    const COLORREF faded = LightenColor(RGB(30, 60, 90), 0.3);
    const COLORREF shadow = LightenColor(RGB(128, 128, 128), 0.49);
    struct Probe
    {
        int x, y;
        COLORREF color;
    };
    // At rest the 16-pixel image covers 4 to 19 both ways, so (20, 20) shows the strip behind it.
    // When selected it moves up and left to 3 to 18, and its shadow reaches (20, 20). Graying wins
    // over selection: the image stays at (4, 4) and the row does not take the selection colour.
    struct Row
    {
        const char* what;
        UINT state;
        std::vector<Probe> probes;
    };
    // Item 200 x 23: the image sits at (4, 4).
    const std::vector<Row> rows = {
        {"plain: faded image",
         0,
         {{4, 4, faded}, {19, 19, faded}, {20, 20, LightenColor(RGB(212, 208, 200), 0.25)}}},
        {"selected: raised with shadow",
         ODS_SELECTED,
         {{3, 3, RGB(30, 60, 90)},
          {18, 18, RGB(30, 60, 90)},
          {20, 20, shadow},
          {2, 2, selection},
          {150, 2, selection}}},
        {"grayed and selected: washed, unselected",
         ODS_GRAYED | ODS_SELECTED,
         {{4, 4, RGB(157, 157, 157)}, {150, 2, RGB(249, 249, 249)}}},
    };
    for (const Row& r : rows)
    {
        QImage image(200, 23, QImage::Format_RGB32);
        // Magenta is in none of the expected colours, so a probed spot that DrawItem leaves
        // unpainted fails.
        image.fill(Qt::magenta);
        CDC dc;
        dc.AttachImage(&image);
        DRAWITEMSTRUCT dis;
        dis.hDC = &dc;
        dis.rcItem = CRect(0, 0, 200, 23);
        dis.itemState = r.state;
        dis.itemData = reinterpret_cast<uintptr_t>(&data);
        ODMenu menu;
        menu.DrawItem(&dis);
        for (const Probe& p : r.probes)
        {
            EXPECT_EQ(Rgb(image.pixel(p.x, p.y)), p.color) << r.what << " at " << p.x << "," << p.y;
        }
        if (r.state == 0)
        {
            // The accelerator ends 16 px before the right edge.
            int rightmost = -1;
            // Starts at the middle of the item so that the label on the left is not counted as
            // part of the accelerator.
            for (int x = 100; x < 200; ++x)
            {
                for (int y = 0; y < 23; ++y)
                {
                    if (qGray(image.pixel(x, y)) < 160)
                        rightmost = std::max(rightmost, x);
                }
            }
            EXPECT_LE(rightmost, 200 - 16 - 1);
            // The last dark column has to lie between 180 and 183. The slack of three pixels
            // allows for glyphs that do not fill their cell up to the edge.
            EXPECT_GE(rightmost, 200 - 16 - 4);
            image.save(GuiFixture::ArtifactDir() + "/odmenu-item.png");
        }
    }

    // The same item on a palette-based device takes the 3D look's face colour.
    QImage image(200, 23, QImage::Format_RGB32);
    // The canvas is not filled beforehand, so both probes rest on DrawItem painting those spots.
    // The image shows its full ink at (8, 8), where the flat look would have faded it.
    CPaletteDC dc;
    dc.AttachImage(&image);
    DRAWITEMSTRUCT dis;
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, 200, 23);
    dis.itemData = reinterpret_cast<uintptr_t>(&data);
    ODMenu menu;
    menu.DrawItem(&dis);
    EXPECT_EQ(Rgb(image.pixel(150, 2)), RGB(212, 208, 200));
    EXPECT_EQ(Rgb(image.pixel(8, 8)), RGB(30, 60, 90));
}

TEST_F(ODMenuColours, TheFramesPopupsRenderWithImagesChecksAndGrayedItems)
{
    FixedLook look;
    CImageList frameImages;
    ASSERT_TRUE(CreateTreeImages(frameImages));
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    for (const auto& [id, image] :
         {std::pair<UINT, int>{10002, 15}, {10003, 16}, {10004, 17}, {10005, 18}, {10011, 26}})
        menu.ModifyODMenuA(nullptr, id, &frameImages, image);
    CMenu* file = menu.GetSubMenu(0);
    // One checked and one grayed item, both with images, bring those drawing paths into the
    // rendered popup.
    file->CheckMenuItem(10003, MF_BYCOMMAND | MF_CHECKED);
    file->EnableMenuItem(10004, MF_BYCOMMAND | MF_GRAYED);
    struct Row
    {
        CMenu* popup;
        const char* name;
    };
    for (const Row& r : {Row{file, "odmenu-file.png"}, Row{menu.GetSubMenu(1), "odmenu-betriebsart.png"}})
    {
        QMenu shown;
        // No owner is needed for a picture, since no command or key is sent to this popup.
        r.popup->RealizePopup(&shown, nullptr);
        // Style and size must be settled before the grab, or the picture could be taken at a size
        // that does not fit the items.
        shown.ensurePolished();
        shown.adjustSize();
        const QImage image = shown.grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Text is measured with the real font in this test, so only a lower bound for the width
        // can be expected.
        EXPECT_GE(image.width(), 100) << r.name;
        EXPECT_TRUE(image.save(GuiFixture::ArtifactDir() + "/" + r.name));
    }
    // The sub-menu item of the second popup stays a popup, owner-drawn, with its text.
    CMenu* mode = menu.GetSubMenu(1);
    EXPECT_TRUE(mode->GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW);
    EXPECT_STREQ(Record(*mode, 0)->GetString(), "Einstellmodus");
}

namespace
{
// An owner that answers a typed character with the menu's own mnemonic search.
class CShortcutOwner : public CFrameWnd
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CShortcutOwner>;
        // Built once and chained to the frame's own map, so messages not listed here are still
        // handled by CFrameWnd.
        static const CMessageMap map{CFrameWnd::GetMessageMap(),
                                     {M::Command(10003, 0, &CShortcutOwner::OnChart)}};
        return &map;
    }
    void OnChart() { ++charts; }
    // Keeps the key and the answer for the test to look at. The IsMenu check limits the search to
    // popups that ODMenu knows; other menus get 0, which means no match.
    LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu) override
    {
        asked.push_back(ch);
        result = ODMenu::IsMenu(menu) ? ODMenu::FindKeyboardShortcut(ch, flags, menu) : 0;
        return result;
    }
    int charts = 0;
    std::vector<UINT> asked;
    LRESULT result = 0;
};

// Has a name of its own because googletest wants one fixture class per suite. It uses GuiFixture
// in full, where ODMenuFixture only makes sure of the application.
class ODMenuOwnerTest : public GuiFixture
{
};
} // namespace

TEST_F(ODMenuOwnerTest, ATypedMnemonicRunsItsCommandInTheOpenPopup)
{
    CShortcutOwner owner;
    ASSERT_TRUE(owner.LoadFrame(0));
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    CMenu* file = menu.GetSubMenu(0);
    QMenu shown;
    // The owner passed here is the one asked about typed characters and the one that receives the
    // command.
    file->RealizePopup(&shown, &owner);
    shown.grab();
    shown.popup(QPoint(0, 0));
    // The popup has to be open and its events handled before the key is sent; the second call
    // below lets the command arrive before the counts are read.
    QApplication::processEvents();
    QTest::keyClick(&shown, Qt::Key_D);
    QApplication::processEvents();
    EXPECT_EQ(owner.asked, std::vector<UINT>{'d'});
    // Position 1 is command 10003, the first item with "D" as its mnemonic, so OnChart must have
    // run exactly once.
    EXPECT_EQ(owner.result, 0x00020001);
    EXPECT_EQ(owner.charts, 1);
}

TEST_F(ODMenuColours, TheMemoryDCReachesTheTargetOnlyWhenItGoes)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC target;
    target.AttachImage(&image);
    const CRect rect(10, 5, 30, 15);
    {
        // Lives in a block of its own because the copy to the target happens in its destructor;
        // the probes below are valid only after the closing brace.
        ODMenuMemDC mem(&target, rect);
        // Drawn in the target's coordinates, partly outside the rectangle.
        mem.FillSolidRect(CRect(8, 5, 20, 15), RGB(255, 0, 0));
        // Lies inside the red area just painted and is still white, so nothing has gone to the
        // target yet.
        EXPECT_EQ(target.GetPixel(12, 8), RGB(255, 255, 255));
    }
    struct Probe
    {
        int x, y;
        COLORREF color;
    };
    // Right and bottom edges are exclusive, so the rectangle covers x 10 to 29 and y 5 to 14. The
    // fill that began at x = 8 is cut at 10. The whole rectangle is copied, so the part nobody
    // painted, from x = 20 on, arrives black.
    const Probe probes[] = {
        {10, 5, RGB(255, 0, 0)}, {19, 14, RGB(255, 0, 0)}, {9, 8, RGB(255, 255, 255)},
        {20, 8, RGB(0, 0, 0)},   {29, 14, RGB(0, 0, 0)},   {30, 8, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes)
    {
        EXPECT_EQ(target.GetPixel(p.x, p.y), p.color) << p.x << "," << p.y;
    }
}

TEST_F(ODMenuLoad, AppendingToALoadedMenuKeepsItsPopupsPlainAndTextsAreFound)
{
    PixelPerChar metric;
    ODMenu menu;
    ASSERT_TRUE(menu.LoadMenuIndirect(MakeTemplate({
        {MF_POPUP, 0, u"&File"},
        {MF_END, 100, u"&Open"},
        {MF_POPUP | MF_END, 0, u"&Help"},
        {MF_END, 104, u"About"},
    })));
    EXPECT_EQ(menu.GetMenuStart(), 0);

    // A popup appended later joins the bar as a plain string, as the loaded ones are.
    auto* extra = new ODMenu;
    extra->CreatePopupMenu();
    extra->AppendODMenu(u"Inner", 0, 105, -1);
    // With MF_POPUP the id argument carries the popup object's address instead of a command id.
    ASSERT_TRUE(menu.AppendODMenu(u"&Extra", MF_POPUP, reinterpret_cast<uintptr_t>(extra), -1));
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    for (int pos = 0; pos < 3; ++pos)
    {
        SCOPED_TRACE(pos);
        EXPECT_FALSE(menu.GetMenuState(pos, MF_BYPOSITION) & MF_OWNERDRAW);
        EXPECT_EQ(menu.Records()[pos]->m_nFlags, 0x410u);
    }
    CString text;
    menu.GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Extra");

    // Texts by position and by command, through the popups.
    struct Row
    {
        UINT id;
        UINT flags;
        bool found;
        const char* text;
    };
    // By position only the bar is searched, and 7 lies past its three items. By command the search
    // goes down into the popups, including the one appended later.
    const Row rows[] = {
        {1, MF_BYPOSITION, true, "&Help"},  {104, MF_BYCOMMAND, true, "About"},
        {105, MF_BYCOMMAND, true, "Inner"}, {999, MF_BYCOMMAND, false, ""},
        {7, MF_BYPOSITION, false, ""},
    };
    for (const Row& r : rows)
    {
        CString t;
        EXPECT_EQ(bool(menu.GetMenuText(r.id, t, r.flags)), r.found) << r.id;
        if (r.found)
        {
            EXPECT_STREQ(t, r.text) << r.id;
        }
    }

    // Items put before the loaded ones shift where its records start.
    menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 1, "System");
    menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 2, "Window");
    // The two inserted items are not part of the loaded menu, so its records now line up with the
    // bar from position 2 on.
    EXPECT_EQ(menu.GetMenuStart(), 2);
    ODMenu unloaded;
    unloaded.CreatePopupMenu();
    EXPECT_EQ(unloaded.GetMenuStart(), 0);
}

namespace
{
// A canvas of one colour, a bitmap with ink pixels on a background, and the colour at a point.
struct DitherCase
{
    const char* name;
    QRgb background;
    QRgb ink;
    // A std::function because the blits capture the new background colour by reference, which a
    // plain function pointer could not hold.
    std::function<void(CDC*, CBitmap&)> blit;
};
} // namespace

TEST_F(ODMenuColours, DisabledImagesEmbossTheInkOrWashIt)
{
    FixedLook look;
    CSystemLook fixed = GetSystemLook();
    // Makes the highlight white, so the third case has a bitmap whose background is the highlight
    // colour and not the face.
    fixed.colors[COLOR_3DHILIGHT] = RGB(255, 255, 255);
    SetSystemLook(&fixed);
    const COLORREF bg = RGB(10, 200, 10);
    const QRgb face = qRgb(212, 208, 200);
    // 4 x 4 image at (2, 2); ink at image pixel (1, 1).
    const DitherCase cases[] = {
        {"DitherBlt: white is background", qRgb(255, 255, 255), qRgb(40, 40, 40),
         [&](CDC* dc, CBitmap& b) { DitherBlt(dc, 2, 2, 4, 4, b, 0, 0, bg); }},
        {"DitherBlt2: face is background", face, qRgb(40, 40, 40),
         [&](CDC* dc, CBitmap& b) { DitherBlt2(dc, 2, 2, 4, 4, b, 0, 0, bg); }},
        {"DitherBlt2: highlight is background too", qRgb(255, 255, 255), qRgb(40, 40, 40),
         [&](CDC* dc, CBitmap& b) { DitherBlt2(dc, 2, 2, 4, 4, b, 0, 0, bg); }},
    };
    for (const DitherCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QImage source(4, 4, QImage::Format_RGB32);
        source.fill(c.background);
        // Image pixel (1, 1) lands on canvas (3, 3), since the image is placed at (2, 2). Its
        // highlight falls one pixel further down and right, on (4, 4).
        source.setPixel(1, 1, c.ink);
        CBitmap bitmap;
        bitmap.Attach(source);
        QImage canvas(10, 10, QImage::Format_RGB32);
        canvas.fill(Qt::magenta);
        CDC dc;
        dc.AttachImage(&canvas);
        c.blit(&dc, bitmap);
        dc.GetPixel(0, 0);                                      // ends the painter pass
        EXPECT_EQ(Rgb(canvas.pixel(3, 3)), RGB(128, 128, 128)); // the ink in shadow
        EXPECT_EQ(Rgb(canvas.pixel(4, 4)), RGB(255, 255, 255)); // its highlight below right
        // The four corners of the image and the pixel to the right of the ink must all be plain
        // background, which shows that the highlight is moved diagonally and not smeared sideways.
        for (const QPoint p : {QPoint(2, 2), QPoint(5, 2), QPoint(2, 5), QPoint(5, 5), QPoint(4, 3)})
        {
            EXPECT_EQ(Rgb(canvas.pixel(p)), bg) << p.x() << "," << p.y();
        }
        EXPECT_EQ(Rgb(canvas.pixel(1, 1)), RGB(255, 0, 255)); // nothing outside
    }

    // Washed: ink becomes the shadow lightened by its brightness, the face the new background.
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(face);
    source.setPixel(1, 1, qRgb(30, 60, 90));
    CBitmap bitmap;
    bitmap.Attach(source);
    QImage canvas(10, 10, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&canvas);
    DitherBlt3(&dc, 2, 2, 4, 4, bitmap, bg);
    dc.GetPixel(0, 0);
    // The same ink and shadow as in the washed effect give the same grey, 157.
    EXPECT_EQ(Rgb(canvas.pixel(3, 3)), RGB(157, 157, 157));
    EXPECT_EQ(Rgb(canvas.pixel(2, 2)), bg);
}

TEST_F(ODMenuColours, TheClassicLookEmbossesGrayedImagesAndFramesChecked)
{
    FixedLook look;
    PixelPerChar metric;
    CSystemLook fixed = GetSystemLook();
    fixed.colors[COLOR_3DHILIGHT] = RGB(255, 255, 255);
    fixed.colors[COLOR_HIGHLIGHT] = RGB(0, 0, 128);
    SetSystemLook(&fixed);
    // An image of one ink colour with a face-coloured border pixel row.
    QImage solid(16, 16, QImage::Format_ARGB32);
    solid.fill(QColor(30, 60, 90));
    CImageList source;
    source.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    source.Add(QPixmap::fromImage(solid));
    const int slot = ODMenu::AddToGlobalImageList(&source, 0, 4712);
    ASSERT_GE(slot, 0);
    ODMenuData data;
    data.SetAnsiString("Item");
    data.m_nFlags = MF_OWNERDRAW;
    data.m_nGlobalOffset = slot;
    const COLORREF face = RGB(212, 208, 200);
    struct Probe
    {
        int x, y;
        COLORREF color;
    };
    // The image covers x 2 to 17 and y 4 to 19, and the box ends at pixel (19, 21). Graying puts a
    // highlight copy one pixel down and right, seen at (18, 20). A checked box is dark at the top
    // left and light at the bottom right; a selected one is the reverse.
    struct Row
    {
        const char* what;
        UINT state;
        std::vector<Probe> probes;
    };
    // Item 120 x 24: dy = 2, the image at (2, 4), the outer box (0, 2)-(20, 22).
    const std::vector<Row> rows = {
        {"grayed: embossed in shadow on the face",
         ODS_GRAYED,
         {{2, 4, RGB(128, 128, 128)}, {17, 19, RGB(128, 128, 128)}, {18, 20, RGB(255, 255, 255)}}},
        {"checked: sunken box on a light face",
         ODS_CHECKED,
         {{0, 2, RGB(128, 128, 128)},
          {19, 21, RGB(255, 255, 255)},
          {1, 3, LightenColor(face, 0.6)},
          {5, 8, RGB(30, 60, 90)}}},
        {"selected: raised box, bar beside it",
         ODS_SELECTED,
         {{0, 2, RGB(255, 255, 255)},
          {19, 21, RGB(128, 128, 128)},
          {60, 1, RGB(0, 0, 128)},
          {5, 8, RGB(30, 60, 90)}}},
    };
    for (const Row& r : rows)
    {
        QImage image(120, 24, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // This device is what switches DrawItem to the 3D look; a plain CDC would give the flat
        // one.
        CPaletteDC dc;
        dc.AttachImage(&image);
        DRAWITEMSTRUCT dis;
        dis.hDC = &dc;
        dis.rcItem = CRect(0, 0, 120, 24);
        dis.itemState = r.state;
        dis.itemData = reinterpret_cast<uintptr_t>(&data);
        ODMenu menu;
        menu.DrawItem(&dis);
        // The value is not needed: reading a pixel through the device ends the painter pass, so
        // that the image can then be read directly.
        dc.GetPixel(0, 0);
        for (const Probe& p : r.probes)
        {
            EXPECT_EQ(Rgb(image.pixel(p.x, p.y)), p.color) << r.what << " at " << p.x << "," << p.y;
        }
    }
}
