// Monitors, the combined desktop rectangles and where the frame window goes.

#include "CEnvironment.h"

#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

namespace
{
const char kWindowPos[] = "AllViewState\\Configs\\WindowPos";
const char kSystemInfo[] = "AllViewState\\Configs\\SystemInfo";
const char kDespiteReset[] = "DespiteReset";

int64_t Area(const CRect& r)
{
    return r.IsRectEmpty() ? 0 : static_cast<int64_t>(r.Width()) * r.Height();
}
} // namespace

CRect CEnvironment::GetMonitorRect(int index)
{
    // The primary monitor goes to slot 0, any other to slot 1; of more than two monitors only the
    // first three are looked at, and the last other one of those wins slot 1. A slot whose monitor
    // has gone is cleared, so a removed monitor no longer counts as a place for the frame.
    CRect slots[2];
    int countdown = 2;
    for (const CMonitorInfo& m : m_screens.Monitors())
    {
        slots[m.primary ? 0 : 1] = m.rect;
        if (countdown-- <= 0)
            break;
    }
    m_rectMonitor[0] = slots[0];
    m_rectMonitor[1] = slots[1];
    return m_rectMonitor[index == 1 ? 1 : 0];
}

CRect CEnvironment::GetStoredMonitorRect(int index) const
{
    if (index < 0 || index > 1)
        return CRect();
    return m_rectMonitor[index];
}

CRect CEnvironment::GetWorkArea() const
{
    const auto monitors = m_screens.Monitors();
    for (const CMonitorInfo& m : monitors)
        if (m.primary)
            return m.workArea;
    return monitors.empty() ? CRect() : monitors.front().workArea;
}

CRect CEnvironment::CombineRects(const CRect& a, const CRect& b)
{
    if (a.IsRectNull())
        return b.IsRectNull() ? a : b;
    if (b.IsRectNull())
        return a;
    if (a.top == b.top) // side by side
    {
        const int left = std::min(a.left, b.left);
        return CRect(left, a.top, left + a.Width() + b.Width(), a.top + std::min(a.Height(), b.Height()));
    }
    if (a.left == b.left) // stacked
    {
        const int top = std::min(a.top, b.top);
        return CRect(a.left, top, a.left + std::min(a.Width(), b.Width()), top + a.Height() + b.Height());
    }
    return CRect();
}

CRect CEnvironment::GetVirtualScreen(CRect& slot0, CRect& slot1)
{
    slot0 = GetMonitorRect(0);
    slot1 = GetStoredMonitorRect(1);
    return CombineRects(slot0, slot1);
}

CRect CEnvironment::GetVirtualWorkArea()
{
    CRect slots[2] = {GetMonitorRect(0), GetStoredMonitorRect(1)};
    const CRect workArea = GetWorkArea();
    const int w = GetMonitorOfRect(workArea);
    slots[w] = CRect::Intersect(slots[w], workArea);
    return CombineRects(slots[0], slots[1]);
}

int CEnvironment::GetMonitorOfRect(const CRect& rect, double* bestShare, double* share0, double* share1)
{
    const int64_t total = Area(rect);
    if (total == 0)
        return 0;
    int result = 0;
    double best = 0.0;
    double* shareOut[2] = {share0, share1};
    for (int k = 0; k < 2; ++k)
    {
        double share = 0.0;
        if (m_rectMonitor[k].IsRectNull())
            m_bMonitorPresent[k] = 0;
        else
        {
            m_bMonitorPresent[k] = 1;
            share = static_cast<double>(Area(CRect::Intersect(rect, m_rectMonitor[k]))) * 100.0 / total;
            if (share > best)
            {
                best = share;
                result = k;
                if (bestShare)
                    *bestShare = best;
            }
        }
        if (shareOut[k])
            *shareOut[k] = share;
    }
    return result;
}

bool CEnvironment::ComputeDefaultPlacement(const CRect& area, int& x, int& y, int& cx, int& cy)
{
    x = area.left;
    y = area.top;
    cx = area.Width();
    cy = area.Height();
    if ((x == 0 && y == 0 && cx == 0 && cy == 0) || cy == 0)
        return false;
    const bool landscape = static_cast<double>(cx) / cy >= 1.0;
    const int minWidth = landscape ? 1280 : 800;
    const int minHeight = landscape ? 800 : 1280;
    if (cy >= minHeight && cx >= minWidth)
    {
        // 85 % of the width, 16:10, a little away from the corner.
        x += 25;
        y += 25;
        cx = static_cast<int>(std::trunc(cx * 0.85));
        cy = cx * 10 / 16;
    }
    return true;
}

bool CEnvironment::FitRectIntoArea(CRect& rect, const CRect& area)
{
    int x = rect.left, y = rect.top, w = rect.Width(), h = rect.Height();
    if (x < area.left)
    {
        w -= area.left - x;
        x = area.left;
    }
    if (y < area.top)
    {
        h -= area.top - y;
        y = area.top;
    }
    // The limits count from the area's own corner, so a monitor left or above the primary one
    // (negative coordinates) or right of it gets the same treatment as one at 0,0. A window that
    // starts more than 1600 pixels into the area (on the right monitor of a combined area) would
    // get no width at all from that rule; it is kept 1600 wide instead.
    if (w > area.Width())
        w = area.right - x;
    else if (w > 1600)
    {
        w = area.left + 1600 - x;
        if (w <= 0)
            w = 1600;
    }
    if (h > area.Height())
        h = area.bottom - y;
    rect = CRect(x, y, x + w, y + h);
    return true;
}

CRect CEnvironment::GetWorkAreaOfRect(const CRect& rect) const
{
    CRect best = GetWorkArea();
    int64_t bestShare = 0;
    for (const CMonitorInfo& m : m_screens.Monitors())
    {
        const int64_t share = Area(CRect::Intersect(rect, m.rect));
        if (share > bestShare)
        {
            bestShare = share;
            best = m.workArea;
        }
    }
    return best;
}

CRect CEnvironment::PlaceFrameInArea(const CRect& window, const CRect& area, const CRect& margins)
{
    int x = window.left, y = window.top;
    int width = std::max(0, window.Width()), height = std::max(0, window.Height());
    if (!area.IsRectEmpty())
    {
        width = std::min(width, area.Width());
        height = std::min(height, area.Height());
        x = std::clamp(x, area.left, area.right - width);
        y = std::clamp(y, area.top, area.bottom - height);
    }
    const int cx = std::max(0, width - margins.left - margins.right);
    const int cy = std::max(0, height - margins.top - margins.bottom);
    return CRect(x, y, x + cx, y + cy);
}

CRect CEnvironment::RestoreWindowPlacement(const CSettingsStore& store, bool* byDefault)
{
    if (byDefault)
        *byDefault = true;
    const CRect workArea = m_sEnvReg.rectWorkArea;
    int x = store.GetInt(kWindowPos, "X", workArea.left);
    int y = store.GetInt(kWindowPos, "Y", workArea.top);
    int cx = store.GetInt(kWindowPos, "CX", workArea.Width());
    int cy = store.GetInt(kWindowPos, "CY", workArea.Height());
    // A stored size must be one the screens can show: a damaged or edited value would give a
    // frame of no size, or one whose edges overflow. Positions far off every screen are cut
    // back for the same reason; they fail the visibility check below anyway.
    int maxW = workArea.Width(), maxH = workArea.Height();
    for (const CRect& s : m_sEnvReg.rectSystemScreen)
        if (!s.IsRectEmpty())
        {
            maxW = std::max(maxW, std::max(s.right, workArea.right) - std::min(s.left, workArea.left));
            maxH = std::max(maxH, std::max(s.bottom, workArea.bottom) - std::min(s.top, workArea.top));
        }
    const bool sizeUsable = cx > 0 && cy > 0 && cx <= maxW && cy <= maxH;
    if (!sizeUsable)
    {
        cx = workArea.Width();
        cy = workArea.Height();
    }
    constexpr int kFarAway = 1 << 20;
    x = std::clamp(x, -kFarAway, kFarAway);
    y = std::clamp(y, -kFarAway, kFarAway);
    const CRect stored(x, y, x + cx, y + cy);

    if (store.GetInt(kDespiteReset, "IsRegResetedFromView", 1) == 0)
    {
        // The position must still lie on one of the monitors, with a margin to grab the title.
        bool xVisible = false, yVisible = false;
        for (const CRect& s : m_sEnvReg.rectSystemScreen)
        {
            xVisible = xVisible || (x >= s.left - 50 && x <= s.right - 50);
            yVisible = yVisible || (y >= s.top - 30 && y <= s.bottom - 10);
        }
        if (!xVisible || !yVisible || !sizeUsable)
            ComputeDefaultPlacement(workArea, x, y, cx, cy);
        else if (byDefault)
            *byDefault = false;
        return CRect(x, y, x + cx, y + cy);
    }

    // After "Reset Views" and at the first start: a default placement on the monitor where the
    // program was closed last.
    const int w = GetMonitorOfRect(workArea);
    const int closed = store.GetInt(kDespiteReset, "ClosedScreen", GetMonitorOfRect(stored));
    CRect area = workArea;
    if (closed == 0 && w != 0)
        area = m_sEnvReg.rectSystemScreen[0];
    else if (closed == 1 && w != 1)
        area = m_sEnvReg.rectSystemScreen[1];
    // That monitor may have gone since: then the work area's, as at a first start.
    if (area.IsRectEmpty())
        area = workArea;
    ComputeDefaultPlacement(area, x, y, cx, cy);
    CRect r(x, y, x + cx, y + cy);
    const int m = GetMonitorOfRect(r);
    if (m_bMonitorPresent[m] == 1)
    {
        FitRectIntoArea(r, m_sEnvReg.rectVirtualWorkArea);
        return r;
    }
    ComputeDefaultPlacement(workArea, x, y, cx, cy);
    return CRect(x, y, x + cx, y + cy);
}

bool CEnvironment::SaveWindowPlacement(CSettingsStore& store, const CRect& frameRect, bool maximized)
{
    CSettingsBatch batch(store);
    if (maximized)
    {
        store.WriteInt(kWindowPos, "IsMaximized", 1);
        return true;
    }
    store.WriteInt(kWindowPos, "IsMaximized", 0);
    store.WriteInt(kWindowPos, "X", frameRect.left);
    store.WriteInt(kWindowPos, "Y", frameRect.top);
    store.WriteInt(kWindowPos, "CX", frameRect.Width());
    store.WriteInt(kWindowPos, "CY", frameRect.Height());
    return true;
}

bool CEnvironment::SaveSystemInfo(CSettingsStore& store, const CRect& frameRect)
{
    CSettingsBatch batch(store);
    store.WriteInt(kDespiteReset, "ClosedScreen", GetMonitorOfRect(frameRect));
    store.WriteInt(kDespiteReset, "IsRegResetedFromView", m_sEnvReg.iRegResetedFromView);
    m_sEnvReg.rectWorkArea = GetWorkArea();
    const CRect& wa = m_sEnvReg.rectWorkArea;
    store.WriteInt(kSystemInfo, "Monitor_WorkArea__X", wa.left);
    store.WriteInt(kSystemInfo, "Monitor_WorkArea__Y", wa.top);
    store.WriteInt(kSystemInfo, "Monitor_WorkArea_CX", wa.Width());
    store.WriteInt(kSystemInfo, "Monitor_WorkArea_CY", wa.Height());
    store.WriteInt(kSystemInfo, "WinUser_Sprach_ID", m_sEnvReg.langidSysLanguage);
    store.WriteString(kSystemInfo, "WinUser_Sprach_Str_F", m_sEnvReg.strLanguageName);
    store.WriteString(kSystemInfo, "WinUser_Sprach_Str_S", m_sEnvReg.strLanguageCode);
    store.WriteInt(kSystemInfo, "WinUser_Sprach_App_SUM", m_sEnvReg.iLanguageOffsetOfSystem);
    store.WriteString(kSystemInfo, "SystemEnvBenutzer", m_sEnvReg.strUserName);
    store.WriteInt(kSystemInfo, "Monitor_Anzahl", m_sEnvReg.iNumberOfMonitors);
    for (int i = 0; i < 2; ++i)
    {
        const CRect& s = m_sEnvReg.rectSystemScreen[i];
        const CString prefix = CString::Formatted("Monitor_%d", i);
        store.WriteInt(kSystemInfo, prefix + "__X", s.left);
        store.WriteInt(kSystemInfo, prefix + "__Y", s.top);
        store.WriteInt(kSystemInfo, prefix + "_CX", s.Width());
        store.WriteInt(kSystemInfo, prefix + "_CY", s.Height());
    }
    return true;
}
