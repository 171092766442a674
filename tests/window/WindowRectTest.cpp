// A top-level window's rectangle read with GetWindowRect puts another window exactly there with
// SetWindowPos, as the wizards place each dialog where the user left the previous one.
#include "GuiFixture.h"
#include "platform/CDialog.h"

namespace
{
class WindowRect : public GuiFixture
{
};
} // namespace

TEST_F(WindowRect, SavedRectangleOfOneTopLevelWindowPlacesTheNextExactlyThere)
{
    struct Case
    {
        int x, y, cx, cy;
    };
    const Case cases[] = {{123, 77, 450, 236}, {0, 0, 300, 200}, {640, 480, 451, 237}};
    for (const Case& c : cases)
    {
        CDialog first(191), second(190);
        ASSERT_TRUE(first.Create(191));
        ASSERT_TRUE(second.Create(190));
        first.ShowWindow(SW_SHOW);
        second.ShowWindow(SW_SHOW);
        first.SetWindowPos(nullptr, c.x, c.y, c.cx, c.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        CRect saved;
        first.GetWindowRect(&saved);
        EXPECT_EQ(saved, CRect(c.x, c.y, c.x + c.cx, c.y + c.cy));
        second.SetWindowPos(nullptr, saved.left, saved.top, saved.Width(), saved.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
        CRect placed;
        second.GetWindowRect(&placed);
        EXPECT_EQ(placed, saved);
        // A move alone keeps the size.
        second.SetWindowPos(nullptr, c.x + 5, c.y + 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        second.GetWindowRect(&placed);
        EXPECT_EQ(placed, CRect(c.x + 5, c.y + 6, c.x + 5 + c.cx, c.y + 6 + c.cy));
        first.DestroyWindow();
        second.DestroyWindow();
    }
}
