/*
 * Checks the helpers that read and judge the texts of a parameter set: splitting lists, turning
 * indices and words into codes, and accepting or refusing times, numbers, paths and prefixes. The
 * tests walk small tables of inputs with the wanted results and name the input that fails. Where a
 * function reports through a flag, the flag starts as the opposite of the wanted value, so a call
 * that forgets to write it is caught. The tests share no state and can run in any order.
 */
#include "storage/ParameterSetTexts.h"

#include "platform/CPrompt.h"

#include <ctime>
#include <gtest/gtest.h>

TEST(ParameterSetTexts, SplitColonList)
{
    struct Row
    {
        int parts;
        const char* value;
        bool ok;
        std::vector<CString> want;
    };
    // The number of parts must match exactly: "2 : 0" fails for three parts and "2 : 0 : 3" fails
    // for two. Blanks and tabs around a part are dropped, and an empty part in the middle still
    // counts as one.
    const Row rows[] = {
        {3, "2 : 0 : 3", true, {"2", "0", "3"}},
        {2, "cN·m:1/min", true, {"cN·m", "1/min"}},
        {2, "\tkN·m :  °\t", true, {"kN·m", "°"}},
        {3, "1 :  : 4", true, {"1", "", "4"}},
        {1, "512", true, {"512"}},
        {3, "2 : 0", false, {}},
        {2, "2 : 0 : 3", false, {}},
        {2, "", false, {}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.value);
        // A successful split adds its parts behind what the list already holds, and a failed one
        // leaves the list as it was. The entry put in beforehand shows both.
        std::vector<CString> out = {"kept"};
        bool ok = !r.ok;
        SplitColonList(r.parts, r.value, &out, &ok);
        EXPECT_EQ(ok, r.ok);
        std::vector<CString> want = {"kept"};
        want.insert(want.end(), r.want.begin(), r.want.end());
        EXPECT_EQ(out, want);
    }
}

TEST(ParameterSetTexts, CodeTables)
{
    EXPECT_EQ(UnitIndexToTextId(4, 5030), 5096u); // the unit order is not the id order
    EXPECT_EQ(UnitIndexToTextId(5, 5030), 5095u);
    EXPECT_EQ(UnitIndexToTextId(9, 5030), 5093u);
    // The second argument picks the table: index 4 gives 5096 under 5030 but 5168 under 5032.
    EXPECT_EQ(UnitIndexToTextId(4, 5032), 5168u);
    EXPECT_EQ(UnitIndexToTextId(0, 5034), 5129u);
    EXPECT_EQ(RateIndexToTextId(7), 5305u);
    EXPECT_EQ(RateIndexToTextId(8), 5176u);
    // Index 19 still has a rate, while 20 gives the id 0 instead of reading past the table.
    EXPECT_EQ(RateIndexToTextId(20), 0u);
    EXPECT_EQ(LoadStringEnglish(RateIndexToTextId(19)), "1/h");
    EXPECT_EQ(LoadStringEnglish(4999), "");
    // Index and count undo each other from 0 to 9, for example 3 to 8 and back to 3.
    for (int n = 0; n <= 9; ++n)
    {
        EXPECT_EQ(AveragingIndexToCount(n), 1 << n);
        EXPECT_EQ(PowerOfTwoToIndex(1 << n), n);
    }
    // An index past 9 falls back to a count of 1, not to 1024.
    EXPECT_EQ(AveragingIndexToCount(10), 1);
    EXPECT_EQ(PowerOfTwoToIndex(512), 9);
    // 3 and 6 are no powers of two; 1024 is one, but it would need index 10, so it gives -1 as
    // well.
    for (int count : {3, 0, -1, 1024, 6})
        EXPECT_EQ(PowerOfTwoToIndex(count), -1) << count;
    // The loop variable stays an int from 0 to 255, a range std::isxdigit accepts, so the bytes
    // above 127 are compared too.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsHexDigit(static_cast<BYTE>(c)), std::isxdigit(c) != 0) << c;
}

TEST(ParameterSetTexts, ParameterTextToIndex)
{
    struct Row
    {
        const char* text;
        int kind;
        const char* variant;
        int slot;
        int want;
    };
    // The variant can shift an index: under kind 1, Systemtime is 3 for angle and 4 for speed.
    // Under kind 6 the slot picks the unit list, so hp is 3 in slot 3 and unknown in slot 4.
    // Unknown texts give -1, and case counts, as "torque" shows.
    const Row rows[] = {
        {"Systemtime", 1, "angle", 0, 3},
        {"Systemtime", 1, "speed", 0, 4},
        {"Power", 1, "angle", 0, 3},
        {"Power", 1, "speed", 0, 3},
        {"Off/Measure Start", 1, "speed", 0, 0},
        {"Torque", 1, "speed", 0, 1},
        {"Angle", 1, "angle", 0, 2},
        {"Off/Measure Stop", 2, "angle", 0, 0},
        {"Measurement duration", 2, "angle", 0, 3},
        {"Measurement duration", 2, "speed", 0, 4},
        {"Number measurements", 2, "angle", 0, 4},
        {"Number measurements", 2, "speed", 0, 5},
        {"Systemtime", 2, "speed", 0, -1},
        {"Speed", 0, "speed", 0, 1},
        {"Power", 0, "speed", 0, 2},
        {"torque", 0, "speed", 0, -1},
        // Kinds 0 to 2 know the two variants only, exactly.
        {"Torque", 0, "Angle", 0, -1},
        {"Systemtime", 1, "Angle", 0, -1},
        {"Off/Measure Stop", 2, "Angle", 0, -1},
        {"Torque", 0, "angle (endless)", 0, -1},
        {"Torque", 0, nullptr, 0, -1},
        {"under run", 3, nullptr, 0, 1},
        {"over run", 3, nullptr, 0, 0},
        {"", 4, nullptr, 0, 0},
        {"indexed", 4, nullptr, 0, 2},
        {"constant file name", 4, nullptr, 0, -1},
        {"", 5, nullptr, 0, 0},
        {"constant file name", 5, nullptr, 0, 2},
        {"", 6, nullptr, 0, -1},
        {"ozf·ft", 6, nullptr, 0, 4},
        {"lbf·in", 6, nullptr, 0, 7},
        {"ADU", 6, nullptr, 0, -1},
        {"rad", 6, nullptr, 1, 1},
        {"rpm", 6, nullptr, 2, 4},
        {"hp", 6, nullptr, 3, 3},
        {"hp", 6, nullptr, 4, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ParameterTextToIndex(r.text, r.kind, r.variant, r.slot), r.want)
            << r.text << " kind " << r.kind << " variant " << (r.variant ? r.variant : "(none)");

    // Kind 7 is not among the kinds above. With a prompt service passed in, the failure is also
    // shown as one message that names the text.
    CRecordingPromptService prompt;
    EXPECT_EQ(ParameterTextToIndex("abc", 7, "angle", 0, &prompt), -1);
    ASSERT_EQ(prompt.CountMessages(), 1);
    EXPECT_EQ(prompt.Records()[0].text, "can't interpret abc");
}

TEST(ParameterSetTexts, NamesAndWords)
{
    for (const char* name : {"Torque", "Angle", "Speed", "Power"})
        EXPECT_TRUE(IsEnglishMeasurandName(name)) << name;
    // Names must match exactly, with no trimming and no folding of case, unlike the yes and no
    // words further down.
    for (const char* name : {"torque", "Drehmoment", "Power ", ""})
        EXPECT_FALSE(IsEnglishMeasurandName(name)) << name;

    // The source has to fit the variant: 5031 passes for angle and fails for speed, and 5032 the
    // other way round.
    EXPECT_TRUE(IsLevelSource(5031, "angle"));
    EXPECT_FALSE(IsLevelSource(5032, "angle"));
    EXPECT_TRUE(IsLevelSource(5032, "speed"));
    EXPECT_FALSE(IsLevelSource(5031, "speed"));
    EXPECT_TRUE(IsLevelSource(5033, "speed"));
    EXPECT_FALSE(IsLevelSource(5159, "angle"));

    EXPECT_TRUE(IsYesNoText(" YES\t"));
    EXPECT_TRUE(IsYesNoText("no"));
    EXPECT_FALSE(IsYesNoText("ja"));
    EXPECT_TRUE(EqualsStringTextNoCase(" over RUN ", 5162));
    EXPECT_FALSE(EqualsStringTextNoCase("über", 5162));

    struct Row
    {
        const char* value;
        const char* prefix;
        bool result;
        bool storeOn;
    };
    // The result says whether the text is allowed for this prefix, and storeOn whether it turns
    // storing on. "OFF" is allowed for ERG but leaves storing off, while "One File" is allowed for
    // TAB and refused for DGM.
    const Row rows[] = {
        {"One File", "TAB", true, true},
        {"One File", "DGM", false, false},
        {" indexed ", "DGM", true, true},
        {"Constant File Name", "DGM", true, true},
        {"constant file name", "ERG", false, false},
        {"OFF", "ERG", true, false},
        {"", "TAB", false, false},
    };
    for (const Row& r : rows)
    {
        bool storeOn = !r.storeOn;
        EXPECT_EQ(CheckStorageKindText(r.value, r.prefix, &storeOn), r.result) << r.value << " " << r.prefix;
        EXPECT_EQ(storeOn, r.storeOn) << r.value << " " << r.prefix;
    }
}

TEST(ParameterSetTexts, NormalizeStartDelay)
{
    struct Row
    {
        const char* text;
        bool ok;
        const char* after;
    };
    // Delays other than 0 are raised to at least 20, and 125 comes down to 120. Leading zeros
    // survive in "00120", but "000" shrinks to "0". A refused text, such as 5001 or one with a
    // sign, point or blank, stays unchanged.
    const Row rows[] = {
        {"7", true, "20"},   {"125", true, "120"},    {"00123", true, "00120"},    {"5000", true, "5000"},
        {"0", true, "0"},    {"", true, ""},          {"000", true, "0"},          {"19", true, "20"},
        {"20", true, "20"},  {"5001", false, "5001"}, {"123456", false, "123456"}, {"1.5", false, "1.5"},
        {"-5", false, "-5"}, {" 50", false, " 50"},
    };
    for (const Row& r : rows)
    {
        CString text = r.text;
        EXPECT_EQ(NormalizeStartDelay(&text), r.ok) << r.text;
        EXPECT_EQ(text, r.after) << r.text;
    }
}

TEST(ParameterSetTexts, NumberStartTimeAndCharacterChecks)
{
    for (const char* t :
         {"02/29/2024 00:00:00", "02/29/2024\t00:00:00", "12/31/2020 23:59:59", "01/01/2016 0 0:00:00"})
        EXPECT_TRUE(IsValidStartTimeText(t)) << t;
    // The dates fail on the calendar (no February 29 in 2023, no April 31) or on the year: 2015 is
    // too early, although January 1, 2016 passes above, and the end of 2040 is too late.
    for (const char* t :
         {"02/29/2023 10:00:00", "12/31/2040 10:00:00", "12/31/2015 10:00:00", "04/31/2024 10:00:00",
          "02/28/2024 24:00:00", "02/28/2024 10:60:00", "02/28/2024 10:00:60", "02-28-2024 10:00:00",
          "2/28/2024 10:00:00", "02/28/2024 10:00:0x", ""})
        EXPECT_FALSE(IsValidStartTimeText(t)) << t;

    for (const char* t : {"1,5", "1.5", "-5,5", "+3", "", "0", ".5"})
        EXPECT_TRUE(IsNumberText(t)) << t;
    // One comma or point is allowed, but not both, and a sign needs something behind it. An
    // exponent or a leading blank is refused, whereas the empty text above passes.
    for (const char* t : {"1.500,2", "-", "+-3", "3-", "1e5", " 1", "--3"})
        EXPECT_FALSE(IsNumberText(t)) << t;

    for (const char* t : {"/home/u/Messungen (2)/ß", "C:\\Daten\\Mess werte", " ", "Ordner °´§ÄäÜüÖö"})
        EXPECT_TRUE(IsValidPathText(t)) << t;
    // Refused are the empty path, control characters including DEL and the two-byte U+0085, and
    // broken UTF-8 such as a lone lead byte.
    for (const char* t : {"", "a\tb", "a\nb", "a\x7f", "a\xc2\x85", "a\xc3", "\xff"})
        EXPECT_FALSE(IsValidPathText(t)) << t;

    // As the storage page takes a prefix: what it would drop is refused.
    for (const char* t : {"TAB", "Mess werte_1", "x"})
        EXPECT_TRUE(IsValidPrefixText(t)) << t;
    for (const char* t : {"", "a/b", "a:b", "a\\b", "a\tb", "é", "a\xc3", "µ", "Prüf-1.A", "a.b", "a-b", "Ä"})
        EXPECT_FALSE(IsValidPrefixText(t)) << t;
}

TEST(ParameterSetTexts, ParseDateTimeText)
{
    for (const char* t : {"02/29/2024 13:05:09", "02/29/2024\t13:05:09"})
    {
        const int64_t time = ParseDateTimeText(t);
        ASSERT_NE(time, PARAMSET_INVALID_TIME) << t;
        // The moment is turned back with localtime_r, so the test holds in whatever time zone the
        // machine runs.
        const time_t tt = static_cast<time_t>(time);
        std::tm local{};
        ASSERT_TRUE(localtime_r(&tt, &local));
        EXPECT_EQ(local.tm_year + 1900, 2024);
        EXPECT_EQ(local.tm_mon + 1, 2);
        EXPECT_EQ(local.tm_mday, 29);
        EXPECT_EQ(local.tm_hour, 13);
        EXPECT_EQ(local.tm_min, 5);
        EXPECT_EQ(local.tm_sec, 9);
    }
    // Each field is tried just outside its range, then a missing time, a negative month and a year
    // too large for an int.
    for (const char* t :
         {"13/01/2024 10:00:00", "00/01/2024 10:00:00", "01/32/2024 10:00:00", "01/01/1899 10:00:00",
          "01/01/2024 24:00:00", "01/01/2024 10:60:00", "01/01/2024 10:00:60", "01/01/2024", "",
          "-1/01/2024 10:00:00", "01/01/99999999999999 10:00:00"})
        EXPECT_EQ(ParseDateTimeText(t), PARAMSET_INVALID_TIME) << t;
}
