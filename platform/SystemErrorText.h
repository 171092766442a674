#pragma once
// Why the system refused a file or folder, in the program's language: the reasons a user can act
// on have texts of their own (the system's text would follow the desktop's language, not the
// program's); any other reason is the system's text.

#include "CString.h"

CString SystemErrorText(int error, int languageOffset);
