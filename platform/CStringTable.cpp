/*
 * Turns the embedded language files into one map from id plus language offset to text, and answers
 * lookups from it. The first Builtin call runs LoadBuiltin, which gets each file's offset from
 * OffsetOfFile and passes its text to AddFile. All languages share the map, so a key may occur
 * only once across all files. Lang and Raw both go through Lookup.
 */
#include "CStringTable.h"

#include "EmbeddedFile.h"

#include "CTextLines.h"

#include <cstdio>
#include <cstdlib>

extern const EmbeddedFile g_tormedaStringFiles[];

bool CStringTable::OffsetOfFile(std::string_view fileName, int& offset)
{
    // "de.txt", or "de.<subsystem>.txt" so that each part of the program keeps its own file.
    struct
    {
        const char* lang;
        int offset;
    } static const kBlocks[] = {
        {"de", LANG_GERMAN}, {"en", LANG_ENGLISH}, {"fr", LANG_FRENCH}, {"es", LANG_SPANISH}, {"raw", 0}};
    // The length is tested first, since size() - 4 would wrap round on a shorter name and substr
    // would throw.
    if (fileName.size() < 4 || fileName.substr(fileName.size() - 4) != ".txt")
        return false;
    std::string_view lang = fileName.substr(0, fileName.find('.'));
    for (auto& b : kBlocks)
        if (lang == b.lang)
        {
            offset = b.offset;
            return true;
        }
    return false;
}

// Stops at the first bad line; texts added from the lines before it stay in the table.
bool CStringTable::AddFile(std::string_view name, std::string_view text, int offset, CString& error)
{
    // Line format: <id><tab><text>; "\n", "\t" and "\\" are escapes; '#' starts a comment line.
    CTextLines lines(text);
    std::string_view line;
    while (lines.Next(line))
    {
        const int lineNo = lines.Number();
        // With CRLF line ends the '\r' would otherwise stay in each text, and a blank line would
        // not count as empty.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        long id = 0;
        if (tab == std::string_view::npos || !ParseLongC(line.substr(0, tab), id) || id <= 0)
        {
            error.Format("%.*s:%d: expected \"<id><tab><text>\"", static_cast<int>(name.size()), name.data(),
                         lineNo);
            return false;
        }
        CString value;
        std::string_view raw = line.substr(tab + 1);
        for (size_t i = 0; i < raw.size(); ++i)
        {
            // A backslash at the very end has nothing to escape and is kept. An escape not named
            // below yields the character itself, which is how "\\" becomes one backslash.
            if (raw[i] == '\\' && i + 1 < raw.size())
            {
                char c = raw[++i];
                value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            }
            else
                value += raw[i];
        }
        // Id 120 in "en.txt" is stored under 1120, where Lang(120, LANG_ENGLISH) looks for it.
        UINT key = static_cast<UINT>(id + offset);
        if (!m_texts.emplace(key, value).second)
        {
            error.Format("%.*s:%d: id %ld appears twice", static_cast<int>(name.size()), name.data(), lineNo,
                         id);
            return false;
        }
    }
    return true;
}

const CStringTable& CStringTable::Builtin()
{
    static const CStringTable s_table = []
    {
        CStringTable t;
        CString error;
        // A broken table is a build mistake that the string-table test catches first.
        if (!LoadBuiltin(t, error))
            std::fprintf(stderr, "string table: %s\n", error.GetString());
        return t;
    }();
    return s_table;
}

bool CStringTable::LoadBuiltin(CStringTable& table, CString& error)
{
    bool ok = true;
    for (const EmbeddedFile* f = g_tormedaStringFiles; f->name; ++f)
    {
        int offset = 0;
        CString fileError;
        if (!OffsetOfFile(f->name, offset))
            fileError.Format("%s: not a language file (de, en, fr, es or raw)", f->name);
        else
            table.AddFile(f->name, std::string_view(reinterpret_cast<const char*>(f->data), f->size), offset,
                          fileError);
        // Only the first problem is reported, but the loop goes on so that the remaining files are
        // still loaded.
        if (!fileError.IsEmpty() && ok)
        {
            error = fileError;
            ok = false;
        }
    }
    return ok;
}

bool CStringTable::Lookup(UINT id, CString& out) const
{
    auto it = m_texts.find(id);
    if (it == m_texts.end())
    {
        out.Empty();
        return false;
    }
    out = it->second;
    return true;
}

// A missing translation gives an empty text; there is no fallback to German.
CString CStringTable::Lang(UINT germanId, int languageOffset) const
{
    CString s;
    Lookup(germanId + static_cast<UINT>(languageOffset), s);
    return s;
}

CString CStringTable::Raw(UINT id) const
{
    CString s;
    Lookup(id, s);
    return s;
}
