#pragma once
// Why the system refused a file or folder, in the program's language: the system's own text
// would follow the desktop's language, not the program's. A reason without a text of its own is
// told as a system error with its number.

#include "CString.h"

CString SystemErrorText(int error, int languageOffset);
