#pragma once
// The list of the combo's drop-down window: a copy of the combo's items, one row each. The row
// under the mouse becomes the selection; releasing the button chooses it.

#include "AdvComboItem.h"
#include "platform/CListBox.h"

#include <memory>
#include <vector>

class CAdvComboBox;
class CDropScrollBar;

class CDropListBox : public CListBox
{
public:
    CDropListBox(CAdvComboBox* combo, DWORD acbStyle);
    ~CDropListBox() override;

    BOOL DestroyWindow() override;
    // Walks past disabled rows in the direction of the move; a row that stays disabled is
    // returned unselected. Selecting moves the scroll bar to the top index.
    int SetCurSel(int row);
    int GetCurSel() const { return CListBox::GetCurSel(); }
    int GetBottomIndex() const;
    int GetVisibleCount() const;
    using CListBox::SetTopIndex;
    int SetTopIndex(int row, bool scrollBarFollows);
    // Appends a copy of item with its text.
    int AddItem(const AdvComboItem& item);
    // The item copy of a row, null outside the list.
    const AdvComboItem* GetItem(int row) const;
    // The width of text in the combo's font (14 more for a wide list).
    int GetTextWidth(const CString& text) const;
    void SetScrollBar(CDropScrollBar* bar) { m_pScrollBar = bar; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    int OnCreate() override;

private:
    bool IsDisabled(int row) const;
    int RowAt(CPoint pt) const;
    void FollowTopIndex();

    CAdvComboBox* m_pCombo;
    CDropScrollBar* m_pScrollBar = nullptr;
    int m_nLastTopIndex = 0;
    DWORD m_dwACBStyle;
    std::vector<std::unique_ptr<AdvComboItem>> m_items;
};
