/*
 * Keeps the registered window classes, the mouse capture and the cursor in file-wide state shared
 * by free functions and one application-wide event filter. A mouse event first updates the stored
 * position; then, with a capture set, it goes to the capturing window, and otherwise a move lets
 * the window under the mouse choose its cursor. The filter also passes on wheel turns, activation
 * changes and palette changes. It works only once InstallInputFilter has run with an application
 * in place.
 */
#include "CWndClass.h"

#include "CSurface.h"
#include "CWnd.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <map>
#include <string>

namespace
{
// A function-local static is built on first use, so a class can be registered even while other
// static objects are still being set up.
std::map<std::string, WNDCLASS>& Classes()
{
    static std::map<std::string, WNDCLASS> classes;
    return classes;
}

CWnd* s_capture = nullptr;
// Set only while AskCursor runs a window's OnSetCursor; SetCursor reads it to learn which widget
// to change. The QPointer turns null if the widget dies.
QPointer<QWidget> s_cursorTarget;
CPoint s_cursorPos;

// Calls the window's handler directly, past the host's own event handling. Buttons other than left
// and right reach no handler here, though moves do whichever button is held.
void Dispatch(CWnd* w, QEvent::Type type, const QMouseEvent* me, CPoint pt)
{
    const UINT f = MouseKeyFlags(me);
    const bool left = me->button() == Qt::LeftButton;
    const bool right = me->button() == Qt::RightButton;
    switch (type)
    {
    case QEvent::MouseMove:
        w->OnMouseMove(f, pt);
        break;
    case QEvent::MouseButtonPress:
        if (left)
            w->OnLButtonDown(f, pt);
        else if (right)
            w->OnRButtonDown(f, pt);
        break;
    case QEvent::MouseButtonRelease:
        if (left)
            w->OnLButtonUp(f, pt);
        else if (right)
            w->OnRButtonUp(f, pt);
        break;
    case QEvent::MouseButtonDblClick:
        if (left)
            w->OnLButtonDblClk(f, pt);
        break;
    default:
        break;
    }
}

bool IsMouseEvent(QEvent::Type t)
{
    return t == QEvent::MouseMove || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick;
}

class CInputFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true ends the event here; false lets Qt deliver it as usual.
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        switch (e->type())
        {
        case QEvent::Wheel:
            return OnWheel(obj, static_cast<QWheelEvent*>(e));
        case QEvent::ApplicationStateChange:
            // The filter sits on the application and so sees events for other objects too; the
            // test keeps the broadcast to the application's own event.
            if (obj == qApp)
                BroadcastActivateApp(static_cast<QApplicationStateChangeEvent*>(e)->applicationState() ==
                                             Qt::ApplicationActive
                                         ? TRUE
                                         : FALSE);
            return false;
        case QEvent::ApplicationPaletteChange:
            if (obj == qApp)
                BroadcastSysColorChange();
            return false;
        default:
            break;
        }
        if (!IsMouseEvent(e->type()) || !obj->isWidgetType())
            return false;
        auto* me = static_cast<QMouseEvent*>(e);
        auto* target = static_cast<QWidget*>(obj);
        const QPoint global = me->globalPosition().toPoint();
        // Stored before any handler runs, so GetCursorPos inside a handler already gives this
        // event's position.
        s_cursorPos = {global.x(), global.y()};
        if (s_capture && s_capture->Host())
        {
            QWidget* host = s_capture->Host();
            // The capturing host gets its own events by the normal route; dispatching here as well
            // would run its handlers twice.
            if (target == host)
                return false;
            // Every mouse event goes to the capturing window, in its own client coordinates.
            const QPoint local = host->mapFromGlobal(global);
            Dispatch(s_capture, e->type(), me, {local.x(), local.y()});
            return true;
        }
        if (e->type() == QEvent::MouseMove)
            AskCursor(target);
        return false;
    }

private:
    // Qt offers a wheel turn to the widget under the mouse and then to its parents; the
    // windows see it once, on its first delivery.
    bool OnWheel(QObject* obj, QWheelEvent* we)
    {
        if (!obj->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(obj);
        // The same event arriving at an ancestor of the last target is Qt passing it upwards, so
        // it isn't dispatched again. The stored event pointer is only compared, never read
        // through, since the event may be gone by then.
        if (we == m_lastWheel && m_lastWheelTarget && m_lastWheelTarget != target &&
            target->isAncestorOf(m_lastWheelTarget))
            return false;
        m_lastWheel = we;
        m_lastWheelTarget = target;
        return DispatchMouseWheel(target, we);
    }

    const QEvent* m_lastWheel = nullptr;
    QPointer<QWidget> m_lastWheelTarget;

    static void AskCursor(QWidget* target)
    {
        // Looks at this widget alone, not its ancestors: a widget without a window object keeps
        // whatever cursor it has.
        CWnd* w = CWnd::FromWidget(target);
        if (!w)
            return;
        s_cursorTarget = target;
        const BOOL set = w->OnSetCursor(w, HTCLIENT, WM_MOUSEMOVE);
        // Cleared at once, so a SetCursor call outside OnSetCursor falls back to the capture
        // window.
        s_cursorTarget = nullptr;
        if (!set && dynamic_cast<CSurfaceHost*>(target))
            ApplyClassCursor(target, w->GetClassName().GetString());
    }
};

// Handles are addresses in this static table, so they stay valid for the whole run, can be
// compared as pointers and are never freed.
const CCursorShape* StandardCursor(UINT id)
{
    static const struct
    {
        UINT id;
        CCursorShape shape;
    } kCursors[] = {{IDC_ARROW, {Qt::ArrowCursor}},        {IDC_IBEAM, {Qt::IBeamCursor}},
                    {IDC_WAIT, {Qt::WaitCursor}},          {IDC_CROSS, {Qt::CrossCursor}},
                    {IDC_SIZENWSE, {Qt::SizeFDiagCursor}}, {IDC_SIZENESW, {Qt::SizeBDiagCursor}},
                    {IDC_SIZEWE, {Qt::SizeHorCursor}},     {IDC_SIZENS, {Qt::SizeVerCursor}},
                    {IDC_SIZEALL, {Qt::SizeAllCursor}},    {IDC_HAND, {Qt::PointingHandCursor}}};
    for (const auto& c : kCursors)
        if (c.id == id)
            return &c.shape;
    return nullptr;
}
} // namespace

BOOL AfxRegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName)
        return FALSE;
    Classes()[wc->lpszClassName] = *wc;
    // Map nodes don't move, so pointers from FindWndClass survive later registrations; registering
    // a name again overwrites the same entry in place.
    WNDCLASS& stored = Classes()[wc->lpszClassName];
    // The name must outlive the caller's buffer.
    stored.lpszClassName = Classes().find(wc->lpszClassName)->first.c_str();
    return TRUE;
}

const WNDCLASS* FindWndClass(const char* name)
{
    if (!name)
        return nullptr;
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : &it->second;
}

HCURSOR LoadCursor(std::nullptr_t, UINT id)
{
    return StandardCursor(id);
}

HCURSOR LoadStandardCursor(UINT id)
{
    return StandardCursor(id);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    // With neither a window being asked nor a capture, nothing changes and the result is null.
    QWidget* target = s_cursorTarget ? s_cursorTarget.data() : (s_capture ? s_capture->Host() : nullptr);
    if (!target)
        return nullptr;
    HCURSOR prev = StandardCursor(IDC_ARROW);
    // Without a cursor of its own the widget would report an inherited one, so the arrow is
    // returned instead. The arrow also stands for a shape outside the standard set, such as the
    // blank one set below for a null cursor.
    if (target->testAttribute(Qt::WA_SetCursor))
        for (UINT id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                        IDC_SIZENS, IDC_SIZEALL, IDC_HAND})
            if (StandardCursor(id)->shape == target->cursor().shape())
                prev = StandardCursor(id);
    if (cursor)
        target->setCursor(cursor->shape);
    else
        target->setCursor(Qt::BlankCursor);
    return prev;
}

BOOL GetCursorPos(CPoint* p)
{
    if (!p)
        return FALSE;
    *p = s_cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Changes only the stored position, not the real pointer; the next mouse event overwrites it.
    s_cursorPos = {x, y};
    return TRUE;
}

CWnd* GetCaptureWnd()
{
    return s_capture;
}

CWnd* CWnd::GetCapture()
{
    return s_capture;
}

CWnd* CWnd::SetCapture()
{
    ASSERT_GUI_THREAD();
    CWnd* prev = s_capture;
    // Capturing again, or without a host, changes nothing and sends no OnCaptureChanged.
    if (prev == this || !m_host)
        return prev;
    InstallInputFilter();
    // Set before the old owner is told, so GetCapture inside its OnCaptureChanged already names
    // the new one.
    s_capture = this;
    if (prev)
    {
        if (prev->Host() && QGuiApplication::platformName() != "offscreen")
            prev->Host()->releaseMouse();
        prev->OnCaptureChanged(this);
    }
    // On a real display the grab also takes the mouse outside our windows.
    if (m_host->isVisible() && QGuiApplication::platformName() != "offscreen")
        m_host->grabMouse();
    return prev;
}

BOOL ReleaseCapture()
{
    CWnd* w = s_capture;
    if (!w)
        return TRUE;
    // Cleared before the handler runs, so a ReleaseCapture call inside OnCaptureChanged returns at
    // once instead of recursing.
    s_capture = nullptr;
    if (w->Host() && QGuiApplication::platformName() != "offscreen")
        w->Host()->releaseMouse();
    w->OnCaptureChanged(nullptr);
    return TRUE;
}

// Does nothing unless wnd holds the capture. Without notify only the pointer is dropped and no
// call is made on wnd.
void ForgetCapture(CWnd* wnd, bool notify)
{
    if (!wnd || s_capture != wnd)
        return;
    if (notify)
        ReleaseCapture();
    else
        s_capture = nullptr;
}

void InstallInputFilter()
{
    // The application owns the filter, and the QPointer turns null when it is deleted, so a later
    // application gets a new one. A call made before the application exists does nothing and can
    // be repeated.
    static QPointer<CInputFilter> filter;
    if (filter || !qApp)
        return;
    filter = new CInputFilter(qApp);
    qApp->installEventFilter(filter);
}

void ApplyClassCursor(QWidget* host, const char* className)
{
    if (!host)
        return;
    const WNDCLASS* wc = FindWndClass(className);
    if (wc && wc->hCursor)
        host->setCursor(wc->hCursor->shape);
    else
        host->unsetCursor();
}
