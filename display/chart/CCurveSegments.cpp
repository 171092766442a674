#include "CCurveSegments.h"

#include <algorithm>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace
{
// A list's words: address space set aside for as many as a list can take, opened as it grows,
// so that a growth neither copies the list nor lets its pages go. A list moved to new memory at
// each doubling had every page faulted in again at that painting: 24 ms at a million segments.
// Heap memory where the space cannot be set aside, or for a list past two gigabytes.
struct Words
{
    uint64_t* words = nullptr;
    size_t open = 0;
    size_t reserved = 0; // 0: from the heap
};

constexpr size_t kReservedWords = size_t(1) << 28;

size_t PageBytes(size_t words)
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (words * sizeof(uint64_t) + page - 1) / page * page;
}

bool Open(Words& w, size_t words)
{
    if (w.reserved < words || mprotect(w.words, PageBytes(words), PROT_READ | PROT_WRITE) != 0)
        return false;
    w.open = words;
    return true;
}

Words Allocate(size_t words)
{
    Words w;
    if (words <= kReservedWords)
    {
        void* p = mmap(nullptr, kReservedWords * sizeof(uint64_t), PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED)
        {
            w.words = static_cast<uint64_t*>(p);
            w.reserved = kReservedWords;
            if (Open(w, words))
                return w;
            munmap(p, kReservedWords * sizeof(uint64_t));
        }
    }
    // Left uninitialised, so that only the words written are faulted in.
    return {new uint64_t[words], words, 0};
}

void Release(const Words& w)
{
    if (w.reserved > 0)
        munmap(w.words, w.reserved * sizeof(uint64_t));
    else
        delete[] w.words;
}

// The memory of the largest list let go, kept for the next one: a new chart's first painting
// would otherwise fault in every page of its list afresh, some milliseconds a megabyte. Plain
// data, so that a chart let go at the program's end still finds it.
struct Spare
{
    std::mutex lock;
    Words words;
};
Spare g_spare;
// Larger lists are let go, not kept unused.
constexpr size_t kSpareMost = size_t(1) << 22;
} // namespace

CCurveSegments& CCurveSegments::operator=(const CCurveSegments& other)
{
    if (this == &other)
        return *this;
    Clear();
    if (other.m_nSize > m_nCapacity)
        Grow(other.m_nSize);
    std::copy(other.m_pWords, other.m_pWords + other.m_nSize, m_pWords);
    m_nSize = other.m_nSize;
    return *this;
}

CCurveSegments::~CCurveSegments()
{
    Words mine{m_pWords, m_nCapacity, m_nReserved};
    if (!mine.words)
        return;
    {
        std::lock_guard<std::mutex> hold(g_spare.lock);
        if (mine.open > g_spare.words.open && mine.open <= kSpareMost)
            std::swap(mine, g_spare.words);
    }
    if (mine.words)
        Release(mine);
}

void CCurveSegments::Grow(size_t need)
{
    // Doubled, so that a curve growing from painting to painting seldom needs to open more.
    const size_t wanted = std::max(need, 2 * m_nCapacity);
    Words mine{m_pWords, m_nCapacity, m_nReserved};
    if (mine.reserved >= need && Open(mine, std::min(wanted, mine.reserved)))
    {
        m_nCapacity = mine.open;
        return;
    }
    Words words;
    {
        std::lock_guard<std::mutex> hold(g_spare.lock);
        // Not for a short list: the long one it came from is likely drawn again.
        if (g_spare.words.open >= need && need >= g_spare.words.open / 4)
            words = std::exchange(g_spare.words, Words{});
    }
    if (!words.words)
        words = Allocate(wanted);
    else if (words.reserved > 0)
        Open(words, std::min(std::max(wanted, words.open), words.reserved));
    if (m_nSize > 0)
        std::copy(m_pWords, m_pWords + m_nSize, words.words);
    if (mine.words)
        Release(mine);
    m_pWords = words.words;
    m_nCapacity = words.open;
    m_nReserved = words.reserved;
}

std::vector<CurveSegment> CCurveSegments::ToVector() const
{
    std::vector<CurveSegment> all;
    Find(
        [&](const CurveSegment& s)
        {
            all.push_back(s);
            return false;
        });
    return all;
}
