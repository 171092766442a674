#pragma once
// A docking bar with three sizes of its own (docked top or bottom, docked left or right,
// floating) and their minimums, kept in the settings store between runs.
//
// Qt's main window docks, floats and splits the bars; the bar gives Qt its minimums and applies
// its sizes with resizeDocks. The row arithmetic (how the bars of one dock row share its length,
// where they sit, how an edge drag moves them) is kept over a small row model.

#include "platform/CControlBar.h"
#include "platform/CSettingsStore.h"

#include <vector>

class CFrameWnd;
class CSizingControlBar;

// CalcDynamicLayout's modes.
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

constexpr UINT HTLEFT = 10;
constexpr UINT HTRIGHT = 11;
constexpr UINT HTTOP = 12;
constexpr UINT HTBOTTOM = 15;
constexpr UINT HTBOTTOMRIGHT = 17;

// One visible bar of a dock row: a sizing bar, or a bar of another kind with its extent along
// the row. A separator ends the row (what follows it lies in the next row).
struct CDockRowEntry
{
    CSizingControlBar* bar = nullptr;
    int extent = 0;
    int lead = 0; // leading coordinate along the row, relative to the dock
    bool separator = false;
};
using CDockRow = std::vector<CDockRowEntry>;

class CSizingControlBar : public CControlBar
{
public:
    CSizingControlBar();

    virtual BOOL Create(const char* windowName, CWnd* parent, UINT id,
                        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    virtual BOOL Create(const char* windowName, CWnd* parent, CSize sizeDefault, BOOL hasGripper, UINT id,
                        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);

    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    virtual CSize CalcDynamicLayout(int length, DWORD mode);

    // "<profile>-SCBar-<id>": the six sizes; a loaded size is raised to its minimum.
    virtual void LoadState(CSettingsStore& store, const char* profile);
    virtual void SaveState(CSettingsStore& store, const char* profile);
    static void GlobalLoadState(CFrameWnd* frame, CSettingsStore& store, const char* profile);
    static void GlobalSaveState(CFrameWnd* frame, CSettingsStore& store, const char* profile);

    // Edge tracking over the bar's row: bounds, the new sizes, and the end of the drag.
    virtual void StartTracking(UINT hitTest, CPoint point);
    virtual void StopTracking();
    virtual void OnTrackUpdateSize(CPoint& point);
    // Contents always show while dragging: there is no tracker to invert.
    virtual void OnTrackInvertTracker() {}
    virtual void NcCalcClient(CRect* rc, UINT dockBarId);
    virtual void AlignControlBars();

    bool IsFloating() const;
    bool IsHorzDocked() const;
    bool IsVertDocked() const;
    bool IsSideTracking() const;
    // The sizing edge of hitTest in the window rectangle; false when that edge is not active.
    bool GetEdgeRect(const CRect& window, UINT hitTest, CRect& out) const;
    static UINT GetEdgeHTCode(int edge);
    // The visible bars docked in this bar's row, in order along it, and this bar's position.
    CDockRow GetRow(int* self = nullptr) const;
    std::vector<CSizingControlBar*> GetRowSizingBars(int* self = nullptr) const;

    // The row arithmetic, over a model of the row. NegotiateSpace shares total out among the
    // sizing bars of the row (splitting the row when the minimums don't fit; false when the row
    // split before bar self); AlignRow puts the bars edge to edge and returns whether any moved.
    static bool NegotiateSpace(CDockRow& row, int self, int total, bool horz);
    static bool AlignRow(CDockRow& row, bool horz);

    // The bar's length along a row and its thickness across it, and their minimums.
    int Length(bool horz) const { return horz ? m_sizeHorz.cx : m_sizeVert.cy; }
    int Thickness(bool horz) const { return horz ? m_sizeHorz.cy : m_sizeVert.cx; }
    int MinLength(bool horz) const { return horz ? m_sizeMinHorz.cx : m_sizeMinVert.cy; }
    int MinThickness(bool horz) const { return horz ? m_sizeMinHorz.cy : m_sizeMinVert.cx; }
    void SetLength(bool horz, int v) { (horz ? m_sizeHorz.cx : m_sizeVert.cy) = v; }
    void SetThickness(bool horz, int v) { (horz ? m_sizeHorz.cy : m_sizeVert.cx) = v; }

    // The client rectangle: the dock's content widget.
    CRect GetBarClientRect() const;
    // Gives Qt the minimum of the bar's current placement and applies its size there.
    void ApplySizeLimits();
    void ApplySizeToDock();

    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    CRect TitlePaintRect(const CRect& title) const override;

    DWORD m_dwBarFlags = 0;
    UINT m_nTrackedEdge = 0;
    CSize m_sizeMinHorz{33, 32};
    CSize m_sizeMinVert{33, 32};
    CSize m_sizeMinFloat{37, 32};
    int m_nTrackPosMin = 0;
    int m_nTrackPosMax = 0;
    int m_nTrackPosOld = 0;
    int m_nTrackEdgeOffset = 0;
    BOOL m_bTracking = FALSE;
    BOOL m_bKeepSize = FALSE;
    BOOL m_bParentSizing = FALSE;
    BOOL m_bShowContentWhileDragging = FALSE;
    UINT m_nDockBarId = 0;
    int m_nEdgeWidth = 5;

    static constexpr DWORD SCBS_EDGELEFT = 0x01;
    static constexpr DWORD SCBS_EDGERIGHT = 0x02;
    static constexpr DWORD SCBS_EDGETOP = 0x04;
    static constexpr DWORD SCBS_EDGEBOTTOM = 0x08;
    static constexpr DWORD SCBS_EDGEALL = 0x0F;
    static constexpr DWORD SCBS_SHOWEDGES = 0x10;
    static constexpr DWORD SCBS_SIZECHILD = 0x20;

    // The title strip last painted (the non-client area the decoration fills).
    mutable CRect m_rcNcArea;

protected:
    bool FilterHostEvent(QEvent* e) override;
    // The bar was hidden by the framework (its close box, or the floating window's close).
    virtual void OnFrameworkHidBar();
    CFrameWnd* DockSite() const;
    // The dock site's free client area across this bar's rows: the central window's extent.
    int FreeThickness(bool horz) const;
    // Recomputes the active sizing edges from the row (the non-client size calculation).
    void UpdateEdgeFlags();
};

// The floating window of a sizing bar. Qt's floating dock window is the window; this keeps the
// bar's floating size and minimum in step with it.
class CSCBMiniDockFrameWnd
{
public:
    explicit CSCBMiniDockFrameWnd(CSizingControlBar* bar) : m_pBar(bar) {}
    CSizingControlBar* GetSizingControlBar() const
    {
        return m_pBar && m_pBar->IsFloating() ? m_pBar : nullptr;
    }
    // The floating window took the size cx x cy (the bar's client area plus its borders).
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info) const;

private:
    CSizingControlBar* m_pBar;
};
