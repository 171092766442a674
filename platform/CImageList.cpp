/*
 * Turns resource ids into square pixmaps and keeps lists of pixmaps of one size. A static table
 * decides whether an id is known; the embedded PNG of that number is then used if it decodes, and
 * otherwise a tile or ring is painted from the table's colour and label. The list scales what it
 * is given to its own size, so Create, which sets that size and empties the list, comes before
 * adding. Strips from a bitmap are keyed to transparency and cut up on the way in.
 */
#include "CImageList.h"

#include "EmbeddedFile.h"

#include "CDC.h"
#include "CGdiObject.h"

#include <QPainter>
#include <cstring>
#include <string>

// Ends with an entry whose name is null; DrawnImage walks the table until it meets it.
extern const EmbeddedFile g_tormedaImageFiles[];

// The position is what callers address: index 0 is id 149 and index 2 is id 141, so reordering
// changes which icon a tree entry shows.
const UINT kTreeImageIds[35] = {149, 150, 141, 143, 146, 147, 148, 142, 144, 145, 152, 151,
                                153, 154, 157, 155, 156, 158, 159, 169, 164, 171, 172, 168,
                                166, 170, 167, 225, 175, 173, 174, 163, 160, 161, 162};

namespace
{
struct ImageInfo
{
    UINT id;
    // Alpha 0 marks an entry drawn as a ring without its label.
    QRgb colour;
    const char* label;
};

// Placeholder art: a tile in the icon's colour with a one- or two-letter label. Replaced by
// drawn art as it arrives; the ids and their meaning stay.
const ImageInfo kImages[] = {
    {128, 0xff2060a0, "T"}, {140, 0xff2060a0, "LOGO"}, {1287, 0xff2060a0, "LOGO"}, {212, 0xff909090, ""},
    {213, 0xff20a040, ""},  {215, 0xffe0c020, ""},     {214, 0xffd03020, ""},      {176, 0x00000000, "o"},
    {177, 0xff20a040, ""},  {178, 0xffd03020, ""},     {179, 0xffe0c020, ""},      {149, 0xffd8b040, "["},
    {150, 0xffe8c860, "]"}, {143, 0xff202020, "DE"},   {146, 0xff203080, "EN"},    {142, 0xff2040c0, "FR"},
    {152, 0xff20a040, "+"}, {151, 0xff909090, "-"},    {153, 0xffc0c0c0, "x"},     {154, 0xffc08040, "?"},
    {155, 0xff4070b0, "M"}, {156, 0xff4070b0, "D"},    {158, 0xff606060, "P"},     {159, 0xffa03030, "E"},
    {171, 0xff3080c0, "C"}, {172, 0xff3080c0, "I"},    {168, 0xff3080c0, "A"},     {166, 0xff3080c0, "Do"},
    {170, 0xff3080c0, "S"}, {167, 0xff30a060, "MD"},   {225, 0xff806040, "U"},     {174, 0xff808020, "R"},
    {161, 0xff2060a0, "i"}, {162, 0xff2060a0, "!"},    {141, 0xffa0a0a0, ""},      {147, 0xffa0a0a0, ""},
    {148, 0xffa0a0a0, ""},  {144, 0xffa0a0a0, ""},     {145, 0xffa0a0a0, ""},      {157, 0xffa0a0a0, ""},
    {169, 0xffa0a0a0, ""},  {164, 0xffa0a0a0, ""},     {175, 0xffa0a0a0, ""},      {173, 0xffa0a0a0, ""},
    {163, 0xffa0a0a0, ""},  {160, 0xffa0a0a0, ""},     {5003, 0xffffffff, ""},     {5005, 0xffffffff, ""},
    {5006, 0xffffffff, ""}, {5008, 0xffffffff, ""},    {5009, 0xffffffff, ""},     {5010, 0xffffffff, ""},
};

// The drawn image of id (res/images/<id>.png) at size x size; null when there is none.
QPixmap DrawnImage(UINT id, int size)
{
    const std::string name = std::to_string(id) + ".png";
    for (const EmbeddedFile* f = g_tormedaImageFiles; f->name; ++f)
        if (name == f->name)
        {
            QImage image;
            // A PNG that does not decode yields null, and LoadImageResource falls back to the
            // placeholder.
            if (!image.loadFromData(f->data, static_cast<int>(f->size), "PNG"))
                return {};
            if (image.width() != size || image.height() != size)
                image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return QPixmap::fromImage(image);
        }
    return {};
}

const ImageInfo* Find(UINT id)
{
    for (const ImageInfo& i : kImages)
        if (i.id == id)
            return &i;
    return nullptr;
}
} // namespace

bool IsImageResource(UINT id)
{
    return Find(id) != nullptr;
}

QPixmap LoadImageResource(UINT id, int size)
{
    const ImageInfo* info = Find(id);
    // The table is asked first, so an embedded picture whose id is missing from kImages is not
    // loaded.
    if (!info || size <= 0)
        return {};
    if (QPixmap drawn = DrawnImage(id, size); !drawn.isNull())
        return drawn;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the thin outline on pixel centres: at size 16 it runs from 0.5 to
    // 15.5.
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    if (qAlpha(info->colour) == 0)
    {
        // An empty ring with a transparent inside.
        p.setPen(QPen(QColor(60, 60, 60), std::max(1, size / 8)));
        p.drawEllipse(r.adjusted(size / 8.0, size / 8.0, -size / 8.0, -size / 8.0));
    }
    else
    {
        p.setPen(QColor(info->colour).darker(150));
        p.setBrush(QColor(info->colour));
        p.drawRoundedRect(r, size / 6.0, size / 6.0);
    }
    if (*info->label && qAlpha(info->colour) != 0)
    {
        QFont f("Sans");
        const size_t len = std::strlen(info->label);
        // At size 16 one letter gets 11 pixels and two get 8; longer labels come to 5 and are
        // raised to the minimum of 6.
        f.setPixelSize(std::max(6, len > 2 ? size * 5 / 16 : len > 1 ? size / 2 : size * 7 / 10));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromLatin1(info->label));
    }
    p.end();
    return QPixmap::fromImage(img);
}

bool CreateTreeImages(CImageList& list)
{
    if (!list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 35, 0))
        return false;
    // A failed icon stops the fill, since skipping it would shift the index of those after it. The
    // list then keeps what was added so far.
    for (UINT id : kTreeImageIds)
        if (list.Add(LoadImageResource(id, 16)) < 0)
            return false;
    return true;
}

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_images.clear();
    m_images.reserve(std::max(initial, 0));
    return TRUE;
}

int CImageList::Add(const QPixmap& image)
{
    if (image.isNull())
        return -1;
    // Stretched to the list's size without keeping proportions, so that GetImageSize holds for the
    // stored image.
    m_images.push_back(image.size() == QSize(m_cx, m_cy) ? image : image.scaled(m_cx, m_cy));
    return static_cast<int>(m_images.size()) - 1;
}

BOOL CImageList::Replace(int index, const QPixmap& image)
{
    if (index < 0 || index >= GetImageCount() || image.isNull())
        return FALSE;
    m_images[index] = image.size() == QSize(m_cx, m_cy) ? image : image.scaled(m_cx, m_cy);
    return TRUE;
}

QPixmap CImageList::ExtractIcon(int index) const
{
    return index >= 0 && index < GetImageCount() ? m_images[index] : QPixmap();
}

QPixmap LoadBitmapResource(UINT id)
{
    // The bitmaps' own sizes, as res/images/images.txt lists them.
    static const struct
    {
        UINT id;
        int size;
    } kBitmaps[] = {{140, 161}, {1287, 512}, {212, 256}, {213, 256}, {214, 256}, {215, 256},
                    {5003, 16}, {5005, 16},  {5006, 16}, {5008, 16}, {5009, 16}, {5010, 16}};
    // An id has to be here and in kImages; the tree's icons are not listed here and give a null
    // pixmap.
    for (const auto& b : kBitmaps)
        if (b.id == id)
            return LoadImageResource(id, b.size);
    return {};
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    // Refusing a bitmap narrower than one image means at least one is added, so the index returned
    // exists.
    if (!bitmap || !bitmap->IsValid() || bitmap->Image().width() < m_cx)
        return -1;
    QImage strip = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a pixel matches on its colour alone; a match is set to
    // 0, fully transparent.
    const QRgb key = ToQColor(mask).rgb() & 0xFFFFFFu;
    for (int y = 0; y < strip.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == key)
                line[x] = 0;
    }
    const int first = GetImageCount();
    // Columns left over at the right are dropped: a 40-pixel strip with m_cx 16 gives two images.
    // A taller strip is cut at m_cy, a shorter one is stretched by Add.
    for (int x = 0; x + m_cx <= strip.width(); x += m_cx)
        Add(QPixmap::fromImage(strip.copy(x, 0, m_cx, std::min(m_cy, strip.height()))));
    return first;
}

BOOL CImageList::Draw(CDC* dc, int index, CPoint pt, UINT)
{
    if (!dc || index < 0 || index >= GetImageCount())
        return FALSE;
    return dc->DrawIcon(pt, &m_images[static_cast<size_t>(index)]);
}
