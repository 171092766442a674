/*
 * Passes key and mouse input through PreTranslateMessage before Qt delivers it, and opens the
 * document with its frame and view. Constructing a CWinApp records it as the current application
 * and installs the event filter on qApp, so a QApplication must exist by then for the filter to
 * take hold. OnFileNew asks the first template for its document; that call also builds the frame
 * and makes it m_pMainWnd, which OnAppExit later asks to close. Templates belong to the
 * application object, and the document belongs to its template.
 */
#include "CWinApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace
{
CWinApp* s_app = nullptr;

// Turns input into MSGs for PreTranslateMessage. Qt hands an ignored event on to the parents
// and shows it to application filters again each time; only the first delivery counts.
class CPreTranslateFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        switch (e->type())
        {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return OnKey(obj, static_cast<QKeyEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return OnMouse(obj, static_cast<QMouseEvent*>(e));
        default:
            return false;
        }
    }

private:
    static bool Walk(CWnd* target, MSG& msg)
    {
        for (CWnd* w = target; w;)
        {
            // Read before the handler runs, because the handler may destroy w and so lose its link
            // to the parent.
            CWnd* next = w->GetParent();
            if (w->PreTranslateMessage(&msg))
                return true;
            w = next;
        }
        return false;
    }

    bool OnKey(QObject* obj, QKeyEvent* ke)
    {
        auto* widget = qobject_cast<QWidget*>(obj);
        if (!widget)
            return false;
        // Keys go to the focus window, as on Windows.
        QWidget* focus = QApplication::focusWidget();
        // With a focus widget, just its own delivery passes; the copies Qt hands to its parents
        // stop here. Without one, a top-level widget is accepted instead.
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        CWnd* target = CWnd::FromWidgetOrAncestor(widget);
        const UINT vk = VirtualKeyFromQt(ke->key());
        if (!target || !vk)
            return false;
        MSG msg;
        msg.hwnd = target->GetSafeHwnd();
        const bool alt = ke->modifiers() & Qt::AltModifier;
        // Alt+F4 arrives as WM_SYSKEYDOWN with VK_F4, and Alt alone as WM_SYSKEYDOWN with VK_MENU.
        if (ke->type() == QEvent::KeyPress)
            msg.message = (alt || vk == VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        else
            msg.message = (alt || vk == VK_MENU) ? WM_SYSKEYUP : WM_KEYUP;
        msg.wParam = vk;
        // Bit 30 says that the key was already down, as in a Windows key message.
        msg.lParam = ke->isAutoRepeat() ? (1 << 30) : 0;
        msg.modifiers = static_cast<unsigned>(ke->modifiers().toInt());
        return Walk(target, msg);
    }

    bool OnMouse(QObject* obj, QMouseEvent* me)
    {
        auto* widget = qobject_cast<QWidget*>(obj);
        if (!widget)
            return false;
        // A propagated copy of an event already seen carries the same time and position.
        const auto key =
            std::make_tuple(static_cast<int>(me->type()), me->timestamp(), me->globalPosition().toPoint());
        if (key == m_lastMouse)
            return false;
        // Stored before the target is looked up, so an event over no window is not tried again on
        // its way up.
        m_lastMouse = key;
        CWnd* target = CWnd::FromWidgetOrAncestor(widget);
        if (!target)
            return false;
        MSG msg;
        msg.hwnd = target->GetSafeHwnd();
        const bool left = me->button() == Qt::LeftButton;
        switch (me->type())
        {
        case QEvent::MouseButtonPress:
            msg.message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            msg.message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
            break;
        case QEvent::MouseButtonDblClick:
            msg.message = WM_LBUTTONDBLCLK;
            break;
        default:
            msg.message = WM_MOUSEMOVE;
            break;
        }
        const QPoint local = target->Host()->mapFromGlobal(me->globalPosition().toPoint());
        // Client coordinates of the target's host, which may be an ancestor of the widget hit. The
        // masks keep negative values in 16 bits: (10, -1) gives 0xFFFF000A in the low 32 bits.
        msg.lParam = static_cast<LPARAM>((local.x() & 0xFFFF) | ((local.y() & 0xFFFF) << 16));
        msg.pt = {me->globalPosition().toPoint().x(), me->globalPosition().toPoint().y()};
        msg.modifiers = static_cast<unsigned>(me->modifiers().toInt());
        return Walk(target, msg);
    }

    std::tuple<int, quint64, QPoint> m_lastMouse{0, 0, QPoint()};
};
} // namespace

void InstallPreTranslateFilter()
{
    // qApp owns the filter and deletes it; the QPointer then turns null, so a later application
    // object gets a new one.
    static QPointer<CPreTranslateFilter> filter;
    if (filter || !qApp)
        return;
    filter = new CPreTranslateFilter(qApp);
    qApp->installEventFilter(filter);
}

short GetKeyState(int vk)
{
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    if (vk == static_cast<int>(VK_SHIFT))
        down = m & Qt::ShiftModifier;
    else if (vk == static_cast<int>(VK_CONTROL))
        down = m & Qt::ControlModifier;
    else if (vk == static_cast<int>(VK_MENU))
        down = m & Qt::AltModifier;
    // As a short, 0x8000 is negative, so callers may test for less than zero. Keys other than
    // these three give 0.
    return down ? static_cast<short>(0x8000) : 0;
}

// ---- CWinApp ----

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "")
{
    s_app = this;
    InstallPreTranslateFilter();
}

CWinApp::~CWinApp()
{
    // The templates and their documents go while AfxGetApp can still find this object.
    m_templates.clear();
    if (s_app == this)
        s_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return s_app;
}
CWnd* AfxGetMainWnd()
{
    return s_app ? s_app->m_pMainWnd : nullptr;
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* t)
{
    // Takes ownership: t must come from new and must not be deleted by the caller.
    m_templates.emplace_back(t);
}

BOOL CWinApp::OnFileNew()
{
    return !m_templates.empty() && m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit()
{
    // A message, not a direct destroy, so the main window's own OnClose decides.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

const CMessageMap* CWinApp::GetMessageMap() const
{
    using M = MapOf<CWinApp>;
    static const CMessageMap map{CWnd::GetMessageMap(), {M::Command(ID_APP_EXIT, 0, &CWinApp::OnAppExit)}};
    return &map;
}

// ---- CSingleDocTemplate ----

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, const CRuntimeClass* docClass,
                                       const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_resourceId(resourceId), m_docClass(docClass), m_frameClass(frameClass), m_viewClass(viewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate() = default;

CDocument* CSingleDocTemplate::OpenDocumentFile(const char*)
{
    // A second call returns the same document without a new frame or another OnNewDocument.
    if (m_doc)
        return m_doc.get();
    std::unique_ptr<CDocument> doc(m_docClass->m_pfnCreateDoc());
    if (!doc || !doc->OnNewDocument())
        return nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(m_frameClass->m_pfnCreateWnd());
    if (!frame)
        return nullptr;
    CCreateContext ctx;
    ctx.m_pNewViewClass = m_viewClass;
    ctx.m_pCurrentDoc = doc.get();
    if (!frame->LoadFrame(m_resourceId, WS_OVERLAPPEDWINDOW, nullptr, &ctx))
    {
        delete frame;
        return nullptr;
    }
    frame->m_bAutoDelete = true;
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = frame;
    // Stored once the frame has loaded, so a failed attempt frees the document and the next call
    // starts afresh. The main window and the document are both in place before the initial update
    // runs view code.
    m_doc = std::move(doc);
    frame->InitialUpdateFrame(m_doc.get(), FALSE);
    return m_doc.get();
}
