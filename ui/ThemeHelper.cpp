/*
 * Guards every theme call behind one flag and works out whether controls paint themed. The
 * constructor asks the probe once whether the library is loaded, and the forwarding methods test
 * that answer before they reach the probe. IsThemed runs Decide on its first call and keeps the
 * result, so a theme change later in the object's life does not alter it.
 */
#include "ThemeHelper.h"

#include <cwchar>

namespace
{
// This desktop: no theme library, common controls of no version.
class CNoThemeLibrary : public IThemeProbe
{
public:
    bool LibraryLoaded() override { return false; }
    bool CommonControlsVersion(unsigned&, unsigned&) override { return false; }
    HTHEME OpenThemeData(CWnd*, const wchar_t*) override { return nullptr; }
    HRESULT CloseThemeData(HTHEME) override { return E_FAIL; }
    HRESULT DrawThemeBackground(HTHEME, CDC*, int, int, const CRect*, const CRect*) override
    {
        return E_FAIL;
    }
    HRESULT GetThemeColor(HTHEME, int, int, int, COLORREF*) override { return E_FAIL; }
    BOOL IsAppThemed() override { return FALSE; }
    HRESULT GetCurrentThemeName(wchar_t*, int, wchar_t*, int, wchar_t*, int) override { return E_FAIL; }
};

// The buffers hold one character more, so index 255 remains for the terminator when a name fills
// all 255.
constexpr int kNameChars = 255;
} // namespace

ThemeHelper::ThemeHelper(std::unique_ptr<IThemeProbe> probe)
    : m_probe(probe ? std::move(probe) : std::make_unique<CNoThemeLibrary>())
{
    m_bLoaded = m_probe->LibraryLoaded();
}

ThemeHelper::~ThemeHelper() = default;

HTHEME ThemeHelper::OpenThemeData(CWnd* wnd, const wchar_t* classList)
{
    return m_bLoaded ? m_probe->OpenThemeData(wnd, classList) : nullptr;
}

HRESULT ThemeHelper::CloseThemeData(HTHEME theme)
{
    return m_bLoaded ? m_probe->CloseThemeData(theme) : E_FAIL;
}

HRESULT ThemeHelper::DrawThemeBackground(HTHEME theme, CDC* dc, int part, int state, const CRect* rect,
                                         const CRect* clip)
{
    return m_bLoaded ? m_probe->DrawThemeBackground(theme, dc, part, state, rect, clip) : E_FAIL;
}

HRESULT ThemeHelper::GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color)
{
    return m_bLoaded ? m_probe->GetThemeColor(theme, part, state, prop, color) : E_FAIL;
}

BOOL ThemeHelper::IsAppThemed()
{
    return m_bLoaded ? m_probe->IsAppThemed() : FALSE;
}

HRESULT ThemeHelper::GetCurrentThemeName(wchar_t* file, int fileChars, wchar_t* color, int colorChars,
                                         wchar_t* size, int sizeChars)
{
    return m_bLoaded ? m_probe->GetCurrentThemeName(file, fileChars, color, colorChars, size, sizeChars)
                     : E_FAIL;
}

int ThemeHelper::IsThemed()
{
    // -1 means undecided; Decide returns only 0 or 1, so it runs once.
    if (m_nThemed == -1)
        m_nThemed = Decide();
    return m_nThemed;
}

int ThemeHelper::Decide()
{
    unsigned major = 0, minor = 0;
    // Asked of the probe directly, as this answer does not depend on m_bLoaded. Version 5.82 or
    // 6.10 ends at the next test with 0.
    if (!m_probe->CommonControlsVersion(major, minor))
        return 0;
    // Only the common controls 6.0 draw the three styles this look was made for.
    if (major != 6 || minor != 0)
        return 0;
    wchar_t file[kNameChars + 1] = {};
    wchar_t color[kNameChars + 1] = {};
    // Goes through the wrapper, so a missing library gives E_FAIL and ends here. Only the colour
    // scheme name is compared below; the size name is not requested.
    if (!SUCCEEDED(GetCurrentThemeName(file, kNameChars, color, kNameChars, nullptr, 0)))
        return 0;
    color[kNameChars] = 0;
    const bool known = std::wcscmp(color, L"normalcolor") == 0 || std::wcscmp(color, L"homestead") == 0 ||
                       std::wcscmp(color, L"metallic") == 0;
    return known && IsAppThemed() && m_bLoaded ? 1 : 0;
}

ThemeHelper& TheThemeHelper()
{
    // Built with the default null probe, so IsThemed on this object gives 0.
    static ThemeHelper helper;
    return helper;
}
