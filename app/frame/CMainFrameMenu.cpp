// The menu: which entries are enabled and checked, the page, language and help commands, the
// message-bar prompts of menu and tree, the owner-drawn menu with its images, and the language
// switch that relabels everything already on the screen.
#include "CMainFrame.h"

#include "CTormedaView.h"

#include "app/IRelabelPage.h"
#include "display/CAFormDiagram.h"
#include "pages/sensor/CDlgAdvice.h"
#include "pages/sensor/CDlgInfo.h"
#include "pages/sensor/ISensorPages.h"
#include "pages/settings/ISettingsPages.h"
#include "platform/CCmdUI.h"
#include "platform/CStringTable.h"

namespace
{
// Drives the menu from two tables and one shared number, m_iLanguageOffset, which is added to
// command ids to find prompts and passed to LangText to find labels. The message map sends each
// mode, language and help command to its handler, and the update handlers work out enabled and
// checked states from the current page, the tree's CheckState array and the bars themselves. A
// language switch stores the offset first, because the relabelling steps that follow read it.
// RelabelMenu also fetches the kept sub-menu pointers again before it writes any text through
// them.
constexpr UINT ID_TREE_PROMPT = 10001;
constexpr UINT ID_MODE_SENSOR_CONNECTION = 10006;
constexpr UINT ID_MODE_DIAGNOSTIC = 10012;
constexpr UINT ID_LANGUAGE_GERMAN = 10022;
constexpr UINT ID_LANGUAGE_SPANISH = 10025;
constexpr UINT ID_HELP_INFO = 10026;
constexpr UINT ID_HELP_NOTE = 10027;
// The prompt of the diagnostic command while it shows the user-data page in its place.
constexpr UINT ID_USER_DATA_PROMPT = 10028;

// Menu commands and the tree's image each shows.
struct MenuImage
{
    UINT id;
    int image;
};
// The second number is an index into m_imageList. It follows no formula (10023 shows 4, 10024
// shows 7), so a new command needs its own row. Commands without a row, such as the view toggles
// 10013 to 10016, are given no image by LoadMenuImages.
constexpr MenuImage kMenuImages[] = {{10002, 15}, {10003, 16}, {10004, 17}, {10005, 18}, {10006, 21},
                                     {10007, 22}, {10008, 23}, {10009, 24}, {10010, 25}, {10011, 26},
                                     {10012, 27}, {10021, 30}, {10022, 3},  {10023, 4},  {10024, 7},
                                     {10026, 33}, {10027, 34}};

// One item of a kept menu: its position, its command (0 for an item that opens a sub-menu)
// and its text.
struct MenuLabel
{
    // Counts every entry of the menu from 0, so a gap in a table (the second table goes from 2 to
    // 4) is an entry whose text is left alone. Inserting a menu item means renumbering the rows
    // after it.
    int pos;
    UINT id;
    // The id of a text for LangText, not the text itself; the language offset is applied at
    // lookup.
    UINT text;
};
struct MenuTable
{
    // The order is that of the menus array in RelabelMenu: 0 is the bar, 1 to 5 its sub-menus from
    // left to right, 6 the first sub-menu of menu 2 and 7 the first sub-menu of menu 3.
    int menu; // index into the frame's eight kept menus
    std::vector<MenuLabel> items;
};
// The IO/NIO item takes the tree's text of the same view.
const MenuTable kMenuTexts[] = {
    {0, {{0, 0, 5045}, {1, 0, 5050}, {2, 0, 5059}, {3, 0, 5068}, {4, 0, 5073}}},
    {1, {{0, 10002, 5046}, {1, 10003, 5047}, {2, 10004, 5048}, {4, 10005, 5049}}},
    {2, {{0, 0, 5051}, {1, 10011, 5057}, {2, 10012, 5058}}},
    {6, {{0, 10006, 5052}, {1, 10007, 5053}, {2, 10008, 5054}, {3, 10009, 5055}, {4, 10010, 5056}}},
    {3, {{0, 0, 5060}, {1, 10018, 5286}, {2, 10019, 5065}, {3, 10020, 5066}, {5, 10021, 5067}}},
    {7, {{0, 10013, 5061}, {1, 10014, 5062}, {2, 10015, 5063}, {3, 10016, 5064}, {4, ID_VIEW_LIGHT, 5331}}},
    {4, {{0, 10022, 5069}, {1, 10023, 5070}, {2, 10024, 5071}}},
    {5, {{0, ID_HELP_INFO, 5074}, {1, ID_HELP_NOTE, 5075}}},
};
} // namespace

// ---- command update ----

void CMainFrame::OnUpdateModeCommand(CCmdUI* ui)
{
    // Relies on the page dialogs having consecutive ids in the same order as the commands: 10009
    // is 3 past the first command, so it stands for the dialog 3 past IDD_DLG_SENSOR_CONNECTION.
    int page =
        static_cast<int>(ui->m_nID - ID_MODE_SENSOR_CONNECTION) + static_cast<int>(IDD_DLG_SENSOR_CONNECTION);
    // This command has two possible pages, and the choice here has to match the one in
    // OnModeDiagnostic, or the check mark would miss the page that is showing.
    if (ui->m_nID == ID_MODE_DIAGNOSTIC)
        page = static_cast<int>(m_bUserDataMode ? IDD_DLG_USER_DATA : IDD_DLG_DIAGNOSTIC);
    ui->Enable(TRUE);
    ui->SetCheck(GetCurrentPageId() == page ? 1 : 0);
}

// Handles the entries whose bars can be switched on and off. The IO/NIO command lies outside the
// tested range and leaves through the final return untouched.
void CMainFrame::OnUpdateViewCommand(CCmdUI* ui)
{
    const int* state = m_pTreeCtrlStruct->CheckState;
    // Index into CheckState, laid out as in UpdateBarVisibility: 0 to 4 the display bars, 5 the
    // diagram, 6 the tree's bar, 7 the status bar.
    int entry = 0;
    CWnd* bar = nullptr;
    // The tree's bar and the status bar clear this, so they can still be switched while
    // m_bViewsEnabled is 0.
    bool needsViews = true;
    if (ui->m_nID >= ID_VIEW_TORQUE && ui->m_nID < ID_VIEW_LIGHT)
    {
        // Command ids and m_wndViewBar share one order: ID_VIEW_TORQUE + 2 gives entry 2, the
        // speed bar.
        entry = static_cast<int>(ui->m_nID - ID_VIEW_TORQUE);
        bar = &m_wndViewBar[entry];
    }
    else if (ui->m_nID == ID_VIEW_DIAGRAM)
        entry = 5, bar = &m_wndViewBarDiagram;
    else if (ui->m_nID == ID_VIEW_NAVIGATION_BAR)
        entry = 6, bar = &m_wndViewBarNavi, needsViews = false;
    else if (ui->m_nID == ID_VIEW_STATUS_BAR)
        entry = 7, bar = &m_wndStatusBar, needsViews = false;
    else
        return;
    // A state other than 0 or 1 also disables the entry. A display bar in state 2, for example,
    // cannot be toggled from here even while the views are enabled.
    const bool enabled = (!needsViews || m_bViewsEnabled) && (state[entry] == 0 || state[entry] == 1);
    ui->Enable(enabled ? TRUE : FALSE);
    // The check mark follows the bar's own visible style, not CheckState, and a disabled entry is
    // shown unchecked even if its bar is still on screen.
    ui->SetCheck(enabled && bar->IsCreated() && (bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
}

void CMainFrame::OnUpdateLanguageCommand(CCmdUI* ui)
{
    // Each language has a block of 1000 ids: 10022 gives 0, 10023 gives 1000, 10024 gives 2000.
    // Language commands therefore have to stay consecutive and in block order.
    const int offset = static_cast<int>(ui->m_nID - ID_LANGUAGE_GERMAN) * 1000;
    ui->Enable(ui->m_nID == ID_LANGUAGE_SPANISH ? FALSE : TRUE);
    ui->SetCheck(m_iLanguageOffset == offset ? 1 : 0);
}

// ---- commands ----

void CMainFrame::OnModeDiagnostic()
{
    ShowPage(static_cast<int>(m_bUserDataMode > 0 ? IDD_DLG_USER_DATA : IDD_DLG_DIAGNOSTIC));
}

void CMainFrame::OnHelpInfo()
{
    CDlgInfo box(this);
    box.DoModal();
}

void CMainFrame::OnHelpNote()
{
    CDlgAdvice box(this);
    box.m_strCaption = LangText(5044, m_iLanguageOffset);
    box.DoModal();
}

// ---- prompts ----

// The prompts are stored like every text, in the language blocks of their command ids.
void CMainFrame::GetMessageString(UINT id, CString& text) const
{
    // Ids outside the range handled below go through unchanged. That includes ids OnMenuSelect has
    // already shifted, such as 11007, so the offset is not added twice.
    UINT prompt = id;
    if (id == ID_TREE_PROMPT)
    {
        // A negative value means there is no command under the pointer; the general tree prompt is
        // used then.
        const int hover = m_wndTree.GetHoverCommand();
        prompt =
            static_cast<UINT>((hover < 0 ? static_cast<int>(ID_TREE_PROMPT) : hover) + m_iLanguageOffset);
    }
    else if (id > ID_TREE_PROMPT && id <= ID_HELP_NOTE)
        prompt = id + static_cast<UINT>(m_iLanguageOffset);
    // In user-data mode the diagnostic command, from the menu or the tree, shows the user data.
    if (m_bUserDataMode && prompt == ID_MODE_DIAGNOSTIC + static_cast<UINT>(m_iLanguageOffset))
        prompt = ID_USER_DATA_PROMPT + static_cast<UINT>(m_iLanguageOffset);
    CFrameWnd::GetMessageString(prompt, text);
}

// Shifts the id of a command that the tree also offers into the current language block before the
// base class handles it: 10007 with offset 2000 becomes 12007.
void CMainFrame::OnMenuSelect(UINT id, UINT flags, CMenu* menu)
{
    if (m_wndTree.IsCommandItem(id) && m_iLanguageOffset > 0)
        id += static_cast<UINT>(m_iLanguageOffset);
    CFrameWnd::OnMenuSelect(id, flags, menu);
}

// ---- the owner-drawn menu ----

void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    // The base class goes first because in MFC it runs the update handlers; the owner-drawn
    // records are refreshed after that.
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (!sysMenu && ODMenu::IsMenu(popup))
        ODMenu::UpdateMenu(popup);
}

LRESULT CMainFrame::OnMenuChar(UINT ch, UINT flags, CMenu* menu)
{
    // Windows cannot match a typed letter against owner-drawn items, since it does not hold their
    // text, so the search is done on the menu's own records.
    if (ODMenu::IsMenu(menu))
        return ODMenu::FindKeyboardShortcut(ch, flags, menu);
    return CFrameWnd::OnMenuChar(ch, flags, menu);
}

HMENU CMainFrame::LoadMenuImages()
{
    if (!m_menu.LoadMenu(128))
        return nullptr;
    for (const MenuImage& m : kMenuImages)
        m_menu.ModifyODMenuA(nullptr, m.id, &m_imageList, m.image);
    // The handle is only lent: m_menu still owns the menu and has to live as long as the window
    // uses it.
    return m_menu.GetSafeHmenu();
}

// ---- language ----

int CMainFrame::SwitchLanguage(int offset)
{
    // If the offset is refused, nothing is relabelled and the screen keeps its present texts.
    if (!SetLanguageOffset(offset))
        return 0;
    // The results are joined with &= and not &&, so a missing text in one step does not keep the
    // later steps from running. Each step has to return 0 or 1 for this to work.
    int result = RelabelBarCaptions();
    result &= RelabelViewButtons();
    result &= RelabelMenu(0);
    result &= RebuildTree();
    result &= RelabelPages();
    UpdateMeasuredValues(3);
    // The prompt and the clock would keep the old language until their next change.
    if (m_iLastStatusId != 0)
        SetStatusText(0);
    m_iTimePaneMinute = -1;
    return result;
}

int CMainFrame::RelabelMenu(int)
{
    // Returns 0 if there is no menu or some label could not be set, but goes on with the remaining
    // labels after such a failure.
    CMenu* main = GetMenu();
    if (!main)
        return 0;
    m_pMainMenu = main;
    m_pFileMenu = main->GetSubMenu(0);
    m_pModeMenu = main->GetSubMenu(1);
    m_pViewMenu = main->GetSubMenu(2);
    m_pLanguageMenu = main->GetSubMenu(3);
    m_pHelpMenu = main->GetSubMenu(4);
    m_pConfigMenu = m_pModeMenu ? m_pModeMenu->GetSubMenu(0) : nullptr;
    m_pDigitalViewsMenu = m_pViewMenu ? m_pViewMenu->GetSubMenu(0) : nullptr;
    // Removed before the texts are written, as kMenuTexts has no row for it. On later calls the
    // item is already gone and the call has no effect.
    main->RemoveMenu(ID_LANGUAGE_SPANISH, MF_BYCOMMAND);

    CMenu* const menus[8] = {m_pMainMenu,     m_pFileMenu, m_pModeMenu,   m_pViewMenu,
                             m_pLanguageMenu, m_pHelpMenu, m_pConfigMenu, m_pDigitalViewsMenu};
    int result = 1;
    for (const MenuTable& table : kMenuTexts)
    {
        CMenu* menu = menus[table.menu];
        if (!menu)
        {
            result = 0;
            continue;
        }
        for (const MenuLabel& item : table.items)
        {
            const CString text = LangText(item.text, m_iLanguageOffset);
            // An empty text would blank the entry, so the old label stays and only the result
            // reports it.
            if (text.IsEmpty())
            {
                result = 0;
                continue;
            }
            const UINT pos = static_cast<UINT>(item.pos);
            auto* od = dynamic_cast<ODMenu*>(menu);
            // The menu itself decides whether an entry is a popup, not the 0 in the table. For a
            // popup the record is found by comparing m_nID with the sub-menu's pointer, because a
            // popup has no command id.
            if (CMenu* sub = menu->GetSubMenu(item.pos))
            {
                // A popup item's record takes the text; a plain one (the bar's) its own text.
                if (od)
                    for (const auto& record : od->Records())
                        if (record->m_nID == reinterpret_cast<uintptr_t>(sub))
                            record->SetAnsiString(text);
                // Writing MF_STRING to an owner-drawn popup would take away its owner-draw flag,
                // so only plain entries are changed here. MF_POPUP with the sub-menu passed again
                // keeps the entry a popup.
                if (!(menu->GetMenuState(pos, MF_BYPOSITION) & MF_OWNERDRAW))
                    menu->ModifyMenu(pos, MF_BYPOSITION | MF_STRING | MF_POPUP,
                                     reinterpret_cast<UINT_PTR>(sub), text);
            }
            else if (menu->GetMenuItemCount() > item.pos)
                menu->ModifyMenu(pos, MF_BYPOSITION | MF_STRING, item.id, text);
            else
                result = 0;
        }
        // The owner-drawn records take the new texts and commands at once.
        if (menu != m_pMainMenu && ODMenu::IsMenu(menu))
            ODMenu::UpdateMenu(menu);
    }
    DrawMenuBar();
    return result;
}

// Marks every existing page that supports it, then refreshes the visible ones at once; a hidden
// page is left with its mark. Pages not yet created are null and drop out at the casts.
int CMainFrame::RelabelPages()
{
    CWnd* const pages[] = {m_sPointer.pDlgSensorConnection,  m_sPointer.pDlgSensorInformation,
                           m_sPointer.pDlgMeasureAdjust,     m_sPointer.pDlgDocumentation,
                           m_sPointer.pDlgSensorCalibration, m_sPointer.pDlgMeasureDiagram,
                           m_sPointer.pDlgDiagnostic,        m_sPointer.pDlgUserData};
    for (CWnd* page : pages)
        if (auto* pending = dynamic_cast<IRelabelPage*>(page))
            pending->SetRelabelPending();
    auto visible = [](CWnd* page) { return page && page->IsCreated() && (page->GetStyle() & WS_VISIBLE); };
    if (visible(m_sPointer.pDlgSensorConnection))
        if (auto* p = dynamic_cast<ISensorConnectionPage*>(m_sPointer.pDlgSensorConnection))
            p->SetTexts();
    if (visible(m_sPointer.pDlgSensorInformation))
        if (auto* p = dynamic_cast<ISensorInformationPage*>(m_sPointer.pDlgSensorInformation))
            p->FillInformation();
    if (visible(m_sPointer.pDlgMeasureAdjust))
        if (auto* p = dynamic_cast<IMeasureAdjustPage*>(m_sPointer.pDlgMeasureAdjust))
            p->UpdateControls();
    if (visible(m_sPointer.pDlgDocumentation))
        if (auto* p = dynamic_cast<IDocumentationPage*>(m_sPointer.pDlgDocumentation))
            p->UpdateControls();
    if (visible(m_sPointer.pDlgSensorCalibration))
        if (auto* p = dynamic_cast<ISensorCalibrationPage*>(m_sPointer.pDlgSensorCalibration))
            p->SetTexts();
    if (visible(m_sPointer.pDlgMeasureDiagram))
        if (auto* p = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
            p->UpdateControlTexts();
    if (visible(m_sPointer.pDlgDiagnostic))
        if (auto* p = dynamic_cast<IDiagnosticPage*>(m_sPointer.pDlgDiagnostic))
            p->SetTexts();
    if (visible(m_sPointer.pDlgUserData))
        if (auto* p = dynamic_cast<IUserDataPage*>(m_sPointer.pDlgUserData))
            p->SetTexts();
    // The diagram is not in the page list and has no mark for later, so its texts are set whether
    // or not it is visible.
    if (CAFormDiagram* diagram = DiagramView())
        diagram->SetChartTexts();
    // The pages' own results are not passed on, so this step cannot turn SwitchLanguage's result
    // to 0.
    return 1;
}

// ---- message map ----

const CMessageMap* CMainFrame::MenuMessageMap(const CMessageMap* base)
{
    using M = MapOf<CMainFrame>;
    // Built once, on the first call, with the base given then; a different base on a later call
    // would be ignored. Being static, the map stays valid for callers that keep the returned
    // pointer.
    static const CMessageMap map = [base]
    {
        CMessageMap m{base,
                      {
                          M::Command(10006, CN_COMMAND, &CMainFrame::OnModeSensorConnection),
                          M::Command(10007, CN_COMMAND, &CMainFrame::OnModeSensorInformation),
                          M::Command(10008, CN_COMMAND, &CMainFrame::OnModeMeasureAdjust),
                          M::Command(10009, CN_COMMAND, &CMainFrame::OnModeDocumentation),
                          M::Command(10010, CN_COMMAND, &CMainFrame::OnModeSensorCalibration),
                          M::Command(10011, CN_COMMAND, &CMainFrame::OnModeMeasureDiagram),
                          M::Command(10012, CN_COMMAND, &CMainFrame::OnModeDiagnostic),
                          M::Command(10022, CN_COMMAND, &CMainFrame::OnLanguageGerman),
                          M::Command(10023, CN_COMMAND, &CMainFrame::OnLanguageEnglish),
                          M::Command(10024, CN_COMMAND, &CMainFrame::OnLanguageFrench),
                          M::Command(10025, CN_COMMAND, &CMainFrame::OnLanguageSpanish),
                          M::Command(ID_HELP_INFO, CN_COMMAND, &CMainFrame::OnHelpInfo),
                          M::Command(ID_HELP_NOTE, CN_COMMAND, &CMainFrame::OnHelpNote),
                      }};
        // One handler serves the whole run and tells the commands apart by m_nID.
        for (UINT id = 10006; id <= 10012; ++id)
            m.entries.push_back(M::UpdateUI(id, &CMainFrame::OnUpdateModeCommand));
        // Listed singly because 10017 is not among them, so a plain loop over the range would not
        // do.
        for (UINT id : {10013u, 10014u, 10015u, 10016u, 10018u, 10019u, 10020u})
            m.entries.push_back(M::UpdateUI(id, &CMainFrame::OnUpdateViewCommand));
        for (UINT id = 10022; id <= 10025; ++id)
            m.entries.push_back(M::UpdateUI(id, &CMainFrame::OnUpdateLanguageCommand));
        return m;
    }();
    return &map;
}
