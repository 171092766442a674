#include "display/CDataManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
bool ValidCurve(int curve)
{
    return curve >= 0 && curve < CDataManager::kCurves;
}

// A curve's buffer is address space for as many points as the budget allows, set aside without
// memory behind it; a growth only opens more of it, so the points never move. A moved buffer (mremap)
// copied nothing, but its pages were faulted in again at the next paint, which held the GUI
// thread 30 ms at a million points and a quarter of a second at ten million. Pages take memory
// only as points arrive.
TDataPoint* ReservePoints(std::size_t count)
{
    void* p = mmap(nullptr, count * sizeof(TDataPoint), PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<TDataPoint*>(p);
}

bool OpenPoints(TDataPoint* points, std::size_t count)
{
    return mprotect(points, count * sizeof(TDataPoint), PROT_READ | PROT_WRITE) == 0;
}

// Where the address space cannot be set aside (a limit on it), a buffer is a mapping of its own
// that a doubling moves rather than copies.
TDataPoint* MapPoints(std::size_t count)
{
    void* p =
        mmap(nullptr, count * sizeof(TDataPoint), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<TDataPoint*>(p);
}

TDataPoint* GrowPoints(TDataPoint* points, std::size_t count, std::size_t newCount)
{
    void* p = mremap(points, count * sizeof(TDataPoint), newCount * sizeof(TDataPoint), MREMAP_MAYMOVE);
    return p == MAP_FAILED ? nullptr : static_cast<TDataPoint*>(p);
}

void UnmapPoints(TDataPoint* points, std::size_t count)
{
    if (points)
        munmap(points, count * sizeof(TDataPoint));
}
} // namespace

int CDataManager::addPoint(int curve, double x, double y, IOwner* owner)
{
    if (!ValidCurve(curve))
        return -1;
    int& count = m_nCounts[curve];
    int& capacity = m_nCapacities[curve];
    TDataPoint*& buffer = m_pBuffers[curve];
    if (!buffer || count >= capacity)
    {
        // Sizes in size_t: the byte size of a doubled buffer passes int long before the count.
        const std::size_t wanted = buffer ? std::size_t(capacity) * 2 : std::size_t(kFirstCapacity);
        const std::size_t newCapacity = std::min(wanted, PointLimit());
        if (newCapacity <= std::size_t(count))
        {
            m_bFull = true;
            return count;
        }
        // A failed growth leaves the old buffer as it was.
        std::size_t& reserved = m_nReserved[curve];
        TDataPoint* grown = nullptr;
        if (!buffer)
        {
            reserved = std::max(PointLimit(), newCapacity);
            grown = ReservePoints(reserved);
            if (grown && !OpenPoints(grown, newCapacity))
            {
                UnmapPoints(grown, reserved);
                grown = nullptr;
            }
            if (!grown)
            {
                reserved = 0;
                grown = MapPoints(newCapacity);
            }
        }
        else if (newCapacity <= reserved)
            grown = OpenPoints(buffer, newCapacity) ? buffer : nullptr;
        else
        {
            // Past the space set aside (a later measurement's larger budget): the rest of it goes
            // and the buffer moves as it grows from now on.
            if (reserved > 0)
            {
                const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
                const std::size_t open =
                    (std::size_t(capacity) * sizeof(TDataPoint) + page - 1) / page * page;
                const std::size_t all = reserved * sizeof(TDataPoint);
                if (all > open)
                    munmap(reinterpret_cast<char*>(buffer) + open, all - open);
                reserved = 0;
            }
            grown = GrowPoints(buffer, std::size_t(capacity), newCapacity);
        }
        if (!grown)
        {
            m_bFull = true;
            return count;
        }
        buffer = grown;
        capacity = static_cast<int>(newCapacity);
        if (owner && count > 0)
            owner->OnBufferGrown(curve, buffer, count);
    }
    buffer[count].fXVal = x;
    buffer[count].fYVal = y;
    TExtents& e = m_extents[curve];
    if (count == 0)
        e = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    // As the chart tests it: NaN counts as falling.
    m_bXNeverFalls[curve] = count == 0 || (m_bXNeverFalls[curve] && x >= buffer[count - 1].fXVal);
    // A comparison with NaN is false: it never replaces a value.
    e.minX = x < e.minX ? x : e.minX;
    e.maxX = x > e.maxX ? x : e.maxX;
    e.minY = y < e.minY ? y : e.minY;
    e.maxY = y > e.maxY ? y : e.maxY;
    return ++count;
}

std::size_t PointMemoryBudget(std::uint64_t held, std::uint64_t available, std::uint64_t limit)
{
    std::uint64_t budget = available > 0 ? held + available / 4 * 3 : UINT64_MAX;
    if (limit > 0)
        budget = std::min(budget, limit);
    return budget >= SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(budget);
}

void CDataManager::SetMemoryBudget(std::size_t bytes, int curves)
{
    m_nBudgetPoints =
        bytes == SIZE_MAX ? SIZE_MAX : bytes / (std::size_t(std::max(curves, 1)) * sizeof(TDataPoint));
}

bool CDataManager::clearCurve(int curve)
{
    if (!ValidCurve(curve))
        return false;
    m_nCounts[curve] = 0;
    return true;
}

int CDataManager::getCount(int curve) const
{
    return ValidCurve(curve) ? m_nCounts[curve] : -1;
}

int CDataManager::getCapacity(int curve) const
{
    return ValidCurve(curve) ? m_nCapacities[curve] : -1;
}

TDataPoint* CDataManager::getBuffer(int curve) const
{
    return ValidCurve(curve) ? m_pBuffers[curve] : nullptr;
}

bool CDataManager::getExtents(int curve, double* minX, double* maxX, double* minY, double* maxY) const
{
    if (!ValidCurve(curve) || m_nCounts[curve] <= 0)
        return false;
    const TExtents& e = m_extents[curve];
    const TDataPoint& first = m_pBuffers[curve][0];
    const bool x = e.minX <= e.maxX;
    const bool y = e.minY <= e.maxY;
    *minX = x ? e.minX : first.fXVal;
    *maxX = x ? e.maxX : first.fXVal;
    *minY = y ? e.minY : first.fYVal;
    *maxY = y ? e.maxY : first.fYVal;
    return true;
}

bool CDataManager::XNeverFalls(int curve) const
{
    return ValidCurve(curve) && (m_nCounts[curve] == 0 || m_bXNeverFalls[curve]);
}

double CDataManager::getAbsoluteXMin() const
{
    double result = DBL_MAX;
    for (int c = 0; c < kCurves; ++c)
        if (m_nCounts[c] > 0)
            result = std::min(result, m_pBuffers[c][0].fXVal);
    return result;
}

double CDataManager::getAbsoluteXMax() const
{
    double result = -DBL_MAX;
    for (int c = 0; c < kCurves; ++c)
        if (m_nCounts[c] > 0)
            result = std::max(result, m_pBuffers[c][m_nCounts[c] - 1].fXVal);
    return result;
}

void CDataManager::freeAll()
{
    for (int c = 0; c < kCurves; ++c)
    {
        UnmapPoints(m_pBuffers[c], m_nReserved[c] > 0 ? m_nReserved[c] : std::size_t(m_nCapacities[c]));
        m_nReserved[c] = 0;
        m_pBuffers[c] = nullptr;
        m_nCounts[c] = 0;
        m_nCapacities[c] = 0;
    }
}
