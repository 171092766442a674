#pragma once
// What the caption bars need of the main frame: its view states and toggles, its bars and
// display views, and the diagram's resize. The frame implements it.

#include "platform/CWnd.h"

class ISizingBarFrame
{
public:
    // The bars in the order the caption bar compares them.
    enum BarSlot
    {
        BAR_TORQUE,
        BAR_ANGLE,
        BAR_SPEED,
        BAR_POWER,
        BAR_LIGHT,
        BAR_DIAGRAM,
        BAR_NAVIGATION,
        BAR_COUNT
    };

    virtual ~ISizingBarFrame() = default;
    // The view-state entries: 0 to 4 the digital views, 5 the diagram bar, 6 the navigation
    // bar; 1 shown, 0 hidden, 2 unavailable.
    virtual int* GetViewStates() = 0;
    // The toggle of digital view index, run as its menu command (10013 + index).
    virtual void RunViewCommand(UINT id) = 0;
    virtual void OnViewDiagramBar() = 0;
    virtual void OnViewNavigationBar() = 0;
    // A bar was hidden behind the frame's back: the frame runs that bar's toggle.
    virtual BOOL OnBarHidden(HWND hWndBar) = 0;
    virtual bool IsStartUpPending() const = 0;
    virtual CWnd* GetBarWindow(int slot) = 0;
    // The digital display view of torque (0), angle, speed or power (3); null when not there.
    virtual CWnd* GetDisplayView(int index) = 0;
    // The diagram view fills the diagram bar's client rectangle.
    virtual void ResizeToBar(HWND bar, int left, int top, int right, int bottom) = 0;
};
