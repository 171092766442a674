/*
 * Fetches a text setting and cuts it, or the default returned instead, at the first zero byte.
 */
#include "StoredRecord.h"

CString ReadStoredText(const CSettingsStore& store, const char* name, const CString& def)
{
    CString text = store.GetString(SETTINGS_SECTION_DESPITE_RESET, name, def);
    const int zero = text.Find('\0');
    if (zero >= 0)
        text.Truncate(zero);
    return text;
}
