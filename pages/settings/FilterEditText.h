#pragma once
// The keystroke filter of the pages' edits, run from an edit's change handler after each typed
// character. Only the character just before a plain caret is judged, as a whole UTF-8 character;
// text set by the program (caret at the start) or a selection passes unchanged.
//
// Number mode refuses characters outside the allowed set and a second decimal separator, turns a
// separator into the language's form (',' German and French, '.' English), and removes a
// separator typed first and a sign typed after the first character. Text mode judges membership
// only, for paths and prefixes, where '.', ',' and '-' are ordinary characters.
//
// While the filter rewrites the edit it sets *busy (when given), so the change handler that runs
// it can ignore the change it makes itself.

#include "platform/CString.h"

#include <functional>

class CEdit;

enum class EFilterMode
{
    Number,
    Text
};

// Returns the edit's text after filtering.
CString FilterEditText(CEdit* edit, bool* busy, const CString& allowed, int languageOffset,
                       EFilterMode mode = EFilterMode::Number);
// Text mode with the allowed characters given as a test on the code point.
CString FilterEditText(CEdit* edit, bool* busy, const std::function<bool(char32_t)>& accepts);

// For fields that become part of a path: after the keystroke filter, every character of the whole
// text that accepts refuses is removed, so that pasted or program-set text is judged as well; the
// caret then stands at the end.
CString FilterWholeEditText(CEdit* edit, bool* busy, const std::function<bool(char32_t)>& accepts);

// The filtered text as a number: ',' and '.' both read as the decimal point; an empty or
// non-numeric text gives 0.0.
double ReadNumberFromEdit(CEdit* edit, bool* busy, const CString& allowed, int languageOffset);

// Where a decimal separator that a number edit refused stood, until the user has been told.
struct RefusedSeparator
{
    const CEdit* pEdit = nullptr;
    int iAt = -1;
};

// Number mode for an edit whose refusals the user is told of (tell is set; the caller says why).
// before is the edit's text after its last change, kept by the caller (and by it also for the texts
// it writes itself): what this change put in is judged, not what the program put there. A separator
// the field refuses ends the number where it was typed: the digits typed straight after it, before
// the user is told, are its fraction and are refused as well, so that "12,5" keeps 12 in a field of
// whole numbers and never becomes 125. A paste loses the blanks around it and ends before its first
// character that would not continue the number.
CString FilterNumberEntry(CEdit* edit, bool* busy, const CString& allowed, int languageOffset,
                          CString& before, RefusedSeparator& refused, bool& tell);
