/*
 * Filters what a user enters into an edit control, working on the text after the change has
 * already happened. The character before the caret is taken as the one just typed; if it is
 * refused, it is selected and replaced, which leaves the rest of the text and the caret's place
 * alone. FilterNumberEntry adds pastes and refused separators to this and relies on state the
 * caller keeps between calls: the previous text and the last refusal. Offsets are bytes of UTF-8
 * text throughout.
 */
#include "FilterEditText.h"

#include "pages/settings/records/LeadingNumber.h"
#include "platform/CEdit.h"
#include "platform/CStringTable.h"

namespace
{
bool IsSeparator(char c)
{
    return c == ',' || c == '.';
}
bool IsSign(char c)
{
    return c == '+' || c == '-';
}

// The byte offset where the UTF-8 character ending at `end` starts.
int CharStartBefore(const CString& text, int end)
{
    // Continuation bytes have the form 10xxxxxx, so stepping back over them ends on the lead byte.
    // The caller guarantees end > 0.
    int p = end - 1;
    while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80)
        --p;
    return p;
}

char32_t DecodeUtf8(const CString& text, int start, int end)
{
    const auto* b = text.bytes();
    const unsigned char lead = b[start];
    const int len = end - start;
    // The lead byte gives its low bits and each following byte adds six: C3 A4 becomes (3 << 6) |
    // 0x24 = 0xE4.
    char32_t c = lead;
    if (len == 2)
        c = lead & 0x1F;
    else if (len == 3)
        c = lead & 0x0F;
    else if (len >= 4)
        c = lead & 0x07;
    for (int i = start + 1; i < end; ++i)
        c = (c << 6) | (b[i] & 0x3F);
    return c;
}

// Replaces bytes [from, to) of the edit's text, with *busy set meanwhile.
void ReplaceRange(CEdit* edit, bool* busy, int from, int to, const char* with)
{
    // The former value is put back rather than false, so a caller that had already set the flag
    // keeps it set.
    const bool wasBusy = busy ? *busy : false;
    if (busy)
        *busy = true;
    edit->SetSel(from, to);
    edit->ReplaceSel(with);
    if (busy)
        *busy = wasBusy;
}

// Where the filter acts: the byte range of the character just typed, or false when there is none.
bool TypedCharacter(CEdit* edit, const CString& text, int& p, int& caret)
{
    int start = 0;
    int end = 0;
    edit->GetSel(start, end);
    // A caret at 0 has no character before it, and a selection does not tell which one was typed.
    if (start != end || end <= 0 || end > text.GetLength())
        return false;
    caret = end;
    p = CharStartBefore(text, caret);
    return true;
}
} // namespace

CString FilterEditText(CEdit* edit, bool* busy, const std::function<bool(char32_t)>& accepts)
{
    if (!edit)
        return {};
    const CString text = edit->GetWindowText();
    int p = 0;
    int caret = 0;
    if (!TypedCharacter(edit, text, p, caret))
        return text;
    if (!accepts(DecodeUtf8(text, p, caret)))
        ReplaceRange(edit, busy, p, caret, "");
    return edit->GetWindowText();
}

CString FilterWholeEditText(CEdit* edit, bool* busy, const std::function<bool(char32_t)>& accepts)
{
    if (!edit)
        return {};
    // The typed character goes first, on its own, so that the caret stays put in the usual case.
    // The whole text is rewritten only if other characters still fail.
    const CString text = FilterEditText(edit, busy, accepts);
    CString kept;
    for (int start = 0; start < text.GetLength();)
    {
        int end = start + 1;
        while (end < text.GetLength() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        if (accepts(DecodeUtf8(text, start, end)))
            kept += text.Mid(start, end - start);
        start = end;
    }
    if (kept == text)
        return text;
    ReplaceRange(edit, busy, 0, text.GetLength(), kept.GetString());
    return edit->GetWindowText();
}

CString FilterEditText(CEdit* edit, bool* busy, const CString& allowed, int languageOffset, EFilterMode mode)
{
    if (!edit)
        return {};
    CString text = edit->GetWindowText();
    int p = 0;
    int caret = 0;
    if (!TypedCharacter(edit, text, p, caret))
        return text;

    // A whole character is in the set when its bytes are: UTF-8 never matches inside another
    // character.
    const CString typed = text.Mid(p, caret - p);
    const bool inSet = allowed.Find(std::string_view(typed)) >= 0;
    if (mode == EFilterMode::Text)
    {
        if (!inSet)
            ReplaceRange(edit, busy, p, caret, "");
        return edit->GetWindowText();
    }

    // The counts include the typed character, so 2 means that it came on top of an existing one.
    int separators = 0;
    int signs = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        separators += IsSeparator(text[i]);
        signs += IsSign(text[i]);
    }
    const char languageSeparator = languageOffset == LANG_ENGLISH ? '.' : ',';
    const bool typedSeparator = typed.GetLength() == 1 && IsSeparator(typed[0]);

    // With a comma language, "1." becomes "1,", provided the dot is in the allowed set; a second
    // separator, as in "1,5.", is removed instead.
    if (!inSet || separators >= 2)
        ReplaceRange(edit, busy, p, caret, "");
    else if (separators == 1 && typedSeparator && typed[0] != languageSeparator)
        ReplaceRange(edit, busy, p, caret, languageSeparator == ',' ? "," : ".");
    else if (signs >= 2)
        ReplaceRange(edit, busy, p, caret, "");

    // Read again, since the replacement may have changed what stands at p. A number may not begin
    // with a separator, and a sign is dropped anywhere but at the start.
    text = edit->GetWindowText();
    if (p == 0)
    {
        if (text.GetLength() > 0 && IsSeparator(text[0]))
            ReplaceRange(edit, busy, 0, 1, "");
    }
    else if (p < text.GetLength() && IsSign(text[p]))
    {
        ReplaceRange(edit, busy, p, p + 1, "");
    }
    return edit->GetWindowText();
}

CString FilterNumberEntry(CEdit* edit, bool* busy, const CString& allowed, int languageOffset,
                          CString& before, RefusedSeparator& refused, bool& tell)
{
    tell = false;
    if (!edit)
        return {};
    // The change this filter makes itself.
    if (busy && *busy)
        return edit->GetWindowText();
    const CString text = edit->GetWindowText();
    int p = 0;
    int caret = 0;
    if (!TypedCharacter(edit, text, p, caret))
    {
        // Set by the program (the caret at the start), or a selection: taken as it is.
        refused = {};
        before = text;
        return text;
    }
    // Where the characters of this change begin: a keystroke puts in one, a paste several.
    int from = 0;
    // Stopping at p makes from == p mean that everything before the last character is unchanged,
    // hence a single keystroke.
    while (from < p && from < before.GetLength() && before[from] == text[from])
        ++from;
    if (from == p)
    {
        const bool digit = text[p] >= '0' && text[p] <= '9';
        // After "12" and a refused separator, a typed 5 would give 125, ten times the intended
        // size. The digit is dropped instead, and since the refusal stays noted at that position,
        // the digits after it are dropped too.
        if (caret == p + 1 && digit && refused.pEdit == edit && refused.iAt == p)
            ReplaceRange(edit, busy, p, caret, "");
        else
        {
            refused = {};
            int separators = 0;
            for (int i = 0; i < text.GetLength(); ++i)
                separators += IsSeparator(text[i]);
            if (caret == p + 1 && IsSeparator(text[p]) && (allowed.Find(text[p]) < 0 || separators >= 2))
            {
                ReplaceRange(edit, busy, p, caret, "");
                refused = {edit, p};
                tell = true;
            }
            else
                FilterEditText(edit, busy, allowed, languageOffset);
        }
        before = edit->GetWindowText();
        return before;
    }
    // A paste: its blanks around it go, and it ends before its first character that would not
    // continue the number.
    refused = {};
    CString inserted = text.Mid(from, caret - from);
    inserted.Trim();
    int separators = 0;
    for (int i = 0; i < from; ++i)
        separators += IsSeparator(text[i]);
    int keep = 0;
    for (; keep < inserted.GetLength(); ++keep)
    {
        // A sign passes only as the very first character of the text, a separator only if none
        // stands before it. With both separators allowed, "1.234,5" pasted into an empty edit
        // keeps "1.234" and sets tell.
        const char c = inserted[keep];
        if (allowed.Find(c) < 0 || (IsSign(c) && from + keep > 0) || (IsSeparator(c) && separators > 0))
            break;
        separators += IsSeparator(c);
    }
    tell = keep < inserted.GetLength();
    // Trimmed blanks alone also need the rewrite, but they do not set tell.
    if (tell || inserted.GetLength() != caret - from)
        ReplaceRange(edit, busy, from, caret, inserted.Left(keep).GetString());
    // The next call compares against this, so it must be the text after filtering.
    before = edit->GetWindowText();
    return before;
}

double ReadNumberFromEdit(CEdit* edit, bool* busy, const CString& allowed, int languageOffset)
{
    CString text = FilterEditText(edit, busy, allowed, languageOffset);
    // Only the copy gets the dot; the edit goes on showing "1,5" while 1.5 is parsed.
    text.Replace(',', '.');
    return LeadingDouble(text);
}
