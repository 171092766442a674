#pragma once
// The measurement settings record: what is measured and how. Stored whole (336 bytes) as
// "MeasureAdjustStruct"; the protocol, the frame, the displays, the diagram and the storage read
// it at fixed offsets, so the layout below is the stored one and the asserts keep it so.

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

// Measured-variable codes; each equals the string id of the variable's name.
enum MeasurandId : int
{
    MEASURAND_TORQUE = 5030,
    MEASURAND_ANGLE = 5031,
    MEASURAND_SPEED = 5032,
    MEASURAND_POWER = 5033
};

// One display row: a measured variable and how it is shown.
struct MeasurandRow
{
    BYTE bShown{};
    BYTE abPad1[3]{};
    DWORD iMeasurandId{};
    DWORD iDecimals{};
    DWORD iUnitIndex{};
    DWORD iAveragingIndex{}; // the display averages 2^n values
    DWORD iSign{};           // 0 as measured, 1 negated
};
static_assert(sizeof(MeasurandRow) == 24);

// One diagram axis: the source shown on it and the sources its list offers.
struct AxisSetting
{
    DWORD iSource{}; // AxisSource: 0 off, 1 time, 2 torque, 3 angle, 4 speed, 5 power
    BYTE bShown{};
    BYTE bOffered[6]{};
    BYTE bPad11{};
};
static_assert(sizeof(AxisSetting) == 12);

// Rows of sRows.
enum
{
    ROW_TORQUE = 0,
    ROW_SECOND = 1, // speed in the speed variant, angle in the angle variant
    ROW_POWER = 2,
    ROW_ANGLE_STORE = 3,
    ROW_SPEED_STORE = 4
};

// Axes of sAxes.
enum
{
    AXIS_X = 0,
    AXIS_Y1 = 1,
    AXIS_Y2 = 2,
    AXIS_Y3 = 3
};

struct MeasureAdjustStruct
{
    static constexpr size_t SIZE = 336;
    static constexpr size_t CHECK_OFFSET = 320;

    BYTE bTorqueOn{};
    BYTE bAngleOn{};
    BYTE bSpeedOn{};
    BYTE bPowerOn{};
    BYTE abPad4[4]{};
    DWORD iMeasureRate{};
    DWORD iTimeUnitTextId{};
    alignas(8) double dSamplePeriod{};
    BYTE bAutoUnit{};
    BYTE abPad25[3]{};
    MeasurandRow sRows[5]{};
    DWORD iRateReduction{};
    AxisSetting sAxes[4]{};
    alignas(8) double dStartLevel{};
    alignas(8) int64_t tStartTimeOrDelay{}; // start source 5: time (s since 1970); 1..4: delay in ms
    DWORD iStartSource{};
    BYTE bStartTimeShown{};
    BYTE bStartSourceOffered[6]{};
    BYTE bPad227{};
    DWORD iStartDirection{};
    BYTE bStartLevelShown{};
    BYTE bStartDirectionOffered[2]{};
    BYTE abPad235[5]{};
    alignas(8) double dStopLevel{};
    alignas(8) double dStopDuration{}; // seconds
    alignas(8) double dStopCount{};
    DWORD iStopSource{};
    BYTE bStopDurationShown{};
    BYTE bStopCountShown{};
    BYTE bStopSourceOffered[7]{};
    BYTE abPad277[3]{};
    DWORD iStopDirection{};
    BYTE bStopLevelShown{};
    BYTE bStopDirectionOffered[2]{};
    BYTE bPad287{};
    alignas(8) double dLimit1Low{};
    alignas(8) double dLimit1High{};
    alignas(8) double dLimit2Low{};
    alignas(8) double dLimit2High{};
    DWORD dwCheckSize{};
    DWORD dwCheckSum1{};
    DWORD dwCheckSum2{};
    BYTE abPad332[4]{};

    // The stored image, field by field, little-endian; padding bytes travel as they are, since the
    // check words cover them.
    void ToBytes(uint8_t* out) const;
    void FromBytes(const uint8_t* in);
};

static_assert(sizeof(MeasureAdjustStruct) == MeasureAdjustStruct::SIZE);
static_assert(offsetof(MeasureAdjustStruct, iMeasureRate) == 8);
static_assert(offsetof(MeasureAdjustStruct, iTimeUnitTextId) == 12);
static_assert(offsetof(MeasureAdjustStruct, dSamplePeriod) == 16);
static_assert(offsetof(MeasureAdjustStruct, bAutoUnit) == 24);
static_assert(offsetof(MeasureAdjustStruct, sRows) == 28);
static_assert(offsetof(MeasureAdjustStruct, iRateReduction) == 148);
static_assert(offsetof(MeasureAdjustStruct, sAxes) == 152);
static_assert(offsetof(MeasureAdjustStruct, dStartLevel) == 200);
static_assert(offsetof(MeasureAdjustStruct, tStartTimeOrDelay) == 208);
static_assert(offsetof(MeasureAdjustStruct, iStartSource) == 216);
static_assert(offsetof(MeasureAdjustStruct, bStartTimeShown) == 220);
static_assert(offsetof(MeasureAdjustStruct, bStartSourceOffered) == 221);
static_assert(offsetof(MeasureAdjustStruct, iStartDirection) == 228);
static_assert(offsetof(MeasureAdjustStruct, bStartLevelShown) == 232);
static_assert(offsetof(MeasureAdjustStruct, bStartDirectionOffered) == 233);
static_assert(offsetof(MeasureAdjustStruct, dStopLevel) == 240);
static_assert(offsetof(MeasureAdjustStruct, dStopDuration) == 248);
static_assert(offsetof(MeasureAdjustStruct, dStopCount) == 256);
static_assert(offsetof(MeasureAdjustStruct, iStopSource) == 264);
static_assert(offsetof(MeasureAdjustStruct, bStopDurationShown) == 268);
static_assert(offsetof(MeasureAdjustStruct, bStopCountShown) == 269);
static_assert(offsetof(MeasureAdjustStruct, bStopSourceOffered) == 270);
static_assert(offsetof(MeasureAdjustStruct, iStopDirection) == 280);
static_assert(offsetof(MeasureAdjustStruct, bStopLevelShown) == 284);
static_assert(offsetof(MeasureAdjustStruct, bStopDirectionOffered) == 285);
static_assert(offsetof(MeasureAdjustStruct, dLimit1Low) == 288);
static_assert(offsetof(MeasureAdjustStruct, dLimit2High) == 312);
static_assert(offsetof(MeasureAdjustStruct, dwCheckSize) == 320);
static_assert(offsetof(MeasureAdjustStruct, dwCheckSum1) == 324);
static_assert(offsetof(MeasureAdjustStruct, dwCheckSum2) == 328);
