/*
 * Declares a list control in which text, colours, item data, progress bars and combos are set per
 * cell, addressed by row and column. The public calls change a cell, and the drawing methods take
 * the same row and column along with the device context. One in-place combo at most is held at a
 * time, by m_pCombo, and the message handlers for its completion and escape belong to this class.
 * XListRegisterMessages has to run before the message ids are used.
 */
#pragma once
// Report list whose every cell carries a record (colours, progress bar, in-place combo, mark)
// and is drawn by the list itself; it tells its parent through registered messages when an
// in-place choice has ended.

#include "CXHeaderCtrl.h"
#include "XListCellData.h"
#include "platform/CListCtrl.h"

#include <memory>
#include <vector>

class CXCombo;

// The list's registered messages; zero until XListRegisterMessages ran at program start.
extern UINT WM_XLISTCTRL_COMBO_SELECTION;
extern UINT WM_XLISTCTRL_EDIT_END;
extern UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
extern UINT WM_XEDIT_KILL_FOCUS;
extern UINT WM_XEDIT_VK_ESCAPE;
extern UINT WM_XCOMBOLIST_COMPLETE;
extern UINT WM_XCOMBOLIST_VK_ESCAPE;
extern UINT WM_XCOMBOLIST_VK_RETURN;
extern UINT WM_XCOMBOLIST_KEYDOWN;
extern UINT WM_XCOMBOLIST_LBUTTONUP;
// The ids are variables filled at run time, so they cannot serve as case labels in a switch;
// compare against them with if.
void XListRegisterMessages();

class CXListCtrl : public CListCtrl
{
public:
    CXListCtrl();
    // Not defaulted inside the class because destroying m_pCombo needs the complete CXCombo, which
    // is merely forward-declared here.
    ~CXListCtrl() override;

    int InsertItem(int row, const char* text);
    int InsertItem(int row, const char* text, COLORREF crText, COLORREF crBackground);
    BOOL SetItemText(int row, int col, const char* text);
    BOOL SetItemColors(int row, int col, COLORREF crText, COLORREF crBackground);
    BOOL GetItemColors(int row, int col, COLORREF& crText, COLORREF& crBackground) const;
    BOOL SetItemData(int row, int col, uintptr_t data);
    uintptr_t GetItemData(int row, int col) const;
    BOOL SetProgress(int row, int col, BOOL showText = TRUE, const char* format = nullptr);
    void UpdateProgress(int row, int col, int percent);
    void DeleteProgress(int row, int col);
    BOOL SetComboBox(int row, int col, BOOL enable, std::vector<CString>* strings, int listHeight,
                     int initialSel, BOOL sort = FALSE);
    BOOL DeleteAllItems();
    int GetColumns() const;
    int GetCurSel() const;
    BOOL SetCurSel(int row, BOOL makeVisible = FALSE);

    // The cell's own drawing, also used by the sub-item drawing stage.
    void DrawCell(CDC* dc, int row, int col, const CRect& rc, BOOL selected, BOOL focused);
    void DrawProgress(CDC* dc, const XListCellData& cell, const CRect& rc);
    void DrawText(CDC* dc, int row, int col, const CRect& rc, COLORREF crText, COLORREF crBkgnd);
    CRect CellRect(int row, int col) const;
    void DrawEmptyText(CDC* dc);

    CXHeaderCtrl m_HeaderCtrl;
    BOOL m_bHeaderIsSubclassed = FALSE;
    BOOL m_bUseEllipsis = TRUE;
    BOOL m_bListModified = FALSE;
    int m_nPadding = 5;

    void OnSysColorChange() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnTimer(UINT_PTR id) override;

    // The open in-place combo, null when none.
    CXCombo* GetCombo() const { return m_pCombo.get(); }
    CString m_strInitialString;
    int m_nComboItem = 0;
    int m_nComboSubItem = 0;

protected:
    void OnDestroy() override;
    void PreSubclassWindow() override;
    int OnCreate() override;
    void SubclassHeader();
    const CMessageMap* GetMessageMap() const override;
    BOOL OnCustomDraw(NMHDR* hdr, LRESULT* result);

    // Const, yet it returns a writable record, so a const method can still alter a cell through
    // it.
    XListCellData* Cell(int row, int col) const;
    BOOL Valid(int row, int col) const;
    void FreeRows();
    void UpdateCell(int row, int col);
    void ReadColors();
    void OpenCombo(int row, int col);
    void CloseCombo();
    LRESULT OnComboEscape(WPARAM, LPARAM);
    LRESULT OnComboComplete(WPARAM, LPARAM);
    CWnd* NotifyTarget() const;

    // Sole owner of the combo. A pointer taken from GetCombo dangles once this is reset, so do not
    // keep one across calls that may close the combo.
    std::unique_ptr<CXCombo> m_pCombo;

    // Zero is black as a COLORREF, so whatever is drawn with these before they are filled comes
    // out black.
    COLORREF m_cr3DFace = 0, m_cr3DHighLight = 0, m_cr3DShadow = 0, m_crActiveCaption = 0, m_crBtnFace = 0,
             m_crBtnShadow = 0, m_crBtnText = 0, m_crGrayText = 0, m_crHighLight = 0, m_crHighLightText = 0,
             m_crInactiveCaption = 0, m_crInactiveCaptionText = 0, m_crWindow = 0, m_crWindowText = 0;
};
