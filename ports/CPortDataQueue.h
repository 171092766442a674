#pragma once
// Received blocks on their way from a port's I/O thread to the GUI thread. The I/O thread never
// waits here, so it never stops reading for a GUI thread that is busy: the queue is bounded by a
// budget of memory instead, each entry counted with what it really takes (a small block costs
// several times its bytes). What would pass the budget is dropped, and the place of the loss is
// kept in the queue as a mark with the count of bytes lost, so that the GUI thread learns of the
// gap exactly where it lies between the blocks it gets.

#include <algorithm>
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

    // The memory an entry of count bytes takes: its slot in the queue and its block on the heap,
    // which the C library's allocator rounds up to 16-byte steps with a size word ahead, 32
    // bytes at least. A mark takes its slot only.
    static constexpr size_t EntryCost(size_t count)
    {
        return sizeof(CEntry) + (count == 0 ? 0 : std::max<size_t>(32, (count + sizeof(size_t) + 15) / 16 * 16));
    }

    explicit CPortDataQueue(size_t budgetBytes = kDefaultBudgetBytes) : m_nBudgetBytes(budgetBytes) {}

    // I/O thread; never waits. True when the GUI thread must be woken (no wake-up is pending yet).
    bool Push(const unsigned char* bytes, unsigned count);
    // GUI thread. False when the queue is empty; the next Push then asks for a wake-up.
    bool Pop(CEntry& entry);
    // Blocks and marks waiting.
    size_t Size() const;
    // The memory the waiting entries take (EntryCost of each).
    size_t HeldBytes() const;

private:
    const size_t m_nBudgetBytes;
    mutable std::mutex m_mutex;
    std::deque<CEntry> m_entries;
    size_t m_nHeldBytes = 0;
    bool m_bWakePending = false;
};
