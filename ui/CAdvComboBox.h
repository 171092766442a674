#pragma once
// A drop-down list combo box that is a window of its own (class "SuperComboBox"): it keeps its
// items, paints its field and button in the classic look, opens its own drop-down window and
// answers the main CB_ messages. The parent hears the CBN_ codes as WM_COMMAND at once; two
// hooks tell a derived class that the user cancelled or completed a choice.
//
// The drop-down window never takes the keyboard focus: keys keep reaching the combo while the
// list is open, and the combo hears WM_KILLFOCUS only when the focus really leaves it.

#include "AdvComboItem.h"
#include "platform/CGdiObject.h"
#include "platform/CWnd.h"

#include <memory>
#include <vector>

class CDropWnd;

class CAdvComboBox : public CWnd
{
public:
    // parent: who hears the notifications; null takes the window's parent.
    explicit CAdvComboBox(CWnd* parent = nullptr);
    ~CAdvComboBox() override;

    // The user cancelled (Esc, loss of the focus) or completed (Enter, a row chosen) a choice.
    virtual void OnCancelChoice() {}
    virtual void OnCompleteChoice() {}
    // The combo's own font.
    virtual CFont* GetFont() { return m_pFont.get(); }

    int AddString(const char* text);
    int GetCount() const { return static_cast<int>(m_list.size()); }
    // Empty for an index outside the list.
    CString GetLBText(int index) const;
    int GetLBText(int index, CString& out) const;
    // The text length plus one; -1 outside the list.
    int GetLBTextLen(int index) const;
    // Exact and case-sensitive, from start (included; -1 from item 0); -1 when none.
    int FindStringExact(int start, const char* text) const;
    // -1 clears; an empty list keeps the index for later; another index outside the list
    // changes nothing. Returns the index made current, else -1.
    int SetCurSel(int index);
    // The first item whose text is the shown text, -1 none.
    int GetCurSel() const;
    void ResetContent();
    void SetMaxVisibleItems(int rows) { m_nMaxVisibleItems = rows; }
    int GetMaxVisibleItems() const { return m_nMaxVisibleItems; }
    int GetMinVisibleBelow() const { return m_nMinVisibleBelow; }
    BOOL GetDroppedState() const { return m_bDropped; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnEnable(BOOL enable) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    int OnCreate() override;
    void PreSubclassWindow() override;

private:
    void TakeParentAndFont();
    void Notify(UINT code);
    LRESULT OnToggleDrop();
    LRESULT OnDropClosed();
    LRESULT OnItemChosen(int row);
    void OpenDrop();
    // Arrow and page keys; true when the key was one of them.
    bool MoveSelection(UINT vk);
    void MoveInClosedList(UINT vk);
    void MoveInDropList(UINT vk);
    bool InList(int index) const { return index >= 0 && index < GetCount(); }

    CWnd* m_pParent = nullptr;
    int m_nCurSel = -1;
    CString m_strText;
    std::unique_ptr<CFont> m_pFont;
    DWORD m_dwACBStyle = ACBS_EDITINSET;
    CDropWnd* m_pDropWnd = nullptr;
    // The last closed drop-down window: its handler may still be on the stack when it closes.
    std::unique_ptr<CDropWnd> m_pClosedDrop;
    CRect m_rcButton;
    BOOL m_bDropped = FALSE;
    std::vector<AdvComboItem> m_list;
    int m_nWheelDelta = 0;
    bool m_bHasFocus = false;
    bool m_bItemChosen = false;
    int m_nMinVisibleBelow = 5;
    bool m_bHot = false;
    bool m_bHotTimer = false;
    int m_nMaxVisibleItems = -1;
};
