#pragma once
// Turns a page's print context into drawing on its device context: text in a font of the
// state's point size and flags, lines, boxes and filled rectangles. Every coordinate is the
// state's, shifted right by its horizontal offset.

#include "CPageState.h"

class CPrinter
{
public:
    virtual ~CPrinter() = default;
    // Measures the state's text as PrintText would print it; the measured rectangle goes into
    // the state, the text metrics stay as they are.
    virtual void MeasureText(CPageState* ps);
    // Prints the state's text and puts its measured rectangle and the text metrics into the
    // state. An empty text changes nothing.
    virtual void PrintText(CPageState* ps, double lineSpacing);
    // A straight line from (left, top) to (right, bottom) in the line flags' style.
    virtual void Line(CPageState* ps, int penWidth);
    // The state's rectangle outlined with the pen and filled with the fill flags' brush.
    virtual void Box(CPageState* ps, int penWidth);
    virtual void Fill(CPageState* ps);

    // The rectangle a text goes into: shifted by the offset, its right edge no further than
    // the page width less the offset.
    static CRect TextRect(const CPageState& ps);
    // The font of the state's point size, flags and face on a device of logPixelsY.
    static LOGFONT TextFont(const CPageState& ps, int logPixelsY);
    static UINT TextFormat(UINT textFlags);
    static int StockBrush(UINT fillFlags);
    static int LineStyle(UINT lineFlags);
    static int BoxStyle(UINT lineFlags);

private:
    void Text(CPageState* ps, bool print);
};
