#pragma once
// The trackbar, on QSlider. User actions (drag, click, keys) send WM_HSCROLL or WM_VSCROLL with
// the trackbar codes to the parent once the position has changed; SetPos sends nothing.

#include "CWnd.h"
#include "GdiDefs.h"

class CSliderCtrl : public CWnd
{
public:
    CSliderCtrl() = default;
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    void SetRangeMin(int minPos, BOOL redraw = FALSE);
    void SetRangeMax(int maxPos, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void GetRange(int& minPos, int& maxPos) const;
    // Clamped into the range.
    void SetPos(int pos);
    int GetPos() const;
    int SetPageSize(int size);
    int SetLineSize(int size);
    void SetTicFreq(int freq);
    // The groove and the thumb, in client coordinates, as the style lays them out.
    void GetChannelRect(CRect* r) const;
    void GetThumbRect(CRect* r) const;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    void OnHostAttached() override;

private:
    void Notify(UINT code);
    UINT m_pendingCode = TB_ENDTRACK;
    bool m_userAction = false;
};
