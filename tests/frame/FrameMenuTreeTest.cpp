// The main frame's menu state and commands, its message-bar prompts, the language switch and
// the navigation tree, on a frame started as the program starts it.
#include "FrameTestSupport.h"

#include "pages/sensor/CDlgAdvice.h"
#include "pages/sensor/CDlgUserData.h"
#include "pages/settings/ISettingsPages.h"
#include "platform/CCmdUI.h"
#include "platform/CStringTable.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <vector>

namespace
{
// The frame does not exist until a test calls Start, so a test can first change the store or the
// screens that the harness hands to it. The base fixture supplies the queue and the clock, and
// each test has its own directory.
class FrameMenuTreeTest : public GuiFixture
{
protected:
    FrameMenuTreeTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameMenuTreeTest() override
    {
        // The frame goes first, and the flush then runs what it left in the queue while the
        // directory and the base fixture still exist. A test that has already stopped the frame
        // itself gets here too, so Stop must bear a second call.
        h.Stop();
        Flush();
    }
    // Returns null when the harness could not start the frame, so each test asserts on the result
    // before using it. On return the queued start-up work has run and the debounce time has
    // passed, so a command can be sent at once.
    CMainFrame* Start()
    {
        CMainFrame* frame = h.Start();
        Flush();
        PassDebounce();
        // Later PassDebounce calls move the time on; with this timer still set, the sensor search
        // could begin in the middle of a test.
        if (frame)
            frame->KillTimer(TIMER_START_UP_SEARCH);
        return frame;
    }
    // Moves the time on by 60 and then runs what became due. Tests that change pages several times
    // call it between the commands, so that one command is not taken for a repeat of the one
    // before.
    void PassDebounce()
    {
        Advance(60);
        Flush();
    }

    // Must stay above h: members are built in the order of declaration, and h needs dir.Path() in
    // its constructor. The reverse order of destruction also keeps the directory until h is gone.
    CTempDir dir;
    CFrameHarness h;
};

// The defaults are the answer of a handler that says nothing: enabled and not checked. A test that
// expects a check or a disabled item therefore proves that the handler really set it.
struct UpdateAnswer
{
    bool enabled = true;
    int checked = 0;
};

// What the frame's update handler answers for a command, as the menu's update pass asks it.
UpdateAnswer AskUpdate(CMainFrame& frame, UINT id)
{
    UpdateAnswer answer;
    CCmdUI ui;
    ui.m_nID = id;
    ui.onEnable = [&answer](bool on) { answer.enabled = on; };
    ui.onCheck = [&answer](int check) { answer.checked = check; };
    // As in MFC, the second argument asks for a command without a handler to be disabled, so a
    // lost handler shows as enabled == false and not as the default.
    ui.DoUpdate(&frame, true);
    return answer;
}

// The text an owner-drawn item shows; a plain item's own text otherwise.
CString ItemText(CMenu& menu, int pos)
{
    // The cast gives null for a plain menu, which then goes straight to GetMenuString below.
    auto* od = dynamic_cast<ODMenu*>(&menu);
    // A command is matched by its id. A popup is matched by the submenu pointer, which its record
    // carries in m_nID. If no record matches, the item's plain text is returned.
    if (od && (menu.GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION) & MF_OWNERDRAW))
        for (const auto& record : od->Records())
            if (record->m_nID == menu.GetMenuItemID(pos) ||
                (menu.GetSubMenu(pos) && record->m_nID == reinterpret_cast<uintptr_t>(menu.GetSubMenu(pos))))
                return record->GetString();
    CString text;
    menu.GetMenuString(static_cast<UINT>(pos), text, MF_BYPOSITION);
    return text;
}

// The tree's items depth first, as they were inserted.
void CollectItems(const CTreeCtrl& tree, HTREEITEM item, std::vector<HTREEITEM>& out)
{
    // The loop walks the siblings and the recursion the children, so a parent comes directly
    // before its own entries. A null item ends both, and an empty tree adds nothing. The list is
    // appended to, not cleared, so callers pass an empty one.
    for (; item; item = tree.GetNextSiblingItem(item))
    {
        out.push_back(item);
        CollectItems(tree, tree.GetChildItem(item), out);
    }
}

// A prompt string can hold a second part after a line break, and the status bar shows only the
// first. "Open file\nOpen" has its break at index 9, so Left(9) gives "Open file". A text without
// a break is returned whole.
CString FirstLine(UINT id)
{
    CString text = RawText(id);
    const int nl = text.Find('\n');
    return nl >= 0 ? text.Left(nl) : text;
}

// Drops the alpha value, so that a Qt brush can be compared directly with an RGB() colour.
COLORREF ColourOf(const QBrush& brush)
{
    const QColor c = brush.color();
    return RGB(c.red(), c.green(), c.blue());
}
} // namespace

TEST_F(FrameMenuTreeTest, StartUpMenuHasThreeLanguagesTheEnglishTextsAndADisabledIoNioItem)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The offset is added to a base id to find the text of a language: 0 is German, 1000 English
    // and 2000 French. The English texts expected below depend on this start value.
    ASSERT_EQ(frame->GetLanguageOffset(), 1000);
    CMenu* menu = frame->GetMenu();
    ASSERT_EQ(menu, &frame->m_menu);
    EXPECT_EQ(frame->m_pLanguageMenu->GetMenuItemCount(), 3);
    // 10025 is the Spanish command. It has to be absent from the whole menu, not just disabled,
    // which is also why the language popup counts three items.
    EXPECT_EQ(menu->FindCommand(10025), nullptr);
    const char* const mainTexts[] = {"File", "Operating Mode", "View", "Language", "Help"};
    for (int pos = 0; pos < 5; ++pos)
        EXPECT_EQ(ItemText(*menu, pos), mainTexts[pos]) << pos;
    CMenu* digital = frame->m_pDigitalViewsMenu;
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(digital->GetMenuItemID(4), ID_VIEW_LIGHT);
    EXPECT_EQ(ItemText(*digital, 4), "IO/NIO-validation");
    EXPECT_EQ(ItemText(*frame->m_pConfigMenu, 0), "Sensor Connection");
    EXPECT_EQ(ItemText(*frame->m_pModeMenu, 0), "Adjust. Mode");
    // The update pass that runs before the popup opens leaves the IO/NIO item disabled.
    frame->m_bViewsEnabled = 1;
    // The message carries the popup in its first parameter and makes the frame ask its update
    // handlers for each item, as it does when a user opens the menu.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(digital), 0);
    EXPECT_TRUE(digital->GetMenuState(ID_VIEW_LIGHT, MF_BYCOMMAND) & MF_GRAYED);
    // The torque item is the counter-check: with the views enabled it stays usable, so the grey of
    // the IO/NIO item does not come from a popup that is disabled as a whole.
    EXPECT_FALSE(digital->GetMenuState(ID_VIEW_TORQUE, MF_BYCOMMAND) & MF_GRAYED);
    // Relabelling keeps the items owner-drawn.
    EXPECT_TRUE(digital->GetMenuState(ID_VIEW_LIGHT, MF_BYCOMMAND) & MF_OWNERDRAW);
}

TEST_F(FrameMenuTreeTest, UpdateHandlersEnableAndCheckByPageViewStateAndLanguage)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Pages: each command is checked on its own page only.
    for (UINT id = 10006; id <= 10011; ++id)
    {
        // Commands and pages run in step from 10006 and 133: command 10010 belongs to page 133 + 4
        // = 137. The page number is set directly, so no page is really shown and only the handlers
        // are tested.
        frame->m_iActivePage = static_cast<int>(133 + id - 10006);
        for (UINT other = 10006; other <= 10011; ++other)
        {
            const UpdateAnswer a = AskUpdate(*frame, other);
            EXPECT_TRUE(a.enabled);
            EXPECT_EQ(a.checked, other == id ? 1 : 0) << id << " " << other;
        }
    }
    // Command 10012 serves two pages: 204 in user-data mode and 139 otherwise. The two rows with
    // the page of the other mode must leave it unchecked.
    struct DiagnosticCase
    {
        BYTE userDataMode;
        int page;
        int checked;
    } diagnostic[] = {{1, 204, 1}, {1, 139, 0}, {0, 139, 1}, {0, 204, 0}};
    for (const DiagnosticCase& c : diagnostic)
    {
        frame->m_bUserDataMode = c.userDataMode;
        frame->m_iActivePage = c.page;
        EXPECT_EQ(AskUpdate(*frame, 10012).checked, c.checked) << int(c.userDataMode) << " " << c.page;
    }

    // Views: enabled with the views enabled and state 0 or 1; the bars need no views.
    frame->ShowControlBar(&frame->m_wndViewBar[0], TRUE, FALSE);
    // The first two view bars get a known visibility, one shown and one hidden, which agrees with
    // the check expected for 10013 and 10014 in the enabled rows.
    frame->ShowControlBar(&frame->m_wndViewBar[1], FALSE, FALSE);
    // entry is the command's index in CheckState. The rows separate the two conditions: 10013
    // fails once for disabled views and once for state 2, while 10019 works with the views
    // disabled but still fails for state 2. 10020 is checked although its state is 0, so its check
    // does not come from that array.
    struct ViewCase
    {
        UINT id;
        int entry;
        int viewsEnabled;
        int state;
        bool enabled;
        int checked;
    } views[] = {
        {10013, 0, 1, 1, true, 1},  {10013, 0, 0, 1, false, 0}, {10013, 0, 1, 2, false, 0},
        {10014, 1, 1, 0, true, 0},  {10016, 3, 1, 7, false, 0}, {10019, 6, 0, 1, true, 1},
        {10019, 6, 1, 2, false, 0}, {10020, 7, 0, 0, true, 1},  {10018, 5, 0, 1, false, 0},
    };
    for (const ViewCase& c : views)
    {
        SCOPED_TRACE(testing::Message() << c.id << " views " << c.viewsEnabled << " state " << c.state);
        // The state is put back at the end of each round, so that a value such as 7 does not reach
        // the next case or the closing of the frame.
        const int kept = frame->m_pTreeCtrlStruct->CheckState[c.entry];
        frame->m_bViewsEnabled = c.viewsEnabled;
        frame->m_pTreeCtrlStruct->CheckState[c.entry] = c.state;
        const UpdateAnswer a = AskUpdate(*frame, c.id);
        EXPECT_EQ(a.enabled, c.enabled);
        EXPECT_EQ(a.checked, c.checked);
        frame->m_pTreeCtrlStruct->CheckState[c.entry] = kept;
    }

    // Languages: checked by the offset; Spanish never enabled.
    for (int offset : {0, 1000, 2000})
    {
        // Written directly instead of through SwitchLanguage, so that nothing is relabelled and
        // the answers can come only from the offset.
        frame->m_iLanguageOffset = offset;
        for (UINT id = 10022; id <= 10025; ++id)
        {
            const UpdateAnswer a = AskUpdate(*frame, id);
            EXPECT_EQ(a.enabled, id != 10025) << id;
            // For 10024 the product is 2 * 1000 = 2000, the French offset. For 10025 it is 3000,
            // which no round uses, so Spanish is expected unchecked throughout.
            EXPECT_EQ(a.checked, static_cast<int>(id - 10022) * 1000 == offset ? 1 : 0)
                << id << " " << offset;
        }
    }
}

TEST_F(FrameMenuTreeTest, SwitchLanguageRelabelsEverythingOnlyWhenTheOffsetChanges)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CWnd& torqueBar = frame->m_wndViewBar[0];
    // A text that no language has. It survives as long as nothing is relabelled, so it shows that
    // the switch to the current language leaves the bar alone and does not just write the same
    // text again.
    torqueBar.SetWindowText("marker");
    EXPECT_EQ(frame->SwitchLanguage(1000), 0);
    EXPECT_EQ(torqueBar.GetWindowText(), "marker");
    EXPECT_EQ(ItemText(*frame->GetMenu(), 0), "File");

    // The return value 1 stands for a change that was carried out, 0 above for a request that was
    // ignored. The checks after it sample the view bars, the main menu, two popups and the tree,
    // since each has to be relabelled.
    EXPECT_EQ(frame->SwitchLanguage(0), 1);
    EXPECT_EQ(frame->GetLanguageOffset(), 0);
    EXPECT_EQ(torqueBar.GetWindowText(), LangText(5080, 0));
    EXPECT_EQ(frame->m_wndViewBarNavi.GetWindowText(), LangText(5076, 0));
    EXPECT_EQ(ItemText(*frame->GetMenu(), 0), "Datei");
    EXPECT_EQ(ItemText(*frame->m_pFileMenu, 1), LangText(5047, 0));
    EXPECT_EQ(ItemText(*frame->m_pModeMenu, 0), LangText(5051, 0));
    EXPECT_EQ(frame->m_wndTree.GetItemText(frame->TreeItemOf(5014)), "Datei");

    // Spanish turns into English and still relabels, since it differs from German.
    EXPECT_EQ(frame->SwitchLanguage(3000), 1);
    EXPECT_EQ(frame->GetLanguageOffset(), 1000);
    EXPECT_EQ(ItemText(*frame->GetMenu(), 0), "File");
    EXPECT_EQ(frame->m_wndTree.GetItemText(frame->TreeItemOf(5331)), "IO/NIO-validation");
    // The frame is already in English, yet the request counts as a change again: it is the
    // requested 3000 that differs from the current 1000, not the language it ends up as.
    EXPECT_EQ(frame->SwitchLanguage(3000), 1);

    // The language commands reach the switch through the menu.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(10024, 0), 0);
    EXPECT_EQ(frame->GetLanguageOffset(), 2000);
    EXPECT_EQ(ItemText(*frame->GetMenu(), 0), LangText(5045, 2000));
}

TEST_F(FrameMenuTreeTest, AStoredLanguageOutsideTheThreeStartsInEnglish)
{
    for (int stored : {3000, 500, 0})
    {
        SCOPED_TRACE(stored);
        // Marks the store as used before, so that the start takes the language stored beside it.
        // Both values must be written before Start, which reads them.
        h.store.WriteString("Language", "IsFirstTimeOfApp", "not the first run");
        h.store.WriteInt("Language", "Language", stored);
        CMainFrame* frame = Start();
        ASSERT_NE(frame, nullptr);
        // 0 is a valid stored value, German, and must not be mistaken for a missing one. 3000 and
        // 500 are none of the three offsets and fall back to 1000.
        EXPECT_EQ(frame->GetLanguageOffset(), stored == 0 ? 0 : 1000);
        EXPECT_EQ(ItemText(*frame->GetMenu(), 0), stored == 0 ? "Datei" : "File");
        // The next round needs a frame that reads the store anew, so this one has to be gone
        // before Start is called again.
        h.Stop();
        Flush();
    }
}

TEST_F(FrameMenuTreeTest, AHiddenPageShowsTheNewLanguageWhenShownNext)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CWnd* page = frame->m_sPointer.pDlgSensorCalibration;
    ASSERT_NE(page, nullptr);
    // The test needs the page hidden during the switch; if 137 were already on show, the late
    // update would not be seen.
    ASSERT_NE(frame->GetCurrentPageId(), 137);
    CWnd* runAdjust = page->GetDlgItem(1214);
    ASSERT_NE(runAdjust, nullptr);
    EXPECT_EQ(frame->SwitchLanguage(2000), 1);
    // The old text is expected here on purpose: a hidden page is not relabelled by the switch but
    // only when it is shown, which the command below does.
    EXPECT_NE(runAdjust->GetWindowText(), LangText(5235, 2000));
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(10010, 0), 0);
    ASSERT_EQ(frame->GetCurrentPageId(), 137);
    EXPECT_EQ(runAdjust->GetWindowText(), LangText(5235, 2000));
}

TEST_F(FrameMenuTreeTest, TheTreeHoldsItsItemsInTableOrderWithImagesStatesAndColours)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CMyTreeCtrl& tree = frame->m_wndTree;
    std::vector<HTREEITEM> items;
    CollectItems(tree, tree.GetRootItem(), items);
    // An item's data number is also the base id of its text, so one table checks both. The order
    // is not purely ascending: 5501 stands between 5026 and 5028, and 5331 and 5139 come before
    // 5034.
    const int expectedData[32] = {5014, 5015, 5016, 5017, 5018, 5019, 5020, 5021, 5022, 5023, 5024,
                                  5025, 5026, 5501, 5028, 5029, 5030, 5031, 5032, 5033, 5331, 5139,
                                  5034, 5035, 5036, 5037, 5038, 5039, 5040, 5042, 5043, 5044};
    // Must be a fatal check, because the loop uses the item index to read expectedData, which has
    // exactly 32 entries.
    ASSERT_EQ(items.size(), 32u);
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(tree.GetItemData(items[i]), static_cast<uintptr_t>(expectedData[i])) << i;
        EXPECT_EQ(tree.GetItemText(items[i]), LangText(static_cast<UINT>(expectedData[i]), 1000)) << i;
    }
    // Also checks that selecting an item does not change its picture. The start value -1 is no
    // image index, so a lookup that fills in nothing cannot pass for a real image in the callers.
    auto image = [&](int data)
    {
        int normal = -1, selected = -1;
        tree.GetItemImage(frame->TreeItemOf(data), normal, selected);
        EXPECT_EQ(normal, selected);
        return normal;
    };
    const std::pair<int, int> fixed[] = {{5015, 15}, {5017, 17}, {5021, 21}, {5501, 27},
                                         {5036, 30}, {5040, 7},  {5044, 34}};
    for (const auto& [data, index] : fixed)
        EXPECT_EQ(image(data), index) << data;

    // On the measurement page the view entries show their states; 5 is no state.
    frame->m_bViewsEnabled = 1;
    int* state = frame->m_pTreeCtrlStruct->CheckState;
    state[0] = 5;
    state[1] = 2;
    state[2] = 0;
    state[3] = 1;
    // The states were written straight into the array, which the tree does not notice; this call
    // carries them over. The images follow as 1 to 10, 0 to 11, 2 to 12, and 5, which is no state,
    // to 13.
    frame->UpdateTreeState();
    EXPECT_EQ(image(5030), 13);
    EXPECT_EQ(image(5031), 12);
    EXPECT_EQ(image(5032), 11);
    EXPECT_EQ(image(5033), 10);

    // Any other page greys the displays and the diagram, not the two bars.
    frame->UpdateViewsForPage(0);
    const COLORREF grey = RGB(128, 128, 128), back = RGB(190, 210, 250);
    // Image 12 is the one that state 2 gave above. The entries now get it whatever their stored
    // state is, for example 5033, whose state is still 1.
    for (int data : {5030, 5031, 5032, 5033, 5331, 5139})
    {
        EXPECT_EQ(image(data), 12) << data;
        EXPECT_EQ(ColourOf(frame->TreeItemOf(data)->foreground(0)), grey) << data;
        EXPECT_EQ(ColourOf(frame->TreeItemOf(data)->background(0)), back) << data;
    }
    for (int data : {5034, 5035})
    {
        EXPECT_NE(image(data), 12) << data;
        EXPECT_EQ(ColourOf(frame->TreeItemOf(data)->foreground(0)), RGB(0, 0, 0)) << data;
    }
    // "User data" has no colours of its own: it shows the tree's.
    EXPECT_FALSE(frame->TreeItemOf(5501)->data(0, Qt::ForegroundRole).isValid());
    EXPECT_EQ(tree.GetBkColor(), back);
    EXPECT_EQ(tree.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(tree.GetLineColor(), RGB(0, 0, 0));
    // Save Measvalue is grey until a finished measurement can be stored.
    EXPECT_EQ(ColourOf(frame->TreeItemOf(5015)->foreground(0)), grey);
    // The end of a measurement makes its values available and the tree shows it at once.
    frame->m_bMeasurementStopping = 1;
    // No UpdateTreeState follows, so the black text checked below proves that the end of the
    // measurement refreshes the tree by itself.
    frame->FinishMeasurementDisplay();
    ASSERT_TRUE(frame->m_bDataAvailable);
    for (int data : {5015, 5016})
        EXPECT_EQ(ColourOf(frame->TreeItemOf(data)->foreground(0)), RGB(0, 0, 0)) << data;
}

TEST_F(FrameMenuTreeTest, TreeItemsRunTheirCommandsUnlessThePageRefusesToBeLeft)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int* state = frame->m_pTreeCtrlStruct->CheckState;
    int* folders = frame->m_pTreeCtrlStruct->FolderState;

    // Torque on the diagnostic page (views disabled) does nothing.
    frame->m_bUserDataMode = 0;
    // In mode 0 this command leads to page 139, where the views are disabled. The two assertions
    // after it make sure that the torque click below is tested under that condition.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(10012, 0), 0);
    ASSERT_EQ(frame->GetCurrentPageId(), 139);
    ASSERT_EQ(frame->m_bViewsEnabled, 0);
    const int torque = state[0];
    frame->OnTreeItem("Torque", "Torque", 5030);
    EXPECT_EQ(state[0], torque);

    // Expanding View flips its folder state and image; a language switch keeps it.
    HTREEITEM view = frame->TreeItemOf(5028);
    const int before = folders[3];
    // With this first text the call reports that the item was expanded or collapsed; it is not a
    // click on the item.
    frame->OnTreeItem("TXT_ON_TVN_ITEMEXPANDED", "View", 5028);
    // The folder state is 0 or 1, so 1 - before is the other one. State 1 goes with image 1 and,
    // as checked after the language switch, with an expanded item.
    EXPECT_EQ(folders[3], 1 - before);
    int normal = -1, selected = -1;
    frame->m_wndTree.GetItemImage(view, normal, selected);
    EXPECT_EQ(normal, folders[3] ? 1 : 0);
    // A second flip restores the first state, so that before can still be compared after the
    // refused attempt further down.
    frame->OnTreeItem("TXT_ON_TVN_ITEMEXPANDED", "View", 5028);
    EXPECT_EQ(folders[3], before);
    ASSERT_EQ(frame->SwitchLanguage(0), 1);
    // The item is looked up again because the switch rebuilds the tree; the handle in view must
    // not be used after it.
    EXPECT_EQ(frame->m_wndTree.IsExpanded(frame->TreeItemOf(5028)), folders[3] == 1);

    // A documentation page that refuses to be left stops every item but the languages.
    class CRefusingDocumentationPage : public CDialog, public IDocumentationPage
    {
    public:
        // Created from the documentation page's template, 136, so that the frame finds a real
        // window where it expects that page. Its refusal lies in CheckStorageSettingsComplete,
        // which returns false.
        CRefusingDocumentationPage() : CDialog(136) { Create(136, nullptr); }
        BOOL UpdateControls() override { return TRUE; }
        bool CheckStorageSettingsComplete() override { return false; }
    } refusing;
    // The real page is kept and put back before the test ends. refusing is a local object that
    // dies before the fixture stops the frame, which would otherwise hold a pointer to a destroyed
    // page. The checks in between are all non-fatal, so the lines that restore it are reached.
    CWnd* documentation = frame->m_sPointer.pDlgDocumentation;
    frame->m_sPointer.pDlgDocumentation = &refusing;
    frame->m_iActivePage = 136;
    const int diagram = state[5];
    // 1 means that the item was refused, 0 that it ran. The unchanged diagram and folder states
    // confirm that a refused item had no effect before the page was asked.
    EXPECT_EQ(frame->OnTreeItem("Print", "Print", 5017), 1);
    EXPECT_EQ(frame->OnTreeItem("Diagram", "Diagram", 5139), 1);
    EXPECT_EQ(state[5], diagram);
    EXPECT_EQ(frame->OnTreeItem("TXT_ON_TVN_ITEMEXPANDED", "View", 5028), 1);
    EXPECT_EQ(folders[3], before);
    // A language leaves the page where it is, so it needs no consent. The frame is in German at
    // this point, and the offset 1000 shows that the switch really took place.
    EXPECT_EQ(frame->OnTreeItem("English", "English", 5039), 0);
    EXPECT_EQ(frame->GetLanguageOffset(), 1000);
    frame->m_sPointer.pDlgDocumentation = documentation;
    frame->m_iActivePage = 139;
}

TEST_F(FrameMenuTreeTest, PromptsComeInTheLanguageOfTheFrame)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetLanguageOffset(), 1000);
    frame->m_pTreeCtrlStruct->CheckState[7] = 1;
    auto pane = [&] { return frame->m_wndStatusBar.GetPaneText(0); };
    // The low word of the parameter is the command under the mouse, as when the user moves along
    // an open menu.
    auto hover = [&](UINT id) { frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, 0), 0); };

    hover(10002);
    EXPECT_EQ(pane(), FirstLine(11002));
    // Two missing texts would be equal as well, so the comparison alone would pass with an empty
    // pane.
    EXPECT_FALSE(pane().IsEmpty());
    hover(10026);
    EXPECT_EQ(pane(), FirstLine(11026));
    EXPECT_FALSE(pane().IsEmpty());

    // The tree asks with its own id; the item under the mouse decides.
    frame->m_wndTree.MapItemToCommand(5017, true);
    frame->SendMessage(WM_SETMESSAGESTRING, 10001, 0);
    EXPECT_EQ(pane(), FirstLine(11004));
    frame->m_wndTree.MapItemToCommand(5014, true);
    frame->SendMessage(WM_SETMESSAGESTRING, 10001, 0);
    // 5014 is the File folder, which has no command of its own, so a general sentence about the
    // bar appears.
    EXPECT_EQ(pane(), "The navigation bar provides the same functions as the menu bar.");

    // Closing the menu brings back the program's own status.
    frame->SetStatusText(5271);
    hover(10004);
    EXPECT_NE(pane(), "Sensor disconnected");
    // Flags of 0xFFFF together with no menu are the Windows signal that the menu has been closed.
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(pane(), "Sensor disconnected");

    // Every command but the IO/NIO view has its prompt in the three languages.
    for (UINT id = 10001; id <= 10027; ++id)
    {
        for (UINT offset : {0u, 1000u, 2000u})
        {
            if (id != ID_VIEW_LIGHT)
            {
                EXPECT_FALSE(FirstLine(id + offset).IsEmpty()) << id << " " << offset;
            }
        }
    }
}

// The status bar speaks the frame's language wherever the mouse rests: on each item of the tree
// and on each command of the menu. The user-data entry and the diagnostic command it stands for
// say what they show: the user data in user-data mode, the diagnostic mode otherwise.
TEST_F(FrameMenuTreeTest, EveryPromptOfTheTreeAndTheMenuIsInTheFramesLanguage)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->m_pTreeCtrlStruct->CheckState[7] = 1;
    frame->ShowWindow(SW_SHOW);
    auto* qtree = qobject_cast<QTreeWidget*>(frame->m_wndTree.Host());
    ASSERT_NE(qtree, nullptr);
    // A fixed, tall size makes the positions of the items predictable for the mouse moves below.
    qtree->resize(260, 700);
    Activate(*frame);
    Flush();
    auto pane = [&] { return frame->m_wndStatusBar.GetPaneText(0); };
    auto hoverTree = [&](int data)
    {
        // A failed assertion in here leaves only the lambda and not the test; the pane check after
        // the call then still runs.
        HTREEITEM item = frame->TreeItemOf(data);
        ASSERT_NE(item, nullptr);
        // An item outside the visible part has no point the mouse could reach, so it is brought
        // into view before its rectangle is read.
        qtree->scrollToItem(item);
        CRect text;
        ASSERT_TRUE(frame->m_wndTree.GetItemRect(item, &text, TRUE));
        QWidget* viewport = qtree->viewport();
        // Off the tree first, so that the item is entered anew.
        QTest::mouseMove(viewport, QPoint(viewport->width() - 2, viewport->height() - 2));
        // The rectangle is in the tree's coordinates, while the mouse event goes to the viewport,
        // so the point is converted. It lies 4 pixels inside the text and halfway down the row.
        QTest::mouseMove(viewport,
                         viewport->mapFrom(qtree, QPoint(text.left + 4, (text.top + text.bottom) / 2)));
        Flush();
    };
    for (const BYTE userDataMode : {1, 0})
        for (const UINT command : {10022u, 10024u, 10023u}) // German, French, English
        {
            // Set before the language command, so that the switch already finds the mode for which
            // the prompts are checked.
            frame->m_bUserDataMode = userDataMode;
            frame->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
            PassDebounce();
            const int offset = frame->GetLanguageOffset();
            ASSERT_EQ(offset, static_cast<int>(command - 10022) * 1000);
            // 10028 is used here only as the id of a prompt, not as a command. In user-data mode
            // and French the text comes from 10028 + 2000 = 12028.
            const UINT diagnostic = userDataMode ? 10028 : 10012;
            const std::pair<int, UINT> items[] = {
                {5015, 10002}, {5021, 10006}, {5022, 10007},      {5023, 10008}, {5024, 10009},
                {5025, 10010}, {5026, 10011}, {5501, diagnostic}, {5036, 10021}, {5043, 10026}};
            for (const auto& [data, prompt] : items)
            {
                SCOPED_TRACE(std::to_string(offset) + " mode " + std::to_string(userDataMode) +
                             " tree item " + std::to_string(data));
                hoverTree(data);
                EXPECT_EQ(pane(), FirstLine(prompt + static_cast<UINT>(offset)));
                EXPECT_FALSE(pane().IsEmpty());
            }
            for (UINT id = 10002; id <= 10027; ++id)
            {
                if (id == ID_VIEW_LIGHT)
                    continue;
                SCOPED_TRACE(std::to_string(offset) + " mode " + std::to_string(userDataMode) +
                             " menu command " + std::to_string(id));
                frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, 0), 0);
                const UINT prompt = id == 10012 ? diagnostic : id;
                EXPECT_EQ(pane(), FirstLine(prompt + static_cast<UINT>(offset)));
                EXPECT_FALSE(pane().IsEmpty());
            }
        }
    // If the two prompts were equal, the checks above could not tell the modes apart.
    for (const UINT offset : {0u, 1000u, 2000u})
        EXPECT_NE(FirstLine(10028 + offset), FirstLine(10012 + offset)) << offset;
}

TEST_F(FrameMenuTreeTest, DiagnosticCommandShowsThePageOfTheMode)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The modes alternate, so the change is tested in both directions and a page remembered from
    // the round before would be noticed.
    for (BYTE mode : {0, 1, 0})
    {
        frame->m_bUserDataMode = mode;
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(10012, 0), 0);
        EXPECT_EQ(frame->GetCurrentPageId(), mode ? 204 : 139);
        PassDebounce();
        // Goes to page 138 in between, so that 10012 has to open its page anew in the next round.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(10011, 0), 0);
        PassDebounce();
        EXPECT_EQ(frame->GetCurrentPageId(), 138);
        PassDebounce();
    }
}

TEST_F(FrameMenuTreeTest, TheImageListAndTheMenuImagesAndMnemonics)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->CreateTreeImages(), 1);
    // The valid indexes are thus 0 to 34, and 34 is the highest one used in the table below.
    ASSERT_EQ(frame->m_imageList.GetImageCount(), 35);
    // A command has the same image as its entry in the tree: 10002 and entry 5015 both use 15,
    // 10004 and 5017 both use 17.
    const std::pair<UINT, int> images[] = {{10002, 15}, {10003, 16}, {10004, 17}, {10005, 18}, {10006, 21},
                                           {10007, 22}, {10008, 23}, {10009, 24}, {10010, 25}, {10011, 26},
                                           {10012, 27}, {10021, 30}, {10022, 3},  {10023, 4},  {10024, 7},
                                           {10026, 33}, {10027, 34}};
    for (const auto& [id, index] : images)
    {
        int pos = -1;
        // The search also goes through the popups and returns the one that holds the command. The
        // record has to be looked up there, since the main menu's own records do not hold it.
        ODMenu* menu = frame->m_menu.FindMenuOption(id, pos);
        ASSERT_NE(menu, nullptr) << id;
        const ODMenuData* record = nullptr;
        for (const auto& r : menu->Records())
            if (r->m_nID == id)
                record = r.get();
        ASSERT_NE(record, nullptr) << id;
        // Brought into one fixed format, so that the comparison with the menu's image is about the
        // pixels and not about how they are stored.
        const QImage expected =
            frame->m_imageList.ExtractIcon(index).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(ODMenu::GlobalImage(record->m_nGlobalOffset), expected) << id;
    }

    // D in the open German File popup runs Save Diagram.
    ASSERT_EQ(frame->SwitchLanguage(0), 1);
    CMenu* file = frame->m_pFileMenu;
    const LRESULT r =
        frame->SendMessage(WM_MENUCHAR, MAKEWPARAM('d', MF_POPUP), reinterpret_cast<LPARAM>(file));
    // The answer packs two values: the high word says what to do, here to run an item at once, and
    // the low word gives the item's position in the popup.
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(r)), MNC_EXECUTE);
    EXPECT_EQ(file->GetMenuItemID(LOWORD(static_cast<uintptr_t>(r))), 10003u);
}

TEST_F(FrameMenuTreeTest, ViewMenuAndTreeRenderInGermanAndFrench)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Without this the display entries would be drawn disabled in the saved pictures.
    frame->m_bViewsEnabled = 1;
    for (int offset : {0, 2000})
    {
        ASSERT_EQ(frame->SwitchLanguage(offset), 1);
        const QString lang = offset ? "fr" : "de";
        CMenu* view = frame->m_pViewMenu;
        // Runs the update handlers first, so that the picture shows the current checks and
        // disabled items. 2 is the position of View in the main menu, after File and Operating
        // Mode.
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 2);
        QMenu shown;
        view->RealizePopup(&shown, frame);
        // The popup is never opened on screen, so its style and size have to be settled by hand
        // before it is grabbed.
        shown.ensurePolished();
        shown.adjustSize();
        const QImage menuImage = shown.grab().toImage();
        // A popup without entries would also give an image that can be saved; the minimum width
        // rules that out.
        EXPECT_GE(menuImage.width(), 100);
        EXPECT_TRUE(menuImage.save(GuiFixture::ArtifactDir() + "/frame-view-menu-" + lang + ".png"));
        QWidget* tree = frame->m_wndTree.Host();
        ASSERT_NE(tree, nullptr);
        tree->resize(260, 560);
        EXPECT_FALSE(SaveWindowPng(tree, "frame-tree-" + lang).isEmpty());
    }
}

// At the navigation bar's first-start width every entry fits in German, English and French, also
// on a 1024 x 768 screen, where the tree scrolls up and down: no entry is cut and the tree does not
// scroll sideways.
TEST_F(FrameMenuTreeTest, EveryTreeEntryFitsTheBarAtItsFirstStartWidthInEachLanguage)
{
    for (const CRect& screen : {CRect(0, 0, 1920, 1080), CRect(0, 0, 1024, 768)})
    {
        SCOPED_TRACE(std::to_string(screen.Width()) + "x" + std::to_string(screen.Height()));
        // Has to come before Start, so that the frame takes its first size and the width of the
        // bar from this screen.
        h.screens.Set({{screen, screen, true}});
        CMainFrame* frame = Start();
        ASSERT_NE(frame, nullptr);
        frame->RestoreWindowAndBars();
        Flush();
        auto* tree = qobject_cast<QTreeWidget*>(frame->m_wndTree.Host());
        ASSERT_NE(tree, nullptr);
        for (int offset : {0, 1000, 2000})
        {
            SCOPED_TRACE(offset);
            frame->SwitchLanguage(offset);
            Flush();
            ASSERT_EQ(frame->GetLanguageOffset(), offset);
            // Both this rectangle and the item rectangles are in the tree's coordinates. x + width
            // is the first column outside the viewport, which is what the right side of a CRect
            // means too: with x = 1 and width = 200 a text may end at 201.
            const QRect port = tree->viewport()->geometry();
            std::vector<HTREEITEM> items;
            CollectItems(frame->m_wndTree, frame->m_wndTree.GetRootItem(), items);
            ASSERT_EQ(items.size(), 32u);
            for (HTREEITEM item : items)
            {
                CRect text;
                ASSERT_TRUE(frame->m_wndTree.GetItemRect(item, &text, TRUE));
                EXPECT_LE(text.right, port.x() + port.width())
                    << frame->m_wndTree.GetItemText(item).GetString();
            }
            // A maximum of 0 means that there is nothing to scroll to sideways.
            EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
            // Whether the tree scrolls up and down depends on the height the screen leaves it:
            // with its vertical scroll bar shown, the widest entry still fits beside it.
            tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            Flush();
            EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "beside the vertical scroll bar";
            // Put back so that the next language is first measured without a forced scroll bar.
            tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        h.Stop();
        Flush();
    }
}

TEST_F(FrameMenuTreeTest, HelpCommandsRunTheInfoAndNoteBoxes)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    struct Shown
    {
        UINT templateId;
        CString caption;
    };
    std::vector<Shown> shown;
    // The hook runs as each modal dialog starts, notes what it shows and ends it at once;
    // otherwise the commands below would wait for a user to close the box.
    CDialog::SetModalStartHook(
        [&](CDialog& d)
        {
            shown.push_back({d.GetTemplateId(), d.GetWindowText()});
            d.EndDialog(IDOK);
        });
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(10027, 0), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(10026, 0), 0);
    // The tree entry has to open the same box as menu command 10027, so the first and third
    // records agree.
    frame->OnTreeItem("Advice", "Advice", 5044);
    // The hook refers to the local list shown and must be removed before the test ends. No fatal
    // check stands before this line, so it is always reached.
    CDialog::SetModalStartHook(nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].templateId, IDD_DLG_ADVICE);
    EXPECT_EQ(shown[0].caption, "Advice");
    EXPECT_EQ(shown[1].templateId, 100u);
    EXPECT_EQ(shown[2].templateId, IDD_DLG_ADVICE);
}

// A click on a tree item reaches the frame through the callback the frame registers; the switch
// it runs rebuilds the tree under the click.
TEST_F(FrameMenuTreeTest, AClickOnATreeItemRunsItsCommand)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_SHOW);
    auto* qtree = qobject_cast<QTreeWidget*>(frame->m_wndTree.Host());
    ASSERT_NE(qtree, nullptr);
    qtree->resize(260, 700);
    Activate(*frame);
    Flush();
    // French comes first and German second, so each click changes the language. The offset follows
    // from the entry: (5040 - 5038) * 1000 = 2000.
    for (int data : {5040, 5038})
    {
        // Looked up in each round, because the switch made by the click before has rebuilt the
        // tree and its old handles are no longer valid.
        HTREEITEM item = frame->TreeItemOf(data);
        ASSERT_NE(item, nullptr);
        qtree->scrollToItem(item);
        CRect text;
        ASSERT_TRUE(frame->m_wndTree.GetItemRect(item, &text, TRUE));
        QWidget* viewport = qtree->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          viewport->mapFrom(qtree, QPoint(text.left + 4, (text.top + text.bottom) / 2)));
        Flush();
        EXPECT_EQ(frame->GetLanguageOffset(), (data - 5038) * 1000);
    }
    EXPECT_EQ(frame->m_wndTree.GetItemText(frame->TreeItemOf(5014)), "Datei");
}

// A page chosen by the menu moves the tree's highlight to its entry, as a click there would.
TEST_F(FrameMenuTreeTest, ThePageChosenByTheMenuIsHighlightedInTheTree)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const std::pair<UINT, int> rows[] = {{10006, 5021}, {10007, 5022}, {10008, 5023}, {10009, 5024},
                                         {10010, 5025}, {10012, 5501}, {10011, 5026}};
    for (const auto& [command, entry] : rows)
    {
        SCOPED_TRACE(command);
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
        PassDebounce();
        // The pages follow the commands one by one from 10006, but 10012 leads to one of two pages
        // depending on the mode, which this test does not set.
        if (command != 10012)
            ASSERT_EQ(frame->GetCurrentPageId(),
                      static_cast<int>(IDD_DLG_SENSOR_CONNECTION + command - 10006));
        else // the diagnostic page, or the user data page that stands in its place
            ASSERT_TRUE(frame->GetCurrentPageId() == static_cast<int>(IDD_DLG_DIAGNOSTIC) ||
                        frame->GetCurrentPageId() == static_cast<int>(IDD_DLG_USER_DATA));
        const HTREEITEM selected = frame->m_wndTree.GetSelectedItem();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(frame->m_wndTree.GetItemData(selected), static_cast<uintptr_t>(entry));
    }
}

// The tree's highlight stays on the page shown when the user-data page keeps its unsaved changes
// (Cancel), whichever way the other page was asked for, and moves along once the user lets them go.
TEST_F(FrameMenuTreeTest, TheTreeHighlightsTheUserDataPageWhileItKeepsItsChanges)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // In this mode entry 5501 leads to the user-data page, 204, the one that asks before its
    // changes are lost.
    frame->m_bUserDataMode = 1;
    frame->ShowWindow(SW_SHOW);
    auto* qtree = qobject_cast<QTreeWidget*>(frame->m_wndTree.Host());
    ASSERT_NE(qtree, nullptr);
    qtree->resize(260, 700);
    Activate(*frame);
    Flush();
    auto* page = dynamic_cast<CDlgUserData*>(frame->m_sPointer.pDlgUserData);
    ASSERT_NE(page, nullptr);
    auto clickTree = [&](int data)
    {
        HTREEITEM item = frame->TreeItemOf(data);
        ASSERT_NE(item, nullptr);
        qtree->scrollToItem(item);
        CRect text;
        ASSERT_TRUE(frame->m_wndTree.GetItemRect(item, &text, TRUE));
        QWidget* viewport = qtree->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          viewport->mapFrom(qtree, QPoint(text.left + 4, (text.top + text.bottom) / 2)));
        Flush();
    };
    // Returns 0 when nothing is selected, which is no entry's data number, so a lost highlight
    // fails the comparison.
    auto highlighted = [&]
    {
        const HTREEITEM selected = frame->m_wndTree.GetSelectedItem();
        return selected ? static_cast<int>(frame->m_wndTree.GetItemData(selected)) : 0;
    };
    // Both ways ask for the same page, 134: the click on entry 5022 moves the highlight by itself
    // and has to be taken back on Cancel, while the menu command must not move it at all.
    const struct Road
    {
        const char* name;
        std::function<void()> toSensorInformation;
    } roads[] = {
        {"tree", [&] { clickTree(5022); }},
        {"menu", [&] { frame->SendMessage(WM_COMMAND, MAKEWPARAM(10007, 0), 0); }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        // Each round starts on the user-data page again, since the one before ended on page 134.
        clickTree(5501);
        PassDebounce();
        ASSERT_EQ(frame->GetCurrentPageId(), 204);
        ASSERT_EQ(highlighted(), 5501);
        // A typed cell leaves the page with changes to lose.
        QTest::keyClicks(page->m_editHex[0][0].Host(), "4");
        PassDebounce();
        ASSERT_TRUE(page->HasUnsavedChanges());

        // Forgets earlier prompts, so that the count of one below means exactly one question for
        // this attempt. The answer must be queued before the page is asked for, because the prompt
        // takes it during the call.
        h.prompt.Clear();
        h.prompt.QueueAnswer(IDCANCEL);
        road.toSensorInformation();
        PassDebounce();
        ASSERT_EQ(h.prompt.Records().size(), 1u);
        EXPECT_EQ(h.prompt.Records()[0].text, "Attention: Changes will be lost. Continue?");
        EXPECT_EQ(frame->GetCurrentPageId(), 204);
        EXPECT_TRUE(page->IsWindowVisible());
        // The highlight has to agree with the page that is still shown, not with the entry that
        // was clicked.
        EXPECT_EQ(highlighted(), 5501);

        h.prompt.QueueAnswer(IDOK);
        road.toSensorInformation();
        PassDebounce();
        EXPECT_EQ(frame->GetCurrentPageId(), 134);
        EXPECT_EQ(highlighted(), 5022);
        // Takes away the changes by hand, so that neither the next round nor the closing of the
        // frame meets a modified page with no answer queued.
        page->m_bModified = 0;
    }
}
