/*
 * Gives Qt widgets the behaviour of Windows windows. A CWnd and its host widget point at each
 * other through m_host and CHostLink::m_pWnd; Create and Attach join them, and destruction or
 * Detach cuts the link. Qt events enter through ForwardEvent and AfterEvent, which call the On...
 * handlers or send messages, and WindowProc looks messages up in the message maps before it falls
 * back to the virtual handlers. A handler may destroy its own window, so much of the code tests
 * m_host again after calling one. SetQueue must run before the first CWnd is constructed.
 */
#include "CWnd.h"

#include "CGdiObject.h"

#include "CDC.h"
#include "CRegisteredMessages.h"
#include "CSurface.h"
#include "CWndClass.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>
#include <string>

namespace
{
CMessageQueue* s_queue = nullptr;
// Name of the Qt property that holds a host's creation number; Create writes it and ChildWindows
// sorts by it.
const char* const kCreationSeq = "tormedaCreationSeq";
// A frame no smaller than those the usual window managers draw (a title bar of up to about
// 40 pixels, borders of up to 8), for the least size of a window not yet framed.
constexpr int kAssumedFrameWidth = 16;
constexpr int kAssumedFrameHeight = 48;

CPoint ClientPoint(const QMouseEvent* me)
{
    const QPoint p = me->position().toPoint();
    return {p.x(), p.y()};
}
} // namespace

// ---- registered messages ----

UINT RegisterWindowMessage(const char* name)
{
    return RegisterMessageName(name ? CString(name) : CString());
}

// ---- command update ----

void CCmdUI::Enable(BOOL on)
{
    // Set even when no onEnable callback is there, since DoUpdate reads it to learn whether the
    // handler decided the state itself.
    m_bEnableChanged = true;
    if (onEnable)
        onEnable(on != FALSE);
}

void CCmdUI::SetCheck(int check)
{
    if (onCheck)
        onCheck(check);
}

void CCmdUI::SetText(const char* text)
{
    if (onText)
        onText(CString(text ? text : ""));
}

// Runs the update handler, if there is one, and returns whether it was found. When that handler
// did not call Enable, the item is enabled exactly if the target has a command handler for the id;
// the probe finds the handler without running it. So an update handler that just sets a check mark
// still leaves the enabling to this rule.
bool CCmdUI::DoUpdate(CWnd* target, bool disableIfNoHandler)
{
    m_bEnableChanged = false;
    const bool handled = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (disableIfNoHandler && !m_bEnableChanged)
        Enable(target && target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, true));
    return handled;
}

// ---- host ----

CHostLink::~CHostLink()
{
    if (CWnd* w = m_pWnd)
    {
        // Cut before HostGone runs the window's destroy handlers, so events raised meanwhile find
        // no window behind this host.
        m_pWnd = nullptr;
        w->HostGone(nullptr);
    }
}

// Returns true, with handled set, for an event that must go no further: one taken by
// FilterHostEvent, or a close. For the other events the window's handlers run and false lets Qt
// carry on with its own processing.
bool CHostLink::ForwardEvent(QWidget* self, QEvent* e, bool& handled)
{
    CWnd* w = m_pWnd;
    if (!w)
        return false;
    if (w->FilterHostEvent(e))
    {
        handled = true;
        return true;
    }
    switch (e->type())
    {
    case QEvent::Show:
    case QEvent::Move:
        // The window manager's frame is known only once the window is placed.
        if (self->isWindow())
            w->ApplyMinMaxInfo();
        return false;
    case QEvent::WindowActivate:
        // A window that must not take the activation hands it back at once.
        if (m_returnActivation)
        {
            // Both pointers are emptied before the activation is given back, so the change of
            // activation that follows cannot start a second return.
            const QPointer<QWidget> back = std::exchange(m_returnActivation, nullptr);
            const QPointer<QWidget> focus = std::exchange(m_returnFocus, nullptr);
            if (back && back->isVisible())
            {
                // activateWindow merely asks the window system; setActiveWindow updates Qt's own
                // record at once, so the focus can be set right after.
                back->activateWindow();
                QApplication::setActiveWindow(back);
                if (focus)
                    focus->setFocus(Qt::ActiveWindowFocusReason);
            }
        }
        return false;
    case QEvent::Close:
        // Closing always goes through OnClose, so a window's own close rules can't be bypassed.
        e->ignore();
        // w is not touched after this, because the default OnClose destroys the window.
        w->SendMessage(WM_CLOSE);
        handled = true;
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    {
        auto* ke = static_cast<QKeyEvent*>(e);
        const UINT vk = VirtualKeyFromQt(ke->key());
        // 2 marks an auto-repeat and 1 a first press; it is not a true count of repeats.
        const UINT repeat = ke->isAutoRepeat() ? 2 : 1;
        // A key without a virtual key code can still give a character: a comma has no code here,
        // yet reaches OnChar as 0x2C. Just the first UTF-16 unit of the text is passed, and units
        // below 0x20 are dropped apart from Enter and Esc.
        if (e->type() == QEvent::KeyPress)
        {
            if (vk)
                w->OnKeyDown(vk, repeat, 0);
            // Enter and Esc are characters too, as the in-place editors expect.
            if (vk == VK_RETURN || vk == VK_ESCAPE)
                w->OnChar(vk == VK_RETURN ? 13 : 27, repeat, 0);
            else if (!ke->text().isEmpty() && ke->text().at(0).unicode() >= 0x20)
                w->OnChar(ke->text().at(0).unicode(), repeat, 0);
        }
        else if (vk)
            w->OnKeyUp(vk, repeat, 0);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    {
        auto* me = static_cast<QMouseEvent*>(e);
        const UINT f = MouseKeyFlags(me);
        const CPoint pt = ClientPoint(me);
        const bool left = me->button() == Qt::LeftButton;
        const bool right = me->button() == Qt::RightButton;
        // A left double click reaches the window as OnLButtonDown, OnLButtonUp, OnLButtonDblClk,
        // OnLButtonUp, since Qt sends the double click in place of the second press. Presses of
        // other buttons than left and right match no branch.
        if (e->type() == QEvent::MouseMove)
            w->OnMouseMove(f, pt);
        else if (e->type() == QEvent::MouseButtonPress && left)
            w->OnLButtonDown(f, pt);
        else if (e->type() == QEvent::MouseButtonPress && right)
            w->OnRButtonDown(f, pt);
        else if (e->type() == QEvent::MouseButtonRelease && left)
            w->OnLButtonUp(f, pt);
        else if (e->type() == QEvent::MouseButtonRelease && right)
            w->OnRButtonUp(f, pt);
        else if (e->type() == QEvent::MouseButtonDblClick && left)
            w->OnLButtonDblClk(f, pt);
        return false;
    }
    default:
        break;
    }
    (void)self;
    return false;
}

void CHostLink::AfterEvent(QWidget* self, QEvent* e)
{
    CWnd* w = m_pWnd;
    if (!w)
        return;
    switch (e->type())
    {
    case QEvent::Resize:
    {
        const UINT type = self->isMaximized()   ? SIZE_MAXIMIZED
                          : self->isMinimized() ? SIZE_MINIMIZED
                                                : SIZE_RESTORED;
        w->OnSize(type, self->width(), self->height());
        // OnSize may have destroyed the window. The link then no longer names w, and the
        // short-circuit keeps w from being used.
        if (self->isWindow() && m_pWnd == w)
            w->WindowPosFromSystem();
        break;
    }
    case QEvent::Move:
        if (self->isWindow())
            w->WindowPosFromSystem();
        break;
    case QEvent::EnabledChange:
    {
        // Only the window whose own flag changed hears it, not its children.
        const bool own = !self->testAttribute(Qt::WA_ForceDisabled);
        if (own != m_ownEnabled)
        {
            m_ownEnabled = own;
            w->SendMessage(WM_ENABLE, own ? TRUE : FALSE);
        }
        break;
    }
    case QEvent::FocusIn:
        w->OnSetFocus(nullptr);
        break;
    case QEvent::FocusOut:
        w->OnKillFocus(nullptr);
        break;
    default:
        break;
    }
}

// ---- CWnd ----

void CWnd::SetQueue(CMessageQueue* queue)
{
    // Stores the pointer without taking ownership, so the caller keeps the queue alive as long as
    // there are windows.
    s_queue = queue;
}

CMessageQueue& CWnd::Queue()
{
    assert(s_queue && "CWnd::SetQueue must run before any window is made");
    return *s_queue;
}

// Queue() is evaluated here, so even a CWnd that never gets a host needs the queue. The handle
// comes later, when Create or Attach calls TakeHandle.
CWnd::CWnd() : CMsgTarget(Queue(), DeferHandle{}) {}

// Deleting the object without DestroyWindow runs neither OnDestroy nor PostNcDestroy: the derived
// part is already gone, so overrides could no longer be reached.
CWnd::~CWnd()
{
    ForgetCapture(this, false);
    if (QWidget* h = m_host.data())
    {
        // Cut first, so the events that hide() raises do not reach a half-destroyed object. The
        // host itself is deleted later, as it may be in the middle of handling an event.
        if (auto* link = dynamic_cast<CHostLink*>(h); link && link->m_pWnd == this)
            link->m_pWnd = nullptr;
        h->hide();
        h->deleteLater();
        m_host = nullptr;
    }
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    // The queue's handles may belong to message targets that are not windows; those give null.
    return dynamic_cast<CWnd*>(CMessageQueue::FromHandle(hWnd));
}

CWnd* CWnd::FromWidget(const QWidget* w)
{
    // Null for a plain Qt widget, and also for a host whose window has been detached or destroyed.
    auto* link = dynamic_cast<const CHostLink*>(w);
    return link ? link->m_pWnd : nullptr;
}

// Starts at w itself, so a plain Qt widget inside a control, such as an inner editor or viewport,
// counts as that control.
CWnd* CWnd::FromWidgetOrAncestor(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

QWidget* CWnd::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CSurfaceHost(parent);
    ApplyClassCursor(host, m_className.GetString());
    // A parent would otherwise make the widget a part of its client area. A popup becomes a window
    // of its own, with the parent as its owner.
    if (!parent || (style & WS_POPUP))
        host->setWindowFlags(Qt::Window);
    return host;
}

// The order matters: the host is made, linked both ways and given its handle before its geometry
// and title are set, so events from those steps already find the window. OnCreate runs while the
// window has not yet been shown by this method, and visibility comes last. The result is FALSE if
// a handler destroyed the window on the way.
BOOL CWnd::Create(const char* className, const char* text, DWORD style, const CRect& rect, CWnd* parent,
                  UINT id)
{
    ASSERT_GUI_THREAD();
    if (m_host)
        return FALSE;
    InstallInputFilter();
    m_className = className ? className : "";
    m_dwStyle = style;
    m_nID = id;
    QWidget* parentHost = parent ? parent->Host() : nullptr;
    QWidget* h = CreateHost(parentHost, style);
    auto* link = dynamic_cast<CHostLink*>(h);
    assert(link && "hosts derive from CHostLink");
    link->m_pWnd = this;
    m_host = h;
    TakeHandle();
    static qulonglong s_creationSeq = 0;
    // raise() and stackUnder() reorder Qt's list of children, so the order of creation has to be
    // kept separately.
    h->setProperty(kCreationSeq, ++s_creationSeq);
    // A top-level window with an empty rectangle keeps the size Qt gives it; a child takes even an
    // empty one. A child rectangle of (10, 10, 10, 10) gives a 0 by 0 host at (10, 10), and
    // negative extents become 0.
    if (!rect.IsRectEmpty() || (style & WS_CHILD))
        h->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    if (text && *text)
        SetWindowText(text);
    if (style & WS_DISABLED)
        h->setEnabled(false);
    if (style & WS_POPUP)
        ApplyPopupKind();
    OnHostAttached();
    // -1 refuses the window, as on Windows. DestroyWindow then takes back the link, the handle and
    // the host, and runs the destroy handlers.
    if (OnCreate() == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    // OnCreate may have destroyed the window without returning -1, hence the tests of m_host.
    if (m_host && (style & WS_VISIBLE) && m_host->isWindow() &&
        (m_dwExStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)))
        ShowWithoutActivating();
    else if (m_host)
        m_host->setVisible((style & WS_VISIBLE) != 0);
    return m_host != nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* text, DWORD style, const CRect& rect,
                    CWnd* parent, UINT id)
{
    if (m_host)
        return FALSE;
    // Set before Create, which reads it when it picks the popup's kind and how to show it. The
    // test above comes first so that a refused call leaves a live window's style alone.
    m_dwExStyle = exStyle;
    return Create(className, text, style, rect, parent, id);
}

// Turns the popup's style bits into Qt window flags. Called at creation and again by
// ModifyStyleEx, so the topmost and no-activate flags are written both ways, on and off. Example:
// WS_POPUP without WS_CAPTION but with WS_EX_TOOLWINDOW becomes a frameless Qt::Tool.
void CWnd::ApplyPopupKind()
{
    QWidget* h = m_host.data();
    if (!h)
        return;
    // Dialog hosts choose their own window kind; a plain popup is a bare top-level window.
    Qt::WindowFlags f = h->isWindow() ? h->windowFlags() : Qt::WindowFlags(Qt::Window);
    // The window type is a field of several bits, not one flag, so the old type is masked out
    // before Tool goes in.
    if (m_dwExStyle & WS_EX_TOOLWINDOW)
        f = (f & ~Qt::WindowType_Mask) | Qt::Tool;
    const Qt::WindowType kind = Qt::WindowType(int(f & Qt::WindowType_Mask));
    if ((kind == Qt::Window || kind == Qt::Tool) && !(m_dwStyle & WS_CAPTION))
        f |= Qt::FramelessWindowHint;
    f.setFlag(Qt::WindowStaysOnTopHint, (m_dwExStyle & WS_EX_TOPMOST) != 0);
    f.setFlag(Qt::WindowDoesNotAcceptFocus, (m_dwExStyle & WS_EX_NOACTIVATE) != 0);
    const bool visible = !h->isHidden();
    // Skipped when nothing changes, because setting window flags hides the widget and would make
    // it flicker.
    if (f != h->windowFlags() || !h->isWindow())
        h->setWindowFlags(f);
    h->setAttribute(Qt::WA_ShowWithoutActivating, (m_dwExStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) != 0);
    // Qt hides a widget whose window flags change.
    if (visible && h->isHidden())
        h->show();
}

void CWnd::ModifyStyleEx(DWORD remove, DWORD add)
{
    // Bits in both arguments end up set, as remove is applied first. For a window that is not a
    // popup the new style is just recorded.
    m_dwExStyle = (m_dwExStyle & ~remove) | add;
    if ((m_dwStyle & WS_POPUP) && m_host)
        ApplyPopupKind();
}

// Shows the window and leaves the activation where it was. The attribute asks Qt not to activate;
// should the window be activated all the same, the WindowActivate case in ForwardEvent hands
// activation and focus back to the pair stored here.
void CWnd::ShowWithoutActivating()
{
    QWidget* h = m_host.data();
    if (!h)
        return;
    auto* link = dynamic_cast<CHostLink*>(h);
    QWidget* active = QApplication::activeWindow();
    if (link && active && active != h)
    {
        link->m_returnActivation = active;
        link->m_returnFocus = QApplication::focusWidget();
    }
    h->setAttribute(Qt::WA_ShowWithoutActivating, true);
    h->show();
}

// Puts this object in charge of an existing host. It fails for null, for a widget that is not a
// host, and when this object already has one. A window that held the host before is left without
// host or handle, and neither OnDestroy nor PostNcDestroy runs for it.
bool CWnd::Attach(QWidget* host)
{
    ASSERT_GUI_THREAD();
    auto* link = dynamic_cast<CHostLink*>(host);
    if (!link || m_host)
        return false;
    if (CWnd* old = link->m_pWnd; old && old != this)
    {
        // The id, style and class name move over, so GetDlgItem still finds the control and its
        // notifications carry the same id.
        m_nID = old->m_nID;
        m_dwStyle = old->m_dwStyle;
        m_className = old->m_className;
        old->m_host = nullptr;
        old->DropHandle();
    }
    link->m_pWnd = this;
    m_host = host;
    TakeHandle();
    PreSubclassWindow();
    // PreSubclassWindow is an overridable hook and may have given the host up again.
    if (m_host)
        m_host->update();
    return true;
}

// The reverse of Attach: the host lives on and goes to the caller, and no destroy handlers run.
// Null when there was no host.
QWidget* CWnd::Detach()
{
    QWidget* h = m_host.data();
    if (auto* link = dynamic_cast<CHostLink*>(h); link && link->m_pWnd == this)
        link->m_pWnd = nullptr;
    m_host = nullptr;
    DropHandle();
    return h;
}

// Replaces the object behind a direct child of parent. The host, and with it the place and look of
// the control, stays the same.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(id) : nullptr;
    return item && Attach(item->Host());
}

// Ends a window whose host is going away from outside: Qt is deleting it, or DestroyWindow of a
// parent is running. An empty m_host means that this was done before, so a second call does
// nothing.
void CWnd::HostGone(CHostLink* link)
{
    if (!m_host)
        return;
    // The host may outlive this object (its deletion is deferred): it must not point here.
    if (link && link->m_pWnd == this)
        link->m_pWnd = nullptr;
    ForgetCapture(this, true);
    // Set while DestroyWindow is at work, which has then already called OnDestroy; the test keeps
    // it from running twice.
    if (!m_destroying)
        OnDestroy();
    m_host = nullptr;
    m_destroying = false;
    DropHandle();
    // Last, because an override may delete the object here; no member may be used afterwards.
    PostNcDestroy();
}

// Runs the window's own OnDestroy first, while its children still exist, then ends the children,
// cuts the link and drops the handle. The host is hidden at once and deleted later. Returns FALSE
// when there is no host, so a repeated call is harmless.
BOOL CWnd::DestroyWindow()
{
    ASSERT_GUI_THREAD();
    QWidget* h = m_host.data();
    if (!h)
        return FALSE;
    ForgetCapture(this, true);
    m_destroying = true;
    OnDestroy();
    // Children go with their parent at once, as on Windows, though Qt deletes their hosts later.
    std::vector<QPointer<QWidget>> children;
    // The search takes in children at any depth. They are copied into QPointers because a destroy
    // handler may delete other widgets of the list; those then read as null. A child already ended
    // has no window behind its host and is passed over.
    for (QWidget* c : h->findChildren<QWidget*>())
        children.emplace_back(c);
    for (const QPointer<QWidget>& child : children)
        if (child)
            if (CWnd* c = FromWidget(child))
                c->HostGone(dynamic_cast<CHostLink*>(child.data()));
    if (auto* link = dynamic_cast<CHostLink*>(h); link && link->m_pWnd == this)
        link->m_pWnd = nullptr;
    h->hide();
    // Later, so a window may destroy itself from inside one of its own handlers.
    h->deleteLater();
    m_host = nullptr;
    m_destroying = false;
    DropHandle();
    // As in HostGone, an override may delete the object, so nothing but the return follows.
    PostNcDestroy();
    return TRUE;
}

const CMessageMap* CWnd::GetMessageMap() const
{
    // The end of the chain: no entries and a null base, which stops the loops that climb from a
    // derived map.
    static const CMessageMap map{nullptr, {}};
    return &map;
}

// Commands and notifications go to their own dispatchers first; if nobody takes them they fall
// through to the message maps. The maps are searched from the derived class to the base and the
// first match takes the message, so a map entry for WM_TIMER keeps the default OnTimer call below
// from running.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        if (OnCommand(wParam, lParam))
            return 0;
    }
    else if (message == WM_NOTIFY)
    {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r))
            return r;
    }
    // The number of a registered message is known at run time only, so such an entry stores the
    // name and is compared through RegisterWindowMessage.
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MsgMapEntry& e : map->entries)
            if ((e.kind == MsgKind::Message && e.first == message) ||
                (e.kind == MsgKind::Registered && RegisterWindowMessage(e.name) == message))
                return e.call(*this, 0, wParam, lParam);
    switch (message)
    {
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_SETTEXT:
        SetWindowText(CString(reinterpret_cast<const char*>(lParam)));
        return TRUE;
    case WM_MOUSEWHEEL:
        // The casts to short bring back the sign: a high word of 0xFF88 is -120, and a screen
        // point left of the main monitor keeps its negative x.
        return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)),
                            CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
    case WM_ACTIVATEAPP:
        OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam));
        return 0;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return 0;
    case WM_SYSCOLORCHANGE:
        OnSysColorChange();
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_MENUCHAR:
        return OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CMenu*>(lParam));
    default:
        return 0;
    }
}

// The control that sent the command is asked first through OnChildNotify; if it takes the command,
// this window's map is not searched. A zero lParam means that no control is involved, as with a
// menu command.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam)
    {
        LRESULT r = 0;
        CWnd* control = FromHandle(reinterpret_cast<HWND>(lParam));
        if (control && control->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
            return TRUE;
    }
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr)
        return FALSE;
    // The same order as in OnCommand: first the control itself, then this window's entries, which
    // must match both the control id and the code.
    CWnd* control = FromHandle(hdr->hwndFrom);
    if (control && control->OnChildNotify(WM_NOTIFY, hdr->idFrom, lParam, result))
        return TRUE;
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MsgMapEntry& e : map->entries)
            if (e.kind == MsgKind::Notify && e.first == hdr->idFrom && e.code == hdr->code)
            {
                *result = e.call(*this, e.first, 0, lParam);
                return TRUE;
            }
    return FALSE;
}

// Finds the first entry for the id, derived class before base, and calls it. Update requests match
// UpdateUI entries by id alone; commands must match the code too, and a range includes both its
// ends. With probeOnly the answer is whether an entry exists, and nothing is called. What the
// handler returns is ignored: finding it counts as handled.
BOOL CWnd::OnCmdMsg(UINT id, UINT code, CCmdUI* ui, bool probeOnly)
{
    const bool update = code == CN_UPDATE_COMMAND_UI;
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MsgMapEntry& e : map->entries)
        {
            const bool match =
                update
                    ? (e.kind == MsgKind::UpdateUI && e.first == id)
                    : ((e.kind == MsgKind::Command && e.first == id && e.code == code) ||
                       (e.kind == MsgKind::CommandRange && e.first <= id && id <= e.last && e.code == code));
            if (!match)
                continue;
            if (!probeOnly)
                e.call(*this, id, 0, reinterpret_cast<LPARAM>(ui));
            return TRUE;
        }
    return FALSE;
}

// Lets a control handle its own command or notification before the parent does. The return value
// tells the caller whether to stop there; FALSE sends the message on to the parent's own handlers.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const UINT code =
        message == WM_COMMAND ? HIWORD(wParam) : (lParam ? reinterpret_cast<NMHDR*>(lParam)->code : 0u);
    const MsgKind kind = message == WM_COMMAND ? MsgKind::ReflectCommand : MsgKind::ReflectNotify;
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MsgMapEntry& e : map->entries)
            if (e.kind == kind && e.code == code)
            {
                LRESULT answer = 0;
                // A reflected notification gets the address of answer as its wParam, so the
                // handler can leave a result there apart from its return value. A reflected
                // command keeps the original wParam, and answer stays 0.
                const WPARAM w = kind == MsgKind::ReflectNotify ? reinterpret_cast<WPARAM>(&answer) : wParam;
                const LRESULT r = e.call(*this, 0, w, lParam);
                if (result)
                    *result = answer;
                return r != 0;
            }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    // FALSE leaves the message free to go on to the parents.
    return FALSE;
}

// Arrives in the parent's OnCommand, which offers it back to this control before it searches its
// own map. Without a parent nothing is sent.
void CWnd::NotifyParent(UINT code)
{
    if (CWnd* p = GetParent())
        p->SendMessage(WM_COMMAND, MAKEWPARAM(m_nID, code), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// hdr may be the first member of a larger struct such as NMTREEVIEW, since handlers get its
// address. It can live on the caller's stack, because SendMessage returns after the handling is
// done. The result is the parent's answer, or 0 without a parent.
LRESULT CWnd::NotifyParent(NMHDR& hdr, UINT code)
{
    hdr.hwndFrom = GetSafeHwnd();
    hdr.idFrom = m_nID;
    hdr.code = code;
    CWnd* p = GetParent();
    return p ? p->SendMessage(WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

int CWnd::OnCreate()
{
    return 0;
}
void CWnd::OnClose()
{
    // The place to refuse a close: a Qt close event is ignored and sent here as WM_CLOSE, so an
    // override that does nothing keeps the window open.
    DestroyWindow();
}
// Empty defaults. An override is reached without a message map entry wherever the event code or
// WindowProc calls it directly, as with OnSize or OnLButtonDown.
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnSetFocus(CWnd*) {}
void CWnd::OnKillFocus(CWnd*) {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
void CWnd::OnChar(UINT, UINT, UINT) {}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {}
void CWnd::OnMenuSelect(UINT, UINT, CMenu*) {}
void CWnd::OnCaptureChanged(CWnd*) {}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return FALSE;
}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    // FALSE makes DispatchMouseWheel offer the wheel to the parent.
    return FALSE;
}
void CWnd::OnActivateApp(BOOL, DWORD) {}
void CWnd::OnEnable(BOOL) {}
void CWnd::OnSysColorChange() {}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {}
void CWnd::OnWindowPosChanging(WINDOWPOS*) {}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {}
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*)
{
    return 0;
}

void CWnd::OnPaint()
{
    CPaintDC dc(this);
}

BOOL CWnd::OnEraseBkgnd(CDC* dc)
{
    if (!dc || !m_host)
        return FALSE;
    CRect box;
    dc->GetClipBox(&box);
    // The brush of the window class wins; without one the host's palette supplies the window
    // colour.
    const WNDCLASS* wc = FindWndClass(m_className.GetString());
    if (wc && wc->hbrBackground)
        dc->FillRect(box, wc->hbrBackground);
    else
    {
        // FillSolidRect also changes the DC's background colour, as in MFC, so the old one is put
        // back for the drawing that follows.
        const COLORREF bk = dc->GetBkColor();
        dc->FillSolidRect(box, FromQColor(m_host->palette().color(QPalette::Window)));
        dc->SetBkColor(bk);
    }
    return TRUE;
}

DWORD CWnd::GetStyle() const
{
    // The stored bits for visible and disabled may be out of date, so both are read from the host.
    // isHidden and WA_ForceDisabled are the window's own flags: a child shown inside a hidden
    // parent still counts as WS_VISIBLE, whereas IsWindowVisible says no.
    DWORD s = m_dwStyle & ~(WS_VISIBLE | WS_DISABLED);
    if (m_host && !m_host->isHidden())
        s |= WS_VISIBLE;
    if (m_host && m_host->testAttribute(Qt::WA_ForceDisabled))
        s |= WS_DISABLED;
    return s;
}

void CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    // Records the bits and does not touch the host. Adding WS_VISIBLE here shows nothing, and
    // GetStyle leaves it out.
    m_dwStyle = (m_dwStyle & ~remove) | add;
}

void CWnd::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    // Without a host the text is dropped, not kept for a later Create.
    if (m_host)
        m_host->setWindowTitle(text.ToQString());
}

CString CWnd::GetWindowText() const
{
    return m_host ? CString::FromQString(m_host->windowTitle()) : CString();
}

// Returns whether the window was shown before the call, not whether the call worked. OnShowWindow
// runs before the change, and just when the state really changes.
BOOL CWnd::ShowWindow(int cmd)
{
    ASSERT_GUI_THREAD();
    if (!m_host)
        return FALSE;
    const BOOL prev = !m_host->isHidden();
    const bool show = cmd != SW_HIDE;
    if (show != (prev != FALSE))
        OnShowWindow(show, 0);
    // OnShowWindow may have destroyed the window.
    if (!m_host)
        return prev;
    // A child can only be shown or hidden; the remaining commands concern top-level windows.
    // SW_SHOW reaches the last branch and keeps a maximized window maximized, while SW_RESTORE
    // brings it back to its normal size.
    if (!m_host->isWindow())
        m_host->setVisible(show);
    else if (show && (m_dwExStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)))
        ShowWithoutActivating();
    else if (cmd == SW_SHOWMAXIMIZED)
        m_host->showMaximized();
    else if (cmd == SW_SHOWMINIMIZED)
        m_host->showMinimized();
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
        m_host->showNormal();
    else
        m_host->setVisible(show);
    return prev;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_host && m_host->isVisible();
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    ASSERT_GUI_THREAD();
    if (!m_host)
        return FALSE;
    // The result is the earlier state, TRUE when the window was disabled, as EnableWindow returns
    // on Windows.
    const BOOL wasDisabled = m_host->testAttribute(Qt::WA_ForceDisabled);
    m_host->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_host && !m_host->testAttribute(Qt::WA_ForceDisabled);
}

CWnd* CWnd::SetFocus()
{
    ASSERT_GUI_THREAD();
    CWnd* prev = GetFocus();
    if (!m_host)
        return prev;
    // The focus brings its top-level window the activation, as on Windows.
    QWidget* top = m_host->window();
    // Windows marked to show without activating are left inactive here, so focusing a control in a
    // tool popup does not pull the activation away.
    if (top->isVisible() && QApplication::activeWindow() != top &&
        !top->testAttribute(Qt::WA_ShowWithoutActivating))
    {
        top->activateWindow();
        QApplication::setActiveWindow(top);
    }
    m_host->setFocus(Qt::OtherFocusReason);
    return prev;
}

// Shrinks the host's font until text fits into room pixels, but never below 1 pixel. A font set in
// points has a pixelSize of -1 and keeps its size.
void CWnd::FitFontToText(const QString& text, int room)
{
    if (!m_host || m_fittingFont)
        return;
    // Starts from the font given to SetFont, not from the host's font, which an earlier call may
    // have shrunk; so the text grows back when there is more room.
    QFont font = m_pFont && m_pFont->IsValid() ? m_pFont->QtFont() : m_host->font();
    font.setStretch(QFont::Unstretched);
    int size = font.pixelSize();
    if (size > 1 && room > 0)
    {
        // A proportional guess saves most of the steps: size 20 with a text 150 wide and room for
        // 100 gives 20 * 100 / 150 = 13. Widths do not scale exactly, so the loop then goes down a
        // pixel at a time until the text fits.
        const int wide = QFontMetrics(font).horizontalAdvance(text);
        if (wide > room)
            size = std::max(1, size * room / wide);
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).horizontalAdvance(text) > room)
            font.setPixelSize(--size);
    }
    if (font == m_host->font())
        return;
    // Setting the font raises a change event whose handler may call this method again; the flag
    // ends that call at once.
    m_fittingFont = true;
    m_host->setFont(font);
    m_fittingFont = false;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // Keeps the pointer, not a copy, and FitFontToText reads it later, so the font must outlive
    // its use here.
    m_pFont = font;
    if (!m_host || !font || !font->IsValid())
        return;
    m_host->setFont(font->QtFont());
    if (redraw)
        m_host->update();
}

CWnd* CWnd::GetFocus()
{
    return FromWidgetOrAncestor(QApplication::focusWidget());
}

CWnd* CWnd::GetParent() const
{
    // A popup keeps its owner as Qt parent, so the owner is returned for it as well.
    return m_host ? FromWidgetOrAncestor(m_host->parentWidget()) : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* w = this;
    // Climbs through popup owners too, so a dialog owned by the main frame gives the frame and not
    // itself.
    while (CWnd* p = w->GetParent())
        w = p;
    return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetDlgItem(UINT id) const
{
    if (!m_host)
        return nullptr;
    // Direct children in creation order; a repeated id gives the first.
    for (QObject* o : m_host->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            if (CWnd* c = FromWidget(w); c && c->m_nID == id)
                return c;
    return nullptr;
}

std::vector<CWnd*> CWnd::ChildWindows(const CWnd* parent)
{
    std::vector<std::pair<qulonglong, CWnd*>> kids;
    if (!parent || !parent->m_host)
        return {};
    for (QObject* o : parent->m_host->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            if (CWnd* c = FromWidget(w))
                kids.emplace_back(w->property(kCreationSeq).toULongLong(), c);
    // Puts the children back in order of creation, whatever raise() did to Qt's list. Hosts
    // without a number read as 0 and come first, in the order Qt has them.
    std::stable_sort(kids.begin(), kids.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CWnd*> out;
    for (const auto& k : kids)
        out.push_back(k.second);
    return out;
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL)
{
    ASSERT_GUI_THREAD();
    // Top-level windows go through SetWindowPos so that the position messages are sent. A child is
    // placed directly, without messages.
    if (m_host && m_host->isWindow())
        SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    else if (m_host)
        m_host->setGeometry(x, y, cx, cy);
}

void CWnd::SetLeastSize(int cx, int cy)
{
    ASSERT_GUI_THREAD();
    // The host's minimum is also what SetWindowPos clamps to and what ApplyMinMaxInfo starts from.
    if (m_host)
        m_host->setMinimumSize(std::max(cx, 0), std::max(cy, 0));
}

// Markers to compare with, not real windows. wndTop equals null, so a null after in SetWindowPos
// raises the window unless SWP_NOZORDER is given, as MoveWindow does.
const CWnd* const CWnd::wndTop = reinterpret_cast<const CWnd*>(static_cast<intptr_t>(0));
const CWnd* const CWnd::wndTopMost = reinterpret_cast<const CWnd*>(static_cast<intptr_t>(-1));
const CWnd* const CWnd::wndNoTopMost = reinterpret_cast<const CWnd*>(static_cast<intptr_t>(-2));

// Works in the order of Windows: WM_WINDOWPOSCHANGING lets a handler alter the request, then
// stacking, geometry and visibility are applied, and WM_WINDOWPOSCHANGED reports the end. The two
// messages go to top-level windows; children are just placed.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    ASSERT_GUI_THREAD();
    QWidget* h = m_host.data();
    if (!h)
        return FALSE;
    const QRect g = h->geometry();
    WINDOWPOS pos;
    pos.hwnd = GetSafeHwnd();
    // Parts the caller leaves out are filled with the present values, so a handler sees a whole
    // rectangle.
    pos.x = (flags & SWP_NOMOVE) ? g.x() : x;
    pos.y = (flags & SWP_NOMOVE) ? g.y() : y;
    pos.cx = (flags & SWP_NOSIZE) ? g.width() : cx;
    pos.cy = (flags & SWP_NOSIZE) ? g.height() : cy;
    pos.flags = flags;
    const bool top = h->isWindow();
    // Tells WindowPosFromSystem that the move and resize events to come are caused here and must
    // not be reported again.
    m_inWindowPos = true;
    if (top)
    {
        SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        // A handler may bound the size as OnGetMinMaxInfo asks.
        pos.cx = std::clamp(pos.cx, h->minimumWidth(), std::max(h->minimumWidth(), h->maximumWidth()));
        // The same bound as for the width: with a minimum of 300, a request for 200 becomes 300.
        // The inner std::max keeps the upper bound from falling below the lower, which std::clamp
        // does not allow.
        pos.cy = std::clamp(pos.cy, h->minimumHeight(), std::max(h->minimumHeight(), h->maximumHeight()));
    }
    if (!m_host)
        return FALSE;
    // From here on pos.flags is used instead of flags, so changes made by the handler count.
    if (!(pos.flags & SWP_NOZORDER))
    {
        if (after == wndTopMost || after == wndNoTopMost)
        {
            const bool on = after == wndTopMost;
            if (top && h->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on)
            {
                // Changing a window flag hides the widget, so a window that was shown is shown
                // again.
                const bool visible = !h->isHidden();
                h->setWindowFlag(Qt::WindowStaysOnTopHint, on);
                if (visible)
                    h->show();
            }
            h->raise();
        }
        else if (after == wndTop)
            h->raise();
        else if (after && after->Host())
            h->stackUnder(after->Host());
    }
    if (top && !(pos.flags & SWP_NOMOVE))
    {
        // A top-level window's place is its frame's, as GetWindowRect reads it back: a rectangle
        // saved from one window puts the next exactly there.
        h->resize(std::max(pos.cx, 0), std::max(pos.cy, 0));
        // move() places the frame's corner, whereas setGeometry() below places the client area;
        // for a top-level window the two differ by the title bar and borders.
        h->move(pos.x, pos.y);
    }
    else if (!(pos.flags & SWP_NOMOVE) || !(pos.flags & SWP_NOSIZE))
        h->setGeometry(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0));
    if (pos.flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    else if ((pos.flags & SWP_SHOWWINDOW) && m_host && m_host->isHidden())
    {
        // ShowWindow would activate an ordinary window, so its OnShowWindow call is made here by
        // hand and the window is shown without activation.
        if (top && (pos.flags & SWP_NOACTIVATE))
        {
            OnShowWindow(TRUE, 0);
            ShowWithoutActivating();
        }
        else
            ShowWindow(SW_SHOW);
    }
    m_inWindowPos = false;
    if (top && m_host)
    {
        // Remembered so that a late event from the window system with this same geometry is not
        // taken for a new move.
        m_lastWindowPos = m_host->geometry();
        SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    return TRUE;
}

// Sends the position messages for moves and sizes that did not come from SetWindowPos, such as the
// user dragging the border. It does nothing while a position change is already under way, or when
// the geometry is the one last reported.
void CWnd::WindowPosFromSystem()
{
    QWidget* h = m_host.data();
    if (!h || m_inWindowPos || h->geometry() == m_lastWindowPos)
        return;
    const QRect g = h->geometry();
    WINDOWPOS pos;
    pos.hwnd = GetSafeHwnd();
    pos.x = g.x();
    pos.y = g.y();
    pos.cx = g.width();
    pos.cy = g.height();
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Example: from (100, 100) to (150, 100) at an unchanged 400 by 300 sets SWP_NOSIZE but not
    // SWP_NOMOVE.
    if (g.size() == m_lastWindowPos.size())
        pos.flags |= SWP_NOSIZE;
    if (g.topLeft() == m_lastWindowPos.topLeft())
        pos.flags |= SWP_NOMOVE;
    m_inWindowPos = true;
    SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The window system moved first; a handler's correction is applied afterwards.
    if (m_host && QRect(pos.x, pos.y, pos.cx, pos.cy) != g)
        m_host->setGeometry(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0));
    m_inWindowPos = false;
    if (!m_host)
        return;
    // Read again after the handler's correction, so the events which that correction causes find
    // nothing new.
    m_lastWindowPos = m_host->geometry();
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// Asks the window for its size limits through WM_GETMINMAXINFO and applies them to the host. The
// present limits are offered as defaults with the frame added, and the answer has the frame taken
// off again, so a handler that changes nothing leaves them as they were: 200 + 16 = 216, and 216 -
// 16 = 200.
void CWnd::ApplyMinMaxInfo()
{
    QWidget* h = m_host.data();
    if (!h)
        return;
    // The tracking sizes are the whole window's, title bar and borders included; Qt bounds the
    // client area, so the frame's extent is taken off (a 768-px screen must hold the whole window).
    const int big = QWIDGETSIZE_MAX;
    const QSize frame = (h->frameGeometry().size() - h->geometry().size()).expandedTo(QSize(0, 0));
    // Until the window manager has framed the window, the least size leaves room for a title bar
    // and borders as large as the usual ones, so that it never asks for more than the screen holds.
    const bool frameUnknown = frame.isNull() && !h->windowFlags().testFlag(Qt::FramelessWindowHint);
    const QSize minFrame = frameUnknown ? QSize(kAssumedFrameWidth, kAssumedFrameHeight) : frame;
    // An unlimited size stays unlimited; adding the frame would push it past Qt's largest size.
    auto outer = [=](int inner, int extent) { return inner >= big ? big : inner + extent; };
    MINMAXINFO info;
    info.ptMaxSize = {big, big};
    info.ptMinTrackSize = {outer(h->minimumWidth(), minFrame.width()),
                           outer(h->minimumHeight(), minFrame.height())};
    info.ptMaxTrackSize = {outer(h->maximumWidth(), frame.width()),
                           outer(h->maximumHeight(), frame.height())};
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!m_host)
        return;
    // With a frame 38 high, a least height of 768 becomes 730 for the client area. A size smaller
    // than the frame gives 0.
    auto inner = [big](int outerSize, int extent)
    { return outerSize >= big ? big : std::clamp(outerSize - extent, 0, big); };
    const QSize minSize(inner(info.ptMinTrackSize.x, minFrame.width()),
                        inner(info.ptMinTrackSize.y, minFrame.height()));
    // The maximum is never less than the minimum, so where the two conflict the minimum wins.
    const QSize maxSize(std::max(inner(info.ptMaxTrackSize.x, frame.width()), minSize.width()),
                        std::max(inner(info.ptMaxTrackSize.y, frame.height()), minSize.height()));
    if (h->minimumSize() != minSize)
        h->setMinimumSize(minSize);
    if (h->maximumSize() != maxSize)
        h->setMaximumSize(maxSize);
}

// The four fields are the widths of the frame's sides, not the corners of a rectangle. All are
// zero for a child, for a window without a native window yet, and while the frame is unknown, so
// zero does not prove that there is no frame.
CRect CWnd::GetFrameMargins() const
{
    const QWidget* h = m_host.data();
    const QWindow* w = h && h->isWindow() ? h->windowHandle() : nullptr;
    if (!w || !w->handle())
        return CRect();
    // Asked of the window system each time: the widget's own copy is renewed only when the window
    // moves or is sized. A frame still being built can give negative sides: not known yet.
    const QMargins m = w->frameMargins();
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return CRect();
    return CRect(m.left(), m.top(), m.right(), m.bottom());
}

// For a top-level window the corner is the frame's and the extent is the client area's, the same
// mixture that SetWindowPos takes, so a saved rectangle can be fed back. Without a host r is left
// untouched.
void CWnd::GetWindowRect(CRect* r) const
{
    if (!m_host)
        return;
    const QPoint tl = m_host->isWindow() ? m_host->pos() : m_host->mapToGlobal(QPoint(0, 0));
    *r = CRect(tl.x(), tl.y(), tl.x() + m_host->width(), tl.y() + m_host->height());
}

void CWnd::GetClientRect(CRect* r) const
{
    *r = m_host ? CRect(0, 0, m_host->width(), m_host->height()) : CRect();
}

void CWnd::ScreenToClient(CRect* r) const
{
    if (!m_host)
        return;
    // Just the top left corner is mapped; the whole rectangle then moves by the same offset and
    // keeps its size. With the client area at (100, 50), (120, 80, 220, 130) becomes (20, 30, 120,
    // 80).
    const QPoint o = m_host->mapFromGlobal(QPoint(r->left, r->top));
    r->OffsetRect(o.x() - r->left, o.y() - r->top);
}

void CWnd::Invalidate(BOOL erase)
{
    // The erase flag has a meaning for surface hosts; other widgets simply repaint.
    if (auto* s = dynamic_cast<CSurfaceHost*>(m_host.data()))
        s->InvalidateAll(erase != FALSE);
    else if (m_host)
        m_host->update();
}

void CWnd::InvalidateRect(const CRect* r, BOOL erase)
{
    if (!r)
        Invalidate(erase);
    else if (auto* s = dynamic_cast<CSurfaceHost*>(m_host.data()))
        s->InvalidateRegion(QRegion(ToQRect(*r)), erase != FALSE);
    else if (m_host)
        m_host->update(ToQRect(*r));
}

void CWnd::ValidateRect(const CRect* r)
{
    // Null means the whole surface. Hosts of other kinds have no pending region here, so nothing
    // happens for them.
    if (auto* s = dynamic_cast<CSurfaceHost*>(m_host.data()))
        s->ValidateRegion(r ? QRegion(ToQRect(*r)) : QRegion(s->rect()));
}

// Draws the whole window anew, whatever was pending, and returns the picture. It stays the
// property of the host, so it must not be used after the host is gone. Null when the window is not
// drawn on a CSurfaceHost.
const QImage* CWnd::RenderSurface()
{
    auto* s = dynamic_cast<CSurfaceHost*>(m_host.data());
    if (!s)
        return nullptr;
    s->Surface();
    s->InvalidateAll();
    s->RenderPending();
    return &s->Surface();
}

void CWnd::UpdateWindow()
{
    // Paints before returning, unlike update(), which leaves it to the event loop.
    if (m_host)
        m_host->repaint();
}

// ---- application-wide messages ----

bool DispatchMouseWheel(QWidget* under, const QWheelEvent* we)
{
    // The wheel goes to the focus window, as in classic Windows, but to the window under the
    // pointer when there is no focus or the pointer is over another top-level window.
    CWnd* target = CWnd::GetFocus();
    CWnd* underWnd = CWnd::FromWidgetOrAncestor(under);
    if (!target || !target->Host() || (under && target->Host()->window() != under->window()))
        target = underWnd;
    // Sideways movement counts when there is no vertical part. The limits are those of a short,
    // since the delta travels in one 16-bit word.
    const int delta =
        std::clamp(we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x(), -32768, 32767);
    if (!target || delta == 0)
        return false;
    UINT flags = 0;
    if (we->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (we->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (we->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (we->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    const QPoint g = we->globalPosition().toPoint();
    const LPARAM at = static_cast<LPARAM>((g.x() & 0xFFFF) | ((g.y() & 0xFFFF) << 16));
    // -120 is packed as 0xFF88 in the high word, and WindowProc turns it back into -120.
    const WPARAM wp = MAKEWPARAM(flags, static_cast<UINT>(static_cast<WORD>(static_cast<short>(delta))));
    // Up the parents until one takes it; a window destroyed on the way ends the walk.
    for (HWND h = target->GetSafeHwnd(); h;)
    {
        CWnd* w = CWnd::FromHandle(h);
        // The handle no longer leads to a window, so a handler below destroyed it; the event
        // counts as taken.
        if (!w)
            return true;
        CWnd* parent = w->GetParent();
        const HWND next = parent ? parent->GetSafeHwnd() : nullptr;
        if (w->SendMessage(WM_MOUSEWHEEL, wp, at))
            return true;
        h = next;
    }
    return false;
}

namespace
{
// The handles of every window whose host passes pick, so handlers may destroy windows freely.
template <class Pick> std::vector<HWND> WindowHandles(Pick pick)
{
    std::vector<HWND> out;
    for (QWidget* w : QApplication::allWidgets())
        if (CWnd* wnd = CWnd::FromWidget(w); wnd && pick(w))
            out.push_back(wnd->GetSafeHwnd());
    return out;
}
} // namespace

void BroadcastActivateApp(BOOL active)
{
    for (HWND h : WindowHandles([](QWidget* w) { return w->isWindow(); }))
        ::SendMessage(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void BroadcastSysColorChange()
{
    for (HWND h : WindowHandles([](QWidget*) { return true; }))
        ::SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
}

// ---- keys ----

UINT VirtualKeyFromQt(int key)
{
    // Relies on Qt numbering the keys of a range in sequence: Key_C is two after Key_A and gives
    // 'A' + 2 = 'C'. Letters give the capital whether or not Shift is down. Keys without an
    // equivalent give 0, which the callers treat as no key message.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key)
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Backtab; Windows knows one Tab key, and Shift is read from the
        // modifiers.
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    default:
        return 0;
    }
}

// ---- wait cursor ----

void BeginWaitCursor()
{
    // Override cursors stack, so each call needs its own EndWaitCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWaitCursor()
{
    // An EndWaitCursor with no override cursor left does nothing.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

UINT MouseKeyFlags(const QMouseEvent* me)
{
    // buttons() holds what is down after the event: pressing left with Shift gives MK_LBUTTON |
    // MK_SHIFT, and releasing it gives MK_SHIFT alone.
    UINT f = 0;
    if (me->buttons() & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (me->buttons() & Qt::RightButton)
        f |= MK_RBUTTON;
    if (me->modifiers() & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (me->modifiers() & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}
