/*
 * Places text, lines, boxes, tables and bitmaps on one page by filling the shared state m_ps and
 * handing it to m_pPrinter or a helper. The overloads taking inches convert to page units, call
 * the integer versions and convert returned positions back. Plain Print calls leave their flags,
 * size and position in m_ps for the next call, while box, region and line calls save and restore
 * it around their work. m_iNextColumn lies outside that saved state, so a column of -1 can
 * continue after the last text. Printing by id needs SetTextHook first.
 */
#include "CPage.h"

#include "Dib.h"

#include "platform/CPrinterDC.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <utility>

namespace
{
// printf-style text cut so that it and a terminator fit into size bytes, at a UTF-8 character
// boundary.
CString FormatCut(int size, const char* format, va_list args)
{
    CString text;
    if (format)
        text.FormatV(format, args);
    int length = text.GetLength();
    if (length <= size - 1)
        return text;
    // With size 5 and the five bytes of "abcé", the cut at 4 would fall on the second byte of the
    // é; the loop steps back to 3 and "abc" is returned.
    length = size - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.Left(length);
}

constexpr COLORREF kPageWhite = RGB(255, 255, 255);
} // namespace

CPage::CPage(CRect rect, CDC* pDC, int mapMode)
{
    // Two mapping modes are handled; another value is treated as MM_TEXT, where one unit is one
    // device pixel.
    if (mapMode != MM_TEXT && mapMode != MM_ANISOTROPIC)
        mapMode = MM_TEXT;
    m_iMapMode = mapMode;
    m_ps.m_pDC = pDC;
    // m_tm is reached by the drawing code through this pointer, and GetNextColumn reads the widest
    // character from the same structure.
    m_ps.m_pTextMetrics = &m_tm;
    if (pDC)
    {
        // The mode has to be set before the extents further down, because GDI ignores window and
        // viewport extents in MM_TEXT.
        pDC->SetMapMode(mapMode);
        m_iPixelsX = pDC->GetDeviceCaps(LOGPIXELSX);
        m_iPixelsY = pDC->GetDeviceCaps(LOGPIXELSY);
    }
    // A device without a resolution is taken as the screen's.
    if (m_iPixelsX <= 0)
        m_iPixelsX = 96;
    if (m_iPixelsY <= 0)
        m_iPixelsY = 96;
    if (mapMode == MM_ANISOTROPIC)
    {
        if (pDC)
        {
            pDC->SetWindowOrg(0, 0);
            // The page becomes a grid of 1000 by 1000 units whatever its real size. On paper 8.5
            // inches wide one horizontal unit is 0.0085 inch, and horizontal and vertical units
            // may differ in length.
            pDC->SetWindowExt(1000, 1000);
            pDC->SetViewportOrg(rect.left, rect.top);
            pDC->SetViewportExt(rect.right, rect.bottom);
        }
        m_iPageWidth = m_iPageHeight = 1000;
        m_ps.m_iLeft = m_ps.m_iTop = 0;
        m_ps.m_iRight = m_ps.m_iBottom = 1000;
    }
    else
    {
        m_iPageWidth = rect.right;
        m_iPageHeight = rect.bottom;
        m_ps.m_iLeft = rect.left;
        m_ps.m_iTop = rect.top;
        m_ps.m_iRight = rect.right;
        m_ps.m_iBottom = rect.bottom;
    }
    m_ps.m_iPageWidth = m_iPageWidth;
    m_ps.m_iPageHeight = m_iPageHeight;
    // At 600 dots per inch a right edge of 5100 gives 8.5 inches. ToUnits and ToInches depend on
    // these two sizes in the anisotropic mode.
    m_dPageWidthInches = static_cast<double>(rect.right) / m_iPixelsX;
    m_dPageHeightInches = static_cast<double>(rect.bottom) / m_iPixelsY;

    // The orientation of the printer this page goes to.
    if (auto* printer = dynamic_cast<CPrinterDC*>(pDC))
        m_iPaperOrientation = printer->GetDevMode().dmOrientation;
    else if (pDC && pDC->IsPrinting())
        m_iPaperOrientation = DMORIENT_PORTRAIT;

    // Centre the 8-inch (portrait) or 10.5-inch (landscape) layout on wider paper.
    auto units = [&](double inches)
    {
        if (m_iMapMode == MM_TEXT)
            return inches * m_iPixelsX;
        return m_dPageWidthInches > 0.0 ? inches / (m_dPageWidthInches / m_iPageWidth) : 0.0;
    };
    // Half of the surplus width goes to the left. Portrait paper of 8.5 inches at 600 dots per
    // inch has 0.5 inch over, which gives an offset of 150 pixels in MM_TEXT or 29 units on the
    // 1000 grid. Landscape paper of 10.9 inches or less is handled by the 8-inch rule.
    if (m_iPaperOrientation == DMORIENT_LANDSCAPE && m_dPageWidthInches > 10.9)
        m_ps.m_iHorzOffset = static_cast<int>(units(m_dPageWidthInches - 10.5) / 2.0);
    else if (m_dPageWidthInches > 8.0)
        m_ps.m_iHorzOffset = static_cast<int>(units(m_dPageWidthInches - 8.0) / 2.0);
}

CPage::~CPage() = default;

// ---- conversions and state ----

int CPage::ToUnits(double inches, bool vertical) const
{
    // Zero and negative inches all become 0, so a special value such as -1.0 must be caught before
    // this call.
    if (inches <= 0.0)
        return 0;
    if (m_iMapMode == MM_TEXT)
        return static_cast<int>(inches * (vertical ? m_iPixelsY : m_iPixelsX));
    const double extentInches = vertical ? m_dPageHeightInches : m_dPageWidthInches;
    const int extentUnits = vertical ? m_iPageHeight : m_iPageWidth;
    if (extentInches <= 0.0 || extentUnits <= 0)
        return 0;
    // The page's inches per unit are the divisor: 1.5 inches on a page 8.5 inches wide gives 176
    // units, the fraction being dropped. In MM_TEXT at 600 dots per inch the same length is 900.
    return static_cast<int>(inches / (extentInches / extentUnits));
}

double CPage::ToInches(int units, bool vertical) const
{
    // The counterpart of ToUnits, with 0.0 for anything below one unit. As ToUnits truncates, a
    // length sent through both can come back shorter by up to one unit.
    if (units < 1)
        return 0.0;
    if (m_iMapMode == MM_TEXT)
        return static_cast<double>(units) / (vertical ? m_iPixelsY : m_iPixelsX);
    const double extentInches = vertical ? m_dPageHeightInches : m_dPageWidthInches;
    const int extentUnits = vertical ? m_iPageHeight : m_iPageWidth;
    return extentUnits > 0 ? units * (extentInches / extentUnits) : 0.0;
}

int CPage::ColumnUnits(double column) const
{
    // -1 continues after the previous text in inches as in units.
    return column == -1.0 ? -1 : ToUnits(column, false);
}

void CPage::PushState()
{
    // The operations nest a few levels only; a deeper push is refused and so is its pop, so
    // the saved states keep their order.
    if (m_iSavedTop + 1 >= kSavedStates)
    {
        assert(!"print state stack full");
        ++m_iRefusedPushes;
        return;
    }
    // m_iSavedTop is the index of the newest saved state and is negative when there is none. Each
    // push needs its pop on every path, or later pops restore the wrong state.
    m_saved[++m_iSavedTop] = m_ps;
}

void CPage::PopState()
{
    // Refused pushes are the innermost ones, so their pops come first and must not touch the
    // stack. The state is then left as the nested call changed it.
    if (m_iRefusedPushes > 0)
    {
        --m_iRefusedPushes;
        return;
    }
    if (m_iSavedTop < 0)
        return;
    m_ps = m_saved[m_iSavedTop--];
}

int CPage::ExtraLeading() const
{
    if (m_dLineSpacing <= 1.0)
        return 0;
    // The share of a line height above single spacing: 12 points at 600 dots per inch are 100
    // pixels in MM_TEXT, and a factor of 1.5 adds 50. It uses the current point size, so it must
    // run while that size is still in m_ps.
    return static_cast<int>(ToUnits(m_ps.m_iPointSize / 72.0, true) * (m_dLineSpacing - 1.0));
}

bool CPage::TextOfId(UINT id, CString& text) const
{
    // False means that no hook is set, and callers then print nothing. An id for which the hook
    // returns null still counts as found and gives an empty text.
    if (!m_pTextHook)
        return false;
    const char* s = m_pTextHook(id);
    text = s ? s : "";
    return true;
}

CPage* CPage::SetTextHook(PrintTextHook hook)
{
    m_pTextHook = hook;
    return this;
}

// ---- text at rows and columns ----

int CPage::PrintTextAt(const char* text, int column, UINT flags, int pointSize)
{
    // Beyond the limits, which SetMaxColumn and SetMaxRow can change, nothing is drawn and the row
    // comes back unchanged. m_iNextColumn, flags and size also stay as they were.
    if (column > m_ps.m_iPageWidth || m_ps.m_iTop > m_ps.m_iPageHeight)
        return m_ps.m_iTop;
    m_ps.m_strText = text ? text : "";
    // A size or flags given here stay in m_ps for later calls, unless the caller has pushed the
    // state; 0 and PTF_KEEP reuse what is there.
    if (pointSize > 0)
        m_ps.m_iPointSize = pointSize;
    if (flags != PTF_KEEP)
        m_ps.m_uTextFlags = flags;
    m_ps.m_iLeft = column == -1 ? m_iNextColumn : column;
    m_pPrinter->PrintText(&m_ps, m_dLineSpacing);
    // The right edge measured by PrintText is where a following call with column -1 starts.
    m_iNextColumn = m_ps.m_iMeasuredRight;
    return m_ps.m_iMeasuredBottom;
}

int CPage::RowColumnText(int row, int column, UINT flags, int pointSize, const CString& text)
{
    // The row must be stored first, since PrintTextAt tests m_iTop against the page height and
    // returns it when it refuses.
    m_ps.m_iTop = row;
    const int next = PrintTextAt(text, column, flags, pointSize);
    return next + ExtraLeading();
}

int CPage::Print(int row, int column, UINT flags, int pointSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    return RowColumnText(row, column, flags, pointSize, text);
}

int CPage::Print(int row, int column, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    // PTF_KEEP and size 0 print with the flags and point size left by earlier calls.
    return RowColumnText(row, column, PTF_KEEP, 0, text);
}

double CPage::Print(double row, double column, UINT flags, int pointSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    // The result is the row below the text in inches, extra line spacing included, so it can serve
    // as the row of the next call.
    return ToInches(RowColumnText(ToUnits(row, true), ColumnUnits(column), flags, pointSize, text), true);
}

double CPage::Print(double row, double column, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    return ToInches(RowColumnText(ToUnits(row, true), ColumnUnits(column), PTF_KEEP, 0, text), true);
}

int CPage::PrintInLine(int row, int* column, UINT flags, int pointSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    // A null column continues after the last text. Otherwise the variable gives the start and
    // receives the end of the text, so the same variable can be passed again to build up one line
    // in several styles.
    const int next = RowColumnText(row, column ? *column : -1, flags, pointSize, text);
    if (column)
        *column = m_iNextColumn;
    return next;
}

double CPage::PrintInLine(double row, double* column, UINT flags, int pointSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    const int next =
        RowColumnText(ToUnits(row, true), column ? ColumnUnits(*column) : -1, flags, pointSize, text);
    if (column)
        *column = ToInches(m_iNextColumn, false);
    return ToInches(next, true);
}

int CPage::PrintById(int row, int column, UINT flags, int pointSize, UINT id)
{
    CString text;
    // Without a hook the returned row is 0, not the row passed in, which matters to callers that
    // chain rows.
    if (!TextOfId(id, text))
        return 0;
    return RowColumnText(row, column, flags, pointSize, text);
}

int CPage::PrintById(int row, int column, UINT id)
{
    return PrintById(row, column, PTF_KEEP, 0, id);
}

double CPage::PrintById(double row, double column, UINT flags, int pointSize, UINT id)
{
    CString text;
    if (!TextOfId(id, text))
        return 0.0;
    return ToInches(RowColumnText(ToUnits(row, true), ColumnUnits(column), flags, pointSize, text), true);
}

double CPage::PrintById(double row, double column, UINT id)
{
    return PrintById(row, column, PTF_KEEP, 0, id);
}

// ---- text in regions ----

int CPage::RegionText(CPrintRegion* region, int row, int column, UINT flags, int pointSize,
                      const CString& text)
{
    if (!region)
        return 0;
    // Flags and size given for a region text end with the PopState below, unlike those of Print.
    // m_iNextColumn is not part of m_ps and keeps its new value.
    PushState();
    // Rows are relative to the region: with a first row of 200, row 50 prints at 250. If the text
    // ends at 350, the caller gets 150 plus the extra leading, again relative to the region.
    m_ps.m_iTop = row + region->m_iFirstRow;
    m_ps.m_iBottom = region->m_iBottom;
    m_ps.m_iRight = region->m_iRight;
    m_ps.m_iLeft = region->m_iFirstColumn;
    CDC* dc = m_ps.m_pDC;
    const int oldBk = dc ? dc->GetBkMode() : 0;
    const COLORREF oldColor = dc ? dc->GetTextColor() : 0;
    if (dc && region->m_uFillFlags != 0)
    {
        dc->SetBkMode(TRANSPARENT);
        // Fill flags of 1 and 2 only make the text background transparent; above 2 the text also
        // turns white so that it stands out on a dark fill.
        if (region->m_uFillFlags > 2)
            dc->SetTextColor(kPageWhite);
    }
    // -1 is passed on unshifted because m_iNextColumn is already a page column; adding the
    // region's first column would shift it twice.
    const int next = PrintTextAt(text, column == -1 ? -1 : column + region->m_iFirstColumn, flags, pointSize);
    // Taken before PopState, which would bring back the point size of the surrounding text.
    const int leading = ExtraLeading();
    if (dc)
    {
        dc->SetBkMode(oldBk);
        dc->SetTextColor(oldColor);
    }
    PopState();
    return next - region->m_iFirstRow + leading;
}

int CPage::PrintInRegion(CPrintRegion* region, int row, int column, UINT flags, int pointSize, UINT id)
{
    CString text;
    if (!TextOfId(id, text))
        return 0;
    return RegionText(region, row, column, flags, pointSize, text);
}

double CPage::PrintInRegion(CPrintRegion* region, double row, double column, UINT flags, int pointSize,
                            UINT id)
{
    CString text;
    if (!TextOfId(id, text))
        return 0.0;
    return ToInches(RegionText(region, ToUnits(row, true), ColumnUnits(column), flags, pointSize, text),
                    true);
}

int CPage::PrintInRegion(CPrintRegion* region, int row, int column, UINT flags, int pointSize,
                         const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    return RegionText(region, row, column, flags, pointSize, text);
}

double CPage::PrintInRegion(CPrintRegion* region, double row, double column, UINT flags, int pointSize,
                            const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kFormatBuffer, format, args);
    va_end(args);
    return ToInches(RegionText(region, ToUnits(row, true), ColumnUnits(column), flags, pointSize, text),
                    true);
}

// ---- text in boxes ----

void CPage::BoxText(int top, int left, int bottom, int right, UINT flags, int pointSize, const CString& text,
                    bool setNextColumn)
{
    // Only the top left corner is tested against the page limits; a box that starts inside is
    // printed even if its right or bottom edge lies beyond them.
    if (left > m_ps.m_iPageWidth || top > m_ps.m_iPageHeight)
        return;
    PushState();
    m_ps.m_strText = text;
    if (pointSize > 0)
        m_ps.m_iPointSize = pointSize;
    if (flags != PTF_KEEP)
        m_ps.m_uTextFlags = flags;
    m_ps.m_iLeft = left;
    m_ps.m_iTop = top;
    m_ps.m_iRight = right;
    m_ps.m_iBottom = bottom;
    m_pPrinter->PrintText(&m_ps, m_dLineSpacing);
    // The measured edge has to be saved before PopState, which overwrites the whole of m_ps
    // including the measurements.
    if (setNextColumn)
        m_iNextColumn = m_ps.m_iMeasuredRight;
    PopState();
}

void CPage::PrintInBox(int top, int left, int bottom, int right, UINT flags, int pointSize, const char* text)
{
    BoxText(top, left, bottom, right, flags, pointSize, text ? text : "", true);
}

void CPage::PrintInBox(int top, int left, int bottom, int right, UINT flags, int pointSize, UINT id)
{
    CString text;
    if (TextOfId(id, text))
        BoxText(top, left, bottom, right, flags, pointSize, text, true);
}

void CPage::PrintInBox(double top, double left, double bottom, double right, UINT flags, int pointSize,
                       const char* text)
{
    // The edges go through ToUnits directly, so -1.0 has no special meaning here and becomes 0.
    BoxText(ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true), ToUnits(right, false), flags,
            pointSize, text ? text : "", true);
}

void CPage::PrintInBox(double top, double left, double bottom, double right, UINT flags, int pointSize,
                       UINT id)
{
    CString text;
    if (TextOfId(id, text))
        BoxText(ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true), ToUnits(right, false), flags,
                pointSize, text, true);
}

void CPage::RegionBoxText(CPrintRegion* region, int top, int left, int bottom, int right, UINT flags,
                          int pointSize, const CString& text, bool setNextColumn)
{
    if (!region)
        return;
    // The edges are moved into the region and cut at its bottom and right. With a first row of 100
    // and a region bottom of 400, a box bottom of 350 becomes min(450, 400) = 400. Negative
    // offsets are not cut, so they reach above or left of the region.
    top = std::min(top + region->m_iFirstRow, region->m_iBottom);
    bottom = std::min(bottom + region->m_iFirstRow, region->m_iBottom);
    left = std::min(left + region->m_iFirstColumn, region->m_iRight);
    right = std::min(right + region->m_iFirstColumn, region->m_iRight);
    CDC* dc = m_ps.m_pDC;
    const int oldBk = dc ? dc->GetBkMode() : 0;
    const COLORREF oldColor = dc ? dc->GetTextColor() : 0;
    if (dc && region->m_uFillFlags != 0)
    {
        dc->SetBkMode(TRANSPARENT);
        if (region->m_uFillFlags > 2)
            dc->SetTextColor(kPageWhite);
    }
    BoxText(top, left, bottom, right, flags, pointSize, text, setNextColumn);
    if (dc)
    {
        dc->SetBkMode(oldBk);
        dc->SetTextColor(oldColor);
    }
}

void CPage::PrintInRegionBox(CPrintRegion* region, int top, int left, int bottom, int right, UINT flags,
                             int pointSize, const char* text)
{
    RegionBoxText(region, top, left, bottom, right, flags, pointSize, text ? text : "", false);
}

void CPage::PrintInRegionBox(CPrintRegion* region, int top, int left, int bottom, int right, UINT flags,
                             int pointSize, UINT id)
{
    CString text;
    if (TextOfId(id, text))
        RegionBoxText(region, top, left, bottom, right, flags, pointSize, text, false);
}

void CPage::PrintInRegionBox(CPrintRegion* region, double top, double left, double bottom, double right,
                             UINT flags, int pointSize, const char* text)
{
    // Unlike the other three overloads, this one moves m_iNextColumn, so a later column of -1
    // continues after this text.
    RegionBoxText(region, ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true),
                  ToUnits(right, false), flags, pointSize, text ? text : "", true);
}

void CPage::PrintInRegionBox(CPrintRegion* region, double top, double left, double bottom, double right,
                             UINT flags, int pointSize, UINT id)
{
    CString text;
    if (TextOfId(id, text))
        RegionBoxText(region, ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true),
                      ToUnits(right, false), flags, pointSize, text, false);
}

// ---- settings ----

double CPage::SetLineSpacing(double factor)
{
    // The old factor is returned so that the caller can put it back. Zero or a negative factor
    // changes nothing and so just reads the setting.
    const double old = m_dLineSpacing;
    if (factor > 0.0)
        m_dLineSpacing = factor;
    return old;
}

CString CPage::SetFontFace(const char* face)
{
    CString old = m_ps.m_strFontFace;
    // A null face keeps the current font, which makes the call a plain query.
    if (face)
        m_ps.m_strFontFace = face;
    return old;
}

double CPage::GetNextColumn(BOOL inches, BOOL addWidestCharacter)
{
    // The widest character of the current metrics can be added as a gap. CheckBox uses this to
    // keep its box clear of the text before it.
    const int column = m_iNextColumn + (addWidestCharacter ? m_tm.tmMaxCharWidth : 0);
    return inches ? ToInches(column, false) : column;
}

COLORREF CPage::SetColor(COLORREF color)
{
    return m_ps.m_pDC ? m_ps.m_pDC->SetTextColor(color) : 0;
}

int CPage::SetPointSize(int pointSize)
{
    return std::exchange(m_ps.m_iPointSize, pointSize);
}

int CPage::SetMaxColumn(int column)
{
    const int old = m_ps.m_iPageWidth;
    // A positive column sets a new limit and -1 returns to the full page width; other values only
    // read the limit. The limit lives in m_ps, so one set between a push and its pop is undone by
    // the pop.
    if (column > 0)
        m_ps.m_iPageWidth = column;
    else if (column == -1)
        m_ps.m_iPageWidth = m_iPageWidth;
    return old;
}

double CPage::SetMaxColumn(double inches)
{
    // -1.0 is tested before the conversion, because ToUnits would make it 0 and the full width
    // would not be restored.
    return ToInches(SetMaxColumn(inches == -1.0 ? -1 : ToUnits(inches, false)), false);
}

int CPage::SetMaxRow(int row)
{
    const int old = m_ps.m_iPageHeight;
    if (row > 0)
        m_ps.m_iPageHeight = row;
    else if (row == -1)
        m_ps.m_iPageHeight = m_iPageHeight;
    return old;
}

double CPage::SetMaxRow(double inches)
{
    return ToInches(SetMaxRow(inches == -1.0 ? -1 : ToUnits(inches, true)), true);
}

// ---- lines and boxes ----

void CPage::Line(int top, int left, int bottom, int right, int penWidth, UINT lineFlags)
{
    PushState();
    m_ps.m_iLeft = left;
    m_ps.m_iTop = top;
    m_ps.m_iRight = right;
    m_ps.m_iBottom = bottom;
    // Line flags given here hold for this line only, since PopState brings back the earlier ones;
    // PTF_KEEP draws with those already set.
    if (lineFlags != PTF_KEEP)
        m_ps.m_uLineFlags = lineFlags;
    m_pPrinter->Line(&m_ps, penWidth);
    PopState();
}

void CPage::Line(double top, double left, double bottom, double right, int penWidth, UINT lineFlags)
{
    Line(ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true), ToUnits(right, false), penWidth,
         lineFlags);
}

void CPage::Box(int top, int left, int bottom, int right, int penWidth, UINT fillFlags, UINT lineFlags)
{
    PushState();
    m_ps.m_iLeft = left;
    m_ps.m_iTop = top;
    m_ps.m_iRight = right;
    m_ps.m_iBottom = bottom;
    // Fill and line flags are independent: either can be PTF_KEEP while the other is given for
    // this box.
    if (fillFlags != PTF_KEEP)
        m_ps.m_uFillFlags = fillFlags;
    if (lineFlags != PTF_KEEP)
        m_ps.m_uLineFlags = lineFlags;
    m_pPrinter->Box(&m_ps, penWidth);
    PopState();
}

void CPage::Box(double top, double left, double bottom, double right, int penWidth, UINT fillFlags,
                UINT lineFlags)
{
    Box(ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true), ToUnits(right, false), penWidth,
        fillFlags, lineFlags);
}

namespace
{
// Runs draw with the region's background rule: text and pen colour white on a dark fill.
template <typename Draw> void WithRegionFill(CDC* dc, const CPrintRegion* region, Draw draw)
{
    // The background mode and colour belong to the device context, not to m_ps, so PushState does
    // not cover them and they are saved here. With a null context draw still runs, just without
    // the colour handling.
    const int oldBk = dc ? dc->GetBkMode() : 0;
    const COLORREF oldColor = dc ? dc->GetTextColor() : 0;
    if (dc && region->m_uFillFlags != 0)
    {
        dc->SetBkMode(TRANSPARENT);
        if (region->m_uFillFlags > 2)
            dc->SetTextColor(RGB(255, 255, 255));
    }
    draw();
    if (dc)
    {
        dc->SetBkMode(oldBk);
        dc->SetTextColor(oldColor);
    }
}
} // namespace

void CPage::LineInRegion(CPrintRegion* region, int top, int left, int bottom, int right, int penWidth,
                         UINT lineFlags)
{
    if (!region)
        return;
    WithRegionFill(m_ps.m_pDC, region,
                   [&]
                   {
                       // All four edges are shifted and then cut at the region's far edges. A line
                       // that lies wholly past the right edge collapses onto that edge instead of
                       // being dropped.
                       Line(std::min(top + region->m_iFirstRow, region->m_iBottom),
                            std::min(left + region->m_iFirstColumn, region->m_iRight),
                            std::min(bottom + region->m_iFirstRow, region->m_iBottom),
                            std::min(right + region->m_iFirstColumn, region->m_iRight), penWidth, lineFlags);
                   });
}

void CPage::LineInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                         int penWidth, UINT lineFlags)
{
    LineInRegion(region, ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true),
                 ToUnits(right, false), penWidth, lineFlags);
}

void CPage::BoxInRegion(CPrintRegion* region, int top, int left, int bottom, int right, int penWidth,
                        UINT fillFlags, UINT lineFlags)
{
    if (!region)
        return;
    WithRegionFill(m_ps.m_pDC, region,
                   [&]
                   {
                       Box(std::min(top + region->m_iFirstRow, region->m_iBottom),
                           std::min(left + region->m_iFirstColumn, region->m_iRight),
                           std::min(bottom + region->m_iFirstRow, region->m_iBottom),
                           std::min(right + region->m_iFirstColumn, region->m_iRight), penWidth, fillFlags,
                           lineFlags);
                   });
}

void CPage::BoxInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                        int penWidth, UINT fillFlags, UINT lineFlags)
{
    BoxInRegion(region, ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true),
                ToUnits(right, false), penWidth, fillFlags, lineFlags);
}

// ---- check boxes ----

void CPage::CheckBox(CPrintRegion* region, const CString& text, BOOL marked, int row, int column,
                     int pointSize, int placement, int penWidth, UINT fillFlags, UINT textFlags)
{
    // The inner Print calls change position, size and flags in m_ps; this outer pair keeps them
    // from reaching the caller's next text.
    PushState();
    if (region)
    {
        // Row and column are shifted but not cut; the region's right and bottom edges are passed
        // on through m_ps instead.
        row += region->m_iFirstRow;
        column += region->m_iFirstColumn;
        m_ps.m_iRight = region->m_iRight;
        m_ps.m_iBottom = region->m_iBottom;
    }
    const int size = pointSize > 0 ? pointSize : m_ps.m_iPointSize;
    // The box is one point size wide and high, converted separately for each direction because the
    // anisotropic grid can have unequal units. At 12 points and 600 dots per inch in MM_TEXT that
    // is 100 by 100.
    const int emWidth = ToUnits(size / 72.0, false);
    const int emHeight = ToUnits(size / 72.0, true);
    auto draw = [&]
    {
        int boxLeft;
        // The text is printed as it stands, never read as a format.
        if (placement == 1)
        {
            // Placement 1 puts the text first. It has to be printed before the next line, which
            // starts the box one widest character after the measured end of the text.
            Print(row, column, textFlags, size, "%s", text.GetString());
            boxLeft = static_cast<int>(GetNextColumn(FALSE, TRUE));
        }
        else
        {
            // Otherwise the box comes first and the text starts two box widths from its left edge:
            // with a width of 100 and column 300 the box spans 300 to 400 and the text begins at
            // 500.
            boxLeft = column;
            Print(row, column + 2 * emWidth, textFlags, size, "%s", text.GetString());
        }
        const int boxRight = boxLeft + emWidth, boxBottom = row + emHeight;
        Box(row, boxLeft, boxBottom, boxRight, penWidth, 0, 0);
        if (marked)
        {
            // A marked box is either drawn again with the fill or crossed by two diagonals, one
            // from the top left to the bottom right and one from the bottom left to the top right.
            if (fillFlags != 0)
                Box(row, boxLeft, boxBottom, boxRight, penWidth, fillFlags, 0);
            else
            {
                Line(row, boxLeft, boxBottom, boxRight, penWidth, 0);
                Line(boxBottom, boxLeft, row, boxRight, penWidth, 0);
            }
        }
    };
    if (region)
        WithRegionFill(m_ps.m_pDC, region, draw);
    else
        draw();
    PopState();
}

void CPage::PrintCheckBox(const char* text, BOOL marked, int row, int column, int pointSize, int placement,
                          int penWidth, UINT fillFlags, UINT textFlags)
{
    CheckBox(nullptr, text ? text : "", marked, row, column, pointSize, placement, penWidth, fillFlags,
             textFlags);
}

void CPage::PrintCheckBox(const char* text, BOOL marked, double row, double column, int pointSize,
                          int placement, int penWidth, UINT fillFlags, UINT textFlags)
{
    // The column goes through ToUnits, not ColumnUnits, so -1.0 does not continue after the
    // previous text here but becomes 0.
    CheckBox(nullptr, text ? text : "", marked, ToUnits(row, true), ToUnits(column, false), pointSize,
             placement, penWidth, fillFlags, textFlags);
}

void CPage::PrintCheckBoxInRegion(CPrintRegion* region, const char* text, BOOL marked, int row, int column,
                                  int pointSize, int placement, int penWidth, UINT fillFlags, UINT textFlags)
{
    if (region)
        CheckBox(region, text ? text : "", marked, row, column, pointSize, placement, penWidth, fillFlags,
                 textFlags);
}

void CPage::PrintCheckBoxInRegion(CPrintRegion* region, const char* text, BOOL marked, double row,
                                  double column, int pointSize, int placement, int penWidth, UINT fillFlags,
                                  UINT textFlags)
{
    if (region)
        CheckBox(region, text ? text : "", marked, ToUnits(row, true), ToUnits(column, false), pointSize,
                 placement, penWidth, fillFlags, textFlags);
}

// ---- tables, regions and bitmaps ----

void CPage::CreateTable(PrintTableStruct* table)
{
    if (!table)
        return;
    PrintTableStruct& t = *table;
    if (t.bInches)
    {
        // The conversion overwrites the caller's structure. After the call only dBottom is turned
        // back into inches; the other edges and the column widths still hold page units.
        t.dTop = ToUnits(t.dTop, true);
        t.dBottom = ToUnits(t.dBottom, true);
        t.dLeft = ToUnits(t.dLeft, false);
        t.dRight = ToUnits(t.dRight, false);
        for (PrintTableColumn& c : t.columns)
            c.dWidth = ToUnits(c.dWidth, false);
    }
    if (t.bNoTitleRow)
        t.iTitleHeightMode = 0;
    // A table reaching past the right limit is not printed and no new CPrintTable is made.
    // PrintToTable ignores a structure that has none.
    if (t.dRight > m_ps.m_iPageWidth)
        return;
    // The table object is owned by the caller's structure and works with this page and its m_ps,
    // so the page has to be alive while cells are printed. An earlier table in the same structure
    // is replaced.
    t.pTable = std::make_unique<CPrintTable>(&m_ps, &t, this);
    PushState();
    t.pTable->PrintTable();
    PopState();
    // The bottom is read after PrintTable, so a value the table has stored there reaches the
    // caller in inches.
    if (t.bInches)
        t.dBottom = ToInches(static_cast<int>(t.dBottom), true);
}

void CPage::PrintToTable(PrintTableStruct* table, int row, int column, UINT flags, int pointSize,
                         const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CString text = FormatCut(kTableFormatBuffer, format, args);
    va_end(args);
    if (!table || !table->pTable)
        return;
    PushState();
    // iCellForm chooses between the two cell printers. Both take the point size before the flags,
    // the reverse of the order used by the other print calls here.
    if (table->iCellForm == 1)
        table->pTable->PrintCell2(text, row, column, pointSize, flags);
    else
        table->pTable->PrintCell(text, row, column, pointSize, flags);
    PopState();
}

CPrintRegion* CPage::CreateRegion(int top, int left, int bottom, int right, UINT fillFlags)
{
    auto region = std::make_unique<CPrintRegion>();
    // A region that cannot be created is deleted on return, and the caller gets null, which the
    // region calls of this class accept and ignore.
    if (!region->Create(this, top, left, bottom, right, fillFlags))
        return nullptr;
    // The page keeps ownership and hands out a plain pointer, so callers must not delete it or use
    // it after the page is gone. Adding more regions does not move existing ones, as the list
    // holds pointers.
    m_createdObjects.push_back(std::move(region));
    return m_createdObjects.back().get();
}

CPrintRegion* CPage::CreateRegion(double top, double left, double bottom, double right, UINT fillFlags)
{
    return CreateRegion(ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true),
                        ToUnits(right, false), fillFlags);
}

void CPage::PrintBitmapFile(int top, int left, int bottom, int right, const char* fileName)
{
    PushState();
    m_ps.m_iLeft = left;
    m_ps.m_iTop = top;
    m_ps.m_iRight = right;
    m_ps.m_iBottom = bottom;
    // PrintDib takes everything from the state: the target rectangle from the four edges and the
    // file name from the text field. PopState then brings the previous text back.
    m_ps.m_strText = fileName ? fileName : "";
    PrintDib(&m_ps);
    PopState();
}

void CPage::PrintBitmapFile(double top, double left, double bottom, double right, const char* fileName)
{
    PrintBitmapFile(ToUnits(top, true), ToUnits(left, false), ToUnits(bottom, true), ToUnits(right, false),
                    fileName);
}
