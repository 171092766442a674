/*
 * Ties the device-change thread to the port manager and the owner window. The constructor that
 * takes a setup puts a forwarder on the owner's message queue, starts the thread and returns once
 * the thread reports ready. From then on the thread calls PostToOwner, which queues a copy under
 * m_mutex and posts a message; the forwarder answers it with DeliverToOwner. On closing, the
 * thread ends first, then the source and the forwarder go.
 */
#include "CDeviceChangeHandler.h"

#include "CDeviceChangeThread.h"
#include "CInterProcChannel.h"
#include "CInterProcCommPortBorrow.h"
#include "CPortMan.h"

#include "platform/CMessageQueue.h"

namespace
{
// The forwarder's only message: a copy for the owner waits.
constexpr UINT WM_DEVICECHANGE_COPY = WM_APP + 0x62;

class CDeviceChangeForwarder : public CMsgTarget
{
public:
    CDeviceChangeForwarder(CMessageQueue& queue, CDeviceChangeHandler& handler)
        : CMsgTarget(queue), m_handler(handler)
    {
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DEVICECHANGE_COPY)
        {
            m_handler.DeliverToOwner();
            return 0;
        }
        return CMsgTarget::WindowProc(message, wParam, lParam);
    }

private:
    CDeviceChangeHandler& m_handler;
};
} // namespace

CDeviceChangeHandler::CDeviceChangeHandler(CPortMan* manager, HWND window)
    : m_pManager(manager), m_hWindow(window)
{
}

CDeviceChangeHandler::CDeviceChangeHandler(CPortMan* manager, HWND window, const CDeviceChangeSetup& setup)
    : m_pManager(manager), m_bOwnReceiver(window == nullptr), m_setup(setup)
{
    m_hOwner = window ? window : (manager ? manager->GetOwnerWindow() : nullptr);
    // Copies reach the owner through its own queue, so that the device-change thread never
    // waits for the GUI thread.
    if (CMessageQueue* queue = CMessageQueue::QueueOf(m_hOwner))
        m_pForwarder = std::make_unique<CDeviceChangeForwarder>(*queue, *this);
    // With a window the source is made here, before the thread starts; without one the thread
    // makes it in InitInstance, once its receiver exists.
    if (window)
        RegisterOn(window);
    m_pThread = std::make_unique<CDeviceChangeThread>(manager, this);
    if (!m_pThread->Start())
    {
        // No thread will set the ready or ended event now, so waiting for either would never end;
        // the null pointer also makes the destructor skip its wait.
        m_pThread.reset();
        return;
    }
    m_evReady.Wait(-1);
}

// The thread uses the monitor and the forwarder through this object, so both are released only
// after Join.
CDeviceChangeHandler::~CDeviceChangeHandler()
{
    if (m_pThread)
    {
        m_evClose.Set();
        m_evEnded.Wait(-1);
        m_pThread->Join();
        m_pThread.reset();
    }
    m_pMonitor.reset();
    m_pForwarder.reset();
}

std::function<std::unique_ptr<CDeviceChangeHandler>(CPortMan*, HWND)>
CDeviceChangeHandler::Maker(CDeviceChangeSetup setup)
{
    return [setup](CPortMan* manager, HWND window)
    { return std::make_unique<CDeviceChangeHandler>(manager, window, setup); };
}

void CDeviceChangeHandler::RegisterOn(HWND window)
{
    m_hWindow = window;
    m_pMonitor.reset();
    m_pMonitor = m_setup.makeMonitor ? m_setup.makeMonitor() : std::make_unique<CUdevDeviceMonitor>();
}

void CDeviceChangeHandler::PostToOwner(WPARAM event, const CDeviceBroadcast* header)
{
    if (!m_pForwarder)
        return;
    {
        // Queued before the message is posted, so that DeliverToOwner finds the copy. The caller's
        // header may be gone by then, so its value is stored.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copies.emplace_back(event, header ? std::optional<CDeviceBroadcast>(*header) : std::nullopt);
    }
    m_pForwarder->PostMessage(WM_DEVICECHANGE_COPY);
}

void CDeviceChangeHandler::DeliverToOwner()
{
    std::pair<WPARAM, std::optional<CDeviceBroadcast>> copy;
    {
        // The lock ends before SendMessage, so the device-change thread can queue further changes
        // while the owner is busy with this one.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_copies.empty())
            return;
        copy = std::move(m_copies.front());
        m_copies.pop_front();
    }
    // The header is valid while the owner handles the message, as a broadcast's was.
    ::SendMessage(m_hOwner, WM_DEVICECHANGE, copy.first,
                  copy.second ? reinterpret_cast<LPARAM>(&*copy.second) : 0);
}

void UseSystemDeviceChanges(CPortServices& services)
{
    auto channel = std::make_shared<const CInterProcChannel>();
    services.makeDeviceChangeHandler = CDeviceChangeHandler::Maker(CDeviceChangeSetup{{}, channel});
    services.makeLending = [channel](CPortMan*)
    { return std::make_unique<CInterProcCommPortBorrow>(channel); };
}
