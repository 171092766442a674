#include "CBmpFile.h"

#include <algorithm>
#include <cstdio>
#include <string>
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

bool CBmpFile::FileSize(int width, int height, int pixelOffset, uint32_t& size)
{
    if (width <= 0 || height <= 0 || pixelOffset < 0)
        return false;
    const uint64_t total = static_cast<uint64_t>(pixelOffset) +
                           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (total > UINT32_MAX)
        return false;
    size = static_cast<uint32_t>(total);
    return true;
}

bool CBmpFile::Encode(const CBmpImage& image, std::vector<uint8_t>& out, int pixelOffset)
{
    const int w = image.width, h = image.height;
    uint32_t fileSize = 0;
    if ((pixelOffset != kPixelOffset && pixelOffset != kPlainPixelOffset) || w > kMaxSide || h > kMaxSide ||
        !FileSize(w, h, pixelOffset, fileSize) ||
        image.pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return false;
    const uint32_t imageSize = fileSize - static_cast<uint32_t>(pixelOffset);
    out.assign(fileSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(pixelOffset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(w));
    Put32(out, 22, static_cast<uint32_t>(h)); // positive: the rows run bottom-up
    Put16(out, 26, 1);
    Put16(out, 28, 32);
    Put32(out, 30, 0);
    Put32(out, 34, imageSize);
    // Resolution, colour counts and the unused colour slot stay zero.
    size_t at = static_cast<size_t>(pixelOffset);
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
    if (!data || size < 18 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = Get32(data + 10);
    const uint32_t headerSize = Get32(data + 14);
    const bool core = headerSize == 12;
    if ((!core && headerSize < 40) || headerSize > size - 14)
        return false;
    int32_t width, rawHeight;
    uint32_t planes, bits, compression = 0, colorsUsed = 0;
    if (core)
    {
        width = static_cast<int32_t>(Get16(data + 18));
        rawHeight = static_cast<int16_t>(Get16(data + 20));
        planes = Get16(data + 22);
        bits = Get16(data + 24);
    }
    else
    {
        width = static_cast<int32_t>(Get32(data + 18));
        rawHeight = static_cast<int32_t>(Get32(data + 22));
        planes = Get16(data + 26);
        bits = Get16(data + 28);
        compression = Get32(data + 30);
        colorsUsed = Get32(data + 46);
    }
    if (planes != 1 || compression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
        return false;
    if (pixelOffset < 14 + headerSize || pixelOffset > size)
        return false;

    // The palette: its size comes from the header's colour count, never from a guess, so a
    // file with fewer colours is not read shifted. Old files give it by the pixel offset.
    const size_t paletteStart = 14 + headerSize;
    const size_t entrySize = core ? 3 : 4;
    size_t colors = 0;
    if (bits <= 8)
    {
        const size_t most = size_t{1} << bits;
        if (core)
            colors = std::min<size_t>((pixelOffset - paletteStart) / 3, most);
        else
            colors = colorsUsed != 0 ? std::min<size_t>(colorsUsed, most) : most;
        if (colors == 0)
            return false;
    }
    if (colors > (size - paletteStart) / entrySize)
        return false;
    std::vector<uint32_t> palette(colors);
    for (size_t i = 0; i < colors; ++i)
    {
        const uint8_t* p = data + paletteStart + i * entrySize;
        palette[i] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }

    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if ((size - pixelOffset) / stride < static_cast<size_t>(height))
        return false;
    CBmpImage image(width, height);
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* line = data + pixelOffset + static_cast<size_t>(row) * stride;
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x)
        {
            uint32_t px = 0xFF000000u;
            switch (bits)
            {
            case 1:
            case 4:
            case 8:
            {
                const size_t bit = static_cast<size_t>(x) * bits;
                const uint32_t index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette shows black.
                if (index < palette.size())
                    px = palette[index];
                break;
            }
            case 16:
            {
                const uint32_t v = Get16(line + 2 * x);
                const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                px |= ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
                break;
            }
            default:
            {
                const uint8_t* p = line + static_cast<size_t>(x) * (bits / 8);
                px |= (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
                break;
            }
            }
            image.At(x, y) = px;
        }
    }
    out = std::move(image);
    return true;
}

bool CBmpFile::Write(const CString& path, const CBmpImage& image, int pixelOffset)
{
    std::vector<uint8_t> bytes;
    if (!Encode(image, bytes, pixelOffset))
        return false;
    // The target is replaced only once the new file is whole: a full disk or a size limit
    // keeps the diagram that was there.
    const std::string tmp = path.str() + ".tmp." + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                         std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (written && closed && std::rename(tmp.c_str(), path.GetString()) == 0)
        return true;
    ::unlink(tmp.c_str());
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
