#pragma once
// The thread beside the GUI thread that waits for device changes and lending messages. It makes
// its receiver (when the handler has no owner window), sets the handler's ready event, and runs
// until the handler's close event; on its way out it sets the ended event.
//
// A tty that comes or goes becomes DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE with a port
// header carrying its "COMn" name, followed by DBT_DEVNODES_CHANGED; a hidraw or USB device node
// becomes the same events with a device-interface header carrying its path. When the source
// reports lost events, the devices there are listed again and what changed meanwhile is
// delivered as removals and arrivals; the thread goes on listening.

#include "CDeviceMonitor.h"
#include "PortDefs.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CPortMan;
class CDeviceChangeHandler;
class CDeviceChangeReceiver;

class CDeviceChangeThread
{
public:
    CDeviceChangeThread(CPortMan* manager, CDeviceChangeHandler* handler);
    ~CDeviceChangeThread();
    CDeviceChangeThread(const CDeviceChangeThread&) = delete;
    CDeviceChangeThread& operator=(const CDeviceChangeThread&) = delete;

    // False when the thread cannot be started.
    bool Start();
    // Waits until the thread has ended (after the handler's close event).
    void Join();

    // The changes one device event stands for, in the order they are delivered; ttys that the
    // port list does not know stand for none.
    static std::vector<std::pair<WPARAM, std::optional<CDeviceBroadcast>>> Translate(CPortMan& manager,
                                                                                     const CDeviceEvent& e);

private:
    bool InitInstance();
    void Run();
    void ExitInstance();
    void HandleDeviceEvent(const CDeviceEvent& e);
    // Keeps the picture of the devices that are there up to date.
    void NoteDeviceEvent(const CDeviceEvent& e);
    // After lost events: what changed since the picture becomes removals, then arrivals.
    void CatchUp(IDeviceMonitor& monitor);
    // The manager's device hung up: its removal, unless the port is no longer open.
    void HandleHangUp();
    bool Closing() const;

    CPortMan* m_pManager;
    CDeviceChangeHandler* m_pHandler;
    std::unique_ptr<CDeviceChangeReceiver> m_pReceiver;
    std::thread m_thread;
    // Device thread only: the nodes there are, with their subsystems.
    std::map<std::string, CString> m_present;
    // Device thread only: nodes whose removal a hang-up delivered; the source's own removal
    // of such a node is not delivered again.
    std::set<std::string> m_hungUp;
};
