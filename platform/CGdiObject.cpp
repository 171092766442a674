/*
 * Describes Windows-style pens, brushes, fonts, bitmaps and regions as plain values and turns them
 * into Qt types. A Create call checks its arguments, stores the description and marks the object
 * valid; DeleteObject takes that validity away but leaves the stock pens, brushes and fonts as
 * they are. A brush becomes a QBrush when asked for, while a font is resolved to a QFont and a
 * cell height at creation. Bitmaps hold their pixels in a QImage, and code that replaces it first
 * ends painting still open on it through CDC.
 */
#include "CGdiObject.h"

#include "CDC.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cstring>

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// QRect::right() names the last column inside the rectangle, CRect's right the first one outside,
// so the far edges are built from width and height: QRect(2, 3, 10, 5) gives CRect(2, 3, 12, 8).
CRect FromQRect(const QRect& r)
{
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// ---- stock objects ----

CGdiObject* CGdiObject::GetStockObject(int index)
{
    // The whole set is built at the first call. Its constructor reads the application font, so a
    // QGuiApplication has to exist before anyone asks for a stock object, even a pen.
    struct Stock
    {
        CBrush white{RGB(255, 255, 255)}, ltgray{RGB(192, 192, 192)}, gray{RGB(128, 128, 128)},
            dkgray{RGB(64, 64, 64)}, black{RGB(0, 0, 0)}, null;
        CPen whitePen{PS_SOLID, 1, RGB(255, 255, 255)}, blackPen{PS_SOLID, 1, 0}, nullPen{PS_NULL, 1, 0};
        CFont gui;
        Stock()
        {
            null.CreateStockNull();
            QFont f = QGuiApplication::font();
            f.setPixelSize(11);
            gui.FromQFont(f);
            // The flag goes on last: once it is set, CreatePen, CreateSolidBrush and
            // CreateFontIndirect refuse to change the object, and DeleteObject refuses to drop it.
            for (CGdiObject* o : std::initializer_list<CGdiObject*>{
                     &white, &ltgray, &gray, &dkgray, &black, &null, &whitePen, &blackPen, &nullPen, &gui})
                o->m_stock = true;
        }
    };
    static Stock s;
    switch (index)
    {
    case WHITE_BRUSH:
        return &s.white;
    case LTGRAY_BRUSH:
        return &s.ltgray;
    case GRAY_BRUSH:
        return &s.gray;
    case DKGRAY_BRUSH:
        return &s.dkgray;
    case BLACK_BRUSH:
        return &s.black;
    case NULL_BRUSH:
        return &s.null;
    case WHITE_PEN:
        return &s.whitePen;
    case BLACK_PEN:
        return &s.blackPen;
    case NULL_PEN:
        return &s.nullPen;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
        return &s.gui;
    default:
        return nullptr;
    }
}

// ---- pen ----

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    if (m_stock)
        return FALSE;
    m_style = style & PS_STYLE_MASK;
    m_width = width < 0 ? 0 : width;
    m_color = color;
    m_valid = true;
    return TRUE;
}

BOOL CPen::DeleteObject()
{
    // Deleting clears just the flag; style, width and colour keep their old values, so IsValid has
    // to be asked first. A second call returns FALSE.
    if (m_stock || !m_valid)
        return FALSE;
    m_valid = false;
    return TRUE;
}

// ---- brush ----

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_stock)
        return FALSE;
    m_style = BS_SOLID;
    m_color = color;
    m_valid = true;
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
    // The range check protects ToQBrush, which uses m_hatch as an index into a six-entry table. A
    // refused call leaves the brush as it was.
    if (m_stock || hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return FALSE;
    m_style = BS_HATCHED;
    m_hatch = hatch;
    m_color = color;
    m_valid = true;
    return TRUE;
}

BOOL CBrush::CreateStockNull()
{
    m_style = BS_NULL;
    m_valid = true;
    return TRUE;
}

BOOL CBrush::DeleteObject()
{
    if (m_stock || !m_valid)
        return FALSE;
    m_valid = false;
    return TRUE;
}

QBrush CBrush::ToQBrush() const
{
    if (!m_valid || m_style == BS_NULL)
        return Qt::NoBrush;
    if (m_style == BS_SOLID)
        return QBrush(ToQColor(m_color));
    // The entries stand in the order of the HS_ constants, from HS_HORIZONTAL to HS_DIAGCROSS,
    // because m_hatch picks one by position.
    static const Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(ToQColor(m_color), kHatch[m_hatch]);
}

// ---- font ----

namespace
{
// Faces the program names, as fontconfig has them here.
QString FaceFor(const char* face, BYTE pitchAndFamily)
{
    QString f = QString::fromUtf8(face);
    if (f.compare("Arial", Qt::CaseInsensitive) == 0 || f.compare("MS Sans Serif", Qt::CaseInsensitive) == 0)
        return "Liberation Sans";
    if (f.compare("Times New Roman", Qt::CaseInsensitive) == 0)
        return "Liberation Serif";
    if (f.compare("Courier New", Qt::CaseInsensitive) == 0 || f.compare("Courier", Qt::CaseInsensitive) == 0)
        return "Liberation Mono";
    // With no face name the low two bits of pitchAndFamily decide, and a pitch other than
    // FIXED_PITCH gets the proportional face.
    if (f.isEmpty())
        return (pitchAndFamily & 0x3) == FIXED_PITCH ? "Liberation Mono" : "Liberation Sans";
    return f;
}
} // namespace

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf || m_stock)
        return FALSE;
    m_lf = *lf;
    // A caller's face name may fill the array without a terminating zero; closing the copy here
    // keeps FaceFor from reading past it.
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    QFont f(FaceFor(m_lf.lfFaceName, m_lf.lfPitchAndFamily));
    if ((m_lf.lfPitchAndFamily & 0x3) == FIXED_PITCH)
    {
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
    }
    // Weight 0 means no preference and becomes FW_NORMAL; the clamp keeps other values within 1 to
    // 1000.
    f.setWeight(
        static_cast<QFont::Weight>(std::clamp(m_lf.lfWeight == 0 ? FW_NORMAL : m_lf.lfWeight, 1, 1000)));
    f.setItalic(m_lf.lfItalic != 0);
    f.setUnderline(m_lf.lfUnderline != 0);
    f.setStrikeOut(m_lf.lfStrikeOut != 0);
    // Antialiased() reads m_lf, so the LOGFONT has to be stored before this line.
    f.setStyleStrategy(Antialiased() ? QFont::PreferAntialias : QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    // Qt sizes fonts in whole pixels; the cell keeps the height the LOGFONT asked for.
    const int h = m_lf.lfHeight;
    // Measuring at 1000 pixels makes rounding in the metrics negligible, so cellPerEm is a good
    // ratio of cell height to character height for this face. The floor of 0.5 keeps the division
    // below from blowing up on metrics of zero.
    QFont probe = f;
    probe.setPixelSize(1000);
    const QFontMetricsF big(probe);
    const double cellPerEm = std::max(0.5, (big.ascent() + big.descent()) / 1000.0);
    // With cellPerEm at 1.15, a height of 16 asks for a 16-pixel cell and gives an em of 13.9, set
    // as 14 pixels; -16 asks for the em itself and gives a cell of 18. Height 0 falls back to an
    // em of 13 and a cell of 15.
    const double em = h < 0 ? -h : (h > 0 ? h / cellPerEm : 13.0);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    // SetCell measures m_font, so the font is stored here first, and once more below when the
    // stretch is known.
    m_font = f;
    SetCell(h > 0 ? h : static_cast<int>(std::lround(em * cellPerEm)));
    if (m_lf.lfWidth > 0)
    {
        // The stretch is a percentage of the unstretched average width: 9 wanted over 6 natural
        // gives 150.
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(100 * m_lf.lfWidth / natural, 1, 4000));
    }
    m_font = f;
    m_valid = true;
    return TRUE;
}

// Splits the cell in the font's own proportion instead of using the metrics of the rounded pixel
// size, so ascent and descent add up to the cell exactly. With 905 above and 212 below the
// baseline at 1000 pixels, a cell of 16 gets an ascent of 13 and leaves 3.
void CFont::SetCell(int cell)
{
    QFont probe = m_font;
    probe.setPixelSize(1000);
    const QFontMetricsF big(probe);
    const double total = std::max(1.0, big.ascent() + big.descent());
    m_cell = std::max(1, cell);
    m_ascent = static_cast<int>(std::lround(m_cell * big.ascent() / total));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize10, const char* face)
{
    LOGFONT lf;
    // 720 is 72 points to the inch times the ten parts of a point: 90, or 9 points, gives 90 * 96
    // / 720 = 12. The minus sign makes it a character height rather than a cell height.
    lf.lfHeight = -MulDiv(pointSize10, 96, 720);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::FromQFont(const QFont& font)
{
    m_font = font;
    // A QFont sized in points reports a pixel size of -1, so the size is worked out at 96 dots per
    // inch: 9 points become 12 pixels.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(std::max(1, qRound(m_font.pointSizeF() * 96.0 / 72.0)));
    m_lf = LOGFONT();
    m_lf.lfHeight = -m_font.pixelSize();
    {
        QFont probe = m_font;
        probe.setPixelSize(1000);
        const QFontMetricsF big(probe);
        SetCell(static_cast<int>(std::lround(m_font.pixelSize() * (big.ascent() + big.descent()) / 1000.0)));
    }
    m_lf.lfWeight = m_font.weight();
    m_lf.lfItalic = m_font.italic();
    std::strncpy(m_lf.lfFaceName, m_font.family().toUtf8().constData(), LF_FACESIZE - 1);
    m_valid = true;
    return TRUE;
}

int CFont::GetLogFont(LOGFONT* lf) const
{
    if (!lf || !m_valid)
        return 0;
    *lf = m_lf;
    return static_cast<int>(sizeof(LOGFONT));
}

bool CFont::Antialiased() const
{
    return m_lf.lfQuality == ANTIALIASED_QUALITY || m_lf.lfQuality == CLEARTYPE_QUALITY;
}

BOOL CFont::DeleteObject()
{
    if (m_stock || !m_valid)
        return FALSE;
    m_valid = false;
    return TRUE;
}

// ---- bitmap ----

CBitmap::~CBitmap()
{
    // A QPainter must not outlive the image it paints on, so open passes end before m_image goes.
    CDC::EndPassesOn(&m_image);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height, bool blank)
{
    if (m_stock || width <= 0 || height <= 0 || width > CBmpFile::kMaxSide || height > CBmpFile::kMaxSide)
        return FALSE;
    // Passes end after the checks, so a refused call leaves the old image and any painting on it
    // undisturbed.
    CDC::EndPassesOn(&m_image);
    m_image = QImage(width, height, QImage::Format_RGB32);
    if (blank)
        m_image.fill(Qt::black);
    m_mono = false;
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (m_stock || width <= 0 || height <= 0 || planes != 1 || width > CBmpFile::kMaxSide ||
        height > CBmpFile::kMaxSide)
        return FALSE;
    CDC::EndPassesOn(&m_image);
    if (bitsPerPixel == 1)
    {
        // Rows padded to 16 bits, as the bits of masks come; 1 is white.
        m_image = QImage(width, height, QImage::Format_RGB32);
        m_image.fill(Qt::black);
        m_mono = true;
        if (bits)
        {
            const auto* p = static_cast<const uint8_t*>(bits);
            // Rounds the row up to whole 16-bit words: 16 pixels take 2 bytes, 17 take 4. The
            // caller's buffer must hold stride * height bytes.
            const int stride = ((width + 15) / 16) * 2;
            // The leftmost pixel sits in the top bit of its byte: x = 10 looks at byte 1 with mask
            // 0x20. Clear bits stay black from the fill above.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (p[static_cast<size_t>(y) * stride + x / 8] & (0x80 >> (x % 8)))
                        m_image.setPixel(x, y, 0xFFFFFFFFu);
        }
        return TRUE;
    }
    m_mono = false;
    if (bitsPerPixel != 32)
        return FALSE;
    m_image = QImage(width, height, QImage::Format_RGB32);
    // Source rows are taken as packed, top row first, so bits must hold width * height * 4 bytes.
    if (bits)
        for (int y = 0; y < height; ++y)
            std::memcpy(m_image.scanLine(y),
                        static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * width * 4,
                        static_cast<size_t>(width) * 4);
    else
        m_image.fill(Qt::black);
    return TRUE;
}

BOOL CBitmap::Attach(const QImage& image)
{
    if (image.isNull())
        return FALSE;
    CDC::EndPassesOn(&m_image);
    m_image = image.convertToFormat(QImage::Format_RGB32);
    m_mono = false;
    return TRUE;
}

BOOL CBitmap::LoadFromBmp(const CBmpImage& image)
{
    // The copy below reads whole rows straight from the vector, so its size has to match the
    // dimensions exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return FALSE;
    CDC::EndPassesOn(&m_image);
    m_image = QImage(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(m_image.scanLine(y), &image.pixels[static_cast<size_t>(y) * image.width],
                    static_cast<size_t>(image.width) * 4);
    return TRUE;
}

CBmpImage CBitmap::ToBmpImage() const
{
    if (m_image.isNull())
        return {};
    const QImage img = m_image.convertToFormat(QImage::Format_RGB32);
    CBmpImage out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * img.width()], img.constScanLine(y),
                    static_cast<size_t>(img.width()) * 4);
    return out;
}

BOOL CBitmap::DeleteObject()
{
    if (m_stock || m_image.isNull())
        return FALSE;
    CDC::EndPassesOn(&m_image);
    m_image = QImage();
    return TRUE;
}

COLORREF CBitmap::GetPixel(int x, int y) const
{
    if (!m_image.valid(x, y))
        return CLR_INVALID;
    return FromQColor(QColor(m_image.pixel(x, y)));
}

COLORREF CBitmap::SetPixel(int x, int y, COLORREF c)
{
    if (!m_image.valid(x, y))
        return CLR_INVALID;
    m_image.setPixel(x, y, ToQColor(c).rgb());
    return GetPixel(x, y);
}

bool CBitmap::GetDIBits(int firstLine, int lines, std::vector<uint8_t>& out) const
{
    if (m_image.isNull() || firstLine < 0 || lines < 0 || firstLine + lines > m_image.height())
        return false;
    const QImage img = m_image.convertToFormat(QImage::Format_RGB32);
    const size_t rowBytes = static_cast<size_t>(img.width()) * 4;
    out.resize(rowBytes * lines);
    for (int i = 0; i < lines; ++i)
    {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(firstLine + i));
        uint8_t* dst = out.data() + rowBytes * i;
        for (int x = 0; x < img.width(); ++x)
        {
            // Written byte by byte, so the order does not depend on the machine: 0xFF102030
            // becomes 30 20 10 00.
            dst[4 * x] = static_cast<uint8_t>(src[x]);
            dst[4 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            dst[4 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
            dst[4 * x + 3] = 0;
        }
    }
    return true;
}

// ---- region ----

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    // The corners may come in either order. QRect's two-point form includes its second corner,
    // hence the - 1: l = 10 and r = 4 cover columns 4 to 9, and equal edges give an empty region.
    m_region = QRegion(
        QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1)));
    m_valid = true;
    return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b)
{
    m_region = QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse);
    m_valid = true;
    return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    // RGN_COPY needs no second operand. Either operand may be this region, as the result is
    // computed in full before it is assigned.
    if (!a || (mode != RGN_COPY && !b))
        return ERROR;
    switch (mode)
    {
    case RGN_AND:
        m_region = a->m_region.intersected(b->m_region);
        break;
    case RGN_OR:
        m_region = a->m_region.united(b->m_region);
        break;
    case RGN_XOR:
        m_region = a->m_region.xored(b->m_region);
        break;
    case RGN_DIFF:
        m_region = a->m_region.subtracted(b->m_region);
        break;
    case RGN_COPY:
        m_region = a->m_region;
        break;
    default:
        return ERROR;
    }
    m_valid = true;
    return m_region.isEmpty() ? NULLREGION : (m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

int CRgn::GetRgnBox(CRect* r) const
{
    if (!r || !m_valid)
        return ERROR;
    *r = FromQRect(m_region.boundingRect());
    return m_region.isEmpty() ? NULLREGION : (m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

BOOL CRgn::DeleteObject()
{
    if (!m_valid)
        return FALSE;
    // PtInRegion and Region do not look at m_valid, so the area itself is emptied too.
    m_region = QRegion();
    m_valid = false;
    return TRUE;
}
