// The live-diagram window's files and printing: the chart's graph archive, its print-outs and
// picture, and the curves as a separated table.

#include "display/CGraphicDisplayWnd.h"

#include "display/chart/CXGraph.h"
#include "storage/CCsvTable.h"

#include <algorithm>
#include <cfloat>
#include <exception>
#include <fstream>
#include <set>
#include <string>

namespace
{
// The archive the window writes: settings, measurements and objects (the curves are the
// store's).
constexpr int kGraphFlags = XGRAPH_ARCHIVE_SETTINGS | XGRAPH_ARCHIVE_OBJECTS;
// The tick band chosen last, for all windows; -1 before the first choice.
int g_nLastTickMode = -1;
} // namespace

bool CGraphicDisplayWnd::SaveGraph(const CString& file)
{
    return m_pChart && m_pChart->Save(file, kGraphFlags);
}

bool CGraphicDisplayWnd::LoadGraph(const CString& file)
{
    return m_pChart && m_pChart->Load(file);
}

void CGraphicDisplayWnd::PrintChart()
{
    if (!m_pChart)
        return;
    CWaitCursor wait;
    m_pChart->Print();
}

bool CGraphicDisplayWnd::DrawChartTo(CPrinterDC* dc, const CRect& rect)
{
    return m_pChart && m_pChart->PrintToRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

bool CGraphicDisplayWnd::DrawChart(CPrinterDC* dc)
{
    return m_pChart && m_pChart->PrintTo(dc);
}

std::vector<uint8_t> CGraphicDisplayWnd::RenderToDIB()
{
    return m_pChart ? m_pChart->RenderToDIB() : std::vector<uint8_t>{};
}

void CGraphicDisplayWnd::SelectTimeTickMode(double from, double to)
{
    if (!HasXAxis())
        return;
    const double width = to - from;
    int mode = -1;
    if (width < 0.2 && g_nLastTickMode != 3)
        mode = 3;
    else if (width < 1.0 && g_nLastTickMode != 2)
        mode = 2;
    else if (width < 5.0 && g_nLastTickMode != 1)
        mode = 1;
    else if (g_nLastTickMode != 0)
        mode = 0;
    if (mode < 0)
        return;
    g_nLastTickMode = mode;
    m_pChart->GetXAxis(0)->m_nDisplayMode = mode;
}

bool CGraphicDisplayWnd::ExportCSV(const CString& file, const CString& separator)
{
    if (!m_pChart || m_pChart->GetCurveCount() == 0)
        return false;
    const int curves = std::min(m_pChart->GetCurveCount(), kCurves);
    CCsvTable table;
    int rows = 0;
    for (int i = 0; i < curves; ++i)
    {
        rows = std::max(rows, GetPointCount(i));
        CString x, y;
        x.Format("X%i", i + 1);
        y.Format("Y%i", i + 1);
        table.AddColumn(x, std::vector<double>{});
        table.AddColumn(y, std::vector<double>{});
    }
    for (int i = 0; i < curves; ++i)
    {
        const CXGraphDataSerie* curve = m_pChart->GetCurve(i);
        const int count = GetPointCount(i);
        for (int r = 0; r < count; ++r)
        {
            table.AppendData(2 * i, curve->GetX(r));
            table.AppendData(2 * i + 1, curve->GetY(r));
        }
    }
    // A table that could not be written is no export, whatever columns it had.
    return rows == 0 || table.WriteFile(file, separator);
}

namespace
{
// The columns are paired by their position; the table keys them by name, so a header that names
// a column twice (or leaves names empty) would merge columns of different curves.
bool HeaderNamesAreDistinct(const CString& file, const CString& separator)
{
    std::ifstream in(file.GetString(), std::ios::binary);
    std::string line;
    const std::string sep = separator.str();
    if (!std::getline(in, line) || sep.empty())
        return true;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::set<std::string> seen;
    for (size_t start = 0;;)
    {
        const size_t at = line.find(sep, start);
        const std::string name = line.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (name.empty() || !seen.insert(name).second)
            return false;
        if (at == std::string::npos)
            return true;
        start = at + sep.size();
    }
}
} // namespace

bool CGraphicDisplayWnd::ImportCSV(const CString& file, const CString& separator)
{
    if (!m_pChart || !HeaderNamesAreDistinct(file, separator))
        return false;
    // The cells are read as texts: an empty cell, where a shorter curve ends, would count as a
    // point at 0 in a table of numbers.
    CCsvTable table(READ_AS_STRING);
    table.SetSeparator(separator);
    if (!table.ReadFile(file))
        return false;
    const int curves = std::min(table.GetColumnCount() / 2, static_cast<int>(kCurves));
    std::vector<bool> started(static_cast<size_t>(curves), false);
    double from = DBL_MAX;
    double to = -DBL_MAX;
    int read = 0;
    for (int r = 0; r < table.GetMaxRowCount(); ++r)
    {
        for (int i = 0; i < curves; ++i)
        {
            std::string xs, ys;
            try
            {
                xs = table.GetString(2 * i, r);
                ys = table.GetString(2 * i + 1, r);
            }
            catch (const std::exception&)
            {
                break;
            }
            // A curve that ended before this row leaves its pair empty: the next pair follows.
            if (xs.empty() && ys.empty())
                continue;
            // A cell that is missing or no number ends the row.
            double x = 0.0, y = 0.0;
            if (!ParseDoubleC(xs, x) || !ParseDoubleC(ys, y))
                break;
            if (!started[i])
            {
                ClearCurve(i);
                started[i] = true;
            }
            AddPoint(i, x, y);
            from = std::min(from, x);
            to = std::max(to, x);
            ++read;
        }
    }
    if (read == 0)
        return false;
    for (int i = 0; i < curves; ++i)
        if (started[i])
            showCurve(i, 1, 0, 0);
    SetXRange(from, to);
    Redraw();
    return true;
}
