/*
 * Runs a Qt progress bar by the Windows rules, through methods or PBM_ messages that end in the
 * same methods. The range as set is kept in two properties of the bar, because the bar's own range
 * differs when the set one is empty.
 */
#include "CProgressCtrl.h"

#include <QProgressBar>

namespace
{
// The range as set lives with the bar, so an object attached later reads the same.
constexpr const char* kLower = "tormedaLower";
constexpr const char* kUpper = "tormedaUpper";
} // namespace

QWidget* CProgressCtrl::CreateHost(QWidget* parent, DWORD)
{
    auto* bar = new CHost<QProgressBar>(parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setProperty(kLower, 0);
    bar->setProperty(kUpper, 100);
    return bar;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    ASSERT_GUI_THREAD();
    auto* bar = qobject_cast<QProgressBar*>(m_host.data());
    if (!bar)
        return;
    bar->setProperty(kLower, lower);
    bar->setProperty(kUpper, upper);
    // Read before setRange, which resets the bar when its value falls outside the new range.
    const int pos = GetPos();
    // An empty range would make Qt's bar a busy indicator; Windows shows an empty bar.
    bar->setRange(lower, upper > lower ? upper : lower + 1);
    // std::clamp needs its bounds in order; with a range of 50 to 20 the position becomes 50.
    bar->setValue(std::clamp(pos, lower, std::max(lower, upper)));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    // Gives the range as set: after 50 to 50 the bar itself holds 50 to 51.
    lower = m_host ? m_host->property(kLower).toInt() : 0;
    upper = m_host ? m_host->property(kUpper).toInt() : 0;
}

int CProgressCtrl::SetPos(int pos)
{
    ASSERT_GUI_THREAD();
    auto* bar = qobject_cast<QProgressBar*>(m_host.data());
    if (!bar)
        return 0;
    const int old = GetPos();
    int lower = 0, upper = 0;
    GetRange(lower, upper);
    bar->setValue(std::clamp(pos, lower, std::max(lower, upper)));
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* bar = qobject_cast<QProgressBar*>(m_host.data());
    // A bar that was reset holds a value below its minimum; that reads as the minimum.
    return bar ? std::max(bar->value(), bar->minimum()) : 0;
}

LRESULT CProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case PBM_SETRANGE:
    {
        int lo = 0, hi = 0;
        GetRange(lo, hi);
        // The 16-bit range travels in the two halves of lParam.
        SetRange(static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam))));
        // The answer is the range from before the call, lower end in the low half: 0 to 100 gives
        // 100 << 16.
        return static_cast<LRESULT>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
    }
    case PBM_SETRANGE32:
        SetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case PBM_SETPOS:
        return SetPos(static_cast<int>(wParam));
    case PBM_GETPOS:
        return GetPos();
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
