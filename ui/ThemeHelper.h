#pragma once
// Access to the desktop's visual styles without depending on a theme library. One process-wide
// object looks for the library once; each of its six entry points is taken on its first use, and
// without the library a wrapper answers as a harmless replacement would (0, or E_FAIL) and calls
// nothing. IsThemed decides once per object whether the controls paint with the visual style.
//
// What the desktop offers comes through IThemeProbe. This desktop has no theme library, so the
// program's probe reports it missing and the controls always paint their classic look.

#include "platform/CRect.h"
#include "platform/GdiDefs.h"

#include <cstdint>
#include <memory>

class CDC;
class CWnd;

using HTHEME = void*;
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}

// The theme library and the common-controls version as a desktop reports them. The entry
// points are called only while LibraryLoaded answers true.
class IThemeProbe
{
public:
    virtual ~IThemeProbe() = default;
    virtual bool LibraryLoaded() = 0;
    // False when the common controls or their version query are missing.
    virtual bool CommonControlsVersion(unsigned& major, unsigned& minor) = 0;

    virtual HTHEME OpenThemeData(CWnd* wnd, const wchar_t* classList) = 0;
    virtual HRESULT CloseThemeData(HTHEME theme) = 0;
    virtual HRESULT DrawThemeBackground(HTHEME theme, CDC* dc, int part, int state, const CRect* rect,
                                        const CRect* clip) = 0;
    virtual HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color) = 0;
    virtual BOOL IsAppThemed() = 0;
    virtual HRESULT GetCurrentThemeName(wchar_t* file, int fileChars, wchar_t* color, int colorChars,
                                        wchar_t* size, int sizeChars) = 0;
};

class ThemeHelper
{
public:
    // probe null: this desktop, which has no theme library.
    explicit ThemeHelper(std::unique_ptr<IThemeProbe> probe = nullptr);
    ~ThemeHelper();
    ThemeHelper(const ThemeHelper&) = delete;
    ThemeHelper& operator=(const ThemeHelper&) = delete;

    HTHEME OpenThemeData(CWnd* wnd, const wchar_t* classList);
    HRESULT CloseThemeData(HTHEME theme);
    HRESULT DrawThemeBackground(HTHEME theme, CDC* dc, int part, int state, const CRect* rect,
                                const CRect* clip);
    HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color);
    BOOL IsAppThemed();
    HRESULT GetCurrentThemeName(wchar_t* file, int fileChars, wchar_t* color, int colorChars, wchar_t* size,
                                int sizeChars);
    // 1 when the controls paint with the visual style, else 0; decided at the first call.
    int IsThemed();

private:
    int Decide();

    std::unique_ptr<IThemeProbe> m_probe;
    bool m_bLoaded = false;
    int m_nThemed = -1;
};

// The program's one object, made at the first use.
ThemeHelper& TheThemeHelper();
