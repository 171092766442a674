/*
 * Creates GDI fonts and selects them into a drawing context for the lifetime of a selector object.
 * The selector either selects the caller's font directly or makes a scaled copy that it owns, and
 * its destructor puts the previous font back.
 */
#include "ChartFont.h"

#include "ChartPixel.h"

CQuickFont::CQuickFont(const CString& face, int height, int weight, bool underline)
{
    CreateFont(height, 0, 0, 0, weight, 0, underline ? 1 : 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
               CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

CQuickFont::CQuickFont(const LOGFONT* lf)
{
    CreateFontIndirect(lf);
}

CQuickFont::~CQuickFont()
{
    DeleteObject();
}

CFontSelector::CFontSelector(CFont* font, CDCEx* dc, bool scaleForPrinter) : m_pDC(dc)
{
    // The scale flags and factors read below depend on this preparation.
    if (!dc->m_bFactorsKnown)
        dc->PrepareFactors();
    if (dc->m_bScale && scaleForPrinter && font)
    {
        LOGFONT lf;
        font->GetLogFont(&lf);
        lf.lfHeight = ChartPixel((lf.lfHeight - 1) * static_cast<double>(dc->m_fScaleY));
        lf.lfWidth = ChartPixel(lf.lfWidth * static_cast<double>(dc->m_fScaleX));
        m_scaled.CreateFontIndirect(&lf);
        m_pOld = dc->SelectObject(&m_scaled);
    }
    else
        m_pOld = dc->SelectObject(font);
}

CFontSelector::~CFontSelector()
{
    // The old font goes back first, because GDI must not delete a font that is still selected.
    m_pDC->SelectObject(m_pOld);
    m_scaled.DeleteObject();
}
