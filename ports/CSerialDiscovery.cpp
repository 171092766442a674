/*
 * Turns udev's tty list and the text of an environment variable into port list entries. Enumerate
 * copies udev properties into plain CTtyDevice values, so filtering, identity, description and
 * kind are worked out without touching udev again. Both sources end in AddSerialPort, which gets
 * the COM number for an identity from the number store. CExtraPortsSource looks for its paths
 * among the entries already in the list, so it must run after the udev source for udev's entry to
 * be the one that is kept.
 */
#include "CSerialDiscovery.h"

#include "CPortCom.h"

#include <cstdlib>
#include <libudev.h>
#include <sys/stat.h>

namespace SerialDiscovery
{
bool IsRealSerialPort(const CTtyDevice& tty)
{
    // A tty whose driver offers no "type" attribute has an empty strSerialType and passes; only
    // the text "0" is turned away below.
    if (tty.strNode.IsEmpty() || !tty.bHasDriver)
        return false;
    return tty.strSerialType != "0";
}

// The result is the key under which the number store looks up the COM number, so a change of its
// format makes a known device look new. Serial "Acme_X_A1" with interface "00" gives
// "Acme_X_A1-if00"; "Acme_X" without a serial number, on path "pci-1", gives "Acme_X@pci-1".
CString Identity(const CTtyDevice& tty)
{
    // ID_SERIAL holds vendor and model, and the serial number only when the device has one.
    // Identical adapters without one (common USB-serial cables) are told apart by the socket
    // they sit in; ID_PATH also names the interface of a port of a multi-port adapter.
    if (!tty.strIdSerial.IsEmpty() && !tty.strSerialShort.IsEmpty())
    {
        // One adapter with several ports has one serial number for all of them.
        if (!tty.strInterfaceNum.IsEmpty())
            return tty.strIdSerial + "-if" + tty.strInterfaceNum;
        return tty.strIdSerial;
    }
    const CString model = tty.strIdSerial.IsEmpty() ? tty.strModel : tty.strIdSerial;
    if (!tty.strIdPath.IsEmpty())
        return model.IsEmpty() ? tty.strIdPath : model + "@" + tty.strIdPath;
    // Without a path the interface number still keeps the ports of one adapter apart.
    if (!tty.strIdSerial.IsEmpty())
        return tty.strInterfaceNum.IsEmpty() ? tty.strIdSerial
                                             : tty.strIdSerial + "-if" + tty.strInterfaceNum;
    return tty.strNode;
}

CString Description(const CTtyDevice& tty)
{
    // The product text comes straight from the USB device and is shown as it is; only udev's model
    // needs the clean-up below.
    if (!tty.strProduct.IsEmpty())
        return tty.strProduct;
    if (!tty.strModel.IsEmpty())
    {
        CString model = tty.strModel;
        // udev writes underscores for blanks in ID_MODEL: "USB_Serial" is shown as "USB Serial".
        model.Replace('_', ' ');
        return model;
    }
    return "Serial Port";
}

// Looks for each row's text anywhere in the upper-cased name. "serial8250" contains SERIAL and
// gives 0x60; "ftdi_sio" contains none of the texts and gives 0xA0.
DWORD KindOfDriver(const CString& driver)
{
    static const struct
    {
        // Must be upper case, as it is searched for in an upper-cased copy. Row order counts too:
        // a name with FTSERIAL in it matches FTSER before SERIAL is tried.
        const char* text;
        DWORD kind;
    } kRows[] = {{"HHPCDC", 0x400122}, {"MTLGPOS2", 0x822}, {"FTSER", 0x222},
                 {"SER2PL", 0x422},    {"OXSER", 0x1060},   {"SERIAL", 0x60}};
    if (driver.IsEmpty())
        return 1;
    const CString upper = CString(driver).MakeUpper();
    for (const auto& row : kRows)
        if (upper.Find(row.text) >= 0)
            return row.kind;
    return 0xA0;
}

void AddSerialPort(CPortList& list, CComNumberStore& numbers, const CString& node, const CString& identity,
                   const CString& description, DWORD kind)
{
    const int n = numbers.NumberFor(identity);
    // Zero means there is no number for this identity; the device is then left out instead of
    // being listed as COM0.
    if (n == 0)
        return;
    auto e = std::make_unique<CPortDetailsEx>();
    e->strPortName.Format("COM%i", n);
    // Parentheses, not square brackets: the protocol's name handling gives brackets a meaning.
    e->strDescription = description + " (" + node + ")";
    e->strFriendlyName = e->strDescription;
    e->strDevicePath = node;
    // CExtraPortsSource::Discover compares this with the path to tell its own entries from udev's.
    e->strIdentity = identity;
    e->dwKind = kind;
    e->pfnFactory = &CPortCom::Create;
    list.Add(std::move(e));
}

// " /dev/pts/3 = GPS ; ;/tmp/x" gives ("/dev/pts/3", "GPS") and ("/tmp/x", ""): the blank item is
// dropped, and an item without '=' has an empty description.
std::vector<std::pair<CString, CString>> ParseExtraPorts(const CString& text)
{
    std::vector<std::pair<CString, CString>> out;
    int pos = 0;
    while (pos <= text.GetLength())
    {
        int end = text.Find(';', pos);
        if (end < 0)
            end = text.GetLength();
        CString item = text.Mid(pos, end - pos);
        // Moves on before any continue, or an empty item would be read again forever. After the
        // last item this is length + 1, which ends the loop.
        pos = end + 1;
        item.Trim();
        if (item.IsEmpty())
            continue;
        CString path = item, description;
        // The first '=' splits, so a description may contain more of them but a path cannot
        // contain one.
        const int eq = item.Find('=');
        if (eq >= 0)
        {
            path = item.Left(eq);
            description = item.Mid(eq + 1);
            path.Trim();
            description.Trim();
        }
        if (!path.IsEmpty())
            out.emplace_back(path, description);
    }
    return out;
}
} // namespace SerialDiscovery

// Gives an empty vector when udev is not available. The udev context, the enumeration and each
// device are references to be released here; parents and strings belong to their device and are
// copied, not released.
std::vector<CTtyDevice> CUdevSerialSource::Enumerate()
{
    std::vector<CTtyDevice> out;
    udev* u = udev_new();
    if (!u)
        return out;
    udev_enumerate* en = udev_enumerate_new(u);
    if (en && udev_enumerate_add_match_subsystem(en, "tty") >= 0 && udev_enumerate_scan_devices(en) >= 0)
    {
        udev_list_entry* item;
        udev_list_entry_foreach(item, udev_enumerate_get_list_entry(en))
        {
            udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(item));
            // The device may have been unplugged between the scan and this call.
            if (!dev)
                continue;
            // udev returns null for a missing property or attribute, which must not reach the
            // CString constructor.
            auto text = [](const char* s) { return CString(s ? s : ""); };
            CTtyDevice tty;
            tty.strNode = text(udev_device_get_devnode(dev));
            udev_device* parent = udev_device_get_parent(dev);
            // The driver is bound to the hardware device above the tty, not to the tty itself.
            // Virtual consoles have no such parent, so bHasDriver stays false.
            const char* driver = parent ? udev_device_get_driver(parent) : nullptr;
            tty.bHasDriver = driver != nullptr;
            tty.strDriver = text(driver);
            tty.strSerialType = text(udev_device_get_sysattr_value(dev, "type"));
            tty.strIdSerial = text(udev_device_get_property_value(dev, "ID_SERIAL"));
            tty.strSerialShort = text(udev_device_get_property_value(dev, "ID_SERIAL_SHORT"));
            tty.strInterfaceNum = text(udev_device_get_property_value(dev, "ID_USB_INTERFACE_NUM"));
            tty.strIdPath = text(udev_device_get_property_value(dev, "ID_PATH"));
            tty.strModel = text(udev_device_get_property_value(dev, "ID_MODEL_FROM_DATABASE"));
            if (tty.strModel.IsEmpty())
                tty.strModel = text(udev_device_get_property_value(dev, "ID_MODEL"));
            // Searches all ancestors, since a USB tty has its interface between itself and the
            // device. Ports not on USB keep an empty product.
            if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device"))
                tty.strProduct = text(udev_device_get_sysattr_value(usb, "product"));
            out.push_back(tty);
            udev_device_unref(dev);
        }
    }
    if (en)
        udev_enumerate_unref(en);
    udev_unref(u);
    return out;
}

CUdevSerialSource::CUdevSerialSource(CComNumberStore& numbers, Enumerator enumerate)
    : m_numbers(numbers),
      m_enumerate(enumerate ? std::move(enumerate) : Enumerator(&CUdevSerialSource::Enumerate))
{
}

void CUdevSerialSource::Discover(CPortList& list)
{
    for (const CTtyDevice& tty : m_enumerate())
        if (SerialDiscovery::IsRealSerialPort(tty))
            SerialDiscovery::AddSerialPort(list, m_numbers, tty.strNode, SerialDiscovery::Identity(tty),
                                           SerialDiscovery::Description(tty),
                                           SerialDiscovery::KindOfDriver(tty.strDriver));
}

CExtraPortsSource::CExtraPortsSource(CComNumberStore& numbers, std::function<CString()> readSetting)
    : m_numbers(numbers), m_readSetting(std::move(readSetting))
{
    // The default reads the environment at each Discover call, not once here.
    if (!m_readSetting)
        m_readSetting = []
        {
            const char* v = std::getenv("TORMEDA_EXTRA_PORTS");
            return CString(v ? v : "");
        };
}

void CExtraPortsSource::Discover(CPortList& list)
{
    for (const auto& [path, description] : SerialDiscovery::ParseExtraPorts(m_readSetting()))
    {
        // stat follows links, so a socat link whose pseudo-terminal is gone counts as absent.
        struct stat st;
        // A device that is not there now gets no entry; a later refresh finds it.
        if (stat(path.GetString(), &st) != 0)
            continue;
        // A node that udev lists keeps the entry of its device.
        if (CPortDetailsEx* known = list.Find(path); known && known->strIdentity != path)
        {
            list.SetPresent(path, true);
            continue;
        }
        // The path serves as the identity, so on the next refresh this entry fails the test above
        // and comes through here again.
        SerialDiscovery::AddSerialPort(list, m_numbers, path, path,
                                       description.IsEmpty() ? CString("Serial Port") : description, 0xA0);
    }
}
