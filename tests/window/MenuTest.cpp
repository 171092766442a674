// The menu model and the resource menu 128.
#include "GuiFixture.h"
#include "platform/CFrameWnd.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace
{
// Looks items up by position, because a popup has no command ID of its own and could not be found
// with MF_BYCOMMAND.
CString TextAt(CMenu* m, int pos)
{
    CString s;
    m->GetMenuString(static_cast<UINT>(pos), s, MF_BYPOSITION);
    return s;
}
} // namespace

// Pins the layout of resource 128 that the other tests here rely on when they reach popups by
// position, so moving an entry in the resource breaks them as well.
TEST(Menu, Resource128LoadsWithItsGermanTextsAndStructure)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    // Asserted rather than expected, because the loop and the GetSubMenu chains below depend on
    // these five entries being there.
    ASSERT_EQ(menu.GetMenuItemCount(), 5);
    const char* tops[] = {"Datei", "Betriebsart", "Ansicht", "Sprache", "Hilfe"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(TextAt(&menu, i), CString(tops[i]));
        // A popup answers with -1 instead of a command ID, which tells it apart from a separator,
        // whose ID is 0.
        EXPECT_EQ(menu.GetMenuItemID(i), static_cast<UINT>(-1));
    }
    CMenu* file = menu.GetSubMenu(0);
    ASSERT_EQ(file->GetMenuItemCount(), 5);
    EXPECT_EQ(file->GetMenuItemID(0), 10002u);
    // The ampersand and the tab with the accelerator text stay in the string as stored; nothing is
    // split off on loading.
    EXPECT_EQ(TextAt(file, 0), CString("Messwert &speichern\tStrg+M"));
    // A separator takes up a position like any other item, so the entry after it sits at 4.
    EXPECT_EQ(file->GetMenuItemID(3), 0u); // the separator
    EXPECT_TRUE(file->GetMenuState(3, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(file->GetMenuItemID(4), 10005u);

    CMenu* digital = menu.GetSubMenu(2)->GetSubMenu(0);
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(digital->GetMenuItemID(4), 50789u);
    EXPECT_EQ(menu.GetSubMenu(1)->GetSubMenu(0)->GetMenuItemID(4), 10010u);
    EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(5), 10021u);
    EXPECT_EQ(menu.GetSubMenu(3)->GetMenuItemCount(), 4);
}

// The steps run on one menu and build on each other: the relabelling and the removal come first,
// and the later positions and counts assume their results.
TEST(Menu, ModifyAndRemoveByCommandWorkAcrossPopups)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    // The start-up relabelling: 50789 becomes 10017 with a new text, Spanish goes.
    EXPECT_TRUE(menu.ModifyMenu(50789, MF_BYCOMMAND | MF_STRING, 10017, "IO/NIO-Bewertung"));
    CMenu* digital = menu.GetSubMenu(2)->GetSubMenu(0);
    // The changed item keeps its place: position 4 held 50789 after loading and holds 10017 now.
    EXPECT_EQ(digital->GetMenuItemID(4), 10017u);
    EXPECT_EQ(menu.FindCommand(50789), nullptr);
    EXPECT_TRUE(menu.RemoveMenu(10025, MF_BYCOMMAND));
    // One of the four entries the load test counted is gone, although the removal was called on
    // the top menu and the item sat inside a popup.
    EXPECT_EQ(menu.GetSubMenu(3)->GetMenuItemCount(), 3);
    // The ID no longer exists anywhere in the menu, so a second removal reports failure instead of
    // taking some other item.
    EXPECT_FALSE(menu.RemoveMenu(10025, MF_BYCOMMAND));

    // By position a popup keeps its popup and takes the new text.
    EXPECT_TRUE(menu.ModifyMenu(0, MF_BYPOSITION | MF_STRING, 0, "File"));
    EXPECT_EQ(TextAt(&menu, 0), CString("File"));
    EXPECT_EQ(menu.GetSubMenu(0)->GetMenuItemCount(), 5);

    // A plain string item loses the owner-draw flag; check and enable states stay.
    CMenu* file = menu.GetSubMenu(0);
    // Owner-draw and the check mark are set first, so that the change back to a string has one
    // flag to drop and one to keep.
    file->ModifyMenu(0, MF_BYPOSITION | MF_OWNERDRAW, 10002, nullptr);
    file->CheckMenuItem(10002, MF_CHECKED);
    file->ModifyMenu(0, MF_BYPOSITION | MF_STRING, 10002, "Save");
    // The mask leaves just the two flags of interest; a result equal to MF_CHECKED shows both that
    // the owner-draw flag went and that the check mark survived.
    EXPECT_EQ(file->GetMenuState(10002, MF_BYCOMMAND) & (MF_OWNERDRAW | MF_CHECKED), MF_CHECKED);
    // EnableMenuItem returns the state before the call: the first call finds the item enabled and
    // gives 0, the second finds it grayed and gives MF_GRAYED.
    EXPECT_EQ(file->EnableMenuItem(10002, MF_GRAYED), 0u);
    EXPECT_EQ(file->EnableMenuItem(10002, MF_ENABLED), MF_GRAYED);
    // An unknown ID gives -1, which cannot be confused with the 0 of an existing unchecked item.
    EXPECT_EQ(file->CheckMenuItem(4711, MF_CHECKED), static_cast<UINT>(-1));

    // Appending a popup hands it to the menu.
    auto* popup = new CMenu;
    popup->CreatePopupMenu();
    popup->AppendMenu(MF_STRING, 1, "one");
    popup->AppendMenu(MF_SEPARATOR);
    // With MF_POPUP the ID parameter carries the CMenu pointer, hence the cast. The menu had five
    // entries, so the new one lands at position 5.
    EXPECT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Extra"));
    EXPECT_EQ(menu.GetSubMenu(5), popup);
    // With MF_BYCOMMAND the 1 is the ID of the item "one", not a position. It is found inside the
    // appended popup and the new item goes in front of it, so position 0 there now has ID 2.
    EXPECT_TRUE(menu.InsertMenu(1, MF_BYCOMMAND, 2, "zero"));
    EXPECT_EQ(popup->GetMenuItemID(0), 2u);
}

// Compiles menu text to template bytes and loads those bytes again. After the header each entry
// starts with a flag word; a plain item adds an ID word, a popup does not, and both end with a
// zero-terminated string of 16-bit characters. Bit 0x80 marks the last entry of a level, which is
// how the loader knows where a popup ends.
TEST(Menu, TheBinaryTemplateMarksPopupsAndLevelEnds)
{
    std::vector<BYTE> bytes;
    CString error;
    ASSERT_TRUE(
        CompileMenuText("m", "POPUP \"A\"\n ITEM 7 \"x\\ty\"\n SEPARATOR\nEND\nITEM 9 \"B\"\n", bytes, error))
        << error.GetString();
    // header 0,0; popup "A" (0x10); item 7 "x\ty"; separator (last of its level); item 9 last.
    const std::vector<BYTE> expected = {0,           0,    0,   0,                                //
                                        0x10,        0,    'A', 0, 0,   0,                        //
                                        0,           0,    7,   0, 'x', 0, '\t', 0, 'y', 0, 0, 0, //
                                        0x80 | 0x00, 0x08, 0,   0, 0,   0,                        //
                                        0x80,        0,    9,   0, 'B', 0, 0,    0};
    EXPECT_EQ(bytes, expected);
    CMenu m;
    ASSERT_TRUE(m.LoadMenuIndirect(bytes));
    // The end marks split the entries into two levels of two: the popup and item 9 on top, item 7
    // and the separator inside the popup.
    ASSERT_EQ(m.GetMenuItemCount(), 2);
    EXPECT_EQ(m.GetSubMenu(0)->GetMenuItemCount(), 2);
    EXPECT_EQ(TextAt(m.GetSubMenu(0), 0), CString("x\ty"));
    EXPECT_EQ(m.GetMenuItemID(1), 9u);

    // In turn: a popup without END, an END without a popup, an ID that is no number, a popup
    // without entries, an unknown word and an empty text. A level without entries cannot be
    // written, because the end mark needs an entry to sit on.
    const char* bad[] = {"POPUP \"A\"\n", "END\n", "ITEM x \"a\"\n", "POPUP \"A\"\nEND\n", "WHAT\n", ""};
    for (const char* text : bad)
        EXPECT_FALSE(CompileMenuText("m", text, bytes, error)) << text;
    // A template cut short fails instead of reading past its end.
    std::vector<BYTE> cut(expected.begin(), expected.begin() + 12);
    EXPECT_FALSE(m.LoadMenuIndirect(cut));
}

namespace
{
// A frame that records what the menu code asks of it. It has a command handler for 10002 and an
// update handler for 10003, and leaves 10004 without either, which gives the update pass its three
// cases.
class CMenuFrame : public CFrameWnd
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CMenuFrame>;
        // Built once on the first call and chained to the base map, so messages not listed here
        // still find the handlers of CFrameWnd.
        static const CMessageMap map{
            CFrameWnd::GetMessageMap(),
            {M::Command(10002, 0, &CMenuFrame::OnSave), M::UpdateUI(10003, &CMenuFrame::OnUpd)}};
        return &map;
    }
    void OnSave() { ++saves; }
    void OnUpd(CCmdUI* ui)
    {
        ui->Enable(TRUE);
        ui->SetCheck(1);
    }
    // Does not call the base class, and the states checked after WM_INITMENUPOPUP are still right,
    // so the update pass does not hang on this override.
    void OnInitMenuPopup(CMenu* popup, UINT, BOOL) override { opened = popup; }
    // The low word of the answer is an item position and the high word the action. 'z' runs item
    // 0, 'y' runs item 1, and any other character gets 0, which runs nothing.
    LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu) override
    {
        charsAsked.push_back(ch);
        charFlags = flags;
        charMenu = menu;
        return ch == 'z' ? MAKELRESULT(0, MNC_EXECUTE) : ch == 'y' ? MAKELRESULT(1, MNC_EXECUTE) : 0;
    }
    int saves = 0;
    CMenu* opened = nullptr;
    std::vector<UINT> charsAsked;
    UINT charFlags = 0;
    CMenu* charMenu = nullptr;
};

class MenuFrameTest : public GuiFixture
{
};
} // namespace

TEST_F(MenuFrameTest, CommandUpdateDisablesItemsWithoutHandlersAndRoutesCommands)
{
    CMenuFrame frame;
    ASSERT_TRUE(frame.LoadFrame(128));
    ASSERT_NE(frame.GetMenu(), nullptr);
    CMenu* file = frame.GetMenu()->GetSubMenu(0);
    // The menu bar shows the German top level.
    const QList<QAction*> actions = frame.MainWindow()->menuBar()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QString("Datei"));

    // Opening a popup runs the update pass, then the frame's handler.
    frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(frame.opened, file);
    EXPECT_EQ(file->GetMenuState(10002, MF_BYCOMMAND) & MF_GRAYED, 0u); // command handler
    EXPECT_EQ(file->GetMenuState(10003, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED),
              MF_CHECKED);                                                     // update handler
    EXPECT_EQ(file->GetMenuState(10004, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED); // neither
    CMenu* digital = frame.GetMenu()->GetSubMenu(2)->GetSubMenu(0);
    // After the relabelling the item carries 10017, an ID this frame has no handler for, so the
    // update pass has to gray it.
    frame.GetMenu()->ModifyMenu(50789, MF_BYCOMMAND | MF_STRING, 10017, "IO/NIO");
    frame.UpdateMenuPopup(digital);
    EXPECT_EQ(digital->GetMenuState(10017, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    // Triggering the realised item sends the command to the frame.
    QMenu* qfile = actions[0]->menu();
    ASSERT_NE(qfile, nullptr);
    // Emitting the signal by hand stands in for opening the popup, so the items are brought up to
    // date without a menu on the screen.
    emit qfile->aboutToShow();
    qfile->actions().at(0)->trigger();
    EXPECT_EQ(frame.saves, 1);
    EXPECT_FALSE(qfile->actions().at(2)->isEnabled());
    EXPECT_TRUE(qfile->actions().at(3)->isSeparator());
    EXPECT_EQ(qfile->actions().at(0)->text(), QString("Messwert &speichern\tStrg+M"));
    // The accelerator stays a mere label. If it were also set as a Qt shortcut, Qt would trigger
    // the command on its own.
    EXPECT_TRUE(qfile->actions().at(0)->shortcut().isEmpty());
}

TEST_F(MenuFrameTest, MenuSelectionSetsTheMessagePaneAndClosingRestoresIt)
{
    CMenuFrame frame;
    ASSERT_TRUE(frame.LoadFrame(128));
    CStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    const UINT panes[] = {0};
    status.SetIndicators(panes, 1);
    // 5046 has a text in every block; the pane shows the text up to its first line break.
    frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(5046, 0), reinterpret_cast<LPARAM>(frame.GetMenu()));
    EXPECT_EQ(status.GetPaneText(0), CString("Messwert &speichern\tStrg+M"));
    EXPECT_EQ(frame.GetLastMessageId(), 5046u);
    // Flags of 0xFFFF together with a null menu are how Windows reports that the menu has closed;
    // the frame then goes back to the idle message.
    frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(frame.GetLastMessageId(), AFX_IDS_IDLEMESSAGE);
}

namespace
{
// Draws each owner-drawn item from the text its item data points to.
class COwnerMenu : public CMenu
{
public:
    // The size is fixed and independent of the text, so the layout does not depend on a font.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        mis->itemWidth = 90;
        mis->itemHeight = 18;
    }
    // The item data is the pointer passed as the text when the item was made. It is read at paint
    // time, so the string must live as long as the menu does.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        const CString text(reinterpret_cast<const char*>(dis->itemData));
        drawn.push_back(text);
        dis->hDC->TextOut(dis->rcItem.left + 2, dis->rcItem.top + 2, text);
    }
    // Grows with each paint and may hold repeats, which is why the test searches it instead of
    // comparing the whole list.
    std::vector<CString> drawn;
};
} // namespace

// Guards the case where old and new popup are the same object. If the item freed its old popup
// before taking the new one, the pointer would dangle; the same address and an unchanged item
// count show that it did not.
TEST_F(MenuFrameTest, ModifyMenuGivenTheItemsOwnPopupKeepsItAndTheSubMenuOpens)
{
    CMenuFrame frame;
    ASSERT_TRUE(frame.LoadFrame(128));
    CMenu* view = frame.GetMenu()->GetSubMenu(2);
    CMenu* digital = view->GetSubMenu(0);
    ASSERT_NE(digital, nullptr);
    const int count = digital->GetMenuItemCount();
    // The relabelling pass hands each popup item its own popup back.
    EXPECT_TRUE(view->ModifyMenu(0, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(digital),
                                 "Digital"));
    ASSERT_EQ(view->GetSubMenu(0), digital);
    EXPECT_EQ(digital->GetMenuItemCount(), count);
    // Windows wants this call after a window's menu has changed. The Qt menus are fetched only
    // afterwards, so no pointer from before the redraw is in use.
    frame.DrawMenuBar();
    frame.ShowWindow(SW_SHOW);

    QMenu* qview = frame.MainWindow()->menuBar()->actions().at(2)->menu();
    ASSERT_NE(qview, nullptr);
    // popup() returns at once, unlike exec(), so the test can go on; the processEvents calls then
    // let the menus really appear.
    qview->popup(QPoint(10, 10));
    QApplication::processEvents();
    QMenu* qdigital = qview->actions().at(0)->menu();
    ASSERT_NE(qdigital, nullptr);
    EXPECT_EQ(qview->actions().at(0)->text(), QString("Digital"));
    qdigital->popup(QPoint(60, 20));
    QApplication::processEvents();
    EXPECT_TRUE(qdigital->isVisible());
    // The frame was told about the inner popup last, so the recorded menu is that one and not the
    // view menu around it.
    EXPECT_EQ(frame.opened, digital);
    EXPECT_EQ(qdigital->actions().size(), count);
    qdigital->close();
    qview->close();
}

TEST_F(MenuFrameTest, OwnerDrawnItemsHaveNoStringAndAPopupItemIsDrawnByItsMenu)
{
    CMenuFrame owner;
    ASSERT_TRUE(owner.LoadFrame(0));
    COwnerMenu menu;
    menu.CreatePopupMenu();
    // Static arrays, because the menu items keep these addresses as item data and DrawItem reads
    // through them later.
    static const char kSave[] = "Save";
    static const char kMore[] = "More";
    auto* sub = new CMenu;
    sub->AppendMenu(MF_STRING, 10003, "Inner");
    menu.AppendMenu(MF_STRING, 10002, "Save");
    // The pointer to the submenu takes the place of the ID, and kMore becomes the item data
    // because of MF_OWNERDRAW.
    menu.AppendMenu(MF_POPUP | MF_OWNERDRAW, reinterpret_cast<UINT_PTR>(sub), kMore);
    // Made owner-drawn, the item's old string is gone; its text is what the menu draws.
    EXPECT_TRUE(menu.ModifyMenu(0, MF_BYPOSITION | MF_OWNERDRAW, 10002, kSave));
    // Starts with a text so that the check below shows GetMenuString cleared it, rather than left
    // it alone.
    CString text("old");
    EXPECT_EQ(menu.GetMenuString(0, text, MF_BYPOSITION), 0);
    EXPECT_EQ(text, CString());
    EXPECT_EQ(menu.GetSubMenu(1), sub);

    QMenu qmenu;
    menu.RealizePopup(&qmenu, &owner);
    ASSERT_EQ(qmenu.actions().size(), 2);
    ASSERT_NE(qmenu.actions().at(1)->menu(), nullptr);
    // Rendering into a pixmap makes the items draw themselves without the menu being shown.
    qmenu.grab();
    EXPECT_NE(std::find(menu.drawn.begin(), menu.drawn.end(), CString("More")), menu.drawn.end());
    EXPECT_NE(std::find(menu.drawn.begin(), menu.drawn.end(), CString("Save")), menu.drawn.end());

    // A character no mnemonic takes goes to the owner, whose answer runs the item it names.
    qmenu.popup(QPoint(0, 0));
    QApplication::processEvents();
    // The frame answers 0 for 'q', so nothing runs and the menu stays open for the next key.
    QTest::keyClick(&qmenu, Qt::Key_Q);
    EXPECT_EQ(owner.saves, 0);
    QTest::keyClick(&qmenu, Qt::Key_Y);
    QApplication::processEvents();
    EXPECT_TRUE(qmenu.actions().at(1)->menu()->isVisible()); // a popup item opens its menu
    EXPECT_EQ(owner.saves, 0);
    // Closed by hand so that just the outer menu is open when the next key arrives.
    qmenu.actions().at(1)->menu()->close();
    QTest::keyClick(&qmenu, Qt::Key_Z);
    // One question per key, in the order typed and as lower-case characters, not key codes.
    EXPECT_EQ(owner.charsAsked, (std::vector<UINT>{'q', 'y', 'z'}));
    EXPECT_EQ(owner.charFlags, MF_POPUP);
    EXPECT_EQ(owner.charMenu, &menu);
    EXPECT_EQ(owner.saves, 1); // a command item runs and the menu closes
    EXPECT_FALSE(qmenu.isVisible());
}

// Alt and a top-level item's first letter opens that menu when its text names no mnemonic of
// its own, as the window system does; the first item with that letter wins.
TEST_F(MenuFrameTest, AltAndTheFirstLetterOpensATopLevelMenu)
{
    CMenuFrame frame;
    ASSERT_TRUE(frame.LoadFrame(128));
    frame.ShowWindow(SW_SHOW);
    QMenuBar* bar = frame.MainWindow()->menuBar();
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 5);
    for (int i = 0; i < actions.size(); ++i)
    {
        const QChar letter = actions[i]->text().at(0).toUpper();
        SCOPED_TRACE(actions[i]->text().toStdString());
        // Finds the first title with the same letter. The search ends at i at the latest, since
        // that item matches itself. The present titles start with D, B, A, S and H, so each one
        // finds itself.
        int first = 0;
        while (actions[first]->text().at(0).toUpper() != letter)
            ++first;
        Activate(frame);
        // Qt numbers its letter keys in alphabetical order, so 'D' - 'A' = 3 leads from Key_A to
        // Key_D. This holds for A to Z only; a title starting with an umlaut would need another
        // mapping.
        QTest::keyClick(frame.MainWindow(), static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - 'A')),
                        Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(bar->activeAction(), actions[first]);
        if (QMenu* open = actions[first]->menu())
            open->close();
        // Clears the highlighted title, so that the next round cannot pass on what this one left
        // behind.
        bar->setActiveAction(nullptr);
        QApplication::processEvents();
    }
}
