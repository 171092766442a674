#pragma once
// A trackbar whose thumb jumps to the click and follows the mouse, instead of paging. While the
// thumb moves it posts WM_HSCROLL with SB_THUMBTRACK, and SB_THUMBPOSITION once at the end of a
// drag that moved it, to the notify window (the parent when none is set). Keys stay the
// trackbar's own.

#include "platform/CSliderCtrl.h"

class CNiceSliderCtrl : public CSliderCtrl
{
public:
    void SetNotifyWindow(CWnd* wnd) { m_pWndNotify = wnd; }

protected:
    bool FilterHostEvent(QEvent* e) override;

private:
    // Moves the thumb under the point; true when the position changed.
    bool SetThumb(CPoint pt);
    void PostMessageToParent(UINT code);

    bool m_bDragging = false;
    bool m_bDragChanged = false;
    CWnd* m_pWndNotify = nullptr;
};
