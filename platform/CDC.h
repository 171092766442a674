#pragma once
// The drawing context. CDC keeps the drawing state of the program's painting code (selected
// pen, brush, font and bitmap, colours, background mode, ROP2, text alignment, mapping and
// clip) on its own SaveDC stack. On an image it draws a whole pass through one QPainter, begun
// at the first primitive and ended with the DC, at a change of device, or when something else
// must paint or replace that image (EndPassesOn); each primitive applies only the state that
// changed. The raster engine writes straight into the image, so its pixels can be read and
// written between primitives.
//
// Devices: a QImage (a window's retained surface, or the bitmap selected into a memory DC) or
// a painter someone else owns (owner draw in menus and controls, a printer). Raster
// operations work on images only; elsewhere they fall back to copying.
//
// The pixel rules are those the drawing code was written for: rectangles exclude their right
// and bottom edge and keep their outline inside, a line leaves out its last pixel.

#include "CGdiObject.h"
#include "GdiDefs.h"

#include <QPainter>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

class CWnd;
class CSurfaceHost;
struct CBmpImage;
class CDC;
class QPixmap;

using HDC = CDC*;
using HBRUSH = CBrush*;
// An icon is a pixmap with alpha; LoadIcon keeps the loaded ones for the life of the program.
using HICON = const QPixmap*;
HICON LoadIcon(UINT id);

class CDC
{
public:
    CDC();
    // Draws with a painter someone else owns (owner draw, custom draw).
    explicit CDC(QPainter* painter) : CDC() { AttachPainter(painter); }
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(CDC* dc) { return dc; }
    CDC* GetSafeHdc() { return this; }
    CDC* m_hDC = this;

    // ---- devices ----
    // A memory DC: draws into the bitmap selected into it. Compatible with the screen (other is a
    // screen DC or null), it reports the screen's resolution.
    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();
    // Draws into image (not owned). screen marks a DC of the display (96 dots per inch).
    void AttachImage(QImage* image, bool screen = false);
    // Draws with painter (not owned), on top of the transform and clip it has now.
    void AttachPainter(QPainter* painter);
    // The image drawn into, or null for a foreign painter on a non-image device.
    QImage* Image() const;
    // The foreign painter, or null.
    QPainter* Painter() const { return m_painter; }
    // Draws on other's device with a copy of its state: a context sharing another's output.
    void ShareOutput(const CDC& other);

    // ---- objects ----
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Region: the clip becomes the region (device units); returns the region kind.
    int SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }
    CGdiObject* SelectStockObject(int index);
    CGdiObject* SelectGdiObject(CGdiObject* object);
    CPen* GetCurrentPen() const { return m_s.pen; }
    CBrush* GetCurrentBrush() const { return m_s.brush; }
    CFont* GetCurrentFont() const { return m_s.font; }
    CBitmap* GetCurrentBitmap() const { return m_s.bitmap; }

    // ---- attributes ----
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_s.textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_s.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_s.bkMode; }
    // Whether SetTextColor or SetBkColor was called since the device was attached: the
    // control-colour pass applies only what a handler set.
    bool TextColorSet() const { return m_textSet; }
    bool BkColorSet() const { return m_bkSet; }
    int SetROP2(int mode);
    int GetROP2() const { return m_s.rop2; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_s.textAlign; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_s.stretchMode; }

    // ---- mapping ----
    int SetMapMode(int mode);
    int GetMapMode() const { return m_s.mapMode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(CPoint p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { return m_s.windowOrg; }
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(CPoint p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { return m_s.viewportOrg; }
    CPoint OffsetViewportOrg(int dx, int dy);
    void DPtoLP(CPoint* pts, int count = 1) const;
    void DPtoLP(CRect* r) const;
    void LPtoDP(CPoint* pts, int count = 1) const;
    void LPtoDP(CRect* r) const;

    // ---- state stack ----
    // Returns the new level (1 for the first save), 0 on failure.
    int SaveDC();
    // level > 0 restores that level; a negative level counts back from the newest.
    BOOL RestoreDC(int level);

    // ---- clipping (logical coordinates unless said) ----
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const CRect& r) { return IntersectClipRect(r.left, r.top, r.right, r.bottom); }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(const CRect& r) { return ExcludeClipRect(r.left, r.top, r.right, r.bottom); }
    // A copy of rgn (device units) becomes the clip; null removes it.
    int SelectClipRgn(CRgn* rgn);
    // The smallest rectangle around what can be drawn, in logical coordinates.
    int GetClipBox(CRect* r) const;
    BOOL PtVisible(int x, int y) const;

    // ---- lines and shapes ----
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_s.pos; }
    BOOL LineTo(int x, int y);
    BOOL LineTo(CPoint p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const CPoint* pts, int count);
    // Moves (PT_MOVETO) and lines (PT_LINETO) in order, each line as LineTo draws it, in one pass
    // over the device; the current position ends at the last point.
    BOOL PolyDraw(const CPoint* pts, const BYTE* types, int count);
    // Short thin lines of the selected pen written straight into the picture, for a caller
    // with very many of them. Null unless the context draws into an image of 32-bit pixels
    // with a thin solid pen, copied.
    class ThinLineWriter;
    std::unique_ptr<ThinLineWriter> WriteThinLines();
    BOOL Polygon(const CPoint* pts, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const CRect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h);
    void FillRect(const CRect& r, CBrush* brush);
    void FillSolidRect(const CRect& r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
    {
        FillSolidRect(CRect(x, y, x + cx, y + cy), c);
    }
    void FrameRect(const CRect& r, CBrush* brush);
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(CPoint pt, HICON icon) { return DrawIcon(pt.x, pt.y, icon); }
    // An icon (DST_ICON) at pt, at size or its own size when size is empty; DSS_DISABLED draws
    // its shape embossed in the 3D highlight and shadow colours.
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush = nullptr);
    BOOL FillRgn(CRgn* rgn, CBrush* brush);
    void Draw3dRect(const CRect& r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br)
    {
        Draw3dRect(CRect(x, y, x + cx, y + cy), tl, br);
    }
    // Inverts every other pixel of the outline: drawing it twice leaves the picture as it was.
    void DrawFocusRect(const CRect& r);
    BOOL DrawEdge(CRect* r, UINT edge, UINT flags);
    BOOL DrawFrameControl(CRect* r, UINT type, UINT state);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF SetPixel(CPoint p, COLORREF c) { return SetPixel(p.x, p.y, c); }
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(CPoint p) const { return GetPixel(p.x, p.y); }

    // ---- text ----
    BOOL TextOut(int x, int y, const CString& text);
    BOOL ExtTextOut(int x, int y, UINT options, const CRect* rect, const CString& text,
                    const int* dx = nullptr);
    // Returns the text height; with DT_CALCRECT sets r's right and bottom and draws nothing.
    int DrawText(const CString& text, CRect* r, UINT format);
    int DrawText(const CString& text, CRect& r, UINT format) { return DrawText(text, &r, format); }
    CSize GetTextExtent(const CString& text) const;
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;

    // ---- the painting pass ----
    // Ends this DC's painter; the next primitive begins a new one.
    void EndPass() const;
    // Ends every pass of this thread that paints image, before the image is replaced, freed or
    // painted by another painter.
    static void EndPassesOn(const QImage* image);

    // ---- bits ----
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop);
    BOOL PatBlt(int x, int y, int cx, int cy, DWORD rop);

    // ---- device-independent bitmaps ----
    // Stretches the part (sx, sy, scx, scy) of image, counted from its top row, into the
    // rectangle (x, y, cx, cy). Copies only (SRCCOPY) of RGB colours; returns the number of
    // rows drawn, 0 when nothing was.
    int StretchDIBits(int x, int y, int cx, int cy, int sx, int sy, int scx, int scy, const CBmpImage& image,
                      UINT usage, DWORD rop);

    // ---- device ----
    // A printer context answers its own resolution and page; the rest from the device.
    virtual int GetDeviceCaps(int index) const;
    // Printer escapes: none has anything to do here (SET_BOUNDS collected the drawn area for
    // old drivers); 0 for every one.
    int Escape(int escape, int inCount, const void* in, void* out)
    {
        (void)escape, (void)inCount, (void)in, (void)out;
        return 0;
    }
    // For image devices that are not the screen: the resolution GetDeviceCaps reports.
    bool IsPrinting() const { return m_printing; }

protected:
    struct State
    {
        CPen* pen = nullptr;
        CBrush* brush = nullptr;
        CFont* font = nullptr;
        CBitmap* bitmap = nullptr;
        COLORREF textColor = 0;
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        UINT textAlign = TA_LEFT | TA_TOP;
        int stretchMode = BLACKONWHITE;
        int mapMode = MM_TEXT;
        CPoint windowOrg, viewportOrg;
        CSize windowExt{1, 1}, viewportExt{1, 1};
        bool hasClip = false;
        QRegion clip; // device units
        CPoint pos;
    };

    // The painter for one primitive with state, mapping and clip applied; null when there is
    // nothing to draw on. An isolated primitive may change any painter state (text, styles,
    // transforms): it is saved and restored around it. The others set only pen and brush.
    class Paint
    {
    public:
        Paint(const CDC& dc, bool applyRop = true, bool isolated = false);
        ~Paint();
        QPainter* operator->() { return m_p; }
        QPainter* get() { return m_p; }
        explicit operator bool() const { return m_p != nullptr; }

    private:
        QPainter m_own;
        QPainter* m_p = nullptr;
        bool m_saved = false;
    };

    QTransform Mapping() const;
    QRegion EffectiveClip() const; // device units, within the device
    QRect DeviceBounds() const;
    QPen MakePen() const;
    // Sets the selected pen on p; inside a pass only when it changed.
    void ApplyPen(QPainter* p) const;
    // Marks the mapping or clip as changed, for the pass to apply again.
    void StateChanged() { ++m_stateSerial; }
    QPainter* BeginPass(QImage* image) const;
    void ApplyPassState(bool applyRop) const;
    QFont CurrentQFont() const;
    const CFont& CurrentFont() const;
    bool PenIsNull() const;
    int PenWidth() const;
    COLORREF PenColor() const;
    void FillDeviceRect(const QRect& deviceRect, COLORREF color, int rop2);
    void DrawLinePixels(CPoint a, CPoint b);
    void DrawLinePixels(QPainter* p, CPoint a, CPoint b) const;
    bool RasterOp(const QRect& dst, const QImage* src, QPoint srcAt, DWORD rop);
    void ResetState();

    State m_s;
    std::vector<State> m_saved;
    QImage* m_image = nullptr;
    QPainter* m_painter = nullptr;
    bool m_textSet = false;
    bool m_bkSet = false;
    QTransform m_base;
    QRegion m_baseClip;
    bool m_hasBaseClip = false;
    bool m_memory = false;
    bool m_screen = false;
    bool m_printing = false;
    // The system part of the clip (a paint's update region), kept under SelectClipRgn.
    QRegion m_systemClip;
    bool m_hasSystemClip = false;

    // The pass over an image and the state it has applied.
    struct PassState
    {
        unsigned serial = 0;
        int bkMode = -1;
        COLORREF bkColor = 0;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        bool penKnown = false;
        int penStyle = 0, penWidth = 0;
        COLORREF penColor = 0;
    };
    mutable QPainter m_pass;
    mutable PassState m_passState;
    unsigned m_stateSerial = 1;
};

// Writes each line as LineTo draws it (its end left out) into the image, and refuses what it
// cannot write that way (a long line, one near the clip's edge): the caller draws those.
class CDC::ThinLineWriter
{
public:
    static constexpr int kReach = 16;
    static constexpr int kSide = 2 * kReach + 1;
    // An entry of the offset table: the count, then that many byte offsets (a multiple of four).
    static constexpr size_t kStride = 2 * kReach + 8;
    ~ThinLineWriter();
    ThinLineWriter(const ThinLineWriter&) = delete;
    ThinLineWriter& operator=(const ThinLineWriter&) = delete;

    // True when the line was written. Inlined where it is called, once for each of up to a
    // million short lines in a loop.
    [[gnu::always_inline]] bool Line(CPoint a, CPoint b)
    {
        return (Within(a.x, m_left, m_right) & Within(a.y, m_top, m_bottom) & Within(b.x, m_left, m_right) &
                Within(b.y, m_top, m_bottom)) &&
               LineHeld(a, b);
    }
    // Whether every point of r (its right and bottom edges included) lies where lines are
    // written: lines between such points may go to LineHeld, which does not look again.
    bool Holds(const CRect& r) const
    {
        return r.left >= m_left && r.right <= m_right && r.top >= m_top && r.bottom <= m_bottom;
    }
    [[gnu::always_inline]] bool LineHeld(CPoint a, CPoint b)
    {
        const int dx = b.x - a.x, dy = b.y - a.y;
        if (!(Within(dx, -kReach, kReach) & Within(dy, -kReach, kReach)))
            return false;
        const qsizetype* offsets =
            m_offsets + static_cast<size_t>((dy + kReach) * kSide + (dx + kReach)) * kStride;
        if (offsets[0] < 0 && !Learn(dx, dy, &offsets))
            return false;
        uchar* at = m_bits + static_cast<qsizetype>(a.y + m_shiftY) * m_line +
                    static_cast<qsizetype>(a.x + m_shiftX) * qsizetype(sizeof(uint32_t));
        for (qsizetype k = 1; k <= offsets[0]; k += 4)
        {
            *reinterpret_cast<uint32_t*>(at + offsets[k]) = m_pixel;
            *reinterpret_cast<uint32_t*>(at + offsets[k + 1]) = m_pixel;
            *reinterpret_cast<uint32_t*>(at + offsets[k + 2]) = m_pixel;
            *reinterpret_cast<uint32_t*>(at + offsets[k + 3]) = m_pixel;
        }
        return true;
    }

private:
    friend class CDC;
    ThinLineWriter() = default;
    static bool Within(int v, int from, int to)
    {
        return static_cast<unsigned>(v) - static_cast<unsigned>(from) <= static_cast<unsigned>(to - from);
    }
    // The entry of a length met the first time; false when the engine draws such lines itself.
    bool Learn(int dx, int dy, const qsizetype** offsets);

    const qsizetype* m_offsets = nullptr;
    uchar* m_bits = nullptr;
    qsizetype m_line = 0;
    int m_shiftX = 0;
    int m_shiftY = 0;
    // The area lines are written in, its edges included.
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
    uint32_t m_pixel = 0;
};

// The paint of a window's retained surface, clipped to the part that needs painting. Only
// valid inside the window's OnPaint.
struct PAINTSTRUCT
{
    CDC* hdc = nullptr;
    BOOL fErase = TRUE;
    CRect rcPaint;
};

class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    CWnd* m_wnd;
};

// Draws into a window's retained surface outside a paint; the window shows the result at its
// next update, which this schedules. A null window gives a DC of the screen, for measuring.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    CWnd* m_wnd;
    QImage m_scratch;
};
using CWindowDC = CClientDC;
