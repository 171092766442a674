/*
 * Picks a decoder from the file name, flattens the picture onto a background colour and stores the
 * opaque result as the bitmap. Image processing copies the bitmap into a pixel buffer, passes it
 * through the processors in turn with two buffers that swap roles, and attaches the last output.
 * Attach is reached only when the whole chain has succeeded, so a refused or failed run leaves the
 * old picture in place.
 */
#include "CEnBitmap.h"

#include "CImageRotator.h"
#include "platform/CBmpFile.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>

CEnBitmap::FileKind CEnBitmap::KindOfPath(const CString& path)
{
    const QString upper = path.ToQString().toUpper();
    // The search starts at index 1, so a bare ".bmp" names no kind. The match need not be at the
    // end and the tests run in order: "photo.bmp.gif" is taken as Bmp.
    auto has = [&](const char* ext) { return upper.indexOf(QLatin1String(ext), 1) > 0; };
    if (has(".BMP"))
        return FileKind::Bmp;
    if (has(".ICO"))
        return FileKind::Ico;
    if (has(".JPG") || has(".JPEG"))
        return FileKind::Jpeg;
    if (has(".GIF"))
        return FileKind::Gif;
    return FileKind::None;
}

bool CEnBitmap::LoadImageFile(const CString& path, COLORREF crBack)
{
    if (IsValid())
        return false;
    const FileKind kind = KindOfPath(path);
    if (kind == FileKind::None)
        return false;
    if (kind == FileKind::Bmp)
    {
        CBmpImage bmp;
        return CBmpFile::Read(path, bmp) && LoadFromBmp(bmp);
    }
    // Indexed by FileKind, so the order must follow the enum: Ico is 2, Jpeg 3, Gif 4. Slots 0 and
    // 1 are placeholders, since None and Bmp have returned before.
    static const char* const formats[] = {"", "", "ico", "jpeg", "gif"};
    QImageReader reader(path.ToQString(), formats[static_cast<int>(kind)]);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    if (crBack == static_cast<COLORREF>(-1))
        crBack = m_crBackground;
    // At the picture's own pixel size, over the background where it is transparent.
    QImage out(picture.size(), QImage::Format_RGB32);
    // crBack is still -1 here when the object's own background is -1 too; white then stands in.
    out.fill(crBack == static_cast<COLORREF>(-1)
                 ? QColor(Qt::white)
                 : QColor(GetRValue(crBack), GetGValue(crBack), GetBValue(crBack)));
    {
        QPainter p(&out);
        p.drawImage(0, 0, picture);
    }
    return Attach(out);
}

void CEnBitmap::Fill(RGBX* pixels, size_t count, COLORREF colour)
{
    if (count == 0)
        return;
    if (colour == RGB(255, 255, 255) || colour == static_cast<COLORREF>(-1))
    {
        std::fill(pixels, pixels + count, RGBX{0xFF, 0xFF, 0xFF, 0xFF});
        return;
    }
    if (colour == 0)
    {
        std::fill(pixels, pixels + count, RGBX{});
        return;
    }
    // Written as a pixel: the COLORREF's bytes are (R, G, B, 0), the pixel's (B, G, R, 0).
    pixels[0] = RGBX{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    size_t done = 1;
    while (done < count)
    {
        const size_t n = std::min(done, count - done);
        // Ten pixels take copies of 1, 2, 4 and, cut by the min, 2. Source and target never
        // overlap because n is at most done.
        std::memcpy(pixels + done, pixels, n * sizeof(RGBX));
        done += n;
    }
}

bool CEnBitmap::RotateImage(int degrees, bool enableWeighting)
{
    CImageRotator rotator(degrees, enableWeighting);
    return ProcessImage(&rotator);
}

bool CEnBitmap::ProcessImage(C32BitImageProcessor* processor)
{
    return ProcessImage(std::vector<C32BitImageProcessor*>{processor});
}

bool CEnBitmap::ProcessImage(const std::vector<C32BitImageProcessor*>& processors)
{
    if (!IsValid())
        return false;
    if (processors.empty())
        return true;
    const CSize own = GetBitmapDimension();
    CSize final = own;
    CSize step = own;
    // A dry run of the sizes finds the largest width and height among the steps, so that the
    // buffers can be allocated once up front.
    for (C32BitImageProcessor* p : processors)
    {
        step = p->CalcDestSize(step);
        final.cx = std::max(final.cx, step.cx);
        final.cy = std::max(final.cy, step.cy);
    }
    std::vector<uint8_t> bytes;
    if (!GetDIBits(0, own.cy, bytes))
        return false;
    const size_t finalCount = static_cast<size_t>(final.cx) * final.cy;
    std::vector<RGBX> src(std::max(finalCount, static_cast<size_t>(own.cx) * own.cy));
    std::memcpy(src.data(), bytes.data(), static_cast<size_t>(own.cx) * own.cy * sizeof(RGBX));
    std::vector<RGBX> dest(finalCount);
    CSize srcSize = own;
    CSize destSize = own;
    bool ok = true;
    for (size_t i = 0; i < processors.size() && ok; ++i)
    {
        // From the second step on, the previous output becomes the input; the swap exchanges the
        // buffers without copying pixels.
        if (i > 0)
        {
            std::swap(src, dest);
            srcSize = destSize;
            if (dest.size() < src.size())
                dest.resize(src.size());
        }
        destSize = processors[i]->CalcDestSize(srcSize);
        const size_t need = static_cast<size_t>(destSize.cx) * destSize.cy;
        if (dest.size() < need)
            dest.resize(need);
        // A processor may leave pixels unwritten, as CImageRotator does outside the turned
        // picture; those show this background instead of data from an earlier step.
        Fill(dest.data(), need, m_crBackground);
        ok = processors[i]->ProcessPixels(src.data(), srcSize, dest.data(), destSize);
    }
    if (!ok || destSize.cx <= 0 || destSize.cy <= 0)
        return false;
    QImage out(destSize.cx, destSize.cy, QImage::Format_RGB32);
    for (int y = 0; y < destSize.cy; ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const RGBX* row = dest.data() + static_cast<size_t>(y) * destSize.cx;
        for (int x = 0; x < destSize.cx; ++x)
            line[x] = qRgb(row[x].btRed, row[x].btGreen, row[x].btBlue);
    }
    return Attach(out);
}
