#pragma once
// The scroll bar of the combo's drop-down window: it scrolls its list and hands the mouse
// capture back to the drop-down window when the mouse leaves it.

#include "platform/CScrollBar.h"

class CDropListBox;

class CDropScrollBar : public CScrollBar
{
public:
    // Range 0 to the list's last row, the page its visible rows, the position 0.
    void AttachListBox(CDropListBox* list);

    BOOL OnReflectedScroll(UINT code, UINT pos) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;

private:
    void HandBackCapture(CPoint pt);
    CDropListBox* m_pListBox = nullptr;
};
