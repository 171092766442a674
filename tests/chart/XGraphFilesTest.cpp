// The chart's operations nothing in the program reaches: the graph archive, printing, pick
// mode, undoing zooms, trend curves and the cursor set from values.

#include "GuiFixture.h"
#include "TempDir.h"
#include "display/chart/CArchive.h"
#include "display/chart/CXGraph.h"
#include "platform/CPrintDialog.h"
#include "platform/CPrinterDC.h"
#include "ui/PrintTestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// The charts' parent window, which keeps what they tell it so a test can compare it later.
// Messages still go on to CWnd, so recording changes nothing in how they are handled.
// Notifications that were posted arrive only once the test has called Flush.
class CRecordingParent : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The check takes the whole run of message numbers between the two names, both ends
        // included. ID_XGRAPH_PROPERTIES is tested by itself because the chart passes that command
        // on under its own number.
        if ((message >= WM_XGRAPH_YAXIS_CLICK && message <= WM_XGRAPH_CURVE_SELECTED) ||
            message == ID_XGRAPH_PROPERTIES)
        {
            // A curve selection leaves its lParam but no note. The two lists can therefore differ
            // in length and must not be paired by index; the tests look at lParams.back() instead.
            if (message != WM_XGRAPH_CURVE_SELECTED)
                notes.push_back(message);
            lParams.push_back(lParam);
            // For this message wParam is the address of a PointPicked. The struct is copied while
            // the message is being handled, so the test needs nothing from the sender afterwards.
            if (message == WM_XGRAPH_POINT_PICKED)
                picked.push_back(*reinterpret_cast<const PointPicked*>(wParam));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> notes;
    std::vector<LPARAM> lParams;
    std::vector<PointPicked> picked;
};

// A file that cannot be opened reads as an empty vector, so callers notice a missing file by the
// size or the contents.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters because the tests write cut.bin and bad.bin again and again, and a shorter
// content must not keep the tail of a longer one. The stream closes on return, before the chart
// opens the file.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes with the lowest first, so 07 00 00 00 is 7. The caller makes sure that at + 3
// is inside the vector. The top byte is cast before its shift because a value of 0x80 or more
// would not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Where text first occurs in bytes; npos when it does not.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& text)
{
    const auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

// Holds two charts of the same size under one recording parent: chart is created for each test,
// while other stays without a window until a test calls Make on it, mostly to load what chart has
// saved.
class XGraphFilesTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        // The parent comes first, since Make hands its address to the chart as the window to live
        // in.
        ASSERT_TRUE(
            parent.Create("ChartFilesParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(Make(chart));
    }
    void TearDown() override
    {
        // Children go before their parent. Many tests never create other, hence the question
        // whether the window exists.
        for (CXGraph* c : {&chart, &other})
            if (c->IsCreated())
                c->DestroyWindow();
        parent.DestroyWindow();
    }
    bool Make(CXGraph& c)
    {
        return c.Create(CXGraph::kClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1);
    }

    // Three curves over [0, 10] on x axis 0; the third on y axis 1.
    void ThreeCurves(CXGraph& c)
    {
        // Curve 0 is flat at 2, curve 1 climbs from 5 to 8 and curve 2 is flat at 8. SetData comes
        // after the vector has stopped growing, because the chart works on this very array and a
        // later push_back could move it.
        for (int k = 0; k < 3; ++k)
        {
            points[k].clear();
            for (int i = 0; i <= 10; ++i)
                points[k].push_back({static_cast<double>(i), 2.0 + 3.0 * k + (k == 1 ? 0.3 * i : 0.0)});
            c.SetData(points[k].data(), 11, k, 0, k == 2 ? 1 : 0, false, false);
        }
        c.RenderSurface();
        for (CXGraphAxis* a : {c.GetXAxis(0), c.GetYAxis(0), c.GetYAxis(1)})
        {
            // Autoscaling goes off along with the fixed range, so that later paints keep 0 to 10,
            // which the cursor and zoom tests count on.
            a->SetRange(0, 10);
            a->SetAutoScale(false);
        }
        c.GetCurve(0)->SetLabel("Torque");
        c.GetCurve(1)->SetLabel("Speed");
        c.GetCurve(2)->SetLabel("Angle");
        // The curves' hit segments and the axes' pixels follow the fixed ranges.
        c.RenderSurface();
    }

    // The round trip's chart: three curves, two y axes with marker lines and a colour band, a
    // label pointing at curve 1 and a notation.
    void FullChart(CXGraph& c)
    {
        ThreeCurves(c);
        c.GetYAxis(0)->SetAxisMarker(0, 6.0, RGB(255, 0, 0), 2);
        c.GetYAxis(1)->SetAxisMarker(0, 4.0, RGB(0, 0, 255), 1);
        c.GetYAxis(1)->SetColorRange(0, 1.0, 3.0, RGB(200, 255, 200), RGB(0, 128, 0), "band", 6);
        c.GetYAxis(1)->SetLabel("Nm");
        // The label ends up as the second entry of Objects(); other tests fetch it with index 1
        // and an unchecked cast, so adding objects here can break them.
        c.AddLabel(60, 40, 160, 80, "Peak")->m_nCurve = 1;
        c.AddNotation(0, 5);
        c.SelectCurve(1);
        c.m_nSelectedSerie = 1;
        c.RenderSurface();
    }

    // The copy has pixels of its own, so painting the same chart again does not change a picture
    // taken earlier.
    QImage Picture(CXGraph& c) { return c.RenderSurface()->copy(); }
    std::string Path(const char* name) { return dir.File(name); }
    // The command is sent, not queued: its handler has finished when this returns. Flush is needed
    // afterwards just for what the chart itself posts to its parent.
    void Post(CXGraph& c, UINT id) { c.SendMessage(WM_COMMAND, id, 0); }

    CTempDir dir;
    CRecordingParent parent;
    CXGraph chart;
    CXGraph other;
    // Curve data is shared with the chart instead of copied, so it lives in the fixture and not in
    // the function that fills it. The pick test reads a dragged point back from here.
    std::vector<TDataPoint> points[3];
};
} // namespace

TEST_F(XGraphFilesTest, ArchiveRoundTripPaintsTheSamePixels)
{
    FullChart(chart);
    const std::string file = Path("graph.bin");
    ASSERT_TRUE(chart.Save(file.c_str(), 7));

    const std::vector<uint8_t> b = ReadAll(file);
    ASSERT_GT(b.size(), 51u);
    // These are fixed byte positions in the file. A setting added or resized ahead of them shifts
    // 47 and 51, and the damaged archive test, which overwrites the curve count at 51, has to move
    // with it.
    EXPECT_EQ(U32(b, 0), 7u);
    EXPECT_EQ(U32(b, 4), chart.m_crBackColor);
    EXPECT_EQ(U32(b, 8), chart.m_crGraphColor);
    EXPECT_EQ(U32(b, 12), chart.m_crInnerColor);
    EXPECT_EQ(U32(b, 47), 1u) << "the selected curve";
    EXPECT_EQ(U32(b, 51), 3u) << "the curve count follows the settings";
    // The first object names its class in full: new-class tag, schema 1, the name.
    const size_t label = Find(b, "CXGraphLabel");
    ASSERT_NE(label, std::string::npos);
    // The last two bytes are the length of the name, 12 for CXGraphLabel, low byte first. The
    // damaged archive test edits this same header.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + label - 6, b.begin() + label),
              (std::vector<uint8_t>{0xFF, 0xFF, 0x01, 0x00, 12, 0x00}));

    ASSERT_TRUE(Make(other));
    ASSERT_TRUE(other.Load(file.c_str()));
    EXPECT_EQ(other.GetCurveCount(), 3);
    EXPECT_EQ(other.GetYAxisCount(), 2);
    EXPECT_EQ(other.Objects().size(), chart.Objects().size());
    EXPECT_NE(other.GetCurve(0)->GetPoints(), chart.GetCurve(0)->GetPoints()) << "its own copy";
    EXPECT_EQ(other.GetYAxis(1)->m_ColorRanges.size(), 1u);
    const QImage a = Picture(chart);
    const QImage l = Picture(other);
    // Both pictures are written out before they are compared, so they are there to look at when
    // the comparison fails.
    a.save(GuiFixture::ArtifactDir() + "/chart-archive-saved.png");
    l.save(GuiFixture::ArtifactDir() + "/chart-archive-loaded.png");
    EXPECT_TRUE(a == l) << "the loaded chart paints the saved one's pixels";

    // Two saves have to report false: one with 0 as the second argument, which must not create a
    // file, and one into a directory that does not exist.
    EXPECT_FALSE(chart.Save(Path("none.bin").c_str(), 0));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("none.bin"))));
    EXPECT_FALSE(chart.Save((Path("missing") + "/dir/graph.bin").c_str(), 7));
    EXPECT_EQ(ReadAll(file), b) << "a failed save leaves the old file";
}

TEST_F(XGraphFilesTest, DamagedArchivesFailCleanly)
{
    FullChart(chart);
    // A text format on an axis that prints numbers. It is set before the save so that the last
    // part of this test can check that a loaded axis has %5.3f instead.
    chart.GetYAxis(0)->SetDisplayFmt("%s");
    const std::string file = Path("good.bin");
    ASSERT_TRUE(chart.Save(file.c_str(), 7));
    const std::vector<uint8_t> good = ReadAll(file);

    // Every cut ends the load with false, and what was read paints.
    for (size_t cut = 0; cut < good.size(); cut += 10)
    {
        // The cuts start at 0, an empty file, and stop short of the full length. A new chart for
        // each one makes sure that the paint after the failed load shows what this cut left behind
        // and nothing from an earlier load.
        WriteAll(Path("cut.bin"), std::vector<uint8_t>(good.begin(), good.begin() + cut));
        CXGraph c;
        ASSERT_TRUE(Make(c));
        EXPECT_FALSE(c.Load(Path("cut.bin").c_str())) << "cut at " << cut;
        c.RenderSurface();
        c.DestroyWindow();
    }

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto b = good;
        // The bytes stand lowest first, so they read 0x3B9ACA00. The load has to fail on a count
        // the file cannot hold.
        b[51] = 0x00, b[52] = 0xCA, b[53] = 0x9A, b[54] = 0x3B; // 10^9 curves
        cases.push_back({"curve count 10^9", b});
    }
    {
        auto b = good;
        // One step back from the text is its length byte. As in MFC archives, 0xFF there announces
        // a two-byte length and 0xFFFF in that a four-byte one, which gives 0x7FFFFFFF characters.
        // The seven bytes replace the length and the six letters of Torque exactly, so everything
        // behind stays in place.
        const size_t at = Find(b, "Torque") - 1;
        const uint8_t longer[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
        std::copy(std::begin(longer), std::end(longer), b.begin() + at);
        cases.push_back({"string length past the end", b});
    }
    {
        auto b = good;
        const size_t at = Find(b, "CXGraphLabel");
        // Removes the two-byte name length and the 12 letters and puts a 7 and CString in their
        // place. The new-class tag and the schema in front stay valid, so the class name alone is
        // what the load can object to.
        b.erase(b.begin() + at - 2, b.begin() + at + 12);
        const uint8_t name[] = {7, 0, 'C', 'S', 't', 'r', 'i', 'n', 'g'};
        b.insert(b.begin() + at - 2, std::begin(name), std::end(name));
        cases.push_back({"class CString", b});
    }
    {
        auto b = good;
        const size_t at = Find(b, "CXGraphLabel");
        // The new name is one letter shorter: 12 bytes are overwritten, the length becomes 11 and
        // the spare zero byte is taken out, so the header is well formed. The class is one the
        // chart uses, but not for an entry among its objects.
        std::memcpy(&b[at], "CXGraphAxis\0", 12);
        b[at - 2] = 11;
        b.erase(b.begin() + at + 11);
        cases.push_back({"class of an axis", b});
    }
    for (const Case& c : cases)
    {
        WriteAll(Path("bad.bin"), c.bytes);
        CXGraph g;
        ASSERT_TRUE(Make(g));
        EXPECT_FALSE(g.Load(Path("bad.bin").c_str())) << c.name;
        g.RenderSurface();
        g.DestroyWindow();
    }

    // Texts of fixed size that fill their field end within it; a format that does not print
    // one double is not taken.
    auto full = good;
    const size_t band = Find(full, "band");
    // Fills all 260 bytes of the band's label and leaves no terminator. The loaded text is
    // expected to have 259 characters, the last byte having become the end mark.
    std::fill(full.begin() + band, full.begin() + band + 260, 'B');
    // Skips the four letters of Peak and then 28 bytes of the LOGFONT behind them, which is where
    // its 32-byte face name starts. With no terminator in the file, 31 letters must remain.
    const size_t face = Find(full, "Peak") + 4 + 28;
    std::fill(full.begin() + face, full.begin() + face + 32, 'A');
    WriteAll(Path("full.bin"), full);
    ASSERT_TRUE(Make(other));
    ASSERT_TRUE(other.Load(Path("full.bin").c_str()));
    EXPECT_EQ(std::strlen(other.GetYAxis(1)->m_ColorRanges.at(0).label), 259u);
    LOGFONT lf;
    static_cast<CXGraphLabel*>(other.Objects().at(1))->m_Font.GetLogFont(&lf);
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'A'));
    EXPECT_EQ(other.GetYAxis(0)->GetDisplayFmt(), CString("%5.3f"));
    // The second axis had a usable format and keeps it, so the replacement above concerns just the
    // axis with the bad one.
    EXPECT_EQ(other.GetYAxis(1)->GetDisplayFmt(), chart.GetYAxis(1)->GetDisplayFmt());
    other.RenderSurface();
}

// A file that ends right behind a size too big for any screen is refused, and what was read
// of it is already within what a chart can show: the chart paints what was read.
TEST_F(XGraphFilesTest, AFileCutBehindAHugeSizeLeavesNothingUnchecked)
{
    FullChart(chart);
    chart.m_nLeftMargin = 2'000'000'001;
    // A long title makes the first y axis's record longer than the least an axis takes, so the
    // count of axes fits the file while the second axis is cut short.
    chart.GetYAxis(0)->SetLabel(CString(std::string(600, 'T').c_str()));
    // The three oversized numbers differ so that a search for their bytes finds the right field.
    // All of them fit a signed 32-bit integer.
    chart.GetYAxis(1)->m_nArrowSize = 50'000'001;
    chart.GetYAxis(1)->m_nTickLength = 50'000'002;
    ASSERT_TRUE(chart.Save(Path("huge.bin").c_str(), 7));
    const std::vector<uint8_t> huge = ReadAll(Path("huge.bin"));
    // Gives the position just behind the first place where the value is stored, lowest byte first;
    // 50'000'001 is searched as 81 F0 FA 02. A file cut there ends with the oversized number as
    // the last thing that can be read.
    const auto behind = [&](int32_t value)
    {
        const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        const auto it = std::search(huge.begin(), huge.end(), std::begin(le), std::end(le));
        EXPECT_NE(it, huge.end()) << value;
        return static_cast<size_t>(it - huge.begin()) + 4;
    };
    for (const int32_t value : {2'000'000'001, 50'000'001, 50'000'002})
    {
        WriteAll(Path("cut.bin"), std::vector<uint8_t>(huge.begin(), huge.begin() + behind(value)));
        CXGraph c;
        ASSERT_TRUE(Make(c));
        EXPECT_FALSE(c.Load(Path("cut.bin").c_str())) << value;
        // The load has failed by now, yet the limits must hold, because the paint below works with
        // whatever was read before the end. The later cuts contain the margin as well, so it is
        // checked each time.
        EXPECT_LE(c.m_nLeftMargin, 32767) << value;
        for (int i = 0; i < c.GetYAxisCount(); ++i)
        {
            EXPECT_LE(c.GetYAxis(i)->m_nArrowSize, 1000) << value;
            EXPECT_LE(c.GetYAxis(i)->m_nTickLength, 1000) << value;
        }
        c.RenderSurface();
        c.DestroyWindow();
    }
}

TEST_F(XGraphFilesTest, LabelNamingAMissingCurveLoadsWithoutItsConnector)
{
    FullChart(chart);
    auto* label = static_cast<CXGraphLabel*>(chart.Objects()[1]);
    // The chart has curves 0 to 2, so 7 names none of them. The load must keep the number as it
    // is, and the picture must equal that of a label with -1.
    label->m_nCurve = 7;
    ASSERT_TRUE(chart.Save(Path("seven.bin").c_str(), 7));
    label->m_nCurve = -1;
    ASSERT_TRUE(chart.Save(Path("none.bin").c_str(), 7));

    ASSERT_TRUE(Make(other));
    ASSERT_TRUE(other.Load(Path("seven.bin").c_str()));
    EXPECT_EQ(static_cast<CXGraphLabel*>(other.Objects()[1])->m_nCurve, 7);
    const QImage seven = Picture(other);
    ASSERT_TRUE(other.Load(Path("none.bin").c_str()));
    EXPECT_TRUE(Picture(other) == seven);
}

TEST_F(XGraphFilesTest, PrintsOnePageGraphAt600Dpi)
{
    ThreeCurves(chart);
    const QString pdf = QString::fromStdString(Path("graph.pdf"));
    CRecordingPromptService prompts;
    // The printer is queued before the command is sent, because the print handler runs inside Post
    // and asks the prompt service for it there.
    auto printer = MakePdfPrinter(pdf, 600);
    prompts.QueuePrinter(printer, "pdf");
    chart.SetPromptService(&prompts);
    Post(chart, ID_XGRAPH_PRINT);

    ASSERT_EQ(prompts.m_printRequests.size(), 1u);
    EXPECT_EQ(prompts.m_printRequests[0].flags,
              PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE);
    // 6.25 is 600 / 96: the print rectangle is the page in 96 dpi pixels, with the fraction cut
    // off. A page 5000 printer dots wide would give 800.
    EXPECT_EQ(chart.m_clPrintRect, CRect(0, 0, static_cast<int>(printer->width() / 6.25),
                                         static_cast<int>(printer->height() / 6.25)));
    QProcess info;
    info.start("pdfinfo", {pdf});
    // The test needs the pdfinfo and pdftoppm programs; if one cannot be started, the wait returns
    // false and the test fails here or at the raster step.
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression("Title:\\s+Graph\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();

    // Curve 0 runs flat at y = 2 with a solid 1-pixel pen: on paper it is 6 pixels high.
    CPoint p;
    ASSERT_TRUE(CurveValueToPixel(&chart, 0, 5.0, 2.0, &p));
    // Scales the curve's pixel to 600 dpi dots. The crop starts 40 rows above it and is 80 high,
    // so the line lies near the middle with room on both sides.
    const int x = static_cast<int>(p.x * 6.25);
    const int y = static_cast<int>(p.y * 6.25) - 40;
    QProcess raster;
    const QString png = QString::fromStdString(Path("crop"));
    // Smoothing is off so that a pixel either has the curve's exact colour or does not, which lets
    // the rows be counted. With -singlefile the tool adds only .png to the given name.
    raster.start("pdftoppm", {"-r", "600", "-x", QString::number(x), "-y", QString::number(y), "-W", "4",
                              "-H", "80", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", pdf, png});
    ASSERT_TRUE(raster.waitForFinished(60000));
    QImage crop(png + ".png");
    ASSERT_FALSE(crop.isNull());
    // A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the colour is
    // rebuilt from its parts before comparing.
    const QRgb colour =
        qRgb(GetRValue(chart.GetCurve(0)->GetColor()), GetGValue(chart.GetCurve(0)->GetColor()),
             GetBValue(chart.GetCurve(0)->GetColor()));
    int run = 0;
    for (int row = 0; row < crop.height(); ++row)
        run += (crop.pixel(1, row) & 0xFFFFFF) == (colour & 0xFFFFFF);
    // One screen pixel is 6.25 dots on paper, which comes out as 6 whole rows.
    EXPECT_EQ(run, 6);
}

TEST_F(XGraphFilesTest, PaintToDrawsTheWindowsPictureIntoAnyContext)
{
    ThreeCurves(chart);
    const QImage window = Picture(chart);
    QImage image = ImageAtDpi(400, 300, 96);
    CDC dc;
    dc.AttachImage(&image);
    chart.PaintTo(&dc);
    EXPECT_EQ(chart.m_clPrintRect, CRect(0, 0, 400, 300));
    // QImage's comparison also fails when the formats differ, so the image is first converted to
    // that of the window's picture. Size and dpi match the window, so no scaling comes in.
    EXPECT_TRUE(image.convertToFormat(window.format()) == window);
}

TEST_F(XGraphFilesTest, PickDragMovesThePointAndTellsTheParent)
{
    ThreeCurves(chart);
    chart.PickMode();
    const CPoint on = [&]
    {
        CPoint p;
        CurveValueToPixel(&chart, 0, 4.0, 2.0, &p);
        return p;
    }();
    CPoint to;
    CurveValueToPixel(&chart, 0, 4.0, 7.0, &to);
    chart.OnMouseMove(0, on);
    chart.OnLButtonDown(MK_LBUTTON, on);
    // The drag keeps the x of the press and changes just the height, from the pixel of y = 2 to
    // that of y = 7.
    chart.OnMouseMove(MK_LBUTTON, CPoint(on.x, to.y));
    chart.OnLButtonUp(0, CPoint(on.x, to.y));
    Flush();
    ASSERT_FALSE(parent.picked.empty());
    const PointPicked& p = parent.picked.front();
    EXPECT_EQ(p.nCurve, 0);
    EXPECT_EQ(p.nPoint, 4);
    EXPECT_DOUBLE_EQ(p.dOldY, 2.0);
    // The new value is read from a pixel. Ten units over fewer than 300 pixels make more than 0.03
    // per pixel, so exactly 7 cannot be expected; the array is therefore compared with the
    // reported value.
    EXPECT_NEAR(p.dNewY, 7.0, 0.1);
    EXPECT_DOUBLE_EQ(points[0][4].fYVal, p.dNewY) << "the owner's array changes";
    EXPECT_DOUBLE_EQ(points[0][3].fYVal, 2.0);
}

TEST_F(XGraphFilesTest, UndoZoomStepsBackThroughTheHistory)
{
    ThreeCurves(chart);
    auto zoom = [&](CRect r)
    {
        chart.m_clZoomRect = r;
        chart.DoZoom();
    };
    const CRect in = chart.GetInnerRect();
    zoom(CRect(in.left + 40, in.top + 30, in.right - 40, in.bottom - 30));
    // The ranges after the first zoom are what one undo has to bring back once the second zoom is
    // in.
    const double x0 = chart.GetXAxis(0)->m_dMin, x1 = chart.GetXAxis(0)->m_dMax;
    const double y0 = chart.GetYAxis(0)->m_dMin, y1 = chart.GetYAxis(0)->m_dMax;
    zoom(CRect(in.left + 60, in.top + 50, in.right - 60, in.bottom - 50));
    EXPECT_EQ(chart.GetZoomDepth(), 2);
    Flush();
    // The zooms notify the parent too. They are delivered and dropped here, so that the single
    // note checked below comes from the undo.
    parent.notes.clear();

    Post(chart, ID_XGRAPH_UNDO_ZOOM);
    Flush();
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMin, x0);
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMax, x1);
    EXPECT_DOUBLE_EQ(chart.GetYAxis(0)->m_dMin, y0);
    EXPECT_DOUBLE_EQ(chart.GetYAxis(0)->m_dMax, y1);
    EXPECT_EQ(chart.GetZoomDepth(), 1);
    EXPECT_EQ(parent.notes, std::vector<UINT>{WM_XGRAPH_ZOOM_CHANGED});
    EXPECT_EQ(parent.lParams.back(), reinterpret_cast<LPARAM>(&chart));

    chart.UndoZoom();
    Flush();
    parent.notes.clear();
    // The history is empty by now, so this undo leaves 0 to 10 as it is and still posts one
    // notification.
    chart.UndoZoom();
    Flush();
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMin, 0.0);
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMax, 10.0);
    EXPECT_EQ(chart.GetZoomDepth(), 0);
    EXPECT_EQ(parent.notes, std::vector<UINT>{WM_XGRAPH_ZOOM_CHANGED}) << "posted with an empty history too";
}

TEST_F(XGraphFilesTest, CommandsOfTheChartsOwnMap)
{
    ThreeCurves(chart);
    const int before = chart.GetCurveCount();
    Post(chart, ID_XGRAPH_LINEAR_TREND);
    // Nothing has been selected yet, and without a selected curve the command adds none.
    EXPECT_EQ(chart.GetCurveCount(), before) << "no curve selected";

    chart.m_nSelectedSerie = 0;
    Post(chart, ID_XGRAPH_LINEAR_TREND);
    ASSERT_EQ(chart.GetCurveCount(), before + 1);
    // A new curve goes to the end of the list, so its index is the former count. It takes over the
    // axes of the curve it was made from, which the cubic trend of curve 2 shows with y axis 1.
    CXGraphDataSerie* trend = chart.GetCurve(before);
    EXPECT_EQ(trend->GetLabel(), CString("Torque linear trend"));
    EXPECT_EQ(trend->GetXAxis(), 0);
    EXPECT_EQ(trend->GetYAxis(), 0);
    EXPECT_EQ(trend->GetCount(), 11);
    EXPECT_NE(trend->GetPoints(), points[0].data());
    EXPECT_TRUE(trend->m_bAutoDelete) << "its own copy";
    EXPECT_DOUBLE_EQ(trend->GetY(5), 2.0);

    chart.m_nSelectedSerie = 2;
    Post(chart, ID_XGRAPH_CUBIC_TREND);
    ASSERT_EQ(chart.GetCurveCount(), before + 2);
    EXPECT_EQ(chart.GetCurve(before + 1)->GetLabel(), CString("Angle cubic trend"));
    EXPECT_EQ(chart.GetCurve(before + 1)->GetYAxis(), 1);

    struct Case
    {
        UINT id;
        int mode;
    };
    for (const Case& c : {Case{ID_XGRAPH_ZOOM, CXGraph::zoom}, Case{ID_XGRAPH_PAN, CXGraph::pan},
                          Case{ID_XGRAPH_CURSOR, CXGraph::cursor}, Case{ID_XGRAPH_MEASURE, CXGraph::measure},
                          Case{ID_XGRAPH_PICK, CXGraph::pick}, Case{ID_XGRAPH_NONE, CXGraph::none}})
    {
        Post(chart, c.id);
        EXPECT_EQ(chart.GetMode(), c.mode) << c.id;
    }

    const size_t objects = chart.Objects().size();
    Post(chart, ID_XGRAPH_ADD_LABEL);
    EXPECT_EQ(chart.Objects().size(), objects + 1);

    // Clears earlier notes so that the list can be compared as a whole. The properties command
    // reaches the parent as a message of its own with the chart's address in lParam.
    parent.notes.clear();
    Post(chart, ID_XGRAPH_PROPERTIES);
    Flush();
    EXPECT_EQ(parent.notes, std::vector<UINT>{ID_XGRAPH_PROPERTIES});
    EXPECT_EQ(parent.lParams.back(), reinterpret_cast<LPARAM>(&chart));
}

TEST_F(XGraphFilesTest, CursorFromValues)
{
    ThreeCurves(chart);
    // The given y of 0 does not decide the cursor's y: that is taken from the curve, 5 + 0.3 * 4 =
    // 6.2 at x = 4.
    chart.MoveCursorToValue(1, 4.0, 0.0, false);
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMin, 0.0) << "inside the range nothing scrolls";
    const TDataPoint p = chart.GetCursorPoint(1);
    EXPECT_NEAR(p.fXVal, 4.0, 0.1) << "within a pixel";
    EXPECT_DOUBLE_EQ(p.fYVal, 5.0 + 0.3 * 4);

    chart.m_nCursorFlags = 7;
    // 25 lies outside 0 to 10, so the x axis moves, keeps its width of 10 and ends with 25 in its
    // middle. The nearest point is the last one, at x = 10 with y = 2, so the y axis has no need
    // to move.
    chart.MoveCursorToValue(0, 25.0, 2.0, true);
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMin, 20.0);
    EXPECT_DOUBLE_EQ(chart.GetXAxis(0)->m_dMax, 30.0);
    EXPECT_DOUBLE_EQ(chart.GetYAxis(0)->m_dMin, 0.0) << "y of the nearest point lies inside";
}

// An axis makes its fonts, which needs the application.
class ChartAxisFormat : public GuiFixture
{
};

TEST_F(ChartAxisFormat, FormatSeconds)
{
    struct Case
    {
        bool whole;
        double v;
        const char* text;
    };
    // 3725.5 is 1 hour, 2 minutes and 5 seconds with the fraction dropped, while 3600 itself still
    // prints as plain seconds. Whole seconds do not follow ordinary rounding: 12.95 becomes 13 but
    // 12.85 becomes 12, and -3.5 is cut towards zero.
    for (const Case& c :
         {Case{false, 3725.5, "1:02:05"}, Case{false, 12.25, "12.250"}, Case{false, 3600.0, "3600.000"},
          Case{true, 12.95, "13"}, Case{true, 12.85, "12"}, Case{true, -3.5, "-3"}})
    {
        CXGraphAxis a;
        a.SetWholeSeconds(c.whole);
        CString out;
        a.FormatSeconds(&out, c.v);
        EXPECT_EQ(out, CString(c.text)) << c.v;
    }
}
