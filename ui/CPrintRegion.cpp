/*
 * Lays out and draws one rectangular area of a page: its background, a title band and its outline.
 * Create comes first, since it stores the page and the edges that the print methods draw from.
 * Each method fills in the page's shared print state between PushState and PopState and lets the
 * page's printer draw from it.
 */
#include "CPrintRegion.h"

#include "CPage.h"

#include <algorithm>

BOOL CPrintRegion::Create(CPage* page, int top, int left, int bottom, int right, UINT fillFlags)
{
    m_pPage = page;
    m_iTop = top;
    m_iLeft = left;
    m_iBottom = bottom;
    m_iRight = right;
    m_uFillFlags = fillFlags;
    if (!page || top < 0 || left < 0 || right > page->PageWidth() || bottom > page->PageHeight())
        return FALSE;
    CPageState& ps = page->State();
    m_iBottom = std::min(m_iBottom, ps.m_iPageHeight);
    m_iRight = std::min(m_iRight, ps.m_iPageWidth);
    m_iFirstRow = m_iTop + 1;
    m_iFirstColumn = m_iLeft + 1;
    page->PushState();
    ps.m_iLeft = m_iLeft;
    ps.m_iTop = m_iTop;
    ps.m_iRight = m_iRight;
    ps.m_iBottom = m_iBottom;
    ps.m_uFillFlags = m_uFillFlags;
    page->Printer().Fill(&ps);
    page->PopState();
    return TRUE;
}

void CPrintRegion::PrintTitle(const char* text, int pointSize, UINT textFlags, UINT fillFlags)
{
    if (!m_pPage)
        return;
    CPageState& ps = m_pPage->State();
    m_pPage->PushState();
    ps.m_iLeft = m_iLeft;
    ps.m_iTop = m_iTop;
    ps.m_iRight = m_iRight;
    ps.m_iBottom = m_iBottom;
    ps.m_strText = text ? text : "";
    ps.m_iPointSize = pointSize;
    ps.m_uTextFlags = textFlags | PTF_SINGLELINE | PTF_VCENTER;
    ps.m_uFillFlags = fillFlags;
    int bandBottom;
    // Without a box the band is two lines of the point size high: 12 points give 2 * 12 / 72 = 1/3
    // inch, converted to page units.
    if (!(textFlags & PTF_BOXED))
        bandBottom = m_iTop + m_pPage->ToUnits(2.0 * pointSize / 72.0, true);
    else
    {
        // A boxed band follows the text instead: the region's rectangle is used for measuring, and
        // the band ends 10 units below the measured bottom.
        m_pPage->Printer().MeasureText(&ps);
        bandBottom = ps.m_iMeasuredBottom + 10;
    }
    ps.m_iBottom = bandBottom;
    m_pPage->Printer().PrintText(&ps, 1.0);
    m_pPage->PopState();
    m_iFirstRow = bandBottom + 1;
}

void CPrintRegion::PrintBorder()
{
    if (!m_pPage)
        return;
    CPageState& ps = m_pPage->State();
    m_pPage->PushState();
    ps.m_iLeft = m_iLeft;
    ps.m_iTop = m_iTop;
    ps.m_iRight = m_iRight;
    ps.m_iBottom = m_iBottom;
    // The outline only: the background is already there.
    ps.m_uFillFlags = 0;
    m_pPage->Printer().Box(&ps, 1);
    m_pPage->PopState();
}
