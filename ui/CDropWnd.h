#pragma once
// The drop-down window of the advanced combo box: a borderless top-most tool window with the
// list, its scroll bar and a size grip. It sizes itself to the items, opens below the combo when
// enough rows fit there and above it otherwise, and holds the mouse capture with its list and
// scroll bar, handing it over as the mouse moves between them.

#include "AdvComboItem.h"
#include "platform/CWnd.h"

#include <memory>
#include <vector>

class CAdvComboBox;
class CDropListBox;
class CDropScrollBar;

// What the placement depends on.
struct DropPlacementInput
{
    CRect rcCombo; // the combo's window rectangle, screen coordinates
    int cyScreen = 0;
    int nItems = 0;
    int nItemHeight = 1;
    int nWidestText = 0; // the widest item text as the list measures it
    int nMinVisibleBelow = 5;
    int nMaxVisibleItems = -1; // -1: no limit
    int cxVScroll = 16;
    int cyVScroll = 16;
};

struct DropPlacement
{
    CRect rcWindow; // screen coordinates
    int nMaxWidth = 0;
    int nMaxHeight = 0;
};

DropPlacement PlaceDropWindow(const DropPlacementInput& in);

// The window size for the grip dragged to pt (client coordinates) with the offsets taken at the
// press: never narrower than the combo, never larger than the limits.
CSize ResizeDropWindow(CSize offset, CPoint pt, int comboWidth, int maxWidth, int maxHeight, int cxVScroll,
                       int cyVScroll);

class CDropWnd : public CWnd
{
public:
    CDropWnd(CAdvComboBox* combo, const std::vector<AdvComboItem>& items, DWORD acbStyle);
    ~CDropWnd() override;

    // rcCreate: the zero-height strip under the combo, screen coordinates.
    BOOL Create(const CRect& rcCreate);
    BOOL DestroyWindow() override;
    CDropListBox* GetListBox() const { return m_pListBox.get(); }
    CDropScrollBar* GetScrollBar() const { return m_pScrollBar.get(); }
    // The item copy of a row, null outside the copy.
    const AdvComboItem* GetItem(int row) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnActivateApp(BOOL active, DWORD threadId) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override;

protected:
    int OnCreate() override;

private:
    void Layout(int cx, int cy);

    int m_nMaxWidth = 1000;
    int m_nMaxHeight = 1000;
    std::unique_ptr<CDropListBox> m_pListBox;
    CRect m_rcList;
    std::unique_ptr<CDropScrollBar> m_pScrollBar;
    CRect m_rcScroll;
    CRect m_rcSizeGrip;
    CAdvComboBox* m_pCombo;
    std::vector<AdvComboItem> m_list;
    BOOL m_bResizing = FALSE;
    CPoint m_ptResize;
    CSize m_sizeResizeOffset;
    DWORD m_dwACBStyle;
    CRect m_rcCreate;
};
