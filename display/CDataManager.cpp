#include "display/CDataManager.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

namespace
{
bool ValidCurve(int curve)
{
    return curve >= 0 && curve < CDataManager::kCurves;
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
        const std::size_t newCapacity = std::min(wanted, m_nCeiling);
        if (newCapacity <= std::size_t(count))
        {
            m_bFull = true;
            return count;
        }
        TDataPoint* grown = new (std::nothrow) TDataPoint[newCapacity];
        if (!grown)
        {
            m_bFull = true;
            return count;
        }
        if (buffer)
        {
            std::memcpy(grown, buffer, std::size_t(count) * sizeof(TDataPoint));
            delete[] buffer;
        }
        buffer = grown;
        capacity = static_cast<int>(newCapacity);
        if (owner && count > 0)
            owner->OnBufferGrown(curve, buffer, count);
    }
    buffer[count].fXVal = x;
    buffer[count].fYVal = y;
    return ++count;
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
        delete[] m_pBuffers[c];
        m_pBuffers[c] = nullptr;
        m_nCounts[c] = 0;
        m_nCapacities[c] = 0;
    }
}
