/*
 * Accepts a prefix only when each of its characters is in the fixed list; an empty prefix passes.
 */
#include "FileNamePrefix.h"

#include <cstring>

bool IsFileNamePrefixCharacter(char32_t c)
{
    // strchr would also find the terminating zero, hence the test for 0.
    return c != 0 && c < 0x80 && std::strchr(kFileNamePrefixCharacters, static_cast<int>(c)) != nullptr;
}

bool IsFileNamePrefix(const CString& prefix)
{
    for (int i = 0; i < prefix.GetLength(); ++i)
        if (!IsFileNamePrefixCharacter(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}
