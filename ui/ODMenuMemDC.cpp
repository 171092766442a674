/*
 * Chooses the drawing surface once, in the constructor: a bitmap the size of the rectangle, or
 * when printing the target's own image or painter.
 */
#include "ODMenuMemDC.h"

ODMenuMemDC::ODMenuMemDC(CDC* dc, const CRect& rect) : m_pDC(dc), m_rect(rect), m_bMemDC(!dc->IsPrinting())
{
    if (m_bMemDC)
    {
        CreateCompatibleDC(dc);
        m_bitmap.CreateCompatibleBitmap(dc, m_rect.Width(), m_rect.Height());
        m_pOldBitmap = SelectObject(&m_bitmap);
        // For a rectangle at (40, 60), drawing at that point lands on bitmap pixel (0, 0).
        SetWindowOrg(m_rect.left, m_rect.top);
    }
    else if (dc->Image())
        AttachImage(dc->Image());
    else
        AttachPainter(dc->Painter());
}

ODMenuMemDC::~ODMenuMemDC()
{
    if (!m_bMemDC)
        return;
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                  SRCCOPY);
    // Deselected here because the bitmap member is destroyed before the CDC base.
    SelectObject(m_pOldBitmap);
}
