#pragma once
// The live diagram's point store: ten growable point buffers that the chart draws from
// directly. A buffer starts at 10000 points and doubles when full, in place;
// clearing a curve only resets its count, so the chart may keep drawing the old points until it
// is given new ones.

#include "display/chart/TDataPoint.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The bytes a measurement's points may take: three quarters of the memory available at its start
// (the rest is the program's and the system's), beside what the buffers already hold, lowered to
// the user's limit; SIZE_MAX when neither is known.
std::size_t PointMemoryBudget(std::uint64_t held, std::uint64_t available, std::uint64_t limit);

class CDataManager
{
public:
    static constexpr int kCurves = 10;
    static constexpr int kFirstCapacity = 10000;

    // Told when a curve's buffer was replaced by a larger one, before the new point is stored,
    // so that a chart drawing from the old buffer can be handed the new one at once.
    class IOwner
    {
    public:
        virtual ~IOwner() = default;
        virtual void OnBufferGrown(int curve, TDataPoint* buffer, int count) = 0;
    };

    CDataManager() = default;
    ~CDataManager() { freeAll(); }
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    // The curve's new count; -1 for a curve outside 0 to 9. A growth that cannot be allocated
    // or would pass the point ceiling stores nothing, returns the unchanged count and sets the
    // full state.
    int addPoint(int curve, double x, double y, IOwner* owner);
    bool clearCurve(int curve);
    int getCount(int curve) const;
    int getCapacity(int curve) const;
    TDataPoint* getBuffer(int curve) const;
    // The smallest and largest x and y of the curve's points, kept as they arrive so that fitting
    // a long measurement's curve need not read them all again; NaN takes no part, and a curve
    // without a number keeps its first point's values, as the chart's own fit does. False for a
    // curve without points.
    bool getExtents(int curve, double* minX, double* maxX, double* minY, double* maxY) const;
    // Whether no point's x is below the one before it or NaN, kept as they arrive so that the
    // chart need not read them all at every refresh to know it. True for a curve without points.
    bool XNeverFalls(int curve) const;
    // Smallest first x and largest newest x over the curves holding points; DBL_MAX and
    // -DBL_MAX when none does.
    double getAbsoluteXMin() const;
    double getAbsoluteXMax() const;
    void freeAll();

    bool IsFull() const { return m_bFull; }
    void ResetFull() { m_bFull = false; }
    // The largest number of points one curve may hold; lowered by tests to reach the limit.
    void SetPointCeiling(std::size_t ceiling) { m_nCeiling = ceiling; }
    // The bytes the buffers of the curves fed together may hold: each of them gets an equal
    // share, so that they all stop at one count, and a growth past it is refused as one past the
    // ceiling is. SIZE_MAX for none.
    void SetMemoryBudget(std::size_t bytes, int curves);
    // The points one curve may hold under both the ceiling and the budget.
    std::size_t PointLimit() const { return std::min(m_nCeiling, m_nBudgetPoints); }

private:
    TDataPoint* m_pBuffers[kCurves] = {};
    int m_nCounts[kCurves] = {};
    int m_nCapacities[kCurves] = {};
    struct TExtents
    {
        double minX, maxX, minY, maxY;
    };
    TExtents m_extents[kCurves] = {};
    bool m_bXNeverFalls[kCurves] = {};
    // Points of address space set aside per buffer; 0 for a buffer that moves as it grows.
    std::size_t m_nReserved[kCurves] = {};
    std::size_t m_nCeiling = 2147483647u;
    std::size_t m_nBudgetPoints = SIZE_MAX;
    bool m_bFull = false;
};
