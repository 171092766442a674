#include "display/chart/CCurveSegments.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
struct Kept
{
    CurveSegment s;
    bool keep;
};

// Ends near the plot, at and just beyond the reach of the short form, one that would read as
// the escape word, far ones and the extremes of int, each now and then put but not kept.
std::vector<Kept> Mixed()
{
    const int n = static_cast<int>(CCurveSegments::kNear);
    std::vector<Kept> all{
        {{10, 20, 13, 18}, true},
        {{13, 18, 13, 25}, false},
        {{-n, -n, n - 1, n - 1}, true},
        {{n - 1, n - 1, n - 1, n - 1}, true},
        {{n, 0, 0, 0}, true},
        {{0, -n - 1, 0, 0}, true},
        {{0, 0, 5, 5}, false},
        {{-(1 << 24), 7, 1 << 24, 9}, true},
        {{INT_MIN, INT_MAX, INT_MAX, INT_MIN}, true},
        {{1, 2, 3, 4}, false},
        {{0, 0, 0, 0}, true},
    };
    for (int i = 0; i < 3000; ++i)
        all.push_back({{i % 1600, (i * 7) % 500, (i + 3) % 1600, (i * 7 + 2) % 500}, i % 3 != 0});
    return all;
}

std::vector<CurveSegment> KeptOnes(const std::vector<Kept>& all)
{
    std::vector<CurveSegment> out;
    for (const Kept& k : all)
        if (k.keep)
            out.push_back(k.s);
    return out;
}

void PutAll(CCurveSegments* list, const std::vector<Kept>& all)
{
    list->Reserve(all.size());
    CCurveSegments::Writer w = list->Write();
    for (const Kept& k : all)
        w.Put(k.s.x1, k.s.y1, k.s.x2, k.s.y2, k.keep);
    list->Done(w);
}
} // namespace

TEST(CurveSegmentsTest, GivesBackTheKeptSegmentsInOrder)
{
    const std::vector<Kept> all = Mixed();
    CCurveSegments list;
    PutAll(&list, all);
    EXPECT_EQ(list.ToVector(), KeptOnes(all));

    // One at a time, and the copy, read the same.
    CCurveSegments single;
    for (const CurveSegment& s : KeptOnes(all))
        single.Add(s);
    EXPECT_EQ(single.ToVector(), KeptOnes(all));
    const CCurveSegments copy = list;
    EXPECT_EQ(copy.ToVector(), KeptOnes(all));

    // Ends within the plot also go in without the test for far ones.
    std::vector<Kept> near;
    for (const Kept& k : all)
        if (k.s.x1 >= 0 && k.s.x1 < 1600 && k.s.y1 >= 0 && k.s.y1 < 500 && k.s.x2 >= 0 && k.s.x2 < 1600 &&
            k.s.y2 >= 0 && k.s.y2 < 500)
            near.push_back(k);
    CCurveSegments quick;
    quick.Reserve(near.size());
    CCurveSegments::Writer w = quick.Write();
    for (const Kept& k : near)
        w.PutNear(k.s.x1, k.s.y1, k.s.x2, k.s.y2, k.keep);
    quick.Done(w);
    EXPECT_EQ(quick.ToVector(), KeptOnes(near));
}

TEST(CurveSegmentsTest, FindStopsAtTheFirstAnswerAndAClearedListStartsAfresh)
{
    const std::vector<Kept> all = Mixed();
    auto list = std::make_unique<CCurveSegments>();
    PutAll(list.get(), all);
    int seen = 0;
    EXPECT_TRUE(list->Find(
        [&](const CurveSegment& s)
        {
            ++seen;
            return s.x1 == INT_MIN;
        }));
    EXPECT_EQ(seen, 7);
    EXPECT_FALSE(list->Find([](const CurveSegment& s) { return s.x1 == 1 && s.y1 == 2; }));

    list->Clear();
    EXPECT_TRUE(list->ToVector().empty());
    list->Add({5, 6, 7, 8});
    EXPECT_EQ(list->ToVector(), (std::vector<CurveSegment>{{5, 6, 7, 8}}));

    // The memory of a list let go serves the next long one: nothing of the old one shows.
    PutAll(list.get(), all);
    list.reset();
    CCurveSegments next;
    std::vector<Kept> fewer(all.begin(), all.begin() + 2000);
    PutAll(&next, fewer);
    EXPECT_EQ(next.ToVector(), KeptOnes(fewer));
}
