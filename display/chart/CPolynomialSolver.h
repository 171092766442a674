#pragma once
// Least-squares fit of a polynomial of up to degree 20 through points.

#include "TDataPoint.h"

class CPolynomialSolver
{
public:
    static constexpr int kMaxCoefficients = 21;

    CPolynomialSolver() = default;
    virtual ~CPolynomialSolver() = default;
    CPolynomialSolver(const CPolynomialSolver&) = default;
    CPolynomialSolver& operator=(const CPolynomialSolver&) = default;

    // Fits m coefficients to n points by the normal equations; false for a singular system,
    // for no points, and for m outside 1 .. 21.
    bool Fit(int n, int m, const TDataPoint* points);
    // The fitted polynomial at x.
    double Evaluate(double x) const;
    int GetCoefficientCount() const { return m_nCoefficients; }
    double GetCoefficient(int j) const { return (j >= 0 && j < m_nCoefficients) ? m_dCoefficients[j] : 0.0; }

private:
    int m_nCoefficients = 0;
    double m_dCoefficients[kMaxCoefficients] = {};
};
