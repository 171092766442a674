// The device-change thread and its receiver: what each change does to the manager, the order in
// which the owner sees a tty come and go, what a udev event stands for, and the thread's end.

#include "DeviceChangeTestSupport.h"
#include "FakeUsbTransport.h"

#include "ports/CDeviceChangeReceiver.h"
#include "ports/CDeviceChangeThread.h"
#include "ports/CUsbDiscovery.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace
{
enum class Start
{
    Open,         // open on COM1
    Offline,      // closed by the owner
    NotOpened,    // COM1 selected, never opened
    Granted,      // lent to another process
    ClosingBegun, // open, and the receiver has begun to close
};

struct CChangeRow
{
    const char* name;
    Start start;
    WPARAM event;
    std::optional<CDeviceBroadcast> header;
    LRESULT result;
    int state;
    DWORD ownerEvent; // 0: none
    bool com2Absent;
};

void PrintTo(const CChangeRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReceivedChanges : public ::testing::TestWithParam<CChangeRow>
{
};

int CountThreads()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"))
    {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}
} // namespace

TEST_P(ReceivedChanges, GiveTheManagersResult)
{
    const CChangeRow& row = GetParam();
    CPty a, b;
    CDeviceWorld world(a.SlavePath() + ";" + b.SlavePath());
    // The manager without its own thread: the test is the device-change thread here.
    world.services.makeDeviceChangeHandler = {};
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    CDeviceChangeReceiver receiver(man.get(), world.channel.Channel());
    switch (row.start)
    {
    case Start::Open:
    case Start::ClosingBegun:
        ASSERT_TRUE(man->Open("COM1"));
        break;
    case Start::Offline:
        ASSERT_TRUE(man->Open("COM1"));
        man->Close(false);
        break;
    case Start::NotOpened:
        ASSERT_TRUE(man->SelectPort("COM1", false, false));
        break;
    case Start::Granted:
        ASSERT_TRUE(man->Open("COM1"));
        ASSERT_TRUE(world.pLending->WriteName("COM1"));
        man->OnLendQuery(nullptr, 0);
        ASSERT_EQ(man->GetState(), PORT_STATE_GRANTED);
        break;
    }
    if (row.start == Start::ClosingBegun)
        receiver.OnClose();
    const size_t sleeps = world.sleeper.Calls().size();

    const LPARAM hdr = row.header ? reinterpret_cast<LPARAM>(&*row.header) : 0;
    EXPECT_EQ(receiver.WindowProc(WM_DEVICECHANGE, row.event, hdr), row.result);
    EXPECT_EQ(man->GetState(), row.state);
    EXPECT_EQ(world.list.IsPresent("COM2"), !row.com2Absent);
    // Only an arrival in state 4 tries to open again; it succeeds at once here.
    EXPECT_EQ(world.sleeper.Calls().size(), sleeps);

    world.PumpUntil([&] { return !world.owner.m_events.empty(); }, row.ownerEvent ? 5000 : 50);
    if (row.ownerEvent)
    {
        ASSERT_EQ(world.owner.m_events.size(), 1u);
        EXPECT_EQ(world.owner.m_events[0], (std::pair<WPARAM, LPARAM>{row.ownerEvent, 0}));
    }
    else
        EXPECT_TRUE(world.owner.m_events.empty());
}

const CDeviceBroadcast kCom1{DBT_DEVTYP_PORT, "COM1"};
const CDeviceBroadcast kCom2{DBT_DEVTYP_PORT, "COM2"};

INSTANTIATE_TEST_SUITE_P(
    Rows, ReceivedChanges,
    ::testing::Values(
        CChangeRow{"LentPortIgnoresRemoval", Start::Granted, DBT_DEVICEREMOVECOMPLETE, kCom1, 0, 2, 0, false},
        CChangeRow{"ConfigChangedIsNoChange", Start::Open, 0x8001, kCom1, 0, 0, 0, false},
        CChangeRow{"QueryRemoveIsNoChange", Start::Open, 0x8002, kCom1, 0, 0, 0, false},
        CChangeRow{"NoHeader", Start::Open, DBT_DEVICEREMOVECOMPLETE, std::nullopt, 0, 0, 0, false},
        CChangeRow{"HeaderOfAnotherType", Start::Open, DBT_DEVICEREMOVECOMPLETE, CDeviceBroadcast{7, "COM1"},
                   0, 0, 0, false},
        CChangeRow{"ForeignRemovalMarksItAbsent", Start::Open, DBT_DEVICEREMOVECOMPLETE, kCom2, 0, 0, 0,
                   true},
        CChangeRow{"OwnRemovalWhileOpen", Start::Open, DBT_DEVICEREMOVECOMPLETE, kCom1, -1, 3,
                   PORT_EVENT_REMOVED, false},
        CChangeRow{"OwnRemovePendingWhileOpen", Start::Open, DBT_DEVICEREMOVEPENDING, kCom1, -1, 3,
                   PORT_EVENT_REMOVED, false},
        CChangeRow{"OwnRemovalWhenOffline", Start::Offline, DBT_DEVICEREMOVECOMPLETE, kCom1, -1, 1, 0, false},
        CChangeRow{"OwnArrivalWhenOfflineDoesNotReopen", Start::Offline, DBT_DEVICEARRIVAL, kCom1, 0, 1, 0,
                   false},
        CChangeRow{"OwnArrivalWhenNotOpenedReopens", Start::NotOpened, DBT_DEVICEARRIVAL, kCom1, 1, 0,
                   PORT_EVENT_ARRIVED, false},
        CChangeRow{"NothingOnceClosingBegan", Start::ClosingBegun, DBT_DEVICEREMOVECOMPLETE, kCom1, 0, 0, 0,
                   false}),
    [](const ::testing::TestParamInfo<CChangeRow>& info) { return std::string(info.param.name); });

TEST(DeviceChangeThread, TtyComingAndGoingReachesTheManagerThenTheOwner)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    ASSERT_TRUE(man->Open("COM1"));

    world.devices->Inject("remove", "tty", pty.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_changes.size() >= 2; }));
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    EXPECT_FALSE(world.list.IsPresent("COM1"));

    world.devices->Inject("add", "tty", pty.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_changes.size() >= 4; }));
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    EXPECT_TRUE(world.list.IsPresent("COM1"));

    // The manager handled each change before the owner was told of it; each port change is
    // followed by "nodes changed", all on the GUI thread.
    const std::vector<std::string> log{"event 536870912", "change 32772", "change 7",
                                       "event 268435456", "change 32768", "change 7"};
    EXPECT_EQ(world.owner.m_log, log);
    for (const CRecordedChange& c : world.owner.m_changes)
        EXPECT_EQ(c.thread, std::this_thread::get_id());
    ASSERT_TRUE(world.owner.m_changes[0].header);
    EXPECT_EQ(world.owner.m_changes[0].header->dwDeviceType, DBT_DEVTYP_PORT);
    EXPECT_EQ(world.owner.m_changes[0].header->strName, "COM1");
    EXPECT_FALSE(world.owner.m_changes[1].header);
    ASSERT_TRUE(world.owner.m_changes[2].header);
    EXPECT_EQ(world.owner.m_changes[2].header->strName, "COM1");
}

// A device that hangs up without a removal of its own (the far end of a pseudo-terminal, a
// network redirector) is removed all the same, and once: the device source's own removal of
// that node, should it follow, is not told again.
TEST(DeviceChangeThread, AHungUpDeviceIsRemovedOnce)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    ASSERT_TRUE(man->Open("COM1"));

    pty.CloseMaster();
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_changes.size() >= 2; }));
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    EXPECT_FALSE(world.list.IsPresent("COM1"));
    const std::vector<std::string> log{"event 536870912", "change 32772", "change 7"};
    EXPECT_EQ(world.owner.m_log, log);
    ASSERT_TRUE(world.owner.m_changes[0].header);
    EXPECT_EQ(world.owner.m_changes[0].header->strName, "COM1");

    world.devices->Inject("remove", "tty", pty.SlavePath());
    world.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(world.owner.m_log, log);
}

TEST(DeviceChangeThread, RemovalDoesNotWaitForABusyGuiThread)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    std::vector<unsigned char> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(pty.WriteAll(data.data(), data.size()));
    // The GUI thread runs no message: the blocks wait in the receive queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    world.devices->Inject("remove", "tty", pty.SlavePath());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (man->GetState() != PORT_STATE_REMOVED && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    // What was queued before still reaches the owner, in order.
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_changes.size() >= 2; }));
    EXPECT_GE(world.owner.m_received.size(), 2 * 256u);
    EXPECT_TRUE(std::equal(world.owner.m_received.begin(), world.owner.m_received.end(), data.begin()));
}

TEST(DeviceChangeThread, WithAnOwnerWindowOnlyTheOwnerIsTold)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    auto man = std::make_unique<CPortManGui>(world.owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED,
                                             false, false, world.services);
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    // No receiver: no lending endpoint either.
    EXPECT_EQ(world.pLending->Window(), nullptr);
    world.devices->Inject("remove", "tty", pty.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_changes.size() >= 2; }));
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    // The owner passes it on, as the main frame does.
    const CRecordedChange& c = world.owner.m_changes[0];
    EXPECT_EQ(man->OnDeviceChange(c.event, reinterpret_cast<LPARAM>(&*c.header)), -1);
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
}

TEST(DeviceChangeThread, SystemSourcesStartAndStop)
{
    CTempDir runtime;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    CPortTestWorld world;
    UseSystemDeviceChanges(world.services);
    {
        auto man = world.MakeManager();
        // Its endpoint is in the channel's folder of the session.
        struct stat st;
        EXPECT_EQ(stat((runtime.Path() + "/" + CInterProcChannel::kDefaultName).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        man->Close(false);
    }
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(DeviceChangeThread, WhatAUdevEventStandsFor)
{
    CPty known, unnamed;
    CDeviceWorld world(known.SlavePath());
    world.services.makeDeviceChangeHandler = {};
    auto man = world.MakeManager();

    auto one = CDeviceChangeThread::Translate(*man, {"add", "tty", CString(known.SlavePath())});
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].first, DBT_DEVICEARRIVAL);
    EXPECT_EQ(one[0].second->dwDeviceType, DBT_DEVTYP_PORT);
    EXPECT_EQ(one[0].second->strName, "COM1");
    EXPECT_EQ(one[1].first, DBT_DEVNODES_CHANGED);
    EXPECT_FALSE(one[1].second);

    auto hid = CDeviceChangeThread::Translate(*man, {"remove", "hidraw", "/dev/hidraw3"});
    ASSERT_EQ(hid.size(), 1u);
    EXPECT_EQ(hid[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(hid[0].second->dwDeviceType, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(hid[0].second->strName, "/dev/hidraw3");
    EXPECT_EQ(CDeviceChangeThread::Translate(*man, {"add", "usb", "/dev/bus/usb/001/004"}).size(), 1u);

    // Nothing for a tty the port list does not name, other actions, or devices without a node.
    EXPECT_TRUE(CDeviceChangeThread::Translate(*man, {"add", "tty", CString(unnamed.SlavePath())}).empty());
    EXPECT_TRUE(CDeviceChangeThread::Translate(*man, {"change", "tty", CString(known.SlavePath())}).empty());
    EXPECT_TRUE(CDeviceChangeThread::Translate(*man, {"add", "usb", ""}).empty());
    EXPECT_TRUE(CDeviceChangeThread::Translate(*man, {"add", "block", "/dev/sda"}).empty());
}

TEST(DeviceChangeThread, DeletingTheManagerEndsIt)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    // A sanitizer starts a helper thread of its own with the first thread; let it start now.
    std::thread([] {}).join();
    const int before = CountThreads();
    auto man = world.MakeManager();
    // The I/O thread and the device-change thread.
    EXPECT_EQ(CountThreads(), before + 2);
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    man.reset();
    // A joined thread may linger a moment in the task list.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (CountThreads() != before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountThreads(), before);
    // Its endpoint is gone with it.
    EXPECT_EQ(world.channel.Channel()->Broadcast("Query_" + world.channel.Name(), 0, 0), 0);
}

namespace
{
// The ttys udev would list, as the test plugs them in and out.
class CFakeTtys
{
public:
    void Plug(const std::string& node, const char* idSerial, const char* idPath)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CTtyDevice tty;
        tty.strNode = node;
        tty.bHasDriver = true;
        tty.strDriver = "ch341";
        tty.strIdSerial = idSerial;
        tty.strInterfaceNum = "00";
        tty.strIdPath = idPath;
        tty.strModel = "USB_Serial";
        m_ttys.push_back(tty);
    }
    void Unplug(const std::string& node)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase_if(m_ttys, [&](const CTtyDevice& t) { return t.strNode == CString(node); });
    }
    std::vector<CTtyDevice> List()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ttys;
    }

private:
    std::mutex m_mutex;
    std::vector<CTtyDevice> m_ttys;
};

constexpr const char* kCable = "1a86_USB_Serial"; // no serial number
constexpr const char* kSocket1 = "pci-0000:00:14.0-usb-0:1:1.0";
constexpr const char* kSocket2 = "pci-0000:00:14.0-usb-0:2:1.0";
} // namespace

TEST(DeviceChangeThread, SerialLessAdaptersAndReusedNodesKeepTheirOwnEntries)
{
    CPty a, b, c;
    CFakeTtys ttys;
    ttys.Plug(a.SlavePath(), kCable, kSocket1);
    ttys.Plug(b.SlavePath(), kCable, kSocket2);
    CDeviceWorld world("");
    world.list.AddSource(std::make_unique<CUdevSerialSource>(world.numbers, [&] { return ttys.List(); }));
    world.list.Refresh();
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);

    // Two identical cables in two sockets: two numbers.
    EXPECT_EQ(world.list.GetDevicePath("COM1"), CString(a.SlavePath()));
    EXPECT_EQ(world.list.GetDevicePath("COM2"), CString(b.SlavePath()));
    ASSERT_TRUE(man->Open("COM1"));
    auto changesSeen = [&](size_t changes) { return world.owner.m_changes.size() >= changes; };

    // Unplugging the unused one leaves the working port open.
    ttys.Unplug(b.SlavePath());
    world.devices->Inject("remove", "tty", b.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return changesSeen(2); }));
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    EXPECT_FALSE(world.list.IsPresent("COM2"));
    EXPECT_TRUE(world.owner.m_events.empty());

    // Unplugging the used one closes it.
    ttys.Unplug(a.SlavePath());
    world.devices->Inject("remove", "tty", a.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return changesSeen(4); }));
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    const std::vector<std::pair<WPARAM, LPARAM>> removed{{PORT_EVENT_REMOVED, 0}};
    EXPECT_EQ(world.owner.m_events, removed);

    // Another device on the node COM1 had: an entry and a number of its own; COM1 stays closed.
    ttys.Plug(a.SlavePath(), "Maker_Probe", kSocket1);
    world.devices->Inject("add", "tty", a.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return changesSeen(6); }));
    ASSERT_TRUE(world.owner.m_changes[4].header);
    EXPECT_EQ(world.owner.m_changes[4].header->strName, "COM3");
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    EXPECT_FALSE(world.list.IsPresent("COM1"));
    EXPECT_EQ(world.list.GetDevicePath(CString(a.SlavePath())), CString(a.SlavePath()));
    EXPECT_TRUE(world.list.SameEntry(CString(a.SlavePath()), "COM3"));
    EXPECT_EQ(world.owner.m_events, removed);

    // The first cable comes back in its socket, on a node of its own: COM1 follows it there and
    // the manager opens it, not the device on its old node.
    ttys.Plug(c.SlavePath(), kCable, kSocket1);
    world.devices->Inject("add", "tty", c.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return changesSeen(8); }));
    EXPECT_EQ(world.owner.m_changes[6].header->strName, "COM1");
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    EXPECT_EQ(man->GetDevicePath(), CString(c.SlavePath()));
    ASSERT_EQ(world.owner.m_events.size(), 2u);
    EXPECT_EQ(world.owner.m_events[1].first, static_cast<WPARAM>(PORT_EVENT_ARRIVED));
    ASSERT_TRUE(c.WriteAll("K", 1));
    ASSERT_TRUE(world.PumpUntil([&] { return !world.owner.m_received.empty(); }));
    EXPECT_EQ(world.owner.m_received, std::vector<unsigned char>{'K'});

    // Each name once: three devices, three entries, each present one in the box once.
    EXPECT_EQ(world.list.GetCount(), 3u);
    EXPECT_NE(world.list.GetDisplayName("COM1"), world.list.GetDisplayName("COM3"));
    EXPECT_TRUE(world.list.IsPresent("COM1"));
    EXPECT_TRUE(world.list.IsPresent("COM3"));
}

TEST(DeviceChangeThread, HidDeviceBackOnAnotherNodeIsFoundThere)
{
    CFakeUsbBus bus;
    bus.Add("/dev/hidraw3")->descriptor = VendorDescriptor(64, 64);
    bus.Add("/dev/hidraw5")->descriptor = VendorDescriptor(64, 64);
    std::mutex mutex;
    std::string node = "/dev/hidraw3";
    CDeviceWorld world("");
    world.services.makeDeviceChangeHandler = {};
    world.list.AddSource(std::make_unique<CHidDiscoverySource>(
        [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            CHidNode n;
            n.strNode = node;
            n.strProduct = "Scanner";
            n.bHasSerial = true;
            n.strSerial = "A1";
            return std::vector<CHidNode>{n};
        },
        bus.Opener()));
    world.list.Refresh();
    const CString name = "Scanner HidCom - A1";
    ASSERT_EQ(world.list.GetDevicePath(name), "/dev/hidraw3");
    auto man = world.MakeManager();

    // Gone, and back on another node while something else may hold the old one.
    {
        std::lock_guard<std::mutex> lock(mutex);
        node = "/dev/hidraw5";
    }
    auto changes = CDeviceChangeThread::Translate(*man, {"add", "hidraw", "/dev/hidraw5"});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second->strName, "/dev/hidraw5");
    EXPECT_EQ(world.list.GetCount(), 1u);
    EXPECT_EQ(world.list.GetDevicePath(name), "/dev/hidraw5");
    EXPECT_TRUE(world.list.SameEntry("/dev/hidraw5", name));
    EXPECT_FALSE(world.list.Contains("/dev/hidraw3"));
}

TEST(DeviceChangeThread, LostEventsAreFoundByLookingAgain)
{
    CPty pty, other;
    CDeviceWorld world(pty.SlavePath() + ";" + other.SlavePath());
    const CDeviceEvent port{"add", "tty", CString(pty.SlavePath())};
    const CDeviceEvent console{"add", "tty", "/dev/tty1"};
    world.devices->SetPresent({console, port});
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    ASSERT_TRUE(man->Open("COM1"));
    auto changes = [&](size_t n) { return world.owner.m_changes.size() >= n; };

    // The removal was lost with the overflow: looking again finds it.
    world.devices->SetPresent({console});
    world.devices->InjectOverflow();
    ASSERT_TRUE(world.PumpUntil([&] { return changes(2); }));
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    EXPECT_EQ(world.owner.m_changes[0].event, static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE));
    EXPECT_EQ(world.owner.m_changes[0].header->strName, "COM1");

    // So is an arrival; a device that is still there is no change.
    world.devices->SetPresent({console, port});
    world.devices->InjectOverflow();
    ASSERT_TRUE(world.PumpUntil([&] { return changes(4); }));
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    EXPECT_EQ(world.owner.m_changes[2].event, static_cast<WPARAM>(DBT_DEVICEARRIVAL));

    // The source is still listened to: an overflow, then a removal that arrives as usual.
    world.devices->InjectOverflow();
    world.devices->Inject("remove", "tty", pty.SlavePath());
    ASSERT_TRUE(world.PumpUntil([&] { return changes(6); }));
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    world.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(world.owner.m_changes.size(), 6u);
    const std::vector<std::pair<WPARAM, LPARAM>> events{
        {PORT_EVENT_REMOVED, 0}, {PORT_EVENT_ARRIVED, 0}, {PORT_EVENT_REMOVED, 0}};
    EXPECT_EQ(world.owner.m_events, events);
}

TEST(DeviceChangeThread, SystemSourceListsTheDevicesThereAre)
{
    CUdevDeviceMonitor monitor;
    const std::vector<CDeviceEvent> devices = monitor.Enumerate();
    // Every machine has the controlling-terminal node; nothing without a node is listed.
    EXPECT_TRUE(std::any_of(devices.begin(), devices.end(),
                            [](const CDeviceEvent& e)
                            { return e.strNode == "/dev/tty" && e.strSubsystem == "tty"; }));
    for (const CDeviceEvent& e : devices)
    {
        EXPECT_EQ(e.strAction, "add");
        EXPECT_FALSE(e.strNode.IsEmpty());
        EXPECT_TRUE(e.strSubsystem == "tty" || e.strSubsystem == "hidraw" || e.strSubsystem == "usb")
            << e.strSubsystem.GetString();
    }
}
