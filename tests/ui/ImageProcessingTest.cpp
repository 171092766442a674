// The loading bitmap, its processing chain with the rotator, and the image window.
#include "GuiFixture.h"
#include "TempDir.h"
#include "platform/CBmpFile.h"
#include "platform/CDialog.h"
#include "ui/CEnBitmap.h"
#include "ui/CImageRotator.h"
#include "ui/CWndImage.h"

#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace
{
// Checks the bitmap path from pixel buffers to the window that shows them. CEnBitmap holds an
// image, fills backgrounds, loads files and runs processors such as CImageRotator, each step
// working on the result of the one before; CWndImage then places a bitmap by fit mode, alignment,
// zoom and offset. Most pictures are plain colours made here, so a wrong pixel can be traced to
// one step. The window tests read back rectangles, surface pixels and the messages a parent
// receives.
QImage Solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}
} // namespace

TEST(EnBitmapTest, FillWritesTheBackgroundAsAPixel)
{
    struct Case
    {
        COLORREF colour;
        // White is the case where the unused byte is 0xFF as well; the other colours leave it 0.
        RGBX expected;
    } cases[] = {
        {RGB(255, 255, 255), {0xFF, 0xFF, 0xFF, 0xFF}},
        {static_cast<COLORREF>(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
        {RGB(0, 0, 0), {0, 0, 0, 0}},
        // Red stays red: blue, green, red in a pixel's order.
        {RGB(255, 0, 0), {0, 0, 255, 0}},
        {RGB(1, 2, 3), {3, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        // 37 is no multiple of 2 or 4, so a fill that works in blocks would also have to get its
        // remainder right.
        std::vector<RGBX> px(37);
        CEnBitmap::Fill(px.data(), px.size(), c.colour);
        for (size_t i = 0; i < px.size(); ++i)
        {
            EXPECT_EQ(px[i].btBlue, c.expected.btBlue) << c.colour << " at " << i;
            EXPECT_EQ(px[i].btGreen, c.expected.btGreen) << c.colour << " at " << i;
            EXPECT_EQ(px[i].btRed, c.expected.btRed) << c.colour << " at " << i;
            EXPECT_EQ(px[i].btUnused, c.expected.btUnused) << c.colour << " at " << i;
        }
    }
}

TEST(EnBitmapTest, RotationBy270IsAQuarterTurnCounterClockwiseOverTheBackground)
{
    GuiFixture::App();
    // White reads the same in any channel order; red shows whether the channels keep their places
    // on the way through the rotation.
    for (COLORREF back : {RGB(255, 255, 255), RGB(255, 0, 0)})
    {
        CEnBitmap bmp(back);
        QImage src = Solid(100, 50, qRgb(0, 160, 0));
        // A marker at the top-left corner: a quarter turn counter-clockwise takes it to the
        // bottom-left.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                src.setPixel(x, y, qRgb(0, 0, 200));
        ASSERT_TRUE(bmp.Attach(src));
        ASSERT_TRUE(bmp.RotateImage(270));
        const QImage& out = bmp.Image();
        // The sides change places and each grows by 2: 100 x 50 becomes 52 x 102.
        ASSERT_EQ(out.width(), 52);
        ASSERT_EQ(out.height(), 102);
        const QRgb backPixel = qRgb(GetRValue(back), GetGValue(back), GetBValue(back));
        int image = 0;
        int markerX = 0;
        int markerY = 0;
        int markers = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
            {
                // The alpha byte is forced to full before comparing, because qRgb sets it and the
                // pixel's own may differ.
                const QRgb p = out.pixel(x, y) | 0xFF000000u;
                if (p == qRgb(0, 160, 0))
                    ++image;
                else if (p == qRgb(0, 0, 200))
                {
                    markerX += x;
                    markerY += y;
                    ++markers;
                }
                else
                    EXPECT_EQ(p, backPixel) << "uncovered pixel " << x << "," << y;
            }
        // The 100 x 50 source has 5000 pixels, and more than 4275 must arrive, which leaves room
        // for losses at the edges.
        EXPECT_GT(image + markers, 45 * 95);
        // Stops the test before the divisions below if no marker pixel was found.
        ASSERT_GT(markers, 0);
        // The marker's mean position must lie left of the middle (52 / 2) and below it (102 / 2).
        EXPECT_LT(markerX / markers, 26);
        EXPECT_GT(markerY / markers, 51);
    }
}

TEST(EnBitmapTest, ChainSizesAndFailures)
{
    GuiFixture::App();
    EXPECT_EQ(CImageRotator(0).CalcDestSize(CSize{100, 50}), (CSize{100, 50}));
    // -90 and 630 both amount to 270 degrees (630 - 360 = 270), so they give the same size as that
    // turn. A size with an empty side comes back unchanged.
    EXPECT_EQ(CImageRotator(-90).CalcDestSize(CSize{100, 50}), (CSize{52, 102}));
    EXPECT_EQ(CImageRotator(630).CalcDestSize(CSize{100, 50}), (CSize{52, 102}));
    EXPECT_EQ(CImageRotator(90).CalcDestSize(CSize{0, 50}), (CSize{0, 50}));

    CEnBitmap empty;
    EXPECT_FALSE(empty.RotateImage(90));

    // A failing step keeps the bitmap.
    struct Failing : C32BitImageProcessor
    {
        // Announces a different size, so that a bitmap replaced before the failure was noticed
        // would show as 20 x 4.
        CSize CalcDestSize(CSize s) override { return CSize{s.cx * 2, s.cy}; }
        bool ProcessPixels(const RGBX*, CSize, RGBX*, CSize) override { return false; }
    } failing;
    CEnBitmap bmp;
    ASSERT_TRUE(bmp.Attach(Solid(10, 4, qRgb(1, 2, 3))));
    EXPECT_FALSE(bmp.ProcessImage(&failing));
    EXPECT_EQ(bmp.GetBitmapDimension(), (CSize{10, 4}));
    // An empty chain counts as success.
    EXPECT_TRUE(bmp.ProcessImage(std::vector<C32BitImageProcessor*>{}));

    // Two steps: the second works on the first's result.
    CImageRotator turn(180);
    // The plain base class serves as a step that keeps the size, so the final size must be the one
    // the 180-degree turn gives.
    C32BitImageProcessor copy;
    EXPECT_TRUE(bmp.ProcessImage(std::vector<C32BitImageProcessor*>{&turn, &copy}));
    EXPECT_EQ(bmp.GetBitmapDimension(), turn.CalcDestSize(CSize{10, 4}));
}

// Blending the neighbours of a source point never leaves the range of the colours it blends,
// on either side of the source's centre.
TEST(EnBitmapTest, WeightedRotationGivesOnlyColoursBetweenItsNeighbours)
{
    const CSize size{21, 14};
    std::vector<RGBX> src(static_cast<size_t>(size.cx * size.cy));
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            src[static_cast<size_t>(y * size.cx + x)] =
                (x + y) % 2 ? RGBX{100, 150, 200, 0} : RGBX{200, 100, 150, 0};
    const RGBX background{7, 7, 7, 0};
    // One angle from each quadrant, so that source coordinates run in both directions on both
    // axes.
    for (int degrees : {30, 135, 200, 315})
    {
        CImageRotator turn(degrees, true);
        const CSize destSize = turn.CalcDestSize(size);
        std::vector<RGBX> dest(static_cast<size_t>(destSize.cx * destSize.cy), background);
        ASSERT_TRUE(turn.ProcessPixels(src.data(), size, dest.data(), destSize));
        int covered = 0;
        int outside = 0;
        for (const RGBX& p : dest)
        {
            // No blend of the two source colours can give 7, so this value marks destination
            // pixels the rotation did not write.
            if (p.btBlue == 7 && p.btGreen == 7 && p.btRed == 7)
                continue;
            ++covered;
            // Counts channels, not pixels: one bad pixel can add up to 3.
            for (uint8_t c : {p.btBlue, p.btGreen, p.btRed})
                outside += c < 100 || c > 200 ? 1 : 0;
        }
        // More than half of the 294 source pixels must be covered; otherwise a rotation that
        // writes nothing would pass the range check.
        EXPECT_GT(covered, size.cx * size.cy / 2) << degrees;
        EXPECT_EQ(outside, 0) << degrees << " degrees";
    }
}

TEST(EnBitmapTest, FileKindFromTheUpperCasedPath)
{
    const struct
    {
        const char* path;
        CEnBitmap::FileKind kind;
    } cases[] = {
        {"/t/x.GIF.bmp", CEnBitmap::FileKind::Bmp}, {"/t/a.ico", CEnBitmap::FileKind::Ico},
        {"b.jpeg", CEnBitmap::FileKind::Jpeg},      {"c.JPG", CEnBitmap::FileKind::Jpeg},
        {"d.Gif", CEnBitmap::FileKind::Gif},        {".bmp", CEnBitmap::FileKind::None},
        {"e.png", CEnBitmap::FileKind::None},       {"", CEnBitmap::FileKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEnBitmap::KindOfPath(c.path), c.kind) << c.path;
}

TEST(EnBitmapTest, LoadsFilesOnceOverTheBackground)
{
    GuiFixture::App();
    CTempDir dir;
    CBmpImage bmp;
    bmp.width = 7;
    bmp.height = 3;
    bmp.pixels.assign(21, 0xFF102030u);
    const CString bmpPath = CString(dir.File("x.GIF.bmp").c_str());
    ASSERT_TRUE(CBmpFile::Write(bmpPath, bmp));
    CEnBitmap a;
    ASSERT_TRUE(a.LoadImageFile(bmpPath));
    EXPECT_EQ(a.GetBitmapDimension(), (CSize{7, 3}));
    EXPECT_EQ(a.GetPixel(0, 0), RGB(0x10, 0x20, 0x30));
    // A CEnBitmap that already holds a bitmap refuses to load another, even the same file.
    EXPECT_FALSE(a.LoadImageFile(bmpPath)) << "a second load while holding a bitmap";

    CEnBitmap b;
    // The first name has a known kind but no file behind it, the second a kind that is not loaded.
    EXPECT_FALSE(b.LoadImageFile(CString(dir.File("missing.gif").c_str())));
    EXPECT_FALSE(b.LoadImageFile(CString(dir.File("x.png").c_str())));

    // Writing icons depends on an optional Qt image plugin; without it the test ends here as
    // skipped, after the checks above have run.
    if (!QImageWriter::supportedImageFormats().contains("ico"))
        GTEST_SKIP() << "no icon writer";
    QImage icon(4, 3, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixel(1, 1, qRgba(0, 200, 0, 255));
    const QString icoPath = QString::fromStdString(dir.File("lamp.ICO"));
    ASSERT_TRUE(icon.save(icoPath, "ico"));
    CEnBitmap c(RGB(0, 0, 255));
    ASSERT_TRUE(c.LoadImageFile(CString::FromQString(icoPath)));
    EXPECT_EQ(c.GetBitmapDimension(), (CSize{4, 3}));
    // The transparent pixel takes the background given to the constructor, the opaque one keeps
    // its own colour.
    EXPECT_EQ(c.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.GetPixel(1, 1), RGB(0, 200, 0));
}

namespace
{
// Stands in as the image's parent: it notes the parameters of each click message and then passes
// every message on to CWnd.
class CPostedLog : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_WNDIMAGE_LBUTTONDOWN)
            posts.push_back({wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> posts;
};
} // namespace

class WndImageTest : public GuiFixture
{
};

TEST_F(WndImageTest, FitModesLayoutAndClick)
{
    CPostedLog parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 300, 300), nullptr, 0));
    CWndImage image;
    ASSERT_TRUE(image.Create("", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 77));
    for (int mode : {0, 9, -1})
    {
        // Setting 3 first tells a fallback to 2 apart from a mode that was simply left as it was.
        image.SetFitMode(3);
        image.SetFitMode(mode);
        EXPECT_EQ(image.GetFitMode(), 2) << mode;
    }
    CBitmap wide;
    ASSERT_TRUE(wide.Attach(Solid(400, 100, qRgb(9, 9, 9))));
    image.SetBitmap(&wide);
    image.SetFitMode(6);
    // The 400 x 100 bitmap is halved to fit the 200 pixel width and keeps its proportions.
    EXPECT_EQ(image.GetDestRect(), CRect(0, 0, 200, 50));
    image.SetAlignY(3);
    // Centred vertically: (200 - 50) / 2 = 75 pixels are left above and below.
    EXPECT_EQ(image.GetDestRect(), CRect(0, 75, 200, 125));
    image.SetFitMode(3);
    // Mode 3 stretches to the whole window, so the alignment set before has no effect.
    EXPECT_EQ(image.GetDestRect(), CRect(0, 0, 200, 200));
    image.SetZoom(0.5);
    // Setting a zoom switches the mode to 1 by itself. At 0.5 the bitmap measures 200 x 50, and
    // the offset becomes its top-left corner.
    EXPECT_EQ(image.GetFitMode(), 1);
    image.SetImageOffset(-10, 20);
    EXPECT_EQ(image.GetDestRect(), CRect(-10, 20, 190, 70));

    Activate(parent);
    QTest::mouseClick(image.Host(), Qt::LeftButton, {}, QPoint(3, 4));
    Flush();
    ASSERT_EQ(parent.posts.size(), 1u);
    // The click arrives with the control's ID, 77 from Create, as wParam.
    EXPECT_EQ(parent.posts[0].first, 77u);
    EXPECT_EQ(parent.posts[0].second, 196609);
    EXPECT_FALSE(image.IsTracking());
}

TEST_F(WndImageTest, WithoutBitmapTheBackgroundFillsTheWindow)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    CWndImage image;
    ASSERT_TRUE(image.Create("", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 30), &parent, 5));
    CBrush green(RGB(0, 128, 0));
    image.SetBackgroundBrush(green);
    parent.ShowWindow(SW_SHOW);
    const QImage* surface = image.RenderSurface();
    ASSERT_NE(surface, nullptr);
    // Opposite corners and the middle, so a fill that stops short of an edge is noticed.
    for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
        EXPECT_EQ(surface->pixel(p) | 0xFF000000u, qRgb(0, 128, 0)) << p.x() << "," << p.y();
}

TEST_F(WndImageTest, CreateFromControlTakesThePlaceholdersPlace)
{
    CDialog dlg(198);
    ASSERT_TRUE(dlg.Create(198));
    CWnd* frame = dlg.GetDlgItem(1253);
    ASSERT_NE(frame, nullptr);
    // Geometry and position among the siblings are taken now, because the new window replaces this
    // control in the dialog.
    const QRect before = frame->Host()->geometry();
    std::vector<CWnd*> kids = CWnd::ChildWindows(&dlg);
    const auto place = std::find(kids.begin(), kids.end(), frame) - kids.begin();

    CWndImage logo;
    // A null control is refused and leaves the object usable for the real call that follows.
    EXPECT_FALSE(logo.CreateFromControl(nullptr));
    ASSERT_TRUE(logo.CreateFromControl(frame));
    EXPECT_EQ(dlg.GetDlgItem(1253), &logo);
    EXPECT_EQ(logo.GetDlgCtrlID(), 1253u);
    EXPECT_EQ(logo.Host()->geometry(), before);
    // The list is read again, as the earlier copy still holds the old control's pointer.
    kids = CWnd::ChildWindows(&dlg);
    EXPECT_EQ(std::find(kids.begin(), kids.end(), &logo) - kids.begin(), place);

    ASSERT_TRUE(logo.LoadBitmapResource(140));
    logo.SetFitMode(3);
    dlg.ShowWindow(SW_SHOW);
    Flush();
    SaveWindowPng(dlg.Host(), "image-window-startup-logo");
    // Takes the windows down while both logo and dlg still exist; at the end of the scope logo
    // would be destroyed before dlg.
    dlg.DestroyWindow();
}
