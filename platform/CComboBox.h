#pragma once
// Combo box (QComboBox): a drop-down list, or a drop-down with an edit field. A sorted combo
// places each new string by ASCII case-insensitive order, never by Qt's locale-aware one, so
// "COM1", "com10" and "COM2" line up the same everywhere. Items keep a number of data each.
//
// The user's pick (click, arrow and page keys, wheel, letters) reports CBN_SELCHANGE once, and
// only when the index changes; SetCurSel, SelectString, AddString, InsertString, DeleteString
// and ResetContent report nothing. Everything works while the combo is hidden.

#include "CWnd.h"

constexpr DWORD CBS_SIMPLE = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_TYPEMASK = 0x3;
constexpr DWORD CBS_SORT = 0x100;

constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT CBN_SELENDCANCEL = 10;

constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETTOPINDEX = 0x015B;
constexpr UINT CB_SETTOPINDEX = 0x015C;

// The order of a sorted combo: bytes compared with ASCII letters folded to lower case.
int CompareAsciiNoCase(const CString& a, const CString& b);

class CComboBox : public CWnd
{
public:
    CComboBox() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("COMBOBOX", "", style, rect, parent, id);
    }
    using CWnd::Create;

    void ResetContent();
    // Returns the new item's index (its sorted place in a sorted combo).
    int AddString(const char* text);
    // Inserts at index (-1: at the end) without sorting.
    int InsertString(int index, const char* text);
    // Returns the number of items left, or CB_ERR.
    int DeleteString(UINT index);
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection. Returns CB_ERR for -1 or an index out of range.
    int SetCurSel(int index);
    int GetLBText(int index, CString& out) const;
    CString GetLBText(int index) const;
    // The length of the item's text in bytes of its UTF-8 form, or CB_ERR.
    int GetLBTextLen(int index) const;
    // The first item after start (wrapping round; -1 searches all) whose text equals text,
    // case-insensitive; CB_ERR when none.
    int FindStringExact(int start, const char* text) const;
    // Like FindStringExact, but the item's text need only begin with text; selects it.
    int SelectString(int start, const char* text);
    uintptr_t GetItemData(int index) const;
    int SetItemData(int index, uintptr_t data);

    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    void OnHostAttached() override;
};
