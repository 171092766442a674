/*
 * Supplies the Win32 and MFC numbers that windows, controls, menus and messages are described
 * with, the records that travel with such messages, and helpers for packing two 16-bit halves into
 * one parameter. A message number decides how its two parameters are read; a command, for
 * instance, carries an id in the low word and a notification code in the high one. Style values
 * are partly single bits and partly small enumerations under a mask, and the two need different
 * tests.
 */
#pragma once
// Message ids, notification codes, style bits and small geometry types of the window layer,
// with the values the program's classes are written against.

#include "CRect.h"
#include "WinTypes.h"

#include <algorithm>
#include <cstdlib>

constexpr BOOL FALSE = 0;
// Test a flag against FALSE or for non-zero, not against TRUE: a masked bit such as MF_CHECKED
// yields 8, which is set but unequal to 1.
constexpr BOOL TRUE = 1;

// ---- window messages ----
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

// ---- notification codes ----
constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
// Travels in the high word of a WM_COMMAND parameter: for control 1001 (0x3E9), MAKEWPARAM(1001,
// EN_CHANGE) is 0x030003E9.
constexpr UINT EN_CHANGE = 0x0300;
// WM_NOTIFY codes are negative numbers held unsigned, as NMHDR::code is, so -2 is stored as
// 0xFFFFFFFE.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-455);
// The command-update pass is routed like a command with this code.
constexpr UINT CN_UPDATE_COMMAND_UI = static_cast<UINT>(-1);
// Equal to BN_CLICKED, so a button click and a menu command carry the same code when routed.
constexpr UINT CN_COMMAND = 0;

// ---- control messages turned into typed operations ----
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// ---- command ids of the framework ----
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
// The dock-bar ids run top, left, right, bottom, while the CBRS_ALIGN_ bits run left, top, right,
// bottom. An offset in one series is therefore not the shift in the other.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 59419;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 59420;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 59421;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 59422;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 59423;

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, one of them WS_BORDER. A window with just a border gives non-zero under this mask, so
// compare the masked value with WS_CAPTION itself.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// The same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same as WS_TABSTOP. The box meaning holds for
// top-level windows, the other for controls in a dialog.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and the two box bits: C0, 08, 04, 02 and 01 in
// the third byte make CF.
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// The low 16 bits belong to the window's class: 0x80 is also ES_AUTOHSCROLL and SS_NOPREFIX.
constexpr DWORD DS_MODALFRAME = 0x80;

// Extended styles: a WS_POPUP window is a top-level window of the kind these ask for.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// SetWindowPos and WINDOWPOS flags.
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO bits hold something back, so flags of 0 move, resize and restack the window at once.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_GROUPBOX = 0x7;
// The button kinds are numbers, not flags: BS_AUTORADIOBUTTON (9) contains the bit of
// BS_DEFPUSHBUTTON (1). Mask with this, then compare.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr DWORD BS_MULTILINE = 0x2000;

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_BLACKFRAME = 0x7;
constexpr DWORD SS_ETCHEDFRAME = 0x12;
constexpr DWORD SS_BITMAP = 0xE;
// Five bits wide, because SS_ETCHEDFRAME (0x12) uses the fifth; a four-bit mask would turn it into
// 2, which is SS_RIGHT.
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;

constexpr DWORD TVS_HASBUTTONS = 0x1;
constexpr DWORD TVS_HASLINES = 0x2;
constexpr DWORD TVS_LINESATROOT = 0x4;
constexpr DWORD TVS_TRACKSELECT = 0x200;

// Control-bar styles and docking sides.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
// The side's alignment bit plus a second bit four places lower. Masking with CBRS_ALIGN_ANY gives
// the side back: 0x1100 & 0xF000 is 0x1000.
constexpr DWORD CBRS_LEFT = 0x1000 | 0x0100;
constexpr DWORD CBRS_TOP = 0x2000 | 0x0200;
constexpr DWORD CBRS_RIGHT = 0x4000 | 0x0400;
constexpr DWORD CBRS_BOTTOM = 0x8000 | 0x0800;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0080;

// ---- menus ----
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
// Zero, like the other default states, so it is recognised by MF_CHECKED being absent.
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
// WM_MENUCHAR answers (high word), with the item's index in the low word.
constexpr UINT MNC_IGNORE = 0;
constexpr UINT MNC_CLOSE = 1;
constexpr UINT MNC_EXECUTE = 2;
constexpr UINT MNC_SELECT = 3;

// ---- OnSize types ----
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
// Not interchangeable with the SW_ commands: 2 means maximized here but is SW_SHOWMINIMIZED there.
constexpr UINT SIZE_MAXIMIZED = 2;

// ---- ShowWindow commands ----
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;

// ---- virtual keys and mouse-key flags ----
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
// Key codes are not characters: 0x25 is also '%' and VK_DELETE (0x2E) is also '.'. Use them with
// key messages, not with the character of a WM_CHAR.
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_F1 = 0x70;
constexpr UINT MK_LBUTTON = 0x1;
constexpr UINT MK_RBUTTON = 0x2;
constexpr UINT MK_SHIFT = 0x4;
constexpr UINT MK_CONTROL = 0x8;

// The half comes back unsigned, so a packed coordinate of -1 reads as 65535 until it is converted
// to a signed 16-bit value.
constexpr WORD LOWORD(uintptr_t v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(UINT lo, UINT hi)
{
    return static_cast<WPARAM>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}
// Builds a WM_MENUCHAR answer, for instance: MAKELRESULT(3, MNC_EXECUTE) is 0x00020003, running
// the item at index 3.
constexpr LRESULT MAKELRESULT(UINT lo, UINT hi)
{
    return static_cast<LRESULT>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}

// Integer a * b / c rounded half away from zero, as the framework's MulDiv.
inline int MulDiv(int a, int b, int c)
{
    // Also a possible real quotient, so a caller that must tell them apart checks the divisor
    // first.
    if (c == 0)
        return -1;
    // Widened before multiplying, since the product of two ints can exceed an int.
    const long long num = static_cast<long long>(a) * b;
    // Adds half the divisor, with everything doubled to stay in integers: 5 * 1 / 2 becomes (10 +
    // 2) / 4 = 3. Working on magnitudes makes -5 round to -3 rather than -2.
    const long long q = (std::llabs(num) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
    return static_cast<int>((num < 0) != (c < 0) ? -q : q);
}

// The header of a WM_NOTIFY; payloads begin with it.
struct NMHDR
{
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    // Tells which payload follows the header, so it is checked before casting to the larger
    // structure.
    UINT code = 0;
};

// Size limits a top-level window asks for in OnGetMinMaxInfo (pixels).
struct MINMAXINFO
{
    CPoint ptReserved;
    CPoint ptMaxSize;
    CPoint ptMaxPosition;
    CPoint ptMinTrackSize;
    CPoint ptMaxTrackSize;
};

// A top-level window's coming (OnWindowPosChanging, which may change it) or done move.
struct WINDOWPOS
{
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    // SWP_ bits: x and y count only while SWP_NOMOVE is clear, cx and cy only while SWP_NOSIZE is.
    UINT flags = 0;
};

// A keyboard or mouse input as the pre-translation sees it.
struct MSG
{
    HWND hwnd = nullptr;
    UINT message = 0;
    // Its meaning follows from message: a virtual key for WM_KEYDOWN, a character for WM_CHAR.
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CPoint pt;
    // Qt's modifiers at the time of the event (GetKeyState reads them).
    unsigned modifiers = 0;
};
