/*
 * Drives a chart control through its mouse, key and paint handlers and checks what it draws,
 * stores and reports. The fixture puts a 400 by 300 chart inside a parent window that logs the
 * chart's notifications, and most tests load the same three curves with fixed axis ranges.
 * Painting lays the chart out, so tests paint first, then turn data values into pixels, feed those
 * pixels to the handlers, and read the result from the axes, the objects, the log or the picture.
 * Notifications are read by flushing the queue and emptying the log, so a test drops earlier ones
 * before the step it checks.
 */
#include "GuiFixture.h"
#include "TempDir.h"
#include "display/chart/CXGraph.h"
#include "platform/CMenuRunner.h"
#include "platform/CWndClass.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <thread>

namespace
{
// The chart's parent: records the chart's notifications in the order they arrive.
class CRecordingParent : public CWnd
{
public:
    // Picks the chart's messages by a numeric range, so it relies on the notification codes lying
    // between the two named ends. Recorded messages still go on to CWnd, which leaves the window's
    // normal handling unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_XGRAPH_YAXIS_CLICK && message <= WM_XGRAPH_CURVE_SELECTED)
        {
            // WPARAM is unsigned. Going through intptr_t keeps the sign, so a curve index of -1 is
            // stored as -1 and not as a huge positive number.
            notes.push_back({message, static_cast<long long>(static_cast<intptr_t>(wParam))});
            lParams.push_back(lParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Holds just what two notifications are compared by. The lParam is kept apart so that the
    // defaulted equality ignores it and expected notes can be written as {message, index}.
    struct Note
    {
        UINT message;
        long long wParam;
        friend bool operator==(const Note&, const Note&) = default;
    };
    std::vector<Note> notes;
    // Filled in step with notes, but Notes() empties notes and leaves this one growing. After the
    // first such call the indices no longer match; read the latest entry with back().
    std::vector<LPARAM> lParams;
};

// Opens in binary mode so no byte is translated. A file that cannot be opened gives an empty
// vector, so callers check the size before they index into the result.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number: the bytes 0x90, 0x01, 0, 0 give 400. The top byte is made unsigned
// before its shift so that a set high bit does not land in a signed int. There is no bounds check,
// so b must hold at least at + 4 bytes.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class XGraphTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.Create("ChartTestParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        // The chart covers the parent from (0, 0), so its client pixels run over the full 400 by
        // 300 area. The bitmap sizes and fixed pixel positions in the tests depend on this size.
        ASSERT_TRUE(
            chart.Create(CXGraph::kClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1));
        // Known colours for the margins and the plot: the bitmap test looks for these exact bytes,
        // and white ground lets tests recognise ink by its colour.
        chart.SetBackColor(RGB(212, 208, 200));
        chart.SetGraphColor(RGB(212, 208, 200));
        chart.SetInnerColor(RGB(255, 255, 255));
    }
    void TearDown() override
    {
        // The child goes first, while its parent window still exists.
        chart.DestroyWindow();
        parent.DestroyWindow();
    }

    // Three curves on x axis 0 and y axis 0, each over [0, 10] with 11 points.
    void ThreeCurves()
    {
        // Curve 0 is flat at 2, curve 1 rises from 5 to 8 as 5 + 0.3x, and curve 2 is flat at 8.
        // At x = 5 they lie at 2, 6.5 and 8, far enough apart for a test to aim at one of them; at
        // x = 10 curves 1 and 2 meet.
        for (int c = 0; c < 3; ++c)
        {
            for (int i = 0; i <= 10; ++i)
                points[c].push_back({static_cast<double>(i), 2.0 + 3.0 * c + (c == 1 ? 0.3 * i : 0.0)});
            // Registered without a copy, so the curves point into these vectors. Resizing one of
            // them while its curve is registered would leave the chart with a dangling pointer.
            chart.SetData(points[c].data(), 11, c, 0, 0, false, false);
        }
        // The tick step follows the plot's size: set the ranges again once it is laid out.
        chart.GetXAxis(0)->SetRange(0, 10);
        chart.GetYAxis(0)->SetRange(0, 10);
        Paint();
        chart.GetXAxis(0)->SetRange(0, 10);
        chart.GetYAxis(0)->SetRange(0, 10);
        // Fixed ranges, as the live diagram keeps them; autoscale would round them at each paint.
        chart.GetXAxis(0)->SetAutoScale(false);
        chart.GetYAxis(0)->SetAutoScale(false);
        chart.GetCurve(0)->SetLabel("Torque");
        chart.GetCurve(1)->SetLabel("Speed");
        chart.GetCurve(2)->SetLabel("Angle");
    }

    // Draws at once, without waiting for a paint message, and drops the returned picture. Its use
    // here is the side effect: the layout, such as the plot rectangle and the axis lengths, is up
    // to date afterwards.
    void Paint() { chart.RenderSurface(); }
    // Pixel of (x, y) on curve c's axes.
    CPoint At(double x, double y, int c = 0)
    {
        CPoint p;
        // The result follows the axis ranges as they are now, even when the screen still shows an
        // older view. A failed conversion is reported but does not stop the test, because At
        // returns a value and cannot use a fatal assertion.
        EXPECT_TRUE(CurveValueToPixel(&chart, c, x, y, &p));
        return p;
    }
    // What the parent heard besides the hover test's curve notes.
    std::vector<CRecordingParent::Note> NotesBesidesHover()
    {
        std::vector<CRecordingParent::Note> out;
        // Goes through Notes(), so the hover notes are taken out of the log as well and cannot be
        // read later.
        for (const auto& n : Notes())
            if (n.message != WM_XGRAPH_CURVE_SELECTED)
                out.push_back(n);
        return out;
    }
    std::vector<CRecordingParent::Note> Notes()
    {
        // Notifications may still be waiting in the queue, so they are delivered before the log is
        // copied and emptied. A call whose result is ignored is how tests discard what came
        // before.
        Flush();
        auto n = parent.notes;
        parent.notes.clear();
        return n;
    }
    // These helpers call the handlers directly, with chart client coordinates, so no real pointer
    // or window focus is involved and the effects are complete on return, apart from posted
    // notifications.
    void Press(CPoint p) { chart.OnLButtonDown(MK_LBUTTON, p); }
    void Drag(CPoint p) { chart.OnMouseMove(MK_LBUTTON, p); }
    void Release(CPoint p) { chart.OnLButtonUp(0, p); }
    void Click(CPoint p)
    {
        // The pointer arrives before it presses, as with a real mouse. This runs the hover test
        // too, so the notes of a click include hover notes for the same point.
        chart.OnMouseMove(0, p);
        Press(p);
        Release(p);
    }
    void Hover(CPoint p) { chart.OnMouseMove(0, p); }

    CRecordingParent parent;
    CXGraph chart;
    std::vector<TDataPoint> points[3];
};
} // namespace

TEST_F(XGraphTest, SetDataMakesCurvesAndAxesOnDemand)
{
    std::vector<TDataPoint> a{{0, 1}, {1, 3}, {2, 2}};
    std::vector<TDataPoint> b{{0, 5}, {1, 6}};
    ASSERT_NE(chart.SetData(a.data(), 3, 0, 0, 0, true, false), nullptr);
    EXPECT_EQ(chart.GetCurveCount(), 1);
    EXPECT_EQ(chart.GetXAxisCount(), 1);
    EXPECT_EQ(chart.GetYAxisCount(), 1);
    // Curve 1 names x axis 0, which exists, and y axis 1, which does not, so just one new axis
    // appears.
    ASSERT_NE(chart.SetData(b.data(), 2, 1, 0, 1, true, false), nullptr);
    EXPECT_EQ(chart.GetCurveCount(), 2);
    EXPECT_EQ(chart.GetXAxisCount(), 1) << "x axis 0 is shared";
    EXPECT_EQ(chart.GetYAxisCount(), 2);
    EXPECT_EQ(chart.GetCurve(1)->GetYAxis(), 1);

    // Refused registrations change nothing.
    struct Case
    {
        const char* what;
        TDataPoint* points;
        int count;
        // A curve index may equal the current count, which appends, as index 1 did above. Index 5
        // with two curves would leave a gap and is refused.
        int curve;
    } refused[] = {{"null points", nullptr, 3, 0},
                   {"no points", a.data(), 0, 0},
                   {"curve past the end", a.data(), 3, 5}};
    for (const Case& c : refused)
    {
        EXPECT_EQ(chart.SetData(c.points, c.count, c.curve, 0, 0, true, false), nullptr) << c.what;
        EXPECT_EQ(chart.GetCurveCount(), 2) << c.what;
        // The null and empty cases both aim at curve 0, so its old points and count must survive
        // the refusal.
        EXPECT_EQ(chart.GetCurve(0)->GetPoints(), a.data()) << c.what;
        EXPECT_EQ(chart.GetCurve(0)->GetCount(), 3) << c.what;
    }

    // Re-registering keeps the curve's look; a copy is the curve's own.
    CXGraphDataSerie* c0 = chart.GetCurve(0);
    c0->SetLabel("Torque");
    c0->SetColor(RGB(1, 2, 3));
    c0->SetLineStyle(PS_DASH);
    c0->SetLineWidth(3);
    std::vector<TDataPoint> longer{{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    ASSERT_EQ(chart.SetData(longer.data(), 4, 0, 0, 0, false, true), chart.GetCurve(0));
    // Fetched again after the registration, so the checks below do not depend on the curve object
    // keeping its address.
    c0 = chart.GetCurve(0);
    EXPECT_EQ(c0->GetLabel(), "Torque");
    EXPECT_EQ(c0->GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(c0->GetLineStyle(), PS_DASH);
    EXPECT_EQ(c0->GetLineWidth(), 3);
    EXPECT_EQ(c0->GetCount(), 4);
    EXPECT_NE(c0->GetPoints(), longer.data()) << "copied when asked";
    // Writing to the caller's array is the real proof of a copy: the curve must still read 4.0 at
    // index 3.
    longer[3].fYVal = 99;
    EXPECT_EQ(c0->GetY(3), 4.0);
    // The curve's own copy given back stays valid and the curve's own.
    ASSERT_NE(chart.SetData(const_cast<TDataPoint*>(c0->GetPoints()), 4, 0, 0, 0, false, false), nullptr);
    // The buffer passed in was the one the curve already owned. Freeing the old buffer before
    // taking over the new pointer would leave the curve reading freed memory, so the values are
    // read back here.
    EXPECT_EQ(chart.GetCurve(0)->GetCount(), 4);
    EXPECT_EQ(chart.GetCurve(0)->GetY(3), 4.0);
    // Marks that the curve frees its points itself. It has to stay set although this call did not
    // ask for a copy, or the buffer would have no owner.
    EXPECT_TRUE(chart.GetCurve(0)->m_bAutoDelete);
    // And registering the caller's array again frees that copy (ASan would see a leak).
    ASSERT_NE(chart.SetData(a.data(), 3, 0, 0, 0, false, false), nullptr);
    EXPECT_EQ(chart.GetCurve(0)->GetPoints(), a.data());
}

TEST_F(XGraphTest, DefaultCurveColoursFollowTheTable)
{
    std::vector<TDataPoint> p{{0, 0}, {1, 1}};
    // Indices are added in rising order because a curve can be appended but not placed beyond the
    // end.
    for (int i = 0; i < 13; ++i)
        ASSERT_NE(chart.SetData(p.data(), 2, i, 0, 0, false, false), nullptr);
    EXPECT_EQ(chart.GetCurve(0)->GetColor(), 0xFF0000u);
    EXPECT_EQ(chart.GetCurve(2)->GetColor(), 0x008000u);
    // Curves 2 and 4 share a colour, and curve 12 comes back to curve 0's. A default colour
    // therefore does not identify a curve.
    EXPECT_EQ(chart.GetCurve(4)->GetColor(), 0x008000u);
    EXPECT_EQ(chart.GetCurve(8)->GetColor(), 0x0A6CE3u);
    EXPECT_EQ(chart.GetCurve(12)->GetColor(), 0xFF0000u);
}

TEST_F(XGraphTest, FitAndAutoscaleSetTheAxesToTheExtent)
{
    std::vector<TDataPoint> p{{2, -1}, {4, NAN}, {3, 7}};
    // The last argument asks for the axes to be fitted to the data. The point at x = 4 has no
    // valid y, yet its x still counts: the x range ends at 4 while the y range is taken from -1
    // and 7 alone.
    chart.SetData(p.data(), 3, 0, 0, 0, false, false, true);
    double mn, mx, step;
    chart.GetXAxis(0)->GetRange(&mn, &mx, &step);
    EXPECT_EQ(mn, 2);
    EXPECT_EQ(mx, 4);
    chart.GetYAxis(0)->GetRange(&mn, &mx, &step);
    EXPECT_EQ(mn, -1) << "NaN never widens the extent";
    EXPECT_EQ(mx, 7);
    chart.Autoscale(0, 5, 0); // an invalid y axis is skipped
    // Naming a y axis that does not exist must not create it, unlike registering data on it.
    EXPECT_EQ(chart.GetYAxisCount(), 1);
}

TEST_F(XGraphTest, LegendAndAxisLayout)
{
    // No visible curve: a 16 x 2 box that still costs the graph area 36 pixels.
    std::vector<TDataPoint> p{{0, 0}, {10, 10}};
    chart.SetData(p.data(), 2, 0, 0, 0, true, false);
    chart.SetCurveVisible(0, false);
    chart.ShowLegend(false);
    Paint();
    // The plot without a legend is the baseline; the difference of the right edges below is the
    // room the legend takes.
    const CRect without = chart.GetInnerRect();
    chart.ShowLegend(true);
    Paint();
    const CRect with = chart.GetInnerRect();
    EXPECT_EQ(without.right - with.right, 36);
    const QImage img = *chart.RenderSurface();
    // The box's frame: at (graph right - 10 - 16, graph top + 10), 16 wide and 2 high.
    const int boxLeft = 400 - 5 - 10 - 16, boxTop = 5 + 10;
    // With a 5 pixel margin the box starts at x = 400 - 5 - 10 - 16 = 369 and y = 15. Its first
    // pixel (369, 15) and its last (384, 16) must be black, while the neighbours at x = 385 and y
    // = 17 must not be, which pins both the position and the size.
    EXPECT_EQ(img.pixel(boxLeft, boxTop) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(boxLeft + 15, boxTop + 1) & 0xFFFFFF, 0u);
    EXPECT_NE(img.pixel(boxLeft + 16, boxTop) & 0xFFFFFF, 0u);
    EXPECT_NE(img.pixel(boxLeft, boxTop + 2) & 0xFFFFFF, 0u);

    // A legend line reads "01 Torque" and is an entry of the legend.
    chart.SetCurveVisible(0, true);
    chart.GetCurve(0)->SetLabel("Torque");
    Paint();
    // One curve is visible, so there is one entry. The entry ties a legend rectangle to a curve
    // index and is filled in by painting.
    ASSERT_EQ(chart.m_SelectByMarker.size(), 1u);
    EXPECT_EQ(chart.m_SelectByMarker[0].curve, 0);

    // Two automatic y axes: left, then right, and they keep their sides.
    chart.SetData(p.data(), 2, 1, 0, 1, true, false);
    Paint();
    EXPECT_EQ(chart.GetYAxis(0)->GetPlacement(), 0);
    EXPECT_EQ(chart.GetYAxis(1)->GetPlacement(), 1);
    EXPECT_LT(chart.GetYAxis(0)->m_nOriginX, chart.GetInnerRect().left + 1);
    EXPECT_EQ(chart.GetYAxis(1)->m_nOriginX, chart.GetInnerRect().right);
    ASSERT_TRUE(chart.RemoveYAxis(0));
    Paint();
    // The axis that was number 1 has moved down to index 0. It stays on the right, although a
    // first automatic axis would start on the left.
    EXPECT_EQ(chart.GetYAxis(0)->GetPlacement(), 1);
    // One y axis is left, so index 1 is now out of range and the call reports false.
    EXPECT_FALSE(chart.RemoveYAxis(1));
    EXPECT_FALSE(chart.RemoveCurve(-1));
}

TEST_F(XGraphTest, LegendLineText)
{
    std::vector<TDataPoint> p{{0, 0}, {10, 10}};
    chart.SetData(p.data(), 2, 0, 0, 0, true, false);
    chart.GetCurve(0)->SetLabel("Torque");
    Paint();
    ASSERT_EQ(chart.m_SelectByMarker.size(), 1u);
    // The entry is as wide as "01 Torque" plus the marker square's 12 pixels and the frame.
    CDCEx dc;
    dc.CreateCompatibleDC(nullptr);
    // The expected width is measured, not written down, so the test holds whichever font the
    // system supplies for Arial. The name, size and weight have to match what the legend draws
    // with.
    CQuickFont font("Arial", 13, FW_NORMAL);
    dc.SelectObject(&font);
    const int textWidth = dc.GetTextExtent("01 Torque").cx;
    EXPECT_EQ(chart.m_SelectByMarker[0].rect.Width(), textWidth + 16 - 2);
}

TEST_F(XGraphTest, BitmapFileOfA400By300Chart)
{
    ThreeCurves();
    CTempDir dir;
    const std::string shownPath = dir.File("shown.bmp");
    Flush();
    ASSERT_TRUE(chart.SaveBitmap(shownPath.c_str()));
    const std::vector<uint8_t> b = ReadAll(shownPath);
    // 54 bytes of headers plus 400 * 300 pixels of 4 bytes: 54 + 480000 = 480054.
    ASSERT_EQ(b.size(), 480054u);
    const uint8_t head[] = {0x42, 0x4D, 0x36, 0x53, 0x07, 0x00};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), b.begin()));
    // The fields of the standard BMP headers in order: where the pixels start, the info header's
    // size, width, height, planes, bits per pixel and compression. The positive height means that
    // rows are stored from the bottom up.
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 400u);
    EXPECT_EQ(U32(b, 22), 300u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 32);
    EXPECT_EQ(U32(b, 30), 0u);
    // The first stored row is the bottom row, in B, G, R, 0; the margins show the back colour.
    const size_t firstRow = 54;
    // The back colour RGB(212, 208, 200) appears reversed, blue first.
    EXPECT_EQ(b[firstRow + 0], 200);
    EXPECT_EQ(b[firstRow + 1], 208);
    EXPECT_EQ(b[firstRow + 2], 212);
    EXPECT_EQ(b[firstRow + 3], 0);
    // The plot's white is in the middle of the picture.
    const CPoint mid{(chart.GetInnerRect().left + chart.GetInnerRect().right) / 2,
                     chart.GetInnerRect().top + 3};
    // Finds a picture pixel in the file. Row y is stored 299 - y rows from the start and a row is
    // 400 * 4 bytes without padding, so pixel (0, 299) gives offset 54, the first stored pixel.
    const size_t at = 54 + (static_cast<size_t>(299 - mid.y) * 400 + mid.x) * 4;
    EXPECT_EQ(b[at], 255);

    // Hidden, the chart writes the same bytes.
    parent.ShowWindow(SW_HIDE);
    const std::string hiddenPath = dir.File("hidden.bmp");
    ASSERT_TRUE(chart.SaveBitmap(hiddenPath.c_str()));
    // Compares the whole file, so a picture taken from a hidden window may not differ in a single
    // byte, for example through unpainted areas.
    EXPECT_EQ(ReadAll(hiddenPath), b);

    // A chart that was never shown still writes its picture.
    CXGraph never;
    ASSERT_TRUE(never.Create(CXGraph::kClassName, "", WS_CHILD, CRect(0, 0, 40, 30), &parent, 2));
    EXPECT_TRUE(never.SaveBitmap(dir.File("never.bmp").c_str()));
    // This child is 40 by 30, so the file holds 54 + 4800 = 4854 bytes. The chart paints for the
    // file itself and does not depend on an earlier paint message.
    EXPECT_EQ(ReadAll(dir.File("never.bmp")).size(), 54u + 40 * 30 * 4);
    never.DestroyWindow();
    // Without a window there is nothing to write.
    CXGraph windowless;
    EXPECT_FALSE(windowless.SaveBitmap(dir.File("none.bmp").c_str()));

    EXPECT_FALSE(chart.SaveBitmap(dir.File("missing/folder.bmp").c_str()));

    // A write that fails midway reports false and leaves the old file.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Far below the 480054 bytes needed, so the write breaks off partway. Just the soft limit is
    // lowered, which lets the process raise it again without special rights.
    small.rlim_cur = 100000;
    // Going over the file size limit raises SIGXFSZ, whose default action ends the process.
    // Ignored, the signal turns into an ordinary write error that the chart can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Changes the picture, so that a new file could not be mistaken for the old one in the
    // comparison at the end.
    chart.SetInnerColor(RGB(0, 0, 0));
    const bool written = chart.SaveBitmap(shownPath.c_str());
    // The limit and the handler are put back before anything is checked. The limit covers the
    // whole process and would otherwise also hit the test's own output and later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    // Byte equality with the first file shows that the failed attempt neither truncated nor partly
    // overwrote it.
    EXPECT_EQ(ReadAll(shownPath), b);
}

// A copy of the chart painted on another thread writes the bytes the window writes, whatever the
// chart shows: each row adds to what the rows before it set up. The copy is taken before the
// window paints, as the stored diagram takes it.
TEST_F(XGraphTest, PictureOfACopyEqualsTheWindowsBitmap)
{
    ThreeCurves();
    CTempDir dir;
    struct Row
    {
        const char* what;
        // The functions change the one shared chart through references, so the rows have to run in
        // the order they are listed.
        std::function<void()> setUp;
    };
    const Row rows[] = {
        {"three curves and the legend", [] {}},
        {"markers, a thick dashed curve, the legend on the left",
         [&]
         {
             CXGraphDataSerie* c = chart.GetCurve(1);
             c->SetShowMarker(true);
             c->SetMarkerType(1);
             c->SetMarker(3);
             chart.GetCurve(2)->SetLineWidth(3);
             chart.GetCurve(0)->SetLineStyle(PS_DASH);
             chart.m_LegendAlignment = 0;
         }},
        {"a label tied to a curve, being sized, and a notation",
         [&]
         {
             // The 20 by 8 box is much too small for two lines of text, so the copy also has to
             // grow the box by the same amount as the window does.
             CXGraphLabel* label = chart.AddLabel(120, 170, 140, 178, "Run 12\r\nKV4600");
             label->m_nCurve = 1;
             // A label being sized carries marks on the screen that saved pictures leave out. The
             // copy's picture must leave them out in the same way.
             label->BeginSize();
             chart.AddNotation(0, 4);
         }},
        {"the cursor and its read-out",
         [&]
         {
             chart.CursorMode();
             // Painted first, so that At works from the layout that belongs to cursor mode. The
             // point (5, 8) lies on curve 2, so the cursor has a curve to snap to.
             Paint();
             Hover(At(5, 8));
         }},
        {"a selected curve and a selected axis, the time in whole seconds",
         [&]
         {
             chart.SelectCurve(1);
             chart.SelectYAxis(0);
             chart.GetXAxis(0)->SetWholeSeconds(true);
             chart.GetXAxis(0)->SetRange(0.25, 9.75);
         }},
        {"a zoomed range with a second y axis on the right",
         [&]
         {
             chart.CancelMode();
             chart.GetXAxis(0)->SetRange(2.5, 7.25);
             // Registers curve 2 again on y axis 1. The axis does not exist yet, so this call
             // creates it, and it has to come before the lines that set its range and side.
             chart.SetData(points[2].data(), 11, 2, 0, 1, false, false);
             chart.GetYAxis(1)->SetRange(-20, 20);
             chart.GetYAxis(1)->m_nPlacement = 1;
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.setUp();
        const std::unique_ptr<CXGraph> copy = chart.CopyForPicture();
        const std::string shown = dir.File("shown.bmp");
        ASSERT_TRUE(chart.SaveBitmap(shown.c_str()));
        CRect client;
        chart.GetClientRect(&client);
        QImage picture;
        // The size is read on this thread and handed over, and the painter works on the copy
        // alone. The join makes the finished picture visible here before it is written.
        std::thread painter([&] { picture = copy->PaintPicture(client.Width(), client.Height()); });
        painter.join();
        const std::string apart = dir.File("apart.bmp");
        ASSERT_TRUE(CXGraph::WritePicture(picture, apart.c_str()));
        const std::vector<uint8_t> expected = ReadAll(shown);
        // The sizes are compared first, so a picture of the wrong dimensions fails with two
        // numbers and not with a bare false from the byte comparison.
        ASSERT_EQ(ReadAll(apart).size(), expected.size());
        EXPECT_TRUE(ReadAll(apart) == expected);
    }
}

TEST_F(XGraphTest, ZoomByRectangle)
{
    ThreeCurves();
    chart.ZoomMode();
    Paint();
    const CRect plot = chart.GetInnerRect();
    const CPoint start{plot.left + 50, plot.top + 50};
    // Drops what loading, mode change and painting may have sent, so the counts below belong to
    // the drags.
    Notes();

    // A 14-pixel drag changes and posts nothing.
    Press(start);
    // The drag is 40 pixels high but 14 wide. One side that is too short is enough to reject it.
    Drag({start.x + 14, start.y + 40});
    Release({start.x + 14, start.y + 40});
    EXPECT_TRUE(NotesBesidesHover().empty());
    double mn, mx, step;
    chart.GetXAxis(0)->GetRange(&mn, &mx, &step);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 10);

    // 15 x 15 zooms every axis and posts once.
    const double low = chart.GetXAxis(0)->PixelToValue(start.x);
    const double high = chart.GetXAxis(0)->PixelToValue(start.x + 15);
    Press(start);
    Drag({start.x + 15, start.y + 15});
    Release({start.x + 15, start.y + 15});
    const auto notes = NotesBesidesHover();
    // Two axes change, yet the parent hears of the zoom once.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].message, WM_XGRAPH_ZOOM_CHANGED);
    chart.GetXAxis(0)->GetRange(&mn, &mx, &step);
    EXPECT_DOUBLE_EQ(mn, low);
    EXPECT_DOUBLE_EQ(mx, high);
    chart.GetYAxis(0)->GetRange(&mn, &mx, &step);
    // The y axis showed 10 units, and 15 pixels of it must come out below 1 unit, which holds for
    // an axis line longer than 150 pixels.
    EXPECT_LT(mx - mn, 1.0);
    EXPECT_EQ(chart.GetXAxis(0)->m_ZoomHistory.size(), 1u);

    // A drag past the plot zooms to the axes' ends.
    chart.ResetZoom();
    Paint();
    // The y axis starts at the plot's bottom edge, so a rectangle that ends below the plot must
    // give the value there as the new minimum.
    const double bottom = chart.GetYAxis(0)->PixelToValue(plot.bottom);
    Press(start);
    Drag({plot.right + 80, plot.bottom + 80});
    Release({plot.right + 80, plot.bottom + 80});
    chart.GetXAxis(0)->GetRange(&mn, &mx, &step);
    EXPECT_DOUBLE_EQ(mx, 10);
    chart.GetYAxis(0)->GetRange(&mn, &mx, &step);
    EXPECT_DOUBLE_EQ(mn, bottom);
}

// Each axis spreads its range over its own line, which stops short of the plot's far edge by the
// room of its arrow, title and curve markers. A zoom takes of each axis the part of its line the
// rectangle covers, so it never reaches past the range shown: two y axes with titles, as the
// live diagram's torque and angle.
TEST_F(XGraphTest, ZoomNarrowsEachAxisToTheRectangleOnItsLine)
{
    ThreeCurves();
    // Moves curve 2 to y axis 1 and thereby creates that axis, which the pointers taken next
    // depend on.
    ASSERT_NE(chart.SetData(points[2].data(), 11, 2, 0, 1, false, false), nullptr);
    CXGraphAxis* axes[3] = {chart.GetXAxis(0), chart.GetYAxis(0), chart.GetYAxis(1)};
    const std::pair<double, double> ranges[3] = {{0, 10}, {-5, 5}, {0, 200}};
    chart.GetYAxis(0)->SetLabel("N·m");
    chart.GetYAxis(1)->SetLabel("°");
    // Brings all axes back to known ranges without automatic scaling and paints, so that m_nLength
    // fits the ranges before a case uses it. It runs again before each case, because the case
    // before it zoomed.
    const auto setRanges = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            axes[i]->SetRange(ranges[i].first, ranges[i].second);
            axes[i]->SetAutoScale(false);
        }
        Paint();
    };
    setRanges();
    const CRect p = chart.GetInnerRect();
    // The room above both y axis lines.
    const int room = p.Height() - std::max(axes[1]->m_nLength, axes[2]->m_nLength);
    // The last case uses a rectangle that is room - 1 pixels high. With at least 16 pixels of room
    // it is still 15 high, the smallest size that the mouse test above accepts as a zoom.
    ASSERT_GE(room, 16) << "the y axes reach the plot's top";
    ASSERT_LT(axes[0]->m_nLength, p.Width()) << "the x axis reaches the plot's right";

    struct Case
    {
        const char* what;
        CRect rect;
        // False covers two outcomes that look alike from outside: the rectangle spans the whole y
        // line, or it misses the line completely. In both, the y range stays as it was.
        bool yChanges;
    } cases[] = {
        {"the whole plot", p, false},
        {"past the plot on every side", CRect(p.left - 30, p.top - 30, p.right + 30, p.bottom + 30), false},
        {"the middle half of the height over part of the time",
         CRect(p.left + p.Width() / 8, p.top + p.Height() / 4, p.left + p.Width() / 2,
               p.bottom - p.Height() / 4),
         true},
        {"only the room above the y axes' lines", CRect(p.left + 20, p.top, p.right - 20, p.top + room - 1),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        setRanges();
        // Where the rectangle's edges lie on each axis's line, 0 at its start, 1 at its end.
        const auto along = [&](int i, int pixel)
        {
            const double fromStart = i == 0 ? pixel - p.left : p.bottom - pixel;
            return std::clamp(fromStart / axes[i]->m_nLength, 0.0, 1.0);
        };
        double expected[3][2];
        for (int i = 0; i < 3; ++i)
        {
            const double span = ranges[i].second - ranges[i].first;
            // For a y axis the rectangle's bottom edge gives the lower value and its top edge the
            // upper one.
            const double lo = i == 0 ? along(0, c.rect.left) : along(i, c.rect.bottom);
            const double hi = i == 0 ? along(0, c.rect.right) : along(i, c.rect.top);
            expected[i][0] = ranges[i].first + lo * span;
            expected[i][1] = ranges[i].first + hi * span;
            // Checks the case itself: an axis declared unchanged must be covered completely (hi -
            // lo is 1) or not at all (hi equals lo). Other layouts would make the case test
            // something else.
            if (i > 0 && !c.yChanges)
                EXPECT_TRUE(hi - lo == 1.0 || hi == lo) << "y axis " << i - 1 << " case set up wrong";
            // Both edges fell beyond the same end of the line and were held there, as with a
            // rectangle wholly above the y lines. Such an axis has nothing to zoom to and keeps
            // its range.
            if (hi == lo)
                expected[i][0] = ranges[i].first, expected[i][1] = ranges[i].second;
        }
        // Sets the rectangle directly and skips the mouse, so the exact edges, including those
        // outside the plot, reach the zoom unchanged.
        chart.m_clZoomRect = c.rect;
        chart.DoZoom();
        for (int i = 0; i < 3; ++i)
        {
            // The tolerance is the value of one pixel on that axis: a range of 200 on a line of
            // 250 pixels allows 0.8.
            const double pixel = (ranges[i].second - ranges[i].first) / axes[i]->m_nLength;
            double mn, mx, step;
            axes[i]->GetRange(&mn, &mx, &step);
            EXPECT_NEAR(mn, expected[i][0], pixel) << "axis " << i;
            EXPECT_NEAR(mx, expected[i][1], pixel) << "axis " << i;
            // Stricter than the check above: the one-pixel tolerance does not apply to widening,
            // just a tiny margin for rounding.
            EXPECT_GE(mn, ranges[i].first - 1e-9) << "axis " << i << " widened";
            EXPECT_LE(mx, ranges[i].second + 1e-9) << "axis " << i << " widened";
            // The rectangle covers half of the plot's height, but the axis line is shorter than
            // the plot, so the share of the line is somewhat above one half. Hence the bound of
            // 0.6.
            if (i > 0 && c.yChanges)
                EXPECT_LT(mx - mn, 0.6 * (ranges[i].second - ranges[i].first)) << "axis " << i;
        }
        // Undo brings every axis back in one step.
        chart.UndoZoom();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_DOUBLE_EQ(axes[i]->m_dMin, ranges[i].first) << "axis " << i << " after undo";
            EXPECT_DOUBLE_EQ(axes[i]->m_dMax, ranges[i].second) << "axis " << i << " after undo";
        }
        EXPECT_EQ(chart.GetZoomDepth(), 0);
    }
}

// The live diagram's axes scale themselves at every paint. A zoom by rectangle shows the rectangle
// through every later paint and a resize; Undo and Zoom out give back the range before it, scaled
// again; a range the owner sets takes the axis back from the zoom.
TEST_F(XGraphTest, AZoomedAutoScaledAxisKeepsTheRectangleUntilUndoZoomOutOrANewRange)
{
    ThreeCurves();
    CXGraphAxis* axes[2] = {chart.GetXAxis(0), chart.GetYAxis(0)};
    const auto range = [](CXGraphAxis* a) { return std::pair<double, double>(a->m_dMin, a->m_dMax); };
    // Starts with ResetZoom so that no zoom step is left over, then sets uneven ranges and turns
    // scaling on. The paint at the end is what rounds them; before it the axes still hold the raw
    // numbers.
    const auto startScaled = [&]
    {
        chart.ResetZoom();
        for (CXGraphAxis* a : axes)
        {
            a->SetRange(a == axes[0] ? 0.3 : 1.7, a == axes[0] ? 9.6 : 8.2);
            a->SetAutoScale(true);
        }
        Paint();
    };
    // Zooms by mouse and leaves in want the ranges it should produce, x first and then y. The
    // values are read from the axes before the press, since the drag changes what a pixel stands
    // for.
    const auto zoom = [&](std::pair<double, double> want[2])
    {
        chart.ZoomMode();
        Paint();
        const CRect p = chart.GetInnerRect();
        const CRect r(p.left + p.Width() / 5, p.top + p.Height() / 3, p.left + p.Width() / 2,
                      p.bottom - p.Height() / 5);
        want[0] = {axes[0]->PixelToValue(r.left), axes[0]->PixelToValue(r.right)};
        want[1] = {axes[1]->PixelToValue(r.bottom), axes[1]->PixelToValue(r.top)};
        Press({r.left, r.top});
        Drag({r.right, r.bottom});
        Release({r.right, r.bottom});
    };

    startScaled();
    const std::pair<double, double> scaled[2] = {range(axes[0]), range(axes[1])};
    // Without this the rest would prove little: if painting left 0.3 to 9.6 alone, a zoomed axis
    // would keep its range even with scaling still on.
    ASSERT_NE(scaled[0], std::make_pair(0.3, 9.6)) << "auto-scale did not round the x range";
    std::pair<double, double> rect[2];
    zoom(rect);
    for (int paint = 0; paint < 10; ++paint)
    {
        Paint();
        for (int i = 0; i < 2; ++i)
        {
            // Compared exactly, since a paint should leave the stored ends alone. Repeating the
            // paint also catches a small drift that one paint would hide.
            ASSERT_EQ(range(axes[i]), rect[i]) << "axis " << i << ", paint " << paint;
            ASSERT_FALSE(axes[i]->GetAutoScale()) << "axis " << i;
        }
    }
    // Goes to a smaller size and back and paints at both, so a rescale triggered by either size
    // change would show.
    chart.MoveWindow(CRect(0, 0, 330, 240));
    Paint();
    chart.MoveWindow(CRect(0, 0, 400, 300));
    Paint();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(range(axes[i]), rect[i]) << "axis " << i << " after a resize";

    // Undo has to bring back two things: the range and the automatic scaling that the zoom had
    // switched off.
    chart.UndoZoom();
    Paint();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(range(axes[i]), scaled[i]) << "axis " << i << " after Undo";
        EXPECT_TRUE(axes[i]->GetAutoScale()) << "axis " << i << " after Undo";
    }

    // Two zooms deep, Zoom out goes back to the whole range in one step.
    zoom(rect);
    zoom(rect);
    // The second rectangle is taken from the zoomed view, so each zoom adds a step to the history.
    EXPECT_EQ(chart.GetZoomDepth(), 2);
    chart.ResetZoom();
    Paint();
    EXPECT_EQ(chart.GetZoomDepth(), 0);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(range(axes[i]), scaled[i]) << "axis " << i << " after Zoom out";
        EXPECT_TRUE(axes[i]->GetAutoScale()) << "axis " << i << " after Zoom out";
    }

    // An axis the owner had fixed stays fixed after Zoom out.
    axes[1]->SetAutoScale(false);
    zoom(rect);
    chart.ResetZoom();
    EXPECT_TRUE(axes[0]->GetAutoScale());
    EXPECT_FALSE(axes[1]->GetAutoScale());

    startScaled();
    zoom(rect);
    // Only the scaling flag and the history of this axis are checked afterwards, because the next
    // paint may round the new range.
    axes[0]->SetRange(0, 20);
    Paint();
    EXPECT_TRUE(axes[0]->GetAutoScale()) << "the owner's range ends the zoom";
    EXPECT_TRUE(axes[0]->m_ZoomHistory.empty());
    EXPECT_EQ(range(axes[1]), rect[1]) << "the other axis stays zoomed";
}

TEST_F(XGraphTest, WheelAndKeysMoveTheRanges)
{
    ThreeCurves();
    auto range = [](CXGraphAxis* a)
    {
        double mn, mx, step;
        a->GetRange(&mn, &mx, &step);
        return std::pair<double, double>(mn, mx);
    };
    using R = std::pair<double, double>;
    // Covers each mode with interaction on, and once with it off: the wheel must work the same in
    // all five.
    struct Case
    {
        int mode;
        bool interaction;
    } cases[] = {{CXGraph::none, true},
                 {CXGraph::zoom, true},
                 {CXGraph::pan, true},
                 {CXGraph::cursor, true},
                 {CXGraph::none, false}};
    for (const Case& c : cases)
    {
        chart.SetInteraction(c.interaction);
        switch (c.mode)
        {
        case CXGraph::zoom:
            chart.ZoomMode();
            break;
        case CXGraph::pan:
            chart.PanMode();
            break;
        case CXGraph::cursor:
            chart.CursorMode();
            break;
        default:
            chart.CancelMode();
            break;
        }
        // The previous case leaves the x axis at 1 to 11. The reset starts each case at 0 to 10,
        // so the expected numbers hold for every row.
        chart.ResetZoom();
        Paint();
        // One notch of 120 shifts the x range by 1, from 0..10 to 1..11. With Shift the same notch
        // moves the y range, and the opposite notch moves it back.
        EXPECT_TRUE(chart.OnMouseWheel(0, 120, {0, 0}));
        EXPECT_EQ(range(chart.GetXAxis(0)), R(1, 11)) << c.mode;
        EXPECT_EQ(range(chart.GetYAxis(0)), R(0, 10)) << c.mode;
        chart.OnMouseWheel(MK_SHIFT, 120, {0, 0});
        EXPECT_EQ(range(chart.GetYAxis(0)), R(1, 11)) << c.mode;
        chart.OnMouseWheel(MK_SHIFT, -120, {0, 0});
        EXPECT_EQ(range(chart.GetYAxis(0)), R(0, 10)) << c.mode;
    }
    chart.SetInteraction(true);

    chart.CancelMode();
    chart.ResetZoom();
    Paint();
    chart.OnKeyUp(VK_ADD, 1, 0);
    // Zooming in by key takes 1 off each end of both axes, so 0..10 becomes 1..9.
    EXPECT_EQ(range(chart.GetXAxis(0)), R(1, 9));
    EXPECT_EQ(range(chart.GetYAxis(0)), R(1, 9));
    chart.OnKeyUp(VK_HOME, 1, 0);
    EXPECT_EQ(range(chart.GetXAxis(0)), R(0, 10));
    EXPECT_EQ(range(chart.GetYAxis(0)), R(0, 10));
    Paint();
    chart.OnKeyUp(VK_LEFT, 1, 0);
    EXPECT_EQ(range(chart.GetXAxis(0)), R(1, 11));
    chart.OnKeyUp(VK_HOME, 1, 0);

    chart.CursorMode();
    Paint();
    const CPoint before = chart.GetMousePoint();
    chart.OnKeyUp(VK_LEFT, 1, 0);
    // In cursor mode the same key moves the cursor one pixel to the left and leaves the range
    // alone.
    EXPECT_EQ(chart.GetMousePoint().x, before.x - 1);
    EXPECT_EQ(range(chart.GetXAxis(0)), R(0, 10));
}

TEST_F(XGraphTest, HoverAndClickNotifications)
{
    ThreeCurves();
    Paint();
    Notes();
    const CRect plot = chart.GetInnerRect();
    // Over none of the three curves: -1 for each.
    Hover(At(5, 9.5));
    auto notes = Notes();
    // At x = 5 the curves lie at 2, 6.5 and 8, so a point at 9.5 is clear of them and the hover
    // test runs through all three.
    ASSERT_EQ(notes.size(), 3u);
    for (const auto& n : notes)
        EXPECT_EQ(n, (CRecordingParent::Note{WM_XGRAPH_CURVE_SELECTED, -1}));
    // The lParam names the sending chart. The last entry is used because this list is not emptied
    // along with the notes.
    EXPECT_EQ(parent.lParams.back(), reinterpret_cast<LPARAM>(&chart));

    // Over the second curve: -1 for the first, then 1, and the test stops.
    Hover(At(4, 5.0 + 1.2, 1));
    notes = Notes();
    // Curves are tested in index order and the first hit ends the test, so curve 2 sends nothing.
    // At x = 4 the second curve is at 5 + 0.3 * 4 = 6.2.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (CRecordingParent::Note{WM_XGRAPH_CURVE_SELECTED, -1}));
    EXPECT_EQ(notes[1], (CRecordingParent::Note{WM_XGRAPH_CURVE_SELECTED, 1}));

    // A click on the first curve: the click, then -1 for each curve.
    const CPoint onFirst = At(5, 2);
    Click(onFirst);
    notes = Notes();
    std::vector<CRecordingParent::Note> clicked;
    // Click moves the pointer first, and that hover hits curve 0 and reports it. Leaving out this
    // note makes the click notification the first one in the list.
    for (const auto& n : notes)
        if (n.message != WM_XGRAPH_CURVE_SELECTED || n.wParam != 0)
            clicked.push_back(n);
    ASSERT_GE(clicked.size(), 2u);
    EXPECT_EQ(clicked[0], (CRecordingParent::Note{WM_XGRAPH_CURVE_CLICK, 0}));
    EXPECT_EQ(clicked[1], (CRecordingParent::Note{WM_XGRAPH_CURVE_SELECTED, -1}));
    EXPECT_EQ(chart.GetSelectedCurve(), 0);
    EXPECT_TRUE(chart.GetCurve(0)->m_bSelected);

    // A double-click on empty ground: only while interaction is on.
    const CPoint empty{plot.left + 5, plot.top + 5};
    Hover(empty);
    Notes();
    chart.OnLButtonDblClk(MK_LBUTTON, empty);
    notes = Notes();
    ASSERT_FALSE(notes.empty());
    // Just the last note is checked, as other notes may come before it.
    EXPECT_EQ(notes.back().message, WM_XGRAPH_SELECTION_NONE);
    chart.SetInteraction(false);
    chart.OnLButtonDblClk(MK_LBUTTON, empty);
    EXPECT_TRUE(Notes().empty());
    chart.SetInteraction(true);

    // A right release away from the object pressed last.
    chart.OnRButtonDown(MK_RBUTTON, empty);
    chart.OnRButtonUp(0, empty);
    notes = Notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), (CRecordingParent::Note{WM_XGRAPH_RBUTTONUP, 0}));
}

TEST_F(XGraphTest, MarkerLinesOfASelectedYAxis)
{
    ThreeCurves();
    Paint();
    CXGraphAxis* y = chart.GetYAxis(0);
    // Two pixels inside the axis's own rectangle and halfway up. The rectangle has to be current,
    // hence the paint before it.
    const CPoint onAxis{y->m_rect.left + 2, (y->m_rect.top + y->m_rect.bottom) / 2};
    Click(onAxis);
    EXPECT_TRUE(y->m_bSelected);
    auto notes = Notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0], (CRecordingParent::Note{WM_XGRAPH_YAXIS_CLICK, 0}));

    const CPoint inPlot = At(3, 8.5);
    // With a y axis selected, a click in the plot adds a marker line at that height and ends the
    // selection. The point (3, 8.5) lies off the curves, which are at 2, 5.9 and 8 there.
    Click(inPlot);
    ASSERT_EQ(y->GetAxisMarkerCount(), 1);
    // The click falls on a whole pixel, so the value read back can differ slightly from 8.5.
    EXPECT_NEAR(y->GetAxisMarker(0)->value, 8.5, 0.1);
    EXPECT_FALSE(y->m_bSelected);

    // A right click on the line deletes it.
    Paint();
    chart.OnRButtonDown(MK_RBUTTON, inPlot);
    chart.OnRButtonUp(0, inPlot);
    EXPECT_EQ(y->GetAxisMarkerCount(), 0);
}

TEST_F(XGraphTest, CursorSnapsReadsOutAndAddsNotations)
{
    ThreeCurves();
    chart.GetXAxis(0)->SetLabel("s");
    chart.GetYAxis(0)->SetLabel("Nm");
    chart.GetXAxis(0)->SetDecimals(1);
    chart.GetYAxis(0)->SetDecimals(1);
    // Turned on here so that the checks below can see cursor mode turn it off.
    chart.GetXAxis(0)->SetAutoScale(true);
    chart.GetYAxis(0)->SetAutoScale(true);
    chart.CursorMode();
    EXPECT_FALSE(chart.GetXAxis(0)->GetAutoScale());
    EXPECT_FALSE(chart.GetYAxis(0)->GetAutoScale());
    Paint();
    Notes();

    // 9 pixels away in y snaps; 10 does not.
    const CPoint onThird = At(5, 8);
    struct Case
    {
        int dy;
        bool snaps;
    } cases[] = {{9, true}, {-9, true}, {10, false}};
    for (const Case& c : cases)
    {
        Hover({onThird.x, onThird.y + c.dy});
        // When it snaps, the cursor takes the curve's height; otherwise it stays at the mouse and
        // names no curve, which is stored as -1.
        EXPECT_EQ(chart.m_nCursorCurve, c.snaps ? 2 : -1) << c.dy;
        EXPECT_EQ(chart.GetMousePoint().y, c.snaps ? onThird.y : onThird.y + c.dy) << c.dy;
    }
    bool moved = false;
    for (const auto& n : Notes())
        moved = moved || n.message == WM_XGRAPH_CURSOR_MOVED;
    EXPECT_TRUE(moved);

    // A click adds a notation at the point, its box 20 pixels above.
    const size_t objects = chart.Objects().size();
    Hover(onThird);
    Press(onThird);
    Release(onThird);
    ASSERT_EQ(chart.Objects().size(), objects + 1);
    auto* n = dynamic_cast<CXGraphDataNotation*>(chart.Objects().back());
    ASSERT_NE(n, nullptr);
    int k = -1;
    // Asks the axis for the data point nearest the stored cursor position on curve 2, so the
    // expected index comes from the chart's own lookup.
    chart.GetXAxis(0)->FindPointIndex(&k, chart.m_fCursorX, 2);
    EXPECT_EQ(n->m_nPoint, k);
    // The text counts points from 1. Index 5 gives "[6] : ", which is exactly six characters; a
    // number of two digits would need a longer prefix here.
    EXPECT_EQ(n->m_strText.Left(6), CString("[") + std::to_string(k + 1).c_str() + "] : ")
        << n->m_strText.GetString();
    Paint();
    const CPoint at = At(n->m_dX, n->m_dY, 2);
    EXPECT_EQ(n->m_rect.left, at.x);
    EXPECT_EQ(n->m_rect.top, at.y - 20);
    EXPECT_TRUE(chart.CursorLabel().GetVisible());
    // The read-out also counts from 1, with two digits: x axis 0 appears as 01 and curve 2 as 03.
    EXPECT_NE(chart.CursorLabel().GetText().Find("X[01] : "), -1);
    EXPECT_NE(chart.CursorLabel().GetText().Find("Angle[03] : "), -1);

    // No curve within reach: no notation.
    const CPoint far = At(5, 0.5);
    // The point is 1.5 units below the lowest curve, so the cursor does not snap and the click has
    // no data point to attach to.
    Hover(far);
    Press(far);
    Release(far);
    EXPECT_EQ(chart.Objects().size(), objects + 1);

    // Leaves a picture on disk for a person to look at, with a tied label and the cursor on curve
    // 1. The test itself just checks that saving works.
    const QString path = QDir(ArtifactDir()).filePath("chart_control_three_curves.png");
    CXGraphLabel* label = chart.AddLabel(120, 170, 230, 210, "Run 12\r\nKV4600");
    label->m_nCurve = 1;
    Hover(At(6, 5.0 + 1.8, 1));
    Paint();
    EXPECT_TRUE(chart.RenderSurface()->save(path, "PNG")) << path.toStdString();
}

// A box holds its whole text: the cursor's read-out keeps an axis label's unit on its line and
// grows to all its lines; a label whose text or font outgrows its box gets a larger box.
TEST_F(XGraphTest, TextBoxesGrowToHoldTheirWholeText)
{
    ThreeCurves();
    chart.GetYAxis(0)->SetLabel("Torque\n[N\xC2\xB7m]");
    chart.CursorMode();
    Paint();
    Hover(At(5, 8));
    Paint();
    // The line break in the axis label has become a space, so name and unit share one line of the
    // read-out.
    EXPECT_NE(chart.CursorLabel().GetText().Find("Torque [N\xC2\xB7m]"), -1)
        << chart.CursorLabel().GetText().GetString();

    CXGraphLabel* small = chart.AddLabel(120, 170, 140, 178, "Run 12\r\nKV4600 on the long shaft");
    CXGraphLabel* bigFont = chart.AddLabel(120, 60, 260, 90, "Run 12");
    LOGFONT lf;
    // Starts from the label's present font so that only the height changes.
    bigFont->m_Font.GetLogFont(&lf);
    lf.lfHeight = 40;
    bigFont->SetFont(&lf);
    Paint();
    for (CXGraphLabel* label : {&chart.CursorLabel(), small, bigFont})
    {
        SCOPED_TRACE(label->GetText().GetString());
        const QFontMetrics fm(label->m_Font.QtFont());
        // Counts lines as they are drawn: carriage returns take no room, and empty lines at the
        // end need none either.
        QStringList lines = label->GetText().ToQString().remove('\r').split('\n');
        while (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        // The extra 2 leaves one pixel on each side of the text.
        EXPECT_LE(widest + 2, label->m_rect.Width());
        EXPECT_LE(label->m_Font.CellHeight() * static_cast<int>(lines.size()) + 2, label->m_rect.Height());
    }
    // The box grows to the right and downwards, while its top left corner stays where the caller
    // put it.
    EXPECT_EQ(small->m_rect.left, 120);
    EXPECT_EQ(small->m_rect.top, 170);
}

TEST_F(XGraphTest, ObjectsTheChartKeeps)
{
    ThreeCurves();
    Paint();
    CXGraphLabel* held = chart.AddLabel(50, 50, 120, 90, "held");
    held->m_bHeld = true;
    CXGraphLabel* free = chart.AddLabel(200, 50, 280, 90, "free");

    // Delete removes only a sized object that is neither first nor held.
    auto selectAndDelete = [&](const CPoint& p)
    {
        Hover(p);
        Press(p);
        Release(p);
        MSG msg;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_DELETE;
        chart.PreTranslateMessage(&msg);
    };
    // The read-out is made visible so that the click can reach it, which shows that Delete spares
    // it even when selected.
    chart.CursorLabel().SetVisible(true);
    selectAndDelete({150, 120}); // the read-out label at (100, 100, 200, 175)
    EXPECT_EQ(chart.Objects().size(), 3u);
    EXPECT_EQ(chart.Objects().front(), &chart.CursorLabel());
    selectAndDelete({60, 60});
    EXPECT_EQ(chart.Objects().size(), 3u);
    // The click on the held label must not have selected the other one.
    EXPECT_TRUE(free->m_bSelected == false);
    selectAndDelete({210, 60});
    ASSERT_EQ(chart.Objects().size(), 2u);
    EXPECT_EQ(chart.Objects()[1], held);

    chart.AddLabel(10, 10, 20, 20, "gone");
    chart.ResetAll();
    EXPECT_EQ(chart.GetCurveCount(), 0);
    EXPECT_EQ(chart.GetXAxisCount(), 0);
    // What remains is the chart's own read-out and the held label; the label added just before is
    // gone with the curves and axes.
    ASSERT_EQ(chart.Objects().size(), 2u);
    EXPECT_EQ(chart.Objects()[1], held);
}

TEST_F(XGraphTest, LabelConnectorsAndEditing)
{
    std::vector<TDataPoint> five{{0, 0}, {1, 1}, {2, 8}, {3, 1}, {4, 0}};
    chart.SetData(five.data(), 5, 0, 0, 0, false, false);
    chart.SetData(five.data(), 5, 1, 0, 0, false, false);
    chart.SetData(five.data(), 5, 2, 0, 0, false, false);
    chart.GetXAxis(0)->SetRange(0, 4);
    chart.GetYAxis(0)->SetRange(0, 10);
    // The curves are hidden, and the label gets no border and a white ground, so the connector is
    // the one thing that can darken the probed pixels.
    for (int c = 0; c < 3; ++c)
        chart.SetCurveVisible(c, false);
    chart.ShowLegend(false);
    CXGraphLabel* label = chart.AddLabel(300, 200, 360, 240, "x");
    label->m_bBorder = false;
    label->m_crBackColor = RGB(255, 255, 255);
    Paint();
    const CPoint point2 = At(2, 8);
    const CPoint centre{330, 220};
    // A pixel on the connector, a third of the way from point 2.
    const CPoint probe{point2.x + (centre.x - point2.x) / 3, point2.y + (centre.y - point2.y) / 3};
    // No curve, an existing curve, and an index beyond the three curves. The last must draw no
    // line and must not read past the curve list.
    struct Case
    {
        int curve;
        bool line;
    } cases[] = {{-1, false}, {0, true}, {7, false}};
    for (const Case& c : cases)
    {
        label->m_nCurve = c.curve;
        const QImage img = *chart.RenderSurface();
        int dark = 0;
        // Looks at a 3 by 3 square, because the drawn line may pass a pixel beside the computed
        // point.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                dark += (img.pixel(probe.x + dx, probe.y + dy) & 0xFFFFFF) == 0;
        EXPECT_EQ(dark > 0, c.line) << c.curve;
    }

    // The editor takes the label's text and gives back what it holds, even nothing.
    label->m_nCurve = -1;
    label->BeginEdit();
    ASSERT_TRUE(label->Editor().IsCreated());
    EXPECT_EQ(label->Editor().GetDlgCtrlID(), CXGraphLabel::kEditId);
    EXPECT_EQ(label->Editor().GetWindowText(), "x");
    label->Editor().SetWindowText("");
    label->EndEdit();
    EXPECT_EQ(label->GetText(), "");
    EXPECT_FALSE(label->Editor().IsCreated());
    EXPECT_FALSE(label->m_bEditing);

    // The read-out label is not editable.
    chart.CursorLabel().BeginEdit();
    EXPECT_FALSE(chart.CursorLabel().m_bEditing);
}

TEST_F(XGraphTest, LabelContextMenu)
{
    ThreeCurves();
    Paint();
    CXGraphLabel* label = chart.AddLabel(60, 60, 140, 100, "note");
    int opened = 0;
    // Adds to the count only when the hook receives this very label, so opening the wrong one
    // would show as 0.
    CXGraphLabel::SetPropertiesHook([&](CXGraphLabel& l) { opened += &l == label; });
    CRecordingMenuRunner runner;
    SetMenuRunner(&runner);
    struct Case
    {
        UINT answer;
        int opens;
    } cases[] = {{0, 0}, {CXGraphLabel::kPropertiesId, 1}};
    for (const Case& c : cases)
    {
        opened = 0;
        runner.answers = {c.answer};
        Click({80, 80}); // selects the label
        chart.OnRButtonDown(MK_RBUTTON, {80, 80});
        chart.OnRButtonUp(0, {80, 80});
        ASSERT_FALSE(runner.shown.empty());
        ASSERT_EQ(runner.shown.back().size(), 1u);
        EXPECT_EQ(runner.shown.back()[0].id, CXGraphLabel::kPropertiesId);
        EXPECT_EQ(runner.shown.back()[0].text, "Properties");
        EXPECT_EQ(opened, c.opens) << c.answer;
    }
    // Both settings outlive the test, while the runner and the variables the hook refers to are
    // local. Left in place, they would dangle.
    SetMenuRunner(nullptr);
    CXGraphLabel::SetPropertiesHook(nullptr);
}

TEST_F(XGraphTest, ObjectsOfGoneCurvesDrawNothing)
{
    ThreeCurves();
    Paint();
    chart.CursorMode();
    // Sets the cursor's curve directly, so that the notation belongs to curve 2 without any mouse
    // movement.
    chart.m_nCursorCurve = 2;
    chart.AddNotation(2, 10);
    ASSERT_TRUE(chart.RemoveCurve(2));
    // The notation names a curve that is gone: painting draws it nowhere and must not read it.
    auto* n = dynamic_cast<CXGraphDataNotation*>(chart.Objects().back());
    ASSERT_NE(n, nullptr);
    const CRect before = n->m_rect;
    Paint();
    // Painting normally moves a notation's box to its data point. An unchanged box shows that this
    // one was skipped.
    EXPECT_EQ(n->m_rect, before);
    // The cursor at the last point reads point 11 (k equal to the count) as 0.
    Hover(At(10, 2));
    Paint();
    SUCCEED();
}

TEST_F(XGraphTest, TrackerMovesAndSizesALabel)
{
    ThreeCurves();
    Paint();
    CXGraphLabel* label = chart.AddLabel(100, 60, 180, 100, "drag");
    Click({120, 80}); // selects it and shows its tracker
    ASSERT_TRUE(label->m_bSizing);

    // The cases build on each other, as each starts from the rectangle the one before left. Moving
    // by (20, 10) turns (100, 60, 180, 100) into (120, 70, 200, 110); the handle lies 3 pixels
    // outside that corner, and dragging it by (20, 10) gives (120, 70, 220, 120).
    struct Case
    {
        const char* what;
        CPoint from, to;
        bool cancel;
        CRect expected;
    } cases[] = {
        {"move", {120, 80}, {140, 90}, false, CRect(120, 70, 200, 110)},
        {"size by the bottom-right handle", {203, 113}, {223, 123}, false, CRect(120, 70, 220, 120)},
        {"Esc cancels", {150, 90}, {250, 190}, true, CRect(120, 70, 220, 120)},
    };
    for (const Case& c : cases)
    {
        chart.OnMouseMove(0, c.from);
        Press(c.from);
        Drag(c.to);
        if (c.cancel)
        {
            MSG esc;
            esc.message = WM_KEYDOWN;
            esc.wParam = VK_ESCAPE;
            // Esc arrives while the button is still down. It must restore the old rectangle, and
            // the release that follows must not apply the drag after all.
            EXPECT_TRUE(chart.PreTranslateMessage(&esc));
        }
        Release(c.to);
        EXPECT_EQ(label->m_rect, c.expected) << c.what;
        EXPECT_TRUE(label->m_bSizing) << c.what;
    }
}

TEST_F(XGraphTest, RenderToDibIsTheWindowsPicture)
{
    ThreeCurves();
    const std::vector<uint8_t> dib = chart.RenderToDIB();
    // An info header of 40 bytes and the pixels, without the 14 byte file header that the saved
    // bitmap starts with.
    ASSERT_EQ(dib.size(), 40u + 400 * 300 * 4);
    EXPECT_EQ(U32(dib, 0), 40u);
    EXPECT_EQ(U32(dib, 4), 400u);
    EXPECT_EQ(U32(dib, 8), 300u);
    CXGraph windowless;
    EXPECT_TRUE(windowless.RenderToDIB().empty());
}

TEST_F(XGraphTest, CursorShapeFollowsTheMode)
{
    ThreeCurves();
    Paint();
    chart.SetCapture(); // the cursor is set on the capturing window outside a mouse event
    struct Case
    {
        const char* what;
        int mode;
        CPoint mouse;
        Qt::CursorShape shape;
    } cases[] = {
        {"pan", CXGraph::pan, {0, 0}, Qt::SizeAllCursor},
        {"zoom", CXGraph::zoom, {0, 0}, Qt::CrossCursor},
        {"cursor", CXGraph::cursor, {0, 0}, Qt::CrossCursor},
        {"none over a curve", CXGraph::none, At(5, 2), Qt::PointingHandCursor},
    };
    for (const Case& c : cases)
    {
        switch (c.mode)
        {
        case CXGraph::pan:
            chart.PanMode();
            break;
        case CXGraph::zoom:
            chart.ZoomMode();
            break;
        case CXGraph::cursor:
            chart.CursorMode();
            break;
        default:
            chart.CancelMode();
            break;
        }
        Hover(c.mouse);
        EXPECT_TRUE(chart.OnSetCursor(&chart, HTCLIENT, WM_MOUSEMOVE)) << c.what;
        EXPECT_EQ(chart.Host()->cursor().shape(), c.shape) << c.what;
    }
    chart.CancelMode();
    // Near the plot's corner, off the curves, with no mode active, the chart sets no cursor of its
    // own and returns false.
    Hover({chart.GetInnerRect().left + 3, chart.GetInnerRect().top + 3});
    EXPECT_FALSE(chart.OnSetCursor(&chart, HTCLIENT, WM_MOUSEMOVE)) << "the class's arrow";
    ReleaseCapture();
}

TEST_F(XGraphTest, CurvesOfARemovedAxisAreNeitherDrawnNorHit)
{
    ThreeCurves();
    std::vector<TDataPoint> other{{0, 1}, {10, 9}};
    chart.SetData(other.data(), 2, 3, 0, 1, false, false);
    chart.GetYAxis(1)->SetRange(0, 10);
    chart.GetYAxis(1)->SetAutoScale(false);
    Paint();
    // The new line runs from (0, 1) to (10, 9) and passes (5, 5). The other curves are at 2, 6.5
    // and 8 there, so ink of this colour at the pixel belongs to curve 3.
    const CPoint onOther = At(5, 5, 3);
    const COLORREF c = chart.GetCurve(3)->GetColor();
    const QRgb colour = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    // Counts pixels of the curve's colour in a 5 by 5 square. The alpha bits are forced on before
    // comparing, because qRgb gives an opaque colour and the picture's alpha may differ.
    auto inked = [&]
    {
        const QImage img = *chart.RenderSurface();
        int n = 0;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                n += (img.pixel(onOther.x + dx, onOther.y + dy) | 0xFF000000u) == colour;
        return n;
    };
    // Shows first that the probe does find the curve, so that the 0 below means something.
    EXPECT_GT(inked(), 0) << "drawn while its axis exists";
    // The curve itself stays registered and still names y axis 1, so drawing, hover and cursor all
    // have to cope with the missing axis.
    ASSERT_TRUE(chart.RemoveYAxis(1));
    chart.CursorMode();
    EXPECT_EQ(inked(), 0) << "not drawn once its axis is gone";
    Notes();
    Hover(onOther);
    for (const auto& n : Notes())
        EXPECT_FALSE(n.message == WM_XGRAPH_CURVE_SELECTED && n.wParam == 3);
    EXPECT_NE(chart.m_nCursorCurve, 3);
}

// The selected label's hatching and handles are for the screen: the saved picture and the one
// handed on for printing show the label as it is without them; the screen keeps them.
TEST_F(XGraphTest, SelectionMarksStayOffTheSavedPicture)
{
    ThreeCurves();
    Paint();
    CXGraphLabel* label = chart.AddLabel(100, 60, 180, 100, "12.5 Nm");
    CTempDir dir;
    const std::string plain = dir.File("plain.bmp");
    Flush();
    ASSERT_TRUE(chart.SaveBitmap(plain.c_str()));
    // Both plain pictures are taken before the click, while no label is selected.
    const std::vector<uint8_t> plainDib = chart.RenderToDIB();
    Click({120, 80});
    ASSERT_TRUE(label->m_bSizing);
    const std::string selected = dir.File("selected.bmp");
    Flush();
    ASSERT_TRUE(chart.SaveBitmap(selected.c_str()));
    EXPECT_TRUE(ReadAll(selected) == ReadAll(plain)) << "no hatching or handles in the file";
    EXPECT_TRUE(chart.RenderToDIB() == plainDib) << "none in the printed picture";
    EXPECT_TRUE(label->m_bSizing) << "the label stays selected";
}

// A curve whose x falls as well as rises is hit where it was last painted, even when the view
// has changed since and the new picture is not painted yet.
TEST_F(XGraphTest, AClickHitsAWanderingCurveWhereItWasPainted)
{
    ThreeCurves();
    // A circle around (5, 5) in place of the first curve.
    std::vector<TDataPoint> circle;
    // The 2001 points end at the full angle and close the circle. With radius 4 around (5, 5), its
    // rightmost point is (9, 5) and its centre is empty.
    for (int i = 0; i <= 2000; ++i)
    {
        const double t = i * 2.0 * M_PI / 2000.0;
        circle.push_back({5.0 + 4.0 * std::cos(t), 5.0 + 4.0 * std::sin(t)});
    }
    chart.SetData(circle.data(), static_cast<int>(circle.size()), 0, 0, 0, false, false);
    chart.GetXAxis(0)->SetRange(0, 10);
    Paint();
    const CPoint painted = At(9, 5);
    const CPoint empty = At(5, 5);

    // Doubles the range without painting. The value 9 now falls halfway along its old distance
    // from the axis start, while the picture on show is still the old one.
    chart.GetXAxis(0)->SetRange(0, 20);
    const CPoint notYetPainted = At(9, 5);
    // Makes sure the two places are too far apart for one click to hit the curve at both.
    ASSERT_GT(painted.x - notYetPainted.x, 50);
    Click(notYetPainted);
    // In the picture on show this pixel lies inside the circle, near x = 4.5, so nothing is hit.
    EXPECT_EQ(chart.GetSelectedCurve(), -1);
    Click(empty);
    EXPECT_EQ(chart.GetSelectedCurve(), -1);
    Click(painted);
    EXPECT_EQ(chart.GetSelectedCurve(), 0);

    // Painted anew, it is hit where it is now.
    Paint();
    // After the paint the same pixel stands for about x = 18, outside the circle, so this click
    // clears the selection made before.
    Click(painted);
    EXPECT_EQ(chart.GetSelectedCurve(), -1);
    Click(notYetPainted);
    EXPECT_EQ(chart.GetSelectedCurve(), 0);
}
