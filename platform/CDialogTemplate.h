#pragma once
// Dialog templates: our own text format in res/dialogs/NNN.dlg, compiled into the program.
//
//   DIALOG 132 CHILD 115 36                   # style words: CHILD|POPUP CAPTION SYSMENU ...
//   CONTROL 1006 EDIT 0 0 115 13 VISIBLE BORDER TABSTOP READONLY AUTOHSCROLL RIGHT ""
//   CONTROL 1000 BUTTON 1 28 35 8 VISIBLE TABSTOP "Tara"
//   CONTROL 1050 PICTURE 29 0 487 446 BITMAP 212 ""     # or ICON <id>
//
// Positions are dialog units. They turn into pixels with fixed base units of 6 x 13 (an
// 8-point dialog font at 96 dpi), because the program mixes template units with pixel
// constants and font-derived units would misalign the two.

#include "CString.h"
#include "WinDefs.h"

#include <string_view>
#include <vector>

struct DlgControl
{
    UINT id = 0;
    CString kind; // STATIC, FRAME, PICTURE, GROUPBOX, BUTTON, DEFBUTTON, CHECKBOX, ...
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0; // WS_ bits plus the kind's own bits
    CString text;
    CString className; // CUSTOM "name"
    UINT bitmapId = 0; // PICTURE BITMAP id, or PICTURE ICON id
};

struct DlgTemplate
{
    UINT id = 0;
    bool child = true;
    DWORD style = 0;
    int cx = 0, cy = 0;
    CString caption;
    std::vector<DlgControl> controls;
};

// Parses one template; false with "name:line: message" in error.
bool ParseDialogTemplate(std::string_view name, std::string_view text, DlgTemplate& out, CString& error);
// The built-in template of id; false when there is none or it does not parse.
bool LoadDialogTemplate(UINT id, DlgTemplate& out, CString* error = nullptr);
// The names of all built-in template files ("132.dlg", ...).
std::vector<CString> BuiltinDialogTemplateNames();
bool LoadDialogTemplateFile(const CString& name, DlgTemplate& out, CString& error);

inline int DluToPixelX(int x)
{
    return MulDiv(x, 6, 4);
}
inline int DluToPixelY(int y)
{
    return MulDiv(y, 13, 8);
}
// x, y, width and height in dialog units to a pixel rectangle.
inline CRect DluRectToPixels(int x, int y, int cx, int cy)
{
    const int l = DluToPixelX(x);
    const int t = DluToPixelY(y);
    return CRect(l, t, l + DluToPixelX(cx), t + DluToPixelY(cy));
}
