#pragma once
// Pens, brushes, fonts, bitmaps and regions. Each is a plain value a drawing context selects;
// the Qt object is made when drawing, since a hatch's gaps depend on the context's background
// mode and colour. Stock objects are static and never deleted.

#include "CBmpFile.h"
#include "CString.h"
#include "GdiDefs.h"

#include <QFont>
#include <QImage>
#include <QRegion>

class CGdiObject
{
public:
    enum class Kind
    {
        None,
        Pen,
        Brush,
        Font,
        Bitmap,
        Region
    };
    virtual ~CGdiObject() = default;
    virtual Kind GetKind() const = 0;
    // Whether the object was created (or is a stock object).
    virtual bool IsValid() const = 0;
    // Drops what the object holds; a stock object stays.
    virtual BOOL DeleteObject() = 0;
    bool IsStock() const { return m_stock; }
    // The stock objects of GetStockObject (WHITE_BRUSH ... NULL_PEN, DEFAULT_GUI_FONT).
    static CGdiObject* GetStockObject(int index);

protected:
    bool m_stock = false;
};

class CPen : public CGdiObject
{
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    Kind GetKind() const override { return Kind::Pen; }
    bool IsValid() const override { return m_valid; }
    BOOL DeleteObject() override;

    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;

private:
    bool m_valid = false;
    friend class CGdiObject;
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    BOOL CreateStockNull();
    Kind GetKind() const override { return Kind::Brush; }
    bool IsValid() const override { return m_valid; }
    BOOL DeleteObject() override;
    // The brush for filling; hatch gaps take bkColor when opaque, else stay untouched.
    QBrush ToQBrush() const;
    bool IsNull() const { return m_valid && m_style == BS_NULL; }
    COLORREF GetColor() const { return m_color; }
    operator CBrush*() { return this; }

    int m_style = BS_SOLID;
    int m_hatch = 0;
    COLORREF m_color = 0;

private:
    bool m_valid = false;
    friend class CGdiObject;
};

class CFont : public CGdiObject
{
public:
    CFont() = default;
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* face);
    // Height in tenths of a point at 96 dots per inch.
    BOOL CreatePointFont(int pointSize10, const char* face);
    // A font from Qt's (the menu font, the dialog font).
    BOOL FromQFont(const QFont& font);
    int GetLogFont(LOGFONT* lf) const;
    Kind GetKind() const override { return Kind::Font; }
    bool IsValid() const override { return m_valid; }
    BOOL DeleteObject() override;

    // The Qt font in device pixels: a negative height is the character height, a positive
    // one the cell height (ascent plus descent); the width stretches the average character.
    const QFont& QtFont() const { return m_font; }
    // Counter-clockwise rotation in degrees.
    double Rotation() const { return m_lf.lfEscapement / 10.0; }
    bool Antialiased() const;
    // The character cell as the drawing code counts it: a positive LOGFONT height is the cell
    // height exactly, a negative one the em; ascent plus descent is the height.
    int CellHeight() const { return m_cell; }
    int CellAscent() const { return m_ascent; }

private:
    void SetCell(int cell);
    LOGFONT m_lf;
    int m_cell = 0;
    int m_ascent = 0;
    QFont m_font;
    bool m_valid = false;
};

class CBitmap : public CGdiObject
{
public:
    CBitmap() = default;
    // A pass still painting the bitmap ends first.
    ~CBitmap() override;
    // A bitmap of the screen's kind: 32 bits, each pixel 0xFFRRGGBB.
    // Black, unless the caller paints every pixel anyway (blank = false).
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height, bool blank = true);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // Takes a copy of image, converted to RGB32.
    BOOL Attach(const QImage& image);
    // A 1-bit bitmap (a mask): its pixels are black or white, and blits to and from it
    // convert colours as masks need.
    bool IsMono() const { return m_mono; }
    BOOL LoadFromBmp(const CBmpImage& image);
    CBmpImage ToBmpImage() const;
    Kind GetKind() const override { return Kind::Bitmap; }
    bool IsValid() const override { return !m_image.isNull(); }
    BOOL DeleteObject() override;
    CSize GetBitmapDimension() const { return {m_image.width(), m_image.height()}; }
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF c);
    // The pixels as rows of B, G, R, X bytes, top row first; false when lines leave the image.
    bool GetDIBits(int firstLine, int lines, std::vector<uint8_t>& out) const;

    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
    bool m_mono = false;
};

class CRgn : public CGdiObject
{
public:
    CRgn() = default;
    BOOL CreateRectRgn(int l, int t, int r, int b);
    BOOL CreateRectRgnIndirect(const CRect& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b);
    // The kind of the result (NULLREGION, SIMPLEREGION, COMPLEXREGION), ERROR on a bad mode.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    BOOL PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)); }
    int GetRgnBox(CRect* r) const;
    Kind GetKind() const override { return Kind::Region; }
    bool IsValid() const override { return m_valid; }
    BOOL DeleteObject() override;
    const QRegion& Region() const { return m_region; }
    void SetRegion(const QRegion& r)
    {
        m_region = r;
        m_valid = true;
    }

private:
    QRegion m_region;
    bool m_valid = false;
};

QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);
QRect ToQRect(const CRect& r);
CRect FromQRect(const QRect& r);
