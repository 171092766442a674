#pragma once
// What the parameter-set dialog keeps beyond one opening, and the window-free rules it applies:
// the folder of "ParameterSets.txt" and the two question flags live for the whole run (only the
// folder is stored, by the main frame at program end); the list entries, the record fields, the
// start-time text, the rate look-up and the save question are plain functions of their inputs.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

class IPromptService;

// The folder of "ParameterSets.txt"; empty until the dialog is first opened in this run.
extern CString g_strParamSetsExpFileDirectory;
// A save or apply question has been answered with OK in this run.
extern BYTE g_bParamSetQueryAnswered;
// The state of the dialog's "no more questions" box.
extern BYTE g_bParamSetNoQueries;

namespace ParameterSets
{
constexpr int SLOT_COUNT = 50;
constexpr int NAME_LENGTH_MAX = 20;

// The fifty list entries from the stored value names in their stored order: "NN. name" for a
// slot that holds a set, "NN. -" for an empty one. A name without the "NN." form is shown under
// a substitute, told through prompt when one is given.
std::vector<CString> BuildSlotEntries(const std::vector<CString>& valueNames, IPromptService* prompt);
// The entry's slot holds no set ("NN. -").
bool IsEmptySlotEntry(const CString& entry);
// The name after "NN. ", empty for an empty slot.
CString NameOfEntry(const CString& entry);

// Whether a typed character may stand in a set name: 7-bit letters, digits and the name
// character list; everything outside ASCII and blanks are refused.
bool IsNameCharacter(char c);
// A whole set name as the save takes it: every character a name character, and not the "-" an
// empty slot is stored as.
bool IsWholeSetName(const CString& name);

// Puts text into the field of width bytes at offset, zero-padded, one byte a character (see
// ParameterSetFieldBytes). A text that does not fit is cut on a character boundary when cut is
// set; otherwise false, and the field stays as it was.
bool PutField(BYTE* record, int offset, int width, const CString& text, bool cut);
// How many characters of text a field of width bytes holds: one byte a character when the text
// has a cp1252 byte for each, else as many of its characters as fit in UTF-8.
int FieldCharacterLimit(const CString& text, int width);
// The text of a field, read no further than its width and the record's size.
CString GetField(const BYTE* record, int recordSize, int offset, int width);

// The start time field: for a level source the delay in ms (0, or 20 to 5000); for the system
// time the local calendar time as "MM/dd/yyyy\tHH:mm:ss".
CString StartTimeText(int64_t timeOrDelay, bool systemTime);

// The rate code of a stored rate text, matched whole and ignoring case with the English texts of
// the twenty rates ("sek" read as "sec"); -1 when none matches and for an empty text.
int RateIndexOfText(const CString& text);

// The save question for slot n: the question itself with its tail, "%d" replaced by n, and for
// an empty slot "overwritten" turned into "created" (English, French "remplacé" into "créé").
CString SaveQuestionText(int n, const CString& oldEntry, const CString& newValueName, int languageOffset);
} // namespace ParameterSets
