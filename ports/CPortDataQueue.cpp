#include "CPortDataQueue.h"

bool CPortDataQueue::Push(const unsigned char* bytes, unsigned count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_space.wait(lock, [this] { return m_bAborted || m_blocks.size() < m_nMaxBlocks; });
    m_blocks.emplace_back(bytes, bytes + count);
    const bool wake = !m_bWakePending;
    m_bWakePending = true;
    return wake;
}

bool CPortDataQueue::Pop(std::vector<unsigned char>& block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_blocks.empty())
    {
        m_bWakePending = false;
        return false;
    }
    block = std::move(m_blocks.front());
    m_blocks.pop_front();
    m_space.notify_all();
    return true;
}

void CPortDataQueue::SetAborted(bool aborted)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAborted = aborted;
    m_space.notify_all();
}

size_t CPortDataQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}
