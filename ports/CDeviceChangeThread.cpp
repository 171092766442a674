/*
 * Waits for device events, lending messages, hang-ups and the close event, and turns the device
 * side of these into broadcasts. Events from the source pass through NoteDeviceEvent, which keeps
 * m_present current, then through HandleDeviceEvent, which lets Translate choose the broadcasts
 * and gives each to the receiver and then to the handler's queue for the owner. CatchUp and
 * HandleHangUp make up events of their own and enter at HandleDeviceEvent. InitInstance must set
 * the ready event and ExitInstance the ended event, because the handler waits for both without a
 * limit.
 */
#include "CDeviceChangeThread.h"

#include "CDeviceChangeHandler.h"
#include "CDeviceChangeReceiver.h"
#include "CPortList.h"
#include "CPortMan.h"

#include "platform/CTrace.h"

#include <exception>
#include <system_error>

CDeviceChangeThread::CDeviceChangeThread(CPortMan* manager, CDeviceChangeHandler* handler)
    : m_pManager(manager), m_pHandler(handler)
{
}

// Join only waits and does not ask the thread to end; the handler sets the close event first.
CDeviceChangeThread::~CDeviceChangeThread()
{
    Join();
}

bool CDeviceChangeThread::Start()
{
    try
    {
        m_thread = std::thread(
            [this]
            {
                if (InitInstance())
                    Run();
                ExitInstance();
            });
    }
    catch (const std::system_error& e)
    {
        Trace(TraceLevel::Error, "ports: no device-change thread: %s", e.what());
        return false;
    }
    return true;
}

void CDeviceChangeThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CDeviceChangeThread::InitInstance()
{
    if (m_pHandler->OwnsReceiver())
    {
        m_pReceiver = std::make_unique<CDeviceChangeReceiver>(m_pManager, m_pHandler->Channel());
        m_pHandler->RegisterOn(m_pReceiver->GetSafeHwnd());
    }
    // Taken after the source listens, so that nothing falls between the picture and the events.
    if (IDeviceMonitor* monitor = m_pHandler->Monitor(); monitor && monitor->Fd() >= 0)
        for (const CDeviceEvent& e : monitor->Enumerate())
            m_present[e.strNode.str()] = e.strSubsystem;
    m_pHandler->ReadyEvent().Set();
    return true;
}

// The receiver is destroyed on the thread that made it, and before the ended event lets the
// handler's destructor go on.
void CDeviceChangeThread::ExitInstance()
{
    if (m_pReceiver)
        m_pReceiver->OnClose();
    m_pReceiver.reset();
    m_pHandler->EndedEvent().Set();
}

bool CDeviceChangeThread::Closing() const
{
    return m_pHandler->CloseEvent().IsSet();
}

void CDeviceChangeThread::Run()
{
    IDeviceMonitor* monitor = m_pHandler->Monitor();
    bool monitorUsable = monitor && monitor->Fd() >= 0;
    for (;;)
    {
        // The list is built anew in each pass because its optional members shift the indices: with
        // source and endpoint the hang-up event is at 3, with neither it is at 1. The close event
        // stays at 0.
        std::vector<CWaitItem> items{CWaitItem::Of(m_pHandler->CloseEvent())};
        const size_t monitorIndex = items.size();
        if (monitorUsable)
            items.push_back(CWaitItem::Fd(monitor->Fd(), POLLIN));
        const size_t endpointIndex = items.size();
        if (m_pReceiver && m_pReceiver->Fd() >= 0)
            items.push_back(CWaitItem::Fd(m_pReceiver->Fd(), POLLIN));
        const bool endpoint = endpointIndex < items.size();
        const int hangUpIndex = static_cast<int>(items.size());
        items.push_back(CWaitItem::Of(m_pHandler->HangUpEvent()));
        const int r = WaitForAny(items, -1);
        if (r == 0)
            break;
        if (r == WAIT_FAILED_RESULT)
        {
            Trace(TraceLevel::Error, "ports: the device-change thread cannot wait any more");
            break;
        }
        // Both descriptors are judged by revents and not by r, so one pass can serve both when
        // they become ready together.
        if (monitorUsable && items[monitorIndex].revents)
        {
            bool any = false;
            CDeviceEvent e;
            for (CDeviceReceive got; !Closing() && (got = monitor->Receive(e)) != CDeviceReceive::None;)
            {
                any = true;
                if (got == CDeviceReceive::Overflow)
                {
                    CatchUp(*monitor);
                    continue;
                }
                NoteDeviceEvent(e);
                // A mark from HandleHangUp lasts until the next event read for that node. If that
                // is the removal, it was delivered already and is skipped; if it is an add, the
                // mark is cleared and a later removal counts again.
                const bool deliveredByHangUp = m_hungUp.erase(e.strNode.str()) > 0;
                if (deliveredByHangUp && e.strAction == "remove")
                    continue;
                HandleDeviceEvent(e);
            }
            // A source that fails without giving events would keep the thread spinning.
            if (!any && (items[monitorIndex].revents & (POLLERR | POLLHUP | POLLNVAL)))
            {
                Trace(TraceLevel::Warning, "ports: the device source failed; devices go unnoticed now");
                monitorUsable = false;
            }
        }
        // The receiver's own closing flag is set only in ExitInstance, so the close event has to
        // be asked here to stop a long queue.
        if (endpoint && items[endpointIndex].revents)
            m_pReceiver->ReceiveLending([this] { return !Closing(); });
        if (r == hangUpIndex)
            HandleHangUp();
    }
}

void CDeviceChangeThread::HandleHangUp()
{
    if (!m_pManager || m_pManager->GetState() != PORT_STATE_OPEN)
        return;
    const CString node = m_pManager->GetDevicePath();
    if (node.IsEmpty())
        return;
    m_hungUp.insert(node.str());
    HandleDeviceEvent(CDeviceEvent{"remove", "tty", node});
}

// For example, an add of /dev/ttyUSB0 that the list names COM5 gives DBT_DEVICEARRIVAL with COM5,
// then DBT_DEVNODES_CHANGED. A change action, an empty node or another subsystem gives an empty
// result. A removal is looked up without a refresh here, in the list as it stands.
std::vector<std::pair<WPARAM, std::optional<CDeviceBroadcast>>>
CDeviceChangeThread::Translate(CPortMan& manager, const CDeviceEvent& e)
{
    const bool arrival = e.strAction == "add";
    if ((!arrival && e.strAction != "remove") || e.strNode.IsEmpty())
        return {};
    const WPARAM event = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    const bool tty = e.strSubsystem == "tty";
    if (!tty && e.strSubsystem != "hidraw" && e.strSubsystem != "usb")
        return {};
    CPortList& list = manager.PortList();
    // A node that comes may hold another device than before, and a device may come back on
    // another node: discovery finds out which entry the node belongs to now.
    if (arrival)
        list.Refresh();
    if (tty)
    {
        // The port is named as the port list numbers it; a tty that is no port of the list
        // (a console, a pseudo-terminal nobody named) is nothing the program shows.
        const CPortDetailsEx* entry = list.Find(e.strNode);
        if (!entry || entry->strPortName.IsEmpty())
            return {};
        return {{event, CDeviceBroadcast{DBT_DEVTYP_PORT, entry->strPortName}},
                {DBT_DEVNODES_CHANGED, std::nullopt}};
    }
    return {{event, CDeviceBroadcast{DBT_DEVTYP_DEVICEINTERFACE, e.strNode}}};
}

void CDeviceChangeThread::NoteDeviceEvent(const CDeviceEvent& e)
{
    if (e.strNode.IsEmpty())
        return;
    if (e.strAction == "add")
        m_present[e.strNode.str()] = e.strSubsystem;
    else if (e.strAction == "remove")
        m_present.erase(e.strNode.str());
}

// With ttyUSB0 and ttyUSB1 in m_present and ttyUSB1 and ttyUSB2 there now, this delivers the
// removal of ttyUSB0, then the arrival of ttyUSB2; a node in both gives nothing.
void CDeviceChangeThread::CatchUp(IDeviceMonitor& monitor)
{
    Trace(TraceLevel::Warning, "ports: device events were lost; looking at the devices again");
    std::map<std::string, CString> now;
    for (const CDeviceEvent& e : monitor.Enumerate())
        now[e.strNode.str()] = e.strSubsystem;
    std::vector<CDeviceEvent> changes;
    for (const auto& [node, subsystem] : m_present)
        if (!now.count(node))
            changes.push_back(CDeviceEvent{"remove", subsystem, CString(node)});
    for (const auto& [node, subsystem] : now)
        if (!m_present.count(node))
            changes.push_back(CDeviceEvent{"add", subsystem, CString(node)});
    m_present = std::move(now);
    for (const CDeviceEvent& e : changes)
    {
        if (Closing())
            return;
        HandleDeviceEvent(e);
    }
}

void CDeviceChangeThread::HandleDeviceEvent(const CDeviceEvent& e)
{
    for (auto& [event, header] : Translate(*m_pManager, e))
    {
        if (Closing())
            return;
        // Points into the current element and is valid for this pass only; PostToOwner therefore
        // keeps its own copy.
        const CDeviceBroadcast* hdr = header ? &*header : nullptr;
        if (m_pReceiver)
            m_pReceiver->WindowProc(WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(hdr));
        m_pHandler->PostToOwner(event, hdr);
    }
}
