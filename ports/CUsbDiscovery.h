#pragma once
// Discovery of HID devices (hidraw nodes, each taken by the first HID port variant that accepts
// it) and of bulk devices (USB devices whose ids stand in the bulk table). Both read the
// machine through udev by default; tests hand in the devices.

#include "CHidInfo.h"
#include "CPortList.h"
#include "CUsbDeviceIds.h"
#include "IUsbTransport.h"

#include <functional>
#include <vector>

// What udev tells of one hidraw node and the USB device behind it.
struct CHidNode
{
    CString strNode; // /dev/hidraw0
    CString strProduct;
    bool bHasSerial = false;
    CString strSerial;
    // Two hex digits, only on a device with more than one interface.
    CString strInterfaceNumber;
    CString strIndexedString2;
};

struct CUsbDeviceNode
{
    CString strNode; // /dev/bus/usb/001/004
    uint16_t vendor = 0;
    uint16_t product = 0;
    CString strProduct;
    CString strSerial;
    CString strSysName; // 1-2.3, where the device is plugged in
};

namespace UsbDiscovery
{
// HidCom, HidPos, SurePosSio, SurePosFlash: the first that accepts names the record.
PortFactory ChooseHidVariant(CHidInfo& info);
// The list's kind word of a HID entry.
DWORD HidEntryKind(const CHidInfo& info);
// The text of string index 2 of a USB device, from its descriptors as sysfs gives them (device
// descriptor, then the configuration): whichever of manufacturer, product, serial or the HID
// interface's own text has index 2; empty when none has.
CString IndexedString2(const std::vector<uint8_t>& descriptors, int interfaceNumber,
                       const CString& manufacturer, const CString& product, const CString& serial,
                       const CString& interfaceText);
} // namespace UsbDiscovery

class CHidDiscoverySource : public IPortDiscoverySource
{
public:
    using Enumerator = std::function<std::vector<CHidNode>()>;
    // Defaults: udev and hidraw.
    explicit CHidDiscoverySource(Enumerator enumerate = {}, UsbTransportOpener open = {});
    void Discover(CPortList& list) override;
    static std::vector<CHidNode> Enumerate();

private:
    Enumerator m_enumerate;
    UsbTransportOpener m_open;
};

class CBulkDiscoverySource : public IPortDiscoverySource
{
public:
    using Enumerator = std::function<std::vector<CUsbDeviceNode>()>;
    explicit CBulkDiscoverySource(std::vector<CUsbId> ids = {UsbDeviceIds::kBulk.begin(),
                                                             UsbDeviceIds::kBulk.end()},
                                  Enumerator enumerate = {});
    void Discover(CPortList& list) override;
    static std::vector<CUsbDeviceNode> Enumerate();

private:
    std::vector<CUsbId> m_ids;
    Enumerator m_enumerate;
};
