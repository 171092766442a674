/*
 * Checks where points hit a tracker rectangle and which pixels drawing it leaves behind. Both
 * tests take the same 40 by 30 rectangle with a hatched border and outside handles. One compares
 * hit codes for chosen points, the other counts non-white pixels in an image that started white.
 */
#include "GuiFixture.h"
#include "platform/CDC.h"
#include "platform/CRectTracker.h"

namespace
{
class RectTrackerTest : public GuiFixture
{
};
} // namespace

TEST_F(RectTrackerTest, HandlesOutsideAreHitBeforeTheInside)
{
    CRectTracker tracker(CRect(20, 20, 60, 50), CRectTracker::hatchedBorder | CRectTracker::resizeOutside);
    // With 6 the handles reach from 14 to 66 across and from 14 to 56 down. Right and bottom edges
    // are exclusive, so x = 66 in the last row misses while 64 hits.
    tracker.m_nHandleSize = 6;
    struct Row
    {
        CPoint p;
        int hit;
    } rows[] = {
        {{15, 15}, CRectTracker::hitTopLeft},     {{62, 16}, CRectTracker::hitTopRight},
        {{63, 53}, CRectTracker::hitBottomRight}, {{14, 55}, CRectTracker::hitBottomLeft},
        {{38, 16}, CRectTracker::hitTop},         {{64, 34}, CRectTracker::hitRight},
        {{40, 52}, CRectTracker::hitBottom},      {{15, 35}, CRectTracker::hitLeft},
        {{40, 35}, CRectTracker::hitMiddle},      {{25, 16}, CRectTracker::hitMiddle}, // on the hatched band
        {{5, 5}, CRectTracker::hitNothing},       {{66, 35}, CRectTracker::hitNothing},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tracker.HitTest(row.p), row.hit) << row.p.x << "," << row.p.y;
    EXPECT_EQ(tracker.GetTrueRect(), CRect(14, 14, 66, 56));

    tracker.m_nStyle = CRectTracker::solidLine;
    EXPECT_EQ(tracker.HitTest({15, 15}), CRectTracker::hitNothing) << "no handles without a resize style";
    EXPECT_EQ(tracker.HitTest({40, 35}), CRectTracker::hitMiddle);
}

TEST_F(RectTrackerTest, DrawsAHatchedBandAndBlackHandlesAroundTheRectangle)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&image);
    CRectTracker tracker(CRect(20, 20, 60, 50), CRectTracker::hatchedBorder | CRectTracker::resizeOutside);
    tracker.Draw(&dc);
    // Counts pixels that are not white; the mask drops the alpha byte, which would otherwise make
    // opaque white differ.
    auto inked = [&](const CRect& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    EXPECT_EQ(inked(CRect(20, 20, 60, 50)), 0) << "the inside stays as it was";
    for (int h = CRectTracker::hitTopLeft; h <= CRectTracker::hitLeft; ++h)
    {
        const CRect handle = tracker.GetHandleRect(h);
        EXPECT_EQ(inked(handle), handle.Width() * handle.Height()) << "handle " << h;
    }
    // Between two handles only the band shows: 7 by 6 pixels, so a hatch must ink more than 0 and
    // fewer than 42.
    const int band = inked(CRect(25, 14, 32, 20));
    EXPECT_GT(band, 0) << "hatched";
    EXPECT_LT(band, 7 * 6) << "not filled";
    EXPECT_EQ(inked(CRect(0, 0, 100, 13)), 0);
    EXPECT_EQ(inked(CRect(67, 0, 100, 100)), 0);
}
