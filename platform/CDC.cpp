#include "CDC.h"

#include "CImageList.h"

#include <QPainter>
#include <QPixmap>
#include <map>
#include <memory>

HICON LoadIcon(UINT id)
{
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

COLORREF CDC::SetTextColor(COLORREF c)
{
    const COLORREF old = m_textColor;
    m_textColor = c;
    m_textSet = true;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF c)
{
    const COLORREF old = m_bkColor;
    m_bkColor = c;
    m_bkSet = true;
    return old;
}

int CDC::SetBkMode(int mode)
{
    const int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

// Right and bottom edges are outside the filled area, as the GDI fills count them.
void CDC::FillSolidRect(const CRect& r, COLORREF c)
{
    m_bkColor = c;
    if (m_painter && !r.IsRectEmpty())
        m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(c));
}

void CDC::FillRect(const CRect& r, CBrush* brush)
{
    if (m_painter && brush && brush->IsValid() && !r.IsRectEmpty())
        m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(brush->GetColor()));
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    if (!m_painter || !icon)
        return FALSE;
    m_painter->drawPixmap(x, y, *icon);
    return TRUE;
}
