/*
 * Hosts the program's main window and ties its menu, bars, status line and view to command
 * handling. LoadFrame builds the window while the creation context is set, and OnCreate passes
 * that context on to CreateView. Menu messages arrive in WindowProc, which refreshes the popup's
 * items or sends the prompt text to the status bar. An idle pass keeps the status bar and the
 * visible bars current. Bar positions travel through CBarLayout between the live docks and the
 * settings store, and are checked against the existing bars before anything moves.
 */
#include "CFrameWnd.h"

#include "CImageList.h"
#include "CSettingsStore.h"
#include "CStringTable.h"
#include "CWinApp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace
{
Qt::DockWidgetArea AreaOf(UINT dockBarId)
{
    switch (dockBarId)
    {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::RightDockWidgetArea;
    }
}

// Picks the side for a bar docked without a stated one. The order of the tests decides when
// several sides are allowed: left and right together give left. Bottom is also the answer when no
// side bit is set.
UINT FirstAllowedDockId(DWORD sides)
{
    if (sides & CBRS_ALIGN_TOP)
        return AFX_IDW_DOCKBAR_TOP;
    if (sides & CBRS_ALIGN_LEFT)
        return AFX_IDW_DOCKBAR_LEFT;
    if (sides & CBRS_ALIGN_RIGHT)
        return AFX_IDW_DOCKBAR_RIGHT;
    return AFX_IDW_DOCKBAR_BOTTOM;
}

// Saving and loading share these names; changing one makes layouts already stored under it
// unreadable.
const char* const kLayoutValue = "Bars";
const char* const kQtStateValue = "QtState";
} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

QMainWindow* CFrameWnd::MainWindow() const
{
    return qobject_cast<QMainWindow*>(m_host.data());
}

QWidget* CFrameWnd::CreateHost(QWidget* parent, DWORD)
{
    auto* host = new CHost<QMainWindow>(parent);
    // A QMainWindow is a separate window even when it has a parent; this flag makes it sit inside
    // the parent instead.
    if (parent)
        host->setWindowFlags(Qt::Widget);
    host->setDockNestingEnabled(true);
    // The status-bar panes update when the program is idle.
    auto* idle = new QTimer(host);
    idle->setInterval(250);
    // The frame is looked up through the host on each tick instead of being captured, so a tick
    // that finds no frame does nothing. With the host as context, Qt drops the connection when the
    // host is destroyed.
    QObject::connect(idle, &QTimer::timeout, host,
                     [host]
                     {
                         if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromWidget(host)))
                             f->OnIdleUpdateCmdUI();
                     });
    idle->start();
    // This signal comes just before the event loop waits, so states are refreshed as soon as
    // pending input is handled. The timer covers changes that happen while no event wakes the
    // loop.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, host,
                         [host]
                         {
                             if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromWidget(host)))
                                 f->OnIdleUpdateCmdUI();
                         });
    return host;
}

BOOL CFrameWnd::PreCreateWindow(DWORD&)
{
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDResource = resourceId;
    // The style is passed by reference, so an override can change it before the window is made, or
    // refuse the window altogether.
    if (!PreCreateWindow(style))
        return FALSE;
    CString caption;
    CStringTable::Builtin().Lookup(resourceId, caption);
    // A missing menu resource does not fail the load; the frame then simply has no menu of its
    // own.
    auto menu = std::make_unique<CMenu>();
    if (!menu->LoadMenu(resourceId))
        menu.reset();
    // The context belongs to the caller and is valid just for this call: OnCreate reads it while
    // Create runs, and it is cleared on success and failure alike. WS_VISIBLE is taken out so the
    // half-built frame does not show.
    m_pCreateContext = context;
    const BOOL ok = CWnd::Create("AfxFrameOrView", caption, style & ~WS_VISIBLE, CRect(), parent, 0);
    m_pCreateContext = nullptr;
    if (!ok)
        return FALSE;
    const QPixmap icon = LoadImageResource(resourceId, 32);
    if (!icon.isNull())
        m_host->setWindowIcon(QIcon(icon));
    if (menu)
    {
        // m_defaultMenu owns the menu while m_pMenu just points to it. Attaching waits until here
        // because DrawMenuBar needs the main window.
        m_defaultMenu = std::move(menu);
        SetMenu(m_defaultMenu.get());
    }
    return TRUE;
}

int CFrameWnd::OnCreate()
{
    return OnCreateClient(m_pCreateContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* context)
{
    // A frame without a context or view class is valid, so this counts as success; FALSE would
    // make OnCreate return -1.
    if (!context || !context->m_pNewViewClass)
        return TRUE;
    return CreateView(context) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CWnd* wnd = context->m_pNewViewClass->m_pfnCreateWnd();
    auto* view = dynamic_cast<CView*>(wnd);
    if (!view)
    {
        // The factory made an object of another kind; nothing owns it yet, so it is deleted here.
        delete wnd;
        return nullptr;
    }
    // The document is set before Create so the view already has it while its window is being
    // built.
    view->SetDocument(context->m_pCurrentDoc);
    if (!view->Create(context->m_pNewViewClass->m_lpszClassName, "", WS_CHILD | WS_VISIBLE, CRect(), this,
                      id))
    {
        // Ownership passes to the host further down, so a failed creation must still delete the
        // view by hand.
        delete view;
        return nullptr;
    }
    // The view's host owns the object from now on.
    if (auto* link = dynamic_cast<CHostLink*>(view->Host()))
        link->m_ownedDefault.reset(view);
    if (QMainWindow* mw = MainWindow())
    {
        // Between the bars a view larger than its area scrolls (see CView::FollowChildExtent).
        auto* area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        // The focus stays with the controls; the area only scrolls.
        area->setFocusPolicy(Qt::NoFocus);
        // The view grows with the area and scroll bars appear once the area is smaller than the
        // view's minimum size.
        area->setWidgetResizable(true);
        area->setWidget(view->Host());
        mw->setCentralWidget(area);
    }
    // The first view stays active; later ones need SetActiveView.
    if (!m_pActiveView)
        m_pActiveView = view;
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible)
{
    if (!m_host)
        return;
    // OnInitialUpdate may destroy widgets, so the list is taken beforehand through QPointers,
    // which turn null when their widget goes.
    std::vector<QPointer<QWidget>> hosts;
    for (QWidget* w : m_host->findChildren<QWidget*>())
        hosts.emplace_back(w);
    for (const QPointer<QWidget>& w : hosts)
        if (w)
            if (auto* view = dynamic_cast<CView*>(FromWidget(w)))
                view->OnInitialUpdate();
    if (makeVisible)
        ShowWindow(SW_SHOW);
}

// ---- menu ----

BOOL CFrameWnd::SetMenu(CMenu* menu)
{
    // The pointer is kept without ownership, so the menu must outlive its use here. Null empties
    // the menu bar.
    m_pMenu = menu;
    DrawMenuBar();
    return TRUE;
}

void CFrameWnd::DrawMenuBar()
{
    QMainWindow* mw = MainWindow();
    if (!mw)
        return;
    if (m_pMenu)
        m_pMenu->RealizeMenuBar(mw->menuBar(), this);
    else
        mw->menuBar()->clear();
}

void CFrameWnd::UpdateMenuPopup(CMenu* popup)
{
    if (!popup)
        return;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i)
    {
        const UINT id = popup->GetMenuItemID(i);
        // Separators report 0 and submenus -1; neither carries a command to update.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_pMenu = popup;
        const UINT pos = static_cast<UINT>(i);
        // The callbacks address the item by position, so an id used twice in the popup still
        // changes just the item being updated.
        ui.onEnable = [popup, pos](bool on)
        { popup->EnableMenuItem(pos, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED)); };
        ui.onCheck = [popup, pos](int check)
        { popup->CheckMenuItem(pos, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED)); };
        ui.onText = [popup, pos, id](const CString& text)
        { popup->ModifyMenu(pos, MF_BYPOSITION | MF_STRING, id, text); };
        ui.DoUpdate(this, true);
    }
}

void CFrameWnd::GetMessageString(UINT id, CString& text) const
{
    // The prompt is the text before the first line break.
    text.Empty();
    CString full;
    if (CStringTable::Builtin().Lookup(id, full))
    {
        // A resource text "Open a file\nOpen" gives "Open a file". An unknown id leaves the text
        // empty.
        const int nl = full.Find('\n');
        text = nl >= 0 ? full.Left(nl) : full;
    }
}

void CFrameWnd::OnMenuSelect(UINT id, UINT flags, CMenu* menu)
{
    // Flags of 0xFFFF with no menu are the Windows sign that the menu has closed, so the idle
    // prompt returns. Submenus and separators leave the current prompt standing.
    if (flags == 0xFFFF && menu == nullptr)
        SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    else if (!(flags & (MF_POPUP | MF_SEPARATOR)) && id != 0)
        SendMessage(WM_SETMESSAGESTRING, id);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM id, LPARAM text)
{
    // A text passed in lParam wins over the id's string; with both zero the pane is cleared. The
    // id is remembered even when a text was given, and the previous id is returned so a caller can
    // restore it.
    const UINT prev = m_nIDLastMessage;
    CString message;
    if (text)
        message = reinterpret_cast<const char*>(text);
    else if (id)
        GetMessageString(static_cast<UINT>(id), message);
    m_nIDLastMessage = static_cast<UINT>(id);
    if (m_pStatusBar && m_pStatusBar->GetCount() > 0)
        m_pStatusBar->SetPaneText(0, message);
    return prev;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITMENUPOPUP:
        // The command-update pass first, then the frame's own handler.
        UpdateMenuPopup(reinterpret_cast<CMenu*>(wParam));
        OnInitMenuPopup(reinterpret_cast<CMenu*>(wParam), static_cast<UINT>(lParam), FALSE);
        return 0;
    // The low word holds the item id and the high word its flags; lParam carries a CMenu pointer,
    // not a menu handle.
    case WM_MENUSELECT:
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CMenu*>(lParam));
        return 0;
    case WM_SETMESSAGESTRING:
        return OnSetMessageString(wParam, lParam);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT id, UINT code, CCmdUI* ui, bool probeOnly)
{
    if (CWnd::OnCmdMsg(id, code, ui, probeOnly))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui, probeOnly);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (m_pStatusBar && m_pStatusBar->IsCreated())
        m_pStatusBar->OnUpdateCmdUI(this, FALSE);
    // A bar's handler may delete bars: walk a copy and skip those gone meanwhile.
    const std::vector<CControlBar*> bars = m_bars;
    // The search compares pointers without following them, and it must stay ahead of
    // IsWindowVisible, which would otherwise run on a deleted bar.
    for (CControlBar* b : bars)
        if (std::find(m_bars.begin(), m_bars.end(), b) != m_bars.end() && b->IsWindowVisible())
            b->OnUpdateCmdUI(this, FALSE);
}

BOOL CFrameWnd::OnBarHidden(HWND)
{
    return FALSE;
}

void CFrameWnd::PostNcDestroy()
{
    m_bars.clear();
    m_pStatusBar = nullptr;
    m_pActiveView = nullptr;
    // Destroying the main window ends the program's event loop, whatever other window is still
    // open: a quit would first ask those windows, and one that refuses its close (the search
    // for a sensor) would keep the program running without its window.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
    {
        app->m_pMainWnd = nullptr;
        QCoreApplication::exit(0);
    }
    // Must stay last, as no member may be touched after it.
    if (m_bAutoDelete)
        delete this;
}

// ---- bars ----

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, const CRect*)
{
    QMainWindow* mw = MainWindow();
    auto* dock = bar ? qobject_cast<QDockWidget*>(bar->Host()) : nullptr;
    if (!mw || !dock)
        return;
    // Zero means the caller leaves the side open, so the bar's own allowed sides decide.
    if (dockBarId == 0)
        dockBarId = FirstAllowedDockId(bar->GetDockingSides());
    if (dock->isFloating())
        dock->setFloating(false);
    // In call order, so bars docked to one side stack in that order.
    mw->addDockWidget(AreaOf(dockBarId), dock, Qt::Vertical);
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD)
{
    auto* dock = bar ? qobject_cast<QDockWidget*>(bar->Host()) : nullptr;
    if (!dock)
        return;
    // A bar that was never docked gets a place on the right first, so the main window knows it and
    // it has an area to return to.
    if (MainWindow() && MainWindow()->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
        MainWindow()->addDockWidget(Qt::RightDockWidgetArea, dock);
    // Floating comes before the move: a floating dock is placed in screen coordinates, a docked
    // one relative to its parent.
    dock->setFloating(true);
    dock->move(point.x, point.y);
}

void CFrameWnd::ShowControlBar(CWnd* bar, BOOL show, BOOL)
{
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    // Bars whose window does not exist are passed over, so callers may use the result's host
    // straight away.
    for (CControlBar* b : m_bars)
        if (b->GetDlgCtrlID() == id && b->IsCreated())
            return b;
    return nullptr;
}

void CFrameWnd::SetBarSize(CControlBar* bar, int size)
{
    QMainWindow* mw = MainWindow();
    auto* dock = bar ? qobject_cast<QDockWidget*>(bar->Host()) : nullptr;
    if (!mw || !dock)
        return;
    // The size is a height for bars at the top or bottom and a width otherwise: 200 on a left bar
    // makes it 200 pixels wide.
    const Qt::DockWidgetArea a = mw->dockWidgetArea(dock);
    const Qt::Orientation o =
        (a == Qt::TopDockWidgetArea || a == Qt::BottomDockWidgetArea) ? Qt::Vertical : Qt::Horizontal;
    mw->resizeDocks({dock}, {size}, o);
}

CBarLayout CFrameWnd::CaptureBarLayout() const
{
    CBarLayout layout;
    int order = 0;
    for (CControlBar* b : m_bars)
    {
        if (!b->IsCreated())
            continue;
        CBarLayoutEntry e;
        e.id = b->GetDlgCtrlID();
        e.dockBarId = b->GetDockBarId();
        // isHidden reports the bar's own state, so a shown bar inside a frame that is itself
        // hidden is still stored as visible.
        e.visible = !b->Host()->isHidden();
        e.floating = b->IsFloating();
        e.floatRect = b->GetFloatRect();
        e.order = order++;
        layout.bars.push_back(e);
    }
    if (QMainWindow* mw = MainWindow())
    {
        // Qt's own state adds details the entries do not hold, such as dock sizes and tabs. Qt
        // matches docks by object name when restoring it.
        const QByteArray s = mw->saveState();
        layout.qtState.assign(s.begin(), s.end());
    }
    return layout;
}

bool CFrameWnd::VerifyBarLayout(const CBarLayout& layout) const
{
    // The check runs one way: each stored entry needs a created bar, while a bar absent from the
    // layout is no obstacle. An empty layout passes.
    for (const CBarLayoutEntry& e : layout.bars)
        if (!GetControlBar(e.id))
            return false;
    return true;
}

bool CFrameWnd::ApplyBarLayout(const CBarLayout& layout)
{
    // Checked before the first bar moves, so a layout naming an unknown bar changes nothing.
    if (!VerifyBarLayout(layout))
        return false;
    QMainWindow* mw = MainWindow();
    for (const CBarLayoutEntry& e : layout.bars)
    {
        CControlBar* b = GetControlBar(e.id);
        // An entry that neither floats nor names a side is left where it is; passing 0 to
        // DockControlBar would pick a side for it.
        if (e.floating)
            b->SetFloatRect(e.floatRect);
        else if (e.dockBarId)
            DockControlBar(b, e.dockBarId);
        b->ShowWindow(e.visible ? SW_SHOW : SW_HIDE);
    }
    // Qt's state goes last so its finer arrangement settles over the places set above. Without
    // one, those places stand.
    if (mw && !layout.qtState.empty())
        mw->restoreState(QByteArray(reinterpret_cast<const char*>(layout.qtState.data()),
                                    static_cast<qsizetype>(layout.qtState.size())));
    return true;
}

bool CFrameWnd::SaveBarState(CSettingsStore& store, const CString& section) const
{
    const CBarLayout layout = CaptureBarLayout();
    // The binary part is written just when the text part succeeded; a failure of either is
    // reported as false.
    return store.WriteString(section, kLayoutValue, layout.Serialize()) &&
           store.WriteBinary(section, kQtStateValue, layout.qtState.data(), layout.qtState.size());
}

namespace
{
bool ReadLayout(CSettingsStore& store, const CString& section, CBarLayout& layout)
{
    if (!CBarLayout::Parse(store.GetString(section, kLayoutValue), layout))
        return false;
    // The result is not tested, so a stored layout without Qt's part still loads from its entries.
    store.GetBinary(section, kQtStateValue, layout.qtState);
    return true;
}
} // namespace

bool CFrameWnd::LoadBarState(CSettingsStore& store, const CString& section)
{
    CBarLayout layout;
    // A layout that cannot be parsed never reaches ApplyBarLayout, so the bars stay as they are.
    return ReadLayout(store, section, layout) && ApplyBarLayout(layout);
}

bool CFrameWnd::VerifyBarState(CSettingsStore& store, const CString& section) const
{
    // An empty section verifies: there is nothing to restore.
    if (!store.HasValue(section, kLayoutValue))
        return true;
    CBarLayout layout;
    return ReadLayout(store, section, layout) && VerifyBarLayout(layout);
}
