#pragma once
// A grid table on a page, described by a PrintTableStruct its caller fills.

#include "CPageState.h"

#include <memory>

class CPage;
class CPrintTable;

constexpr int kMaxPrintTableColumns = 25;

struct PrintTableColumn
{
    double dWidth = 0.0;
    CString strTitle;
    UINT uFillFlags = 0;
};

struct PrintTableStruct
{
    // 0 draws a line under every row, n under every n-th row.
    int iRowLineInterval = 0;
    BOOL bInches = FALSE;
    BOOL bEqualWidths = FALSE;
    UINT uTitleFillFlags = 0;
    int iPointSize = 10;
    int iPenWidth = 1;
    int iColumns = 0;
    int iRows = 0;
    BOOL bBorder = FALSE;
    BOOL bColumnLines = FALSE;
    BOOL bRowLines = FALSE;
    // 0: PrintCell; 1: PrintCell2, and no border or lines.
    int iCellForm = 0;
    BOOL bNoTitleRow = FALSE;
    // 1 makes the title row one and a half lines high.
    int iTitleHeightMode = 0;
    // Lines of text per body row; 1 also prints cell text on one line, vertically centred.
    int iLinesPerRow = 1;
    double dTop = 0.0;
    double dLeft = 0.0;
    double dRight = 0.0;
    double dBottom = 0.0;
    PrintTableColumn columns[kMaxPrintTableColumns];
    // Set by CPage::CreateTable.
    std::unique_ptr<CPrintTable> pTable;
};

class CPrintTable
{
public:
    CPrintTable(CPageState* ps, PrintTableStruct* table, CPage* page);
    virtual ~CPrintTable() = default;

    virtual void PrintTable();
    // The text into the body cell (row, column), inset by 2 units; rows beyond the table are
    // ignored.
    virtual void PrintCell(const char* text, int row, int column, int pointSize, UINT textFlags);
    // The same inset by 1 unit, for tables without border and lines.
    virtual void PrintCell2(const char* text, int row, int column, int pointSize, UINT textFlags);
    virtual void PrintTitles();
    virtual void PrintBorder();
    virtual void PrintRowLines();
    virtual void PrintColumnLines();
    // A body row's height with true, the title row's with false.
    virtual int GetRowHeight(BOOL body);
    virtual void FillColumnCell(int row, int column);

    // The left and right edges of a column, in page units.
    int ColumnLeft(int column) const;
    int ColumnRight(int column) const;

protected:
    int Columns() const;
    int BodyTop();
    void Cell(const char* text, int row, int column, int pointSize, UINT textFlags, int inset);

    CPageState* m_pPS;
    PrintTableStruct* m_pTable;
    CPage* m_pPage;
};
