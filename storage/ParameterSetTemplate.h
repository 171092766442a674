#pragma once
// The 65-line template of one parameter set. Written like a structure declaration, it fixes the
// layout of a set's block in "ParameterSets.txt", the keys the import expects and the fields of
// the stored record: each line is "<*NN*>" (its own position), indentation and a group opening,
// a field or a group closing. The fields follow by position: the 35 "[iSz_32]" fields lie one
// after another from offset 0, the 8 "[iSz_256]" fields behind them from offset 1120.

#include "platform/CString.h"

#include <string>
#include <string_view>

inline constexpr int PARAMSET_TEMPLATE_LINES = 65;
inline constexpr int PARAMSET_RECORD_SIZE = 35 * 32 + 8 * 256; // 3168 bytes

extern const char* const ParameterSetTemplate[PARAMSET_TEMPLATE_LINES];

// The record field that template line holds: its offset and width (32 or 256). False for the
// group openings and closings.
bool ParameterSetFieldOf(int line, int* offset, int* width);
// The key of the field at that record offset ("Comment"); empty for an offset no field starts at.
CString ParameterSetKeyAt(int offset);

// A field holds its text in code page 1252, one byte a character, as "ParameterSets.txt" does, so
// a field of 256 bytes takes 255 characters whatever their accents. A text with a character the
// code page lacks keeps its UTF-8 bytes.
std::string ParameterSetFieldBytes(const CString& text);
// The text of a field's bytes. Records of earlier builds hold UTF-8, which reads as such.
CString ParameterSetFieldText(std::string_view bytes);
