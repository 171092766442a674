#pragma once
// The chart control: a child window holding curves, x and y axes and free objects (labels,
// point notations). It paints them flicker-free, writes its picture as a bitmap file, and
// lets the user zoom, pan, read values with a snapping cursor and measure, telling its parent
// what happened through posted messages (lParam is the chart).

#include "CXGraphAxis.h"
#include "CXGraphDataSerie.h"
#include "CXGraphLabel.h"
#include "platform/CWnd.h"

#include <memory>
#include <vector>

class CArchive;
class CBitmap;
class CDC;
class CPrinterDC;
class IPromptService;
class QImage;

constexpr UINT WM_XGRAPH_YAXIS_CLICK = WM_USER + 1;
constexpr UINT WM_XGRAPH_XAXIS_CLICK = WM_USER + 2;
constexpr UINT WM_XGRAPH_CURVE_CLICK = WM_USER + 3;
constexpr UINT WM_XGRAPH_YAXIS_DBLCLK = WM_USER + 4;
constexpr UINT WM_XGRAPH_XAXIS_DBLCLK = WM_USER + 5;
constexpr UINT WM_XGRAPH_CURVE_DBLCLK = WM_USER + 6;
constexpr UINT WM_XGRAPH_SELECTION_NONE = WM_USER + 7;
constexpr UINT WM_XGRAPH_RBUTTONUP = WM_USER + 8;
constexpr UINT WM_XGRAPH_CURSOR_MOVED = WM_USER + 9;
constexpr UINT WM_XGRAPH_ZOOM_CHANGED = WM_USER + 10;
constexpr UINT WM_XGRAPH_POINT_PICKED = WM_USER + 11;
constexpr UINT WM_XGRAPH_CURVE_SELECTED = WM_USER + 12;

// The chart's own commands; command and message 60012 asks the parent for the properties.
constexpr UINT ID_XGRAPH_NONE = 60000;
constexpr UINT ID_XGRAPH_ADD_LABEL = 60001;
constexpr UINT ID_XGRAPH_ZOOM = 60002;
constexpr UINT ID_XGRAPH_RESET_ZOOM = 60003;
constexpr UINT ID_XGRAPH_PAN = 60004;
constexpr UINT ID_XGRAPH_EDIT = 60005;
constexpr UINT ID_XGRAPH_PRINT = 60007;
constexpr UINT ID_XGRAPH_LINEAR_TREND = 60009;
constexpr UINT ID_XGRAPH_CUBIC_TREND = 60010;
constexpr UINT ID_XGRAPH_CURSOR = 60011;
constexpr UINT ID_XGRAPH_PROPERTIES = 60012;
constexpr UINT ID_XGRAPH_UNDO_ZOOM = 60013;
constexpr UINT ID_XGRAPH_MEASURE = 60014;
constexpr UINT ID_XGRAPH_PICK = 60015;

// What the graph archive holds: settings, curves and axes, measurements and objects.
constexpr int XGRAPH_ARCHIVE_SETTINGS = 1;
constexpr int XGRAPH_ARCHIVE_CURVES = 2;
constexpr int XGRAPH_ARCHIVE_OBJECTS = 4;

// The two ends of a measurement; 16 bytes as the graph archive keeps it.
struct MeasureDef
{
    int nCurve1 = 0;
    int nIndex1 = 0;
    int nCurve2 = 0;
    int nIndex2 = 0;
};

struct PointPicked
{
    int nCurve = 0;
    int nPoint = 0;
    double dOldY = 0.0;
    double dNewY = 0.0;
};

class CXGraph : public CWnd, public IXGraph
{
public:
    enum Mode
    {
        none = 0,
        zoom = 1,
        pan = 3,
        cursor = 4,
        pick = 7,
        measure = 8,
    };
    static constexpr const char* kClassName = "XGraph";

    CXGraph();
    ~CXGraph() override;

    // ---- IXGraph ----
    CRect GetInnerRect() const override { return m_clInnerRect; }
    int GetCurveCount() const override { return static_cast<int>(m_Data.size()); }
    CXGraphDataSerie* GetCurve(int index) override { return &m_Data[index]; }
    int GetXAxisCount() const override { return static_cast<int>(m_XAxis.size()); }
    CXGraphAxis* GetXAxis(int index) override { return &m_XAxis[index]; }
    int GetYAxisCount() const override { return static_cast<int>(m_YAxis.size()); }
    CXGraphAxis* GetYAxis(int index) override { return &m_YAxis[index]; }
    MarkerFunc GetMarker(int symbol) const override;
    COLORREF GetGraphColor() const override { return m_crGraphColor; }
    bool IsPickMode() const override { return m_opOperation == pick; }
    std::unique_ptr<CDCEx> CreateScreenDC() override;
    void InvalidateChart(bool erase) override;

    // ---- model ----
    // Registers points as curve curveIndex (a new curve when it equals the count), creating
    // the axis of an index equal to its count. Null for no points or a curve index above the
    // count.
    CXGraphDataSerie* SetData(TDataPoint* points, int count, int curveIndex, int xAxis, int yAxis,
                              bool autoscale, bool copy, bool fit = false);
    void Autoscale(int xAxis, int yAxis, int curve);
    void GetCurveExtents(int curve, double* minX, double* maxX, double* minY, double* maxY);
    bool RemoveXAxis(int index);
    bool RemoveYAxis(int index);
    bool RemoveCurve(int index);
    int IndexOfAxis(const CXGraphAxis* axis) const;
    int IndexOfCurve(const CXGraphDataSerie* curve) const;
    void SetCurveVisible(int curve, bool visible);
    bool SelectCurve(int index);
    bool SelectXAxis(int index);
    bool SelectYAxis(int index);
    void SetAxisDecimals(int axis, int decimals, int which);
    CXGraphLabel* InsertLabel(const CString& text);
    CXGraphLabel* AddLabel(int left, int top, int right, int bottom, const CString& text);
    // The objects in drawing order; the first is the cursor read-out label.
    const std::vector<CXGraphObject*>& Objects() const { return m_Objects; }
    // Removes every axis and curve and every object that is not held.
    void ResetAll();

    void SetBackColor(COLORREF c) { m_crBackColor = c; }
    void SetGraphColor(COLORREF c) { m_crGraphColor = c; }
    void SetInnerColor(COLORREF c) { m_crInnerColor = c; }
    void ShowLegend(bool show) { m_bShowLegend = show; }
    bool IsLegendShown() const { return m_bShowLegend; }
    void SetInteraction(bool on) { m_bInteraction = on; }
    bool GetInteraction() const { return m_bInteraction; }
    void SetText1(const CString& t) { m_strText1 = t; }
    void SetText2(const CString& t) { m_strText2 = t; }
    CPoint GetMousePoint() const { return m_MousePoint; }
    void SetMargins(int left, int top, int right, int bottom);
    int GetMode() const { return m_opOperation; }
    CXGraphLabel& CursorLabel() { return m_CursorLabel; }
    const std::vector<MeasureDef>& Measures() const { return m_Measures; }
    int GetSelectedCurve() const { return m_nSelectedSerie; }

    // ---- pictures ----
    // Paints the chart at its client size and writes that picture as a 32-bit bitmap file;
    // false when there is no window or the file cannot be completely written (the old file
    // then stays as it was).
    bool SaveBitmap(const CString& file);
    // The window's picture as a packed bitmap (info header and rows); empty without a window.
    std::vector<uint8_t> RenderToDIB();
    // The last painted picture; null before the first paint.
    const CBitmap* Snapshot() const { return m_pSnapshot.get(); }
    // A windowless copy of everything the chart draws, over the same point arrays, so that a
    // picture can be painted on another thread while the window goes on; the arrays must stay
    // in place until the copy is gone. Made and destroyed on the GUI thread.
    std::unique_ptr<CXGraph> CopyForPicture() const;
    // The copy's picture at the given size, as the window paints itself, without selection
    // marks; for the thread that holds the copy.
    QImage PaintPicture(int width, int height);
    // Writes a picture as a 32-bit bitmap file, as SaveBitmap does; any thread.
    static bool WritePicture(const QImage& picture, const CString& file);

    // ---- modes ----
    void CancelMode();
    void ZoomMode();
    void PanMode();
    void CursorMode();
    void MeasureMode();
    void PickMode();
    void ResetZoom();
    void DoZoom();
    void PanBy(int x, int y);
    BOOL HitTest(bool doubleClick, bool testOnly);
    void SnapToCurve(CPoint* point);
    void AddNotation(int curve, int point);
    // The Delete key: removes the object being sized unless it is the first or held.
    bool DeleteSelectedObject();

    // One zoom level back on every axis that has one; tells the parent in any case.
    void UndoZoom();
    // Entries of x axis 0's zoom history; 0 without x axes.
    int GetZoomDepth() const;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnEditItem();
    void OnProperties();
    void OnAddLabel();
    void OnLinearTrend();
    void OnCubicTrend();
    // A new curve of the curve's trend on its axes, with its own points; null when the curve
    // does not exist or has no trend.
    CXGraphDataSerie* AddLinearTrend(int curve);
    CXGraphDataSerie* AddCubicTrend(int curve);
    // x: the curve's x-axis value at the mouse; y: the y of the curve's point nearest to it.
    TDataPoint GetCursorPoint(int curve);
    void MoveCursorToValue(int curve, double x, double y, bool centre);

    // ---- graph archive ----
    // Writes the archive parts of flags (XGRAPH_ARCHIVE_*) through a temporary file renamed
    // over file; false for flags 0 and on any failure (the old file then stays).
    bool Save(const CString& file, int flags);
    // Replaces the chart's contents by the archive's; false when the file cannot be read or is
    // damaged (what was read so far stays).
    bool Load(const CString& file);
    void Serialize(CArchive& ar, int flags);

    // ---- printing ----
    // The print dialog comes from this service; without one Print does nothing.
    void SetPromptService(IPromptService* prompts) { m_pPrompts = prompts; }
    void Print();
    // A document "Graph" of one page on the printer, over its whole page or the rectangle.
    bool PrintTo(CPrinterDC* dc);
    bool PrintToRect(CPrinterDC* dc, int left, int top, int right, int bottom);
    // Paints the chart into dc over its whole device, unscaled.
    void PaintTo(CDC* dc);
    // The rectangle the last print painted, in the chart's (unscaled) pixels.
    CRect m_clPrintRect;

    // ---- window ----
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnRButtonUp(UINT flags, CPoint pt) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- fields ----
    COLORREF m_crBackColor;
    COLORREF m_crGraphColor;
    COLORREF m_crInnerColor;
    bool m_bDoubleBuffer = true;
    bool m_bShowLegend = true;
    bool m_bInteraction = true;
    bool m_bTmpDC = false;
    int m_LegendAlignment = 1;
    bool m_bSnapCursor = true;
    int m_nSnapRange = 10;
    int m_nCursorFlags = 7;
    CDCEx* m_pDrawDC = nullptr;
    CRectTracker* m_pTracker = nullptr;
    CRect m_clInnerRect;
    CRect m_clCurrentMeasure;
    CPoint m_OldPoint;
    int m_opOperation = none;
    int m_nCursorCurve = -1;
    int m_nCursorCurve2 = 0;
    int m_nLeftMargin = 5;
    int m_nTopMargin = 5;
    int m_nRightMargin = 5;
    int m_nBottomMargin = 5;
    int m_nAxisSpace = 5;
    int m_nForcedSnapCurve = -1;
    CRect m_clZoomRect;
    CPoint m_MouseDownPoint;
    CPoint m_OldCursorPoint{-1, -1};
    CPoint m_MouseUpPoint;
    CPoint m_MousePoint;
    bool m_bLButtonDown = false;
    bool m_bRButtonDown = false;
    bool m_bObjectSelected = false;
    double m_fCurrentEditValue = 0.0;
    bool m_bEditValue = false;
    int m_nSelectedSerie = -1;
    double m_fCursorX = 0.0;
    double m_fCursorY = 0.0;
    CString m_strText1;
    CString m_strText2;
    MeasureDef m_MeasureDef;
    std::vector<MeasureDef> m_Measures;
    struct LegendEntry
    {
        CRect rect;
        int curve = -1;
    };
    std::vector<LegendEntry> m_SelectByMarker;

private:
    void Paint(CDCEx* dc, const CRect& client);
    void DrawLegend(CDCEx* dc, CRect& graph);
    void LayoutAxes(CDCEx* dc, const CRect& graph);
    void DrawZoomRect(CDCEx* dc);
    // The band from the drag start to the mouse, cut to the plot.
    CRect DraggedZoomRect() const;
    void DrawCursor(CDCEx* dc);
    void DrawCursorLabel(CDCEx* dc);
    void DrawMeasures(CDCEx* dc);
    void DrawMeasure(CDCEx* dc, CRect rect);
    // The range of every axis of the kind moved by delta (a step counts as span / 10).
    void ShiftAxes(std::vector<CXGraphAxis>& axes, double lowSteps, double highSteps, bool useSpan);
    void Notify(UINT message, WPARAM wParam);
    // The nearest point of curve to x on its x axis; -1 when the curve or axis is gone.
    int NearestPoint(int curve, double x);
    bool CurveAxesValid(int curve) const;
    void DeleteObject(CXGraphObject* object);
    // Moves or sizes the dragged tracker by the mouse's way from the press.
    void TrackTo(CPoint pt);

    CXGraphLabel m_CursorLabel;
    std::vector<CXGraphObject*> m_Objects;
    CXGraphObject* m_pCurrentObject = nullptr;
    std::vector<CXGraphDataSerie> m_Data;
    std::vector<CXGraphAxis> m_XAxis;
    std::vector<CXGraphAxis> m_YAxis;
    std::unique_ptr<CBitmap> m_pSnapshot;
    MarkerFunc m_pDrawFn[8];
    // The side the next automatically placed y axis takes: 0 left, 1 right.
    int m_nNextAutoSide = 0;
    // The tracker being dragged: its object, the handle pressed, where the drag began.
    CXGraphObject* m_pTrackObject = nullptr;
    int m_nTrackHit = -1;
    CPoint m_TrackStart;
    CRect m_TrackStartRect;
    IPromptService* m_pPrompts = nullptr;
    // A copy for a picture: measures its texts as the window does though it has none.
    bool m_bPictureCopy = false;
    // Paints a document "Graph" of one page on the printer over m_clPrintRect.
    bool PrintDocument(CPrinterDC* printer, CDCEx* dc);
    CXGraphDataSerie* AddTrend(int curve, bool cubic);
};
