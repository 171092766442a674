/*
 * Checks the texts for dates, durations and decimal numbers, each shaped by a language number.
 * 1000 takes the month first and the decimal point, 0 the day first and the comma, and 2000 also
 * puts dots into durations.
 */
#include "app/FrameTexts.h"

#include <climits>
#include <gtest/gtest.h>

TEST(FrameTexts, DateText)
{
    EXPECT_EQ(FormatDateText(5, 3, 2024, 0), " 05.03.2024 ");
    EXPECT_EQ(FormatDateText(5, 3, 2024, 1000), " 03/05/2024 ");
    EXPECT_EQ(FormatDateText(5, 3, 2024, 2000), " 05.03.2024 ");
    EXPECT_EQ(FormatDateText(31, 12, 3000, 0), " 31.12.3000 ");
    EXPECT_EQ(FormatDateText(29, 2, 1969, 0), "n.a.");
    EXPECT_EQ(FormatDateText(1, 0, 2024, 1000), "n.a.");
    EXPECT_EQ(FormatDateText(32, 1, 2024, 0), "n.a.");
}

TEST(FrameTexts, DurationsDoNotWrapAtADay)
{
    struct Row
    {
        int64_t seconds;
        int language;
        const char* want;
    };
    // Hours run on past 24: 90000 s are 25 h. LLONG_MIN has no positive counterpart in 64 bits, so
    // its sign cannot simply be dropped; 2^63 s are 2562047788015215 h and 1808 s, which is 30:08.
    const Row rows[] = {{0, 0, " 00:00:00"},
                        {3725, 0, " 01:02:05"},
                        {3725, 2000, " 01.02.05"},
                        {90000, 1000, " 25:00:00"},
                        {360000, 0, " 100:00:00"},
                        {-65, 0, " -00:01:05"},
                        {LLONG_MIN, 0, " -2562047788015215:30:08"}};
    for (const auto& r : rows)
        EXPECT_EQ(FormatSecondsAsTime(r.seconds, r.language), r.want) << r.seconds;
}

TEST(FrameTexts, DecimalSeparatorOfTheLanguage)
{
    struct Row
    {
        const char* text;
        int language;
        const char* want;
    };
    // "n.a." passes even under language 500, which has no separator; a number there gives the
    // error text.
    const Row rows[] = {{"1.234", 0, "1,234"},    {"1.234", 2000, "1,234"},
                        {"1.234", 3000, "1,234"}, {"1.234", 1000, "1.234"},
                        {"1,5", 1000, "1.5"},     {"1,5", 0, "1,5"},
                        {"n.a.", 0, "n.a."},      {"-n.a.", 1000, "-n.a."},
                        {"n.a.", 500, "n.a."},    {"1.5", 500, "Language Fehler 34242334"}};
    for (const auto& r : rows)
        EXPECT_EQ(ConvertDecimalSeparator(r.text, r.language), r.want) << r.text << " " << r.language;
}
