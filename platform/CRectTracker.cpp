/*
 * Works out where a tracked rectangle's border and handles lie, draws them and tells which part a
 * point hits. The geometry starts from NormalRect, so m_rect may have its corners swapped. Draw
 * and HitTest both take handle positions from GetHandleRect, which keeps what is seen and what can
 * be grabbed the same. Their loops rely on the hit codes running without gaps from hitTopLeft to
 * hitLeft.
 */
#include "CRectTracker.h"

#include "CDC.h"

namespace
{
bool Contains(const CRect& r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

CRect CRectTracker::NormalRect() const
{
    return CRect(std::min(m_rect.left, m_rect.right), std::min(m_rect.top, m_rect.bottom),
                 std::max(m_rect.left, m_rect.right), std::max(m_rect.top, m_rect.bottom));
}

CRect CRectTracker::GetHandleRect(int handle) const
{
    const CRect r = NormalRect();
    const int s = std::max(1, m_nHandleSize);
    // Outside handles sit just beyond the edges, inside ones just within them.
    const bool out = (m_nStyle & resizeOutside) != 0;
    // With r = (10, 10, 50, 30) and s = 6, the outside top left handle is (4, 4, 10, 10) and the
    // inside one (10, 10, 16, 16). If both resize styles are set, outside wins.
    const int left = out ? r.left - s : r.left;
    const int right = out ? r.right : r.right - s;
    const int top = out ? r.top - s : r.top;
    const int bottom = out ? r.bottom : r.bottom - s;
    const int midX = (r.left + r.right) / 2 - s / 2;
    const int midY = (r.top + r.bottom) / 2 - s / 2;
    int x = 0;
    int y = 0;
    switch (handle)
    {
    case hitTopLeft:
        x = left, y = top;
        break;
    case hitTopRight:
        x = right, y = top;
        break;
    case hitBottomRight:
        x = right, y = bottom;
        break;
    case hitBottomLeft:
        x = left, y = bottom;
        break;
    case hitTop:
        x = midX, y = top;
        break;
    case hitRight:
        x = right, y = midY;
        break;
    case hitBottom:
        x = midX, y = bottom;
        break;
    case hitLeft:
        x = left, y = midY;
        break;
    default:
        return CRect();
    }
    return CRect(x, y, x + s, y + s);
}

CRect CRectTracker::GetTrueRect() const
{
    CRect r = NormalRect();
    if (m_nStyle & (resizeOutside | hatchedBorder))
    {
        const int s = std::max(1, m_nHandleSize);
        // Grows by one handle size even when both styles are set, as the hatched band and the
        // outside handles share the same strip.
        r = CRect(r.left - s, r.top - s, r.right + s, r.bottom + s);
    }
    return r;
}

void CRectTracker::Draw(CDC* dc) const
{
    if (!dc)
        return;
    const CRect r = NormalRect();
    const int s = std::max(1, m_nHandleSize);
    dc->SaveDC();
    if (m_nStyle & (solidLine | dottedLine))
    {
        CPen pen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
        dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->SetBkMode(TRANSPARENT);
        dc->Rectangle(r);
    }
    CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    if (m_nStyle & hatchedBorder)
    {
        // A band one handle wide around the outside of the rectangle.
        dc->FillRect(CRect(r.left - s, r.top - s, r.right + s, r.top), &hatch);
        dc->FillRect(CRect(r.left - s, r.bottom, r.right + s, r.bottom + s), &hatch);
        // The side bands stop at top and bottom, since the two bands above already cover the
        // corners.
        dc->FillRect(CRect(r.left - s, r.top, r.left, r.bottom), &hatch);
        dc->FillRect(CRect(r.right, r.top, r.right + s, r.bottom), &hatch);
    }
    if (m_nStyle & hatchInside)
        dc->FillRect(r, &hatch);
    if (HasHandles())
        for (int h = hitTopLeft; h <= hitLeft; ++h)
            dc->FillSolidRect(GetHandleRect(h), RGB(0, 0, 0));
    dc->RestoreDC(-1);
}

int CRectTracker::HitTest(CPoint point) const
{
    // Corners have the lowest codes, so they win where handles overlap on a small rectangle.
    if (HasHandles())
        for (int h = hitTopLeft; h <= hitLeft; ++h)
            if (Contains(GetHandleRect(h), point))
                return h;
    // The hatched band counts as the middle; without it, the gaps between outside handles hit
    // nothing.
    const CRect r = (m_nStyle & hatchedBorder) ? GetTrueRect() : NormalRect();
    return Contains(r, point) ? hitMiddle : hitNothing;
}
