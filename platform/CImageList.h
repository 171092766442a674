#pragma once
// A list of equally sized images with alpha, addressed by index, and the program's icons by
// resource id. Icons whose final art does not exist yet are drawn here as placeholders (a
// coloured tile with a short label), so every id the program uses loads.

#include "GdiDefs.h"
#include "WinDefs.h"

#include <QPixmap>
#include <vector>

constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_MASK = 0x0001;
// Draw styles: both draw through the image's mask, so its background stays visible.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

class CBitmap;
class CDC;

class CImageList
{
public:
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Returns the new index, or -1.
    int Add(const QPixmap& image);
    // Adds a strip of images as wide as the bitmap (one per image width); pixels of the mask
    // colour become transparent. Returns the index of the first, or -1.
    int Add(CBitmap* bitmap, COLORREF mask);
    // Draws image index with its top-left corner at pt.
    BOOL Draw(CDC* dc, int index, CPoint pt, UINT style);
    BOOL Replace(int index, const QPixmap& image);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    QPixmap ExtractIcon(int index) const;
    CSize GetImageSize() const { return {m_cx, m_cy}; }
    void DeleteImageList() { m_images.clear(); }

private:
    int m_cx = 16;
    int m_cy = 16;
    std::vector<QPixmap> m_images;
};

// The icon or bitmap of a resource id at the given size: its drawn file (res/images/<id>.png)
// where there is one, else a placeholder; a null pixmap for an unknown id.
QPixmap LoadImageResource(UINT id, int size = 16);
// A bitmap resource (the logos, the lamps) at its own size; a null pixmap for an unknown id.
QPixmap LoadBitmapResource(UINT id);
// Whether the id is one of the program's images (res/images/images.txt lists the same ids).
bool IsImageResource(UINT id);
// The navigation tree's icons in their fixed order: index i of the tree's image list shows
// the icon kTreeImageIds[i].
extern const UINT kTreeImageIds[35];
// Fills list with the tree's 35 icons in that order.
bool CreateTreeImages(CImageList& list);
