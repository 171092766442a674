#pragma once
// Numbers are written and read in the C locale whatever the user's locale says; the program's
// own decimal-separator rules are applied explicitly on top.

#include <locale.h>

// Switches the calling thread to the C locale for its lifetime.
class CCLocaleScope
{
public:
    CCLocaleScope();
    ~CCLocaleScope();
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

    static locale_t Handle();

private:
    locale_t m_previous;
};

// Puts LC_NUMERIC back to "C" for the whole process. Qt's application object switches the C
// library to the user's locale when it starts; main calls this right after creating it.
void ForceCNumericLocale();
