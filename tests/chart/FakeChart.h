#pragma once
// A small chart for the axis and curve tests: a plot area, axes and curves by value, the
// marker table, and a screen context for measuring. Canvas is a white image to draw into.

#include "display/chart/CDCEx.h"
#include "display/chart/CXGraphAxis.h"
#include "display/chart/CXGraphDataSerie.h"
#include "display/chart/ChartShapes.h"
#include "display/chart/IXGraph.h"

#include <QImage>
#include <memory>
#include <vector>

class FakeChart : public IXGraph
{
public:
    FakeChart()
    {
        // Pointers into these stay valid: nothing here grows past the reserve.
        m_xAxes.reserve(8);
        m_yAxes.reserve(8);
        m_curves.reserve(8);
    }

    CRect GetInnerRect() const override { return m_inner; }
    int GetCurveCount() const override { return static_cast<int>(m_curves.size()); }
    CXGraphDataSerie* GetCurve(int i) override { return &m_curves[i]; }
    int GetXAxisCount() const override { return static_cast<int>(m_xAxes.size()); }
    CXGraphAxis* GetXAxis(int i) override { return &m_xAxes[i]; }
    int GetYAxisCount() const override { return static_cast<int>(m_yAxes.size()); }
    CXGraphAxis* GetYAxis(int i) override { return &m_yAxes[i]; }
    MarkerFunc GetMarker(int symbol) const override
    {
        return symbol >= 0 && symbol < kMarkerShapeCount ? kMarkerShapes[symbol] : nullptr;
    }
    COLORREF GetGraphColor() const override { return m_graphColor; }
    bool IsPickMode() const override { return m_pick; }
    std::unique_ptr<CDCEx> CreateScreenDC() override
    {
        if (!m_hasWindow)
            return nullptr;
        auto dc = std::make_unique<CDCEx>();
        dc->AttachImage(&m_screen, true);
        return dc;
    }
    void InvalidateChart(bool) override { ++m_invalidations; }

    CXGraphAxis& AddAxis(int kind)
    {
        auto& list = kind == CXGraphAxis::xAxis ? m_xAxes : m_yAxes;
        list.emplace_back();
        list.back().m_nAxisKind = kind;
        list.back().SetGraph(this);
        return list.back();
    }

    // An axis laid out as the chart would: x along the plot's bottom, y at its left.
    CXGraphAxis& AddLaidOutAxis(int kind, double min, double max)
    {
        CXGraphAxis& a = AddAxis(kind);
        a.SetRange(min, max);
        a.m_nOriginX = m_inner.left - 1;
        a.m_nOriginY = m_inner.bottom;
        a.m_rcBounds = m_inner;
        a.m_nPlacement = 0;
        return a;
    }

    CXGraphDataSerie& AddCurve(std::vector<TDataPoint>& points, int xAxis = 0, int yAxis = 0)
    {
        m_curves.emplace_back();
        CXGraphDataSerie& c = m_curves.back();
        c.SetGraph(this);
        c.SetPoints(points.data(), static_cast<int>(points.size()), false);
        c.SetAxes(xAxis, yAxis);
        c.SetIndex(static_cast<int>(m_curves.size()) - 1);
        return c;
    }

    CRect m_inner{10, 10, 410, 310};
    COLORREF m_graphColor = RGB(255, 255, 255);
    bool m_pick = false;
    bool m_hasWindow = true;
    int m_invalidations = 0;
    std::vector<CXGraphAxis> m_xAxes;
    std::vector<CXGraphAxis> m_yAxes;
    std::vector<CXGraphDataSerie> m_curves;
    QImage m_screen{1, 1, QImage::Format_RGB32};
};

// A white image with a chart drawing context on it.
struct Canvas
{
    CBitmap bitmap;
    CDCEx dc;
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        bitmap.Image().fill(Qt::white);
        dc.SelectObject(&bitmap);
    }
    COLORREF Pixel(int x, int y) const { return bitmap.GetPixel(x, y); }
    bool Inked(int x, int y) const { return Pixel(x, y) != RGB(255, 255, 255); }
    // The smallest rectangle around every pixel that is not white (right and bottom outside).
    CRect InkedBounds() const
    {
        const QImage& img = bitmap.Image();
        CRect r(img.width(), img.height(), 0, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    r = CRect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                              std::max(r.bottom, y + 1));
        return r;
    }
    int CountColour(const CRect& area, COLORREF c) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += Pixel(x, y) == c;
        return n;
    }
    int CountInked(const CRect& area) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += Inked(x, y);
        return n;
    }
};
