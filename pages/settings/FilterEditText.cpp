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

    int separators = 0;
    int signs = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        separators += IsSeparator(text[i]);
        signs += IsSign(text[i]);
    }
    const char languageSeparator = languageOffset == LANG_ENGLISH ? '.' : ',';
    const bool typedSeparator = typed.GetLength() == 1 && IsSeparator(typed[0]);

    if (!inSet || separators >= 2)
        ReplaceRange(edit, busy, p, caret, "");
    else if (separators == 1 && typedSeparator && typed[0] != languageSeparator)
        ReplaceRange(edit, busy, p, caret, languageSeparator == ',' ? "," : ".");
    else if (signs >= 2)
        ReplaceRange(edit, busy, p, caret, "");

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

namespace
{
// The length of the text's beginning that is a number of the field: allowed characters, one
// separator, a sign in front only.
int NumberPrefixLength(const CString& text, const CString& allowed)
{
    bool separator = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        if (allowed.Find(c) < 0 || (IsSign(c) && i > 0) || (IsSeparator(c) && separator))
            return i;
        separator = separator || IsSeparator(c);
    }
    return text.GetLength();
}
} // namespace

CString FilterNumberEntry(CEdit* edit, bool* busy, const CString& allowed, int languageOffset,
                          RefusedSeparator& refused, bool& tell)
{
    tell = false;
    if (!edit)
        return {};
    // The change this filter makes itself.
    if (busy && *busy)
        return edit->GetWindowText();
    CString text = edit->GetWindowText();
    int p = 0;
    int caret = 0;
    const bool typed = TypedCharacter(edit, text, p, caret) && caret == p + 1;
    if (typed && refused.pEdit == edit && refused.iAt == p && text[p] >= '0' && text[p] <= '9')
    {
        ReplaceRange(edit, busy, p, caret, "");
        return edit->GetWindowText();
    }
    refused = {};
    int separators = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        separators += IsSeparator(text[i]);
    if (typed && IsSeparator(text[p]) && (allowed.Find(text[p]) < 0 || separators >= 2))
    {
        ReplaceRange(edit, busy, p, caret, "");
        refused = {edit, p};
        tell = true;
        return edit->GetWindowText();
    }
    text = FilterEditText(edit, busy, allowed, languageOffset);
    CString number = text;
    number.Trim();
    const int keep = NumberPrefixLength(number, allowed);
    tell = keep < number.GetLength();
    if (keep < number.GetLength() || number != text)
        ReplaceRange(edit, busy, 0, text.GetLength(), number.Left(keep).GetString());
    return edit->GetWindowText();
}

double ReadNumberFromEdit(CEdit* edit, bool* busy, const CString& allowed, int languageOffset)
{
    CString text = FilterEditText(edit, busy, allowed, languageOffset);
    text.Replace(',', '.');
    return LeadingDouble(text);
}
