#pragma once
// What the chart's axes and curves need of the chart that owns them. The chart control
// implements it; the axes and curves never see the window behind it.

#include "platform/CRect.h"
#include "platform/GdiDefs.h"

#include <memory>

class CDCEx;
class CXGraphAxis;
class CXGraphDataSerie;

// One of the chart's marker shapes, drawn into the square (x, y) .. (x + size, y + size).
using MarkerFunc = void (*)(int x, int y, int size, COLORREF colour, int flag, CDCEx* dc);

class IXGraph
{
public:
    virtual ~IXGraph() = default;

    // The plot area between the axes, as laid out by the last paint.
    virtual CRect GetInnerRect() const = 0;
    virtual int GetCurveCount() const = 0;
    virtual CXGraphDataSerie* GetCurve(int index) = 0;
    virtual int GetXAxisCount() const = 0;
    virtual CXGraphAxis* GetXAxis(int index) = 0;
    virtual int GetYAxisCount() const = 0;
    virtual CXGraphAxis* GetYAxis(int index) = 0;
    // Marker shape symbol of the chart's table; null for a symbol the table does not have.
    virtual MarkerFunc GetMarker(int symbol) const = 0;
    // The colour of the graph area, behind the axes' texts.
    virtual COLORREF GetGraphColor() const = 0;
    // Pick mode marks every point of a curve that shows markers.
    virtual bool IsPickMode() const = 0;
    // A drawing context of the screen the chart's window is on, for measuring texts; null
    // while the chart has no window.
    virtual std::unique_ptr<CDCEx> CreateScreenDC() = 0;
    virtual void InvalidateChart(bool erase) = 0;
};
