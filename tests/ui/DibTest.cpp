// The page's bitmap files: what the DIB routines read, and what they print.

#include "GuiFixture.h"
#include "PrintTestSupport.h"
#include "TempDir.h"

#include "ui/CPage.h"
#include "ui/Dib.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
// Writes small bitmap files byte by byte and checks what LoadDib makes of them and what CPage
// prints from them. A test describes a file in a BmpSpec, usually through EightBit or TwentyFour,
// Build turns it into bytes, and Write stores them in a temporary directory whose path goes to
// LoadDib or PrintBitmapFile. Headers, palette and rows are set independently, so a case can leave
// out the file header, use a 12-byte header or cut the data short.
struct BmpSpec
{
    int headerSize = 40;
    int bits = 24;
    int width = 0;
    int height = 0;
    uint32_t colorsUsed = 0;
    uint32_t imageSize = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<uint8_t> rows;     // as stored, padded
    bool fileHeader = true;
};

// Emits the low bytes of v, least significant first, as the BMP format stores its numbers. A
// negative height passed as uint32_t keeps its two's complement form: -2 becomes FE FF FF FF.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Lays out the optional 14-byte file header, the info header, the palette and the rows. The rows
// go in untouched, so the caller has to pad each one to a multiple of 4 bytes and put them in the
// order that the sign of the height asks for.
std::vector<uint8_t> Build(const BmpSpec& s)
{
    const bool core = s.headerSize == 12;
    // Palette entries are 3 bytes after a 12-byte header and 4 bytes after the longer ones.
    const size_t entry = core ? 3 : 4;
    std::vector<uint8_t> out;
    if (s.fileHeader)
    {
        // For the 24-bit 3 x 2 file this is 14 + 40 + 0 = 54, and with 24 bytes of rows the size
        // field becomes 78.
        const uint32_t offset = static_cast<uint32_t>(14 + s.headerSize + s.palette.size() * entry);
        out = {'B', 'M'};
        Put(out, static_cast<uint32_t>(offset + s.rows.size()), 4);
        Put(out, 0, 4);
        Put(out, offset, 4);
    }
    const size_t headerAt = out.size();
    Put(out, static_cast<uint32_t>(s.headerSize), 4);
    if (core)
    {
        Put(out, static_cast<uint32_t>(s.width), 2);
        Put(out, static_cast<uint32_t>(s.height), 2);
        Put(out, 1, 2);
        Put(out, static_cast<uint32_t>(s.bits), 2);
    }
    else
    {
        Put(out, static_cast<uint32_t>(s.width), 4);
        Put(out, static_cast<uint32_t>(s.height), 4);
        Put(out, 1, 2);
        Put(out, static_cast<uint32_t>(s.bits), 2);
        Put(out, 0, 4);
        Put(out, s.imageSize, 4);
        Put(out, 2835, 4);
        Put(out, 2835, 4);
        Put(out, s.colorsUsed, 4);
        Put(out, 0, 4);
    }
    // Fills longer headers with zeros: a 124-byte header gets 84 bytes after the 40 written above.
    // Headers of 12 and 40 bytes are already complete, so nothing changes for them.
    out.resize(headerAt + static_cast<size_t>(s.headerSize), 0);
    for (uint32_t c : s.palette)
    {
        Put(out, c & 0xFF, 1);
        Put(out, (c >> 8) & 0xFF, 1);
        Put(out, (c >> 16) & 0xFF, 1);
        if (!core)
            Put(out, 0, 1);
    }
    out.insert(out.end(), s.rows.begin(), s.rows.end());
    return out;
}

// Gives entry i red i * 10, green i * 5 and blue i * 3, so entry 19 is 0xBE5F39. The parts stay
// within their bytes up to entry 25; later ones run into each other, so expected colours should
// use low indices, as 0, 1, 7 and 19 do here.
std::vector<uint32_t> Palette(int n)
{
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(static_cast<uint32_t>((i * 10) << 16 | (i * 5) << 8 | (i * 3)));
    return p;
}

// 8 bits, 2 x 2: bottom row colours 19 and 1, top row 7 and 0.
BmpSpec EightBit(int headerSize, bool fileHeader, int colors)
{
    BmpSpec s;
    s.headerSize = headerSize;
    s.bits = 8;
    s.width = 2;
    s.height = 2;
    // A 12-byte header has no field for the number of colours, so the count is given only for the
    // longer header.
    s.colorsUsed = headerSize == 12 ? 0 : static_cast<uint32_t>(colors);
    s.palette = Palette(colors);
    s.rows = {19, 1, 0, 0, 7, 0, 0, 0};
    s.fileHeader = fileHeader;
    return s;
}

// 24 bits, 3 x 2, rows of 9 bytes padded to 12; the top row red, green, blue.
BmpSpec TwentyFour(int height)
{
    BmpSpec s;
    s.width = 3;
    s.height = height;
    const std::vector<uint8_t> top = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> bottom = {9, 9, 9, 8, 8, 8, 7, 7, 7, 0, 0, 0};
    s.rows = height < 0 ? top : bottom;
    const auto& second = height < 0 ? bottom : top;
    s.rows.insert(s.rows.end(), second.begin(), second.end());
    return s;
}

std::string Write(const CTempDir& dir, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir.File(name);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}
} // namespace

TEST(Dib, ReadsWhatTheHeadersSay)
{
    CTempDir dir;
    BmpSpec oneBit;
    oneBit.bits = 1;
    oneBit.width = 3;
    oneBit.height = 1;
    oneBit.palette = {0x000000, 0xFFFFFF};
    // 0xA0 is 1010 0000 in bits; the leading three give the pixels white, black, white.
    oneBit.rows = {0xA0, 0, 0, 0};
    BmpSpec oldOneBit = oneBit;
    oldOneBit.headerSize = 12;
    oldOneBit.fileHeader = false;
    BmpSpec v5 = TwentyFour(2);
    v5.headerSize = 124;

    // Loaded pixels are expected with a full alpha byte, which the palette values lack.
    const uint32_t c19 = 0xFF000000u | Palette(20)[19], c1 = 0xFF000000u | Palette(20)[1],
                   c7 = 0xFF000000u | Palette(20)[7], c0 = 0xFF000000u;
    const std::vector<uint32_t> eightBitPixels = {c7, c0, c19, c1};
    const std::vector<uint32_t> rgbPixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                             0xFF090909u, 0xFF080808u, 0xFF070707u};
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        size_t paletteEntries;
        // The files leave the size field of the header at 0, so the expected value follows from
        // the padded rows: 3 pixels of 24 bits take 9 bytes, padded to 12, times 2 rows is 24.
        size_t imageSize;
        std::vector<uint32_t> pixels; // top row first
    } rows[] = {
        {"24 bits: no palette", Build(TwentyFour(2)), 0, 24, rgbPixels},
        {"1 bit: 2 entries", Build(oneBit), 2, 4, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
        {"8 bits, 20 colours, no file header", Build(EightBit(40, false, 20)), 20, 8, eightBitPixels},
        {"12-byte header, 8 bits", Build(EightBit(12, true, 20)), 20, 8, eightBitPixels},
        // Without a file header an old header has all 256 colours.
        {"12-byte header without file header", Build(EightBit(12, false, 256)), 256, 8, eightBitPixels},
        {"12-byte header, 1 bit, no file header",
         Build(oldOneBit),
         2,
         4,
         {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
        {"negative height: top row first", Build(TwentyFour(-2)), 0, 24, rgbPixels},
        {"124-byte header", Build(v5), 0, 24, rgbPixels},
    };
    int n = 0;
    for (const auto& r : rows)
    {
        const std::string path = Write(dir, ("f" + std::to_string(n++) + ".bmp").c_str(), r.file);
        CDib dib;
        ASSERT_TRUE(LoadDib(path.c_str(), dib)) << r.what;
        EXPECT_EQ(dib.info.palette.size(), r.paletteEntries) << r.what;
        EXPECT_EQ(dib.info.imageSize, r.imageSize) << r.what;
        EXPECT_EQ(dib.image.pixels, r.pixels) << r.what;
    }
}

TEST(Dib, RefusesWhatItCannotReadAndPrintsNothing)
{
    GuiFixture::App();
    CTempDir dir;
    auto threeBits = Build(TwentyFour(2));
    // Byte 28 is the low byte of the bit count: 14 bytes of file header, then 4 + 4 + 4 + 2 bytes
    // of the info header.
    threeBits[28] = 3;
    auto shortBits = Build(TwentyFour(2)); // needs 24 bytes of bits
    shortBits.pop_back();
    auto shortPalette = Build(EightBit(40, false, 20));
    // Leaves 19 of the 20 palette entries the header announces, and no pixel rows.
    shortPalette.resize(40 + 19 * 4);
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
    } rows[] = {{"3 bits per pixel", threeBits},
                {"bits beyond the end", shortBits},
                {"palette beyond the end", shortPalette},
                {"empty file", {}}};
    int n = 0;
    for (const auto& r : rows)
    {
        const std::string path = Write(dir, ("bad" + std::to_string(n++) + ".bmp").c_str(), r.file);
        CDib dib;
        EXPECT_FALSE(LoadDib(path.c_str(), dib)) << r.what;
        QImage image = ImageAtDpi(40, 40, 600);
        CDC dc;
        dc.AttachImage(&image);
        CPage page(CRect(0, 0, 40, 40), &dc, MM_TEXT);
        page.PrintBitmapFile(0, 0, 40, 40, path.c_str());
        // Comparing with a fresh image shows that a refused file leaves no pixel changed.
        EXPECT_EQ(image, ImageAtDpi(40, 40, 600)) << r.what;
    }
    CDib dib;
    EXPECT_FALSE(LoadDib(dir.File("missing.bmp").c_str(), dib));
}

TEST(Dib, PrintedStretchedIntoItsRectangleUpright)
{
    GuiFixture::App();
    CTempDir dir;
    const std::string path = Write(dir, "rgb.bmp", Build(TwentyFour(-2)));
    QImage image = ImageAtDpi(60, 40, 600);
    CDC dc;
    dc.AttachImage(&image);
    CPage page(CRect(0, 0, 60, 40), &dc, MM_TEXT);
    // (top, left, bottom, right): 3 x 2 pixels become 10 x 10 each.
    page.PrintBitmapFile(10, 15, 30, 45, path.c_str());
    // The target spans x 15 to 44 and y 10 to 29. Points just outside must stay white, and the
    // points inside check both rows and the left-to-right order, so a flipped or mirrored picture
    // fails.
    const struct
    {
        int x, y;
        QRgb colour;
    } rows[] = {{14, 15, qRgb(255, 255, 255)}, {16, 11, qRgb(255, 0, 0)},    {30, 19, qRgb(0, 255, 0)},
                {44, 11, qRgb(0, 0, 255)},     {16, 28, qRgb(9, 9, 9)},      {44, 29, qRgb(7, 7, 7)},
                {46, 20, qRgb(255, 255, 255)}, {30, 31, qRgb(255, 255, 255)}};
    for (const auto& r : rows)
        EXPECT_EQ(image.pixel(r.x, r.y), r.colour) << r.x << "," << r.y;
}
