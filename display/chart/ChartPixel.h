#pragma once
// Turning the chart's computed doubles into pixels. A NaN or an infinity never reaches an int
// conversion: pixels are clamped to a band far wider than any device, so that a printer's
// scaling of them still fits an int.

#include <cmath>

constexpr double kChartPixelLimit = 1 << 24;

// Truncates toward zero; NaN gives fallback, anything beyond the band its edge.
inline int ChartPixel(double v, int fallback = 0)
{
    if (std::isnan(v))
        return fallback;
    if (v > kChartPixelLimit)
        return static_cast<int>(kChartPixelLimit);
    if (v < -kChartPixelLimit)
        return -static_cast<int>(kChartPixelLimit);
    return static_cast<int>(v);
}

inline bool IsPositiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}
