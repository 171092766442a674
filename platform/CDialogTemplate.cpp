/*
 * Turns the text of a dialog template into a DlgTemplate and finds the built-in templates in a
 * table of embedded files. A load by id builds a file name, looks that name up in the table and
 * hands the bytes to the parser, which splits each line into words and matches them against the
 * word tables below. Parsing stops at the first bad line with a message that carries the
 * template's name and the line number. The DIALOG line has to come before the first CONTROL line,
 * and controls keep the order of their lines.
 */
#include "CDialogTemplate.h"

#include "CComboBox.h"
#include "CDateTimeCtrl.h"
#include "CListCtrl.h"
#include "CTextLines.h"
#include "EmbeddedFile.h"

#include <cstring>
#include <map>
#include <string>

extern const EmbeddedFile g_tormedaDialogFiles[];

namespace
{
// Pairs a template word with the style bits it adds. A word whose bits are 0 adds nothing but is
// still accepted as known.
struct Word
{
    const char* word;
    DWORD bits;
};

// Words that a control of whatever kind may use; the parser tries them after the kind's own words.
const Word kCommonWords[] = {{"VISIBLE", WS_VISIBLE}, {"DISABLED", WS_DISABLED}, {"TABSTOP", WS_TABSTOP},
                             {"BORDER", WS_BORDER},   {"GROUP", WS_GROUP},       {"VSCROLL", WS_VSCROLL},
                             {"HSCROLL", WS_HSCROLL}};

// One control kind: base goes into the style of each such control before its words are read, and
// words lists what only this kind adds to the common words.
struct KindWords
{
    const char* kind;
    DWORD base;
    std::vector<Word> words;
};

const std::vector<KindWords>& Kinds()
{
    // Built on the first call and kept until the program ends, so the parser can hold a plain
    // pointer to an entry.
    static const std::vector<KindWords> kinds = {
        {"STATIC",
         SS_LEFT,
         {{"LEFT", SS_LEFT},
          {"CENTER", SS_CENTER},
          {"RIGHT", SS_RIGHT},
          {"NOPREFIX", SS_NOPREFIX},
          {"CENTERIMAGE", 0x0200}}},
        {"FRAME", 0, {{"BLACK", SS_BLACKFRAME}, {"ETCHED", SS_ETCHEDFRAME}}},
        {"PICTURE", SS_BITMAP, {{"CENTERIMAGE", 0x0200}, {"REALSIZECONTROL", 0x0040}}},
        {"GROUPBOX", BS_GROUPBOX, {}},
        {"BUTTON", BS_PUSHBUTTON, {{"MULTILINE", BS_MULTILINE}}},
        {"DEFBUTTON", BS_DEFPUSHBUTTON, {{"MULTILINE", BS_MULTILINE}}},
        {"CHECKBOX", BS_AUTOCHECKBOX, {{"MULTILINE", BS_MULTILINE}, {"LEFTTEXT", BS_LEFTTEXT}}},
        {"RADIO", BS_AUTORADIOBUTTON, {{"MULTILINE", BS_MULTILINE}, {"LEFTTEXT", BS_LEFTTEXT}}},
        {"EDIT",
         0,
         {{"MULTILINE", ES_MULTILINE},
          {"WANTRETURN", ES_WANTRETURN},
          {"READONLY", ES_READONLY},
          {"LOWERCASE", ES_LOWERCASE},
          {"CENTER", ES_CENTER},
          {"RIGHT", ES_RIGHT},
          {"AUTOHSCROLL", ES_AUTOHSCROLL},
          {"AUTOVSCROLL", ES_AUTOVSCROLL}}},
        {"COMBO", 0, {{"DROPDOWN", CBS_DROPDOWN}, {"DROPDOWNLIST", CBS_DROPDOWNLIST}, {"SORT", CBS_SORT}}},
        // As the resource compiler's LISTBOX, a template's list reports its selection.
        {"LISTBOX",
         0x0001,
         {{"SORT", 0x0002},
          {"OWNERDRAWFIXED", 0x0010},
          {"HASSTRINGS", 0x0040},
          {"NOINTEGRALHEIGHT", 0x0100}}},
        {"LISTCTRL",
         0,
         {{"REPORT", LVS_REPORT}, {"NOSORTHEADER", LVS_NOSORTHEADER}, {"SHOWSELALWAYS", LVS_SHOWSELALWAYS}}},
        {"TREECTRL",
         0,
         {{"HASBUTTONS", TVS_HASBUTTONS}, {"HASLINES", TVS_HASLINES}, {"LINESATROOT", TVS_LINESATROOT}}},
        {"DATETIME", 0, {{"UPDOWN", DTS_UPDOWN}, {"RIGHT", DTS_RIGHTALIGN}}},
        {"RICHEDIT",
         0,
         {{"MULTILINE", ES_MULTILINE},
          {"WANTRETURN", ES_WANTRETURN},
          {"READONLY", ES_READONLY},
          {"AUTOHSCROLL", ES_AUTOHSCROLL},
          {"AUTOVSCROLL", ES_AUTOVSCROLL}}},
        {"PROGRESS", 0, {}},
        {"SLIDER", 0, {{"AUTOTICKS", 0x0001}, {"VERT", 0x0002}, {"BOTH", 0x0008}, {"NOTICKS", 0x0010}}},
        {"SPIN",
         0,
         {{"WRAP", 0x0001},
          {"SETBUDDYINT", 0x0002},
          {"ALIGNRIGHT", 0x0004},
          {"ALIGNLEFT", 0x0008},
          {"AUTOBUDDY", 0x0010},
          {"ARROWKEYS", 0x0020},
          {"HORZ", 0x0040},
          {"NOTHOUSANDS", 0x0080}}},
        {"TAB", 0, {}},
        {"CUSTOM", 0, {}},
    };
    return kinds;
}

// MINMAX sets two bits with one word. CHILD and POPUP are missing here because they have a fixed
// place on the DIALOG line.
const Word kDialogWords[] = {{"CAPTION", WS_CAPTION},
                             {"SYSMENU", WS_SYSMENU},
                             {"MODALFRAME", DS_MODALFRAME},
                             {"THICKFRAME", WS_THICKFRAME},
                             {"MINMAX", WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
                             {"VISIBLE", WS_VISIBLE},
                             {"BORDER", WS_BORDER}};

// Splits a line into words; a quoted word keeps its spaces and knows \" \\ \n. '#' outside
// quotes starts a comment.
bool Tokenize(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted)
{
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        if (c == '"')
        {
            std::string w;
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                // An escaped character other than n or t stands for itself, which covers \" and
                // \\. A backslash that is the last character of the line has nothing to escape and
                // is taken as text; the quote then counts as unclosed.
                if (line[i] == '\\' && i + 1 < line.size())
                {
                    const char e = line[i + 1];
                    w += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                    continue;
                }
                if (line[i] == '"')
                {
                    closed = true;
                    ++i;
                    break;
                }
                w += line[i++];
            }
            if (!closed)
                return false;
            // An empty pair of quotes still yields a word, so a control without text can end its
            // line with "".
            words.push_back(w);
            quoted.push_back(true);
            continue;
        }
        // Only a blank, tab or carriage return ends a bare word. A '#' or a quote in the middle
        // belongs to it: A#1 is one word, while A #1 is the word A and a comment.
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        words.emplace_back(line.substr(i, end - i));
        quoted.push_back(false);
        i = end;
    }
    return true;
}

// Reads a whole number from -100000 to 100000; out is untouched on failure. The range check comes
// before the cast, so the value always fits an int.
bool ToInt(const std::string& s, int& out)
{
    long v = 0;
    if (!ParseLongC(s, v) || v < -100000 || v > 100000)
        return false;
    out = static_cast<int>(v);
    return true;
}
} // namespace

bool ParseDialogTemplate(std::string_view name, std::string_view text, DlgTemplate& out, CString& error)
{
    // Starts from an empty template, so nothing of an earlier parse stays in out. After a failure
    // out may hold the part read so far.
    out = DlgTemplate();
    bool haveHeader = false;
    CTextLines lines(text);
    auto fail = [&](const char* what)
    {
        // The name is a string_view and need not end in a zero, hence the explicit length for the
        // format.
        error.Format("%.*s:%d: %s", static_cast<int>(name.size()), name.data(), lines.Number(), what);
        return false;
    };
    std::string_view line;
    while (lines.Next(line))
    {
        std::vector<std::string> w;
        // Runs parallel to w: q[i] tells whether w[i] was quoted, which separates a text such as
        // "VISIBLE" from the style word.
        std::vector<bool> q;
        if (!Tokenize(line, w, q))
            return fail("unclosed quote");
        if (w.empty())
            continue;
        if (w[0] == "DIALOG")
        {
            if (haveHeader)
                return fail("second DIALOG line");
            int id = 0;
            // The word count is tested first, so the indexes after it are valid.
            if (w.size() < 5 || !ToInt(w[1], id) || id <= 0 || (w[2] != "CHILD" && w[2] != "POPUP") ||
                !ToInt(w[3], out.cx) || !ToInt(w[4], out.cy) || out.cx <= 0 || out.cy <= 0)
                return fail("expected DIALOG <id> CHILD|POPUP <width> <height>");
            out.id = static_cast<UINT>(id);
            out.child = w[2] == "CHILD";
            out.style = out.child ? WS_CHILD : WS_POPUP;
            // The rest of the line may mix style words and a caption in any order; of several
            // quoted words the last becomes the caption.
            for (size_t i = 5; i < w.size(); ++i)
            {
                if (q[i])
                {
                    out.caption = CString(w[i]);
                    continue;
                }
                bool known = false;
                for (const Word& d : kDialogWords)
                    if (w[i] == d.word)
                    {
                        out.style |= d.bits;
                        known = true;
                    }
                if (!known)
                    return fail("unknown dialog style word");
            }
            haveHeader = true;
            continue;
        }
        if (w[0] != "CONTROL")
            return fail("expected DIALOG or CONTROL");
        if (!haveHeader)
            return fail("CONTROL before DIALOG");
        DlgControl c;
        int id = 0;
        // Eight words are the least a control needs: CONTROL, id, kind, four numbers and the text.
        // -1 is the only negative id allowed.
        if (w.size() < 8 || !ToInt(w[1], id) || id < -1)
            return fail("expected CONTROL <id> <kind> <x> <y> <width> <height> ... \"text\"");
        // An id of -1 is stored as 0xFFFF, its 16-bit form.
        c.id = static_cast<UINT>(id == -1 ? 0xFFFF : id);
        c.kind = CString(w[2]);
        const KindWords* kind = nullptr;
        for (const KindWords& k : Kinds())
            if (w[2] == k.kind)
                kind = &k;
        if (!kind)
            return fail("unknown control kind");
        // Index of the next unread word. A CUSTOM control has its class name at 3, which moves the
        // rectangle to 4 and raises the least word count from 8 to 9.
        size_t i = 3;
        if (c.kind == "CUSTOM")
        {
            if (!q[i])
                return fail("CUSTOM needs a quoted class name");
            c.className = CString(w[i++]);
        }
        if (w.size() < i + 5 || !ToInt(w[i], c.x) || !ToInt(w[i + 1], c.y) || !ToInt(w[i + 2], c.cx) ||
            !ToInt(w[i + 3], c.cy) || c.cx < 0 || c.cy < 0)
            return fail("bad control rectangle");
        i += 4;
        c.style = WS_CHILD | kind->base;
        if (!q.back())
            return fail("the control's text (\"\" when none) must end the line");
        c.text = CString(w.back());
        // Stops before the last word, which is already stored as the text.
        for (; i + 1 < w.size(); ++i)
        {
            if (q[i])
                return fail("stray quoted word");
            // The size test keeps the closing text from being taken as the id. In CONTROL 1050
            // PICTURE 29 0 487 446 BITMAP 212 "" there are 10 words and BITMAP is word 7, so 9 <
            // 10 holds and 212 is read. Without the 212 it fails, and BITMAP is reported as an
            // unknown style word.
            if ((w[i] == "BITMAP" || w[i] == "ICON") && c.kind == "PICTURE" && i + 2 < w.size())
            {
                // The picture's image: a bitmap, or an icon (SS_ICON in place of SS_BITMAP).
                if (w[i] == "ICON")
                    c.style = (c.style & ~SS_TYPEMASK) | 0x3;
                int bmp = 0;
                if (!ToInt(w[++i], bmp) || bmp <= 0)
                    return fail("bad bitmap id");
                c.bitmapId = static_cast<UINT>(bmp);
                continue;
            }
            bool known = false;
            for (const Word& k : kind->words)
                if (w[i] == k.word)
                {
                    c.style |= k.bits;
                    known = true;
                }
            // A word found among the kind's own words is not looked up again here.
            for (const Word& k : kCommonWords)
                if (!known && w[i] == k.word)
                {
                    c.style |= k.bits;
                    known = true;
                }
            if (!known)
                return fail("unknown control style word");
        }
        out.controls.push_back(std::move(c));
    }
    if (!haveHeader)
        return fail("no DIALOG line");
    return true;
}

std::vector<CString> BuiltinDialogTemplateNames()
{
    std::vector<CString> names;
    // The table has no count; an entry with a null name ends it.
    for (const EmbeddedFile* f = g_tormedaDialogFiles; f->name; ++f)
        names.emplace_back(f->name);
    return names;
}

bool LoadDialogTemplateFile(const CString& name, DlgTemplate& out, CString& error)
{
    for (const EmbeddedFile* f = g_tormedaDialogFiles; f->name; ++f)
        if (name == f->name)
            return ParseDialogTemplate(
                f->name, std::string_view(reinterpret_cast<const char*>(f->data), f->size), out, error);
    error = "no dialog template " + name;
    return false;
}

bool LoadDialogTemplate(UINT id, DlgTemplate& out, CString* error)
{
    CString name;
    // The id 132 looks for "132.dlg".
    name.Format("%u.dlg", id);
    CString e;
    // The id inside the file has to agree with its name. On a mismatch the parse itself succeeded
    // and left e empty, which is how the next statement picks its message.
    const bool ok = LoadDialogTemplateFile(name, out, e) && out.id == id;
    if (error)
        *error = ok ? CString() : e.IsEmpty() ? CString("template id differs from its file name") : e;
    return ok;
}
