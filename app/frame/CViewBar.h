#pragma once
// The frame's docking bars: the five display bars and the diagram bar each host a view made from
// a runtime class, the navigation bar hosts the frame's tree.

#include "platform/CView.h"
#include "ui/CSizingControlBarCF.h"

#include <memory>

class CMainFrame;

// The bar sizes: docked horizontally, vertically, floating and the three minimum sizes.
struct CBarSizes
{
    CSize horz, vert, floating, minHorz, minVert, minFloat;
};

// What the three bar classes share: the caption bar with its six sizes, and a hosted view.
class CViewBarBase : public CSizingControlBarCF
{
public:
    // kind: 0 horizontal, 1 vertical, 2 floating, 3 to 5 their minimums, 6 the three sizes, 7 the
    // three minimums, 8 all six; any other kind changes nothing. False for such a kind.
    bool SetSizesOfKind(int cx, int cy, int kind);
    CBarSizes Sizes() const;
    CWnd* GetView() const { return m_pView; }

protected:
    explicit CViewBarBase(const CBarSizes& sizes);
    // Creates the bar and, with a runtime class, the view in it.
    BOOL CreateBar(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context, const char* title,
                   DWORD style, UINT id);
    void RecalcParentLayout();
    CCreateContext m_context;
    CWnd* m_pView = nullptr; // owned by its window's host, as the frame's view is
};

class CViewBar : public CViewBarBase
{
public:
    CViewBar();
    virtual BOOL Create(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context,
                        const char* title, DWORD style, UINT id);
    void SetBarSizes(int cx, int cy, int kind);
    // orientation 0 floating, 1 horizontal, 2 vertical; other values do nothing.
    void SetBarSize(int orientation, int cx, int cy);
};

class CViewBarDiagram : public CViewBarBase
{
public:
    CViewBarDiagram();
    virtual BOOL Create(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context,
                        const char* title, DWORD style, UINT id);
    // Kinds 0 to 8 as CViewBar; 9: the floating size, and the floating window moved to position.
    void SetBarSizes(int cx, int cy, int kind, const CPoint* position = nullptr);
    void SetFloatRect(int left, int top, int right, int bottom);
    CSize GetFloatSize() const { return m_sizeFloat; }
    // Before the start-up has completed the bar cannot be dragged or floated with the mouse.
    void SetMouseDocking(BYTE on);
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

    BYTE m_bMouseDocking = 0;
    CWnd* m_pParentWnd = nullptr;
};

class CViewBarNavi : public CViewBarBase
{
public:
    CViewBarNavi();
    BOOL Create(CWnd* parent, const char* title, DWORD style, UINT id);
};
