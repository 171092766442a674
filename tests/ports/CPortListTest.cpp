// The port list: keys, presence, the combobox fill, discovery and stable COM numbers.

#include "PortTestSupport.h"

#include "ports/CPortCom.h"
#include "ports/IPortComboBox.h"

#include "platform/CSettingsStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace
{
// Leaves the display name empty; the list then builds it from the port name, three spaces and the
// description. The default kind, 0xA0, is the one discovery gives to USB serial drivers. Kind 0
// keeps an entry out of the combobox.
std::unique_ptr<CPortDetailsEx> Entry(const char* port, const char* description, const char* path,
                                      DWORD kind = 0xA0)
{
    auto e = std::make_unique<CPortDetailsEx>();
    e->strPortName = port;
    e->strDescription = description;
    e->strDevicePath = path;
    e->dwKind = kind;
    e->pfnFactory = &CPortCom::Create;
    return e;
}
} // namespace

TEST(CPortList, FindsAnEntryByEveryNameItHas)
{
    CPortList list;
    list.Add(Entry("COM7", "USB Serial Port", "/dev/ttyUSB7"));
    list.Add(Entry("COM8", "Other", "/dev/ttyS8"));
    CPortDetailsEx* e = list.Find("COM7");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->strDisplayName, "COM7   USB Serial Port");
    // Case and a trailing colon do not matter, and text after the port name is ignored if a space
    // separates the two. The node is a key as well, in any case.
    for (const char* name : {"COM7:", "com7", "com7:", "Com7", "COM7   USB Serial Port", "COM7 anything",
                             "/dev/ttyUSB7", "/DEV/TTYUSB7"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(list.Find(name), e);
        EXPECT_TRUE(list.SameEntry(name, "/dev/ttyUSB7"));
    }
    // COM7 is only the beginning of this name, and that must not be enough for a match.
    EXPECT_EQ(list.Find("COM70"), nullptr);
    // An unknown name comes back unchanged, so a caller can still show a stored port that is not
    // in the list.
    EXPECT_EQ(list.GetDisplayName("COM70"), "COM70");
    EXPECT_EQ(list.GetDevicePath("com7"), "/dev/ttyUSB7");
    // Neither name has an entry, and two names without one count as the same.
    EXPECT_TRUE(list.SameEntry("COM70", "COM71"));
    EXPECT_FALSE(list.SameEntry("COM7", "COM8"));
    EXPECT_EQ(list.GetFactory("COM7"), &CPortCom::Create);
    // Without an entry the list falls back to the general factory instead of returning null.
    EXPECT_EQ(list.GetFactory("COM70"), &CPort::Create);

    // The same display name again is the known device: marked present, on the node it has now.
    list.SetPresent("COM7", false);
    // The display name decides, not the node: the existing entry is updated and the new object
    // adds nothing to the count. Pointers from earlier lookups stay valid, as the comparison with
    // e below shows.
    list.Add(Entry("COM7", "USB Serial Port", "/dev/other"));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.IsPresent("COM7"));
    EXPECT_EQ(list.GetDevicePath("COM7"), "/dev/other");
    EXPECT_EQ(list.Find("/dev/other"), e);
    // The old node must stop being a key, or it would lead to a device that has moved away.
    EXPECT_EQ(list.Find("/dev/ttyUSB7"), nullptr);
    EXPECT_EQ(list.Find("/DEV/TTYUSB7"), nullptr) << "a spelling looked up before is gone too";

    // Another device on COM8's node: COM8 loses the node and is absent until it comes back.
    list.Add(Entry("COM9", "Third", "/dev/ttyS8"));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Find("/dev/ttyS8"), list.Find("COM9"));
    EXPECT_FALSE(list.IsPresent("COM8"));
    // A node belongs to one entry at a time. COM8 stays in the list, but with an empty path, until
    // an Add under its display name brings a new node.
    EXPECT_EQ(list.GetDevicePath("COM8"), "");
    list.Add(Entry("COM8", "Other", "/dev/ttyS9"));
    EXPECT_TRUE(list.IsPresent("COM8"));
    EXPECT_EQ(list.GetDevicePath("COM8"), "/dev/ttyS9");
    EXPECT_TRUE(list.IsPresent("COM9"));
}

// A display name is what the page shows and stores: it leads to its own entry even where another
// entry has a name spelled the same, in whichever order the two came.
TEST(CPortList, ADisplayNameLeadsToItsOwnEntry)
{
    // Port holds the raw fields of an entry. In the rows below, the display name of b is spelled
    // like some other name of a, so a plain lookup by name could pick the wrong entry.
    struct Port
    {
        const char* port;
        const char* description;
        const char* path;
        const char* display; // empty: made of port name and description
        const char* friendly;
    };
    // In the last row b has neither port name nor description, so its display name is just the
    // three separating spaces, which is also the node of a.
    const struct
    {
        const char* what;
        Port a, b;
    } rows[] = {
        {"another's port name",
         {"COM3", "Probe", "/dev/ttyUSB0", "", ""},
         {"", "", "/dev/hidraw0", "COM3", ""}},
        {"another's friendly name",
         {"COM4", "Scale (/dev/ttyUSB1)", "/dev/ttyUSB1", "", "Scale (/dev/ttyUSB1)"},
         {"Bulk1", "", "/dev/bus/usb/001/004", "Scale (/dev/ttyUSB1)", ""}},
        {"another's node, lower-cased",
         {"COM5", "Cam", "/dev/Cam", "", ""},
         {"", "", "/dev/hidraw2", "/dev/cam", ""}},
        {"blank node, blank name", {"#2", "", "   ", "", ""}, {"", "", "", "", ""}},
    };
    // Builds a new entry on every call, because Add takes ownership and each row is run in two
    // orders.
    const auto make = [](const Port& p)
    {
        auto e = Entry(p.port, p.description, p.path);
        e->strDisplayName = p.display;
        e->strFriendlyName = p.friendly;
        return e;
    };
    // Both orders matter: the display name must win whether the other entry's key is already there
    // or arrives later.
    for (const auto& r : rows)
        for (bool aFirst : {true, false})
        {
            SCOPED_TRACE(std::string(r.what) + (aFirst ? ", named entry first" : ", named entry last"));
            CPortList list;
            list.Add(make(aFirst ? r.a : r.b));
            list.Add(make(aFirst ? r.b : r.a));
            EXPECT_EQ(list.GetCount(), 2u);
            for (const Port& p : {r.a, r.b})
            {
                // Repeats the rule by which the list forms a missing display name, so the expected
                // text also holds for rows that leave it empty.
                const CString display =
                    *p.display ? CString(p.display) : CString(p.port) + "   " + CString(p.description);
                CPortDetailsEx* e = list.Find(display);
                // A plain expectation with continue, not an assertion, so that one missing entry
                // does not hide the results of the remaining rows.
                EXPECT_NE(e, nullptr) << display;
                if (!e)
                    continue;
                EXPECT_EQ(e->strDisplayName, display);
                EXPECT_EQ(e->strDevicePath, p.path);
                EXPECT_TRUE(list.IsPresent(display));
            }
        }

    // A device that takes the node an entry is named after leaves that entry its name.
    CPortList list;
    // The display name of this entry is its own node. When COM6 takes the node, the entry becomes
    // absent but still answers to the text, while COM6 is reached by its own display name and now
    // has the path.
    list.Add(make({"", "", "/dev/ttyS1", "/dev/ttyS1", ""}));
    list.Add(Entry("COM6", "Other", "/dev/ttyS1"));
    ASSERT_EQ(list.GetCount(), 2u);
    ASSERT_NE(list.Find("/dev/ttyS1"), nullptr);
    EXPECT_EQ(list.Find("/dev/ttyS1")->strDisplayName, "/dev/ttyS1");
    EXPECT_FALSE(list.IsPresent("/dev/ttyS1"));
    EXPECT_EQ(list.GetDevicePath("COM6   Other"), "/dev/ttyS1");
}

TEST(CPortComboModel, KeepsTheFrameworkRules)
{
    // Sorting is the default and goes by text, not by number, so COM10 comes before COM2.
    CPortComboModel sorted;
    for (const char* s : {"COM2", "COM10", "COM1"})
        sorted.AddString(s);
    ASSERT_EQ(sorted.GetCount(), 3);
    EXPECT_EQ(sorted.GetLBText(0), "COM1");
    EXPECT_EQ(sorted.GetLBText(1), "COM10");
    EXPECT_EQ(sorted.GetLBText(2), "COM2");
    // A start of -1 searches from the first item, and case is ignored.
    EXPECT_EQ(sorted.FindString(-1, "com1"), 0);
    // The search matches beginnings: after index 0 the next hit for COM1 is COM10 at index 1. From
    // index 1 it passes COM2, wraps round and finds COM1 at 0.
    EXPECT_EQ(sorted.FindString(0, "COM1"), 1); // searches after the start, wrapping round
    EXPECT_EQ(sorted.FindString(1, "COM1"), 0);
    EXPECT_EQ(sorted.FindString(-1, "COM3"), CB_ERR);
    // CB_ERR clears the selection and is also the return value, so this result does not mean that
    // the call failed.
    EXPECT_EQ(sorted.SetCurSel(CB_ERR), CB_ERR);
    EXPECT_EQ(sorted.GetCurSel(), CB_ERR);

    CPortComboModel unsorted(false);
    unsorted.AddString("b");
    unsorted.AddString("a");
    EXPECT_EQ(unsorted.GetLBText(0), "b");
}

TEST(CPortManGui, FillsTheComboWithPresentListedPortsAndSelects)
{
    CPortList list;
    // Of the five entries two may be shown. COM5 has kind 0, COM6 is not present, and COM10 is
    // hidden by its description, Cam.
    list.Add(Entry("COM2", "B", "/dev/b"));
    list.Add(Entry("COM10", "Cam", "/dev/c"));
    list.Add(Entry("COM1", "A", "/dev/a"));
    list.Add(Entry("COM5", "Hidden kind", "/dev/e", 0));
    list.Add(Entry("COM6", "Gone", "/dev/f"));
    list.SetPresent("COM6", false);
    list.HiddenPorts().Add("Cam");

    CPortComboModel combo;
    combo.AddString("stale");
    // Filling empties the box first, so the stale item goes. The name to select is looked up like
    // any port name: com2 finds COM2, which sorts to index 1.
    CPortManGui::FillPortComboBox(&combo, "com2", true, list);
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetLBText(0), "COM1   A");
    EXPECT_EQ(combo.GetLBText(1), "COM2   B");
    EXPECT_EQ(combo.GetCurSel(), 1);

    CPortManGui::FillPortComboBox(&combo, "COM9", true, list);
    // A name that is not in the list selects nothing, rather than some other port the user did not
    // choose.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    list.HiddenPorts().clear();
    // With nothing hidden COM10 appears as well, which makes three. An empty name selects the
    // first item.
    CPortManGui::FillPortComboBox(&combo, "", true, list);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 0);
}

TEST(SerialDiscovery, KeepsRealPortsAndDescribesThem)
{
    // The identity is what keeps a COM number with a device. With a serial number it is the id
    // text plus the interface; without one, the model and the socket joined by @; without a
    // socket, the id text and interface again; and with none of these, the node. The description
    // prefers the readable model, then the one with underscores turned into spaces, then Serial
    // Port.
    const struct
    {
        CTtyDevice tty;
        bool real;
        const char* identity;
        const char* description;
    } rows[] = {
        {{"/dev/ttyUSB0", true, "ftdi_sio", "", "FTDI_FT232R_A1", "00", "pci-0:1", "FT232R USB UART",
          "FT232R_USB_UART", "A1"},
         true,
         "FTDI_FT232R_A1-if00",
         "FT232R USB UART"},
        // Without a serial number: model and socket, so that two identical cables differ.
        {{"/dev/ttyUSB1", true, "ch341", "", "1a86_USB_Serial", "00", "pci-0:14.0-usb-0:1:1.0", "",
          "USB_Serial", ""},
         true,
         "1a86_USB_Serial@pci-0:14.0-usb-0:1:1.0",
         "USB Serial"},
        {{"/dev/ttyUSB2", true, "ch341", "", "1a86_USB_Serial", "00", "pci-0:14.0-usb-0:2:1.0", "",
          "USB_Serial", ""},
         true,
         "1a86_USB_Serial@pci-0:14.0-usb-0:2:1.0",
         "USB Serial"},
        {{"/dev/ttyACM0", true, "cdc_acm", "", "", "", "pci-0:2", "", "Sensor_Port", ""},
         true,
         "Sensor_Port@pci-0:2",
         "Sensor Port"},
        {{"/dev/ttyACM1", true, "cdc_acm", "", "Maker_Probe", "01", "", "", "", ""},
         true,
         "Maker_Probe-if01",
         "Serial Port"},
        {{"/dev/ttyS0", true, "serial8250", "4", "", "", "", "", "", ""}, true, "/dev/ttyS0", "Serial Port"},
        {{"/dev/ttyS3", true, "serial8250", "0", "", "", "", "", "", ""}, false, "", ""},
        {{"/dev/tty1", false, "", "", "", "", "", "", "", ""}, false, "", ""},
        {{"", true, "x", "", "", "", "", "", "", ""}, false, "", ""},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.tty.strNode.GetString());
        EXPECT_EQ(SerialDiscovery::IsRealSerialPort(r.tty), r.real);
        // For a rejected node the other two columns are empty and mean nothing.
        if (!r.real)
            continue;
        EXPECT_EQ(SerialDiscovery::Identity(r.tty), r.identity);
        EXPECT_EQ(SerialDiscovery::Description(r.tty), r.description);
    }
    // A built-in port, a USB adapter and an unknown driver get different kinds; none is 0, which
    // would hide the port from the combobox.
    EXPECT_EQ(SerialDiscovery::KindOfDriver("serial8250"), 0x60u);
    EXPECT_EQ(SerialDiscovery::KindOfDriver("ftdi_sio"), 0xA0u);
    EXPECT_EQ(SerialDiscovery::KindOfDriver(""), 1u);

    // Whatever this machine has: no virtual console and no node without a device behind it.
    CComNumberStore numbers(nullptr);
    CPortList list;
    // This looks at the machine the test runs on, so it checks only what must be absent and also
    // passes where there are no serial ports.
    CUdevSerialSource(numbers).Discover(list);
    for (const char* node : {"/dev/tty", "/dev/tty0", "/dev/tty1", "/dev/console", "/dev/ptmx"})
        EXPECT_FALSE(list.Contains(node)) << node;
}

TEST(SerialDiscovery, ExtraPortsAreParsedAndMustExist)
{
    // Items are separated by semicolons and the spaces around both parts are trimmed. The empty
    // item and the one without a node are dropped, which leaves two of four; /dev/b has no
    // description.
    auto items = SerialDiscovery::ParseExtraPorts(" /dev/a = Sim sensor ;;/dev/b; =nothing");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "/dev/a");
    EXPECT_EQ(items[0].second, "Sim sensor");
    EXPECT_EQ(items[1].first, "/dev/b");
    EXPECT_EQ(items[1].second, "");

    // The pseudo terminal supplies a node that really exists, with no hardware needed.
    CPty pty;
    CComNumberStore numbers(nullptr);
    CPortList list;
    list.AddSource(std::make_unique<CExtraPortsSource>(
        numbers, [&] { return CString("/dev/does-not-exist=X;" + pty.SlavePath() + "=Sim"); }));
    list.Refresh();
    ASSERT_EQ(list.GetCount(), 1u);
    // The missing node uses up no number, so the second item becomes COM1. The display name is the
    // number, three spaces, and the description with the node in brackets.
    EXPECT_EQ(list.GetDisplayName(CString(pty.SlavePath())), "COM1   Sim (" + pty.SlavePath() + ")");
}

TEST(SerialDiscovery, ADeviceKeepsItsNumberAcrossRefreshesAndRestarts)
{
    CTempDir dir;
    const CString file(dir.File("tormeda.conf"));
    // Both terminals stay open for the whole test. If first were closed, the system could give its
    // node to third, which would then pass for the old device and get its number.
    CPty first, second;
    std::string extra = first.SlavePath() + ";" + second.SlavePath();
    {
        CSettingsStore store(file);
        CComNumberStore numbers(&store);
        CPortList list;
        list.AddSource(std::make_unique<CExtraPortsSource>(numbers, [&] { return CString(extra); }));
        // The second refresh finds the same devices and must add neither entries nor numbers.
        list.Refresh();
        list.Refresh();
        EXPECT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.GetDevicePath("COM2"), CString(second.SlavePath()));
    }
    // Next run: the first device is gone, a new one comes, the second keeps COM2.
    CPty third;
    extra = third.SlavePath() + ";" + second.SlavePath();
    // A new store on the same file stands for the restart: the numbers can come only from what the
    // first store saved.
    CSettingsStore store(file);
    CComNumberStore numbers(&store);
    CPortList list;
    list.AddSource(std::make_unique<CExtraPortsSource>(numbers, [&] { return CString(extra); }));
    list.Refresh();
    EXPECT_EQ(list.GetDevicePath("COM2"), CString(second.SlavePath()));
    // third is named first in the text but gets COM3: COM1 remains reserved for the absent device,
    // and COM2 belongs to second.
    EXPECT_EQ(list.GetDevicePath("COM3"), CString(third.SlavePath()));
    EXPECT_FALSE(list.Contains("COM1"));
}

TEST(CStringHistory, AddsFindsAndSaves)
{
    CStringHistory h;
    // Add returns the index of the entry. Adding the same text again, as below, returns the old
    // index and adds nothing.
    EXPECT_EQ(h.Add("COM3"), 0);
    EXPECT_EQ(h.AddKeyed("BT Port,x", ","), 1);
    // The part before the comma is the key, so this matches BT Port,x at index 1. The stored text
    // stays as it was, which the saved values show.
    EXPECT_EQ(h.AddKeyed("BT Port,y", ","), 1);
    EXPECT_EQ(h.Add("COM3"), 0);
    // Searches the other way round: it looks for a history entry that occurs inside the given
    // text, here a full display name.
    EXPECT_EQ(h.FindContained("COM4   BT Port,x (ttyS4)"), 1);
    EXPECT_EQ(h.FindContained("COM4"), -1);

    CTempDir dir;
    CSettingsStore store(CString(dir.File("h.conf")));
    // With COM3 at index 0 as the last used, the entries are saved in rotated order: BT Port,x
    // comes first and COM3 second. The stored last value, 1, is thus COM3's new place.
    h.m_iLimit = 1;
    h.m_iLastUsed = 0;
    h.SaveOrDelete(store);
    EXPECT_EQ(store.GetString("HidePorts", "file000"), "BT Port,x");
    EXPECT_EQ(store.GetString("HidePorts", "file001"), "COM3");
    EXPECT_EQ(store.GetInt("HidePorts", "files", 0), 2);
    // The default of -9 cannot be mistaken for a saved index, so a missing value would fail here.
    EXPECT_EQ(store.GetInt("HidePorts", "last", -9), 1);
    // An empty history removes the stored values instead of writing a count of 0, so nothing of
    // the earlier list is read back.
    CStringHistory().SaveOrDelete(store);
    EXPECT_FALSE(store.HasValue("HidePorts", "files"));
}
