#pragma once
// One axis of the chart: its range and tick step, the look of line, ticks, grid, labels and
// title, colour bands and marker lines across the plot. It converts between values and
// pixels, rounds its range to readable ticks, and draws itself.

#include "CXGraphObject.h"

#include <cfloat>
#include <limits>
#include <vector>

// A band across the plot between two values; 288 bytes as the graph archive stores it.
struct ColorRange
{
    double from = 0.0;
    double to = 0.0;
    COLORREF color1 = 0;
    COLORREF color2 = 0;
    int style = 6; // 0 to 5 a hatch style, 6 solid
    char label[260] = {};
};
static_assert(sizeof(ColorRange) == 288);

// A line across the plot at one value.
struct AxisMarker
{
    double value = 0.0;
    COLORREF color = 0;
    BYTE flag = 1;
    BYTE showValue = 1;
    int penWidth = 1;
    short penStyle = PS_DASH;
    LOGFONT font;
    CString label;
};

class CXGraphAxis : public CXGraphObject
{
public:
    enum Kind
    {
        xAxis = 0,
        yAxis = 1,
    };
    enum Scaling
    {
        logarithmic = 0,
        linear = 1,
    };

    CXGraphAxis();
    CXGraphAxis(const CXGraphAxis& other);
    CXGraphAxis& operator=(const CXGraphAxis& other);
    ~CXGraphAxis() override = default;

    // ---- range and step ----
    // FALSE (nothing changed) when min > max; equal limits are widened.
    BOOL SetRange(double min, double max);
    // As SetRange for the current range only; a step of 0 is computed.
    BOOL SetCurrentRange(double min, double max, double step = 0.0);
    // The owner's range fitted to its data: SetRange, unless the user holds the axis's range
    // (m_bUserRange), which then stays; only the range Zoom out returns to follows the data.
    BOOL FitRange(double min, double max);
    void ResetRange();
    void GetRange(double* min, double* max, double* step) const;
    void CalcStep();
    void SetDecimals(int decimals);
    void AutoScale(CDCEx* dc);
    void ScaleRange(double factor);

    static void GetNiceStep(double* step, int n, double min, double max);
    static void AlignRangeToStep(double* min, double* max, double step);
    static void GetTimeStep(double* step, int n, double min, double max);
    static void AlignTimeRangeToStep(double* min, double* max, double step);
    static double RoundToDecimals(double value, int decimals);
    void FormatSeconds(CString* out, double seconds) const;

    // ---- conversions ----
    // An x axis sets out->x from value[0], a y axis out->y from value[1]; the other is 0.
    void ValueToPoint(CPoint* out, const double value[2]);
    double PixelToValue(int pixel);
    // Index of the point of curve at x = value: the last point at or left of it when the
    // value lies left of the walk's start, else the first point right of it (maybe the count).
    void FindPointIndex(int* index, double value, int curve);

    // ---- layout ----
    int GetMaxLabelWidth(CDCEx* dc);
    int GetMaxLabelHeight(CDCEx* dc);
    // The tick label of v: the date for a date-time axis (unless printfOnly), else m_strFormat.
    CString FormatLabel(double v, bool printfOnly = false) const;
    // The label of the tick at v: as FormatLabel, with the decimals the ticks need (FormatForTicks).
    CString TickLabel(double v) const;
    CSize GetTitleSize(CDCEx* dc);

    // ---- markers, colour ranges, fonts ----
    void SetAxisMarker(int index, double value, COLORREF colour, int width);
    void DeleteAxisMarker(UINT index);
    const AxisMarker* GetAxisMarker(UINT index) const;
    int GetAxisMarkerCount() const { return static_cast<int>(m_AxisMarkers.size()); }
    void SetColorRange(int index, double from, double to, COLORREF color1, COLORREF color2,
                       const CString& label, int style);
    void DeleteColorRange(UINT index);
    void DeleteAllColorRanges() { m_ColorRanges.clear(); }
    void SetLabelFont(const CString& face, int height, int weight);
    void SetLabelFont(const LOGFONT* lf);
    void SetTitleFont(const CString& face, int height, int weight);
    void SetTitleFont(const LOGFONT* lf);

    void Serialize(CArchive& ar) override;

    // ---- drawing ----
    void Draw(CDCEx* dc) override;
    void DrawLogarithmic(CDCEx* dc);
    void DrawColorRanges(CDCEx* dc);
    void DrawAxisMarkers(CDCEx* dc);
    // The pixels the markers of this axis's curves take; draws them when draw is set.
    int DrawCurveMarkers(CDCEx* dc, BOOL draw);
    static void DrawArrow(CDCEx* dc, int x, int y, int direction, int size);
    void DrawCurveMarker(CDCEx* dc, int x, int y, int index, int size, COLORREF colour, BOOL symbol);

    // ---- accessors ----
    void SetAutoScale(bool on) { m_bAutoScale = on; }
    bool GetAutoScale() const { return m_bAutoScale; }
    void SetDisplayFmt(const CString& format) { m_strFormat = format; }
    CString GetDisplayFmt() const { return m_strFormat; }
    void SetLabel(const CString& title) { m_strTitle = title; }
    CString GetLabel() const { return m_strTitle; }
    void SetShowGrid(bool on) { m_bShowGrid = on; }
    bool GetShowGrid() const { return m_bShowGrid; }
    void SetShowMarker(bool on) { m_bShowCurveMarkers = on; }
    bool GetShowMarker() const { return m_bShowCurveMarkers; }
    void SetPlacement(int placement) { m_nPlacement = placement; }
    int GetPlacement() const { return m_nPlacement; }
    void SetWholeSeconds(bool on) { m_bWholeSeconds = on; }
    bool GetDateTime() const { return m_bDateTime; }

    // A zoom by rectangle: the range it replaced, whether the axis scaled itself then and whether
    // the user held that range.
    struct ZoomStep
    {
        double min = 0.0;
        double max = 0.0;
        bool autoScale = true;
        bool userRange = false;
    };
    // Ends a zoom and the user's hold on the range: the axis scales itself again if it did before
    // the first zoom.
    void EndZoom();

    std::vector<ColorRange> m_ColorRanges;
    std::vector<AxisMarker> m_AxisMarkers;
    // The ranges the zooms by rectangle replaced, newest last.
    std::vector<ZoomStep> m_ZoomHistory;
    // The user zoomed, panned or scrolled the range: the owner's fits leave it (FitRange).
    bool m_bUserRange = false;
    double m_dDefaultMin = DBL_MAX;
    double m_dDefaultMax = -DBL_MAX;
    double m_dMin = DBL_MAX;
    double m_dMax = -DBL_MAX;
    double m_dStep = 0.1;
    double m_dEndSpace = 0.0;
    double m_dMarkerSpace = 0.0;
    double m_dSpan = 1.0;
    int m_nOriginY = 0;
    int m_nOriginX = 0;
    int m_nLength = 1;
    CRect m_rcBounds;
    CFont m_LabelFont;
    CFont m_TitleFont;
    int m_nAxisKind = xAxis;
    int m_nScaling = linear;
    int m_nPlacement = 2;
    bool m_bShowCurveMarkers = true;
    bool m_bDateTime = false;
    bool m_bShowGrid = true;
    bool m_bAutoScale = true;
    CString m_strTitle = " ";
    CString m_strFormat = "%5.3f";
    int m_nArrowSize = 5;
    int m_nCurveMarkerSize = 10;
    int m_nTickLength = 5;
    COLORREF m_crGridColor = RGB(150, 150, 150);
    int m_nGridStyle = PS_DOT;
    bool m_bWholeSeconds = false;
    // The tick band the live diagram chose for its time window (0 to 3); nothing reads it.
    int m_nDisplayMode = 0;

private:
    // The range auto-scale rounds and the range it made of it. Each paint rounds the range that
    // was set, not the one the paint before made: rounded again, a range whose new span asks for a
    // wider step would grow at every paint.
    double m_dScaleFromMin = std::numeric_limits<double>::quiet_NaN();
    double m_dScaleFromMax = std::numeric_limits<double>::quiet_NaN();
    double m_dScaledMin = std::numeric_limits<double>::quiet_NaN();
    double m_dScaledMax = std::numeric_limits<double>::quiet_NaN();

    bool IsY() const { return m_nAxisKind == yAxis; }
    CRect PlotRect() const;
    // This axis's index among the chart's axes of its kind; -1 when the chart has none.
    int IndexInGraph() const;
    BOOL ApplyRange(double min, double max, double step, bool setDefault);
    // Equal limits widened as a range of no span is shown; false for min > max.
    bool WidenEqualLimits(double& min, double& max) const;
    CSize LabelExtent(CDCEx* dc, const CString& text);
    // The last label drawn along the axis: the next one is left out when it would cover it or
    // only repeat its text.
    struct LastTickLabel
    {
        bool drawn = false;
        CRect box;
        CString text;
    };
    void DrawTickLabelAndLine(CDCEx* dc, double v, double pos, const CRect& plot, LastTickLabel& last);
    void ReserveEndSpace(CDCEx* dc);
    void DrawBackgroundAndTitle(CDCEx* dc, int top, int right);
    void FinishAxisLine(CDCEx* dc, int top, int right);
    void CopyFrom(const CXGraphAxis& other);
};

// printf of one double through a format the user may have typed: a format that is not one
// floating-point conversion prints the value with "%g" instead of reading past its argument.
CString FormatDoubleSafely(const CString& format, double value);
// Whether format prints exactly one double (and nothing else but text and "%%").
bool IsOneDoubleFormat(const char* format);
// format with its precision raised, where it is too small, to print the ticks first, first + step,
// ... up to largest (the largest magnitude among them) each as itself: a label stands at the value
// it names. Ticks on multiples of a decimal unit get that unit's places; others get two
// significant digits of the step, which keeps a label within a twentieth of a step of its tick.
// A format that is not one double conversion of e, f or g is returned as it is.
CString FormatForTicks(const CString& format, double first, double step, double largest);
