/*
 * Pins down the exact date, time and weekday texts that CDateTimeText gives in German, English,
 * French and Spanish, and the marker texts it gives for values it refuses. The formatting tests
 * build an object over a fixed UTC clock, and building it also selects the language that the
 * static formatters use afterwards. That selection outlives the object, so a test has to call Make
 * before it reads a static text. The other tests check the moment taken from the clock, the
 * validity of calendar days, and that TimeTextOf leaves the selected language as it was.
 */
#include "app/CDateTimeText.h"

#include "platform/CClock.h"

#include <gtest/gtest.h>

namespace
{
// Local time is UTC here, whatever the machine's time zone.
class CUtcClock : public CVirtualClock
{
public:
    using CVirtualClock::CVirtualClock;
    bool LocalTime(int64_t t, std::tm& out) const override
    {
        const time_t tt = static_cast<time_t>(t);
        return gmtime_r(&tt, &out) != nullptr;
    }
};

const int64_t kSunday140509 = 1710079509; // Sunday 10 March 2024, 14:05:09 UTC

// The ids 0, 1000 and 2000 stand for German, English and French. Passing 1000 as spanishId makes
// Spanish share the English id, which leaves 3000 unknown to that object.
CDateTimeText Make(const CUtcClock& clock, int language, int spanishId = 3000)
{
    return CDateTimeText(clock, 0, 1000, 2000, spanishId, language, 0, true);
}
} // namespace

TEST(CDateTimeText, TimeTextsPerLanguage)
{
    CUtcClock clock(kSunday140509);
    struct Row
    {
        int language;
        int hour, minute, second;
        bool longAmPm;
        const char* full;
        const char* shortText;
    };
    // Id 500 matches no language and gets the 24-hour text without a suffix. Hour 24 and minute 60
    // fail in both forms, while second 60 fails only in the long one, as the short form is not
    // given the seconds.
    const Row rows[] = {
        {0, 14, 5, 9, true, " 14:05:09  Uhr", " 14:05  Uhr"},
        {1000, 14, 5, 9, true, " 02:05:09 PM ", " 02:05 PM "},
        {1000, 0, 0, 0, true, " 12:00:00 AM ", " 12:00 AM "},
        {1000, 12, 0, 0, true, " 12:00:00 PM ", " 12:00 PM "},
        {1000, 13, 30, 0, false, " 01:30:00 P ", " 01:30 P "},
        {2000, 14, 5, 9, true, " 14.05.09  h", " 14.05  h"},
        {3000, 14, 5, 9, true, " 14:05:09  h", " 14:05  h"},
        {500, 14, 5, 9, true, " 14:05:09 ", " 14:05 "},
        {0, 24, 0, 0, true, "F:TIME654", "F:TIME654"},
        {0, 23, 60, 0, true, "F:TIME654", "F:TIME654"},
        {0, 23, 0, 60, true, "F:TIME654", " 23:00  Uhr"},
    };
    for (const auto& r : rows)
    {
        // The temporary dies at once; only the language it selected is needed by the static calls
        // below.
        Make(clock, r.language);
        EXPECT_EQ(CDateTimeText::FormatTime(r.hour, r.minute, r.second, r.longAmPm), r.full) << r.language;
        EXPECT_EQ(CDateTimeText::FormatTimeShort(r.hour, r.minute, r.longAmPm), r.shortText) << r.language;
    }
}

TEST(CDateTimeText, DateTexts)
{
    CUtcClock clock(kSunday140509);
    Make(clock, 0);
    EXPECT_EQ(CDateTimeText::FormatDate(5, 3, 2024, 0), "05.03.2024");
    EXPECT_EQ(CDateTimeText::FormatDate(5, 3, 2024, 1), "05.03.24");
    // Only ranges are checked here, so 31 February passes; IsValidDate is the check against the
    // calendar.
    EXPECT_EQ(CDateTimeText::FormatDate(31, 2, 2023, 0), "31.02.2023");
    EXPECT_EQ(CDateTimeText::FormatDate(1, 1, 1969, 0), "F:DATE234");
    EXPECT_EQ(CDateTimeText::FormatDate(1, 13, 2024, 0), "F:DATE234");
    EXPECT_EQ(CDateTimeText::FormatDate(0, 1, 2024, 0), "F:DATE234");
    EXPECT_EQ(CDateTimeText::FormatDate(1, 1, 3001, 0), "F:DATE234");
    Make(clock, 1000);
    EXPECT_EQ(CDateTimeText::FormatDate(5, 3, 2024, 0), "03/05/2024");
    // Equal ids: the earlier language wins.
    CDateTimeText(clock, 1000, 1000, 2000, 3000, 1000, 0, true);
    EXPECT_EQ(CDateTimeText::FormatDate(5, 3, 2024, 0), "05.03.2024");
}

TEST(CDateTimeText, TakesTheMomentFromTheClock)
{
    CUtcClock clock(kSunday140509);
    CDateTimeText t = Make(clock, 0);
    EXPECT_EQ(t.m_strDate, "10.03.2024");
    EXPECT_EQ(t.m_strTime, " 14:05:09  Uhr");
    EXPECT_EQ(t.m_time, kSunday140509);
    EXPECT_EQ(t.m_bValid, 1);
    // One day and one hour on: 10 March 14:05:09 becomes 11 March 15:05:09.
    clock.SetNow(kSunday140509 + 86400 + 3600);
    t.TakeCurrentTime(1, false);
    EXPECT_EQ(t.m_strDate, "11.03.24");
    EXPECT_EQ(t.m_strTime, " 15:05:09  Uhr");
}

TEST(CDateTimeText, Weekdays)
{
    CUtcClock clock(kSunday140509);
    CDateTimeText t = Make(clock, 1000, 1000);
    EXPECT_EQ(t.WeekdayTextOf(kSunday140509, false), "Sun");
    EXPECT_EQ(t.WeekdayTextOf(kSunday140509, true), "Sunday");
    int language = 3000;
    EXPECT_EQ(t.WeekdayTextOf(kSunday140509, false, &language), "F:WDAY987");
    language = 2000;
    EXPECT_EQ(t.WeekdayTextOf(kSunday140509 + 86400, true, &language), "Lundi");
    language = 0;
    EXPECT_EQ(t.WeekdayTextOf(kSunday140509 + 6 * 86400, false, &language), "Sa");
    CDateTimeText s = Make(clock, 3000);
    EXPECT_EQ(s.WeekdayTextOf(kSunday140509 + 3 * 86400, true), "Mi\xC3\xA9rcoles");
    // The literal is split because \xA1 would otherwise take the following b, a and d as further
    // hex digits.
    EXPECT_EQ(s.WeekdayTextOf(kSunday140509 + 6 * 86400, true), "S\xC3\xA1"
                                                                "bado");
}

TEST(CDateTimeText, ValidDays)
{
    struct Row
    {
        int year, month, day;
        bool valid;
    };
    const Row rows[] = {{2023, 2, 31, false}, {2000, 2, 29, true},  {1900, 2, 29, false},
                        {2024, 2, 29, true},  {2023, 2, 29, false}, {2024, 13, 1, false},
                        {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 1, 0, false},
                        {1, 1, 1, true}};
    for (const auto& r : rows)
    {
        // The preset text shows that a valid day leaves error untouched.
        CString error = "unchanged";
        EXPECT_EQ(CDateTimeText::IsValidDate(r.year, r.month, r.day, error), r.valid)
            << r.year << "-" << r.month << "-" << r.day;
        EXPECT_EQ(error, r.valid ? "unchanged" : "F:NO_VALID_DAY");
    }
}

TEST(CDateTimeText, TimeTextOfSwitchesTheLanguageOnlyForTheCall)
{
    CUtcClock clock(kSunday140509);
    Make(clock, 0);
    EXPECT_EQ(CDateTimeText::TimeTextOf(clock, 2000, kSunday140509, false, true), " 14.05  h");
    EXPECT_EQ(CDateTimeText::TimeTextOf(clock, 1000, kSunday140509, true, true), " 02:05:09 PM ");
    EXPECT_EQ(CDateTimeText::CurrentLanguage(), 0);
}
