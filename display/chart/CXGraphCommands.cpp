// The chart's own command map and the operations only it (or nothing in the program) calls:
// undoing a zoom, trend curves, the cursor set from values.

#include "CXGraph.h"

// Runs the chart's menu commands and the operations behind them. OnCommand maps a command id to a
// mode switch or to a handler, and the trend handlers pass the selected curve on to AddTrend,
// which stores the fitted points as a further curve. UndoZoom takes one step off the history that
// each axis keeps for itself. The last two methods link the cursor pixel in m_MousePoint with axis
// values, taking y from the curve's nearest point.
void CXGraph::UndoZoom()
{
    auto back = [](std::vector<CXGraphAxis>& axes)
    {
        for (auto& a : axes)
        {
            // An axis without history keeps its range while the others still go back a step.
            if (a.m_ZoomHistory.empty())
                continue;
            // Copied, not referenced, because pop_back destroys the element.
            const CXGraphAxis::ZoomStep step = a.m_ZoomHistory.back();
            a.m_ZoomHistory.pop_back();
            a.SetCurrentRange(step.min, step.max);
            a.CalcStep();
            a.SetAutoScale(step.autoScale);
            a.m_bUserRange = step.userRange;
        }
    };
    back(m_YAxis);
    back(m_XAxis);
    m_clZoomRect = CRect();
    Notify(WM_XGRAPH_ZOOM_CHANGED, 0);
    InvalidateChart(true);
}

int CXGraph::GetZoomDepth() const
{
    // Only the first x axis is counted; the y axes' histories play no part.
    return m_XAxis.empty() ? 0 : static_cast<int>(m_XAxis[0].m_ZoomHistory.size());
}

BOOL CXGraph::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the command id. TRUE marks it as handled; other ids go to the base class.
    switch (LOWORD(wParam))
    {
    case ID_XGRAPH_NONE:
        CancelMode();
        return TRUE;
    case ID_XGRAPH_ADD_LABEL:
        OnAddLabel();
        return TRUE;
    case ID_XGRAPH_ZOOM:
        ZoomMode();
        return TRUE;
    case ID_XGRAPH_RESET_ZOOM:
        ResetZoom();
        return TRUE;
    case ID_XGRAPH_PAN:
        PanMode();
        return TRUE;
    case ID_XGRAPH_EDIT:
        OnEditItem();
        return TRUE;
    case ID_XGRAPH_PRINT:
        Print();
        return TRUE;
    case ID_XGRAPH_LINEAR_TREND:
        OnLinearTrend();
        return TRUE;
    case ID_XGRAPH_CUBIC_TREND:
        OnCubicTrend();
        return TRUE;
    case ID_XGRAPH_CURSOR:
        CursorMode();
        return TRUE;
    case ID_XGRAPH_PROPERTIES:
        OnProperties();
        return TRUE;
    case ID_XGRAPH_UNDO_ZOOM:
        UndoZoom();
        return TRUE;
    case ID_XGRAPH_MEASURE:
        MeasureMode();
        return TRUE;
    case ID_XGRAPH_PICK:
        PickMode();
        return TRUE;
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
}

void CXGraph::OnEditItem()
{
    HitTest(true, false);
}

void CXGraph::OnProperties()
{
    Notify(ID_XGRAPH_PROPERTIES, 0);
}

void CXGraph::OnAddLabel()
{
    InsertLabel("");
    InvalidateChart(true);
}

void CXGraph::OnLinearTrend()
{
    // A negative index means no selection; AddTrend checks the upper bound.
    if (m_nSelectedSerie >= 0)
        AddLinearTrend(m_nSelectedSerie);
}

void CXGraph::OnCubicTrend()
{
    if (m_nSelectedSerie >= 0)
        AddCubicTrend(m_nSelectedSerie);
}

CXGraphDataSerie* CXGraph::AddLinearTrend(int curve)
{
    return AddTrend(curve, false);
}

CXGraphDataSerie* CXGraph::AddCubicTrend(int curve)
{
    return AddTrend(curve, true);
}

CXGraphDataSerie* CXGraph::AddTrend(int curve, bool cubic)
{
    if (curve < 0 || curve >= GetCurveCount())
        return nullptr;
    const CXGraphDataSerie& source = m_Data[curve];
    std::vector<TDataPoint> points = cubic ? source.CubicTrend(0) : source.LinearTrend(0);
    if (points.empty())
        return nullptr;
    // Built before SetData adds a curve, as source refers into m_Data.
    const CString name = source.GetLabel() + (cubic ? " cubic trend" : " linear trend");
    // The curve count is the first free index: with curves 0 to 2 the trend becomes curve 3.
    CXGraphDataSerie* trend = SetData(points.data(), static_cast<int>(points.size()), GetCurveCount(),
                                      source.GetXAxis(), source.GetYAxis(), true, true, false);
    if (trend)
        trend->SetLabel(name);
    return trend;
}

TDataPoint CXGraph::GetCursorPoint(int curve)
{
    TDataPoint p{0.0, 0.0};
    if (!CurveAxesValid(curve))
        return p;
    p.fXVal = m_XAxis[m_Data[curve].GetXAxis()].PixelToValue(m_MousePoint.x);
    // x follows the mouse freely while y comes from a data point, so the pair may lie beside the
    // curve.
    p.fYVal = m_Data[curve].GetY(NearestPoint(curve, p.fXVal));
    return p;
}

void CXGraph::MoveCursorToValue(int curve, double x, double y, bool centre)
{
    if (!CurveAxesValid(curve))
        return;
    CXGraphAxis& xAxis = m_XAxis[m_Data[curve].GetXAxis()];
    CXGraphAxis& yAxis = m_YAxis[m_Data[curve].GetYAxis()];
    const double value[2] = {x, y};
    xAxis.ValueToPoint(&m_MousePoint, value);
    // From here the caller's y gives way to the curve's own value near x.
    y = m_Data[curve].GetY(NearestPoint(curve, x));
    const bool always = centre && (m_nCursorFlags & 8);
    auto recentre = [&](CXGraphAxis& a, double v)
    {
        // Without centre nothing moves; with it, flag 8 recentres even a value already in range.
        if (!always && !(centre && (v < a.m_dMin || v > a.m_dMax)))
            return;
        // The width is kept: range 0 to 10 with v = 12 becomes 7 to 17.
        const double w = a.m_dMax - a.m_dMin;
        a.SetCurrentRange(v - w / 2, v + w / 2, 0.0);
    };
    recentre(xAxis, x);
    recentre(yAxis, y);
    InvalidateChart(true);
}
