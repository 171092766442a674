#pragma once
// The frame window on QMainWindow: menu, status bar, docking bars and the view in the middle.
// LoadFrame loads the caption, icon and menu of its resource id and runs OnCreate, whose base
// version creates the view from the creation context; -1 from OnCreate makes LoadFrame fail.
// Commands go to the frame's own map first, then to the application.

#include "CControlBar.h"
#include "CMenu.h"
#include "CView.h"

#include <memory>
#include <vector>

class CSettingsStore;
#include <QMainWindow>

class CFrameWnd : public CWnd
{
public:
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual BOOL PreCreateWindow(DWORD& style);
    int OnCreate() override;
    virtual BOOL OnCreateClient(CCreateContext* context);
    CView* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    // Broadcasts OnInitialUpdate to every view below the frame (bars included), in creation
    // order. The frame stays as it is: the program shows it itself.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view) { m_pActiveView = view; }
    QMainWindow* MainWindow() const;

    // ---- menu ----
    BOOL SetMenu(CMenu* menu);
    CMenu* GetMenu() const { return m_pMenu; }
    void DrawMenuBar();
    // The command-update pass over one popup: what a menu runs before it opens.
    void UpdateMenuPopup(CMenu* popup);
    virtual void GetMessageString(UINT id, CString& text) const;
    void OnMenuSelect(UINT id, UINT flags, CMenu* menu) override;
    UINT GetLastMessageId() const { return m_nIDLastMessage; }

    // ---- bars ----
    void EnableDocking(DWORD sides) { m_dockSides = sides; }
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, const CRect* rect = nullptr);
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD align = CBRS_ALIGN_TOP);
    void ShowControlBar(CWnd* bar, BOOL show, BOOL delay);
    CControlBar* GetControlBar(UINT id) const;
    void SetBarSize(CControlBar* bar, int size);
    CStatusBar* GetStatusBar() const { return m_pStatusBar; }
    // The frame's docking bars, in creation order.
    const std::vector<CControlBar*>& GetControlBars() const { return m_bars; }
    // A bar's own close box hid the bar with this handle; a derived frame runs its hide path
    // and returns TRUE when the bar is one of its own.
    virtual BOOL OnBarHidden(HWND hWndBar);

    // Our own bar layout: captured from and applied to the bars, stored in the settings store.
    CBarLayout CaptureBarLayout() const;
    bool VerifyBarLayout(const CBarLayout& layout) const;
    bool ApplyBarLayout(const CBarLayout& layout);
    bool SaveBarState(CSettingsStore& store, const CString& section) const;
    bool LoadBarState(CSettingsStore& store, const CString& section);
    bool VerifyBarState(CSettingsStore& store, const CString& section) const;

    // ---- messages ----
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* ui, bool probeOnly = false) override;
    virtual LRESULT OnSetMessageString(WPARAM id, LPARAM text);
    // The idle pass of the status-bar panes and of every docking bar (a 250 ms timer and the
    // event loop's idle call run it).
    virtual void OnIdleUpdateCmdUI();
    void PostNcDestroy() override;

    // A frame made by a document template deletes itself when its window goes.
    bool m_bAutoDelete = false;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;

private:
    friend class CControlBar;
    friend class CStatusBar;
    CCreateContext* m_pCreateContext = nullptr;
    UINT m_nIDResource = 0;
    std::unique_ptr<CMenu> m_defaultMenu;
    CMenu* m_pMenu = nullptr;
    CView* m_pActiveView = nullptr;
    std::vector<CControlBar*> m_bars;
    CStatusBar* m_pStatusBar = nullptr;
    DWORD m_dockSides = 0;
    UINT m_nIDLastMessage = 0;
};
