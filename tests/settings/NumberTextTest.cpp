/*
 * Checks how a measured value becomes a display text: it is rounded to the decimals of its
 * measurand's row, printed, freed of a minus before zero and given the separator of a language
 * base. The tests run once per locale with the same expected texts, so a separator picked up from
 * the process would show as a failure. Decimals come from the default record unless a test changes
 * them.
 */
#include "FakeSettingsHost.h"
#include "LocaleParam.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"

using S = CMeasureAdjustSettings;

using NumberText = LocaleTest;
// The name must match the suite in the TEST_P lines below, or those tests would get no locale to
// run with.
INSTANTIATE_LOCALES(NumberText);

TEST_P(NumberText, StripTrailingZerosAndLocalizeDecimalSeparator)
{
    struct Strip
    {
        const char* in;
        const char* out;
    };
    // Zeros go only behind a point: "100.000" loses them and then the point, "100" has no point
    // and keeps both zeros.
    const Strip strips[] = {{"100.000", "100"}, {"100", "100"},     {"0.0", "0"},  {"0.250000", "0.25"},
                            {"12.000", "12"},   {"3.0500", "3.05"}, {"10.", "10"}, {"", ""}};
    for (const Strip& c : strips)
        EXPECT_EQ(S::StripTrailingZeros(c.in), CString(c.out)) << c.in;
    EXPECT_EQ(S::StripTrailingZeros(CString::Formatted("%f", 2.5)), CString("2.5"));

    struct Localize
    {
        int base;
        const char* in;
        const char* out;
    };
    // Bases 1000 and 4000 write a point, the others here a comma. Every separator in the text is
    // exchanged, not just the last, and the text need not be a number: "n.a." becomes "n,a,".
    const Localize locs[] = {{0, "1.234.5", "1,234,5"}, {2000, "3.5", "3,5"}, {3000, "3.5", "3,5"},
                             {1000, "1,5,0", "1.5.0"},  {1000, "2.5", "2.5"}, {4000, "2.5", "2.5"},
                             {0, "n.a.", "n,a,"}};
    for (const Localize& c : locs)
    {
        // The two overloads take their arguments in opposite order and must agree.
        EXPECT_EQ(S::LocalizeDecimalSeparator(c.base, c.in), CString(c.out)) << c.base << " " << c.in;
        EXPECT_EQ(S::LocalizeDecimalSeparator(CString(c.in), c.base), CString(c.out))
            << c.base << " " << c.in;
    }
}

TEST_P(NumberText, FormatMeasurandValueUsesTheRowsDecimalsAndDropsTheSignOfZero)
{
    CFakeSettingsHost host;
    S s(host);
    s.SetDefaultMeasureAdjustStruct(); // torque 2, speed store 0, power 3, angle store 2 decimals
    struct Case
    {
        double value;
        int id, base;
        const char* want;
    };
    // -0.001 rounds to zero at two decimals and loses its minus, while -0.006 rounds to -0.01 and
    // keeps it. The unknown id 4711 is shown without decimals, so 7.5 becomes 8.
    const Case cases[] = {
        {-0.001, 5030, 0, "0,00"},  {-0.001, 5030, 1000, "0.00"},     {-0.0, 5030, 1000, "0.00"},
        {-0.006, 5030, 0, "-0,01"}, {12.345678, 5030, 2000, "12,35"}, {1499.5, 5032, 0, "1500"},
        {-0.4, 5032, 1000, "0"},    {2.5, 5033, 1000, "2.500"},       {-1.25, 5031, 1000, "-1.25"},
        {7.5, 4711, 1000, "8"},     {1234.5, 5030, 4000, "1234.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.FormatMeasurandValue(c.value, c.id, c.base), CString(c.want))
            << c.value << " " << c.id << " " << c.base;

    // A base of -1 stands for the one set here.
    s.SetDecimalSeparatorLanguageBase(1000);
    EXPECT_EQ(s.FormatMeasurandValue(1.5, 5030, -1), CString("1.50"));
    s.SetDecimalSeparatorLanguageBase(0);
    EXPECT_EQ(s.FormatMeasurandValue(1.5, 5030, -1), CString("1,50"));
}

// A display shows a value as its file row holds it: the diagram's points, which the file's rows
// are, round halves up (RoundToDecimals); a text made another way showed -1.88 where the row
// held -1.87.
TEST_P(NumberText, AValueIsShownRoundedAsItsRowIsStored)
{
    CFakeSettingsHost host;
    S s(host);
    s.SetDefaultMeasureAdjustStruct(); // torque 2, speed store 0, power 3, angle store 2 decimals
    struct Case
    {
        double value;
        int id, base;
        const char* want;
    };
    // Halves go up, of either sign, in every measurand, by the arithmetic the rows are rounded
    // with (2.675 is held as a hair below, yet x 100 + 0.5 comes to 268).
    const Case cases[] = {
        {-1.875, 5030, 1000, "-1.87"}, {-1.875, 5030, 0, "-1,87"},    {1.875, 5030, 1000, "1.88"},
        {0.125, 5030, 1000, "0.13"},   {-0.125, 5030, 2000, "-0,12"}, {2.5, 5032, 1000, "3"},
        {-2.5, 5032, 1000, "-2"},      {-0.5, 5032, 1000, "0"},       {1.0625, 5033, 1000, "1.063"},
        {-3.375, 5031, 1000, "-3.37"}, {2.675, 5030, 1000, "2.68"},   {-1.005, 5030, 1000, "-1.00"},
    };
    // For -1.875 the sum is -187.5 + 0.5 = -187, shown as -1.87; for 1.875 it is 188. -0.5 without
    // decimals comes to 0 and has no minus.
    for (const Case& c : cases)
        EXPECT_EQ(s.FormatMeasurandValue(c.value, c.id, c.base), CString(c.want))
            << c.value << " " << c.id << " " << c.base;
}

TEST_P(NumberText, ValueFormatFollowsTheDecimalsUpToEight)
{
    CFakeSettingsHost host;
    S s(host);
    s.SetDefaultMeasureAdjustStruct();
    MeasurandRow& torque = s.m_psMeasureAdjust->sRows[ROW_TORQUE];
    struct Case
    {
        DWORD decimals;
        const char* format;
        const char* text;
    };
    // At 12 decimals the format stops at 8, yet the count handed back is still the row's 12.
    const Case cases[] = {{0, "%0.0f", "3"},
                          {7, "%0.7f", "3.1415927"},
                          {8, "%0.8f", "3.14159265"},
                          {12, "%0.8f", "3.14159265"}};
    for (const Case& c : cases)
    {
        torque.iDecimals = c.decimals;
        // Starts at a value no row gives, so a count left unwritten would be noticed.
        int n = -1;
        EXPECT_EQ(s.GetValueFormat(5030, &n), CString(c.format)) << c.decimals;
        EXPECT_EQ(n, static_cast<int>(c.decimals));
        EXPECT_EQ(s.FormatMeasurandValue(3.14159265358979, 5030, 1000), CString(c.text)) << c.decimals;
    }
    int n = -1;
    EXPECT_EQ(s.GetValueFormat(5099, &n), CString("%0.0f"));
    EXPECT_EQ(n, 0);
    // A caller that needs just the format may pass null for the count.
    EXPECT_EQ(s.GetValueFormat(5033, nullptr), CString("%0.3f"));
}
