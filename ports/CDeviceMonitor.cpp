#include "CDeviceMonitor.h"

#include "platform/CTrace.h"

#include <libudev.h>

CUdevDeviceMonitor::CUdevDeviceMonitor()
{
    m_pUdev = udev_new();
    if (!m_pUdev)
        return;
    // Events after udev has applied its rules, so that discovery finds the device's properties.
    m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, "udev");
    if (!m_pMonitor || udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "hidraw", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "usb", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_pMonitor) < 0)
    {
        Trace(TraceLevel::Warning, "ports: no udev monitor; devices plugged in or out go unnoticed");
        return;
    }
    m_fd = udev_monitor_get_fd(m_pMonitor);
}

CUdevDeviceMonitor::~CUdevDeviceMonitor()
{
    if (m_pMonitor)
        udev_monitor_unref(m_pMonitor);
    if (m_pUdev)
        udev_unref(m_pUdev);
}

bool CUdevDeviceMonitor::Receive(CDeviceEvent& out)
{
    if (m_fd < 0)
        return false;
    udev_device* dev = udev_monitor_receive_device(m_pMonitor);
    if (!dev)
        return false;
    auto text = [](const char* s) { return CString(s ? s : ""); };
    out.strAction = text(udev_device_get_action(dev));
    out.strSubsystem = text(udev_device_get_subsystem(dev));
    out.strNode = text(udev_device_get_devnode(dev));
    udev_device_unref(dev);
    return true;
}
