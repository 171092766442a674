/*
 * Answers Windows-style queries for system colours, metrics and parameters from a CSystemLook
 * record. GetSystemLook picks the record: a copy installed through SetSystemLook wins, otherwise
 * one is built from Qt by FromDesktop on first need and kept. The colour, brush, metric and
 * parameter functions read through it, so a newly installed look takes effect from their next
 * call.
 */
#include "CSysInfo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <cstring>
#include <memory>

namespace
{
std::unique_ptr<CSystemLook> s_installed;
std::unique_ptr<CSystemLook> s_desktop;

LOGFONT FromQFont(const QFont& f)
{
    CFont font;
    font.FromQFont(f);
    LOGFONT lf;
    font.GetLogFont(&lf);
    return lf;
}
} // namespace

CSystemLook CSystemLook::FromDesktop()
{
    CSystemLook look;
    QStyle* fusion = QStyleFactory::create("Fusion");
    // The colours come from Fusion's own palette, not the application's; without that style a
    // default QPalette is used.
    const QPalette pal = fusion ? fusion->standardPalette() : QPalette();
    auto set = [&](int index, const QColor& c) { look.colors[index] = FromQColor(c); };
    set(COLOR_SCROLLBAR, pal.color(QPalette::Button));
    set(COLOR_BACKGROUND, pal.color(QPalette::Dark));
    set(COLOR_ACTIVECAPTION, pal.color(QPalette::Highlight));
    set(COLOR_INACTIVECAPTION, pal.color(QPalette::Mid));
    set(COLOR_MENU, pal.color(QPalette::Window));
    set(COLOR_WINDOW, pal.color(QPalette::Base));
    set(COLOR_WINDOWFRAME, pal.color(QPalette::Shadow));
    set(COLOR_MENUTEXT, pal.color(QPalette::WindowText));
    set(COLOR_WINDOWTEXT, pal.color(QPalette::Text));
    set(COLOR_CAPTIONTEXT, pal.color(QPalette::HighlightedText));
    set(COLOR_APPWORKSPACE, pal.color(QPalette::Dark));
    set(COLOR_HIGHLIGHT, pal.color(QPalette::Highlight));
    set(COLOR_HIGHLIGHTTEXT, pal.color(QPalette::HighlightedText));
    set(COLOR_BTNFACE, pal.color(QPalette::Button));
    set(COLOR_BTNSHADOW, pal.color(QPalette::Mid));
    set(COLOR_GRAYTEXT, pal.color(QPalette::Disabled, QPalette::Text));
    set(COLOR_BTNTEXT, pal.color(QPalette::ButtonText));
    set(COLOR_INACTIVECAPTIONTEXT, pal.color(QPalette::WindowText));
    set(COLOR_BTNHIGHLIGHT, pal.color(QPalette::Light));
    set(COLOR_3DDKSHADOW, pal.color(QPalette::Shadow));
    set(COLOR_3DLIGHT, pal.color(QPalette::Midlight));
    set(COLOR_GRADIENTACTIVECAPTION, pal.color(QPalette::Highlight).lighter(150));
    set(COLOR_GRADIENTINACTIVECAPTION, pal.color(QPalette::Mid).lighter(130));
    set(COLOR_MENUHILIGHT, pal.color(QPalette::Highlight));
    set(COLOR_MENUBAR, pal.color(QPalette::Window));
    // Sizes come from the style the application is running with; with no application object,
    // Fusion's are taken.
    QStyle* style = qApp ? QApplication::style() : fusion;
    if (style)
    {
        look.cxVScroll = look.cyHScroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
        look.cyCaption = style->pixelMetric(QStyle::PM_TitleBarHeight);
    }
    const QFont menuFont = qApp ? QApplication::font("QMenu") : QFont();
    look.menuFont = FromQFont(menuFont);
    look.messageFont = FromQFont(qApp ? QApplication::font() : QFont());
    // A menu font 17 pixels high gives a menu height of 25.
    look.cyMenu = QFontMetrics(menuFont).height() + 8;
    // With no primary screen, the screen size, work area and monitor count keep their initial
    // values.
    if (QScreen* screen = QGuiApplication::primaryScreen())
    {
        look.screen = {screen->geometry().width(), screen->geometry().height()};
        look.workArea = FromQRect(screen->availableGeometry());
        look.monitors = static_cast<int>(QGuiApplication::screens().size());
    }
    // The factory leaves its style to the caller to delete. That waits until here because style
    // may point to the same object.
    delete fusion;
    return look;
}

void SetSystemLook(const CSystemLook* look)
{
    // The look is copied, so the caller's object need not outlive the call. Replacing or clearing
    // it destroys the earlier copy, so a reference from GetSystemLook must not be kept across this
    // call. Null goes back to the desktop's look.
    s_installed = look ? std::make_unique<CSystemLook>(*look) : nullptr;
}

const CSystemLook& GetSystemLook()
{
    if (s_installed)
        return *s_installed;
    // Built once: later changes to the desktop's fonts, style or screens do not show up in it.
    if (!s_desktop)
        s_desktop = std::make_unique<CSystemLook>(CSystemLook::FromDesktop());
    return *s_desktop;
}

COLORREF GetSysColor(int index)
{
    return index >= 0 && index < kSysColorCount ? GetSystemLook().colors[index] : 0;
}

CBrush* GetSysColorBrush(int index)
{
    static CBrush brushes[kSysColorCount];
    if (index < 0 || index >= kSysColorCount)
        return nullptr;
    // Rebuilt at each call so that the colour follows the current look. The brush stays owned
    // here: the same index gives the same pointer each time, and callers must not delete it.
    brushes[index].DeleteObject();
    brushes[index].CreateSolidBrush(GetSysColor(index));
    return &brushes[index];
}

int GetSystemMetrics(int index)
{
    const CSystemLook& look = GetSystemLook();
    switch (index)
    {
    case SM_CXSCREEN:
        return look.screen.cx;
    case SM_CYSCREEN:
        return look.screen.cy;
    case SM_CXVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
        return look.cxVScroll;
    case SM_CYHSCROLL:
        return look.cyHScroll;
    case SM_CYCAPTION:
        return look.cyCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CYMENU:
        return look.cyMenu;
    case SM_CXMENUCHECK:
        return 13;
    case SM_CMONITORS:
        return look.monitors;
    default:
        return 0;
    }
}

// What out must point to depends on the action: a CRect for the work area, a NONCLIENTMETRICS for
// the menu height and fonts, a BOOL for the two flags. The unnamed arguments have no effect.
BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT)
{
    if (!out)
        return FALSE;
    const CSystemLook& look = GetSystemLook();
    switch (action)
    {
    case SPI_GETWORKAREA:
        *static_cast<CRect*>(out) = look.workArea;
        return TRUE;
    case SPI_GETNONCLIENTMETRICS:
    {
        // Only the menu height and four fonts are written; the other members keep the caller's
        // values.
        auto* m = static_cast<NONCLIENTMETRICS*>(out);
        m->iMenuHeight = look.cyMenu;
        m->lfMenuFont = look.menuFont;
        m->lfCaptionFont = look.messageFont;
        m->lfStatusFont = look.messageFont;
        m->lfMessageFont = look.messageFont;
        return TRUE;
    }
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETGRADIENTCAPTIONS:
        *static_cast<BOOL*>(out) = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}
