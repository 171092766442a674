#pragma once
// The value rows of a measured-value file and the IO/NIO result row. A row holds its running
// number and one cell per measured axis, each cell the value, its unit when units are shown and
// the column separator. Rows are appended to the caller's text, so a whole measurement is
// composed in one block without an allocation per row.

#include "StorageFormatRecord.h"

#include <string>
#include <vector>

class CDocumentationStorage;
class ICurveSource;
struct MeasureAdjustStruct;

class CCsvRowComposer
{
public:
    // rows: how many rows the measurement has; it sets the width of the row numbers. The decimal
    // places are the settings' at the time of writing, the rest is the captured format.
    CCsvRowComposer(const StorageFormatRecord& format, const MeasureAdjustStruct& settings, bool showPhysUnit,
                    int rows);

    // Appends rows first .. first + count - 1, numbered from rowCounter on, which moves along.
    void AppendRows(CString& out, const ICurveSource& curves, int first, int count, int& rowCounter) const;
    // A row's length for the usual values, to size the block once.
    size_t EstimatedRowLength() const;
    // The largest value that rows first .. first + count - 1 write for an axis source (2 torque,
    // 3 angle, 4 speed, 5 power), as the file has it, rounded to the cell's decimals; false when no
    // cell holds the source or there is no row.
    bool ColumnMaximum(const ICurveSource& curves, int first, int count, int source, double& max) const;

    int CounterWidth() const { return m_iCounterWidth; }

private:
    struct Cell
    {
        bool bFromX = false; // the x of the row curve, else the y of m_iCurve
        int iCurve = 0;
        int iSource = 0; // the axis source whose values the cell holds
        int iDecimals = 0;
        const char* pszFormat = "";
        std::string strZero;    // the format applied to 0.0, with the row's decimal separator
        std::string strUnitSep; // unit text when shown, then the separator
    };

    void AddCell(bool fromX, int curve, int source);
    void AppendCell(std::string& out, const Cell& cell, double value) const;

    std::vector<Cell> m_cells;
    std::string m_strEndOfLine;
    int m_iRowCurve = -1;
    int m_iCounterWidth = 1;
    bool m_bDecimalComma = false;
    const StorageFormatRecord& m_format;
    const MeasureAdjustStruct& m_settings;
    bool m_bShowPhysUnit;
};

// The IO/NIO result row of the stopped measurement, without a line end of its own: stop date and
// time, then value, unit and verdict of test 1 and test 2 (" -" three times for a test that is not
// configured), then the overall verdict; every field ends with the column separator.
// byTested: a test counts when the measurement's check tested it, whatever the settings say now
// (a save by hand after the conditions were changed).
CString BuildIoNioResultRow(const CDocumentationStorage& docu, const StorageFormatRecord& format,
                            bool byTested = false);
