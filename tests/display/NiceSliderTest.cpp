/*
 * Clicks and drags a horizontal slider with simulated mouse input and checks both its position and
 * the scroll messages it sends. The fixture creates a parent that logs WM_HSCROLL, puts the slider
 * inside it and stores the channel rectangle, from which the tests work out their click points.
 * After the mouse input a test calls Flush(), then compares the slider's position or the logged
 * notes with what it expects.
 */
#include "display/chart/CNiceSliderCtrl.h"

#include "GuiFixture.h"

#include <QTest>
#include <vector>

namespace
{
class CScrollParent : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word carries the scroll code and the high word the position. A word holds 16
        // bits, enough for the 0 to 10000 range set in SetUp. The message still goes on to the
        // base class.
        if (message == WM_HSCROLL)
            notes.push_back({LOWORD(wParam), HIWORD(wParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Note
    {
        UINT code;
        UINT pos;
        friend bool operator==(const Note&, const Note&) = default;
    };
    std::vector<Note> notes;
};

class NiceSliderTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.Create("ScrollParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 60), nullptr, 0));
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_BOTH | TBS_NOTICKS, CRect(0, 0, 500, 20),
                                  &parent, 4711));
        slider.SetRange(0, 10000);
        slider.GetChannelRect(&channel);
    }
    void TearDown() override
    {
        slider.DestroyWindow();
        parent.DestroyWindow();
    }
    void PressRelease(int x)
    {
        // Callers may pass an x outside the channel; the height is always the channel's middle.
        const QPoint p(x, channel.top + channel.Height() / 2);
        QTest::mousePress(slider.Host(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(slider.Host(), Qt::LeftButton, {}, p);
        Flush();
    }
    CScrollParent parent;
    CNiceSliderCtrl slider;
    CRect channel;
};
} // namespace

TEST_F(NiceSliderTest, PressJumpsToThePointAndPostsTrackThenPosition)
{
    ASSERT_GT(channel.Width(), 100);
    const int middle = channel.left + channel.Width() / 2;
    const QPoint p(middle, channel.top + channel.Height() / 2);
    QTest::mousePress(slider.Host(), Qt::LeftButton, {}, p);
    Flush();
    // With f as the fraction of the channel left of the point, this is 10001 * f + 0.5 - f, or
    // 10000 * f + 0.5, cut to an integer. Halfway along, 5000.5 becomes 5000.
    const int expected = static_cast<int>(10001.0 * (middle - channel.left) / channel.Width() + 0.5 -
                                          double(middle - channel.left) / channel.Width());
    EXPECT_NEAR(expected, 5000, 10);
    EXPECT_EQ(slider.GetPos(), expected);
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0], (CScrollParent::Note{SB_THUMBTRACK, UINT(expected)}));

    // Dragging follows the mouse; the release ends with the position.
    QTest::mouseMove(slider.Host(), QPoint(channel.right, p.y()));
    QTest::mouseRelease(slider.Host(), Qt::LeftButton, {}, QPoint(channel.right, p.y()));
    Flush();
    EXPECT_EQ(slider.GetPos(), 10000);
    // The number of notes is a lower bound, so the check names the first drag note and the last
    // one.
    ASSERT_GE(parent.notes.size(), 3u);
    EXPECT_EQ(parent.notes[1], (CScrollParent::Note{SB_THUMBTRACK, 10000}));
    EXPECT_EQ(parent.notes.back(), (CScrollParent::Note{SB_THUMBPOSITION, 10000}));
}

TEST_F(NiceSliderTest, PressLeftOfTheChannelPostsEvenAtZero)
{
    slider.SetPos(0);
    PressRelease(channel.left - 1);
    EXPECT_EQ(slider.GetPos(), 0);
    // The point lies outside the range, so press and release both count as a change.
    EXPECT_EQ(parent.notes, (std::vector<CScrollParent::Note>{
                                {SB_THUMBTRACK, 0}, {SB_THUMBTRACK, 0}, {SB_THUMBPOSITION, 0}}));
}

TEST_F(NiceSliderTest, PressWithoutChangePostsNothing)
{
    PressRelease(channel.left + channel.Width() / 4);
    parent.notes.clear();
    // The slider already holds the value for this x, so neither press nor release changes it.
    PressRelease(channel.left + channel.Width() / 4);
    EXPECT_TRUE(parent.notes.empty());
}

TEST_F(NiceSliderTest, NotifyWindowTakesTheMessagesInsteadOfTheParent)
{
    CScrollParent other;
    ASSERT_TRUE(other.Create("ScrollParent", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    slider.SetNotifyWindow(&other);
    PressRelease(channel.left + channel.Width() / 3);
    EXPECT_TRUE(parent.notes.empty());
    EXPECT_EQ(other.notes.size(), 2u);
    // TearDown destroys just the slider and its usual parent, so this window must be closed here.
    other.DestroyWindow();
}
