#pragma once
// The window object. A CWnd is a plain C++ object that attaches to a Qt host widget made by
// the platform; the host forwards Qt's events to the object's virtual handlers. Objects may
// live before and after their window (members created as windows late, pages built before
// their parent, windows destroyed while their owner keeps the object), which Qt's parent
// ownership could not express.
//
// The window's HWND is its message-queue handle: the handle is taken when the window is created
// and given up in DestroyWindow, so IsWindow turns false at once and messages still queued for
// the window are dropped. FromHandle maps a handle back to the object; FromWidget a host.

#include "CCmdUI.h"
#include "CMessageMap.h"
#include "CMessageQueue.h"
#include "CString.h"
#include "WinDefs.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QMouseEvent;
class QWheelEvent;
// The MK_ button and key flags of a mouse event, as the mouse handlers receive them.
UINT MouseKeyFlags(const QMouseEvent* me);

class CWnd;
class CMenu;
class CDC;
class QEvent;
class QImage;

// What a host widget knows of its window object. The host owns the default object made for
// it (so GetDlgItem always finds one) but never an object attached later.
class CHostLink
{
public:
    virtual ~CHostLink();
    CWnd* m_pWnd = nullptr;
    std::unique_ptr<CWnd> m_ownedDefault;
    // The window's own enable flag as its window last heard it (OnEnable reports changes).
    bool m_ownEnabled = true;
    // A window shown without activation: where the activation goes back if Qt gives it anyway.
    QPointer<QWidget> m_returnActivation;
    QPointer<QWidget> m_returnFocus;

protected:
    // The host's event handling; returns true when the event is done.
    bool ForwardEvent(QWidget* self, QEvent* e, bool& handled);
    void AfterEvent(QWidget* self, QEvent* e);
};

// A host widget of Qt class Base.
template <class Base> class CHost : public Base, public CHostLink
{
public:
    template <class... A> explicit CHost(A&&... a) : Base(std::forward<A>(a)...) {}

protected:
    bool event(QEvent* e) override
    {
        bool handled = false;
        if (ForwardEvent(this, e, handled))
            return handled;
        // The base may delete the host (a deferred delete) or a handler may; look first.
        const QPointer<QObject> alive(this);
        const bool r = Base::event(e);
        if (alive)
            AfterEvent(this, e);
        return r;
    }
};

class CFont;
class CWnd : public CMsgTarget
{
public:
    CWnd();
    ~CWnd() override;

    // The queue every window posts through; set once at start (CWinApp, the test fixture).
    static void SetQueue(CMessageQueue* queue);
    static CMessageQueue& Queue();

    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromWidget(const QWidget* w);
    // The window of w or of its nearest ancestor that has one.
    static CWnd* FromWidgetOrAncestor(const QWidget* w);

    // ---- creation and destruction ----
    // A window of a standard class name ("STATIC", "BUTTON", "EDIT", ...) or a registered
    // custom name. -1 from OnCreate destroys the window again and gives FALSE.
    virtual BOOL Create(const char* className, const char* text, DWORD style, const CRect& rect, CWnd* parent,
                        UINT id);
    // With extended styles. A WS_POPUP window is top-level even with a parent (its rectangle is
    // in screen coordinates): a tool window for WS_EX_TOOLWINDOW, above the others for
    // WS_EX_TOPMOST, and one that never takes the focus for WS_EX_NOACTIVATE.
    BOOL CreateEx(DWORD exStyle, const char* className, const char* text, DWORD style, const CRect& rect,
                  CWnd* parent, UINT id);
    // Attaches to an existing host; the host then forwards its events to this object. The
    // object attached before (the host's default object) stays alive but loses the handle.
    bool Attach(QWidget* host);
    QWidget* Detach();
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    virtual BOOL DestroyWindow();
    QWidget* Host() const { return m_host.data(); }
    bool IsCreated() const { return m_host != nullptr; }

    // ---- messages ----
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual const CMessageMap* GetMessageMap() const;
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Looks id/code up in the map: a command handler (code CN_COMMAND or a notification code)
    // or, with code CN_UPDATE_COMMAND_UI, an update handler. probeOnly asks without calling.
    virtual BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* ui, bool probeOnly = false);
    // The control's own reflected handler for a notification it sends to its parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Sends WM_COMMAND (code, this control) to the parent.
    void NotifyParent(UINT code);
    // Sends WM_NOTIFY with hdr (filled with this control's handle and id) to the parent.
    LRESULT NotifyParent(NMHDR& hdr, UINT code);

    // ---- standard handlers ----
    virtual int OnCreate();
    virtual void OnDestroy() {}
    virtual void PostNcDestroy() {}
    virtual void OnClose();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnLButtonDown(UINT flags, CPoint pt);
    virtual void OnLButtonUp(UINT flags, CPoint pt);
    virtual void OnLButtonDblClk(UINT flags, CPoint pt);
    virtual void OnRButtonDown(UINT flags, CPoint pt);
    virtual void OnRButtonUp(UINT flags, CPoint pt);
    virtual void OnMouseMove(UINT flags, CPoint pt);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    virtual void OnMenuSelect(UINT id, UINT flags, CMenu* menu);
    // Custom windows paint into their retained surface (a CPaintDC inside OnPaint); the erase
    // fills with the class brush, else the palette's window colour.
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnCaptureChanged(CWnd* newCapture);
    // On every mouse move over the window; FALSE leaves the class cursor.
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    // A trackbar child's WM_HSCROLL / WM_VSCROLL.
    virtual void OnHScroll(UINT code, UINT pos, CWnd* bar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* bar);
    // The wheel goes to the focus window (else the window under the mouse) and up its parents
    // until one returns TRUE. delta in 120ths of a notch, pt in screen coordinates.
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    // Every top-level window, when the application gains or loses the activation.
    virtual void OnActivateApp(BOOL active, DWORD threadId);
    // The window's own enable flag changed.
    virtual void OnEnable(BOOL enable);
    // The system colours changed (every window hears it).
    virtual void OnSysColorChange();
    // Top-level windows: the size limits, asked before the window is shown or sized.
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    // Top-level windows: before a move or resize (the handler may change pos) and after it.
    virtual void OnWindowPosChanging(WINDOWPOS* pos);
    virtual void OnWindowPosChanged(WINDOWPOS* pos);
    // A character typed in an open menu of this owner that matched no item's mnemonic:
    // MAKELRESULT(index, MNC_EXECUTE or MNC_SELECT), MNC_CLOSE, or 0 to let the menu go on.
    virtual LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu);

    // ---- state ----
    UINT GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(UINT id) { m_nID = id; }
    DWORD GetStyle() const;
    void ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExStyle() const { return m_dwExStyle; }
    // A popup window takes the Qt window kind of its new extended styles at once.
    void ModifyStyleEx(DWORD remove, DWORD add);
    virtual void SetWindowText(const CString& text);
    virtual CString GetWindowText() const;
    void GetWindowText(CString& out) const { out = GetWindowText(); }
    int GetWindowTextLength() const { return GetWindowText().GetLength(); }
    // Returns the previous WS_VISIBLE; OnShowWindow runs before a change.
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    // Returns whether the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    // The window's own enable flag, not its ancestors'.
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(UINT id) const;
    // The child windows of parent in the order they were made (the dialog's z-order and tab
    // order, whatever Qt's stacking says).
    static std::vector<CWnd*> ChildWindows(const CWnd* parent);
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(const CRect& r, BOOL repaint = TRUE)
    {
        MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint);
    }
    // The smallest size the window's own layout works at: the window is not made smaller, and
    // a view that follows its extent scrolls below it (CView::FollowChildExtent).
    void SetLeastSize(int cx, int cy);
    // after: nullptr, wndTop, wndTopMost, wndNoTopMost or a sibling the window goes under.
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    static const CWnd* const wndTop;
    static const CWnd* const wndTopMost;
    static const CWnd* const wndNoTopMost;
    void GetWindowRect(CRect* r) const;
    // A top-level window's frame around its client area, in pixels on each side (title bar and
    // borders); all 0 until the window manager has framed the window, which on X11 is some time
    // after it is first shown.
    CRect GetFrameMargins() const;
    // Top-level windows: applies OnGetMinMaxInfo's limits to the host.
    void ApplyMinMaxInfo();
    void GetClientRect(CRect* r) const;
    void ScreenToClient(CRect* r) const;
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const CRect* r, BOOL erase = TRUE);
    void ValidateRect(const CRect* r);
    void UpdateWindow();
    // Runs the window's paint into its retained surface now, even while hidden, and returns
    // the surface (null for a window without one).
    const QImage* RenderSurface();
    // Mouse capture: every mouse event goes to this window until ReleaseCapture.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    CString GetClassName() const { return m_className; }
    // WM_SETFONT: the window draws its text in font from now on (the window doesn't own it).
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const { return m_pFont; }

protected:
    // Makes the Qt host of this class; parent may be null (a top-level window).
    virtual QWidget* CreateHost(QWidget* parent, DWORD style);
    // Called once the host exists and is attached, before OnCreate: controls connect their
    // signals here.
    virtual void OnHostAttached() {}
    // Called by Attach before this object takes over an existing host (subclassing): a control
    // class sets its own styles here.
    virtual void PreSubclassWindow() {}
    // A chance to take a host event before anything else sees it (true eats it).
    virtual bool FilterHostEvent(QEvent*) { return false; }
    // Draws text in the window's font with its own proportions (a LOGFONT width squeezes nothing)
    // at its size when the text fits room pixels, else smaller as a whole until it fits.
    void FitFontToText(const QString& text, int room);
    // The window is gone (DestroyWindow, or Qt deleted the host): drop everything at once.
    // link is the host's link when it stays alive for a while yet.
    void HostGone(CHostLink* link);
    friend class CHostLink;
    // Top-level windows: the window system moved or sized the host.
    void WindowPosFromSystem();
    // Shows a top-level host without taking the activation or the focus.
    void ShowWithoutActivating();
    // The Qt window kind of a popup from its styles.
    void ApplyPopupKind();
    QRect m_lastWindowPos;
    bool m_inWindowPos = false;

    QPointer<QWidget> m_host;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    CString m_className;
    CFont* m_pFont = nullptr;
    bool m_fittingFont = false;
    bool m_destroying = false;
};

// Focus, visibility and key helpers shared by the dialog manager and the event filter.
UINT VirtualKeyFromQt(int key);

// The application's event filter hands each wheel turn here once; true when a window took it.
bool DispatchMouseWheel(QWidget* under, const QWheelEvent* we);
// Sends WM_ACTIVATEAPP to every top-level window (the application filter calls it when Qt's
// application state changes).
void BroadcastActivateApp(BOOL active);
// Sends WM_SYSCOLORCHANGE to every window when the application's palette changes.
void BroadcastSysColorChange();

// The wait cursor: a stack of Qt override cursors.
void BeginWaitCursor();
void EndWaitCursor();
class CWaitCursor
{
public:
    CWaitCursor() { BeginWaitCursor(); }
    ~CWaitCursor() { EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// In debug builds every window operation except PostMessage checks that it runs on the GUI
// thread.
#ifndef NDEBUG
#include <cassert>
#define ASSERT_GUI_THREAD() assert(CWnd::Queue().IsGuiThread())
#else
#define ASSERT_GUI_THREAD() ((void)0)
#endif
