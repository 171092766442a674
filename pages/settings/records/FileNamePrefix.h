#pragma once
// The characters a file-name prefix may have: portable ones, none that leads out of the folder.

#include "platform/CString.h"

inline constexpr char kFileNamePrefixCharacters[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_ ";

bool IsFileNamePrefixCharacter(char32_t c);
// True when every character of prefix is one of them.
bool IsFileNamePrefix(const CString& prefix);
