#include "display/CDataManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
struct GrowthRecord
{
    int curve;
    TDataPoint* buffer;
    int count;
};

class RecordingOwner : public CDataManager::IOwner
{
public:
    void OnBufferGrown(int curve, TDataPoint* buffer, int count) override
    {
        m_grown.push_back({curve, buffer, count});
    }
    std::vector<GrowthRecord> m_grown;
};
} // namespace

TEST(DataManager, FirstPointAllocatesAndGrowthDoublesKeepingPoints)
{
    CDataManager store;
    RecordingOwner owner;
    EXPECT_EQ(store.getBuffer(3), nullptr);
    EXPECT_EQ(store.addPoint(3, 0.0, 100.0, &owner), 1);
    EXPECT_EQ(store.getCapacity(3), 10000);
    EXPECT_TRUE(owner.m_grown.empty()); // nothing to re-register on the first buffer
    for (int i = 1; i < 10000; ++i)
        store.addPoint(3, i, 100.0 + i, &owner);
    TDataPoint* first = store.getBuffer(3);
    EXPECT_EQ(store.getCount(3), 10000);

    EXPECT_EQ(store.addPoint(3, 10000.0, -1.0, &owner), 10001);
    EXPECT_EQ(store.getCapacity(3), 20000);
    ASSERT_EQ(owner.m_grown.size(), 1u);
    EXPECT_EQ(owner.m_grown[0].curve, 3);
    EXPECT_EQ(owner.m_grown[0].count, 10000);
    EXPECT_EQ(owner.m_grown[0].buffer, store.getBuffer(3));
    // Grown where it lies: a moved buffer's pages are faulted in again at the next paint, which
    // held the GUI thread a quarter of a second at ten million points.
    EXPECT_EQ(store.getBuffer(3), first);
    const TDataPoint* b = store.getBuffer(3);
    EXPECT_EQ(b[0].fYVal, 100.0);
    EXPECT_EQ(b[9999].fXVal, 9999.0);
    EXPECT_EQ(b[10000].fYVal, -1.0);
    EXPECT_EQ(b[10001].fXVal, 0.0); // the grown part is zero-filled
    EXPECT_EQ(b[19999].fYVal, 0.0);
    EXPECT_EQ(store.getCount(0), 0); // other curves untouched
}

TEST(DataManager, CurvesOutsideTheTenAreRefused)
{
    CDataManager store;
    for (int curve : {-1, 10, 1000})
    {
        EXPECT_EQ(store.addPoint(curve, 1.0, 2.0, nullptr), -1) << curve;
        EXPECT_FALSE(store.clearCurve(curve)) << curve;
        EXPECT_EQ(store.getCount(curve), -1) << curve;
    }
    for (int c = 0; c < CDataManager::kCurves; ++c)
        EXPECT_EQ(store.getBuffer(c), nullptr);
}

TEST(DataManager, ClearKeepsBufferAndNewPointsOverwriteFromStart)
{
    CDataManager store;
    store.addPoint(1, 1.0, 1.0, nullptr);
    store.addPoint(1, 2.0, 2.0, nullptr);
    TDataPoint* buffer = store.getBuffer(1);
    EXPECT_TRUE(store.clearCurve(1));
    EXPECT_EQ(store.getCount(1), 0);
    EXPECT_EQ(store.getBuffer(1), buffer);
    EXPECT_EQ(buffer[1].fXVal, 2.0); // old contents stay
    EXPECT_EQ(store.addPoint(1, 9.0, 9.0, nullptr), 1);
    EXPECT_EQ(buffer[0].fXVal, 9.0);
}

TEST(DataManager, AbsoluteXLimitsOverCurvesWithPoints)
{
    CDataManager store;
    EXPECT_EQ(store.getAbsoluteXMax(), -DBL_MAX);
    EXPECT_EQ(store.getAbsoluteXMin(), DBL_MAX);

    store.addPoint(0, 0.5, 0.0, nullptr);
    store.addPoint(0, 3.0, 0.0, nullptr);
    store.addPoint(1, 1.0, 0.0, nullptr);
    store.addPoint(1, 7.5, 0.0, nullptr);
    store.addPoint(2, -4.0, 0.0, nullptr);
    store.addPoint(2, 20.0, 0.0, nullptr);
    store.clearCurve(2); // a cleared curve does not count
    EXPECT_EQ(store.getAbsoluteXMax(), 7.5);
    EXPECT_EQ(store.getAbsoluteXMin(), 0.5);
}

TEST(DataManager, GrowthPastTheCeilingKeepsTheCountAndReportsFull)
{
    struct Case
    {
        std::size_t ceiling;
        int stored;
    };
    // A ceiling below the first buffer caps it; one between doublings caps the last growth.
    for (const Case& c : {Case{5, 5}, Case{15000, 15000}, Case{20000, 20000}})
    {
        CDataManager store;
        RecordingOwner owner;
        store.SetPointCeiling(c.ceiling);
        int last = 0;
        for (int i = 0; i < c.stored; ++i)
            last = store.addPoint(0, i, i, &owner);
        EXPECT_EQ(last, c.stored) << c.ceiling;
        EXPECT_FALSE(store.IsFull()) << c.ceiling;
        EXPECT_EQ(store.addPoint(0, -1.0, -1.0, &owner), c.stored) << c.ceiling;
        EXPECT_TRUE(store.IsFull()) << c.ceiling;
        EXPECT_EQ(store.getCount(0), c.stored) << c.ceiling;
        EXPECT_EQ(store.getBuffer(0)[c.stored - 1].fXVal, c.stored - 1.0) << c.ceiling;
        // Other curves still take points.
        EXPECT_EQ(store.addPoint(1, 0.0, 0.0, &owner), 1) << c.ceiling;
    }
}

TEST(DataManager, AMemoryBudgetStopsCurvesFedTogetherAtOneCount)
{
    constexpr std::size_t kPoint = sizeof(TDataPoint);
    struct Case
    {
        int curves;
        std::size_t budget;
        int stored;
    };
    // The last growth takes what is left of the curve's share.
    for (const Case& c : {Case{3, 3 * 25000 * kPoint, 25000}, Case{3, 3 * 25000 * kPoint + 47, 25000},
                          Case{2, 2 * 40000 * kPoint, 40000}, Case{1, 10000 * kPoint, 10000},
                          Case{3, 3 * 20000 * kPoint, 20000}})
    {
        CDataManager store;
        RecordingOwner owner;
        store.SetMemoryBudget(c.budget, c.curves);
        int counts[3] = {};
        for (int i = 0; i < c.stored + 5000 && !store.IsFull(); ++i)
            for (int curve = 0; curve < c.curves; ++curve)
                counts[curve] = store.addPoint(curve, i, -i, &owner);
        EXPECT_TRUE(store.IsFull()) << c.budget;
        std::size_t held = 0;
        for (int curve = 0; curve < CDataManager::kCurves; ++curve)
            held += std::size_t(std::max(store.getCapacity(curve), 0)) * kPoint;
        EXPECT_LE(held, c.budget) << c.budget;
        for (int curve = 0; curve < c.curves; ++curve)
        {
            EXPECT_EQ(counts[curve], c.stored) << c.budget << " curve " << curve;
            EXPECT_EQ(store.getCount(curve), c.stored) << c.budget << " curve " << curve;
            EXPECT_EQ(store.getBuffer(curve)[c.stored - 1].fYVal, 1.0 - c.stored) << c.budget;
        }
    }
}

TEST(DataManager, TheBudgetIsThreeQuartersOfTheAvailableMemoryBesideTheHeldAtMostTheLimit)
{
    constexpr std::uint64_t MB = 1 << 20;
    struct Case
    {
        std::uint64_t held, available, limit;
        std::size_t budget;
    };
    const Case cases[] = {
        {0, 8000 * MB, 0, 6000 * MB},
        {100 * MB, 400 * MB, 0, 400 * MB},
        {0, 8000 * MB, 64 * MB, 64 * MB},
        {0, 40 * MB, 64 * MB, 30 * MB},
        {0, 0, 64 * MB, 64 * MB}, // the machine's memory unknown
        {0, 0, 0, SIZE_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointMemoryBudget(c.held, c.available, c.limit), c.budget)
            << c.held << " " << c.available << " " << c.limit;
}

// Through many doublings the points stay where the chart was given them; where the address space
// for that cannot be set aside (a limit on it), the buffers still grow, moving as they must.
TEST(DataManager, GrowthKeepsThePointsInPlaceAndStillGrowsUnderAnAddressSpaceLimit)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    for (bool limited : {false, true})
    {
        if (limited)
        {
            // A sanitizer's shadow memory takes more address space than the limit leaves.
            long pages = 0;
            if (FILE* f = fopen("/proc/self/statm", "r"))
            {
                if (fscanf(f, "%ld", &pages) != 1)
                    pages = 0;
                fclose(f);
            }
            if (static_cast<unsigned long long>(pages) * sysconf(_SC_PAGESIZE) > (8ull << 30))
                continue;
            // Room for the test's own points, far too little for a curve's full reservation.
            rlimit small = saved;
            small.rlim_cur = 16ull << 30;
            if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < small.rlim_cur)
                small.rlim_cur = saved.rlim_max;
            ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
        }
        CDataManager store;
        RecordingOwner owner;
        for (int i = 0; i < 160001; ++i)
            for (int curve = 0; curve < 3; ++curve)
                ASSERT_EQ(store.addPoint(curve, i, curve - i, &owner), i + 1) << limited;
        if (limited)
            setrlimit(RLIMIT_AS, &saved);
        EXPECT_FALSE(store.IsFull()) << limited;
        for (int curve = 0; curve < 3; ++curve)
        {
            EXPECT_EQ(store.getCapacity(curve), 320000) << limited;
            const TDataPoint* b = store.getBuffer(curve);
            EXPECT_EQ(b[0].fYVal, curve) << limited;
            EXPECT_EQ(b[160000].fXVal, 160000.0) << limited;
            EXPECT_EQ(b[160000].fYVal, curve - 160000.0) << limited;
        }
        // Five doublings per curve, each reported with the buffer the chart is to draw from.
        ASSERT_EQ(owner.m_grown.size(), 15u) << limited;
        for (size_t k = 0; k < owner.m_grown.size(); ++k)
        {
            const GrowthRecord& g = owner.m_grown[k];
            if (!limited || k + 3 >= owner.m_grown.size())
                EXPECT_EQ(g.buffer, store.getBuffer(g.curve)) << limited << " " << k;
        }
    }
}

// The space set aside follows the budget of the measurement that began the buffer; a later,
// larger budget still lets it grow, then by moving.
TEST(DataManager, ALargerBudgetGrowsABufferPastTheSpaceSetAsideForIt)
{
    CDataManager store;
    RecordingOwner owner;
    store.SetMemoryBudget(15000 * sizeof(TDataPoint), 1);
    for (int i = 0; i < 15000; ++i)
        store.addPoint(0, i, -i, &owner);
    EXPECT_EQ(store.addPoint(0, 0, 0, &owner), 15000);
    EXPECT_TRUE(store.IsFull());
    store.ResetFull();
    store.SetMemoryBudget(SIZE_MAX, 1);
    for (int i = 15000; i < 40000; ++i)
        ASSERT_EQ(store.addPoint(0, i, -i, &owner), i + 1);
    EXPECT_FALSE(store.IsFull());
    const TDataPoint* b = store.getBuffer(0);
    ASSERT_FALSE(owner.m_grown.empty());
    EXPECT_EQ(owner.m_grown.back().buffer, b);
    for (int i : {0, 14999, 15000, 39999})
        EXPECT_EQ(b[i].fYVal, -i) << i;
}

TEST(DataManager, KnowsWhetherACurvesXEverFell)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* name;
        std::vector<double> xs;
        bool neverFalls;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"one", {3.0}, true},
        {"rising and held", {1.0, 2.0, 2.0, 5.0}, true},
        {"one step back", {1.0, 2.0, 1.5, 5.0}, false},
        {"falls at the last", {1.0, 2.0, 3.0, -1.0}, false},
        {"NaN first", {nan, 1.0, 2.0}, false},
        {"NaN later", {1.0, nan, 2.0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDataManager store;
        // A curve that fell before a clear starts afresh, and another curve's points do not count.
        store.addPoint(4, 5.0, 0.0, nullptr);
        store.addPoint(4, 1.0, 0.0, nullptr);
        store.clearCurve(4);
        store.addPoint(5, 9.0, 0.0, nullptr);
        for (double x : c.xs)
            store.addPoint(4, x, 0.0, nullptr);
        store.addPoint(5, 0.0, 0.0, nullptr);
        EXPECT_EQ(store.XNeverFalls(4), c.neverFalls);
        EXPECT_FALSE(store.XNeverFalls(5));
    }
    // Across a growth of the buffer.
    CDataManager store;
    for (int i = 0; i < CDataManager::kFirstCapacity + 5; ++i)
        store.addPoint(0, i == CDataManager::kFirstCapacity ? -1.0 : double(i), 0.0, nullptr);
    EXPECT_FALSE(store.XNeverFalls(0));
    EXPECT_FALSE(store.XNeverFalls(10));
}
