#pragma once
// Opens a file as the desktop would: an executable regular file is started as a program of its
// own (no shell, the path its only argument, detached and reaped in the background); any other
// file opens in the application the desktop assigns to it. Returns whether the start was handed
// on; callers may ignore it.

#include "CString.h"

bool ShellOpen(const CString& path);
