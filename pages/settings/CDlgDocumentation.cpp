/*
 * Runs the settings page for the measurement documentation: what the files contain, how they are
 * separated, where they go and under which prefix. The settings live in the base class and are
 * read once through the host; UpdateControls carries them into the controls, and the change
 * handlers write each edit straight back. Because filling a control raises the same notifications
 * as typing, the m_bGuard flags and comparisons with the stored value keep the two directions
 * apart. New texts wait behind m_bRelabelPending until the page is shown after start-up.
 * ActiveValueStorages is derived from the settings and is recomputed after changes to the modes
 * and folders of the measured values.
 */
#include "CDlgDocumentation.h"

#include "CDlgSaveMwMessage.h"
#include "FilterEditText.h"

#include "pages/settings/records/FileNamePrefix.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "platform/CodePage1252.h"
#include "storage/CStorageControl.h"
#include "storage/CStorageFile.h"

#include <algorithm>
#include <iterator>

namespace
{
// The detail boxes and the bytes they show: 1182-1187, then the hidden IO/NIO boxes 1193-1196.
struct DetailBox
{
    UINT id;
    BYTE DocumentationStruct::*field;
};
// The position in this table is also the index into m_chkDetail: attaching, showing and reading
// the boxes rely on the same order and on ten entries.
const DetailBox kDetailBoxes[10] = {
    {1182, &DocumentationStruct::ShowHeadline},          {1183, &DocumentationStruct::ShowAddress},
    {1184, &DocumentationStruct::ShowUncertainity},      {1185, &DocumentationStruct::ShowComment},
    {1186, &DocumentationStruct::ShowDateAndTime},       {1187, &DocumentationStruct::ShowPhysUnit},
    {1193, &DocumentationStruct::ShowHeadlineIONIO},     {1194, &DocumentationStruct::ShowAddressIONIO},
    {1195, &DocumentationStruct::ShowUncertainityIONIO}, {1196, &DocumentationStruct::ShowCommentIONIO},
};
constexpr UINT ID_UNCERTAINTY_BOX = 1184;
constexpr UINT TEXT_OUTSIDE_FILE_CHARACTERS = 5986;

// The fixed texts of the page; colon: the label ends in ":".
struct ControlText
{
    UINT id;
    UINT textId;
    bool colon;
};
// A text may serve several controls, as 5210 does for four labels. A control the dialog does not
// have is skipped when the texts are set.
const ControlText kControlTexts[] = {
    {1082, 5024, false}, {1163, 5211, false}, {1207, 5341, false}, {1164, 5212, false}, {1214, 5562, false},
    {1181, 5210, true},  {1208, 5210, true},  {1192, 5210, true},  {1216, 5210, true},  {1179, 5208, true},
    {1209, 5208, true},  {1190, 5208, true},  {1215, 5208, true},  {1180, 5209, true},  {1210, 5209, true},
    {1191, 5209, true},  {1204, 5209, true},  {1241, 5284, true},  {1170, 5205, false}, {1182, 5214, false},
    {1183, 5215, false}, {1184, 5217, false}, {1185, 5216, false}, {1186, 5206, false}, {1187, 5207, false},
    {1176, 5202, true},  {1177, 5203, true},  {1178, 5204, true},  {1165, 5213, false}, {1166, 5214, false},
    {1168, 5215, false}, {1169, 5216, false}, {1367, 5506, false}, {1171, 5205, false}, {1167, 5217, false},
    {1193, 5214, false}, {1194, 5215, false}, {1195, 5217, false}, {1196, 5216, false},
};

// The item data of the selected entry; false when none is selected.
bool SelectedCode(const CKombiBox& box, DWORD& code)
{
    // The settings store the entry's item data, not its position, because a list can lack an
    // entry: without "max" the diagram size with code 1 stands at position 0. code is left
    // untouched when nothing is selected.
    const int index = box.GetCurSel();
    if (index < 0)
        return false;
    code = static_cast<DWORD>(box.GetItemData(index));
    return true;
}

// Paths: anything but control characters.
bool IsDirectoryCharacter(char32_t c)
{
    // Excludes the codes below 0x20, 0x7F and 0x80 to 0x9F; letters such as 'ä' (0xE4) pass.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}
} // namespace

const char* const CDlgDocumentation::kPrefixCharacters = kFileNamePrefixCharacters;

// The host may be null here; the application's main window is then asked for it at the first load.
CDlgDocumentation::CDlgDocumentation(IDocumentationStorageHost& storageHost, IDocumentationHost* host)
    : CDialog(IDD), CDocumentationStorage(storageHost), m_pMainFrame(host)
{
}

void CDlgDocumentation::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 10; ++i)
        DDX_Control(pDX, kDetailBoxes[i].id, m_chkDetail[i]);
    DDX_Control(pDX, 1174, m_edtMWPrefix);
    DDX_Control(pDX, 1206, m_edtIONIOPrefix);
    DDX_Control(pDX, 1188, m_edtDMPrefix);
    DDX_Control(pDX, 1213, m_edtIDENTPrefix);
    DDX_Control(pDX, 1198, m_edtHeadline);
    DDX_Control(pDX, 1199, m_edtAddress);
    DDX_Control(pDX, 1200, m_edtComment);
    DDX_Control(pDX, 1197, m_edtHidden);
    DDX_Control(pDX, 1101, m_cmbLineEnd);
    DDX_Control(pDX, 1172, m_cmbColumnSeparator);
    DDX_Control(pDX, 1173, m_cmbDecimalSeparator);
    DDX_Control(pDX, 1175, m_cmbMWStorage);
    DDX_Control(pDX, 1295, m_cmbIONIOStorage);
    DDX_Control(pDX, 1189, m_cmbDMStorage);
    DDX_Control(pDX, 1296, m_cmbIdentStorage);
    DDX_Control(pDX, 1099, m_cmbDiagramSize);
    DDX_Control(pDX, 1367, m_btnParameterSets);
    DDX_Control(pDX, 1201, m_brwMWDir);
    DDX_Control(pDX, 1205, m_brwIONIODir);
    DDX_Control(pDX, 1202, m_brwDMDir);
    DDX_Control(pDX, 1212, m_brwIDENTDir);
}

const CMessageMap* CDlgDocumentation::GetMessageMap() const
{
    using M = MapOf<CDlgDocumentation>;
    // Built once and shared by all instances. The ten detail boxes have one handler, which reads
    // them all. The folder pickers have no entry here; their handlers get the edit control as an
    // argument.
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {M::Command(1101, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeLineEnd),
         M::Command(1172, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeColumnSeparator),
         M::Command(1173, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeDecimalSeparator),
         M::Command(1099, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeDiagramSize),
         M::Command(1296, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeIdentStorage),
         M::Command(1175, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeMWStorage),
         M::Command(1295, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeIONIOStorage),
         M::Command(1189, CBN_SELCHANGE, &CDlgDocumentation::OnSelChangeDMStorage),
         M::Command(1174, EN_CHANGE, &CDlgDocumentation::OnChangeMWPrefix),
         M::Command(1206, EN_CHANGE, &CDlgDocumentation::OnChangeIONIOPrefix),
         M::Command(1188, EN_CHANGE, &CDlgDocumentation::OnChangeDMPrefix),
         M::Command(1213, EN_CHANGE, &CDlgDocumentation::OnChangeIDENTPrefix),
         M::Command(1198, EN_CHANGE, &CDlgDocumentation::OnChangeHeadline),
         M::Command(1199, EN_CHANGE, &CDlgDocumentation::OnChangeAddress),
         M::Command(1200, EN_CHANGE, &CDlgDocumentation::OnChangeComment),
         M::Command(1197, EN_CHANGE, &CDlgDocumentation::OnEmpty),
         M::Command(1182, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1183, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1184, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1185, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1186, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1187, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1193, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1194, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1195, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1196, BN_CLICKED, &CDlgDocumentation::OnClickedShowDetail),
         M::Command(1367, BN_CLICKED, &CDlgDocumentation::OnBnClickedButtonParameterSets),
         // The hidden default button: Enter does nothing on the page.
         M::Command(701, BN_CLICKED, &CDlgDocumentation::OnEmpty)}};
    return &map;
}

// ---- first load and defaults ----

BOOL CDlgDocumentation::PreTranslateMessage(MSG* msg)
{
    // The frame's shortcuts come first: a key it handles does not reach the page's controls.
    if (m_pMainFrame && m_pMainFrame->DocuHandleShortcutKeys(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgDocumentation::OnInitDialog()
{
    // The base class goes first, as the load below also sets limits and codes on the controls.
    CDialog::OnInitDialog();
    if (m_bFirstInit)
        ReadSettingsFromRegistry();
    return TRUE;
}

bool CDlgDocumentation::ReadSettingsFromRegistry()
{
    // The settings are loaded once; a second load would overwrite what the user has changed on the
    // page since.
    if (!m_bFirstInit)
        return true;
    // Stays null when there is no main window or when it does not implement the host's interface.
    if (!m_pMainFrame)
        m_pMainFrame = dynamic_cast<IDocumentationHost*>(AfxGetMainWnd());
    if (m_pMainFrame)
        CDocumentationSettings::ReadSettingsFromRegistry(m_pMainFrame->DocuStore(),
                                                         m_pMainFrame->DocuStoredVersionCurrent(),
                                                         m_pMainFrame->DocuEnvironment());
    // The settings can be loaded before the window exists; the controls are touched only when it
    // does.
    if (IsCreated())
    {
        m_edtMWPrefix.LimitText(100);
        m_edtIONIOPrefix.LimitText(100);
        m_edtDMPrefix.LimitText(100);
        m_edtHeadline.LimitText(60);
        m_edtAddress.LimitText(200);
        m_edtComment.LimitText(200);
        // The four pickers are of one class; the code tells them apart.
        m_brwMWDir.SetIdCode(BROWSE_CODE_MW_DIR);
        m_brwIONIODir.SetIdCode(BROWSE_CODE_IONIO_DIR);
        m_brwDMDir.SetIdCode(BROWSE_CODE_DM_DIR);
        m_brwIDENTDir.SetIdCode(BROWSE_CODE_IDENT_DIR);
        if (m_pMainFrame)
            for (CBrowseCtrl* picker : {&m_brwMWDir, &m_brwIONIODir, &m_brwDMDir, &m_brwIDENTDir})
                picker->SetPromptService(&m_pMainFrame->DocuPrompt());
    }
    // Derived from the settings, so it has to follow their load.
    UpdateActiveValueStorages();
    m_bFirstInit = 0;
    return true;
}

void CDlgDocumentation::SetDefaultDocumentationStruct()
{
    // Without a host there is no environment to take the defaults from, and the settings stay as
    // they are.
    if (m_pMainFrame)
        SetDefaultDocumentationStruct(m_pMainFrame->DocuEnvironment());
}

void CDlgDocumentation::SetDefaultStrings()
{
    if (m_pMainFrame)
        SetDefaultStrings(m_pMainFrame->DocuEnvironment());
}

// The base class fills in the default texts; this version also creates the documents folder. An
// empty folder name creates nothing.
void CDlgDocumentation::SetDefaultStrings(const DocumentationEnvironment& env)
{
    CDocumentationSettings::SetDefaultStrings(env);
    // One level only; an existing folder answers 183 and is left alone.
    if (!env.documentsFolder.IsEmpty())
        CreateStorageDirectory(env.documentsFolder);
}

// ---- showing, painting, layout ----

void CDlgDocumentation::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // While start-up is pending the flag stays set, so the texts are filled at a later show
    // instead of being lost.
    if (show && m_pMainFrame && !m_pMainFrame->DocuStartUpPending() && m_bRelabelPending)
    {
        UpdateControls();
        m_bRelabelPending = 0;
    }
}

void CDlgDocumentation::OnPaint()
{
    CDialog::OnPaint();
    // The layout follows the parent's size at each paint, but not before start-up is over.
    if (m_pMainFrame && !m_pMainFrame->DocuStartUpPending() && IsWindowVisible())
        LayoutPage();
}

void CDlgDocumentation::LayoutPage()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect client;
    view->GetClientRect(&client);
    const int cx = client.Width();
    const int cy = client.Height();
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The group frame follows the page down to a least size and then stops shrinking: a width of
    // 800 gives 781, 445 gives 426, and anything narrower stays at 426. The height does the same
    // with 471 and 456.
    const int w = cx < 445 ? 426 : cx - 19;
    const int h = cy < 471 ? 456 : cy - 15;
    if (CWnd* group = GetDlgItem(1082))
        group->SetWindowPos(nullptr, 10, 5, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- filling the page ----

BOOL CDlgDocumentation::UpdateControls()
{
    // FALSE means that the page could not be filled or that a text was missing. A missing text
    // does not stop the filling.
    if (!IsCreated() || !m_pMainFrame)
        return FALSE;
    const int language = m_pMainFrame->DocuLanguageOffset();
    BOOL ok = TRUE;
    for (const ControlText& t : kControlTexts)
    {
        CString text = LangText(t.textId, language);
        // Checked before the colon is added, since the text would no longer be empty afterwards.
        ok = ok && !text.IsEmpty();
        if (t.colon)
            text += ":";
        if (CWnd* w = GetDlgItem(t.id))
            w->SetWindowText(text);
    }

    SetUpPicker(m_brwMWDir, GUARD_MW_DIR, language, ok);
    SetUpPicker(m_brwIONIODir, GUARD_IONIO_DIR, language, ok);
    SetUpPicker(m_brwDMDir, GUARD_DM_DIR, language, ok);
    SetUpPicker(m_brwIDENTDir, GUARD_IDENT_DIR, language, ok);

    // FillCombos stands first on purpose: behind a false ok the && would skip it and leave the
    // lists unfilled.
    ok = FillCombos(language) && ok;
    SetDetailBoxes();

    // A picker is refilled only when it shows another folder than the one stored: compared with
    // what it shows, not with what this step put there last, so folders restored to their
    // defaults reach a picker the user has typed into since. The change notification stores the
    // same text again; the caret stays at the start, so the filter takes the whole text.
    CBrowseCtrl* pickers[4] = {&m_brwMWDir, &m_brwIONIODir, &m_brwDMDir, &m_brwIDENTDir};
    // Copies, because setting a path raises the change handler, which assigns the member while
    // this loop is still running.
    const CString directories[4] = {MWTargetDirectory, IONIOTargetDirectory, DMTargetDirectory,
                                    IDENTTargetDirectory};
    for (int i = 0; i < 4; ++i)
        if (pickers[i]->Edit().GetWindowText() != directories[i])
            pickers[i]->SetPathName(directories[i].GetString());
    // Copies again: each SetWindowText below ends in a handler that writes to the member the text
    // came from.
    const CString prefixes[4] = {MWPrefix, IONIOPrefix, DMPrefix, IDENTPrefix};
    m_edtMWPrefix.SetWindowText(prefixes[0]);
    m_edtIONIOPrefix.SetWindowText(prefixes[1]);
    m_edtDMPrefix.SetWindowText(prefixes[2]);
    m_edtIDENTPrefix.SetWindowText(prefixes[3]);
    const CString texts[3] = {Headline, Address, Comment};
    // The handlers of these three texts find the stored text unchanged and accept it without the
    // code page check.
    m_edtHeadline.SetWindowText(texts[0]);
    m_edtAddress.SetWindowText(texts[1]);
    m_edtComment.SetWindowText(texts[2]);
    return ok;
}

void CDlgDocumentation::SetUpPicker(CBrowseCtrl& picker, int guard, int language, BOOL& ok)
{
    // While the guard is up the folder's change handler returns at once, so nothing raised during
    // the set-up is stored as a folder.
    m_bGuard[guard] = true;
    // Two glyph styles are cleared before the third is set, so that only one of them is active.
    // The other bits the picker already has are kept.
    picker.SetBrowseStyle((picker.GetBrowseStyle() & ~(BROWSE_STYLE_GLYPH_A | BROWSE_STYLE_GLYPH_B)) |
                          BROWSE_STYLE_GLYPH | BROWSE_STYLE_FLAT | BROWSE_STYLE_GLYPH_C |
                          BROWSE_STYLE_EDITABLE | BROWSE_STYLE_FOLDER);
    picker.SetFolderFlags(picker.GetFolderFlags() | 0x140);
    const CString tooltip = LangText(5247, language);
    const CString banner = LangText(5248, language);
    const CString title = LangText(5249, language);
    ok = ok && !tooltip.IsEmpty() && !banner.IsEmpty() && !title.IsEmpty();
    picker.SetTooltipText(tooltip);
    picker.SetFolderDialogTitle(banner);
    picker.SetFileDialogTitle(title);
    m_bGuard[guard] = false;
}

BOOL CDlgDocumentation::FillCombos(int language)
{
    BOOL ok = TRUE;
    struct Row
    {
        DWORD code;
        CString text;
    };
    // Fetches a text and notes in ok when it is empty; the list still gets its entry, so codes and
    // rows stay matched.
    auto text = [&](UINT id)
    {
        const CString s = LangText(id, language);
        ok = ok && !s.IsEmpty();
        return s;
    };
    // Rebuilds the list and selects the entry by its code, whatever its position.
    auto fill = [](CKombiBox& box, const std::vector<Row>& rows, DWORD value)
    {
        box.ResetItems();
        for (const Row& r : rows)
            box.AddItem(r.text, r.code);
        box.SetCurSel(box.FindItemData(value));
    };
    auto bracket = [](const CString& s) { return "[" + s + "]"; };
    const bool english = language == LANG_ENGLISH;
    DocumentationStruct& d = *m_psDocumentation;

    // The brackets mark the default entry, code 0.
    fill(m_cmbLineEnd, {{0, bracket(text(5218))}, {1, text(5219)}, {2, text(5220)}, {3, text(5221)}},
         d.LineEndIndex);

    // The language's own separators are bracketed, whatever the locale chose.
    std::vector<Row> columns = {
        {0, text(5222)}, {1, text(5223)}, {2, text(5224)}, {3, text(5226)}, {4, text(5225)}};
    // In English the brackets go to code 2, otherwise to code 1. The index equals the code here,
    // as the rows are complete and in order.
    columns[english ? 2 : 1].text = bracket(columns[english ? 2 : 1].text);
    fill(m_cmbColumnSeparator, columns, d.ColumnSeparatorIndex);
    std::vector<Row> decimals = {{0, text(5224)}, {1, text(5226)}};
    // The same for the decimal separator: code 1 in English, code 0 otherwise.
    decimals[english ? 1 : 0].text = bracket(decimals[english ? 1 : 0].text);
    fill(m_cmbDecimalSeparator, decimals, d.DecimalSeparatorIndex);

    // The codes do not follow the order of the text numbers: 1 belongs to 5230 and 2 to 5228.
    // Measured values and IO/NIO results share the list.
    const std::vector<Row> valueStorage = {{0, text(5227)}, {1, text(5230)}, {2, text(5228)}};
    fill(m_cmbMWStorage, valueStorage, d.sAutoStorageMW.iSelected);
    fill(m_cmbIONIOStorage, valueStorage, d.sAutoStorageIONIO.iSelected);
    const CString anyDiagram = text(5231);
    fill(m_cmbDMStorage, {{0, text(5227)}, {1, anyDiagram}, {2, text(5232)}}, d.sAutoStorageDM.iSelected);

    // The identification entry names the file where the diagram entry names the diagram.
    CString diagramWord = text(5139);
    CString fileWord = text(5014);
    // The words are looked up as separate entries but stand inside a sentence, so they are lowered
    // to match it. With language offset 0 they keep their capitals, as German nouns do.
    if (language != 0)
    {
        diagramWord.MakeLower();
        fileWord.MakeLower();
    }
    CString anyFile = anyDiagram;
    anyFile.Replace(std::string_view(diagramWord), std::string_view(fileWord));
    // German needs the feminine "Jede" with its word for file. A text without "Jedes" is not
    // changed.
    anyFile.Replace(std::string_view("Jedes"), std::string_view("Jede"));
    fill(m_cmbIdentStorage, {{0, text(5227)}, {1, anyFile}}, d.IdentStorageMode);

    // "max" spreads the diagram over a second monitor; with one it is not offered.
    std::vector<Row> sizes = {{0, text(5281)}, {1, text(5282)}, {2, text(5283)}, {3, text(5285)}};
    if (m_pMainFrame->DocuNumberOfMonitors() <= 1)
    {
        // The first row is the one with code 0.
        sizes.erase(sizes.begin());
        // A stored 0 would no longer match a row. The setting itself is changed, so it stays at 1
        // when a second monitor is connected later.
        if (d.DiagramSize == 0)
            d.DiagramSize = 1;
    }
    fill(m_cmbDiagramSize, sizes, d.DiagramSize);
    return ok;
}

void CDlgDocumentation::SetDetailBoxes()
{
    for (int i = 0; i < 10; ++i)
    {
        // Only the value 1 counts as checked; any other byte shows an empty box.
        const int check = (*m_psDocumentation).*kDetailBoxes[i].field == 1 ? BST_CHECKED : BST_UNCHECKED;
        if (m_chkDetail[i].GetCheck() != check)
            m_chkDetail[i].SetCheck(check);
    }
}

// ---- handlers ----

void CDlgDocumentation::OnSelChangeLineEnd()
{
    DWORD code = 0;
    // With no selection the setting keeps its value. The other list handlers follow the same
    // pattern.
    if (SelectedCode(m_cmbLineEnd, code) && code != m_psDocumentation->LineEndIndex)
        m_psDocumentation->LineEndIndex = code;
}

void CDlgDocumentation::OnSelChangeColumnSeparator()
{
    DWORD code = 0;
    if (SelectedCode(m_cmbColumnSeparator, code) && code != m_psDocumentation->ColumnSeparatorIndex)
        m_psDocumentation->ColumnSeparatorIndex = code;
}

void CDlgDocumentation::OnSelChangeDecimalSeparator()
{
    DWORD code = 0;
    if (SelectedCode(m_cmbDecimalSeparator, code) && code != m_psDocumentation->DecimalSeparatorIndex)
        m_psDocumentation->DecimalSeparatorIndex = code;
}

void CDlgDocumentation::OnSelChangeDiagramSize()
{
    DWORD code = 0;
    if (SelectedCode(m_cmbDiagramSize, code) && code != m_psDocumentation->DiagramSize)
        m_psDocumentation->DiagramSize = code;
}

void CDlgDocumentation::OnSelChangeIdentStorage()
{
    DWORD code = 0;
    if (SelectedCode(m_cmbIdentStorage, code) && code != m_psDocumentation->IdentStorageMode)
        m_psDocumentation->IdentStorageMode = code;
}

void CDlgDocumentation::OnSelChangeMWStorage()
{
    DWORD code = 0;
    // Picking the entry that is already set does nothing, so the steps below follow only a real
    // change.
    if (SelectedCode(m_cmbMWStorage, code) && code != m_psDocumentation->sAutoStorageMW.iSelected)
    {
        SetMWStorageMode(code);
        // Has to come after the new mode is stored, because the kinds in use are worked out from
        // it.
        UpdateActiveValueStorages();
    }
}

void CDlgDocumentation::OnSelChangeIONIOStorage()
{
    DWORD code = 0;
    if (SelectedCode(m_cmbIONIOStorage, code) && code != m_psDocumentation->sAutoStorageIONIO.iSelected)
    {
        SetIONIOStorageMode(code);
        UpdateActiveValueStorages();
    }
}

void CDlgDocumentation::OnSelChangeDMStorage()
{
    DWORD code = 0;
    if (SelectedCode(m_cmbDMStorage, code) && code != m_psDocumentation->sAutoStorageDM.iSelected)
    {
        // Diagrams are no value storage: there is no hint and ActiveValueStorages is not
        // recomputed, but the measurement page's texts still become outdated.
        m_psDocumentation->sAutoStorageDM.iSelected = code;
        if (m_pMainFrame)
            m_pMainFrame->MarkMeasurePageTextsOutdated();
    }
}

void CDlgDocumentation::SetStorageMode(int kind, DWORD mode)
{
    // kind 1 is the IO/NIO storage, any other value the measured values. It is a reference, so the
    // mode goes straight into the settings.
    AutoStorageSetting& storage =
        kind == 1 ? m_psDocumentation->sAutoStorageIONIO : m_psDocumentation->sAutoStorageMW;
    storage.iSelected = mode;
    if (m_pMainFrame)
        m_pMainFrame->MarkMeasurePageTextsOutdated();
    // Mode 0 shows no hint. The mode is stored before the modal dialog opens, so it already holds
    // while the hint is up.
    if (mode != 0 && storage.bShowHint == 1)
    {
        // The dialog works on the page's own settings record, not on a copy.
        CDlgSaveMwMessage hint(m_pMainFrame, *m_psDocumentation, this);
        hint.m_iKindOfHint = kind;
        hint.DoModal();
    }
}

CString CDlgDocumentation::FilteredPrefix(CEdit& edit, int guard)
{
    // The prefix characters are all in the files' code page: no further check.
    return FilterWholeEditText(&edit, &m_bGuard[guard], IsFileNamePrefixCharacter);
}

// Decides whether an edited text may be stored. A refused text is replaced in the control by the
// one before, and the user is told why.
bool CDlgDocumentation::TakesFileText(CEdit& edit, const CString& text, const CString& before)
{
    // The text before is taken as it is: a text kept from an earlier build must not refuse itself.
    if (text == before || FitsCp1252(text))
        return true;
    int start = 0, end = 0;
    edit.GetSel(start, end);
    // The caret goes back by as much as the text has grown: from length 10 to 13 with the caret at
    // 5, it returns to 2. The clamp keeps it inside the old text when a selection was replaced.
    const int caret = std::clamp(end - (text.GetLength() - before.GetLength()), 0, before.GetLength());
    // Raises the change handler again. The nested call finds the text equal to the stored one and
    // accepts it, so there is no loop and no second message.
    edit.SetWindowText(before);
    edit.SetSel(caret, caret);
    // Only the message needs the host; the text is put back without one as well.
    if (m_pMainFrame)
        m_pMainFrame->DocuPrompt().MessageBox(
            LangText(TEXT_OUTSIDE_FILE_CHARACTERS, m_pMainFrame->DocuLanguageOffset()), RawText(57344),
            MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CDlgDocumentation::TakeFileText(CEdit& edit, CString& stored)
{
    const CString text = edit.GetWindowText();
    // stored is passed as the text before, so it must not be assigned until the check has accepted
    // the new one.
    if (TakesFileText(edit, text, stored))
        stored = text;
}

CString CDlgDocumentation::FilteredDirectory(CEdit* edit, int guard)
{
    // The filter gets the guard's address, and the change handlers return while that guard is set.
    return FilterWholeEditText(edit, &m_bGuard[guard], IsDirectoryCharacter);
}

void CDlgDocumentation::OnChangeMWPrefix()
{
    // A change that arrives under the guard is not the user's typing and is ignored. The other
    // prefixes work alike, each with its own guard.
    if (!m_bGuard[GUARD_MW_PREFIX])
        MWPrefix = FilteredPrefix(m_edtMWPrefix, GUARD_MW_PREFIX);
}

void CDlgDocumentation::OnChangeIONIOPrefix()
{
    if (!m_bGuard[GUARD_IONIO_PREFIX])
        IONIOPrefix = FilteredPrefix(m_edtIONIOPrefix, GUARD_IONIO_PREFIX);
}

void CDlgDocumentation::OnChangeDMPrefix()
{
    if (!m_bGuard[GUARD_DM_PREFIX])
        DMPrefix = FilteredPrefix(m_edtDMPrefix, GUARD_DM_PREFIX);
}

void CDlgDocumentation::OnChangeIDENTPrefix()
{
    if (!m_bGuard[GUARD_IDENT_PREFIX])
        IDENTPrefix = FilteredPrefix(m_edtIDENTPrefix, GUARD_IDENT_PREFIX);
}

void CDlgDocumentation::OnChangeMWTargetDirectory(CEdit* edit)
{
    if (m_bGuard[GUARD_MW_DIR] || !edit)
        return;
    MWTargetDirectory = FilteredDirectory(edit, GUARD_MW_DIR);
    // The kinds in use are worked out from the settings as a whole, so a new folder needs this as
    // a new mode does.
    UpdateActiveValueStorages();
}

void CDlgDocumentation::OnChangeIONIOTargetDirectory(CEdit* edit)
{
    if (m_bGuard[GUARD_IONIO_DIR] || !edit)
        return;
    IONIOTargetDirectory = FilteredDirectory(edit, GUARD_IONIO_DIR);
    UpdateActiveValueStorages();
}

void CDlgDocumentation::OnChangeDMTargetDirectory(CEdit* edit)
{
    // Diagram and identification folders are stored without recomputing the value storages.
    if (!m_bGuard[GUARD_DM_DIR] && edit)
        DMTargetDirectory = FilteredDirectory(edit, GUARD_DM_DIR);
}

void CDlgDocumentation::OnChangeIDENTTargetDirectory(CEdit* edit)
{
    if (!m_bGuard[GUARD_IDENT_DIR] && edit)
        IDENTTargetDirectory = FilteredDirectory(edit, GUARD_IDENT_DIR);
}

void CDlgDocumentation::OnChangeHeadline()
{
    TakeFileText(m_edtHeadline, Headline);
}

void CDlgDocumentation::OnChangeAddress()
{
    TakeFileText(m_edtAddress, Address);
}

void CDlgDocumentation::OnChangeComment()
{
    TakeFileText(m_edtComment, Comment);
}

void CDlgDocumentation::OnClickedShowDetail()
{
    // One click reads all ten boxes back. While the uncertainty is unavailable its box is empty
    // and gives 0; the choice saved by SetUncertaintyAvailable is not touched.
    for (int i = 0; i < 10; ++i)
        (*m_psDocumentation).*kDetailBoxes[i].field = m_chkDetail[i].GetCheck() == BST_CHECKED ? 1 : 0;
}

void CDlgDocumentation::OnBnClickedButtonParameterSets()
{
    if (m_pMainFrame)
        m_pMainFrame->RunParameterSets();
}

// ---- state the others ask for ----

void CDlgDocumentation::UpdateActiveValueStorages()
{
    ActiveValueStorages = StorageKindsInUse(*this);
}

bool CDlgDocumentation::CheckStorageSettingsComplete()
{
    const DocumentationStruct& d = *m_psDocumentation;
    // The references avoid copying the strings; the table lives only as long as this call.
    const struct
    {
        DWORD mode;
        const CString& directory;
        const CString& prefix;
    } storages[3] = {{d.sAutoStorageMW.iSelected, MWTargetDirectory, MWPrefix},
                     {d.sAutoStorageIONIO.iSelected, IONIOTargetDirectory, IONIOPrefix},
                     {d.sAutoStorageDM.iSelected, DMTargetDirectory, DMPrefix}};
    // A storage that is switched off may lack folder or prefix. The first incomplete one ends the
    // check, so there is at most one message.
    for (const auto& s : storages)
        if (s.mode != 0 && (s.directory.IsEmpty() || s.prefix.IsEmpty()))
        {
            // Without a host the result is still false, only no message appears.
            if (m_pMainFrame)
                m_pMainFrame->DocuPrompt().MessageBox(LangText(5490, m_pMainFrame->DocuLanguageOffset()),
                                                      RawText(57344), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    return true;
}

void CDlgDocumentation::SetUncertaintyAvailable(bool connected, bool valid)
{
    DocumentationStruct& d = *m_psDocumentation;
    // The settings are switched even when the page has no window; only the box needs one.
    CWnd* box = IsCreated() ? GetDlgItem(ID_UNCERTAINTY_BOX) : nullptr;
    if (connected && valid)
    {
        // Restores the user's choice only if it was put aside before; a repeated call with a valid
        // sensor leaves later clicks alone.
        if (m_bUncertaintySaved)
        {
            d.ShowUncertainity = d.SavedShowUncertainity;
            m_bUncertaintySaved = false;
        }
        if (box)
            box->EnableWindow(TRUE);
    }
    else
    {
        if (box)
            box->EnableWindow(FALSE);
        // Saved once per loss. With the box set, the first call saves 1 and clears the setting; a
        // second call without this check would save that 0, and the choice would be gone when the
        // sensor returns.
        if (!m_bUncertaintySaved)
        {
            d.SavedShowUncertainity = d.ShowUncertainity;
            m_bUncertaintySaved = true;
        }
        d.ShowUncertainity = 0;
    }
    // The setting may have changed in either branch, so the boxes are brought in line with it.
    if (IsCreated())
        SetDetailBoxes();
}

void CDlgDocumentation::SetRelabelPending()
{
    // Only sets the flag: the texts change at the next show after start-up, not on a page that is
    // already visible.
    m_bRelabelPending = 1;
}
