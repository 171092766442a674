#pragma once
// Where device arrivals and removals come from: a descriptor that becomes readable when one
// waits, and the event read from it. The system's source is a udev monitor on the ttys, hidraw
// devices and USB devices; tests hand in their own source.

#include "platform/CString.h"

#include <memory>
#include <vector>

struct CDeviceEvent
{
    CString strAction;    // "add", "remove", "change", ...
    CString strSubsystem; // "tty", "hidraw", "usb"
    CString strNode;      // /dev/ttyUSB0; empty for devices without a node (USB interfaces)
};

enum class CDeviceReceive
{
    None,     // nothing waits
    Event,    // one event was read
    Overflow, // events were lost (the source's buffer ran over); the source still works
};

class IDeviceMonitor
{
public:
    virtual ~IDeviceMonitor() = default;
    // -1 when the source could not be set up; nothing then arrives.
    virtual int Fd() const = 0;
    // One waiting event.
    virtual CDeviceReceive Receive(CDeviceEvent& out) = 0;
    // The devices with a node that are there now, as "add" events of the watched subsystems:
    // what is compared to find out what lost events said.
    virtual std::vector<CDeviceEvent> Enumerate() = 0;
};

struct udev;
struct udev_monitor;

class CUdevDeviceMonitor : public IDeviceMonitor
{
public:
    CUdevDeviceMonitor();
    ~CUdevDeviceMonitor() override;
    CUdevDeviceMonitor(const CUdevDeviceMonitor&) = delete;
    CUdevDeviceMonitor& operator=(const CUdevDeviceMonitor&) = delete;

    int Fd() const override { return m_fd; }
    CDeviceReceive Receive(CDeviceEvent& out) override;
    std::vector<CDeviceEvent> Enumerate() override;

private:
    udev* m_pUdev = nullptr;
    udev_monitor* m_pMonitor = nullptr;
    int m_fd = -1;
};
