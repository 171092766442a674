/*
 * Rotates by walking the target and looking up the source point for each pixel, so the turned
 * picture has no holes. The constructor brings the angle into 0 to 359 degrees, CalcDestSize gives
 * the target size, and ProcessPixels works on a buffer of that size. The buffer must be filled
 * beforehand, because pixels that fall outside the source are skipped.
 */
#include "CImageRotator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kPi = 3.141592653589793;
}

CImageRotator::CImageRotator(int degrees, bool enableWeighting) : C32BitImageProcessor(enableWeighting)
{
    // -90 becomes 270 and 720 becomes 0. A full turn thus gives an angle of exactly 0.0, which
    // both methods compare against to take the unrotated path.
    while (degrees >= 360)
        degrees -= 360;
    while (degrees < 0)
        degrees += 360;
    m_dAngle = degrees * kPi / 180.0;
}

CSize CImageRotator::CalcDestSize(CSize src)
{
    if (m_dAngle == 0.0 || src.cx <= 0 || src.cy <= 0)
        return src;
    const double c = std::cos(m_dAngle);
    const double s = std::sin(m_dAngle);
    const double hx = src.cx / 2.0;
    const double hy = src.cy / 2.0;
    const double corners[4][2] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
    int maxX = 0;
    int maxY = 0;
    for (const auto& p : corners)
    {
        const int x = static_cast<int>(p[0] * c - p[1] * s);
        const int y = static_cast<int>(p[0] * s + p[1] * c);
        maxX = std::max(maxX, std::abs(x));
        maxY = std::max(maxY, std::abs(y));
    }
    // The casts drop the fraction on each side, and the extra 2 makes up for it. A 100 x 50
    // picture turned by 90 degrees reaches 25 and 50 from the centre and gets 52 x 102.
    return CSize(2 * maxX + 2, 2 * maxY + 2);
}

bool CImageRotator::ProcessPixels(const RGBX* src, CSize srcSize, RGBX* dest, CSize destSize)
{
    if (m_dAngle == 0.0)
        return C32BitImageProcessor::ProcessPixels(src, srcSize, dest, destSize);
    const int w = srcSize.cx;
    const int h = srcSize.cy;
    const int dcx = destSize.cx / 2 + destSize.cx % 2;
    const int dcy = destSize.cy / 2 + destSize.cy % 2;
    const int scx = w / 2 + w % 2;
    const int scy = h / 2 + h % 2;
    const double c = std::cos(m_dAngle);
    const double s = std::sin(m_dAngle);
    auto at = [&](int x, int y) -> const RGBX&
    { return src[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    for (int y = 0; y < destSize.cy; ++y)
    {
        RGBX* row = dest + static_cast<size_t>(y) * destSize.cx;
        // The column term runs one step ahead; the coordinates advance by cos and sin per column.
        double sx = (1 - dcx) * c + (y - dcy) * s;
        double sy = (y - dcy) * c - (1 - dcx) * s;
        for (int x = 0; x < destSize.cx; ++x, sx += c, sy -= s)
        {
            const int ix = static_cast<int>(sx);
            const int iy = static_cast<int>(sy);
            // Inside the source taken about its centre, its right column and bottom row excluded.
            if (ix < -scx || ix >= w - scx - 1 || iy < -scy || iy >= h - scy - 1)
                continue;
            // With w = 100, scx is 50 and ix runs from -50 to 48, so px is 0 to 98 and the blend's
            // px + 1 still lies in the picture.
            const int px = ix + scx;
            const int py = iy + scy;
            // Left of or above the centre the truncation leaves a negative fraction, and a blend
            // with it would reach beyond the neighbours' colours: the pixel is taken as it is.
            if (!m_bWeightingEnabled || sx < 0.0 || sy < 0.0)
            {
                row[x] = at(px, py);
                continue;
            }
            const double fx = sx - ix;
            const double fy = sy - iy;
            const RGBX& p00 = at(px, py);
            const RGBX& p10 = at(px + 1, py);
            const RGBX& p01 = at(px, py + 1);
            const RGBX& p11 = at(px + 1, py + 1);
            // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and
            // 0.125.
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            auto blend = [&](uint8_t RGBX::*ch)
            {
                const double v = p00.*ch * w00 + p10.*ch * w10 + p01.*ch * w01 + p11.*ch * w11;
                return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            };
            row[x] = RGBX{blend(&RGBX::btBlue), blend(&RGBX::btGreen), blend(&RGBX::btRed), 0};
        }
    }
    return true;
}
