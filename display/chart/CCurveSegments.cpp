#include "CCurveSegments.h"

#include <algorithm>
#include <mutex>

CCurveSegments& CCurveSegments::operator=(const CCurveSegments& other)
{
    if (this == &other)
        return *this;
    Clear();
    if (other.m_nSize > m_nCapacity)
        Grow(other.m_nSize);
    std::copy(other.m_pWords.get(), other.m_pWords.get() + other.m_nSize, m_pWords.get());
    m_nSize = other.m_nSize;
    return *this;
}

namespace
{
// The memory of the largest list let go, kept for the next one: a new chart's first painting
// would otherwise fault in every page of its list afresh, some milliseconds a megabyte. Plain
// data, so that a chart let go at the program's end still finds it.
struct Spare
{
    std::mutex lock;
    uint64_t* words = nullptr;
    size_t capacity = 0;
};
Spare g_spare;
// Larger lists are let go, not kept unused.
constexpr size_t kSpareMost = size_t(1) << 22;
} // namespace

CCurveSegments::~CCurveSegments()
{
    std::lock_guard<std::mutex> hold(g_spare.lock);
    if (m_nCapacity > g_spare.capacity && m_nCapacity <= kSpareMost)
    {
        delete[] g_spare.words;
        g_spare.words = m_pWords.release();
        g_spare.capacity = m_nCapacity;
    }
}

void CCurveSegments::Grow(size_t need)
{
    // Doubled, so that a curve growing from painting to painting seldom needs fresh memory;
    // left uninitialised, so that only the words written are faulted in.
    size_t capacity = std::max(need, 2 * m_nCapacity);
    std::unique_ptr<uint64_t[]> words;
    {
        std::lock_guard<std::mutex> hold(g_spare.lock);
        // Not for a short list: the long one it came from is likely drawn again.
        if (g_spare.capacity >= need && need >= g_spare.capacity / 4)
        {
            words.reset(g_spare.words);
            capacity = g_spare.capacity;
            g_spare.words = nullptr;
            g_spare.capacity = 0;
        }
    }
    if (!words)
        words.reset(new uint64_t[capacity]);
    if (m_nSize > 0)
        std::copy(m_pWords.get(), m_pWords.get() + m_nSize, words.get());
    m_pWords = std::move(words);
    m_nCapacity = capacity;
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
