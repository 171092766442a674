#pragma once
// The device-change thread's own "window": it hands arrivals and removals to the port manager and
// answers the lending messages of other processes through the manager's lending handlers. Its
// handle is its lending endpoint in the channel (null without a channel). It lives and is called
// on the device-change thread only.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>

class CPortMan;
class CInterProcChannel;
class CInterProcEndpoint;

class CDeviceChangeReceiver
{
public:
    CDeviceChangeReceiver(CPortMan* manager, std::shared_ptr<const CInterProcChannel> channel);
    ~CDeviceChangeReceiver();
    CDeviceChangeReceiver(const CDeviceChangeReceiver&) = delete;
    CDeviceChangeReceiver& operator=(const CDeviceChangeReceiver&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The lending endpoint's descriptor, -1 without one.
    int Fd() const;

    // The message map: WM_DEVICECHANGE and the three lending messages; anything else gives 0.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // From here on nothing is handled.
    void OnClose() { m_bClosing = 1; }
    bool IsClosing() const { return m_bClosing.load() != 0; }
    // Handles the lending messages that wait at the endpoint, in order; stops when closing
    // begins or keepGoing says no.
    void ReceiveLending(const std::function<bool()>& keepGoing = {});

private:
    CPortMan* m_pManager;
    std::unique_ptr<CInterProcEndpoint> m_pEndpoint;
    HWND m_hWnd = nullptr;
    std::atomic<BYTE> m_bClosing{0};
    UINT m_uQuery;
    UINT m_uReply;
    UINT m_uReturn;
};
