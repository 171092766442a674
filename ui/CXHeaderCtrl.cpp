#include "CXHeaderCtrl.h"

#include "platform/CMemDC_Varnholt.h"
#include "platform/CSysInfo.h"

#include <optional>

CXHeaderCtrl::CXHeaderCtrl()
{
    ReadColors();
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
        CRect inner(rc.left + m_nSpace, rc.top, rc.right - m_nSpace, rc.bottom);
        DrawItem(dc, inner, item);
        if (m_bDividerLines && i + 1 < count)
        {
            dc->FillSolidRect(rc.right - 1, rc.top + 2, 1, rc.Height() - 4, m_cr3DShadow);
            dc->FillSolidRect(rc.right, rc.top + 2, 1, rc.Height() - 4, m_cr3DHighLight);
        }
    }
    if (total >= 1)
        dc->Draw3dRect(CRect(client.left, client.top, client.left + total, client.bottom), m_cr3DHighLight,
                       m_cr3DShadow);
    dc->RestoreDC(-1);
    return TRUE;
}

void CXHeaderCtrl::DrawItem(CDC* pDC, CRect rect, const HDITEM& item)
{
    if (rect.Width() < 1 || item.text.IsEmpty())
        return;
    UINT format = DT_LEFT;
    if (m_nFormat != -1)
        format = static_cast<UINT>(m_nFormat);
    else if (item.fmt & HDF_CENTER)
        format = DT_CENTER;
    else if (item.fmt & HDF_RIGHT)
        format = DT_RIGHT;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_rgbText);
    pDC->DrawText(item.text, &rect, format | DT_END_ELLIPSIS | DT_VCENTER | DT_SINGLELINE);
}
