#pragma once
// A date and time as days since 30 December 1899, the fraction being the time of day (for
// dates before that day the fraction still counts forward from midnight: -1.25 is
// 29 December 1899, 06:00). Valid from the year 100 to the year 9999, to the second.

#include "CString.h"

#include <cstdint>
#include <ctime>

using DATE = double;

class COleDateTime
{
public:
    enum DateTimeStatus
    {
        valid = 0,
        invalid = 1,
        null = 2,
    };

    COleDateTime() = default;
    COleDateTime(DATE date);
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // strftime fields in the C locale; a null date gives "", an invalid one "Invalid DateTime".
    CString Format(const char* format) const;
    // The broken-down time (rounded to the second); false when the date is not valid.
    bool GetAsTm(std::tm* out) const;
    // Seconds since 1970-01-01 00:00:00, rounded; false when the date is not valid.
    bool GetAsUnixSeconds(int64_t* seconds) const;
    static COleDateTime FromUnixSeconds(int64_t seconds);
    // The date as a count of seconds on a straight time line (dates before 1899 included), so
    // that differences are lengths of time.
    double GetTotalSeconds() const;

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
