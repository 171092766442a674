#pragma once
// The drawing context in its first, small form: what owner-drawn buttons and control colours
// need (colours, a solid brush, a filled rectangle and an icon) over a QPainter. A CDC without a
// painter only keeps its colour state; control-colour handlers are asked with such a one.

#include "WinDefs.h"

#include <QColor>

class QPainter;
class QPixmap;

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
inline QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
// CLR_INVALID: no colour was set.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

class CBrush;
class CDC;
using HBRUSH = CBrush*;
using HDC = CDC*;
// An icon is a pixmap with alpha; LoadIcon keeps the loaded ones for the life of the program.
using HICON = const QPixmap*;
HICON LoadIcon(UINT id);

class CBrush
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
    BOOL CreateSolidBrush(COLORREF c)
    {
        m_color = c;
        m_valid = true;
        return TRUE;
    }
    bool IsValid() const { return m_valid; }
    COLORREF GetColor() const { return m_color; }
    operator HBRUSH() { return this; }

private:
    COLORREF m_color = 0;
    bool m_valid = false;
};

class CDC
{
public:
    CDC() = default;
    explicit CDC(QPainter* painter) : m_painter(painter) {}
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC hdc) { return hdc; }
    HDC GetSafeHdc() { return this; }
    QPainter* Painter() const { return m_painter; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    // Whether SetTextColor or SetBkColor was called (the control-colour pass applies only those).
    bool TextColorSet() const { return m_textSet; }
    bool BkColorSet() const { return m_bkSet; }

    void FillSolidRect(const CRect& r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
    {
        FillSolidRect(CRect(x, y, x + cx, y + cy), c);
    }
    void FillRect(const CRect& r, CBrush* brush);
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(CPoint pt, HICON icon) { return DrawIcon(pt.x, pt.y, icon); }

private:
    QPainter* m_painter = nullptr;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    bool m_textSet = false;
    bool m_bkSet = false;
};

// ---- owner draw ----
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

// What an owner-drawn item is told to paint; hDC paints on the item's widget, in its client
// coordinates.
struct DRAWITEMSTRUCT
{
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;
    CRect rcItem;
    uintptr_t itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
