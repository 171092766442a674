// The visual-style decision over a desktop's reports, and the wrappers without a theme library.
#include "ui/ThemeHelper.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// A desktop that answers as told and counts what it was asked.
struct FakeDesktop : IThemeProbe
{
    // The defaults describe a desktop on which the style is used, so a test has to change only the
    // condition it is about.
    bool loaded = true;
    bool hasVersion = true;
    unsigned major = 6, minor = 0;
    std::wstring scheme = L"metallic";
    bool appThemed = true;
    int versionQueries = 0;
    int libraryCalls = 0;

    // Not counted in libraryCalls, so a test can demand zero library calls even though the helper
    // may ask whether the library is there.
    bool LibraryLoaded() override { return loaded; }
    bool CommonControlsVersion(unsigned& ma, unsigned& mi) override
    {
        // Both numbers are filled in even when hasVersion is false. The row "no version query"
        // therefore still reports 6.0, and only the returned false can turn the style off.
        ++versionQueries;
        ma = major;
        mi = minor;
        return hasVersion;
    }
    HTHEME OpenThemeData(CWnd*, const wchar_t*) override
    {
        ++libraryCalls;
        // An arbitrary non-null handle that is never dereferenced; it only has to differ from the
        // nullptr of a refused open.
        return reinterpret_cast<HTHEME>(1);
    }
    HRESULT CloseThemeData(HTHEME) override { return ++libraryCalls, S_OK; }
    HRESULT DrawThemeBackground(HTHEME, CDC*, int, int, const CRect*, const CRect*) override
    {
        return ++libraryCalls, S_OK;
    }
    HRESULT GetThemeColor(HTHEME, int, int, int, COLORREF*) override { return ++libraryCalls, S_OK; }
    BOOL IsAppThemed() override { return ++libraryCalls, appThemed ? TRUE : FALSE; }
    HRESULT GetCurrentThemeName(wchar_t*, int, wchar_t* color, int colorChars, wchar_t*, int) override
    {
        ++libraryCalls;
        // Cut to colorChars - 1 characters so that wcsncpy still has room for the terminating
        // zero: a buffer of 8 would receive "metalli".
        std::wstring s = scheme.substr(0, static_cast<size_t>(colorChars - 1));
        std::wcsncpy(color, s.c_str(), static_cast<size_t>(colorChars));
        return S_OK;
    }
};
} // namespace

TEST(ThemeHelperTest, TheStyleIsUsedOnlyForTheThreeSchemesOfVersionSixZeroWhenThemed)
{
    // Each row expecting 0 departs from the accepted metallic row in one condition. 6.10 shows
    // that a higher minor version is refused too, not just an older one.
    struct Row
    {
        const char* what;
        unsigned major, minor;
        const wchar_t* scheme;
        bool appThemed, loaded, hasVersion;
        int expect;
    } rows[] = {
        {"metallic", 6, 0, L"metallic", true, true, true, 1},
        {"normalcolor", 6, 0, L"normalcolor", true, true, true, 1},
        {"homestead", 6, 0, L"homestead", true, true, true, 1},
        {"scheme names are case-sensitive", 6, 0, L"Metallic", true, true, true, 0},
        {"another scheme", 6, 0, L"royale", true, true, true, 0},
        {"common controls 6.10", 6, 10, L"metallic", true, true, true, 0},
        {"common controls 5.82", 5, 82, L"metallic", true, true, true, 0},
        {"application not themed", 6, 0, L"metallic", false, true, true, 0},
        {"no version query", 6, 0, L"metallic", true, true, false, 0},
        {"library missing", 6, 0, L"metallic", true, false, true, 0},
    };
    // A new desktop and helper for each row, because a helper keeps its first decision and would
    // carry it into the next row.
    for (const Row& r : rows)
    {
        auto desktop = std::make_unique<FakeDesktop>();
        desktop->major = r.major;
        desktop->minor = r.minor;
        desktop->scheme = r.scheme;
        desktop->appThemed = r.appThemed;
        desktop->loaded = r.loaded;
        desktop->hasVersion = r.hasVersion;
        // Taken before the move empties desktop; the counters are read through it while helper is
        // still alive.
        FakeDesktop* seen = desktop.get();
        ThemeHelper helper(std::move(desktop));
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(helper.IsThemed(), r.expect) << r.what << ", call " << call;
        // Holds for the row without the library as well: the version is asked for once there too.
        EXPECT_EQ(seen->versionQueries, 1) << r.what; // decided once
        if (!r.loaded)
        {
            EXPECT_EQ(seen->libraryCalls, 0) << r.what;
        }
    }
}

TEST(ThemeHelperTest, WithoutTheLibraryEveryWrapperAnswersHarmlesslyAndCallsNothing)
{
    auto desktop = std::make_unique<FakeDesktop>();
    desktop->loaded = false;
    FakeDesktop* seen = desktop.get();
    ThemeHelper helper(std::move(desktop));
    CRect r(0, 0, 10, 10);
    // A preset value, so the check below can tell that the failed GetThemeColor left the output
    // alone.
    COLORREF colour = 0x123456;
    wchar_t file[8] = {}, color[8] = {};
    EXPECT_EQ(helper.OpenThemeData(nullptr, L"COMBOBOX"), nullptr);
    EXPECT_EQ(helper.IsAppThemed(), FALSE);
    // The handle is non-null and the fake would answer S_OK, so E_FAIL shows that the call was not
    // passed on.
    EXPECT_EQ(helper.CloseThemeData(reinterpret_cast<HTHEME>(1)), E_FAIL);
    EXPECT_EQ(helper.DrawThemeBackground(reinterpret_cast<HTHEME>(1), nullptr, 1, 1, &r, nullptr), E_FAIL);
    EXPECT_EQ(helper.GetThemeColor(reinterpret_cast<HTHEME>(1), 1, 1, 3801, &colour), E_FAIL);
    EXPECT_EQ(helper.GetCurrentThemeName(file, 8, color, 8, nullptr, 0), E_FAIL);
    // HRESULT is signed and E_FAIL negative, hence the cast before comparing with the unsigned
    // constant.
    EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(seen->libraryCalls, 0);

    // The program's own object: this desktop has no theme library.
    EXPECT_EQ(TheThemeHelper().IsThemed(), 0);
    EXPECT_EQ(TheThemeHelper().CloseThemeData(nullptr), E_FAIL);
}
