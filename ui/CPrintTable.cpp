/*
 * Computes the geometry of a grid table and draws its titles, lines, cell boxes and cell texts
 * through the page's printer. PrintTable comes before the cell texts: it settles the column widths
 * and the table's bottom, and its filled boxes would cover text already there. Column edges and
 * row tops are derived from the caller's PrintTableStruct on each use, so a change to the struct
 * between calls moves whatever is printed next.
 */
#include "CPrintTable.h"

#include "CPage.h"

#include <algorithm>

CPrintTable::CPrintTable(CPageState* ps, PrintTableStruct* table, CPage* page)
    : m_pPS(ps), m_pTable(table), m_pPage(page)
{
}

int CPrintTable::Columns() const
{
    // Clamped to the size of the columns array, so that loops up to this count stay inside it
    // whatever the caller put into iColumns.
    return std::clamp(m_pTable->iColumns, 0, kMaxPrintTableColumns);
}

int CPrintTable::ColumnLeft(int column) const
{
    // The widths are summed as doubles and cut to an integer once, so fractions do not pile up:
    // left 10 and two widths of 33.6 give 77.2, hence 77, where cutting each width would give 76.
    double x = m_pTable->dLeft;
    for (int i = 0; i < column && i < Columns(); ++i)
        x += m_pTable->columns[i].dWidth;
    return static_cast<int>(x);
}

int CPrintTable::ColumnRight(int column) const
{
    // A column ends exactly where the next one begins, so neighbouring cells share an edge.
    return ColumnLeft(column + 1);
}

int CPrintTable::GetRowHeight(BOOL body)
{
    const int size = m_pTable->iPointSize;
    // In MM_ANISOTROPIC the point size itself counts as units.
    const int units = m_pPage->MapMode() == MM_ANISOTROPIC ? size : m_pPage->ToUnits(size / 72.0, true);
    // One text line is cut to whole units before it is multiplied: 11 units give 16 per line, so
    // two lines make 32, not 33.
    if (body)
        return static_cast<int>(units * 1.5) * std::max(1, m_pTable->iLinesPerRow);
    if (m_pTable->bNoTitleRow)
        return 0;
    return m_pTable->iTitleHeightMode == 1 ? static_cast<int>(units * 1.5) : units;
}

int CPrintTable::BodyTop()
{
    return static_cast<int>(m_pTable->dTop) + GetRowHeight(FALSE);
}

void CPrintTable::PrintTable()
{
    PrintTableStruct& t = *m_pTable;
    m_pPage->PushState();
    const int n = Columns();
    if (t.bEqualWidths && n > 0)
        for (int i = 0; i < n; ++i)
            t.columns[i].dWidth = (t.dRight - t.dLeft) / n;
    // The bottom has to be known before the border and the column lines, which both end there.
    t.dBottom = BodyTop() + static_cast<double>(std::max(0, t.iRows)) * GetRowHeight(TRUE);
    PrintTitles();
    if (t.iCellForm == 0)
    {
        if (t.bBorder)
            PrintBorder();
        if (t.bRowLines)
            PrintRowLines();
        if (t.bColumnLines)
            PrintColumnLines();
    }
    // With interval 0 the body cells are boxed one by one, whatever bRowLines and iCellForm say.
    // This follows PrintTitles, which may still change the last column's width.
    if (t.iRowLineInterval == 0)
        for (int column = 0; column < n; ++column)
            for (int row = 0; row < t.iRows; ++row)
                FillColumnCell(row, column);
    m_pPage->PopState();
}

void CPrintTable::PrintTitles()
{
    PrintTableStruct& t = *m_pTable;
    const int n = Columns();
    if (t.bNoTitleRow || n == 0)
        return;
    // The last column takes what the others leave of the table's width.
    double others = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        others += t.columns[i].dWidth;
    // A table from 0 to 100 with two columns of 30 before the last leaves it 40. The check for n
    // == 0 above keeps this index valid.
    t.columns[n - 1].dWidth = t.dRight - t.dLeft - others;

    m_pPS->m_iPointSize = t.iPointSize;
    const int top = static_cast<int>(t.dTop);
    const int bottom = top + GetRowHeight(FALSE);
    m_pPS->m_iLeft = static_cast<int>(t.dLeft);
    m_pPS->m_iTop = top;
    m_pPS->m_iRight = static_cast<int>(t.dRight);
    m_pPS->m_iBottom = bottom;
    m_pPS->m_uFillFlags = 0;
    m_pPage->Printer().Box(m_pPS, t.iPenWidth);
    for (int i = 0; i < n; ++i)
    {
        m_pPS->m_iLeft = ColumnLeft(i);
        m_pPS->m_iRight = ColumnRight(i);
        m_pPS->m_iTop = top;
        m_pPS->m_iBottom = bottom;
        m_pPS->m_strText =
            t.columns[i].strTitle.IsEmpty() ? CString::Formatted("Col %d", i + 1) : t.columns[i].strTitle;
        // PTF_BOXED is what makes the printer paint the title's fill flags; without it they have
        // no effect on text.
        m_pPS->m_uTextFlags = PTF_VCENTER | PTF_CENTER | PTF_BOXED | PTF_BOLD;
        m_pPS->m_uFillFlags = t.uTitleFillFlags;
        m_pPage->Printer().PrintText(m_pPS, 1.0);
    }
}

void CPrintTable::Cell(const char* text, int row, int column, int pointSize, UINT textFlags, int inset)
{
    const PrintTableStruct& t = *m_pTable;
    if (row < 0 || column < 0 || column >= Columns())
        return;
    const int rowHeight = GetRowHeight(TRUE);
    const int top = BodyTop() + row * rowHeight;
    m_pPS->m_iLeft = ColumnLeft(column) + inset;
    m_pPS->m_iRight = ColumnRight(column) - inset;
    m_pPS->m_iTop = top + inset;
    m_pPS->m_iBottom = top + rowHeight - inset;
    // Row height comes from the table's point size, so between row lines a larger text is reduced
    // to that size to stay within its row.
    m_pPS->m_iPointSize = t.bRowLines && pointSize > t.iPointSize ? t.iPointSize : pointSize;
    // Compared as a whole value before any flag is added, because PTF_KEEP has the bits of all the
    // text flags set. The state is not restored after a cell, so this picks up the flags the
    // previous cell left.
    if (textFlags == PTF_KEEP)
        textFlags = m_pPS->m_uTextFlags;
    if (t.iLinesPerRow == 1)
        textFlags |= PTF_SINGLELINE | PTF_VCENTER;
    m_pPS->m_uTextFlags = textFlags;
    m_pPS->m_uFillFlags = t.columns[column].uFillFlags;
    m_pPS->m_strText = text ? text : "";
    m_pPage->Printer().PrintText(m_pPS, 2.0);
    m_pPage->SetNextColumn(m_pPS->m_iMeasuredRight);
}

void CPrintTable::PrintCell(const char* text, int row, int column, int pointSize, UINT textFlags)
{
    if (row >= m_pTable->iRows)
        return;
    Cell(text, row, column, pointSize, textFlags, 2);
}

void CPrintTable::PrintCell2(const char* text, int row, int column, int pointSize, UINT textFlags)
{
    Cell(text, row, column, pointSize, textFlags, 1);
}

void CPrintTable::PrintBorder()
{
    const PrintTableStruct& t = *m_pTable;
    m_pPS->m_iLeft = static_cast<int>(t.dLeft);
    m_pPS->m_iTop = static_cast<int>(t.dTop);
    m_pPS->m_iRight = static_cast<int>(t.dRight);
    m_pPS->m_iBottom = static_cast<int>(t.dBottom);
    m_pPS->m_uFillFlags = 0;
    m_pPage->Printer().Box(m_pPS, t.iPenWidth);
}

void CPrintTable::PrintRowLines()
{
    const PrintTableStruct& t = *m_pTable;
    const int rowHeight = GetRowHeight(TRUE);
    for (int row = 1; row < t.iRows; ++row)
    {
        // With interval 3 and 8 rows, lines appear above rows 3 and 6. Row 0 has none, as the loop
        // begins at 1.
        if (t.iRowLineInterval > 0 && row % t.iRowLineInterval != 0)
            continue;
        const int y = BodyTop() + row * rowHeight;
        m_pPS->m_iLeft = static_cast<int>(t.dLeft);
        m_pPS->m_iRight = static_cast<int>(t.dRight);
        m_pPS->m_iTop = m_pPS->m_iBottom = y;
        m_pPage->Printer().Line(m_pPS, t.iPenWidth);
    }
}

void CPrintTable::PrintColumnLines()
{
    const PrintTableStruct& t = *m_pTable;
    // Inner edges only; the outer two belong to the border. The lines run through the title row as
    // well.
    for (int column = 1; column < Columns(); ++column)
    {
        m_pPS->m_iLeft = m_pPS->m_iRight = ColumnLeft(column);
        m_pPS->m_iTop = static_cast<int>(t.dTop);
        m_pPS->m_iBottom = static_cast<int>(t.dBottom);
        m_pPage->Printer().Line(m_pPS, t.iPenWidth);
    }
}

void CPrintTable::FillColumnCell(int row, int column)
{
    const int rowHeight = GetRowHeight(TRUE);
    const int top = BodyTop() + row * rowHeight;
    m_pPS->m_iLeft = ColumnLeft(column);
    m_pPS->m_iRight = ColumnRight(column);
    m_pPS->m_iTop = top;
    m_pPS->m_iBottom = top + rowHeight;
    m_pPS->m_uFillFlags = m_pTable->columns[column].uFillFlags;
    m_pPage->Printer().Box(m_pPS, 1);
}
