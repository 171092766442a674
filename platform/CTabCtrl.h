#pragma once
// The tab control (QTabBar): a row of tabs over a display area that the owner fills. A user's
// click on another tab asks the parent with TCN_SELCHANGING (a non-zero answer keeps the old
// tab) and reports TCN_SELCHANGE once the tab has changed; SetCurSel reports nothing.

#include "CWnd.h"

constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

class CTabCtrl : public CWnd
{
public:
    CTabCtrl() = default;
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysTabControl32", "", style, rect, parent, id);
    }
    using CWnd::Create;

    // Returns the new tab's index, or -1.
    int InsertItem(int index, const char* text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    CString GetItemText(int index) const;
    BOOL SetItemText(int index, const char* text);
    int GetCurSel() const;
    // Returns the previous tab, or -1 when index is out of range.
    int SetCurSel(int index);
    BOOL GetItemRect(int index, CRect* r) const;
    // larger FALSE: the window rectangle r becomes its display area; TRUE the reverse.
    void AdjustRect(BOOL larger, CRect* r) const;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
};
