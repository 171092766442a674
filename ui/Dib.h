#pragma once
// The page's bitmap files: read whole through the one BMP reader, then stretched onto the
// page with the device context's StretchDIBits.

#include "platform/CBmpFile.h"

#include <vector>

struct CPageState;

struct CDib
{
    CBmpInfo info;
    CBmpImage image;
};

// The headers of a bitmap in memory, with or without the file header; false when the reader
// refuses them.
bool ReadDibHeader(const std::vector<uint8_t>& file, CBmpInfo& info);
// The whole bitmap of a file; false when it cannot be read or is refused.
bool LoadDib(const CString& fileName, CDib& dib);
// The bitmap file named by the state's text, stretched into the state's rectangle (page units,
// without the horizontal offset). A file that cannot be read prints nothing.
void PrintDib(CPageState* ps);
