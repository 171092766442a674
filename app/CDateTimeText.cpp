/*
 * Turns moments from a clock into date, time and weekday texts in German, English, French or
 * Spanish form. A moment goes through LocalTime into a std::tm, whose fields are checked against
 * ranges and then written out. The formatting routines read the language from one shared
 * LanguageState, which the constructor fills before it formats its first texts. TimeTextOf swaps
 * the current language there for the length of one call.
 */
#include "CDateTimeText.h"

#include "platform/CClock.h"

#include <ctime>

namespace
{
struct LanguageState
{
    int german = 0;
    int english = 1000;
    int french = 2000;
    int spanish = 3000;
    int current = 0;
};

// The local static is built on the first call, so the static formatting routines also work before
// an object exists, with the default ids and German as current.
LanguageState& State()
{
    static LanguageState state;
    return state;
}

// Indexed by language, then short or long name, then day with Sunday as 0, as tm_wday counts. The
// last name is split in two because "bad" are hex digits and would otherwise join the escape
// before them.
const char* const kWeekdays[4][2][7] = {
    {{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
    {{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
    {{"Di", "Lu", "Ma", "Me", "Je", "Ve", "Sa"},
     {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"}},
    {{"Do", "Lu", "Ma", "Mi", "Ju", "Vi", "S\xC3\xA1"},
     {"Domingo", "Lunes", "Martes", "Mi\xC3\xA9rcoles", "Jueves", "Viernes",
      "S\xC3\xA1"
      "bado"}}};

// The text starts with a blank, and another stands between the two %s parts: German 9:05:07 gives
// " 09:05:07  Uhr", English 0:05 with longAmPm gives " 12:05 AM ".
CString FormatClock(int hour, int minute, int second, bool withSeconds, bool longAmPm)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || (withSeconds && (second < 0 || second > 59)))
        return CString("F:TIME654");
    char separator = ':';
    CString amPm, suffix;
    switch (State().current)
    {
    case 0:
        suffix = " Uhr";
        break;
    case 1000:
        // The half of the day is chosen while hour still counts to 23; the change to twelve hours
        // follows. So 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
        amPm = hour < 12 ? (longAmPm ? " AM" : " A") : (longAmPm ? " PM" : " P");
        if (hour > 12)
            hour -= 12;
        else if (hour == 0)
            hour = 12;
        break;
    case 2000:
        separator = '.';
        suffix = " h";
        break;
    case 3000:
        suffix = " h";
        break;
    default:
        break;
    }
    if (withSeconds)
        return CString::Formatted(" %02i%c%02i%c%02i%s %s", hour, separator, minute, separator, second,
                                  amPm.GetString(), suffix.GetString());
    return CString::Formatted(" %02i%c%02i%s %s", hour, separator, minute, amPm.GetString(),
                              suffix.GetString());
}
} // namespace

CDateTimeText::CDateTimeText(const IClock& clock, int germanId, int englishId, int frenchId, int spanishId,
                             int currentLanguage, int yearFormat, bool longAmPm)
    : m_strTime("06:06:06"), m_strDate("06.06.06"), m_iYearFormat(yearFormat), m_clock(clock)
{
    // Must come before TakeCurrentTime, whose texts depend on the current language.
    State() = LanguageState{germanId, englishId, frenchId, spanishId, currentLanguage};
    TakeCurrentTime(yearFormat, longAmPm);
}

int CDateTimeText::CurrentLanguage()
{
    return State().current;
}

void CDateTimeText::TakeCurrentTime(int yearFormat, bool longAmPm)
{
    // One reading serves both texts, so date and time cannot fall on different sides of midnight.
    const int64_t now = m_clock.Now();
    m_strDate = DateTextOf(now, yearFormat);
    m_strTime = TimeTextWithSeconds(now, longAmPm);
    m_time = now;
    m_bLongAmPm = longAmPm ? 1 : 0;
    m_bValid = 1;
}

CString CDateTimeText::DateTextOf(int64_t moment, int yearFormat) const
{
    std::tm t{};
    if (!m_clock.LocalTime(moment, t))
        return CString("F:DATE234");
    // tm_mon counts from 0 and tm_year from 1900: 5 and 124 become 6 and 2024.
    return FormatDate(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, yearFormat);
}

CString CDateTimeText::TimeTextWithSeconds(int64_t moment, bool longAmPm) const
{
    std::tm t{};
    if (!m_clock.LocalTime(moment, t))
        return CString("F:TIME654");
    return FormatTime(t.tm_hour, t.tm_min, t.tm_sec, longAmPm);
}

CString CDateTimeText::WeekdayTextOf(int64_t moment, bool longNames, const int* language) const
{
    const LanguageState& s = State();
    const int lang = language ? *language : s.current;
    int table;
    if (lang == s.german)
        table = 0;
    else if (lang == s.english)
        table = 1;
    else if (lang == s.french)
        table = 2;
    else if (lang == s.spanish)
        table = 3;
    else
        return CString("F:WDAY987");
    std::tm t{};
    // The weekday is checked because it indexes the name table directly.
    if (!m_clock.LocalTime(moment, t) || t.tm_wday < 0 || t.tm_wday > 6)
        return CString("F:WDAY987");
    return CString(kWeekdays[table][longNames ? 1 : 0][t.tm_wday]);
}

CString CDateTimeText::FormatDate(int day, int month, int year, int yearFormat)
{
    // A range check only: 31 February passes here, while IsValidDate knows the month lengths. The
    // year range guarantees four digits, on which the cut to two digits relies.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1970 || year > 3000)
        return CString("F:DATE234");
    CString yearText = CString::Formatted("%4i", year);
    if (yearFormat == 1)
        yearText.Delete(0, 2);
    const LanguageState& s = State();
    CString text;
    if (s.current != s.german && s.current == s.english)
        text.Format("%2i/%2i/%s", month, day, yearText.GetString());
    else
        text.Format("%2i.%2i.%s", day, month, yearText.GetString());
    // %2i pads with blanks, which become zeros here: " 3. 6.2024" turns into "03.06.2024".
    text.Replace(' ', '0');
    return text;
}

CString CDateTimeText::FormatTime(int hour, int minute, int second, bool longAmPm)
{
    return FormatClock(hour, minute, second, true, longAmPm);
}

CString CDateTimeText::FormatTimeShort(int hour, int minute, bool longAmPm)
{
    return FormatClock(hour, minute, 0, false, longAmPm);
}

bool CDateTimeText::IsValidDate(int year, int month, int day, CString& errorText)
{
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first, since it indexes kDays. February gets its 29th day in 2000 and
    // 2024, but not in 1900.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
    {
        errorText = "F:NO_VALID_DAY";
        return false;
    }
    return true;
}

CString CDateTimeText::TimeTextOf(const IClock& clock, int language, int64_t moment, bool withSeconds,
                                  bool longAmPm)
{
    LanguageState& s = State();
    const int previous = s.current;
    // FormatTime and FormatTimeShort take no language, so it is set in the shared state; a return
    // added before the restore below would leave it changed for other callers.
    s.current = language;
    std::tm t{};
    CString text = !clock.LocalTime(moment, t) ? CString("F:TIME654")
                   : withSeconds               ? FormatTime(t.tm_hour, t.tm_min, t.tm_sec, longAmPm)
                                               : FormatTimeShort(t.tm_hour, t.tm_min, longAmPm);
    s.current = previous;
    return text;
}
