#pragma once
// The monitors of the desktop, as the window placement code sees them. The program fills this
// from Qt's screens; tests describe made-up monitors.

#include "CRect.h"

#include <vector>

struct CMonitorInfo
{
    CRect rect;     // the whole monitor in desktop coordinates
    CRect workArea; // the monitor without panels and task bars
    bool primary = false;
};

class IScreens
{
public:
    virtual ~IScreens() = default;
    // The monitors in the desktop's own order.
    virtual std::vector<CMonitorInfo> Monitors() const = 0;
};

// A fixed list of monitors.
class CStaticScreens : public IScreens
{
public:
    CStaticScreens() = default;
    explicit CStaticScreens(std::vector<CMonitorInfo> monitors) : m_monitors(std::move(monitors)) {}
    void Set(std::vector<CMonitorInfo> monitors) { m_monitors = std::move(monitors); }
    std::vector<CMonitorInfo> Monitors() const override { return m_monitors; }

private:
    std::vector<CMonitorInfo> m_monitors;
};
