#pragma once
// The cell-record list's header: paints itself through a memory DC with etched dividers
// between the items, and each item's check box, bitmap and text as the item asks; an item with
// HDF_OWNERDRAW goes to the header's owner-draw virtual instead.

#include "platform/CListCtrl.h"

class CXListCtrl;

class CXHeaderCtrl : public CHeaderCtrl
{
public:
    CXHeaderCtrl();

    BOOL OnPaintHeader(CDC* pDC) override;
    void OnSysColorChange() override;
    // One item's image and text in its rectangle, already narrowed by m_nSpace.
    virtual void DrawItem(CDC* pDC, CRect rect, const HDITEM& item);
    using CHeaderCtrl::DrawItem;

    CXListCtrl* m_pListCtrl = nullptr;
    int m_nFormat = -1;
    COLORREF m_rgbText;
    BOOL m_bDividerLines = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    int m_nSpace = 6;

private:
    static constexpr int kCheckBoxSize = 13;
    void ReadColors();
    void DrawCheckBox(CDC* pDC, const CRect& box, BOOL checked);
    COLORREF m_cr3DHighLight = 0, m_cr3DShadow = 0, m_cr3DFace = 0, m_crBtnText = 0;
};
