#pragma once
// A rectangle being moved or sized with the mouse: a hatched border and eight handles around
// it, and which handle a point hits. The drag itself is driven by the window that owns it.

#include "CRect.h"
#include "GdiDefs.h"

class CDC;

class CRectTracker
{
public:
    enum StyleFlags
    {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit
    {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const CRect& rect, UINT style) : m_rect(rect), m_nStyle(style) {}

    void Draw(CDC* dc) const;
    // The handle or the inside the point lies on; handles win over the inside.
    int HitTest(CPoint point) const;
    // The rectangle of handle (hitTopLeft .. hitLeft); empty for any other value.
    CRect GetHandleRect(int handle) const;
    // The rectangle with the border and outside handles: everything Draw may touch.
    CRect GetTrueRect() const;

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 6;

private:
    bool HasHandles() const { return (m_nStyle & (resizeInside | resizeOutside)) != 0; }
    // The rectangle the border runs around, with its corners in order.
    CRect NormalRect() const;
};
