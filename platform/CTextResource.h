#pragma once
// Longer texts that translators keep as whole files in res/texts (the licence conditions, say),
// compiled into the binary and found by file name.

#include "CString.h"

// The file's text, UTF-8 as it stands; false (and text empty) when there is no such file.
bool LoadTextResource(const char* name, CString& text);
