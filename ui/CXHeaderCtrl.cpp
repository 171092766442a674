/*
 * Paints the list's header in one pass. OnPaintHeader fills the background, walks the items from
 * left to right, hands each to the owner-draw virtual or to DrawItem, and adds the dividers and an
 * outer frame. DrawItem shares out the width of an item: a check box takes from the left, a bitmap
 * from the right, and the text gets what is left. The system colours are cached and read again
 * when they change.
 */
#include "CXHeaderCtrl.h"

#include "platform/CMemDC_Varnholt.h"
#include "platform/CSysInfo.h"

#include <optional>

CXHeaderCtrl::CXHeaderCtrl()
{
    ReadColors();
    // The text colour starts as the button text colour but is a separate setting: OnSysColorChange
    // refreshes the cached colours and leaves this one as it is.
    m_rgbText = m_crBtnText;
}

void CXHeaderCtrl::ReadColors()
{
    m_cr3DHighLight = GetSysColor(COLOR_3DHILIGHT);
    m_cr3DShadow = GetSysColor(COLOR_3DSHADOW);
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
}

void CXHeaderCtrl::OnSysColorChange()
{
    CHeaderCtrl::OnSysColorChange();
    ReadColors();
}

BOOL CXHeaderCtrl::OnPaintHeader(CDC* pDC)
{
    // The memory DC lives until the function returns, after RestoreDC, and its destructor then
    // copies the finished picture to pDC in one go.
    std::optional<CMemDC_Varnholt> mem;
    if (m_bDoubleBuffer)
        mem.emplace(pDC, 0);
    CDC* dc = mem ? static_cast<CDC*>(&*mem) : pDC;
    CRect client;
    GetClientRect(&client);
    dc->SaveDC();
    dc->FillSolidRect(client, m_cr3DFace);
    dc->SetBkColor(m_cr3DFace);
    dc->SetTextColor(m_crBtnText);
    const int count = GetItemCount();
    int total = 0;
    for (int i = 0; i < count; ++i)
    {
        HDITEM item;
        CRect rc;
        if (!GetItem(i, &item) || !GetItemRect(i, &rc))
            continue;
        total += rc.Width();
        if (item.fmt & HDF_OWNERDRAW)
        {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_HEADER;
            dis.CtlID = GetDlgCtrlID();
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = GetSafeHwnd();
            dis.hDC = dc;
            dis.rcItem = rc;
            DrawItem(&dis);
        }
        else
        {
            CRect inner(rc.left + m_nSpace, rc.top, rc.right - m_nSpace, rc.bottom);
            DrawItem(dc, inner, item);
        }
        if (m_bDividerLines && i + 1 < count)
        {
            // The etched line is a dark column on the item's last pixel and a light one on the
            // first pixel of the next item: for a right edge of 100, columns 99 and 100. The last
            // item gets none.
            dc->FillSolidRect(rc.right - 1, rc.top + 2, 1, rc.Height() - 4, m_cr3DShadow);
            dc->FillSolidRect(rc.right, rc.top + 2, 1, rc.Height() - 4, m_cr3DHighLight);
        }
    }
    // The frame encloses only the items drawn, so the empty stretch to their right stays flat.
    if (total >= 1)
        dc->Draw3dRect(CRect(client.left, client.top, client.left + total, client.bottom), m_cr3DHighLight,
                       m_cr3DShadow);
    dc->RestoreDC(-1);
    return TRUE;
}

void CXHeaderCtrl::DrawCheckBox(CDC* pDC, const CRect& box, BOOL checked)
{
    pDC->FillSolidRect(box, GetSysColor(COLOR_WINDOW));
    CBrush frame(RGB(51, 102, 153));
    pDC->FrameRect(box, &frame);
    if (!checked)
        return;
    // A tick of 3-pixel strokes: down to the left from the upper right, then up to the left.
    const COLORREF tick = RGB(51, 153, 51);
    // Relative to the box, the first loop starts its strokes at (9,3), (8,4), (7,5) and (6,6) and
    // leaves x at 5 and y at 7. Stepping y back to 5 lets the second go on with (5,5), (4,4) and
    // (3,3).
    int x = box.left + 9, y = box.top + 3;
    for (int i = 0; i < 4; ++i, --x, ++y)
        pDC->FillSolidRect(x, y, 1, 3, tick);
    y -= 2;
    for (int i = 0; i < 3; ++i, --x, --y)
        pDC->FillSolidRect(x, y, 1, 3, tick);
}

void CXHeaderCtrl::DrawItem(CDC* pDC, CRect rect, const HDITEM& item)
{
    if (rect.Width() < 1 || rect.Height() < 1)
        return;
    int left = rect.left;
    // Without an image list, a non-zero image index is a check box (2: checked).
    if ((item.mask & HDI_IMAGE) && item.iImage != 0 && rect.Width() >= kCheckBoxSize &&
        rect.Height() >= kCheckBoxSize)
    {
        // Centres the 13-pixel box: in a row from 0 to 20 it starts at 10 - 7 = 3 and ends at 16.
        const int top = (rect.top + rect.bottom) / 2 - (kCheckBoxSize + 1) / 2;
        DrawCheckBox(pDC, CRect(rect.left, top, rect.left + kCheckBoxSize, top + kCheckBoxSize),
                     item.iImage == 2);
        left += kCheckBoxSize + m_nSpace;
    }
    int right = rect.right;
    if ((item.mask & HDI_BITMAP) && (item.fmt & HDF_BITMAP) && item.hbm && item.hbm->IsValid())
    {
        const CSize size = item.hbm->GetBitmapDimension();
        const int x = rect.right - size.cx;
        // A bitmap that would run into the check box or past the left edge is left out, and the
        // text then keeps the full width.
        if (x >= left)
        {
            CDC mem;
            mem.CreateCompatibleDC(pDC);
            CBitmap* old = mem.SelectObject(item.hbm);
            const int y = (rect.top + rect.bottom) / 2 - (size.cy + 1) / 2;
            pDC->BitBlt(x, y, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
            mem.SelectObject(old);
            right = x - m_nSpace;
        }
    }
    if (!(item.mask & HDI_TEXT) || !(item.fmt & HDF_STRING) || item.text.IsEmpty() || right - left < 1)
        return;
    UINT format = DT_LEFT;
    // A format other than -1 overrides the alignment of every item.
    if (m_nFormat != -1)
        format = static_cast<UINT>(m_nFormat);
    else if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
        format = DT_CENTER;
    else if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
        format = DT_RIGHT;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_rgbText);
    CRect text(left, rect.top, right, rect.bottom);
    pDC->DrawText(item.text, &text, format | DT_END_ELLIPSIS | DT_VCENTER | DT_SINGLELINE);
}
