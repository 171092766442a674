// The measurement-settings page: construction, the first load, the fillers, the value writers
// and the layout. The handlers are in CDlgMeasureAdjustHandlers.cpp.

#include "CDlgMeasureAdjust.h"

#include "pages/settings/records/LeadingNumber.h"
#include "platform/CStringTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// The arrays here are indexed the same way as the member arrays they are bound to in
// DoDataExchange. The three-entry ones follow the measurand rows: torque, then angle or speed,
// then power. The four-entry axis ones follow the record's sAxes. Changing the order in one array
// without the others would pair a row's values with another row's control.
constexpr UINT kRowLabel[3] = {1103, 1104, 1105};
constexpr UINT kDecimalsList[3] = {1107, 1108, 1109};
constexpr UINT kUnitList[3] = {1112, 1113, 1114};
constexpr UINT kAveragingList[3] = {1115, 1116, 1117};
constexpr UINT kSignList[3] = {1099, 1211, 1212};
constexpr UINT kAxisLabel[4] = {1119, 1120, 1123, 1125};
constexpr UINT kAxisList[4] = {1121, 1122, 1124, 1126};
// Laid out as condition times two plus side, the index that the limit code computes as 2 * c +
// side. The upper limit of the second condition has c = 1 and side = 1, so it is entry 3, control
// 1320.
constexpr UINT kLimitEdit[4] = {1317, 1318, 1319, 1320};
// The unit labels beside the limits: condition 1 lower, upper; condition 2 lower, upper.
constexpr UINT kLimitUnit[4] = {1309, 1310, 1311, 1312};

// The number of units a measured variable's list offers.
int UnitCount(int measurandId)
{
    // FillRow counts from 0 up to this number, so an id that is no measurand gives 0 and leaves
    // the unit list empty. The valid unit indices for angle are therefore 0 and 1, and for speed 0
    // to 4.
    switch (measurandId)
    {
    case MEASURAND_TORQUE:
        return 8;
    case MEASURAND_ANGLE:
        return 2;
    case MEASURAND_SPEED:
        return 5;
    case MEASURAND_POWER:
        return 4;
    default:
        return 0;
    }
}

bool IsMeasurand(int id)
{
    // A plain range test, so it relies on the four measurand ids being consecutive, with torque
    // lowest and power highest. The same order is needed where id - MEASURAND_TORQUE serves as an
    // index for the frame's unit strings.
    return id >= MEASURAND_TORQUE && id <= MEASURAND_POWER;
}

// The result still has the decimal point of the C format. Callers whose text may hold a fraction
// pass it through LocalizeDecimalSeparator afterwards.
CString Trimmed(const char* format, double value)
{
    return CMeasureAdjustSettings::StripTrailingZeros(CString::Formatted(format, value));
}
} // namespace

// The host is given twice, to the settings base, which works on the record, and to m_frame, which
// the page itself asks for language, units and start-up state. No control is touched here, since
// the members are bound to windows later, in DoDataExchange.
CDlgMeasureAdjust::CDlgMeasureAdjust(IMeasureAdjustHost& host)
    : CDialog(135), CMeasureAdjustSettings(host), m_frame(host)
{
}

void CDlgMeasureAdjust::DoDataExchange(CDataExchange* pDX)
{
    // Binds the control members to their dialog items. Code that uses a member such as m_edLimit
    // depends on this having run, which is why OnInitDialog calls its base before it loads the
    // settings.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1093, m_chkTorque);
    DDX_Control(pDX, 1094, m_chkAngle);
    DDX_Control(pDX, 1095, m_chkSpeed);
    DDX_Control(pDX, 1096, m_chkPower);
    DDX_Control(pDX, 1293, m_chkEndless);
    DDX_Control(pDX, 1244, m_chkAutoUnit);
    DDX_Control(pDX, 1323, m_chkLimit[0]);
    DDX_Control(pDX, 1324, m_chkLimit[1]);
    DDX_Control(pDX, 1367, m_btnParameterSets);
    DDX_Control(pDX, 1100, m_cbRate);
    for (int i = 0; i < 3; ++i)
    {
        DDX_Control(pDX, kDecimalsList[i], m_cbDecimals[i]);
        DDX_Control(pDX, kUnitList[i], m_cbUnit[i]);
        DDX_Control(pDX, kAveragingList[i], m_cbAveraging[i]);
        DDX_Control(pDX, kSignList[i], m_cbSign[i]);
    }
    for (int i = 0; i < 4; ++i)
    {
        DDX_Control(pDX, kAxisList[i], m_cbAxis[i]);
        DDX_Control(pDX, kLimitEdit[i], m_edLimit[i]);
    }
    DDX_Control(pDX, 1132, m_cbStartSource);
    DDX_Control(pDX, 1133, m_cbStopSource);
    DDX_Control(pDX, 1136, m_cbStartDirection);
    DDX_Control(pDX, 1137, m_cbStopDirection);
    DDX_Control(pDX, 1315, m_cbLimitMeasurand[0]);
    DDX_Control(pDX, 1316, m_cbLimitMeasurand[1]);
    DDX_Control(pDX, 1035, m_edStartLevel);
    DDX_Control(pDX, 1140, m_edStopLevel);
    DDX_Control(pDX, 1146, m_edStopDuration);
    DDX_Control(pDX, 1148, m_edStopCount);
    DDX_Control(pDX, 1375, m_edStartDelay);
    DDX_Control(pDX, 1265, m_edRateReduction);
    DDX_Control(pDX, 1327, m_browseStartProg);
    DDX_Control(pDX, 1328, m_browseStopProg);
    DDX_Control(pDX, 1144, m_dtStartTime);
}

const CMessageMap* CDlgMeasureAdjust::GetMessageMap() const
{
    using M = MapOf<CDlgMeasureAdjust>;
    using P = CDlgMeasureAdjust;
    // Built on the first call and shared by all instances, which works because the entries hold
    // member-function pointers and no object. It is chained to the base map. A control may appear
    // more than once with different notifications: 1375 reports both its changes and its loss of
    // focus.
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(1100, CBN_SELCHANGE, &P::OnCbnSelchangeRate),
                                  M::Command(1107, CBN_SELCHANGE, &P::OnCbnSelchangeDecimals0),
                                  M::Command(1112, CBN_SELCHANGE, &P::OnCbnSelchangeUnit0),
                                  M::Command(1115, CBN_SELCHANGE, &P::OnCbnSelchangeAveraging0),
                                  M::Command(1099, CBN_SELCHANGE, &P::OnCbnSelchangeSign0),
                                  M::Command(1108, CBN_SELCHANGE, &P::OnCbnSelchangeDecimals1),
                                  M::Command(1113, CBN_SELCHANGE, &P::OnCbnSelchangeUnit1),
                                  M::Command(1116, CBN_SELCHANGE, &P::OnCbnSelchangeAveraging1),
                                  M::Command(1211, CBN_SELCHANGE, &P::OnCbnSelchangeSign1),
                                  M::Command(1109, CBN_SELCHANGE, &P::OnCbnSelchangeDecimals2),
                                  M::Command(1114, CBN_SELCHANGE, &P::OnCbnSelchangeUnit2),
                                  M::Command(1117, CBN_SELCHANGE, &P::OnCbnSelchangeAveraging2),
                                  M::Command(1212, CBN_SELCHANGE, &P::OnCbnSelchangeSign2),
                                  M::Command(1093, BN_CLICKED, &P::OnEmpty),
                                  M::Command(1096, BN_CLICKED, &P::OnEmpty),
                                  M::Command(1094, BN_CLICKED, &P::OnBnClickedCheckAngle),
                                  M::Command(1095, BN_CLICKED, &P::OnBnClickedCheckSpeed),
                                  M::Command(1121, CBN_SELCHANGE, &P::OnCbnSelchangeAxisX),
                                  M::Command(1122, CBN_SELCHANGE, &P::OnCbnSelchangeAxisY1),
                                  M::Command(1124, CBN_SELCHANGE, &P::OnCbnSelchangeAxisY2),
                                  M::Command(1126, CBN_SELCHANGE, &P::OnCbnSelchangeAxisY3),
                                  M::Command(1265, EN_CHANGE, &P::OnEnChangeRateReduction),
                                  M::Command(1132, CBN_SELCHANGE, &P::OnCbnSelchangeStartSource),
                                  M::Command(1133, CBN_SELCHANGE, &P::OnCbnSelchangeStopSource),
                                  M::Command(1136, CBN_SELCHANGE, &P::OnCbnSelchangeStartDirection),
                                  M::Command(1137, CBN_SELCHANGE, &P::OnCbnSelchangeStopDirection),
                                  M::Command(1375, EN_CHANGE, &P::OnEnChangeStartDelay),
                                  M::Command(1375, EN_KILLFOCUS, &P::OnEnKillfocusStartDelay),
                                  M::Command(1143, BN_CLICKED, &P::OnBnClickedTest),
                                  M::Command(1035, EN_CHANGE, &P::OnEnChangeStartLevel),
                                  M::Command(1148, EN_CHANGE, &P::OnEnChangeStopCount),
                                  M::Command(1146, EN_CHANGE, &P::OnEnChangeStopDuration),
                                  M::Command(1140, EN_CHANGE, &P::OnEnChangeStopLevel),
                                  M::Notify(1144, DTN_DATETIMECHANGE, &P::OnDtnDatetimechangeStartTime),
                                  M::Command(1244, BN_CLICKED, &P::OnBnClickedAutoUnit),
                                  M::Command(1293, BN_CLICKED, &P::OnBnClickedEndless),
                                  M::Command(1317, EN_CHANGE, &P::OnEnChangeLimit1Low),
                                  M::Command(1318, EN_CHANGE, &P::OnEnChangeLimit1High),
                                  M::Command(1319, EN_CHANGE, &P::OnEnChangeLimit2Low),
                                  M::Command(1320, EN_CHANGE, &P::OnEnChangeLimit2High),
                                  M::Command(1315, CBN_SELCHANGE, &P::OnCbnSelchangeLimitMeasurand1),
                                  M::Command(1316, CBN_SELCHANGE, &P::OnCbnSelchangeLimitMeasurand2),
                                  M::Command(1323, BN_CLICKED, &P::OnBnClickedLimitCheck1),
                                  M::Command(1324, BN_CLICKED, &P::OnBnClickedLimitCheck2),
                                  M::Command(1367, BN_CLICKED, &P::OnBnClickedButtonParameterSets),
                                  M::Message(WM_ADJUST_PAGE_TELL_REFUSAL, &P::OnTellRefusal)}};
    return &map;
}

BOOL CDlgMeasureAdjust::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must follow the base call: the load writes into the edits and sets their limits, so the
    // controls have to exist and be bound by then.
    ReadSettingsFromRegistry();
    return TRUE;
}

BOOL CDlgMeasureAdjust::ReadSettingsFromRegistry()
{
    // The load runs once. m_bFirstInit stays set until the end of it, and the Refresh hooks
    // further down test the same flag, so changes that the base makes to the record while loading
    // do not redraw a half-loaded page.
    if (!m_bFirstInit)
        return TRUE;
    // During start-up the layout is left out here; OnPaint does it once the start-up is over.
    if (!m_frame.IsStartUpPending())
        LayoutPage();
    for (CButton* box : {&m_chkTorque, &m_chkAngle, &m_chkSpeed, &m_chkPower})
        box->EnableWindow(FALSE);
    // The qualified name picks the base's loader, which fills the record and the limit strings
    // from the store. What follows reads both, so it cannot move above this line.
    CMeasureAdjustSettings::ReadSettingsFromRegistry(m_frame.SettingsStore());
    // The stored limit texts go into their edits, which the frame saves from.
    const CString* limits[4] = {&m_strIOLowerLimitOfMeasurand1, &m_strIOUpperLimitOfMeasurand1,
                                &m_strIOLowerLimitOfMeasurand2, &m_strIOUpperLimitOfMeasurand2};
    // The four texts are copied before the first edit is written. UpdateIONIOConditionState reads
    // all four strings back from the edits, so if a change notification led there after the first
    // write, the three limits not yet written would be replaced by the empty contents of their
    // edits.
    const CString texts[4] = {*limits[0], *limits[1], *limits[2], *limits[3]};
    for (int i = 0; i < 4; ++i)
        SetEditText(m_edLimit[i], &m_bBusyLimit[i], texts[i]);
    // Starts from the loaded source, so the first axis change has the stored value to compare with
    // instead of an initial one.
    m_iLastXAxisSource = static_cast<int>(m_psMeasureAdjust->sAxes[AXIS_X].iSource);

    m_edStartLevel.LimitText(12);
    m_edStopLevel.LimitText(12);
    m_edStopDuration.LimitText(15);
    m_edStopCount.LimitText(11);
    // Four characters allow at most 9999, the upper bound that OnShowWindow enforces for the rate
    // reduction when the page is hidden.
    m_edRateReduction.LimitText(4);
    for (CEdit& e : m_edLimit)
        e.LimitText(12);
    m_edStartDelay.LimitText(5);

    // Linux programs rarely end in .bat or .exe: every file is offered too.
    const char* filter = "Executables (*.bat,*.exe)|*.bat;*.exe|All files (*.*)|*.*||";
    m_browseStartProg.SetFilter(filter);
    // The two pickers get different codes, 311 for the start program and 312 for the stop program,
    // so whoever receives their change reports can tell them apart.
    m_browseStartProg.SetIdCode(311);
    m_browseStopProg.SetFilter(filter);
    m_browseStopProg.SetIdCode(312);
    // From here on the Refresh hooks take effect and a second call of this method returns at once.
    m_bFirstInit = 0;
    return TRUE;
}

CString CDlgMeasureAdjust::Text(int id) const
{
    // The language is asked for at each call and nothing is cached, so after a language change it
    // is enough to run UpdateControls again.
    return LangText(static_cast<UINT>(id), m_frame.GetLanguageOffset());
}

void CDlgMeasureAdjust::SetText(UINT id, const CString& text)
{
    // An id without a control is passed over silently, which lets the callers work through whole
    // tables of ids without testing each one.
    if (CWnd* w = GetDlgItem(id))
        w->SetWindowText(text);
}

void CDlgMeasureAdjust::ShowItem(UINT id, bool show)
{
    if (CWnd* w = GetDlgItem(id))
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Text and visibility go together: an empty text hides the label. Callers use this by passing an
// empty CString for a row, axis or trigger field that is not shown.
void CDlgMeasureAdjust::SetLabelText(UINT id, const CString& text)
{
    SetText(id, text);
    ShowItem(id, !text.IsEmpty());
}

void CDlgMeasureAdjust::SetEditText(CEdit& edit, bool* busy, const CString& text)
{
    // The flag's former value is put back at the end instead of plain false. If the caller had
    // already raised the flag around several writes, it is still up after this one and the change
    // handlers stay quiet until the caller lowers it. A null busy pointer is allowed and simply
    // means no flag.
    const bool was = busy ? *busy : false;
    if (busy)
        *busy = true;
    edit.SetWindowText(text);
    if (busy)
        *busy = was;
    // Its handler passes over the page's own write: the number filter learns the text here.
    m_mapNumberTexts[&edit] = edit.GetWindowText();
}

CString CDlgMeasureAdjust::FilterEditText(CEdit* edit, bool* busy, const CString& allowed, EFilterMode mode)
{
    // Modes other than Number go to the free function of the same name; the leading :: is needed
    // because this member hides it. Numbers take the route below, which compares the entry with
    // the text last accepted for that edit. An edit not yet in m_mapNumberTexts starts with an
    // empty text there.
    if (mode != EFilterMode::Number)
        return ::FilterEditText(edit, busy, allowed, m_frame.GetLanguageOffset(), mode);
    bool tell = false;
    const CString text = FilterNumberEntry(edit, busy, allowed, m_frame.GetLanguageOffset(),
                                           m_mapNumberTexts[edit], m_sRefusedSeparator, tell);
    // While a refusal is waiting to be told, m_iRefusalTextId is not 0 and further refusals add no
    // second message. Several refused keystrokes in a row thus lead to one box.
    if (tell && m_iRefusalTextId == 0)
    {
        // Told once the keystrokes already typed are in: the fraction of a refused separator is
        // refused with it.
        m_iRefusalTextId = allowed.Find(',') < 0 ? TEXT_WHOLE_NUMBERS_ONLY : TEXT_NUMBER_ONLY;
        // Posting needs a window to receive the message. Without one the handler is called
        // directly, so the user is still told and the id does not stay set, which would block
        // later messages.
        if (IsCreated())
            PostMessage(WM_ADJUST_PAGE_TELL_REFUSAL);
        else
            OnTellRefusal(0, 0);
    }
    return text;
}

LRESULT CDlgMeasureAdjust::OnTellRefusal(WPARAM, LPARAM)
{
    // The id is taken into a local because the member is cleared before the box opens. A refusal
    // that occurs while the box is up then finds 0 and can post its own message.
    const int textId = m_iRefusalTextId;
    if (textId == 0)
        return 0;
    // What is typed from now on is typed by a user who has read why. Nothing of the page is
    // touched after the message: its modal loop may have closed the program.
    m_iRefusalTextId = 0;
    m_sRefusedSeparator = {};
    m_frame.Prompt().MessageBox(Text(textId), RawText(57344), MB_OK | MB_ICONINFORMATION);
    return 0;
}

double CDlgMeasureAdjust::ReadNumberFromEdit(CEdit* edit, bool* busy, const CString& allowed)
{
    // The filter may change the edit's content, so the number comes from the text it returns. A
    // comma becomes a point before parsing: "2,5" is read as "2.5" and gives 2.5, whichever
    // separator the language uses.
    CString text = FilterEditText(edit, busy, allowed);
    text.Replace(',', '.');
    return LeadingDouble(text);
}

// ---- UpdateControls and its fillers ----

BOOL CDlgMeasureAdjust::UpdateControls()
{
    // Reports FALSE without a window, so a caller can tell that nothing was filled.
    if (!IsCreated())
        return FALSE;
    const int offset = m_frame.GetLanguageOffset();
    auto text = [offset](int id) { return LangText(static_cast<UINT>(id), offset); };
    // Pairs of control id and text id. Several controls may share one text: 1092, 1313 and 1314
    // all show 5149. Texts that depend on the record or need a colon are set separately below.
    const std::pair<UINT, int> statics[] = {
        {1085, 5023}, {1092, 5149}, {1097, 5150}, {1098, 5151}, {1102, 5167}, {1106, 5136},
        {1110, 5137}, {1111, 5138}, {1213, 5255}, {1118, 5139}, {1127, 5152}, {1128, 5153},
        {1129, 5154}, {1093, 5030}, {1094, 5031}, {1095, 5032}, {1096, 5033}, {1300, 5331},
        {1303, 5343}, {1304, 5344}, {1313, 5149}, {1314, 5149}, {1305, 5334}, {1307, 5334},
        {1306, 5333}, {1308, 5333}, {1321, 5361}, {1322, 5362}, {1367, 5506}};
    for (const auto& [id, textId] : statics)
        SetText(id, text(textId));
    SetText(1130, text(5155) + ":");
    SetText(1131, text(5155) + ":");
    UpdateAutoUnitCheckText();
    SetText(1161, "ms");
    SetupProgramBrowseControl(m_browseStartProg, m_bBusyStartProg);
    SetupProgramBrowseControl(m_browseStopProg, m_bBusyStopProg);
    FillRateCombo();
    // The rows come before the trigger and limit controls on purpose. FillRow hands the units to
    // the frame, where TriggerUnitText picks them up, and fills the unit lists, from whose
    // selection UpdateLimitControls takes the limit labels. In the reverse order both would show
    // the former units or language.
    UpdateMeasurandRows();
    UpdateDiagramControls();
    UpdateTriggerControls();
    // FALSE and 0 mean no change between angle and speed, and both conditions. The limits already
    // typed are therefore kept.
    UpdateLimitControls(FALSE, 0);
    m_frame.UpdateMeasuredValues(3);
    UpdateProgramBrowsePaths();
    LayoutPage();
    return TRUE;
}

void CDlgMeasureAdjust::SetupProgramBrowseControl(CBrowseCtrl& browse, bool& busy)
{
    // The flag is up while the picker is reconfigured, so that a change it reports in the meantime
    // can be told from the user's. It is set to false at the end, not to its former value, so this
    // is not meant to be nested inside a section that holds the same flag.
    busy = true;
    // Clears the bits 0x18, sets the bits 0x66 and leaves the rest as they were: 0x1F becomes 0x07
    // and then 0x67. Running it again changes nothing, which matters because UpdateControls comes
    // here at each refresh.
    browse.SetBrowseStyle((browse.GetBrowseStyle() & ~0x18u) | 0x66u);
    browse.SetFolderFlags(browse.GetFolderFlags() | 0x140u);
    browse.SetTooltipText(Text(5247));
    browse.SetFolderDialogTitle(Text(5248));
    browse.SetFileDialogTitle(Text(5249));
    busy = false;
}

void CDlgMeasureAdjust::UpdateProgramBrowsePaths()
{
    // The paths go in only when they changed since the last time, so a path the user is typing
    // is not put back under the caret.
    if (m_strMeasureStartAddProg != m_strShownStartProg)
    {
        // The remembered copy is updated before the picker is written, so a nested call during
        // SetPathName finds both equal and does not write again.
        m_strShownStartProg = m_strMeasureStartAddProg;
        m_browseStartProg.SetPathName(m_strShownStartProg);
    }
    if (m_strMeasureStopAddProg != m_strShownStopProg)
    {
        m_strShownStopProg = m_strMeasureStopAddProg;
        m_browseStopProg.SetPathName(m_strShownStopProg);
    }
}

void CDlgMeasureAdjust::FillList(CKombiBox& list, bool shown,
                                 const std::vector<std::pair<int, CString>>& items, int selected)
{
    // A hidden list returns early and keeps its old items and selection. Code that reads such a
    // list gets what was last shown, not what the record now holds.
    if (!shown)
    {
        list.ShowWindow(SW_HIDE);
        return;
    }
    if (!(list.GetStyle() & WS_VISIBLE))
        list.ShowWindow(SW_SHOW);
    list.ResetItems();
    for (const auto& [value, itemText] : items)
        list.AddItem(itemText, static_cast<DWORD>(value));
    // The selection goes by the stored value, not by position, because callers leave out values
    // that are not on offer. With the values 0, 2 and 5 in the list, a stored 5 selects position
    // 2. A value that is not in the list selects nothing.
    list.SetCurSel(list.FindItemData(static_cast<DWORD>(selected)));
}

void CDlgMeasureAdjust::FillRateCombo()
{
    std::vector<std::pair<int, CString>> items;
    for (int rate = 1; rate <= 18; ++rate)
        items.emplace_back(rate, Text(GetMeasureRateTextId(rate)));
    FillList(m_cbRate, true, items, static_cast<int>(m_psMeasureAdjust->iMeasureRate));
    const int sel = m_cbRate.GetCurSel();
    // No selection counts as the high sample rate, just like rate 1. A stored rate outside 1 to 18
    // finds no item and so ends up here too.
    m_frame.SetHighSampleRate(sel < 0 || m_cbRate.GetItemData(sel) <= 1);
}

void CDlgMeasureAdjust::UpdateMeasurandCheckBoxes()
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    auto set = [](CButton& box, bool on)
    {
        // A box is written only when its state differs, which spares needless repainting. The
        // record's flags count as on when they are exactly 1.
        if ((box.GetCheck() == BST_CHECKED) != on)
            box.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    };
    set(m_chkTorque, r.bTorqueOn == 1);
    set(m_chkAngle, r.bAngleOn == 1);
    set(m_chkSpeed, r.bSpeedOn == 1);
    set(m_chkPower, r.bPowerOn == 1);
    set(m_chkAutoUnit, r.bAutoUnit == 1);
    // Without angle measurement the endless box disappears. With it, only the check mark is
    // updated here; making the box visible is left to ShowEndlessCheckBox, which also asks for the
    // sensor revision.
    if (r.bAngleOn != 1)
        m_chkEndless.ShowWindow(SW_HIDE);
    else
        set(m_chkEndless, m_frame.GetEndlessAngleFlag() == 1);
}

void CDlgMeasureAdjust::UpdateMeasurandRows()
{
    UpdateMeasurandCheckBoxes();
    for (int row = 0; row < 3; ++row)
    {
        const MeasurandRow& r = m_psMeasureAdjust->sRows[row];
        // The measurand id doubles as the id of its name text, so no separate table is needed for
        // the row labels.
        SetLabelText(kRowLabel[row], r.bShown ? Text(static_cast<int>(r.iMeasurandId)) + ":" : CString());
    }
    for (int row = 0; row < 3; ++row)
        FillRow(row);
}

void CDlgMeasureAdjust::FillRow(int row)
{
    const MeasurandRow& r = m_psMeasureAdjust->sRows[row];
    const int id = static_cast<int>(r.iMeasurandId);
    const bool shown = r.bShown != 0;
    std::vector<std::pair<int, CString>> items;
    // A measurand offers 0 to 4 decimals; a row with another id offers just 0, so the list is not
    // left empty.
    for (int d = 0; d <= (IsMeasurand(id) ? 4 : 0); ++d)
        items.emplace_back(d, CString::Formatted("%d", d));
    FillList(m_cbDecimals[row], shown, items, static_cast<int>(r.iDecimals));

    items.clear();
    for (int u = 0; u < UnitCount(id); ++u)
        items.emplace_back(u, Text(GetUnitTextId(u, id)));
    FillList(m_cbUnit[row], shown, items, static_cast<int>(r.iUnitIndex));
    // Also done for a row that is not shown, since the trigger labels take their unit from the
    // frame. The index is the distance from the torque id, the same one TriggerUnitText uses to
    // read it back.
    if (IsMeasurand(id))
        m_frame.SetUnitStringId(id - MEASURAND_TORQUE, GetUnitTextId(static_cast<int>(r.iUnitIndex), id));

    items.clear();
    // The list shows the averaging counts, but the item data and the record hold the index 0 to 9.
    for (int a = 0; a <= 9; ++a)
        items.emplace_back(a, CString::Formatted("%d", GetAveragingCount(a)));
    FillList(m_cbAveraging[row], shown, items, static_cast<int>(r.iAveragingIndex));

    items = {{0, Text(GetSignTextId(0))}, {1, Text(GetSignTextId(1))}};
    FillList(m_cbSign[row], shown, items, static_cast<int>(r.iSign));
}

void CDlgMeasureAdjust::UpdateDiagramControls()
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    ShowRateReduction();
    SetText(1266, Text(5312));
    SetText(1267, Text(r.iRateReduction > 1 ? 5313 : 5322));
    const int labels[4] = {5140, 5141, 5142, 5143};
    for (int axis = 0; axis < 4; ++axis)
    {
        const AxisSetting& a = r.sAxes[axis];
        SetLabelText(kAxisLabel[axis], a.bShown ? Text(labels[axis]) + ":" : CString());
        std::vector<std::pair<int, CString>> items;
        // Sources that are not on offer are left out. If the record's current source is among
        // them, FillList finds no match and the axis list shows no selection.
        for (int source = 0; source <= 5; ++source)
            if (a.bOffered[source])
                items.emplace_back(source, Text(GetAxisSourceTextId(source)));
        FillList(m_cbAxis[axis], a.bShown != 0, items, static_cast<int>(a.iSource));
    }
}

CString CDlgMeasureAdjust::TriggerUnitText(int sourceTextId) const
{
    // For a measurand the source's text id equals the measurand id, so the same value selects the
    // unit that FillRow last stored in the frame. Other sources get one fixed text.
    if (IsMeasurand(sourceTextId))
        return Text(m_frame.GetUnitStringId(sourceTextId - MEASURAND_TORQUE));
    return Text(5137);
}

void CDlgMeasureAdjust::UpdateTriggerLabel(UINT id, bool shown, const CString& text)
{
    SetLabelText(id, shown ? text : CString());
}

void CDlgMeasureAdjust::UpdateTriggerControls()
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    const int offset = m_frame.GetLanguageOffset();
    const bool startShown = r.bStartLevelShown == 1;
    const bool stopShown = r.bStopLevelShown == 1;

    // The values are written before the edits are made visible, so a field does not appear with
    // its former content. Fields that are not shown keep their text. The shown flags in the record
    // decide everything here; the method does not work out visibility itself.
    if (startShown)
    {
        ShowStartLevel();
        ShowStartDelay();
    }
    m_edStartLevel.ShowWindow(startShown ? SW_SHOW : SW_HIDE);
    m_edStartDelay.ShowWindow(startShown ? SW_SHOW : SW_HIDE);

    if (stopShown)
        ShowStopLevel();
    m_edStopLevel.ShowWindow(stopShown ? SW_SHOW : SW_HIDE);

    // The picker shows a time at least 15 s ahead; the record keeps its own until it is changed.
    if (r.bStartTimeShown == 1)
    {
        // Takes the later of the two times. With the clock at 2000, a stored 1000 is shown as
        // 2015, while a stored 5000 is shown unchanged. The record's field also serves as the
        // start delay, and a small number left from that use is lifted to 2015 in the same way.
        const int64_t shownTime = std::max<int64_t>(r.tStartTimeOrDelay, m_frame.NowSeconds() + 15);
        if (offset == LANG_ENGLISH)
        {
            m_dtStartTime.SetFormat("MM'/'dd'/'yyyy' '     HH':'mm':'ss");
            SetText(1145, "(MM/dd/yyyy   HH:mm:ss)");
        }
        else
        {
            // Every language but English gets the day-first format and its hint. In both formats
            // the quoted characters are literal separators, and the hint in 1145 has to be kept in
            // step with the format.
            m_dtStartTime.SetFormat("dd'.'MM'.'yyyy' '     HH':'mm':'ss");
            SetText(1145, "(TT.MM.JJJJ   HH:mm:ss)");
        }
        m_dtStartTime.SetTime(shownTime);
    }
    m_dtStartTime.ShowWindow(r.bStartTimeShown == 1 ? SW_SHOW : SW_HIDE);
    ShowItem(1145, r.bStartTimeShown == 1);

    if (r.bStopDurationShown == 1)
    {
        UpdateDurationUnitText();
        ShowStopDuration();
    }
    ShowItem(1147, r.bStopDurationShown == 1);
    m_edStopDuration.ShowWindow(r.bStopDurationShown == 1 ? SW_SHOW : SW_HIDE);

    if (r.bStopCountShown == 1)
    {
        UpdateCountUnitText();
        ShowStopCount();
    }
    m_edStopCount.ShowWindow(r.bStopCountShown == 1 ? SW_SHOW : SW_HIDE);
    ShowItem(1149, r.bStopCountShown == 1);

    const CString direction = Text(5156) + ":";
    const CString value = Text(5157) + ":";
    UpdateTriggerLabel(1134, startShown, direction);
    UpdateTriggerLabel(1135, stopShown, direction);
    UpdateTriggerLabel(1141, startShown,
                       TriggerUnitText(GetTriggerStartSourceTextId(static_cast<int>(r.iStartSource))));
    UpdateTriggerLabel(1142, stopShown,
                       TriggerUnitText(GetTriggerStopSourceTextId(static_cast<int>(r.iStopSource))));
    UpdateTriggerLabel(1139, startShown, value);
    UpdateTriggerLabel(1138, stopShown, value);
    UpdateTriggerLabel(1150, startShown, Text(5551));
    // The English label names its unit itself.
    ShowItem(1161, startShown && offset != LANG_ENGLISH);

    std::vector<std::pair<int, CString>> items;
    // The loops run over all possible sources, six for the start and seven for the stop, and take
    // those the record marks as offered. The source number goes into the item data, so gaps do not
    // shift the meaning of a selection.
    for (int s = 0; s <= 5; ++s)
        if (r.bStartSourceOffered[s])
            items.emplace_back(s, Text(GetTriggerStartSourceTextId(s)));
    FillList(m_cbStartSource, true, items, static_cast<int>(r.iStartSource));
    items.clear();
    for (int s = 0; s <= 6; ++s)
        if (r.bStopSourceOffered[s])
            items.emplace_back(s, Text(GetTriggerStopSourceTextId(s)));
    FillList(m_cbStopSource, true, items, static_cast<int>(r.iStopSource));

    // While a parameter set is applied, its own direction follows; no stored one is selected.
    const bool applying = m_frame.IsParameterSetPhase(53);
    items.clear();
    for (int d = 0; d <= 1; ++d)
        if (r.bStartDirectionOffered[d])
            items.emplace_back(d, Text(GetTriggerDirectionTextId(d)));
    // The -1 becomes 0xFFFFFFFF as item data, which neither direction has, so the list is left
    // without a selection.
    FillList(m_cbStartDirection, startShown, items, applying ? -1 : static_cast<int>(r.iStartDirection));
    items.clear();
    for (int d = 0; d <= 1; ++d)
        if (r.bStopDirectionOffered[d])
            items.emplace_back(d, Text(GetTriggerDirectionTextId(d)));
    FillList(m_cbStopDirection, stopShown, items, applying ? -1 : static_cast<int>(r.iStopDirection));
}

void CDlgMeasureAdjust::UpdateAutoUnitCheckText()
{
    // The text depends on whether angle or speed is measured, so it has to be set again when
    // bAngleOn changes as well as on a change of language.
    SetText(1244, Text(m_psMeasureAdjust->bAngleOn == 1 ? 5288 : 5287));
}

void CDlgMeasureAdjust::UpdateDurationUnitText()
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    // In double throughout: a 15-digit duration in hours is far beyond any integer count.
    double count = 0.0;
    // The test for a positive period keeps the division from being by zero; without a positive
    // duration or period the label shows 0. A duration of 10 with a period of 0.25 gives 40
    // points, and an incomplete last period is cut off.
    if (r.dStopDuration > 0.0 && r.dSamplePeriod > 0.0)
        count = std::trunc(r.dStopDuration / r.dSamplePeriod);
    CString word;
    // The count is whole at this point, so the other word starts at 100000000001: less about one
    // half that is still above the limit, while 100000000000 falls just below it. The exact
    // comparison with 1.0 further down works for the same reason. A count of 0 takes the same word
    // as larger counts.
    if (count - 0.499999999999 > 100000000000.0)
        word = Text(5201);
    else
        word = Text(count == 1.0 ? TEXT_MEASURE_POINT : 5193);
    SetText(1147, Text(static_cast<int>(r.iTimeUnitTextId)) + " (" + CString::Formatted("%.0f", count) + " " +
                      word + ")");
}

void CDlgMeasureAdjust::UpdateCountUnitText()
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    // The reduction multiplies the time because just one sample in that many is counted. 1000
    // points at a period of 0.01 with a reduction of 2 take 20 seconds; in a unit with the factor
    // 60 the label shows 0.3333, limited to four decimals.
    const double seconds = r.dStopCount * r.dSamplePeriod * static_cast<double>(r.iRateReduction);
    const double time = seconds / GetTimeUnitFactor(static_cast<int>(r.iTimeUnitTextId));
    const CString number = LocalizeDecimalSeparator(m_frame.GetLanguageOffset(), Trimmed("%0.4f", time));
    SetText(1149, Text(5193) + " (" + number + " " + Text(static_cast<int>(r.iTimeUnitTextId)) + ")");
}

// ---- value writers ----

void CDlgMeasureAdjust::ShowStartLevel()
{
    const double level = m_psMeasureAdjust->dStartLevel;
    // The edit shows at most six decimals, but the frame receives the unrounded level below.
    // 0.1234567 appears as 0.123457 and is passed on in full.
    SetEditText(m_edStartLevel, &m_bBusyStartLevel,
                LocalizeDecimalSeparator(m_frame.GetLanguageOffset(), Trimmed("%f", level)));
    m_frame.SetStartLevel(level);
}

void CDlgMeasureAdjust::ShowStopLevel()
{
    const double level = m_psMeasureAdjust->dStopLevel;
    SetEditText(m_edStopLevel, &m_bBusyStopLevel,
                LocalizeDecimalSeparator(m_frame.GetLanguageOffset(), Trimmed("%f", level)));
    // As for the start level, the frame is kept in step whenever the edit is rewritten.
    m_frame.SetStopLevel(level);
}

void CDlgMeasureAdjust::ShowStopDuration()
{
    // Shown in the unit its label names, as the reader multiplies it back.
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    // The record holds the duration in seconds and the factor is the seconds per unit: 90 with a
    // factor of 60 is shown as 1.5. ReadStopDurationFromEdit does the reverse.
    const double shown = r.dStopDuration / GetTimeUnitFactor(static_cast<int>(r.iTimeUnitTextId));
    SetEditText(m_edStopDuration, &m_bBusyStopDuration,
                LocalizeDecimalSeparator(m_frame.GetLanguageOffset(), Trimmed("%f", shown)));
}

void CDlgMeasureAdjust::ShowStopCount()
{
    // The count is held as a double because the edit takes eleven digits, and 99999999999 does not
    // fit into 32 bits.
    SetEditText(m_edStopCount, &m_bBusyStopCount, Trimmed("%f", m_psMeasureAdjust->dStopCount));
}

void CDlgMeasureAdjust::ShowStartDelay()
{
    // tStartTimeOrDelay has two uses, a delay for this edit and a point in time for the date
    // picker. Which one applies follows from the shown flags in the record. The cast makes the
    // argument match %lld on platforms where int64_t is a plain long.
    m_edStartDelay.SetWindowText(
        CString::Formatted("%lld", static_cast<long long>(m_psMeasureAdjust->tStartTimeOrDelay)));
}

void CDlgMeasureAdjust::ShowRateReduction()
{
    SetEditText(m_edRateReduction, &m_bBusyRateReduction,
                CString::Formatted("%u", static_cast<unsigned>(m_psMeasureAdjust->iRateReduction)));
}

void CDlgMeasureAdjust::ReadStopDurationFromEdit()
{
    double number = ReadNumberFromEdit(&m_edStopDuration, &m_bBusyStopDuration, m_strDurationChars);
    // Written as a negation so that a NaN is caught along with zero, negative and empty input. The
    // edit is then set to 1 as well, so that what is shown and what is stored agree.
    if (!(number > 0.0))
    {
        number = 1.0;
        SetEditText(m_edStopDuration, &m_bBusyStopDuration, "1");
    }
    const int unit = static_cast<int>(m_psMeasureAdjust->iTimeUnitTextId);
    // The record is changed only for the three known time units; with another id the stored
    // duration stays as it was. An entry of "1,5" in a unit with the factor 60 is stored as 90.
    if (unit == 5190 || unit == 5191 || unit == 5192)
        m_psMeasureAdjust->dStopDuration = number * GetTimeUnitFactor(unit);
}

// ---- refresh hooks of the record ----

void CDlgMeasureAdjust::RefreshValueEdits()
{
    // The record's base calls these hooks after changing its values. They do nothing without a
    // window or before the first load has ended; the later UpdateControls then shows the current
    // record.
    if (IsCreated() && !m_bFirstInit)
    {
        ShowRateReduction();
        UpdateTriggerControls();
    }
}

void CDlgMeasureAdjust::RefreshRowControls()
{
    // This also passes the units on to the frame, but it does not rewrite the unit labels of the
    // trigger and limit fields. After a change of unit those need their own update.
    if (IsCreated() && !m_bFirstInit)
        UpdateMeasurandRows();
}

void CDlgMeasureAdjust::RefreshDiagramControls()
{
    if (IsCreated() && !m_bFirstInit)
        UpdateDiagramControls();
}

void CDlgMeasureAdjust::RefreshTriggerControls()
{
    if (IsCreated() && !m_bFirstInit)
        UpdateTriggerControls();
}

// ---- endless box and automatic units ----

void CDlgMeasureAdjust::ShowEndlessCheckBox(BOOL checked, int measurandId)
{
    if (measurandId != MEASURAND_ANGLE)
    {
        m_chkEndless.ShowWindow(SW_HIDE);
        return;
    }
    // With a sensor revision of 1 or lower the box is not made visible here, but its check mark is
    // still set below, so its state matches the setting.
    if (m_frame.GetSensorRevision() > 1)
        m_chkEndless.ShowWindow(SW_SHOW);
    const int want = checked ? BST_CHECKED : BST_UNCHECKED;
    if (m_chkEndless.GetCheck() != want)
        m_chkEndless.SetCheck(want);
}

void CDlgMeasureAdjust::AutoConfigureUnits()
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    const CString port = m_frame.GetCurrentPortName();
    // Runs once per port: after the units have been set for a port, the user's own choice of units
    // stands until another port is connected or the remembered name changes.
    if (r.bAutoUnit != 1 || port.IsEmpty() || port == m_strAutoUnitPort)
        return;
    const double range = m_frame.GetUpperRangeValue();
    // A negative range stops the attempt before the port is remembered, so the next call for the
    // same port tries again.
    if (range < 0.0)
        return;
    m_strAutoUnitPort = port;
    const bool angle = r.bAngleOn == 1;
    // The second row leaves its raw unit.
    const int rawUnit = angle ? 2 : 5;
    // The raw unit, 2 for angle and 5 for speed, lies one past the last index that UnitCount
    // allows, so the unit list could not show it. In SetRowField the first argument 1 stands for
    // the unit and 0 for the decimals.
    if (static_cast<int>(r.sRows[ROW_SECOND].iUnitIndex) == rawUnit)
        SetRowField(1, 0, ROW_SECOND);

    int torqueUnit = 0, torqueDecimals = 0, powerUnit = 0, powerDecimals = 0;
    // The larger the range, the lower the unit index. A range of 50 gives torque unit 3 with 1
    // decimal, 500 gives unit 2 with 1, 5000 gives unit 1 with 2, 50000 gives unit 1 with 1, and
    // from 99999 on it is unit 0 with 3.
    if (range < 99.0)
    {
        torqueUnit = 3, torqueDecimals = 1, powerUnit = 2, powerDecimals = 3;
    }
    else if (range < 999.0)
    {
        torqueUnit = 2, torqueDecimals = 1, powerUnit = 2, powerDecimals = 2;
    }
    else if (range < 99999.0)
    {
        torqueUnit = 1, torqueDecimals = range < 9999.0 ? 2 : 1;
        // In this branch the range is at least 999, so the test applies just to the narrow band
        // from 999 up to 1000. There torque already has unit 1 while power keeps unit 2.
        if (range < 1000.0)
            powerUnit = 2, powerDecimals = 1;
        else
            powerUnit = 1, powerDecimals = 3;
    }
    else
    {
        torqueUnit = 0, torqueDecimals = 3, powerUnit = 0, powerDecimals = 2;
    }
    SetRowField(1, torqueUnit, ROW_TORQUE);
    SetRowField(0, torqueDecimals, ROW_TORQUE);
    // With angle measurement the power row is left alone; the limit lists also offer no power in
    // that case.
    if (!angle)
    {
        SetRowField(1, powerUnit, ROW_POWER);
        SetRowField(0, powerDecimals, ROW_POWER);
    }
    UpdateMeasurandRows();
}

// ---- IO/NIO controls ----

bool CDlgMeasureAdjust::IsLimitCheckSet() const
{
    return m_chkLimit[0].GetCheck() == BST_CHECKED || m_chkLimit[1].GetCheck() == BST_CHECKED;
}

void CDlgMeasureAdjust::FillLimitMeasurandCombos(BOOL afterVariantSwitch)
{
    const bool angle = m_psMeasureAdjust->bAngleOn == 1;
    const int stored[2] = {m_iIndexOfLimitedMeasurand1, m_iIndexOfLimitedMeasurand2};
    for (int c = 0; c < 2; ++c)
    {
        CKombiBox& list = m_cbLimitMeasurand[c];
        list.ResetItems();
        list.AddItem(Text(5030), 0);
        list.AddItem(Text(angle ? 5031 : 5032), 1);
        if (!angle)
            list.AddItem(Text(5033), 2);
        // Torque, index 0, means the same in both variants and is restored in either case. Index 1
        // changes between angle and speed and index 2 exists with speed alone, so after a switch
        // these are dropped. A stored 1 then leaves the list without a selection, and a negative
        // value means that no measurand was chosen.
        const bool restore = stored[c] == 0 || (stored[c] > 0 && !afterVariantSwitch);
        list.SetCurSel(restore ? list.FindItemData(static_cast<DWORD>(stored[c])) : -1);
        m_chkLimit[c].SetCheck(stored[c] >= 0 ? BST_CHECKED : BST_UNCHECKED);
        m_chkLimit[c].ShowWindow(stored[c] >= 0 ? SW_SHOW : SW_HIDE);
    }
}

void CDlgMeasureAdjust::UpdateLimitControls(BOOL afterVariantSwitch, int condition)
{
    bool remembered[2] = {false, false};
    CString texts[2][2];
    // Condition 0 refreshes both conditions and refills their lists; 1 or 2 treats just that one
    // and uses its list as it stands. The limit texts are read before the refill, because changing
    // the lists can clear or disable the edits, and they are written back at the end.
    if (condition == 0)
    {
        const int stored[2] = {m_iIndexOfLimitedMeasurand1, m_iIndexOfLimitedMeasurand2};
        for (int c = 0; c < 2; ++c)
            if (stored[c] == 0 || (stored[c] > 0 && !afterVariantSwitch))
            {
                remembered[c] = true;
                texts[c][0] = m_edLimit[2 * c].GetWindowText();
                texts[c][1] = m_edLimit[2 * c + 1].GetWindowText();
            }
        FillLimitMeasurandCombos(afterVariantSwitch);
    }
    for (int c = 0; c < 2; ++c)
    {
        if (condition != 0 && condition != c + 1)
            continue;
        const int sel = m_cbLimitMeasurand[c].GetCurSel();
        if (sel < 0)
        {
            // Without a selection the condition is emptied and locked, unless its texts were
            // remembered; the restoring loop below then puts the selection back.
            if (!remembered[c])
                c == 0 ? ClearLimitCondition1(TRUE) : ClearLimitCondition2(TRUE);
            continue;
        }
        // List index 0 torque (row 0), 1 angle or speed (row 1), 2 power (row 2).
        CKombiBox& units = m_cbUnit[std::min(sel, 2)];
        // The unit comes from the row's list as currently selected, not from the record, so that
        // list must be filled first. Without a selection there the label becomes empty.
        const int unitSel = units.GetCurSel();
        const CString unit = unitSel >= 0 ? units.GetLBText(unitSel) : CString();
        for (int side = 0; side < 2; ++side)
        {
            SetText(kLimitUnit[2 * c + side], unit);
            ShowItem(kLimitUnit[2 * c + side], true);
        }
    }
    // Up across the whole restoring loop, edits and list selections alike, whereas a busy flag
    // covers one edit at a time. Between two writes a pair of limits may be half old and half new.
    m_bWritingLimits = true;
    for (int c = 0; c < 2; ++c)
    {
        if (!remembered[c])
            continue;
        for (int side = 0; side < 2; ++side)
        {
            SetEditText(m_edLimit[2 * c + side], &m_bBusyLimit[2 * c + side], texts[c][side]);
            m_edLimit[2 * c + side].EnableWindow(TRUE);
        }
        const int stored = c == 0 ? m_iIndexOfLimitedMeasurand1 : m_iIndexOfLimitedMeasurand2;
        m_cbLimitMeasurand[c].SetCurSel(m_cbLimitMeasurand[c].FindItemData(static_cast<DWORD>(stored)));
        m_chkLimit[c].SetCheck(BST_CHECKED);
        m_chkLimit[c].ShowWindow(SW_SHOW);
    }
    m_bWritingLimits = false;
    // The list position can be stored directly because FillLimitMeasurandCombos gives each item
    // its own position as item data. No selection is stored as -1. The evaluation comes last,
    // since it needs the final edits and indices.
    m_iIndexOfLimitedMeasurand1 = m_cbLimitMeasurand[0].GetCurSel();
    m_iIndexOfLimitedMeasurand2 = m_cbLimitMeasurand[1].GetCurSel();
    UpdateIONIOConditionState();
}

void CDlgMeasureAdjust::ClearLimitCondition1(BOOL disable)
{
    m_edLimit[0].SetWindowText("");
    m_edLimit[1].SetWindowText("");
    ShowItem(kLimitUnit[0], false);
    ShowItem(kLimitUnit[1], false);
    // With TRUE the condition has no measurand: the edits are locked and the check box disappears.
    // With FALSE just the texts and unit labels go, and the edits stay as usable as they were.
    if (disable)
    {
        m_edLimit[0].EnableWindow(FALSE);
        m_edLimit[1].EnableWindow(FALSE);
        m_chkLimit[0].ShowWindow(SW_HIDE);
    }
    // The lamp is shared by both conditions, so it is reset here only when the other condition is
    // not checked.
    if (m_chkLimit[1].GetCheck() != BST_CHECKED)
        m_frame.SetIONIOLampState(2);
}

void CDlgMeasureAdjust::ClearLimitCondition2(BOOL disable)
{
    m_edLimit[2].SetWindowText("");
    m_edLimit[3].SetWindowText("");
    ShowItem(kLimitUnit[2], false);
    ShowItem(kLimitUnit[3], false);
    if (disable)
    {
        m_edLimit[2].EnableWindow(FALSE);
        m_edLimit[3].EnableWindow(FALSE);
        m_chkLimit[1].ShowWindow(SW_HIDE);
    }
    // The mirror image of the first condition: here the first check box decides whether the shared
    // lamp may be reset.
    if (m_chkLimit[0].GetCheck() != BST_CHECKED)
        m_frame.SetIONIOLampState(2);
}

void CDlgMeasureAdjust::UpdateLimitUnitTexts(int code, CKombiBox& unitList)
{
    // Maps the four measurand positions to the three list positions: 0 stays 0, 1 and 2 both
    // become 1, the entry shared by angle and speed, and 3 becomes 2 for power. Both conditions
    // are looked at, since they may limit the same measurand.
    const int index = code >= 2 ? code - 1 : code;
    const int unitSel = unitList.GetCurSel();
    const CString unit = unitSel >= 0 ? unitList.GetLBText(unitSel) : CString();
    for (int c = 0; c < 2; ++c)
        if (m_cbLimitMeasurand[c].GetCurSel() == index)
        {
            SetText(kLimitUnit[2 * c], unit);
            SetText(kLimitUnit[2 * c + 1], unit);
        }
}

void CDlgMeasureAdjust::UpdateIONIOConditionState()
{
    // The edits are the source and the strings follow them, so the edits must be written before
    // this is called. The base then evaluates the conditions from the strings; its qualified name
    // keeps this method from calling itself.
    m_strIOLowerLimitOfMeasurand1 = m_edLimit[0].GetWindowText();
    m_strIOUpperLimitOfMeasurand1 = m_edLimit[1].GetWindowText();
    m_strIOLowerLimitOfMeasurand2 = m_edLimit[2].GetWindowText();
    m_strIOUpperLimitOfMeasurand2 = m_edLimit[3].GetWindowText();
    CMeasureAdjustSettings::UpdateIONIOConditionState();
}

// ---- layout, painting, showing, keys ----

void CDlgMeasureAdjust::MoveIfChanged(CWnd* wnd, int x, int y, int cx, int cy)
{
    if (!wnd || !wnd->IsCreated())
        return;
    CRect now;
    wnd->GetWindowRect(&now);
    // GetWindowRect gives screen coordinates, while x and y are relative to the parent, so they
    // are converted before the comparison.
    if (CWnd* parent = wnd->GetParent())
        parent->ScreenToClient(&now);
    // This comparison is what lets OnPaint call LayoutPage: moving a window causes another paint,
    // and without it painting and moving could keep triggering each other.
    if (now.left == x && now.top == y && now.Width() == cx && now.Height() == cy)
        return;
    wnd->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgMeasureAdjust::LayoutPage()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect client;
    view->GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    // A view not laid out yet has no area; shrunk to it, the page would never be painted, and so
    // never laid out, again.
    if (w <= 0 || h <= 0)
        return;
    MoveIfChanged(this, 0, 0, w, h);
    // The frame follows the view but does not shrink below 530 by 340. A view 800 wide gives 781;
    // one 500 wide would give 481 and gets 530.
    MoveIfChanged(GetDlgItem(1085), 10, 5, std::max(w - 19, 530), std::max(h - 15, 340));
    CRect box;
    m_chkAngle.GetWindowRect(&box);
    // The height of the angle box is used for the speed and endless boxes as well, so the three
    // stay equal and follow the dialog's font.
    const int height = box.Height();
    const bool french = m_frame.GetLanguageOffset() == LANG_FRENCH;
    // In French the two boxes are 110 wide instead of 70. The angle box then starts at 100 and
    // ends at 210, exactly where the speed box begins, so changing one of these numbers affects
    // the other.
    MoveIfChanged(&m_chkAngle, french ? 100 : 140, 60, french ? 110 : 70, height);
    MoveIfChanged(&m_chkSpeed, french ? 210 : 240, 60, french ? 110 : 70, height);
    MoveIfChanged(&m_chkEndless, french ? 115 : 150, 80, 50, height);
}

void CDlgMeasureAdjust::OnPaint()
{
    CDialog::OnPaint();
    // Picks up the layout that was left out during start-up, and a changed size of the view with
    // it.
    if (!m_frame.IsStartUpPending() && IsWindowVisible())
        LayoutPage();
}

void CDlgMeasureAdjust::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show)
    {
        // During start-up the pending refresh is not carried out, but the flag stays set, so it is
        // made up for the next time the page is shown.
        if (!m_frame.IsStartUpPending() && m_bRefreshOnShow)
        {
            UpdateControls();
            m_bRefreshOnShow = false;
        }
        return;
    }
    // On hiding, a reduction outside 1 to 9999, such as the 0 of an emptied edit, is replaced by 1
    // in the record. The edit is not touched now; the flag makes UpdateControls write the 1 when
    // the page returns.
    DWORD& n = m_psMeasureAdjust->iRateReduction;
    if (n < 1 || n > 9999)
    {
        n = 1;
        m_bRefreshOnShow = true;
    }
}

BOOL CDlgMeasureAdjust::PreTranslateMessage(MSG* msg)
{
    // The frame's shortcuts are tried before the dialog's own key handling. TRUE marks the message
    // as dealt with, so the control that has the focus does not receive the key as well.
    if (m_frame.HandleShortcutKeys(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// The IO/NIO row of the storage names each condition's unit as the label beside it shows it.
CString CDlgMeasureAdjust::GetIONIOUnitText(int test) const
{
    // The lower label is enough because both labels of a condition carry the same unit. Test 2
    // reads the second condition and other values the first; without a window the result is empty.
    const CWnd* label = IsCreated() ? GetDlgItem(kLimitUnit[test == 2 ? 2 : 0]) : nullptr;
    return label ? label->GetWindowText() : CString();
}

void CDlgMeasureAdjust::SetRelabelPending()
{
    // Only marks the page. The texts are renewed by OnShowWindow the next time the page is shown,
    // so a page that is visible at the moment keeps its old texts until then.
    m_bRefreshOnShow = true;
}
