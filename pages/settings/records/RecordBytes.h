#pragma once
// Little-endian field access for the records that are stored whole. The stored bytes follow the
// records' tables on every machine: each field is written at its offset, whatever the host's
// byte order or struct layout.

#include <cstdint>
#include <cstring>

namespace RecordBytes
{
inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void PutU64(uint8_t* p, uint64_t v)
{
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline uint64_t GetU64(const uint8_t* p)
{
    return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

inline void PutI64(uint8_t* p, int64_t v)
{
    PutU64(p, static_cast<uint64_t>(v));
}
inline int64_t GetI64(const uint8_t* p)
{
    return static_cast<int64_t>(GetU64(p));
}

// IEEE-754 binary64, stored as its bit pattern.
inline void PutF64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU64(p, bits);
}

inline double GetF64(const uint8_t* p)
{
    const uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void PutBytes(uint8_t* p, const uint8_t* from, size_t n)
{
    std::memcpy(p, from, n);
}
inline void GetBytes(const uint8_t* p, uint8_t* to, size_t n)
{
    std::memcpy(to, p, n);
}
} // namespace RecordBytes
