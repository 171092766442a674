#include "CEnvironment.h"

#include <cstdint>
#include <cstring>

namespace
{
void StoreLe32(void* p, uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    std::memcpy(p, b, 4);
}

uint32_t LoadLe32(const void* p)
{
    uint8_t b[4];
    std::memcpy(b, p, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

bool Within(const uint8_t* byte, const void* word)
{
    const uint8_t* w = static_cast<const uint8_t*>(word);
    return byte >= w && byte < w + 4;
}
} // namespace

bool CEnvironment::CheckSumOfStruct(void* pRecord, size_t size, void* pSizeWord, void* pSum1Word,
                                    void* pSum2Word, int mode)
{
    if (mode != CHECKSUM_VERIFY && mode != CHECKSUM_STORE)
        return false;
    uint32_t sum1 = 0, sum2 = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(pRecord);
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t* b = bytes + i;
        if (Within(b, pSizeWord) || Within(b, pSum1Word) || Within(b, pSum2Word))
            continue;
        sum1 += *b;
        sum2 += sum1;
    }
    if (mode == CHECKSUM_STORE)
    {
        StoreLe32(pSizeWord, static_cast<uint32_t>(size));
        StoreLe32(pSum1Word, sum1);
        StoreLe32(pSum2Word, sum2);
        return false;
    }
    return LoadLe32(pSizeWord) == size && LoadLe32(pSum1Word) == sum1 && LoadLe32(pSum2Word) == sum2;
}
