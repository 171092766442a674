/*
 * Puts texts with their unit into the fields of a display view and passes its button presses on to
 * the main window. All four views run the same code; a constant DisplayViewKind row supplies the
 * timer ids, accepted units and host calls. A text enters through SetFieldText, gets its unit in
 * FormatWithFixedUnit and marks its field as resting until OnTimer frees it. OnInitialUpdate looks
 * up the host and announces the view to it; until then Host() searches for the main window on each
 * call. Torque alone can also choose a unit by size, which formats a text without touching the
 * fields.
 */
#include "CAFormDisplay.h"

#include "app/FrameTexts.h"
#include "pages/settings/records/IMeasureSettingsHost.h"
#include "pages/settings/records/LeadingNumber.h"
#include "platform/CControlBar.h"
#include "platform/CDialog.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr UINT IDC_EDIT_VALUE = 1006;
constexpr UINT IDC_EDIT_TARE = 1003;
constexpr UINT IDC_EDIT_MIN = 1004;
constexpr UINT IDC_EDIT_MAX = 1005;
constexpr UINT IDC_BUTTON_TARE = 1000;
constexpr UINT IDC_BUTTON_MIN_RESET = 1001;
constexpr UINT IDC_BUTTON_MAX_RESET = 1002;
constexpr UINT FIELD_PAUSE_MS = 100;
constexpr UINT TEXT_TARE = 5087;
constexpr UINT TEXT_TARE_APPLIED = 5088;

// These lists are membership tests for the unit id the host reports. None may contain 0, because
// FormatWithFixedUnit uses 0 when there is no host.
constexpr int TORQUE_UNITS[] = {5091, 5092, 5093, 5094, 5095, 5096, 5097, 5098, 5319};
constexpr int ANGLE_UNITS[] = {5099, 5100, 5320};
constexpr int SPEED_UNITS[] = {5101, 5102, 5103, 5104, 5168, 5321};
constexpr int POWER_UNITS[] = {5105, 5106, 5107, 5108};

constexpr int UNIT_KNM = 5091;
constexpr int UNIT_NM = 5092;
constexpr int UNIT_CNM = 5093;
constexpr int UNIT_MNM = 5094;

using H = IDisplayViewHost;
// The views keep a reference to their row, not a copy, so the rows must live as long as the views;
// at namespace scope they do. Each view uses four timer ids from firstTimer on, here 13 to 16.
const DisplayViewKind TORQUE_VIEW{MV_TORQUE,
                                  13,
                                  WM_REGISTER_TORQUE,
                                  TORQUE_UNITS,
                                  std::size(TORQUE_UNITS),
                                  "n.a.",
                                  &H::OnTareTorque,
                                  &H::ResetMinTorque,
                                  &H::ResetMaxTorque};
const DisplayViewKind ANGLE_VIEW{MV_ANGLE,
                                 17,
                                 WM_REGISTER_ANGLE,
                                 ANGLE_UNITS,
                                 std::size(ANGLE_UNITS),
                                 " n.a.",
                                 &H::OnTareAngle,
                                 &H::ResetMinAngle,
                                 &H::ResetMaxAngle};
const DisplayViewKind SPEED_VIEW{MV_SPEED,
                                 21,
                                 WM_REGISTER_SPEED,
                                 SPEED_UNITS,
                                 std::size(SPEED_UNITS),
                                 " n.a.",
                                 &H::OnTareSpeed,
                                 &H::ResetMinSpeed,
                                 &H::ResetMaxSpeed};
const DisplayViewKind POWER_VIEW{MV_POWER,
                                 25,
                                 WM_REGISTER_POWER,
                                 POWER_UNITS,
                                 std::size(POWER_UNITS),
                                 " n.a.",
                                 &H::OnTarePower,
                                 &H::ResetMinPower,
                                 &H::ResetMaxPower};

CString Printed(const char* format, double value)
{
    return CString::Formatted(format, value);
}
} // namespace

CAFormDisplay::CAFormDisplay(const DisplayViewKind& kind) : CFormView(IDD), m_kind(kind) {}

// Null when the main window is absent or does not implement the interface, so callers have to test
// the result.
IDisplayViewHost* CAFormDisplay::Host() const
{
    return m_pMainFrame ? m_pMainFrame : dynamic_cast<IDisplayViewHost*>(AfxGetMainWnd());
}

int CAFormDisplay::LanguageOffset() const
{
    IDisplayViewHost* host = Host();
    return host ? host->GetLanguageOffset() : 1000;
}

void CAFormDisplay::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_EDIT_VALUE, m_editValue);
    DDX_Control(pDX, IDC_EDIT_TARE, m_editTare);
    DDX_Control(pDX, IDC_EDIT_MIN, m_editMin);
    DDX_Control(pDX, IDC_EDIT_MAX, m_editMax);
    DDX_Control(pDX, IDC_BUTTON_TARE, m_btnTare);
    DDX_Control(pDX, IDC_BUTTON_MIN_RESET, m_btnMinReset);
    DDX_Control(pDX, IDC_BUTTON_MAX_RESET, m_btnMaxReset);
}

// Built once, on the first call, and shared by the four views, since the handlers find what
// differs through m_kind. Naming the base class explicitly chains its map and avoids a call back
// into this function.
const CMessageMap* CAFormDisplay::GetMessageMap() const
{
    using M = MapOf<CAFormDisplay>;
    static const CMessageMap map{CFormView::GetMessageMap(),
                                 {M::Command(IDC_BUTTON_TARE, BN_CLICKED, &CAFormDisplay::OnTare),
                                  M::Command(IDC_BUTTON_MIN_RESET, BN_CLICKED, &CAFormDisplay::OnMinReset),
                                  M::Command(IDC_BUTTON_MAX_RESET, BN_CLICKED, &CAFormDisplay::OnMaxReset)}};
    return &map;
}

CEdit& CAFormDisplay::FieldEdit(int field)
{
    // The order must match the FIELD_ indexes. There is no range check here; SetFieldText does it
    // before calling.
    CEdit* edits[4] = {&m_editValue, &m_editTare, &m_editMin, &m_editMax};
    return *edits[field];
}

// The text is always written: the frame pushes the final values of a measurement without looking
// at the flags, and only a text it does not offer while a field rests stays unshown.
void CAFormDisplay::SetFieldText(int field, const CString& text)
{
    if (field < FIELD_VALUE || field > FIELD_MAX)
        return;
    m_bReady[field] = false;
    // Setting a timer id that is still running restarts it, so a text arriving during the rest
    // extends it by a full 100 ms from now.
    SetTimer(m_kind.firstTimer + static_cast<UINT>(field), FIELD_PAUSE_MS);
    FieldEdit(field).SetWindowText(FormatWithFixedUnit(text));
}

void CAFormDisplay::OnTimer(UINT_PTR id)
{
    // The distance from firstTimer is the field index: in the torque view id 15 frees field 2, the
    // minimum. The timer is killed because a Windows timer would otherwise keep firing.
    if (id >= m_kind.firstTimer && id <= m_kind.firstTimer + FIELD_MAX)
    {
        KillTimer(id);
        m_bReady[id - m_kind.firstTimer] = true;
    }
    CFormView::OnTimer(id);
}

CString CAFormDisplay::FormatWithFixedUnit(const CString& value) const
{
    IDisplayViewHost* host = Host();
    // The unit is checked before the "---" test, so with an unlisted unit or no host even "---" is
    // replaced by otherUnit.
    const int unitId = host ? host->GetUnitStringId(m_kind.measurand) : 0;
    if (std::find(m_kind.unitIds, m_kind.unitIds + m_kind.unitCount, unitId) ==
        m_kind.unitIds + m_kind.unitCount)
        return m_kind.otherUnit;
    if (value == "---")
        return value;
    return value + " " + LangText(static_cast<UINT>(unitId), LanguageOffset());
}

void CAFormDisplay::OnTare()
{
    IDisplayViewHost* host = Host();
    if (!host)
        return;
    // Flag 1 means no tare is applied. A press then sets it to 0 and shows text 5088; the next
    // press sets it back to 1 and shows 5087. The flag changes before the host's tare function
    // runs, so that function already finds the new state.
    const bool applyTare = host->GetTareOffFlag(m_kind.measurand) == 1;
    host->SetTareOffFlag(m_kind.measurand, applyTare ? 0 : 1);
    m_btnTare.SetWindowText(LangText(applyTare ? TEXT_TARE_APPLIED : TEXT_TARE, host->GetLanguageOffset()));
    (host->*m_kind.tare)();
}

// OnTare is a toggle, so it may be called only while the flag is 0; otherwise this would apply a
// tare instead of removing it.
void CAFormDisplay::ResetTare()
{
    IDisplayViewHost* host = Host();
    if (host && host->GetTareOffFlag(m_kind.measurand) == 0)
        OnTare();
}

void CAFormDisplay::OnMinReset()
{
    if (IDisplayViewHost* host = Host())
        (host->*m_kind.resetMin)();
}

void CAFormDisplay::OnMaxReset()
{
    if (IDisplayViewHost* host = Host())
        (host->*m_kind.resetMax)();
}

// Alt in a floating bar gives the focus to the main window, so its menu can take the key; the
// key itself goes its usual way.
BOOL CAFormDisplay::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_SYSKEYDOWN && msg->wParam == VK_MENU && m_pMainFrame)
    {
        CControlBar* bar = nullptr;
        // The view need not be a direct child of the bar, so the search climbs the parents and
        // stops at the nearest control bar.
        for (CWnd* w = GetParent(); w && !bar; w = w->GetParent())
            bar = dynamic_cast<CControlBar*>(w);
        if (bar && bar->IsFloating())
            if (CWnd* main = AfxGetMainWnd())
                main->SetFocus();
    }
    return CFormView::PreTranslateMessage(msg);
}

void CAFormDisplay::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    // Later initial updates stop here, so the view registers with the main window only once.
    if (!m_bFirstUpdate)
        return;
    // The bar gives the fields fonts of a fixed character width; a long value is drawn smaller
    // rather than squeezed.
    for (int field = FIELD_VALUE; field <= FIELD_MAX; ++field)
        FieldEdit(field).SetFitTextToWidth(true);
    for (CButton* button : {&m_btnTare, &m_btnMinReset, &m_btnMaxReset})
        button->SetFitTextToWidth(true);
    CWnd* main = AfxGetMainWnd();
    m_pMainFrame = dynamic_cast<IDisplayViewHost*>(main);
    // The pointer travels as a CWnd*, so the receiver must cast the WPARAM back to exactly that
    // type before going to a derived class. The message is posted, so it is handled only after
    // this function has returned control to the message loop.
    if (main)
        main->PostMessage(m_kind.registerMessage, reinterpret_cast<WPARAM>(static_cast<CWnd*>(this)),
                          REGISTER_VIEW_MARK);
    m_bFirstUpdate = FALSE;
}

CAFormTorque::CAFormTorque() : CAFormDisplay(TORQUE_VIEW) {}
CAFormAngle::CAFormAngle() : CAFormDisplay(ANGLE_VIEW) {}
CAFormSpeed::CAFormSpeed() : CAFormDisplay(SPEED_VIEW) {}
CAFormPower::CAFormPower() : CAFormDisplay(POWER_VIEW) {}

CString CAFormTorque::FormatWithUnit(const CString& value, int autoUnit, CString* numberOut, CString* unitOut,
                                     int* unitIdOut) const
{
    if (autoUnit != 1)
        return FormatWithFixedUnit(value);
    // The number reads in the C locale whatever the user's; only the result takes the language's
    // decimal separator.
    double d = LeadingDouble(value);
    // Written as a negated range so that NaN fails too, along with zero and negative values. The
    // upper limit keeps n at 9 or below, which the SCALE index relies on. This return leaves all
    // the output parameters unwritten.
    if (!(d >= 0.01 && d <= 9999999999.0))
        return "n.a.";
    int n = 0;
    // Splits the value into a leading part below 10 and its decade n: 12340 cN·m becomes 1.234
    // with n = 4, which case 4 prints as 123.4 N·m.
    while (d >= 10.0)
    {
        d /= 10.0;
        ++n;
    }
    int unitId = UNIT_CNM;
    CString number;
    switch (n)
    {
    case 9:
    case 8:
    case 7:
    case 6:
    {
        // One kN·m is 100000 cN·m, so from n = 6 on the leading part is scaled up again: 2500000
        // cN·m gives 2.5 and n = 6, times 10 is 25.0 kN·m.
        static constexpr double SCALE[] = {10.0, 100.0, 1000.0, 10000.0};
        unitId = UNIT_KNM;
        number = Printed("%0.1f", d * SCALE[n - 6]);
        break;
    }
    case 5:
        unitId = UNIT_KNM;
        number = Printed("%0.2f", d);
        break;
    case 4:
        unitId = UNIT_NM;
        number = Printed("%0.1f", d * 100.0);
        break;
    case 3:
        unitId = UNIT_NM;
        number = Printed("%0.1f", d * 10.0);
        break;
    case 2:
        unitId = UNIT_NM;
        number = Printed("%0.2f", d);
        break;
    case 1:
        unitId = UNIT_CNM;
        // The incoming text is passed on as it is, so it keeps its own number of decimals.
        number = value;
        break;
    default:
    {
        // Only n = 0 arrives here, with d from 0.01 to below 10. Above 1 the value stays in cN·m;
        // otherwise m counts the steps that lift it above 1.
        int m = 0;
        while (d <= 1.0 && d > 0.0)
        {
            d *= 10.0;
            ++m;
        }
        if (m == 0)
        {
            unitId = UNIT_CNM;
            number = Printed("%0.2f", d);
        }
        else
        {
            unitId = UNIT_MNM;
            // One cN·m is 10 mN·m, so only the first step belongs to the conversion and the others
            // are divided out again. 0.5 gives m = 1 and 5.0 mN·m; 0.05 ends at 5 with m = 2, and
            // 5 / 10 prints 0.50 mN·m.
            number = m == 1 ? Printed("%0.1f", d) : Printed("%0.2f", m == 2 ? d / 10.0 : d / 100.0);
        }
        break;
    }
    }
    const int language = LanguageOffset();
    if (unitIdOut)
        *unitIdOut = unitId;
    const CString unit = LangText(static_cast<UINT>(unitId), language);
    if (numberOut && unitOut)
    {
        *numberOut = ConvertDecimalSeparator(number, language);
        *unitOut = ConvertDecimalSeparator(unit, language);
    }
    return ConvertDecimalSeparator(number + " " + unit, language);
}
