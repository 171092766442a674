#include "platform/CBmpFile.h"

#include "TempDir.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
    ASSERT_EQ(b.size(), 82u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 82u);
    EXPECT_EQ(Le32(b, 6), 0u);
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
    const int32_t h = -2;
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (8 * i));
    b[26] = 1;
    b[28] = 24;
    b[54] = 0x10; // top: blue 10, green 20, red 30
    b[55] = 0x20;
    b[56] = 0x30;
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
