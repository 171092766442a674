/*
 * Builds the docking bars and puts a view into those that have a view class. The bar classes
 * differ in their starting sizes and mouse handling but share CreateBar for creation and
 * SetSizesOfKind for storing sizes. Storing alone changes nothing on the screen: the SetBarSizes
 * methods follow it with RecalcParentLayout, except for the diagram bar's kind 9, which acts on
 * the floating window.
 */
#include "CViewBar.h"

#include "CMainFrame.h"

#include "platform/CWinApp.h"

#include <QDockWidget>
#include <QMainWindow>

CViewBarBase::CViewBarBase(const CBarSizes& sizes)
{
    m_sizeHorz = sizes.horz;
    m_sizeVert = sizes.vert;
    m_sizeFloat = sizes.floating;
    m_sizeMinHorz = sizes.minHorz;
    m_sizeMinVert = sizes.minVert;
    m_sizeMinFloat = sizes.minFloat;
}

CBarSizes CViewBarBase::Sizes() const
{
    // Filled by position: the order must match CBarSizes, and a swap would still compile since the
    // fields share one type.
    return {m_sizeHorz, m_sizeVert, m_sizeFloat, m_sizeMinHorz, m_sizeMinVert, m_sizeMinFloat};
}

// Creates the bar first, since the view becomes its child. A failure after that deletes the new
// view but leaves the bar created, with m_pView unset.
BOOL CViewBarBase::CreateBar(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context,
                             const char* title, DWORD style, UINT id)
{
    if (context)
        m_context = *context;
    m_context.m_pNewViewClass = viewClass;
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame || !CSizingControlBarCF::Create(title, frame, id, style))
        return FALSE;
    if (!viewClass)
        return TRUE;
    std::unique_ptr<CWnd> wnd(viewClass->m_pfnCreateWnd());
    auto* view = dynamic_cast<CView*>(wnd.get());
    if (!view)
        return FALSE;
    // The document is set before the window exists, so the view already has it during creation.
    view->SetDocument(m_context.m_pCurrentDoc);
    if (!view->Create(viewClass->m_lpszClassName, "", WS_CHILD | WS_VISIBLE, CRect(), this,
                      AFX_IDW_PANE_FIRST))
        return FALSE;
    auto* link = dynamic_cast<CHostLink*>(view->Host());
    if (!link)
        return FALSE;
    // Ownership passes from the local pointer to the window's host here; m_pView only refers to
    // the view.
    link->m_ownedDefault.reset(wnd.release());
    m_pView = view;
    SetChild(view);
    return TRUE;
}

bool CViewBarBase::SetSizesOfKind(int cx, int cy, int kind)
{
    const CSize size{cx, cy};
    switch (kind)
    {
    case 0:
        m_sizeHorz = size;
        break;
    case 1:
        m_sizeVert = size;
        break;
    case 2:
        m_sizeFloat = size;
        break;
    case 3:
        m_sizeMinHorz = size;
        break;
    case 4:
        m_sizeMinVert = size;
        break;
    case 5:
        m_sizeMinFloat = size;
        break;
    case 6:
        m_sizeHorz = m_sizeVert = m_sizeFloat = size;
        break;
    case 7:
        m_sizeMinHorz = m_sizeMinVert = m_sizeMinFloat = size;
        break;
    case 8:
        m_sizeHorz = m_sizeVert = m_sizeFloat = size;
        m_sizeMinHorz = m_sizeMinVert = m_sizeMinFloat = size;
        break;
    default:
        return false;
    }
    return true;
}

// The docked size of the bar's side goes to the frame's layout.
void CViewBarBase::RecalcParentLayout()
{
    ApplySizeToDock();
}

// ---- CViewBar ----

CViewBar::CViewBar() : CViewBarBase({{274, 95}, {274, 111}, {259, 93}, {274, 95}, {274, 111}, {259, 93}}) {}

BOOL CViewBar::Create(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context,
                      const char* title, DWORD style, UINT id)
{
    return CreateBar(parent, viewClass, context, title, style, id);
}

void CViewBar::SetBarSizes(int cx, int cy, int kind)
{
    if (SetSizesOfKind(cx, cy, kind))
        RecalcParentLayout();
}

void CViewBar::SetBarSize(int orientation, int cx, int cy)
{
    // Indexed by orientation: 0 becomes kind 2, 1 becomes kind 0, 2 becomes kind 1. The minimum
    // sizes stay as they are.
    static constexpr int kKinds[] = {2, 0, 1};
    if (orientation >= 0 && orientation <= 2)
        SetBarSizes(cx, cy, kKinds[orientation]);
}

// ---- CViewBarDiagram ----

CViewBarDiagram::CViewBarDiagram()
    : CViewBarBase({{200, 160}, {200, 160}, {200, 160}, {200, 160}, {200, 160}, {200, 160}})
{
}

BOOL CViewBarDiagram::Create(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context,
                             const char* title, DWORD style, UINT id)
{
    m_pParentWnd = parent;
    if (!CreateBar(parent, viewClass, context, title, style, id))
        return FALSE;
    // Hands the stored flag to the new bar; it is 0, so docking by mouse is off, unless it was set
    // earlier.
    SetMouseDocking(m_bMouseDocking);
    return TRUE;
}

// Pass 0 or 1: the base takes any nonzero value as on, but the two mouse handlers below forward
// clicks only at exactly 1.
void CViewBarDiagram::SetMouseDocking(BYTE on)
{
    m_bMouseDocking = on;
    CControlBar::SetMouseDocking(on != 0);
}

void CViewBarDiagram::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bMouseDocking == 1)
        CViewBarBase::OnLButtonDown(flags, point);
}

void CViewBarDiagram::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (m_bMouseDocking == 1)
        CViewBarBase::OnLButtonDblClk(flags, point);
}

void CViewBarDiagram::SetBarSizes(int cx, int cy, int kind, const CPoint* position)
{
    // Leaves the docked sizes alone, so no layout follows. Without a position the window is
    // resized only if it floats now; otherwise just the stored size changes.
    if (kind == 9)
    {
        m_sizeFloat = {cx, cy};
        if (position)
            CControlBar::SetFloatRect(CRect(position->x, position->y, position->x + cx, position->y + cy));
        else if (auto* dock = qobject_cast<QDockWidget*>(Host()); dock && dock->isFloating())
            dock->resize(cx, cy);
        return;
    }
    if (SetSizesOfKind(cx, cy, kind))
        RecalcParentLayout();
}

// Turns edges into a size and a corner: 100, 50, 400, 210 becomes 300 by 160 at 100, 50.
void CViewBarDiagram::SetFloatRect(int left, int top, int right, int bottom)
{
    const CPoint at{left, top};
    SetBarSizes(right - left, bottom - top, 9, &at);
}

// ---- CViewBarNavi ----

CViewBarNavi::CViewBarNavi()
    : CViewBarBase({{200, 400}, {200, 400}, {200, 400}, {50, 50}, {50, 50}, {50, 50}})
{
}

BOOL CViewBarNavi::Create(CWnd* parent, const char* title, DWORD style, UINT id)
{
    // With no view class, CreateBar stops once the bar exists, and GetView stays null.
    return CreateBar(parent, nullptr, nullptr, title, style, id);
}
