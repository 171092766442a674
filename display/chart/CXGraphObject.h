#pragma once
// The base of everything the chart draws and keeps: curves, axes, labels. The chart calls
// Draw when it paints, the edit and size operations from its mouse handling.

#include "CDCEx.h"
#include "IXGraph.h"
#include "platform/CRectTracker.h"

class CArchive;

class CXGraphObject
{
public:
    CXGraphObject() = default;
    virtual ~CXGraphObject() = default;
    CXGraphObject(const CXGraphObject&) = default;
    CXGraphObject& operator=(const CXGraphObject&) = default;

    // Stores or loads the object's record in the graph archive.
    virtual void Serialize(CArchive& ar);
    virtual void Draw(CDCEx*) {}
    virtual void BeginEdit() {}
    virtual void EndEdit() {}
    // Shows the tracker (hatched border, handles outside) on the object's rectangle.
    virtual CRect BeginSize();
    virtual void EndSize() { m_bSizing = false; }
    virtual void ShowContextMenu() {}

    void SetVisible(bool visible) { m_bVisible = visible; }
    bool GetVisible() const { return m_bVisible; }
    void SetRect(const CRect& rect) { m_rect = rect; }
    void SetColor(COLORREF colour) { m_crColor = colour; }
    COLORREF GetColor() const { return m_crColor; }
    void SetGraph(IXGraph* graph) { m_pGraph = graph; }
    IXGraph* GetGraph() const { return m_pGraph; }

    CRect m_rect;
    bool m_bSelected = false;
    bool m_bEditing = false;
    bool m_bMovable = false;
    bool m_bSizable = false;
    bool m_bSizing = false;
    bool m_bVisible = true;
    bool m_bEditable = true;
    // An object its owner still uses: the chart's Delete key and ResetAll leave it alone.
    bool m_bHeld = false;
    COLORREF m_crColor = 0;
    IXGraph* m_pGraph = nullptr;
    CRectTracker m_Tracker;
};
