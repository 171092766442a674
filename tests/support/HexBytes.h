#pragma once
// Byte strings written as hexadecimal pairs ("02 42 01 FF"), as the frames appear in a trace.

#include "CString.h"

#include <string>

CString HexBytes(const std::string& hex);
std::string ToHex(const CString& bytes);
