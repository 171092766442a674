#pragma once
// The off-screen context for flicker-free painting: drawing lands in a bitmap of the target's
// area and reaches the target in one copy when this goes. Drawing uses the target's logical
// coordinates. Over a printer there is nothing to flicker: drawing goes to the printer itself.

#include "CDC.h"

class CMemDC_Varnholt : public CDC
{
public:
    // The target's clip box, the bitmap narrower by widthReduction pixels.
    CMemDC_Varnholt(CDC* target, int widthReduction);
    // The given area; the copy covers blitRect, or the whole area when blitRect is empty. A caller
    // that paints every pixel of the area says so (covered): the bitmap is then not filled
    // first, which for a large window is most of a refresh's memory traffic.
    CMemDC_Varnholt(CDC* target, CRect blitRect, CRect area, bool covered = false);
    ~CMemDC_Varnholt() override;

    // False while printing, when drawing goes to the target directly.
    bool IsOffScreen() const { return m_bMemDC; }
    const CRect& GetArea() const { return m_rect; }

private:
    void Begin(int widthReduction, bool covered);

    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    CRect m_blitRect;
    bool m_bMemDC;
};
