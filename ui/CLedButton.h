#pragma once
// An owner-drawn button that shows the lamp of its current state with its caption beside it.

#include "platform/CButton.h"
#include "platform/CToolTipCtrl.h"
#include "platform/GdiDefs.h"

#include <QPixmap>
#include <vector>

// Consulted on every state change: returns the state to use.
class CLedStateFilter
{
public:
    virtual ~CLedStateFilter() = default;
    virtual UINT FilterState(UINT requested, UINT current, BOOL flag) = 0;
};

class CLedButton : public CButton
{
public:
    struct LedData
    {
        COLORREF crText = 0;
        COLORREF crBack = 0;
        QPixmap hIcon; // null = no icon
        int cx = 0;
        int cy = 0;
    };

    CLedButton();
    ~CLedButton() override;

    void SetStateCount(UINT count, BOOL redraw);
    UINT GetStateCount() const { return m_nStateCount; }
    // size 0 = the resource's own size.
    bool SetStateIcon(UINT state, UINT iconId, int cx = 0, int cy = 0);
    bool SetStateIcon(UINT state, const QPixmap& icon);
    void SetLedState(UINT state, BOOL flag = FALSE);
    UINT GetLedState() const { return m_nState; }
    void SetStateFilter(CLedStateFilter* filter) { m_pStateFilter = filter; }

    virtual void DrawBackground(CDC* dc, const CRect& rect);
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSysColorChange() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

protected:
    void PreSubclassWindow() override;
    void ResetColours();

    std::vector<LedData> m_arrLeds;
    CToolTipCtrl m_ToolTip;
    UINT m_nState = 0;
    UINT m_nStateCount = 0;
    BYTE m_bDisabled = 0;
    DWORD m_dwStyle = 15;
    UINT m_nTimer = 0;
    UINT m_nAutoOffInterval = 150;
    UINT m_nAutoOffTimerId = 0;
    UINT m_nOffState = 0;
    CLedStateFilter* m_pStateFilter = nullptr;
};
