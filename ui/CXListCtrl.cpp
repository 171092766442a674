/*
 * A report list that keeps a record for each cell with its colours, mark, progress bar and combo
 * settings. A row's records form one array whose pointer sits in the base list's item data;
 * InsertItem makes it, and FreeRows must release it before the rows go. Setters change the record
 * and repaint the cell, and the custom draw handler reads it back to paint. A click on a combo
 * cell opens an in-place CXCombo, whose messages only start short timers; OnTimer then takes or
 * drops the choice and closes it.
 */
#include "CXListCtrl.h"

#include "CXCombo.h"

#include "platform/CComboBox.h"
#include "platform/CMessageMap.h"

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <new>

// These stay 0 until XListRegisterMessages has run, which must therefore happen before a combo or
// list sends one of them.
UINT WM_XLISTCTRL_COMBO_SELECTION = 0;
UINT WM_XLISTCTRL_EDIT_END = 0;
UINT WM_XLISTCTRL_CHECKBOX_CLICKED = 0;
UINT WM_XEDIT_KILL_FOCUS = 0;
UINT WM_XEDIT_VK_ESCAPE = 0;
UINT WM_XCOMBOLIST_COMPLETE = 0;
UINT WM_XCOMBOLIST_VK_ESCAPE = 0;
UINT WM_XCOMBOLIST_VK_RETURN = 0;
UINT WM_XCOMBOLIST_KEYDOWN = 0;
UINT WM_XCOMBOLIST_LBUTTONUP = 0;

void XListRegisterMessages()
{
    // RegisterWindowMessage gives the same number for the same string. The message map finds its
    // handlers by these strings while CXCombo sends by the variables, so the spelling must agree
    // in both places.
    WM_XLISTCTRL_COMBO_SELECTION = RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION");
    WM_XLISTCTRL_EDIT_END = RegisterWindowMessage("WM_XLISTCTRL_EDIT_END");
    WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterWindowMessage("WM_XLISTCTRL_CHECKBOX_CLICKED");
    WM_XEDIT_KILL_FOCUS = RegisterWindowMessage("WM_XEDIT_KILL_FOCUS");
    WM_XEDIT_VK_ESCAPE = RegisterWindowMessage("WM_XEDIT_VK_ESCAPE");
    WM_XCOMBOLIST_COMPLETE = RegisterWindowMessage("WM_XCOMBOLIST_COMPLETE");
    WM_XCOMBOLIST_VK_ESCAPE = RegisterWindowMessage("WM_XCOMBOLIST_VK_ESCAPE");
    WM_XCOMBOLIST_VK_RETURN = RegisterWindowMessage("WM_XCOMBOLIST_VK_RETURN");
    WM_XCOMBOLIST_KEYDOWN = RegisterWindowMessage("WM_XCOMBOLIST_KEYDOWN");
    WM_XCOMBOLIST_LBUTTONUP = RegisterWindowMessage("WM_XCOMBOLIST_LBUTTONUP");
}

namespace
{
CString FormatOne(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString s;
    s.FormatV(format, args);
    va_end(args);
    return s;
}
} // namespace

CXListCtrl::CXListCtrl()
{
    ReadColors();
}

CXListCtrl::~CXListCtrl()
{
    // The combo goes first because it holds a pointer back to this list. The rows can be freed
    // here only while the window still exists; if it was destroyed earlier, OnDestroy has freed
    // them.
    CloseCombo();
    if (GetSafeHwnd())
        FreeRows();
}

void CXListCtrl::ReadColors()
{
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_cr3DHighLight = GetSysColor(COLOR_3DHILIGHT);
    m_cr3DShadow = GetSysColor(COLOR_3DSHADOW);
    m_crActiveCaption = GetSysColor(COLOR_ACTIVECAPTION);
    m_crBtnFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnShadow = GetSysColor(COLOR_3DSHADOW);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
    m_crGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_crHighLight = GetSysColor(COLOR_HIGHLIGHT);
    m_crHighLightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crInactiveCaption = GetSysColor(COLOR_INACTIVECAPTION);
    m_crInactiveCaptionText = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    m_crWindow = GetSysColor(COLOR_WINDOW);
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
}

void CXListCtrl::OnSysColorChange()
{
    CListCtrl::OnSysColorChange();
    ReadColors();
}

const CMessageMap* CXListCtrl::GetMessageMap() const
{
    using M = MapOf<CXListCtrl>;
    static const CMessageMap map{CListCtrl::GetMessageMap(),
                                 {M::ReflectNotify(NM_CUSTOMDRAW, &CXListCtrl::OnCustomDraw),
                                  M::Registered("WM_XCOMBOLIST_VK_ESCAPE", &CXListCtrl::OnComboEscape),
                                  M::Registered("WM_XCOMBOLIST_COMPLETE", &CXListCtrl::OnComboComplete)}};
    return &map;
}

int CXListCtrl::GetColumns() const
{
    // The cast is needed as this const method calls the header getter on a non-const list; it only
    // reads the count.
    return const_cast<CXListCtrl*>(this)->GetHeaderCtrl()->GetItemCount();
}

BOOL CXListCtrl::Valid(int row, int col) const
{
    return row >= 0 && row < GetItemCount() && col >= 0 && col < GetColumns();
}

XListCellData* CXListCtrl::Cell(int row, int col) const
{
    if (!Valid(row, col))
        return nullptr;
    // The array has as many records as there were columns when the row was inserted, and Valid
    // checks against the present count. Columns must therefore be in place before the first row is
    // added.
    auto* cells = reinterpret_cast<XListCellData*>(CListCtrl::GetItemData(row));
    return cells ? &cells[col] : nullptr;
}

int CXListCtrl::InsertItem(int row, const char* text)
{
    return InsertItem(row, text, m_crWindowText, m_crWindow);
}

int CXListCtrl::InsertItem(int row, const char* text, COLORREF crText, COLORREF crBackground)
{
    const int columns = GetColumns();
    // A row equal to the item count is allowed and appends. Without columns there would be no
    // record to hold the colours, so the insertion is refused.
    if (row < 0 || row > GetItemCount() || columns < 1)
        return -1;
    // The records come first: a row without them would be an orphan nobody can draw or free.
    std::unique_ptr<XListCellData[]> cells(new (std::nothrow) XListCellData[static_cast<size_t>(columns)]);
    if (!cells)
        return -1;
    const int index = CListCtrl::InsertItem(row, text);
    if (index < 0)
        return -1;
    // Only column 0 takes the colours given; the other cells keep the defaults of their records.
    // The index the list returned is used from here on, not the row asked for.
    cells[0].crText = crText;
    cells[0].crBackground = crBackground;
    cells[0].nImage = -1;
    CListCtrl::SetItemData(index, reinterpret_cast<uintptr_t>(cells.release()));
    return index;
}

void CXListCtrl::FreeRows()
{
    for (int row = 0; row < GetItemCount(); ++row)
    {
        delete[] reinterpret_cast<XListCellData*>(CListCtrl::GetItemData(row));
        // Clearing the pointer makes a second call harmless and lets Cell answer null for a row
        // whose records are gone.
        CListCtrl::SetItemData(row, 0);
    }
}

BOOL CXListCtrl::DeleteAllItems()
{
    // An open combo belongs to a row that goes now: its value must not land in a new row.
    CloseCombo();
    FreeRows();
    return CListCtrl::DeleteAllItems();
}

void CXListCtrl::SubclassHeader()
{
    // Called from both PreSubclassWindow and OnCreate, because the header may not exist yet at the
    // first of them. The flag keeps it from being attached twice.
    if (m_bHeaderIsSubclassed || !GetHeaderCtrl() || !GetHeaderCtrl()->Host())
        return;
    if (m_HeaderCtrl.Attach(GetHeaderCtrl()->Host()))
    {
        m_bHeaderIsSubclassed = TRUE;
        m_HeaderCtrl.m_pListCtrl = this;
    }
}

void CXListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    SubclassHeader();
}

int CXListCtrl::OnCreate()
{
    if (CListCtrl::OnCreate() == -1)
        return -1;
    SubclassHeader();
    return 0;
}

void CXListCtrl::OnDestroy()
{
    CloseCombo();
    // The records are reachable only through the rows, so they are freed before the base tears the
    // list down. The header object likewise lets go of its widget while that still exists.
    FreeRows();
    if (m_bHeaderIsSubclassed)
        m_HeaderCtrl.Detach();
    m_bHeaderIsSubclassed = FALSE;
    CListCtrl::OnDestroy();
}

void CXListCtrl::UpdateCell(int row, int col)
{
    CRect r = CellRect(row, col);
    // Two more pixels on each side take in what is drawn just outside the cell. UpdateWindow
    // paints at once, so a loop that changes many cells repaints after each one.
    r = CRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2);
    InvalidateRect(&r, TRUE);
    UpdateWindow();
}

BOOL CXListCtrl::SetItemText(int row, int col, const char* text)
{
    if (!Valid(row, col))
        return FALSE;
    // The qualified call reaches the base list, which stores the text; this override adds the
    // range check and the repaint.
    const BOOL ok = CListCtrl::SetItemText(row, col, text);
    UpdateCell(row, col);
    return ok;
}

BOOL CXListCtrl::SetItemColors(int row, int col, COLORREF crText, COLORREF crBackground)
{
    XListCellData* cell = Cell(row, col);
    if (!cell)
        return FALSE;
    cell->crText = crText;
    cell->crBackground = crBackground;
    UpdateCell(row, col);
    return TRUE;
}

BOOL CXListCtrl::GetItemColors(int row, int col, COLORREF& crText, COLORREF& crBackground) const
{
    // Both outputs are set to 0 first, so they are defined even when the cell does not exist and
    // FALSE comes back.
    crText = 0;
    crBackground = 0;
    const XListCellData* cell = Cell(row, col);
    if (!cell)
        return FALSE;
    crText = cell->crText;
    crBackground = cell->crBackground;
    return TRUE;
}

BOOL CXListCtrl::SetItemData(int row, int col, uintptr_t data)
{
    XListCellData* cell = Cell(row, col);
    if (!cell)
        return FALSE;
    // This is the mark of one cell. The base list's own item data holds the record array and must
    // not be used for anything else, or Cell would read through a wrong pointer.
    cell->nMark = data;
    return TRUE;
}

uintptr_t CXListCtrl::GetItemData(int row, int col) const
{
    const XListCellData* cell = Cell(row, col);
    // A missing cell also gives 0, which the caller cannot tell from a mark of 0.
    return cell ? cell->nMark : 0;
}

BOOL CXListCtrl::SetProgress(int row, int col, BOOL showText, const char* format)
{
    XListCellData* cell = Cell(row, col);
    if (!cell)
        return FALSE;
    cell->bShowProgress = TRUE;
    cell->nProgressPercent = 0;
    cell->bShowProgressText = showText;
    // DrawProgress passes this format a single int, so it may hold one integer conversion and no
    // other.
    cell->strProgressText = format ? format : "";
    UpdateCell(row, col);
    return TRUE;
}

void CXListCtrl::UpdateProgress(int row, int col, int percent)
{
    XListCellData* cell = Cell(row, col);
    if (!cell)
        return;
    // Keeps the bar inside its cell: 130 counts as 100 and -5 as 0. The bar shows only once
    // SetProgress has switched it on.
    cell->nProgressPercent = std::clamp(percent, 0, 100);
    UpdateCell(row, col);
}

void CXListCtrl::DeleteProgress(int row, int col)
{
    XListCellData* cell = Cell(row, col);
    if (!cell)
        return;
    cell->bShowProgress = FALSE;
    cell->nProgressPercent = 0;
    UpdateCell(row, col);
}

BOOL CXListCtrl::SetComboBox(int row, int col, BOOL enable, std::vector<CString>* strings, int listHeight,
                             int initialSel, BOOL sort)
{
    XListCellData* cell = Cell(row, col);
    if (!cell)
        return FALSE;
    cell->bCombo = enable;
    if (enable)
    {
        // The vector is neither copied nor owned. It must outlive its use by the cell, and sorting
        // reorders the caller's own strings.
        const int count = strings ? static_cast<int>(strings->size()) : 0;
        if (sort && count > 0)
            std::sort(strings->begin(), strings->end(),
                      [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
        cell->pComboStrings = strings;
        cell->nComboListHeight = listHeight;
        cell->bSortCombo = sort;
        // The index counts in the order after sorting: for "b", "a" with sorting on, 1 picks "b".
        // An index out of range falls back to 0.
        cell->nComboInitialSel = initialSel >= 0 && initialSel < count ? initialSel : 0;
        CListCtrl::SetItemText(row, col,
                               count > 0 ? (*strings)[static_cast<size_t>(cell->nComboInitialSel)] : "");
    }
    UpdateCell(row, col);
    return TRUE;
}

int CXListCtrl::GetCurSel() const
{
    // The search starts before row 0, so this is the first selected row, or -1 if there is none.
    return GetNextItem(-1, LVNI_SELECTED);
}

BOOL CXListCtrl::SetCurSel(int row, BOOL makeVisible)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    const BOOL ok = SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (makeVisible)
        EnsureVisible(row, FALSE);
    return ok;
}

CRect CXListCtrl::CellRect(int row, int col) const
{
    CRect r;
    GetSubItemRect(row, col, LVIR_BOUNDS, r);
    if (col == 0)
    {
        // Column 0's bounds are the whole row: it ends where the next visible column begins.
        for (int c = 1; c < GetColumns(); ++c)
        {
            // Hidden columns have width 0 and are passed over. If no later column is visible,
            // column 0 keeps the width of the whole row.
            if (GetColumnWidth(c) > 0)
            {
                CRect next;
                GetSubItemRect(row, c, LVIR_BOUNDS, next);
                r.right = next.left;
                break;
            }
        }
    }
    return r;
}

BOOL CXListCtrl::OnCustomDraw(NMHDR* hdr, LRESULT* result)
{
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    *result = 0;
    // The control asks stage by stage and goes deeper only where the answer says so. At this stage
    // the subitem flag has the same value as the one asking for item notices, and the post-paint
    // request is what brings the empty-list text its turn.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
        *result = CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
        *result = CDRF_NOTIFYSUBITEMDRAW;
    else if (cd->nmcd.dwDrawStage == CDDS_POSTPAINT && GetItemCount() == 0)
        DrawEmptyText(cd->nmcd.hdc);
    else if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM))
    {
        const int row = static_cast<int>(cd->nmcd.dwItemSpec);
        const int col = cd->iSubItem;
        const XListCellData* cell = Cell(row, col);
        cd->clrText = cell ? cell->crText : m_crWindowText;
        cd->clrTextBk = cell ? cell->crBackground : m_crWindow;
        CWnd* focus = CWnd::GetFocus();
        // The cell is painted completely here, and the skip answer below keeps the default drawing
        // from going over it.
        DrawCell(cd->nmcd.hdc, row, col, CellRect(row, col), (cd->nmcd.uItemState & CDIS_SELECTED) != 0,
                 focus == this);
        *result = CDRF_SKIPDEFAULT;
    }
    return TRUE;
}

void CXListCtrl::DrawCell(CDC* dc, int row, int col, const CRect& rc, BOOL selected, BOOL focused)
{
    const XListCellData* cell = Cell(row, col);
    COLORREF crText = cell ? cell->crText : m_crWindowText;
    COLORREF crBkgnd = cell ? cell->crBackground : m_crWindow;
    // Without full-row selection only column 0 shows the selection. A list without the focus shows
    // it in grey if it has LVS_SHOWSELALWAYS, and otherwise in the cell's normal colours.
    if (selected && (col == 0 || (GetExtendedStyle() & LVS_EX_FULLROWSELECT)))
    {
        if (focused)
        {
            crText = m_crHighLightText;
            crBkgnd = m_crHighLight;
        }
        else if (GetStyle() & LVS_SHOWSELALWAYS)
        {
            crText = m_crWindowText;
            crBkgnd = m_crBtnFace;
        }
    }
    // A progress cell shows the bar in place of its text and ignores the selection colours.
    if (cell && cell->bShowProgress)
    {
        DrawProgress(dc, *cell, rc);
        return;
    }
    DrawText(dc, row, col, rc, crText, crBkgnd);
}

void CXListCtrl::DrawText(CDC* dc, int row, int col, const CRect& rc, COLORREF crText, COLORREF crBkgnd)
{
    dc->FillSolidRect(rc, crBkgnd);
    const CString text = GetItemText(row, col);
    if (text.IsEmpty())
        return;
    UINT format = DT_LEFT;
    HDITEM hd;
    // The text follows the alignment of its column's header item, and stays on the left if that
    // item cannot be read.
    if (GetHeaderCtrl()->GetItem(col, &hd))
    {
        if (hd.fmt & HDF_CENTER)
            format = DT_CENTER;
        else if (hd.fmt & HDF_RIGHT)
            format = DT_RIGHT;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(crText);
    CRect r = rc;
    r.left += m_nPadding;
    r.right -= m_nPadding;
    dc->DrawText(text, &r, format | DT_VCENTER | DT_SINGLELINE | (m_bUseEllipsis ? DT_END_ELLIPSIS : 0));
}

void CXListCtrl::DrawProgress(CDC* dc, const XListCellData& cell, const CRect& rc)
{
    CRect r = rc;
    r.left += 1;
    r.bottom -= 1;
    dc->FillSolidRect(r, RGB(224, 224, 224));
    // Black top and left, shadow bottom and right.
    dc->FillSolidRect(r.left, r.top, r.Width(), 1, RGB(0, 0, 0));
    dc->FillSolidRect(r.left, r.top, 1, r.Height(), RGB(0, 0, 0));
    dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, m_cr3DShadow);
    dc->FillSolidRect(r.right - 1, r.top, 1, r.Height(), m_cr3DShadow);
    // At 0 percent only the empty frame shows, without the text.
    if (cell.nProgressPercent <= 0)
        return;
    const int left = r.left + 1;
    // For a cell from 0 to 102, r.left is 1 and left is 2, so x is 1 plus the percentage: 51 at 50
    // percent, and 101 at 100 percent, just short of the right border. At 1 percent x equals left
    // and the bar is still empty.
    const int x = left + (r.right - left) * cell.nProgressPercent / 100 - 1;
    const CRect bar(left, r.top + 1, x, r.bottom - 1);
    dc->FillSolidRect(bar, m_crHighLight);
    if (!cell.bShowProgressText)
        return;
    // Without a format of its own the cell shows the plain number, such as 40%.
    const CString text =
        FormatOne(cell.strProgressText.IsEmpty() ? "%d%%" : static_cast<const char*>(cell.strProgressText),
                  cell.nProgressPercent);
    CRect textRect = r;
    textRect = CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    dc->SetBkMode(TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The text is drawn twice in the same place, first clipped to the bar in the highlight text
    // colour, then clipped to the rest in the cell's colour. A letter across the bar's edge thus
    // changes colour at x. SaveDC and RestoreDC undo each clip before the next one, since clips
    // can only shrink.
    dc->SaveDC();
    dc->IntersectClipRect(bar);
    dc->SetTextColor(m_crHighLightText);
    CRect t = textRect;
    dc->DrawText(text, &t, format);
    dc->RestoreDC(-1);
    dc->SaveDC();
    dc->IntersectClipRect(CRect(x, r.top, r.right, r.bottom));
    dc->SetTextColor(cell.crText);
    t = textRect;
    dc->DrawText(text, &t, format);
    dc->RestoreDC(-1);
}

namespace
{
// The list's own timer ids; OnTimer passes any other id to the base. The cancel and take timers
// put off closing the combo until its own handler, which sent the message, has returned.
constexpr UINT_PTR kUnlockTimer = 1;
constexpr UINT_PTR kCancelTimer = 2;
constexpr UINT_PTR kTakeTimer = 3;
constexpr UINT kComboDelayMs = 50;
} // namespace

CWnd* CXListCtrl::NotifyTarget() const
{
    return GetParent();
}

void CXListCtrl::OnLButtonDown(UINT flags, CPoint pt)
{
    LVHITTESTINFO hit;
    hit.pt = pt;
    SubItemHitTest(&hit);
    if (hit.iItem < 0 || hit.iSubItem < 0 || (hit.flags & LVHT_NOWHERE))
    {
        // A click beside the rows drops the choice, also when the combo's focus loss just
        // asked to take it.
        if (m_pCombo)
        {
            KillTimer(kTakeTimer);
            SetTimer(kCancelTimer, kComboDelayMs);
        }
        CListCtrl::OnLButtonDown(flags, pt);
        return;
    }
    const int row = hit.iItem;
    // The column is found again by CellRect, whose column 0 ends at the next visible column, so
    // the combo opens over just the area that is painted as this cell.
    for (int col = 0; col < GetColumns(); ++col)
    {
        const CRect rc = CellRect(row, col);
        if (pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top || pt.y >= rc.bottom)
            continue;
        const XListCellData* cell = Cell(row, col);
        if (cell && cell->bCombo)
        {
            DefaultMouse();
            OpenCombo(row, col);
            DefaultMouse();
            // A combo cell does not pass the click to the base handler; a click on any other cell
            // does.
            return;
        }
        break;
    }
    CListCtrl::OnLButtonDown(flags, pt);
}

void CXListCtrl::OpenCombo(int row, int col)
{
    XListCellData* cell = Cell(row, col);
    if (!cell || GetColumnWidth(col) < 5)
        return;
    // The old combo's focus loss asked to close it; the new one must not be what closes.
    KillTimer(kCancelTimer);
    KillTimer(kTakeTimer);
    CloseCombo();
    auto combo = std::make_unique<CXCombo>(this);
    CRect rc = CellRect(row, col);
    rc.top -= 1;
    rc.left += 1;
    // CXCombo places its widget by this rectangle when the host is attached, so it must be set
    // before CreateEx. If creation fails, the local pointer frees the object and m_pCombo stays
    // null.
    combo->m_rcCell = rc;
    if (!combo->CreateEx(WS_EX_CONTROLPARENT, "SuperComboBox", "", WS_POPUP | WS_VISIBLE | CBS_DROPDOWNLIST,
                         rc, this, 0))
        return;
    m_pCombo = std::move(combo);
    m_nComboItem = row;
    m_nComboSubItem = col;
    // Holds back drawing while the combo is filled and placed; the unlock timer started below
    // lifts it after 50 ms.
    LockWindowUpdate();
    if (cell->pComboStrings)
        for (const CString& s : *cell->pComboStrings)
            if (!s.IsEmpty())
                m_pCombo->AddString(s);
    m_pCombo->SetMaxVisibleItems(cell->nComboListHeight);

    int sel = 0;
    // The initial selection counts for the first opening only and is then set to -1. Later
    // openings look up the cell's present text in the combo, and text that is not found selects
    // entry 0.
    if (cell->pComboStrings && cell->nComboInitialSel >= 0 && cell->nComboInitialSel < m_pCombo->GetCount())
    {
        sel = cell->nComboInitialSel;
        CListCtrl::SetItemText(row, col, m_pCombo->GetLBText(sel));
        cell->nComboInitialSel = -1;
    }
    else if (GetItemText(row, col).IsEmpty())
    {
        if (m_pCombo->GetCount() > 0)
            CListCtrl::SetItemText(row, col, m_pCombo->GetLBText(0));
    }
    else
        sel = std::max(m_pCombo->FindStringExact(-1, GetItemText(row, col)), 0);
    m_pCombo->SetCurSel(sel);
    // Kept so that OnTimer can tell a real change from choosing the same entry again.
    m_strInitialString = m_pCombo->GetLBText(sel);
    SetTimer(kUnlockTimer, kComboDelayMs);
    m_pCombo->Invalidate();
    m_pCombo->UpdateWindow();
    if (m_pCombo->Host())
        m_pCombo->Host()->raise();
    m_pCombo->SetFocus();
}

void CXListCtrl::CloseCombo()
{
    if (!m_pCombo)
        return;
    // Moving the pointer out first makes a nested call find no combo. With its list pointer
    // cleared, the focus loss during DestroyWindow sends nothing back, so no new timer starts. The
    // object itself is freed on return.
    std::unique_ptr<CXCombo> combo = std::move(m_pCombo);
    combo->m_pListCtrl = nullptr;
    combo->DestroyWindow();
}

LRESULT CXListCtrl::OnComboEscape(WPARAM, LPARAM)
{
    // Closing here would delete the combo while its own code is still running further up the call
    // stack.
    SetTimer(kCancelTimer, kComboDelayMs);
    return 0;
}

LRESULT CXListCtrl::OnComboComplete(WPARAM, LPARAM)
{
    SetTimer(kTakeTimer, kComboDelayMs);
    return 0;
}

void CXListCtrl::OnTimer(UINT_PTR id)
{
    if (id == kUnlockTimer)
    {
        KillTimer(id);
        UnlockWindowUpdate();
    }
    else if (id == kCancelTimer)
    {
        // Timers repeat until killed, so each of the three is stopped on its first tick.
        KillTimer(id);
        if (m_pCombo)
        {
            UpdateCell(m_nComboItem, m_nComboSubItem);
            CloseCombo();
        }
    }
    else if (id == kTakeTimer)
    {
        KillTimer(id);
        // Whichever of the cancel and take timers fires first closes the combo; the other then
        // finds none and does nothing.
        if (!m_pCombo)
            return;
        const int sel = m_pCombo->GetCurSel();
        const CString text = sel >= 0 ? m_pCombo->GetLBText(sel) : CString();
        const int row = m_nComboItem, col = m_nComboSubItem;
        // The row is checked again because the list may have changed during the delay.
        if (sel >= 0 && Valid(row, col))
        {
            SetItemText(row, col, text);
            // Only a different text marks the cell with 1 and the list as modified, but the target
            // hears of the selection either way, with the row in WPARAM and the column in LPARAM.
            if (text != m_strInitialString)
            {
                SetItemData(row, col, 1);
                m_bListModified = TRUE;
            }
            if (CWnd* target = NotifyTarget())
                target->SendMessage(WM_XLISTCTRL_COMBO_SELECTION, static_cast<WPARAM>(row), col);
        }
        // The target may already have closed the combo, for example by deleting all items; a
        // second call does nothing.
        CloseCombo();
    }
    else
        CListCtrl::OnTimer(id);
}

void CXListCtrl::DrawEmptyText(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    CRect header;
    // Starts below the header, taking its height from item 0; with no columns the text starts at
    // the top of the client area.
    if (GetHeaderCtrl()->GetItemRect(0, &header))
        rc.top += header.Height();
    rc.top += 10;
    dc->SaveDC();
    dc->FillSolidRect(rc, m_crWindow);
    dc->SetTextColor(m_crWindowText);
    dc->SetBkColor(m_crWindow);
    dc->SelectStockObject(ANSI_VAR_FONT);
    dc->DrawText("There are no items to show in this view.", &rc,
                 DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
    dc->RestoreDC(-1);
}
