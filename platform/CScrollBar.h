#pragma once
// Scroll bar control (QScrollBar) with the range, page and position of a Windows scroll bar:
// positions run from nMin to nMax - nPage + 1. A user's action reports WM_VSCROLL (WM_HSCROLL for
// a horizontal bar) with its SB_ code: first to the bar's own OnReflectedScroll, and to the parent
// only when the bar leaves it. A released button ends with SB_ENDSCROLL.

#include "CWnd.h"
#include "GdiDefs.h"

constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO
{
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;

class CScrollBar : public CWnd
{
public:
    CScrollBar() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SCROLLBAR", "", style, rect, parent, id);
    }
    using CWnd::Create;

    // The page is kept within the range and the position within what the page leaves. With
    // SIF_DISABLENOSCROLL a bar with nothing to scroll is disabled, else it stays as it is.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    // Returns the previous position.
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const;
    void ShowScrollBar(BOOL show = TRUE) { ShowWindow(show ? SW_SHOW : SW_HIDE); }

    // Called for each user action before the parent hears of it; TRUE keeps it from the parent.
    virtual BOOL OnReflectedScroll(UINT code, UINT pos);
    // The bar reports an action (the host calls it).
    void ReportScroll(UINT code, int pos);

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    void OnHostAttached() override;

private:
    void ApplyToHost();
    int MaxPos() const;
    SCROLLINFO m_si;
};
