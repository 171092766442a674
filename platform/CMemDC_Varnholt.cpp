/*
 * Paints into a bitmap the size of the target's area and copies it over in the destructor; when
 * the target prints, the output is shared instead. Both constructors settle area and mode before
 * Begin runs.
 */
#include "CMemDC_Varnholt.h"

CMemDC_Varnholt::CMemDC_Varnholt(CDC* target, int widthReduction)
    : m_pDC(target), m_bMemDC(target && !target->IsPrinting())
{
    if (m_pDC)
        m_pDC->GetClipBox(&m_rect);
    Begin(widthReduction, false);
}

CMemDC_Varnholt::CMemDC_Varnholt(CDC* target, CRect blitRect, CRect area, bool covered)
    : m_pDC(target), m_rect(area), m_blitRect(blitRect), m_bMemDC(target && !target->IsPrinting())
{
    Begin(0, covered);
}

void CMemDC_Varnholt::Begin(int widthReduction, bool covered)
{
    if (!m_pDC)
        return;
    if (m_bMemDC)
    {
        CreateCompatibleDC(m_pDC);
        // An empty area still gets a pixel, so the context always has a device.
        m_bitmap.CreateCompatibleBitmap(m_pDC, std::max(1, m_rect.Width() - widthReduction),
                                        std::max(1, m_rect.Height()), !covered);
        m_pOldBitmap = SelectObject(&m_bitmap);
        // With an area starting at (100, 50), that logical point lands on bitmap pixel (0, 0), so
        // callers keep the target's coordinates.
        SetWindowOrg(m_rect.left, m_rect.top);
    }
    else
        ShareOutput(*m_pDC);
    if (!covered || !m_bMemDC)
        FillSolidRect(m_rect, m_pDC->GetBkColor());
}

CMemDC_Varnholt::~CMemDC_Varnholt()
{
    if (!m_pDC)
        return;
    if (m_bMemDC)
    {
        EndPass();
        const CRect& r = m_blitRect.IsRectEmpty() ? m_rect : m_blitRect;
        m_pDC->BitBlt(r.left, r.top, r.Width(), r.Height(), this, r.left, r.top, SRCCOPY);
        // The old bitmap goes back in first: a bitmap must not be deleted while selected.
        SelectObject(m_pOldBitmap);
        m_bitmap.DeleteObject();
    }
    else
        EndPass();
}
