/*
 * Passes blocks between two threads under one mutex, charging each entry on Push and refunding the
 * same cost on Pop. The reader must pop until it gets false, since only that lets a later Push ask
 * for another wake-up.
 */
#include "CPortDataQueue.h"

bool CPortDataQueue::Push(const unsigned char* bytes, unsigned count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nHeldBytes + EntryCost(count) > m_nBudgetBytes)
    {
        // Losses in a row are one gap. Its mark is counted too, though it may pass the budget:
        // there is one a gap.
        if (!m_entries.empty() && m_entries.back().nLost != 0)
            m_entries.back().nLost += count;
        else
        {
            m_entries.push_back(CEntry{{}, count});
            m_nHeldBytes += EntryCost(0);
        }
    }
    else
    {
        m_entries.push_back(CEntry{std::vector<unsigned char>(bytes, bytes + count), 0});
        // With an 8-byte size_t, 100 bytes cost their slot plus 112: 123 / 16 gives 7 steps of 16.
        m_nHeldBytes += EntryCost(count);
    }
    const bool wake = !m_bWakePending;
    m_bWakePending = true;
    return wake;
}

bool CPortDataQueue::Pop(CEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty())
    {
        m_bWakePending = false;
        return false;
    }
    entry = std::move(m_entries.front());
    m_entries.pop_front();
    // A mark holds no bytes, so this refunds just its slot.
    m_nHeldBytes -= EntryCost(entry.bytes.size());
    return true;
}

size_t CPortDataQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

size_t CPortDataQueue::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nHeldBytes;
}
