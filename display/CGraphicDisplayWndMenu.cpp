// The live-diagram window's context menu and its handlers, the value read-out, the look
// setters, the layout and the property-sheet texts.
#include "display/CGraphicDisplayWnd.h"

#include "display/chart/CChartPage.h"
#include "display/chart/CNiceSliderCtrl.h"
#include "display/chart/CRangeSlider.h"
#include "display/chart/CXGraph.h"
#include "platform/CMenu.h"
#include "platform/CTabCtrl.h"
#include "platform/CWndClass.h"

#include <cstring>
#include <string>

namespace
{
// Whether format has exactly the conversions of kinds, in order: 'i' an int, 'f' a double,
// 's' a text. A format the caller set may be anything; printf must never read past what it got.
bool FormatTakes(const CString& format, const char* kinds)
{
    // Collects one letter per conversion and compares the whole string at the end. For example,
    // "%5.2f %s" gives "fs", while "100%%" gives an empty string.
    const char* p = format.GetString();
    std::string found;
    while (*p)
    {
        if (*p++ != '%')
            continue;
        // "%%" prints a percent sign and takes no argument, so it adds nothing to found.
        if (*p == '%')
        {
            ++p;
            continue;
        }
        // Skips flags, width and precision in one go. A '*' is not in the set, so "%*d" ends in
        // the refusal below: the star would make printf take one more int than it is given. The
        // test of *p matters because strchr also finds the terminating zero, and the loop would
        // otherwise run past the end of the text.
        while (*p && std::strchr("-+ #0123456789.", *p))
            ++p;
        // Length modifiers would change what is read; none is needed here.
        if (*p == 'd' || *p == 'i')
            found += 'i';
        else if (*p && std::strchr("fFeEgG", *p))
            found += 'f';
        else if (*p == 's')
            found += 's';
        else
            return false;
        ++p;
    }
    // The match must be exact in number and order. With kinds "fsfs", a format "%f %s" yields "fs"
    // and is refused, although printf could handle the surplus arguments.
    return found == kinds;
}
} // namespace

// ---- context menu ----

const CMessageMap* CGraphicDisplayWnd::GetMessageMap() const
{
    using M = MapOf<CGraphicDisplayWnd>;
    // Built at the first call and then shared by all windows of this class. The base class's map
    // goes in first as the parent. A new menu command needs an entry here as well as its id in
    // ShowContextMenu.
    static const CMessageMap map{CWnd::GetMessageMap(),
                                 {M::Registered(kRangeChangedName, &CGraphicDisplayWnd::OnIntervalChange),
                                  M::Command(ID_SELECT, 0, &CGraphicDisplayWnd::OnSelect),
                                  M::Command(ID_ZOOM_IN, 0, &CGraphicDisplayWnd::OnZoomIn),
                                  M::Command(ID_ZOOM_OUT, 0, &CGraphicDisplayWnd::OnZoomOut),
                                  M::Command(ID_PAN, 0, &CGraphicDisplayWnd::OnPan),
                                  M::Command(ID_CURSOR, 0, &CGraphicDisplayWnd::OnCursor),
                                  M::Command(ID_GRID, 0, &CGraphicDisplayWnd::OnGrid),
                                  M::Command(ID_FIT_X, 0, &CGraphicDisplayWnd::OnFitX),
                                  M::Command(ID_FIT_Y, 0, &CGraphicDisplayWnd::OnFitY),
                                  M::Command(ID_LEGEND, 0, &CGraphicDisplayWnd::OnLegend),
                                  M::Command(ID_CURVE_ON_OFF, 0, &CGraphicDisplayWnd::OnCurveOnOff),
                                  M::Command(ID_MEASURE, 0, &CGraphicDisplayWnd::OnMeasure),
                                  M::Command(ID_RESET, 0, &CGraphicDisplayWnd::OnReset),
                                  M::Command(ID_PROPERTIES, 0, &CGraphicDisplayWnd::OnProperties)}};
    return &map;
}

void CGraphicDisplayWnd::ShowContextMenu()
{
    if (!m_pChart)
        return;
    // The order must match m_strMenuTexts, because one index serves both: kIds[8] is ID_LEGEND and
    // m_strMenuTexts[8] is the text SetLegendMenuText stores. Text 12, the properties item, has
    // conditions of its own and is handled after the loop.
    static const UINT kIds[12] = {ID_SELECT, ID_ZOOM_IN, ID_ZOOM_OUT, ID_PAN,          ID_CURSOR,  ID_GRID,
                                  ID_FIT_X,  ID_FIT_Y,   ID_LEGEND,   ID_CURVE_ON_OFF, ID_MEASURE, ID_RESET};
    CPoint cursor;
    GetCursorPos(&cursor);
    CMenu menu;
    menu.CreatePopupMenu();
    for (int i = 0; i < 12; ++i)
    {
        if (m_strMenuTexts[i].IsEmpty())
            continue;
        UINT flags = MF_STRING;
        if (kIds[i] == ID_LEGEND && m_pChart->IsLegendShown())
            flags |= MF_CHECKED;
        menu.AppendMenu(flags, kIds[i], m_strMenuTexts[i]);
    }
    // The properties item needs at least one y axis and one curve in the chart. The separator is
    // added only when something stands above it, so the menu never starts with a line.
    if (!m_strMenuTexts[12].IsEmpty() && m_pChart->GetYAxisCount() > 0 && m_pChart->GetCurveCount() > 0)
    {
        if (menu.GetMenuItemCount() > 0)
            menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, ID_PROPERTIES, m_strMenuTexts[12]);
    }
    // When the owner has emptied all texts, or the only text left is that of a properties item
    // that does not apply, no menu opens and nothing is repainted.
    if (menu.GetMenuItemCount() == 0)
        return;
    Redraw();
    menu.TrackPopupMenu(TPM_LEFTALIGN, cursor.x, cursor.y, this);
    Redraw();
}

// mode is a member function of the chart, called after interaction is on and the running mode is
// cancelled, so two modes never overlap. Null stops after the cancelling, which OnMeasure uses to
// end the old mode even when there is no curve to measure.
void CGraphicDisplayWnd::BeginMode(void (CXGraph::*mode)())
{
    if (!m_pChart)
        return;
    m_pChart->SetInteraction(true);
    m_pChart->CancelMode();
    if (mode)
        (m_pChart->*mode)();
}

// m_nSelectedCurve starts at -1, which ValidCurve refuses, so the command does nothing until a
// curve has been selected. ValidCurve also covers the missing chart, so m_pChart needs no test of
// its own here.
void CGraphicDisplayWnd::OnSelect()
{
    if (ValidCurve(m_nSelectedCurve))
        m_pChart->SelectCurve(m_nSelectedCurve);
}

void CGraphicDisplayWnd::OnZoomIn()
{
    BeginMode(&CXGraph::ZoomMode);
}

void CGraphicDisplayWnd::OnZoomOut()
{
    BeginMode(&CXGraph::ResetZoom);
}

void CGraphicDisplayWnd::OnPan()
{
    BeginMode(&CXGraph::PanMode);
}

void CGraphicDisplayWnd::OnCursor()
{
    BeginMode(&CXGraph::CursorMode);
}

// Each axis flips its own flag. Axes whose grids differ beforehand therefore still differ
// afterwards; the command does not bring them to a common state.
void CGraphicDisplayWnd::OnGrid()
{
    if (!m_pChart)
        return;
    if (HasXAxis())
        m_pChart->GetXAxis(0)->m_bShowGrid = !m_pChart->GetXAxis(0)->m_bShowGrid;
    for (int i = 0; i < m_pChart->GetYAxisCount(); ++i)
        m_pChart->GetYAxis(i)->m_bShowGrid = !m_pChart->GetYAxis(i)->m_bShowGrid;
    Redraw();
}

void CGraphicDisplayWnd::OnFitX()
{
    if (!m_pChart)
        return;
    // The wait cursor lasts until the method returns, because the chart is repainted after each
    // curve and many points can make that slow.
    CWaitCursor wait;
    for (int c = 0; c < m_pChart->GetCurveCount(); ++c)
    {
        m_pChart->Autoscale(0, -1, c);
        Redraw();
    }
}

void CGraphicDisplayWnd::OnFitY()
{
    if (!m_pChart)
        return;
    CWaitCursor wait;
    for (int c = 0; c < m_pChart->GetCurveCount(); ++c)
    {
        m_pChart->Autoscale(-1, 0, c);
        Redraw();
    }
}

void CGraphicDisplayWnd::OnLegend()
{
    if (!m_pChart)
        return;
    m_pChart->ShowLegend(!m_pChart->IsLegendShown());
    Redraw();
}

void CGraphicDisplayWnd::OnCurveOnOff()
{
    if (!ValidCurve(m_nSelectedCurve))
        return;
    m_pChart->SetCurveVisible(m_nSelectedCurve, !m_pChart->GetCurve(m_nSelectedCurve)->GetVisible());
    Redraw();
}

void CGraphicDisplayWnd::OnMeasure()
{
    BeginMode(nullptr);
    if (m_pChart && m_pChart->GetCurveCount() > 0)
    {
        m_pChart->MeasureMode();
        Redraw();
    }
}

void CGraphicDisplayWnd::OnReset()
{
    if (!m_pChart)
        return;
    m_pChart->SetInteraction(false);
    m_pChart->CancelMode();
    Redraw();
}

// The sheet is only shown here, never created. The texts are written again at each opening, so
// tables changed since the last time take effect now.
void CGraphicDisplayWnd::OnProperties()
{
    if (!m_pChartPage || !m_pChartPage->IsCreated())
        return;
    m_pChartPage->ShowWindow(SW_SHOW);
    ApplyDlgTexts();
}

// Goes through OnZoomOut, so besides switching interaction on it cancels the running mode and
// calls the chart's ResetZoom. A caller cannot use it to allow interaction and keep the present
// zoom.
void CGraphicDisplayWnd::EnableInteraction()
{
    OnZoomOut();
}

void CGraphicDisplayWnd::DisableInteraction()
{
    OnReset();
}

// ---- read-out ----

void CGraphicDisplayWnd::ShowReadout()
{
    // A read-out already on screen is not moved or refreshed; HideReadout must clear the flag
    // first. A width or height of 0 or less turns the read-out off altogether.
    if (m_bReadoutShown || !ValidCurve(m_nSelectedCurve) || !HasXAxis() || m_nReadoutWidth <= 0 ||
        m_nReadoutHeight <= 0 || !m_pReadoutLabel)
        return;
    const CPoint p = m_pChart->GetMousePoint();
    CXGraphAxis* xAxis = m_pChart->GetXAxis(0);
    CXGraphDataSerie* curve = m_pChart->GetCurve(m_nSelectedCurve);
    CString title;
    // The stored format is used only if it takes exactly one int; otherwise the built-in text
    // steps in. Curves count from 0 inside and from 1 for the user, so curve 0 appears as "Kurve
    // 1".
    if (FormatTakes(m_strCurveTitleFormat, "i"))
        title.Format(m_strCurveTitleFormat.GetString(), m_nSelectedCurve + 1);
    else
        title.Format("Kurve %i", m_nSelectedCurve + 1);
    // The x shown is the value under the mouse, while y comes from the stored point whose index
    // FindPointIndex delivers, so the two need not belong to the same point.
    const double xv = xAxis->PixelToValue(p.x);
    int index = 0;
    xAxis->FindPointIndex(&index, xv, m_nSelectedCurve);
    const double y = curve->GetY(index);
    // The conditional yields a temporary copy in both cases, and binding it to the const reference
    // keeps it alive to the end of the method, so the pointer passed to Format stays valid.
    const CString& format =
        FormatTakes(m_strReadoutFormat, "fsfs") ? m_strReadoutFormat : CString("%f %s\r\n%f %s");
    CString values;
    // The arguments must keep the order checked as "fsfs": x value, x axis title, y value, curve
    // label. With 1.5, "s", 20 and "V" the default format gives "1.500000 s" and, on the next
    // line, "20.000000 V".
    values.Format(format.GetString(), xv, xAxis->m_strTitle.GetString(), y, curve->GetLabel().GetString());
    m_pReadoutLabel->SetText(title + "\n" + values);
    m_pReadoutLabel->SetRect(CRect(p.x, p.y, p.x + m_nReadoutWidth, p.y + m_nReadoutHeight));
    m_pReadoutLabel->SetVisible(true);
    m_bReadoutShown = true;
    Redraw();
    m_nTimer3 = SetTimer(kReadoutHideTimer, static_cast<UINT>(m_nReadoutDuration));
}

// Clearing the flag lets ShowReadout work again. The label is only made invisible and is reused
// for the next read-out.
void CGraphicDisplayWnd::HideReadout()
{
    m_bReadoutShown = false;
    if (m_pReadoutLabel)
        m_pReadoutLabel->SetVisible(false);
    Redraw();
}

// ---- look ----

bool CGraphicDisplayWnd::HasXAxis() const
{
    return m_pChart && m_pChart->GetXAxisCount() > 0;
}

// The bound is the chart's present curve count, not kCurves. Before the chart exists every index
// is refused, so the setters below silently drop what they are given.
bool CGraphicDisplayWnd::ValidCurve(int curve) const
{
    return m_pChart && curve >= 0 && curve < m_pChart->GetCurveCount();
}

bool CGraphicDisplayWnd::ValidYAxis(int axis) const
{
    return m_pChart && axis >= 0 && axis < m_pChart->GetYAxisCount();
}

void CGraphicDisplayWnd::SetCurveLineWidth(int curve, int width)
{
    if (!ValidCurve(curve))
        return;
    m_pChart->GetCurve(curve)->SetLineWidth(width);
    Redraw();
}

void CGraphicDisplayWnd::SetCurveName(int curve, const CString& name)
{
    if (!ValidCurve(curve))
        return;
    m_pChart->GetCurve(curve)->SetLabel(name);
    Redraw();
}

void CGraphicDisplayWnd::SetCurveColor(int curve, COLORREF colour)
{
    if (!ValidCurve(curve))
        return;
    m_pChart->GetCurve(curve)->SetColor(colour);
    Redraw();
}

void CGraphicDisplayWnd::SetYAxisAutoScale(int axis, BOOL on)
{
    if (!ValidYAxis(axis))
        return;
    CXGraphAxis* a = m_pChart->GetYAxis(axis);
    // Scaling the axis again takes it back from the user's zoom or pan to the owner's range.
    if (on && a->m_bUserRange)
        a->ResetRange();
    a->m_bAutoScale = on != FALSE;
    Redraw();
}

void CGraphicDisplayWnd::SetYAxisLabel(int axis, const CString& text)
{
    if (!ValidYAxis(axis))
        return;
    m_pChart->GetYAxis(axis)->m_strTitle = text;
    Redraw();
}

void CGraphicDisplayWnd::SetYAxisFormat(int axis, const CString& format)
{
    if (!ValidYAxis(axis))
        return;
    m_pChart->GetYAxis(axis)->m_strFormat = format;
    Redraw();
}

// An empty m_strXAxisFormat means there is no format to go back to, and the axis is left alone.
// Unlike the setters around it, this method does not repaint.
void CGraphicDisplayWnd::RestoreXAxisFormat()
{
    if (m_pChart && m_pChart->GetXAxisCount() > 0 && !m_strXAxisFormat.IsEmpty())
        m_pChart->GetXAxis(0)->SetDisplayFmt(m_strXAxisFormat);
}

void CGraphicDisplayWnd::SetXAxisLabel(const CString& text)
{
    if (!HasXAxis())
        return;
    m_pChart->GetXAxis(0)->m_strTitle = text;
    Redraw();
}

bool CGraphicDisplayWnd::SaveBitmap(const CString& file)
{
    return m_pChart && m_pChart->SaveBitmap(file);
}

// ---- layout ----

void CGraphicDisplayWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    LayoutChildren();
}

// The paint DC is needed although nothing is drawn with it: creating and destroying it validates
// the window, and without that Windows would keep sending paint messages.
void CGraphicDisplayWnd::OnPaint()
{
    // The chart and the sliders cover the window.
    CPaintDC dc(this);
}

void CGraphicDisplayWnd::LayoutChildren()
{
    if (!IsCreated())
        return;
    CRect area;
    GetClientRect(&area);
    const int ph = m_nPositionSliderHeight;
    const int rh = m_nRangeSliderHeight;
    CRect chart = area;
    // Each slider takes its height off the edge it sits on. In a client area 300 high with both
    // heights 20, the defaults put the position slider at 0 to 20, the chart at 20 to 280 and the
    // range slider at 280 to 300.
    if (m_nPositionSliderOnTop == 1)
        chart.top += ph;
    else
        chart.bottom -= ph;
    if (m_nRangeSliderOnTop == 1)
        chart.top += rh;
    else
        chart.bottom -= rh;
    const CRect position = m_nPositionSliderOnTop == 1
                               ? CRect(area.left, area.top, area.right, area.top + ph)
                               : CRect(area.left, area.bottom - ph, area.right, area.bottom);
    CRect range;
    // When both sliders share an edge, the position slider stays outermost and the range slider
    // moves inwards by ph. At the top of a 300 high area that gives 0 to 20, 20 to 40, and the
    // chart from 40 to 300.
    const bool sameEdge = (m_nRangeSliderOnTop == 1) == (m_nPositionSliderOnTop == 1);
    if (m_nRangeSliderOnTop == 1)
        range = sameEdge ? CRect(area.left, area.top + ph, area.right, area.top + ph + rh)
                         : CRect(area.left, area.top, area.right, area.top + rh);
    else
        range = sameEdge ? CRect(area.left, area.bottom - ph - rh, area.right, area.bottom - ph)
                         : CRect(area.left, area.bottom - rh, area.right, area.bottom);
    // Size messages can arrive before the children exist, so a null or uncreated window is passed
    // over. SWP_NOZORDER makes the null insert-after argument count for nothing.
    auto place = [](CWnd* w, const CRect& r)
    {
        if (w && w->IsCreated())
            w->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER);
    };
    place(m_pChart, chart);
    place(m_pPositionSlider, position);
    place(m_pRangeSlider, range);
}

// ---- property-sheet texts ----

void CGraphicDisplayWnd::CopyDlgTexts(DlgTextTable& to, const DlgTextTable& from)
{
    // The getters return references to the members, so a caller may hand a table back to its own
    // setter. Without this test, clear() would then empty the source before it is copied.
    if (&to == &from)
        return;
    to.clear();
    for (const DLGTEXTELEMENT& e : from)
        to.push_back(e);
}

void CGraphicDisplayWnd::ApplyDlgTexts()
{
    if (!m_pChartPage || !m_pChartPage->IsCreated())
        return;
    CTabCtrl* tabs = m_pChartPage->GetTabCtrl();
    // The -2 entries below insert the tabs anew. Without the clearing, each opening of the sheet
    // would add another set.
    if (tabs)
        tabs->DeleteAllItems();
    // The order fixes the page: table k goes to page k and its tab to position k, so chart, axis
    // and curve are pages 0, 1 and 2.
    const DlgTextTable* tables[3] = {&m_ChartDlgTexts, &m_AxisDlgTexts, &m_CurveDlgTexts};
    for (int k = 0; k < 3; ++k)
    {
        CDialog* page = m_pChartPage->GetPage(k);
        for (const DLGTEXTELEMENT& e : *tables[k])
        {
            // The caption belongs to the sheet, so it is set even when the page is missing. If
            // several tables hold a -1 entry, the last one applied wins, which puts the curve
            // table ahead of the others.
            if (e.nID == -1)
                m_pChartPage->SetWindowText(e.strText);
            else if (!page || !page->IsCreated())
                continue;
            else if (e.nID == -2)
            {
                page->SetWindowText(e.strText);
                if (tabs)
                    tabs->InsertItem(k, e.strText);
            }
            else if (CWnd* control = page->GetDlgItem(static_cast<UINT>(e.nID)))
                control->SetWindowText(e.strText);
        }
    }
}

void CGraphicDisplayWnd::SetDefaultDlgTexts()
{
    // Puts the four entries common to all pages before the page's own. The curve table thus has 4
    // + 13 = 17 entries. An id may recur in different tables, as 6009 does for curve and axis,
    // because each table is applied to its own page.
    auto table = [](const char* page, std::initializer_list<DLGTEXTELEMENT> controls)
    {
        DlgTextTable t = {{-1, "Einstellungen"}, {-2, page}, {2, "Abbrechen"}, {5002, "Übernehmen"}};
        t.insert(t.end(), controls);
        return t;
    };
    SetCurveDlgTexts(table("Meßkurve", {{1008, "Bezeichn."},
                                        {1009, "Stil"},
                                        {1010, "Linienbreite"},
                                        {1011, "Meßpunktgröße"},
                                        {1012, "Linienart"},
                                        {1013, "Linienfarbe"},
                                        {6009, "Sichtbar"},
                                        {1014, "Bezeichner"},
                                        {6038, "Markierung"},
                                        {6062, "Typ"},
                                        {6059, "Symbol"},
                                        {6011, "Füllen"},
                                        {6012, "Transparent"}}));
    SetAxisDlgTexts(table("Achse", {{1015, "Bezeichner"},
                                    {6002, "Bez. Schriftart"},
                                    {6001, "Schriftart"},
                                    {6009, "Sichtbar"},
                                    {6039, "Aut. anpassen"},
                                    {6058, "Markierung"},
                                    {6014, "Raster"},
                                    {6015, "Zeitachse"},
                                    {1016, "Dezimalstellen"},
                                    {1022, "Pfeilgröße"},
                                    {1017, "Schrittgröße"},
                                    {1023, "Mark.Größe"},
                                    {1018, "Rasterstil"},
                                    {1024, "Position"},
                                    {1019, "Farbe"},
                                    {1025, "Rasterfarbe"},
                                    {1020, "Minimum"},
                                    {1021, "Maximum"},
                                    {1026, "Teilung"}}));
    SetChartDlgTexts(table("Diagramm", {{1001, "Hintergrund"},
                                        {1002, "Außen"},
                                        {1003, "Innen"},
                                        {6050, "Legende"},
                                        {6076, "Fangen"},
                                        {1004, "Fangradius"},
                                        {1005, "X-Achse"},
                                        {1006, "Y-Achse"},
                                        {1007, "Kurve"},
                                        {6052, "Pufferung"}}));
}
