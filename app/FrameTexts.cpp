/*
 * Builds date, duration and number texts as plain functions of their arguments: the language
 * offset comes with each call and no state is kept, so the functions can be called in any order.
 */
#include "FrameTexts.h"

CString FormatDateText(int day, int month, int year, int languageOffset)
{
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1970 || year > 3000)
        return CString("n.a.");
    CString text = languageOffset == 1000 ? CString::Formatted("%2i/%2i/%4i", month, day, year)
                                          : CString::Formatted("%2i.%2i.%4i", day, month, year);
    // The width padding turns into zeros: 5 March gives " 5. 3.2024", then "05.03.2024". The outer
    // blanks are added only afterwards, or they would become zeros as well.
    text.Replace(' ', '0');
    return " " + text + " ";
}

CString FormatSecondsAsTime(int64_t seconds, int languageOffset)
{
    const char separator = languageOffset == 2000 ? '.' : ':';
    const char* sign = seconds < 0 ? "-" : "";
    // The magnitude without overflow, also for the most negative value.
    const uint64_t s = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
    // For 3725 s: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5.
    return CString::Formatted(" %s%02llu%c%02u%c%02u", sign, static_cast<unsigned long long>(s / 3600),
                              separator, static_cast<unsigned>(s / 60 % 60), separator,
                              static_cast<unsigned>(s % 60));
}

CString ConvertDecimalSeparator(const CString& number, int languageOffset)
{
    // Tested before the replacement, which would turn the text into "n,a,".
    if (number.Find("n.a.") >= 0)
        return number;
    CString text = number;
    switch (languageOffset)
    {
    case 0:
    case 2000:
    case 3000:
        text.Replace('.', ',');
        return text;
    case 1000:
        text.Replace(',', '.');
        return text;
    default:
        return CString("Language Fehler 34242334");
    }
}
