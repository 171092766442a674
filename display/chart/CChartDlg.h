/*
 * Keeps a plain copy of each chart setting beside the control that shows it, so that a whole set
 * of edits can be written to the chart in one go. The axis and curve lists have no such copy,
 * since their selections belong to the sheet.
 */
#pragma once
// The sheet's chart page: colours, legend, snapping, double buffering, and the lists that
// choose which axis and curve the other pages edit.

#include "display/chart/CChartPage.h"
#include "display/chart/CColorButton.h"
#include "platform/CComboBox.h"
#include "platform/CSpinButtonCtrl.h"

class CChartDlg : public CChartSheetPage
{
public:
    static constexpr UINT kTemplateId = 5011;
    static constexpr UINT IDC_BACKCOLOR = 6047;
    static constexpr UINT IDC_GRAPHCOLOR = 6048;
    static constexpr UINT IDC_INNERCOLOR = 6049;
    static constexpr UINT IDC_LEGEND = 6050;
    static constexpr UINT IDC_LEGENDPOS = 6051;
    static constexpr UINT IDC_SNAP = 6076;
    static constexpr UINT IDC_SNAPRADIUS = 6075;
    static constexpr UINT IDC_SNAPSPIN = 6074;
    static constexpr UINT IDC_DOUBLEBUFFER = 6052;
    static constexpr UINT IDC_XAXIS = 6055;
    static constexpr UINT IDC_YAXIS = 6070;
    static constexpr UINT IDC_CURVE = 6057;

    CChartDlg(CChartPage* sheet, CXGraph* chart);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShowWindow(BOOL show, UINT status) override;
    const CMessageMap* GetMessageMap() const override;
    void Apply() override;
    void Fill() override;
    // Extends the base version by enabling or disabling the legend position list along with the
    // legend check box.
    void OnChanged() override;

    CColorButton m_BackColor;
    CColorButton m_GraphColor;
    CColorButton m_InnerColor;
    CComboBox m_cbLegendPos;
    CComboBox m_cbXAxis;
    CComboBox m_cbYAxis;
    CComboBox m_cbCurve;
    CSpinButtonCtrl m_SpinSnap;

private:
    void Bind();
    void OnSelXAxis();
    void OnSelYAxis();
    void OnSelCurve();
    void OnEdit();

    CXGraph* m_pGraph;
    // From here to m_bDoubleBuffer: working values that can differ from the chart while edits are
    // pending.
    COLORREF m_crBack = 0;
    COLORREF m_crGraph = 0;
    COLORREF m_crInner = 0;
    bool m_bLegend = false;
    // Row of the list, or -1 without a selection, which Apply skips.
    int m_nLegendPos = 0;
    bool m_bSnap = false;
    int m_nSnapRadius = 0;
    bool m_bDoubleBuffer = false;
    // Tested in OnEdit alone; true while OnInitDialog or Fill writes the controls.
    bool m_bFilling = false;
};
