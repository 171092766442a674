#pragma once
// Window classes, cursors and mouse capture.
//
// A class name keeps a cursor, a background brush and class styles for the custom windows
// created with it. OnSetCursor runs on every mouse move over a window; FALSE leaves the class
// cursor, SetCursor inside it shows another. While a window has the capture, the application's
// event filter sends every mouse event to it, in its own client coordinates.

#include "CGdiObject.h"
#include "GdiDefs.h"

#include <Qt>

class CWnd;
class QWidget;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

struct CCursorShape
{
    Qt::CursorShape shape;
};
using HCURSOR = const CCursorShape*;
using HBRUSH = CBrush*;

struct WNDCLASS
{
    UINT style = 0;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszClassName = nullptr;
};

// Registers (or replaces) the class of that name.
BOOL AfxRegisterClass(const WNDCLASS* wc);
// Null when the name was never registered.
const WNDCLASS* FindWndClass(const char* name);

// The standard cursors (IDC_ARROW, IDC_CROSS, ...); null for an unknown id.
HCURSOR LoadCursor(std::nullptr_t, UINT id);
HCURSOR LoadStandardCursor(UINT id);
// Shows cursor over the window whose OnSetCursor runs (else the capture window); returns the
// cursor shown there before.
HCURSOR SetCursor(HCURSOR cursor);
// The last mouse position seen, in screen coordinates; tests may set it.
BOOL GetCursorPos(CPoint* p);
BOOL SetCursorPos(int x, int y);

CWnd* GetCaptureWnd();
BOOL ReleaseCapture();

// Installs the application's capture and cursor filter once; window creation calls it.
void InstallInputFilter();
// The window is going away: it loses the capture (with OnCaptureChanged when notify).
void ForgetCapture(CWnd* wnd, bool notify);
// Gives a surface host the cursor of its window's class.
void ApplyClassCursor(QWidget* host, const char* className);
