#pragma once
// The system facade: colours, metrics and parameters of the desktop as the drawing code asks
// for them. The program takes them from the Fusion style's palette and Qt's screens; tests
// install a fixed table so pictures don't depend on the machine.

#include "CGdiObject.h"
#include "GdiDefs.h"

class IScreens;

struct CSystemLook
{
    COLORREF colors[kSysColorCount] = {};
    int cxVScroll = 16;
    int cyHScroll = 16;
    int cyMenu = 20;
    int cyCaption = 22;
    CRect workArea;
    CSize screen;
    int monitors = 1;
    // The font of menus, the font owner-drawn menu items are measured and drawn with.
    LOGFONT menuFont;
    LOGFONT messageFont;

    // The look of this desktop: Fusion's palette, the style's metrics, Qt's screens.
    static CSystemLook FromDesktop();
};

// Installs look (copied) for every later call; null returns to the desktop's.
void SetSystemLook(const CSystemLook* look);
const CSystemLook& GetSystemLook();

COLORREF GetSysColor(int index);
// A brush of the colour, owned by the facade.
CBrush* GetSysColorBrush(int index);
int GetSystemMetrics(int index);
// SPI_GETWORKAREA (CRect*), SPI_GETNONCLIENTMETRICS (NONCLIENTMETRICS*), SPI_GETDRAGFULLWINDOWS
// and SPI_GETGRADIENTCAPTIONS (BOOL*); FALSE for others.
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);
