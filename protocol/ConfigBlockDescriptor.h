#pragma once
// The last read and written frame of each configuration block with its check result, for the
// sensor log. Eight entries in block order; the fourth block is never read by the program and
// keeps its initial values.

#include "CString.h"

#include <array>

constexpr int CONFIG_BLOCK_COUNT = 8;
constexpr int CONFIG_BLOCK_READ_NONE = -2;
constexpr int CONFIG_BLOCK_WRITE_NONE = -3;

struct ConfigBlockDescriptor
{
    CString strReadFrame = "leer READ";
    int iReadCheck = CONFIG_BLOCK_READ_NONE;
    CString strWriteFrame = "leer WRITE";
    int iWriteCheck = CONFIG_BLOCK_WRITE_NONE;
    CString strName;
};

using ConfigBlockTable = std::array<ConfigBlockDescriptor, CONFIG_BLOCK_COUNT>;

// The entry of a block number (0x00, 0x01, 0x02, 0x03, 0x80 ... 0x83); -1 for any other.
int ConfigBlockIndexOf(unsigned char blockNr);
// The table with its names and initial values.
ConfigBlockTable MakeConfigBlockTable();
