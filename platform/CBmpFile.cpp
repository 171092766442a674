#include "CBmpFile.h"

#include <cstdio>
#include <unistd.h>

namespace
{
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

uint32_t Get32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace

bool CBmpFile::Encode(const CBmpImage& image, std::vector<uint8_t>& out)
{
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
        image.pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return false;
    const uint32_t imageSize = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4;
    out.assign(kPixelOffset + static_cast<size_t>(imageSize), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, kPixelOffset);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(w));
    Put32(out, 22, static_cast<uint32_t>(h)); // positive: the rows run bottom-up
    Put16(out, 26, 1);
    Put16(out, 28, 32);
    Put32(out, 30, 0);
    Put32(out, 34, imageSize);
    // Resolution, colour counts and the unused colour slot stay zero.
    size_t at = kPixelOffset;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = image.At(x, y);
            out[at++] = static_cast<uint8_t>(p);       // blue
            out[at++] = static_cast<uint8_t>(p >> 8);  // green
            out[at++] = static_cast<uint8_t>(p >> 16); // red
            out[at++] = 0;
        }
    return true;
}

bool CBmpFile::Decode(const uint8_t* data, size_t size, CBmpImage& out)
{
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = Get32(data + 10);
    const uint32_t headerSize = Get32(data + 14);
    const int32_t width = static_cast<int32_t>(Get32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(Get32(data + 22));
    const uint32_t planes = Get16(data + 26);
    const uint32_t bits = Get16(data + 28);
    const uint32_t compression = Get32(data + 30);
    if (headerSize < 40 || planes != 1 || (bits != 24 && bits != 32) || compression != 0)
        return false;
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
        return false;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const size_t bytesPerPixel = bits / 8;
    const size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
    if (pixelOffset < 14 + headerSize || pixelOffset > size ||
        (size - pixelOffset) / stride < static_cast<size_t>(height))
        return false;
    CBmpImage image(width, height);
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* p = data + pixelOffset + static_cast<size_t>(row) * stride;
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x, p += bytesPerPixel)
            image.At(x, y) = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
    out = std::move(image);
    return true;
}

bool CBmpFile::Write(const CString& path, const CBmpImage& image)
{
    std::vector<uint8_t> bytes;
    if (!Encode(image, bytes))
        return false;
    FILE* f = std::fopen(path.GetString(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (written && closed)
        return true;
    ::unlink(path.GetString());
    return false;
}

bool CBmpFile::Read(const CString& path, CBmpImage& out)
{
    FILE* f = std::fopen(path.GetString(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok && Decode(bytes.data(), bytes.size(), out);
}
