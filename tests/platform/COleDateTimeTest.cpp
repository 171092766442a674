/*
 * Checks how a day count becomes text and back, from fractions through civil dates to Unix
 * seconds. Formatting is checked under a German locale too, since month and day names must stay
 * English, and dates that cannot be shown must give a status or fixed text.
 */
#include "platform/COleDateTime.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(COleDateTimeTest, FormatsDaysSince1899InTheCLocale)
{
    struct Row
    {
        double date;
        const char* format;
        const char* text;
    } rows[] = {
        {0.5, "%H:%M", "12:00"},
        {0.0, "%Y-%m-%d %H:%M:%S", "1899-12-30 00:00:00"},
        {25569.0, "%Y-%m-%d %a", "1970-01-01 Thu"},
        {-1.25, "%Y-%m-%d %H:%M", "1899-12-29 06:00"},
        {45352.75, "%d.%m.%Y %H:%M:%S %b", "01.03.2024 18:00:00 Mar"},
        {1.0 / 86400 * 59.9999, "%M:%S", "01:00"}, // to the nearest second
        {std::numeric_limits<double>::quiet_NaN(), "%H", "Invalid DateTime"},
        {1e8, "%H", "Invalid DateTime"},
    };
    // setlocale gives null if the system lacks this locale; the rows then run in the locale
    // already set.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Row& row : rows)
        EXPECT_EQ(COleDateTime(row.date).Format(row.format), row.text) << row.date;
    if (previous)
        std::setlocale(LC_ALL, "C");
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(none.Format("%H"), "");
}

TEST(COleDateTimeTest, CivilDatesAndUnixSeconds)
{
    const COleDateTime d(2024, 2, 29, 10, 7, 30);
    ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(d.Format("%Y-%m-%d %H:%M:%S"), "2024-02-29 10:07:30");
    int64_t seconds = 0;
    ASSERT_TRUE(d.GetAsUnixSeconds(&seconds));
    EXPECT_EQ(seconds, 1709201250);
    EXPECT_EQ(COleDateTime::FromUnixSeconds(seconds).Format("%H:%M:%S"), "10:07:30");
    EXPECT_EQ(COleDateTime(2023, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(1899, 12, 29, 6, 0, 0).m_dt, -1.25);
    // The day part carries the sign, but the fraction counts forward from midnight: -1.25 is one
    // day back plus six hours, so -64800 seconds.
    EXPECT_DOUBLE_EQ(COleDateTime(-1.25).GetTotalSeconds(), -0.75 * 86400);
}
