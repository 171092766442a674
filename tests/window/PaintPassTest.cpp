/*
 * Draws through device contexts onto small bitmaps, window surfaces and a printer, then reads
 * single pixels back to check what landed where. The bitmap tests share a helper that starts with
 * a white page, so whatever is no longer white counts as drawn. The window tests paint in OnPaint
 * and look at the surface that RenderSurface returns. Much of the checking is about order: reads
 * between drawing calls, two contexts taking turns on one image, a bitmap or surface replaced
 * during painting, and a memory context that copies to its target only when its scope ends.
 */
#include "GuiFixture.h"
#include "platform/CDC.h"
#include "platform/CImageList.h"
#include "platform/CMemDC_Varnholt.h"
#include "platform/CSurface.h"
#include "platform/CSysInfo.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>

namespace
{
constexpr COLORREF kPassWhite = RGB(255, 255, 255);
constexpr COLORREF kPassRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white bitmap selected into its own memory DC. The bitmap is declared first, so the DC is
// destroyed before the bitmap it has selected.
struct PassMemDC
{
    CBitmap bmp;
    CDC dc;
    PassMemDC(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        bmp.Image().fill(Qt::white);
        dc.SelectObject(&bmp);
    }
    // The mask drops the alpha byte, so only colour counts. White drawn on the white page is
    // therefore not seen as ink.
    bool Inked(int x, int y) const { return (bmp.Image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < bmp.Image().height(); ++y)
            for (int x = 0; x < bmp.Image().width(); ++x)
                n += Inked(x, y);
        return n;
    }
};

class PaintPassTest : public GuiFixture
{
};
} // namespace

TEST_F(PaintPassTest, PolylineDrawsOneLineWithoutItsLastPixel)
{
    struct Row
    {
        // The two pixel lists are samples, while count is the exact total and so catches stray
        // pixels the lists do not name.
        const char* what;
        std::vector<CPoint> points;
        std::vector<CPoint> inked;
        std::vector<CPoint> clear;
        int count;
    };
    // Each step draws its start but not its end, and the next step fills the joint. The L has 5
    // pixels across (x 0 to 4) and 4 down (y 0 to 3), 9 in all, with (5,4) left clear. In the last
    // row 4 pixels go down to (1,4), then the one-pixel step draws only the joint (1,5), which
    // makes 5.
    const Row rows[] = {
        {"an L", {{0, 0}, {5, 0}, {5, 4}}, {{0, 0}, {4, 0}, {5, 0}, {5, 3}}, {{5, 4}, {6, 0}}, 9},
        {"repeated points add nothing", {{2, 2}, {2, 2}, {6, 2}, {6, 2}}, {{2, 2}, {5, 2}}, {{6, 2}}, 4},
        {"one point many times draws nothing", {{3, 3}, {3, 3}, {3, 3}}, {}, {{3, 3}}, 0},
        {"a last step of one pixel ends on the joint", {{1, 1}, {1, 5}, {2, 5}}, {{1, 5}}, {{2, 5}}, 5},
    };
    for (const Row& row : rows)
    {
        PassMemDC m(10, 10);
        CPen pen(PS_SOLID, 1, kPassRed);
        m.dc.SelectObject(&pen);
        EXPECT_TRUE(m.dc.Polyline(row.points.data(), static_cast<int>(row.points.size()))) << row.what;
        for (CPoint p : row.inked)
            EXPECT_TRUE(m.Inked(p.x, p.y)) << row.what << " at " << p.x << "," << p.y;
        for (CPoint p : row.clear)
            EXPECT_FALSE(m.Inked(p.x, p.y)) << row.what << " at " << p.x << "," << p.y;
        EXPECT_EQ(m.InkCount(), row.count) << row.what;
        // The same pixels as the LineTo chain.
        PassMemDC chain(10, 10);
        chain.dc.SelectObject(&pen);
        chain.dc.MoveTo(row.points[0]);
        for (size_t i = 1; i < row.points.size(); ++i)
            chain.dc.LineTo(row.points[i]);
        EXPECT_EQ(chain.bmp.Image(), m.bmp.Image()) << row.what;
        // The pen is declared after m and so is destroyed before it. Selecting a stock pen first
        // means m's DC no longer has it selected by then.
        m.dc.SelectStockObject(BLACK_PEN);
        chain.dc.SelectStockObject(BLACK_PEN);
    }

    // NOT-XOR twice leaves the picture as it was: every pixel of the line is drawn once.
    PassMemDC m(40, 40);
    m.dc.FillSolidRect(0, 0, 40, 40, RGB(30, 90, 150));
    // A deep copy, so the snapshot shares no data with the image the DC goes on painting.
    const QImage before = m.bmp.Image().copy();
    const CPoint zigzag[] = {{0, 0}, {30, 5}, {2, 20}, {35, 35}, {10, 39}};
    // This mode writes NOT (pen XOR destination). With GDI's default black pen that inverts the
    // pixel: 30, 90, 150 becomes 225, 165, 105, and the second call turns it back.
    m.dc.SetROP2(R2_NOTXORPEN);
    m.dc.Polyline(zigzag, 5);
    EXPECT_NE(m.bmp.Image(), before);
    m.dc.Polyline(zigzag, 5);
    EXPECT_EQ(m.bmp.Image(), before);
}

TEST_F(PaintPassTest, OnePassKeepsPixelsReadableAndOutlivesNoImage)
{
    PassMemDC m(20, 20);
    CPen pen(PS_SOLID, 1, kPassRed);
    m.dc.SelectObject(&pen);
    m.dc.MoveTo(0, 5);
    m.dc.LineTo(20, 5);
    // Read and written between primitives of one pass.
    EXPECT_EQ(m.dc.GetPixel(10, 5), kPassRed);
    m.dc.SetPixel(3, 3, kBlue);
    // This line ends on the blue pixel, which must survive because LineTo leaves out its end
    // point. Pixel (2,3) is the last one it reddens.
    m.dc.MoveTo(0, 3);
    m.dc.LineTo(3, 3);
    EXPECT_EQ(m.dc.GetPixel(3, 3), kBlue);
    EXPECT_EQ(m.dc.GetPixel(2, 3), kPassRed);

    // A state change inside the pass applies: clip, mapping, background.
    m.dc.IntersectClipRect(0, 0, 10, 20);
    // The fill asks for x 0 to 19 but the clip ends at 10, so 9 is the last blue column and 10
    // stays white.
    m.dc.FillSolidRect(0, 10, 20, 2, kBlue);
    EXPECT_EQ(m.dc.GetPixel(9, 10), kBlue);
    EXPECT_EQ(m.dc.GetPixel(10, 10), kPassWhite);
    m.dc.SelectClipRgn(nullptr);
    m.dc.SetViewportOrg(5, 0);
    // With the origin moved by 5, logical x 10 is device x 15. The DC reads the pixel back at 10,
    // the bitmap, which knows no mapping, at 15.
    m.dc.FillSolidRect(10, 15, 1, 1, kPassRed);
    EXPECT_EQ(m.dc.GetPixel(10, 15), kPassRed);
    EXPECT_EQ(m.bmp.GetPixel(15, 15), kPassRed);
    m.dc.SetViewportOrg(0, 0);

    // Two DCs on one image take turns; both drawings stay.
    CDC other;
    QImage& img = m.bmp.Image();
    // Qt allows one active painter on an image at a time, so each DC has to give way to the other.
    // The order other, m, other also makes the first DC resume after it was interrupted.
    other.AttachImage(&img);
    other.FillSolidRect(0, 18, 5, 2, kBlue);
    m.dc.FillSolidRect(5, 18, 5, 2, kPassRed);
    other.FillSolidRect(10, 18, 5, 2, kBlue);
    EXPECT_EQ(m.bmp.GetPixel(2, 19), kBlue);
    EXPECT_EQ(m.bmp.GetPixel(7, 19), kPassRed);
    EXPECT_EQ(m.bmp.GetPixel(12, 19), kBlue);
    // This DC is attached to the bitmap's own image, so it lets go before that image is replaced
    // below.
    other.DeleteDC();

    // The bitmap is replaced while selected and painted: the pass ends first (ASan checks).
    ASSERT_TRUE(m.bmp.CreateCompatibleBitmap(&m.dc, 8, 8));
    // Nothing is selected again here: the DC must draw on the new 8 x 8 image through the bitmap
    // it already holds, up to the far corner (7,7).
    m.dc.FillSolidRect(0, 0, 8, 8, kBlue);
    EXPECT_EQ(m.bmp.GetPixel(7, 7), kBlue);
    m.bmp.DeleteObject();
    m.dc.LineTo(1, 1); // no device: nothing drawn, nothing broken
    {
        auto bmp = std::make_unique<CBitmap>();
        bmp->CreateCompatibleBitmap(&m.dc, 4, 4);
        m.dc.SelectObject(bmp.get());
        m.dc.FillSolidRect(0, 0, 4, 4, kPassRed);
        // The bitmap is destroyed while still selected and just painted on. The DC must get
        // through this and the deselection that follows without touching the dead image.
        bmp.reset();
        m.dc.SelectObject(static_cast<CBitmap*>(nullptr));
    }
}

TEST_F(PaintPassTest, SurfaceResizedWhileAClientDcPaints)
{
    class CPlain : public CWnd
    {
    public:
        void OnPaint() override
        {
            CPaintDC dc(this);
            // The fill is larger than either window size used here, so the whole surface turns
            // dark before and after the resize.
            dc.FillSolidRect(0, 0, 200, 200, RGB(20, 20, 20));
        }
    } w;
    ASSERT_TRUE(w.Create("PassPlain", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    ASSERT_NE(w.RenderSurface(), nullptr);
    {
        CClientDC dc(&w);
        dc.FillSolidRect(0, 0, 10, 10, kPassRed);
        // The client DC has already painted on the 60 x 40 surface when the window grows, and it
        // must be able to paint again afterwards.
        w.MoveWindow(0, 0, 80, 50);
        dc.FillSolidRect(0, 0, 10, 10, kPassRed);
    }
    // The surface is fetched again after the resize. Pixel (70,45) lies outside the old 60 x 40,
    // so its dark colour shows that the added area was painted too.
    const QImage* surface = w.RenderSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->size(), QSize(80, 50));
    EXPECT_EQ(FromQColor(QColor(surface->pixel(70, 45))), RGB(20, 20, 20));
}

TEST_F(PaintPassTest, DrawStateAndImageListDrawThroughTheirMask)
{
    // A 2-image strip of 4 x 4 with a magenta background: the mask colour becomes transparent.
    CBitmap strip;
    ASSERT_TRUE(strip.CreateCompatibleBitmap(nullptr, 8, 4));
    strip.Image().fill(QColor(255, 0, 255));
    strip.SetPixel(1, 1, kPassRed);
    strip.SetPixel(6, 2, kBlue);
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 1));
    // One 8-pixel-wide bitmap adds two 4-pixel images, and the result is the index of the first.
    // Strip pixel (6,2) is therefore (2,2) within image 1, and lands on (12,4) when that image is
    // drawn at (10,2).
    EXPECT_EQ(list.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.Add(nullptr, 0), -1);

    PassMemDC m(20, 10);
    EXPECT_TRUE(list.Draw(&m.dc, 0, CPoint(2, 2), ILD_TRANSPARENT));
    EXPECT_TRUE(list.Draw(&m.dc, 1, CPoint(10, 2), ILD_NORMAL));
    EXPECT_FALSE(list.Draw(&m.dc, 2, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(m.dc.GetPixel(3, 3), kPassRed);
    EXPECT_EQ(m.dc.GetPixel(12, 4), kBlue);
    EXPECT_EQ(m.InkCount(), 2); // the masked background left the page white

    // DrawState: the icon as it is, or its dark shape embossed when disabled.
    QImage art(4, 4, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    art.setPixel(1, 1, 0xFF000000u);
    const QPixmap icon = QPixmap::fromImage(art);
    PassMemDC s(20, 10);
    // A page colour unlike anything drawn below, so that comparing against it counts every touched
    // pixel. Three are expected: one for the normal icon, and a shadow with a highlight one pixel
    // down and right of it for the disabled one.
    constexpr COLORREF kPage = RGB(128, 0, 128);
    s.dc.FillSolidRect(0, 0, 20, 10, kPage);
    EXPECT_TRUE(s.dc.DrawState(CPoint(0, 0), CSize(0, 0), &icon, DST_ICON | DSS_NORMAL));
    EXPECT_EQ(s.dc.GetPixel(1, 1), RGB(0, 0, 0));
    EXPECT_TRUE(s.dc.DrawState(CPoint(10, 0), CSize(0, 0), &icon, DST_ICON | DSS_DISABLED));
    EXPECT_EQ(s.dc.GetPixel(11, 1), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(s.dc.GetPixel(12, 2), GetSysColor(COLOR_3DHILIGHT));
    int drawn = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            drawn += s.dc.GetPixel(x, y) != kPage;
    EXPECT_EQ(drawn, 3);
    EXPECT_FALSE(s.dc.DrawState(CPoint(0, 0), CSize(0, 0), nullptr, DST_ICON));
}

TEST_F(PaintPassTest, MemDcOverAPaintCopiesOnceWhenItGoes)
{
    class CBuffered : public CWnd
    {
    public:
        void OnPaint() override
        {
            CPaintDC dc(this);
            // Set before the memory DC is made: the parts of the buffer that nobody paints, such
            // as (5,5), are expected to arrive in this colour.
            dc.SetBkColor(RGB(200, 200, 200));
            {
                CMemDC_Varnholt mem(&dc, 0);
                EXPECT_TRUE(mem.IsOffScreen());
                EXPECT_EQ(mem.GetArea(), CRect(0, 0, 60, 40));
                // Sizes worked out in it are the window's.
                EXPECT_EQ(mem.GetDeviceCaps(LOGPIXELSY), dc.GetDeviceCaps(LOGPIXELSY));
                CBrush red(kPassRed);
                mem.FillRect(CRect(20, 10, 30, 20), &red);
                // The target shows nothing of it yet.
                targetBefore = dc.GetPixel(25, 15);
            }
            // The memory DC went out of scope just above, and that is what copied the red square
            // to the target.
            targetAfter = dc.GetPixel(25, 15);
            background = dc.GetPixel(5, 5);
            {
                // A given area: drawing keeps the target's coordinates; only the blit
                // rectangle is copied.
                CMemDC_Varnholt mem(&dc, CRect(40, 0, 50, 40), CRect(35, 0, 60, 40));
                CBrush blue(kBlue);
                mem.FillRect(CRect(35, 30, 60, 35), &blue);
            }
        }
        // Filled in by OnPaint and compared once RenderSurface has returned. The starting 0 is
        // black, which matches neither the red nor the grey expected later.
        COLORREF targetBefore = 0, targetAfter = 0, background = 0;
    } w;
    ASSERT_TRUE(w.Create("PassBuffered", "", WS_POPUP, CRect(0, 0, 60, 40), nullptr, 0));
    const QImage* surface = w.RenderSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(w.targetBefore, kPassRed);
    EXPECT_EQ(w.targetAfter, kPassRed);
    EXPECT_EQ(w.background, RGB(200, 200, 200));
    auto at = [&](int x, int y) { return FromQColor(QColor(surface->pixel(x, y))); };
    // In one copy, at its own place.
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            red += at(x, y) == kPassRed;
    // The rectangle from (20,10) to (30,20) excludes its right and bottom edges: 10 x 10 pixels,
    // with (29,19) as the last corner.
    EXPECT_EQ(red, 100);
    EXPECT_EQ(at(20, 10), kPassRed);
    EXPECT_EQ(at(29, 19), kPassRed);
    EXPECT_EQ(at(45, 32), kBlue);
    EXPECT_NE(at(37, 32), kBlue); // outside the blit rectangle
    EXPECT_NE(at(55, 32), kBlue);

    // A width reduction narrows the bitmap: the strip on the right is left as it was.
    PassMemDC target(30, 10);
    {
        // A reduction of 10 on a 30-pixel target leaves a 20-pixel buffer, so the full-width fill
        // reaches x 19 and no further.
        CMemDC_Varnholt mem(&target.dc, 10);
        mem.FillSolidRect(0, 0, 30, 10, kPassRed);
    }
    EXPECT_EQ(target.dc.GetPixel(19, 5), kPassRed);
    EXPECT_EQ(target.dc.GetPixel(20, 5), kPassWhite);
}

TEST_F(PaintPassTest, MemDcOverAPrinterDrawsOnThePrinter)
{
    // Declared first so that the directory is removed last, after the painter and printer that
    // write into it are gone.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    QPainter painter(&printer);
    CDC print(&painter);
    ASSERT_TRUE(print.IsPrinting());
    {
        // On a printer there is no buffer: the memory DC has no bitmap and uses the very painter
        // of the DC it was given, so drawing goes straight to the page.
        CMemDC_Varnholt mem(&print, 0);
        EXPECT_FALSE(mem.IsOffScreen());
        EXPECT_EQ(mem.Painter(), &painter);
        EXPECT_EQ(mem.GetCurrentBitmap(), nullptr);
        EXPECT_EQ(mem.GetDeviceCaps(LOGPIXELSX), print.GetDeviceCaps(LOGPIXELSX));
        CBrush red(kPassRed);
        mem.FillRect(CRect(100, 100, 400, 400), &red);
    }
    // Ending the painter finishes the PDF, so it must come before the file size is read.
    painter.end();
    EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 0);
}
