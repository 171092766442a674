/*
 * Draws and measures text, lines, boxes and fills on a device context, taking everything it needs
 * from the CPageState it is given. Text is laid out in device pixels and its measured rectangle
 * converted back to page units, while the other shapes are drawn in page units directly. Flag bits
 * are translated to GDI constants by the static helpers. A null state or a state without a device
 * context draws nothing.
 */
#include "CPrinter.h"

#include <algorithm>
#include <cstring>

CRect CPrinter::TextRect(const CPageState& ps)
{
    // With an offset of 20 and a page width of 600, a right edge of 580 would move to 600 but is
    // held at 580, leaving the offset free on both sides.
    const int right = std::min(ps.m_iRight + ps.m_iHorzOffset, ps.m_iPageWidth - ps.m_iHorzOffset);
    return CRect(ps.m_iLeft + ps.m_iHorzOffset, ps.m_iTop, right, ps.m_iBottom);
}

LOGFONT CPrinter::TextFont(const CPageState& ps, int logPixelsY)
{
    LOGFONT lf;
    // Negative means character height rather than cell height. The value is in pixels, which fits
    // because Text selects the font in MM_TEXT: 10 points at 300 dpi give -42.
    lf.lfHeight = -MulDiv(ps.m_iPointSize, logPixelsY, 72);
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    lf.lfWeight = (ps.m_uTextFlags & PTF_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (ps.m_uTextFlags & PTF_ITALIC) ? 1 : 0;
    lf.lfUnderline = (ps.m_uTextFlags & PTF_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (ps.m_uTextFlags & PTF_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    // Outline fonts at full quality: the page is for paper, not the screen.
    lf.lfOutPrecision = 3;  // OUT_STROKE_PRECIS
    lf.lfClipPrecision = 2; // CLIP_STROKE_PRECIS
    lf.lfQuality = 2;       // PROOF_QUALITY
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(lf.lfFaceName, ps.m_strFontFace.GetString(), LF_FACESIZE - 1);
    return lf;
}

UINT CPrinter::TextFormat(UINT f)
{
    // DT_NOPREFIX prints an ampersand as it is instead of underlining the next letter.
    UINT format = DT_NOPREFIX;
    // Centring wins when both alignment flags are set.
    if (f & PTF_CENTER)
        format |= DT_CENTER;
    else if (f & PTF_RIGHT)
        format |= DT_RIGHT;
    if (f & PTF_VCENTER)
        format |= DT_VCENTER;
    if (f & PTF_EXPANDTABS)
        format |= DT_EXPANDTABS;
    if (f & PTF_NOCLIP)
        format |= DT_NOCLIP;
    format |= (f & PTF_SINGLELINE) ? DT_SINGLELINE : DT_WORDBREAK;
    return format;
}

int CPrinter::StockBrush(UINT fillFlags)
{
    if (fillFlags & PFF_GRAY)
        return GRAY_BRUSH;
    if (fillFlags & PFF_LTGRAY)
        return LTGRAY_BRUSH;
    if (fillFlags & PFF_DKGRAY)
        return DKGRAY_BRUSH;
    if (fillFlags & PFF_BLACK)
        return BLACK_BRUSH;
    // No fill flag gives the hollow brush, so a box keeps what is already inside it.
    return NULL_BRUSH;
}

int CPrinter::LineStyle(UINT lineFlags)
{
    if (lineFlags & PLF_DASH)
        return PS_DASH;
    if (lineFlags & PLF_DOT)
        return PS_DOT;
    if (lineFlags & PLF_DASHDOT)
        return PS_DASHDOT;
    if (lineFlags & PLF_DASHDOTDOT)
        return PS_DASHDOTDOT;
    return PS_SOLID;
}

int CPrinter::BoxStyle(UINT lineFlags)
{
    if (lineFlags & PLF_DASH)
        return PS_DASH;
    if (lineFlags & PLF_DOT)
        return PS_DOT;
    // Boxes know dashes and dots only; the dash-dot flags, which LineStyle accepts, give a solid
    // outline here.
    return PS_SOLID;
}

void CPrinter::MeasureText(CPageState* ps)
{
    Text(ps, false);
}

void CPrinter::PrintText(CPageState* ps, double)
{
    Text(ps, true);
}

void CPrinter::Text(CPageState* ps, bool print)
{
    if (!ps || !ps->m_pDC || ps->m_strText.IsEmpty())
        return;
    CDC* dc = ps->m_pDC;
    CRect r = TextRect(*ps);
    // The order matters: the rectangle is converted while the page's mapping mode is still active,
    // and the DC is saved before the switch to MM_TEXT so that RestoreDC brings that mode back.
    dc->LPtoDP(&r);
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    const LOGFONT lf = TextFont(*ps, dc->GetDeviceCaps(LOGPIXELSY));
    CFont font;
    font.CreateFontIndirect(&lf);
    dc->SelectObject(&font);
    const UINT format = TextFormat(ps->m_uTextFlags);
    // Right and bottom both 0 mean that no rectangle was given, so the text's own size makes one.
    if (ps->m_iRight == 0 && ps->m_iBottom == 0)
        dc->DrawText(ps->m_strText, &r, format | DT_CALCRECT);
    if (print)
    {
        const UINT fill = ps->m_uFillFlags;
        const bool boxed = (ps->m_uTextFlags & PTF_BOXED) != 0;
        const int oldBk = dc->GetBkMode();
        const COLORREF oldColor = dc->GetTextColor();
        CBrush* oldBrush = dc->GetCurrentBrush();
        if (boxed)
        {
            // Text on a dark fill is white; on any fill the fill shows between the letters.
            if (fill & (PFF_BLACK | PFF_LTGRAY | PFF_DKGRAY))
                dc->SetBkMode(TRANSPARENT);
            if (fill & (PFF_BLACK | PFF_DKGRAY))
                dc->SetTextColor(RGB(255, 255, 255));
            // The box is painted before the text, since its brush would otherwise cover the
            // letters.
            dc->SelectStockObject(StockBrush(fill));
            dc->Rectangle(r);
        }
        dc->DrawText(ps->m_strText, &r, format);
        dc->SetBkMode(oldBk);
        dc->SetTextColor(oldColor);
        dc->SelectObject(oldBrush);
    }
    // Measured on a copy that starts with the drawing rectangle's width, so wrapped text breaks at
    // the same width as when it is drawn.
    CRect measured(r.left, r.top, r.right, r.bottom);
    dc->DrawText(ps->m_strText, &measured, format | DT_CALCRECT);
    // Read while the text font is still selected, hence in device pixels.
    if (print && ps->m_pTextMetrics)
        dc->GetTextMetrics(ps->m_pTextMetrics);
    // This deselects the local font before it is destroyed and restores the mapping mode that
    // DPtoLP needs.
    dc->RestoreDC(saved);
    dc->DPtoLP(&measured);
    // Back in page coordinates, without the offset, so that the next column continues right
    // after this text rather than an offset further on.
    measured.left -= ps->m_iHorzOffset;
    measured.right -= ps->m_iHorzOffset;
    ps->m_iMeasuredLeft = measured.left;
    ps->m_iMeasuredTop = measured.top;
    ps->m_iMeasuredRight = measured.right;
    ps->m_iMeasuredBottom = measured.bottom;
    ps->m_iMeasuredHeight = measured.Height();
}

void CPrinter::Line(CPageState* ps, int penWidth)
{
    if (!ps || !ps->m_pDC)
        return;
    CDC* dc = ps->m_pDC;
    CPen pen(LineStyle(ps->m_uLineFlags), penWidth, dc->GetTextColor());
    CPen* old = dc->SelectObject(&pen);
    const CPoint points[2] = {{ps->m_iLeft + ps->m_iHorzOffset, ps->m_iTop},
                              {ps->m_iRight + ps->m_iHorzOffset, ps->m_iBottom}};
    dc->Polyline(points, 2);
    // The pen is a local, so the old one goes back before it is destroyed.
    dc->SelectObject(old);
}

void CPrinter::Box(CPageState* ps, int penWidth)
{
    if (!ps || !ps->m_pDC)
        return;
    CDC* dc = ps->m_pDC;
    CBrush* oldBrush = dc->GetCurrentBrush();
    dc->SelectStockObject(StockBrush(ps->m_uFillFlags));
    CPen pen(BoxStyle(ps->m_uLineFlags), penWidth, dc->GetTextColor());
    CPen* oldPen = dc->SelectObject(&pen);
    const int l = ps->m_iLeft + ps->m_iHorzOffset, r = ps->m_iRight + ps->m_iHorzOffset;
    const CPoint points[4] = {{l, ps->m_iTop}, {r, ps->m_iTop}, {r, ps->m_iBottom}, {l, ps->m_iBottom}};
    dc->Polygon(points, 4);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CPrinter::Fill(CPageState* ps)
{
    if (!ps || !ps->m_pDC)
        return;
    const CRect r(ps->m_iLeft + ps->m_iHorzOffset, ps->m_iTop, ps->m_iRight + ps->m_iHorzOffset,
                  ps->m_iBottom);
    // FillRect draws no outline and leaves out the right and bottom edges, unlike Box.
    ps->m_pDC->FillRect(r, static_cast<CBrush*>(CGdiObject::GetStockObject(StockBrush(ps->m_uFillFlags))));
}
