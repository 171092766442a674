/*
 * Paints a complete chart into a memory canvas without a chart window, saves it, and counts pixels
 * by colour to see that each part was drawn. A FakeChart supplies axes and curves laid out around
 * a fixed plot rectangle. The painting order matters: background, axes, then curves and markers
 * under a clip.
 */
#include "FakeChart.h"
#include "GuiFixture.h"

#include <QDir>
#include <cmath>

namespace
{
class ChartPictureTest : public GuiFixture
{
};
} // namespace

// Axes with titles and grid, a marker line, a colour band and three curves, painted in the
// chart's order; the picture is kept for review.
TEST_F(ChartPictureTest, AxesGridMarkersAndThreeCurves)
{
    FakeChart chart;
    chart.m_graphColor = RGB(230, 230, 230);
    // Leaves 110 pixels on the left and 120 on the right of the 640 wide canvas for the two y axes
    // and their labels.
    chart.m_inner = CRect(110, 30, 520, 350);
    Canvas canvas(640, 400);
    canvas.dc.FillSolidRect(CRect(0, 0, 640, 400), chart.m_graphColor);
    canvas.dc.FillSolidRect(chart.m_inner, RGB(255, 255, 255));

    CXGraphAxis& x = chart.AddLaidOutAxis(CXGraphAxis::xAxis, 0, 10);
    x.m_nOriginX = chart.m_inner.left;
    x.SetLabel("Time [s]");
    x.SetDecimals(1);
    CXGraphAxis& torque = chart.AddLaidOutAxis(CXGraphAxis::yAxis, -1.2, 1.2);
    torque.SetLabel("Torque [N·m]");
    torque.SetDecimals(2);
    torque.SetAxisMarker(0, 0.8, RGB(200, 0, 0), 1);
    torque.SetColorRange(0, -0.25, 0.25, RGB(255, 240, 200), RGB(255, 240, 200), "band", 6);
    CXGraphAxis& speed = chart.AddLaidOutAxis(CXGraphAxis::yAxis, 0, 3000);
    speed.SetLabel("Speed [1/min]");
    speed.SetDecimals(0);
    speed.m_nPlacement = 1;
    // The second y axis stands at the plot's right edge; its grid is switched off, so the torque
    // axis alone supplies the horizontal lines.
    speed.m_nOriginX = chart.m_inner.right;
    speed.SetShowGrid(false);

    std::vector<TDataPoint> sine, cosine, ramp;
    for (int i = 0; i <= 200; ++i)
    {
        // The 201 points reach t = 10, the end of the time axis, where the ramp arrives at 3000,
        // the top of the speed axis.
        const double t = i * 0.05;
        sine.push_back({t, std::sin(t)});
        cosine.push_back({t, 0.8 * std::cos(2 * t)});
        ramp.push_back({t, 300 * t});
    }
    CXGraphDataSerie& a = chart.AddCurve(sine);
    a.SetColor(RGB(0, 0, 255));
    a.SetLineWidth(2);
    a.SetLabel("Torque");
    CXGraphDataSerie& b = chart.AddCurve(cosine);
    b.SetColor(RGB(0, 128, 0));
    b.SetShowMarker(true);
    b.SetMarkerType(1);
    b.SetMarker(3);
    b.SetMarkerSize(8);
    // The last argument puts the ramp on y axis 1, the speed axis.
    CXGraphDataSerie& c = chart.AddCurve(ramp, 0, 1);
    c.SetColor(RGB(255, 0, 0));
    c.SetLineStyle(PS_DASH);

    for (CXGraphAxis& axis : chart.m_yAxes)
        axis.Draw(&canvas.dc);
    x.Draw(&canvas.dc);
    canvas.dc.SaveDC();
    // Keeps curves and markers inside the plot. The axes are drawn earlier because their labels
    // lie outside it.
    canvas.dc.IntersectClipRect(chart.m_inner);
    for (CXGraphDataSerie& curve : chart.m_curves)
        curve.Draw(&canvas.dc);
    // A second pass, so that markers lie on top of all curves.
    for (CXGraphDataSerie& curve : chart.m_curves)
        if (curve.GetShowMarker())
            curve.DrawMarkers(&canvas.dc);
    canvas.dc.RestoreDC(-1);

    const QString path = QDir(ArtifactDir()).filePath("chart_axes_and_curves.png");
    EXPECT_TRUE(canvas.bitmap.Image().save(path, "PNG")) << path.toStdString();
    const CRect plot = chart.m_inner;
    // Lower bounds rather than exact counts, which leaves room for small differences in drawing.
    EXPECT_GT(canvas.CountColour(plot, RGB(0, 0, 255)), 300) << "the sine";
    EXPECT_GT(canvas.CountColour(plot, RGB(0, 128, 0)), 200) << "the cosine and its markers";
    EXPECT_GT(canvas.CountColour(plot, RGB(255, 0, 0)), 150) << "the dashed ramp";
    EXPECT_GT(canvas.CountColour(plot, RGB(150, 150, 150)), 100) << "the grid";
    EXPECT_GT(canvas.CountColour(plot, RGB(255, 240, 200)), 1000) << "the band";
    EXPECT_GT(canvas.CountInked(CRect(0, 0, plot.left, 400)), 100) << "labels left of the plot";
    EXPECT_GT(canvas.CountInked(CRect(plot.right + 2, 0, 640, 400)), 100) << "labels right of the plot";
}
