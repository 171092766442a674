#pragma once
// Writes a file whole before it takes the old one's place: the bytes go to a temporary file beside
// the target, are flushed to the disk, and only then renamed over it. A full disk, a size limit or
// any other failure leaves the old file as it was and the temporary removed, and errno says why.

#include "CString.h"

#include <cstddef>

bool WriteFileReplacing(const CString& path, const void* data, size_t size);

// Writes a text whole to an open file descriptor in code page 1252, the files' character set,
// looped over short writes and interrupts; false when a write fails.
bool WriteFileText(int fd, const CString& text);
