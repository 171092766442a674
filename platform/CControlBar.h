#pragma once
// Docking bars on QDockWidget, and the status bar on QStatusBar.
//
// A bar's dock id follows where Qt has it: 59419 top, 59420 left, 59421 right, 59422 bottom,
// 59423 floating. Only our own close box hides a bar behind the frame's back, so Qt's close
// button is off (a bar class may offer it on its floating window, and hide itself there); the
// close box hides the bar and tells the frame (CFrameWnd::OnBarHidden); programmatic hides
// notify nobody.

#include "CWnd.h"
#include "GdiDefs.h"

#include <vector>

class CFrameWnd;
class CDC;

class CControlBar : public CWnd
{
public:
    CControlBar() = default;
    ~CControlBar() override;

    BOOL Create(const char* caption, CFrameWnd* parent, UINT id,
                DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    using CWnd::Create;

    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;

    void EnableDocking(DWORD sides);
    DWORD GetDockingSides() const { return m_dockSides; }
    // 0 while the bar is neither docked nor floating.
    UINT GetDockBarId() const;
    bool IsFloating() const;
    // Puts child (a window of this bar) into the bar.
    void SetChild(CWnd* child);
    // Floats the bar with its client rectangle at r (screen coordinates).
    void SetFloatRect(const CRect& r);
    CRect GetFloatRect() const;
    // Whether the user may move and float the bar with the mouse.
    void SetMouseDocking(bool on);
    // Off the screen, a bar keeps its place, its size and its painting into pictures, but its
    // floating window is not shown: a bar floated only to be pictured at a size of its own.
    void SetOnScreen(bool on);
    void SetBarStyle(DWORD style) { m_barStyle = style; }
    // The user's resizes flow back into the size of the bar's current placement.
    void OnSize(UINT type, int cx, int cy) override;
    DWORD GetBarStyle() const { return m_barStyle; }
    // The idle pass of the frame runs this for every bar: a bar updates its own state here.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);
    // The title widget of a docked bar: painted by NcPaintGripper in the widget's coordinates
    // (the caption runs along the left when docked top or bottom), clicks hit-tested in
    // screen coordinates. By default a plain caption; HTCLOSE on release hides the bar and
    // tells the frame.
    virtual void NcPaintGripper(CDC* dc, const CRect& rcClient);
    virtual UINT OnNcHitTest(CPoint screen);
    virtual void OnNcLButtonDown(UINT hitTest, CPoint screen);
    virtual void OnNcLButtonUp(UINT hitTest, CPoint screen);
    // The rectangle NcPaintGripper gets, given the title widget's own: by default the title.
    virtual CRect TitlePaintRect(const CRect& title) const { return title; }
    int m_cyGripper = 16;

    // The bar's own size when docked (the frame applies it with resizeDocks).
    CSize m_sizeHorz{200, 100};
    CSize m_sizeVert{200, 100};
    CSize m_sizeFloat{200, 100};

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    // Qt's dock features from the mouse-docking switch and where the bar is docked.
    void ApplyDockFeatures();
    DWORD m_dockSides = 0;
    DWORD m_barStyle = 0;
    bool m_mouseDocking = true;
    // Floating, the bar's own window offers Qt's close button; a bar that sets this hides on
    // it and tells the frame (its host's close event).
    bool m_closableWhenFloating = false;
    QPointer<QWidget> m_frameHost;
};

// Per bar: where it was and whether it was shown, as our saved layout keeps it.
struct CBarLayoutEntry
{
    UINT id = 0;
    UINT dockBarId = 0;
    bool visible = true;
    bool floating = false;
    CRect floatRect;
    int order = 0;
};

// Our own saved bar layout. Qt's restoreState silently skips bars it doesn't know, so the
// layout names every bar by id and verification fails on one the frame doesn't have.
struct CBarLayout
{
    std::vector<CBarLayoutEntry> bars;
    std::vector<uint8_t> qtState;

    CString Serialize() const;
    static bool Parse(const CString& text, CBarLayout& out);
};

class CStatusBar : public CWnd
{
public:
    CStatusBar() = default;

    BOOL Create(CFrameWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
    using CWnd::Create;

    // Pane 0 stretches; every other pane is as wide as its string-table text (the id's text).
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    int GetPaneWidth(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    // The idle pass: asks target for each pane's text and state.
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler);

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;

private:
    struct Pane
    {
        UINT id = 0;
        QWidget* label = nullptr;
        CString text;
        bool enabled = true;
    };
    std::vector<Pane> m_panes;
};
