// Where the combo's drop-down window opens and how far its grip may size it.
#include "ui/CDropWnd.h"

#include <gtest/gtest.h>

// Checks the two calculations behind the drop-down window with plain numbers, without creating any
// window. PlaceDropWindow gets the combo's rectangle, the screen height and the list's measures
// and returns the window's rectangle and its largest size; ResizeDropWindow turns a grip position
// into a size within such limits.
TEST(DropPlacementTest, OpensBelowWhenEnoughRowsFitElseAboveTheCombo)
{
    struct Row
    {
        const char* what;
        CRect combo;
        int items, maxRows, widest;
        // Heights are rows * 16 + 2 where there is room: 3 rows give 50, 10 rows give 162. Width
        // is the larger of the combo's and the widest text plus 24, so 300 gives 324 while 40
        // stays at 120. An empty list still gets a height of 16.
        CRect expect;
    } rows[] = {
        {"3 rows below", CRect(100, 100, 220, 122), 3, -1, 40, CRect(100, 122, 220, 172)},
        {"limit of 10 rows for 25 items", CRect(100, 100, 220, 122), 25, 10, 40, CRect(100, 122, 220, 284)},
        {"a limit above the count is none", CRect(100, 100, 220, 122), 3, 10, 40, CRect(100, 122, 220, 172)},
        {"wide texts widen the window", CRect(100, 100, 220, 122), 3, -1, 300, CRect(100, 122, 424, 172)},
        {"40 rows cut at the screen bottom", CRect(100, 378, 220, 400), 40, -1, 40,
         CRect(100, 400, 220, 768)},
        {"30 of 40 rows do not fit: the space below plus 2", CRect(100, 378, 220, 400), 40, 30, 40,
         CRect(100, 400, 220, 770)},
        {"20 px above the screen bottom: above", CRect(100, 726, 220, 748), 3, -1, 40,
         CRect(100, 676, 220, 726)},
        {"above with a limit", CRect(100, 726, 220, 748), 25, 10, 40, CRect(100, 564, 220, 726)},
        {"above, cut at the screen top", CRect(100, 50, 220, 760), 10, -1, 40, CRect(100, 0, 220, 50)},
        {"an empty list below", CRect(100, 100, 220, 122), 0, -1, 0, CRect(100, 122, 220, 138)},
    };
    for (const Row& r : rows)
    {
        DropPlacementInput in;
        in.rcCombo = r.combo;
        in.cyScreen = 768;
        in.nItems = r.items;
        in.nItemHeight = 16;
        in.nWidestText = r.widest;
        in.nMaxVisibleItems = r.maxRows;
        const DropPlacement p = PlaceDropWindow(in);
        EXPECT_EQ(p.rcWindow, r.expect) << r.what;
        EXPECT_GE(p.rcWindow.Width(), r.combo.Width()) << r.what;
        // The grip may enlarge the window by up to 100 pixels each way beyond the size it opened
        // with.
        EXPECT_EQ(p.nMaxWidth, r.expect.Width() + 100) << r.what;
        EXPECT_EQ(p.nMaxHeight, r.expect.Height() + 100) << r.what;
    }
}

TEST(DropPlacementTest, TheGripKeepsTheWindowBetweenTheComboWidthAndTheLimits)
{
    // Opened 120 x 50 under a 120 px combo: limits 220 x 150. Offsets as a press at (110, 40).
    const CSize offset{120 - 110, 50 - 40};
    // Width is the point plus the offset, height the same plus 2, then both are limited: (150, 60)
    // gives 160 x 72, while (150, 140) would give 152 and is cut to 150. At (130, 3) the height
    // would be 15 and is raised to 17.
    struct Row
    {
        const char* what;
        CPoint pt;
        CSize expect;
    } rows[] = {
        {"a small drag", {150, 60}, {160, 72}},
        {"far right and down", {900, 900}, {220, 150}},
        {"just at the height limit", {150, 140}, {160, 150}},
        {"far left and up", {-400, -400}, {120, 17}},
        {"below the scroll-bar height", {130, 3}, {140, 17}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ResizeDropWindow(offset, r.pt, 120, 220, 150, 16, 16), r.expect) << r.what;
}
