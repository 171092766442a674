/*
 * Paints onto small white in-memory bitmaps through the CDC layer and reads the pixels back, to
 * pin down what the drawing calls leave behind. MemDC ties a bitmap to a DC and finds the drawn
 * area. Some tests hold that against fixed points and rectangles; others draw the same content
 * twice, by a plain path (a LineTo per line, or a QPainter used directly) and by a batched or
 * remembered one, and want equal images. A few ask for device capabilities and system settings
 * instead. The installed system look and the thin-line writer reach beyond one DC, so tests must
 * give them up before others rely on them.
 */
#include "GuiFixture.h"
#include "platform/CDC.h"
#include "platform/CSurface.h"
#include "platform/CSysInfo.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
// A COLORREF keeps red in its lowest byte, so this is 0x0000FF, while a QImage pixel keeps red in
// bits 16 to 23. Compare colours through GetPixel, not with raw image pixels.
constexpr COLORREF kRed = RGB(255, 0, 0);

// A memory DC on a white w x h bitmap.
struct MemDC
{
    // Members are destroyed in reverse order, so the DC goes first, while the bitmap selected into
    // it still exists. Keep the bitmap declared before the DC.
    CBitmap bmp;
    CDC dc;
    MemDC(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        // The white ground is what Inked measures against: a pixel counts as drawn only if it
        // differs from white, so white drawing goes unnoticed.
        bmp.Image().fill(Qt::white);
        dc.SelectObject(&bmp);
    }
    // The pixels that are not white, as a bounding rectangle (right and bottom outside).
    CRect Inked() const
    {
        // Masking with 0xFFFFFF drops the alpha byte. White is the same in either byte order, so
        // the raw QImage pixel can be tested here without converting it to a COLORREF.
        const QImage& img = bmp.Image();
        // Starts inside out, so the first drawn pixel sets all four sides: on a 20 x 20 bitmap
        // (20,20,0,0) becomes (2,2,3,3) after pixel (2,2). If nothing was drawn the inverted
        // rectangle is returned, which callers test with IsRectEmpty.
        CRect r(img.width(), img.height(), 0, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    r = CRect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                              std::max(r.bottom, y + 1));
        return r;
    }
    // The point must lie inside the bitmap, since QImage::pixel has no meaningful result outside
    // it.
    bool Inked(int x, int y) const { return (bmp.Image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }
};

class DrawingTest : public GuiFixture
{
};
} // namespace

// Each row draws one figure, then is checked three ways: points that must be drawn, points just
// outside or in the hollow that must not, and the exact bounds. The common rule is that the right
// and bottom coordinates are not drawn.
TEST_F(DrawingTest, PrimitivesKeepThePixelRules)
{
    struct Row
    {
        const char* what;
        std::function<void(CDC&)> draw;
        std::vector<CPoint> inked;
        std::vector<CPoint> clear;
        // Catches stray pixels that neither point list names.
        CRect bounds;
    };
    CBrush red(kRed);
    const Row rows[] = {
        {"FillRect(2,2,6,5)",
         [&](CDC& dc) { dc.FillRect(CRect(2, 2, 6, 5), &red); },
         {{2, 2}, {5, 4}},
         {{6, 4}, {5, 5}, {1, 2}},
         CRect(2, 2, 6, 5)},
        {"1-px Rectangle(0,0,10,10) with a null brush",
         [](CDC& dc)
         {
             // Without the null brush the inside would be filled, and (5,5) and (1,1) have to stay
             // white to show a hollow frame one pixel wide.
             dc.SelectStockObject(NULL_BRUSH);
             dc.Rectangle(0, 0, 10, 10);
         },
         {{0, 0}, {9, 0}, {0, 9}, {9, 9}, {9, 5}, {5, 9}},
         {{10, 5}, {5, 10}, {5, 5}, {1, 1}},
         CRect(0, 0, 10, 10)},
        {"LineTo (0,0)-(10,0)",
         [](CDC& dc)
         {
             // The end point is left out: x runs from 0 to 9, ten pixels in a single row, so the
             // bounds are (0,0,10,1).
             dc.MoveTo(0, 0);
             dc.LineTo(10, 0);
         },
         {{0, 0}, {9, 0}},
         {{10, 0}},
         CRect(0, 0, 10, 1)},
        {"Ellipse(7,7,13,13)",
         [](CDC& dc) { dc.Ellipse(7, 7, 13, 13); },
         {},
         {{13, 10}},
         CRect(7, 7, 13, 13)},
        {"3-px pen keeps its outline inside",
         [](CDC& dc)
         {
             // Static because the pen stays selected in the DC after this lambda returns; a local
             // one would be gone while the DC still refers to it.
             static CPen wide(PS_SOLID, 3, 0);
             dc.SelectObject(&wide);
             dc.SelectStockObject(NULL_BRUSH);
             // The whole pen width must fall within 4..13: the frame takes 4 to 6 and 11 to 13 on
             // both axes, leaving 7 to 10 hollow. A pen centred on the edge would spill to 3 and
             // break the bounds.
             dc.Rectangle(4, 4, 14, 14);
         },
         {{4, 4}, {6, 6}, {13, 13}, {11, 11}},
         {{7, 7}, {10, 10}},
         CRect(4, 4, 14, 14)},
    };
    for (const Row& row : rows)
    {
        // A fresh bitmap and DC for each row, so a pen or brush selected by one figure cannot
        // affect the next.
        MemDC m(20, 20);
        row.draw(m.dc);
        for (CPoint p : row.inked)
            EXPECT_TRUE(m.Inked(p.x, p.y)) << row.what << " at " << p.x << "," << p.y;
        for (CPoint p : row.clear)
            EXPECT_FALSE(m.Inked(p.x, p.y)) << row.what << " at " << p.x << "," << p.y;
        EXPECT_EQ(m.Inked(), row.bounds) << row.what;
    }
}

TEST_F(DrawingTest, StateStackClipAndMapping)
{
    MemDC m(40, 40);
    CPen pen(PS_SOLID, 1, kRed);
    // Saved before anything is changed, so that restoring this level has to bring back the pen,
    // the text colour and the clip together.
    const int level = m.dc.SaveDC();
    EXPECT_EQ(level, 1);
    m.dc.SelectObject(&pen);
    m.dc.SetTextColor(kRed);
    m.dc.IntersectClipRect(0, 0, 10, 10);
    CRect box;
    m.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 10, 10));
    m.dc.SaveDC();
    // Logical (-5,-5) now lies on device (0,0). The clip stays on device pixels 0 to 10, so read
    // in logical units it becomes -5 to 5.
    m.dc.SetWindowOrg(-5, -5);
    m.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(-5, -5, 5, 5));
    // A negative number counts back from the newest save, so this undoes only the window origin.
    // The next call then goes to the level returned by the first SaveDC.
    EXPECT_TRUE(m.dc.RestoreDC(-1));
    EXPECT_TRUE(m.dc.RestoreDC(level));
    EXPECT_EQ(m.dc.GetTextColor(), 0u);
    EXPECT_NE(m.dc.GetCurrentPen(), &pen);
    // Restoring a level also removes it from the stack, so level 1 no longer exists and a second
    // restore must fail.
    EXPECT_FALSE(m.dc.RestoreDC(1));

    // Clipped: a fill over everything lands in the clip only, minus the excluded part.
    m.dc.IntersectClipRect(10, 10, 30, 30);
    // Takes the left half out of the 20 x 20 clip, leaving x from 20 to 30. This works only
    // because the restore above removed the earlier 10 x 10 clip, which has no pixel in common
    // with this one.
    m.dc.ExcludeClipRect(10, 10, 20, 30);
    m.dc.FillSolidRect(0, 0, 40, 40, kRed);
    EXPECT_EQ(m.Inked(), CRect(20, 10, 30, 30));

    // MM_ANISOTROPIC: 100 logical units onto 10 pixels.
    MemDC a(20, 20);
    // The mode comes first because GDI ignores window and viewport extents in fixed modes such as
    // MM_TEXT.
    a.dc.SetMapMode(MM_ANISOTROPIC);
    a.dc.SetWindowExt(100, 100);
    a.dc.SetViewportExt(10, 10);
    a.dc.SetViewportOrg(5, 5);
    // Ten logical units make one pixel: 100 x 50 becomes 10 x 5 pixels, moved by the viewport
    // origin to (5,5,15,10).
    a.dc.FillSolidRect(0, 0, 100, 50, kRed);
    EXPECT_EQ(a.Inked(), CRect(5, 5, 15, 10));
    // The way back: (15 - 5) * 100 / 10 = 100 and (10 - 5) * 100 / 10 = 50.
    CPoint p{15, 10};
    a.dc.DPtoLP(&p);
    EXPECT_EQ(p, (CPoint{100, 50}));
    CRgn r1, r2, both;
    r1.CreateRectRgn(0, 0, 4, 4);
    r2.CreateRectRgn(2, 0, 8, 4);
    // Taking x 2 to 8 away from x 0 to 4 leaves 0 to 2 at full height. That is one rectangle,
    // hence SIMPLEREGION and not COMPLEXREGION.
    EXPECT_EQ(both.CombineRgn(&r1, &r2, RGN_DIFF), SIMPLEREGION);
    CRect rb;
    both.GetRgnBox(&rb);
    EXPECT_EQ(rb, CRect(0, 0, 2, 4));
}

TEST_F(DrawingTest, HatchGapsFollowTheBackgroundMode)
{
    CBrush hatch(HS_CROSS, RGB(0, 0, 255));
    MemDC opaque(16, 16), clear(16, 16);
    // The background mode is left at its default here, which must be opaque: the gaps between the
    // hatch lines take this red. In the other DC they must let the white bitmap show through.
    opaque.dc.SetBkColor(kRed);
    opaque.dc.FillRect(CRect(0, 0, 16, 16), &hatch);
    clear.dc.SetBkMode(TRANSPARENT);
    clear.dc.FillRect(CRect(0, 0, 16, 16), &hatch);
    // Equal counts show that both modes leave the same number of gap pixels and differ only in
    // what fills them. The lower limit of 100 out of 256 pixels keeps two empty counts from
    // passing.
    int redGaps = 0, whiteGaps = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            redGaps += opaque.dc.GetPixel(x, y) == kRed;
            whiteGaps += clear.dc.GetPixel(x, y) == kWhite;
        }
    EXPECT_GT(redGaps, 100);
    EXPECT_EQ(whiteGaps, redGaps);
}

TEST_F(DrawingTest, BlitsWithRasterOpsAndMasks)
{
    MemDC src(4, 1), dst(4, 1);
    // Mixed channels, black and white, so that a raster operation which swaps or drops a channel
    // shows. The black at index 1 later serves as the background colour for the mask.
    const COLORREF s[] = {RGB(0xF0, 0x0F, 0x33), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56)};
    const COLORREF d = RGB(0x55, 0xAA, 0x0F);
    struct Row
    {
        DWORD rop;
        std::function<COLORREF(COLORREF, COLORREF)> expect;
    };
    // Each lambda computes the expected pixel from source and destination. For the first source
    // pixel, SRCAND gives RGB(0x50, 0x0A, 0x03) and SRCINVERT gives RGB(0xA5, 0xA5, 0x3C).
    // NOTSRCCOPY has to mask its result, as ~ also sets the unused top byte.
    const Row rows[] = {{SRCCOPY, [](COLORREF a, COLORREF) { return a; }},
                        {SRCAND, [](COLORREF a, COLORREF b) { return a & b; }},
                        {SRCPAINT, [](COLORREF a, COLORREF b) { return a | b; }},
                        {SRCINVERT, [](COLORREF a, COLORREF b) { return a ^ b; }},
                        {NOTSRCCOPY, [](COLORREF a, COLORREF) { return ~a & 0xFFFFFF; }}};
    for (int x = 0; x < 4; ++x)
        src.dc.SetPixel(x, 0, s[x]);
    for (const Row& row : rows)
    {
        // The destination is refilled for each operation, because the one before has overwritten
        // it and most results depend on it.
        for (int x = 0; x < 4; ++x)
            dst.dc.SetPixel(x, 0, d);
        ASSERT_TRUE(dst.dc.BitBlt(0, 0, 4, 1, &src.dc, 0, 0, row.rop));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.dc.GetPixel(x, 0), row.expect(s[x], d)) << std::hex << row.rop << " x " << x;
    }

    // A copy from an offset that runs past the source's edge leaves the rest of the row alone.
    MemDC wide(6, 1);
    // Five pixels are asked for from x 1 of a source four wide, so only source pixels 1 to 3
    // exist. Destination pixels 4 and 5 must stay white, and pixel 0 is outside the target.
    ASSERT_TRUE(wide.dc.BitBlt(1, 0, 5, 1, &src.dc, 1, 0, SRCCOPY));
    const COLORREF shifted[] = {kWhite, s[1], s[2], s[3], kWhite, kWhite};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(wide.dc.GetPixel(x, 0), shifted[x]) << "x " << x;

    // Colour to mask: the source's background colour becomes white, the rest black. Mask to
    // colour: black takes the text colour, white the background colour.
    CBitmap maskBits;
    ASSERT_TRUE(maskBits.CreateBitmap(4, 1, 1, 1, nullptr));
    EXPECT_TRUE(maskBits.IsMono());
    CDC mask;
    mask.CreateCompatibleDC(nullptr);
    mask.SelectObject(&maskBits);
    // Black is made the background colour, so only source pixel 1 turns white in the mask. The
    // white source pixel 2 turns black like the others: the match with the background counts, not
    // brightness.
    src.dc.SetBkColor(RGB(0, 0, 0));
    mask.BitBlt(0, 0, 4, 1, &src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mask.GetPixel(1, 0), kWhite);
    EXPECT_EQ(mask.GetPixel(0, 0), 0u);
    // Red and blue occur in neither bitmap, so the results can only come from the destination's
    // text and background colours.
    dst.dc.SetTextColor(kRed);
    dst.dc.SetBkColor(RGB(0, 0, 255));
    dst.dc.BitBlt(0, 0, 4, 1, &mask, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(dst.dc.GetPixel(1, 0), RGB(0, 0, 255));
    // The dithering ROP paints the brush where the mask is black and keeps the rest (its
    // callers set black text on white first, so the mask stays as it is).
    dst.dc.SetTextColor(0);
    dst.dc.SetBkColor(kWhite);
    CBrush green(RGB(0, 255, 0));
    dst.dc.SelectObject(&green);
    // Puts the known colour back, so that a kept pixel can be told from a painted one. The mask is
    // black at 0, which takes the green brush, and white at 1, which keeps this colour.
    for (int x = 0; x < 4; ++x)
        dst.dc.SetPixel(x, 0, d);
    dst.dc.BitBlt(0, 0, 4, 1, &mask, 0, 0, 0x00B8074A);
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst.dc.GetPixel(1, 0), d);

    // StretchBlt doubles; GetDIBits gives B, G, R, 0 rows.
    MemDC big(8, 2);
    // Each source pixel covers a 2 x 2 block: (1,1) still belongs to source pixel 0, and (7,0) to
    // source pixel 3.
    big.dc.StretchBlt(0, 0, 8, 2, &src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(big.dc.GetPixel(1, 1), s[0]);
    EXPECT_EQ(big.dc.GetPixel(7, 0), s[3]);
    std::vector<uint8_t> rows8;
    // Asks for a single row: 8 pixels of 4 bytes are 32 bytes. Its last pixel is RGB(0x12, 0x34,
    // 0x56), stored as 0x56, 0x34, 0x12, 0.
    ASSERT_TRUE(big.bmp.GetDIBits(1, 1, rows8));
    ASSERT_EQ(rows8.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(rows8.end() - 4, rows8.end()),
              (std::vector<uint8_t>{0x56, 0x34, 0x12, 0}));
    // This request goes past the bitmap's two rows and must fail as a whole.
    EXPECT_FALSE(big.bmp.GetDIBits(1, 2, rows8));
}

TEST_F(DrawingTest, FontsFollowTheirLogfont)
{
    CFont chars, cell, up;
    LOGFONT lf;
    std::strcpy(lf.lfFaceName, "Arial");
    // A negative height asks for the character height, without internal leading; a positive one
    // asks for the whole cell. The same structure is reused below, so each font inherits the
    // fields not set again.
    lf.lfHeight = -13;
    chars.CreateFontIndirect(&lf);
    lf.lfHeight = 13;
    cell.CreateFontIndirect(&lf);
    lf.lfHeight = -20;
    // Escapement is given in tenths of a degree, so 900 is a quarter turn anticlockwise.
    lf.lfEscapement = 900;
    up.CreateFontIndirect(&lf);
    EXPECT_EQ(chars.QtFont().pixelSize(), 13);
    // QFontInfo names the font really found, not the one asked for, so this check needs Liberation
    // Sans to be available where the test runs.
    EXPECT_EQ(QFontInfo(chars.QtFont()).family(), "Liberation Sans");

    MemDC m(80, 80);
    TEXTMETRIC tm;
    m.dc.SelectObject(&cell);
    m.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, 13);
    m.dc.SelectObject(&chars);
    m.dc.GetTextMetrics(&tm);
    // The cell is higher than 13 by the internal leading; only the difference matches the height
    // asked for.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);

    // Escapement 900: the text runs upward from its origin.
    m.dc.SelectObject(&up);
    m.dc.SetBkMode(TRANSPARENT);
    m.dc.TextOut(30, 70, "Hello");
    const CRect ink = m.Inked();
    // Five letters in a row are much longer than they are high, so upright text would fail this.
    // The next two checks keep the text above and to the right of its origin at (30,70), with one
    // pixel to spare at the bottom.
    EXPECT_GT(ink.Height(), 2 * ink.Width());
    EXPECT_LE(ink.bottom, 71);
    EXPECT_GE(ink.left, 30);

    // DT_CALCRECT on two lines: the wider line's width and both lines' height.
    m.dc.SelectObject(&chars);
    // Deliberately too small: DT_CALCRECT must keep the top left corner and move only the right
    // and bottom sides.
    CRect r(5, 5, 6, 6);
    const int h = m.dc.DrawText("ab\nabcdefgh", &r, DT_CALCRECT | DT_LEFT);
    EXPECT_EQ(h, 2 * m.dc.GetTextExtent("x").cy);
    EXPECT_EQ(r, CRect(5, 5, 5 + m.dc.GetTextExtent("abcdefgh").cx, 5 + h));
}

TEST_F(DrawingTest, DeviceCapsOfScreenAndImages)
{
    CClientDC screen(nullptr);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
    // GDI reports -1 for devices with more than 8 bits per pixel, which also have no palette.
    EXPECT_EQ(screen.GetDeviceCaps(NUMCOLORS), -1);
    EXPECT_EQ(screen.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);

    QImage page(100, 50, QImage::Format_RGB32);
    // QImage stores whole dots per metre: 600 / 0.0254 is about 23622.05 and becomes 23622.
    // Converted back that is 599.9988, so GetDeviceCaps has to round; cutting off would give 599.
    page.setDotsPerMeterX(qRound(600 / 0.0254));
    page.setDotsPerMeterY(qRound(600 / 0.0254));
    CDC dc;
    dc.AttachImage(&page);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 100);
}

TEST_F(DrawingTest, SystemFacadeTakesAnInstalledLook)
{
    CSystemLook look = CSystemLook::FromDesktop();
    // COLOR_3DFACE and COLOR_BTNFACE are two names for one index, so a colour set under one must
    // be read under the other, and by the system brush too.
    look.colors[COLOR_3DFACE] = RGB(1, 2, 3);
    look.workArea = CRect(0, 0, 800, 570);
    SetSystemLook(&look);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColorBrush(COLOR_3DFACE)->m_color, RGB(1, 2, 3));
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    CRect work;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work, CRect(0, 0, 800, 570));
    BOOL drag = FALSE;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &drag, 0));
    EXPECT_TRUE(drag);
    // The look lies behind global functions, so it must be removed before another test reads them.
    // The checks above use EXPECT, which carries on after a failure, so this line is still
    // reached.
    SetSystemLook(nullptr);
    EXPECT_NE(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
}

TEST_F(DrawingTest, ThinLineWriterWritesWhatLineToDrawsAndLeavesTheRestToTheCaller)
{
    // Short lines in every direction, some long ones and some crossing the clip, under a
    // shifted origin or not: what the writer takes plus what it refuses, drawn by LineTo, must
    // set exactly the pixels LineTo sets for all. A line whose box the writer holds goes in
    // without the test of its ends.
    unsigned seed = 11;
    // Returns a number from 0 to n - 1; n must be above zero. The fixed seed gives the same lines
    // on each run, and the upper 16 bits are used because the low bits of such a generator repeat
    // quickly.
    auto next = [&](int n)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    std::vector<std::pair<CPoint, CPoint>> lines;
    CPoint at{60, 40};
    for (int i = 0; i < 6000; ++i)
    {
        const int reach = i % 50 == 0 ? 40 : 17;
        // Ends may lie up to 15 pixels off the 120 x 80 bitmap. The braces matter: they fix the
        // evaluation order, so x takes the first number and y the second with any compiler.
        const CPoint to{std::clamp(at.x + next(2 * reach + 1) - reach, -15, 135),
                        std::clamp(at.y + next(2 * reach + 1) - reach, -15, 95)};
        lines.emplace_back(at, to);
        at = to;
    }
    struct Case
    {
        const char* name;
        bool clip;
        bool shifted;
    };
    for (const Case& c :
         {Case{"plain", false, false}, Case{"clipped", true, false}, Case{"shifted", true, true}})
    {
        // One bitmap gets all lines through LineTo as the reference, the other gets them through
        // the writer with LineTo as the fallback.
        MemDC each(120, 80), written(120, 80);
        CPen p1(PS_SOLID, 1, kRed), p2(PS_SOLID, 1, kRed);
        for (MemDC* m : {&each, &written})
        {
            m->dc.SelectObject(m == &each ? &p1 : &p2);
            if (c.shifted)
                m->dc.SetViewportOrg(7, -3);
            if (c.clip)
                m->dc.IntersectClipRect(9, 6, 101, 71);
        }
        int taken = 0;
        int held = 0;
        {
            // The writer lives in its own block, so it is gone before the images are compared and
            // before the next case asks for one. Only one may exist at a time, as the end of this
            // test shows.
            std::unique_ptr<CDC::ThinLineWriter> writer = written.dc.WriteThinLines();
            ASSERT_TRUE(writer) << c.name;
            for (const auto& [a, b] : lines)
            {
                each.dc.MoveTo(a);
                each.dc.LineTo(b);
                // Right and bottom are the largest coordinates of the line itself, not one beyond
                // as in a clip rectangle.
                const bool inside = writer->Holds(
                    CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
                held += inside;
                // LineHeld may be used only after Holds has accepted the box. Line checks for
                // itself and returns false for a line it does not take, which the caller must then
                // draw.
                if (inside ? writer->LineHeld(a, b) : writer->Line(a, b))
                {
                    ++taken;
                    continue;
                }
                written.dc.MoveTo(a);
                written.dc.LineTo(b);
            }
        }
        EXPECT_TRUE(each.bmp.Image() == written.bmp.Image()) << c.name;
        // Equal images alone would also pass if the writer refused everything. These limits make
        // sure that held lines, taken lines and refused lines all occur in each case.
        EXPECT_GT(taken, 1000) << c.name;
        EXPECT_GT(held, 1000) << c.name;
        EXPECT_LT(held, static_cast<int>(lines.size())) << c.name;
        EXPECT_LT(taken, static_cast<int>(lines.size())) << c.name;
    }

    // Pens whose lines are not the same pixels in one colour, and a second writer at a time,
    // get none.
    struct Refused
    {
        const char* name;
        int style, width, rop;
    };
    // A dotted pen leaves gaps, a 3-pixel pen covers more than the thin line, R2_NOTXORPEN depends
    // on what is already there, and a null pen draws nothing.
    for (const Refused& r :
         {Refused{"dashed", PS_DOT, 1, R2_COPYPEN}, Refused{"thick", PS_SOLID, 3, R2_COPYPEN},
          Refused{"xor", PS_SOLID, 1, R2_NOTXORPEN}, Refused{"none", PS_NULL, 1, R2_COPYPEN}})
    {
        MemDC m(20, 20);
        CPen pen(r.style, r.width, kRed);
        m.dc.SelectObject(&pen);
        m.dc.SetROP2(r.rop);
        EXPECT_FALSE(m.dc.WriteThinLines()) << r.name;
    }
    MemDC first(20, 20), second(20, 20);
    CPen p1(PS_SOLID, 1, kRed), p2(PS_SOLID, 1, kRed);
    first.dc.SelectObject(&p1);
    second.dc.SelectObject(&p2);
    // Kept alive while the other DC asks, since the limit of one writer holds across DCs and not
    // just within one.
    const auto one = first.dc.WriteThinLines();
    ASSERT_TRUE(one);
    EXPECT_FALSE(second.dc.WriteThinLines());
}

TEST_F(DrawingTest, PolyDrawDrawsAsItsMovesAndLines)
{
    // Lines in every direction, a zero-length one, moves between them; thin, thick and dashed.
    const CPoint pts[] = {{5, 5}, {40, 9}, {40, 9}, {12, 30}, {12, 2}, {30, 30}, {3, 20}, {44, 20}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO,
                          PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO};
    struct Pen
    {
        int style, width;
    };
    for (const Pen& pen : {Pen{PS_SOLID, 1}, Pen{PS_SOLID, 3}, Pen{PS_DASH, 1}})
    {
        MemDC each(48, 36), batch(48, 36);
        CPen p1(pen.style, pen.width, kRed), p2(pen.style, pen.width, kRed);
        each.dc.SelectObject(&p1);
        batch.dc.SelectObject(&p2);
        // The casts give both branches of the conditional the same type, as MoveTo and LineTo need
        // not return the same.
        for (size_t i = 0; i < std::size(pts); ++i)
            types[i] == PT_MOVETO ? (void)each.dc.MoveTo(pts[i]) : (void)each.dc.LineTo(pts[i]);
        ASSERT_TRUE(batch.dc.PolyDraw(pts, types, static_cast<int>(std::size(pts))));
        EXPECT_TRUE(each.bmp.Image() == batch.bmp.Image()) << pen.style << " " << pen.width;
        // The batch must also leave the current position where the single calls would, at the last
        // point, so that a following LineTo goes on from there.
        EXPECT_EQ(batch.dc.GetCurrentPosition(), CPoint(44, 20));
    }
    // Anything but moves and lines is refused, and nothing is drawn.
    MemDC refused(8, 8);
    // 0x04 is PT_BEZIERTO. The valid move in front of it shows that the types decide for the whole
    // batch.
    const BYTE bezier[] = {PT_MOVETO, 0x04};
    const CPoint two[] = {{0, 0}, {7, 7}};
    EXPECT_FALSE(refused.dc.PolyDraw(two, bezier, 2));
    EXPECT_TRUE(refused.Inked().IsRectEmpty());
}

TEST_F(DrawingTest, PolyDrawOfManyShortLinesKeepsTheirPixels)
{
    // Thousands of short lines in every direction (some longer than the ones merged), crossing
    // the bitmap's edges and the clip, under a shifted origin, in each raster operation: a
    // batch must set exactly the pixels the lines set one by one.
    std::vector<CPoint> pts;
    std::vector<BYTE> types;
    unsigned seed = 7;
    // The same generator as in the thin-line test, with another seed.
    auto next = [&](int n)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    CPoint at{60, 40};
    for (int i = 0; i < 6000; ++i)
    {
        // True for i = 0 as well, so the batch starts with a move. The 6000 entries make 12 chains
        // of 499 lines each, and a chain may start up to 10 pixels off the bitmap.
        if (i % 500 == 0)
        {
            at = CPoint{next(140) - 10, next(100) - 10};
            pts.push_back(at);
            types.push_back(PT_MOVETO);
            continue;
        }
        const int reach = i % 50 == 0 ? 40 : 18;
        at = CPoint{std::clamp(at.x + next(2 * reach + 1) - reach, -15, 135),
                    std::clamp(at.y + next(2 * reach + 1) - reach, -15, 95)};
        pts.push_back(at);
        types.push_back(PT_LINETO);
    }
    struct Case
    {
        const char* name;
        int rop;
        int style;
        bool clip;
        bool shifted;
    };
    // Under R2_NOTXORPEN a pixel drawn twice returns to its old colour, so a batch that drops or
    // repeats a pixel shared by two lines is found out. With a plain copy pen that would stay
    // hidden.
    const Case cases[] = {
        {"plain", R2_COPYPEN, PS_SOLID, false, false}, {"clipped", R2_COPYPEN, PS_SOLID, true, false},
        {"shifted", R2_COPYPEN, PS_SOLID, true, true}, {"xor", R2_NOTXORPEN, PS_SOLID, false, false},
        {"dashed", R2_COPYPEN, PS_DOT, true, false},
    };
    for (const Case& c : cases)
    {
        MemDC each(120, 80), batch(120, 80);
        CPen p1(c.style, 1, kRed), p2(c.style, 1, kRed);
        for (MemDC* m : {&each, &batch})
        {
            m->dc.SelectObject(m == &each ? &p1 : &p2);
            m->dc.SetROP2(c.rop);
            if (c.shifted)
                m->dc.SetViewportOrg(7, -3);
            if (c.clip)
                m->dc.IntersectClipRect(9, 6, 101, 71);
        }
        for (size_t i = 0; i < pts.size(); ++i)
            types[i] == PT_MOVETO ? (void)each.dc.MoveTo(pts[i]) : (void)each.dc.LineTo(pts[i]);
        ASSERT_TRUE(batch.dc.PolyDraw(pts.data(), types.data(), static_cast<int>(pts.size())));
        EXPECT_TRUE(each.bmp.Image() == batch.bmp.Image()) << c.name;
        // Two blank bitmaps are equal too, so this makes sure that something was drawn.
        EXPECT_FALSE(batch.Inked().IsRectEmpty()) << c.name;
        EXPECT_EQ(batch.dc.GetCurrentPosition(), pts.back()) << c.name;
    }
    // On a device that is not an image the merged pixels are drawn as points by the painter.
    QPixmap each(120, 80), batch(120, 80);
    for (QPixmap* pm : {&each, &batch})
    {
        pm->fill(Qt::white);
        // Painter and DC live inside the loop body, so painting has ended before toImage reads the
        // pixmaps.
        QPainter painter(pm);
        CDC dc(&painter);
        CPen pen(PS_SOLID, 1, kRed);
        dc.SelectObject(&pen);
        dc.IntersectClipRect(9, 6, 101, 71);
        if (pm == &each)
        {
            for (size_t i = 0; i < pts.size(); ++i)
                types[i] == PT_MOVETO ? (void)dc.MoveTo(pts[i]) : (void)dc.LineTo(pts[i]);
        }
        else
        {
            ASSERT_TRUE(dc.PolyDraw(pts.data(), types.data(), static_cast<int>(pts.size())));
        }
    }
    EXPECT_TRUE(each.toImage() == batch.toImage());
}

TEST_F(DrawingTest, TextLooksAsQtDrawsItAtEveryRepetition)
{
    // Texts are drawn from glyphs remembered from their first drawing: every pixel must be the
    // one Qt's own drawing of the text gives, the first time and the next.
    struct Case
    {
        int height, weight;
        BYTE italic, quality;
        const char* face;
    };
    const Case fonts[] = {{-13, FW_NORMAL, 0, DEFAULT_QUALITY, "Arial"},
                          {-11, FW_BOLD, 0, NONANTIALIASED_QUALITY, "Arial"},
                          {16, FW_NORMAL, 1, ANTIALIASED_QUALITY, "Courier New"},
                          {-12, FW_NORMAL, 0, DEFAULT_QUALITY, "Times New Roman"}};
    // Besides plain numbers there are non-ASCII characters in UTF-8, and ff and fi, which some
    // fonts join into one glyph.
    const char* texts[] = {"0.25", "-1.5e+03", "Drehmoment [Nm] \xC3\xA4\xC3\xB6\xC3\xBC \xC2\xB5\xC2\xB0",
                           "Zeit [s]", "WAVE ff fi"};
    for (const Case& f : fonts)
        for (const char* text : texts)
        {
            SCOPED_TRACE(std::string(f.face) + " " + text);
            CFont font;
            ASSERT_TRUE(
                font.CreateFont(f.height, 0, 0, 0, f.weight, f.italic, 0, 0, 0, 0, 0, f.quality, 0, f.face));
            MemDC expected(220, 40);
            {
                // The reference uses the same QFont and the font's own choice of antialiasing, so
                // differences can only come from the way CDC draws. The block ends the painter
                // before the image is compared.
                QPainter p(&expected.bmp.Image());
                p.setRenderHint(QPainter::TextAntialiasing, font.Antialiased());
                p.setRenderHint(QPainter::Antialiasing, font.Antialiased());
                p.setFont(font.QtFont());
                p.setPen(Qt::black);
                // QPainter places text by its baseline, TextOut and DrawText by the top of the
                // cell, hence the added ascent.
                p.drawText(QPoint(7, 5 + font.CellAscent()), CString(text).ToQString());
                p.drawText(QPoint(7, 22 + font.CellAscent()), CString(text).ToQString());
            }
            // Round 0 may have to build the glyphs and round 1 finds them remembered. Both are
            // compared with the same reference, on a fresh bitmap each time.
            for (int round = 0; round < 2; ++round)
            {
                MemDC m(220, 40);
                m.dc.SelectObject(&font);
                m.dc.SetBkMode(TRANSPARENT);
                m.dc.TextOut(7, 5, text);
                CRect r(7, 22, 220, 40);
                m.dc.DrawText(text, &r, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
                m.dc.EndPass();
                // Guards against the reference and the result both being blank.
                EXPECT_GT(m.Inked().Width(), 10);
                EXPECT_TRUE(m.bmp.Image() == expected.bmp.Image()) << round;
            }
        }
}
