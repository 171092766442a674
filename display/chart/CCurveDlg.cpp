/*
 * Edits one curve of a chart on a sheet page and can add new curves derived from it. Fill copies
 * the curve into fields and controls, OnChanged follows the user's changes, and Apply writes the
 * fields back to the curve. The page keeps the curve's index and looks it up through Curve each
 * time, so no curve pointer is held between calls. m_bFilling is set while the program writes the
 * controls, so that those writes don't count as edits. The trend and average commands ask for
 * parameters, let the curve compute the points and hand them to AddDerivedCurve.
 */
#include "display/chart/CCurveDlg.h"

#include "display/chart/CMovingAvgDlg.h"
#include "display/chart/CTrendDlg.h"
#include "display/chart/CXGraph.h"

#include <algorithm>
#include <new>

CCurveDlg::CCurveDlg(CChartPage* sheet, CXGraph* chart, int curve)
    : CChartSheetPage(kTemplateId, sheet), m_pGraph(chart), m_nCurve(curve)
{
}

// Null without a chart or when the index is out of range, for instance after curves were removed;
// callers test for it.
CXGraphDataSerie* CCurveDlg::Curve() const
{
    if (!m_pGraph || m_nCurve < 0 || m_nCurve >= m_pGraph->GetCurveCount())
        return nullptr;
    return m_pGraph->GetCurve(m_nCurve);
}

// Before the window exists just the index is stored, and OnInitDialog fills the controls later.
void CCurveDlg::SetCurve(int curve)
{
    m_nCurve = curve;
    if (IsCreated())
        Fill();
}

// The same list serves both directions. Line style, symbol and fill target are not in it: Fill and
// Apply move those by hand. A radio group yields -1 when no button is checked.
void CCurveDlg::DoDataExchange(CDataExchange* pDX)
{
    CChartSheetPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_CBIndex(pDX, IDC_LINETYPE, m_nLineType);
    DDX_Text(pDX, IDC_LINEWIDTH, m_nLineWidth);
    DDX_ColorButton(pDX, IDC_COLOR, m_crColor);
    DDX_Text(pDX, IDC_MARKERSIZE, m_nMarkerSize);
    DDX_Check(pDX, IDC_VISIBLE, m_bVisible);
    DDX_Check(pDX, IDC_MARKERS, m_bMarkers);
    DDX_Radio(pDX, IDC_MARKERTYPE, m_nMarkerType);
    DDX_Check(pDX, IDC_FILL, m_bFill);
    DDX_Check(pDX, IDC_TRANSPARENT, m_bTransparent);
    DDX_Radio(pDX, IDC_FILLSTYLE, m_nFillStyle);
}

BOOL CCurveDlg::OnInitDialog()
{
    // The controls are bound and their lists filled before the base class runs the first exchange,
    // which already selects a line type by index.
    CDataExchange bind(this, FALSE);
    DDX_Control(&bind, IDC_LINETYPE, m_cbLineType);
    DDX_Control(&bind, IDC_LINESTYLE, m_LineStyle);
    DDX_Control(&bind, IDC_COLOR, m_Color);
    DDX_Control(&bind, IDC_SYMBOL, m_Symbol);
    DDX_Control(&bind, IDC_FILLTARGET, m_cbFillTarget);
    DDX_Control(&bind, IDC_WIDTHSPIN, m_SpinWidth);
    DDX_Control(&bind, IDC_MARKERSPIN, m_SpinMarker);
    // A null service makes the colour chooser fall back to the program's own prompt.
    m_Color.SetPromptService(m_pSheet ? m_pSheet->GetPromptService() : nullptr);
    m_cbLineType.ResetContent();
    // The position is the value stored as the curve's line type: 0 for "Line", 1 for "Scatter".
    m_cbLineType.AddString("Line");
    m_cbLineType.AddString("Scatter");
    m_LineStyle.FillStyles();
    m_Symbol.SetGraph(m_pGraph);
    m_Symbol.FillSymbols();
    // These ranges match the limits Apply clamps to; change them together.
    m_SpinWidth.SetRange32(1, 5);
    m_SpinMarker.SetRange32(1, 20);
    // The first exchange writes the edits: no change of the user's.
    m_bFilling = true;
    CChartSheetPage::OnInitDialog();
    m_bFilling = false;
    // Replaces the fields' start values, which the exchange above has just shown, with those of
    // the curve.
    Fill();
    // Showing the curve is no change, so the page starts with nothing to apply.
    EnableApply(false);
    return TRUE;
}

// Without a curve the controls stay as they are.
void CCurveDlg::Fill()
{
    CXGraphDataSerie* curve = Curve();
    if (!curve)
        return;
    m_bFilling = true;
    m_strName = curve->GetLabel();
    m_nLineType = curve->GetLineType();
    m_nLineWidth = curve->GetLineWidth();
    m_crColor = curve->GetColor();
    m_nMarkerSize = curve->GetMarkerSize();
    m_bVisible = curve->GetVisible();
    m_bMarkers = curve->GetShowMarker();
    m_nMarkerType = curve->GetMarkerType();
    m_bFill = curve->GetFillBeneath();
    m_bTransparent = curve->GetFillTransparent();
    m_nFillStyle = curve->GetFillStyle();
    // Sends the fields to the controls, so they must be loaded by now; UpdateEnabling below in
    // turn reads the check boxes set here.
    UpdateData(FALSE);
    const int style = curve->GetLineStyle();
    // An unknown style shows no selection, and Apply then leaves the curve's style alone.
    m_LineStyle.SetCurSel(style >= 0 && style < CLineStyleListBox::kStyles ? style : -1);
    const int symbol = curve->GetMarker();
    m_Symbol.SetCurSel(symbol >= 0 && symbol < CMarkerListBox::kSymbols ? symbol : -1);
    m_SpinWidth.SetPos(m_nLineWidth);
    m_SpinMarker.SetPos(m_nMarkerSize);

    // Every other curve can be the fill target.
    m_FillTargets.clear();
    m_cbFillTarget.ResetContent();
    for (int i = 0; i < m_pGraph->GetCurveCount(); ++i)
    {
        // Skipping the curve itself makes list positions differ from curve indices, hence
        // m_FillTargets: for curve 1 of four, entries 0, 1 and 2 stand for curves 0, 2 and 3.
        if (i == m_nCurve)
            continue;
        CString entry;
        // Curves are numbered from 1 for the user.
        entry.Format("%d %s", i + 1, m_pGraph->GetCurve(i)->GetLabel().GetString());
        m_cbFillTarget.AddString(entry);
        // Has to stay in step with AddString, since Apply finds the curve by the entry's position.
        m_FillTargets.push_back(i);
    }
    const auto at =
        std::find(m_FillTargets.begin(), m_FillTargets.end(), static_cast<int>(curve->GetFillCurve()));
    // Nothing is selected when the stored target isn't among the other curves.
    m_cbFillTarget.SetCurSel(at == m_FillTargets.end() ? -1 : static_cast<int>(at - m_FillTargets.begin()));
    m_bFilling = false;
    UpdateEnabling();
}

const CMessageMap* CCurveDlg::GetMessageMap() const
{
    using M = MapOf<CCurveDlg>;
    // Edits go through OnEdit because writing their text from code also raises EN_CHANGE. The
    // other notifications come from user actions, not from setting a selection or a check, and go
    // straight to OnChanged. Each button of a radio group needs its own entry.
    static const CMessageMap map{CChartSheetPage::GetMessageMap(),
                                 {M::Command(IDC_NAME, EN_CHANGE, &CCurveDlg::OnEdit),
                                  M::Command(IDC_LINEWIDTH, EN_CHANGE, &CCurveDlg::OnEdit),
                                  M::Command(IDC_MARKERSIZE, EN_CHANGE, &CCurveDlg::OnEdit),
                                  M::Command(IDC_LINETYPE, CBN_SELCHANGE, &CCurveDlg::OnChanged),
                                  M::Command(IDC_FILLTARGET, CBN_SELCHANGE, &CCurveDlg::OnChanged),
                                  M::Command(IDC_LINESTYLE, LBN_SELCHANGE, &CCurveDlg::OnChanged),
                                  M::Command(IDC_SYMBOL, LBN_SELCHANGE, &CCurveDlg::OnChanged),
                                  M::Command(IDC_VISIBLE, BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(IDC_MARKERS, BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(IDC_FILL, BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(IDC_TRANSPARENT, BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(IDC_MARKERTYPE, BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(IDC_MARKERSYMBOLRADIO, BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[0], BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[1], BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[2], BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[3], BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[4], BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[5], BN_CLICKED, &CCurveDlg::OnChanged),
                                  M::Command(kFillStyleIds[6], BN_CLICKED, &CCurveDlg::OnChanged)}};
    return &map;
}

void CCurveDlg::OnEdit()
{
    if (!m_bFilling)
        OnChanged();
}

void CCurveDlg::OnChanged()
{
    CChartSheetPage::OnChanged();
    UpdateEnabling();
}

// Reads the check boxes themselves, because the fields keep their old values until Apply calls
// UpdateData(TRUE).
void CCurveDlg::UpdateEnabling()
{
    auto checked = [this](UINT id)
    {
        // A missing control counts as unchecked.
        auto* b = dynamic_cast<CButton*>(GetDlgItem(id));
        return b && b->GetCheck() != 0;
    };
    auto enable = [this](UINT id, bool on)
    {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on ? TRUE : FALSE);
    };
    const bool fill = checked(IDC_FILL);
    for (int id : kFillStyleIds)
        enable(static_cast<UINT>(id), fill);
    enable(IDC_TRANSPARENT, fill);
    enable(IDC_FILLTARGET, fill);
    const bool markers = checked(IDC_MARKERS);
    enable(IDC_MARKERTYPE, markers);
    enable(IDC_MARKERSYMBOLRADIO, markers);
    // The symbol list needs both: markers switched on and the symbol kind chosen.
    enable(IDC_SYMBOL, markers && checked(IDC_MARKERSYMBOLRADIO));
}

// If the exchange rejects an entry, it returns before the curve is touched, so no half-applied
// state arises.
void CCurveDlg::Apply()
{
    CXGraphDataSerie* curve = Curve();
    if (!curve || !UpdateData(TRUE))
        return;
    curve->SetLabel(m_strName);
    // Here and below, a negative value means that nothing is selected, and the curve keeps what it
    // has.
    if (m_nLineType >= 0)
        curve->SetLineType(m_nLineType);
    const int style = m_LineStyle.GetCurSel();
    if (style >= 0)
        curve->SetLineStyle(style);
    // The spin control doesn't limit typed numbers: 9 becomes 5 and 0 becomes 1.
    curve->SetLineWidth(std::clamp(m_nLineWidth, 1, 5));
    curve->SetColor(m_crColor);
    curve->SetMarkerSize(std::clamp(m_nMarkerSize, 1, 20));
    curve->SetVisible(m_bVisible);
    curve->SetShowMarker(m_bMarkers);
    if (m_nMarkerType >= 0)
        curve->SetMarkerType(m_nMarkerType);
    const int symbol = m_Symbol.GetCurSel();
    if (symbol >= 0)
        curve->SetMarker(symbol);
    curve->SetFillTransparent(m_bTransparent);
    if (m_nFillStyle >= 0)
        curve->SetFillStyle(m_nFillStyle);
    // Translates the list position back into a curve index, with -1 for no target.
    const int entry = m_cbFillTarget.GetCurSel();
    const int target = entry >= 0 && entry < static_cast<int>(m_FillTargets.size())
                           ? m_FillTargets[static_cast<size_t>(entry)]
                           : -1;
    // The target is stored even with the fill off.
    curve->SetFill(m_bFill ? TRUE : FALSE, static_cast<short>(target));
    if (m_pGraph)
        m_pGraph->InvalidateChart(true);
}

// ---- derived curves ----

int CCurveDlg::AddDerivedCurve(std::vector<TDataPoint> points, const CString& name)
{
    CXGraphDataSerie* curve = Curve();
    // -1 tells the caller that no curve was added; an empty point list counts as such a case.
    if (!curve || points.empty() || !m_pGraph)
        return -1;
    // The new curve shares the source's axes, so both are drawn to the same scales. They are read
    // before SetData, which can move the chart's curves and leave this pointer stale.
    const int xAxis = curve->GetXAxis();
    const int yAxis = curve->GetYAxis();
    // The count before the addition is the index of the appended curve: with five curves the new
    // one is 5.
    const int index = m_pGraph->GetCurveCount();
    CXGraphDataSerie* added =
        m_pGraph->SetData(points.data(), static_cast<int>(points.size()), index, xAxis, yAxis, false, true);
    if (!added)
        return -1;
    added->SetLabel(name);
    m_pGraph->InvalidateChart(true);
    return index;
}

// Returns the new curve's index, or -1 if the user cancels or nothing is added.
int CCurveDlg::OnMovingAverage()
{
    CXGraphDataSerie* curve = Curve();
    if (!curve)
        return -1;
    CMovingAvgDlg dlg(curve->GetCount(), this);
    if (dlg.DoModal() != IDOK)
        return -1;
    // The order must match the cases below, as the type is the index into both.
    static const char* const kNames[5] = {"simple", "linear", "exponential", "triangular", "sine weighted"};
    const int window = dlg.m_nWindow;
    std::vector<TDataPoint> points;
    switch (dlg.m_nType)
    {
    case 0:
        points = curve->SimpleMovingAverage(window);
        break;
    case 1:
        points = curve->WeightedMovingAverage(window);
        break;
    case 2:
        points = curve->ExponentialMovingAverage(window);
        break;
    case 3:
        points = curve->TriangularMovingAverage(window);
        break;
    case 4:
        points = curve->SineMovingAverage(window);
        break;
    default:
        // Also guards the name lookup below, which needs a type from 0 to 4.
        return -1;
    }
    // The name is complete before the call begins, so the source's label is read while its pointer
    // is still valid. A curve "T" gives "T AVG, simple".
    return AddDerivedCurve(std::move(points), curve->GetLabel() + " AVG, " + kNames[dlg.m_nType]);
}

int CCurveDlg::OnPolynomialTrend()
{
    CXGraphDataSerie* curve = Curve();
    if (!curve)
        return -1;
    CTrendDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return -1;
    std::vector<TDataPoint> points;
    // Many extra points or a high degree can exhaust memory; the command then ends as if nothing
    // had been added.
    try
    {
        points = curve->PolynomialTrend(dlg.m_nDegree, dlg.m_nExtraPoints);
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    const CString name = curve->GetLabel() + " Trend (poly.) ";
    // The formula, read from the fit before the chart's arrays move.
    CString formula = "f(x)=";
    bool first = true;
    // The index is the power of X. Coefficients 1.5, 0 and 2 give "f(x)=1.5000e+00*X^0+", a line
    // break and "2.0000e+00*X^2".
    for (int j = 0; j < curve->m_PS.GetCoefficientCount(); ++j)
    {
        const double c = curve->m_PS.GetCoefficient(j);
        if (c == 0.0)
            continue;
        CString term;
        term.Format("%5.4e*X^%d", c, j);
        // The plus goes before a further term, so skipped zeros leave no stray sign at the start
        // or end.
        if (!first)
            formula += "+\n";
        formula += term;
        first = false;
    }
    const int index = AddDerivedCurve(std::move(points), name);
    // The formula goes on the chart only if its curve did.
    if (index >= 0)
        m_pGraph->InsertLabel(formula);
    return index;
}

int CCurveDlg::OnLinearTrend()
{
    CXGraphDataSerie* curve = Curve();
    if (!curve)
        return -1;
    CTrendDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return -1;
    try
    {
        // The dialog's degree plays no part here, and no formula label is added. The try also
        // covers adding the curve, so running out of memory there gives -1 too.
        return AddDerivedCurve(curve->LinearTrend(dlg.m_nExtraPoints), curve->GetLabel() + " Trend (lin.)");
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
}

// Works like OnLinearTrend, with the cubic calculation and its own name suffix.
int CCurveDlg::OnCubicTrend()
{
    CXGraphDataSerie* curve = Curve();
    if (!curve)
        return -1;
    CTrendDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return -1;
    try
    {
        return AddDerivedCurve(curve->CubicTrend(dlg.m_nExtraPoints), curve->GetLabel() + " Trend (cub.)");
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
}
