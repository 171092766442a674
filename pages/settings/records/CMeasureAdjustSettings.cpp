/*
 * Fills the measurement record with defaults and keeps its dependent parts in step when the second
 * table row changes between angle and speed. SwapSecondMeasurandRow parks the outgoing row in its
 * store row, brings back the other one, then rebuilds the axes and trigger sources for the new
 * variant. The refresh hooks run after the record changes they are to show. The time and torque
 * axis presets read bAngleOn, so the caller must set that flag before switching.
 */
#include "CMeasureAdjustSettings.h"

#include <initializer_list>

namespace
{
constexpr DWORD DEFAULT_RATE = 6; // 200/sec
constexpr DWORD DEFAULT_TIME_UNIT_SEC = 5190;

void SetRow(MeasurandRow& row, BYTE shown, DWORD id, DWORD decimals, DWORD unit, DWORD averaging, DWORD sign)
{
    row.bShown = shown;
    row.iMeasurandId = id;
    row.iDecimals = decimals;
    row.iUnitIndex = unit;
    row.iAveragingIndex = averaging;
    row.iSign = sign;
}

// The fields that travel with the second row's measured variable; the sign stays with the row.
void CopyRowKeepSign(MeasurandRow& to, const MeasurandRow& from)
{
    to.bShown = from.bShown;
    to.iMeasurandId = from.iMeasurandId;
    to.iDecimals = from.iDecimals;
    to.iUnitIndex = from.iUnitIndex;
    to.iAveragingIndex = from.iAveragingIndex;
}

// Replaces the whole axis setting: old offers are cleared before the listed codes are set. The
// codes index bOffered directly and are not range-checked. A list containing 0 lets the axis be
// switched off, which the presets grant to Y axes but not to X.
void SetAxis(AxisSetting& axis, DWORD source, BYTE shown, std::initializer_list<int> offered)
{
    axis.iSource = source;
    axis.bShown = shown;
    for (BYTE& b : axis.bOffered)
        b = 0;
    for (int s : offered)
        axis.bOffered[s] = 1;
}

// Axis codes, also the indexes of bOffered and of GetAxisSourceTextId. They are one higher than
// the trigger codes below for the same measurand.
enum
{
    AXIS_OFF = 0,
    AXIS_TIME = 1,
    AXIS_TORQUE = 2,
    AXIS_ANGLE = 3,
    AXIS_SPEED = 4,
    AXIS_POWER = 5
};

// Trigger codes shared by start and stop. Both offer lists go on past power: the start up to code
// 5, the stop up to 6.
enum
{
    SOURCE_OFF = 0,
    SOURCE_TORQUE = 1,
    SOURCE_ANGLE = 2,
    SOURCE_SPEED = 3,
    SOURCE_POWER = 4
};
} // namespace

CMeasureAdjustSettings::CMeasureAdjustSettings(IMeasureSettingsHost& host)
    : m_psMeasureAdjust(std::make_unique<MeasureAdjustStruct>()), m_host(host)
{
}

CMeasureAdjustSettings::~CMeasureAdjustSettings() = default;

bool CMeasureAdjustSettings::SetDefaultMeasureAdjustStruct()
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    // The flags come first because ApplyAxisPresetXTime below chooses its axes by bAngleOn; 0
    // selects the speed variant.
    r.bTorqueOn = 1;
    r.bAngleOn = 0;
    r.bSpeedOn = 1;
    r.bPowerOn = 1;
    r.iMeasureRate = DEFAULT_RATE;
    // Needs the rate set just before: code 6 gives a period of 0.005 s.
    UpdateSamplePeriod();

    r.dStartLevel = 0.0;
    // The host is given the level as well, so the record and the host start from the same value.
    m_host.SetStartLevel(r.dStartLevel);
    r.tStartTimeOrDelay = 0;
    r.dStopLevel = 0.0;
    m_host.SetStopLevel(r.dStopLevel);
    r.dStopDuration = 1.0;
    r.dStopCount = 1.0;
    r.iTimeUnitTextId = DEFAULT_TIME_UNIT_SEC;

    SetDefaultMeasurandRows();
    r.iRateReduction = 1;
    ApplyAxisPresetXTime();
    SetDefaultTriggerFlags();
    // The limit values and the padding keep what they hold; the check words are left to the
    // writer, so a defaulted record does not verify until it has been saved.
    RefreshValueEdits();
    return true;
}

void CMeasureAdjustSettings::SetDefaultMeasurandRows()
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    SetRow(r.sRows[ROW_TORQUE], 1, MEASURAND_TORQUE, 2, 0, 2, 0);     // kN·m, 4 values
    SetRow(r.sRows[ROW_SECOND], 1, MEASURAND_SPEED, 0, 0, 2, 0);      // 1/min, 4 values
    SetRow(r.sRows[ROW_POWER], 1, MEASURAND_POWER, 3, 1, 2, 0);       // kW, 4 values
    SetRow(r.sRows[ROW_ANGLE_STORE], 1, MEASURAND_ANGLE, 2, 0, 0, 0); // °, 1 value
    // The live second row starts as speed, so its store gets a copy. The angle store above holds
    // what the first switch to angle brings in.
    r.sRows[ROW_SPEED_STORE] = r.sRows[ROW_SECOND];
    r.bAutoUnit = 1;
}

void CMeasureAdjustSettings::SetDefaultTriggerFlags()
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    r.iStartSource = 0;
    r.iStopSource = 0;
    r.iStartDirection = 0;
    r.iStopDirection = 0;
    r.bStartTimeShown = 0;
    r.bStartLevelShown = 0;
    r.bStopLevelShown = 0;
    r.bStopDurationShown = 0;
    r.bStopCountShown = 0;
    r.bStartDirectionOffered[0] = r.bStartDirectionOffered[1] = 1;
    r.bStopDirectionOffered[0] = r.bStopDirectionOffered[1] = 1;
    // Indexed by trigger code. The 0 at position 2 withholds angle, matching the speed variant
    // that the defaults select.
    const BYTE start[6] = {1, 1, 0, 1, 1, 1};
    const BYTE stop[7] = {1, 1, 0, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        r.bStartSourceOffered[i] = start[i];
    for (int i = 0; i < 7; ++i)
        r.bStopSourceOffered[i] = stop[i];
}

// The period is derived from the rate code, so this has to run after every change of iMeasureRate.
// An unknown code gives 1.0 s.
void CMeasureAdjustSettings::UpdateSamplePeriod()
{
    m_psMeasureAdjust->dSamplePeriod =
        GetMeasureRatePeriod(static_cast<int>(m_psMeasureAdjust->iMeasureRate));
}

void CMeasureAdjustSettings::ApplyAxisPresetXTime()
{
    AxisSetting* a = m_psMeasureAdjust->sAxes;
    // The angle variant offers time, torque and angle on X; the speed variant offers speed and
    // power in place of angle. Power on Y3 is still set for the angle variant, but hidden.
    if (IsAngleVariant())
    {
        SetAxis(a[AXIS_X], AXIS_TIME, 1, {1, 2, 3});
        SetAxis(a[AXIS_Y1], AXIS_TORQUE, 1, {0, 2});
        SetAxis(a[AXIS_Y2], AXIS_ANGLE, 1, {0, 3});
        SetAxis(a[AXIS_Y3], AXIS_POWER, 0, {0, 5});
    }
    else
    {
        SetAxis(a[AXIS_X], AXIS_TIME, 1, {1, 2, 4, 5});
        SetAxis(a[AXIS_Y1], AXIS_TORQUE, 1, {0, 2});
        SetAxis(a[AXIS_Y2], AXIS_SPEED, 1, {0, 4});
        SetAxis(a[AXIS_Y3], AXIS_POWER, 1, {0, 5});
    }
}

void CMeasureAdjustSettings::ApplyAxisPresetXTorque()
{
    AxisSetting* a = m_psMeasureAdjust->sAxes;
    if (IsAngleVariant())
    {
        SetAxis(a[AXIS_X], AXIS_TORQUE, 1, {1, 2, 3});
        SetAxis(a[AXIS_Y1], AXIS_ANGLE, 1, {0, 3});
        SetAxis(a[AXIS_Y2], AXIS_POWER, 0, {0, 5});
    }
    else
    {
        SetAxis(a[AXIS_X], AXIS_TORQUE, 1, {1, 2, 4, 5});
        SetAxis(a[AXIS_Y1], AXIS_SPEED, 1, {0, 4});
        SetAxis(a[AXIS_Y2], AXIS_POWER, 1, {0, 5});
    }
    // With torque on X only two measurands are left for the Y axes, so Y3 is off and offers
    // nothing, not even "off".
    SetAxis(a[AXIS_Y3], AXIS_OFF, 0, {});
}

// Does not look at the variant, unlike the time and torque presets: ApplyAngleVariantAxes selects
// it, and its X list leaves out speed and power.
void CMeasureAdjustSettings::ApplyAxisPresetXAngle()
{
    AxisSetting* a = m_psMeasureAdjust->sAxes;
    SetAxis(a[AXIS_X], AXIS_ANGLE, 1, {1, 2, 3});
    SetAxis(a[AXIS_Y1], AXIS_TORQUE, 1, {0, 2});
    SetAxis(a[AXIS_Y2], AXIS_SPEED, 0, {0, 4});
    SetAxis(a[AXIS_Y3], AXIS_POWER, 0, {0, 5});
}

void CMeasureAdjustSettings::ApplyAxisPresetXSpeed()
{
    AxisSetting* a = m_psMeasureAdjust->sAxes;
    SetAxis(a[AXIS_X], AXIS_SPEED, 1, {1, 2, 4, 5});
    SetAxis(a[AXIS_Y1], AXIS_TORQUE, 1, {0, 2});
    SetAxis(a[AXIS_Y2], AXIS_POWER, 1, {0, 5});
    SetAxis(a[AXIS_Y3], AXIS_POWER, 0, {0, 5});
}

void CMeasureAdjustSettings::ApplyAxisPresetXPower()
{
    AxisSetting* a = m_psMeasureAdjust->sAxes;
    SetAxis(a[AXIS_X], AXIS_POWER, 1, {1, 2, 4, 5});
    SetAxis(a[AXIS_Y1], AXIS_TORQUE, 1, {0, 2});
    SetAxis(a[AXIS_Y2], AXIS_SPEED, 1, {0, 4});
    SetAxis(a[AXIS_Y3], AXIS_POWER, 0, {0, 5});
}

bool CMeasureAdjustSettings::SwapSecondMeasurandRow(int toSpeed)
{
    MeasureAdjustStruct& r = *m_psMeasureAdjust;
    MeasurandRow& second = r.sRows[ROW_SECOND];
    if (toSpeed == 1)
    {
        // Without this return a repeated call would copy the speed row into the angle store and
        // lose the parked angle settings.
        if (second.iMeasurandId == MEASURAND_SPEED)
            return true;
        // Save before overwriting: the angle row goes to its store first, then the parked speed
        // row takes its place. Decimals, unit and averaging chosen for either measurand thus
        // survive switching back and forth.
        CopyRowKeepSign(r.sRows[ROW_ANGLE_STORE], second);
        CopyRowKeepSign(second, r.sRows[ROW_SPEED_STORE]);
        r.sRows[ROW_POWER].bShown = 1;
        RefreshRowControls();
        ApplySpeedVariantAxes();
        ApplySpeedVariantTriggerSources();
        return true;
    }
    if (toSpeed == 0)
    {
        if (second.iMeasurandId == MEASURAND_ANGLE)
            return true;
        CopyRowKeepSign(r.sRows[ROW_SPEED_STORE], second);
        CopyRowKeepSign(second, r.sRows[ROW_ANGLE_STORE]);
        // Power is shown in the speed variant only; its decimals and unit stay in the row for the
        // way back.
        r.sRows[ROW_POWER].bShown = 0;
        RefreshRowControls();
        ApplyAngleVariantAxes();
        ApplyAngleVariantTriggerSources();
        return true;
    }
    // Any argument other than 0 or 1 leaves the record untouched.
    return false;
}

void CMeasureAdjustSettings::ApplyAngleVariantAxes()
{
    // Keeps the X axis where the new variant still measures it: torque stays torque, while speed
    // falls back to time.
    switch (m_psMeasureAdjust->sAxes[AXIS_X].iSource)
    {
    case AXIS_TORQUE:
        ApplyAxisPresetXTorque();
        break;
    case AXIS_ANGLE:
        ApplyAxisPresetXAngle();
        break;
    default: // time, and speed or power, which the angle variant does not measure
        ApplyAxisPresetXTime();
        break;
    }
    RefreshDiagramControls();
}

void CMeasureAdjustSettings::ApplySpeedVariantAxes()
{
    // The presets also reset the Y axes, so a Y source or visibility chosen earlier does not
    // outlast the switch.
    switch (m_psMeasureAdjust->sAxes[AXIS_X].iSource)
    {
    case AXIS_TORQUE:
        ApplyAxisPresetXTorque();
        break;
    case AXIS_SPEED:
        ApplyAxisPresetXSpeed();
        break;
    case AXIS_POWER:
        ApplyAxisPresetXPower();
        break;
    default: // time, and angle, which the speed variant does not measure
        ApplyAxisPresetXTime();
        break;
    }
    RefreshDiagramControls();
}

namespace
{
// Offers angle or speed and power as trigger sources, and moves a source that is no longer
// offered back to "off" with its controls hidden.
void OfferTriggerSources(MeasureAdjustStruct& r, bool angle)
{
    // In the order of codes 2, 3 and 4: angle, speed, power. The angle variant gives {1, 0, 0},
    // the speed variant {0, 1, 1}; off, torque and the codes above power keep their offers.
    const BYTE offered[3] = {BYTE(angle ? 1 : 0), BYTE(angle ? 0 : 1), BYTE(angle ? 0 : 1)};
    for (int i = 0; i < 3; ++i)
    {
        r.bStartSourceOffered[SOURCE_ANGLE + i] = offered[i];
        r.bStopSourceOffered[SOURCE_ANGLE + i] = offered[i];
    }
    // True for a source the new variant lacks: switching to angle drops 3 and 4, switching to
    // speed drops 2.
    auto dropped = [angle](DWORD source)
    { return angle ? source == SOURCE_SPEED || source == SOURCE_POWER : source == SOURCE_ANGLE; };
    if (dropped(r.iStartSource))
    {
        // Only the source and the visibility flags change; the level and the direction keep their
        // values.
        r.iStartSource = SOURCE_OFF;
        r.bStartLevelShown = 0;
        r.bStartTimeShown = 0;
    }
    if (dropped(r.iStopSource))
    {
        r.iStopSource = SOURCE_OFF;
        r.bStopLevelShown = 0;
        r.bStopDurationShown = 0;
        r.bStopCountShown = 0;
    }
}
} // namespace

void CMeasureAdjustSettings::ApplyAngleVariantTriggerSources()
{
    OfferTriggerSources(*m_psMeasureAdjust, true);
    RefreshTriggerControls();
}

void CMeasureAdjustSettings::ApplySpeedVariantTriggerSources()
{
    OfferTriggerSources(*m_psMeasureAdjust, false);
    RefreshTriggerControls();
}
