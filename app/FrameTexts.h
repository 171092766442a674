#pragma once
// Date, duration and number texts in the current language, as the frame offers them to the pages,
// displays and storage. Each depends only on the language offset (0 German, 1000 English,
// 2000 French, 3000 Spanish).

#include "platform/CString.h"

#include <cstdint>

// " 05.03.2024 ", in English " 03/05/2024 "; "n.a." for days, months or years out of range.
CString FormatDateText(int day, int month, int year, int languageOffset);
// Hours, minutes and seconds with a leading blank: " 01:02:05", in French " 01.02.05". The hours
// are not wrapped at a day, so a long measurement reads " 25:00:00"; a negative duration
// (a clock set back) reads with a minus sign.
CString FormatSecondsAsTime(int64_t seconds, int languageOffset);
// The language's decimal separator in a number text; "n.a." stays as it is.
CString ConvertDecimalSeparator(const CString& number, int languageOffset);
