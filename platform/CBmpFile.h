#pragma once
// Uncompressed Windows bitmap files (.bmp), the program's only writer and reader of them: the
// diagram and the print temporaries are stored in this format, and other programs open them.
// Written files are always 32 bits per pixel with rows bottom-up, the pixels at offset 54 (the
// plain layout) or 58 (after one unused colour slot). Reading takes 1, 4, 8, 16, 24 and 32 bits
// per pixel, palettes, top-down rows, the 12-byte header of old files and bitmaps that begin at
// their info header (no file header); every header value is checked against the file's length
// first, so a damaged file is refused rather than read past its end.

#include "CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels top row first, each 0xAARRGGBB as QImage keeps them; the alpha byte is not stored.
struct CBmpImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    CBmpImage() = default;
    CBmpImage(int w, int h, uint32_t fill = 0xFF000000u)
        : width(w), height(h),
          pixels(static_cast<size_t>(w > 0 && h > 0 ? w * static_cast<size_t>(h) : 0), fill)
    {
    }
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What a bitmap's headers say, as the reader takes them: the fields of the 40-byte info header
// (a 12-byte header widened to them), the colour table and where the rows begin.
struct CBmpInfo
{
    bool fileHeader = false; // the 14-byte file header came first
    uint32_t headerSize = 0; // 12, 40 or the size of a later version
    int width = 0;
    int height = 0; // negative: the top row comes first
    int bitCount = 0;
    size_t imageSize = 0;          // the header's, or the rows' size when the header leaves it 0
    uint32_t colorsUsed = 0;       // the header's, or the colour table's size when it leaves it 0
    std::vector<uint32_t> palette; // 0xFFRRGGBB
    size_t bitsOffset = 0;         // from the first byte
};

class CBmpFile
{
public:
    // File header 14 bytes, info header 40, then one unused colour slot of 4 bytes.
    static constexpr int kPixelOffset = 58;
    // File header and info header only.
    static constexpr int kPlainPixelOffset = 54;
    // Larger images are refused; so is an image whose file would not fit the format's 32-bit
    // size field (32768 x 32768 would need 4 GiB).
    static constexpr int kMaxSide = 32768;

    // The size of the written file, false when it does not fit in 32 bits.
    static bool FileSize(int width, int height, int pixelOffset, uint32_t& size);

    // False when the image is empty, too large or its pixel count does not match its size, or
    // pixelOffset is neither 54 nor 58.
    static bool Encode(const CBmpImage& image, std::vector<uint8_t>& out, int pixelOffset = kPixelOffset);
    // False for anything but an uncompressed bitmap whose header, palette and rows fit in the
    // data.
    static bool Decode(const uint8_t* data, size_t size, CBmpImage& out);
    // The headers and colour table of what Decode accepts; false exactly where Decode is.
    static bool DecodeInfo(const uint8_t* data, size_t size, CBmpInfo& info);

    // Creates or replaces the file, through a temporary file beside it renamed over the target.
    // False when the image cannot be encoded or the file cannot be completely written; then the
    // previous file stays as it was and no temporary file is left.
    static bool Write(const CString& path, const CBmpImage& image, int pixelOffset = kPixelOffset);
    static bool Read(const CString& path, CBmpImage& out);
};
