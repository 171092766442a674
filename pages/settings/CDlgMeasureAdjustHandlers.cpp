// The measurement-settings page's handlers: every change goes into the record at once and the
// dependent controls, the frame's displays and the sensor follow.

#include "CDlgMeasureAdjust.h"

#include "CDlgParameterSets.h"

#include "platform/CStringTable.h"

#include <cstdlib>

namespace
{
// Used by the start delay, which accepts whole seconds-style digits only; the limit edits take the
// wider set below with sign and both decimal separators.
constexpr const char* kDigits = "0123456789";
constexpr const char* kNumberChars = "0123456789.,-+";

// Gives the value attached to the selected entry, not its position in the list, so lists may omit
// or reorder entries. Without a selection it gives -1, which the handlers below take as "nothing
// to do".
int SelectedData(const CKombiBox& list)
{
    const int sel = list.GetCurSel();
    return sel < 0 ? -1 : static_cast<int>(list.GetItemData(sel));
}
} // namespace

// ---- rate, rows and axes ----

void CDlgMeasureAdjust::OnCbnSelchangeRate()
{
    const int rate = SelectedData(m_cbRate);
    if (rate < 0)
        return;
    if (rate != static_cast<int>(m_psMeasureAdjust->iMeasureRate))
        SetMeasureRate(rate);
    // Set even when the rate is the stored one, so the frame's flag agrees with the list after
    // each valid selection. Rates 0 and 1 count as high, 2 and above do not.
    m_frame.SetHighSampleRate(rate < 2);
}

// Stores the rate first, because the helpers called after it get no rate passed and must find the
// new one in the record. The stop duration is read from its edit again only after the new time
// unit is stored, and the unit labels are updated last.
void CDlgMeasureAdjust::SetMeasureRate(int index)
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    r.iMeasureRate = static_cast<DWORD>(index);
    UpdateSamplePeriod();
    r.iTimeUnitTextId = static_cast<DWORD>(GetMeasureRateTimeUnit(index));
    ReadStopDurationFromEdit();
    m_frame.MarkMeasurePageTextsOutdated();
    UpdateDurationUnitText();
    UpdateCountUnitText();
}

// Row 0 is torque and row 2 power in both variants; the middle row is the one that changes. With
// bAngleOn at 1 row 1 gives code 1, otherwise 2. These codes are separate from the MEASURAND_ ids
// kept in the rows.
int CDlgMeasureAdjust::RowMeasurandCode(int row) const
{
    // Codes of the limit unit labels: 0 torque, 1 angle, 2 speed, 3 power.
    if (row == 0)
        return 0;
    if (row == 2)
        return 3;
    return m_psMeasureAdjust->bAngleOn == 1 ? 1 : 2;
}

// The field numbers are 0 decimals, 1 unit, 2 averaging and 3 sign. The lists here, the stored
// values and the pointers in SetRowField must keep this same sequence, or a selection would be
// compared with or written to another field. The lists are indexed before SetRowField checks any
// range, so callers must pass field 0 to 3 and row 0 to 2.
void CDlgMeasureAdjust::OnRowList(int field, int row)
{
    CKombiBox* lists[4] = {m_cbDecimals, m_cbUnit, m_cbAveraging, m_cbSign};
    const int value = SelectedData(lists[field][row]);
    if (value < 0)
        return;
    const MeasurandRow& r = m_psMeasureAdjust->sRows[row];
    const DWORD stored[4] = {r.iDecimals, r.iUnitIndex, r.iAveragingIndex, r.iSign};
    if (static_cast<DWORD>(value) != stored[field])
        SetRowField(field, value, row);
    // A unit selection refreshes the limit labels even if the stored unit was already the same.
    if (field == 1)
        UpdateLimitUnitTexts(RowMeasurandCode(row), m_cbUnit[row]);
}

// Writes one field of a row, mirrors it into the hidden store row for angle or speed, and then
// updates whatever shows the measurand. What follows the write depends on the row's measurand id,
// not on its position, since the second row can hold either angle or speed.
void CDlgMeasureAdjust::SetRowField(int field, int value, int row)
{
    MeasureAdjustStruct& rec = *m_psMeasureAdjust;
    auto set = [field, value](MeasurandRow& r)
    {
        DWORD* fields[4] = {&r.iDecimals, &r.iUnitIndex, &r.iAveragingIndex, &r.iSign};
        *fields[field] = static_cast<DWORD>(value);
    };
    if (field < 0 || field > 3 || row < 0 || row > 2)
        return;
    MeasurandRow& r = rec.sRows[row];
    set(r);
    const int id = static_cast<int>(r.iMeasurandId);
    // The store row keeps what the shown second row shows.
    if (id == MEASURAND_ANGLE)
        set(rec.sRows[ROW_ANGLE_STORE]);
    else if (id == MEASURAND_SPEED)
        set(rec.sRows[ROW_SPEED_STORE]);
    // A row with another id keeps the stored value, but no display, trigger label or tare is
    // touched for it.
    if (id < MEASURAND_TORQUE || id > MEASURAND_POWER)
        return;
    // The frame counts measurands from zero, so torque becomes 0. This relies on the ids from
    // torque to power being consecutive.
    const int measurand = id - MEASURAND_TORQUE;
    switch (field)
    {
    case 0:
        m_frame.UpdateMeasuredValues(3);
        break;
    // The tare is reset before the values are refreshed, so that the refresh no longer works with
    // a tare taken in the previous unit. The new unit text goes to the frame and the trigger
    // labels first.
    case 1:
    {
        const int unitId = GetUnitTextId(value, id);
        m_frame.SetUnitStringId(measurand, unitId);
        UpdateTriggerUnitTexts(id, unitId);
        m_frame.ResetDisplayTare(measurand);
        m_frame.UpdateMeasuredValues(3);
        break;
    }
    case 3:
        // A tare taken under one sign is wrong under the other: it goes, and the button says so.
        // The power's sign follows the torque's and the speed's, so its tare goes with theirs.
        m_frame.ResetDisplayTare(measurand);
        if (id == MEASURAND_TORQUE || id == MEASURAND_SPEED)
            m_frame.ResetDisplayTare(MEASURAND_POWER - MEASURAND_TORQUE);
        m_frame.UpdateMeasuredValues(3);
        break;
    // Averaging, field 2, ends here: it is stored and needs no refresh of the displays.
    default:
        break;
    }
}

// A trigger source is matched to a measurand through its text id, so measurand ids and source text
// ids must stay the same numbers. Start and stop are tested separately, because both triggers may
// use the measurand whose unit has changed.
void CDlgMeasureAdjust::UpdateTriggerUnitTexts(int measurandId, int unitTextId)
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    if (GetTriggerStartSourceTextId(static_cast<int>(r.iStartSource)) == measurandId)
        SetText(1141, Text(unitTextId));
    if (GetTriggerStopSourceTextId(static_cast<int>(r.iStopSource)) == measurandId)
        SetText(1142, Text(unitTextId));
}

void CDlgMeasureAdjust::OnAxisList(int axis)
{
    const int source = SelectedData(m_cbAxis[axis]);
    if (source >= 0 && source != static_cast<int>(m_psMeasureAdjust->sAxes[axis].iSource))
        SetAxisSource(axis, source);
}

// Sets the source of one axis and keeps the Y axes' offers consistent: a source from 2 upwards
// that one Y axis uses is withdrawn from the other two, and returned when that axis lets it go.
// Source 0 means off. For example, Y1 going from 2 to 3 gives 2 back to Y2 and Y3 and takes 3 away
// from them.
void CDlgMeasureAdjust::SetAxisSource(int axis, int source)
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    AxisSetting* a = r.sAxes;
    if (axis < 0 || axis > 3 || source < 0 || source > 5)
        return;
    auto offer = [a](int src, int except, BYTE on)
    {
        for (int y = AXIS_Y1; y <= AXIS_Y3; ++y)
            if (y != except)
                a[y].bOffered[src] = on;
    };
    // Read before the new source overwrites it, since the old one decides what is offered to the
    // other axes again.
    const int old = static_cast<int>(a[axis].iSource);
    a[axis].iSource = static_cast<DWORD>(source);
    if (axis == AXIS_X)
    {
        // A preset is applied only when the X source differs from the last one, so setting the
        // same source again leaves the axis settings alone.
        if (source != m_iLastXAxisSource)
        {
            m_iLastXAxisSource = source;
            switch (source)
            {
            case 1:
                ApplyAxisPresetXTime();
                break;
            case 2:
                ApplyAxisPresetXTorque();
                break;
            case 3:
                ApplyAxisPresetXAngle();
                break;
            case 4:
                ApplyAxisPresetXSpeed();
                break;
            case 5:
                ApplyAxisPresetXPower();
                break;
            default:
                break;
            }
        }
    }
    else if (source == 0)
    {
        // Sources 0 and 1 are not exclusive, so leaving them gives nothing back to the other axes.
        if (old >= 2)
            offer(old, axis, 1);
    }
    else if (source >= 2)
    {
        if (old >= 2)
            offer(old, axis, 1);
        if (old == 0 || old >= 2)
            offer(source, axis, 0);
    }

    // Y1 is filled when the X source leaves it empty.
    const bool angle = r.bAngleOn == 1;
    const auto off = [a](int y) { return a[y].iSource == 0; };
    // This check runs after a change of any axis, so it can also undo switching off the last
    // curve. With X at 1 in the angle variant and Y2 off, setting Y1 from 2 to 0 first offers 2
    // again, then finds both axes off and puts 2 back on Y1.
    int fill = -1;
    switch (a[AXIS_X].iSource)
    {
    case 1:
        if (angle ? (off(AXIS_Y1) && off(AXIS_Y2)) : (off(AXIS_Y1) && off(AXIS_Y2) && off(AXIS_Y3)))
            fill = 2;
        break;
    case 2:
        // Torque is already on X here, so Y1 gets the variant's second measurand instead: 3 with
        // the angle on, 4 otherwise.
        if (angle ? off(AXIS_Y1) : (off(AXIS_Y1) && off(AXIS_Y2)))
            fill = angle ? 3 : 4;
        break;
    case 3:
        if (off(AXIS_Y1))
            fill = 2;
        break;
    case 4:
    case 5:
        if (off(AXIS_Y1) && off(AXIS_Y2))
            fill = 2;
        break;
    default:
        break;
    }
    // Each condition above requires Y1 to be off, so no earlier source of Y1 has to be returned
    // before the new one is withdrawn from Y2 and Y3.
    if (fill >= 0)
    {
        a[AXIS_Y1].iSource = static_cast<DWORD>(fill);
        offer(fill, AXIS_Y1, 0);
    }
    UpdateDiagramControls();
}

// The busy flag stops the handler from running again on changes it makes to the edit itself. The
// number is cut to a whole one, so 0.5 becomes 0 and is then replaced by 1, in the edit as well as
// in the record.
void CDlgMeasureAdjust::OnEnChangeRateReduction()
{
    if (m_bBusyRateReduction)
        return;
    long n =
        static_cast<long>(ReadNumberFromEdit(&m_edRateReduction, &m_bBusyRateReduction, m_strReductionChars));
    if (n == 0)
    {
        n = 1;
        SetEditText(m_edRateReduction, &m_bBusyRateReduction, CString::Formatted("%li", n));
    }
    m_psMeasureAdjust->iRateReduction = static_cast<DWORD>(n);
    SetText(1267, Text(n < 2 ? 5322 : 5313));
    UpdateCountUnitText();
    UpdateDurationUnitText();
}

// ---- triggers ----

void CDlgMeasureAdjust::OnCbnSelchangeStartSource()
{
    const int source = SelectedData(m_cbStartSource);
    if (source < 0)
        return;
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    if (source == 0)
    {
        m_edStartDelay.SetWindowText("");
    }
    else if (source == 5)
    {
        m_frame.SetStartBySystemTime(true);
        m_edStartDelay.SetWindowText("");
    }
    else
    {
        // The record has one field for both the start time and the delay in use. When the
        // system-time start is left, the old time must go, or it would be taken as a huge delay.
        // The frame has to be asked before its flag is cleared on the next step.
        if (m_frame.IsStartBySystemTime())
            r.tStartTimeOrDelay = 0;
        m_frame.SetStartBySystemTime(false);
    }
    // The delay edit is cleared before this call, because its change handler writes to the same
    // record field in which ApplyStartSource puts the start time. Cleared afterwards, it could
    // overwrite that time with 0.
    if (source != static_cast<int>(r.iStartSource))
        SetTriggerField(0, source);
    FocusTriggerEdit(0, source);
}

void CDlgMeasureAdjust::OnCbnSelchangeStopSource()
{
    const int source = SelectedData(m_cbStopSource);
    if (source < 0)
        return;
    if (source != static_cast<int>(m_psMeasureAdjust->iStopSource))
        SetTriggerField(1, source);
    FocusTriggerEdit(1, source);
}

void CDlgMeasureAdjust::OnDirectionList(int which)
{
    const int direction = SelectedData(which == 0 ? m_cbStartDirection : m_cbStopDirection);
    if (direction < 0)
        return;
    const DWORD stored = which == 0 ? m_psMeasureAdjust->iStartDirection : m_psMeasureAdjust->iStopDirection;
    // In parameter-set phase 54 an unchanged direction is written too, so that the trigger
    // controls are updated all the same.
    if (static_cast<DWORD>(direction) != stored || m_frame.IsParameterSetPhase(54))
        SetTriggerField(2 + which, direction);
    FocusTriggerEdit(2 + which, direction);
}

// Kinds 0 and 1 are the start and stop source, 2 and 3 the start and stop direction;
// FocusTriggerEdit uses the same numbers. A new source also resets its condition to a default, a
// new direction does not. An unknown kind changes nothing.
void CDlgMeasureAdjust::SetTriggerField(int kind, int value)
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    switch (kind)
    {
    case 0:
        r.iStartSource = static_cast<DWORD>(value);
        ApplyStartSource();
        break;
    case 1:
        r.iStopSource = static_cast<DWORD>(value);
        ApplyStopSource();
        break;
    case 2:
        r.iStartDirection = static_cast<DWORD>(value);
        break;
    case 3:
        r.iStopDirection = static_cast<DWORD>(value);
        break;
    default:
        return;
    }
    UpdateTriggerControls();
}

// Decides which start controls are to be shown and gives the chosen condition a fresh value: level
// 0 for sources 1 to 4, or a time 15 seconds ahead for source 5. Any level or time entered earlier
// is therefore lost when the source changes.
void CDlgMeasureAdjust::ApplyStartSource()
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    const DWORD s = r.iStartSource;
    if (s == 0)
    {
        r.bStartLevelShown = 0;
        r.bStartTimeShown = 0;
    }
    else if (s >= 1 && s <= 4)
    {
        r.bStartLevelShown = 1;
        r.bStartTimeShown = 0;
        r.dStartLevel = 0.0;
        ShowStartLevel();
    }
    else if (s == 5)
    {
        r.bStartLevelShown = 0;
        r.bStartTimeShown = 1;
        r.tStartTimeOrDelay = m_frame.NowSeconds() + 15;
        m_dtStartTime.SetTime(r.tStartTimeOrDelay);
    }
}

// At most one of the three flags ends up set, as the source ranges do not overlap. The matching
// value restarts at 0 for a level and at 1 for a duration or a count, while the values of the
// other conditions stay stored.
void CDlgMeasureAdjust::ApplyStopSource()
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    const DWORD s = r.iStopSource;
    r.bStopLevelShown = s >= 1 && s <= 4;
    r.bStopDurationShown = s == 5;
    r.bStopCountShown = s == 6;
    if (s >= 1 && s <= 4)
        r.dStopLevel = 0.0;
    else if (s == 5)
        r.dStopDuration = 1.0;
    else if (s == 6)
        r.dStopCount = 1.0;
}

void CDlgMeasureAdjust::FocusTriggerEdit(int kind, int value)
{
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    auto selectAll = [](CEdit& e)
    {
        e.SetFocus();
        e.SetSel(0, -1);
    };
    if (kind == 0 || kind == 2)
    {
        // For kind 2 the value is a direction and says nothing about which edit is in use, so the
        // source comes from the record. For kind 0 the value is the source itself.
        const int source = kind == 2 ? static_cast<int>(r.iStartSource) : value;
        if (source >= 1 && source <= 4)
            selectAll(m_edStartLevel);
        else if (source == 5)
            m_dtStartTime.SetFocus();
        return;
    }
    const int source = kind == 3 ? static_cast<int>(r.iStopSource) : value;
    if (source >= 1 && source <= 4)
        selectAll(m_edStopLevel);
    else if (source == 5)
        selectAll(m_edStopDuration);
    else if (source == 6)
        selectAll(m_edStopCount);
}

void CDlgMeasureAdjust::OnEnChangeStartLevel()
{
    if (m_bBusyStartLevel)
        return;
    // The level goes to the record and to the frame, which keeps its own copy; both must change
    // together. The stop level below works the same way.
    m_psMeasureAdjust->dStartLevel = ReadNumberFromEdit(&m_edStartLevel, &m_bBusyStartLevel, m_strLevelChars);
    m_frame.SetStartLevel(m_psMeasureAdjust->dStartLevel);
}

void CDlgMeasureAdjust::OnEnChangeStopLevel()
{
    if (m_bBusyStopLevel)
        return;
    m_psMeasureAdjust->dStopLevel =
        ReadNumberFromEdit(&m_edStopLevel, &m_bBusyStopLevel, m_strStopLevelChars);
    m_frame.SetStopLevel(m_psMeasureAdjust->dStopLevel);
}

void CDlgMeasureAdjust::OnEnChangeStopDuration()
{
    if (m_bBusyStopDuration)
        return;
    ReadStopDurationFromEdit();
    UpdateDurationUnitText();
}

void CDlgMeasureAdjust::OnEnChangeStopCount()
{
    if (m_bBusyStopCount)
        return;
    m_psMeasureAdjust->dStopCount = ReadNumberFromEdit(&m_edStopCount, &m_bBusyStopCount, m_strCountChars);
    UpdateCountUnitText();
}

void CDlgMeasureAdjust::OnDtnDatetimechangeStartTime(NMHDR*, LRESULT* result)
{
    int64_t t = 0;
    m_dtStartTime.GetTime(t);
    // Only a time that is not in the future is moved. With now at 1000, a choice of 1000 becomes
    // 1015, while 1005 is accepted although it is less than 15 seconds away.
    const int64_t earliest = m_frame.NowSeconds() + 15;
    if (t <= m_frame.NowSeconds())
    {
        t = earliest;
        m_dtStartTime.SetTime(t);
    }
    m_psMeasureAdjust->tStartTimeOrDelay = t;
    if (result)
        *result = 0;
}

// ---- start delay ----

void CDlgMeasureAdjust::OnEnChangeStartDelay()
{
    const CString before = m_edStartDelay.GetWindowText();
    // The filter removes everything but digits, and each rewrite of the edit can bring this
    // handler up again from inside the call. That is why the text before and after is compared.
    CString text = FilterEditText(&m_edStartDelay, &m_bBusyStartDelay, kDigits);
    // A removed character caused a notification of its own, which has stored the value.
    if (text != before)
        return;
    bool changed = false;
    // Values above the maximum are replaced by 5000 before the length is looked at, so the length
    // rule meets only texts padded with zeros: "00120" loses its first zero and becomes "0120".
    if (std::atoi(text) > 5000)
    {
        text = "5000";
        changed = true;
    }
    else if (text.GetLength() > 4)
    {
        text.Delete(text[0] == '0' ? 0 : 4);
        changed = true;
    }
    if (changed)
        m_edStartDelay.SetWindowText(text);
    m_psMeasureAdjust->tStartTimeOrDelay = std::atoi(text);
}

// Returns TRUE when the delay may stay or the proposal was taken, FALSE when the user cancelled
// and has to correct it. An exact "0" passes as no delay; an empty edit reads as 0 but is not that
// text, so it gets the proposal 20.
BOOL CDlgMeasureAdjust::CheckStartDelay(BOOL refocus)
{
    if (m_bStartDelayCheckActive || !IsCreated() || !(m_edStartDelay.GetStyle() & WS_VISIBLE))
        return TRUE;
    const CString text = m_edStartDelay.GetWindowText();
    if (text == "0")
        return TRUE;
    const int value = std::atoi(text);
    CString proposal;
    int message = 0;
    if (value < 20)
    {
        proposal = "20";
        message = 5531;
    }
    else if (text.GetLength() > 1 && text[text.GetLength() - 1] != '0')
    {
        // Rounds down to a multiple of ten by replacing the last digit: "137" gives "130" and "25"
        // gives "20". As values below 20 were handled before, the proposal cannot fall under the
        // minimum.
        proposal = text.Left(text.GetLength() - 1) + "0";
        message = 5532;
    }
    else
    {
        return TRUE;
    }
    // Set before the box opens, because the box takes the focus from the edit and the kill-focus
    // handler would otherwise start the same check a second time.
    m_bStartDelayCheckActive = 1;
    CString prompt;
    prompt.Format(Text(message), std::atoi(proposal));
    const int answer =
        m_frame.Prompt().MessageBox(prompt, RawText(57344), MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
    if (answer == IDOK)
    {
        m_bStartDelayCheckActive = 0;
        m_psMeasureAdjust->tStartTimeOrDelay = std::atoi(proposal);
        m_frame.BeginBusyCursor();
        m_edStartDelay.SetWindowText(proposal);
        m_frame.EndBusyCursor();
        return TRUE;
    }
    // The delayed refocus also clears the active flag in OnTimer. Without it the flag stays set on
    // this path, and the kill-focus handler clears it itself.
    if (refocus)
        SetTimer(TIMER_START_DELAY_REFOCUS, 500);
    m_edStartDelay.SetFocus();
    return FALSE;
}

void CDlgMeasureAdjust::OnEnKillfocusStartDelay()
{
    CheckStartDelay(FALSE);
    m_bStartDelayCheckActive = 0;
}

// Windows timers repeat until they are killed, so each of the page's own timers is killed first
// and acts once.
void CDlgMeasureAdjust::OnTimer(UINT_PTR id)
{
    switch (id)
    {
    case TIMER_START_DELAY_REFOCUS:
        KillTimer(id);
        m_edStartDelay.SetFocus();
        m_bStartDelayCheckActive = 0;
        break;
    case TIMER_INIT_REAPPLY_VIEW_CHECKBOX:
        KillTimer(id);
        m_chkSpeed.SetCheck(BST_UNCHECKED);
        m_chkAngle.SetCheck(BST_CHECKED);
        // Setting a check box from code sends no click, so the handler is called directly. It
        // reads the angle box, which must be ticked by then for the angle variant to be chosen.
        OnBnClickedCheckAngle();
        SetTimer(TIMER_END_WAIT_CURSOR, 750);
        break;
    case TIMER_END_WAIT_CURSOR:
        KillTimer(id);
        m_frame.EndBusyCursor();
        break;
    default:
        CDialog::OnTimer(id);
        break;
    }
}

// ---- variant, endless angle, automatic units ----

void CDlgMeasureAdjust::SwitchVariant(bool toSpeed, bool switchSensor)
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    r.bAngleOn = toSpeed ? 0 : 1;
    r.bSpeedOn = toSpeed ? 1 : 0;
    r.bPowerOn = toSpeed ? 1 : 0;
    UpdateAutoUnitCheckText();
    if (toSpeed)
        m_frame.ShowViewsTorqueSpeedPower();
    else
        m_frame.ShowViewsTorqueAngle();
    SwapSecondMeasurandRow(toSpeed ? 1 : 0);
    if (switchSensor)
        toSpeed ? m_frame.SwitchSensorToSpeed() : m_frame.SwitchSensorToAngle();
}

void CDlgMeasureAdjust::OnBnClickedCheckAngle()
{
    SwitchVariant(m_chkAngle.GetCheck() != BST_CHECKED, true);
    UpdateLimitControls(TRUE, 0);
}

void CDlgMeasureAdjust::OnBnClickedCheckSpeed()
{
    if (m_chkSpeed.GetCheck() != BST_CHECKED)
    {
        SwitchVariant(false, true);
    }
    else if (m_frame.GetPulsesPerRevolution() == 1000)
    {
        m_chkSpeed.SetCheck(BST_UNCHECKED);
        m_frame.Prompt().MessageBox(Text(5552), RawText(57344), MB_OK);
        return;
    }
    else
    {
        SwitchVariant(true, true);
    }
    UpdateLimitControls(TRUE, 0);
}

void CDlgMeasureAdjust::ApplyKindOfThisFromCheckBox()
{
    // Brings the page into line with the speed box without switching the sensor, unlike a click on
    // the box.
    SwitchVariant(m_chkSpeed.GetCheck() == BST_CHECKED, false);
}

bool CDlgMeasureAdjust::IsSpeedCheckBoxTicked() const
{
    return m_chkSpeed.GetCheck() == BST_CHECKED;
}

void CDlgMeasureAdjust::EnableVariantCheckBoxes(bool enable)
{
    m_chkAngle.EnableWindow(enable ? TRUE : FALSE);
    m_chkSpeed.EnableWindow(enable ? TRUE : FALSE);
}

void CDlgMeasureAdjust::OnBnClickedEndless()
{
    // The flag reaches the frame before the sensor is switched to angle, so that the switch finds
    // the new setting.
    TakeEndlessAngle(m_chkEndless.GetCheck() == BST_CHECKED);
    m_frame.SwitchSensorToAngle();
}

// Changes only the box, the pending display reset and the frame's flag. It sends the sensor
// nothing itself; a caller that needs this must do it afterwards, as the click handler does.
void CDlgMeasureAdjust::TakeEndlessAngle(bool on)
{
    const int check = on ? BST_CHECKED : BST_UNCHECKED;
    if (m_chkEndless.GetCheck() != check)
        m_chkEndless.SetCheck(check);
    m_bAngleDisplayResetPending = 1;
    m_frame.SetEndlessAngleFlag(on ? 1 : 0);
}

void CDlgMeasureAdjust::ShowEndlessBox()
{
    // Only a sensor above revision 1 has the endless angle; a sensor lost while the set was
    // applied has revision 0 and gets the box back when it is connected again.
    m_chkEndless.ShowWindow(m_frame.GetSensorRevision() > 1 ? SW_SHOW : SW_HIDE);
    // The box follows the frame's flag here, never the other way round.
    const int check = m_frame.GetEndlessAngleFlag() == 1 ? BST_CHECKED : BST_UNCHECKED;
    if (m_chkEndless.GetCheck() != check)
        m_chkEndless.SetCheck(check);
}

void CDlgMeasureAdjust::OnBnClickedAutoUnit()
{
    if (m_chkAutoUnit.GetCheck() != BST_CHECKED)
    {
        // Unticking keeps the units as they are at that moment; only ticking sets them anew.
        m_psMeasureAdjust->bAutoUnit = 0;
        return;
    }
    m_psMeasureAdjust->bAutoUnit = 1;
    AutoConfigureUnits();
}

// ---- programs and parameter sets ----

void CDlgMeasureAdjust::OnChangeMeasureStartAddProg(CEdit* edit)
{
    if (!m_bBusyStartProg && edit)
        m_strMeasureStartAddProg = edit->GetWindowText();
}

void CDlgMeasureAdjust::OnChangeMeasureStopAddProg(CEdit* edit)
{
    if (!m_bBusyStopProg && edit)
        m_strMeasureStopAddProg = edit->GetWindowText();
}

void CDlgMeasureAdjust::OnBnClickedButtonParameterSets()
{
    RunParameterSets();
}

void CDlgMeasureAdjust::RunParameterSets()
{
    IParameterSetsHost* host = m_frame.ParameterSetsHost();
    if (!host)
        return;
    // The dialog lives on the stack, which is enough because DoModal returns only once it has
    // closed.
    CDlgParameterSets dialog(*host, this);
    dialog.DoModal();
}

void CDlgMeasureAdjust::OnChangeExpFileDirectory(CEdit* edit)
{
    // Without an open parameter-set dialog the cast gives null and the change is dropped.
    if (auto* dialog = dynamic_cast<CDlgParameterSets*>(m_pDlgParameterSets))
        dialog->OnChangeExpFileDirectory(edit);
}

// ---- IO/NIO ----

void CDlgMeasureAdjust::OnLimitEdit(int index)
{
    // While OnLimitMeasurand empties the edits this flag is set, so that the clearing is not
    // stored as new limits. The busy flags per edit cover changes made during the reading itself.
    if (m_bWritingLimits)
        return;
    double* limits[4] = {&m_psMeasureAdjust->dLimit1Low, &m_psMeasureAdjust->dLimit1High,
                         &m_psMeasureAdjust->dLimit2Low, &m_psMeasureAdjust->dLimit2High};
    *limits[index] = ReadNumberFromEdit(&m_edLimit[index], &m_bBusyLimit[index], kNumberChars);
    UpdateIONIOConditionState();
}

void CDlgMeasureAdjust::OnLimitMeasurand(int condition)
{
    // Conditions count from 1, arrays from 0, and each condition owns two neighbouring edits, low
    // then high. Condition 2 gives c = 1 and thus edits 2 and 3.
    const int c = condition - 1;
    UpdateLimitControls(FALSE, condition);
    m_bWritingLimits = true;
    m_edLimit[2 * c].SetWindowText("");
    m_edLimit[2 * c + 1].SetWindowText("");
    m_bWritingLimits = false;
    const int sel = m_cbLimitMeasurand[c].GetCurSel();
    (c == 0 ? m_iIndexOfLimitedMeasurand1 : m_iIndexOfLimitedMeasurand2) = sel;
    if (sel >= 0)
    {
        m_edLimit[2 * c].EnableWindow(TRUE);
        m_edLimit[2 * c + 1].EnableWindow(TRUE);
        m_chkLimit[c].SetCheck(BST_CHECKED);
        m_chkLimit[c].ShowWindow(SW_SHOW);
        m_frame.SetIONIOLampState(1);
    }
    UpdateIONIOConditionState();
}

void CDlgMeasureAdjust::OnBnClickedLimitCheck1()
{
    if (m_cbLimitMeasurand[0].GetCurSel() >= 0)
    {
        // Removing the selection from code sends no selection change, so the index, the
        // condition's controls and the state are brought up to date here by hand.
        m_cbLimitMeasurand[0].SetCurSel(-1);
        m_iIndexOfLimitedMeasurand1 = -1;
        ClearLimitCondition1(TRUE);
        UpdateIONIOConditionState();
    }
}

void CDlgMeasureAdjust::OnBnClickedLimitCheck2()
{
    if (m_cbLimitMeasurand[1].GetCurSel() >= 0)
    {
        m_cbLimitMeasurand[1].SetCurSel(-1);
        m_iIndexOfLimitedMeasurand2 = -1;
        ClearLimitCondition2(TRUE);
        UpdateIONIOConditionState();
    }
    else
    {
        // Without a chosen measurand there is no condition to switch on, so the tick just made is
        // taken back.
        m_chkLimit[1].SetCheck(BST_UNCHECKED);
    }
}
