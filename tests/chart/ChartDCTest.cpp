/*
 * Checks chart drawing by painting on in-memory images and reading the pixels back. Device gives
 * an image a chosen resolution, so one context class can stand for a 96-dpi screen or a 600-dpi
 * page, and Inked() reports the bounds of what was painted. Coordinates scale through the
 * context's m_bScale flag, which the printing cases set before they create a selector or draw. The
 * marker, text and colour tests paint or measure on a Canvas instead, while the vector test is
 * plain arithmetic.
 */
#include "FakeChart.h"
#include "GuiFixture.h"
#include "display/chart/ChartFont.h"

#include <cmath>

namespace
{
class ChartDCTest : public GuiFixture
{
};

// A device of the given resolution, as a printer's page would be.
struct Device
{
    // Declared before dc so that it is destroyed after it: the context paints on this image and
    // must not outlive it.
    QImage image;
    CDCEx dc;
    Device(int dpi, int w = 400, int h = 200) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        // Qt stores resolution in whole dots per metre, and an inch is 0.0254 m: 600 dpi becomes
        // 23622. 75 dpi rounds to 2953, slightly more than 75 when turned back, so an exact factor
        // of 1.28 needs the dpi read back as a whole number.
        image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        dc.AttachImage(&image);
    }
    CRect Inked() const
    {
        // Starts inside out, so the first inked pixel sets all four edges. A blank image returns
        // this inverted rectangle, with negative width and height.
        CRect r(image.width(), image.height(), 0, 0);
        // Any pixel that is not pure white counts as ink; the mask drops the unused top byte of
        // the 32-bit format. Right and bottom are exclusive, hence the + 1.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    r = CRect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                              std::max(r.bottom, y + 1));
        return r;
    }
};
} // namespace

TEST_F(ChartDCTest, ScaleFactorsAreTheRatioOfDeviceAndScreenNeverBelowOne)
{
    // Against a 96-dpi screen, 600 / 96 = 6.25 and 192 / 96 = 2. For the coarser 75-dpi device the
    // ratio is turned over, 96 / 75 = 1.28, which keeps it from falling below one.
    struct Row
    {
        int dpi;
        float factor;
    } rows[] = {{600, 6.25f}, {75, 1.28f}, {96, 1.0f}, {192, 2.0f}};
    for (const Row& row : rows)
    {
        Device device(row.dpi);
        device.dc.PrepareFactors();
        EXPECT_TRUE(device.dc.m_bFactorsKnown);
        EXPECT_FLOAT_EQ(device.dc.m_fScaleX, row.factor) << row.dpi;
        EXPECT_FLOAT_EQ(device.dc.m_fScaleY, row.factor) << row.dpi;
        EXPECT_FALSE(device.dc.m_bMonochrome) << "a 32-bit device draws in colour";
    }
}

TEST_F(ChartDCTest, PrintingScalesCoordinatesAndSolidPensOnly)
{
    {
        // PrepareFactors is not called here, so the expected sizes also show that the factors are
        // worked out on demand. The pen's 1 x 6.25 is cut to 6.
        Device device(600);
        device.dc.m_bScale = true;
        CPenSelector pen(RGB(0, 0, 0), 1, &device.dc, PS_SOLID);
        EXPECT_EQ(pen.Pen().m_width, 6);
        device.dc.MoveTo(10, 10);
        device.dc.LineTo(50, 10);
        // (10,10)-(50,10) lands at x 62..312 and y 62, 6 px thick.
        const CRect ink = device.Inked();
        EXPECT_EQ(ink.Height(), 6) << "a 1-px solid pen prints 6 px wide";
        EXPECT_NEAR(ink.left, 62, 3);
        EXPECT_NEAR(ink.right, 312, 3);
    }
    {
        // The endpoints scale as before, but a dotted pen keeps its width.
        Device device(600);
        device.dc.m_bScale = true;
        CPenSelector pen(RGB(0, 0, 0), 1, &device.dc, PS_DOT);
        EXPECT_EQ(pen.Pen().m_width, 1);
        device.dc.MoveTo(10, 10);
        device.dc.LineTo(50, 10);
        EXPECT_EQ(device.Inked().Height(), 1) << "a dotted pen stays 1 px wide";
    }
}

TEST_F(ChartDCTest, WithoutScalingCoordinatesPassUnchanged)
{
    // Each row draws one shape twice at 600 dpi, without and with m_bScale, which shows that the
    // flag and not the resolution turns scaling on. Edges scale by 6.25 and drop the fraction: 10
    // gives 62, 20 gives 125, 30 gives 187.
    struct Row
    {
        const char* what;
        std::function<void(CDCEx&)> draw;
        CRect unscaled;
        CRect printed;
    };
    const Row rows[] = {
        {"FillSolidRect", [](CDCEx& dc) { dc.FillSolidRect(CRect(10, 10, 30, 20), RGB(255, 0, 0)); },
         CRect(10, 10, 30, 20), CRect(62, 62, 187, 125)},
        {"FillSolidRect x,y,cx,cy", [](CDCEx& dc) { dc.FillSolidRect(10, 10, 20, 10, RGB(255, 0, 0)); },
         CRect(10, 10, 30, 20), CRect(62, 62, 187, 125)},
        {"Rectangle", [](CDCEx& dc) { dc.Rectangle(10, 10, 30, 20); }, CRect(10, 10, 30, 20),
         CRect(62, 62, 187, 125)},
        {"Ellipse", [](CDCEx& dc) { dc.Ellipse(10, 10, 30, 20); }, CRect(10, 10, 30, 20),
         CRect(62, 62, 187, 125)},
        {"Polygon",
         [](CDCEx& dc)
         {
             // The outline inks its last vertices, so corners at 29 and 19 fill the same exclusive
             // bounds as the other shapes. Scaled, 29 gives 181 and 19 gives 118, and one more
             // pixel makes 182 and 119.
             const CPoint pts[] = {{10, 10}, {29, 10}, {29, 19}, {10, 19}};
             CBrushSelector brush(RGB(0, 0, 255), &dc);
             dc.Polygon(pts, 4);
         },
         CRect(10, 10, 30, 20), CRect(62, 62, 182, 119)},
    };
    for (const Row& row : rows)
    {
        Device plain(600);
        row.draw(plain.dc);
        EXPECT_EQ(plain.Inked(), row.unscaled) << row.what;

        Device printing(600);
        printing.dc.m_bScale = true;
        row.draw(printing.dc);
        const CRect ink = printing.Inked();
        EXPECT_NEAR(ink.left, row.printed.left, 1) << row.what;
        EXPECT_NEAR(ink.top, row.printed.top, 1) << row.what;
        EXPECT_NEAR(ink.right, row.printed.right, 1) << row.what;
        EXPECT_NEAR(ink.bottom, row.printed.bottom, 1) << row.what;
    }
}

TEST_F(ChartDCTest, FontSelectorScalesWhenPrintingAndRestoresThePreviousFont)
{
    Device device(600);
    CQuickFont font("Arial", 13, FW_NORMAL);
    CFont* before = device.dc.GetCurrentFont();
    {
        // Without scaling the caller's own font object is selected; leaving the block destroys the
        // selector, which puts the earlier font back.
        CFontSelector unscaled(&font, &device.dc, false);
        EXPECT_EQ(device.dc.GetCurrentFont(), &font);
    }
    EXPECT_EQ(device.dc.GetCurrentFont(), before);
    device.dc.m_bScale = true;
    {
        CFontSelector scaled(&font, &device.dc, true);
        LOGFONT lf;
        device.dc.GetCurrentFont()->GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, 75) << "(13 - 1) x 6.25";
        EXPECT_STREQ(lf.lfFaceName, "Arial");
    }
    EXPECT_EQ(device.dc.GetCurrentFont(), before);
}

TEST_F(ChartDCTest, MarkerShapesStayInTheirSquareInTheirColour)
{
    for (int shape = 0; shape < kMarkerShapeCount; ++shape)
    {
        Canvas canvas(40, 40);
        // The square covers pixels 10 to 19, so its exclusive right and bottom edges are 20; the
        // limits below allow one pixel more on each side.
        kMarkerShapes[shape](10, 10, 10, RGB(255, 0, 0), 0, &canvas.dc);
        const CRect ink = canvas.InkedBounds();
        // The cross's 2-px pen may reach one pixel past the square.
        EXPECT_GE(ink.left, 9) << shape;
        EXPECT_GE(ink.top, 9) << shape;
        EXPECT_LE(ink.right, 21) << shape;
        EXPECT_LE(ink.bottom, 21) << shape;
        EXPECT_GT(canvas.CountColour(CRect(9, 9, 21, 21), RGB(255, 0, 0)), 0) << shape;
    }
    // Black and white: the cross is black and 2 px wide.
    Canvas mono(40, 40);
    mono.dc.m_bMonochrome = true;
    // Marks the factors as already worked out, so that the monochrome flag set by hand stands
    // although the canvas itself has colour.
    mono.dc.m_bFactorsKnown = true;
    MarkerCross(10, 10, 10, RGB(255, 0, 0), 0, &mono.dc);
    EXPECT_EQ(mono.CountColour(CRect(0, 0, 40, 40), RGB(255, 0, 0)), 0);
    int widest = 0;
    for (int y = 10; y < 20; ++y)
    {
        // Counts the black pixels of the whole row, whether or not they touch.
        int n = 0;
        for (int x = 0; x < 40; ++x)
            n += mono.Pixel(x, y) == RGB(0, 0, 0);
        widest = std::max(widest, n);
    }
    EXPECT_GE(widest, 4) << "two strokes of 2 px cross at the middle";
}

TEST_F(ChartDCTest, MultilineExtentIsTheWidestLineByAllLines)
{
    Canvas canvas(10, 10);
    CQuickFont font("Arial", 14, FW_NORMAL);
    // Extents depend on the selected font, so it must be in place before any measuring.
    CFontSelector select(&font, &canvas.dc, false);
    const CSize shortLine = canvas.dc.GetTextExtent("ab");
    const CSize longLine = canvas.dc.GetTextExtent("a much longer line");
    CSize both;
    // The longer line comes second, so measuring only the first line would fail the width check.
    GetTextExtentMultiline(&both, &canvas.dc, "ab\na much longer line");
    EXPECT_EQ(both.cx, longLine.cx);
    EXPECT_EQ(both.cy, 2 * longLine.cy);
    CSize one;
    GetTextExtentMultiline(&one, &canvas.dc, "ab");
    EXPECT_EQ(one, shortLine);
}

TEST_F(ChartDCTest, VectorOperations)
{
    // Distances are to the endless line through a and b: for p = (5, 1) the nearest end point is
    // about 3.16 away, yet the result is 1. When a equals b there is no direction, and the
    // distance to that point is used: (3, 3) to (6, 7) gives 5.
    struct Row
    {
        CPoint a, b, p;
        double distance;
    } rows[] = {
        {{0, 0}, {2, 0}, {0, 1}, 1.0}, {{0, 0}, {2, 0}, {5, 1}, 1.0}, // the line runs on past its points
        {{0, 0}, {0, 4}, {3, 9}, 3.0}, {{0, 0}, {4, 4}, {4, 0}, std::sqrt(8.0)},
        {{3, 3}, {3, 3}, {6, 7}, 5.0}, // one point: its distance
    };
    for (const Row& r : rows)
        EXPECT_NEAR(DistanceToLine(r.a, r.b, r.p), r.distance, 1e-12);

    EXPECT_NEAR(VecNormalize({3, 4}).x, 0.6, 1e-12);
    EXPECT_NEAR(VecNormalize({3, 4}).y, 0.8, 1e-12);
    // A zero vector has no direction and comes back unchanged instead of being divided by its zero
    // length.
    EXPECT_EQ(VecNormalize({0, 0}), (CVector2D{0, 0}));
    EXPECT_NEAR(VecCosAngle({1, 0}, {1, 1}), std::sqrt(0.5), 1e-12);
    EXPECT_TRUE(VecArePerpendicular({2, 1}, VecPerpendicular({2, 1})));
    CVector2D normal;
    double c = 0;
    // Two equal points define no line, which the return value reports. The next call is an ASSERT
    // because normal and c are used after it.
    EXPECT_FALSE(LineThroughPoints({1, 1}, {1, 1}, &normal, &c));
    ASSERT_TRUE(LineThroughPoints({0, 2}, {4, 2}, &normal, &c));
    // Points on the line satisfy normal · p = c. (7, 2) lies on y = 2 beyond both given points,
    // and the check holds whichever way the normal points.
    EXPECT_NEAR(std::fabs(VecDot(normal, {7, 2}) - c), 0.0, 1e-12);
    // Elements are given row by row. Multiplying by the swap matrix on the right exchanges the
    // columns; the reverse order would exchange the rows and give 3, 4, 1, 2.
    const CMatrix2D m = MatMul({1, 2, 3, 4}, {0, 1, 1, 0});
    EXPECT_EQ(m.a11, 2);
    EXPECT_EQ(m.a12, 1);
    EXPECT_EQ(m.a21, 4);
    EXPECT_EQ(m.a22, 3);
}

TEST_F(ChartDCTest, ContrastColourBoxAndSemiTransparentFill)
{
    EXPECT_EQ(ContrastColor(RGB(0, 0, 255)), RGB(0, 0, 0)) << "mean 85";
    EXPECT_EQ(ContrastColor(RGB(200, 200, 200)), RGB(255, 255, 255));

    Canvas canvas(40, 40);
    DrawColorBox(&canvas.dc, ColorBox{CRect(5, 5, 25, 25), RGB(255, 0, 0), RGB(0, 0, 0), 6});
    EXPECT_EQ(canvas.Pixel(15, 15), RGB(255, 0, 0));
    // The border lies inside the rectangle: pixels 5 and 24 carry it, while 25 is the exclusive
    // edge and stays white.
    EXPECT_EQ(canvas.Pixel(5, 15), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(24, 24), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(25, 25), RGB(255, 255, 255));

    FillSemiTransparent(&canvas.dc, CRect(30, 30, 40, 40), RGB(0, 0, 0), 128);
    const COLORREF mixed = canvas.Pixel(35, 35);
    // Black at 128 of 255 over white leaves 255 - 128 = 127; the tolerance of 1 allows for
    // rounding in the blend.
    EXPECT_NEAR(GetRValue(mixed), 127, 1);
    EXPECT_EQ(canvas.Pixel(29, 29), RGB(255, 255, 255));
}
