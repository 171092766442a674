// Device-independent bitmaps drawn by CDC.

#include "CBmpFile.h"
#include "CDC.h"

#include <QImage>

int CDC::StretchDIBits(int x, int y, int cx, int cy, int sx, int sy, int scx, int scy, const CBmpImage& image,
                       UINT usage, DWORD rop)
{
    if (usage != DIB_RGB_COLORS || rop != SRCCOPY || cx <= 0 || cy <= 0 || scx <= 0 || scy <= 0 ||
        image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return 0;
    const QRect source = QRect(sx, sy, scx, scy) & QRect(0, 0, image.width, image.height);
    if (source.isEmpty())
        return 0;
    // A view on the pixels, not a copy: the painter reads them before this returns.
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                      image.width * 4, QImage::Format_RGB32);
    Paint p(*this, false);
    if (!p)
        return 0;
    // The printer gets the picture at its own size and scales it; only what lies in the source
    // rectangle lands in the target, in proportion.
    const QRectF target(x + static_cast<double>(source.left() - sx) * cx / scx,
                        y + static_cast<double>(source.top() - sy) * cy / scy,
                        static_cast<double>(source.width()) * cx / scx,
                        static_cast<double>(source.height()) * cy / scy);
    p->setRenderHint(QPainter::SmoothPixmapTransform, m_s.stretchMode == HALFTONE);
    p->drawImage(target, view, source);
    return source.height();
}
