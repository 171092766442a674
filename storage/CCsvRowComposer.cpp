#include "CCsvRowComposer.h"

#include "CDocumentationStorage.h"
#include "ICurveSource.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CLocale.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace
{
constexpr int AXIS_SOURCE_TIME = 1;
constexpr int MAX_DECIMALS = 8;

const char* const kFormats[MAX_DECIMALS + 1] = {"%0.0f", "%0.1f", "%0.2f", "%0.3f", "%0.4f",
                                                "%0.5f", "%0.6f", "%0.7f", "%0.8f"};

int DigitsOf(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// Row and unit text of an axis source's measured variable; false for time or nothing.
bool MeasurandOfSource(int source, int& row, int& unitText)
{
    switch (source)
    {
    case 2:
        row = ROW_TORQUE;
        unitText = UNIT_TEXT_TORQUE;
        return true;
    case 3:
        row = ROW_SECOND;
        unitText = UNIT_TEXT_ANGLE;
        return true;
    case 4:
        row = ROW_SECOND;
        unitText = UNIT_TEXT_SPEED;
        return true;
    case 5:
        row = ROW_POWER;
        unitText = UNIT_TEXT_POWER;
        return true;
    default:
        return false;
    }
}
} // namespace

CCsvRowComposer::CCsvRowComposer(const StorageFormatRecord& format, const MeasureAdjustStruct& settings,
                                 bool showPhysUnit, int rows)
    : m_format(format), m_settings(settings), m_bShowPhysUnit(showPhysUnit)
{
    m_strEndOfLine = format.m_strEndOfLine.str();
    m_bDecimalComma = format.m_iDecimalMode != 1000;
    // Wide enough for the largest number written: rows 0 .. rows - 1.
    m_iCounterWidth = DigitsOf(std::max(rows - 1, 0));
    m_iRowCurve = GetRowCurve(format);
    const int* source = format.m_iAxisSource;
    if (source[AXIS_X] == AXIS_SOURCE_TIME)
    {
        // Each Y axis carries its own measured variable on its own curve.
        for (int axis = AXIS_Y1; axis <= AXIS_Y3; ++axis)
            AddCell(false, axis - AXIS_Y1, source[axis]);
        return;
    }
    // X a measured variable: all curves share the x of a sample, so the row curve gives it, also
    // when Y1 is off and its curve is empty.
    AddCell(true, m_iRowCurve, source[AXIS_X]);
    AddCell(false, 0, source[AXIS_Y1]);
    // The kind captured at the first sample decides, not a variant switched since.
    if (format.m_iSampleKind != MEASURAND_ANGLE)
        AddCell(false, 1, source[AXIS_Y2]);
}

void CCsvRowComposer::AddCell(bool fromX, int curve, int source)
{
    int row = 0, unitText = 0;
    if (!MeasurandOfSource(source, row, unitText))
        return;
    Cell cell;
    cell.bFromX = fromX;
    cell.iCurve = curve;
    cell.iSource = source;
    cell.iDecimals = static_cast<int>(std::min<DWORD>(m_settings.sRows[row].iDecimals, MAX_DECIMALS));
    cell.pszFormat = kFormats[cell.iDecimals];
    cell.strZero = CString::Formatted(cell.pszFormat, 0.0).str();
    if (cell.iDecimals > 0 && m_bDecimalComma)
        std::replace(cell.strZero.begin(), cell.strZero.end(), '.', ',');
    if (m_bShowPhysUnit)
        cell.strUnitSep = m_format.m_strUnitText[unitText].str();
    cell.strUnitSep += m_format.m_strColumnSeparator.str();
    m_cells.push_back(std::move(cell));
}

void CCsvRowComposer::AppendCell(std::string& out, const Cell& cell, double value) const
{
    // Room for any double with up to eight decimals (at most 309 digits before the point).
    char buffer[400];
    // to_chars writes what "%0.Nf" writes, in the C locale, several times faster: the end write
    // of a long run spends most of its time here.
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, cell.iDecimals);
    int n = r.ec == std::errc() ? static_cast<int>(r.ptr - buffer)
                                : std::snprintf(buffer, sizeof buffer, cell.pszFormat, value);
    if (n < 0)
        n = 0;
    const size_t start = out.size();
    if (static_cast<size_t>(n) < sizeof buffer)
        out.append(buffer, static_cast<size_t>(n));
    else
        out += CString::Formatted(cell.pszFormat, value).str();
    if (cell.iDecimals > 0 && m_bDecimalComma)
    {
        const size_t point = out.find('.', start);
        if (point != std::string::npos)
            out[point] = ',';
    }
    // A value that rounds to zero is written without its sign.
    const size_t length = out.size() - start;
    if (length == cell.strZero.size() + 1 && out[start] == '-' &&
        out.compare(start + 1, cell.strZero.size(), cell.strZero) == 0)
        out.erase(start, 1);
    out += cell.strUnitSep;
}

void CCsvRowComposer::AppendRows(CString& out, const ICurveSource& curves, int first, int count,
                                 int& rowCounter) const
{
    CCLocaleScope cLocale;
    std::string& text = out.str();
    const std::string& separator = m_format.m_strColumnSeparator.str();
    char number[32];
    for (int i = first; i < first + count; ++i)
    {
        const int n = std::snprintf(number, sizeof number, "%*d", m_iCounterWidth, rowCounter++);
        text.append(number, static_cast<size_t>(std::max(n, 0)));
        text += separator;
        for (const Cell& cell : m_cells)
        {
            const double value = cell.bFromX ? curves.GetX(cell.iCurve, i) : curves.GetY(cell.iCurve, i);
            AppendCell(text, cell, value);
        }
        text += m_strEndOfLine;
    }
}

size_t CCsvRowComposer::EstimatedRowLength() const
{
    // A value of up to a million with its decimals, per cell.
    size_t length = static_cast<size_t>(m_iCounterWidth) + m_format.m_strColumnSeparator.str().size() +
                    m_strEndOfLine.size();
    for (const Cell& cell : m_cells)
        length += 9 + static_cast<size_t>(cell.iDecimals) + cell.strUnitSep.size();
    return length;
}

bool CCsvRowComposer::ColumnMaximum(const ICurveSource& curves, int first, int count, int source,
                                    double& max) const
{
    bool found = false;
    for (const Cell& cell : m_cells)
    {
        if (cell.iSource != source)
            continue;
        for (int i = first; i < first + count; ++i)
        {
            const double value = cell.bFromX ? curves.GetX(cell.iCurve, i) : curves.GetY(cell.iCurve, i);
            if (!found || value > max)
                max = value;
            found = true;
        }
        if (found)
        {
            // Rounding keeps the order: the largest value written is the largest value rounded.
            char buffer[400];
            const std::to_chars_result r =
                std::to_chars(buffer, buffer + sizeof buffer, max, std::chars_format::fixed, cell.iDecimals);
            if (r.ec == std::errc())
                std::from_chars(buffer, r.ptr, max);
        }
    }
    return found;
}

CString BuildIoNioResultRow(const CDocumentationStorage& docu, const StorageFormatRecord& format,
                            bool byTested)
{
    IDocumentationStorageHost& host = docu.Host();
    const CMeasureAdjustSettings& settings = host.GetMeasureAdjustSettings();
    const int L = host.GetLanguageOffset();
    const CString s = docu.GetColumnSeparator();
    CString row = docu.DateOf(docu.m_tStop, L) + s + docu.TimeOf(docu.m_tStop, L) + s;
    bool allPassed = true;
    bool judged = true;
    for (int test = 1; test <= 2; ++test)
    {
        const bool unused = byTested ? settings.m_sIONIOTested.aiMeasurandId[test - 1] == 0
                                     : settings.IsIONIOConditionUnused(test);
        if (unused)
        {
            row += " -" + s + " -" + s + " -" + s;
            continue;
        }
        if (settings.m_sIONIOTested.bWithoutValues)
        {
            row += " -" + s + host.GetIONIOUnitText(test) + s + " -" + s;
            judged = false;
            continue;
        }
        const bool passed = host.GetResultIONIO(test) != 0;
        allPassed = allPassed && passed;
        row += settings.FormatMeasurandValue(settings.m_sIONIOTested.adValue[test - 1],
                                             settings.m_sIONIOTested.aiMeasurandId[test - 1],
                                             format.m_iDecimalMode) +
               s + host.GetIONIOUnitText(test) + s + (passed ? "IO" : "NIO") + s;
    }
    row += (!judged ? " -" : allPassed ? "IO" : "NIO") + s;
    return row;
}
