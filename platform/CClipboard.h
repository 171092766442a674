#pragma once
// The system clipboard as UTF-8 text.

#include "CString.h"

// Puts text on the clipboard in place of what was there; an empty text leaves it as it is and
// gives false.
bool SetClipboardText(const CString& text);
CString GetClipboardText();
