// The scroll bar control, the size grip of DrawFrameControl, and list rows of a fixed height.
#include "GuiFixture.h"
#include "platform/CDC.h"
#include "platform/CListBox.h"
#include "platform/CScrollBar.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

namespace
{
// A bar that takes the actions it is told to and records every one.
class CRecordingBar : public CScrollBar
{
public:
    // Returning TRUE keeps the action from the parent, FALSE passes it on. A taken action also
    // moves the bar, by one for a line down and by nothing for other codes; the end code carries
    // no movement, so it is recorded but leaves the position alone.
    BOOL OnReflectedScroll(UINT code, UINT pos) override
    {
        reflected.push_back({code, pos});
        if (takeThem && code != SB_ENDSCROLL)
            SetScrollPos(GetScrollPos() + (code == SB_LINEDOWN ? 1 : 0));
        return takeThem;
    }
    std::vector<std::pair<UINT, UINT>> reflected;
    BOOL takeThem = FALSE;
};

class CBarParent : public CWnd
{
public:
    // Sees just what the bar did not take, with the bar itself as sender, so one parent could tell
    // several bars apart.
    void OnVScroll(UINT code, UINT, CWnd* bar) override
    {
        codes.push_back(code);
        bars.push_back(bar);
    }
    std::vector<UINT> codes;
    std::vector<CWnd*> bars;
};

class ScrollBarTest : public GuiFixture
{
};
} // namespace

TEST_F(ScrollBarTest, RangePageAndPositionKeepTheWindowsRules)
{
    CBarParent parent;
    ASSERT_TRUE(parent.Create("", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 200), nullptr, 0));
    CRecordingBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(80, 0, 96, 180), &parent, 100));
    // The last position is max - page + 1: with 0 to 24 and a page of 10 that is 15, so 40 comes
    // back as 15. A page is cut to the number of rows, so 10 over 0 to 4 becomes 5.
    struct Row
    {
        const char* what;
        int min, max;
        UINT page;
        int pos;
        UINT expectPage;
        int expectPos;
        bool enabled;
    } rows[] = {
        {"25 rows, 10 shown", 0, 24, 10, 0, 10, 0, true},
        {"the position stops where the last page begins", 0, 24, 10, 40, 10, 15, true},
        {"below the range", 0, 24, 10, -3, 10, 0, true},
        {"a page larger than the range", 0, 4, 10, 2, 5, 0, false},
        {"nothing to scroll", 0, 0, 0, 0, 0, 0, false},
    };
    for (const Row& r : rows)
    {
        SCROLLINFO si;
        // SIF_DISABLENOSCROLL greys the bar out when everything fits instead of hiding it, which
        // is what the enabled column tests.
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = r.min;
        si.nMax = r.max;
        si.nPage = r.page;
        si.nPos = r.pos;
        bar.SetScrollInfo(&si);
        SCROLLINFO got;
        bar.GetScrollInfo(&got);
        EXPECT_EQ(got.nMax, r.max) << r.what;
        EXPECT_EQ(got.nPage, r.expectPage) << r.what;
        EXPECT_EQ(got.nPos, r.expectPos) << r.what;
        EXPECT_EQ(bar.GetScrollPos(), r.expectPos) << r.what;
        EXPECT_EQ(bar.IsWindowEnabled() != FALSE, r.enabled) << r.what;
    }
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = 24;
    si.nPage = 10;
    bar.SetScrollInfo(&si);
    // SetScrollPos returns the position before the call: 0, then 7. The 99 is held to the same
    // limit of 15.
    EXPECT_EQ(bar.SetScrollPos(7), 0);
    EXPECT_EQ(bar.SetScrollPos(99), 7);
    EXPECT_EQ(bar.GetScrollPos(), 15);

    // A user's action goes to the bar first; what it leaves reaches the parent.
    auto* q = qobject_cast<QScrollBar*>(bar.Host());
    ASSERT_NE(q, nullptr);
    bar.SetScrollPos(3);
    // The bar records both actions but takes neither, so the parent must receive the same two
    // codes in the same order.
    q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    q->triggerAction(QAbstractSlider::SliderPageStepSub);
    ASSERT_EQ(bar.reflected.size(), 2u);
    EXPECT_EQ(bar.reflected[0].first, SB_LINEDOWN);
    EXPECT_EQ(bar.reflected[1].first, SB_PAGEUP);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{SB_LINEDOWN, SB_PAGEUP}));
    EXPECT_EQ(parent.bars, (std::vector<CWnd*>{&bar, &bar}));
    // Now the bar takes the step and moves itself from 3 to 4. The parent's count staying at 2
    // shows that nothing was passed on.
    bar.takeThem = TRUE;
    bar.SetScrollPos(3);
    q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.GetScrollPos(), 4);
    EXPECT_EQ(parent.codes.size(), 2u);
    // Releasing the button ends the action.
    Activate(parent);
    const size_t before = bar.reflected.size();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        const QPoint at(8, 170); // the down arrow
        // Qt reports in the buttons argument what is held after the event, so the release carries
        // the left button as cause but none as held.
        QMouseEvent e(type, at, q->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(q, &e);
    }
    EXPECT_GT(bar.reflected.size(), before);
    ASSERT_FALSE(bar.reflected.empty());
    EXPECT_EQ(bar.reflected.back().first, SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, TheSizeGripIsQtsGripNotAnArrow)
{
    // Each state gets its own white image, so two results differ only by what DrawFrameControl
    // drew.
    auto draw = [](UINT state)
    {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::white);
        CDC dc;
        dc.AttachImage(&img, true);
        CRect r(0, 0, 16, 16);
        dc.DrawFrameControl(&r, DFC_SCROLL, state);
        return img;
    };
    QImage expect(16, 16, QImage::Format_RGB32);
    expect.fill(Qt::white);
    {
        // The inner block ends the painter before the image is compared.
        QPainter p(&expect);
        QStyleOptionSizeGrip opt;
        opt.rect = QRect(0, 0, 16, 16);
        opt.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Off;
        opt.corner = Qt::BottomRightCorner;
        QApplication::style()->drawControl(QStyle::CE_SizeGrip, &opt, &p);
    }
    const QImage grip = draw(DFCS_SCROLLSIZEGRIP);
    EXPECT_EQ(grip, expect);
    EXPECT_NE(grip, draw(DFCS_SCROLLDOWN));
}

TEST_F(ScrollBarTest, ARowHeightSetBeforeKeepsForRowsAddedAfter)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, CRect(0, 0, 150, 180), &parent, 1));
    list.AddString("before");
    // The height is set through row 0 while it is the only row; the later ones must take it over,
    // giving tops at 0, 23 and 46.
    ASSERT_EQ(list.SetItemHeight(0, 23), 0);
    for (const char* s : {"after 1", "after 2"})
        list.AddString(s);
    Flush();
    for (int i = 0; i < 3; ++i)
    {
        CRect r;
        ASSERT_EQ(list.GetItemRect(i, &r), 0);
        EXPECT_EQ(r.Height(), 23) << i;
        EXPECT_EQ(r.top, 23 * i) << i;
    }
}
