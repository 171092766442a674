#include "CViewBar.h"

#include "CMainFrame.h"

#include "platform/CWinApp.h"

#include <QDockWidget>
#include <QMainWindow>

namespace
{
CMainFrame* FrameOfBar(const CWnd* bar)
{
    for (CWnd* w = bar ? bar->GetParent() : nullptr; w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CMainFrame*>(w))
            return frame;
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
} // namespace

CViewBarBase::CViewBarBase(const CBarSizes& sizes) : m_sizes(sizes)
{
    m_sizeHorz = sizes.horz;
    m_sizeVert = sizes.vert;
    m_sizeFloat = sizes.floating;
}

BOOL CViewBarBase::CreateBar(CWnd* parent, const CRuntimeClass* viewClass, CCreateContext* context,
                             const char* title, DWORD style, UINT id)
{
    if (context)
        m_context = *context;
    m_context.m_pNewViewClass = viewClass;
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame || !CControlBar::Create(title, frame, id, style))
        return FALSE;
    if (!viewClass)
        return TRUE;
    std::unique_ptr<CWnd> wnd(viewClass->m_pfnCreateWnd());
    auto* view = dynamic_cast<CView*>(wnd.get());
    if (!view)
        return FALSE;
    view->SetDocument(m_context.m_pCurrentDoc);
    if (!view->Create(viewClass->m_lpszClassName, "", WS_CHILD | WS_VISIBLE, CRect(), this,
                      AFX_IDW_PANE_FIRST))
        return FALSE;
    auto* link = dynamic_cast<CHostLink*>(view->Host());
    if (!link)
        return FALSE;
    link->m_ownedDefault.reset(wnd.release());
    m_pView = view;
    SetChild(view);
    return TRUE;
}

bool CViewBarBase::SetSizesOfKind(int cx, int cy, int kind)
{
    const CSize s{cx, cy};
    switch (kind)
    {
    case 0:
        m_sizes.horz = s;
        break;
    case 1:
        m_sizes.vert = s;
        break;
    case 2:
        m_sizes.floating = s;
        break;
    case 3:
        m_sizes.minHorz = s;
        break;
    case 4:
        m_sizes.minVert = s;
        break;
    case 5:
        m_sizes.minFloat = s;
        break;
    case 6:
        m_sizes.horz = m_sizes.vert = m_sizes.floating = s;
        break;
    case 7:
        m_sizes.minHorz = m_sizes.minVert = m_sizes.minFloat = s;
        break;
    case 8:
        m_sizes.horz = m_sizes.vert = m_sizes.floating = s;
        m_sizes.minHorz = m_sizes.minVert = m_sizes.minFloat = s;
        break;
    default:
        return false;
    }
    m_sizeHorz = m_sizes.horz;
    m_sizeVert = m_sizes.vert;
    m_sizeFloat = m_sizes.floating;
    return true;
}

// The docked size of the bar's side goes to the frame's layout.
void CViewBarBase::RecalcParentLayout()
{
    CMainFrame* frame = FrameOfBar(this);
    auto* dock = qobject_cast<QDockWidget*>(Host());
    if (!frame || !dock || !frame->MainWindow())
        return;
    switch (GetDockBarId())
    {
    case AFX_IDW_DOCKBAR_LEFT:
    case AFX_IDW_DOCKBAR_RIGHT:
        frame->MainWindow()->resizeDocks({dock}, {m_sizes.vert.cx}, Qt::Horizontal);
        frame->MainWindow()->resizeDocks({dock}, {m_sizes.vert.cy}, Qt::Vertical);
        break;
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_BOTTOM:
        frame->MainWindow()->resizeDocks({dock}, {m_sizes.horz.cy}, Qt::Vertical);
        frame->MainWindow()->resizeDocks({dock}, {m_sizes.horz.cx}, Qt::Horizontal);
        break;
    case AFX_IDW_DOCKBAR_FLOAT:
        dock->resize(m_sizes.floating.cx, m_sizes.floating.cy);
        break;
    default:
        break;
    }
}

void CViewBarBase::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    switch (GetDockBarId())
    {
    case AFX_IDW_DOCKBAR_LEFT:
    case AFX_IDW_DOCKBAR_RIGHT:
        m_sizes.vert = m_sizeVert;
        break;
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_BOTTOM:
        m_sizes.horz = m_sizeHorz;
        break;
    case AFX_IDW_DOCKBAR_FLOAT:
        m_sizes.floating = m_sizeFloat;
        break;
    default:
        break;
    }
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
    SetMouseDocking(m_bMouseDocking);
    return TRUE;
}

void CViewBarDiagram::SetMouseDocking(BYTE on)
{
    m_bMouseDocking = on;
    CControlBar::SetMouseDocking(on != 0);
}

void CViewBarDiagram::SetBarSizes(int cx, int cy, int kind, const CPoint* position)
{
    if (kind == 9)
    {
        m_sizes.floating = {cx, cy};
        m_sizeFloat = m_sizes.floating;
        if (position)
            CControlBar::SetFloatRect(CRect(position->x, position->y, position->x + cx, position->y + cy));
        else if (auto* dock = qobject_cast<QDockWidget*>(Host()); dock && dock->isFloating())
            dock->resize(cx, cy);
        return;
    }
    if (SetSizesOfKind(cx, cy, kind))
        RecalcParentLayout();
}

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
    return CreateBar(parent, nullptr, nullptr, title, style, id);
}
