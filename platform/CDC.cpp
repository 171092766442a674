/*
 * Carries out GDI-style drawing with QPainter, onto an attached image, the bitmap selected into a
 * memory DC, or a painter owned by somebody else. A drawing call builds a Paint, which either
 * saves and sets up the foreign painter or reuses a pass: a QPainter kept open on the image
 * between calls and brought up to date from the DC's state. Only one pass may be open on an image,
 * so the DCs of a thread share a list of open passes, and starting one ends the others on that
 * image. Logical coordinates go through Mapping, while clips are kept in device units. Batches of
 * thin lines and the raster operations write pixels straight into 32-bit images where they can.
 */
#include "CDC.h"

#include "CImageList.h"
#include <QPixmap>
#include <map>
#include <memory>

#include "CSysInfo.h"
#include "VectorState.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScreen>
#include <cassert>
#include <cmath>

namespace
{
// Three pen operations have a matching Qt mode here; any other value draws as a plain copy.
QPainter::CompositionMode Rop2Mode(int rop2)
{
    switch (rop2)
    {
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// The dash patterns of 1-px pens, in pixels.
QList<qreal> DashPattern(int style)
{
    // The numbers are alternating drawn and skipped lengths, so PS_DASHDOT repeats every 9 + 6 + 3
    // + 6 = 24 pixels. An empty list stands for a solid line, and MakePen then sets no pattern at
    // all.
    switch (style)
    {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// One pixel of a ternary raster operation: each bit of the result is the bit of the ROP's
// code byte indexed by the pattern, source and destination bits.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    // Each set bit of the code contributes one exclusive combination of p, s and d, so OR-ing them
    // gives the result for 32 bits at once. For code 0xCC the bits 2, 3, 6 and 7 are set, exactly
    // the indexes with the source bit on, and the result is s whatever p and d are.
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i))
            out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return out;
}

// COLORREF keeps red in the lowest byte, a 32-bit pixel keeps blue there, so the channels change
// places: RGB(255, 0, 0) is 0x000000FF and becomes 0xFFFF0000. The alpha byte is set to opaque.
uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
} // namespace

// ---- painting one primitive ----

namespace
{
// The DCs of this thread with an open pass, so a pass can be ended before its image goes.
thread_local std::vector<const CDC*> t_passes;
} // namespace

// On a foreign painter everything is set afresh inside save and restore, as its owner may have
// changed it between calls. On an image the open pass is reused and only differences are applied.
// Without an image, or when the pass cannot begin, m_p gets no painter, which is why callers test
// the object before drawing.
CDC::Paint::Paint(const CDC& dc, bool applyRop, bool isolated)
{
    if (dc.m_painter)
    {
        m_p = dc.m_painter;
        m_p->save();
        m_saved = true;
        m_p->setTransform(dc.m_base);
        m_p->setRenderHint(QPainter::Antialiasing, false);
        m_p->setRenderHint(QPainter::TextAntialiasing, false);
        // The clip is in the units that hold before the mapping, so it must be set while only
        // m_base is active. Intersecting keeps whatever clip the painter's owner had set. The next
        // line then puts the mapping in front of the base transform.
        m_p->setClipRegion(dc.EffectiveClip(), Qt::IntersectClip);
        m_p->setTransform(dc.Mapping() * dc.m_base);
        m_p->setBackgroundMode(dc.m_s.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        m_p->setBackground(ToQColor(dc.m_s.bkColor));
        // Raster operations exist on raster images only; a printer draws a plain copy.
        if (applyRop && dc.m_s.rop2 != R2_COPYPEN && m_p->paintEngine() &&
            m_p->paintEngine()->type() == QPaintEngine::Raster)
            m_p->setCompositionMode(Rop2Mode(dc.m_s.rop2));
        return;
    }
    QImage* img = dc.Image();
    if (!img || img->isNull())
        return;
    m_p = dc.BeginPass(img);
    if (!m_p)
        return;
    dc.ApplyPassState(applyRop);
    // A caller that changes the transform on the painter itself asks for this: m_passState would
    // not notice the change, and the next drawing call would run with the wrong transform. The
    // destructor's restore brings the painter back to what m_passState describes.
    if (isolated)
    {
        m_p->save();
        m_saved = true;
    }
}

CDC::Paint::~Paint()
{
    // Only the saved state is undone here. The pass itself stays open for the next drawing call,
    // until EndPass.
    if (m_saved)
        m_p->restore();
}

// Returns the running pass when it is already on this image, which is the usual case in a series
// of drawing calls. Otherwise the old pass is ended and a new one begun with its record of applied
// state reset. Null means that QPainter could not begin on the image.
QPainter* CDC::BeginPass(QImage* image) const
{
    if (m_pass.isActive() && m_pass.device() == image)
        return &m_pass;
    EndPass();
    // A paint device accepts one active painter at a time, so a pass that another DC left open on
    // the same image would make begin fail.
    EndPassesOn(image);
    if (!m_pass.begin(image))
        return nullptr;
    t_passes.push_back(this);
    m_passState = PassState();
    // Any value other than the current serial will do: it forces the first ApplyPassState to set
    // the clip and the transform.
    m_passState.serial = m_stateSerial - 1;
    m_pass.setRenderHint(QPainter::Antialiasing, false);
    m_pass.setRenderHint(QPainter::TextAntialiasing, false);
    return &m_pass;
}

// Clip and mapping are costly to compare, so they go by the serial number; code that changes
// either must call StateChanged or the pass keeps the old ones. Background mode, background colour
// and composition mode are compared by value, so their setters need no such call. The pen is
// handled in the same way by ApplyPen.
void CDC::ApplyPassState(bool applyRop) const
{
    PassState& a = m_passState;
    if (a.serial != m_stateSerial)
    {
        // The clip is given in device units, before the mapping applies.
        m_pass.setTransform(QTransform());
        m_pass.setClipRegion(EffectiveClip(), Qt::ReplaceClip);
        m_pass.setTransform(Mapping());
        a.serial = m_stateSerial;
    }
    if (a.bkMode != m_s.bkMode)
    {
        m_pass.setBackgroundMode(m_s.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        a.bkMode = m_s.bkMode;
    }
    if (a.bkColor != m_s.bkColor)
    {
        m_pass.setBackground(ToQColor(m_s.bkColor));
        a.bkColor = m_s.bkColor;
    }
    // Fills and images ask for no raster operation and get a plain copy even while rop2 is
    // something else. The mode is recorded, so the next line drawn with the operation switches it
    // back.
    const QPainter::CompositionMode mode =
        applyRop && m_s.rop2 != R2_COPYPEN ? Rop2Mode(m_s.rop2) : QPainter::CompositionMode_SourceOver;
    if (a.mode != mode)
    {
        m_pass.setCompositionMode(mode);
        a.mode = mode;
    }
}

// May be called at any time, as an inactive pass is left alone. The list entry goes together with
// the pass, so t_passes holds no DC whose pass has ended this way.
void CDC::EndPass() const
{
    if (!m_pass.isActive())
        return;
    m_pass.end();
    std::erase(t_passes, this);
}

void CDC::EndPassesOn(const QImage* image)
{
    if (!image)
        return;
    // Walks backwards because EndPass erases entries from the list being walked; the second test
    // of i covers a list that has become shorter in the meantime.
    for (size_t i = t_passes.size(); i-- > 0;)
        if (i < t_passes.size() && t_passes[i]->m_pass.device() == image)
            t_passes[i]->EndPass();
}

// ---- construction and devices ----

CDC::CDC()
{
    ResetState();
}

CDC::~CDC()
{
    EndPass();
}

// Gives the drawing state its defaults and stock objects, and empties the SaveDC stack. The output
// (image, painter, base transform, system clip) is not touched, so the attach methods set theirs
// first and then call this.
void CDC::ResetState()
{
    StateChanged();
    m_s = State();
    m_s.pen = static_cast<CPen*>(CGdiObject::GetStockObject(BLACK_PEN));
    m_s.brush = static_cast<CBrush*>(CGdiObject::GetStockObject(WHITE_BRUSH));
    m_s.font = static_cast<CFont*>(CGdiObject::GetStockObject(DEFAULT_GUI_FONT));
    m_saved.clear();
    m_textSet = false;
    m_bkSet = false;
}

BOOL CDC::CreateCompatibleDC(CDC* other)
{
    // A DC that already has an output refuses. The new memory DC has nothing to draw on until a
    // bitmap is selected into it: Image returns null and drawing calls leave without effect.
    if (m_image || m_painter || m_memory)
        return FALSE;
    EndPass();
    m_memory = true;
    // Compatible with the screen (or with nothing, which means the screen): it answers as the
    // screen does, so sizes worked out in it match the window's.
    m_screen = !other || other->m_screen;
    ResetState();
    return TRUE;
}

// Only lets go of the image or painter, it deletes neither: both belong to whoever attached them.
// Returns FALSE when there was no output to let go of.
BOOL CDC::DeleteDC()
{
    if (!m_image && !m_painter && !m_memory)
        return FALSE;
    EndPass();
    m_image = nullptr;
    m_painter = nullptr;
    m_memory = false;
    m_screen = false;
    ResetState();
    return TRUE;
}

// The image is borrowed and must outlive its use here. The pass is ended first because it may
// still be painting on the previous image.
void CDC::AttachImage(QImage* image, bool screen)
{
    EndPass();
    m_image = image;
    m_painter = nullptr;
    m_memory = false;
    m_screen = screen;
    ResetState();
}

void CDC::AttachPainter(QPainter* painter)
{
    EndPass();
    m_painter = painter;
    m_image = nullptr;
    m_memory = false;
    // The painter's transform is taken once, now. Every later Paint sets the transform from this
    // copy, so changes the owner makes to it after attaching have no effect on drawing through the
    // DC.
    m_base = painter ? painter->transform() : QTransform();
    m_hasBaseClip = painter && painter->hasClipping();
    ResetState();
    m_printing = painter && painter->device() && painter->device()->devType() == QInternal::Printer;
}

// Both DCs then draw on the same output, each with its own copy of the current state. The saved
// levels are dropped, so RestoreDC here cannot go back to states the other one saved. On a shared
// image their passes alternate, since BeginPass ends the other's.
void CDC::ShareOutput(const CDC& other)
{
    EndPass();
    m_image = other.m_image;
    m_painter = other.m_painter;
    m_memory = other.m_memory;
    m_screen = other.m_screen;
    m_printing = other.m_printing;
    m_base = other.m_base;
    m_hasBaseClip = other.m_hasBaseClip;
    m_baseClip = other.m_baseClip;
    m_systemClip = other.m_systemClip;
    m_hasSystemClip = other.m_hasSystemClip;
    m_s = other.m_s;
    m_saved.clear();
    StateChanged();
}

// A memory DC answers with its bitmap or nothing, and never falls through to the other sources.
// For a painter, the image is found only if it paints on a QImage; for a printer the result is
// null, and pixel-level methods must then refuse or find another way.
QImage* CDC::Image() const
{
    if (m_memory)
        return m_s.bitmap && m_s.bitmap->IsValid() ? &m_s.bitmap->Image() : nullptr;
    if (m_image)
        return m_image;
    if (m_painter && m_painter->device() && m_painter->device()->devType() == QInternal::Image)
        return static_cast<QImage*>(m_painter->device());
    return nullptr;
}

QRect CDC::DeviceBounds() const
{
    if (m_painter)
    {
        QPaintDevice* d = m_painter->device();
        const QRect r = d ? QRect(0, 0, d->width(), d->height()) : QRect();
        // Mapped back through the base transform, so that the result is in the same units as the
        // clips. With a base that shifts by (10, 20), a device of 100 by 50 gives a rectangle at
        // (-10, -20) of the same size.
        return m_base.inverted().mapRect(r);
    }
    if (const QImage* img = Image())
        return img->rect();
    return {};
}

// The system clip is a limit of its own: SelectClipRgn replaces or removes only the DC's clip and
// cannot draw outside the system clip. With no output the bounds are empty, and so is the result.
QRegion CDC::EffectiveClip() const
{
    QRegion r(DeviceBounds());
    if (m_hasSystemClip)
        r &= m_systemClip;
    if (m_s.hasClip)
        r &= m_s.clip;
    return r;
}

// QTransform applies the last call first, so a point has the window origin subtracted, is scaled,
// and then has the viewport origin added. With window origin 10 and extent 100, viewport origin 5
// and extent 200, x = 60 becomes (60 - 10) * 2 + 5 = 105.
QTransform CDC::Mapping() const
{
    QTransform t;
    t.translate(m_s.viewportOrg.x, m_s.viewportOrg.y);
    if (m_s.mapMode == MM_ANISOTROPIC && m_s.windowExt.cx != 0 && m_s.windowExt.cy != 0)
        t.scale(static_cast<double>(m_s.viewportExt.cx) / m_s.windowExt.cx,
                static_cast<double>(m_s.viewportExt.cy) / m_s.windowExt.cy);
    t.translate(-m_s.windowOrg.x, -m_s.windowOrg.y);
    return t;
}

// ---- objects ----

CPen* CDC::SelectObject(CPen* pen)
{
    // Null selects the stock pen, so m_s.pen is not left empty. The DC keeps a bare pointer, so a
    // pen must stay alive while it is selected; the returned one is for the caller to put back.
    // StateChanged is not needed, since ApplyPen compares the pen's values.
    CPen* old = m_s.pen;
    m_s.pen = pen ? pen : static_cast<CPen*>(CGdiObject::GetStockObject(BLACK_PEN));
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_s.brush;
    m_s.brush = brush ? brush : static_cast<CBrush*>(CGdiObject::GetStockObject(WHITE_BRUSH));
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_s.font;
    m_s.font = font ? font : static_cast<CFont*>(CGdiObject::GetStockObject(DEFAULT_GUI_FONT));
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* old = m_s.bitmap;
    // Only a memory DC takes a bitmap; others return what they had and change nothing. The pass is
    // ended before the switch because it paints on the old bitmap's image. The new bitmap may have
    // another size, so the clip has to be worked out again.
    if (m_memory && bitmap != old)
    {
        EndPass();
        m_s.bitmap = bitmap;
        StateChanged();
    }
    return old;
}

CGdiObject* CDC::SelectGdiObject(CGdiObject* object)
{
    // Null here selects nothing, unlike the typed overloads, where it brings back the stock
    // object. Kinds without a case, such as regions, are refused with null.
    if (!object)
        return nullptr;
    switch (object->GetKind())
    {
    case CGdiObject::Kind::Pen:
        return SelectObject(static_cast<CPen*>(object));
    case CGdiObject::Kind::Brush:
        return SelectObject(static_cast<CBrush*>(object));
    case CGdiObject::Kind::Font:
        return SelectObject(static_cast<CFont*>(object));
    case CGdiObject::Kind::Bitmap:
        return SelectObject(static_cast<CBitmap*>(object));
    default:
        return nullptr;
    }
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return SelectGdiObject(CGdiObject::GetStockObject(index));
}

// ---- attributes ----

COLORREF CDC::SetTextColor(COLORREF c)
{
    m_textSet = true;
    return std::exchange(m_s.textColor, c);
}
COLORREF CDC::SetBkColor(COLORREF c)
{
    m_bkSet = true;
    return std::exchange(m_s.bkColor, c);
}
int CDC::SetBkMode(int mode)
{
    // An unknown mode returns 0 and leaves the state as it was; otherwise the previous mode comes
    // back. SetROP2 works in the same way.
    return mode == OPAQUE || mode == TRANSPARENT ? std::exchange(m_s.bkMode, mode) : 0;
}
int CDC::SetROP2(int mode)
{
    return mode >= R2_BLACK && mode <= R2_WHITE ? std::exchange(m_s.rop2, mode) : 0;
}
UINT CDC::SetTextAlign(UINT align)
{
    return std::exchange(m_s.textAlign, align);
}
int CDC::SetStretchBltMode(int mode)
{
    return std::exchange(m_s.stretchMode, mode);
}

// ---- mapping ----

int CDC::SetMapMode(int mode)
{
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        return 0;
    const int old = m_s.mapMode;
    m_s.mapMode = mode;
    StateChanged();
    // Text mode is always one to one. Resetting both extents also means that a later switch to
    // MM_ANISOTROPIC starts at scale 1 and not at some forgotten ratio.
    if (mode == MM_TEXT)
        m_s.windowExt = m_s.viewportExt = {1, 1};
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    StateChanged();
    return std::exchange(m_s.windowOrg, CPoint{x, y});
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    const CSize old = m_s.windowExt;
    // Extents count only in MM_ANISOTROPIC. Zero is refused because Mapping divides by the window
    // extent and DPtoLP needs a mapping that can be inverted. The old extent is returned whether
    // or not the new one was taken.
    if (m_s.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_s.windowExt = {cx, cy};
    StateChanged();
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    const CSize old = m_s.viewportExt;
    if (m_s.mapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_s.viewportExt = {cx, cy};
    StateChanged();
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    StateChanged();
    return std::exchange(m_s.viewportOrg, CPoint{x, y});
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    return SetViewportOrg(m_s.viewportOrg.x + dx, m_s.viewportOrg.y + dy);
}

void CDC::DPtoLP(CPoint* pts, int count) const
{
    // Results are rounded to the nearest integer, halves away from zero, so a round trip need not
    // be exact: at scale 2, device 5 gives 2.5 and then 3, which LPtoDP turns into 6.
    const QTransform inv = Mapping().inverted();
    for (int i = 0; i < count; ++i)
    {
        const QPointF p = inv.map(QPointF(pts[i].x, pts[i].y));
        pts[i] = {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
    }
}

void CDC::DPtoLP(CRect* r) const
{
    // The corners are converted as two points, so right and bottom remain edges just outside the
    // rectangle and its width simply scales.
    CPoint p[2] = {{r->left, r->top}, {r->right, r->bottom}};
    DPtoLP(p, 2);
    *r = CRect(p[0].x, p[0].y, p[1].x, p[1].y);
}

void CDC::LPtoDP(CPoint* pts, int count) const
{
    const QTransform t = Mapping();
    for (int i = 0; i < count; ++i)
    {
        const QPointF p = t.map(QPointF(pts[i].x, pts[i].y));
        pts[i] = {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
    }
}

void CDC::LPtoDP(CRect* r) const
{
    CPoint p[2] = {{r->left, r->top}, {r->right, r->bottom}};
    LPtoDP(p, 2);
    *r = CRect(p[0].x, p[0].y, p[1].x, p[1].y);
}

// ---- state stack ----

int CDC::SaveDC()
{
    // Copies the whole state, but of the selected objects only the pointers: an object must stay
    // alive as long as a saved level still names it. The returned depth is the level to give to
    // RestoreDC.
    m_saved.push_back(m_s);
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int level)
{
    const int n = static_cast<int>(m_saved.size());
    // Negative levels count from the newest, positive ones from the oldest. With three saved, -1
    // means level 3 and -3 means level 1, while 0, -4 and 4 fail and change nothing. The level
    // restored is removed from the stack along with all those above it.
    const int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n)
        return FALSE;
    m_s = m_saved[static_cast<size_t>(target - 1)];
    StateChanged();
    m_saved.resize(static_cast<size_t>(target - 1));
    return TRUE;
}

// ---- clipping ----

namespace
{
int RegionKind(const QRegion& r)
{
    return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}
} // namespace

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    // The clip is stored in device units as of now, so later changes to the mapping do not move
    // it.
    const QRect dev = Mapping().mapRect(QRect(l, t, r - l, b - t));
    m_s.clip = m_s.hasClip ? m_s.clip.intersected(dev) : QRegion(dev);
    m_s.hasClip = true;
    StateChanged();
    return RegionKind(EffectiveClip());
}

int CDC::ExcludeClipRect(int l, int t, int r, int b)
{
    const QRect dev = Mapping().mapRect(QRect(l, t, r - l, b - t));
    // Without a clip of its own the DC starts from the whole device, since subtracting from an
    // empty region would leave nothing to draw in.
    m_s.clip = (m_s.hasClip ? m_s.clip : QRegion(DeviceBounds())).subtracted(dev);
    m_s.hasClip = true;
    StateChanged();
    return RegionKind(EffectiveClip());
}

int CDC::SelectClipRgn(CRgn* rgn)
{
    StateChanged();
    // The region is taken as device units and is not mapped. A null or invalid region removes the
    // DC's clip. The value returned describes the effective clip, so it may still be limited by
    // the device or the system clip.
    if (rgn && rgn->IsValid())
    {
        m_s.clip = rgn->Region();
        m_s.hasClip = true;
    }
    else
    {
        m_s.clip = QRegion();
        m_s.hasClip = false;
    }
    return RegionKind(EffectiveClip());
}

int CDC::GetClipBox(CRect* r) const
{
    // The box is converted back to logical units, whereas the kind returned is that of the device
    // region. A null r asks for the kind alone.
    const QRegion clip = EffectiveClip();
    if (r)
    {
        *r = FromQRect(clip.boundingRect());
        DPtoLP(r);
    }
    return RegionKind(clip);
}

BOOL CDC::PtVisible(int x, int y) const
{
    const QPointF p = Mapping().map(QPointF(x, y));
    return EffectiveClip().contains(p.toPoint());
}

// ---- pens ----

bool CDC::PenIsNull() const
{
    // A missing pen, an invalid one and PS_NULL all mean that no outline is drawn. Code that reads
    // m_s.pen directly relies on this test having been made first.
    return !m_s.pen || !m_s.pen->IsValid() || m_s.pen->m_style == PS_NULL;
}

int CDC::PenWidth() const
{
    // Zero means no pen at all; a pen created with width 0 still draws one pixel.
    return PenIsNull() ? 0 : std::max(1, m_s.pen->m_width);
}

COLORREF CDC::PenColor() const
{
    return m_s.pen ? m_s.pen->m_color : 0;
}

QPen CDC::MakePen() const
{
    if (PenIsNull())
        return Qt::NoPen;
    const CPen& p = *m_s.pen;
    // Styles apply to pens of at most one pixel only; wider pens draw solid.
    if (p.m_width <= 1)
    {
        // Width 0 makes a cosmetic pen, which stays one pixel wide however the mapping scales. The
        // wider pens below have their width scaled with the mapping.
        QPen pen(ToQColor(p.m_color), 0);
        const QList<qreal> dashes = DashPattern(p.m_style);
        if (!dashes.isEmpty())
            pen.setDashPattern(dashes);
        return pen;
    }
    QPen pen(ToQColor(p.m_color), p.m_width);
    // Qt's default square caps would lengthen the line by half its width at each end, and its
    // default bevel joins would cut the corners.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void CDC::ApplyPen(QPainter* p) const
{
    // Setting a QPen is skipped when the pass already has an equal one. Values are compared, not
    // pointers, so a pen changed in place or a different pen at the same address is noticed. A
    // foreign painter gets the pen each time, because Paint's restore takes it away again.
    PassState& a = m_passState;
    const bool inPass = p == &m_pass;
    const int style = PenIsNull() ? PS_NULL : m_s.pen->m_style;
    const int width = PenIsNull() ? 0 : m_s.pen->m_width;
    const COLORREF color = PenColor();
    if (inPass && a.penKnown && a.penStyle == style && a.penWidth == width && a.penColor == color)
        return;
    p->setPen(MakePen());
    if (inPass)
    {
        a.penKnown = true;
        a.penStyle = style;
        a.penWidth = width;
        a.penColor = color;
    }
}

// ---- lines ----

CPoint CDC::MoveTo(int x, int y)
{
    return std::exchange(m_s.pos, CPoint{x, y});
}

namespace
{
// The last pixel a 1-px line from a to b draws: one step short of b along the major axis.
QPoint LastPixel(QPoint a, QPoint b)
{
    // From (0, 0) to (10, 4) the major axis is x: the line ends at x = 9, and y = 9 * 4 / 10 = 3.6
    // rounds to 4. The two points must differ, otherwise both deltas are zero and the division has
    // no result, so callers drop such lines first.
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    if (std::abs(dx) >= std::abs(dy))
    {
        const int x = b.x() - (dx > 0 ? 1 : -1);
        return {x, a.y() + static_cast<int>(std::lround(static_cast<double>(x - a.x()) * dy / dx))};
    }
    const int y = b.y() - (dy > 0 ? 1 : -1);
    return {a.x() + static_cast<int>(std::lround(static_cast<double>(y - a.y()) * dx / dy)), y};
}

// A 1-px line from a to b as the system draws it: b itself is left out.
void DrawThinLine(QPainter* p, QPoint from, QPoint to)
{
    const QPoint last = LastPixel(from, to);
    if (last == from)
        p->drawPoint(last);
    else
        p->drawLine(from, last);
}

// The pixels the raster engine sets for a short thin solid line, relative to its start, taken
// from the engine's own drawing the first time each length is asked for. Lines of that kind
// in one batch can then be merged: each pixel is drawn once, and a pixel drawn in the solid
// colour is the same however often it is drawn.
class ShortLinePixels
{
public:
    static constexpr int kReach = CDC::ThinLineWriter::kReach;

    // Null when a line of this length is not drawn within the box of its ends (then the
    // engine draws it itself).
    const std::vector<QPoint>* Get(int dx, int dy)
    {
        // The table has a row for each dy and a column for each dx, both shifted by kReach so that
        // the lowest becomes 0. Nothing is checked here: the caller must keep both deltas within
        // the reach. A length that cannot be used is marked as known too, so it is tried only
        // once.
        const size_t k = static_cast<size_t>((dy + kReach) * kSide + (dx + kReach));
        if (!m_known[k]) [[unlikely]]
        {
            m_known[k] = 1;
            m_usable[k] = Build(QPoint(dx, dy), &m_pixels[k]) ? 1 : 0;
        }
        return m_usable[k] ? &m_pixels[k] : nullptr;
    }
    // The same as byte offsets in an image whose lines are `line` bytes apart: the count, then
    // the offsets; the count is negative when the engine draws the line itself.
    // The table of entries for images whose lines are `line` bytes apart, each entry found
    // by Offsets the first time.
    const qsizetype* OffsetTable(qsizetype line)
    {
        // Byte offsets hold for one line length only. For another, every entry is marked -2,
        // meaning not worked out yet. The vector is never resized, so the pointer handed out stays
        // valid, but the entries behind it change.
        if (line != m_offsetLine)
        {
            m_offsetLine = line;
            std::fill(m_offsets.begin(), m_offsets.end(), qsizetype(-2));
        }
        return m_offsets.data();
    }
    const qsizetype* Offsets(int dx, int dy, qsizetype line)
    {
        OffsetTable(line);
        const size_t k = static_cast<size_t>((dy + kReach) * kSide + (dx + kReach));
        qsizetype* entry = &m_offsets[k * kStride];
        if (entry[0] == -2) [[unlikely]]
        {
            // Padded to a multiple of four with the first pixel again, so that the pixels are
            // written four at a time (most short lines have four or fewer).
            const std::vector<QPoint>* pixels = Get(dx, dy);
            const qsizetype n = pixels ? static_cast<qsizetype>(pixels->size()) : 0;
            // Five pixels give a count of 8, and the last three slots repeat the first pixel,
            // which is harmless in a solid colour. A count of -1 leaves the line to the engine.
            entry[0] = pixels ? (n + 3) / 4 * 4 : -1;
            for (qsizetype i = 0; i < entry[0]; ++i)
            {
                const QPoint& o = (*pixels)[static_cast<size_t>(i < n ? i : 0)];
                entry[1 + i] = o.y() * line + o.x() * qsizetype(sizeof(uint32_t));
            }
        }
        return entry;
    }
    // Where a point is drawn to set pixel (0, 0); false when a point sets anything else than
    // a single pixel.
    bool PointOffset(QPoint* offset)
    {
        // Draws one point on a white image and looks where it landed. The difference is kept and
        // added by Flush, so that points set the very pixels the lines would have set.
        if (!m_pointKnown)
        {
            m_pointKnown = true;
            QImage img(kImage, kImage, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            {
                QPainter q(&img);
                q.setRenderHint(QPainter::Antialiasing, false);
                q.setPen(QPen(QColor(Qt::black), 0));
                q.drawPoint(kCentre, kCentre);
            }
            const std::vector<QPoint> set = Lit(img);
            m_pointUsable = set.size() == 1;
            if (m_pointUsable)
                m_pointOffset = QPoint(kCentre, kCentre) - set.front();
        }
        *offset = m_pointOffset;
        return m_pointUsable;
    }

private:
    static constexpr int kSide = CDC::ThinLineWriter::kSide;
    // A line from the centre that uses the whole reach still ends 4 pixels from the border. Pixels
    // set beyond the line's box therefore show up in Build and are not cut off by the image.
    static constexpr int kCentre = kReach + 4;
    static constexpr int kImage = 2 * kCentre + 1;

    static std::vector<QPoint> Lit(const QImage& img)
    {
        std::vector<QPoint> set;
        for (int y = 0; y < img.height(); ++y)
        {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (row[x] != 0xFFFFFFFFu)
                    set.emplace_back(x, y);
        }
        return set;
    }
    static bool Build(QPoint d, std::vector<QPoint>* pixels)
    {
        if (d.isNull())
            return false;
        QImage img(kImage, kImage, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        const QPoint from(kCentre, kCentre);
        {
            QPainter q(&img);
            q.setRenderHint(QPainter::Antialiasing, false);
            q.setPen(QPen(QColor(Qt::black), 0));
            DrawThinLine(&q, from, from + d);
        }
        const QPoint to = from + d;
        const QRect box(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                        QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
        for (const QPoint& px : Lit(img))
        {
            // Add checks only the two ends of a line against the drawing area. That is enough just
            // because every pixel of a usable line lies in the box between them.
            if (!box.contains(px))
                return false;
            pixels->push_back(px - from);
        }
        // An entry takes one slot for the count and up to n + 3 for the padded offsets, n + 4 in
        // all, and this has to fit in kStride.
        return !pixels->empty() && pixels->size() + 4 < kStride;
    }

    // Room for every pixel a line within the reach can set (Build refuses more).
    static constexpr size_t kStride = CDC::ThinLineWriter::kStride;
    std::vector<std::vector<QPoint>> m_pixels = std::vector<std::vector<QPoint>>(kSide * kSide);
    qsizetype m_offsetLine = -1;
    std::vector<qsizetype> m_offsets = std::vector<qsizetype>(kSide * kSide * kStride);
    std::vector<char> m_known = std::vector<char>(kSide * kSide, 0);
    std::vector<char> m_usable = std::vector<char>(kSide * kSide, 0);
    bool m_pointKnown = false;
    bool m_pointUsable = false;
    QPoint m_pointOffset;
};

ShortLinePixels& Table()
{
    static thread_local ShortLinePixels table;
    return table;
}

// The writers' own, so that a batch drawn meanwhile into an image of another line length
// cannot move the offsets under a writer; one writer at a time uses it.
ShortLinePixels& WriterTable()
{
    static thread_local ShortLinePixels table;
    return table;
}
thread_local bool t_writerAlive = false;

// Takes the short lines of one batch as pixels: written straight into an image of 32-bit
// pixels, elsewhere gathered as a set and drawn once as points.
class ThinLineMerge
{
public:
    ThinLineMerge(QPainter* p, bool solidCopy) : m_p(p)
    {
        m_table = &Table();
        // The merge is only a shortcut: on each early return m_on stays false, Add refuses the
        // lines and the caller draws them one by one. It is used only where the pixels come out
        // the same as the engine's.
        if (!solidCopy || p->testRenderHint(QPainter::Antialiasing) || !p->paintEngine() ||
            p->paintEngine()->type() != QPaintEngine::Raster ||
            p->compositionMode() != QPainter::CompositionMode_SourceOver || !p->device())
            return;
        // Images and pixmaps only: a widget's painter may clip beyond what it reports.
        const int type = p->device()->devType();
        if (type != QInternal::Image && type != QInternal::Pixmap)
            return;
        const QTransform t = p->transform();
        // The table was drawn with no transform, so it holds only for shifts by whole pixels. A
        // scale or a fraction of a pixel would make the engine choose other pixels. The limit of
        // 1e7 keeps the conversion to int below in range.
        if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) ||
            t.dy() != std::trunc(t.dy()) || std::abs(t.dx()) > 1e7 || std::abs(t.dy()) > 1e7)
            return;
        const QPoint shift(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
        // The device's rectangle is moved back into the painter's coordinates, so that Add can
        // compare line ends as they come.
        QRect area = QRect(0, 0, p->device()->width(), p->device()->height()).translated(-shift);
        if (p->hasClipping())
        {
            const QRegion clip = p->clipRegion();
            // Add tests against a single rectangle, so a clip made of several cannot be handled.
            if (clip.rectCount() != 1)
                return;
            area &= clip.boundingRect();
        }
        // A margin, so that nothing the engine would clip comes near the lines merged.
        area.adjust(2, 2, -2, -2);
        // The mask needs a byte for each pixel of the area, so areas above 2^26 = 67,108,864
        // pixels are left to the engine.
        if (area.isEmpty() || static_cast<int64_t>(area.width()) * area.height() > (int64_t(1) << 26) ||
            !m_table->PointOffset(&m_pointOffset))
            return;
        m_left = area.left();
        m_top = area.top();
        m_right = area.right();
        m_bottom = area.bottom();
        m_width = area.width();
        m_on = true;
        // On an image of 32-bit pixels an opaque colour is stored as it is: the set is written
        // straight into it (everything lies inside the clip and the image).
        const QColor colour = p->pen().color();
        // A translucent colour would have to be blended, and a pixel set twice would then differ
        // from one set once, so such colours take the way through the mask.
        if (p->device()->devType() == QInternal::Image && colour.alpha() == 255 && p->opacity() == 1.0)
        {
            QImage* img = static_cast<QImage*>(p->device());
            const QImage::Format f = img->format();
            if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                f == QImage::Format_ARGB32_Premultiplied)
            {
                m_bits = img->bits();
                m_line = img->bytesPerLine();
                m_shift = shift;
                m_pixel = 0xFF000000u | (colour.rgb() & 0xFFFFFFu);
                return;
            }
        }
        std::vector<unsigned char>& mask = Mask();
        // The mask only grows and is shared by the batches of this thread. New cells start at 0
        // and Flush clears those it used, so each batch finds it empty without a full wipe.
        // Resizing may move it, so two merges must not use it at the same time.
        mask.resize(std::max(mask.size(), static_cast<size_t>(area.width()) * area.height()), 0);
        m_mask = mask.data();
    }
    ~ThinLineMerge() { Flush(); }

    // Whether lines are written straight into an image; then where and how.
    bool Direct() const { return m_bits != nullptr; }
    void Describe(uchar** bits, qsizetype* line, QPoint* shift, QRect* area, uint32_t* pixel) const
    {
        *bits = m_bits;
        *line = m_line;
        *shift = m_shift;
        *area = QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom));
        *pixel = m_pixel;
    }

    // True when the line (a to b, b left out) is taken into the set. Called for every line of
    // a batch, so it stays small: the bounds as plain numbers, the mask at hand.
    bool Add(QPoint a, QPoint b)
    {
        if (!m_on)
            return false;
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        constexpr unsigned reach = ShortLinePixels::kReach;
        // Unsigned: one comparison for each range.
        auto within = [](int v, int from, int to) {
            // A value below the range wraps round to a huge number: for v = -1 in 0 to 10,
            // 4294967295 <= 10 is false.
            return static_cast<unsigned>(v) - static_cast<unsigned>(from) <= static_cast<unsigned>(to - from);
        };
        // Joined with & and not &&, so all six tests run without a branch between them. After this
        // no pixel of the line needs a test of its own.
        if (!(within(dx, -int(reach), int(reach)) & within(dy, -int(reach), int(reach)) &
              within(a.x(), m_left, m_right) & within(a.y(), m_top, m_bottom) &
              within(b.x(), m_left, m_right) & within(b.y(), m_top, m_bottom)))
            return false;
        if (m_bits)
        {
            // Straight into the image: a pixel set twice in one opaque colour is set once.
            const qsizetype* offsets = m_table->Offsets(dx, dy, m_line);
            if (offsets[0] < 0)
                return false;
            // Address of the line's first point; the shift turns painter coordinates into image
            // pixels. The offsets are added to it, some of them negative.
            uchar* at = m_bits + static_cast<qsizetype>(a.y() + m_shift.y()) * m_line +
                        static_cast<qsizetype>(a.x() + m_shift.x()) * qsizetype(sizeof(uint32_t));
            for (qsizetype k = 1; k <= offsets[0]; k += 4)
            {
                *reinterpret_cast<uint32_t*>(at + offsets[k]) = m_pixel;
                *reinterpret_cast<uint32_t*>(at + offsets[k + 1]) = m_pixel;
                *reinterpret_cast<uint32_t*>(at + offsets[k + 2]) = m_pixel;
                *reinterpret_cast<uint32_t*>(at + offsets[k + 3]) = m_pixel;
            }
            return true;
        }
        const std::vector<QPoint>* pixels = m_table->Get(dx, dy);
        if (!pixels)
            return false;
        unsigned char* mask = m_mask + static_cast<size_t>(a.y() - m_top) * m_width + (a.x() - m_left);
        for (const QPoint& o : *pixels)
        {
            unsigned char& bit = mask[o.y() * m_width + o.x()];
            // The mask makes sure that a pixel shared by several lines is put in the list once.
            if (!bit)
            {
                bit = 1;
                m_points.push_back(a + o);
            }
        }
        return true;
    }
    void Flush()
    {
        if (m_points.empty())
            return;
        // The marks are cleared while the points still hold the pixels' own positions. Once
        // m_pointOffset has been added, the index would hit other cells and leave marks behind for
        // the next batch.
        for (const QPoint& px : m_points)
            m_mask[static_cast<size_t>(px.y() - m_top) * m_width + (px.x() - m_left)] = 0;
        for (QPoint& px : m_points)
            px += m_pointOffset;
        m_p->drawPoints(m_points.data(), static_cast<int>(m_points.size()));
        m_points.clear();
    }

private:
    static std::vector<unsigned char>& Mask()
    {
        static thread_local std::vector<unsigned char> mask;
        return mask;
    }

    QPainter* m_p;
    ShortLinePixels* m_table = nullptr;
    bool m_on = false;
    // The area lines are merged in, its edges included.
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
    int m_width = 0;
    QPoint m_pointOffset;
    // Drawn by the painter as points: the pixels set so far, marked in the mask.
    std::vector<QPoint> m_points;
    unsigned char* m_mask = nullptr;
    // Written straight into an image of 32-bit pixels.
    uchar* m_bits = nullptr;
    qsizetype m_line = 0;
    QPoint m_shift;
    uint32_t m_pixel = 0;
};
} // namespace

void CDC::DrawLinePixels(CPoint a, CPoint b)
{
    if (PenIsNull() || a == b)
        return;
    Paint p(*this);
    if (!p)
        return;
    ApplyPen(p.get());
    DrawLinePixels(p.get(), a, b);
}

void CDC::DrawLinePixels(QPainter* p, CPoint a, CPoint b) const
{
    if (a == b)
        return;
    const QPoint from(a.x, a.y), to(b.x, b.y);
    // Needs a valid pen, which callers have checked. Wide lines are given to Qt with both ends;
    // only lines of one pixel leave out the last.
    if (m_s.pen->m_width > 1)
    {
        p->drawLine(from, to);
        return;
    }
    DrawThinLine(p, from, to);
}

BOOL CDC::PolyDraw(const CPoint* pts, const BYTE* types, int count)
{
    if (!pts || !types || count < 0)
        return FALSE;
    // All types are checked before anything is drawn, so an unsupported one, such as a curve or a
    // point with the close flag, leaves both the picture and the current position unchanged.
    for (int i = 0; i < count; ++i)
        if (types[i] != PT_MOVETO && types[i] != PT_LINETO)
            return FALSE;
    CPoint pos = m_s.pos;
    if (!PenIsNull())
    {
        Paint p(*this);
        if (p)
        {
            ApplyPen(p.get());
            // Many short lines in the solid colour are merged into one set of pixels.
            const bool solidCopy = m_s.pen->m_style == PS_SOLID && m_s.pen->m_width <= 1 &&
                                   m_s.rop2 == R2_COPYPEN && count >= 16;
            ThinLineMerge merge(p.get(), solidCopy);
            ClearUpperVectorState(); // the painter's set-up may leave them in use
            for (int i = 0; i < count; ++i)
            {
                // Lines that the merge refuses are drawn at once, possibly before merged ones that
                // came earlier. The order makes no difference, because the merge is on only for
                // one solid colour copied plainly.
                if (types[i] == PT_LINETO && !merge.Add(QPoint(pos.x, pos.y), QPoint(pts[i].x, pts[i].y)))
                    DrawLinePixels(p.get(), pos, pts[i]);
                pos = pts[i];
            }
            merge.Flush();
        }
    }
    // The position moves to the last point even when there is no pen or no output, as it would
    // after single LineTo calls.
    if (count > 0)
        m_s.pos = pts[count - 1];
    return TRUE;
}

std::unique_ptr<CDC::ThinLineWriter> CDC::WriteThinLines()
{
    // Null means that the caller must draw its lines the ordinary way. That is so for a pen or
    // raster operation the pixel table doesn't cover, for an output that cannot be written
    // directly, and while another writer on this thread is alive, since they would share one
    // offset table.
    if (t_writerAlive || PenIsNull() || m_s.pen->m_style != PS_SOLID || m_s.pen->m_width > 1 ||
        m_s.rop2 != R2_COPYPEN)
        return nullptr;
    Paint p(*this);
    if (!p)
        return nullptr;
    ApplyPen(p.get());
    // Used here only to test the conditions and to find the address, area and colour; no line is
    // added, so its destructor draws nothing. The writer gets a snapshot: a pen, clip or mapping
    // changed later does not reach it, and it must not be used once the image's pixels have gone.
    ThinLineMerge merge(p.get(), true);
    if (!merge.Direct())
        return nullptr;
    std::unique_ptr<ThinLineWriter> w(new ThinLineWriter);
    QPoint shift;
    QRect area;
    merge.Describe(&w->m_bits, &w->m_line, &shift, &area, &w->m_pixel);
    w->m_shiftX = shift.x();
    w->m_shiftY = shift.y();
    w->m_left = area.left();
    w->m_top = area.top();
    w->m_right = area.right();
    w->m_bottom = area.bottom();
    w->m_offsets = WriterTable().OffsetTable(w->m_line);
    t_writerAlive = true;
    return w;
}

CDC::ThinLineWriter::~ThinLineWriter()
{
    t_writerAlive = false;
}

// Fills in the entry of a length the writer meets for the first time; dx and dy must lie within
// kReach. False means that the engine has to draw lines of this length.
bool CDC::ThinLineWriter::Learn(int dx, int dy, const qsizetype** offsets)
{
    *offsets = WriterTable().Offsets(dx, dy, m_line);
    return (*offsets)[0] >= 0;
}

BOOL CDC::LineTo(int x, int y)
{
    // The position moves and TRUE is returned even if nothing could be drawn.
    DrawLinePixels(m_s.pos, {x, y});
    m_s.pos = {x, y};
    return TRUE;
}

BOOL CDC::Polyline(const CPoint* pts, int count)
{
    if (!pts || count < 2)
        return FALSE;
    if (PenIsNull())
        return TRUE;
    // One call for the whole line, so dashes run on across the joints and every pixel is
    // drawn once; repeated points add nothing.
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        if (poly.isEmpty() || poly.back() != QPoint(pts[i].x, pts[i].y))
            poly << QPoint(pts[i].x, pts[i].y);
    // When all points coincide there is nothing to draw, but the call still succeeds. The current
    // position is neither used nor moved by this method.
    if (poly.size() < 2)
        return TRUE;
    Paint p(*this);
    if (!p)
        return TRUE;
    ApplyPen(p.get());
    if (m_s.pen->m_width <= 1)
    {
        // As with LineTo, the line's last pixel stays out.
        const QPoint last = LastPixel(poly[poly.size() - 2], poly.back());
        // For (0, 0), (5, 0), (6, 0) the shortened end is (5, 0), the same as the point before it,
        // so the last point is dropped and the pixels 0 to 5 are drawn. A line of a single step
        // shrinks to one point, which is drawn as such below.
        if (last == poly[poly.size() - 2])
            poly.removeLast();
        else
            poly.back() = last;
    }
    if (poly.size() == 1)
        p->drawPoint(poly.front());
    else
        p->drawPolyline(poly);
    return TRUE;
}

BOOL CDC::Polygon(const CPoint* pts, int count)
{
    if (!pts || count < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(pts[i].x, pts[i].y);
    Paint p(*this);
    if (!p)
        return FALSE;
    ApplyPen(p.get());
    // The pass keeps no record of its brush, so each shape sets its own. With the odd-even rule,
    // parts that the outline encloses twice stay unfilled.
    p->setBrush(m_s.brush ? m_s.brush->ToQBrush() : QBrush());
    p->drawPolygon(poly, Qt::OddEvenFill);
    return TRUE;
}

// ---- shapes ----

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    Paint p(*this);
    if (!p || r <= l || b <= t)
        return FALSE;
    const int pw = PenWidth();
    const QBrush brush = m_s.brush ? m_s.brush->ToQBrush() : QBrush();
    // Without a pen the filled area is a pixel smaller, as the program's drawing expects.
    const QRect inner =
        pw == 0 ? QRect(l, t, r - l - 1, b - t - 1) : QRect(l + pw, t + pw, r - l - 2 * pw, b - t - 2 * pw);
    // For (0, 0, 10, 8) a pen of 1 leaves an inner area of 8 by 6 at (1, 1), and no pen gives 9 by
    // 7 at (0, 0). When the bands meet in the middle, the inner rectangle is not valid and nothing
    // is filled.
    if (brush.style() != Qt::NoBrush && inner.isValid())
        p->fillRect(inner, brush);
    if (pw == 0)
        return TRUE;
    // Bands can only be solid, so a dashed outline goes through drawRect. Qt draws the far edges
    // at left + width and top + height, so both are one smaller to stay inside r and b.
    if (pw == 1 && m_s.pen->m_style != PS_SOLID && m_s.pen->m_style != PS_INSIDEFRAME)
    {
        ApplyPen(p.get());
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
        return TRUE;
    }
    // The outline lies inside, as four bands that never overlap (raster operations apply once).
    const QColor c = ToQColor(PenColor());
    const int w = r - l, h = b - t;
    // The bands are cut down when the pen is too thick for the rectangle. With a height of 3 and a
    // pen of 2, the top band takes rows 0 and 1, the bottom band only row 2, and midH = 3 - 4 is
    // negative, so there are no side bands.
    const int bw = std::min(pw, w), bh = std::min(pw, h);
    p->fillRect(QRect(l, t, w, bh), c);
    if (h > bh)
        p->fillRect(QRect(l, b - std::min(bh, h - bh), w, std::min(bh, h - bh)), c);
    const int midTop = t + bh, midH = h - 2 * bh;
    if (midH > 0)
    {
        p->fillRect(QRect(l, midTop, bw, midH), c);
        if (w > bw)
            p->fillRect(QRect(r - std::min(bw, w - bw), midTop, std::min(bw, w - bw), midH), c);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    Paint p(*this);
    if (!p || r <= l || b <= t)
        return FALSE;
    ApplyPen(p.get());
    p->setBrush(m_s.brush ? m_s.brush->ToQBrush() : QBrush());
    // Through the pixel centres, so the outline covers exactly l to r - 1.
    p->drawEllipse(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
    return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h)
{
    Paint p(*this);
    if (!p || r <= l || b <= t)
        return FALSE;
    ApplyPen(p.get());
    p->setBrush(m_s.brush ? m_s.brush->ToQBrush() : QBrush());
    // w and h are the full width and height of the corner ellipse, whereas Qt takes radii: a w of
    // 8 gives 4.
    p->drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
    return TRUE;
}

void CDC::FillRect(const CRect& r, CBrush* brush)
{
    if (!brush || r.IsRectEmpty())
        return;
    Paint p(*this, false);
    if (p)
        p->fillRect(ToQRect(r), brush->ToQBrush());
}

void CDC::FillSolidRect(const CRect& r, COLORREF c)
{
    // Leaves the background colour set, as the drawing code has always relied on.
    m_s.bkColor = c;
    // A rectangle given with its edges reversed is put in order. The background colour has been
    // changed by now even if nothing is filled.
    CRect n(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom));
    if (n.IsRectEmpty())
        return;
    Paint p(*this, false);
    if (p)
        p->fillRect(ToQRect(n), ToQColor(c));
}

void CDC::FrameRect(const CRect& r, CBrush* brush)
{
    if (!brush || r.IsRectEmpty())
        return;
    Paint p(*this, false);
    if (!p)
        return;
    const QBrush b = brush->ToQBrush();
    p->fillRect(QRect(r.left, r.top, r.Width(), 1), b);
    if (r.Height() > 1)
        p->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), b);
    // The sides leave out the top and bottom rows, so the corners are painted once; with a height
    // of 2 nothing is left for them.
    if (r.Height() > 2)
    {
        p->fillRect(QRect(r.left, r.top + 1, 1, r.Height() - 2), b);
        if (r.Width() > 1)
            p->fillRect(QRect(r.right - 1, r.top + 1, 1, r.Height() - 2), b);
    }
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush)
{
    if (!rgn || !brush)
        return FALSE;
    Paint p(*this, false, true);
    if (!p)
        return FALSE;
    // The region is in device units, so the mapping is taken off and only the base transform
    // stays. This is why the Paint above is an isolated one.
    p->setTransform(m_base);
    for (const QRect& r : rgn->Region())
        p->fillRect(r, brush->ToQBrush());
    return TRUE;
}

void CDC::Draw3dRect(const CRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    const int x = r.left, y = r.top, cx = r.Width(), cy = r.Height();
    // The strips in the first colour stop one pixel short, so the second colour owns the top right
    // and bottom left corners. With cx = 10 the top strip covers x to x + 8 and the right strip
    // takes x + 9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

void CDC::DrawFocusRect(const CRect& r)
{
    QImage* img = Image();
    if (!img || r.IsRectEmpty())
        return;
    const QRect dev = Mapping().mapRect(ToQRect(r));
    const QRegion clip = EffectiveClip();
    auto flip = [&](int x, int y)
    {
        // Every other pixel is inverted, so drawing the same rectangle a second time with the same
        // mapping and clip removes it. The loops below visit each border pixel once, since a
        // second flip would cancel the first; hence the tests for a height or width of one pixel.
        if (((x + y) & 1) == 0 && clip.contains(QPoint(x, y)))
        {
            auto* line = reinterpret_cast<uint32_t*>(img->scanLine(y));
            line[x] ^= 0x00FFFFFFu;
        }
    };
    const int l = dev.left(), t = dev.top(), rr = dev.right(), bb = dev.bottom();
    for (int x = l; x <= rr; ++x)
    {
        flip(x, t);
        if (bb > t)
            flip(x, bb);
    }
    for (int y = t + 1; y < bb; ++y)
    {
        flip(l, y);
        if (rr > l)
            flip(rr, y);
    }
}

BOOL CDC::DrawEdge(CRect* r, UINT edge, UINT flags)
{
    if (!r)
        return FALSE;
    auto band = [&](CRect& rc, COLORREF tl, COLORREF br)
    {
        if (flags & BF_TOP)
            FillSolidRect(rc.left, rc.top, rc.Width(), 1, tl);
        if (flags & BF_LEFT)
            FillSolidRect(rc.left, rc.top, 1, rc.Height(), tl);
        if (flags & BF_BOTTOM)
            FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, br);
        if (flags & BF_RIGHT)
            FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), br);
        // Shrinks the rectangle by the sides just drawn, so that the inner edge nests within the
        // outer: with all sides, 0 to 10 becomes 1 to 9.
        rc = CRect(rc.left + ((flags & BF_LEFT) ? 1 : 0), rc.top + ((flags & BF_TOP) ? 1 : 0),
                   rc.right - ((flags & BF_RIGHT) ? 1 : 0), rc.bottom - ((flags & BF_BOTTOM) ? 1 : 0));
    };
    // FillSolidRect changes the background colour, so it is kept here and put back after the
    // bands.
    const COLORREF bk = m_s.bkColor;
    CRect rc = *r;
    if (edge & BDR_RAISEDOUTER)
        band(rc, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    else if (edge & BDR_SUNKENOUTER)
        band(rc, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    if (edge & BDR_RAISEDINNER)
        band(rc, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    else if (edge & BDR_SUNKENINNER)
        band(rc, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    m_s.bkColor = bk;
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c)
{
    QImage* img = Image();
    const QPoint p = Mapping().map(QPointF(x, y)).toPoint();
    // Pixels are written past the painter, so the clip has to be tested by hand. The colour
    // returned on success is the one asked for, not the one that was there. GetPixel tests only
    // the image's bounds and reads outside the clip too.
    if (!img || !img->valid(p) || !EffectiveClip().contains(p))
        return CLR_INVALID;
    reinterpret_cast<uint32_t*>(img->scanLine(p.y()))[p.x()] = ToPixel(c);
    return c;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    const QImage* img = Image();
    const QPoint p = Mapping().map(QPointF(x, y)).toPoint();
    if (!img || !img->valid(p))
        return CLR_INVALID;
    return FromQColor(QColor(img->pixel(p)));
}

// ---- bits ----

bool CDC::RasterOp(const QRect& dst, const QImage* src, QPoint srcAt, DWORD rop)
{
    // dst is in device units, already mapped by the caller. Rows are accessed as 32-bit values, so
    // the images must have pixels of that size. Everything written becomes opaque.
    QImage* img = Image();
    if (!img)
    {
        // A foreign device (a printer) takes plain copies only.
        if (!m_painter || !src || rop != SRCCOPY)
            return false;
        Paint p(*this, false);
        p->setTransform(m_base);
        p->drawImage(dst.topLeft(), *src, QRect(srcAt, dst.size()));
        return true;
    }
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    // The operation ignores the source when its code bits for source on and source off agree. For
    // SRCCOPY, 0xCC, this compares 0x33 with 0 and a source is needed; for PATCOPY, 0xF0, it
    // compares 0x30 with 0x30 and none is.
    const bool needsSource = ((code >> 2) & 0x33) != (code & 0x33);
    if (needsSource && !src)
        return false;
    // The pattern is the brush's plain colour, or white when there is no brush to fill with.
    const uint32_t pattern = ToPixel(
        m_s.brush && m_s.brush->IsValid() && !m_s.brush->IsNull() ? m_s.brush->m_color : RGB(255, 255, 255));
    // Limited to the image as well, so the loops below never address a row or column outside it.
    const QRegion region = EffectiveClip() & dst & img->rect();
    if (code == 0xCC && src && src->depth() == 32)
    {
        // A plain copy, row by row: the memory DC's flip to the window takes this way.
        const int off = srcAt.x() - dst.left();
        for (const QRect& r : region)
        {
            // x + off is the source column, and the bounds keep it inside the source. With
            // dst.left() = 10, srcAt.x() = 0 and a source 5 wide, off is -10 and x runs from 10 to
            // 14.
            const int x0 = std::max(r.left(), -off);
            const int x1 = std::min(r.right(), src->width() - 1 - off);
            for (int y = r.top(); y <= r.bottom() && x0 <= x1; ++y)
            {
                const int sy = y - dst.top() + srcAt.y();
                if (sy < 0 || sy >= src->height())
                    continue;
                auto* d = reinterpret_cast<uint32_t*>(img->scanLine(y));
                const auto* s = reinterpret_cast<const uint32_t*>(src->constScanLine(sy));
                for (int x = x0; x <= x1; ++x)
                    d[x] = 0xFF000000u | s[x + off];
            }
        }
        return true;
    }
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* d = reinterpret_cast<uint32_t*>(img->scanLine(y));
            const int sy = y - dst.top() + srcAt.y();
            // Where the source has no pixel, the destination is left as it is.
            if (needsSource && (sy < 0 || sy >= src->height()))
                continue;
            const uint32_t* s =
                needsSource ? reinterpret_cast<const uint32_t*>(src->constScanLine(sy)) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x)
            {
                const int sx = x - dst.left() + srcAt.x();
                if (needsSource && (sx < 0 || sx >= src->width()))
                    continue;
                d[x] = 0xFF000000u | Rop3(code, pattern, s ? s[sx] : 0, d[x]);
            }
        }
    return true;
}

namespace
{
// The source as this destination sees it: a monochrome source becomes the destination's text
// (black bits) and background (white bits) colours; a colour source going into a monochrome
// bitmap becomes white where it has the source's background colour, else black.
QImage ConvertForBlt(const QImage& src, const QRect& srcRect, bool srcMono, COLORREF srcBk, bool dstMono,
                     COLORREF dstText, COLORREF dstBk, bool share)
{
    // The whole of another image is only read: it is shared, not copied (a change below
    // copies it first).
    QImage part =
        (share && srcRect == src.rect() ? src : src.copy(srcRect)).convertToFormat(QImage::Format_RGB32);
    // Colours are translated only between a monochrome and a colour bitmap; two of the same kind
    // are copied unchanged.
    if (srcMono == dstMono)
        return part;
    const uint32_t bk = ToPixel(srcBk) & 0xFFFFFFu;
    for (int y = 0; y < part.height(); ++y)
    {
        auto* line = reinterpret_cast<uint32_t*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
        {
            const uint32_t px = line[x] & 0xFFFFFFu;
            if (srcMono)
                line[x] = ToPixel(px ? dstBk : dstText);
            else
                line[x] = px == bk ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return part;
}
} // namespace

BOOL CDC::BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop)
{
    return StretchBlt(x, y, cx, cy, src, sx, sy, cx, cy, rop);
}

BOOL CDC::StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop)
{
    const QRect dst = Mapping().mapRect(QRect(x, y, cx, cy)).normalized();
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    const bool needsSource = ((code >> 2) & 0x33) != (code & 0x33);
    // The source DC is not even looked at, so it may be null for operations such as PATCOPY.
    if (!needsSource)
        return RasterOp(dst, nullptr, {}, rop);
    const QImage* srcImg = src ? src->Image() : nullptr;
    if (!srcImg || srcImg->isNull() || scx == 0 || scy == 0)
        return FALSE;
    QRect sr = src->Mapping().mapRect(QRect(sx, sy, scx, scy)).normalized();
    QRect dstRect = dst;
    if (sr.size() == dst.size())
    {
        // An unscaled copy takes only what the source has; the rest of the target stays.
        const QRect inside = sr & srcImg->rect();
        if (inside.isEmpty())
            return TRUE;
        // Moves the target by as much as was cut from the source. Copying 20 columns from column
        // 90 of a bitmap 100 wide leaves columns 90 to 99, which fill the first 10 of the target.
        dstRect = inside.translated(dst.topLeft() - sr.topLeft());
        sr = inside;
    }
    const bool srcMono = src->m_s.bitmap && src->m_memory && src->m_s.bitmap->IsMono();
    const bool dstMono = m_memory && m_s.bitmap && m_s.bitmap->IsMono();
    // When source and destination are the same image, the last argument is false and the part is
    // copied first. An overlapping move, such as scrolling, then reads the old pixels and not ones
    // it has just written.
    QImage part = ConvertForBlt(*srcImg, sr, srcMono, src->m_s.bkColor, dstMono, m_s.textColor, m_s.bkColor,
                                srcImg != Image());
    // Smooth scaling is for colour sources in HALFTONE mode only; a monochrome one would get
    // shades between its two colours.
    if (part.size() != dstRect.size())
        part = part.scaled(dstRect.size(), Qt::IgnoreAspectRatio,
                           m_s.stretchMode == HALFTONE && !srcMono ? Qt::SmoothTransformation
                                                                   : Qt::FastTransformation);
    // A source rectangle reaching outside its bitmap keeps the clipped part in place.
    const QPoint shift(sr.left() < 0 ? sr.left() : 0, sr.top() < 0 ? sr.top() : 0);
    return RasterOp(dstRect, &part, shift, rop) ? TRUE : FALSE;
}

BOOL CDC::PatBlt(int x, int y, int cx, int cy, DWORD rop)
{
    // There is no source to give, so an operation that needs one returns FALSE.
    return RasterOp(Mapping().mapRect(QRect(x, y, cx, cy)).normalized(), nullptr, {}, rop);
}

// ---- device ----

int CDC::GetDeviceCaps(int index) const
{
    const QImage* img = Image();
    const QPaintDevice* dev = m_painter ? m_painter->device() : img;
    auto dpi = [&](bool x) -> int
    {
        // A screen always reports 96, so sizes derived from it stay the same on every display.
        if (m_screen || !dev)
            return 96;
        // An image stores dots per metre: 3780 * 0.0254 = 96.01, which rounds to 96.
        if (img && !m_painter)
            return static_cast<int>(std::lround((x ? img->dotsPerMeterX() : img->dotsPerMeterY()) * 0.0254));
        return x ? dev->logicalDpiX() : dev->logicalDpiY();
    };
    QSize size = dev ? QSize(dev->width(), dev->height()) : QSize();
    if (m_screen && QGuiApplication::primaryScreen())
        size = QGuiApplication::primaryScreen()->geometry().size();
    switch (index)
    {
    case LOGPIXELSX:
        return dpi(true);
    case LOGPIXELSY:
        return dpi(false);
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case HORZRES:
        return size.width();
    case VERTRES:
        return size.height();
    case HORZSIZE:
        // Millimetres from pixels, with 25.4 mm to the inch written as 254 / 10 to stay in
        // integers: 1920 pixels at 96 dpi give 1920 * 254 / 960 = 508.
        return MulDiv(size.width(), 254, dpi(true) * 10);
    case VERTSIZE:
        return MulDiv(size.height(), 254, dpi(false) * 10);
    default:
        return 0;
    }
}

HICON LoadIcon(UINT id)
{
    // Icons are loaded once for each id and kept until the program ends, so callers may hold on to
    // the handle but must not delete it. A failed load is not remembered and is tried again next
    // time. The map has no lock, so calls must not overlap between threads.
    static std::map<UINT, std::unique_ptr<QPixmap>> icons;
    auto it = icons.find(id);
    if (it == icons.end())
    {
        QPixmap p = LoadImageResource(id, 16);
        if (p.isNull())
            return nullptr;
        it = icons.emplace(id, std::make_unique<QPixmap>(p)).first;
    }
    return it->second.get();
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    if (!icon)
        return FALSE;
    Paint p(*this, false);
    if (!p)
        return FALSE;
    p->drawPixmap(x, y, *icon);
    return TRUE;
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush*)
{
    if (!icon || icon->isNull() || (flags & 0x000F) != DST_ICON)
        return FALSE;
    QImage image = icon->toImage().convertToFormat(QImage::Format_ARGB32);
    // The icon keeps its own size unless both dimensions asked for are positive.
    if (size.cx > 0 && size.cy > 0 && image.size() != QSize(size.cx, size.cy))
        image = image.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Paint p(*this, false);
    if (!p)
        return FALSE;
    if (!(flags & DSS_DISABLED))
    {
        p->drawImage(QPoint(pt.x, pt.y), image);
        return TRUE;
    }
    // Embossed: the icon's dark, opaque pixels form its shape, drawn in the highlight colour
    // one pixel down and right, then in the shadow colour in place.
    QImage shape(image.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
    {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(shape.scanLine(y));
        // Light or mostly transparent pixels drop out of the shape: an opaque grey of 100 stays,
        // one of 200 does not.
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(in[x]) >= 128 && qGray(in[x]) < 192)
                out[x] = 0xFF000000u;
    }
    auto tinted = [&](COLORREF c)
    {
        QImage t = shape;
        for (int y = 0; y < t.height(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(t.scanLine(y));
            for (int x = 0; x < t.width(); ++x)
                if (qAlpha(line[x]))
                    line[x] = ToPixel(c);
        }
        return t;
    };
    // The highlight goes first, so that the shadow covers it where the two overlap and only the
    // lower right rim stays visible.
    p->drawImage(QPoint(pt.x + 1, pt.y + 1), tinted(GetSysColor(COLOR_3DHILIGHT)));
    p->drawImage(QPoint(pt.x, pt.y), tinted(GetSysColor(COLOR_3DSHADOW)));
    return TRUE;
}
