/*
 * Reads device events from udev and lists the devices that are there. The constructor opens a
 * monitor for three subsystems and sets m_fd as its last step, so after an earlier failure it is
 * still -1 and Receive answers None. Enumerate needs only m_pUdev and works without the monitor;
 * it gives its findings the form of events, so that both can be handled alike.
 */
#include "CDeviceMonitor.h"

#include "platform/CTrace.h"

#include <cerrno>
#include <libudev.h>

CUdevDeviceMonitor::CUdevDeviceMonitor()
{
    m_pUdev = udev_new();
    if (!m_pUdev)
        return;
    // Events after udev has applied its rules, so that discovery finds the device's properties.
    m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, "udev");
    // The filters are in place before receiving is enabled, so that no event of another subsystem
    // gets in.
    if (!m_pMonitor || udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "hidraw", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "usb", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_pMonitor) < 0)
    {
        Trace(TraceLevel::Warning, "ports: no udev monitor; devices plugged in or out go unnoticed");
        return;
    }
    // The descriptor belongs to the monitor and goes with it; it must not be closed separately.
    m_fd = udev_monitor_get_fd(m_pMonitor);
}

CUdevDeviceMonitor::~CUdevDeviceMonitor()
{
    if (m_pMonitor)
        udev_monitor_unref(m_pMonitor);
    if (m_pUdev)
        udev_unref(m_pUdev);
}

namespace
{
const char* const kSubsystems[] = {"tty", "hidraw", "usb"};

// udev answers null for a property the device lacks, such as the node of a USB interface.
CString Text(const char* s)
{
    return CString(s ? s : "");
}
} // namespace

CDeviceReceive CUdevDeviceMonitor::Receive(CDeviceEvent& out)
{
    if (m_fd < 0)
        return CDeviceReceive::None;
    // Cleared so that an ENOBUFS left from an earlier call is not taken for an overflow.
    errno = 0;
    udev_device* dev = udev_monitor_receive_device(m_pMonitor);
    if (!dev)
    {
        // The kernel drops what does not fit into the socket's buffer (a hub with many devices
        // plugged in at once) and says so once, with ENOBUFS; the socket goes on working.
        return errno == ENOBUFS ? CDeviceReceive::Overflow : CDeviceReceive::None;
    }
    out.strAction = Text(udev_device_get_action(dev));
    out.strSubsystem = Text(udev_device_get_subsystem(dev));
    out.strNode = Text(udev_device_get_devnode(dev));
    udev_device_unref(dev);
    return CDeviceReceive::Event;
}

std::vector<CDeviceEvent> CUdevDeviceMonitor::Enumerate()
{
    std::vector<CDeviceEvent> out;
    if (!m_pUdev)
        return out;
    for (const char* subsystem : kSubsystems)
    {
        udev_enumerate* en = udev_enumerate_new(m_pUdev);
        if (en && udev_enumerate_add_match_subsystem(en, subsystem) >= 0 &&
            udev_enumerate_scan_devices(en) >= 0)
        {
            udev_list_entry* item;
            udev_list_entry_foreach(item, udev_enumerate_get_list_entry(en))
            {
                udev_device* dev = udev_device_new_from_syspath(m_pUdev, udev_list_entry_get_name(item));
                // The device may have gone between the scan and this lookup.
                if (!dev)
                    continue;
                const CString node = Text(udev_device_get_devnode(dev));
                if (!node.IsEmpty())
                    out.push_back(CDeviceEvent{"add", subsystem, node});
                udev_device_unref(dev);
            }
        }
        if (en)
            udev_enumerate_unref(en);
    }
    return out;
}
