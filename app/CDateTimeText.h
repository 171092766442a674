#pragma once
// Date, time and weekday texts in the program's languages. Invalid input gives a short marker text
// in place of the value ("F:DATE234", "F:TIME654", "F:WDAY987", "F:NO_VALID_DAY"), which then shows
// where the value would have been.
//
// The language state is shared by all objects: every construction sets the four language ids and
// the current language, and the formatting routines read them. GUI thread only.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstdint>

class IClock;

class CDateTimeText
{
public:
    CDateTimeText(const IClock& clock, int germanId, int englishId, int frenchId, int spanishId,
                  int currentLanguage, int yearFormat, bool longAmPm);

    // Takes the clock's current moment into m_strDate and m_strTime.
    void TakeCurrentTime(int yearFormat, bool longAmPm);

    CString DateTextOf(int64_t moment, int yearFormat) const;
    CString TimeTextWithSeconds(int64_t moment, bool longAmPm) const;
    // Names by the language that the pointer gives, else by the current language.
    CString WeekdayTextOf(int64_t moment, bool longNames, const int* language = nullptr) const;

    // Year format 1 writes two-digit years, any other four digits.
    static CString FormatDate(int day, int month, int year, int yearFormat);
    static CString FormatTime(int hour, int minute, int second, bool longAmPm);
    static CString FormatTimeShort(int hour, int minute, bool longAmPm);
    // Whether the day exists in that month; on false errorText becomes "F:NO_VALID_DAY".
    static bool IsValidDate(int year, int month, int day, CString& errorText);
    // The time of a moment in the given language, which is current only during the call.
    static CString TimeTextOf(const IClock& clock, int language, int64_t moment, bool withSeconds,
                              bool longAmPm);

    static int CurrentLanguage();

    CString m_strTime;
    CString m_strDate;
    int64_t m_time = 0;
    BYTE m_bLongAmPm = 1;
    BYTE m_bValid = 0;
    int m_iYearFormat = 0;

private:
    const IClock& m_clock;
};
