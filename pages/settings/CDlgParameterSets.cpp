/*
 * Keeps the settings of the adjustment, measurement and storage pages as named sets in the
 * settings store. Saving gathers the pages' controls into one fixed-size record of text fields in
 * BuildRecord, and SaveInRegistry writes it under the slot's list entry as value name. Using a set
 * goes the other way: ApplyRecord puts the fields back into the controls and calls the pages' own
 * handlers, so that a set takes effect as if it had been entered by hand. The rate, the start time
 * or delay and the trigger directions follow in a chain of timers, whose due steps are kept as
 * bits in m_uPendingSteps and are run early when another set is used or the dialog closes. Both
 * directions share the F_ offsets and WidthOf, so a field moved for one moves for the other, and
 * sets already stored would then be misread.
 */
#include "CDlgParameterSets.h"

#include "CDlgDocumentation.h"
#include "CDlgMeasureAdjust.h"
#include "ISettingsPages.h"
#include "ParameterSetsShared.h"

#include "platform/CClock.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"
#include "storage/ParameterSetControlText.h"
#include "storage/ParameterSetTemplate.h"
#include "storage/ParameterSetTexts.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
namespace H = ParameterSetHeaderStrings;
using namespace ParameterSets;

// Starts with the slash, so that folder plus tail is the whole path. BuildRecord gets the folder
// back by cutting sizeof - 1 characters off the end, the array's terminating zero not being part
// of the path.
constexpr char kFileTail[] = "/ParameterSets.txt";

// Paths: anything but control characters, as the storage page's folders.
bool IsExportDirectoryCharacter(char32_t c)
{
    // Three ranges are refused: below 0x20, the single 0x7F, and 0x80 to 0x9F. So 0x9F is dropped
    // while 0xA0 and the letters above it pass.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

// ApplyRecord compares a stored field with PARAMSET_WORD_YES alone, so an empty field reads as no.
CString YesNo(bool on)
{
    return on ? PARAMSET_WORD_YES : PARAMSET_WORD_NO;
}

bool IsChecked(const CButton& box)
{
    return box.GetCheck() == BST_CHECKED;
}

// Null when there is no page, no such control, or one that is not a CButton; callers must test the
// result.
CButton* BoxOf(CWnd* page, UINT id)
{
    return page ? dynamic_cast<CButton*>(page->GetDlgItem(id)) : nullptr;
}

// Gives the number attached to the selected item, not its position, since the lists leave out
// entries depending on the measurement kind. With no selection the result is -1, which BuildRecord
// reports as an unknown event.
int SelectedSetData(const CComboBox& list)
{
    const int sel = list.GetCurSel();
    return sel < 0 ? -1 : static_cast<int>(list.GetItemData(sel));
}

// Record offsets of the fields.
enum : int
{
    // Byte offsets into the stored record. Several runs are addressed by arithmetic and must stay
    // contiguous: the low and high limits lie 32 and 64 behind their measurand, and the three
    // yes/no boxes from F_AUTOREPEAT and the six from F_SHOW_HEADLINE lie 32 apart.
    F_KIND = 0,
    F_RATE = 32,
    F_DECIMALS = 64,
    F_UNITS = 96,
    F_AVERAGES = 128,
    F_SIGNS = 160,
    F_START_SOURCE = 192,
    F_START_DIRECTION = 224,
    F_START_VALUE = 256,
    F_START_TIME = 288,
    F_STOP_SOURCE = 320,
    F_STOP_DIRECTION = 352,
    F_STOP_VALUE = 384,
    F_STOP_TIME_OR_COUNT = 416,
    F_MEASURAND_1 = 448,
    F_COND_1_LOW = 480,
    F_COND_1_HIGH = 512,
    F_MEASURAND_2 = 544,
    F_COND_2_LOW = 576,
    F_COND_2_HIGH = 608,
    F_AUTOREPEAT = 640,
    F_START_ZERO = 672,
    F_STOP_ZERO = 704,
    F_MW_KIND = 736,
    F_MW_PREFIX = 768,
    F_IONIO_KIND = 800,
    F_IONIO_PREFIX = 832,
    F_DM_KIND = 864,
    F_DM_PREFIX = 896,
    F_SHOW_HEADLINE = 928, // then ShowAddress .. ShowPhysUnit every 32 bytes
    F_DIR_MW = 1120,
    F_DIR_IONIO = 1376,
    F_DIR_DM = 1632,
    F_HEADLINE = 1888,
    F_ADDRESS = 2144,
    F_COMMENT = 2400,
    F_ON_START = 2656,
    F_ON_STOP = 2912
};

// The folders, free texts and program paths from F_DIR_MW on are wide, what lies before them is
// narrow: the last detail box at 1088 has 32 bytes, the folder at 1120 has 256. A new narrow field
// behind F_DIR_MW would break this rule.
int WidthOf(int offset)
{
    return offset >= F_DIR_MW ? 256 : 32;
}

// The fields a user's text can overflow, named as the pages name them: the group's caption (0 for
// none) and the field's own label.
struct FieldLabel
{
    int offset;
    UINT group;
    UINT label;
};
// Text ids looked up by field offset. A field that is missing here is named by its key from
// ParameterSetKeyAt instead.
constexpr FieldLabel kFieldLabels[] = {
    {F_MW_PREFIX, 5211, 5209}, {F_IONIO_PREFIX, 5341, 5209}, {F_DM_PREFIX, 5212, 5209},
    {F_DIR_MW, 5211, 5208},    {F_DIR_IONIO, 5341, 5208},    {F_DIR_DM, 5212, 5208},
    {F_HEADLINE, 0, 5214},     {F_ADDRESS, 0, 5215},         {F_COMMENT, 0, 5216},
    {F_ON_START, 5153, 5361},  {F_ON_STOP, 5154, 5362}};

// Names a field for the too-long message, as group, dash and label, or as the label alone when the
// group is 0. The escaped bytes are the UTF-8 form of an en dash.
CString FieldName(int offset, int languageOffset)
{
    auto text = [&](UINT id)
    {
        CString t = LangText(id, languageOffset);
        // Captions may end in a colon; trailing blanks and colons go, so that the name can stand
        // inside a sentence or before the dash.
        t.TrimRight(" :");
        return t;
    };
    for (const FieldLabel& f : kFieldLabels)
        if (f.offset == offset)
            return f.group ? text(f.group) + " \xE2\x80\x93 " + text(f.label) : text(f.label);
    // The other fields hold the lists' own words, which always fit.
    return ParameterSetKeyAt(offset);
}
} // namespace

// The file object works on the same store as the dialog, and its m_abyRecord is the buffer that
// BuildRecord fills and SaveInRegistry writes.
CDlgParameterSets::CDlgParameterSets(IParameterSetsHost& host, CWnd* parent)
    : CDialog(IDD, parent), m_host(host), m_file(host.ParamStore(), host.ParamPrompt(), host.ParamSleeper())
{
}

CDlgParameterSets::~CDlgParameterSets()
{
    // The page's back pointer is cleared only while it still names this dialog, so that a dialog
    // registered later is not cut off by the end of an older one.
    if (CDlgMeasureAdjust* page = m_host.ParamMeasureAdjustPage(); page && page->m_pDlgParameterSets == this)
        page->m_pDlgParameterSets = nullptr;
}

void CDlgParameterSets::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1368, m_cbSets);
    DDX_Control(pDX, 1364, m_btnUse);
    DDX_Control(pDX, 1365, m_btnSave);
    DDX_Control(pDX, 1369, m_edName);
    DDX_Control(pDX, 1371, m_btnSaveOk);
    DDX_Control(pDX, 1373, m_btnSaveCancel);
    DDX_Control(pDX, 1377, m_btnDelete);
    DDX_Control(pDX, 1366, m_stcDesignation);
    DDX_Control(pDX, 1370, m_stcSaveAs);
    DDX_Control(pDX, 1372, m_grpSaveAs);
    DDX_Control(pDX, 1382, m_stcFolder);
    DDX_Control(pDX, 1379, m_chkNoQueries);
    DDX_Control(pDX, 1374, m_btnImport);
    DDX_Control(pDX, 1375, m_btnExport);
    DDX_Control(pDX, 1, m_btnClose);
    DDX_Control(pDX, 1378, m_brwDirectory);
}

const CMessageMap* CDlgParameterSets::GetMessageMap() const
{
    using M = MapOf<CDlgParameterSets>;
    using P = CDlgParameterSets;
    // Built once on the first call and shared by later dialogs. Messages without an entry go on to
    // the base map. The folder control 1378 has no entry, as its changes arrive through
    // OnChangeExpFileDirectory.
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(1365, BN_CLICKED, &P::OnBnClickedButtonSave),
                                  M::Command(1371, BN_CLICKED, &P::OnBnClickedButtonSaveOk),
                                  M::Command(1373, BN_CLICKED, &P::OnBnClickedButtonSaveCancel),
                                  M::Command(1364, BN_CLICKED, &P::OnBnClickedButtonUse),
                                  M::Command(1375, BN_CLICKED, &P::OnBnClickedButtonExport),
                                  M::Command(1374, BN_CLICKED, &P::OnBnClickedButtonImport),
                                  M::Command(1377, BN_CLICKED, &P::OnBnClickedButtonDelete),
                                  M::Command(1379, BN_CLICKED, &P::OnBnClickedCheckNoQueries),
                                  M::Command(1368, CBN_SELCHANGE, &P::OnCbnSelchangeComboSets),
                                  M::Command(1369, EN_CHANGE, &P::OnEnChangeEditName)}};
    return &map;
}

BOOL CDlgParameterSets::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitDialogOnce();
    return TRUE;
}

// The first block runs once per dialog object, guarded by m_bFirstInit; the state of the
// no-queries box is taken from the globals on every call. The order inside matters: the folder
// must be known before the path and the folder control are set, and the language offset before the
// texts.
void CDlgParameterSets::InitDialogOnce()
{
    if (m_bFirstInit)
    {
        if (CDlgMeasureAdjust* page = m_host.ParamMeasureAdjustPage())
            page->m_pDlgParameterSets = this;
        // The folder is a global and outlives the dialog, so the store is asked only as long as no
        // folder is known. "n.a." is the default of the read and counts, like an empty text, as
        // nothing stored.
        if (g_strParamSetsExpFileDirectory.IsEmpty())
        {
            const CString stored =
                m_host.ParamStore().GetString("DespiteReset", "ParameSetsExpFileDirectory", "n.a.");
            if (stored.IsEmpty() || stored == "n.a.")
                SetDefaultExportDirectory();
            else
                g_strParamSetsExpFileDirectory = stored;
        }
        // With the folder "/docs/sets" the path becomes "/docs/sets/ParameterSets.txt". It has to
        // be rebuilt whenever the folder changes.
        m_strFilePath = g_strParamSetsExpFileDirectory + kFileTail;
        m_brwDirectory.SetIdCode(BROWSE_CODE_PARAMSETS_EXPORT_DIR);
        m_iLanguageOffset = m_host.ParamLanguageOffset();
        SetControlTexts();
        // While this flag is set OnChangeExpFileDirectory returns at once, so the text put in by
        // the program is not filtered and taken over as if it had been typed.
        m_bBusyDirectory = true;
        m_brwDirectory.SetPathName(g_strParamSetsExpFileDirectory.GetString());
        m_bBusyDirectory = false;
        FillSetList();
        m_bFirstInit = 0;
    }
    m_chkNoQueries.SetCheck(g_bParamSetNoQueries ? BST_CHECKED : BST_UNCHECKED);
    // Questions can be switched off only after one has been answered. The answer is kept in a
    // global, so a dialog opened later has the box enabled from the start.
    m_chkNoQueries.EnableWindow(g_bParamSetQueryAnswered ? TRUE : FALSE);
}

void CDlgParameterSets::SetDefaultExportDirectory()
{
    g_strParamSetsExpFileDirectory = m_host.ParamDocumentsFolder() + "/TORMEDA";
}

// Depends on m_iLanguageOffset being set; texts are loaded here once and do not follow a later
// change of language.
void CDlgParameterSets::SetControlTexts()
{
    const int l = m_iLanguageOffset;
    SetWindowText(LangText(5506, l));
    m_stcDesignation.SetWindowText(LangText(5513, l));
    m_btnUse.SetWindowText(LangText(5507, l));
    m_btnSave.SetWindowText(LangText(5508, l));
    m_btnDelete.SetWindowText(LangText(5512, l));
    m_stcSaveAs.SetWindowText(LangText(5514, l));
    m_btnSaveOk.SetWindowText(LangText(5307, l));
    m_btnSaveCancel.SetWindowText(LangText(5237, l));
    m_chkNoQueries.SetWindowText(LangText(5516, l));
    m_stcFolder.SetWindowText(LangText(5524, l) + ":");
    m_btnImport.SetWindowText(LangText(5509, l));
    m_btnExport.SetWindowText(LangText(5510, l));
    m_btnClose.SetWindowText(LangText(5018, l));
    // Two glyph bits are cleared and the wanted ones added, while the remaining style bits of the
    // control stay as they were.
    m_brwDirectory.SetBrowseStyle(
        (m_brwDirectory.GetBrowseStyle() & ~(BROWSE_STYLE_GLYPH_A | BROWSE_STYLE_GLYPH_B)) |
        BROWSE_STYLE_GLYPH | BROWSE_STYLE_FLAT | BROWSE_STYLE_GLYPH_C | BROWSE_STYLE_EDITABLE |
        BROWSE_STYLE_FOLDER);
    m_brwDirectory.SetFolderFlags(m_brwDirectory.GetFolderFlags() | 0x140);
    m_brwDirectory.SetTooltipText(CString());
    m_brwDirectory.SetFolderDialogTitle(CString());
    m_brwDirectory.SetFileDialogTitle(LangText(5249, l));
    m_brwDirectory.SetPromptService(&m_host.ParamPrompt());
}

void CDlgParameterSets::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show)
        return;
    // These three depend on a selected slot and stay disabled on each showing until a selection
    // change, or the end of a save, judges them anew through OnCbnSelchangeComboSets.
    m_btnUse.EnableWindow(FALSE);
    m_btnSave.EnableWindow(FALSE);
    m_btnDelete.EnableWindow(FALSE);
    m_cbSets.SetFocus();
}

// ---- listing ----

std::vector<CString> CDlgParameterSets::LoadSetList()
{
    // Values beyond SLOT_COUNT stay in the store but are not listed, since the list has a fixed
    // number of slots.
    std::vector<CString> names = m_host.ParamStore().EnumValues(H::SECTION);
    if (names.size() > static_cast<size_t>(SLOT_COUNT))
        names.resize(SLOT_COUNT);
    return names;
}

// The text of a filled slot is also its value name in the store: Use reads and Delete removes by
// exactly this text, so entries must not be prettified for display.
void CDlgParameterSets::FillSetList()
{
    m_astrNames = BuildSlotEntries(LoadSetList(), &m_host.ParamPrompt());
    m_cbSets.ResetContent();
    for (const CString& entry : m_astrNames)
        m_cbSets.AddString(entry.GetString());
}

// Takes the names back from the list, which is the leading copy after a save or delete. Export and
// import work on m_astrNames and therefore call this first.
void CDlgParameterSets::CollectSetNames()
{
    m_astrNames.clear();
    for (int i = 0; i < m_cbSets.GetCount(); ++i)
        m_astrNames.push_back(m_cbSets.GetLBText(i));
}

void CDlgParameterSets::OnCbnSelchangeComboSets()
{
    const int sel = m_cbSets.GetCurSel();
    // Saving is possible into an empty slot as well, while using and deleting need a slot that
    // holds a set.
    m_btnSave.EnableWindow(sel >= 0 ? TRUE : FALSE);
    const bool holdsSet = sel >= 0 && !IsEmptySlotEntry(m_cbSets.GetLBText(sel));
    // A set is applied only while no measurement runs, no trigger waits and no end is pending.
    m_btnUse.EnableWindow(holdsSet && !m_host.ParamMeasurementBusy() ? TRUE : FALSE);
    m_btnDelete.EnableWindow(holdsSet ? TRUE : FALSE);
}

// ---- saving ----

int CDlgParameterSets::Ask(const CString& text, UINT type)
{
    return m_host.ParamPrompt().MessageBox(text, RawText(57344), type);
}

// Switches the dialog into name entry. The list and the other actions are disabled meanwhile
// because OnBnClickedButtonSaveOk reads the selection again and must find the slot the user chose;
// HideSaveAsControls leads back.
void CDlgParameterSets::OnBnClickedButtonSave()
{
    for (CWnd* w : {static_cast<CWnd*>(&m_stcDesignation), static_cast<CWnd*>(&m_stcSaveAs),
                    static_cast<CWnd*>(&m_grpSaveAs), static_cast<CWnd*>(&m_edName),
                    static_cast<CWnd*>(&m_btnSaveOk), static_cast<CWnd*>(&m_btnSaveCancel)})
        w->ShowWindow(SW_SHOW);
    for (CWnd* w : {static_cast<CWnd*>(&m_cbSets), static_cast<CWnd*>(&m_btnUse),
                    static_cast<CWnd*>(&m_btnSave), static_cast<CWnd*>(&m_btnDelete),
                    static_cast<CWnd*>(&m_btnExport), static_cast<CWnd*>(&m_btnImport)})
        w->EnableWindow(FALSE);
    const int sel = m_cbSets.GetCurSel();
    // The slot's present name is proposed and becomes the last accepted text, to which
    // OnEnChangeEditName returns when it refuses an input.
    m_strLastName = sel >= 0 ? NameOfEntry(m_cbSets.GetLBText(sel)) : CString();
    // Setting the text raises the edit's change notification; the flag keeps the name filter out
    // of it.
    m_bBusyName = true;
    m_edName.SetWindowText(m_strLastName);
    m_bBusyName = false;
    m_btnSaveOk.EnableWindow(m_strLastName.IsEmpty() ? FALSE : TRUE);
    m_edName.SetFocus();
}

// Filters after the event: the edit already holds the new text, and a refused input is undone by
// putting back m_strLastName. Only the character left of the caret is checked, so pasted text is
// not judged as a whole here.
void CDlgParameterSets::OnEnChangeEditName()
{
    if (m_bBusyName)
        return;
    int start = 0, caret = 0;
    m_edName.GetSel(start, caret);
    const CString text = m_edName.GetWindowText();
    // Puts back the accepted text with the caret at the given place. Without the flag,
    // SetWindowText would enter this handler again.
    auto restore = [&](int at)
    {
        m_bBusyName = true;
        m_edName.SetWindowText(m_strLastName);
        m_edName.SetSel(at, at);
        m_bBusyName = false;
    };
    // An overlong text is undone first. Otherwise the character is checked only if the text did
    // not get shorter, since after a deletion an old character stands before the caret. Example:
    // "AB" with a forbidden "?" typed after the A gives "A?B" with the caret at 2; text[1] is
    // refused, and "AB" returns with the caret at 1.
    if (text.GetLength() > NAME_LENGTH_MAX)
        restore(NAME_LENGTH_MAX);
    else if (text.GetLength() >= m_strLastName.GetLength() && caret > 0 && caret <= text.GetLength() &&
             !IsNameCharacter(text[caret - 1]))
        restore(caret - 1 < m_strLastName.GetLength() ? caret - 1 : m_strLastName.GetLength());
    // Read back from the control, because either branch above may have replaced what was typed.
    m_strLastName = m_edName.GetWindowText();
    m_btnSaveOk.EnableWindow(m_strLastName.IsEmpty() ? FALSE : TRUE);
}

// Stores the set under the slot number and the new name, then exchanges the list entry in place.
// Refusing the name or answering the question with Cancel leaves the name entry open; once the
// save was tried it is closed, even if the store refused it.
void CDlgParameterSets::OnBnClickedButtonSaveOk()
{
    CString name = m_edName.GetWindowText();
    name.Trim();
    const int sel = m_cbSets.GetCurSel();
    if (sel < 0 || name.IsEmpty())
        return;
    // The key filter judged only what was typed; a pasted name is judged whole here.
    if (!IsWholeSetName(name))
    {
        m_host.ParamPrompt().MessageBox(LangText(5389, m_iLanguageOffset) + " '" + name + "'", RawText(57344),
                                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const CString oldEntry = m_cbSets.GetLBText(sel);
    // An entry begins with its two-digit slot number. From "07. Old" come n = 7 and, with the name
    // "New", the value name "07. New", so the set keeps its slot.
    const int n = std::atoi(oldEntry.Left(2).GetString());
    const CString newName = oldEntry.Left(2) + ". " + name;

    // The second button is the default, so a stray Enter cancels and does not overwrite a set.
    if (!IsChecked(m_chkNoQueries) && Ask(SaveQuestionText(n, oldEntry, newName, m_iLanguageOffset),
                                          MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDOK)
        return;
    g_bParamSetQueryAnswered = 1;
    m_chkNoQueries.EnableWindow(TRUE);

    // The new set is written first; the old one goes only once the new one is stored, and not
    // at all when both names are one value name to the store (which compares without case).
    if (SaveInRegistry(newName))
    {
        // An empty slot's entry is only a text of the list and has no value behind it that could
        // be deleted.
        if (!IsEmptySlotEntry(oldEntry) && oldEntry.CompareNoCase(newName.GetString()) != 0)
            m_file.DeleteRegistryValue(oldEntry);
        // There is no call to change an item's text: it is removed and inserted at the same
        // position, which keeps the slot order. Removal drops the selection, so it is set again
        // for the buttons.
        m_cbSets.DeleteString(static_cast<UINT>(sel));
        m_cbSets.InsertString(sel, newName.GetString());
        m_cbSets.SetCurSel(sel);
        CollectSetNames();
    }
    HideSaveAsControls();
}

// Builds the record and writes it; on failure it puts back what the store held and returns false,
// upon which the caller leaves the list and the old set alone. The user has been told by then, by
// BuildRecord or by the message here.
bool CDlgParameterSets::SaveInRegistry(const CString& valueName)
{
    // There is no return between begin and end, so the busy cursor is ended on each path.
    m_host.ParamBeginBusyCursor();
    bool ok = BuildRecord();
    if (ok)
    {
        CSettingsStore& store = m_host.ParamStore();
        std::vector<uint8_t> before;
        // The old bytes must be fetched before the write, as they are the only copy to go back to.
        const bool hadValue = store.GetBinary(H::SECTION, valueName, before);
        // The store's names compare without case: a set saved anew in other letters is the same
        // value, and goes back under the name it had.
        CString storedName = valueName;
        for (const CString& name : store.EnumValues(H::SECTION))
            if (name.CompareNoCase(valueName.GetString()) == 0)
                storedName = name;
        if (!store.WriteBinary(H::SECTION, valueName, m_file.m_abyRecord, PARAMSET_RECORD_SIZE))
        {
            ok = false;
            Ask(CString::Formatted(LangText(5653, m_iLanguageOffset).GetString(), valueName.GetString()),
                MB_OK);
            // Back to what was stored: the old record under its name, or no value at all.
            if (hadValue)
                store.WriteBinary(H::SECTION, storedName, before.data(), before.size());
            else
                store.DeleteValue(H::SECTION, valueName);
        }
    }
    m_host.ParamEndBusyCursor();
    return ok;
}

// Fills the record from the pages' controls and returns false if a text did not fit. Words are
// stored in English whatever the program's language, so that a set can be used after a language
// change. A page that does not exist leaves its fields empty.
bool CDlgParameterSets::BuildRecord()
{
    BYTE* rec = m_file.m_abyRecord;
    // The record buffer is reused from save to save; without clearing, a field that is not put
    // this time would keep the text of an earlier set.
    std::memset(rec, 0, PARAMSET_RECORD_SIZE);
    // Offset of the first field that did not fit, -1 for none. Filling goes on after it, and the
    // message at the end names this first one only.
    int tooLongAt = -1;
    CString tooLong;
    // A field takes its text whole or the set is not saved: nothing is cut without a word.
    auto put = [&](int offset, const CString& text)
    {
        if (!PutField(rec, offset, WidthOf(offset), text, false) && tooLongAt < 0)
        {
            tooLongAt = offset;
            tooLong = text;
        }
    };

    CDlgMeasureAdjust* a = m_host.ParamMeasureAdjustPage();
    if (a)
    {
        const bool speed = IsChecked(a->m_chkSpeed);
        // The endless word is appended to the angle word within the same field. ApplyRecord finds
        // it by searching, so it needs no field of its own.
        CString kind = speed ? PARAMSET_WORD_SPEED : PARAMSET_WORD_ANGLE;
        if (!speed && IsChecked(a->m_chkEndless))
            kind += PARAMSET_WORD_ENDLESS;
        put(F_KIND, kind);
        CString rate = GetControlText(&a->m_cbRate);
        // 5000/s is no item of the list, which then shows none: the set names it all the same.
        if (rate.IsEmpty() && a->m_psMeasureAdjust->iMeasureRate == 0)
            rate = LoadStringEnglish(static_cast<UINT>(RateIndexToTextId(0)));
        // The store holds the English spelling: a list text "100/sek" is saved as "100/sec".
        rate.Replace("sek", "sec");
        put(F_RATE, rate);

        // Speed sets have three rows of lists, angle sets two. ApplyRecord uses the same numbers
        // and skips a field with another count.
        const int rows = speed ? 3 : 2;
        // Puts the rows' texts into one field, such as "2 : 0 : 1" for three rows; SplitColonList
        // takes it apart again.
        auto joined = [&](CKombiBox* lists)
        {
            CString text;
            for (int row = 0; row < rows; ++row)
                text += (row ? " : " : "") + GetControlText(&lists[row]);
            return text;
        };
        put(F_DECIMALS, joined(a->m_cbDecimals));
        CString units = joined(a->m_cbUnit);
        units.Replace("/sek", "/sec");
        put(F_UNITS, units);
        put(F_AVERAGES, joined(a->m_cbAveraging));
        put(F_SIGNS, joined(a->m_cbSign));

        const MeasureAdjustStruct& r = *a->m_psMeasureAdjust;
        // The source number decides which further fields are filled: 1 to 4 store direction, level
        // and delay, 5 stores a date and time, 0 nothing more.
        const int start = SelectedSetData(a->m_cbStartSource);
        put(F_START_SOURCE,
            LoadStringEnglish(static_cast<UINT>(CMeasureAdjustSettings::GetTriggerStartSourceTextId(start))));
        if (start >= 1 && start <= 4)
        {
            put(F_START_DIRECTION,
                LoadStringEnglish(static_cast<UINT>(
                    CMeasureAdjustSettings::GetTriggerDirectionTextId(a->m_cbStartDirection.GetCurSel()))));
            put(F_START_VALUE, GetControlText(&a->m_edStartLevel));
            // Delay and absolute time share one field. The last argument chooses the form, and the
            // stored start source tells ApplyRecord which of the two it is reading.
            put(F_START_TIME, StartTimeText(r.tStartTimeOrDelay, false));
        }
        else if (start == 5)
        {
            put(F_START_TIME, StartTimeText(r.tStartTimeOrDelay, true));
        }
        else if (start != 0)
        {
            // Only a notice: the details stay empty and the save goes on.
            Ask("CDlgParameterSets::SaveInRegistry, unknown kind of event for trigger-start.\n It will be "
                "ignored",
                MB_OK);
        }
        const int stop = SelectedSetData(a->m_cbStopSource);
        put(F_STOP_SOURCE,
            LoadStringEnglish(static_cast<UINT>(CMeasureAdjustSettings::GetTriggerStopSourceTextId(stop))));
        if (stop >= 1 && stop <= 4)
        {
            put(F_STOP_DIRECTION,
                LoadStringEnglish(static_cast<UINT>(
                    CMeasureAdjustSettings::GetTriggerDirectionTextId(a->m_cbStopDirection.GetCurSel()))));
            put(F_STOP_VALUE, GetControlText(&a->m_edStopLevel));
        }
        else if (stop == 5)
        {
            // The duration and, for source 6, the count go into the same field; the stop source
            // tells them apart when the set is used.
            put(F_STOP_TIME_OR_COUNT, GetControlText(&a->m_edStopDuration));
        }
        else if (stop == 6)
        {
            put(F_STOP_TIME_OR_COUNT, GetControlText(&a->m_edStopCount));
        }
        else if (stop != 0)
        {
            Ask("CDlgParameterSets::SaveInRegistry, unknown kind of event for trigger-stop.\n It will be "
                "ignored",
                MB_OK);
        }

        const int measurandField[2] = {F_MEASURAND_1, F_MEASURAND_2};
        for (int c = 0; c < 2; ++c)
        {
            const int pos = a->m_cbLimitMeasurand[c].GetCurSel();
            // A limit that is switched off leaves its three fields empty, and an empty measurand
            // makes ApplyRecord switch it off again.
            if (!IsChecked(a->m_chkLimit[c]) || pos < 0)
                continue;
            // The speed list lacks the entry whose text is 5031, so its positions from 1 on move
            // up by one: position 1 gives 5032 for speed but 5031 for angle, and position 0 gives
            // 5030 for both.
            put(measurandField[c],
                LoadStringEnglish(static_cast<UINT>(5030 + pos + (speed && pos >= 1 ? 1 : 0))));
            put(measurandField[c] + 32, GetControlText(&a->m_edLimit[2 * c]));
            put(measurandField[c] + 64, GetControlText(&a->m_edLimit[2 * c + 1]));
        }
        put(F_ON_START, a->m_strMeasureStartAddProg);
        put(F_ON_STOP, a->m_strMeasureStopAddProg);
    }

    CWnd* m = m_host.ParamMeasureDiagramWindow();
    // In the order of the fields F_AUTOREPEAT, F_START_ZERO and F_STOP_ZERO: box 1156 is stored at
    // 640 + 32 = 672.
    const UINT boxes[3] = {1291, 1156, 1292};
    for (int i = 0; i < 3; ++i)
    {
        // A missing window or box is stored as no.
        const CButton* box = BoxOf(m, boxes[i]);
        put(F_AUTOREPEAT + 32 * i, YesNo(box && IsChecked(*box)));
    }

    if (CDlgDocumentation* d = m_host.ParamDocumentationPage())
    {
        const DocumentationStruct& s = *d->m_psDocumentation;
        // The export folder without the file name, which stands in for the pages' target folders
        // that are empty.
        const CString exportDir = m_strFilePath.Left(m_strFilePath.GetLength() - (int)(sizeof kFileTail - 1));
        // A mode outside 0 to 2 is stored as the first word instead of reading past the table.
        auto word = [](const char* const(&words)[3], DWORD mode)
        { return CString(mode < 3 ? words[mode] : words[0]); };
        put(F_MW_KIND, word(PARAMSET_STORE_WORDS, s.sAutoStorageMW.iSelected));
        // A prefix is stored only together with a storage mode; with mode 0 the field stays empty,
        // and using the set empties the prefix box. The same holds for the other two kinds.
        if (s.sAutoStorageMW.iSelected != 0)
            put(F_MW_PREFIX, d->MWPrefix);
        put(F_IONIO_KIND, word(PARAMSET_STORE_WORDS, s.sAutoStorageIONIO.iSelected));
        if (s.sAutoStorageIONIO.iSelected != 0)
            put(F_IONIO_PREFIX, d->IONIOPrefix);
        put(F_DM_KIND, word(PARAMSET_DIAGRAM_STORE_WORDS, s.sAutoStorageDM.iSelected));
        if (s.sAutoStorageDM.iSelected != 0)
            put(F_DM_PREFIX, d->DMPrefix);
        // The order must match m_chkDetail on the storage page, because ApplyRecord pairs them by
        // index alone: index 2 is written to 928 + 64 = 992 and read back into m_chkDetail[2].
        const BYTE shows[6] = {s.ShowHeadline, s.ShowAddress,     s.ShowUncertainity,
                               s.ShowComment,  s.ShowDateAndTime, s.ShowPhysUnit};
        for (int i = 0; i < 6; ++i)
            put(F_SHOW_HEADLINE + 32 * i, YesNo(shows[i] != 0));
        // The set thus names a definite folder even if the page had none when it was saved.
        auto dir = [&](const CString& d) { return d.IsEmpty() ? exportDir : d; };
        put(F_DIR_MW, dir(d->MWTargetDirectory));
        put(F_DIR_IONIO, dir(d->IONIOTargetDirectory));
        put(F_DIR_DM, dir(d->DMTargetDirectory));
        put(F_HEADLINE, GetControlText(&d->m_edtHeadline));
        put(F_ADDRESS, GetControlText(&d->m_edtAddress));
        put(F_COMMENT, GetControlText(&d->m_edtComment));
    }
    if (tooLongAt >= 0)
    {
        // The limit shown is worked out from the refused text and the field's width together, not
        // from the width alone.
        Ask(CString::Formatted(LangText(5651, m_iLanguageOffset).GetString(),
                               FieldName(tooLongAt, m_iLanguageOffset).GetString(),
                               FieldCharacterLimit(tooLong, WidthOf(tooLongAt))),
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CDlgParameterSets::OnBnClickedButtonSaveCancel()
{
    HideSaveAsControls();
}

void CDlgParameterSets::HideSaveAsControls()
{
    for (CWnd* w :
         {static_cast<CWnd*>(&m_stcSaveAs), static_cast<CWnd*>(&m_grpSaveAs), static_cast<CWnd*>(&m_edName),
          static_cast<CWnd*>(&m_btnSaveOk), static_cast<CWnd*>(&m_btnSaveCancel)})
        w->ShowWindow(SW_HIDE);
    m_cbSets.EnableWindow(TRUE);
    // Save, Use and Delete were disabled for the name entry; this call gives each the state that
    // fits the selected slot.
    OnCbnSelchangeComboSets();
    m_btnExport.EnableWindow(TRUE);
    m_btnImport.EnableWindow(TRUE);
}

// ---- deleting, export, import, folder, no-queries box ----

void CDlgParameterSets::OnBnClickedButtonDelete()
{
    const int sel = m_cbSets.GetCurSel();
    if (sel < 0)
        return;
    if (Ask(LangText(5521, m_iLanguageOffset), MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDYES)
        return;
    BeginWaitCursor();
    for (CWnd* w :
         {static_cast<CWnd*>(&m_cbSets), static_cast<CWnd*>(&m_btnUse), static_cast<CWnd*>(&m_btnSave),
          static_cast<CWnd*>(&m_btnDelete), static_cast<CWnd*>(&m_btnImport),
          static_cast<CWnd*>(&m_btnExport), static_cast<CWnd*>(&m_btnSaveCancel)})
        w->EnableWindow(FALSE);
    // Has to be read before the list item goes, since it is the name under which the value is
    // deleted.
    const CString entry = m_cbSets.GetLBText(sel);
    m_cbSets.DeleteString(static_cast<UINT>(sel));
    m_file.DeleteRegistryValue(entry);
    // The slot stays, marked as empty. Its number comes from the position, so position 0 gives
    // "01"; this holds only as long as the list is kept in slot order.
    m_cbSets.InsertString(sel, (CString::Formatted("%02d", sel + 1) + H::EMPTY_SLOT_SUFFIX).GetString());
    CollectSetNames();
    // Tells OnDestroy that a wait cursor is still open and has to be ended there.
    m_bDeletePending = true;
    SetTimer(TIMER_PARAMSET_DELETE_DONE, 2000);
}

// Writes the listed sets to the file and then reports those that had to be given another name in
// it, each as the shown name and the name in the file.
void CDlgParameterSets::OnBnClickedButtonExport()
{
    m_host.ParamBeginBusyCursor();
    CollectSetNames();
    // The proposed folder is made by the first measurement; an export may come before it. A
    // folder that cannot be made shows in the open failure, which names the path.
    std::error_code ignored;
    // Creates missing parent folders as well. The error_code overload reports failure in its
    // argument instead of throwing out of the handler.
    std::filesystem::create_directories(std::filesystem::path(m_strFilePath.GetString()).parent_path(),
                                        ignored);
    const std::vector<CParameterSetsFile::Renamed> renamed =
        m_file.Export(m_strFilePath, m_astrNames, m_iLanguageOffset);
    m_host.ParamEndBusyCursor();
    if (renamed.empty())
        return;
    CString text = LangText(5654, m_iLanguageOffset) + "\n";
    for (const CParameterSetsFile::Renamed& r : renamed)
        text += "\n'" + r.shown + "'  ->  '" + r.inFile + "'";
    Ask(text, MB_OK | MB_ICONINFORMATION);
}

void CDlgParameterSets::OnBnClickedButtonImport()
{
    m_host.ParamBeginBusyCursor();
    CollectSetNames();
    // Import works on the entries through the pointer, and the list is filled from what it leaves
    // there.
    m_file.Import(m_strFilePath, &m_astrNames);
    m_cbSets.ResetContent();
    for (const CString& entry : m_astrNames)
        m_cbSets.AddString(entry.GetString());
    // Refilling the list has dropped the selection, so the three actions that need a slot go off
    // until one is selected.
    m_btnSave.EnableWindow(FALSE);
    m_btnUse.EnableWindow(FALSE);
    m_btnDelete.EnableWindow(FALSE);
    m_host.ParamEndBusyCursor();
}

void CDlgParameterSets::OnChangeExpFileDirectory(CEdit* edit)
{
    if (m_bBusyDirectory || !edit)
        return;
    // The busy flag is handed to the filter, so that the handler stays out while the filter itself
    // rewrites the edit. The path follows at once, and an export started next goes to the new
    // folder.
    g_strParamSetsExpFileDirectory = FilterEditText(edit, &m_bBusyDirectory, IsExportDirectoryCharacter);
    m_strFilePath = g_strParamSetsExpFileDirectory + kFileTail;
}

void CDlgParameterSets::OnBnClickedCheckNoQueries()
{
    // Kept in a global, so the choice also holds for the next dialog.
    g_bParamSetNoQueries = IsChecked(m_chkNoQueries) ? 1 : 0;
}

// ---- applying ----

bool CDlgParameterSets::FlowIsOurs()
{
    const int flow = m_host.ParamGetFlow();
    return flow == ZM_STOP_MEASURE || flow == ZM_PARAMETER_SET_APPLY || flow == ZM_PARAMETER_SET_DIRECTIONS;
}

void CDlgParameterSets::SetFlowIfOurs(int flow)
{
    if (FlowIsOurs())
        m_host.ParamSetFlow(flow);
}

// Applies the selected set. On return the controls are set, but the rate, the start time or delay
// and the directions are still to come from the timers started in ApplyRecord.
void CDlgParameterSets::OnBnClickedButtonUse()
{
    const int sel = m_cbSets.GetCurSel();
    // Checked again although the button was enabled, since a measurement may have started after
    // the selection was made.
    if (sel < 0 || m_host.ParamMeasurementBusy())
        return;
    if (!IsChecked(m_chkNoQueries))
    {
        if (Ask(LangText(5520, m_iLanguageOffset), MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDOK)
            return;
        g_bParamSetQueryAnswered = 1;
        m_chkNoQueries.EnableWindow(TRUE);
    }
    // A set applied while the last one's timers are still due: those run first.
    RunPendingApplySteps();
    // The phase is kept beside the host's flow because SetFlowIfOurs may leave the flow untouched.
    // Each way out of this method puts it back to 0.
    m_iApplyPhase = ZM_PARAMETER_SET_APPLY;
    SetFlowIfOurs(ZM_PARAMETER_SET_APPLY);
    const CString entry = m_cbSets.GetLBText(sel);
    std::vector<uint8_t> value;
    if (!m_host.ParamStore().GetBinary(H::SECTION, entry, value))
    {
        // Nothing has been changed on the pages yet, so only the flow and the phase have to be put
        // back.
        Ask("can't read entry: {" + entry + "}", MB_OK);
        SetFlowIfOurs(ZM_STOP_MEASURE);
        m_iApplyPhase = 0;
        return;
    }
    m_host.ParamBeginBusyCursor();
    // The refused rate is reported only after the busy cursor and the flow have ended, as the
    // message box waits for the user. The rest of the set has been applied in spite of it.
    const CString refusal = ApplyRecord(value);
    m_host.ParamEndBusyCursor();
    SetFlowIfOurs(ZM_STOP_MEASURE);
    m_iApplyPhase = 0;
    if (!refusal.IsEmpty())
        Ask(refusal, MB_OK | MB_ICONEXCLAMATION);
}

// Returns the message for a refused rate, empty if there is none. The order is binding: first the
// measurement kind, on which the lists' contents depend, then the lists and sources with their
// handlers, then the fields that those handlers may change, and last the handlers that take over
// the edits and the storage page.
CString CDlgParameterSets::ApplyRecord(const std::vector<uint8_t>& value)
{
    CString refusedRate;
    // A value of another size is read no further than it reaches; missing bytes read as zero.
    const int size = static_cast<int>(value.size()) < PARAMSET_RECORD_SIZE ? static_cast<int>(value.size())
                                                                           : PARAMSET_RECORD_SIZE;
    auto field = [&](int offset) { return GetField(value.data(), size, offset, WidthOf(offset)); };

    CDlgMeasureAdjust* a = m_host.ParamMeasureAdjustPage();
    CDlgDocumentation* d = m_host.ParamDocumentationPage();
    IMeasureDiagramPage* mp = m_host.ParamMeasureDiagramPage();
    CWnd* mw = m_host.ParamMeasureDiagramWindow();

    CString kind = field(F_KIND);
    const bool speed = kind == PARAMSET_WORD_SPEED;
    const bool endless = !speed && kind.Find("endless") >= 0;
    // Shortened to five characters after the speed and endless tests, so that ParameterTextToIndex
    // gets the kind without the endless addition.
    kind = kind.Left(5);
    // Turns a list position into a source number. The angle list has one entry less at its start,
    // so number 5 is position 4 for speed (4 + 1) and position 3 for angle (3 + 2).
    const int offset = speed ? 1 : 2;
    bool systemTime = false;
    // Stays 0 when a stored date cannot be read; no start step is scheduled then.
    UINT startTimer = 0;

    if (a)
    {
        if (speed)
        {
            // Setting a check mark from the program raises no click, so the handler is called by
            // hand. This pattern holds for the controls below too.
            a->m_chkSpeed.SetCheck(BST_CHECKED);
            a->OnBnClickedCheckSpeed();
        }
        else
        {
            // The endless setting rides on the one switch the angle box's handler makes: a second
            // switch behind it would overlap the first, and the sensor would keep the old setting.
            a->TakeEndlessAngle(endless);
            a->m_chkAngle.SetCheck(BST_CHECKED);
            a->OnBnClickedCheckAngle();
        }

        // A rate the list offers is applied, and 5000/s, the sensor's top rate, which the list
        // leaves out (it shows no item then); any other rate is refused and stays as it is.
        m_iRateIndex = RateIndexOfText(field(F_RATE));
        // Index 0 has no list item, so it skips the search and -1 clears the selection. A negative
        // index is a text that could not be read and ends in the refusal.
        const int item = m_iRateIndex > 0 ? a->m_cbRate.FindItemData(static_cast<DWORD>(m_iRateIndex)) : -1;
        if (m_iRateIndex == 0 || item >= 0)
            a->m_cbRate.SetCurSel(item);
        else
        {
            CString stored = field(F_RATE);
            stored.Trim();
            // A set without a rate, or one the list does not offer ("%s": its text).
            refusedRate =
                stored.IsEmpty() ? LangText(5652, m_iLanguageOffset) : LangText(5650, m_iLanguageOffset);
            refusedRate.Replace("%s", stored.GetString());
            // Marks the rate as refused: the later timer step tests for this and leaves the
            // sensor's rate alone.
            m_iRateIndex = -1;
        }

        const int rows = speed ? 3 : 2;
        // The selection handler of list f (decimals, unit, averaging, sign) in row 0, 1 or 2. A
        // switch rather than a table of member pointers, which gcc's bounds check misreads.
        const auto handle = [a](int f, int row)
        {
            // Three rows per list: unit (1) in row 2 gives 1 * 3 + 2 = 5. The order of f must stay
            // that of lists and fieldOffsets below.
            switch (f * 3 + row)
            {
            case 0:
                a->OnCbnSelchangeDecimals0();
                break;
            case 1:
                a->OnCbnSelchangeDecimals1();
                break;
            case 2:
                a->OnCbnSelchangeDecimals2();
                break;
            case 3:
                a->OnCbnSelchangeUnit0();
                break;
            case 4:
                a->OnCbnSelchangeUnit1();
                break;
            case 5:
                a->OnCbnSelchangeUnit2();
                break;
            case 6:
                a->OnCbnSelchangeAveraging0();
                break;
            case 7:
                a->OnCbnSelchangeAveraging1();
                break;
            case 8:
                a->OnCbnSelchangeAveraging2();
                break;
            case 9:
                a->OnCbnSelchangeSign0();
                break;
            case 10:
                a->OnCbnSelchangeSign1();
                break;
            case 11:
                a->OnCbnSelchangeSign2();
                break;
            default:
                break;
            }
        };
        CKombiBox* lists[4] = {a->m_cbDecimals, a->m_cbUnit, a->m_cbAveraging, a->m_cbSign};
        std::vector<CString> parts[4];
        bool fits[4] = {};
        const int fieldOffsets[4] = {F_DECIMALS, F_UNITS, F_AVERAGES, F_SIGNS};
        for (int f = 0; f < 4; ++f)
            SplitColonList(rows, field(fieldOffsets[f]), &parts[f], &fits[f]);
        for (int row = 0; row < rows; ++row)
        {
            // The text lookup counts measurands over both kinds: rows 0, 1 and 2 become slots 0, 2
            // and 3 for speed, and rows 0 and 1 become 0 and 1 for angle.
            const int slot = row == 0 ? 0 : row == 2 ? 3 : (speed ? 2 : 1);
            for (int f = 0; f < 4; ++f)
            {
                // A field whose value count does not fit the variant leaves its rows unchanged.
                if (!fits[f])
                    continue;
                const CString& v = parts[f][static_cast<size_t>(row)];
                int pos = -1;
                switch (f)
                {
                case 0:
                    // For the decimals the number is itself the list position: "2" selects item 2,
                    // and an empty text selects none.
                    pos = v.IsEmpty() ? -1 : std::atoi(v.GetString());
                    break;
                case 1:
                    pos = ParameterTextToIndex(v, PARAMSET_TEXT_UNIT, kind.GetString(), slot);
                    break;
                case 2:
                    pos = PowerOfTwoToIndex(std::atoi(v.GetString()));
                    break;
                default:
                    // Anything but a plain "+" selects the second entry, an empty text included.
                    pos = v == "+" ? 0 : 1;
                    break;
                }
                // The stored position may lie beyond the present list; it then shows no selection
                // instead of a wrong one.
                if (pos >= lists[f][row].GetCount())
                    pos = -1;
                lists[f][row].SetCurSel(pos);
                handle(f, row);
            }
        }

        const CString startSource = field(F_START_SOURCE);
        const int startPos = ParameterTextToIndex(startSource, PARAMSET_TEXT_START_SOURCE, kind.GetString());
        a->m_cbStartSource.SetCurSel(startPos);
        // Runs before the level, time and delay are filled in, because the handler sets up these
        // fields for the new source and would undo values entered earlier.
        a->OnCbnSelchangeStartSource();
        // Only remembered here; the selection and its handler follow in two separate timer steps.
        m_iStartDirection =
            ParameterTextToIndex(field(F_START_DIRECTION), PARAMSET_TEXT_DIRECTION, kind.GetString());
        // A level makes sense only for a source that is a measurand. For other sources the edit is
        // emptied, so that no level of the former set stays behind.
        a->m_edStartLevel.SetWindowText(IsEnglishMeasurandName(startSource) ? field(F_START_VALUE)
                                                                            : CString());
        // Further down this also keeps automatic repetition off, whatever the set says.
        systemTime = startPos >= 0 && startPos + offset == 5;
        m_tStartTime = 0;
        if (systemTime)
        {
            // A time that is no valid date keeps the one the source handler has set.
            const int64_t t = ParseDateTimeText(field(F_START_TIME));
            if (t != PARAMSET_INVALID_TIME)
            {
                m_tStartTime = t;
                startTimer = TIMER_PARAMSET_START_TIME;
            }
        }
        else
        {
            // Also taken for sources without a delay, where the field is empty and the step clears
            // the edit.
            m_strStartDelay = field(F_START_TIME);
            startTimer = TIMER_PARAMSET_START_DELAY;
        }

        const CString stopSource = field(F_STOP_SOURCE);
        const int stopPos = ParameterTextToIndex(stopSource, PARAMSET_TEXT_STOP_SOURCE, kind.GetString());
        a->m_cbStopSource.SetCurSel(stopPos);
        a->OnCbnSelchangeStopSource();
        a->m_edStopLevel.SetWindowText(IsEnglishMeasurandName(stopSource) ? field(F_STOP_VALUE) : CString());
        const CString timeOrCount = field(F_STOP_TIME_OR_COUNT);
        // One field serves two edits: for an angle set, stop position 3 gives 3 + 2 = 5 and fills
        // the duration, position 4 gives 6 and fills the count. The edit not meant is emptied.
        a->m_edStopDuration.SetWindowText(stopPos >= 0 && stopPos + offset == 5 ? timeOrCount : CString());
        a->m_edStopCount.SetWindowText(stopPos >= 0 && stopPos + offset == 6 ? timeOrCount : CString());
        m_iStopDirection =
            ParameterTextToIndex(field(F_STOP_DIRECTION), PARAMSET_TEXT_DIRECTION, kind.GetString());

        const int measurandField[2] = {F_MEASURAND_1, F_MEASURAND_2};
        for (int c = 0; c < 2; ++c)
        {
            const int pos =
                ParameterTextToIndex(field(measurandField[c]), PARAMSET_TEXT_MEASURAND, kind.GetString());
            a->m_cbLimitMeasurand[c].SetCurSel(pos);
            c == 0 ? a->OnCbnSelchangeLimitMeasurand1() : a->OnCbnSelchangeLimitMeasurand2();
            // Set after the measurand's handler has run, so that the box ends up shown and checked
            // exactly when the set names a measurand for this limit.
            a->m_chkLimit[c].ShowWindow(pos >= 0 ? SW_SHOW : SW_HIDE);
            a->m_chkLimit[c].SetCheck(pos >= 0 ? BST_CHECKED : BST_UNCHECKED);
            // Each limit owns two neighbouring edits, low then high: the second limit uses
            // m_edLimit[2] and m_edLimit[3].
            a->m_edLimit[2 * c].SetWindowText(field(measurandField[c] + 32));
            a->m_edLimit[2 * c + 1].SetWindowText(field(measurandField[c] + 64));
        }
    }

    // Measurement page.
    if (CButton* box = BoxOf(mw, 1291))
        box->SetCheck(field(F_AUTOREPEAT) == PARAMSET_WORD_YES && !systemTime ? BST_CHECKED : BST_UNCHECKED);
    if (mp)
        mp->ShowAngleZeroControls();
    // Zeroing the angle has no place in a speed set, so both boxes are cleared there even if the
    // record says yes.
    if (CButton* box = BoxOf(mw, 1156))
        box->SetCheck(!speed && field(F_START_ZERO) == PARAMSET_WORD_YES ? BST_CHECKED : BST_UNCHECKED);
    if (CButton* box = BoxOf(mw, 1292))
        box->SetCheck(!speed && field(F_STOP_ZERO) == PARAMSET_WORD_YES ? BST_CHECKED : BST_UNCHECKED);

    // Storage page.
    if (d)
    {
        // This block only fills the controls; the page's handlers are called at the end of the
        // method.
        d->m_cmbMWStorage.SetCurSel(
            ParameterTextToIndex(field(F_MW_KIND), PARAMSET_TEXT_STORE_KIND, kind.GetString()));
        d->m_edtMWPrefix.SetWindowText(field(F_MW_PREFIX));
        d->m_cmbIONIOStorage.SetCurSel(
            ParameterTextToIndex(field(F_IONIO_KIND), PARAMSET_TEXT_STORE_KIND, kind.GetString()));
        d->m_edtIONIOPrefix.SetWindowText(field(F_IONIO_PREFIX));
        d->m_cmbDMStorage.SetCurSel(
            ParameterTextToIndex(field(F_DM_KIND), PARAMSET_TEXT_DIAGRAM_STORE, kind.GetString()));
        d->m_edtDMPrefix.SetWindowText(field(F_DM_PREFIX));
        for (int i = 0; i < 6; ++i)
            d->m_chkDetail[i].SetCheck(field(F_SHOW_HEADLINE + 32 * i) == PARAMSET_WORD_YES ? BST_CHECKED
                                                                                            : BST_UNCHECKED);
        d->m_brwMWDir.SetPathName(field(F_DIR_MW).GetString());
        d->m_brwIONIODir.SetPathName(field(F_DIR_IONIO).GetString());
        d->m_brwDMDir.SetPathName(field(F_DIR_DM).GetString());
        d->m_edtHeadline.SetWindowText(field(F_HEADLINE));
        d->m_edtAddress.SetWindowText(field(F_ADDRESS));
        d->m_edtComment.SetWindowText(field(F_COMMENT));
    }

    if (a)
    {
        a->m_browseStartProg.SetPathName(field(F_ON_START).GetString());
        a->m_browseStopProg.SetPathName(field(F_ON_STOP).GetString());
        a->OnEnChangeStartLevel();
        a->OnEnChangeStopLevel();
        a->OnEnChangeStopDuration();
        a->OnEnChangeStopCount();
        // The delays set the order: the rate at 100 ms, the start time or delay at 200, the first
        // direction step at 300. The three steps behind it follow 50 ms apart, so the last one
        // runs after about 450 ms at the earliest.
        StartApplyTimer(TIMER_PARAMSET_RATE, 100);
        if (startTimer)
            StartApplyTimer(startTimer, 200);
        StartApplyTimer(TIMER_PARAMSET_START_DIRECTION, 300);
    }

    if (mp)
    {
        // Called even where a box did not change, so that the page takes over the state set above.
        mp->OnBnClickedCheckTriggerAutoRepeat();
        mp->OnBnClickedCheckAngleZeroAtStart();
        mp->OnBnClickedCheckAngleZeroAtStop();
    }
    if (d)
    {
        // The storage hints' loop runs what comes meanwhile, the sensor's restart after a kind
        // switch among it, which sets the detail boxes from the record again: every other value
        // of the page is in the record before a hint can open.
        d->OnSelChangeDMStorage();
        d->OnChangeMWPrefix();
        d->OnChangeDMPrefix();
        d->OnChangeIONIOPrefix();
        d->OnChangeHeadline();
        d->OnChangeAddress();
        d->OnChangeComment();
        d->OnClickedShowDetail();
        d->OnSelChangeMWStorage();
        d->OnSelChangeIONIOStorage();
    }
    if (a)
    {
        a->EnableVariantCheckBoxes(true);
        // The program's setting: the set's, unless the sensor has been read again meanwhile.
        if (!speed)
            a->ShowEndlessBox();
    }
    return refusedRate;
}

void CDlgParameterSets::StartApplyTimer(UINT_PTR id, UINT ms)
{
    // One bit for each timer id, which suffices as the steps use the ids 1 to 7. The bit, not the
    // timer, decides whether a step is still due.
    m_uPendingSteps |= 1u << id;
    SetTimer(id, ms);
}

void CDlgParameterSets::OnTimer(UINT_PTR id)
{
    if (id == TIMER_PARAMSET_DELETE_DONE)
    {
        // A window timer repeats until it is killed.
        KillTimer(id);
        m_bDeletePending = false;
        // Use, Save and Delete are left disabled, because the deletion has also dropped the
        // selection.
        m_cbSets.EnableWindow(TRUE);
        m_btnImport.EnableWindow(TRUE);
        m_btnExport.EnableWindow(TRUE);
        m_btnSaveCancel.EnableWindow(TRUE);
        EndWaitCursor();
        return;
    }
    // The ids of the apply steps; others belong to the base class.
    if (id >= 1 && id <= 7)
    {
        RunApplyStep(id);
        return;
    }
    CDialog::OnTimer(id);
}

// Runs one due step and starts the step that follows it. It is called by the timer or ahead of
// time by RunPendingApplySteps.
void CDlgParameterSets::RunApplyStep(UINT_PTR id)
{
    KillTimer(id);
    // A timer message may still be queued after its step was run early; it finds the bit cleared
    // and does nothing. Clearing it before the work also keeps a step from running twice if a
    // handler lets messages through.
    if (!(m_uPendingSteps & (1u << id)))
        return;
    m_uPendingSteps &= ~(1u << id);
    CDlgMeasureAdjust* a = m_host.ParamMeasureAdjustPage();
    if (!a)
        return;
    switch (id)
    {
    case TIMER_PARAMSET_RATE:
        if (m_iRateIndex >= 0)
        {
            // Searched anew and not carried over from ApplyRecord, since the list may have been
            // refilled since then.
            const int item = a->m_cbRate.FindItemData(static_cast<DWORD>(m_iRateIndex));
            if (item >= 0 || m_iRateIndex == 0)
            {
                a->m_cbRate.SetCurSel(item);
                a->SetMeasureRate(m_iRateIndex);
                // The indices 0 and 1 count as high rates; the measurement page's texts are
                // refreshed after the switch because they are to match it.
                m_host.ParamSetHighSampleRate(m_iRateIndex < 2);
                if (IMeasureDiagramPage* mp = m_host.ParamMeasureDiagramPage())
                    mp->UpdateControlTexts();
            }
        }
        break;
    case TIMER_PARAMSET_START_TIME:
        ApplyStartTimeToPicker();
        break;
    case TIMER_PARAMSET_START_DELAY:
        a->m_edStartDelay.SetWindowText(m_strStartDelay);
        break;
    case TIMER_PARAMSET_START_DIRECTION:
        a->m_cbStartDirection.SetCurSel(m_iStartDirection);
        // Selecting and handling are two steps, so that messages caused by the selection are
        // worked off before the handler runs.
        StartApplyTimer(TIMER_PARAMSET_START_DIRECTION_HANDLER, 50);
        break;
    case TIMER_PARAMSET_START_DIRECTION_HANDLER:
        // The direction phase begins here and lasts over the following steps until the stop
        // direction's handler is through.
        m_iApplyPhase = ZM_PARAMETER_SET_DIRECTIONS;
        SetFlowIfOurs(ZM_PARAMETER_SET_DIRECTIONS);
        a->OnCbnSelchangeStartDirection();
        StartApplyTimer(TIMER_PARAMSET_STOP_DIRECTION, 50);
        break;
    case TIMER_PARAMSET_STOP_DIRECTION:
        a->m_cbStopDirection.SetCurSel(m_iStopDirection);
        StartApplyTimer(TIMER_PARAMSET_STOP_DIRECTION_HANDLER, 50);
        break;
    case TIMER_PARAMSET_STOP_DIRECTION_HANDLER:
        a->OnCbnSelchangeStopDirection();
        m_iApplyPhase = 0;
        // A variant switch of the sensor holds its own flow and lock until it ends.
        if (FlowIsOurs())
        {
            // The end of the chain: the flow returns to rest and the lock on block writes is
            // released together with it.
            m_host.ParamSetFlow(ZM_STOP_MEASURE);
            m_host.ParamClearBlockWriteLock();
        }
        break;
    default:
        break;
    }
}

void CDlgParameterSets::RunPendingApplySteps()
{
    // The order in which the timers would have fired. One pass is enough: if only the first
    // direction step is due, running it sets the bit of its handler, which the loop meets next,
    // and so on to the last entry. Time and delay exclude each other within one set.
    static const UINT_PTR order[] = {TIMER_PARAMSET_RATE,
                                     TIMER_PARAMSET_START_TIME,
                                     TIMER_PARAMSET_START_DELAY,
                                     TIMER_PARAMSET_START_DIRECTION,
                                     TIMER_PARAMSET_START_DIRECTION_HANDLER,
                                     TIMER_PARAMSET_STOP_DIRECTION,
                                     TIMER_PARAMSET_STOP_DIRECTION_HANDLER};
    // Each step may start the next, which comes later in the order.
    for (UINT_PTR id : order)
        if (m_uPendingSteps & (1u << id))
            RunApplyStep(id);
}

void CDlgParameterSets::ApplyStartTimeToPicker()
{
    CDlgMeasureAdjust* a = m_host.ParamMeasureAdjustPage();
    if (!a)
        return;
    // Setting the picker from the program sends no change notification, so one is made up for the
    // page's handler. It is a bare NMHDR without the date that a real notification carries behind
    // it.
    a->m_dtStartTime.SetTime(m_tStartTime);
    LRESULT result = 0;
    NMHDR header{};
    header.idFrom = 1144;
    header.code = DTN_DATETIMECHANGE;
    a->OnDtnDatetimechangeStartTime(&header, &result);
}

void CDlgParameterSets::OnOK()
{
    // Closing soon after Use would take the timers away with the window and leave the set half
    // applied, so the due steps are run first. OnCancel does the same, as cancelling the dialog
    // does not take a used set back.
    RunPendingApplySteps();
    CDialog::OnOK();
}

void CDlgParameterSets::OnCancel()
{
    RunPendingApplySteps();
    CDialog::OnCancel();
}

void CDlgParameterSets::OnDestroy()
{
    // Covers a window destroyed without OK or Cancel; after either of them no bit is left and the
    // call does nothing. It must come before the base class ends the window.
    RunPendingApplySteps();
    // Closed within the wait after a delete: the wait cursor ends with the dialog.
    if (m_bDeletePending)
    {
        KillTimer(TIMER_PARAMSET_DELETE_DONE);
        m_bDeletePending = false;
        EndWaitCursor();
    }
    // Cleared here and again in the destructor, since the object can outlive its window.
    if (CDlgMeasureAdjust* page = m_host.ParamMeasureAdjustPage(); page && page->m_pDlgParameterSets == this)
        page->m_pDlgParameterSets = nullptr;
    CDialog::OnDestroy();
}
