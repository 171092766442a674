// The code tables that give the numbers of MeasureAdjustStruct their meaning.

#include "CMeasureAdjustSettings.h"

namespace
{
constexpr int TEXT_NOT_AVAILABLE = 5129;
constexpr int TIME_UNIT_SEC = 5190;
constexpr int TIME_UNIT_MIN = 5191;
constexpr int TIME_UNIT_H = 5192;

// One measuring rate. Its position in kRates is the rate code that the record stores, so rows must
// keep their places; the text ids give no order, as 5305 sits at code 7 and 5306 at code 10.
struct RateRow
{
    int textId;
    double period; // seconds
    // Only the unit for showing the period, which itself stays in seconds: code 15 holds 1.2 s
    // with minutes, and 1.2 / 60 gives 0.02 min.
    int timeUnit;
    // A rate that is not offered still has its text and period, so a record holding its code can
    // be shown.
    bool offered;
};

const RateRow kRates[20] = {
    {5169, 0.0002, TIME_UNIT_SEC, false},    {5170, 0.0004, TIME_UNIT_SEC, true},
    {5171, 0.0008, TIME_UNIT_SEC, true},     {5172, 0.001, TIME_UNIT_SEC, true},
    {5173, 0.002, TIME_UNIT_SEC, true},      {5174, 0.004, TIME_UNIT_SEC, true},
    {5175, 0.005, TIME_UNIT_SEC, true},      {5305, 1.0 / 185.0, TIME_UNIT_SEC, true},
    {5176, 0.01, TIME_UNIT_SEC, true},       {5177, 0.02, TIME_UNIT_SEC, true},
    {5306, 1.0 / 33.0, TIME_UNIT_SEC, true}, {5178, 0.04, TIME_UNIT_SEC, true},
    {5179, 0.05, TIME_UNIT_SEC, true},       {5180, 0.1, TIME_UNIT_SEC, true},
    {5181, 1.0, TIME_UNIT_SEC, true},        {5182, 1.2, TIME_UNIT_MIN, true},
    {5183, 3.0, TIME_UNIT_MIN, true},        {5184, 6.0, TIME_UNIT_MIN, true},
    {5185, 60.0, TIME_UNIT_MIN, true},       {5186, 3600.0, TIME_UNIT_H, false},
};

// Null for an unknown code; each getter below then supplies its own fallback.
const RateRow* Rate(int rate)
{
    return rate >= 0 && rate < 20 ? &kRates[rate] : nullptr;
}

// Text id by code from a table, or the fallback.
template <size_t N> int Lookup(const int (&ids)[N], int code, int fallback)
{
    return code >= 0 && static_cast<size_t>(code) < N ? ids[code] : fallback;
}
} // namespace

int CMeasureAdjustSettings::GetMeasureRateTextId(int rate)
{
    // An unknown rate gives 0 here, not the 5129 of the axis and trigger look-ups.
    return Rate(rate) ? Rate(rate)->textId : 0;
}

double CMeasureAdjustSettings::GetMeasureRatePeriod(int rate)
{
    return Rate(rate) ? Rate(rate)->period : 1.0;
}

int CMeasureAdjustSettings::GetMeasureRateTimeUnit(int rate)
{
    return Rate(rate) ? Rate(rate)->timeUnit : TIME_UNIT_SEC;
}

bool CMeasureAdjustSettings::IsMeasureRateOffered(int rate)
{
    return Rate(rate) && Rate(rate)->offered;
}

double CMeasureAdjustSettings::GetTimeUnitFactor(int timeUnitTextId)
{
    switch (timeUnitTextId)
    {
    case TIME_UNIT_MIN:
        return 60.0;
    case TIME_UNIT_H:
        return 3600.0;
    default:
        return 1.0;
    }
}

// An unknown unit falls back to cN·m, °, 1/min or W. For torque, speed and power that matches the
// factor 1.0 which the unit factor methods return for an unknown index, so text and number still
// agree.
int CMeasureAdjustSettings::GetUnitTextId(int unit, int measurandId)
{
    // kN·m, N·m, cN·m, mN·m, ozf·ft, ozf·in, lbf·ft, lbf·in, ADU
    static const int torque[] = {5091, 5092, 5093, 5094, 5096, 5095, 5098, 5097, 5319};
    static const int angle[] = {5099, 5100, 5320}; // °, rad, ADU
    static const int speed[] = {5101, 5102, 5103,
                                5104, 5168, 5321};       // 1/min, rad/min, 1/sec, rad/sec, rpm, ADU
    static const int power[] = {5105, 5106, 5107, 5108}; // MW, kW, W, hp
    switch (measurandId)
    {
    case MEASURAND_TORQUE:
        return Lookup(torque, unit, 5093);
    case MEASURAND_ANGLE:
        return Lookup(angle, unit, 5099);
    case MEASURAND_SPEED:
        return Lookup(speed, unit, 5101);
    case MEASURAND_POWER:
        return Lookup(power, unit, 5107);
    default:
        return TEXT_NOT_AVAILABLE;
    }
}

int CMeasureAdjustSettings::GetAveragingCount(int index)
{
    // The count is a power of two: index 2 averages 4 values and index 9 averages 512. Index 0 and
    // anything out of range mean a single value.
    return index >= 1 && index <= 9 ? 1 << index : 1;
}

int CMeasureAdjustSettings::GetSignTextId(int sign)
{
    return sign == 1 ? 5254 : 5253;
}

int CMeasureAdjustSettings::GetAxisSourceTextId(int source)
{
    // Axis codes run off, time, torque, angle, speed, power. Trigger sources have no time at 1, so
    // torque is 2 here but 1 there.
    static const int ids[] = {5158, 5144, 5145, 5146, 5147, 5148};
    return Lookup(ids, source, TEXT_NOT_AVAILABLE);
}

int CMeasureAdjustSettings::GetTriggerStartSourceTextId(int source)
{
    static const int ids[] = {5188, 5030, 5031, 5032, 5033, 5159};
    return Lookup(ids, source, TEXT_NOT_AVAILABLE);
}

int CMeasureAdjustSettings::GetTriggerStopSourceTextId(int source)
{
    // Codes 1 to 4 share their texts with the start sources; the stop has one code more, 6.
    static const int ids[] = {5189, 5030, 5031, 5032, 5033, 5160, 5161};
    return Lookup(ids, source, TEXT_NOT_AVAILABLE);
}

int CMeasureAdjustSettings::GetTriggerDirectionTextId(int direction)
{
    static const int ids[] = {5162, 5163};
    return Lookup(ids, direction, TEXT_NOT_AVAILABLE);
}
