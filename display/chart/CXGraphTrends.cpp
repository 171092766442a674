// Trend lines and moving averages of a curve. Each returns a new array of the curve's points
// (plus any extra points the trend runs on for).
#include "CXGraphDataSerie.h"

#include <cmath>

// Fits y = b * k + a over positions, not x values, so uneven x spacing does not affect the slope.
// For y = 3, 5, 7 the sums are sk = 6, sy = 15, sky = 34 and skk = 14, giving b = (102 - 90) / 6 =
// 2 and a = (15 - 12) / 3 = 1; a fourth point would get 9.
std::vector<TDataPoint> CXGraphDataSerie::LinearTrend(int extra) const
{
    if (!m_pData || m_nCount <= 0)
        return {};
    // Least squares over (k, y) with k the point's position from 1.
    const double n = m_nCount;
    double sk = 0, sy = 0, sky = 0, skk = 0;
    for (int i = 0; i < m_nCount; ++i)
    {
        const double k = i + 1;
        sk += k;
        sy += m_pData[i].fYVal;
        sky += k * m_pData[i].fYVal;
        skk += k * k;
    }
    // Zero for a curve of one point (1 * 1 - 1 * 1); the slope then becomes 0 and the trend is
    // that point's own y.
    const double denominator = n * skk - sk * sk;
    const double b = denominator != 0.0 ? (n * sky - sk * sy) / denominator : 0.0;
    const double a = (sy - b * sk) / n;
    // Extra points continue at the spacing of the first two, so a curve needs two for them.
    const int total = m_nCount + ExtraPoints(extra);
    std::vector<TDataPoint> out(total);
    for (int i = 0; i < total; ++i)
    {
        out[i].fXVal =
            i < m_nCount ? m_pData[i].fXVal : out[i - 1].fXVal + (m_pData[1].fXVal - m_pData[0].fXVal);
        out[i].fYVal = b * (i + 1) + a;
    }
    return out;
}

// Least squares for y = c * k^3 with no constant term, so c is the sum of k^3 * y over the sum of
// k^6. For y = 2, 16 that is 130 / 65 = 2. The divisor is at least 1, since k starts at 1, and
// needs no guard.
std::vector<TDataPoint> CXGraphDataSerie::CubicTrend(int extra) const
{
    if (!m_pData || m_nCount <= 0)
        return {};
    double sk3y = 0, sk6 = 0;
    for (int i = 0; i < m_nCount; ++i)
    {
        const double k3 = std::pow(i + 1.0, 3);
        sk3y += k3 * m_pData[i].fYVal;
        sk6 += k3 * k3;
    }
    const double c = sk3y / sk6;
    const int total = m_nCount + ExtraPoints(extra);
    std::vector<TDataPoint> out(total);
    for (int i = 0; i < total; ++i)
    {
        out[i].fXVal =
            i < m_nCount ? m_pData[i].fXVal : out[i - 1].fXVal + (m_pData[1].fXVal - m_pData[0].fXVal);
        out[i].fYVal = c * std::pow(i + 1.0, 3);
    }
    return out;
}

// Not const, because the fit is kept in m_PS and Evaluate reads it back. Unlike the other two
// trends it works on the real x values, and a failed fit gives an empty array.
std::vector<TDataPoint> CXGraphDataSerie::PolynomialTrend(int terms, int extra)
{
    if (!m_pData || m_nCount <= 0 || !m_PS.Fit(m_nCount, terms, m_pData))
        return {};
    const int total = m_nCount + ExtraPoints(extra);
    std::vector<TDataPoint> out(total);
    for (int i = 0; i < total; ++i)
    {
        // Extra points repeat the last spacing: after x = 4, 6 comes 2 * 6 - 4 = 8. This reads two
        // points back, so extra points need a curve of at least two.
        out[i].fXVal = i < m_nCount ? m_pData[i].fXVal : 2 * out[i - 1].fXVal - out[i - 2].fXVal;
        out[i].fYVal = m_PS.Evaluate(out[i].fXVal);
    }
    return out;
}

namespace
{
// Point 0 as it is; point i from the k = min(i, window) points ending at i, weighted.
template <typename Weight>
std::vector<TDataPoint> Averaged(const TDataPoint* pts, int count, int window, Weight weight)
{
    if (!pts || count <= 0)
        return {};
    std::vector<TDataPoint> out(pts, pts + count);
    for (int i = 1; i < count; ++i)
    {
        // With window 3, point 1 averages itself alone, point 2 averages points 2 and 1, and point
        // 3 averages 3, 2 and 1. As k never exceeds i, the index i - j stays at 1 or above, so
        // point 0 enters no average. A window of zero or less acts as 1.
        const int k = std::max(1, std::min(i, window));
        double sum = 0;
        double weights = 0;
        for (int j = 0; j < k; ++j)
        {
            const double wj = weight(j, k);
            sum += wj * pts[i - j].fYVal;
            weights += wj;
        }
        // Dividing by the weights' sum means that callers need not normalise their weights; only
        // their ratios count.
        out[i].fYVal = weights != 0.0 ? sum / weights : pts[i].fYVal;
    }
    return out;
}
} // namespace

std::vector<TDataPoint> CXGraphDataSerie::SimpleMovingAverage(int window) const
{
    return Averaged(m_pData, m_nCount, window, [](int, int) { return 1.0; });
}

// Each result builds on the one before it, so the loop must run forwards and point 0 seeds it with
// its own y. Window 9 gives alpha 0.2: a previous average of 10 and a new y of 20 make 12.
std::vector<TDataPoint> CXGraphDataSerie::ExponentialMovingAverage(int window) const
{
    if (!m_pData || m_nCount <= 0)
        return {};
    const double alpha = 2.0 / (window + 1);
    std::vector<TDataPoint> out(m_pData, m_pData + m_nCount);
    for (int i = 1; i < m_nCount; ++i)
        out[i].fYVal = alpha * m_pData[i].fYVal + (1 - alpha) * out[i - 1].fYVal;
    return out;
}

// The newest point weighs most: for k = 3 the weights are 3, 2, 1, so the values 6, 3, 0 (newest
// first) average to 24 / 6 = 4.
std::vector<TDataPoint> CXGraphDataSerie::WeightedMovingAverage(int window) const
{
    return Averaged(m_pData, m_nCount, window, [](int j, int k) { return static_cast<double>(k - j); });
}

double CXGraphDataSerie::TriangularWeight(int N, int n, int k)
{
    if (N == 0)
        return 0.0;
    const double half = N / 2.0;
    // Peaks at n = N / 2 and falls to 0 at n = 0 and n = N. For N = 4, k = 3 the terms 1 to 3
    // weigh 1.5, 3, 1.5.
    return k * (1.0 - std::fabs((n - half) / half));
}

std::vector<TDataPoint> CXGraphDataSerie::TriangularMovingAverage(int window) const
{
    // Term n (from 1) weighs point i - n + 1, so j = n - 1.
    return Averaged(m_pData, m_nCount, window,
                    [](int j, int k) { return TriangularWeight(k + 1, j + 1, k); });
}

std::vector<TDataPoint> CXGraphDataSerie::SineMovingAverage(int window) const
{
    constexpr double pi = 3.14159265358979;
    // The divisor uses the full window even where k is still smaller. A full window of 3 weighs
    // about 0.71, 1, 0.71; point 2, with k = 2, weighs 1 and 0.71, the newer one more.
    return Averaged(m_pData, m_nCount, window,
                    [window](int j, int k) { return std::sin((k - j) * pi / (window + 1)); });
}
