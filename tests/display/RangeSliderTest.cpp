/*
 * Checks how a two-thumb range slider keeps its interval valid, places its thumbs and reports
 * changes. A test calls Make with a size, sets limits and interval, then acts through setters,
 * keys or mouse drags and reads back values, thumb rectangles or notification codes. The parent
 * window collects those codes: 0 for the left end, 1 for the right end and 2 for the interval
 * moved as a whole. Thumb rectangles are read after RenderSurface, which lays them out, so a
 * changed interval needs a new render first.
 */
#include "display/chart/CRangeSlider.h"

#include "GuiFixture.h"
#include "display/chart/ChartRect.h"

#include <QImage>
#include <QTest>
#include <vector>

namespace
{
// Records the slider's notifications, reading the interval as a receiver does.
class CRangeParent : public CWnd
{
public:
    const CMessageMap* GetMessageMap() const override
    {
        using M = MapOf<CRangeParent>;
        // The map is built once and chained to the base map, so messages other than the range
        // notification are still looked up there.
        static const CMessageMap map{CWnd::GetMessageMap(),
                                     {M::Registered(kRangeChangedName, &CRangeParent::OnRange)}};
        return &map;
    }
    LRESULT OnRange(WPARAM what, LPARAM)
    {
        codes.push_back(static_cast<int>(what));
        return 0;
    }
    std::vector<int> codes;
};

class RangeSliderTest : public GuiFixture
{
protected:
    // Tests call this themselves instead of using SetUp, because the control's size decides arrow
    // width and channel length.
    void Make(int width, int height)
    {
        ASSERT_TRUE(
            parent.Create("RangeParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 100), nullptr, 0));
        ASSERT_TRUE(
            slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, width, height), &parent, 4712));
        slider.RenderSurface(); // lays the thumbs out
    }
    void TearDown() override
    {
        slider.DestroyWindow();
        parent.DestroyWindow();
    }
    // The pointer travels in a single jump, so limits must hold without intermediate positions.
    // There is no Flush here: tests read the codes straight afterwards and rely on them having
    // arrived by then.
    void Drag(CPoint from, CPoint to)
    {
        QTest::mousePress(slider.Host(), Qt::LeftButton, {}, QPoint(from.x, from.y));
        QTest::mouseMove(slider.Host(), QPoint(to.x, to.y));
        QTest::mouseRelease(slider.Host(), Qt::LeftButton, {}, QPoint(to.x, to.y));
    }
    CRangeParent parent;
    CRangeSlider slider;
};
} // namespace

TEST_F(RangeSliderTest, LimitsAreOrderedAndTheIntervalClampedWithOneNotePerCorrection)
{
    Make(300, 20);
    double a = 0, b = 0;
    // The limits are given in reverse and come back as 1 and 5.
    slider.SetMinMax(5, 1);
    slider.GetMinMax(a, b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 5.0);
    slider.GetRange(a, b); // [0, 1] pulled up to the new minimum: both ends move
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(parent.codes, (std::vector<int>{0}));

    parent.codes.clear();
    slider.SetMinMax(0, 1);
    slider.SetRange(0.0, 1.0);
    // Restoring the limits and interval may notify too, so the log is emptied before the step
    // under test.
    parent.codes.clear();
    // The left end is corrected from -1 to 0, which gives the one note. The right end moves from 1
    // to 0.5 but needs no correction, so it adds none.
    slider.SetRange(-1, 0.5);
    slider.GetRange(a, b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.5);
    EXPECT_EQ(parent.codes, (std::vector<int>{0}));

    parent.codes.clear();
    slider.SetRange(2.0, 3.0); // both above the maximum: right clamped, then left follows
    slider.GetRange(a, b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(parent.codes, (std::vector<int>{1, 0}));

    // The pair becomes -3 and 0.8, and the lower end is then raised to the minimum 0.
    slider.SetVisualMinMax(0.8, -3.0); // ordered, then clamped into the range
    slider.GetVisualMinMax(a, b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.8);
}

TEST_F(RangeSliderTest, ArrowWidthIsThreeQuartersOfTheThickness)
{
    struct Case
    {
        int height;
        int arrow;
    };
    // Three quarters is cut to a whole pixel: a height of 3 gives 2.25, so 2. The channel is what
    // remains after one arrow at each end, for example 300 - 2 * 15 = 270.
    for (const Case& c : {Case{20, 15}, Case{3, 2}, Case{40, 30}})
    {
        Make(300, c.height);
        EXPECT_EQ(slider.GetArrowWidth(), c.arrow) << c.height;
        EXPECT_EQ(slider.GetChannelLength(), 300 - 2 * c.arrow) << c.height;
        // The framework runs TearDown again after the loop, so it must cope with windows that are
        // already destroyed.
        TearDown();
    }
}

TEST_F(RangeSliderTest, ThumbsPaintAtTheirPixels)
{
    Make(230, 20); // a = 15, L = 200
    slider.SetMinMax(0, 100);
    slider.SetRange(25, 75);
    const QImage* img = slider.RenderSurface();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(slider.GetLeftRect().left, 50 + 1); // kept shrunk by a pixel
    // Value 75 lies at pixel 150 of the channel, and the right thumb starts one arrow width (15)
    // further on. The left thumb starts at its own pixel, 50, and ends at 65, so equal values put
    // the thumbs side by side instead of on top of each other.
    EXPECT_EQ(slider.GetRightRect().left, 15 + 150 + 1);
    // The interval between the thumbs is white, outside it the channel gray.
    EXPECT_EQ(img->pixelColor(120, 10), QColor(Qt::white));
    EXPECT_NE(img->pixelColor(30, 10), QColor(Qt::white));
    EXPECT_NE(img->pixelColor(215, 10), QColor(Qt::white));
}

TEST_F(RangeSliderTest, EqualLimitsKeepTheThumbsAtZeroAndIgnoreKeys)
{
    Make(230, 20);
    // A span of zero leaves nothing to scale by, so both thumbs are expected at channel pixel 0.
    slider.SetMinMax(3, 3);
    slider.SetRange(3, 3);
    slider.RenderSurface();
    EXPECT_EQ(slider.GetLeftRect().left, 0 + 1);
    EXPECT_EQ(slider.GetRightRect().left, 15 + 1);
    parent.codes.clear();
    slider.OnKeyDown(VK_RIGHT, 1, 0);
    slider.OnKeyDown(VK_LEFT, 1, 0);
    double a = 0, b = 0;
    slider.GetRange(a, b);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 3.0);
    EXPECT_TRUE(parent.codes.empty());
}

TEST_F(RangeSliderTest, ArrowKeysMoveOnePixelAndNotifyEvenAtTheEnd)
{
    Make(230, 20); // L = 200
    // A span of 200 over 200 pixels makes one pixel worth exactly 1, so a key press shifts the
    // values by 1.
    slider.SetMinMax(0, 200);
    slider.SetRange(10, 20);
    Activate(parent);
    // PressKey needs the slider to have the focus, unlike the tests that call OnKeyDown directly.
    slider.SetFocus();
    parent.codes.clear();
    double a = 0, b = 0;

    PressKey(Qt::Key_Right);
    slider.GetRange(a, b);
    EXPECT_EQ(a, 11.0);
    EXPECT_EQ(b, 21.0);
    PressKey(Qt::Key_Left, Qt::ShiftModifier); // only the right end
    slider.GetRange(a, b);
    EXPECT_EQ(a, 11.0);
    EXPECT_EQ(b, 20.0);
    EXPECT_EQ(parent.codes, (std::vector<int>{2, 1}));

    slider.SetRange(150, 200); // ri = L: the move is refused, the note still goes out
    parent.codes.clear();
    PressKey(Qt::Key_Right);
    slider.GetRange(a, b);
    EXPECT_EQ(a, 150.0);
    EXPECT_EQ(b, 200.0);
    EXPECT_EQ(parent.codes, (std::vector<int>{2}));
}

TEST_F(RangeSliderTest, DragsStopAtTheOtherThumbAndTheEnds)
{
    Make(230, 20); // a = 15, L = 200
    slider.SetMinMax(0, 200);
    slider.SetRange(50, 100);
    slider.RenderSurface();
    double a = 0, b = 0;

    // Left thumb far to the right: it stops at the right value.
    const CPoint leftCentre = RectCenter(slider.GetLeftRect());
    // Moving 180 pixels from value 50 would reach 230, past the right end at 100.
    Drag(leftCentre, CPoint(leftCentre.x + 180, leftCentre.y));
    slider.GetRange(a, b);
    EXPECT_EQ(a, 100.0);
    EXPECT_EQ(b, 100.0);
    EXPECT_FALSE(parent.codes.empty());
    EXPECT_EQ(parent.codes.back(), 0);

    // The interval pushed against the left end keeps its width.
    slider.SetRange(50, 100);
    // The previous drag left both thumbs together, so they must be laid out again before the gap
    // between them is measured.
    slider.RenderSurface();
    const CPoint mid((slider.GetLeftRect().right + slider.GetRightRect().left) / 2, 10);
    // The grab point is near x = 90, between the thumbs. A shift of -150 would take the interval
    // to -100, but it stops at 0 and stays 50 wide.
    Drag(mid, CPoint(mid.x - 150, 10));
    slider.GetRange(a, b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 50.0);
    EXPECT_EQ(parent.codes.back(), 2);
}

TEST_F(RangeSliderTest, ControlNarrowerThanItsArrowsIgnoresDragsAndKeys)
{
    Make(20, 20); // L = 20 - 30 < 0
    slider.SetMinMax(0, 10);
    slider.SetRange(2, 4);
    slider.RenderSurface();
    parent.codes.clear();
    // With a negative channel length no pixel maps to a value, so the interval must stay at 2 to 4
    // and no note may go out.
    Drag(CPoint(3, 10), CPoint(15, 10));
    slider.OnKeyDown(VK_RIGHT, 1, 0);
    double a = 0, b = 0;
    slider.GetRange(a, b);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 4.0);
    EXPECT_TRUE(parent.codes.empty());
}

TEST_F(RangeSliderTest, InvertedControlKeepsCallersValues)
{
    Make(230, 20);
    slider.SetInverted(true);
    slider.SetMinMax(0, 200);
    slider.SetRange(10, 50);
    double a = 0, b = 0;
    slider.GetRange(a, b);
    EXPECT_EQ(a, 10.0);
    EXPECT_EQ(b, 50.0);
    slider.RenderSurface(); // the larger value is drawn first
    // Inverted, value 50 sits at 200 - 50 = 150 and belongs to the thumb drawn first, while
    // GetRange still returns the smaller value first.
    EXPECT_EQ(slider.GetLeftRect().left, 150 + 1);
    slider.SetInverted(false);
    slider.GetRange(a, b);
    EXPECT_EQ(a, 10.0);
    EXPECT_EQ(b, 50.0);
}

TEST_F(RangeSliderTest, VerticalControlRunsTopToBottom)
{
    Make(20, 230); // thickness 20: a = 15, L = 200 along the height
    // Make has already rendered the control in horizontal mode, so the thumbs need another render
    // after the switch.
    slider.SetVerticalMode(true);
    slider.SetMinMax(0, 200);
    slider.SetRange(50, 100);
    slider.RenderSurface();
    EXPECT_EQ(slider.GetArrowWidth(), 15);
    EXPECT_EQ(slider.GetChannelLength(), 200);
    EXPECT_EQ(slider.GetLeftRect().top, 50 + 1);
    EXPECT_EQ(slider.GetRightRect().top, 15 + 100 + 1);
    EXPECT_EQ(slider.GetLeftRect().left, 1); // the thumbs span the full width
}
