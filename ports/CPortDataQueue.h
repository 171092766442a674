#pragma once
// Received blocks on their way from a port's I/O thread to the GUI thread. The I/O thread never
// waits here, so it never stops reading for a GUI thread that is busy: the queue is bounded by a
// budget of bytes instead. What would pass the budget is dropped, and the place of the loss is
// kept in the queue as a mark with the count of bytes lost, so that the GUI thread learns of the
// gap exactly where it lies between the blocks it gets.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class CPortDataQueue
{
public:
    // Minutes of the fastest stream (921600 baud carries at most about 92 KB a second).
    static constexpr size_t kDefaultBudgetBytes = 16u * 1024u * 1024u;

    // A received block, or a mark where nLost bytes were dropped (bytes then empty).
    struct CEntry
    {
        std::vector<unsigned char> bytes;
        uint64_t nLost = 0;
    };

    explicit CPortDataQueue(size_t budgetBytes = kDefaultBudgetBytes) : m_nBudgetBytes(budgetBytes) {}

    // I/O thread; never waits. True when the GUI thread must be woken (no wake-up is pending yet).
    bool Push(const unsigned char* bytes, unsigned count);
    // GUI thread. False when the queue is empty; the next Push then asks for a wake-up.
    bool Pop(CEntry& entry);
    // Blocks and marks waiting.
    size_t Size() const;
    // Bytes of the blocks waiting.
    size_t HeldBytes() const;

private:
    const size_t m_nBudgetBytes;
    mutable std::mutex m_mutex;
    std::deque<CEntry> m_entries;
    size_t m_nHeldBytes = 0;
    bool m_bWakePending = false;
};
