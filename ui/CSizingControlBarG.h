#pragma once
// A sizing bar with a gripper and a close box in its title strip while docked.

#include "CSizingControlBar.h"

class CDC;

// The 11 x 11 close box: flat, raised while hovered, sunken while pressed.
class CSCBCloseButton
{
public:
    void Paint(CDC* dc) const;
    CRect Rect() const { return CRect(m_ptOrigin.x, m_ptOrigin.y, m_ptOrigin.x + 11, m_ptOrigin.y + 11); }

    BOOL m_bPushed = FALSE;
    BOOL m_bRaised = FALSE;
    CPoint m_ptOrigin; // in window coordinates
};

class CSizingControlBarG : public CSizingControlBar
{
public:
    CSizingControlBarG();

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void NcPaintGripper(CDC* dc, const CRect& rcClient) override;
    void NcCalcClient(CRect* rc, UINT dockBarId) override;
    // Docked bars have the strip; a floating one shows Qt's title instead.
    virtual BOOL HasGripper() const;

    UINT OnNcHitTest(CPoint screen) override;
    void OnNcLButtonUp(UINT hitTest, CPoint screen) override;

    int m_nGripperSize = 12;
    CSCBCloseButton m_btnClose;

protected:
    // The title strip is redrawn (the non-client paint).
    void RedrawTitle();
    // Places the close box for the bar's current window size.
    void UpdateCloseButton();
};
