/*
 * Pins number formatting to the C locale, per thread through a scope sharing one never-freed
 * locale object, or process-wide.
 */
#include "CLocale.h"

#include <clocale>

locale_t CCLocaleScope::Handle()
{
    static locale_t s_c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_c;
}

CCLocaleScope::CCLocaleScope() : m_previous(uselocale(Handle())) {}

CCLocaleScope::~CCLocaleScope() { uselocale(m_previous); }

void ForceCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
