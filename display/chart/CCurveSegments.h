#pragma once
// The pixel segments a curve's painting leaves for the hit test. A long curve leaves about one
// for each of its points, nearly all with ends near the plot, so each is kept as its four ends
// in 16 bits in one word, and only one with an end far beyond the plot in full after an escape
// word: a million segments take eight megabytes rather than sixteen.

#include <cstddef>
#include <cstdint>
#include <vector>

struct CurveSegment
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const CurveSegment&, const CurveSegment&) = default;
};

class CCurveSegments
{
public:
    CCurveSegments() = default;
    CCurveSegments(const CCurveSegments& other) { *this = other; }
    CCurveSegments& operator=(const CCurveSegments& other);
    ~CCurveSegments();

    // Empties the list; its memory is kept for the next painting.
    void Clear() { m_nSize = 0; }
    void Add(const CurveSegment& s)
    {
        Reserve(1);
        Writer w = Write();
        w.Put(s.x1, s.y1, s.x2, s.y2, true);
        Done(w);
    }

    // Appends segments without a branch on each: Put writes a segment's words whatever keep
    // says and moves on past them only when keep is true. Reserve room for the most Put will be
    // called for before taking the writer.
    class Writer
    {
    public:
        void Put(int x1, int y1, int x2, int y2, bool keep)
        {
            // Shifted by kNear, an end in [-kNear, kNear) fits in 16 bits.
            const uint32_t u[4] = {U(x1) + kNear, U(y1) + kNear, U(x2) + kNear, U(y2) + kNear};
            const uint64_t word =
                uint64_t(u[0]) | uint64_t(u[1]) << 16 | uint64_t(u[2]) << 32 | uint64_t(u[3]) << 48;
            const bool near = ((u[0] | u[1] | u[2] | u[3]) & ~(2 * kNear - 1)) == 0 && word != kEscape;
            m_pAt[0] = near ? word : kEscape;
            m_pAt[1] = uint64_t(U(x1)) | uint64_t(U(y1)) << 32;
            m_pAt[2] = uint64_t(U(x2)) | uint64_t(U(y2)) << 32;
            m_pAt += keep ? (near ? 1 : kWordsMost) : 0;
        }

        // The same for ends known to lie in [-kNear, kNear - 1).
        void PutNear(int x1, int y1, int x2, int y2, bool keep)
        {
            *m_pAt = uint64_t(U(x1) + kNear) | uint64_t(U(y1) + kNear) << 16 | uint64_t(U(x2) + kNear) << 32 |
                     uint64_t(U(y2) + kNear) << 48;
            m_pAt += keep ? 1 : 0;
        }

    private:
        friend class CCurveSegments;
        uint64_t* m_pAt = nullptr;
    };
    // Room for about n more segments, nearly all near the plot.
    void Expect(size_t n)
    {
        if (m_nSize + n + kWordsMost > m_nCapacity)
            Grow(m_nSize + n + kWordsMost);
    }
    // Room for n more segments however they are kept.
    void Reserve(size_t n)
    {
        const size_t need = m_nSize + n * kWordsMost;
        if (need > m_nCapacity)
            Grow(need);
    }
    Writer Write()
    {
        Writer w;
        w.m_pAt = m_pWords + m_nSize;
        return w;
    }
    void Done(const Writer& w) { m_nSize = static_cast<size_t>(w.m_pAt - m_pWords); }

    // Calls f with each segment in order until it returns true; true when one did.
    template <class F> bool Find(F f) const
    {
        const uint64_t* at = m_pWords;
        const uint64_t* end = at + m_nSize;
        while (at < end)
        {
            CurveSegment s;
            if (at[0] == kEscape)
            {
                s = {Low(at[1]), High(at[1]), Low(at[2]), High(at[2])};
                at += kWordsMost;
            }
            else
            {
                auto end16 = [&](int k)
                { return static_cast<int>((at[0] >> (16 * k)) & 0xFFFFu) - int(kNear); };
                s = {end16(0), end16(1), end16(2), end16(3)};
                ++at;
            }
            if (f(s))
                return true;
        }
        return false;
    }
    std::vector<CurveSegment> ToVector() const;

    // Ends in [-kNear, kNear) are kept in 16 bits each.
    static constexpr uint32_t kNear = 1u << 15;

private:
    // Four ends at kNear - 1 would read as it: such a segment is kept in full.
    static constexpr uint64_t kEscape = ~uint64_t(0);
    // The escape word and the four ends.
    static constexpr size_t kWordsMost = 3;
    static constexpr uint32_t U(int v) { return static_cast<uint32_t>(v); }
    static int Low(uint64_t w) { return static_cast<int>(static_cast<uint32_t>(w)); }
    static int High(uint64_t w) { return static_cast<int>(static_cast<uint32_t>(w >> 32)); }
    void Grow(size_t need);

    // Words in address space set aside for the list (m_nReserved > 0), of which the first
    // m_nCapacity are open; or, where none could be set aside, m_nCapacity words from the heap.
    uint64_t* m_pWords = nullptr;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
    size_t m_nReserved = 0;
};
