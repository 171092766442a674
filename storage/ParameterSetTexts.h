#pragma once
// The texts a parameter set is made of. A set keeps every setting as a text, and language-bound
// choices as the English text of their string id (the German id + 1000), so a set written under
// one interface language reads back under another. These functions turn settings into such texts
// and back and check texts that come from an edited "ParameterSets.txt". Texts are UTF-8; the
// character sets below are matched as characters.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IPromptService;

// The constants that the set file, its import, the parameter-set dialog and the store share.
namespace ParameterSetHeaderStrings
{
// The settings section that holds one byte block per set.
inline constexpr char SECTION[] = "ParameterSets";
// The list name of an empty slot: its two-digit number followed by this.
inline constexpr char EMPTY_SLOT_SUFFIX[] = ". -";
// Characters besides letters and digits that a set name may hold.
inline constexpr char NAME_CHARACTERS[] = "+-_<>#*§$%&()=";
inline constexpr char HELP_START_TIME[] = "(help: use format 'MM/dd/yyyy HH:mm:ss' or '<delay>' in ms )";
inline constexpr char HELP_DECIMAL_PLACES[] = "(help   : for all display properties use format";
inline constexpr char HELP_UNITS[] = "(help...: <of torque> : <of speed> : <of power>";
inline constexpr char HELP_AVERAGES[] = "(help...: or <of torque> : <of angle>";
inline constexpr char HELP_SIGNS[] = "(help...: depending on KindOfThis.)";
inline constexpr char EMPTY_MARKER[] = "@<EMPTY>";
inline constexpr char CONSERVE_MARKER[] = "@<CONSERVED>";
inline constexpr char FILE_NAME[] = "ParameterSets.txt";
inline constexpr char LOG_NAME[] = "ParameterSetsImport.log";
} // namespace ParameterSetHeaderStrings

// Storage-mode words of the measured values and the IO/NIO results, and of the diagram.
inline constexpr const char* PARAMSET_STORE_WORDS[3] = {"off", "one file", "indexed"};
inline constexpr const char* PARAMSET_DIAGRAM_STORE_WORDS[3] = {"off", "indexed", "constant file name"};
inline constexpr char PARAMSET_WORD_YES[] = "yes";
inline constexpr char PARAMSET_WORD_NO[] = "no";
inline constexpr char PARAMSET_WORD_ANGLE[] = "angle";
inline constexpr char PARAMSET_WORD_SPEED[] = "speed";
inline constexpr char PARAMSET_WORD_ENDLESS[] = " (endless)";
// Characters of a folder path besides letters, digits and blanks. The path check itself is wider: any
// character that is not a control character passes, as the storage page's directory fields take them.
inline constexpr char PARAMSET_PATH_CHARACTERS[] = "{!^°§%&()[]}~_-+`´'#,.}ÄäÜüÖöß:\\";

// The kinds of ParameterTextToIndex.
enum
{
    PARAMSET_TEXT_MEASURAND = 0,     // measurand of an IO/NIO test
    PARAMSET_TEXT_START_SOURCE = 1,  // start-trigger source
    PARAMSET_TEXT_STOP_SOURCE = 2,   // stop-trigger source
    PARAMSET_TEXT_DIRECTION = 3,     // trigger direction
    PARAMSET_TEXT_STORE_KIND = 4,    // storage word of measured values or IO/NIO results
    PARAMSET_TEXT_DIAGRAM_STORE = 5, // storage word of the diagram
    PARAMSET_TEXT_UNIT = 6           // unit of a measurand slot: 0 torque, 1 angle, 2 speed, 3 power
};

// What ParseDateTimeText gives for a text that is no valid date and time.
inline constexpr int64_t PARAMSET_INVALID_TIME = INT64_MIN;

bool IsHexDigit(BYTE c);
// The English text of a German-block id (the text at id + 1000); empty when it is missing.
CString LoadStringEnglish(UINT id);

// Code tables of the measurement settings, as base string ids.
UINT RateIndexToTextId(int rate);
UINT UnitIndexToTextId(int unit, int measurandId);
int AveragingIndexToCount(int index);
// 2^n gives n for n = 0..9; anything else -1.
int PowerOfTwoToIndex(int count);

// The text is exactly one of the English measurand names.
bool IsEnglishMeasurandName(const CString& text);

// The list position that a stored text stands for, -1 when the text is not recognised. Kinds 0
// to 2 take the variant ("angle" or "speed", exactly) and leave out the measurand it lacks; kind
// 6 takes the measurand slot. An unknown kind tells "can't interpret " + text through the prompt
// service when one is given.
int ParameterTextToIndex(const CString& text, int kind, const char* variant, int measurandSlot = 0,
                         IPromptService* prompt = nullptr);

// "MM/dd/yyyy HH:mm:ss" (a TAB may stand for the blank) as a local calendar time, daylight saving
// decided by the system; PARAMSET_INVALID_TIME when a field lies outside its range.
int64_t ParseDateTimeText(const CString& text);

// Whether a trigger source (its German text id) is a level of a measurand in that variant.
bool IsLevelSource(int sourceId, const CString& variant);
// A start time "MM/dd/yyyy HH:mm:ss" of the years 2016..2038; blanks and TABs are ignored.
bool IsValidStartTimeText(const CString& text);
// A start delay in ms, 0..5000, brought to the 10 ms grid and at least 20 (0 stays 0); the text
// is changed in place. False for anything else.
bool NormalizeStartDelay(CString* text);
// Digits with '.' or ',' (not both) and one leading sign; the empty text passes.
bool IsNumberText(const CString& text);
// The text equals the English text of the id, both trimmed and compared in lower case.
bool EqualsStringTextNoCase(const CString& text, UINT id);
bool IsYesNoText(const CString& text);
// Whether the storage word is known; storeOn tells whether it stores. The diagram's words are
// checked with the default prefix "DGM".
bool CheckStorageKindText(const CString& value, const CString& defaultPrefix, bool* storeOn);
// Not empty, and a prefix the storage page takes as it is (ASCII letters, digits, '_' and
// blanks): the page would drop any other character when the set is applied.
bool IsValidPrefixText(const CString& text);
// Not empty, valid UTF-8 and no control character.
bool IsValidPathText(const CString& text);

// Splits a " : "-joined display value into exactly parts fields, each trimmed, and appends them
// to out. With another number of colons ok is cleared and nothing is appended.
void SplitColonList(int parts, const CString& value, std::vector<CString>* out, bool* ok);

// The code points of a UTF-8 text; false for a malformed or overlong sequence.
bool DecodeUtf8(std::string_view text, std::u32string& out);
