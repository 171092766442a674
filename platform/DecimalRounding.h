#pragma once
// The one rounding of a measured value to its decimals: floor(value x 10^n + 0.5) / 10^n, halves
// up, for n from 0 to 15; any other n leaves the value as it is. The diagram's points, and so the
// rows of the measured-value file, are rounded so, and a display shows a value rounded the same
// way, so that both show the same digits for a value on a half.
#include <cmath>

inline double RoundToDecimalsHalfUp(double value, int decimals)
{
    // Exact double constants: a power computed at run time may be off in its last bit.
    static constexpr double kPowers[16] = {1.0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals < 0 || decimals > 15)
        return value;
    const double scaled = value * kPowers[decimals];
    // A value too large for its decimals (a range's reset mark) has no digits to round.
    if (!std::isfinite(scaled))
        return value;
    return std::floor(scaled + 0.5) / kPowers[decimals];
}
