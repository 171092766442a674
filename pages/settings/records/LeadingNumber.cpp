/*
 * Converts with strtod_l and strtol; an end pointer that has not moved means no number was found.
 */
#include "LeadingNumber.h"

#include "platform/CLocale.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

double LeadingDouble(const CString& text)
{
    char* end = nullptr;
    const double v = strtod_l(text.GetString(), &end, CCLocaleScope::Handle());
    return end == text.GetString() ? 0.0 : v;
}

long LeadingLong(const CString& text)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.GetString(), &end, 10);
    // Out-of-range numbers arrive as LONG_MAX or LONG_MIN.
    return end == text.GetString() ? 0 : v;
}
