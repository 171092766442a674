#pragma once
// Device arrivals and removals for one port manager. Built with a setup, the handler runs the
// device-change thread, which listens to the device source and, without an owner window, keeps
// the receiver that hands each change to CPortMan::OnDeviceChange and answers lending messages.
// Each change also reaches the owner window as WM_DEVICECHANGE on the GUI thread, after the
// manager has handled it; with an owner window given, only the owner receives it and must pass
// it on to the manager itself.
//
// Built without a setup (as the manager does when it is handed no maker) the handler receives
// nothing.

#include "CDeviceMonitor.h"
#include "CPortServices.h"
#include "PortDefs.h"

#include "platform/CSync.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CPortMan;
class CDeviceChangeThread;
class CInterProcChannel;
class CMsgTarget;

struct CDeviceChangeSetup
{
    // Null: the udev monitor.
    std::function<std::unique_ptr<IDeviceMonitor>()> makeMonitor;
    // Null: no lending endpoint.
    std::shared_ptr<const CInterProcChannel> channel;
};

class CDeviceChangeHandler
{
public:
    // window null: the handler runs its own thread and receiver; otherwise the owner window
    // passes its device broadcasts to CPortMan::OnDeviceChange itself.
    CDeviceChangeHandler(CPortMan* manager, HWND window);
    CDeviceChangeHandler(CPortMan* manager, HWND window, const CDeviceChangeSetup& setup);
    virtual ~CDeviceChangeHandler();
    CDeviceChangeHandler(const CDeviceChangeHandler&) = delete;
    CDeviceChangeHandler& operator=(const CDeviceChangeHandler&) = delete;

    // A maker for CPortServices.
    static std::function<std::unique_ptr<CDeviceChangeHandler>(CPortMan*, HWND)>
    Maker(CDeviceChangeSetup setup);

    // Stores the window that the changes are meant for and sets up the device source.
    void RegisterOn(HWND window);
    HWND NotifyWindow() const { return m_hWindow; }
    bool HasThread() const { return m_pThread != nullptr; }
    bool OwnsReceiver() const { return m_bOwnReceiver; }

    // For the device-change thread.
    CPortMan* Manager() const { return m_pManager; }
    IDeviceMonitor* Monitor() const { return m_pMonitor.get(); }
    const std::shared_ptr<const CInterProcChannel>& Channel() const { return m_setup.channel; }
    CEvent& CloseEvent() { return m_evClose; }
    CEvent& ReadyEvent() { return m_evReady; }
    CEvent& EndedEvent() { return m_evEnded; }
    // Any thread: the manager's open device hung up. The device-change thread delivers it as
    // the removal of that device, once, unless the port was closed meanwhile.
    void ReportHangUp() { m_evHangUp.Set(); }
    CEvent& HangUpEvent() { return m_evHangUp; }
    // Queues a copy of a change for the owner window; header may be null.
    void PostToOwner(WPARAM event, const CDeviceBroadcast* header);
    // GUI thread: hands the oldest queued copy to the owner.
    void DeliverToOwner();

private:
    CPortMan* m_pManager;
    HWND m_hWindow = nullptr;
    HWND m_hOwner = nullptr;
    bool m_bOwnReceiver = false;
    CDeviceChangeSetup m_setup;
    std::unique_ptr<IDeviceMonitor> m_pMonitor;
    std::unique_ptr<CDeviceChangeThread> m_pThread;
    CEvent m_evReady{true, false};
    CEvent m_evHangUp;
    CEvent m_evEnded{true, false};
    // The WM_CLOSE of the receiver: set once, when closing begins.
    CEvent m_evClose{true, false};
    std::unique_ptr<CMsgTarget> m_pForwarder;
    std::mutex m_mutex;
    std::deque<std::pair<WPARAM, std::optional<CDeviceBroadcast>>> m_copies;
};

// Fills the services' makers with the system's device source and the lending channel of the
// user's session.
void UseSystemDeviceChanges(CPortServices& services);
