#pragma once
// Receives device arrivals and removals for one port manager and hands them to
// CPortMan::OnDeviceChange. This one receives nothing: the manager works without hot-plug
// notices until a receiver on the device events takes its place (through CPortServices).

#include "platform/WinTypes.h"

class CPortMan;

class CDeviceChangeHandler
{
public:
    // window null: the handler runs its own thread and receiver; otherwise the owner window
    // passes its device broadcasts to CPortMan::OnDeviceChange itself.
    CDeviceChangeHandler(CPortMan* manager, HWND window) : m_pManager(manager), m_hWindow(window) {}
    virtual ~CDeviceChangeHandler() = default;
    CDeviceChangeHandler(const CDeviceChangeHandler&) = delete;
    CDeviceChangeHandler& operator=(const CDeviceChangeHandler&) = delete;

protected:
    CPortMan* m_pManager;
    HWND m_hWindow;
};
