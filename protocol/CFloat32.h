#pragma once
// Decoder of 32-bit floating-point patterns with a configurable split between exponent and
// mantissa bits (the sensor family's firmware used more than one). The leading one of the
// mantissa is always implied, also for an exponent field of zero, so zero has no exact pattern:
// values between the two smallest limits read as 0.0 unless the caller keeps them.

#include "WinTypes.h"

#include <cstdint>

class CFloat32
{
public:
    // Exponent bits win when given (1..30); else mantissa bits (1..30); else 8 and 23.
    explicit CFloat32(int exponentBits = 0, int mantissaBits = 0);
    virtual ~CFloat32() = default;

    // Decodes the four bytes, most significant first; without all four it decodes the stored
    // pattern bytes.
    double Decode(const BYTE* b1 = nullptr, const BYTE* b2 = nullptr, const BYTE* b3 = nullptr,
                  const BYTE* b4 = nullptr, bool keepSmall = false);
    void SetPattern(BYTE b1, BYTE b2, BYTE b3, BYTE b4);

    int ExponentBits() const { return m_iExpBits; }
    int MantissaBits() const { return m_iMantBits; }
    double LargestPositive() const { return m_sLimit[0].dValue; }
    double LargestNegative() const { return m_sLimit[1].dValue; }
    double SmallestPositive() const { return m_sLimit[2].dValue; }
    double SmallestNegative() const { return m_sLimit[3].dValue; }

private:
    struct Limit
    {
        double dValue = 0.0;
        BYTE aucPattern[4] = {};
    };
    double DecodeWord(uint32_t word, bool keepSmall);

    double m_dValue = 0.0;
    uint32_t m_uWord = 0;
    BYTE m_aucPattern[4] = {};
    double m_dSign = 1.0;
    int m_iExponent = 0;
    int m_iExpBits = 8;
    int m_iExpBiasPlusOne = 128;
    uint32_t m_uMantissa = 0;
    int m_iMantBits = 23;
    Limit m_sLimit[4]; // largest positive, largest negative, smallest positive, smallest negative
    BYTE m_ucFlag = 0;
};
