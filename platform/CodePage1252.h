#pragma once
// Code page 1252, the single-byte character set of the files the program writes for people and
// other programs: measured values, reports, logs and parameter sets ("·" is the byte B7, "°" B0,
// "ä" E4). The program's own texts are UTF-8; these turn them into such a file's bytes and back.

#include "CString.h"

#include <string>
#include <string_view>

// The character of a byte; 0 for the five bytes the code page leaves without one (81, 8D, 8F, 90, 9D).
char32_t UnicodeOfCp1252(unsigned char b);

// The cp1252 bytes of a UTF-8 text; false when a character has no byte or the text is no UTF-8.
bool Cp1252OfUtf8(const CString& text, std::string& bytes);
// True when every character of the text has a cp1252 byte: what a user types for the files is
// checked with this where it is entered.
bool FitsCp1252(const CString& text);
// The UTF-8 text of cp1252 bytes. A byte without a character keeps its C1 code point, so nothing
// read is lost.
CString Utf8OfCp1252(const std::string& bytes);

// The bytes a file gets for a text. Texts the user enters were checked on entry; a character that
// still has no byte (one the system or the sensor supplied) is written as '?'.
std::string FileBytesOf(std::string_view text);
// Puts U+FFFD in the place of every byte of text that is no part of a UTF-8 character; true when
// there was one.
bool MendUtf8(std::string& text);
// The text of a file's bytes. Earlier builds wrote UTF-8: a file that starts with a UTF-8
// byte-order mark (dropped) or is valid UTF-8 with a multi-byte character is read as UTF-8;
// anything else is cp1252.
std::string TextOfFileBytes(std::string_view bytes);
