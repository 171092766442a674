/*
 * Edits the chart-wide settings and steers the sheet's other pages. Chart fields travel through
 * plain members to the controls in Fill and come back in Apply, so edits stay on the page until
 * Apply succeeds. The axis and curve lists work differently: a selection there goes straight to
 * the sheet and takes effect without Apply. OnInitDialog has to bind the controls before the first
 * data exchange, and m_bFilling marks the program's own writes so that they don't count as edits.
 */
#include "display/chart/CChartDlg.h"

#include "display/chart/CXGraph.h"
#include "platform/CEdit.h"

#include <algorithm>

CChartDlg::CChartDlg(CChartPage* sheet, CXGraph* chart) : CChartSheetPage(kTemplateId, sheet), m_pGraph(chart)
{
}

// Attaches the member controls with a separate exchange object, apart from DoDataExchange, which
// moves values only. It has to run first because DDX_ColorButton looks for a CColorButton behind
// the control ID and quietly does nothing when it finds none.
void CChartDlg::Bind()
{
    CDataExchange bind(this, FALSE);
    DDX_Control(&bind, IDC_BACKCOLOR, m_BackColor);
    DDX_Control(&bind, IDC_GRAPHCOLOR, m_GraphColor);
    DDX_Control(&bind, IDC_INNERCOLOR, m_InnerColor);
    DDX_Control(&bind, IDC_LEGENDPOS, m_cbLegendPos);
    DDX_Control(&bind, IDC_XAXIS, m_cbXAxis);
    DDX_Control(&bind, IDC_YAXIS, m_cbYAxis);
    DDX_Control(&bind, IDC_CURVE, m_cbCurve);
    DDX_Control(&bind, IDC_SNAPSPIN, m_SpinSnap);
}

void CChartDlg::DoDataExchange(CDataExchange* pDX)
{
    CChartSheetPage::DoDataExchange(pDX);
    DDX_ColorButton(pDX, IDC_BACKCOLOR, m_crBack);
    DDX_ColorButton(pDX, IDC_GRAPHCOLOR, m_crGraph);
    DDX_ColorButton(pDX, IDC_INNERCOLOR, m_crInner);
    DDX_Check(pDX, IDC_LEGEND, m_bLegend);
    DDX_CBIndex(pDX, IDC_LEGENDPOS, m_nLegendPos);
    DDX_Check(pDX, IDC_SNAP, m_bSnap);
    DDX_Text(pDX, IDC_SNAPRADIUS, m_nSnapRadius);
    DDX_Check(pDX, IDC_DOUBLEBUFFER, m_bDoubleBuffer);
}

BOOL CChartDlg::OnInitDialog()
{
    Bind();
    IPromptService* prompt = m_pSheet ? m_pSheet->GetPromptService() : nullptr;
    for (CColorButton* b : {&m_BackColor, &m_GraphColor, &m_InnerColor})
        b->SetPromptService(prompt);
    m_cbLegendPos.ResetContent();
    m_cbLegendPos.AddString("Left");
    m_cbLegendPos.AddString("Right");
    // The same limits that Apply enforces on the typed number, since the edit can hold values the
    // spin button would not produce.
    m_SpinSnap.SetRange32(0, 100);
    // The first exchange writes the edits: no change of the user's.
    m_bFilling = true;
    CChartSheetPage::OnInitDialog();
    m_bFilling = false;
    Fill();
    // Comes after the fills so that the page opens with nothing to apply.
    EnableApply(false);
    return TRUE;
}

// Each showing reloads from the chart, so labels changed on another page appear in the lists.
// Edits on this page that were not applied are overwritten.
void CChartDlg::OnShowWindow(BOOL show, UINT status)
{
    if (show && IsCreated())
        Fill();
    CChartSheetPage::OnShowWindow(show, status);
}

void CChartDlg::Fill()
{
    if (!m_pGraph)
        return;
    m_bFilling = true;
    m_crBack = m_pGraph->m_crBackColor;
    m_crGraph = m_pGraph->m_crGraphColor;
    m_crInner = m_pGraph->m_crInnerColor;
    m_bLegend = m_pGraph->m_bShowLegend;
    m_nLegendPos = m_pGraph->m_LegendAlignment;
    m_bSnap = m_pGraph->m_bSnapCursor;
    m_nSnapRadius = m_pGraph->m_nSnapRange;
    m_bDoubleBuffer = m_pGraph->m_bDoubleBuffer;
    UpdateData(FALSE);
    // Still under m_bFilling, because moving the spin button may rewrite its edit and raise
    // EN_CHANGE.
    m_SpinSnap.SetPos(m_nSnapRadius);

    // Entries are numbered from 1 but stay in index order: index 0 labelled Flow becomes "1 Flow".
    // The selected row can therefore be passed to the sheet as the index unchanged.
    auto fillList = [](CComboBox& list, int count, auto name)
    {
        list.ResetContent();
        for (int i = 0; i < count; ++i)
        {
            CString entry;
            entry.Format("%d %s", i + 1, name(i).GetString());
            list.AddString(entry);
        }
    };
    fillList(m_cbXAxis, m_pGraph->GetXAxisCount(),
             [this](int i) { return m_pGraph->GetXAxis(i)->GetLabel(); });
    fillList(m_cbYAxis, m_pGraph->GetYAxisCount(),
             [this](int i) { return m_pGraph->GetYAxis(i)->GetLabel(); });
    fillList(m_cbCurve, m_pGraph->GetCurveCount(),
             [this](int i) { return m_pGraph->GetCurve(i)->GetLabel(); });
    // The entries of what the other pages edit.
    if (m_pSheet)
    {
        // The sheet returns the axis without saying which direction it has, so both lists are
        // searched by address. The list without a match keeps the empty selection left by
        // ResetContent.
        if (CXGraphAxis* axis = m_pSheet->GetCurrentAxis())
        {
            for (int i = 0; i < m_pGraph->GetXAxisCount(); ++i)
            {
                if (m_pGraph->GetXAxis(i) == axis)
                    m_cbXAxis.SetCurSel(i);
            }
            for (int i = 0; i < m_pGraph->GetYAxisCount(); ++i)
            {
                if (m_pGraph->GetYAxis(i) == axis)
                    m_cbYAxis.SetCurSel(i);
            }
        }
        if (CXGraphDataSerie* curve = m_pSheet->GetCurrentCurve())
            m_cbCurve.SetCurSel(m_pGraph->IndexOfCurve(curve));
    }
    m_bFilling = false;
    // m_bLegend was just loaded from the chart, so it can be used here; OnChanged has to ask the
    // check box itself.
    if (CWnd* pos = GetDlgItem(IDC_LEGENDPOS))
        pos->EnableWindow(m_bLegend ? TRUE : FALSE);
}

const CMessageMap* CChartDlg::GetMessageMap() const
{
    using M = MapOf<CChartDlg>;
    // The radius edit goes through OnEdit because EN_CHANGE is also raised when the program sets
    // the text. Button clicks and CBN_SELCHANGE come from the user, so those entries need no
    // guard.
    static const CMessageMap map{CChartSheetPage::GetMessageMap(),
                                 {M::Command(IDC_LEGEND, BN_CLICKED, &CChartDlg::OnChanged),
                                  M::Command(IDC_SNAP, BN_CLICKED, &CChartDlg::OnChanged),
                                  M::Command(IDC_DOUBLEBUFFER, BN_CLICKED, &CChartDlg::OnChanged),
                                  M::Command(IDC_LEGENDPOS, CBN_SELCHANGE, &CChartDlg::OnChanged),
                                  M::Command(IDC_SNAPRADIUS, EN_CHANGE, &CChartDlg::OnEdit),
                                  M::Command(IDC_XAXIS, CBN_SELCHANGE, &CChartDlg::OnSelXAxis),
                                  M::Command(IDC_YAXIS, CBN_SELCHANGE, &CChartDlg::OnSelYAxis),
                                  M::Command(IDC_CURVE, CBN_SELCHANGE, &CChartDlg::OnSelCurve)}};
    return &map;
}

void CChartDlg::OnEdit()
{
    if (!m_bFilling)
        OnChanged();
}

void CChartDlg::OnChanged()
{
    CChartSheetPage::OnChanged();
    // Reads the live check state, as m_bLegend keeps its old value until Apply exchanges the data.
    if (auto* legend = dynamic_cast<CButton*>(GetDlgItem(IDC_LEGEND)))
    {
        if (CWnd* pos = GetDlgItem(IDC_LEGENDPOS))
            pos->EnableWindow(legend->GetCheck() ? TRUE : FALSE);
    }
}

void CChartDlg::OnSelXAxis()
{
    const int index = m_cbXAxis.GetCurSel();
    // One axis is edited at a time, so choosing an x axis clears the y list, and OnSelYAxis does
    // the reverse.
    m_cbYAxis.SetCurSel(-1);
    if (m_pSheet)
        m_pSheet->SelectXAxis(index);
}

void CChartDlg::OnSelYAxis()
{
    const int index = m_cbYAxis.GetCurSel();
    m_cbXAxis.SetCurSel(-1);
    if (m_pSheet)
        m_pSheet->SelectYAxis(index);
}

void CChartDlg::OnSelCurve()
{
    if (m_pSheet)
        m_pSheet->SelectCurve(m_cbCurve.GetCurSel());
}

void CChartDlg::Apply()
{
    // When the exchange fails, the chart keeps all its previous settings.
    if (!m_pGraph || !UpdateData(TRUE))
        return;
    m_pGraph->m_crBackColor = m_crBack;
    m_pGraph->m_crGraphColor = m_crGraph;
    m_pGraph->m_crInnerColor = m_crInner;
    m_pGraph->m_bShowLegend = m_bLegend;
    // The index is -1 when the list has no selection; the chart then keeps its present alignment.
    if (m_nLegendPos >= 0)
        m_pGraph->m_LegendAlignment = m_nLegendPos;
    m_pGraph->m_bSnapCursor = m_bSnap;
    // Limits typed values: 250 is stored as 100 and -5 as 0.
    m_pGraph->m_nSnapRange = std::clamp(m_nSnapRadius, 0, 100);
    m_pGraph->m_bDoubleBuffer = m_bDoubleBuffer;
    m_pGraph->InvalidateChart(true);
}
