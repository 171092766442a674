#pragma once
// Uncompressed Windows bitmap files (.bmp): the diagram and the print temporaries are stored in
// this format, and other programs open them. Written files are always 32 bits per pixel with
// rows bottom-up; reading also takes 24-bit and top-down files.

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

class CBmpFile
{
public:
    // File header 14 bytes, info header 40, then one unused colour slot of 4 bytes.
    static constexpr int kPixelOffset = 58;
    // Larger images are refused, so sizes always fit the format's 32-bit fields.
    static constexpr int kMaxSide = 32768;

    // False when the image is empty, too large or its pixel count does not match its size.
    static bool Encode(const CBmpImage& image, std::vector<uint8_t>& out);
    // False for anything but an uncompressed 24- or 32-bit bitmap that fits in the data.
    static bool Decode(const uint8_t* data, size_t size, CBmpImage& out);

    // Creates or replaces the file. False when the image cannot be encoded or the file cannot be
    // created or completely written; a partly written file is removed.
    static bool Write(const CString& path, const CBmpImage& image);
    static bool Read(const CString& path, CBmpImage& out);
};
