// The page's layout arithmetic, seen through a printer that records what it is asked to do.

#include "GuiFixture.h"
#include "PrintTestSupport.h"
#include "TempDir.h"

#include "platform/CBmpFile.h"
#include "platform/CPrinterDC.h"
#include "ui/CPage.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Records each primitive with the state it got; a text measures 10 units per byte and 100
// units high from its rectangle's top-left.
class CRecordingPrinter : public CPrinter
{
public:
    // The state is a copy, because the page goes on changing the one it passes by pointer; an
    // entry keeps the values of its own call.
    struct Call
    {
        std::string op;
        CPageState state;
        int penWidth = 0;
    };

    void MeasureText(CPageState* ps) override { Measure(ps); }
    void PrintText(CPageState* ps, double) override
    {
        // An empty text is neither recorded nor measured: the measured fields keep the values of
        // the text before it.
        if (ps->m_strText.IsEmpty())
            return;
        // The copy is taken before Measure runs, so the measured fields in the record are still
        // those of the previous text. What this text measured shows in the row or column that the
        // page gives back.
        m_calls.push_back({"text", *ps, 0});
        Measure(ps);
    }
    void Line(CPageState* ps, int penWidth) override { m_calls.push_back({"line", *ps, penWidth}); }
    void Box(CPageState* ps, int penWidth) override { m_calls.push_back({"box", *ps, penWidth}); }
    void Fill(CPageState* ps) override { m_calls.push_back({"fill", *ps, 0}); }

    std::vector<Call> Texts() const
    {
        std::vector<Call> out;
        for (const Call& c : m_calls)
            if (c.op == "text")
                out.push_back(c);
        return out;
    }

    std::vector<Call> m_calls;

private:
    // In page coordinates, as CPrinter gives them back.
    static void Measure(CPageState* ps)
    {
        ps->m_iMeasuredLeft = ps->m_iLeft;
        ps->m_iMeasuredTop = ps->m_iTop;
        ps->m_iMeasuredRight = ps->m_iLeft + 10 * ps->m_strText.GetLength();
        ps->m_iMeasuredBottom = ps->m_iTop + 100;
        ps->m_iMeasuredHeight = 100;
    }
};

// A page that prints through the given printer. The base constructor works out the layout from dc
// first, then the printer is swapped. The tests pass printers that live on the stack or in the
// fixture, so they must be declared before the page to outlive it. The using lines open the state
// stack to the tests.
class CTestPage : public CPage
{
public:
    CTestPage(CRect rect, CDC* dc, CPrinter* printer, int mapMode = MM_TEXT) : CPage(rect, dc, mapMode)
    {
        m_pPrinter = printer;
    }
    using CPage::PopState;
    using CPage::PushState;
};

const char* HookText(UINT id)
{
    return id == 7 ? "seven" : "other";
}

// A Letter page at 600 dpi drawn on nothing: only the arithmetic counts.
class PageLayoutTest : public ::testing::Test
{
protected:
    // m_app is declared first and so is initialised before the image and the context, whatever
    // this list names. The image can be tiny: the context supplies the 600 dpi, and the paper size
    // comes from the rectangle given to the page.
    PageLayoutTest() : m_image(ImageAtDpi(8, 8, 600)) { m_dc.AttachImage(&m_image); }

    // Fonts and stock objects need the application first.
    const bool m_app = (GuiFixture::App(), true);
    QImage m_image;
    CDC m_dc;
    CRecordingPrinter m_printer;
};
} // namespace

TEST_F(PageLayoutTest, HorizontalOffsetCentresTheLayoutOnWiderPaper)
{
    CTempDir dir;
    CPrinterDC portrait(MakePdfPrinter(QString::fromStdString(dir.File("p.pdf")), 600));
    CPrinterDC landscape(MakePdfPrinter(QString::fromStdString(dir.File("l.pdf")), 600, true));
    const struct
    {
        const char* what;
        CDC* dc;
        CRect rect;
        int mapMode;
        // Half of what the width leaves over 8 in, or over 10.5 in on landscape paper, cut to
        // whole units: 5100 - 4800 = 300 gives 150, 4961 - 4800 = 161 gives 80. In thousandths,
        // 150 of 5100 is 29.4, so 29.
        int offset;
        // Comes from the context, not from the rectangle: 6600 x 5100 is landscape on the
        // landscape printer, while a context on an image answers 0.
        int orientation;
    } rows[] = {
        {"Letter portrait, 8.5 in", &portrait, CRect(0, 0, 5100, 6600), MM_TEXT, 150, DMORIENT_PORTRAIT},
        {"8.0 in wide", &m_dc, CRect(0, 0, 4800, 6600), MM_TEXT, 0, 0},
        {"A4 portrait, 4961 px", &m_dc, CRect(0, 0, 4961, 7016), MM_TEXT, 80, 0},
        {"Letter landscape: 10.5 in centred", &landscape, CRect(0, 0, 6600, 5100), MM_TEXT, 150,
         DMORIENT_LANDSCAPE},
        {"11 in wide but not landscape: 8 in centred", &m_dc, CRect(0, 0, 6600, 5100), MM_TEXT, 900, 0},
        {"anisotropic: in thousandths of the width", &m_dc, CRect(0, 0, 5100, 6600), MM_ANISOTROPIC, 29, 0},
    };
    for (const auto& r : rows)
    {
        CRecordingPrinter printer;
        CTestPage page(r.rect, r.dc, &printer, r.mapMode);
        EXPECT_EQ(page.State().m_iHorzOffset, r.offset) << r.what;
        EXPECT_EQ(page.PaperOrientation(), r.orientation) << r.what;
    }
}

TEST_F(PageLayoutTest, TextLandsWhereRowsAndColumnsSay)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    // Decimal arguments choose the inch form. Row 0.75 is 450 units, the text adds its 100, and
    // 550 comes back as inches.
    EXPECT_DOUBLE_EQ(page.Print(0.75, 0.0, "Headline"), 550.0 / 600);
    page.Print(0.75, 5.0, PTF_CENTER, 10, "%s", "12.12.2026");
    page.Print(1.0, 0.75, PTF_KEEP, 24, "%d V", 5);
    const auto texts = m_printer.Texts();
    ASSERT_EQ(texts.size(), 3u);
    const struct
    {
        const char* what;
        // TextRect adds the offset to the column in the state: 0 + 150 = 150, 3000 + 150 = 3150
        // and 450 + 150 = 600. The bottom is the page height.
        CRect rect;
        UINT flags;
        int pointSize;
        const char* text;
    } rows[] = {
        {"left text at 0.75 in", CRect(150, 450, 4950, 6600), PTF_SINGLELINE | PTF_NOCLIP, 10, "Headline"},
        // The right edge stops at the page width less the offset.
        {"centred at column 5.0", CRect(3150, 450, 4950, 6600), PTF_CENTER, 10, "12.12.2026"},
        {"flags kept, size given", CRect(600, 600, 4950, 6600), PTF_CENTER, 24, "5 V"},
    };
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto& r = rows[i];
        EXPECT_EQ(CPrinter::TextRect(texts[i].state), r.rect) << r.what;
        EXPECT_EQ(texts[i].state.m_uTextFlags, r.flags) << r.what;
        EXPECT_EQ(texts[i].state.m_iPointSize, r.pointSize) << r.what;
        EXPECT_EQ(texts[i].state.m_strText, r.text) << r.what;
    }
}

TEST_F(PageLayoutTest, BitmapsStandWhereTheirPixelsSayWithoutTheOffset)
{
    // The Letter page at 600 dpi drawn a tenth of its size: a painter scaled by 0.1.
    CTempDir dir;
    const std::string file = dir.File("diagram.bmp");
    // 67 x 100 has the proportions of the 3350 x 5000 target below, a factor of 50 both ways, so
    // the blue fills the target whether or not proportions are kept.
    ASSERT_TRUE(CBmpFile::Write(file.c_str(), CBmpImage(67, 100, 0xFF0000FFu)));
    QImage image = ImageAtDpi(510, 660, 600);
    QPainter painter(&image);
    painter.scale(0.1, 0.1);
    CDC dc(&painter);
    CPage page(CRect(0, 0, 5100, 6600), &dc, MM_TEXT);
    // With an offset of 0 the test could not tell whether the bitmap ignores it.
    ASSERT_EQ(page.State().m_iHorzOffset, 150);
    page.PrintBitmapFile(1100, 750, 6100, 4100, file.c_str());
    painter.end();
    // x1 and y1 are exclusive, one past the last blue pixel. Without a blue pixel these starting
    // values remain and give a rectangle that cannot match.
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 255))
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
    // (750, 1100) with 3350 x 5000 px.
    EXPECT_EQ(QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)), QRect(75, 110, 335, 500));
}

TEST_F(PageLayoutTest, LineSpacingAddsLeadingOfTheTextSize)
{
    const struct
    {
        double spacing;
        int pointSize;
        // Start row 1000 plus the measured 100, plus the part of the spacing above 1.0 times the
        // type size. At 600 dpi 10 pt are 83.3 units, so 1.5 adds 41 and 2.0 adds 83; 24 pt are
        // 200 units, so 1.5 adds 100. A spacing below 1.0 takes nothing away.
        int next;
    } rows[] = {{1.0, 10, 1100}, {1.5, 10, 1141}, {2.0, 10, 1183}, {1.5, 24, 1200}, {0.5, 10, 1100}};
    for (const auto& r : rows)
    {
        CRecordingPrinter printer;
        CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &printer);
        page.SetLineSpacing(r.spacing);
        EXPECT_EQ(page.Print(1000, 0, PTF_KEEP, r.pointSize, "x"), r.next) << r.spacing << " " << r.pointSize;
    }
    // The inch form returns the same row in inches.
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    page.SetLineSpacing(1.5);
    EXPECT_DOUBLE_EQ(page.Print(1.0, 0.0, PTF_KEEP, 10, "x"), 741.0 / 600);
}

// The steps depend on one another: flags, size and right edge pass from one text to the next
// through the page's state, so a text added or moved here changes what the later ones are expected
// to show.
TEST_F(PageLayoutTest, CallConventions)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    // Flags 0xffff and size 0 keep what the previous text used.
    page.Print(100, 200, PTF_BOLD | PTF_CENTER, 14, "first");
    page.Print(300, 200, PTF_KEEP, 0, "kept");
    // -1 continues at the right edge of the previous text: 200 + 10 x 4 bytes.
    page.Print(300, -1, PTF_KEEP, 0, "next");
    // -1 asks for the end of the previous text: "next" starts at 240 and is 40 wide, so "abc"
    // starts at 280. PrintInLine writes the end of its own text back, 280 + 30 = 310 units, as
    // inches.
    double column = -1.0;
    page.PrintInLine(0.5, &column, PTF_KEEP, 0, "abc");
    // Beyond the maximum row nothing prints and the row comes back.
    const int oldRow = page.SetMaxRow(2000);
    // A refused text gives back its own row without the text height and does not reach the
    // printer, so "below" and "right" are missing from the rows at the end.
    EXPECT_EQ(page.Print(2500, 0, "below"), 2500);
    // Beyond the maximum column likewise.
    page.SetMaxColumn(3000);
    EXPECT_EQ(page.Print(500, 3001, "right"), 500);
    // -1 restores the page height and leaves the column limit alone; other values keep it.
    EXPECT_EQ(page.SetMaxRow(-1), 2000);
    // The setters return the limit that held before the call, so passing 0, which changes nothing,
    // reads the current one.
    EXPECT_EQ(page.SetMaxRow(0), 6600);
    EXPECT_EQ(page.SetMaxColumn(0), 3000);
    EXPECT_DOUBLE_EQ(page.SetMaxColumn(-1.0), 5.0);
    EXPECT_EQ(page.SetMaxColumn(0), 5100);
    EXPECT_EQ(oldRow, 6600);
    // By id without a hook: nothing, 0.
    EXPECT_EQ(page.PrintById(700, 0, 7u), 0);
    EXPECT_DOUBLE_EQ(page.PrintById(1.0, 0.0, PTF_KEEP, 0, 7u), 0.0);
    page.SetTextHook(HookText);
    EXPECT_EQ(page.PrintById(700, 0, 7u), 800);

    const auto texts = m_printer.Texts();
    const struct
    {
        const char* text;
        int left;
        int top;
        UINT flags;
        int pointSize;
    } rows[] = {
        {"first", 200, 100, PTF_BOLD | PTF_CENTER, 14}, {"kept", 200, 300, PTF_BOLD | PTF_CENTER, 14},
        {"next", 240, 300, PTF_BOLD | PTF_CENTER, 14},  {"abc", 280, 300, PTF_BOLD | PTF_CENTER, 14},
        {"seven", 0, 700, PTF_BOLD | PTF_CENTER, 14},
    };
    ASSERT_EQ(texts.size(), std::size(rows));
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(texts[i].state.m_strText, rows[i].text);
        EXPECT_EQ(texts[i].state.m_iLeft, rows[i].left) << rows[i].text;
        EXPECT_EQ(texts[i].state.m_uTextFlags, rows[i].flags) << rows[i].text;
        EXPECT_EQ(texts[i].state.m_iPointSize, rows[i].pointSize) << rows[i].text;
    }
    // "abc" at 0.5 in: row 300 units; its column came back as the next column in inches.
    EXPECT_EQ(texts[3].state.m_iTop, 300);
    EXPECT_DOUBLE_EQ(column, 310.0 / 600);
}

TEST_F(PageLayoutTest, TableWidensItsLastColumnAndNamesUntitledColumns)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    PrintTableStruct table;
    table.bInches = TRUE;
    table.dTop = 1.0;
    table.dLeft = 1.0;
    // The table is 3 in wide but its two columns ask for 1 in each; the missing inch goes to the
    // last one.
    table.dRight = 4.0;
    table.iColumns = 2;
    table.iRows = 2;
    table.iPointSize = 12;
    table.bBorder = TRUE;
    table.columns[0] = {1.0, "Name", 0};
    table.columns[1] = {1.0, "", 0};
    page.CreateTable(&table);
    ASSERT_NE(table.pTable, nullptr);
    // With bInches set a width goes in as inches but comes back in units, while dBottom further
    // down comes back in inches.
    EXPECT_DOUBLE_EQ(table.columns[1].dWidth, 1200.0); // 2 inches
    const auto texts = m_printer.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].state.m_strText, "Name");
    EXPECT_EQ(texts[1].state.m_strText, "Col 2");
    EXPECT_EQ(texts[1].state.m_uTextFlags, 0x891u);
    EXPECT_EQ(texts[1].state.m_iLeft, 1200);
    EXPECT_EQ(texts[1].state.m_iRight, 2400);
    // Title row 100 units (12 pt), two body rows of 150: the bottom comes back in inches.
    EXPECT_DOUBLE_EQ(table.dBottom, (600.0 + 100 + 2 * 150) / 600);
    // The page's state is as before the table.
    EXPECT_EQ(page.State().m_iPointSize, 10);

    // Rows and columns count from 0, so this is the second body row: top 600 + 100 + 150 = 850,
    // bottom 1000, left 1200, right 2400. The text keeps 2 units clear of each side.
    page.PrintToTable(&table, 1, 1, PTF_KEEP, 10, "%d", 42);
    // Index 2 is one past the last in a table of two rows, so this prints nothing.
    page.PrintToTable(&table, 2, 1, PTF_KEEP, 10, "beyond");
    const auto cells = m_printer.Texts();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[2].state.m_strText, "42");
    EXPECT_EQ(CRect(cells[2].state.m_iLeft, cells[2].state.m_iTop, cells[2].state.m_iRight,
                    cells[2].state.m_iBottom),
              CRect(1202, 852, 2398, 998));
}

TEST_F(PageLayoutTest, RegionsOnThePageOnly)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    // The arguments run top, left, bottom, right. One unit off the page is enough for a null
    // region: -1 above the top, 5101 past the width, 6601 past the height.
    EXPECT_EQ(page.CreateRegion(-1, 0, 100, 100, 0u), nullptr);
    EXPECT_EQ(page.CreateRegion(0, 0, 100, 5101, 0u), nullptr);
    EXPECT_EQ(page.CreateRegion(0, 0, 6601, 100, 0u), nullptr);
    CPrintRegion* region = page.CreateRegion(1.0, 1.0, 2.0, 3.0, PFF_DKGRAY);
    ASSERT_NE(region, nullptr);
    // 1.0 in is 600 units; the first usable row and column lie one unit inside the edge.
    EXPECT_EQ(region->m_iFirstRow, 601);
    EXPECT_EQ(region->m_iFirstColumn, 601);
    ASSERT_EQ(m_printer.m_calls.size(), 1u);
    EXPECT_EQ(m_printer.m_calls[0].op, "fill");
    // Text in the region is relative to its first row and column, and white on a dark fill.
    EXPECT_EQ(page.PrintInRegion(region, 10, 20, PTF_KEEP, 0, "in"), 110);
    // The 110 returned above is relative to the region as well: row 10 plus the text height of
    // 100.
    const auto texts = m_printer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].state.m_iTop, 611);
    EXPECT_EQ(texts[0].state.m_iLeft, 621);
    // 0 is black: the region's white does not stay in the context for texts printed later.
    EXPECT_EQ(m_dc.GetTextColor(), 0u);
}

TEST_F(PageLayoutTest, FormattedTextIsCutAtACharacterBoundary)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "\xC3\xA4"; // two bytes each
    page.Print(0, 0, "%s", text.c_str());
    page.Print(0, 0, "a%s", text.c_str());
    const auto texts = m_printer.Texts();
    ASSERT_EQ(texts.size(), 2u);
    // 2559 letters of two bytes. One more byte would fit, as the next text shows, but it would be
    // half a letter.
    EXPECT_EQ(texts[0].state.m_strText.GetLength(), 5118);
    EXPECT_EQ(texts[1].state.m_strText.GetLength(), 5119);
    // Decoding replaces a broken sequence by U+FFFD, which encodes to other bytes, so an equal
    // round trip means that no letter was cut in two.
    EXPECT_TRUE(QString::fromUtf8(texts[1].state.m_strText.GetString()).toUtf8() ==
                QByteArray(texts[1].state.m_strText.GetString()));
}

TEST_F(PageLayoutTest, FontFaceOfAnyLength)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    const std::string longFace(100, 'F');
    // SetFontFace returns the face that held before the call. Null leaves the face as it is, which
    // shows in the third call: it still gets the long name.
    EXPECT_EQ(page.SetFontFace(longFace.c_str()), "Times New Roman");
    EXPECT_EQ(page.SetFontFace(nullptr), longFace.c_str());
    EXPECT_EQ(page.SetFontFace("Arial"), longFace.c_str());
}

TEST_F(PageLayoutTest, EleventhNestedSaveIsRefusedAndItsPopRestoresNothing)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    // Point size i marks the i-th saved state, so the pops at the end can tell which one came
    // back. The loop fills the stack.
    for (int i = 1; i <= CPage::kSavedStates; ++i)
    {
        page.SetPointSize(i);
        page.PushState();
    }
    page.SetPointSize(11);
#ifdef NDEBUG
    // The refused push saves nothing, yet the next pop belongs to it, so pushes and pops in nested
    // code stay paired.
    page.PushState();
    EXPECT_EQ(page.State().m_iPointSize, 11);
    // No saved state holds 99, so a pop that restored something would show.
    page.SetPointSize(99);
    page.PopState(); // the refused push's pop
    EXPECT_EQ(page.State().m_iPointSize, 99);
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The push runs in a child process, so the stack of this one is still exactly full for the
    // loop below.
    EXPECT_DEATH(page.PushState(), "stack full");
#endif
    for (int i = CPage::kSavedStates; i >= 1; --i)
    {
        page.PopState();
        EXPECT_EQ(page.State().m_iPointSize, i);
    }
    // Popping the empty stack changes nothing.
    page.PopState();
    EXPECT_EQ(page.State().m_iPointSize, 1);
}

TEST_F(PageLayoutTest, WideDashedLinesDrawSolid)
{
    QImage image = ImageAtDpi(420, 60, 600);
    CDC dc;
    dc.AttachImage(&image);
    CPage page(CRect(0, 0, 420, 60), &dc, MM_TEXT);
    page.Line(20, 10, 20, 410, 2, PLF_DASH);
    page.Line(40, 10, 40, 410, 1, PLF_DASH);
    // Counts the columns with ink somewhere in rows top to bottom. The band of five rows leaves
    // open on which of them the pen puts the line.
    auto inkedColumns = [&](int top, int bottom)
    {
        int n = 0;
        // Columns 10 to 408 lie within the line from 10 to 410 and number 399, the count for a
        // line without gaps.
        for (int x = 10; x < 409; ++x)
        {
            bool ink = false;
            for (int y = top; y <= bottom; ++y)
                ink = ink || qGray(image.pixel(x, y)) < 128;
            n += ink;
        }
        return n;
    };
    EXPECT_EQ(inkedColumns(18, 22), 399); // 2 px: solid
    const int dashed = inkedColumns(38, 42);
    EXPECT_GT(dashed, 200); // 1 px: dashes with gaps
    EXPECT_LT(dashed, 399);
}

TEST_F(PageLayoutTest, ContinuedTextFollowsThePreviousOneOnOffsetPaper)
{
    // The real printer on a page with an offset of 150: what it measures is in page
    // coordinates, so -1 continues right after the text, not an offset further on.
    CPage page(CRect(0, 0, 5100, 6600), &m_dc, MM_TEXT);
    ASSERT_EQ(page.State().m_iHorzOffset, 150);
    page.Print(600, 1000, "abc");
    // 1000 and not 1150: the extent is stored with the offset taken out again.
    EXPECT_EQ(page.State().m_iMeasuredLeft, 1000);
    const int next = static_cast<int>(page.GetNextColumn(FALSE, FALSE));
    // The width depends on the font, so it is only bounded: at 10 pt an em is 83 units, and three
    // letters stay under 300.
    EXPECT_GT(next, 1000);
    EXPECT_LT(next, 1300);
    page.Print(600, -1, "def");
    // The column asked for and the one measured must both equal next. With the offset left in the
    // measured extent, each continued text would move 150 units too far right.
    EXPECT_EQ(page.State().m_iLeft, next);
    EXPECT_EQ(page.State().m_iMeasuredLeft, next);
    EXPECT_EQ(page.State().m_iMeasuredTop, 600);
}

TEST_F(PageLayoutTest, CheckBoxLabelPrintsAsItStands)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    // A label with format characters is text, never a format.
    page.PrintCheckBox("100 %s %n %%", TRUE, 600, 1200, 12, 0, 1, 0u, PTF_KEEP);
    const auto texts = m_printer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].state.m_strText, "100 %s %n %%");
    // The box one em square at the column, the text two em widths on; marked: a cross.
    EXPECT_EQ(texts[0].state.m_iLeft, 1200 + 2 * 100);
    std::vector<std::string> ops;
    for (const auto& c : m_printer.m_calls)
        ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"text", "box", "line", "line"}));
    // Entry 0 is the label, which is printed before its box. At 600 dpi 12 pt are 100 units, the
    // em that gives the box its side.
    const auto& box = m_printer.m_calls[1].state;
    EXPECT_EQ(CRect(box.m_iLeft, box.m_iTop, box.m_iRight, box.m_iBottom), CRect(1200, 600, 1300, 700));
    EXPECT_EQ(page.State().m_iTop, 0); // the state is as before
}

TEST_F(PageLayoutTest, InchesAndUnitsInBothMappingModes)
{
    CTestPage text(CRect(0, 0, 5100, 6600), &m_dc, &m_printer, MM_TEXT);
    CTestPage thousandths(CRect(0, 0, 5100, 6600), &m_dc, &m_printer, MM_ANISOTROPIC);
    const struct
    {
        const char* what;
        CPage* page;
        double inches;
        bool vertical;
        // Fractions are cut, not rounded: 1000 / 8.5 = 117.6 gives 117 and 1000 / 11 = 90.9 gives
        // 90. A negative length becomes 0.
        int units;
    } rows[] = {
        {"MM_TEXT 0.75 in", &text, 0.75, true, 450},
        {"MM_TEXT 0 in", &text, 0.0, false, 0},
        {"MM_TEXT negative", &text, -2.0, false, 0},
        {"anisotropic: 8.5 in are 1000", &thousandths, 1.0, false, 117},
        {"anisotropic: 11 in are 1000", &thousandths, 1.0, true, 90},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.page->ToUnits(r.inches, r.vertical), r.units) << r.what;
    EXPECT_DOUBLE_EQ(text.ToInches(450, true), 0.75);
    EXPECT_DOUBLE_EQ(text.ToInches(0, true), 0.0);
    EXPECT_DOUBLE_EQ(thousandths.ToInches(500, false), 4.25);
    EXPECT_EQ(thousandths.State().m_iPageWidth, 1000);
    EXPECT_EQ(thousandths.State().m_iRight, 1000);
}

TEST_F(PageLayoutTest, RegionTitleBandAndTableLines)
{
    CTestPage page(CRect(0, 0, 5100, 6600), &m_dc, &m_printer);
    CPrintRegion* region = page.CreateRegion(600, 600, 3000, 3000, 0u);
    ASSERT_NE(region, nullptr);
    // A plain title takes two lines of its size; a boxed one its measured height and 10.
    region->PrintTitle("Title", 12, PTF_CENTER, PFF_LTGRAY);
    EXPECT_EQ(region->m_iFirstRow, 600 + 200 + 1);
    region->PrintTitle("Boxed", 12, PTF_CENTER | PTF_BOXED, 0u);
    // Counted from the region's top at 600 again, so a second title takes the place of the first
    // instead of following it.
    EXPECT_EQ(region->m_iFirstRow, 600 + 100 + 10 + 1);
    const auto titles = m_printer.Texts();
    ASSERT_EQ(titles.size(), 2u);
    // A title without a box gets the single-line and vertical centring flags added, which place it
    // in the middle of its band of two lines.
    EXPECT_EQ(titles[0].state.m_uTextFlags, PTF_CENTER | PTF_SINGLELINE | PTF_VCENTER);
    EXPECT_EQ(titles[0].state.m_iBottom, 800);

    const struct
    {
        const char* what;
        // With 2, the four rows get one line, under the second, since the last row gets none. The
        // body cells are then not boxed, so the boxes drop from 14 to 2.
        int interval;
        // Form 1 drops the border, the row lines and the column lines although their flags are set
        // below, and still boxes the 4 x 3 = 12 body cells.
        int cellForm;
        size_t lines;
        size_t boxes;
    } rows[] = {
        // Row lines under rows 1 to 3, two column lines; every body cell boxed too.
        {"line under every row", 0, 0, 3 + 2, 1 + 1 + 12},
        {"under every second row", 2, 0, 1 + 2, 1 + 1},
        {"second cell form: no border, no lines", 0, 1, 0, 1 + 12},
    };
    for (const auto& r : rows)
    {
        CRecordingPrinter printer;
        CTestPage tablePage(CRect(0, 0, 5100, 6600), &m_dc, &printer);
        PrintTableStruct table;
        table.dTop = 100;
        table.dLeft = 100;
        table.dRight = 1000;
        table.iColumns = 3;
        table.iRows = 4;
        // No widths are given: the 900 units from left to right make three columns of 300. Without
        // bInches the edges are in page units.
        table.bEqualWidths = TRUE;
        table.bBorder = table.bRowLines = table.bColumnLines = TRUE;
        table.iRowLineInterval = r.interval;
        table.iCellForm = r.cellForm;
        tablePage.CreateTable(&table);
        size_t lines = 0, boxes = 0;
        for (const auto& c : printer.m_calls)
        {
            lines += c.op == "line";
            boxes += c.op == "box";
        }
        EXPECT_EQ(lines, r.lines) << r.what;
        EXPECT_EQ(boxes, r.boxes) << r.what;
        EXPECT_DOUBLE_EQ(table.columns[0].dWidth, 300.0) << r.what;
    }
}
