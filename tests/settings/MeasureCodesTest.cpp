/*
 * Pins the lookups that turn stored index codes into text ids, periods, counts and unit factors,
 * and the answers for codes outside the tables. The code lookups are static and are called on the
 * class. The unit factors depend on state: a row's unit index in the record and, for the angle,
 * the pulse count that the host supplies, so those tests change one such field and ask again.
 */
#include "FakeSettingsHost.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"

#include <gtest/gtest.h>

using S = CMeasureAdjustSettings;

TEST(MeasureCodes, RateTableGivesTextPeriodAndTimeUnit)
{
    struct Case
    {
        int rate, textId;
        double period;
        int timeUnit;
        bool offered;
    };
    // Rates 0 and 19 have a text and a period but are not offered; 20 and -1 lie outside the table
    // and give text 0 and period 1.0. The time unit changes between rate 14 with 1.0 and rate 15
    // with 1.2.
    const Case cases[] = {
        {0, 5169, 0.0002, 5190, false},   {1, 5170, 0.0004, 5190, true},    {6, 5175, 0.005, 5190, true},
        {7, 5305, 1.0 / 185, 5190, true}, {10, 5306, 1.0 / 33, 5190, true}, {14, 5181, 1.0, 5190, true},
        {15, 5182, 1.2, 5191, true},      {18, 5185, 60.0, 5191, true},     {19, 5186, 3600.0, 5192, false},
        {20, 0, 1.0, 5190, false},        {-1, 0, 1.0, 5190, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(S::GetMeasureRateTextId(c.rate), c.textId) << c.rate;
        // Compared exactly, so rate 7 must hold the quotient 1 / 185 itself and not a shortened
        // decimal of it.
        EXPECT_EQ(S::GetMeasureRatePeriod(c.rate), c.period) << c.rate;
        EXPECT_EQ(S::GetMeasureRateTimeUnit(c.rate), c.timeUnit) << c.rate;
        EXPECT_EQ(S::IsMeasureRateOffered(c.rate), c.offered) << c.rate;
    }
    EXPECT_EQ(S::GetTimeUnitFactor(5191), 60.0);
    EXPECT_EQ(S::GetTimeUnitFactor(5192), 3600.0);

    CFakeSettingsHost host;
    S s(host);
    s.SetDefaultMeasureAdjustStruct();
    // Setting the rate does not touch the period, which still holds the default 0.005 until
    // UpdateSamplePeriod replaces it with the fallback.
    s.m_psMeasureAdjust->iMeasureRate = 42;
    s.UpdateSamplePeriod();
    EXPECT_EQ(s.m_psMeasureAdjust->dSamplePeriod, 1.0);
}

// An unknown unit falls back to a text of its own measurand, such as 5093 for torque, while an
// unknown measurand or source gives 5129. Averaging index 9 gives 2 to the 9th, 512, and index 10
// falls back to 1. Torque units 4 and 5 have text ids in reverse order, 5096 and 5095.
TEST(MeasureCodes, TextIdLookupsFallBackAsTabled)
{
    struct Case
    {
        const char* what;
        int got, want;
    };
    const Case cases[] = {
        {"torque ozf·ft", S::GetUnitTextId(4, 5030), 5096},
        {"torque ozf·in", S::GetUnitTextId(5, 5030), 5095},
        {"torque cN·m", S::GetUnitTextId(2, 5030), 5093},
        {"torque unknown unit", S::GetUnitTextId(9, 5030), 5093},
        {"torque ADU", S::GetUnitTextId(8, 5030), 5319},
        {"angle rad", S::GetUnitTextId(1, 5031), 5100},
        {"angle unknown unit", S::GetUnitTextId(-1, 5031), 5099},
        {"speed rpm", S::GetUnitTextId(4, 5032), 5168},
        {"speed unknown unit", S::GetUnitTextId(6, 5032), 5101},
        {"power hp", S::GetUnitTextId(3, 5033), 5108},
        {"power unknown unit", S::GetUnitTextId(4, 5033), 5107},
        {"unknown measurand", S::GetUnitTextId(0, 5029), 5129},
        {"averaging 0", S::GetAveragingCount(0), 1},
        {"averaging 1", S::GetAveragingCount(1), 2},
        {"averaging 9", S::GetAveragingCount(9), 512},
        {"averaging 10", S::GetAveragingCount(10), 1},
        {"averaging -1", S::GetAveragingCount(-1), 1},
        {"sign -", S::GetSignTextId(1), 5254},
        {"sign other", S::GetSignTextId(7), 5253},
        {"axis off", S::GetAxisSourceTextId(0), 5158},
        {"axis power", S::GetAxisSourceTextId(5), 5148},
        {"axis other", S::GetAxisSourceTextId(6), 5129},
        {"start time", S::GetTriggerStartSourceTextId(5), 5159},
        {"start other", S::GetTriggerStartSourceTextId(6), 5129},
        {"stop count", S::GetTriggerStopSourceTextId(6), 5161},
        {"stop other", S::GetTriggerStopSourceTextId(7), 5129},
        {"under run", S::GetTriggerDirectionTextId(1), 5163},
        {"direction other", S::GetTriggerDirectionTextId(2), 5129},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(UnitFactors, EachUnitIndexGivesItsFactor)
{
    CFakeSettingsHost host;
    S s(host);
    s.SetDefaultMeasureAdjustStruct();
    const double torque[9] = {1e-5, 0.01, 1, 10, 0.11800994, 1.4161193, 0.007375621, 0.088507458, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s.GetTorqueUnitFactor(&i), torque[i]) << i;
    const int unknown = 9;
    EXPECT_EQ(s.GetTorqueUnitFactor(&unknown), 1.0);
    // Without an argument the method takes the unit of the torque row. The product may round,
    // hence the comparison with a small tolerance.
    s.m_psMeasureAdjust->sRows[ROW_TORQUE].iUnitIndex = 7;
    EXPECT_DOUBLE_EQ(1000.0 * s.GetTorqueUnitFactor(), 88.507458);

    s.m_psMeasureAdjust->sRows[ROW_POWER].iUnitIndex = 3;
    EXPECT_DOUBLE_EQ(1000.0 * s.GetPowerUnitFactor(), 1.341022);

    // Relative to rpm, index 4 with factor 1: index 2 is 1/60 and index 3 is 2 pi / 60.
    const double speed[6] = {1.0, 6.283185307179586, 0.016666666666666666, 0.10471975511965977, 1.0, 1.0};
    for (DWORD i = 0; i < 6; ++i)
    {
        s.m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex = i;
        EXPECT_EQ(s.GetSpeedUnitFactor(), speed[i]) << i;
    }

    // The factor is a quarter turn divided by the pulses: 90 / 1024 = 0.087890625 degrees, or half
    // of pi / 1024 in radians. The angle unit is read from the same row as the speed unit above.
    host.m_pulses = 1024;
    s.m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex = 0;
    EXPECT_EQ(s.GetAngleUnitFactor(), 0.087890625);
    s.m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex = 1;
    EXPECT_EQ(s.GetAngleUnitFactor(), 1.5707963267948966 / 1024);
    s.m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex = 2;
    EXPECT_EQ(s.GetAngleUnitFactor(), 1.0);
}

// Dividing the quarter turn by 0 pulses would give infinity, so degrees and radians must answer 0
// instead.
TEST(UnitFactors, AngleFactorIsZeroWithoutASensorsPulses)
{
    CFakeSettingsHost host;
    host.m_pulses = 0;
    S s(host);
    s.SetDefaultMeasureAdjustStruct();
    for (DWORD unit : {0u, 1u})
    {
        s.m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex = unit;
        EXPECT_EQ(s.GetAngleUnitFactor(), 0.0) << unit;
    }
    s.m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex = 2; // ADU needs no pulses
    EXPECT_EQ(s.GetAngleUnitFactor(), 1.0);
}
