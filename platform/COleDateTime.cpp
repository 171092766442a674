/*
 * Converts between calendar fields, Unix seconds and DATE values by way of whole day numbers. A
 * negative DATE has its fraction pointing away from zero, so sums go through LinearDays first and
 * FromLinearDays folds results back. Output is a chain: Format calls GetAsTm, which calls
 * GetAsUnixSeconds, where status and range are checked.
 */
#include "COleDateTime.h"

#include "CLocale.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double kMinDate = -657434.0;    // 1 January 100
constexpr double kMaxDate = 2958466.0;    // just past 31 December 9999
constexpr int64_t kUnixEpochDays = 25569; // 1970-01-01 in days since 1899-12-30
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years start in March here, so a leap day is the last day of its year and shifts no month
    // after it.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 1 March of year 0: era 4 gives 584388
    // and doe 135080, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399, where a plain division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// The date on a straight line of days: the whole part counts days, the fraction is always
// the time after midnight of that day.
double LinearDays(double dt)
{
    // For -1.25 the whole part is -1 and the result -0.75, a quarter day after the midnight at -1.
    const double whole = std::trunc(dt);
    return whole + std::fabs(dt - whole);
}

double FromLinearDays(double linear)
{
    // floor, not trunc, finds the midnight before: -0.75 gives day -1 and fraction 0.25, so -1.25
    // comes back.
    const double day = std::floor(linear);
    const double frac = linear - day;
    return day >= 0 ? day + frac : day - frac;
}
} // namespace

COleDateTime::COleDateTime(DATE date) : m_dt(date)
{
    m_status = (std::isfinite(date) && date >= kMinDate && date < kMaxDate) ? valid : invalid;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    {
        m_status = invalid;
        return;
    }
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, y, m, d);
    // A day the month lacks rolls over in the conversion: 31 February 2023 comes back as 3 March.
    if (static_cast<int>(m) != month || static_cast<int>(d) != day) // 31 February and the like
    {
        m_status = invalid;
        return;
    }
    const double linear =
        static_cast<double>(days + kUnixEpochDays) + (hour * 3600 + minute * 60 + second) / 86400.0;
    m_dt = FromLinearDays(linear);
}

double COleDateTime::GetTotalSeconds() const
{
    return LinearDays(m_dt) * static_cast<double>(kSecondsPerDay);
}

bool COleDateTime::GetAsUnixSeconds(int64_t* seconds) const
{
    if (m_status != valid || !std::isfinite(m_dt) || m_dt < kMinDate || m_dt >= kMaxDate)
        return false;
    // Rounded because a fraction of a day seldom holds a whole second exactly; truncating could
    // lose one.
    const double s = std::round(GetTotalSeconds()) - static_cast<double>(kUnixEpochDays * kSecondsPerDay);
    *seconds = static_cast<int64_t>(s);
    return true;
}

COleDateTime COleDateTime::FromUnixSeconds(int64_t seconds)
{
    const double linear =
        (static_cast<double>(seconds) + static_cast<double>(kUnixEpochDays * kSecondsPerDay)) /
        static_cast<double>(kSecondsPerDay);
    return COleDateTime(FromLinearDays(linear));
}

bool COleDateTime::GetAsTm(std::tm* out) const
{
    int64_t unix = 0;
    if (!GetAsUnixSeconds(&unix))
        return false;
    int64_t days = unix / kSecondsPerDay;
    int64_t secs = unix % kSecondsPerDay;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1,
    // second 86399, which is 23:59:59.
    if (secs < 0)
    {
        secs += kSecondsPerDay;
        --days;
    }
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, y, m, d);
    std::tm t{};
    t.tm_year = static_cast<int>(y - 1900);
    t.tm_mon = static_cast<int>(m) - 1;
    t.tm_mday = static_cast<int>(d);
    t.tm_hour = static_cast<int>(secs / 3600);
    t.tm_min = static_cast<int>(secs / 60 % 60);
    t.tm_sec = static_cast<int>(secs % 60);
    // days % 7 may be as low as -6; adding 11 keeps the sum positive and makes day 0 a 4,
    // Thursday.
    t.tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    t.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
    t.tm_isdst = 0;
    *out = t;
    return true;
}

CString COleDateTime::Format(const char* format) const
{
    if (m_status == null)
        return CString();
    std::tm t{};
    if (m_status != valid || !GetAsTm(&t))
        return CString("Invalid DateTime");
    // Tested after the status, so an invalid date gives its text even for a null format.
    if (!format || !*format)
        return CString();
    CCLocaleScope cLocale;
    // strftime returns 0 both for a buffer that is too small and for an empty result, so the loop
    // needs an upper limit; after 65536 the result is empty.
    for (size_t size = 256; size <= 65536; size *= 4)
    {
        std::vector<char> buf(size);
        const size_t n = std::strftime(buf.data(), buf.size(), format, &t);
        if (n > 0)
            return CString(buf.data(), static_cast<int>(n));
    }
    return CString();
}
