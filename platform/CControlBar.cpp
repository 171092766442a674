/*
 * Puts Windows-style control bars and a status bar on QDockWidget and QStatusBar, and turns a bar
 * layout into text and back. A control bar is created on a frame that already exists; the frame
 * then lists it, and the bar finds the frame again through the frame's widget. Where a bar stands
 * is asked of Qt each time, and OnSize and ApplyDockFeatures work from the answer. Status-bar
 * panes keep their text and enabled flag beside the label, and command updates write to them
 * through SetPaneText.
 */
#include "CControlBar.h"

#include "CBarTitle.h"
#include "CDC.h"
#include "CFrameWnd.h"
#include "CStringTable.h"
#include "CSysInfo.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace
{
// The frame's widget is held in a QPointer, which turns null when the widget is destroyed, so no
// stale pointer is followed. Callers must check the result.
CFrameWnd* FrameOf(const QPointer<QWidget>& host)
{
    return dynamic_cast<CFrameWnd*>(CWnd::FromWidget(host));
}
} // namespace

// ---- CControlBar ----

CControlBar::~CControlBar()
{
    // The frame lists its bars by pointer, so a bar has to take itself out before it goes.
    if (CFrameWnd* f = FrameOf(m_frameHost))
        f->m_bars.erase(std::remove(f->m_bars.begin(), f->m_bars.end(), this), f->m_bars.end());
}

QWidget* CControlBar::CreateHost(QWidget* parent, DWORD)
{
    auto* dock = new CHost<QDockWidget>(parent);
    // Only the bar's own close box may hide it, so the frame always learns of it.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    return dock;
}

BOOL CControlBar::Create(const char* caption, CFrameWnd* parent, UINT id, DWORD style)
{
    if (!parent || !parent->IsCreated())
        return FALSE;
    m_barStyle = style & 0xFFFF;
    if (!CWnd::Create("AfxControlBar", caption, (style & WS_VISIBLE) | WS_CHILD, CRect(), parent, id))
        return FALSE;
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    // QMainWindow's saveState and restoreState tell docks apart by object name; id 7 gives "bar7".
    dock->setObjectName(QString("bar%1").arg(id));
    m_frameHost = parent->Host();
    parent->m_bars.push_back(this);
    // Docked, the bar draws its own title; floating, it has no gripper and Qt's title.
    auto* title = new CBarTitle(this, dock);
    dock->setTitleBarWidget(title);
    QObject::connect(dock, &QDockWidget::topLevelChanged, dock,
                     [this, dock, title](bool floating)
                     {
                         // While a custom title is set, Qt gives a floating dock no window
                         // decorations, so floating clears it and docking puts the same title
                         // object back.
                         dock->setTitleBarWidget(floating ? nullptr : title);
                         ApplyDockFeatures();
                     });
    QObject::connect(dock, &QDockWidget::dockLocationChanged, dock,
                     [this](Qt::DockWidgetArea) { ApplyDockFeatures(); });
    return TRUE;
}

void CControlBar::NcPaintGripper(CDC* dc, const CRect& rc)
{
    dc->FillSolidRect(rc, GetSysColor(COLOR_3DFACE));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CRect text(rc.left + 3, rc.top, rc.right, rc.bottom);
    dc->DrawText(GetWindowText(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

UINT CControlBar::OnNcHitTest(CPoint)
{
    return HTCLIENT;
}

void CControlBar::OnNcLButtonDown(UINT, CPoint) {}

void CControlBar::OnNcLButtonUp(UINT hitTest, CPoint)
{
    if (hitTest != HTCLOSE)
        return;
    ShowWindow(SW_HIDE);
    // The frame keeps its view states in step with what the user closed.
    if (CFrameWnd* frame = FrameOf(m_frameHost); frame && m_host)
        frame->OnBarHidden(GetSafeHwnd());
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// Builds the whole feature set anew from the mouse-docking flag, the floating state and the dock
// area, so it must run again when one of them changes; Create ties it to Qt's signals for the last
// two. Docked at the top with mouse docking on gives movable, floatable and vertical title.
// Floating has no vertical title, but is closable if m_closableWhenFloating is set.
void CControlBar::ApplyDockFeatures()
{
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    if (!dock)
        return;
    // Docked top or bottom, the caption runs down the left side, whether the mouse may move
    // the bar or not.
    QDockWidget::DockWidgetFeatures f =
        m_mouseDocking ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                       : QDockWidget::NoDockWidgetFeatures;
    if (m_closableWhenFloating && dock->isFloating())
        f |= QDockWidget::DockWidgetClosable;
    CFrameWnd* frame = FrameOf(m_frameHost);
    if (frame && frame->MainWindow() && !dock->isFloating())
    {
        const Qt::DockWidgetArea area = frame->MainWindow()->dockWidgetArea(dock);
        if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
            f |= QDockWidget::DockWidgetVerticalTitleBar;
    }
    if (dock->features() != f)
        dock->setFeatures(f);
}

// The caption is kept only as the dock's window title: Qt shows it while floating, and
// NcPaintGripper reads it back through GetWindowText.
void CControlBar::SetWindowText(const CString& text)
{
    if (m_host)
        m_host->setWindowTitle(text.ToQString());
}

CString CControlBar::GetWindowText() const
{
    return m_host ? CString::FromQString(m_host->windowTitle()) : CString();
}

// Keeps one last size each for the sides, for top and bottom, and for floating. A bar 200 by 400
// on the left sets m_sizeVert; moved to the top, it changes m_sizeHorz alone. While GetDockBarId
// gives 0 nothing is recorded.
void CControlBar::OnSize(UINT, int cx, int cy)
{
    switch (GetDockBarId())
    {
    case AFX_IDW_DOCKBAR_LEFT:
    case AFX_IDW_DOCKBAR_RIGHT:
        m_sizeVert = {cx, cy};
        break;
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_BOTTOM:
        m_sizeHorz = {cx, cy};
        break;
    case AFX_IDW_DOCKBAR_FLOAT:
        m_sizeFloat = {cx, cy};
        break;
    default:
        break;
    }
}

void CControlBar::EnableDocking(DWORD sides)
{
    m_dockSides = sides;
    Qt::DockWidgetAreas areas;
    if (sides & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (sides & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    if (sides & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (sides & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (auto* dock = qobject_cast<QDockWidget*>(m_host.data()))
        dock->setAllowedAreas(areas);
}

bool CControlBar::IsFloating() const
{
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    return dock && dock->isFloating();
}

UINT CControlBar::GetDockBarId() const
{
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    CFrameWnd* frame = FrameOf(m_frameHost);
    if (!dock || !frame || !frame->MainWindow())
        return 0;
    // Asked before the area, as Qt can still name a dock area for a bar that floats.
    if (dock->isFloating())
        return AFX_IDW_DOCKBAR_FLOAT;
    switch (frame->MainWindow()->dockWidgetArea(dock))
    {
    case Qt::TopDockWidgetArea:
        return AFX_IDW_DOCKBAR_TOP;
    case Qt::LeftDockWidgetArea:
        return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea:
        return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea:
        return AFX_IDW_DOCKBAR_BOTTOM;
    default:
        return 0;
    }
}

// Does nothing until both the bar and the child have hosts. setWidget reparents the child's host
// into the dock, so it moves and hides with the bar.
void CControlBar::SetChild(CWnd* child)
{
    if (auto* dock = qobject_cast<QDockWidget*>(m_host.data()); dock && child && child->Host())
        dock->setWidget(child->Host());
}

void CControlBar::SetFloatRect(const CRect& r)
{
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    if (!dock)
        return;
    CFrameWnd* frame = FrameOf(m_frameHost);
    // Create gives the bar no dock area. A bar still without one is first added at the right, so
    // that the main window manages it before it floats.
    if (frame && frame->MainWindow() && frame->MainWindow()->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
        frame->MainWindow()->addDockWidget(Qt::RightDockWidgetArea, dock);
    // Floating comes before the geometry: while docked, the main window's layout decides size and
    // place.
    dock->setFloating(true);
    dock->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_sizeFloat = {r.Width(), r.Height()};
}

CRect CControlBar::GetFloatRect() const
{
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    if (!dock || !dock->isFloating())
        return {};
    const QRect g = dock->geometry();
    // QRect's right() is left + width - 1, while the CRect built here ends one past the last
    // pixel: left 100 and width 200 give 300, not 299.
    return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void CControlBar::SetMouseDocking(bool on)
{
    m_mouseDocking = on;
    ApplyDockFeatures();
}

void CControlBar::SetOnScreen(bool on)
{
    auto* dock = qobject_cast<QDockWidget*>(m_host.data());
    // The attribute means the opposite of on, so when the two differ the wanted state is already
    // in place.
    if (!dock || dock->testAttribute(Qt::WA_DontShowOnScreen) != on)
        return;
    dock->setAttribute(Qt::WA_DontShowOnScreen, !on);
    // A floating window kept off the screen is put on it by showing it again.
    if (on && dock->isWindow() && dock->isVisible())
    {
        dock->hide();
        dock->show();
    }
}

// ---- CBarLayout ----

CString CBarLayout::Serialize() const
{
    // Parse accepts only this first line and reads the numbers in the order written below, so both
    // must change together. Bar 7 on dock bar 3, visible, docked, with an all-zero rectangle and
    // order 2 becomes "bar 7 3 1 0 0 0 0 0 2".
    CString out("TormedaBarLayout 1\n");
    for (const CBarLayoutEntry& e : bars)
        out.AppendFormat("bar %u %u %d %d %d %d %d %d %d\n", e.id, e.dockBarId, e.visible ? 1 : 0,
                         e.floating ? 1 : 0, e.floatRect.left, e.floatRect.top, e.floatRect.right,
                         e.floatRect.bottom, e.order);
    return out;
}

// out is emptied first and filled line by line, so after false it may hold the bars before the bad
// line. A first line with no bars after it is a valid, empty layout.
bool CBarLayout::Parse(const CString& text, CBarLayout& out)
{
    out = CBarLayout();
    std::istringstream in{std::string(std::string_view(text))};
    std::string line;
    auto trimmed = [](std::string& l)
    {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' '))
            l.pop_back();
    };
    if (!std::getline(in, line))
        return false;
    trimmed(line);
    if (line != "TormedaBarLayout 1")
        return false;
    while (std::getline(in, line))
    {
        trimmed(line);
        if (line.empty())
            continue;
        CBarLayoutEntry e;
        int visible = 0, floating = 0;
        char tail = 0;
        // The tenth conversion catches leftovers: a complete line gives 9, extra text after the
        // order gives 10, and a short or damaged line gives fewer.
        if (std::sscanf(line.c_str(), "bar %u %u %d %d %d %d %d %d %d %c", &e.id, &e.dockBarId, &visible,
                        &floating, &e.floatRect.left, &e.floatRect.top, &e.floatRect.right,
                        &e.floatRect.bottom, &e.order, &tail) != 9)
            return false;
        e.visible = visible != 0;
        e.floating = floating != 0;
        out.bars.push_back(e);
    }
    return true;
}

// ---- CStatusBar ----

QWidget* CStatusBar::CreateHost(QWidget* parent, DWORD)
{
    auto* bar = new CHost<QStatusBar>(parent);
    bar->setSizeGripEnabled(false);
    return bar;
}

BOOL CStatusBar::Create(CFrameWnd* parent, DWORD style, UINT id)
{
    if (!parent || !parent->MainWindow())
        return FALSE;
    if (!CWnd::Create("msctls_statusbar32", "", (style & WS_VISIBLE) | WS_CHILD, CRect(), parent, id))
        return FALSE;
    parent->MainWindow()->setStatusBar(static_cast<QStatusBar*>(m_host.data()));
    parent->m_pStatusBar = this;
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    auto* bar = qobject_cast<QStatusBar*>(m_host.data());
    if (!bar || count <= 0)
        return FALSE;
    for (Pane& p : m_panes)
        delete p.label;
    m_panes.clear();
    for (int i = 0; i < count; ++i)
    {
        Pane p;
        p.id = ids[i];
        if (p.id != 0)
            CStringTable::Builtin().Lookup(p.id, p.text);
        auto* label = new QLabel(p.text.ToQString());
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Pane 0 stretches over the free space; the others stand at the right with a fixed width
        // taken from their string-table text. A text 60 pixels wide in a 1-pixel frame gives 60 +
        // 2 + 4 = 66.
        if (i == 0)
            bar->addWidget(label, 1);
        else
        {
            const int w =
                label->fontMetrics().horizontalAdvance(p.text.ToQString()) + 2 * label->frameWidth() + 4;
            label->setFixedWidth(w);
            bar->addPermanentWidget(label);
        }
        p.label = label;
        m_panes.push_back(p);
    }
    return TRUE;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].id : 0;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[i].id == id)
            return i;
    return -1;
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    Pane& p = m_panes[index];
    p.text = text ? text : "";
    if (auto* label = qobject_cast<QLabel*>(p.label))
    {
        // A disabled pane shows blank but keeps its text, so GetPaneText still returns it and
        // enabling brings it back.
        label->setText(p.enabled ? p.text.ToQString() : QString());
        // A fixed pane sized by its sample text grows to a longer text (a date in this font is
        // wider than its sample) rather than cutting it; it never shrinks below the sample.
        if (index > 0)
        {
            const int w =
                label->fontMetrics().horizontalAdvance(p.text.ToQString()) + 2 * label->frameWidth() + 4;
            if (w > label->width())
                label->setFixedWidth(w);
        }
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].text : CString();
}

int CStatusBar::GetPaneWidth(int index) const
{
    return index >= 0 && index < GetCount() && m_panes[index].label ? m_panes[index].label->width() : 0;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[index].id = id;
    // Pane 0 keeps its stretch, and a width of 0 or less leaves the pane as wide as it was.
    if (index > 0 && width > 0 && m_panes[index].label)
        m_panes[index].label->setFixedWidth(width);
}

void CStatusBar::OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler)
{
    // Pane 0 is the message pane; the others ask the target.
    for (int i = 1; i < GetCount(); ++i)
    {
        CCmdUI ui;
        ui.m_nID = m_panes[i].id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_pOther = this;
        ui.onText = [this, i](const CString& t) { SetPaneText(i, t); };
        // The flag is stored first, then the pane's own text is set again to show or blank the
        // label. As the text is kept while disabled, a handler may call Enable and SetText in
        // either order.
        ui.onEnable = [this, i](bool on)
        {
            m_panes[i].enabled = on;
            SetPaneText(i, m_panes[i].text);
        };
        ui.DoUpdate(target, disableIfNoHandler);
    }
}
