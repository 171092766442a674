/*
 * Flips a measuring record between an angle variant and a speed-and-power variant and checks what
 * must follow: the second row, the trigger sources and the four axes. The tests start from the
 * default record and go through SetVariant, which sets the flags and then calls the swap. One
 * record is switched back and forth within a test, so later expectations rest on the state earlier
 * steps left.
 */
#include "FakeSettingsHost.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Counts the page's refreshes, so the switch is seen to bring the controls along.
class CCountingSettings : public CMeasureAdjustSettings
{
public:
    using CMeasureAdjustSettings::CMeasureAdjustSettings;
    // The switch to angle and the one back bring each counter to 2 in all; a repeated call must
    // leave the row count there.
    int rows = 0, diagram = 0, trigger = 0;

protected:
    void RefreshRowControls() override { ++rows; }
    void RefreshDiagramControls() override { ++diagram; }
    void RefreshTriggerControls() override { ++trigger; }
};

// The flags go into the record before the swap is called. The swap's argument runs the other way
// from the parameter: 0 brings the angle row, 1 the speed row.
void SetVariant(CMeasureAdjustSettings& s, bool angle)
{
    MeasureAdjustStruct& r = *s.m_psMeasureAdjust;
    r.bAngleOn = angle ? 1 : 0;
    r.bSpeedOn = r.bPowerOn = angle ? 0 : 1;
    s.SwapSecondMeasurandRow(angle ? 0 : 1);
}

// Compares raw bytes, so a row passes when it was put back whole, not just in the fields a test
// names.
bool SameRow(const MeasurandRow& a, const MeasurandRow& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The index into offered is the source code itself: 0 off, 1 time, 2 torque, 3 angle, 4 speed, 5
// power.
struct AxisWant
{
    DWORD source;
    BYTE shown;
    BYTE offered[6];
};

void ExpectAxes(const MeasureAdjustStruct& r, const AxisWant (&want)[4], const char* what)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(r.sAxes[i].iSource, want[i].source) << what << " axis " << i;
        EXPECT_EQ(r.sAxes[i].bShown, want[i].shown) << what << " axis " << i;
        EXPECT_EQ(std::memcmp(r.sAxes[i].bOffered, want[i].offered, 6), 0) << what << " axis " << i;
    }
}
} // namespace

TEST(VariantSwitch, ToAngleAndBackRestoresTheRowsAndKeepsTheSignWithTheRow)
{
    CFakeSettingsHost host;
    CCountingSettings s(host);
    s.SetDefaultMeasureAdjustStruct();
    MeasureAdjustStruct& r = *s.m_psMeasureAdjust;
    // Copies, not references: r is the live record, and the switches below overwrite these rows.
    const MeasurandRow row1 = r.sRows[ROW_SECOND], row3 = r.sRows[ROW_ANGLE_STORE];

    SetVariant(s, true);
    EXPECT_EQ(r.sRows[ROW_SECOND].iMeasurandId, 5031u);
    EXPECT_EQ(r.sRows[ROW_SECOND].iDecimals, 2u);
    EXPECT_EQ(r.sRows[ROW_SECOND].iAveragingIndex, 0u);
    EXPECT_EQ(r.sRows[ROW_POWER].bShown, 0);
    EXPECT_TRUE(SameRow(r.sRows[ROW_SPEED_STORE], row1));
    EXPECT_EQ(s.rows, 1);
    EXPECT_EQ(s.diagram, 1);
    EXPECT_EQ(s.trigger, 1);

    // The angle row gets its own decimals (kept in its store as the page does), and a sign,
    // which belongs to the row rather than the variable.
    r.sRows[ROW_SECOND].iDecimals = r.sRows[ROW_ANGLE_STORE].iDecimals = 4;
    // The sign is set in the second row alone and not in a store. Finding 1 beside the speed id
    // 5032 afterwards proves that it stayed while the other fields were exchanged.
    r.sRows[ROW_SECOND].iSign = 1;
    SetVariant(s, false);
    EXPECT_EQ(r.sRows[ROW_SECOND].iMeasurandId, 5032u);
    EXPECT_EQ(r.sRows[ROW_SECOND].iDecimals, 0u);
    EXPECT_EQ(r.sRows[ROW_SECOND].iSign, 1u);
    EXPECT_EQ(r.sRows[ROW_ANGLE_STORE].iDecimals, 4u);
    EXPECT_EQ(r.sRows[ROW_POWER].bShown, 1);

    r.sRows[ROW_SECOND].iSign = 0;
    r.sRows[ROW_ANGLE_STORE].iDecimals = 2;
    EXPECT_TRUE(SameRow(r.sRows[ROW_SECOND], row1));
    EXPECT_TRUE(SameRow(r.sRows[ROW_ANGLE_STORE], row3));

    // A call with the variant already in place changes nothing.
    r.sAxes[AXIS_Y1].bShown = 0;
    // The hidden Y1 is the marker: running the axis preset again would show it, and the row
    // counter would rise to 3.
    EXPECT_TRUE(s.SwapSecondMeasurandRow(1));
    EXPECT_EQ(r.sAxes[AXIS_Y1].bShown, 0);
    EXPECT_EQ(s.rows, 2);
    EXPECT_FALSE(s.SwapSecondMeasurandRow(2));
}

// Triggers number their sources differently from the axes: 2 is the angle here but the torque
// there. A source that is lost goes to 0 and hides its level field, while the duration exists in
// both variants and stays.
TEST(VariantSwitch, TriggerSourcesThatTheVariantDoesNotMeasureFallBackToOff)
{
    CFakeSettingsHost host;
    CMeasureAdjustSettings s(host);
    s.SetDefaultMeasureAdjustStruct();
    MeasureAdjustStruct& r = *s.m_psMeasureAdjust;
    r.iStartSource = 3; // speed
    r.bStartLevelShown = 1;
    r.iStopSource = 5; // duration
    r.bStopDurationShown = 1;
    SetVariant(s, true);
    EXPECT_EQ(r.iStartSource, 0u);
    EXPECT_EQ(r.bStartLevelShown, 0);
    EXPECT_EQ(r.iStopSource, 5u);
    EXPECT_EQ(r.bStopDurationShown, 1);
    const BYTE angleStart[6] = {1, 1, 1, 0, 0, 1}, angleStop[7] = {1, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(std::memcmp(r.bStartSourceOffered, angleStart, 6), 0);
    EXPECT_EQ(std::memcmp(r.bStopSourceOffered, angleStop, 7), 0);

    r.iStopSource = 2; // angle
    r.bStopLevelShown = 1;
    SetVariant(s, false);
    EXPECT_EQ(r.iStopSource, 0u);
    EXPECT_EQ(r.bStopLevelShown, 0);
    const BYTE speedStart[6] = {1, 1, 0, 1, 1, 1};
    EXPECT_EQ(std::memcmp(r.bStartSourceOffered, speedStart, 6), 0);
}

TEST(VariantSwitch, AxesFollowTheXSourceIntoTheNewVariant)
{
    CFakeSettingsHost host;
    CMeasureAdjustSettings s(host);
    s.SetDefaultMeasureAdjustStruct();
    MeasureAdjustStruct& r = *s.m_psMeasureAdjust;

    SetVariant(s, true); // X time stays time
    ExpectAxes(r,
               {{1, 1, {0, 1, 1, 1, 0, 0}},
                {2, 1, {1, 0, 1, 0, 0, 0}},
                {3, 1, {1, 0, 0, 1, 0, 0}},
                {5, 0, {1, 0, 0, 0, 0, 1}}},
               "time, angle variant");

    // With torque on X two measurands are left at most, so the last axis is emptied down to its
    // offered list.
    s.ApplyAxisPresetXTorque();
    ExpectAxes(r,
               {{2, 1, {0, 1, 1, 1, 0, 0}},
                {3, 1, {1, 0, 0, 1, 0, 0}},
                {5, 0, {1, 0, 0, 0, 0, 1}},
                {0, 0, {0, 0, 0, 0, 0, 0}}},
               "torque, angle variant");

    s.ApplyAxisPresetXAngle();
    SetVariant(s, false); // X angle has no place in the speed variant: time preset
    EXPECT_EQ(r.sAxes[AXIS_X].iSource, 1u);
    EXPECT_EQ(r.sAxes[AXIS_Y3].bShown, 1);

    s.ApplyAxisPresetXPower();
    SetVariant(s, true); // nor X power in the angle variant
    EXPECT_EQ(r.sAxes[AXIS_X].iSource, 1u);
    s.ApplyAxisPresetXTorque();
    // Torque is measured in both variants, so X stays at 2 and just the Y axes change: angle 3
    // gives way to speed 4, and power is shown.
    SetVariant(s, false);
    ExpectAxes(r,
               {{2, 1, {0, 1, 1, 0, 1, 1}},
                {4, 1, {1, 0, 0, 0, 1, 0}},
                {5, 1, {1, 0, 0, 0, 0, 1}},
                {0, 0, {0, 0, 0, 0, 0, 0}}},
               "torque, speed variant");

    s.ApplyAxisPresetXSpeed();
    ExpectAxes(r,
               {{4, 1, {0, 1, 1, 0, 1, 1}},
                {2, 1, {1, 0, 1, 0, 0, 0}},
                {5, 1, {1, 0, 0, 0, 0, 1}},
                {5, 0, {1, 0, 0, 0, 0, 1}}},
               "speed");
}
