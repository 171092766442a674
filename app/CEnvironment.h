#pragma once
// Facts about the machine, the user and the program's settings that the frame and the pages share.

#include "platform/WinTypes.h"

#include <cstddef>

class CEnvironment
{
public:
    virtual ~CEnvironment() = default;

    enum
    {
        CHECKSUM_VERIFY = 0,
        CHECKSUM_STORE = 1
    };

    // The check words of a record stored whole: its size, the sum of all other bytes and the sum
    // of the running sums (unsigned 32-bit, little-endian, wrapping). The three words are found
    // by address and may sit anywhere inside the record; their own bytes are not summed.
    // CHECKSUM_STORE writes the words and returns false; CHECKSUM_VERIFY returns true only when all
    // three stored words match; any other mode does nothing and returns false.
    static bool CheckSumOfStruct(void* pRecord, size_t size, void* pSizeWord, void* pSum1Word,
                                 void* pSum2Word, int mode);
};
