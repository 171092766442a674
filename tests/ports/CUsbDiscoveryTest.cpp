// HID and bulk discovery: which HID variant takes a device, the names and kind words of the
// entries, devices without serial numbers, and the bulk table.

#include "FakeUsbTransport.h"

#include "ports/CHidrawTransport.h"
#include "ports/CPort.h"
#include "ports/CPortBulk.h"
#include "ports/CPortHidCom.h"
#include "ports/CPortHidPos.h"
#include "ports/CPortHidSurePosFlash.h"
#include "ports/CPortHidSurePosSio.h"
#include "ports/CUsbDiscovery.h"

#include <gtest/gtest.h>

namespace
{
// A null serial means that the device has none; the string is then empty and bHasSerial is false.
CHidNode Node(const char* path, const char* product, const char* serial)
{
    CHidNode n;
    n.strNode = path;
    n.strProduct = product;
    n.bHasSerial = serial != nullptr;
    n.strSerial = serial ? serial : "";
    return n;
}

// A record as discovery would have read it.
CHidInfo Info(uint16_t page, uint16_t usage, uint16_t vendor, uint16_t product, bool posCollection,
              bool parsed = true)
{
    CHidInfo info;
    info.m_sAttributes.VendorID = vendor;
    info.m_sAttributes.ProductID = product;
    info.m_bAttributesValid = 1;
    info.m_sCaps.UsagePage = page;
    info.m_sCaps.Usage = usage;
    // Without this step the record stands for a device whose report descriptor could not be read,
    // which the variants judge differently from a descriptor that lacks a collection.
    if (parsed)
    {
        CHidParsedDescriptor d;
        d.caps = info.m_sCaps;
        // Usage comes before usage page here, the reverse of this function's parameters. The POS
        // collection is usage 1 on page 0xFF66.
        d.nodes.push_back({usage, page, 0, 1});
        if (posCollection)
            d.nodes.push_back({0x0001, 0xFF66, 0, 2});
        info.SetPreparsed(d);
    }
    info.m_strProduct = "Reader";
    info.m_strSerialNumber = "S9";
    return info;
}
} // namespace

TEST(HidDiscovery, VendorDeviceBecomesAHidComEntry)
{
    CFakeUsbBus bus;
    auto dev = bus.Add("/dev/hidraw3");
    dev->descriptor = VendorDescriptor(64, 64);
    dev->vendor = 0x0536;
    dev->product = 0x0107;
    auto other = bus.Add("/dev/hidraw4");
    other->descriptor = VendorDescriptor(8, 8, 0x0001, 0x06); // a keyboard
    CPortList list;
    // The enumerator and the opener are both replaced, so no real device is touched. The
    // enumerator lists hidraw9, but the bus does not know it, so its opener returns null.
    list.AddSource(std::make_unique<CHidDiscoverySource>(
        []
        {
            return std::vector<CHidNode>{Node("/dev/hidraw3", "Scanner", "A1"),
                                         Node("/dev/hidraw4", "Keys", "K"),
                                         Node("/dev/hidraw9", "Gone", "G")};
        },
        bus.Opener()));
    list.Refresh();

    ASSERT_EQ(list.GetCount(), 1u)
        << "no entry for a device no variant accepts, nor for one that did not open";
    // The name is built from the product text, the variant's word and the serial number.
    CPortDetailsEx* e = list.Find("Scanner HidCom - A1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dwKind, 0x420006u);
    EXPECT_EQ(e->strDevicePath, "/dev/hidraw3");
    EXPECT_EQ(e->pfnFactory, &CPortHidCom::Create);
    auto* info = dynamic_cast<CHidInfo*>(e->pInfo.get());
    ASSERT_NE(info, nullptr);
    // The 64 data bytes plus one for the report id, which is counted even though the descriptor
    // declares no ids.
    EXPECT_EQ(info->m_sCaps.InputReportByteLength, 65);
    EXPECT_EQ(info->m_sAttributes.VendorID, 0x0536);
    EXPECT_EQ(dev->OpenTransports(), 0) << "the device is closed after reading it";
    // An entry can be looked up by its device path as well as by its name.
    EXPECT_EQ(list.Find("/dev/hidraw3"), e);

    // A refresh must rebuild the entry and not add a second one.
    list.Refresh();
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(HidDiscovery, DevicesWithoutSerialAreNumberedPerRefresh)
{
    CFakeUsbBus bus;
    bus.Add("/dev/hidraw0")->descriptor = VendorDescriptor(8, 8);
    bus.Add("/dev/hidraw1")->descriptor = VendorDescriptor(8, 8);
    CPortList list;
    list.AddSource(std::make_unique<CHidDiscoverySource>(
        [] {
            // Both ways of having no usable serial: none at all, and a lone question mark. The
            // empty product text becomes "Device" in the name.
            return std::vector<CHidNode>{Node("/dev/hidraw0", "", nullptr), Node("/dev/hidraw1", "Pad", "?")};
        },
        bus.Opener()));
    list.Refresh();
    // The numbering must start again at 0; a counter that ran on would name the devices NoSerNum2
    // and NoSerNum3 after this second refresh.
    list.Refresh();
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.Contains("Device HidCom - NoSerNum0"));
    EXPECT_TRUE(list.Contains("Pad HidCom - NoSerNum1"));
}

TEST(HidDiscovery, FirstAcceptingVariantNamesTheDevice)
{
    struct Row
    {
        const char* what;
        CHidInfo info;
        // Null means that no variant takes the device; name and kind are then not checked.
        PortFactory factory;
        const char* name;
        DWORD kind;
    };
    // Takes the record by value, so each row gets its own changed copy.
    auto withTexts = [](CHidInfo info, const char* product, const char* indexed2, const char* ifNumber)
    {
        info.m_strProduct = product;
        info.m_strIndexedString2 = indexed2;
        info.m_strInterfaceNumber = ifNumber;
        return info;
    };
    // The order of the variants matters: the first row also has the POS collection, yet HidCom
    // wins. Product 0x0107 is refused as HidPos when its parsed descriptor lacks that collection,
    // but accepted on its ids alone when the descriptor is unread. In the rows with texts, the
    // generic product text gives way to indexed string 2, and interface number "01" follows the
    // variant word.
    Row rows[] = {
        {"HidCom before HidPos", Info(0xFFA0, 1, 0x0536, 0x0107, true), &CPortHidCom::Create,
         "Reader HidCom - S9", 0x420006},
        {"listed HidPos", Info(0x0001, 2, 0x0536, 0x0127, true), &CPortHidPos::Create, "Reader HidPos - S9",
         0x410006},
        {"listed without the POS collection", Info(0x0001, 2, 0x0536, 0x0107, false), nullptr, "", 0},
        {"POS usage without the POS collection", Info(0x008C, 2, 0x0536, 0x0107, false), nullptr, "", 0},
        {"POS usage", Info(0x008C, 2, 0x1234, 0x0001, true), &CPortHidPos::Create, "Reader HidPos - S9",
         0x410006},
        {"listed, descriptor unread", Info(0, 0, 0x0536, 0x0107, false, false), &CPortHidPos::Create,
         "Reader HidPos - S9", 0x410006},
        {"HidPos with its own texts", withTexts(Info(0x008C, 2, 1, 1, true), "HID POS Device", "Scale", "01"),
         &CPortHidPos::Create, "Scale HidPos 01 - S9", 0x410006},
        {"listed SurePosSio", Info(0x0001, 1, 0x0536, 0x0149, false), &CPortHidSurePosSio::Create,
         "Reader SurePosSio - S9", 0x440006},
        {"SurePosSio usage", Info(0xFF45, 0x6800, 1, 1, false), &CPortHidSurePosSio::Create,
         "Reader SurePosSio - S9", 0x440006},
        {"SurePosFlash keeps kind bits 0",
         withTexts(Info(0xFF45, 0xA000, 1, 1, false), "Usage = A000", "Loader", ""),
         &CPortHidSurePosFlash::Create, "Loader SurePosFlash - S9", 0x400006},
        {"a mouse", Info(0x0001, 2, 0x046D, 0xC077, false), nullptr, "", 0},
    };
    for (Row& r : rows)
    {
        // Choosing a variant also writes the display name into the record, so this call must come
        // before the name check, and the loop needs a non-const row.
        EXPECT_EQ(UsbDiscovery::ChooseHidVariant(r.info), r.factory) << r.what;
        if (!r.factory)
            continue;
        EXPECT_EQ(r.info.m_strDisplayName, r.name) << r.what;
        // The variant shows in the third byte of the kind: 0x41 for HidPos, 0x42 for HidCom, 0x44
        // for SurePosSio, and 0x40 for SurePosFlash, which adds no bits of its own.
        EXPECT_EQ(UsbDiscovery::HidEntryKind(r.info), r.kind) << r.what;
    }
}

TEST(HidDiscovery, StringIndexTwoIsFoundInTheUsbDescriptors)
{
    // Device descriptor with iManufacturer, iProduct, iSerialNumber at 14..16, then a
    // configuration with interfaces 0 (iInterface 0) and 1 (iInterface 2).
    auto descriptors = [](uint8_t iManufacturer, uint8_t iProduct, uint8_t iSerial)
    {
        std::vector<uint8_t> d{18,   1,    0x00, 0x02,          0,        0,       0, 64, 0x36, 0x05, 0x07,
                               0x01, 0x00, 0x01, iManufacturer, iProduct, iSerial, 1};
        // Each descriptor starts with its own length, which is how a reader steps from one to the
        // next. The total of 41 is 9 + 9 + 7 + 9 + 7 and must be changed along with the parts.
        const std::vector<uint8_t> config{9, 2, 41,   0, 2,  1, 0, 0x80, 50, //
                                          9, 4, 0,    0, 1,  3, 0, 0,    0,  //
                                          7, 5, 0x81, 3, 64, 0, 1,           //
                                          9, 4, 1,    0, 1,  3, 0, 0,    2,  //
                                          7, 5, 0x82, 3, 64, 0, 1};
        d.insert(d.end(), config.begin(), config.end());
        return d;
    };
    // The text returned is the one whose index is 2. With (2, 1, 3) that is the manufacturer; with
    // (1, 3, 4) only interface 1 refers to it, so interface 0 gives an empty text. The last row
    // claims 18 bytes but holds 3, and must also give an empty text.
    struct Row
    {
        std::vector<uint8_t> bytes;
        int interfaceNumber;
        const char* expected;
    } rows[] = {
        {descriptors(1, 2, 3), 0, "Prod"}, {descriptors(2, 1, 3), 0, "Maker"},
        {descriptors(1, 3, 2), 0, "SN"},   {descriptors(1, 3, 4), 1, "Iface"},
        {descriptors(1, 3, 4), 0, ""},     {{18, 1, 0}, 0, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(UsbDiscovery::IndexedString2(r.bytes, r.interfaceNumber, "Maker", "Prod", "SN", "Iface"),
                  r.expected);
}

TEST(BulkDiscovery, ListedDevicesBecomeNumberedBulkEntries)
{
    // Two devices share the ids 1111:2222 with one of another product between them. The second
    // match has neither product text nor serial number.
    auto devices = []
    {
        CUsbDeviceNode a{"/dev/bus/usb/001/004", 0x1111, 0x2222, "Logger", "X7", "1-2"};
        CUsbDeviceNode other{"/dev/bus/usb/001/005", 0x1111, 0x3333, "Else", "", "1-3"};
        CUsbDeviceNode b{"/dev/bus/usb/002/002", 0x1111, 0x2222, "", "", "2-1.4"};
        return std::vector<CUsbDeviceNode>{a, other, b};
    };
    {
        CPortList list;
        list.AddSource(std::make_unique<CBulkDiscoverySource>(std::vector<CUsbId>{}, devices));
        list.Refresh();
        EXPECT_EQ(list.GetCount(), 0u) << "an empty table lists nothing";
    }
    CPortList list;
    // Only the ids in this table are listed, so the device with product 0x3333 gets neither an
    // entry nor a number.
    list.AddSource(std::make_unique<CBulkDiscoverySource>(std::vector<CUsbId>{{0x1111, 0x2222}}, devices));
    list.Refresh();
    // As with HID devices, a second refresh must start the numbers again, or Bulk1 would be gone.
    list.Refresh();
    ASSERT_EQ(list.GetCount(), 2u);
    CPortDetailsEx* first = list.Find("Bulk1");
    ASSERT_NE(first, nullptr);
    // Product text and serial number, joined by two spaces.
    EXPECT_EQ(first->strDisplayName, "Logger  X7");
    EXPECT_EQ(first->strDevicePath, "/dev/bus/usb/001/004");
    EXPECT_EQ(first->dwKind, 10u);
    EXPECT_EQ(first->pfnFactory, &CPortBulk::Create);
    // The lookup ignores case and a trailing colon.
    CPortDetailsEx* second = list.Find("bulk2:");
    ASSERT_NE(second, nullptr);
    // Without texts, a stock name and the device's place on the bus, 2-1.4, tell it apart.
    EXPECT_EQ(second->strDisplayName, "Unknown Bulk Device  2-1.4");
}

TEST(HidDiscovery, MachineNodesThatCannotBeOpenedGetNoEntry)
{
    // Whatever this machine has: hidraw nodes usually belong to root, and no listed bulk device.
    CPortList list;
    // Built without arguments, the sources look at the real machine, so the checks below must hold
    // whatever is plugged in.
    list.AddSource(std::make_unique<CHidDiscoverySource>());
    list.AddSource(std::make_unique<CBulkDiscoverySource>());
    list.Refresh();
    for (const CHidNode& node : CHidDiscoverySource::Enumerate())
    {
        // A node that opens may or may not have an entry, depending on its variant, so only those
        // that fail to open are checked. On a machine without hidraw nodes the loop checks
        // nothing.
        if (OpenHidraw(node.strNode))
            continue;
        EXPECT_FALSE(list.Contains(node.strNode)) << node.strNode.GetString();
    }
    EXPECT_FALSE(list.Contains("Bulk1")) << "no bulk device is listed yet";
}
