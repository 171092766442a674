#pragma once
// List box (QListWidget): strings with a number of data each, one selection. A sorted list
// places strings as a sorted combo does. With LBS_NOTIFY a user's click or key that moves the
// selection reports LBN_SELCHANGE and a double click LBN_DBLCLK; SetCurSel and the string
// operations report nothing.
//
// LBS_OWNERDRAWFIXED: every row has the height MeasureItem gives once, and DrawItem paints each
// row with its state. Without LBS_HASSTRINGS the "string" handed to AddString is the row's
// item data, as owner-drawn lists keep their records.

#include "CWnd.h"
#include "GdiDefs.h"

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr int LB_ERR = -1;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT ODT_LISTBOX = 2;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;

class CListBox : public CWnd
{
public:
    CListBox() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("LISTBOX", "", style, rect, parent, id);
    }
    using CWnd::Create;

    // Returns the new row's index (its sorted place in a sorted list), or LB_ERR.
    int AddString(const char* text);
    // At index (-1: at the end), never sorted.
    int InsertString(int index, const char* text);
    // Returns the number of rows left, or LB_ERR.
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetText(int index, CString& out) const;
    int GetTextLen(int index) const;
    uintptr_t GetItemData(int index) const;
    int SetItemData(int index, uintptr_t data);
    int GetCurSel() const;
    // -1 clears the selection; LB_ERR for -1 or an index out of range.
    int SetCurSel(int index);
    // The first row after start (wrapping; -1 searches all) whose text equals text,
    // case-insensitive; LB_ERR when none.
    int FindStringExact(int start, const char* text) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, UINT height);
    int GetItemRect(int index, CRect* r) const;

    // Owner draw (LBS_OWNERDRAWFIXED).
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    void OnHostAttached() override;
    void PreSubclassWindow() override;

private:
    bool OwnerDrawWithoutStrings() const;
    void MeasureRows();
};
