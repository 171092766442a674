#pragma once
// One curve of the chart: its points (usually the owner's array, not copied), the axes it is
// drawn against, its look, and the pixel segments its last painting left for hit testing.

#include "CCurveSegments.h"
#include "CPolynomialSolver.h"
#include "CXGraphObject.h"
#include "TDataPoint.h"

#include <vector>

class CXGraphDataSerie : public CXGraphObject
{
public:
    CXGraphDataSerie() = default;
    CXGraphDataSerie(const CXGraphDataSerie& other);
    CXGraphDataSerie& operator=(const CXGraphDataSerie& other);
    ~CXGraphDataSerie() override;

    // The curve's points: the caller's array as it is, or a copy the curve keeps and frees.
    void SetPoints(TDataPoint* points, int count, bool copy);
    // The owner vouches that no x of the points handed over falls (nor is NaN), as it knows from
    // adding them: the painting then need not read every point to find out. Until the next
    // SetPoints.
    void SetXNeverFalls(bool known) { m_bXNeverFallsKnown = known; }
    double GetX(int i) const;
    double GetY(int i) const;
    int GetCount() const { return m_nCount; }
    const TDataPoint* GetPoints() const { return m_pData; }

    void Serialize(CArchive& ar) override;
    void Draw(CDCEx* dc) override;
    void DrawMarkers(CDCEx* dc);
    // Whether (px, py) lies within the tolerance (half the width, at least 1) of the line
    // through the segment's ends.
    BOOL HitTestSegment(int x1, int y1, int x2, int y2, int px, int py, int width) const;
    void AddSegment(int x1, int y1, int x2, int y2) { m_Segments.Add({x1, y1, x2, y2}); }
    std::vector<CurveSegment> GetSegments() const
    {
        MakeDeferredSegments();
        return m_Segments.ToVector();
    }
    // Calls f with each segment in order until it returns true; true when one did.
    template <class F> bool FindSegment(F f) const
    {
        MakeDeferredSegments();
        return m_Segments.Find(f);
    }

    // ---- accessors ----
    void SetLabel(const CString& name) { m_strLabel = name; }
    CString GetLabel() const { return m_strLabel; }
    void SetLineWidth(int width) { m_nLineWidth = width; }
    int GetLineWidth() const { return m_nLineWidth; }
    void SetLineStyle(int style) { m_nLineStyle = style; }
    int GetLineStyle() const { return m_nLineStyle; }
    void SetLineType(int type) { m_nLineType = type; }
    int GetLineType() const { return m_nLineType; }
    void SetMarkerType(int type) { m_nMarkerType = type; }
    int GetMarkerType() const { return m_nMarkerType; }
    void SetMarker(int symbol) { m_nMarker = symbol; }
    int GetMarker() const { return m_nMarker; }
    void SetMarkerSize(int size) { m_nMarkerSize = size; }
    int GetMarkerSize() const { return m_nMarkerSize; }
    void SetShowMarker(bool show) { m_bShowMarker = show; }
    bool GetShowMarker() const { return m_bShowMarker; }
    void SetFillStyle(int style) { m_nFillStyle = style; }
    int GetFillStyle() const { return m_nFillStyle; }
    void SetFillCurve(short target) { m_nFillCurve = target; }
    short GetFillCurve() const { return m_nFillCurve; }
    void SetFillTransparent(bool on) { m_bFillTransparent = on; }
    bool GetFillTransparent() const { return m_bFillTransparent; }
    void SetFill(BOOL fill, short target)
    {
        m_bFillBeneath = fill;
        m_nFillCurve = target;
    }
    bool GetFillBeneath() const { return m_bFillBeneath; }
    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetXAxis() const { return m_nXAxis; }
    int GetYAxis() const { return m_nYAxis; }
    void SetAxes(int xAxis, int yAxis)
    {
        m_nXAxis = xAxis;
        m_nYAxis = yAxis;
    }
    void ResetIndexRange()
    {
        m_nFirstIndex = 0;
        m_nLastIndex = m_nCount - 1;
    }

    // The curve's settings in one fixed record, the name cut to 259 characters.
    struct PropertyRecord
    {
        int count = 0;
        int firstIndex = 0;
        int lastIndex = 0;
        int xAxis = 0;
        int yAxis = 0;
        int index = 0;
        int lineWidth = 0;
        int fillStyle = 0;
        int markerType = 0;
        int marker = 0;
        int markerSize = 0;
        int lineStyle = 0;
        BYTE valid = 1;
        bool showMarker = false;
        bool fillBeneath = false;
        short fillCurve = 0;
        bool fillTransparent = false;
        COLORREF fillColor = 0;
        char name[260] = {};
        int lineType = 0;
    };
    void GetPropertyRecord(PropertyRecord* record) const;

    // ---- trends and moving averages: new arrays the caller owns; empty when none ----
    std::vector<TDataPoint> LinearTrend(int extra) const;
    std::vector<TDataPoint> CubicTrend(int extra) const;
    std::vector<TDataPoint> PolynomialTrend(int terms, int extra);
    std::vector<TDataPoint> SimpleMovingAverage(int window) const;
    std::vector<TDataPoint> ExponentialMovingAverage(int window) const;
    std::vector<TDataPoint> WeightedMovingAverage(int window) const;
    std::vector<TDataPoint> TriangularMovingAverage(int window) const;
    std::vector<TDataPoint> SineMovingAverage(int window) const;
    static double TriangularWeight(int N, int n, int k);

    TDataPoint* m_pData = nullptr;
    int m_nCount = 0;
    int m_nFirstIndex = 0;
    int m_nLastIndex = 0;
    int m_nXAxis = 0;
    int m_nYAxis = 0;
    int m_nIndex = 0;
    int m_nLineWidth = 1;
    int m_nFillStyle = 6;
    int m_nMarkerType = 0;
    int m_nMarker = 0;
    int m_nMarkerSize = 10;
    int m_nLineStyle = PS_SOLID;
    bool m_bAutoDelete = false;
    bool m_bShowMarker = false;
    bool m_bFillBeneath = false;
    bool m_bFillTransparent = true;
    COLORREF m_crFillColor = RGB(255, 255, 255);
    CString m_strLabel = " ";
    int m_nLineType = 0;
    short m_nFillCurve = 1;
    // Made by the painting, or from m_Deferred when first asked for.
    mutable CCurveSegments m_Segments;
    // What a painting of wandering points drew from, for their segments: points [first, end),
    // start the pixel of the first, under the linear mappings origin + (v - min) * perValue
    // (minus for y), within the plot inner.
    struct DeferredSegments
    {
        bool pending = false;
        int first = 0;
        int end = 0;
        CPoint start;
        double xOrigin = 0.0, xMin = 0.0, xPerValue = 0.0;
        double yOrigin = 0.0, yMin = 0.0, yPerValue = 0.0;
        CRect inner;
    };
    mutable DeferredSegments m_Deferred;
    CPolynomialSolver m_PS;
    // Draw maps linear axes inline and leaves out segments beyond one edge of the plot; the
    // pixels are the same either way.
    bool m_bFastPath = true;
    bool m_bXNeverFallsKnown = false;

private:
    void FreePoints();
    // The segments a painting left to be made: made now, from the points it drew.
    void MakeDeferredSegments() const;
    // Whether x never falls over the points [first, end).
    bool XNeverFallsIn(int first, int end) const;
    void CopyFrom(const CXGraphDataSerie& other);
    // The axes the curve is drawn against; null when the chart lacks one.
    CXGraphAxis* XAxis() const;
    CXGraphAxis* YAxis() const;
    // The curve the fill runs down to, or null for the plot's bottom edge.
    CXGraphDataSerie* FillTarget() const;
    // For x never falling: the points [*first, *end) that reach between the pixel columns left
    // and right (exclusive) under the given linear mapping; the arguments stay as they are
    // when x falls anywhere or nothing lies beyond the columns.
    void VisibleIndexRange(int left, int right, int origin, double min, double perValue, int* first,
                           int* end) const;
    // The x interval [*from, *to) of pixel column col under the given linear mapping; false
    // when it is not found exactly (then the caller maps point by point).
    static bool ColumnInterval(int col, int origin, double min, double perValue, double* from, double* to);
    int ExtraPoints(int extra) const { return (m_nCount >= 2 && extra > 0) ? extra : 0; }
};

// Point i of curve in pixels, through the given axes.
CPoint CurvePointToPixel(const CXGraphDataSerie& curve, int i, CXGraphAxis* xAxis, CXGraphAxis* yAxis);
