// Text and the frame controls of CDC.

#include "CDC.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <unordered_map>

namespace
{
// A text in a font: the key of the caches below.
struct Key
{
    QFont font;
    QString text;
    bool operator==(const Key& o) const { return text == o.text && font == o.font; }
};
struct Hash
{
    size_t operator()(const Key& k) const { return qHash(k.text) ^ (qHash(k.font) * 31u); }
};

// The advance of a text in a font, remembered: charts measure the same few labels at every
// repaint, and measuring shapes the text each time. The widths are the font metrics' own.
int TextAdvance(const QFont& font, const QString& text)
{
    // A size in points depends on the device's resolution, which the font does not compare.
    if (font.pixelSize() <= 0)
        return QFontMetrics(font).horizontalAdvance(text);
    static thread_local std::unordered_map<Key, int, Hash> cache;
    const Key key{font, text};
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= 4096)
        cache.clear();
    const int w = QFontMetrics(font).horizontalAdvance(text);
    cache.emplace(key, w);
    return w;
}

// "&&" shows one '&'; a single '&' marks the next letter and is not shown.
QString StripPrefix(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i)
    {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        else if (s[i] == '&')
            continue;
        out += s[i];
    }
    return out;
}

QString ExpandTabs(const QString& s)
{
    QString out;
    for (QChar c : s)
    {
        if (c == '\t')
            do
                out += ' ';
            while (out.size() % 8 != 0);
        else
            out += c;
    }
    return out;
}

// Breaks line into lines no wider than width, at spaces; a word wider than width stands alone.
QStringList WrapLine(const QString& line, const QFontMetrics& fm, int width)
{
    QStringList out;
    QString current;
    for (const QString& word : line.split(' '))
    {
        const QString candidate = current.isEmpty() ? word : current + ' ' + word;
        if (!current.isEmpty() && fm.horizontalAdvance(candidate) > width)
        {
            out << current;
            current = word;
        }
        else
            current = candidate;
    }
    out << current;
    return out;
}

// The face a missing symbol font stands for: its glyphs are drawn by hand.
bool IsMissingMarlett(const QFont& f)
{
    return f.family().compare("Marlett", Qt::CaseInsensitive) == 0 &&
           QFontInfo(f).family().compare("Marlett", Qt::CaseInsensitive) != 0;
}
} // namespace

const CFont& CDC::CurrentFont() const
{
    return m_s.font && m_s.font->IsValid()
               ? *m_s.font
               : *static_cast<const CFont*>(CGdiObject::GetStockObject(DEFAULT_GUI_FONT));
}

QFont CDC::CurrentQFont() const
{
    return CurrentFont().QtFont();
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return {TextAdvance(CurrentQFont(), text.ToQString()), CurrentFont().CellHeight()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm)
        return FALSE;
    const QFont f = CurrentQFont();
    const QFontMetrics fm(f);
    tm->tmAscent = CurrentFont().CellAscent();
    tm->tmHeight = CurrentFont().CellHeight();
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = std::max(0, tm->tmHeight - f.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f.weight();
    return TRUE;
}

namespace
{
// Draws a line of text with its baseline's left end at pen. The glyphs of a text in a font are
// remembered as the advances are: a chart draws the same few labels at every refresh, and
// shaping them again each time was much of a refresh.
void DrawTextLine(QPainter* p, const QFont& font, QPoint pen, const QString& text)
{
    // Only pictures in memory: a printer or a PDF keeps the characters as well as the glyphs. Lines,
    // a turned painter and sizes in points take the painter's own road.
    if (!p->paintEngine() || p->paintEngine()->type() != QPaintEngine::Raster || font.pixelSize() <= 0 ||
        text.isEmpty() || font.underline() || font.strikeOut() || font.overline() ||
        p->transform().type() > QTransform::TxTranslate)
    {
        p->drawText(pen, text);
        return;
    }
    struct Shaped
    {
        QList<QGlyphRun> runs;
        qreal ascent = 0;
    };
    static thread_local std::unordered_map<Key, Shaped, Hash> cache;
    const Key key{font, text};
    auto it = cache.find(key);
    if (it == cache.end())
    {
        if (cache.size() >= 4096)
            cache.clear();
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        it = cache.emplace(key, Shaped{layout.glyphRuns(), line.isValid() ? line.ascent() : 0}).first;
    }
    const QPointF origin(pen.x(), pen.y() - it->second.ascent);
    for (const QGlyphRun& run : it->second.runs)
        p->drawGlyphRun(origin, run);
}
} // namespace

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ExtTextOut(x, y, 0, nullptr, text);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const CRect* rect, const CString& text, const int*)
{
    Paint p(*this, false, true);
    if (!p)
        return FALSE;
    const QFont font = CurrentQFont();
    const bool aa = m_s.font && m_s.font->Antialiased();
    p->setRenderHint(QPainter::TextAntialiasing, aa);
    p->setRenderHint(QPainter::Antialiasing, aa);
    if (rect && (options & ETO_OPAQUE))
        p->fillRect(ToQRect(*rect), ToQColor(m_s.bkColor));
    if (rect && (options & ETO_CLIPPED))
        p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    const QString s = text.ToQString();
    const int w = TextAdvance(font, s);
    const int h = CurrentFont().CellHeight();
    const int ascent = CurrentFont().CellAscent();
    int dx = 0;
    if ((m_s.textAlign & TA_CENTER) == TA_CENTER)
        dx = -w / 2;
    else if (m_s.textAlign & TA_RIGHT)
        dx = -w;
    int top = 0;
    if ((m_s.textAlign & TA_BASELINE) == TA_BASELINE)
        top = -ascent;
    else if (m_s.textAlign & TA_BOTTOM)
        top = -h;
    p->translate(x, y);
    if (m_s.font && m_s.font->Rotation() != 0)
        p->rotate(-m_s.font->Rotation());
    if (m_s.bkMode == OPAQUE && !(options & ETO_OPAQUE))
        p->fillRect(QRect(dx, top, w, h), ToQColor(m_s.bkColor));
    if (IsMissingMarlett(font) && s == "r")
    {
        // The close glyph of the symbol font, which this system lacks: a cross of 1-px lines.
        const int size = std::max(3, font.pixelSize());
        p->setPen(QPen(ToQColor(m_s.textColor), 0));
        p->drawLine(dx + 1, top + 1, dx + size - 2, top + size - 2);
        p->drawLine(dx + size - 2, top + 1, dx + 1, top + size - 2);
        return TRUE;
    }
    p->setFont(font);
    p->setPen(ToQColor(m_s.textColor));
    DrawTextLine(p.get(), font, QPoint(dx, top + ascent), s);
    return TRUE;
}

int CDC::DrawText(const CString& text, CRect* r, UINT format)
{
    if (!r)
        return 0;
    const QFont font = CurrentQFont();
    const QFontMetrics fm(font);
    QString s = text.ToQString();
    if (!(format & DT_NOPREFIX))
        s = StripPrefix(s);
    if (format & DT_EXPANDTABS)
        s = ExpandTabs(s);
    s.remove('\r');
    QStringList lines;
    if (format & DT_SINGLELINE)
        lines << QString(s).replace('\n', ' ');
    else
        for (const QString& line : s.split('\n'))
            lines << ((format & DT_WORDBREAK) ? WrapLine(line, fm, r->Width()) : QStringList{line});
    const int lineH = CurrentFont().CellHeight();
    const int ascent = CurrentFont().CellAscent();
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, TextAdvance(font, line));
    const int height = lineH * static_cast<int>(lines.size());
    if (format & DT_CALCRECT)
    {
        r->right = r->left + width;
        r->bottom = r->top + height;
        return height;
    }
    Paint p(*this, false, true);
    if (!p)
        return 0;
    const bool aa = m_s.font && m_s.font->Antialiased();
    p->setRenderHint(QPainter::TextAntialiasing, aa);
    if (!(format & DT_NOCLIP))
        p->setClipRect(ToQRect(*r), Qt::IntersectClip);
    p->setFont(font);
    int y = r->top;
    if (format & DT_SINGLELINE)
    {
        if (format & DT_VCENTER)
            y = r->top + (r->Height() - lineH) / 2;
        else if (format & DT_BOTTOM)
            y = r->bottom - lineH;
    }
    for (QString line : lines)
    {
        if (format & DT_END_ELLIPSIS)
            line = fm.elidedText(line, Qt::ElideRight, r->Width());
        const int w = TextAdvance(font, line);
        int x = r->left;
        if (format & DT_CENTER)
            x = r->left + (r->Width() - w) / 2;
        else if (format & DT_RIGHT)
            x = r->right - w;
        if (m_s.bkMode == OPAQUE)
            p->fillRect(QRect(x, y, w, lineH), ToQColor(m_s.bkColor));
        p->setPen(ToQColor(m_s.textColor));
        DrawTextLine(p.get(), font, QPoint(x, y + ascent), line);
        y += lineH;
    }
    return height;
}

BOOL CDC::DrawFrameControl(CRect* r, UINT type, UINT state)
{
    if (!r)
        return FALSE;
    Paint p(*this, false, true);
    if (!p)
        return FALSE;
    QStyle* style = QApplication::style();
    QStyleOptionButton opt;
    opt.rect = ToQRect(*r);
    opt.state = QStyle::State_Enabled;
    if (state & DFCS_INACTIVE)
        opt.state &= ~QStyle::State_Enabled;
    if (state & DFCS_PUSHED)
        opt.state |= QStyle::State_Sunken;
    else
        opt.state |= QStyle::State_Raised;
    if (state & DFCS_CHECKED)
        opt.state |= QStyle::State_On;
    else
        opt.state |= QStyle::State_Off;
    switch (type)
    {
    case DFC_BUTTON:
        if (state & DFCS_BUTTONPUSH)
            style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, p.get());
        else
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p.get());
        return TRUE;
    case DFC_SCROLL:
        if ((state & 0xF) == DFCS_SCROLLSIZEGRIP)
        {
            QStyleOptionSizeGrip grip;
            grip.rect = opt.rect;
            grip.state = opt.state;
            grip.corner = Qt::BottomRightCorner;
            style->drawControl(QStyle::CE_SizeGrip, &grip, p.get());
            return TRUE;
        }
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, p.get());
        style->drawPrimitive((state & 0xF) == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                             &opt, p.get());
        return TRUE;
    case DFC_MENU:
        style->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &opt, p.get());
        return TRUE;
    case DFC_CAPTION:
    {
        style->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, p.get());
        const QRect in = opt.rect.adjusted(3, 3, -4, -4);
        p->setPen(QPen(opt.palette.buttonText().color(), 0));
        p->drawLine(in.topLeft(), in.bottomRight());
        p->drawLine(in.topRight(), in.bottomLeft());
        return TRUE;
    }
    default:
        return FALSE;
    }
}
