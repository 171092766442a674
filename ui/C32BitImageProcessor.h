#pragma once
// A step of a bitmap processing chain over 32-bit pixels (blue, green, red, 0; rows top-down).

#include "platform/CRect.h"

#include <cstdint>

struct RGBX
{
    uint8_t btBlue = 0;
    uint8_t btGreen = 0;
    uint8_t btRed = 0;
    uint8_t btUnused = 0;
};
static_assert(sizeof(RGBX) == 4);

class C32BitImageProcessor
{
public:
    explicit C32BitImageProcessor(bool enableWeighting = false) : m_bWeightingEnabled(enableWeighting) {}
    virtual ~C32BitImageProcessor() = default;

    // The size the step makes of a source of size src.
    virtual CSize CalcDestSize(CSize src) { return src; }
    // Default: copies the destination's width x height pixels.
    virtual bool ProcessPixels(const RGBX* src, CSize srcSize, RGBX* dest, CSize destSize);

protected:
    bool m_bWeightingEnabled;
};
