#pragma once
// The program's texts by id. Each language has a block: German at the text's id, English at
// id + 1000, French at id + 2000 and Spanish placeholders at id + 3000. A few ids (the
// application title, the framework's own prompts) stand outside the blocks and are looked up
// as they are. The texts live in plain files in res/strings that are compiled into the binary.

#include "CString.h"
#include "WinTypes.h"

#include <string_view>
#include <unordered_map>

constexpr int LANG_GERMAN = 0;
constexpr int LANG_ENGLISH = 1000;
constexpr int LANG_FRENCH = 2000;
constexpr int LANG_SPANISH = 3000;

class CStringTable
{
public:
    CStringTable() = default;

    // The table built into the program.
    static const CStringTable& Builtin();
    // Builds the table from the files compiled into the program; false with the first problem.
    static bool LoadBuiltin(CStringTable& table, CString& error);

    // Parses one file's text; offset is added to every id in it. Returns false with a message in
    // error (file and line) when a line is malformed or an id repeats.
    bool AddFile(std::string_view name, std::string_view text, int offset, CString& error);

    // The framework's LoadString: false (and out empty) when the id has no text, which callers
    // tell apart from an empty text.
    bool Lookup(UINT id, CString& out) const;
    bool Has(UINT id) const { return m_texts.count(id) > 0; }
    // The text at germanId + languageOffset; empty when missing.
    CString Lang(UINT germanId, int languageOffset) const;
    // A text looked up without a language offset; empty when missing.
    CString Raw(UINT id) const;
    size_t Size() const { return m_texts.size(); }

    // Which block a file belongs to, by its name ("de.txt", "en.app.txt"): de, en, fr, es, or
    // raw (no offset).
    static bool OffsetOfFile(std::string_view fileName, int& offset);

private:
    std::unordered_map<UINT, CString> m_texts;
};

// Shorthands for the built-in table. The text-id test finds the ids the code uses through these
// two names, so code names a text id as a literal in one of them. Ids that come from a code table
// or are computed cannot be found that way: the table's lookup (a function named ...TextId) or the
// file that computes them is declared to that test (tests/strings), which then checks every id
// they can give.
inline CString LangText(UINT germanId, int languageOffset)
{
    return CStringTable::Builtin().Lang(germanId, languageOffset);
}
inline CString RawText(UINT id)
{
    return CStringTable::Builtin().Raw(id);
}
