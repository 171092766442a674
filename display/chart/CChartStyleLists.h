#pragma once
// The owner-drawn lists of the axis and curve pages: pen styles drawn as lines, and the chart's
// marker shapes.

#include "platform/CListBox.h"

class IXGraph;

// Five rows, PS_SOLID to PS_DASHDOTDOT, each drawn as a line of its style.
class CLineStyleListBox : public CListBox
{
public:
    static constexpr int kStyles = 5;
    void FillStyles();
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

// Eight rows, each drawn with the chart's marker shape of that number.
class CMarkerListBox : public CListBox
{
public:
    static constexpr int kSymbols = 8;
    void SetGraph(IXGraph* graph) { m_pGraph = graph; }
    void FillSymbols();
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

private:
    IXGraph* m_pGraph = nullptr;
};
