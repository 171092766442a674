// A page laid out as the diagram printout lays it out, printed to PDF and rendered back.

#include "GuiFixture.h"
#include "PrintTestSupport.h"
#include "TempDir.h"

#include "platform/CBmpFile.h"
#include "platform/CPrintDialog.h"
#include "platform/CPrinterDC.h"
#include "ui/CPage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{
// The bounding box of the pixels near colour, in (x0, y0, x1, y1) with exclusive ends.
QRect BoundsOf(const QImage& image, QRgb colour, int tolerance = 40)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            // The differences of the three channels are added up, so a slightly blended edge pixel
            // still counts: for pure blue, (20, 20, 255) is 40 off and just within the default
            // tolerance.
            if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                    std::abs(qBlue(p) - qBlue(colour)) <=
                tolerance)
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    // The corners are the first and the last matching pixel, so callers add 1 to right() and
    // bottom() to get the end. No match gives a null rectangle.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

bool Dark(QRgb p)
{
    return qGray(p) < 128;
}
} // namespace

TEST(PrintoutPdf, PageLandsWhereTheLayoutSays)
{
    GuiFixture::App();
    CTempDir dir;
    const QString pdf = QString::fromStdString(dir.File("printout.pdf"));
    const std::string logo = dir.File("logo.bmp"), diagram = dir.File("diagram.bmp");
    // Pure red and pure blue let BoundsOf find the two pictures apart from each other and from the
    // black text. Both are also dark for Dark(), so the scans for lines and letters below must
    // keep clear of them.
    ASSERT_TRUE(CBmpFile::Write(logo.c_str(), CBmpImage(40, 40, 0xFFFF0000u)));
    ASSERT_TRUE(CBmpFile::Write(diagram.c_str(), CBmpImage(100, 150, 0xFF0000FFu)));

    CRecordingPromptService prompts;
    prompts.QueuePrinter(MakePdfPrinter(pdf, 600), "my pdf printer");
    CPrintDialog dialog(prompts, FALSE,
                        PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const int q = dialog.GetDevMode()->dmPrintQuality;
    ASSERT_EQ(q, 600);
    // The comparison is made in capitals, so "my pdf printer" counts; the answer chooses between
    // the two logo positions below.
    const bool pdfPrinter = QString(dialog.GetDeviceName()).toUpper().contains("PDF");
    EXPECT_TRUE(pdfPrinter);

    {
        CPrinterDC dc(dialog.GetPrinter());
        const CRect rect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        ASSERT_GT(dc.StartDoc("Messen"), 0);
        CPage page(rect, &dc, MM_TEXT);
        ASSERT_GT(dc.StartPage(), 0);
        page.Print(0.75, 0.0, PTF_CENTER, 24, "%s", "Messung 42");
        page.Print(1.15, 0.0, PTF_CENTER, 10, "%s", "Kommentar");
        page.Print(0.75, 5.0, PTF_CENTER, 10, "%s", "12.12.2026");
        page.Print(1.0, 5.0, PTF_CENTER, 10, "%s", " 15:42:07 Uhr ");
        const CRect logoRect = pdfPrinter ? CRect(590, 350, 1090, 850) : CRect(495, 345, 1005, 855);
        // Positions are given for 600 dpi and scaled to the printer's quality. Multiplying before
        // dividing keeps the whole-number result from being cut too early.
        page.PrintBitmapFile(logoRect.top * q / 600, logoRect.left * q / 600, logoRect.bottom * q / 600,
                             logoRect.right * q / 600, logo.c_str());
        const struct
        {
            // In inches. Equal top and bottom make a level line, equal left and right an upright
            // one; the page adds the offset to the columns.
            double top, left, bottom, right;
            UINT flags;
        } lines[] = {{0.5, 0.75, 0.5, 7.0, 0},  {0.5, 1.75, 1.5, 1.75, 0},  {0.5, 6.0, 1.5, 6.0, 0},
                     {1.5, 0.75, 1.5, 7.0, 0},  {0.5, 0.75, 10.5, 0.75, 0}, {0.5, 7.0, 10.5, 7.0, PLF_DASH},
                     {10.5, 0.75, 10.5, 7.0, 0}};
        for (const auto& l : lines)
            page.Line(l.top, l.left, l.bottom, l.right, 2, l.flags);
        page.Line(5.846, 0.05, 5.846, 0.15, 1, 0);
        page.PrintBitmapFile(1100 * q / 600, 750 * q / 600, 6100 * q / 600, 4100 * q / 600, diagram.c_str());
        ASSERT_GT(dc.EndPage(), 0);
        ASSERT_GT(dc.EndDoc(), 0);
    }

    const QString prefix = QString::fromStdString(dir.File("printout"));
    QProcess render;
    // At 300 dpi a printed coordinate is halved in the picture. With -singlefile the tool writes
    // prefix.png without a page number, the name opened below.
    render.start("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(60000)) << "pdftoppm (poppler-utils) is needed";
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QString png = prefix + ".png";
    const QString kept = QDir(GuiFixture::ArtifactDir()).filePath("printout-page.png");
    // QFile::copy does not overwrite, so the picture of an earlier run has to go first.
    QFile::remove(kept);
    QFile::copy(png, kept);
    QImage page(png);
    ASSERT_EQ(page.size(), QSize(2550, 3300));

    // The left frame line at 0.75 in lies at x 300 at 300 dpi: 0.75 in plus the 0.25-in offset.
    const int y = 1500;
    int first = -1, last = -1;
    for (int x = 250; x < 350; ++x)
        if (Dark(page.pixel(x, y)))
        {
            if (first < 0)
                first = x;
            last = x;
        }
    ASSERT_GE(first, 0);
    // The line is 2 px wide at 600 dpi and so about 1 px here; one pixel to either side allows for
    // how the renderer places it.
    EXPECT_GE(first, 299);
    EXPECT_LE(last, 301);

    // The diagram stands where its pixels say, without the offset.
    const QRect diagramBox = BoundsOf(page, qRgb(0, 0, 255));
    EXPECT_NEAR(diagramBox.left(), 375, 1);
    EXPECT_NEAR(diagramBox.top(), 550, 1);
    // 4100 / 2 = 2050, the full width of the target. The bitmap's 100 x 150 is slightly narrower
    // in proportion and would end near 2042 if its proportions were kept, so this also shows that
    // it is stretched.
    EXPECT_NEAR(diagramBox.right() + 1, 2050, 1);
    EXPECT_NEAR(diagramBox.bottom() + 1, 3050, 1);
    const QRect logoBox = BoundsOf(page, qRgb(255, 0, 0));
    EXPECT_NEAR(logoBox.left(), 295, 1);
    EXPECT_NEAR(logoBox.top(), 175, 1);

    // The title is centred between the offset and the page width less the offset.
    int inkLeft = page.width(), inkRight = -1;
    // The window lies between the uprights at x 600 and 1875, which are 1.75 and 6.0 in plus the
    // offset. It starts at the title's row, 0.75 in or y 225, and ends above the next text at 1.15
    // in, y 345.
    for (int yy = 225; yy < 330; ++yy)
        for (int x = 610; x < 1865; ++x)
            if (Dark(page.pixel(x, yy)))
            {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_GT(inkRight, inkLeft);
    // At 600 dpi the edges are 150 and 4950, whose middle 2550 is 1275 here. The white space
    // beside the first and last letter differs, so the ink may sit a few pixels off.
    EXPECT_NEAR((inkLeft + inkRight + 1) / 2.0, 1275.0, 6.0);
}

// A diagram's curves are one pixel wide: the printout carries the bitmap as it is, without the
// blur of a lossy encoding.
TEST(PrintoutPdf, BitmapsAreEmbeddedWithoutLoss)
{
    GuiFixture::App();
    CTempDir dir;
    const QString pdf = QString::fromStdString(dir.File("curves.pdf"));
    const std::string diagram = dir.File("curves.bmp");
    CBmpImage curves(120, 80, 0xFFFFFFFFu);
    for (int x = 0; x < curves.width; ++x)
    {
        // A black staircase: the curve drops one row every 8 columns and returns to row 40 after
        // 12 steps, at x 96. Its hard one-pixel edges are where a lossy encoding would leave grey.
        curves.At(x, 40 + (x / 8) % 12) = 0xFF000000u;
        curves.At(x, 10) = 0xFF0000FFu;
    }
    ASSERT_TRUE(CBmpFile::Write(diagram.c_str(), curves));

    CRecordingPromptService prompts;
    prompts.QueuePrinter(MakePdfPrinter(pdf, 300), "pdf printer");
    CPrintDialog dialog(prompts, FALSE, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    {
        CPrinterDC dc(dialog.GetPrinter());
        const CRect rect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        ASSERT_GT(dc.StartDoc("Kurven"), 0);
        CPage page(rect, &dc, MM_TEXT);
        ASSERT_GT(dc.StartPage(), 0);
        page.PrintBitmapFile(300, 300, 300 + 2 * curves.height, 300 + 2 * curves.width, diagram.c_str());
        ASSERT_GT(dc.EndPage(), 0);
        ASSERT_GT(dc.EndDoc(), 0);
    }

    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(list.waitForFinished(60000)) << "pdfimages (poppler-utils) is needed";
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    // page num type width height color comp bpc enc ...
    const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    int images = 0;
    // The first two lines are the column heads and the rule beneath them.
    for (const QString& row : rows.mid(2))
    {
        const QStringList f = row.simplified().split(' ');
        ASSERT_GT(f.size(), 8) << row.toStdString();
        // Masks are listed in rows of their own and are not counted as pictures.
        if (f[2] != "image")
            continue;
        ++images;
        EXPECT_NE(f[8].toStdString(), "jpeg") << row.toStdString();
    }
    EXPECT_EQ(images, 1);

    // Taken out again, the picture holds exactly the colours it was drawn with.
    const QString prefix = QString::fromStdString(dir.File("taken"));
    QProcess take;
    // pdfimages writes the pictures as prefix-000.png, prefix-001.png and so on; the one picture
    // on the page is the first.
    take.start("pdfimages", {"-png", pdf, prefix});
    ASSERT_TRUE(take.waitForFinished(60000));
    QImage taken(prefix + "-000.png");
    ASSERT_FALSE(taken.isNull());
    int foreign = 0;
    for (int y = 0; y < taken.height(); ++y)
        for (int x = 0; x < taken.width(); ++x)
        {
            // The alpha byte is masked off so that the comparison with white, black and blue rests
            // on the colour alone.
            const QRgb p = taken.pixel(x, y) & 0xFFFFFFu;
            foreign += p != 0xFFFFFFu && p != 0x000000u && p != 0x0000FFu ? 1 : 0;
        }
    EXPECT_EQ(foreign, 0) << "pixels that the bitmap does not hold";
}
