/*
 * Turns pixel images into uncompressed bitmap files and back. Writing runs from Write through
 * Encode, which lays out the headers and rows in one buffer, to a file replacement. Reading runs
 * from Read through Decode to DecodeInfo, which checks the sizes and offsets and hands over the
 * palette and the start of the rows. Decode's loops then index the data with no range check of
 * their own except on palette entries, so a new pixel layout has to be admitted and bounded in
 * DecodeInfo first.
 */
#include "CBmpFile.h"

#include "FileReplace.h"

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
    // The top byte is widened before its shift: as an int, a value of 0x80 or more would run into
    // the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace

bool CBmpFile::FileSize(int width, int height, int pixelOffset, uint32_t& size)
{
    if (width <= 0 || height <= 0 || pixelOffset < 0)
        return false;
    // Done in 64 bits, where even two sides of INT_MAX times 4 plus the offset cannot wrap; 32768
    // x 32768 gives 4294967296, one more than UINT32_MAX, and is refused.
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
    // FileSize also turns away zero and negative sides, so the product compared with the pixel
    // count is taken from positive values only.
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
    // The last image row goes out first, to match the positive height. Four bytes per pixel
    // already end each row on a 4-byte boundary, so no padding is written.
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

bool CBmpFile::DecodeInfo(const uint8_t* data, size_t size, CBmpInfo& info)
{
    if (!data || size < 4)
        return false;
    // A file starts with its 14-byte file header; a bitmap kept in memory or on the clipboard
    // starts right at its info header, whose size never begins with "BM".
    const bool fileHeader = data[0] == 'B' && data[1] == 'M';
    const size_t infoAt = fileHeader ? 14 : 0;
    if (size < infoAt + 4)
        return false;
    const uint8_t* h = data + infoAt;
    const uint32_t headerSize = Get32(h);
    const bool core = headerSize == 12;
    // Compared by subtraction, which the check above keeps from going below zero. Once passed, the
    // 12 or at least 40 header bytes read below lie within the data.
    if ((!core && headerSize < 40) || headerSize > size - infoAt)
        return false;
    int32_t width, rawHeight;
    uint32_t planes, bits, compression = 0, imageSize = 0, colorsUsed = 0;
    if (core)
    {
        width = static_cast<int32_t>(Get16(h + 4));
        // The 16-bit height is read as signed, so 0xFFFF becomes -1, a single top-down row; the
        // width is taken as unsigned.
        rawHeight = static_cast<int16_t>(Get16(h + 6));
        planes = Get16(h + 8);
        bits = Get16(h + 10);
    }
    else
    {
        width = static_cast<int32_t>(Get32(h + 4));
        rawHeight = static_cast<int32_t>(Get32(h + 8));
        planes = Get16(h + 12);
        bits = Get16(h + 14);
        compression = Get32(h + 16);
        imageSize = Get32(h + 20);
        colorsUsed = Get32(h + 32);
    }
    if (planes != 1 || compression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    // Bounding the raw height here also makes its later negation valid, as INT32_MIN has no
    // positive counterpart.
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
        return false;
    uint32_t pixelOffset = 0;
    if (fileHeader)
    {
        pixelOffset = Get32(data + 10);
        // The rows may not start inside the headers; this also keeps the palette subtraction below
        // from wrapping.
        if (pixelOffset < infoAt + headerSize || pixelOffset > size)
            return false;
    }

    // The palette: its size comes from the header's colour count, never from a guess, so a
    // file with fewer colours is not read shifted. Old files give it by the pixel offset, or,
    // without a file header, have the full 2, 16 or 256 entries.
    const size_t paletteStart = infoAt + headerSize;
    const size_t entrySize = core ? 3 : 4;
    size_t colors = 0;
    if (bits <= 8)
    {
        const size_t most = size_t{1} << bits;
        // With a file header, the gap before the pixels tells the count: offset 794 less 26 header
        // bytes leaves 768, or 256 entries of 3 bytes.
        if (core)
            colors = fileHeader ? std::min<size_t>((pixelOffset - paletteStart) / 3, most) : most;
        else
            colors = colorsUsed != 0 ? std::min<size_t>(colorsUsed, most) : most;
        if (colors == 0)
            return false;
    }
    // Dividing the remaining bytes avoids a product of count and entry size that could overflow.
    if (colors > (size - paletteStart) / entrySize)
        return false;
    std::vector<uint32_t> palette(colors);
    for (size_t i = 0; i < colors; ++i)
    {
        const uint8_t* p = data + paletteStart + i * entrySize;
        // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored and
        // the alpha set to opaque.
        palette[i] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
    if (!fileHeader)
    {
        // Without a file header the rows follow the colour table, which a file of more than 8
        // bits per pixel may still carry (its colour count says how long it is).
        const size_t skipped = bits <= 8 ? colors : colorsUsed;
        if (skipped > (size - paletteStart) / entrySize)
            return false;
        pixelOffset = static_cast<uint32_t>(paletteStart + skipped * entrySize);
    }

    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // Every row, the last included, must be present with its padding.
    if ((size - pixelOffset) / stride < static_cast<size_t>(height))
        return false;
    // Filled in only after the last check, so a refused bitmap leaves the caller's info as it was.
    info.fileHeader = fileHeader;
    info.headerSize = headerSize;
    info.width = width;
    info.height = rawHeight;
    info.bitCount = static_cast<int>(bits);
    // A nonzero size from the header is passed on as read; Decode works from the height and stride
    // instead.
    info.imageSize = imageSize != 0 ? imageSize : stride * static_cast<size_t>(height);
    info.colorsUsed = colorsUsed != 0 ? colorsUsed : static_cast<uint32_t>(colors);
    info.palette = std::move(palette);
    info.bitsOffset = pixelOffset;
    return true;
}

bool CBmpFile::Decode(const uint8_t* data, size_t size, CBmpImage& out)
{
    CBmpInfo info;
    if (!DecodeInfo(data, size, info))
        return false;
    const uint32_t bits = static_cast<uint32_t>(info.bitCount);
    const int width = info.width;
    const bool topDown = info.height < 0;
    const int height = topDown ? -info.height : info.height;
    const std::vector<uint32_t>& palette = info.palette;
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    CBmpImage image(width, height);
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* line = data + info.bitsOffset + static_cast<size_t>(row) * stride;
        // In a bottom-up file of height 3, stored row 0 lands in image row 2.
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
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8
                // and takes byte 1 shifted by 4; x = 3 starts at bit 12 and takes the same byte
                // unshifted.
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
                // Each 5-bit channel is stretched to the full byte range: 31 becomes 255 and 16
                // becomes 131.
                px |= ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
                break;
            }
            default:
            {
                // Serves 24 and 32 bits alike, stepping 3 or 4 bytes; the fourth byte is not used
                // as alpha.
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
    // Encoding comes first, so an image that is refused never touches the target.
    if (!Encode(image, bytes, pixelOffset))
        return false;
    // The target is replaced only once the new file is whole: a full disk or a size limit
    // keeps the diagram that was there.
    return WriteFileReplacing(path, bytes.data(), bytes.size());
}

bool CBmpFile::Read(const CString& path, CBmpImage& out)
{
    FILE* f = std::fopen(path.GetString(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    // Reads until nothing more comes, without asking for the file's length; an empty file ends up
    // with no bytes and is refused by DecodeInfo.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    // Tells a read error from the end of the file, and has to be asked before the stream is
    // closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok && Decode(bytes.data(), bytes.size(), out);
}
