// The live-diagram window's files: the curves as a separated table and the graph archive.

#include "display/CGraphicDisplayWnd.h"

#include "GuiFixture.h"
#include "TempDir.h"
#include "display/chart/CXGraph.h"

#include <QImage>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// Each test gets a fresh window inside a popup parent, with a temporary directory for its files.
// The chart pointer is borrowed from the window and is valid only until TearDown destroys it.
class GraphicDisplayFilesTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create("DiagramFilesParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 500),
                                  nullptr, 0));
        ASSERT_TRUE(
            wnd.Create("GraphicDisplayWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 500), &parent, 500));
        ASSERT_TRUE(wnd.CreateDisplay(&parent, 500, 0));
        chart = wnd.GetChart();
    }
    void TearDown() override
    {
        // The child goes before its parent, the reverse of the order in SetUp.
        wnd.DestroyWindow();
        parent.DestroyWindow();
    }
    std::string Text(const std::string& path)
    {
        // A file that cannot be opened gives an empty string, which then fails the comparison in
        // the test instead of stopping it here.
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    CTempDir dir;
    CWnd parent;
    CGraphicDisplayWnd wnd;
    CXGraph* chart = nullptr;
};
} // namespace

TEST_F(GraphicDisplayFilesTest, ExportedCurvesComeBackOnImport)
{
    // The curves differ in length, so the table has a row in which the second curve has no pair
    // left.
    const double a[3][2] = {{1.0, 10.0}, {2.0, 20.0}, {3.0, 30.0}};
    const double b[2][2] = {{0.5, -1.0}, {4.5, -2.0}};
    for (const auto& p : a)
        wnd.AddPoint(0, p[0], p[1]);
    for (const auto& p : b)
        wnd.AddPoint(1, p[0], p[1]);
    wnd.showCurve(0, 1, 1, 0);
    wnd.showCurve(1, 1, 1, 0);

    const std::string file = dir.File("curves.csv");
    ASSERT_TRUE(wnd.ExportCSV(file.c_str(), ";"));
    const std::string text = Text(file);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the text. The header names a third pair although only two curves hold
    // points.
    EXPECT_EQ(text.rfind("X1;Y1;X2;Y2;X3;Y3", 0), 0u) << text;
    // Points of equal index share a row: (1, 10) of the first curve and (0.5, -1) of the second.
    // The leading line break ties the match to the start of a row.
    EXPECT_NE(text.find("\n1;10;0.5;-1;"), std::string::npos) << text;
    EXPECT_FALSE(wnd.ExportCSV(dir.File("no/such/dir.csv").c_str(), ";"))
        << "a file not written is no export";

    wnd.ClearCurve(0);
    wnd.ClearCurve(1);
    // A stray point that the import has to remove; if it were kept, the second curve would count 3
    // points instead of 2.
    wnd.AddPoint(1, 99.0, 99.0);
    ASSERT_TRUE(wnd.ImportCSV(file.c_str(), ";"));
    ASSERT_EQ(wnd.GetPointCount(0), 3);
    ASSERT_EQ(wnd.GetPointCount(1), 2) << "the curve is cleared before its first point";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ(wnd.GetCurve(0)->GetX(i), a[i][0]);
        EXPECT_DOUBLE_EQ(wnd.GetCurve(0)->GetY(i), a[i][1]);
    }
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_DOUBLE_EQ(wnd.GetCurve(1)->GetX(i), b[i][0]);
        EXPECT_DOUBLE_EQ(wnd.GetCurve(1)->GetY(i), b[i][1]);
    }
    // ClearCurve had hidden the curve, so the import must have shown it again.
    EXPECT_TRUE(wnd.GetCurve(1)->GetVisible());
    // The range spans the x values of both curves: the first runs from 1 to 3, the second from 0.5
    // to 4.5, so both limits come from the second.
    EXPECT_DOUBLE_EQ(wnd.GetFrom(), 0.5);
    EXPECT_DOUBLE_EQ(wnd.GetTo(), 4.5);

    // A pair that is no number ends its row; the rows after it are read.
    std::ofstream(dir.File("words.csv")) << "X1;Y1;X2;Y2\n1;2;5;6\nabc;3;7;8\n4;5;;\n";
    // Row one gives (1, 2) and (5, 6). Row two stops at "abc", so its 7;8 is lost as well. Row
    // three gives (4, 5) and an empty pair. That leaves two points for the first curve and one for
    // the second. The temporary stream that wrote the file is closed at the end of its statement,
    // before the import opens it.
    ASSERT_TRUE(wnd.ImportCSV(dir.File("words.csv").c_str(), ";"));
    EXPECT_EQ(wnd.GetPointCount(0), 2);
    EXPECT_EQ(wnd.GetPointCount(1), 1);
    EXPECT_DOUBLE_EQ(wnd.GetCurve(0)->GetX(1), 4.0);
    std::ofstream(dir.File("words.csv")) << "X1;Y1\nabc;def\n";
    EXPECT_FALSE(wnd.ImportCSV(dir.File("words.csv").c_str(), ";"));
    EXPECT_FALSE(wnd.ImportCSV(dir.File("missing.csv").c_str(), ";"));
}

// Curves are paired by the position of their columns: a header that names a column twice or
// not at all is refused, and the curves stay as they were.
TEST_F(GraphicDisplayFilesTest, AHeaderWithRepeatedOrEmptyNamesIsRefused)
{
    wnd.AddPoint(0, 1.0, 2.0);
    wnd.AddPoint(1, 3.0, 4.0);
    for (const char* file : {"X1;Y1;X1;Y1\n1;2;3;4\n5;6;7;8\n", "X1;;X2;Y2\n1;2;3;4\n", ";\n1;2\n",
                             "X1;Y1;X2;X2\r\n1;2;3;4\r\n"})
    {
        // Binary mode keeps the line ends as given; in text mode Windows would turn the "\r\n" of
        // the last header into "\r\r\n".
        std::ofstream(dir.File("header.csv"), std::ios::binary) << file;
        EXPECT_FALSE(wnd.ImportCSV(dir.File("header.csv").c_str(), ";")) << file;
        // These checks stop the test on failure because the lines below read point 0, which must
        // exist.
        ASSERT_EQ(wnd.GetPointCount(0), 1) << file;
        ASSERT_EQ(wnd.GetPointCount(1), 1) << file;
        EXPECT_DOUBLE_EQ(wnd.GetCurve(0)->GetY(0), 2.0) << file;
        EXPECT_DOUBLE_EQ(wnd.GetCurve(1)->GetX(0), 3.0) << file;
    }
}

// A graph archive with numbers no chart can show (an edited or damaged file): they are clamped
// as they are loaded, and the chart paints.
TEST_F(GraphicDisplayFilesTest, HugeNumbersInAGraphArchiveAreClampedOnLoad)
{
    wnd.AddPoint(0, 1.0, 2.0);
    wnd.AddPoint(0, 2.0, 3.0);
    CXGraphAxis* x = chart->GetXAxis(0);
    // Values far beyond a usable size are written straight into the fields, at both ends of the
    // int range, so that the archive carries them.
    x->m_nArrowSize = 50000000;
    x->m_nTickLength = INT_MIN;
    x->m_nCurveMarkerSize = INT_MAX;
    x->m_nOriginX = INT_MAX;
    x->m_nLength = INT_MIN;
    x->SetLabelFont("Arial", 50000000, 400);
    chart->m_nLeftMargin = INT_MAX;
    chart->m_nAxisSpace = INT_MIN;
    chart->m_nSnapRange = INT_MAX;
    chart->GetCurve(0)->SetLineWidth(INT_MAX);
    chart->GetCurve(0)->SetMarkerSize(50000000);
    chart->AddLabel(INT_MIN, 10, INT_MAX, 40, "huge");
    const std::string file = dir.File("huge.bin");
    ASSERT_TRUE(
        chart->Save(file.c_str(), XGRAPH_ARCHIVE_SETTINGS | XGRAPH_ARCHIVE_CURVES | XGRAPH_ARCHIVE_OBJECTS));
    ASSERT_TRUE(chart->Load(file.c_str()));

    // Axis, font and label are fetched again, since loading may have put new objects in place of
    // those the old pointers refer to.
    x = chart->GetXAxis(0);
    LOGFONT font{};
    x->m_LabelFont.GetLogFont(&font);
    const CXGraphObject* label = chart->Objects().back();
    const struct
    {
        const char* what;
        // Wide enough for every field type listed, and for the absolute value of INT_MIN, which
        // does not fit in an int.
        long long value;
    } loaded[] = {{"arrow", x->m_nArrowSize},
                  {"tick", x->m_nTickLength},
                  {"curve marker", x->m_nCurveMarkerSize},
                  {"origin", x->m_nOriginX},
                  {"length", x->m_nLength},
                  {"font", font.lfHeight},
                  {"margin", chart->m_nLeftMargin},
                  {"axis space", chart->m_nAxisSpace},
                  {"snap", chart->m_nSnapRange},
                  {"line", chart->GetCurve(0)->GetLineWidth()},
                  {"marker", chart->GetCurve(0)->GetMarkerSize()},
                  {"label left", label->m_rect.left},
                  {"label right", label->m_rect.right}};
    for (const auto& l : loaded)
    {
        ASSERT_LE(std::llabs(l.value), 32767) << l.what;
    }
    // Sizes have a tighter limit than positions: 1000 instead of 32767.
    EXPECT_LE(x->m_nArrowSize, 1000);
    EXPECT_LE(chart->GetCurve(0)->GetMarkerSize(), 1000);
    const QImage shot = chart->Host()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(GraphicDisplayFilesTest, GraphArchiveAndTimeTickBands)
{
    // The band last chosen is skipped: the next one that fits is taken.
    struct Case
    {
        double width;
        int mode;
    };
    // The order matters because each result depends on the mode before it: a width of 0.1 gives 3
    // and, right after that, 2, whereas 10.0 gives 0 both times.
    for (const Case& c :
         {Case{0.1, 3}, Case{0.1, 2}, Case{3.0, 1}, Case{10.0, 0}, Case{10.0, 0}, Case{0.5, 2}})
    {
        wnd.SelectTimeTickMode(100.0, 100.0 + c.width);
        EXPECT_EQ(chart->GetXAxis(0)->m_nDisplayMode, c.mode) << c.width;
    }

    chart->AddLabel(10, 10, 80, 40, "note");
    const std::string file = dir.File("graph.bin");
    ASSERT_TRUE(wnd.SaveGraph(file.c_str()));
    std::ifstream in(file, std::ios::binary);
    int flags = 0;
    // The archive begins with its flags as a four-byte integer; 5 is 4 + 1, so two parts are saved
    // and the curves are not among them.
    in.read(reinterpret_cast<char*>(&flags), 4);
    EXPECT_EQ(flags, 5) << "settings and objects";
    // Counts the held label too. With n objects saved, loading keeps the held one and adds all n,
    // hence n + 1 below.
    const size_t objects = chart->Objects().size();
    ASSERT_TRUE(wnd.LoadGraph(file.c_str()));
    // The held read-out label stays; the saved objects come back beside it.
    EXPECT_EQ(chart->Objects().size(), objects + 1);
    EXPECT_FALSE(wnd.LoadGraph(dir.File("missing.bin").c_str()));
}
