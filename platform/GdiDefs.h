/*
 * Supplies the Win32 GDI vocabulary as plain compile-time numbers, a few packing helpers and
 * structures with default values, on top of the types from WinDefs.h. Colours are packed by RGB
 * and taken apart by the Get functions. The owner-draw structures carry a pointer to the drawing
 * context, while the item's look travels as bits in their state field. Many groups reuse the same
 * small numbers, so a constant means something only in the parameter or field its prefix belongs
 * to.
 */
#pragma once
// Drawing constants and structures of the window layer, with the values the program's drawing
// code is written against.

#include "WinDefs.h"

#include <cstdint>

using COLORREF = DWORD; // 0x00BBGGRR

class CBitmap;
// A bitmap handle is the bitmap object itself; whoever hands one over keeps it.
using HBITMAP = CBitmap*;

// Each channel is cut to its low eight bits, not clamped: 256 becomes 0 and -1 becomes 255.
// RGB(255, 128, 0) gives 0x000080FF, red in the lowest byte.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
// The shift brings green down to the low byte: 0x000080FF gives 0x80, which is 128.
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
// RGB leaves the top byte zero, so no colour it builds equals this mark. Compare before taking
// channels out, since the Get functions would read it as white.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- pens and brushes ----
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
// Keeps the low four bits, enough for the styles 0 to 6, so that a style can be compared after
// other pen flags are masked away.
constexpr int PS_STYLE_MASK = 0xF;

constexpr int BS_SOLID = 0;
constexpr int BS_NULL = 1;
// The same number as BS_NULL, so one switch cannot have a case for both.
constexpr int BS_HOLLOW = BS_NULL;
constexpr int BS_HATCHED = 2;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// Stock numbers have gaps (9 to 11 and 13 to 16 are not named here), so a table indexed by them
// needs empty slots.
constexpr int ANSI_VAR_FONT = 12;
constexpr int DEFAULT_GUI_FONT = 17;

// ---- background, ROP2, mapping ----
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// The value less one is a four-bit truth table over pen and destination. R2_COPYPEN gives 12,
// binary 1100: the result is set wherever the pen bit is, whatever the destination holds.
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
// Drawing the same shape twice with this mode restores the pixels: 0x0F ^ 0xFF is 0xF0, and 0xF0 ^
// 0xFF is 0x0F again. R2_NOTXORPEN undoes itself likewise.
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// ---- raster operations of BitBlt ----
constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are the result for a source of CC and a destination of AA: CC | AA is EE here, CC
// & AA is 88 for SRCAND, and CC ^ AA is 66 for SRCINVERT.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD DSTINVERT = 0x00550009;
// This one, BLACKNESS and WHITENESS do not depend on the source; their result bytes are F0 (the
// pattern itself), 00 and FF.
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// ---- regions ----
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
// The one mode here where the order of the operands changes the shape: the second region is taken
// out of the first.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// Shares its range with the region kinds below. An empty region is 1, not 0, so emptiness is
// tested against NULLREGION and failure against ERROR.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// ---- text ----
constexpr UINT DT_TOP = 0x0000;
// Zero like DT_TOP, so it cannot be tested with &; left and top are what holds when no other
// alignment bit is set.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
// In Win32 the vertical alignments DT_VCENTER and DT_BOTTOM take effect only together with this
// bit.
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
// Asks for the text's rectangle to be measured instead of the text being drawn.
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT (6 & 2 is 2), so centred text passes a plain bit test for right
// alignment. Mask with TA_CENTER and compare for equality.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
// Contains the bit of TA_BOTTOM (24 & 8 is 8), so test for the baseline before the bottom.
constexpr UINT TA_BASELINE = 24;

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// ---- edges and frame controls ----
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge is one outer and one inner line. Raised is 0x5 and sunken 0xA; the mixed pairs give
// etched 0x6 and bump 0x9.
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = 0x000F;

// DrawState: the kind of image and how it looks.
constexpr UINT DST_ICON = 0x0003;
constexpr UINT DSS_NORMAL = 0x0000;
// Shares one word with the image kind: a disabled icon is 0x0003 | 0x0020, that is 0x0023.
constexpr UINT DSS_DISABLED = 0x0020;

constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
// The low state values are read according to the DFC_ kind: 0x0001 is a check mark for DFC_MENU
// but a down arrow for DFC_SCROLL.
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
// From here on the states are separate bits added to a low value: a pressed push button is 0x0010
// | 0x0200, that is 0x0210.
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_FLAT = 0x4000;

// ---- device capabilities ----
constexpr int HORZSIZE = 4;
// In millimetres, like HORZSIZE, while HORZRES and VERTRES count pixels.
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// The RC_ values are bits of the answer to RASTERCAPS, not capability indexes to ask for.
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_STRETCHBLT = 0x0800;

// ---- device-independent bitmaps and printer escapes ----
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int SET_BOUNDS = 4109;

// ---- fonts ----
constexpr int LF_FACESIZE = 32;
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE CLIP_LH_ANGLES = 0x10;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
// The family sits in the high four bits and the pitch in the low ones, so both fit
// lfPitchAndFamily: FF_MODERN | FIXED_PITCH is 0x31.
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

struct LOGFONT
{
    // By Win32 convention a negative height is the character height, a positive one the cell
    // height including internal leading, and 0 asks for a default.
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0; // tenths of a degree, counter-clockwise
    int lfOrientation = 0;
    int lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
    BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
    BYTE lfQuality = DEFAULT_QUALITY;
    BYTE lfPitchAndFamily = DEFAULT_PITCH;
    // Room for 31 bytes of name and the closing zero. It starts zero-filled, so a copy of at most
    // 31 bytes stays terminated.
    char lfFaceName[LF_FACESIZE] = {};
};
using LPLOGFONT = LOGFONT*;

struct TEXTMETRIC
{
    // Ascent plus descent. Internal leading is part of this height; external leading is extra
    // space between lines.
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
};

// ---- owner draw ----
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_HEADER = 100;
// The ODA_ values tell why drawing is asked for and the ODS_ values how the item stands. Their
// numbers overlap (ODA_SELECT and ODS_GRAYED are both 2), so each belongs to its own field.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

class CDC;

// hDC is the drawing context itself (CDC::FromHandle gives it back).
struct DRAWITEMSTRUCT
{
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    // A structure filled without naming an action therefore asks for the whole item.
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC* hDC = nullptr;
    CRect rcItem;
    uintptr_t itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// hDC is ours: a context with the font selected that the item is drawn with, so an item is
// measured in the font it appears in.
struct MEASUREITEMSTRUCT
{
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    // Width and height are the handler's answer; the other fields tell it which item to measure.
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    uintptr_t itemData = 0;
    CDC* hDC = nullptr;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// ---- capture, cursors, hit tests ----
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;

constexpr UINT HTNOWHERE = 0;
constexpr UINT HTCLIENT = 1;
constexpr UINT HTCAPTION = 2;
constexpr UINT HTCLOSE = 20;

constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_CROSS = 32515;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZENESW = 32643;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;
constexpr UINT IDC_HAND = 32649;

// ---- popup menus ----
constexpr BYTE PT_MOVETO = 0x06;
// PT_MOVETO contains this bit (6 & 2 is 2), so tell the two apart by equality, not with &.
constexpr BYTE PT_LINETO = 0x02;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
// The menu call itself then returns the chosen command, 0 when nothing was chosen.
constexpr UINT TPM_RETURNCMD = 0x0100;

// ---- scroll codes of the trackbar ----
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;
// The trackbar codes equal the scroll-bar ones, so one scroll handler can serve both, but a switch
// can list only one name of each pair.
constexpr UINT TB_LINEUP = SB_LINEUP;
constexpr UINT TB_LINEDOWN = SB_LINEDOWN;
constexpr UINT TB_PAGEUP = SB_PAGEUP;
constexpr UINT TB_PAGEDOWN = SB_PAGEDOWN;
constexpr UINT TB_THUMBPOSITION = SB_THUMBPOSITION;
constexpr UINT TB_THUMBTRACK = SB_THUMBTRACK;
constexpr UINT TB_TOP = SB_TOP;
constexpr UINT TB_BOTTOM = SB_BOTTOM;
constexpr UINT TB_ENDTRACK = SB_ENDSCROLL;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_BOTH = 0x0008;

// ---- system colours, metrics and parameters ----
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
// One past COLOR_MENUBAR, the highest index here, so it can size a table indexed by COLOR_ values.
// Indexes 10, 11 and 23 to 26 have no name and still take a slot.
constexpr int kSysColorCount = 31;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CMONITORS = 80;

constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;

struct NONCLIENTMETRICS
{
    // Filled in by the initializer, so the size is right in a default-constructed structure.
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    int iMenuHeight = 0;
    LOGFONT lfCaptionFont;
    LOGFONT lfMenuFont;
    LOGFONT lfStatusFont;
    LOGFONT lfMessageFont;
};
