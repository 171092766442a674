/*
 * Converts between the stored texts of a parameter set and the indices, times and flags of the
 * settings, and checks texts before they are taken over. Language-bound words are compared with
 * the English string table, so the interface language has no influence. Recognition mostly demands
 * the exact text, while the yes/no, storage-word and string-id checks first trim and lower-case
 * it. The functions share no state; results come back as return values or through the caller's
 * pointers, and a text that does not fit is reported by -1, false or the invalid time.
 */
#include "ParameterSetTexts.h"

#include "app/CDateTimeText.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/FileNamePrefix.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

CString SetTextTrimmed(CString text)
{
    text.Trim();
    return text;
}

CString LowerTrimmed(CString text)
{
    text.MakeLower();
    text.Trim();
    return text;
}

// The index of text in words, exactly; -1 when it is none of them.
int IndexOfWord(const CString& text, const char* const (&words)[3])
{
    for (int i = 0; i < 3; ++i)
        if (text == words[i])
            return i;
    return -1;
}

// The position of a measurand name in a source list: torque 1, the second measurand 2, power 3.
int MeasurandSourcePosition(const CString& text)
{
    if (text == LoadStringEnglish(MEASURAND_TORQUE))
        return 1;
    // Both names give the same position, since a variant of the settings offers just one of the
    // two.
    if (text == LoadStringEnglish(MEASURAND_ANGLE) || text == LoadStringEnglish(MEASURAND_SPEED))
        return 2;
    if (text == LoadStringEnglish(MEASURAND_POWER))
        return 3;
    return -1;
}

// The word's first occurrence must start at index 2 or later: "Start" holds "art" at 2 and passes,
// "part" holds it at 1 and does not.
bool FoundFromPosition2(const CString& text, std::string_view word)
{
    return text.Find(word) >= 2;
}
} // namespace

bool IsHexDigit(BYTE c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

CString LoadStringEnglish(UINT id)
{
    return LangText(id, LANG_ENGLISH);
}

UINT RateIndexToTextId(int rate)
{
    return static_cast<UINT>(CMeasureAdjustSettings::GetMeasureRateTextId(rate));
}

UINT UnitIndexToTextId(int unit, int measurandId)
{
    return static_cast<UINT>(CMeasureAdjustSettings::GetUnitTextId(unit, measurandId));
}

int AveragingIndexToCount(int index)
{
    return CMeasureAdjustSettings::GetAveragingCount(index);
}

int PowerOfTwoToIndex(int count)
{
    for (int n = 0; n <= 9; ++n)
        if (count == 1 << n)
            return n;
    return -1;
}

bool IsEnglishMeasurandName(const CString& text)
{
    // Relies on the measurand ids forming one unbroken run from torque to power.
    for (UINT id = MEASURAND_TORQUE; id <= MEASURAND_POWER; ++id)
        if (text == LoadStringEnglish(id))
            return true;
    return false;
}

// Works in three stages: kinds that depend on the variant check it first, empty texts are settled
// next, and then each kind compares the text with its own words. The positions returned are those
// of the selection lists, so a change in a list's order has to be followed here.
int ParameterTextToIndex(const CString& text, int kind, const char* variant, int measurandSlot,
                         IPromptService* prompt)
{
    int angle = 0;
    // The range test needs the measurand, start-source and stop-source kinds to keep consecutive
    // values. A null variant reads as empty and is refused.
    if (kind >= PARAMSET_TEXT_MEASURAND && kind <= PARAMSET_TEXT_STOP_SOURCE)
    {
        const std::string_view v = variant ? variant : "";
        if (v != PARAMSET_WORD_ANGLE && v != PARAMSET_WORD_SPEED)
            return -1;
        angle = v == PARAMSET_WORD_ANGLE ? 1 : 0;
    }
    if (text.IsEmpty() && (kind == PARAMSET_TEXT_STORE_KIND || kind == PARAMSET_TEXT_DIAGRAM_STORE))
        return 0;
    // A missing string loads as an empty text, so without this an empty unit could match a unit
    // whose name is missing.
    if (text.IsEmpty() && kind == PARAMSET_TEXT_UNIT)
        return -1;

    switch (kind)
    {
    case PARAMSET_TEXT_MEASURAND:
    {
        // The list of an IO/NIO test has no "off" entry in front, so torque moves from position 1
        // to 0.
        const int position = MeasurandSourcePosition(text);
        return position < 0 ? -1 : position - 1;
    }
    case PARAMSET_TEXT_START_SOURCE:
        if (FoundFromPosition2(text, "Off/") || FoundFromPosition2(text, "art"))
            return 0;
        if (const int position = MeasurandSourcePosition(text); position >= 0)
            return position;
        // The entries behind the measurands lie one position earlier in the angle variant: this
        // one is 4 for speed and 3 for angle.
        if (text == LoadStringEnglish(5159))
            return 4 - angle;
        return -1;
    case PARAMSET_TEXT_STOP_SOURCE:
        if (FoundFromPosition2(text, "Off/") || FoundFromPosition2(text, "top"))
            return 0;
        if (const int position = MeasurandSourcePosition(text); position >= 0)
            return position;
        if (text == LoadStringEnglish(5160))
            return 4 - angle;
        if (text == LoadStringEnglish(5161))
            return 5 - angle;
        return -1;
    case PARAMSET_TEXT_DIRECTION:
        if (text == LoadStringEnglish(5162))
            return 0;
        if (text == LoadStringEnglish(5163))
            return 1;
        return -1;
    case PARAMSET_TEXT_STORE_KIND:
        return IndexOfWord(text, PARAMSET_STORE_WORDS);
    case PARAMSET_TEXT_DIAGRAM_STORE:
        return IndexOfWord(text, PARAMSET_DIAGRAM_STORE_WORDS);
    case PARAMSET_TEXT_UNIT:
    {
        // The units the page offers by name; the ADU units are not among them.
        static const struct
        {
            int measurandId;
            int units;
        } slots[] = {{MEASURAND_TORQUE, 8}, {MEASURAND_ANGLE, 2}, {MEASURAND_SPEED, 5}, {MEASURAND_POWER, 4}};
        if (measurandSlot < 0 || measurandSlot > 3)
            return -1;
        // Only the table's text is trimmed here, so the caller must pass the unit without
        // surrounding blanks. The loop's bound keeps it to the units listed for the slot.
        for (int unit = 0; unit < slots[measurandSlot].units; ++unit)
            if (SetTextTrimmed(
                    LoadStringEnglish(UnitIndexToTextId(unit, slots[measurandSlot].measurandId))) == text)
                return unit;
        return -1;
    }
    default:
        if (prompt)
            prompt->MessageBox("can't interpret " + text, CString(), MB_OK);
        return -1;
    }
}

// Reads each field at a fixed column, so leading zeros are required: in "03/15/2024 08:05:09" the
// month starts at 0, the day at 3, the year at 6, the hour at 11, the minute at 14 and the second
// at 17.
int64_t ParseDateTimeText(const CString& text)
{
    // Separators become NULs, so each field reads up to its own end at a fixed position.
    std::string fields = text.str();
    for (char& c : fields)
        if (c == ' ' || c == '\t' || c == '/' || c == ':')
            c = '\0';
    // Pads to at least 20 characters, so that the columns below exist even in a short text and the
    // seconds end at a NUL.
    fields.resize(std::max<size_t>(fields.size(), 19) + 1, '\0');
    // A field that is missing (a text cut short) makes the time invalid, not midnight.
    for (size_t at : {0, 3, 6, 11, 14, 17})
        if (fields[at] == '\0')
            return PARAMSET_INVALID_TIME;
    auto field = [&](size_t at) { return std::strtol(fields.c_str() + at, nullptr, 10); };
    const long month = field(0), day = field(3), year = field(6);
    const long hour = field(11), minute = field(14), second = field(17);
    if (year < 1900 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return PARAMSET_INVALID_TIME;
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    // mktime reports failure as -1, which is also the second before the start of 1970 in UTC; that
    // one moment therefore counts as invalid too.
    return t == static_cast<time_t>(-1) ? PARAMSET_INVALID_TIME : static_cast<int64_t>(t);
}

bool IsLevelSource(int sourceId, const CString& variant)
{
    // Torque and power count in both variants. Any variant text other than exactly "angle" is
    // treated as speed.
    return sourceId == MEASURAND_TORQUE || sourceId == MEASURAND_POWER ||
           sourceId == (variant == PARAMSET_WORD_ANGLE ? MEASURAND_ANGLE : MEASURAND_SPEED);
}

bool IsValidStartTimeText(const CString& text)
{
    // A stored start time holds a TAB between date and time; it counts as a blank.
    std::string t = text.str();
    std::erase_if(t, [](char c) { return c == ' ' || c == '\t'; });
    if (t.size() != 18)
        return false;
    // Without blanks the date's 10 and the time's 8 characters touch; the inserted slash separates
    // them again, so every field has a fixed column: "03/15/202408:05:09" becomes
    // "03/15/2024/08:05:09".
    t.insert(t.begin() + 10, '/'); // MM/dd/yyyy/HH:mm:ss
    for (size_t i = 0; i < t.size(); ++i)
    {
        // Builds the expected pattern position by position; '0' stands for any digit.
        const char expected = (i == 2 || i == 5 || i == 10) ? '/' : (i == 13 || i == 16) ? ':' : '0';
        if (expected == '0' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != expected)
            return false;
    }
    auto number = [&](size_t at, size_t count) { return std::atoi(t.substr(at, count).c_str()); };
    const int year = number(6, 4);
    if (year < 2016 || year > 2038)
        return false;
    CString error;
    if (!CDateTimeText::IsValidDate(year, number(0, 2), number(3, 2), error))
        return false;
    return number(11, 2) <= 23 && number(14, 2) <= 59 && number(17, 2) <= 59;
}

bool NormalizeStartDelay(CString* text)
{
    if (text->IsEmpty() || *text == "0")
        return true;
    // Five characters leave room for a leading zero and keep atoi far from overflow.
    if (text->GetLength() > 5)
        return false;
    for (char c : text->str())
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    const int n = std::atoi(text->GetString());
    // The limit is tested before rounding, so 5001 is refused rather than brought down to 5000.
    // Below it, "7" becomes "20", "1234" becomes "1230" and "000" becomes "0".
    if (n > 5000)
        return false;
    if (n == 0)
        *text = "0";
    else if (n < 20)
        *text = "20";
    else
        text->SetAt(text->GetLength() - 1, '0'); // down to the 10 ms grid
    return true;
}

bool IsNumberText(const CString& text)
{
    std::string_view t = text;
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
    {
        t.remove_prefix(1);
        // A sign alone must fail here, as the empty rest would otherwise pass like an empty text.
        if (t.empty())
            return false;
    }
    if (t.find_first_not_of("0123456789.,") != std::string_view::npos)
        return false;
    return t.find('.') == std::string_view::npos || t.find(',') == std::string_view::npos;
}

bool EqualsStringTextNoCase(const CString& text, UINT id)
{
    return LowerTrimmed(text) == LowerTrimmed(LoadStringEnglish(id));
}

bool IsYesNoText(const CString& text)
{
    const CString v = LowerTrimmed(text);
    return v == PARAMSET_WORD_YES || v == PARAMSET_WORD_NO;
}

bool CheckStorageKindText(const CString& value, const CString& defaultPrefix, bool* storeOn)
{
    // The two results together tell three cases apart: a storing word gives true with storeOn set,
    // "off" gives true with it cleared, and an unknown word gives false with it cleared.
    const CString v = LowerTrimmed(value);
    const bool diagram = defaultPrefix == "DGM";
    *storeOn = v == "indexed" || (!diagram && v == "one file") || (diagram && v == "constant file name");
    return *storeOn || v == "off";
}

bool IsValidPrefixText(const CString& text)
{
    return !text.IsEmpty() && IsFileNamePrefix(text);
}

bool IsValidPathText(const CString& text)
{
    std::u32string chars;
    if (text.IsEmpty() || !DecodeUtf8(text, chars))
        return false;
    // Control characters are sought among code points, not bytes: "Ä" is stored as C3 84, and the
    // byte 84 alone would fall into the refused range 7F to 9F.
    for (char32_t c : chars)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    return true;
}

void SplitColonList(int parts, const CString& value, std::vector<CString>* out, bool* ok)
{
    // Counting the colons first means that out is either extended by all parts or left as it was.
    // Empty fields are kept: "a::b" with three parts gives "a", "" and "b".
    const auto colons = std::count(value.str().begin(), value.str().end(), ':');
    if (parts < 1 || colons != parts - 1)
    {
        *ok = false;
        return;
    }
    int start = 0;
    for (int i = 0; i < parts; ++i)
    {
        const int colon = value.Find(':', start);
        const int end = colon < 0 ? value.GetLength() : colon;
        out->push_back(SetTextTrimmed(value.Mid(start, end - start)));
        start = end + 1;
    }
    *ok = true;
}

// The lead byte gives the number of continuation bytes and the top bits, and each continuation
// byte adds six more: C3 84 starts with 3 and becomes 3 * 64 + 4 = C4. On failure out keeps the
// characters decoded so far, so it counts only when the result is true.
bool DecodeUtf8(std::string_view text, std::u32string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80)
            cp = b;
        else if ((b & 0xE0) == 0xC0)
            extra = 1, cp = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            extra = 2, cp = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            extra = 3, cp = b & 0x07;
        else
            return false;
        // A sequence cut off by the end of the text is refused before its missing bytes would be
        // read.
        if (i + static_cast<size_t>(extra) >= text.size() && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The least code point for each length exposes overlong forms: C0 AF decodes to 2F, which
        // is below 80 and belongs in one byte.
        static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}
