// The adjustment page's arithmetic: the zero-point check, the adjust-value check, the new
// calibration and its fixed-point gains, and the placeholder of the uncertainty message.

#include "FakeCalibrationHost.h"
#include "GuiFixture.h"
#include "UserLocale.h"

#include "pages/sensor/CDlgCalibInaccuracy.h"
#include "pages/sensor/CDlgSensorCalibration.h"

#include <cmath>
#include <limits>

namespace
{
// The page takes the host's address, so host is declared first: it is built before the page and
// destroyed after it. The arithmetic tests call the page without creating its window; only the
// button test at the end needs one.
class SensorCalibrationTest : public GuiFixture
{
protected:
    CFakeCalibrationHost host;
    CDlgSensorCalibration page{&host};

    // The parameters come in the order zero, control, end, but the record keeps the end reading at
    // index 1 and the control reading at index 2. Keep this mapping in one place, since a swap
    // would still compile and only shift the computed gains.
    void SetReadings(int channel, DWORD zero, DWORD control, DWORD end)
    {
        host.channels[channel].uReading[0] = zero;
        host.channels[channel].uReading[1] = end;
        host.channels[channel].uReading[2] = control;
    }
};

// Mid-scale is 32768, so the limits are 27768 and 37768, and both still pass. The result is a bit
// mask: 1 for the first channel, 2 for the second, 3 when both are out, as with 27767 and 37769.
TEST_F(SensorCalibrationTest, ZeroPointsMustLieWithin5000CountsOfMidScale)
{
    struct Case
    {
        DWORD zero1, zero2;
        int result;
    };
    const Case cases[] = {
        {27768, 37768, 0}, {27767, 30000, 1}, {30000, 37769, 2}, {27767, 37769, 3}, {0, 65535, 3},
    };
    for (const Case& c : cases)
    {
        host.channels[0].uReading[0] = c.zero1;
        host.channels[1].uReading[0] = c.zero2;
        EXPECT_EQ(page.CheckZeroPoints(), c.result) << c.zero1 << ", " << c.zero2;
    }
}

// Both limits are excluded: for an upper value of 10, the inputs 5 and 13 fail while 5.01 and
// 12.99 pass. The entered number lands in m_dAdjustValue even when it is refused, and text without
// a number counts as 0 and is refused.
TEST_F(SensorCalibrationTest, AdjustValueMustLieBetweenHalfAndThirteenTenthsOfTheUpperRangeValue)
{
    CDialog holder(190);
    ASSERT_TRUE(holder.Create(190));
    CWnd* upper = holder.GetDlgItem(1221);
    CWnd* adjust = holder.GetDlgItem(1222);
    struct Case
    {
        const char* upper;
        const char* adjust;
        BOOL accepted;
        double value;
    };
    const Case cases[] = {
        {"100", "60", TRUE, 60.0},    {"100", "50", FALSE, 50.0}, {"100", "130", FALSE, 130.0},
        {"10", "5", FALSE, 5.0},      {"10", "13", FALSE, 13.0},  {"10", "5.01", TRUE, 5.01},
        {"10", "12.99", TRUE, 12.99}, {"10", "12,5", TRUE, 12.5}, {"100,0", "60", TRUE, 60.0},
        {"10", "abc", FALSE, 0.0},
    };
    for (const Case& c : cases)
    {
        // -1 cannot come from any row, so finding it afterwards proves that a refused input left
        // the reference alone.
        page.m_dReferenceValue = -1.0;
        page.m_bShowLastInput = 0;
        upper->SetWindowText(c.upper);
        adjust->SetWindowText(c.adjust);
        EXPECT_EQ(page.CheckAdjustValue(upper, adjust), c.accepted) << c.upper << " / " << c.adjust;
        EXPECT_DOUBLE_EQ(page.m_dAdjustValue, c.value) << c.adjust;
        // Only an accepted value becomes the reference and is shown again at the end reading.
        EXPECT_EQ(page.m_dReferenceValue, c.accepted ? c.value : -1.0) << c.adjust;
        EXPECT_EQ(page.m_bShowLastInput, c.accepted ? 1 : 0) << c.adjust;
    }
    upper->SetWindowText("10");
    adjust->SetWindowText("12,5");
    ASSERT_TRUE(page.CheckAdjustValue(upper, adjust));
    CString text;
    EXPECT_TRUE(page.GetAdjustValueText(text));
    EXPECT_STREQ(text.GetString(), "12.5");
    EXPECT_FALSE(page.GetAdjustValueText(text)) << "the flag is used once";
    holder.DestroyWindow();
}

// The first row works out as follows. The offset is 32768 - 32000 = 768. The control span 52000 -
// 32000 = 20000 matches the factory's 20000 counts, so the factor is 1.0, stored as 32768. The
// load of 6000 out of 10000 cN·m should give 12000 counts but gave 48000 - 32000 = 16000, so the
// gain is 0.75, stored as 24576.
TEST_F(SensorCalibrationTest, NewCalibrationFromTheThreeReadingsOfBothChannels)
{
    struct Case
    {
        const char* what;
        DWORD zero, control, end;
        BOOL result;
        int bits;
        int offset;
        DWORD factor, gain;
    };
    // The end reading must lie more than 8000 counts above zero. At 8001 the gain is 12000 / 8001,
    // or 49145.86 in fixed point, cut down to 49145. A load failure (0x03 for both channels)
    // stores nothing, whereas a control failure (0x0C) still stores offset and gain and sets the
    // factor to 0.
    const Case cases[] = {
        {"the usual readings", 32000, 52000, 48000, TRUE, 0, 768, 32768, 24576},
        {"end reading at the load limit", 32000, 52000, 40000, FALSE, 0x03, 0, 0, 0},
        {"one count above the load limit", 32000, 52000, 40001, TRUE, 0, 768, 32768, 49145},
        {"control reading equal to zero", 32000, 32000, 48000, FALSE, 0x0C, 768, 0, 24576},
        // A gain of exactly 2 does not fit the sensor's 16-bit field.
        {"control gain of exactly 2", 32000, 42000, 48000, FALSE, 0x0C, 768, 0, 24576},
        {"control reading below zero", 32000, 22000, 48000, FALSE, 0x0C, 768, 0, 24576},
    };
    for (const Case& c : cases)
    {
        // Fresh records for each row, so that an expected 0 cannot be hidden by a value stored in
        // the row before.
        for (auto& ch : host.channels)
            ch = CalibChannelRecord{};
        SetReadings(0, c.zero, c.control, c.end);
        SetReadings(1, c.zero, c.control, c.end);
        page.m_iTorqueUnitId = 5092;
        page.m_dReferenceValue = 60.0;
        int bits = 0;
        EXPECT_EQ(page.ComputeAdjustment(&bits), c.result) << c.what;
        EXPECT_DOUBLE_EQ(page.m_dReferenceCNm, 6000.0) << c.what;
        EXPECT_EQ(bits, c.bits) << c.what;
        for (const CalibChannelRecord& ch : host.channels)
        {
            EXPECT_EQ(ch.iOffset, c.offset) << c.what;
            EXPECT_EQ(ch.uFactor, c.factor) << c.what;
            EXPECT_EQ(ch.uGain, c.gain) << c.what;
        }
    }
}

// The load is checked on both channels before either is written. The second channel's span is
// exactly 8000 and sets bit 0x02, so the first one keeps its preset offset of 11 although its own
// readings are good.
TEST_F(SensorCalibrationTest, OneChannelWithoutLoadStoresNothingOnEither)
{
    SetReadings(0, 32000, 52000, 48000);
    SetReadings(1, 32000, 52000, 40000);
    host.channels[0].iOffset = 11;
    page.m_iTorqueUnitId = 5092;
    page.m_dReferenceValue = 60.0;
    int bits = 0;
    EXPECT_FALSE(page.ComputeAdjustment(&bits));
    EXPECT_EQ(bits, 0x02);
    EXPECT_EQ(host.channels[0].iOffset, 11);
    EXPECT_EQ(host.channels[0].uGain, 0u);
}

// The unit id alone selects the conversion: 60 under 5092 is multiplied by 100, 60000 under 5094
// divided by 10. The readings are filled in only so that the computation can run, and null is
// passed because the failure bits are not of interest here.
TEST_F(SensorCalibrationTest, ReferenceValueIsConvertedToCentiNewtonMetresByTheShownUnit)
{
    struct Case
    {
        int unitId;
        double value;
        double cNm;
    };
    const Case cases[] = {{5091, 0.06, 6000.0},
                          {5092, 60.0, 6000.0},
                          {5093, 6000.0, 6000.0},
                          {5094, 60000.0, 6000.0},
                          {5098, 7.375621, 1000.0}};
    SetReadings(0, 32000, 52000, 48000);
    SetReadings(1, 32000, 52000, 48000);
    for (const Case& c : cases)
    {
        page.m_iTorqueUnitId = c.unitId;
        page.m_dReferenceValue = c.value;
        page.ComputeAdjustment(nullptr);
        EXPECT_NEAR(page.m_dReferenceCNm, c.cNm, 1e-6) << c.unitId;
    }
    // The 1000 expected below is left over from the last row of the table, not converted from the
    // 1.0 set here. Adding a row after 5098 changes that expectation too.
    page.m_iTorqueUnitId = 4711;
    page.m_dReferenceValue = 1.0;
    page.ComputeAdjustment(nullptr);
    EXPECT_NEAR(page.m_dReferenceCNm, 1000.0, 1e-6) << "an unknown unit leaves the reference as it was";
}

// The gain is scaled by 32768, so 0.75 becomes 24576 and the largest value that fits is 65535 /
// 32768. A gain of 2 would need 65536, one more than 16 bits hold. Negative, infinite and NaN
// gains are refused as well.
TEST(FixedPoint, GainsFrom0ToBelow2FitTheSixteenBitField)
{
    struct Case
    {
        double gain;
        BOOL ok;
        DWORD out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, TRUE, 0},  {0.75, TRUE, 24576},   {1.0, TRUE, 32768},  {65535.0 / 32768.0, TRUE, 65535},
        {2.0, FALSE, 0}, {2.0000001, FALSE, 0}, {-0.0001, FALSE, 0}, {nan, FALSE, 0},
        {inf, FALSE, 0}};
    for (const Case& c : cases)
    {
        // Starting from 77 shows that a refused gain sets the output to 0 instead of leaving it
        // untouched.
        DWORD out = 77;
        EXPECT_EQ(ToFixedPointQ15(c.gain, &out), c.ok) << c.gain;
        EXPECT_EQ(out, c.out) << c.gain;
    }
}

// Only the first mark is filled, so a text with two marks needs a second call for the other value.
// Language 1000 takes a point, 0 and 2000 a comma, and a text without a mark comes back unchanged.
TEST(FillPlaceholder, FirstHashTakesTheValueWithoutTrailingZerosInTheLanguagesForm)
{
    struct Case
    {
        const char* text;
        double value;
        int language;
        const char* result;
    };
    const Case cases[] = {
        {"[ # % ] > [ # % ]", 5.0, 1000, "[ 5 % ] > [ # % ]"},
        {"[ # % ]", 0.0, 0, "[ 0 % ]"},
        {"a # b", 2.5, 0, "a 2,5 b"},
        {"a # b", 2.5, 2000, "a 2,5 b"},
        {"a # b", 2.5, 1000, "a 2.5 b"},
        {"no mark", 1.0, 0, "no mark"},
        {"#", 100.0, 1000, "100"},
    };
    // The uncertainty range dialog fills its marks so whatever locale the process is in.
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"})
    {
        // The decimal sign has to follow the language argument alone: under de_DE the C library
        // would print 2.5 with a comma, yet language 1000 must still give "2.5".
        CUserLocale user(locale);
        ASSERT_USER_LOCALE(user, locale);
        for (const Case& c : cases)
            EXPECT_STREQ(FillPlaceholder(c.text, c.value, c.language).GetString(), c.result)
                << c.text << " under " << locale;
    }
}

// Run (1214) and uncertainty (1249) depend on the enable value alone. Delete (1215) needs both
// that and an active user adjustment, so of the four combinations only 1 and 1 enables it.
TEST_F(SensorCalibrationTest, AdjustButtonsFollowTheConnectionAndDeleteOnlyAnActiveUserAdjustment)
{
    CDialog view(226);
    ASSERT_TRUE(view.Create(226, nullptr));
    ASSERT_TRUE(page.Create(137, &view));
    struct Case
    {
        BYTE userActive;
        BYTE enable;
        BOOL run, del, uncertainty;
    };
    const Case cases[] = {{0, 1, TRUE, FALSE, TRUE},
                          {1, 1, TRUE, TRUE, TRUE},
                          {1, 0, FALSE, FALSE, FALSE},
                          {0, 0, FALSE, FALSE, FALSE}};
    for (const Case& c : cases)
    {
        // Each row starts from enabled buttons, so the disabled rows prove a real change and not a
        // state left by the row before.
        page.EnableAdjustButtons(1);
        page.SetUserCalibActive(c.userActive);
        page.EnableAdjustButtons(c.enable);
        page.EnableAdjustButtons(7); // other values change nothing
        EXPECT_EQ(page.GetDlgItem(1214)->IsWindowEnabled(), c.run);
        EXPECT_EQ(page.GetDlgItem(1215)->IsWindowEnabled(), c.del) << int(c.userActive) << int(c.enable);
        EXPECT_EQ(page.GetDlgItem(1249)->IsWindowEnabled(), c.uncertainty);
    }
    page.ShowWindow(SW_SHOW);
    view.ShowWindow(SW_SHOW);
    EXPECT_TRUE(page.SetTexts());
    EXPECT_FALSE(SaveWindowPng(page.Host(), "page137_adjustment").isEmpty());
    // The sensor's state reported while the buttons are usable shows at once.
    page.EnableAdjustButtons(1);
    page.SetUserCalibActive(0);
    EXPECT_FALSE(page.GetDlgItem(1215)->IsWindowEnabled());
    page.SetUserCalibActive(1);
    EXPECT_TRUE(page.GetDlgItem(1215)->IsWindowEnabled());
    // The view is a local object and goes away before the fixture's page, so the child window is
    // destroyed first.
    page.DestroyWindow();
    view.DestroyWindow();
}
} // namespace
