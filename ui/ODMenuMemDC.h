#pragma once
// A memory DC over a rectangle of a target DC: drawing happens off-screen in the target's
// coordinates and is copied to the target at once when the object goes, so an item never
// flickers. On a printer it draws on the target directly.

#include "platform/CDC.h"
#include "platform/CGdiObject.h"

class ODMenuMemDC : public CDC
{
public:
    ODMenuMemDC(CDC* dc, const CRect& rect);
    ~ODMenuMemDC() override;
    ODMenuMemDC(const ODMenuMemDC&) = delete;
    ODMenuMemDC& operator=(const ODMenuMemDC&) = delete;

private:
    CDC* m_pDC;
    CRect m_rect;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    bool m_bMemDC;
};
