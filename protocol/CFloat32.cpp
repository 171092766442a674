/*
 * Turns 32-bit patterns into doubles by bit arithmetic, with the field widths fixed at
 * construction. The constructor derives widths and bias, then decodes four limit patterns through
 * the same path as later values. Each decode leaves the word's parts in the members, so it changes
 * the object.
 */
#include "CFloat32.h"

#include <cmath>

CFloat32::CFloat32(int exponentBits, int mantissaBits)
{
    // A split outside 1..30 would shift by the word's width or more; such a request falls back.
    if (exponentBits >= 1 && exponentBits <= 30)
    {
        m_iExpBits = exponentBits;
        m_iMantBits = 31 - exponentBits;
    }
    else if (mantissaBits >= 1 && mantissaBits <= 30)
    {
        m_iMantBits = mantissaBits;
        m_iExpBits = 31 - mantissaBits;
    }
    m_iExpBiasPlusOne = 1 << (m_iExpBits - 1);

    static const BYTE patterns[4][4] = {{0x7F, 0xFF, 0xFF, 0x00},
                                        {0xFF, 0xFF, 0xFF, 0x00},
                                        {0x00, 0x00, 0x00, 0x01},
                                        {0x80, 0x00, 0x00, 0x01}};
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < 4; ++k)
            m_sLimit[i].aucPattern[k] = patterns[i][k];
        const BYTE* p = patterns[i];
        m_sLimit[i].dValue = Decode(&p[0], &p[1], &p[2], &p[3], true);
    }
}

void CFloat32::SetPattern(BYTE b1, BYTE b2, BYTE b3, BYTE b4)
{
    m_aucPattern[0] = b1;
    m_aucPattern[1] = b2;
    m_aucPattern[2] = b3;
    m_aucPattern[3] = b4;
}

double CFloat32::Decode(const BYTE* b1, const BYTE* b2, const BYTE* b3, const BYTE* b4, bool keepSmall)
{
    // One null pointer is enough to select all four stored bytes; given and stored bytes are never
    // mixed.
    const bool given = b1 && b2 && b3 && b4;
    const BYTE v1 = given ? *b1 : m_aucPattern[0];
    const BYTE v2 = given ? *b2 : m_aucPattern[1];
    const BYTE v3 = given ? *b3 : m_aucPattern[2];
    const BYTE v4 = given ? *b4 : m_aucPattern[3];
    const uint32_t word = (uint32_t(v1) << 24) | (uint32_t(v2) << 16) | (uint32_t(v3) << 8) | uint32_t(v4);
    return DecodeWord(word, keepSmall);
}

double CFloat32::DecodeWord(uint32_t word, bool keepSmall)
{
    m_uWord = word;
    m_dSign = (word & 0x80000000u) ? -1.0 : 1.0;
    // With the 8/23 split, 0x3F800000 has exponent field 127, so exponent 0 and mantissa 2^23 give
    // 1.0. A field of all ones is an ordinary exponent, not infinity or NaN.
    const uint32_t expField = (word >> m_iMantBits) & ((1u << m_iExpBits) - 1u);
    m_iExponent = static_cast<int>(expField) - (m_iExpBiasPlusOne - 1);
    m_uMantissa = (word & ((1u << m_iMantBits) - 1u)) | (1u << m_iMantBits);
    double value = m_dSign * std::ldexp(static_cast<double>(m_uMantissa), m_iExponent - m_iMantBits);
    // In the 8/23 split the all-zero word decodes to 2^-127, just below the smallest positive
    // limit, and becomes 0.0 here.
    if (!keepSmall && value >= m_sLimit[3].dValue && value <= m_sLimit[2].dValue)
        value = 0.0;
    m_dValue = value;
    return value;
}
