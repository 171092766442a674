/*
 * Binds one axis of a chart to a dialog page, with the axis named by a direction and an index
 * instead of a stored pointer. The sheet creates the page for its current axis and later calls
 * SetAxis on the same object to retarget it, so nothing read from one axis may be assumed to hold
 * for the next. Apply and Fill carry values between the axis and the page, and the base class
 * decides when Apply runs.
 */
#pragma once
// The sheet's axis page: title and fonts, flags, sizes, grid style, placement, colours and the
// range of one axis, with the date-time range, step and label format of a time axis.

#include "display/chart/CChartPage.h"
#include "display/chart/CChartStyleLists.h"
#include "display/chart/CColorButton.h"
#include "platform/CComboBox.h"
#include "platform/CDateTimeCtrl.h"
#include "platform/CSpinButtonCtrl.h"

class CAxisDlg : public CChartSheetPage
{
public:
    // Public because CChartPage::CreatePages passes it to Create after constructing the page.
    static constexpr UINT kTemplateId = 5007;
    static constexpr UINT IDC_TITLE = 6010;
    static constexpr UINT IDC_TITLEFONT = 6002;
    static constexpr UINT IDC_LABELFONT = 6001;
    static constexpr UINT IDC_VISIBLE = 6009;
    static constexpr UINT IDC_AUTOSCALE = 6039;
    static constexpr UINT IDC_MARKERS = 6058;
    static constexpr UINT IDC_GRID = 6014;
    static constexpr UINT IDC_DATETIME = 6015;
    static constexpr UINT IDC_DECIMALS = 6016;
    static constexpr UINT IDC_DECIMALSPIN = 6017;
    static constexpr UINT IDC_ARROWSIZE = 6018;
    static constexpr UINT IDC_ARROWSPIN = 6019;
    static constexpr UINT IDC_TICKLENGTH = 6020;
    static constexpr UINT IDC_TICKSPIN = 6021;
    static constexpr UINT IDC_MARKERSIZE = 6022;
    static constexpr UINT IDC_MARKERSPIN = 6023;
    static constexpr UINT IDC_GRIDSTYLE = 6072;
    static constexpr UINT IDC_PLACEMENT = 6077;
    static constexpr UINT IDC_COLOR = 6007;
    static constexpr UINT IDC_GRIDCOLOR = 6033;
    static constexpr UINT IDC_MIN = 6040;
    static constexpr UINT IDC_MAX = 6013;
    static constexpr UINT IDC_STEP = 6024;
    static constexpr UINT IDC_MINDATE = 6025;
    static constexpr UINT IDC_MINTIME = 6026;
    static constexpr UINT IDC_MAXDATE = 6029;
    static constexpr UINT IDC_MAXTIME = 6030;
    static constexpr UINT IDC_STEPCOUNT = 6081;
    static constexpr UINT IDC_STEPUNIT = 6083;
    static constexpr UINT IDC_FORMAT = 6046;

    // The axis: x axis index when isX, else y axis index.
    CAxisDlg(CChartPage* sheet, CXGraph* chart, bool isX, int index);

    // Edits another axis and refills the page.
    void SetAxis(bool isX, int index);
    CXGraphAxis* Axis() const;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const CMessageMap* GetMessageMap() const override;
    // The base calls this from both OK and Apply and then disables the Apply button. The return
    // type is void, so a failure cannot be reported back to those callers.
    void Apply() override;
    void Fill() override;
    // Also reached through the base's colour handler, which calls it virtually when a colour
    // button reports a new selection.
    void OnChanged() override;

    // A step in whole seconds as count and unit (1, 60, 3600 or 86400 seconds).
    static void SplitStep(long long seconds, long long* count, int* unitIndex);

    CColorButton m_Color;
    CColorButton m_GridColor;
    CLineStyleListBox m_GridStyle;
    CComboBox m_cbPlacement;
    CComboBox m_cbStepUnit;
    CDateTimeCtrl m_MinDate, m_MinTime, m_MaxDate, m_MaxTime;
    CSpinButtonCtrl m_SpinDecimals, m_SpinArrow, m_SpinTick, m_SpinMarker;

private:
    void OnEdit();
    void OnTitleFont();
    void OnLabelFont();
    void OnDateTimeChange(NMHDR*, LRESULT* result);
    void UpdateEnabling();

    // A raw pointer; the class declares no destructor that would release the chart.
    CXGraph* m_pGraph;
    // Read together with m_nIndex: index 1 means the second x axis when this is true and the
    // second y axis when it is false, so both must change together.
    bool m_bX;
    int m_nIndex;
    bool m_bFilling = false;

    CString m_strTitle;
    bool m_bVisible = false;
    bool m_bAutoScale = false;
    bool m_bMarkers = false;
    bool m_bGrid = false;
    bool m_bDateTime = false;
    int m_nDecimals = 0;
    int m_nArrowSize = 1;
    int m_nTickLength = 1;
    int m_nMarkerSize = 1;
    int m_nPlacement = 0;
    COLORREF m_crColor = 0;
    COLORREF m_crGridColor = 0;
    double m_dMin = 0;
    double m_dMax = 0;
    double m_dStep = 0;
    int m_nStepCount = 1;
    int m_nStepUnit = 0;
    CString m_strFormat;
};
