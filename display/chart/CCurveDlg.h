#pragma once
// The sheet's curve page: name, line type, style, width and colour, markers, visibility and the
// fill of one curve. Its four derived-curve handlers (moving average and three trends) add new
// curves to the chart.

#include "display/chart/CChartPage.h"
#include "display/chart/CChartStyleLists.h"
#include "display/chart/CColorButton.h"
#include "platform/CComboBox.h"
#include "display/chart/TDataPoint.h"
#include "platform/CSpinButtonCtrl.h"

#include <vector>

class CCurveDlg : public CChartSheetPage
{
public:
    static constexpr UINT kTemplateId = 5004;
    static constexpr UINT IDC_NAME = 6010;
    static constexpr UINT IDC_LINETYPE = 6034;
    static constexpr UINT IDC_LINESTYLE = 6008;
    static constexpr UINT IDC_LINEWIDTH = 6035;
    static constexpr UINT IDC_WIDTHSPIN = 6006;
    static constexpr UINT IDC_COLOR = 6007;
    static constexpr UINT IDC_MARKERSIZE = 6022;
    static constexpr UINT IDC_MARKERSPIN = 6023;
    static constexpr UINT IDC_VISIBLE = 6009;
    static constexpr UINT IDC_MARKERS = 6038;
    static constexpr UINT IDC_MARKERTYPE = 6062; // first of the two radio buttons
    static constexpr UINT IDC_MARKERSYMBOLRADIO = 6059;
    static constexpr UINT IDC_SYMBOL = 6060;
    static constexpr UINT IDC_FILL = 6011;
    static constexpr UINT IDC_TRANSPARENT = 6012;
    static constexpr UINT IDC_FILLSTYLE = 6045; // first of the seven radio buttons
    static constexpr UINT IDC_FILLTARGET = 1000;
    static constexpr int kFillStyleIds[7] = {6045, 6027, 6028, 6042, 6043, 6031, 6032};

    CCurveDlg(CChartPage* sheet, CXGraph* chart, int curve);

    void SetCurve(int curve);
    CXGraphDataSerie* Curve() const;
    int CurveIndex() const { return m_nCurve; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const CMessageMap* GetMessageMap() const override;
    void Apply() override;
    void Fill() override;
    void OnChanged() override;

    // The derived curves; each returns the new curve's index, -1 when none was made.
    int OnMovingAverage();
    int OnPolynomialTrend();
    int OnLinearTrend();
    int OnCubicTrend();

    CComboBox m_cbLineType;
    CLineStyleListBox m_LineStyle;
    CColorButton m_Color;
    CMarkerListBox m_Symbol;
    CComboBox m_cbFillTarget;
    CSpinButtonCtrl m_SpinWidth;
    CSpinButtonCtrl m_SpinMarker;

private:
    void OnEdit();
    void UpdateEnabling();
    // Adds points as a new curve on this curve's axes, named name; its index or -1.
    int AddDerivedCurve(std::vector<TDataPoint> points, const CString& name);

    CXGraph* m_pGraph;
    int m_nCurve;
    bool m_bFilling = false;
    // The fill-target list's entries: the chart's curve indices.
    std::vector<int> m_FillTargets;

    CString m_strName;
    int m_nLineType = 0;
    int m_nLineWidth = 1;
    COLORREF m_crColor = 0;
    int m_nMarkerSize = 1;
    bool m_bVisible = false;
    bool m_bMarkers = false;
    int m_nMarkerType = 0;
    bool m_bFill = false;
    bool m_bTransparent = false;
    int m_nFillStyle = 0;
};
