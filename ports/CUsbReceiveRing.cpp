#include "CUsbReceiveRing.h"

#include <algorithm>
#include <cstring>

CUsbReceiveRing::CUsbReceiveRing(int capacity)
    : m_nCapacity(capacity > 0 ? capacity : 1), m_nFree(m_nCapacity),
      m_data(static_cast<size_t>(m_nCapacity) + 1)
{
    // Until the port is told otherwise a read returns at once with what is stored.
    m_sTimeouts.ReadIntervalTimeout = MAXDWORD;
    m_sTimeouts.ReadTotalTimeoutMultiplier = 0;
    m_sTimeouts.ReadTotalTimeoutConstant = 0;
    m_sTimeouts.WriteTotalTimeoutMultiplier = 0;
    m_sTimeouts.WriteTotalTimeoutConstant = 0;
}

// The copy runs under the lock as well: a purge on the reader's side moves both indices, and the
// blocks are small (one report or one bulk transfer).
int CUsbReceiveRing::Put(const unsigned char* bytes, int n)
{
    if (n <= 0)
        return 0;
    CCritLock lock(m_lock);
    if (n > m_nFree)
    {
        m_bOverflow = 1;
        return 0;
    }
    const int first = std::min(n, m_nCapacity - m_iWrite);
    std::memcpy(m_data.data() + m_iWrite, bytes, static_cast<size_t>(first));
    std::memcpy(m_data.data(), bytes + first, static_cast<size_t>(n - first));
    m_iWrite = (m_iWrite + n) % m_nCapacity;
    m_nFree -= n;
    if (m_nCapacity - m_nFree >= m_nThreshold)
        m_evData.Set();
    return n;
}

int CUsbReceiveRing::GetByte()
{
    CCritLock lock(m_lock);
    if (m_nFree == m_nCapacity)
        return -1;
    const int b = m_data[static_cast<size_t>(m_iRead)];
    m_iRead = (m_iRead + 1) % m_nCapacity;
    ++m_nFree;
    return b;
}

int CUsbReceiveRing::Get(unsigned char* buf, int max)
{
    CCritLock lock(m_lock);
    const int n = std::min(max, m_nCapacity - m_nFree);
    if (n <= 0)
        return 0;
    const int first = std::min(n, m_nCapacity - m_iRead);
    std::memcpy(buf, m_data.data() + m_iRead, static_cast<size_t>(first));
    std::memcpy(buf + first, m_data.data(), static_cast<size_t>(n - first));
    m_iRead = (m_iRead + n) % m_nCapacity;
    m_nFree += n;
    return n;
}

void CUsbReceiveRing::Reset()
{
    CCritLock lock(m_lock);
    m_iWrite = 0;
    m_iRead = 0;
    m_nFree = m_nCapacity;
    m_bOverflow = 0;
    m_nThreshold = kNobodyWaits;
}

bool CUsbReceiveRing::ReturnsAtOnce() const
{
    const COMMTIMEOUTS& t = m_sTimeouts;
    return t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
           t.ReadTotalTimeoutConstant == 0;
}

DWORD CUsbReceiveRing::TotalTimeoutFor(int n) const
{
    const COMMTIMEOUTS& t = m_sTimeouts;
    if (ReturnsAtOnce())
        return 0;
    const uint64_t total = uint64_t(t.ReadTotalTimeoutConstant) +
                           uint64_t(t.ReadTotalTimeoutMultiplier) * static_cast<uint64_t>(n > 0 ? n : 0);
    DWORD limit = total > MAXDWORD - 1 ? MAXDWORD - 1 : static_cast<DWORD>(total);
    if (t.ReadIntervalTimeout != MAXDWORD && limit < t.ReadIntervalTimeout)
        limit = t.ReadIntervalTimeout;
    return limit;
}

void CUsbReceiveRing::WaitFor(int n)
{
    DWORD total;
    {
        CCritLock lock(m_lock);
        if (ReturnsAtOnce())
            return;
        total = TotalTimeoutFor(n);
        m_dwTotalTimeout = total;
        m_dwIntervalBudget =
            m_sTimeouts.ReadIntervalTimeout == MAXDWORD ? 0 : m_sTimeouts.ReadIntervalTimeout;
        m_nThreshold = n;
        // Bytes that came between the caller's look and the threshold would wake nobody.
        if (m_nCapacity - m_nFree >= n)
            m_evData.Set();
    }
    m_evData.Wait(total >= 0x7FFFFFFF ? -1 : static_cast<int>(total));
    CCritLock lock(m_lock);
    m_nThreshold = kNobodyWaits;
}

int CUsbReceiveRing::ReadWait(unsigned char* buf, int len)
{
    m_evData.Reset();
    if (Stored() < len)
        WaitFor(len);
    return Get(buf, len);
}

int CUsbReceiveRing::ReadByteWait()
{
    m_evData.Reset();
    if (Stored() < 1)
        WaitFor(1);
    return GetByte();
}

bool CUsbReceiveRing::IntervalTick(DWORD elapsedMs)
{
    CCritLock lock(m_lock);
    if (m_dwIntervalBudget < elapsedMs)
    {
        m_evData.Set();
        return true;
    }
    m_dwIntervalBudget -= elapsedMs;
    return false;
}

void CUsbReceiveRing::SetTimeouts(const COMMTIMEOUTS& timeouts)
{
    CCritLock lock(m_lock);
    m_sTimeouts = timeouts;
}

void CUsbReceiveRing::Wake()
{
    m_evData.Set();
}

int CUsbReceiveRing::Stored()
{
    CCritLock lock(m_lock);
    return m_nCapacity - m_nFree;
}

bool CUsbReceiveRing::Overflowed()
{
    CCritLock lock(m_lock);
    return m_bOverflow != 0;
}
