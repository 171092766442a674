/*
 * Prepares the parameter-set slots' list texts and moves strings in and out of fixed-width record
 * fields. An entry starts with the two-digit slot number, counted from 1, while the vector holding
 * it counts from 0. The list builder gives each vacant slot the same suffix, and the name and
 * question helpers rely on the test for that suffix. The globals are only defined here; no
 * function below reads or sets them.
 */
#include "ParameterSetsShared.h"

#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"
#include "platform/CodePage1252.h"
#include "storage/ParameterSetTemplate.h"
#include "storage/ParameterSetTexts.h"

#include <cctype>
#include <cstring>
#include <ctime>

CString g_strParamSetsExpFileDirectory;
BYTE g_bParamSetQueryAnswered = 0;
BYTE g_bParamSetNoQueries = 0;

namespace ParameterSets
{
// The result has SLOT_COUNT entries, ordered by the number in each name and not by the order of
// valueNames. A null prompt suppresses the message about a substitute, not the substitution.
std::vector<CString> BuildSlotEntries(const std::vector<CString>& valueNames, IPromptService* prompt)
{
    std::vector<CString> entries(SLOT_COUNT);
    // Names past the first SLOT_COUNT are not looked at, even when an earlier one is dropped
    // below.
    const int count =
        static_cast<int>(valueNames.size()) < SLOT_COUNT ? static_cast<int>(valueNames.size()) : SLOT_COUNT;
    for (int i = 0; i < count; ++i)
    {
        // A name without the "NN." form gets a substitute whose "NN." from its third character on
        // gives the slot of its place + 1. Each name is taken whole, so a substitute's longer
        // number cannot cut into the entry of another.
        CString text = valueNames[static_cast<size_t>(i)];
        if (text.GetLength() <= 2 || text[2] != '.')
        {
            // For i = 4 and the name "Motor" this gives "1005. Motor"; Mid(2) then leaves "05.
            // Motor", so it goes to slot 5.
            const CString substitute = CString::Formatted("%02d. ", i + 1001) + text;
            if (prompt)
                prompt->MessageBox(
                    "Substitude for the name of value in\nregistry ( SubKey 'ParameterSets' ):\n\n       " +
                        text + "\n       ->\n       " + substitute,
                    RawText(57344), MB_OK);
            text = substitute.Mid(2);
        }
        if (!std::isdigit(static_cast<unsigned char>(text[0])) ||
            !std::isdigit(static_cast<unsigned char>(text[1])))
            continue;
        const int slot = (text[0] - '0') * 10 + (text[1] - '0');
        // The first name for a slot wins. A later duplicate, or a number such as "00", is left out
        // without a message.
        if (slot < 1 || slot > SLOT_COUNT || !entries[static_cast<size_t>(slot - 1)].IsEmpty())
            continue;
        text.TrimRight();
        entries[static_cast<size_t>(slot - 1)] = text;
    }
    for (int n = 1; n <= SLOT_COUNT; ++n)
        if (entries[static_cast<size_t>(n - 1)].IsEmpty())
            entries[static_cast<size_t>(n - 1)] =
                CString::Formatted("%02d", n) + ParameterSetHeaderStrings::EMPTY_SLOT_SUFFIX;
    return entries;
}

bool IsEmptySlotEntry(const CString& entry)
{
    CString rest = entry.Mid(2);
    rest.Trim();
    return rest == ParameterSetHeaderStrings::EMPTY_SLOT_SUFFIX;
}

// Skips four characters, the number, dot and blank: "07. Motor" gives "Motor".
CString NameOfEntry(const CString& entry)
{
    return IsEmptySlotEntry(entry) || entry.GetLength() < 4 ? CString() : entry.Mid(4);
}

bool IsNameCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Refuses every byte of a multi-byte UTF-8 character before isalnum, whose answer for such
    // bytes depends on the locale.
    if (u >= 0x80)
        return false;
    if (std::isalnum(u))
        return true;
    // strchr also finds the terminating zero, so without the test of u a NUL would count as
    // allowed.
    return u != 0 && std::strchr(ParameterSetHeaderStrings::NAME_CHARACTERS, c) != nullptr;
}

bool IsWholeSetName(const CString& name)
{
    if (name.IsEmpty() || name == "-")
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (!IsNameCharacter(name[i]))
            return false;
    return true;
}

// One byte of width is kept for the terminating zero. With cut false, a text that is too long
// returns false and leaves the record untouched. The caller must ensure that offset + width lies
// inside the record.
bool PutField(BYTE* record, int offset, int width, const CString& text, bool cut)
{
    std::string bytes;
    const bool singleByte = Cp1252OfUtf8(text, bytes);
    if (!singleByte)
        bytes = ParameterSetFieldBytes(text);
    int length = static_cast<int>(bytes.size());
    if (length > width - 1)
    {
        if (!cut)
            return false;
        // With width 8 and a three-byte character at bytes 5 to 7, length goes from 7 back to 5,
        // dropping the character whole.
        length = width - 1;
        // A text kept in UTF-8 goes back to the first byte of a character that is cut.
        while (!singleByte && length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    // Clearing the full width ends the text with a zero and removes the rest of a longer earlier
    // one.
    std::memset(record + offset, 0, static_cast<size_t>(width));
    std::memcpy(record + offset, bytes.data(), static_cast<size_t>(length));
    return true;
}

// Counts characters, not bytes: at width 8, a text of three or more three-byte characters gives 2,
// since a third would need 9 of the 7 usable bytes.
int FieldCharacterLimit(const CString& text, int width)
{
    std::string bytes;
    if (Cp1252OfUtf8(text, bytes))
        return width - 1;
    int characters = 0;
    const std::string& utf8 = text.str();
    for (int used = 0; used < static_cast<int>(utf8.size()) && used < width; ++used)
        if ((static_cast<unsigned char>(utf8[static_cast<size_t>(used)]) & 0xC0) != 0x80)
        {
            // A character counts once all of its bytes fit.
            int end = used + 1;
            while (end < static_cast<int>(utf8.size()) &&
                   (static_cast<unsigned char>(utf8[static_cast<size_t>(end)]) & 0xC0) == 0x80)
                ++end;
            if (end > width - 1)
                break;
            ++characters;
        }
    return characters;
}

CString GetField(const BYTE* record, int recordSize, int offset, int width)
{
    if (offset < 0 || offset >= recordSize)
        return CString();
    // A field reaching past the record is shortened to what is there: offset 90, width 32 in 100
    // bytes reads 10. Without a zero inside that limit, all of it is text.
    const int limit = offset + width <= recordSize ? width : recordSize - offset;
    const auto* begin = reinterpret_cast<const char*>(record + offset);
    const void* nul = std::memchr(begin, 0, static_cast<size_t>(limit));
    const int length = nul ? static_cast<int>(static_cast<const char*>(nul) - begin) : limit;
    return ParameterSetFieldText(std::string_view(begin, static_cast<size_t>(length)));
}

CString StartTimeText(int64_t timeOrDelay, bool systemTime)
{
    if (!systemTime)
    {
        // The delay is the low 32 bits read as signed. 7 becomes 20 and 9000 becomes 5000, while 0
        // and negative values stay as they are.
        int delay = static_cast<int32_t>(static_cast<uint32_t>(timeOrDelay & 0xFFFFFFFF));
        if (delay > 5000)
            delay = 5000;
        else if (delay > 0 && delay < 20)
            delay = 20;
        return CString::Formatted("%d", delay);
    }
    std::tm local{};
    const time_t t = static_cast<time_t>(timeOrDelay);
    // These values remain if the time cannot be converted, giving "00/00/0000", a tab and
    // "-1:-1:-1".
    int month = 0, day = 0, year = 0, hour = -1, minute = -1, second = -1;
    if (localtime_r(&t, &local))
    {
        month = local.tm_mon + 1, day = local.tm_mday, year = local.tm_year + 1900;
        hour = local.tm_hour, minute = local.tm_min, second = local.tm_sec;
    }
    return CString::Formatted("%02d/%02d/%04d\t%02d:%02d:%02d", month, day, year, hour, minute, second);
}

int RateIndexOfText(const CString& text)
{
    CString wanted = text;
    wanted.Trim();
    if (wanted.IsEmpty())
        return -1;
    // Both sides are brought to "sec", so either spelling matches; the comparison then ignores
    // case.
    wanted.Replace("sek", "sec");
    for (int rate = 0; rate <= 19; ++rate)
    {
        CString english = LoadStringEnglish(RateIndexToTextId(rate));
        english.Replace("sek", "sec");
        english.Trim();
        if (!english.IsEmpty() && english.CompareNoCase(wanted.GetString()) == 0)
            return rate;
    }
    return -1;
}

// oldEntry is compared whole, so newValueName must carry its slot number too. An occupied slot
// gets the additional text 5522 only when the two differ.
CString SaveQuestionText(int n, const CString& oldEntry, const CString& newValueName, int languageOffset)
{
    CString text = LangText(5517, languageOffset);
    const bool empty = IsEmptySlotEntry(oldEntry);
    if (empty)
        text += LangText(5518, languageOffset);
    else
        text += (oldEntry != newValueName ? LangText(5522, languageOffset) : CString()) +
                LangText(5519, languageOffset);
    text.Replace("%d", CString::Formatted("%d", n).GetString());
    // The swap needs this exact word in the loaded text; if the wording there changes, the
    // question for an empty slot stays unswapped.
    if (empty && languageOffset == LANG_ENGLISH)
        text.Replace("overwritten", "created");
    else if (empty && languageOffset == LANG_FRENCH)
        text.Replace("remplacé", "créé");
    return text;
}
} // namespace ParameterSets
