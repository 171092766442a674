#pragma once
// A bitmap that loads BMP, ICO, JPEG and GIF files and runs chains of 32-bit pixel processors
// over itself. Pixels of the chain are (B, G, R, 0), rows top-down.

#include "C32BitImageProcessor.h"
#include "platform/CGdiObject.h"

#include <vector>

class CEnBitmap : public CBitmap
{
public:
    explicit CEnBitmap(COLORREF crBackground = RGB(255, 255, 255)) : m_crBackground(crBackground) {}

    // Only while the object holds no bitmap. The kind comes from the upper-cased path: ".BMP"
    // anywhere after the first character, else ".ICO", ".JPG" or ".JPEG", ".GIF". Transparent
    // areas show crBack (-1: the object's background colour).
    bool LoadImageFile(const CString& path, COLORREF crBack = static_cast<COLORREF>(-1));
    bool RotateImage(int degrees, bool enableWeighting = false);
    bool ProcessImage(C32BitImageProcessor* processor);
    bool ProcessImage(const std::vector<C32BitImageProcessor*>& processors);

    COLORREF GetBackgroundColor() const { return m_crBackground; }

    enum class FileKind
    {
        None,
        Bmp,
        Ico,
        Jpeg,
        Gif
    };
    static FileKind KindOfPath(const CString& path);
    // Fills count pixels with colour: white and -1 set every byte, black clears them, any other
    // colour is written as a pixel and copied by doubling.
    static void Fill(RGBX* pixels, size_t count, COLORREF colour);

protected:
    COLORREF m_crBackground;
};
