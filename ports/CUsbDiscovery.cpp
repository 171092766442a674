/*
 * Fills the port list with HID devices and with devices driven through bulk pipes.
 * ForEachUdevDevice serves both Enumerate functions, which copy what they need into plain nodes,
 * so Discover can also run on the nodes of an injected enumerator. A HID node is opened, read into
 * a CHidInfo and offered to the port classes in turn; the first to accept supplies the factory,
 * and the info moves into the entry. Bulk devices are picked by the id table alone and are not
 * opened here.
 */
#include "CUsbDiscovery.h"

#include "CHidrawTransport.h"
#include "CPortBulk.h"
#include "CPortHidCom.h"
#include "CPortHidPos.h"
#include "CPortHidSurePosFlash.h"
#include "CPortHidSurePosSio.h"

#include "platform/CTrace.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libudev.h>

namespace
{
CString UdevText(const char* s)
{
    return CString(s ? s : "");
}

// A file that cannot be read gives an empty vector, which IndexedString2 answers with an empty
// text.
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs f for every device of the subsystem (and devtype, when given) that udev lists.
template <class F> void ForEachUdevDevice(const char* subsystem, const char* devtype, F f)
{
    udev* u = udev_new();
    if (!u)
        return;
    udev_enumerate* en = udev_enumerate_new(u);
    if (en && udev_enumerate_add_match_subsystem(en, subsystem) >= 0 &&
        (!devtype || udev_enumerate_add_match_property(en, "DEVTYPE", devtype) >= 0) &&
        udev_enumerate_scan_devices(en) >= 0)
    {
        udev_list_entry* item;
        udev_list_entry_foreach(item, udev_enumerate_get_list_entry(en))
        {
            if (udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(item)))
            {
                // f only borrows dev: the strings it gets from udev go with the unref below, so it
                // has to copy them.
                f(dev);
                udev_device_unref(dev);
            }
        }
    }
    if (en)
        udev_enumerate_unref(en);
    udev_unref(u);
}

// Returns false only when the device has no node to open; other missing data just leave fields
// empty. The parents fetched here belong to dev and must not be released.
bool ReadHidNode(udev_device* dev, CHidNode& node)
{
    node.strNode = UdevText(udev_device_get_devnode(dev));
    if (node.strNode.IsEmpty())
        return false;
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    if (!usb)
    {
        // Bluetooth and I2C devices: what the HID core knows.
        if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr))
        {
            node.strProduct = UdevText(udev_device_get_property_value(hid, "HID_NAME"));
            node.strSerial = UdevText(udev_device_get_property_value(hid, "HID_UNIQ"));
            // Here an empty HID_UNIQ counts as no serial number, while for USB below the presence
            // of the attribute decides.
            node.bHasSerial = !node.strSerial.IsEmpty();
        }
        return true;
    }
    node.strProduct = UdevText(udev_device_get_sysattr_value(usb, "product"));
    const char* serial = udev_device_get_sysattr_value(usb, "serial");
    node.bHasSerial = serial != nullptr;
    node.strSerial = UdevText(serial);
    CString ifNumber, ifText;
    if (udev_device* usbIf = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface"))
    {
        ifNumber = UdevText(udev_device_get_sysattr_value(usbIf, "bInterfaceNumber"));
        ifText = UdevText(udev_device_get_sysattr_value(usbIf, "interface"));
        // The number is used twice below: as text for the node and, read as hexadecimal, to find
        // the interface descriptor ("0a" is interface 10).
        ifNumber.Trim();
    }
    CString interfaces = UdevText(udev_device_get_sysattr_value(usb, "bNumInterfaces"));
    interfaces.Trim();
    // Only a device with several interfaces names the one it is reached by.
    if (std::atoi(interfaces.GetString()) > 1)
        node.strInterfaceNumber = CString(ifNumber).MakeLower();
    // This sysfs file holds the raw device descriptor followed by the configuration descriptors,
    // so no request to the device is needed.
    const auto descriptors = ReadFileBytes(std::string(udev_device_get_syspath(usb)) + "/descriptors");
    node.strIndexedString2 = UsbDiscovery::IndexedString2(
        descriptors, static_cast<int>(std::strtol(ifNumber.GetString(), nullptr, 16)),
        UdevText(udev_device_get_sysattr_value(usb, "manufacturer")), node.strProduct, node.strSerial,
        ifText);
    return true;
}
} // namespace

namespace UsbDiscovery
{
// The order of the list decides when more than one class would accept. info is not const, and
// Discover reads the display name and the kind from it only after this call; keep that order.
PortFactory ChooseHidVariant(CHidInfo& info)
{
    for (auto accept : {&CPortHidCom::Accept, &CPortHidPos::Accept, &CPortHidSurePosSio::Accept,
                        &CPortHidSurePosFlash::Accept})
        if (PortFactory factory = accept(info))
            return factory;
    return nullptr;
}

DWORD HidEntryKind(const CHidInfo& info)
{
    // With kind bits 0x10 this gives 0x16 for a default kind and 0x400016 otherwise. The parts are
    // added, not ORed, so overlapping bits would carry.
    return info.m_dwKindBits + 0x6 + (info.m_bDefaultKind ? 0 : 0x400000);
}

// Finds the text of string descriptor 2 without asking the device: it looks for the descriptor
// field that refers to index 2 and returns the matching text from sysfs. If byte 14 is 1 and byte
// 15 is 2, the answer is the product. Otherwise it walks the descriptors by their length bytes;
// after a 9-byte configuration descriptor at 18, an interface descriptor starts at 27 with its
// string index at 35.
CString IndexedString2(const std::vector<uint8_t>& d, int interfaceNumber, const CString& manufacturer,
                       const CString& product, const CString& serial, const CString& interfaceText)
{
    constexpr uint8_t kIndex = 2;
    // A device descriptor is 18 bytes long and has type 1; bytes 14 to 16 are its manufacturer,
    // product and serial number indexes.
    if (d.size() < 18 || d[0] != 18 || d[1] != 1)
        return CString();
    if (d[14] == kIndex)
        return manufacturer;
    if (d[15] == kIndex)
        return product;
    if (d[16] == kIndex)
        return serial;
    // Interface descriptors of the configuration that follows: length, type 4, number, ...,
    // iInterface at offset 8.
    for (size_t pos = 18; pos + 1 < d.size() && d[pos] >= 2; pos += d[pos])
        if (d[pos + 1] == 4 && d[pos] >= 9 && pos + 8 < d.size() && d[pos + 2] == interfaceNumber &&
            d[pos + 8] == kIndex)
            return interfaceText;
    // Nothing refers to index 2, or the walk stopped at a length below 2, which could not lead to
    // a next descriptor.
    return CString();
}
} // namespace UsbDiscovery

CHidDiscoverySource::CHidDiscoverySource(Enumerator enumerate, UsbTransportOpener open)
    : m_enumerate(enumerate ? std::move(enumerate) : Enumerator(&CHidDiscoverySource::Enumerate)),
      m_open(open ? std::move(open) : UsbTransportOpener(&OpenHidraw))
{
}

void CHidDiscoverySource::Discover(CPortList& list)
{
    // Devices without a serial number are told apart by their order in this refresh.
    int withoutSerial = 0;
    for (const CHidNode& node : m_enumerate())
    {
        std::unique_ptr<IUsbTransport> device = m_open(node.strNode);
        if (!device)
        {
            // hidraw nodes belong to root unless a udev rule gives them to the user.
            Trace(TraceLevel::Debug, "ports: %s cannot be opened: %s", node.strNode.GetString(),
                  strerror(errno));
            continue;
        }
        auto info = std::make_unique<CHidInfo>();
        info->Read(*device);
        // The node is closed before the entry is made; the port opens it anew by strDevicePath.
        device.reset();
        // The texts from udev go in after Read and before the variants are tried, so that each
        // Accept finds them in place.
        info->m_strProduct = node.strProduct.IsEmpty() ? CString("Device") : node.strProduct;
        info->m_strIndexedString2 = node.strIndexedString2;
        info->m_strInterfaceNumber = node.strInterfaceNumber;
        // "?" stands for "no serial number" and is replaced just below. The first such device
        // becomes NoSerNum0; one that no class accepts uses up a number too.
        info->m_strSerialNumber = node.bHasSerial ? node.strSerial : CString("?");
        if (info->m_strSerialNumber == "?")
            info->m_strSerialNumber.Format("NoSerNum%i", withoutSerial++);
        PortFactory factory = UsbDiscovery::ChooseHidVariant(*info);
        if (!factory)
            continue;
        auto entry = std::make_unique<CPortDetailsEx>();
        // Everything the entry copies from info must be taken before info is moved into it.
        entry->strDisplayName = info->m_strDisplayName;
        entry->strDevicePath = node.strNode;
        entry->dwKind = UsbDiscovery::HidEntryKind(*info);
        entry->pfnFactory = factory;
        entry->pInfo = std::move(info);
        list.Add(std::move(entry));
    }
}

std::vector<CHidNode> CHidDiscoverySource::Enumerate()
{
    std::vector<CHidNode> out;
    ForEachUdevDevice("hidraw", nullptr,
                      [&](udev_device* dev)
                      {
                          CHidNode node;
                          if (ReadHidNode(dev, node))
                              out.push_back(node);
                      });
    return out;
}

CBulkDiscoverySource::CBulkDiscoverySource(std::vector<CUsbId> ids, Enumerator enumerate)
    : m_ids(std::move(ids)),
      m_enumerate(enumerate ? std::move(enumerate) : Enumerator(&CBulkDiscoverySource::Enumerate))
{
}

void CBulkDiscoverySource::Discover(CPortList& list)
{
    // With no ids nothing could match, so the walk over the USB devices is spared.
    if (m_ids.empty())
        return;
    int number = 0;
    for (const CUsbDeviceNode& dev : m_enumerate())
    {
        if (!UsbDeviceIds::Contains(m_ids, dev.vendor, dev.product))
            continue;
        auto entry = std::make_unique<CPortDetailsEx>();
        entry->strDevicePath = dev.strNode;
        entry->dwKind = 10;
        entry->strDescription = dev.strProduct.IsEmpty() ? CString("Unknown Bulk Device") : dev.strProduct;
        // Counts matching devices only, so the first one is Bulk1 whatever else is plugged in.
        entry->strPortName.Format("Bulk%i", ++number);
        // Without a serial number the sysfs name, such as "1-2", tells devices apart; it names the
        // USB port they sit in.
        const CString instance = dev.strSerial.IsEmpty() ? dev.strSysName : dev.strSerial;
        if (!instance.IsEmpty())
            entry->strDisplayName = entry->strDescription + "  " + instance;
        entry->pfnFactory = &CPortBulk::Create;
        list.Add(std::move(entry));
    }
}

std::vector<CUsbDeviceNode> CBulkDiscoverySource::Enumerate()
{
    std::vector<CUsbDeviceNode> out;
    ForEachUdevDevice("usb", "usb_device",
                      [&](udev_device* dev)
                      {
                          CUsbDeviceNode node;
                          node.strNode = UdevText(udev_device_get_devnode(dev));
                          // Leaves the lambda only, so the walk goes on with the next device.
                          if (node.strNode.IsEmpty())
                              return;
                          auto hex = [&](const char* attr)
                          {
                              const char* v = udev_device_get_sysattr_value(dev, attr);
                              // sysfs gives ids as hexadecimal digits without a prefix, so the
                              // base must be stated: "0536" is 0x0536. A missing attribute gives
                              // 0.
                              return static_cast<uint16_t>(v ? std::strtoul(v, nullptr, 16) : 0);
                          };
                          node.vendor = hex("idVendor");
                          node.product = hex("idProduct");
                          node.strProduct = UdevText(udev_device_get_sysattr_value(dev, "product"));
                          node.strSerial = UdevText(udev_device_get_sysattr_value(dev, "serial"));
                          node.strSysName = UdevText(udev_device_get_sysname(dev));
                          out.push_back(node);
                      });
    return out;
}
