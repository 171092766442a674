#pragma once
// The print context of a page: where and how the next output goes. CPage keeps the current
// one and hands it to its CPrinter, which writes the measured rectangle of a text back.

#include "platform/CDC.h"
#include "platform/CString.h"

// Text flags of the page's output.
constexpr UINT PTF_BOLD = 0x001;
constexpr UINT PTF_ITALIC = 0x002;
constexpr UINT PTF_UNDERLINE = 0x004;
constexpr UINT PTF_STRIKEOUT = 0x008;
constexpr UINT PTF_BOXED = 0x010;
constexpr UINT PTF_RIGHT = 0x040;
constexpr UINT PTF_CENTER = 0x080;
constexpr UINT PTF_EXPANDTABS = 0x100;
constexpr UINT PTF_SINGLELINE = 0x200;
constexpr UINT PTF_NOCLIP = 0x400;
constexpr UINT PTF_VCENTER = 0x800;
// A flags argument that keeps the current flags.
constexpr UINT PTF_KEEP = 0xffff;

// Fill flags: the stock brush, the first set bit in this order wins.
constexpr UINT PFF_GRAY = 0x01;
constexpr UINT PFF_LTGRAY = 0x02;
constexpr UINT PFF_DKGRAY = 0x04;
constexpr UINT PFF_BLACK = 0x08;

// Line flags: the pen style.
constexpr UINT PLF_DOT = 0x01;
constexpr UINT PLF_DASH = 0x02;
constexpr UINT PLF_DASHDOT = 0x10;
constexpr UINT PLF_DASHDOTDOT = 0x20;

struct CPageState
{
    CDC* m_pDC = nullptr;
    // The rectangle of the next output, in page units.
    int m_iLeft = 0;
    int m_iTop = 0;
    int m_iRight = 0;
    int m_iBottom = 0;
    int m_iPointSize = 10;
    // The text of the next output, or the file name of a bitmap.
    CString m_strText;
    UINT m_uTextFlags = PTF_SINGLELINE | PTF_NOCLIP;
    UINT m_uFillFlags = 0;
    UINT m_uLineFlags = 0;
    CString m_strFontFace = "Times New Roman";
    // The output limits (maximum column and row); the page's size unless set otherwise.
    int m_iPageWidth = 0;
    int m_iPageHeight = 0;
    // The rectangle of the last text as it came out.
    int m_iMeasuredRight = 0;
    int m_iMeasuredHeight = 10;
    int m_iMeasuredLeft = 0;
    int m_iMeasuredTop = 0;
    int m_iMeasuredBottom = 0;
    // Added to every left and right coordinate of text, lines, boxes and fills.
    int m_iHorzOffset = 0;
    TEXTMETRIC* m_pTextMetrics = nullptr;
};
