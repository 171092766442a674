#pragma once
// Received blocks on their way from a port's I/O thread to the GUI thread. The queue is bounded:
// when it is full the I/O thread waits (and so stops reading; the bytes wait in the driver)
// until the GUI thread has taken blocks, or until a stop lets it through. Nothing is dropped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

class CPortDataQueue
{
public:
    explicit CPortDataQueue(size_t maxBlocks = 64) : m_nMaxBlocks(maxBlocks) {}

    // I/O thread. True when the GUI thread must be woken (no wake-up is pending yet).
    bool Push(const unsigned char* bytes, unsigned count);
    // GUI thread. False when the queue is empty; the next Push then asks for a wake-up.
    bool Pop(std::vector<unsigned char>& block);
    // While aborted, Push never waits (a stop is under way).
    void SetAborted(bool aborted);
    size_t Size() const;

private:
    const size_t m_nMaxBlocks;
    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    std::deque<std::vector<unsigned char>> m_blocks;
    bool m_bAborted = false;
    bool m_bWakePending = false;
};
