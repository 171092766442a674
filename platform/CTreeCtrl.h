#pragma once
// Tree control (QTreeWidget). HTREEITEM is the item pointer. User clicks report NM_CLICK and
// NM_DBLCLK; expanding or collapsing by mouse or key reports TVN_ITEMEXPANDED. A programmatic
// Expand reports only the first expansion of an item, as Windows does.

#include "CWnd.h"
#include "GdiDefs.h"

class QTreeWidgetItem;
class CImageList;
using HTREEITEM = QTreeWidgetItem*;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr int TVSIL_NORMAL = 0;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
// An item's own colour left to the control.
constexpr COLORREF TV_DEFAULT_COLOR = static_cast<COLORREF>(-1);

struct NMTREEVIEW
{
    NMHDR hdr;
    UINT action = 0;
    HTREEITEM itemOld = nullptr;
    HTREEITEM itemNew = nullptr;
};

class CTreeCtrl : public CWnd
{
public:
    CTreeCtrl() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysTreeView32", "", style, rect, parent, id);
    }
    using CWnd::Create;

    HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteAllItems();
    int GetCount() const;
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    BOOL SetItemData(HTREEITEM item, uintptr_t data);
    uintptr_t GetItemData(HTREEITEM item) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL Expand(HTREEITEM item, UINT code);
    bool IsExpanded(HTREEITEM item) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    CImageList* SetImageList(CImageList* list, int which);

    // The item's rectangle in client coordinates: its text only, or its whole row; false when
    // the item is not shown.
    BOOL GetItemRect(HTREEITEM item, CRect* rect, BOOL textOnly) const;
    // The items shown from the top of the client area down, and how many whole rows fit.
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    UINT GetVisibleCount() const;
    // TVIS_SELECTED, TVIS_DROPHILITED and TVIS_BOLD.
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    // An item's own text and background colour and font weight; TV_DEFAULT_COLOR and weight 0
    // give back the control's own. A selected item keeps the control's selection colours.
    void SetItemTextColor(HTREEITEM item, COLORREF colour);
    void SetItemBackColor(HTREEITEM item, COLORREF colour);
    void SetItemWeight(HTREEITEM item, int weight);
    // The control's background, text and line colours; each returns the colour before
    // (TV_DEFAULT_COLOR when none was set). Items without their own colours show these.
    COLORREF SetBkColor(COLORREF colour);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetLineColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_crBack; }
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetLineColor() const { return m_crLine; }
    // The client point of an item's row, e.g. for a click (null when none).
    HTREEITEM HitTestRow(CPoint pt) const;
    CImageList* GetImageList(int which) const { return which == TVSIL_NORMAL ? m_pImageList : nullptr; }

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;

private:
    void ApplyImage(HTREEITEM item) const;
    void OnUserExpanded(HTREEITEM item, bool expanded);
    void ApplyColours();
    CImageList* m_pImageList = nullptr;
    bool m_programmatic = false;
    COLORREF m_crBack = TV_DEFAULT_COLOR;
    COLORREF m_crText = TV_DEFAULT_COLOR;
    COLORREF m_crLine = TV_DEFAULT_COLOR;
};
