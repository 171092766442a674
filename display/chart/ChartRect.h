/*
 * Pure helpers that return new values and leave their arguments unchanged.
 */
#pragma once
// Rectangle arithmetic of the chart's hit tests and layout.

#include "platform/CRect.h"

#include <algorithm>

inline bool RectContains(const CRect& r, CPoint p)
{
    // Right and bottom edges are outside, so a rectangle with swapped edges contains nothing until
    // it is normalised.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

inline CRect RectInflated(const CRect& r, int dx, int dy)
{
    // Negative amounts shrink the rectangle.
    return CRect(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy);
}

inline CRect RectNormalized(const CRect& r)
{
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

inline CPoint RectCenter(const CRect& r)
{
    return CPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
