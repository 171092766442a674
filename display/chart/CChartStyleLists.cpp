/*
 * Draws list rows that show a pen style or a marker shape in place of text. The fill methods add
 * one row per number, and drawing uses the row's position as that number, so rows must stay in
 * ascending order from 0. Both lists share PaintRow, which paints the background and supplies a
 * contrasting colour.
 */
#include "display/chart/CChartStyleLists.h"

#include "display/chart/CDCEx.h"
#include "display/chart/IXGraph.h"
#include "platform/CDC.h"
#include "platform/CSysInfo.h"

namespace
{
constexpr int kRowHeight = 16;

// The row's background, selected or not; returns the colour to draw in.
COLORREF PaintRow(CDC* dc, const DRAWITEMSTRUCT* dis)
{
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(dis->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    return selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
}
} // namespace

void CLineStyleListBox::FillStyles()
{
    ResetContent();
    // The number is passed where a string pointer is expected: an owner-drawn list without strings
    // keeps it as item data and does not read it as text.
    for (int i = 0; i < kStyles; ++i)
        AddString(reinterpret_cast<const char*>(static_cast<uintptr_t>(i)));
}

void CLineStyleListBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    mis->itemHeight = kRowHeight;
    mis->itemWidth = 100;
}

void CLineStyleListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    // An owner-drawn list reports item -1 when it is empty but has the focus.
    if (!dc || static_cast<int>(dis->itemID) < 0)
        return;
    const COLORREF colour = PaintRow(dc, dis);
    CPen pen(static_cast<int>(dis->itemID), 1, colour);
    CPen* old = dc->SelectObject(&pen);
    const int y = (dis->rcItem.top + dis->rcItem.bottom) / 2;
    dc->MoveTo(dis->rcItem.left + 4, y);
    dc->LineTo(dis->rcItem.right - 4, y);
    // The pen is a local, so it has to be deselected before it is destroyed.
    dc->SelectObject(old);
}

void CMarkerListBox::FillSymbols()
{
    ResetContent();
    for (int i = 0; i < kSymbols; ++i)
        AddString(reinterpret_cast<const char*>(static_cast<uintptr_t>(i)));
}

void CMarkerListBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    mis->itemHeight = kRowHeight + 2;
    mis->itemWidth = kRowHeight;
}

void CMarkerListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc || static_cast<int>(dis->itemID) < 0)
        return;
    const COLORREF colour = PaintRow(dc, dis);
    MarkerFunc marker = m_pGraph ? m_pGraph->GetMarker(static_cast<int>(dis->itemID)) : nullptr;
    // With no chart or no marker for this row, just the background remains.
    if (!marker || !dc->Painter())
        return;
    CDCEx ex;
    ex.AttachPainter(dc->Painter());
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = ex.SelectObject(&pen);
    CBrush* oldBrush = ex.SelectObject(&brush);
    // Centres the marker: a row from 0 to 100 gives x = (100 - 16) / 2 = 42.
    const int x = (dis->rcItem.left + dis->rcItem.right - kRowHeight) / 2;
    marker(x, dis->rcItem.top + 1, kRowHeight, colour, 0, &ex);
    ex.SelectObject(oldPen);
    ex.SelectObject(oldBrush);
}
