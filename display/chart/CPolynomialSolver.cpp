/*
 * Fits by building the normal equations and solving them with Gauss-Jordan elimination; Evaluate
 * then sums the stored coefficients, lowest power first. The members are written only after a full
 * solution, so a failed Fit leaves the previous polynomial in place.
 */
#include "CPolynomialSolver.h"

#include <cmath>
#include <utility>
#include <vector>

bool CPolynomialSolver::Fit(int n, int m, const TDataPoint* points)
{
    if (m < 1 || m > kMaxCoefficients || n < 1 || !points)
        return false;
    // Normal equations N c = b with N = AᵀA, b = Aᵀy and A[i][j] = x_i^j.
    std::vector<double> N(static_cast<size_t>(m) * m, 0.0);
    // For the points (1, 2) and (2, 3) with m = 2, N becomes {2, 3; 3, 5} and b {5, 8}, which
    // solves to 1 + x.
    std::vector<double> b(m, 0.0);
    std::vector<double> row(m);
    for (int i = 0; i < n; ++i)
    {
        row[0] = 1.0;
        for (int j = 1; j < m; ++j)
            row[j] = points[i].fXVal * row[j - 1];
        for (int r = 0; r < m; ++r)
        {
            for (int c = 0; c < m; ++c)
                N[r * m + c] += row[r] * row[c];
            b[r] += row[r] * points[i].fYVal;
        }
    }
    // Gauss-Jordan with the largest pivot at or below the diagonal.
    for (int col = 0; col < m; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(N[r * m + col]) > std::fabs(N[pivot * m + col]))
                pivot = r;
        const double p = N[pivot * m + col];
        // A NaN or infinity among the points that reaches a pivot also ends the fit here.
        if (p == 0.0 || !std::isfinite(p))
            return false;
        if (pivot != col)
        {
            for (int c = 0; c < m; ++c)
                std::swap(N[pivot * m + c], N[col * m + c]);
            std::swap(b[pivot], b[col]);
        }
        for (int c = 0; c < m; ++c)
            N[col * m + c] /= p;
        b[col] /= p;
        // Rows above the diagonal are cleared as well, so no back substitution is needed.
        for (int r = 0; r < m; ++r)
        {
            if (r == col)
                continue;
            // Kept in a local because the loop below overwrites this element when c reaches col.
            const double f = N[r * m + col];
            if (f == 0.0)
                continue;
            for (int c = 0; c < m; ++c)
                N[r * m + c] -= f * N[col * m + c];
            b[r] -= f * b[col];
        }
    }
    m_nCoefficients = m;
    for (int j = 0; j < kMaxCoefficients; ++j)
        m_dCoefficients[j] = j < m ? b[j] : 0.0;
    return true;
}

double CPolynomialSolver::Evaluate(double x) const
{
    double sum = 0.0;
    double power = 1.0;
    for (int j = 0; j < m_nCoefficients; ++j)
    {
        sum += m_dCoefficients[j] * power;
        power *= x;
    }
    return sum;
}
