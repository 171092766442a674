#include "CParameterSetsFile.h"

#include "ParameterSetTexts.h"
#include "app/SharedUtilities.h"
#include "platform/CClock.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"
#include "platform/CodePage1252.h"
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr int SLOT_COUNT = 50;
// Width of a display line's key and value before its help text.
constexpr int DISPLAY_TEXT_WIDTH = 38;
constexpr char FAILURE_MARKER[] = " - failure ! ";

// The text of a field: up to its first NUL, at most width - 1 bytes, and a UTF-8 character that
// the last byte would cut in two is left out.
CString FieldText(const BYTE* field, int width)
{
    int length = static_cast<int>(strnlen(reinterpret_cast<const char*>(field), width));
    if (length == width)
    {
        length = width - 1;
        int lead = length;
        while (lead > 0 && length - lead < 4 && (field[lead - 1] & 0xC0) == 0x80)
            --lead;
        if (lead > 0 && field[lead - 1] >= 0xC0)
        {
            const BYTE b = field[lead - 1];
            const int size = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (length - (lead - 1) < size)
                length = lead - 1;
        }
    }
    return ParameterSetFieldText(
        std::string_view(reinterpret_cast<const char*>(field), static_cast<size_t>(length)));
}

// Line breaks inside an Address or Comment become continuation lines. "\r\n\n\r" and "\n\r\r\n"
// stand for a marked break (the next line follows at once); any other run of CRs and LFs is one
// break, written with an empty line before the continuation.
CString ContinuationLines(const CString& value)
{
    static constexpr int MARK = 256;
    std::vector<int> text(value.bytes(), value.bytes() + value.GetLength());
    auto mark = [&text](const char(&pattern)[5])
    {
        std::vector<int> out;
        for (size_t i = 0; i < text.size();)
        {
            if (i + 4 <= text.size() && std::equal(pattern, pattern + 4, text.begin() + i))
            {
                out.push_back(MARK);
                i += 4;
            }
            else
                out.push_back(text[i++]);
        }
        text.swap(out);
    };
    mark("\r\n\n\r");
    mark("\n\r\r\n");
    CString out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int c = text[i];
        if (c == MARK)
            out += "\r\n \t\t\t  ";
        else if (c == '\r' || c == '\n')
        {
            if (i == 0 || (text[i - 1] != '\r' && text[i - 1] != '\n'))
                out += "\n\n \t\t\t  ";
        }
        else
            out.AppendChar(c == '\x1A' ? ' ' : static_cast<char>(c));
    }
    return out;
}

// A single-line field is written on its line: a text that holds line feeds (pasted into an older
// build, or edited into the settings file) gets a blank for each run of breaks, as the page's edit
// shows it now. A lone CR stays: it does not end a line of the file, and the import keeps it. A
// Ctrl-Z would end the file for the import: it becomes a blank too.
CString OneLine(const CString& value)
{
    CString out;
    for (int i = 0; i < value.GetLength();)
    {
        int end = i;
        bool feed = false;
        while (end < value.GetLength() && (value[end] == '\r' || value[end] == '\n'))
            feed = value[end++] == '\n' || feed;
        if (feed)
        {
            out.AppendChar(' ');
            i = end;
        }
        else if (end > i)
        {
            out += value.Mid(i, end - i);
            i = end;
        }
        else
        {
            out.AppendChar(value[i] == '\x1A' ? ' ' : value[i]);
            ++i;
        }
    }
    return out;
}

// Characters of a UTF-8 text, so that values with "·" or "°" line up as the others do.
int CharacterCount(const CString& text)
{
    return static_cast<int>(std::count_if(text.str().begin(), text.str().end(),
                                          [](char c) { return (static_cast<BYTE>(c) & 0xC0) != 0x80; }));
}

bool IsDisplayLine(const CString& line)
{
    return line.Find("Decimal_places") >= 0 || line.Find("Units") >= 0 || line.Find("Averages") >= 0 ||
           line.Find("Signs") >= 0;
}

const char* DisplayHelp(const CString& text)
{
    using namespace ParameterSetHeaderStrings;
    const CString head = text.Left(5);
    if (head == "Decim")
        return HELP_DECIMAL_PLACES;
    if (head == "Units")
        return HELP_UNITS;
    if (head == "Avera")
        return HELP_AVERAGES;
    if (head == "Signs")
        return HELP_SIGNS;
    return "";
}
} // namespace

CParameterSetsFile::CParameterSetsFile(CSettingsStore& store, IPromptService& prompt, ISleeper& sleeper)
    : m_store(store), m_prompt(prompt), m_sleeper(sleeper)
{
    std::copy(std::begin(ParameterSetTemplate), std::end(ParameterSetTemplate), m_apszTemplate);
}

std::vector<CParameterSetsFile::Renamed>
CParameterSetsFile::Export(const CString& path, const std::vector<CString>& names, int languageOffset)
{
    using namespace ParameterSetHeaderStrings;
    // The sets go to a file of their own first, which takes the export's name once it is whole:
    // a full disk leaves the earlier export as it was, and no empty or cut file in its place.
    const CString tmp = path + CString::Formatted(".tmp.%d", static_cast<int>(::getpid()));
    const bool apart = m_fileSet.Open(tmp);
    const bool existed = ::access(path.GetString(), F_OK) == 0;
    if (!apart && existed)
    {
        // A folder that takes no new file (read-only, while the old file may still be written):
        // the old file is deleted, or emptied by the open where it cannot be.
        RemoveFileNoThrow(path, m_prompt);
        m_sleeper.Sleep(250);
    }
    auto failed = [&](int error)
    {
        m_prompt.MessageBox(
            CString::Formatted(LangText(5655, languageOffset).GetString(), path.GetString(),
                               SystemErrorText(error ? error : EIO, languageOffset).GetString()),
            CString(), MB_OK);
        return std::vector<Renamed>{};
    };
    if (!apart && !m_fileSet.Open(path))
        return failed(m_fileSet.Error());
    std::vector<Renamed> renamed;
    for (int slot = 1; slot <= SLOT_COUNT; ++slot)
    {
        const CString name = slot <= static_cast<int>(names.size())
                                 ? names[slot - 1]
                                 : CString::Formatted("%02d%s", slot, EMPTY_SLOT_SUFFIX);
        // Cleared for every slot, so no slot shows fields of the one before.
        std::memset(m_abyRecord, 0, sizeof m_abyRecord);
        CString marker;
        if (name.Mid(2) == EMPTY_SLOT_SUFFIX)
            marker = EMPTY_MARKER;
        else if (std::vector<uint8_t> value; m_store.GetBinary(SECTION, name, value))
            std::memcpy(m_abyRecord, value.data(), std::min(value.size(), sizeof m_abyRecord));
        else
            marker = FAILURE_MARKER;
        // A character the file's code page has not (a byte a damaged settings file lost, shown as
        // U+FFFD) is written as '?': the set comes back under that name.
        if (marker.IsEmpty() && !FitsCp1252(name))
            renamed.push_back({name, name.Left(4) + Utf8OfCp1252(FileBytesOf(name.Mid(4).str()))});
        m_fileSet.Write("\n\r\n");
        m_fileSet.Write(CString::Formatted("---------------- No.%2d  %s %s ----------------\r\n", slot,
                                           name.Mid(4).GetString(), marker.GetString()));
        m_fileSet.Write("\n\r\n");
        WriteSetBody(m_abyRecord);
    }
    if (!m_fileSet.Close())
    {
        const int error = m_fileSet.Error();
        ::unlink((apart ? tmp : path).GetString());
        return failed(error);
    }
    if (apart)
    {
        if (existed)
            m_sleeper.Sleep(250);
        if (std::rename(tmp.GetString(), path.GetString()) != 0)
        {
            const int error = errno;
            ::unlink(tmp.GetString());
            return failed(error);
        }
    }
    return renamed;
}

void CParameterSetsFile::WriteSetBody(const BYTE* record)
{
    for (int entry = 0; entry < PARAMSET_TEMPLATE_LINES; ++entry)
        m_fileSet.Write(BodyLine(entry, record));
}

CString CParameterSetsFile::BodyLine(int entry, const BYTE* record) const
{
    using namespace ParameterSetHeaderStrings;
    CString line = m_apszTemplate[entry];
    line.Replace(std::string_view("<*"), std::string_view(""));
    line.Replace(std::string_view("*>"), std::string_view(". "));
    line.Replace(std::string_view("struct s"), std::string_view(""));
    line.Replace(std::string_view(" {"), std::string_view(":"));
    if (const int close = line.Find('}'); close >= 2)
        line = line.Left(close) + ";";
    int offset = 0, width = 0;
    if (ParameterSetFieldOf(entry, &offset, &width))
    {
        line.Replace(std::string_view("char "), std::string_view(""));
        line.Replace(std::string_view("[iSz_32];"), std::string_view(" = "));
        line.Replace(std::string_view("[iSz_256];"), std::string_view(" = "));
        const CString value = FieldText(record + offset, width);
        line += IsMultiLineEntry(entry) ? ContinuationLines(value) : OneLine(value);
    }
    if (IsDisplayLine(line))
    {
        // Key and value in a column of their own, and a help text that tells the order of the
        // " : "-joined values.
        CString rest = line.Mid(3);
        rest.Trim(" \t");
        CString laidOut = line.Left(3) + "\t\t\t" + rest;
        if (const int count = CharacterCount(rest); count < DISPLAY_TEXT_WIDTH)
            laidOut += CString(' ', DISPLAY_TEXT_WIDTH - count);
        line = laidOut + "\t" + DisplayHelp(rest);
    }
    else if (line.Find("Start_Time") >= 2)
        line += CString("\t") + HELP_START_TIME;
    return line + "\r\n";
}
