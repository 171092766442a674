#pragma once
// One printed page: text at rows and columns, text in boxes, lines, boxes, check boxes,
// regions, tables and bitmap files, placed in page units (int) or inches (double). Rows are
// vertical and columns horizontal positions. A column of -1 continues after the previous
// text, flags of 0xffff and a point size of 0 keep the current ones.
//
// On paper wider than the layout (8 inches portrait, 10.5 landscape) the output is centred by
// a horizontal offset; bitmaps stand where they are told.

#include "CPageState.h"
#include "CPrintRegion.h"
#include "CPrintTable.h"
#include "CPrinter.h"

#include <memory>
#include <vector>

// Gives the text of a text id.
using PrintTextHook = const char* (*)(UINT id);

class CPage
{
public:
    static constexpr int kSavedStates = 10;
    static constexpr int kFormatBuffer = 0x1400;
    static constexpr int kTableFormatBuffer = 1000;

    // The page on rect of dc, in MM_TEXT (device pixels) or MM_ANISOTROPIC (1/1000 of the
    // rectangle); any other mode is MM_TEXT.
    CPage(CRect rect, CDC* pDC, int mapMode);
    virtual ~CPage();
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    virtual CPage* SetTextHook(PrintTextHook hook);
    // Prints at the state's row; returns the next row (the text's bottom).
    virtual int PrintTextAt(const char* text, int column, UINT flags, int pointSize);
    virtual void PrintToTable(PrintTableStruct* table, int row, int column, UINT flags, int pointSize,
                              const char* format, ...) __attribute__((format(printf, 7, 8)));
    virtual double PrintInRegion(CPrintRegion* region, double row, double column, UINT flags, int pointSize,
                                 UINT id);
    virtual int PrintInRegion(CPrintRegion* region, int row, int column, UINT flags, int pointSize, UINT id);
    virtual double PrintInRegion(CPrintRegion* region, double row, double column, UINT flags, int pointSize,
                                 const char* format, ...) __attribute__((format(printf, 7, 8)));
    virtual int PrintInRegion(CPrintRegion* region, int row, int column, UINT flags, int pointSize,
                              const char* format, ...) __attribute__((format(printf, 7, 8)));
    virtual double PrintById(double row, double column, UINT id);
    virtual int PrintById(int row, int column, UINT id);
    virtual double Print(double row, double column, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual int Print(int row, int column, const char* format, ...) __attribute__((format(printf, 4, 5)));
    virtual double PrintById(double row, double column, UINT flags, int pointSize, UINT id);
    virtual double PrintInLine(double row, double* column, UINT flags, int pointSize, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual double Print(double row, double column, UINT flags, int pointSize, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual int PrintById(int row, int column, UINT flags, int pointSize, UINT id);
    virtual int PrintInLine(int row, int* column, UINT flags, int pointSize, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual int Print(int row, int column, UINT flags, int pointSize, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void PrintInRegionBox(CPrintRegion* region, double top, double left, double bottom, double right,
                                  UINT flags, int pointSize, UINT id);
    virtual void PrintInRegionBox(CPrintRegion* region, int top, int left, int bottom, int right, UINT flags,
                                  int pointSize, UINT id);
    virtual void PrintInRegionBox(CPrintRegion* region, double top, double left, double bottom, double right,
                                  UINT flags, int pointSize, const char* text);
    virtual void PrintInRegionBox(CPrintRegion* region, int top, int left, int bottom, int right, UINT flags,
                                  int pointSize, const char* text);
    virtual void PrintInBox(double top, double left, double bottom, double right, UINT flags, int pointSize,
                            UINT id);
    virtual void PrintInBox(int top, int left, int bottom, int right, UINT flags, int pointSize, UINT id);
    virtual void PrintInBox(double top, double left, double bottom, double right, UINT flags, int pointSize,
                            const char* text);
    virtual void PrintInBox(int top, int left, int bottom, int right, UINT flags, int pointSize,
                            const char* text);
    // Values above 0.0 only; returns the previous factor.
    virtual double SetLineSpacing(double factor);
    // Null keeps the face; returns the previous one.
    virtual CString SetFontFace(const char* face);
    virtual double GetNextColumn(BOOL inches, BOOL addWidestCharacter);
    virtual COLORREF SetColor(COLORREF color);
    virtual int SetPointSize(int pointSize);
    // A value above 0 replaces the limit, -1 restores the page's size, any other keeps it;
    // each returns the previous limit.
    virtual double SetMaxColumn(double inches);
    virtual int SetMaxColumn(int column);
    virtual double SetMaxRow(double inches);
    virtual int SetMaxRow(int row);
    virtual void LineInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                              int penWidth, UINT lineFlags);
    virtual void LineInRegion(CPrintRegion* region, int top, int left, int bottom, int right, int penWidth,
                              UINT lineFlags);
    virtual void Line(double top, double left, double bottom, double right, int penWidth, UINT lineFlags);
    virtual void Line(int top, int left, int bottom, int right, int penWidth, UINT lineFlags);
    virtual void BoxInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                             int penWidth, UINT fillFlags, UINT lineFlags);
    virtual void BoxInRegion(CPrintRegion* region, int top, int left, int bottom, int right, int penWidth,
                             UINT fillFlags, UINT lineFlags);
    virtual void Box(double top, double left, double bottom, double right, int penWidth, UINT fillFlags,
                     UINT lineFlags);
    virtual void Box(int top, int left, int bottom, int right, int penWidth, UINT fillFlags, UINT lineFlags);
    // Placement 1: the text, then the box; otherwise the box, then the text two box widths on.
    virtual void PrintCheckBoxInRegion(CPrintRegion* region, const char* text, BOOL marked, double row,
                                       double column, int pointSize, int placement, int penWidth,
                                       UINT fillFlags, UINT textFlags);
    virtual void PrintCheckBoxInRegion(CPrintRegion* region, const char* text, BOOL marked, int row,
                                       int column, int pointSize, int placement, int penWidth, UINT fillFlags,
                                       UINT textFlags);
    virtual void PrintCheckBox(const char* text, BOOL marked, double row, double column, int pointSize,
                               int placement, int penWidth, UINT fillFlags, UINT textFlags);
    virtual void PrintCheckBox(const char* text, BOOL marked, int row, int column, int pointSize,
                               int placement, int penWidth, UINT fillFlags, UINT textFlags);
    // Prints the table the record describes; the record keeps it.
    virtual void CreateTable(PrintTableStruct* table);
    // Null when the region does not lie on the page; the page deletes the regions it made.
    virtual CPrintRegion* CreateRegion(int top, int left, int bottom, int right, UINT fillFlags);
    virtual CPrintRegion* CreateRegion(double top, double left, double bottom, double right, UINT fillFlags);
    virtual void PrintBitmapFile(double top, double left, double bottom, double right, const char* fileName);
    virtual void PrintBitmapFile(int top, int left, int bottom, int right, const char* fileName);

    // ---- for the regions and tables ----
    CPageState& State() { return m_ps; }
    CPrinter& Printer() { return *m_pPrinter; }
    int MapMode() const { return m_iMapMode; }
    // The page's size in page units, the defaults of the output limits.
    int PageWidth() const { return m_iPageWidth; }
    int PageHeight() const { return m_iPageHeight; }
    // Inches to page units, truncated; 0 for 0 or fewer inches.
    int ToUnits(double inches, bool vertical) const;
    // Page units to inches; 0.0 for fewer than 1 unit.
    double ToInches(int units, bool vertical) const;
    // 1 portrait, 2 landscape, 0 when not printing.
    int PaperOrientation() const { return m_iPaperOrientation; }
    void SetNextColumn(int column) { m_iNextColumn = column; }

protected:
    // The state stack of the operations that change the state for their own output.
    void PushState();
    void PopState();
    // The extra leading a line spacing above 1.0 adds after a text of the current size.
    int ExtraLeading() const;
    int RowColumnText(int row, int column, UINT flags, int pointSize, const CString& text);
    int RegionText(CPrintRegion* region, int row, int column, UINT flags, int pointSize, const CString& text);
    void BoxText(int top, int left, int bottom, int right, UINT flags, int pointSize, const CString& text,
                 bool setNextColumn);
    void RegionBoxText(CPrintRegion* region, int top, int left, int bottom, int right, UINT flags,
                       int pointSize, const CString& text, bool setNextColumn);
    void CheckBox(CPrintRegion* region, const CString& text, BOOL marked, int row, int column, int pointSize,
                  int placement, int penWidth, UINT fillFlags, UINT textFlags);
    bool TextOfId(UINT id, CString& text) const;
    int ColumnUnits(double column) const;

    friend class CPrintRegion;
    friend class CPrintTable;

    CPrinter m_printer;
    // The printer the page prints with: its own, unless a subclass hands another.
    CPrinter* m_pPrinter = &m_printer;
    CPageState m_ps;
    CPageState m_saved[kSavedStates];
    int m_iSavedTop = -1;
    // Pushes refused on a full stack; their pops restore nothing.
    int m_iRefusedPushes = 0;
    int m_iPixelsX = 0;
    int m_iPixelsY = 0;
    int m_iNextColumn = 0;
    TEXTMETRIC m_tm;
    int m_iPaperOrientation = 0;
    PrintTextHook m_pTextHook = nullptr;
    double m_dLineSpacing = 1.0;
    double m_dPageWidthInches = 0.0;
    double m_dPageHeightInches = 0.0;
    int m_iMapMode = MM_TEXT;
    int m_iPageWidth = 0;
    int m_iPageHeight = 0;
    std::vector<std::unique_ptr<CPrintRegion>> m_createdObjects;
};
