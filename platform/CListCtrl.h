#pragma once
// Report-view list control (QTableWidget; the header is a QHeaderView with its own CHeaderCtrl
// object). Rows carry a number of data; positions and rectangles are in the list's client
// coordinates, header included, as on Windows.
//
// Drawing hooks: each cell goes through NM_CUSTOMDRAW (reflected to the list's own object
// first, then its parent): the pre-paint stage, then per row the item stage, then per cell the
// sub-item stage with the cell's rectangle and a CDC on the list; CDRF_SKIPDEFAULT leaves the
// cell to the handler. A pre-paint answer with CDRF_NOTIFYPOSTPAINT adds the post-paint stage
// after the default painting, with a CDC in client coordinates. The header hands its whole painting to
// CHeaderCtrl::OnPaintHeader. Mouse clicks report NM_CLICK and NM_DBLCLK with row and column; programmatic
// calls nothing.

#include "CDC.h"
#include "CWnd.h"

class QTableWidget;

constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int HDF_LEFT = 0;
constexpr int HDF_RIGHT = 1;
constexpr int HDF_CENTER = 2;
constexpr int HDF_JUSTIFYMASK = 3;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;
constexpr int HDF_OWNERDRAW = 0x8000;
constexpr UINT HDI_WIDTH = 0x1;
constexpr UINT HDI_TEXT = 0x2;
constexpr UINT HDI_FORMAT = 0x4;
constexpr UINT HDI_BITMAP = 0x10;
constexpr UINT HDI_IMAGE = 0x20;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_LABEL = 2;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr UINT LVHT_NOWHERE = 0x1;
constexpr UINT LVHT_ONITEMLABEL = 0x4;

constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
constexpr DWORD CDDS_PREPAINT = 0x1;
constexpr DWORD CDDS_POSTPAINT = 0x2;
constexpr DWORD CDDS_ITEM = 0x10000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_SUBITEM = 0x20000;
constexpr LRESULT CDRF_DODEFAULT = 0x0;
constexpr LRESULT CDRF_NEWFONT = 0x2;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x4;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
constexpr UINT CDIS_SELECTED = 0x1;
constexpr UINT CDIS_FOCUS = 0x10;

struct NMCUSTOMDRAW
{
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    HDC hdc = nullptr;
    CRect rc;
    uintptr_t dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};

struct NMLVCUSTOMDRAW
{
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = CLR_INVALID;
    COLORREF clrTextBk = CLR_INVALID;
    int iSubItem = 0;
};

struct NMITEMACTIVATE
{
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    CPoint ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};

struct LVHITTESTINFO
{
    CPoint pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};


// One header item. GetItem fills every field and sets all the mask bits; SetItem changes only
// the fields the mask names. A column's heading carries HDF_STRING.
struct HDITEM
{
    UINT mask = 0;
    CString text;
    int fmt = HDF_LEFT;
    int cxy = 0;
    HBITMAP hbm = nullptr; // not owned
    int iImage = 0;
};

class CHeaderCtrl : public CWnd
{
public:
    CHeaderCtrl() = default;
    int GetItemCount() const;
    BOOL GetItemRect(int index, CRect* r) const;
    BOOL GetItem(int index, HDITEM* item) const;
    BOOL SetItem(int index, const HDITEM* item);
    // Draws an item that carries HDF_OWNERDRAW; the standard one draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    // The header's whole painting; FALSE lets the standard header paint.
    virtual BOOL OnPaintHeader(CDC* pDC);
};

class CListCtrl : public CWnd
{
public:
    CListCtrl() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysListView32", "", style, rect, parent, id);
    }
    using CWnd::Create;

    int InsertColumn(int col, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int col);
    int GetColumnWidth(int col) const;
    BOOL SetColumnWidth(int col, int width);
    CHeaderCtrl* GetHeaderCtrl();

    int InsertItem(int row, const char* text);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int row, int sub, const char* text);
    CString GetItemText(int row, int sub) const;
    BOOL SetItemData(int row, uintptr_t data);
    uintptr_t GetItemData(int row) const;
    BOOL SetItemState(int row, UINT state, UINT mask);
    UINT GetItemState(int row, UINT mask) const;
    int GetNextItem(int start, UINT flags) const;
    UINT GetSelectedCount() const;
    BOOL EnsureVisible(int row, BOOL partialOK);

    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
    // LVIR_BOUNDS of column 0 is the whole row, as on Windows; otherwise the cell.
    BOOL GetSubItemRect(int row, int sub, int area, CRect& r) const;
    BOOL GetItemRect(int row, CRect* r, int area) const;
    int HitTest(CPoint pt, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    void LockWindowUpdate();
    void UnlockWindowUpdate();

    // Presses, releases and double clicks on the rows arrive here in client coordinates; these
    // run the default handling (Qt's selection and click reports), which a handler may also
    // run itself through DefaultMouse, once or more, while its message is dispatched.
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnRButtonUp(UINT flags, CPoint pt) override;
    void DefaultMouse();

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    void OnHostAttached() override;

private:
    QTableWidget* Table() const;
};
