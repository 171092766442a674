/*
 * Checks how measured maxima are judged against limits given as text, first on the checker itself
 * and then through the settings object that uses it. The direct tests pass measurand indexes,
 * limits and a variant to Execute and look at the two verdicts, 1 for within and 0 for outside,
 * and at the recorded prompts. The settings tests take the maxima from a fake host and check which
 * maximum is chosen and which conditions count as in use.
 */
#include "FakeSettingsHost.h"
#include "LocaleParam.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/CValidation_IO_NIO.h"

namespace
{
// Sets the ordinary maxima only; a test that needs a stop maximum fills adStopMax itself.
MeasuredValueSnapshot Maxima(double torque, double angle, double speed, double power)
{
    MeasuredValueSnapshot v;
    v.adMax[MV_TORQUE] = torque;
    v.adMax[MV_ANGLE] = angle;
    v.adMax[MV_SPEED] = speed;
    v.adMax[MV_POWER] = power;
    return v;
}
} // namespace

using IONIOCheck = LocaleTest;
INSTANTIATE_LOCALES(IONIOCheck);

TEST_P(IONIOCheck, LimitsPerVariant)
{
    struct Case
    {
        const char* what;
        double torque;
        int m1, m2;
        const char *low1, *high1, *low2, *high2;
        int variant;
        IONIOResult want;
        int messages;
    };
    // Index 0 is torque, 2 is power, and 1 is speed in variant 1 but angle in variant 2. A limit
    // equal to the value passes. Comma and point both act as decimal sign: "1.5" rejects the power
    // 2, which 15 would let through. A negative index switches its condition off whatever its
    // limits say, so variant 3 raises no message when both are off.
    const Case cases[] = {
        {"speed variant", 50.0, 0, 1, "", "50", "-5,5", "", 1, {1, 1}, 0},
        {"angle below its lower limit", 50.0, 0, 1, "", "50", "-5,5", "", 2, {1, 0}, 0},
        {"torque just above", 50.000001, 0, 1, "", "50", "-5,5", "", 1, {0, 1}, 0},
        {"improper variant", 50.0, 0, 1, "", "50", "-5,5", "", 3, {0, 0}, 1},
        {"improper variant, nothing to test", 50.0, -1, -1, "", "50", "", "", 3, {1, 1}, 0},
        {"no condition has a measurand", 99.0, -1, -2, "", "50", "0", "1", 1, {1, 1}, 0},
        {"limit equal to the value", 50.0, 0, 2, "50.0", "50,0", "0", "", 1, {1, 1}, 0},
        {"power above, point limit", 50.0, 2, -1, "", "1.5", "", "", 1, {0, 1}, 0},
        {"power below, fraction decides", 50.0, 2, -1, "2.5", "", "", "", 1, {0, 1}, 0},
        {"not a number counts as 0", 50.0, 0, -1, "abc", "", "", "", 1, {1, 1}, 0},
        {"leading number only", 50.0, 0, -1, "", "49kN", "", "", 1, {0, 1}, 0},
        {"unknown measurand index", 50.0, 3, 0, "", "1", "", "49", 1, {1, 0}, 2},
    };
    for (const Case& c : cases)
    {
        CRecordingPromptService prompt;
        CValidation_IO_NIO check(prompt);
        IONIOTestedValues tested;
        const IONIOResult got = check.Execute(Maxima(c.torque, -6.0, 3000.0, 2.0), c.m1, c.m2, c.low1,
                                              c.high1, c.low2, c.high2, c.variant, &tested);
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(prompt.CountMessages(), c.messages) << c.what;
    }
}

TEST(IONIOCheck, MessagesAndTestedValues)
{
    CRecordingPromptService prompt;
    CValidation_IO_NIO check(prompt);
    IONIOTestedValues tested;
    check.Execute(Maxima(50.0, -6.0, 3000.0, 2.0), 0, 1, "", "50", "-5,5", "", 3, &tested);
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Records()[0].text, CString("improper call of CValidation_IO_NIO.Execute()"));

    prompt.Clear();
    // Index 7 names no measurand, so its recorded id is 0, while condition 2 is still filled in
    // with the angle.
    check.Execute(Maxima(50.0, -6.0, 3000.0, 2.0), 7, 1, "1", "", "", "", 2, &tested);
    ASSERT_EQ(prompt.Records().size(), 2u); // once for each side of condition 1
    EXPECT_EQ(prompt.Records()[0].text, CString("one of measurands for IO/NIO Control cannot be defined"));
    EXPECT_EQ(tested.aiMeasurandId[0], 0);
    EXPECT_EQ(tested.aiMeasurandId[1], 5031);
    EXPECT_EQ(tested.adValue[1], -6.0);

    // Ids and values are recorded even when there is no limit to test them against.
    check.Execute(Maxima(50.0, -6.0, 3000.0, 2.0), 0, 1, "", "", "", "", 1, &tested);
    EXPECT_EQ(tested.aiMeasurandId[0], 5030);
    EXPECT_EQ(tested.adValue[0], 50.0);
    EXPECT_EQ(tested.aiMeasurandId[1], 5032);
    EXPECT_EQ(tested.adValue[1], 3000.0);
}

TEST(IONIOEvaluation, OverRunStopTriggerTestsItsMeasurandWithTheStopMaximum)
{
    CFakeSettingsHost host;
    CMeasureAdjustSettings s(host);
    s.SetDefaultMeasureAdjustStruct();
    host.m_values = Maxima(60.0, 0.0, 3000.0, 2.0);
    // The two torque maxima lie on either side of the limit 50, so the first verdict tells which
    // one was used.
    host.m_values.adStopMax[MV_TORQUE] = 40.0;
    s.m_iIndexOfLimitedMeasurand1 = 0;
    s.m_strIOUpperLimitOfMeasurand1 = "50";
    s.m_iIndexOfLimitedMeasurand2 = 1;
    s.m_strIOLowerLimitOfMeasurand2 = "2500";

    struct Case
    {
        DWORD stopSource, stopDirection;
        IONIOResult want;
    };
    const Case cases[] = {
        {1, 0, {1, 1}}, // torque over run: its stop maximum 40 is within
        {1, 1, {0, 1}}, // under run: the ordinary maximum 60
        {5, 0, {0, 1}}, // duration is not a measurand
        {0, 0, {0, 1}},
    };
    for (const Case& c : cases)
    {
        s.m_psMeasureAdjust->iStopSource = c.stopSource;
        s.m_psMeasureAdjust->iStopDirection = c.stopDirection;
        EXPECT_EQ(s.PrepareIONIOEvaluation(), c.want) << c.stopSource << "/" << c.stopDirection;
    }
    EXPECT_EQ(s.m_sIONIOTested.aiMeasurandId[1], 5032);

    // In the angle variant the second measurand is the angle.
    s.m_psMeasureAdjust->bAngleOn = 1;
    // The last case's stop source is still set, so torque fails with 60; the angle maximum 0 lies
    // below the lower limit 2500.
    EXPECT_EQ(s.PrepareIONIOEvaluation(), IONIOResult(0, 0));
    EXPECT_EQ(s.m_sIONIOTested.aiMeasurandId[1], 5031);
    EXPECT_EQ(host.m_prompt.CountMessages(), 0);
}

TEST(IONIOEvaluation, ConditionsInUseFollowTheLimitTexts)
{
    CFakeSettingsHost host;
    CMeasureAdjustSettings s(host);
    struct Case
    {
        const char *low1, *high1, *low2, *high2;
        int conditions;
        bool unused0, unused1, unused2;
    };
    // The condition number is a bit mask: 1 for either limit of the first measurand, 2 for either
    // limit of the second. Query 0 is true only when neither is in use.
    const Case cases[] = {
        {"", "", "", "", 0, true, true, true},
        {"1", "", "", "", 1, false, false, true},
        {"", "", "", "2", 2, false, true, false},
        {"", "3", "4", "", 3, false, false, false},
    };
    for (const Case& c : cases)
    {
        s.m_strIOLowerLimitOfMeasurand1 = c.low1;
        s.m_strIOUpperLimitOfMeasurand1 = c.high1;
        s.m_strIOLowerLimitOfMeasurand2 = c.low2;
        s.m_strIOUpperLimitOfMeasurand2 = c.high2;
        // The mask follows the texts only through this call, so it comes before the queries. Since
        // s is reused, going from mask 1 to 2 also shows that an old bit is cleared.
        s.UpdateIONIOConditionState();
        EXPECT_EQ(s.m_iIONIOConditions, c.conditions);
        EXPECT_EQ(s.IsIONIOConditionUnused(0), c.unused0) << c.conditions;
        EXPECT_EQ(s.IsIONIOConditionUnused(1), c.unused1) << c.conditions;
        EXPECT_EQ(s.IsIONIOConditionUnused(2), c.unused2) << c.conditions;
        // Index 3 belongs to no condition and reads as unused even when both are in use.
        EXPECT_TRUE(s.IsIONIOConditionUnused(3));
    }
}
