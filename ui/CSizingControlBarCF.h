#pragma once
// The caption bar: a gradient caption with the bar's title, active while the focus is inside
// the bar. It keeps the main frame's view states in step when the user hides a bar, and lays
// out the digital display it hosts (value field, three small fields, three buttons) with fonts
// that scale with the bar.

#include "CSizingControlBarG.h"
#include "ISizingBarFrame.h"

#include "platform/CGdiObject.h"

class CSizingControlBarCF : public CSizingControlBarG
{
public:
    CSizingControlBarCF();

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void NcPaintGripper(CDC* dc, const CRect& rcClient) override;
    void OnNcLButtonUp(UINT hitTest, CPoint screen) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void SetWindowText(const CString& text) override;
    using CControlBar::GetWindowText;

    void InitLayoutState();
    void LayoutHostedView(HWND bar);
    void PlaceViewControls(CWnd* view);
    BOOL ApplyCellFont(CWnd* edit, CWnd* button, int cell);
    BOOL ComputeCellFont(int cell);
    // The bar's paint: the first paint after the main window exists fetches it; later ones lay
    // out the hosted view once the frame's start-up is over.
    void OnPaintLayout();

    // The colour of gradient strip i (of 64) from first to second over extent pixels, and the
    // strip's span [start, end) from the caption's start.
    static COLORREF GradientStrip(COLORREF first, COLORREF second, int extent, int i, int& start, int& end);

    BOOL m_bActive = FALSE;
    CString m_strFontFace;
    BOOL m_bLayoutPending = TRUE;
    ISizingBarFrame* m_pMainFrame = nullptr;
    // [0] the client rectangle, [1] the one last laid out (left, top, right, bottom); [2] the
    // content area, [3] the value cell, [4] to [9] the grid cells, [10] the value cell the fonts
    // were last made for (x, y, width, height).
    int m_aLayoutRect[11][4] = {};
    double m_dWidthFactor = 3.0;
    double m_dHeightFactor = 1.0 / 3.0;
    CFont m_aCellFont[7];
    LOGFONT m_aCellLogFont[7];
    LOGFONT m_aCellLogFontMade[7];
    BOOL m_aCellFontFresh[7] = {};

protected:
    bool FilterHostEvent(QEvent* e) override;
    void OnFrameworkHidBar() override;
    // The frame may be touched: fetched, laid out once, and its start-up over.
    bool FrameReady() const;
};
