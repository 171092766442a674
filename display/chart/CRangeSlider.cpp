/*
 * Draws the two-thumb slider and turns mouse and key input into a new interval. The setters store
 * values and pass them through Normalize or NormalizeVisual; the input handlers change m_Left and
 * m_Right themselves, then call Notify and Invalidate. Layout derives the channel length and the
 * thumb rectangles from the client area, and it has to run before Pos gives current pixels, so
 * painting, clicks and arrow keys call it first. In inverted mode the members hold negated,
 * swapped values, and the public setters and getters translate.
 */
#include "display/chart/CRangeSlider.h"

#include "display/chart/ChartRect.h"
#include "platform/CDC.h"
#include "platform/CMemDC_Varnholt.h"
#include "platform/CSysInfo.h"
#include "platform/CWinApp.h"
#include "platform/CWndClass.h"

#include <utility>

namespace
{
// An inverted control keeps its values negated and swapped, so the larger is drawn first.
void Mirror(double& a, double& b)
{
    // The old a is saved because b still needs it: (2, 5) becomes (-5, -2), and a second call
    // brings (2, 5) back.
    const double oldA = a;
    a = -b;
    b = -oldA;
}
} // namespace

// The number is assigned at run time from the name, so it cannot serve as a case label; a handler
// has to compare against this variable.
const UINT WM_RANGE_CHANGED = RegisterWindowMessage(kRangeChangedName);

CRangeSlider::CRangeSlider()
{
    // The class is shared by all sliders, so only the first one constructed registers it.
    if (!FindWndClass(kClassName))
    {
        WNDCLASS wc;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpszClassName = kClassName;
        AfxRegisterClass(&wc);
    }
}

BOOL CRangeSlider::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "", style, rect, parent, id);
}

void CRangeSlider::Notify(int what)
{
    // SendMessage runs the parent's handler before it returns, so callers store the new value
    // before they notify.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_RANGE_CHANGED, static_cast<WPARAM>(what), 0);
}

void CRangeSlider::SetMinMax(double min, double max)
{
    if (m_bInvertedMode)
        Mirror(min, max);
    // Reversed ends are put in order here, because Normalize and Pos rely on m_Min not exceeding
    // m_Max.
    if (max < min)
        std::swap(min, max);
    m_Min = min;
    m_Max = max;
    Normalize();
    Invalidate();
}

void CRangeSlider::SetRange(double left, double right)
{
    if (m_bInvertedMode)
        Mirror(left, right);
    m_Left = left;
    m_Right = right;
    // Normalize fits the interval to the total range but does not reorder it, so the caller passes
    // left no larger than right.
    Normalize();
    Invalidate();
}

void CRangeSlider::GetRange(double& left, double& right) const
{
    // Undoes the mirroring: a stored interval of -5 to -2 is reported as 2 to 5.
    left = m_bInvertedMode ? -m_Right : m_Left;
    right = m_bInvertedMode ? -m_Left : m_Right;
}

void CRangeSlider::GetMinMax(double& min, double& max) const
{
    min = m_bInvertedMode ? -m_Max : m_Min;
    max = m_bInvertedMode ? -m_Min : m_Max;
}

void CRangeSlider::SetVisualMinMax(double min, double max)
{
    if (m_bInvertedMode)
        Mirror(min, max);
    m_VisualMin = min;
    m_VisualMax = max;
    NormalizeVisual();
    Invalidate();
}

void CRangeSlider::GetVisualMinMax(double& min, double& max) const
{
    min = m_bInvertedMode ? -m_VisualMax : m_VisualMin;
    max = m_bInvertedMode ? -m_VisualMin : m_VisualMax;
}

void CRangeSlider::SetVisualMode(bool on)
{
    m_bVisualMinMax = on;
    Invalidate();
}

void CRangeSlider::SetVerticalMode(bool vertical)
{
    m_bHorizontal = !vertical;
    Invalidate();
}

void CRangeSlider::SetInverted(bool inverted)
{
    // Mirroring twice restores the values, so it runs only when the mode really changes. The
    // getters report the same numbers before and after the switch.
    if (m_bInvertedMode != int(inverted))
    {
        m_bInvertedMode = inverted;
        Mirror(m_Min, m_Max);
        Mirror(m_Left, m_Right);
        Mirror(m_VisualMin, m_VisualMax);
    }
    Invalidate();
}

void CRangeSlider::Normalize()
{
    // Pulls the interval into the total range and reports each end it moves. With a range of 0 to
    // 10, an interval of 12 to 15 first has its right end set to 10, then its left end, giving 10
    // to 10 and two notifications.
    if (m_Min > m_Left)
    {
        m_Left = m_Min;
        Notify(kLeft);
        if (m_Left > m_Right)
        {
            m_Right = m_Left;
            Notify(kRight);
        }
    }
    if (m_Max < m_Right)
    {
        m_Right = m_Max;
        Notify(kRight);
        if (m_Right < m_Left)
        {
            m_Left = m_Right;
            Notify(kLeft);
        }
    }
}

void CRangeSlider::NormalizeVisual()
{
    // Unlike the interval, the visual range is corrected silently: the parent gets no message
    // about it.
    if (m_VisualMin > m_VisualMax)
        std::swap(m_VisualMin, m_VisualMax);
    if (m_Min > m_VisualMin)
    {
        m_VisualMin = m_Min;
        if (m_VisualMin > m_VisualMax)
            m_VisualMax = m_VisualMin;
    }
    if (m_Max < m_VisualMax)
    {
        m_VisualMax = m_Max;
        if (m_VisualMax < m_VisualMin)
            m_VisualMin = m_VisualMax;
    }
}

int CRangeSlider::Pos(double value) const
{
    // An empty range or channel puts every value at the channel's start.
    const double span = m_Max - m_Min;
    if (span <= 0.0 || m_nLength <= 0)
        return 0;
    // The pixel counts from the channel's start: with a range of 0 to 10 and a length of 200, the
    // value 2.5 gives 50.5 and so 50.
    return static_cast<int>((value - m_Min) / span * m_nLength + 0.5);
}

void CRangeSlider::Extent(int& thickness, int& length) const
{
    CRect client;
    GetClientRect(&client);
    thickness = m_bHorizontal ? client.Height() : client.Width();
    length = m_bHorizontal ? client.Width() : client.Height();
}

void CRangeSlider::Layout()
{
    int thickness = 0;
    int length = 0;
    Extent(thickness, length);
    m_nArrowWidth = thickness * 3 / 4;
    // Both thumbs lie outside the channel, so their widths come off the length: a control 20 thick
    // and 230 long has thumbs of 15 and a channel of 200. Pos reads m_nLength, so this must
    // precede the calls below.
    m_nLength = length - 2 * m_nArrowWidth;
    const int a = m_nArrowWidth;
    const int lx = Pos(m_Left);
    const int rx = Pos(m_Right);
    auto along = [this](int from, int to, int t0, int t1)
    { return m_bHorizontal ? CRect(from, t0, to, t1) : CRect(t0, from, t1, to); };
    // As the paint keeps them: shrunk by 1 at the left and top, by 2 at the right and bottom.
    auto shrunk = [](CRect r) { return CRect(r.left + 1, r.top + 1, r.right - 2, r.bottom - 2); };
    m_RectLeft = shrunk(along(lx, lx + a, 0, thickness));
    // The right thumb is set one arrow width further on, so the two thumbs stand side by side when
    // both values are equal.
    m_RectRight = shrunk(along(a + rx, 2 * a + rx, 0, thickness));
}

void CRangeSlider::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC_Varnholt dc(&paint, CRect(), client);
    // Brings m_nArrowWidth and m_nLength up to the current client size before the positions are
    // taken from them.
    Layout();
    int h = 0;
    int length = 0;
    Extent(h, length);
    const int a = m_nArrowWidth;
    const int lx = Pos(m_Left);
    const int rx = Pos(m_Right);
    auto pt = [this](int along, int across)
    { return m_bHorizontal ? CPoint(along, across) : CPoint(across, along); };
    auto rect = [this](int from, int t0, int to, int t1)
    { return m_bHorizontal ? CRect(from, t0, to, t1) : CRect(t0, from, t1, to); };

    CRect clip;
    dc.GetClipBox(&clip);
    CGdiObject* oldBrush = dc.SelectStockObject(GRAY_BRUSH);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(clip);

    CBrush face(GetSysColor(COLOR_BTNFACE));
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // Draws the frame at full size, then shrinks r in place. The callers pass the member
    // rectangles, so the hit areas end up as Layout computes them. A pressed thumb is left without
    // its light and shadow edges.
    auto thumb = [&](CRect& r, bool pressed)
    {
        dc.SelectObject(&face);
        dc.SelectStockObject(BLACK_PEN);
        dc.Rectangle(r);
        r.left += 1;
        r.top += 1;
        r.right -= 2;
        r.bottom -= 2;
        if (!pressed)
        {
            dc.SelectObject(&light);
            dc.MoveTo(r.left, r.bottom);
            dc.LineTo(r.left, r.top);
            dc.LineTo(r.right, r.top);
            dc.SelectObject(&shadow);
            dc.LineTo(r.right, r.bottom);
            dc.LineTo(r.left, r.bottom);
        }
    };
    auto triangle = [&](CPoint p0, CPoint p1, CPoint p2)
    {
        const CPoint pts[3] = {p0, p1, p2};
        dc.SelectStockObject(BLACK_BRUSH);
        dc.SelectStockObject(BLACK_PEN);
        dc.Polygon(pts, 3);
    };

    m_RectLeft = rect(lx, 0, lx + a, h);
    thumb(m_RectLeft, m_bTracking && m_TrackMode == kLeft);
    // Horizontal: the first thumb points right; vertical: down.
    triangle(pt(lx + a / 3, h / 3), pt(lx + a / 3, 2 * h / 3), pt(lx + 2 * a / 3, h / 2));

    m_RectRight = rect(a + rx, 0, 2 * a + rx, h);
    thumb(m_RectRight, m_bTracking && m_TrackMode == kRight);
    triangle(pt(a + rx + 2 * a / 3, h / 3), pt(a + rx + 2 * a / 3, 2 * h / 3), pt(a + rx + a / 3, h / 2));

    // The interval fills the space between the inner edges of the two thumbs.
    const CRect interval = rect(a + lx + 1, 1, a + rx, h - 1);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(NULL_PEN);
    dc.Rectangle(interval);

    // The highlight is drawn only where the visual range overlaps the interval; the max and min
    // below cut it off at the thumbs.
    if (m_bVisualMinMax && m_VisualMin < m_Right && m_Left < m_VisualMax)
    {
        CBrush highlight(RGB(255, 255, 150));
        dc.SelectObject(&highlight);
        dc.Rectangle(rect(std::max(Pos(m_VisualMin), lx) + a, 1, std::min(Pos(m_VisualMax), rx) + a, h - 1));
        dc.SelectStockObject(WHITE_BRUSH);
    }

    if (GetFocus() == this)
    {
        dc.DrawFocusRect(RectInflated(interval, -3, -3));
    }
    // The brushes and pens above are locals, so the old objects go back into the context before
    // those are destroyed.
    dc.SelectObject(static_cast<CBrush*>(oldBrush));
    dc.SelectObject(static_cast<CPen*>(oldPen));
}

void CRangeSlider::OnLButtonDown(UINT flags, CPoint pt)
{
    (void)flags;
    SetFocus();
    Invalidate();
    if (m_bTracking)
        return;
    // Hit testing uses rectangles for the present values and size, even if no paint has followed
    // the last change.
    Layout();
    const CRect between = m_bHorizontal
                              ? CRect(m_RectLeft.right + 1, 0, m_RectRight.left - 1, m_RectLeft.bottom)
                              : CRect(0, m_RectLeft.bottom + 1, m_RectLeft.right, m_RectRight.top - 1);
    const CRect* hit = nullptr;
    if (RectContains(m_RectLeft, pt))
    {
        m_TrackMode = kLeft;
        hit = &m_RectLeft;
    }
    else if (RectContains(m_RectRight, pt))
    {
        m_TrackMode = kRight;
        hit = &m_RectRight;
    }
    else if (RectContains(between, pt))
    {
        m_TrackMode = kBoth;
        hit = &between;
    }
    if (!hit)
        return;
    m_bTracking = 1;
    const CPoint centre = RectCenter(*hit);
    // Remembers how far from the part's centre the click fell. OnMouseMove subtracts it, so the
    // part does not jump under the pointer when the drag begins.
    m_ClickOffset = CPoint(pt.x - centre.x, pt.y - centre.y);
    SetCapture();
}

void CRangeSlider::OnMouseMove(UINT flags, CPoint pt)
{
    (void)flags;
    // A channel shorter than nothing (a control narrower than its arrows) takes no drags.
    if (!m_bTracking || m_nLength <= 0)
        return;
    const int a = m_nArrowWidth;
    const double c = m_bHorizontal ? pt.x - m_ClickOffset.x : pt.y - m_ClickOffset.y;
    const double span = m_Max - m_Min;
    const double L = m_nLength;
    switch (m_TrackMode)
    {
    case kLeft:
        // Inverts the layout: the left thumb's centre lies a / 2 past its position. With a = 15, a
        // length of 200 and a range of 0 to 10, c = 107 gives 100 / 200 * 10 = 5.
        m_Left = (c - a / 2) / L * span + m_Min;
        if (m_Right <= m_Left)
            m_Left = m_Right;
        if (m_Min >= m_Left)
            m_Left = m_Min;
        break;
    case kRight:
        // The right thumb's centre lies one and a half arrow widths past its position, so with the
        // same numbers c = 122 gives 5.
        m_Right = (c - 3 * a / 2) / L * span + m_Min;
        if (m_Left >= m_Right)
            m_Right = m_Left;
        if (m_Max <= m_Right)
            m_Right = m_Max;
        break;
    default:
    {
        // The width is taken before either end changes, so the interval slides as a whole and
        // stops at an end of the range without shrinking.
        const double width = m_Right - m_Left;
        const double m = (c - a) / L * span + m_Min;
        m_Left = m - width / 2;
        m_Right = m + width / 2;
        if (m_Min >= m_Left)
        {
            m_Left = m_Min;
            m_Right = m_Left + width;
        }
        if (m_Max <= m_Right)
        {
            m_Right = m_Max;
            m_Left = m_Right - width;
        }
        break;
    }
    }
    Notify(m_TrackMode);
    Invalidate();
}

void CRangeSlider::OnLButtonUp(UINT flags, CPoint pt)
{
    (void)flags;
    (void)pt;
    if (!m_bTracking)
        return;
    m_bTracking = 0;
    ReleaseCapture();
    Invalidate();
}

void CRangeSlider::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const UINT back = m_bHorizontal ? VK_LEFT : VK_UP;
    const UINT forth = m_bHorizontal ? VK_RIGHT : VK_DOWN;
    // Other keys, and the arrows with Ctrl held, go to the base class.
    if ((vk != back && vk != forth) || (GetKeyState(VK_CONTROL) & 0x8000))
    {
        CWnd::OnKeyDown(vk, repeat, flags);
        return;
    }
    Layout();
    const double span = m_Max - m_Min;
    // An empty range or a control narrower than its arrows has no step.
    if (span <= 0.0 || m_nLength <= 0)
        return;
    // One key press moves by the value of one pixel: a span of 10 over 200 pixels gives 0.05, so a
    // left end at 2.5 has index 50 and moves to 2.55.
    const double step = span / m_nLength;
    int li = static_cast<int>((m_Left - m_Min) / step + 0.5);
    int ri = static_cast<int>((m_Right - m_Min) / step + 0.5);
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    const int delta = vk == back ? -1 : 1;
    ri += delta;
    // With Shift held the left end stays, so the arrows resize the interval instead of moving it.
    if (!shift)
        li += delta;
    // A step that would leave the range or cross the ends changes no value; the parent is notified
    // either way.
    if (li >= 0 && ri <= m_nLength && ri >= li)
    {
        m_Left = li * step + m_Min;
        m_Right = ri * step + m_Min;
    }
    Notify(shift ? kRight : kBoth);
    Invalidate();
}

void CRangeSlider::OnSetFocus(CWnd* oldWnd)
{
    CWnd::OnSetFocus(oldWnd);
    // The focus rectangle depends on the focus, so gaining it needs a repaint, as losing it does
    // below.
    Invalidate();
}

void CRangeSlider::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    Invalidate();
}
