/*
 * Checks a bitmap writer and reader against exact bytes, not just against each other. Small files
 * are built by hand or by Encode, some are then damaged in one field or cut short, and Decode must
 * give the expected pixels or refuse. In memory a pixel is 0xAARRGGBB and row 0 is the top one,
 * whereas files mostly store the bottom row first, so many expected values look reversed. The
 * tests that go through the disk use a temporary folder of their own and also check what is left
 * there after a failed write.
 */
#include "platform/CBmpFile.h"

#include "TempDir.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <vector>

namespace
{
// Reads four bytes, lowest first, so 36 53 07 00 (hex) gives 0x00075336 = 480054. The top byte is
// cast before its shift because a plain uint8_t becomes a signed int, and a value from 0x80 up
// would run into the sign bit. The caller makes sure that at + 3 lies inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A file that can't be opened gives an empty vector, so the size or content checks of the callers
// fail instead of this function.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Three different pixels in different columns and rows, so that a flipped, mirrored or shifted
// picture can't compare equal. The other three keep the fill of the constructor.
CBmpImage ThreeByTwo()
{
    CBmpImage image(3, 2);
    image.At(0, 0) = 0xFF112233; // top row
    image.At(2, 0) = 0xFFAABBCC;
    image.At(1, 1) = 0xFF010203; // bottom row
    return image;
}
} // namespace

TEST(CBmpFile, WritesHeaderAndBottomUpBgrxRows)
{
    CTempDir dir;
    const std::string path = dir.File("d.bmp");
    ASSERT_TRUE(CBmpFile::Write(path.c_str(), ThreeByTwo()));
    const auto b = ReadAll(path);
    // 58 bytes before the pixels plus 2 rows of 3 pixels at 4 bytes: 58 + 24 = 82. Stopping here
    // on a mismatch keeps the indexing below inside the vector.
    ASSERT_EQ(b.size(), 82u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 82u);
    EXPECT_EQ(Le32(b, 6), 0u);
    // Without an offset argument the pixels start at 58, four bytes after the two headers (14 + 40
    // = 54). The plain layout with 54 has its own test below.
    EXPECT_EQ(Le32(b, 10), 58u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 3u);
    EXPECT_EQ(Le32(b, 22), 2u);
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 32);
    EXPECT_EQ(Le32(b, 30), 0u);
    EXPECT_EQ(Le32(b, 34), 24u);
    // The bottom row comes first; each pixel blue, green, red, then a zero byte.
    const std::vector<uint8_t> bottom = {0, 0, 0, 0, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> top = {0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0xCC, 0xBB, 0xAA, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 58, b.begin() + 70), bottom);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 70, b.end()), top);

    CBmpImage back;
    ASSERT_TRUE(CBmpFile::Read(path.c_str(), back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    // The file holds 0 in the fourth byte of each pixel, yet the image has 0xFF there: reading has
    // to set the alpha itself and must not take it from the file.
    EXPECT_EQ(back.pixels, ThreeByTwo().pixels);
}

TEST(CBmpFile, ReadsTopDown24BitFilesWithPaddedRows)
{
    // 1 x 2 pixels, 24 bits: rows of 3 bytes padded to 4, stored top row first (negative height).
    std::vector<uint8_t> b(54 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[10] = 54;
    b[14] = 40;
    b[18] = 1;
    // Stored in two's complement as FE FF FF FF. The cast to unsigned in the loop makes the right
    // shifts well defined for a negative height.
    const int32_t h = -2;
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (8 * i));
    b[26] = 1;
    b[28] = 24;
    b[54] = 0x10; // top: blue 10, green 20, red 30
    b[55] = 0x20;
    b[56] = 0x30;
    // The second row starts at 54 + 4 = 58, not at 57: byte 57 is padding. A reader that skipped
    // no padding would take the blue value from the wrong byte.
    b[58] = 0xFF; // bottom: blue only
    CBmpImage image;
    ASSERT_TRUE(CBmpFile::Decode(b.data(), b.size(), image));
    EXPECT_EQ(image.At(0, 0), 0xFF302010u);
    EXPECT_EQ(image.At(0, 1), 0xFF0000FFu);
}

TEST(CBmpFile, RefusesBadImagesAndDamagedData)
{
    std::vector<uint8_t> out;
    CBmpImage mismatch(2, 2);
    // Leaves 3 pixels for a 2 x 2 image, so the sizes no longer agree with the buffer.
    mismatch.pixels.pop_back();
    EXPECT_FALSE(CBmpFile::Encode(CBmpImage(), out));
    EXPECT_FALSE(CBmpFile::Encode(mismatch, out));
    EXPECT_FALSE(CBmpFile::Encode(CBmpImage(CBmpFile::kMaxSide + 1, 1), out));

    ASSERT_TRUE(CBmpFile::Encode(ThreeByTwo(), out));
    struct Row
    {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Each row changes one byte of a good 82-byte file. Byte 21 is the top byte of the width,
    // turning 3 into 0x7F000003; byte 11 is the second byte of the pixel offset, turning 58 into
    // 58 + 4096 = 4154.
    const Row rows[] = {{"signature", 0, 'X'},
                        {"bits per pixel", 28, 8},
                        {"compression", 30, 1},
                        {"huge width", 21, 0x7F},
                        {"pixel offset past end", 11, 0x10}};
    for (const auto& r : rows)
    {
        auto bad = out;
        bad[r.offset] = r.value;
        CBmpImage image;
        EXPECT_FALSE(CBmpFile::Decode(bad.data(), bad.size(), image)) << r.what;
    }
    // Cut at every length short of the whole file.
    for (size_t n = 0; n < out.size(); ++n)
    {
        CBmpImage image;
        EXPECT_FALSE(CBmpFile::Decode(out.data(), n, image)) << n;
    }
}

TEST(CBmpFile, WriteFailsIntoMissingFolderAndLeavesNothing)
{
    CTempDir dir;
    const std::string path = dir.File("missing/d.bmp");
    EXPECT_FALSE(CBmpFile::Write(path.c_str(), ThreeByTwo()));
    EXPECT_FALSE(std::ifstream(path).good());
    CBmpImage image;
    EXPECT_FALSE(CBmpFile::Read(path.c_str(), image));
}

namespace
{
// Writes the low `bytes` bytes of v, lowest first, into space that must already exist. With 2
// bytes it fills the 16-bit fields without touching the field after them.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An old-style file: 12-byte header, a 3-byte palette of `colors` entries, 8 bits per pixel,
// 2 x 2 pixels (rows padded to 4 bytes).
std::vector<uint8_t> Core8Bit(int colors)
{
    // 14 bytes of file header and 12 of info header make 26. With 20 colours the pixels start at
    // 86 and the file has 94 bytes.
    const size_t offset = 26 + 3 * static_cast<size_t>(colors);
    std::vector<uint8_t> b(offset + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, static_cast<uint32_t>(b.size()), 4);
    Put(b, 10, static_cast<uint32_t>(offset), 4);
    Put(b, 14, 12, 4);
    // Width and height have only 16 bits each in the 12-byte header, so the fields after them sit
    // at other places than in the 40-byte one.
    Put(b, 18, 2, 2);
    Put(b, 20, 2, 2);
    Put(b, 22, 1, 2);
    Put(b, 24, 8, 2);
    for (int i = 0; i < colors; ++i) // colour i: blue i, green 2i, red 3i
    {
        b[26 + 3 * i] = static_cast<uint8_t>(i);
        b[27 + 3 * i] = static_cast<uint8_t>(2 * i);
        b[28 + 3 * i] = static_cast<uint8_t>(3 * i);
    }
    b[offset] = 19; // bottom row: colours 19 and 1
    b[offset + 1] = 1;
    b[offset + 4] = 7; // top row: colours 7 and 0
    return b;
}

// A current file: 40-byte header, `colors` palette entries of 4 bytes (0 in the header means
// all 2^bits), then one row of 8 pixels.
std::vector<uint8_t> Info(int bits, uint32_t headerColors, int paletteEntries, std::vector<uint8_t> row)
{
    // The offset follows the entries really present, not headerColors, so a test can declare one
    // count and supply another.
    const size_t offset = 54 + 4 * static_cast<size_t>(paletteEntries);
    std::vector<uint8_t> b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 10, static_cast<uint32_t>(offset), 4);
    Put(b, 14, 40, 4);
    Put(b, 18, 8, 4);
    Put(b, 22, 1, 4);
    Put(b, 26, 1, 2);
    Put(b, 28, static_cast<uint32_t>(bits), 2);
    Put(b, 46, headerColors, 4);
    for (int i = 0; i < paletteEntries; ++i)
        b[54 + 4 * i + 2] = static_cast<uint8_t>(100 + i); // red 100 + i
    b.insert(b.end(), row.begin(), row.end());
    // The size is written last, as it is only known once the pixel row has been appended.
    Put(b, 2, static_cast<uint32_t>(b.size()), 4);
    return b;
}
} // namespace

TEST(CBmpFile, PlainLayoutOfA400By300Surface)
{
    CBmpImage image(400, 300, 0xFF000000u);
    image.At(0, 299) = 0xFF102030; // bottom-left, the first pixel stored
    std::vector<uint8_t> b;
    ASSERT_TRUE(CBmpFile::Encode(image, b, CBmpFile::kPlainPixelOffset));
    // 54 + 400 * 300 * 4 = 480054, which is 0x075336 and appears as 36 53 07 00 in the expected
    // header. Likewise 90 01 is 400 and 2C 01 is 300.
    ASSERT_EQ(b.size(), 480054u);
    const std::vector<uint8_t> head = {0x42, 0x4D, 0x36, 0x53, 0x07, 0x00, 0,    0,    0, 0, 0x36, 0,
                                       0,    0,    0x28, 0,    0,    0,    0x90, 0x01, 0, 0, 0x2C, 0x01,
                                       0,    0,    1,    0,    32,   0,    0,    0,    0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 34), head);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 58),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0}));
    // An offset of 56 is refused. The refusal must also leave b as it was, because the lines below
    // decode the earlier result from it.
    EXPECT_FALSE(CBmpFile::Encode(image, b, 56));
    CBmpImage back;
    ASSERT_TRUE(CBmpFile::Decode(b.data(), b.size(), back));
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(CBmpFile, ReadsPalettesByTheirHeaderCount)
{
    // 20 colours behind a 12-byte header: a reader guessing 256 would read the pixels shifted.
    const auto core = Core8Bit(20);
    CBmpImage image;
    ASSERT_TRUE(CBmpFile::Decode(core.data(), core.size(), image));
    // Colour 19 has blue 19 = 0x13, green 38 = 0x26 and red 57 = 0x39. It was stored first, in the
    // bottom row, hence y = 1.
    EXPECT_EQ(image.At(0, 1), 0xFF392613u); // colour 19
    EXPECT_EQ(image.At(1, 1), 0xFF030201u); // colour 1
    EXPECT_EQ(image.At(0, 0), 0xFF150E07u); // colour 7
    EXPECT_EQ(image.At(1, 0), 0xFF000000u);

    struct Row
    {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> reds; // of the 8 pixels
    };
    // Indices are packed with the leftmost pixel in the highest bits: 0xA0 is 1010 0000, so pixels
    // 0 and 2 take colour 1, and 0x12 gives colours 1 and 2. In the last row colour 255 has red
    // 355, which is cut to 99 in a byte.
    const Row rows[] = {
        {"1 bpp, count 0 means 2", Info(1, 0, 2, {0xA0, 0, 0, 0}), {101, 100, 101, 100, 100, 100, 100, 100}},
        {"4 bpp, 3 colours",
         Info(4, 3, 3, {0x12, 0x00, 0x21, 0x00}),
         {101, 102, 100, 100, 102, 101, 100, 100}},
        {"8 bpp, count above 256 is 256",
         Info(8, 999, 256, {0, 1, 2, 3, 4, 5, 255, 7}),
         {100, 101, 102, 103, 104, 105, 355 & 0xFF, 107}},
    };
    for (const Row& r : rows)
    {
        CBmpImage img;
        ASSERT_TRUE(CBmpFile::Decode(r.file.data(), r.file.size(), img)) << r.what;
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ((img.At(x, 0) >> 16) & 0xFF, r.reds[x]) << r.what << " x " << x;
    }
}

TEST(CBmpFile, RefusesDamagedHeaders)
{
    // Declares 200 colours but supplies none: the palette would need 800 bytes after byte 54, and
    // the file ends at 62.
    auto truncatedPalette = Info(8, 200, 0, {0, 0, 0, 0, 0, 0, 0, 0});
    auto offsetPastEnd = Core8Bit(20);
    Put(offsetPastEnd, 10, static_cast<uint32_t>(offsetPastEnd.size() + 1), 4);
    auto heightPastEnd = Core8Bit(20);
    // Three rows of 4 bytes need 12 bytes, but only 8 follow the palette.
    Put(heightPastEnd, 20, 3, 2);
    auto threeBits = Info(4, 2, 2, {0, 0, 0, 0});
    Put(threeBits, 28, 3, 2);
    auto hugeHeader = Info(8, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0});
    // A header length just below the signed 32-bit limit: adding the 14 bytes before it still
    // gives a positive number, far beyond the 70 bytes of the file.
    Put(hugeHeader, 14, 0x7FFFFFF0u, 4);
    auto corePaletteOnly = Core8Bit(0);
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
    } rows[] = {{"palette beyond the end", truncatedPalette}, {"offset beyond the end", offsetPastEnd},
                {"height beyond the end", heightPastEnd},     {"3 bits per pixel", threeBits},
                {"header beyond the end", hugeHeader},        {"8 bits without a palette", corePaletteOnly}};
    for (const auto& r : rows)
    {
        CBmpImage image;
        EXPECT_FALSE(CBmpFile::Decode(r.file.data(), r.file.size(), image)) << r.what;
        // Every prefix of a damaged file is refused as well, without reading past its end.
        for (size_t n = 0; n < r.file.size(); ++n)
            EXPECT_FALSE(CBmpFile::Decode(r.file.data(), n, image)) << r.what << " cut at " << n;
    }
}

TEST(CBmpFile, ReadsBitmapsThatBeginAtTheirInfoHeader)
{
    // The same pictures without their 14-byte file header: the rows follow the colour table.
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        size_t colours;
    } rows[] = {
        {"40-byte header, 3 of 16 colours", Info(4, 3, 3, {0x12, 0x00, 0x21, 0x00}), 3},
        {"40-byte header, 24 bits", Info(24, 0, 0, std::vector<uint8_t>(24, 0x5A)), 0},
        // An old header carries every colour of its bit count.
        {"12-byte header, 256 colours", Core8Bit(256), 256},
    };
    for (const auto& r : rows)
    {
        CBmpImage withHeader, without;
        ASSERT_TRUE(CBmpFile::Decode(r.file.data(), r.file.size(), withHeader)) << r.what;
        // Cutting 14 bytes also removes the stored pixel offset, so the reader has to work out the
        // start of the rows from the header length and the colour count.
        const std::vector<uint8_t> packed(r.file.begin() + 14, r.file.end());
        CBmpInfo info;
        ASSERT_TRUE(CBmpFile::DecodeInfo(packed.data(), packed.size(), info)) << r.what;
        EXPECT_FALSE(info.fileHeader) << r.what;
        EXPECT_EQ(info.palette.size(), r.colours) << r.what;
        ASSERT_TRUE(CBmpFile::Decode(packed.data(), packed.size(), without)) << r.what;
        EXPECT_EQ(without.pixels, withHeader.pixels) << r.what;
        // Short of its rows it is refused, like a file.
        EXPECT_FALSE(CBmpFile::Decode(packed.data(), packed.size() - 1, without)) << r.what;
    }
}

TEST(CBmpFile, FileSizesAreComputedIn64BitsAndRefusedBeyond32)
{
    struct Row
    {
        int width, height, offset;
        bool fits;
        uint32_t size;
    };
    // The third row is the largest here that fits: 58 + 4294836224 = 4294836282, below 2^32 =
    // 4294967296. One more pixel row adds 131072 bytes and goes past it.
    const Row rows[] = {
        {1, 1, 58, true, 62},
        {400, 300, 54, true, 54 + 480000},
        {32768, 32767, 58, true, 58u + 32768u * 32767u * 4u},
        {32768, 32768, 58, false, 0}, // 4 GiB of pixels: the 32-bit size would wrap to 58
        {32768, 32768, 54, false, 0},
        {0, 5, 58, false, 0},
    };
    for (const Row& row : rows)
    {
        uint32_t size = 0;
        EXPECT_EQ(CBmpFile::FileSize(row.width, row.height, row.offset, size), row.fits)
            << row.width << " x " << row.height;
        if (row.fits)
        {
            EXPECT_EQ(size, row.size) << row.width << " x " << row.height;
        }
    }
    // Encode refuses it from the size alone, before looking at any pixel.
    CBmpImage huge;
    // Only the sides are set and the pixel vector stays empty, so the test needs no 4 GiB of
    // memory.
    huge.width = huge.height = 32768;
    std::vector<uint8_t> out;
    EXPECT_FALSE(CBmpFile::Encode(huge, out));
    EXPECT_TRUE(out.empty());
}

TEST(CBmpFile, FailedOverwriteKeepsThePreviousFile)
{
    CTempDir dir;
    const std::string path = dir.File("diagram.bmp");
    ASSERT_TRUE(CBmpFile::Write(path.c_str(), ThreeByTwo()));
    const std::vector<uint8_t> before = ReadAll(path);

    // A file-size limit makes the write fail half-way (root ignores permissions, not this).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Enough for the first file of 82 bytes, too little for the 100 x 100 image with its 40000
    // bytes of pixels. Only the soft limit is lowered, as a process without privileges can't raise
    // a lowered hard limit again.
    small.rlim_cur = 1000;
    // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the code under test can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = CBmpFile::Write(path.c_str(), CBmpImage(100, 100, 0xFF00FF00u));
    // The limit holds for the whole process, so it is lifted before any check that could print or
    // return early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path), before);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary file left

    // Without the limit the same write replaces it.
    ASSERT_TRUE(CBmpFile::Write(path.c_str(), CBmpImage(100, 100, 0xFF00FF00u)));
    CBmpImage back;
    ASSERT_TRUE(CBmpFile::Read(path.c_str(), back));
    EXPECT_EQ(back.width, 100);
}
