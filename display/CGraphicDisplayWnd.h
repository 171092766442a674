#pragma once
// The live-diagram window: the chart control between a position slider and a range slider,
// the chart's hidden property sheet and the point store. Measured points enter through
// AddPoint; the chart draws straight from the store's buffers, which the window registers with
// it as curve data. Curve c is always drawn on x axis 0 and y axis c.

#include "display/CDataManager.h"
#include "platform/CString.h"
#include "platform/CSync.h"
#include "platform/CWnd.h"
#include "platform/GdiDefs.h"

#include <memory>
#include <vector>

class CXGraph;
class CXGraphDataSerie;
class CXGraphLabel;
class CNiceSliderCtrl;
class CRangeSlider;
class CChartPage;
class CPrinterDC;

// One text of a property page: a control id with its text; -1 is the sheet's caption, -2 the
// page's caption and tab text.
struct DLGTEXTELEMENT
{
    int nID = 0;
    CString strText;
};
using DlgTextTable = std::vector<DLGTEXTELEMENT>;

class CGraphicDisplayWnd : public CWnd, private CDataManager::IOwner
{
public:
    static constexpr int kCurves = CDataManager::kCurves;
    static constexpr UINT kPositionSliderId = 4711;
    static constexpr UINT kRangeSliderId = 4712;
    static constexpr UINT kPropertySheetTemplate = 5000;
    // Timers: pending slider interval, read-out delay, read-out duration.
    static constexpr UINT_PTR kIntervalTimer = 1;
    static constexpr UINT_PTR kReadoutTimer = 2;
    static constexpr UINT_PTR kReadoutHideTimer = 3;
    static constexpr UINT kSliderDelayMs = 50;
    // Context-menu commands.
    enum : UINT
    {
        ID_SELECT = 4000,
        ID_ZOOM_IN = 60001,
        ID_ZOOM_OUT,
        ID_PAN,
        ID_CURSOR,
        ID_GRID,
        ID_FIT_X,
        ID_FIT_Y,
        ID_LEGEND,
        ID_CURVE_ON_OFF,
        ID_MEASURE,
        ID_RESET,
        ID_PROPERTIES,
    };

    CGraphicDisplayWnd();
    ~CGraphicDisplayWnd() override;

    // ---- creation ----
    // Creates the chart, the sliders, the property sheet and the ten curves inside this window;
    // false when the chart exists already or cannot be made. id and reserved are not used.
    bool CreateDisplay(CWnd* parent, int id, int reserved);

    // ---- points and curves ----
    // The curve's new count; -1 for a curve outside 0 to 9.
    int AddPoint(int curve, double x, double y);
    bool ClearCurve(int curve);
    void showCurve(int curve, BOOL visible, BOOL axisVisible, BOOL fit);
    // Points the chart will draw of the curve: the smaller of the chart's and the store's
    // count, so a cleared curve reports none while the chart still keeps its old points.
    int GetPointCount(int curve);
    CXGraphDataSerie* GetCurve(int curve);
    // The store ran out of room for a curve's points (see CDataManager).
    bool IsStoreFull() const { return m_pDataManager->IsFull(); }
    void ResetStoreFull() { m_pDataManager->ResetFull(); }
    // The bytes the points of the given number of curves fed together may take (see
    // CDataManager::SetMemoryBudget).
    void SetStoreMemoryBudget(std::size_t bytes, int curves);

    // ---- visible interval ----
    void SetXRange(double from, double to);
    void SetIntervalWidth(double width);
    void ApplyIntervalMode(int mode);
    // Invalidates the chart and paints it at once.
    void Redraw();

    // ---- look ----
    void SetCurveLineWidth(int curve, int width);
    void SetCurveName(int curve, const CString& name);
    void SetCurveColor(int curve, COLORREF colour);
    void SetYAxisAutoScale(int axis, BOOL on);
    void SetYAxisLabel(int axis, const CString& text);
    void SetYAxisFormat(int axis, const CString& format);
    void SetXAxisLabel(const CString& text);
    // The x axis's labels as the chart was made; a range past a million switches them to
    // exponents for good otherwise.
    void RestoreXAxisFormat();
    void EnableInteraction();
    void DisableInteraction();
    bool SaveBitmap(const CString& file);

    // ---- the picture apart from the window ----
    // Paints the chart at its present size into an image and writes it as a bitmap file on a
    // thread of its own, so that a long measurement's picture does not hold the window; message
    // is posted to notify, with tag, when it is done. Without a chart window nothing is written
    // and the message still comes. A picture still being made is finished first.
    void BeginPicture(const CString& file, HWND notify, UINT message, WPARAM tag);
    // Waits for the picture and tells whether its file was written; false without one. error, when
    // given, gets why the file was not written (an errno value; 0 when there is no reason to tell).
    bool EndPicture(int* error = nullptr);

    // ---- files and printing ----
    // The chart's graph archive with settings and objects; each gives the chart's result.
    bool SaveGraph(const CString& file);
    bool LoadGraph(const CString& file);
    // The chart through the print dialog, under a wait cursor.
    void PrintChart();
    // The chart as a document of one page on the printer, in rect or over the whole page.
    bool DrawChartTo(CPrinterDC* dc, const CRect& rect);
    bool DrawChart(CPrinterDC* dc);
    // The chart's picture as a packed bitmap.
    std::vector<uint8_t> RenderToDIB();
    // Chooses the tick band of x axis 0 for a time window of to - from.
    void SelectTimeTickMode(double from, double to);
    // Every curve as the columns "X<n>" and "Y<n>" of a separated table; false when the chart
    // has no curves or the file cannot be written.
    bool ExportCSV(const CString& file, const CString& separator);
    // Column pairs of a table of numbers become the curves: an empty pair is passed over, a
    // cell that is no number ends its row. True when a point was read.
    bool ImportCSV(const CString& file, const CString& separator);

    // ---- context-menu texts (an empty text removes the item) ----
    void SetSelectMenuText(const CString& t) { m_strMenuTexts[0] = t; }
    void SetZoomInMenuText(const CString& t) { m_strMenuTexts[1] = t; }
    void SetZoomOutMenuText(const CString& t) { m_strMenuTexts[2] = t; }
    void SetPanMenuText(const CString& t) { m_strMenuTexts[3] = t; }
    void SetCursorMenuText(const CString& t) { m_strMenuTexts[4] = t; }
    void SetGridMenuText(const CString& t) { m_strMenuTexts[5] = t; }
    void SetFitXMenuText(const CString& t) { m_strMenuTexts[6] = t; }
    void SetFitYMenuText(const CString& t) { m_strMenuTexts[7] = t; }
    void SetLegendMenuText(const CString& t) { m_strMenuTexts[8] = t; }
    void SetCurveOnOffMenuText(const CString& t) { m_strMenuTexts[9] = t; }
    void SetMeasureMenuText(const CString& t) { m_strMenuTexts[10] = t; }
    void SetResetMenuText(const CString& t) { m_strMenuTexts[11] = t; }
    void SetPropertiesMenuText(const CString& t) { m_strMenuTexts[12] = t; }
    CString GetSelectMenuText() const { return m_strMenuTexts[0]; }
    CString GetZoomInMenuText() const { return m_strMenuTexts[1]; }
    CString GetZoomOutMenuText() const { return m_strMenuTexts[2]; }
    CString GetPanMenuText() const { return m_strMenuTexts[3]; }
    CString GetCursorMenuText() const { return m_strMenuTexts[4]; }
    CString GetGridMenuText() const { return m_strMenuTexts[5]; }
    CString GetFitXMenuText() const { return m_strMenuTexts[6]; }
    CString GetFitYMenuText() const { return m_strMenuTexts[7]; }
    CString GetLegendMenuText() const { return m_strMenuTexts[8]; }
    CString GetCurveOnOffMenuText() const { return m_strMenuTexts[9]; }
    CString GetMeasureMenuText() const { return m_strMenuTexts[10]; }
    CString GetResetMenuText() const { return m_strMenuTexts[11]; }
    CString GetPropertiesMenuText() const { return m_strMenuTexts[12]; }

    // ---- property-sheet texts ----
    void SetCurveDlgTexts(const DlgTextTable& table) { CopyDlgTexts(m_CurveDlgTexts, table); }
    void SetAxisDlgTexts(const DlgTextTable& table) { CopyDlgTexts(m_AxisDlgTexts, table); }
    void SetChartDlgTexts(const DlgTextTable& table) { CopyDlgTexts(m_ChartDlgTexts, table); }
    const DlgTextTable& GetCurveDlgTexts() const { return m_CurveDlgTexts; }
    const DlgTextTable& GetAxisDlgTexts() const { return m_AxisDlgTexts; }
    const DlgTextTable& GetChartDlgTexts() const { return m_ChartDlgTexts; }
    // Writes the three tables into the sheet's pages, its tabs and its caption.
    void ApplyDlgTexts();
    static void CopyDlgTexts(DlgTextTable& to, const DlgTextTable& from);

    // ---- read-out ----
    void SetCurveTitleFormat(const CString& f) { m_strCurveTitleFormat = f; }
    CString GetCurveTitleFormat() const { return m_strCurveTitleFormat; }
    void SetReadoutFormat(const CString& f) { m_strReadoutFormat = f; }
    CString GetReadoutFormat() const { return m_strReadoutFormat; }
    void SetReadoutDelay(int ms) { m_nReadoutDelay = ms; }
    int GetReadoutDelay() const { return m_nReadoutDelay; }
    void SetReadoutDuration(int ms) { m_nReadoutDuration = ms; }
    int GetReadoutDuration() const { return m_nReadoutDuration; }
    void SetReadoutWidth(int w) { m_nReadoutWidth = w; }
    int GetReadoutWidth() const { return m_nReadoutWidth; }
    void SetReadoutHeight(int h) { m_nReadoutHeight = h; }
    int GetReadoutHeight() const { return m_nReadoutHeight; }
    CXGraphLabel* GetReadoutLabel() const { return m_pReadoutLabel; }
    bool IsReadoutShown() const { return m_bReadoutShown; }

    // ---- state ----
    CString GetVersion() const { return m_strVersion; }
    int GetIntervalMode() const { return m_nIntervalMode; }
    double GetIntervalWidth() const { return m_dIntervalWidth; }
    double GetFrom() const { return m_dFrom; }
    double GetTo() const { return m_dTo; }
    CXGraph* GetChart() const { return m_pChart; }
    CNiceSliderCtrl* GetPositionSlider() const { return m_pPositionSlider; }
    CRangeSlider* GetRangeSlider() const { return m_pRangeSlider; }
    CChartPage* GetPropertySheet() const { return m_pChartPage; }
    const CDataManager& GetDataManager() const { return *m_pDataManager; }
    // For tests that reach the store's ceiling.
    CDataManager& DataManager() { return *m_pDataManager; }

    // ---- window ----
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CMessageMap* GetMessageMap() const override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnTimer(UINT_PTR id) override;

    // Context-menu handlers.
    void OnSelect();
    void OnZoomIn();
    void OnZoomOut();
    void OnPan();
    void OnCursor();
    void OnGrid();
    void OnFitX();
    void OnFitY();
    void OnLegend();
    void OnCurveOnOff();
    void OnMeasure();
    void OnReset();
    void OnProperties();

private:
    void OnBufferGrown(int curve, TDataPoint* buffer, int count) override;
    // The points stay in place while a picture is painted from them: whatever changes them
    // waits for its thread first.
    void WaitForPicture();
    LRESULT OnIntervalChange(WPARAM what, LPARAM);
    void LayoutChildren();
    void UpdateSliders();
    void ApplySliderInterval();
    // The position slider's place for the interval's end: (int)(to / largest x * 10000),
    // 0 when that has no finite value, within 0 to 10000.
    int SliderPosition(double to) const;
    void OnZoomChanged();
    void OnCurveSelected(int curve);
    void ShowContextMenu();
    void ShowReadout();
    void HideReadout();
    // A mode switch of the menu: interaction on, the chart's mode cancelled first.
    void BeginMode(void (CXGraph::*mode)());
    bool HasXAxis() const;
    bool ValidCurve(int curve) const;
    bool ValidYAxis(int axis) const;
    void SetDefaultDlgTexts();

    CXGraph* m_pChart = nullptr;
    CNiceSliderCtrl* m_pPositionSlider = nullptr;
    CRangeSlider* m_pRangeSlider = nullptr;
    std::unique_ptr<CDataManager> m_pDataManager;
    double m_dFrom = 0.0;
    CString m_strXAxisFormat;
    double m_dTo = 0.0;
    int m_nSliderPos = 0;
    bool m_bSyncing = false;
    int m_nPositionSliderHeight = 20;
    int m_nRangeSliderHeight = 20;
    int m_nRangeSliderOnTop = 0;
    int m_nPositionSliderOnTop = 1;
    COLORREF m_crInnerColor = 0xFFFFFF;
    COLORREF m_crBackColor = 0x7F7F7F;
    COLORREF m_crGraphColor = 0xC0C0C0;
    int m_nIntervalMode = 0;
    double m_dIntervalWidth = 0.0;
    CWnd* m_pParent = nullptr;
    CString m_strMenuTexts[13];
    CString m_strCurveTitleFormat = "Kurve %i";
    CString m_strReadoutFormat = "%f %s\r\n%f %s";
    CString m_strChartText1;
    CString m_strChartText2;
    UINT_PTR m_nTimer1 = 0;
    int m_nReadoutDelay = 2000;
    int m_nSelectedCurve = -1;
    int m_nReadoutDuration = 3000;
    bool m_bReadoutShown = false;
    UINT_PTR m_nTimer2 = 0;
    UINT_PTR m_nTimer3 = 0;
    CXGraphLabel* m_pReadoutLabel = nullptr;
    int m_nReadoutWidth = 100;
    int m_nReadoutHeight = 50;
    CChartPage* m_pChartPage = nullptr;
    DlgTextTable m_AxisDlgTexts;
    DlgTextTable m_ChartDlgTexts;
    DlgTextTable m_CurveDlgTexts;
    CString m_strVersion = "1.01";
    TDataPoint* m_pRegistered[kCurves] = {};
    bool m_bBusy = false;
    CCriticalSection m_Lock;
    bool m_bSliderUpdate = false;
    struct PictureJob;
    std::unique_ptr<PictureJob> m_pPicture;
};
