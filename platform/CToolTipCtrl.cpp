/*
 * Shows tooltips for registered tools by answering Qt's tooltip request in an event filter on each
 * tool's window. When Qt asks, the filter passes the point to TextAt, which takes the first tool
 * found there and returns its stored text or gets one from the owner by WM_NOTIFY. Create must
 * succeed before AddTool, since it makes the filter. The control's own host shows nothing; it is
 * the filter's parent and the sender named in the notifications.
 */
#include "CToolTipCtrl.h"

#include <QCursor>
#include <QHelpEvent>
#include <QToolTip>
#include <cstring>

namespace
{
// Watches the tools' windows for Qt's tooltip request.
class CToolTipFilter : public QObject
{
public:
    CToolTipFilter(CToolTipCtrl* tip, QObject* parent) : QObject(parent), m_tip(tip) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        auto* he = static_cast<QHelpEvent*>(e);
        CString text;
        CRect r;
        // Returning false lets Qt handle the event as usual when no tool is here or the control is
        // inactive.
        if (!w || !m_tip->TextAt(w, {he->pos().x(), he->pos().y()}, text, r))
            return false;
        // An empty text is still an answer and takes down a tip on show. Otherwise Qt gets the
        // tool's rectangle and hides the tip when the mouse leaves it.
        if (text.IsEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), text.ToQString(), w,
                               QRect(r.left, r.top, r.Width(), r.Height()));
        return true;
    }

private:
    CToolTipCtrl* m_tip;
};
} // namespace

CToolTipCtrl::~CToolTipCtrl()
{
    // The filter holds a plain pointer to this control and must not outlive it. If it already went
    // with the host, the QPointer is null and nothing happens.
    delete m_filter.data();
}

QWidget* CToolTipCtrl::CreateHost(QWidget* parent, DWORD)
{
    auto* host = new CHost<QWidget>(parent);
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    return host;
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    if (!CWnd::Create("tooltips_class32", "", (style & ~WS_VISIBLE) | WS_CHILD, CRect(), parent, 0))
        return FALSE;
    m_filter = new CToolTipFilter(this, m_host);
    return TRUE;
}

// A tool's key is its host widget plus its id; id 0 stands for the window's own handle, the value
// AddTool stores.
CToolTipCtrl::Tool* CToolTipCtrl::Find(CWnd* wnd, UINT_PTR id)
{
    for (Tool& t : m_tools)
        if (wnd && t.host == wnd->Host() &&
            t.id == (id ? id : reinterpret_cast<UINT_PTR>(wnd->GetSafeHwnd())))
            return &t;
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::Find(CWnd* wnd, UINT_PTR id) const
{
    return const_cast<CToolTipCtrl*>(this)->Find(wnd, id);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const CRect* rect, UINT_PTR id)
{
    ASSERT_GUI_THREAD();
    if (!wnd || !wnd->Host() || !m_filter)
        return FALSE;
    // Adding the same window and id again replaces the tool and moves it to the end of the search
    // order.
    DelTool(wnd, id);
    Tool t;
    t.host = wnd->Host();
    // As the framework fills its tool records: a tool without an id is the window itself and
    // its parent answers for it, naming the window; a tool with an id is answered by the window.
    CWnd* owner = id ? wnd : (wnd->GetParent() ? wnd->GetParent() : wnd);
    t.owner = owner->GetSafeHwnd();
    t.id = id ? id : reinterpret_cast<UINT_PTR>(wnd->GetSafeHwnd());
    if (rect)
        t.rect = *rect;
    // Compared by address: LPSTR_TEXTCALLBACK is a marker and must not be read as a string.
    t.callback = text == LPSTR_TEXTCALLBACK;
    if (!t.callback)
        t.text = CString(text ? text : "");
    m_tools.push_back(t);
    // Qt keeps a filter only once per object, so several tools on one window do not make it run
    // twice.
    wnd->Host()->installEventFilter(m_filter);
    return TRUE;
}

// The filter stays on the window, where other tools may still need it.
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id)
{
    if (Tool* t = Find(wnd, id))
        m_tools.erase(m_tools.begin() + (t - m_tools.data()));
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT_PTR id)
{
    if (Tool* t = Find(wnd, id))
    {
        t->callback = text == LPSTR_TEXTCALLBACK;
        t->text = t->callback ? CString() : CString(text ? text : "");
        // A tip on show changes at once.
        if (QToolTip::isVisible() && t->host && !t->callback)
            QToolTip::showText(QCursor::pos(), t->text.ToQString(), t->host);
    }
}

void CToolTipCtrl::GetText(CString& out, CWnd* wnd, UINT_PTR id) const
{
    const Tool* t = Find(wnd, id);
    out = t ? t->text : CString();
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, const CRect& rect)
{
    if (Tool* t = Find(wnd, id))
        t->rect = rect;
}

bool CToolTipCtrl::TextAt(QWidget* host, CPoint point, CString& text, CRect& rect)
{
    if (!m_active)
        return false;
    for (const Tool& t : m_tools)
    {
        if (t.host != host)
            continue;
        // An empty rectangle is worked out at each request and so follows resizing. Right and
        // bottom are exclusive: a tool from 0 to 50 takes x 49 but not 50.
        const CRect r = t.rect.IsRectEmpty() ? CRect(0, 0, host->width(), host->height()) : t.rect;
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        rect = r;
        text = t.text;
        if (t.callback)
        {
            // The owner's window answers, as TTN_NEEDTEXT goes to the tool's window.
            NMTTDISPINFO info;
            info.hdr.hwndFrom = GetSafeHwnd();
            info.hdr.idFrom = t.id;
            info.hdr.code = TTN_NEEDTEXT;
            ::SendMessage(t.owner, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
            // The tool is not read after the send, because a handler may add or delete tools and
            // move the vector's elements. strnlen allows for a szText filled to its last byte.
            if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK)
                text = CString(info.lpszText);
            else
                text = CString(info.szText, static_cast<int>(strnlen(info.szText, sizeof info.szText)));
        }
        return true;
    }
    return false;
}
