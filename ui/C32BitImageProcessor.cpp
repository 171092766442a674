#include "C32BitImageProcessor.h"

#include <algorithm>

bool C32BitImageProcessor::ProcessPixels(const RGBX* src, CSize srcSize, RGBX* dest, CSize destSize)
{
    // Row by row, so a destination wider or taller than the source never reads past it.
    const int w = std::min(srcSize.cx, destSize.cx);
    const int h = std::min(srcSize.cy, destSize.cy);
    for (int y = 0; y < h; ++y)
        std::copy(src + static_cast<size_t>(y) * srcSize.cx, src + static_cast<size_t>(y) * srcSize.cx + w,
                  dest + static_cast<size_t>(y) * destSize.cx);
    return true;
}
