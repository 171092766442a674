// The port manager: status texts, the retry rule, device arrival and removal, and what a failed
// open leaves behind.

#include "PortTestSupport.h"

#include <gtest/gtest.h>
#include <sys/file.h>

namespace
{
// Holds the device's lock as another program would, so that opening it fails.
class CForeignLock
{
public:
    // An flock lock belongs to the open file description, so this separate open conflicts with the
    // manager's own even inside one process. O_NOCTTY keeps the terminal from becoming the test's
    // controlling one.
    explicit CForeignLock(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        // LOCK_NB makes a lock held elsewhere fail at once instead of hanging the test. A failed
        // open above leaves -1, on which flock fails too, so this check covers both steps.
        EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the only descriptor drops the lock, so the device is free again where the object's
    // scope ends.
    ~CForeignLock() { close(m_fd); }

private:
    int m_fd;
};

CDeviceBroadcast Port(const char* name)
{
    return CDeviceBroadcast{DBT_DEVTYP_PORT, name};
}
// Passes the address only, so the broadcast must live until OnDeviceChange returns. A temporary
// written in the same expression does.
LPARAM Hdr(const CDeviceBroadcast& b)
{
    return reinterpret_cast<LPARAM>(&b);
}
} // namespace

TEST(CPortMan, StatusTextsFollowTheState)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath() + "=USB Serial Port");
    auto man = world.MakeManager();
    // A manager that has never been opened or closed reports this text; the Close below is enough
    // to turn it into "OffLine".
    EXPECT_EQ(man->GetStatusText(), "Bad Config");
    man->Close(false);
    EXPECT_EQ(man->GetStatusText(), "OffLine");
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    // The friendly name is what followed "=" in the world's port list, and the device path stands
    // in brackets behind it.
    EXPECT_EQ(man->GetStatusText(), "COM1   USB Serial Port (" + pty.SlavePath() + ")");
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);

    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    const CDeviceBroadcast own = Port("COM1");
    // The result tells the cases apart: -1 for removal of the own device, 1 for an arrival that
    // starts a reopen, 0 for a broadcast that is not acted on.
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, Hdr(own)), -1);
    EXPECT_EQ(man->GetStatusText(), "OffLine");
    EXPECT_EQ(man->GetState(), PORT_STATE_REMOVED);
    // The literal is split because "\x02B" would be read as the single character 0x2B. The
    // explicit length gives the two bytes 0x02 and 'B'.
    EXPECT_FALSE(man->WriteString(CString("\x02"
                                          "B",
                                          2)));
    // Events reach the owner through the message queue, so it has to be pumped before they can be
    // checked.
    ASSERT_TRUE(world.PumpUntil([&] { return !world.owner.m_events.empty(); }));
    EXPECT_EQ(world.owner.m_events[0], (std::pair<WPARAM, LPARAM>{PORT_EVENT_REMOVED, 0}));
}

TEST(CPortMan, OrdinaryOpenMakesOneAttempt)
{
    CPortTestWorld world;
    auto man = world.MakeManager();
    EXPECT_FALSE(man->Open("COM200"));
    // The one failed attempt is accompanied by one pause of 250, so the length of this list counts
    // the attempts.
    EXPECT_EQ(world.sleeper.Calls(), std::vector<unsigned>{250});
    EXPECT_EQ(man->GetStatusText(), "Bad Config");
    EXPECT_FALSE(man->Write(reinterpret_cast<const unsigned char*>("x"), 1));

    // An empty name fails without an attempt: the count of pauses stays at 1.
    EXPECT_FALSE(man->Open(""));
    EXPECT_EQ(world.sleeper.Calls().size(), 1u);
}

TEST(CPortMan, OpenOfTheOpenPortKeepsItOpen)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    // Lower case, a trailing colon and the device path all name the port that is already open.
    // Each returns true without a pause, and the write below shows the port still works.
    EXPECT_TRUE(man->Open("com1:"));
    EXPECT_TRUE(man->Open(CString(pty.SlavePath())));
    EXPECT_TRUE(world.sleeper.Calls().empty());
    const unsigned char b = 0x55;
    EXPECT_TRUE(man->Write(&b, 1));
}

TEST(CPortMan, ArrivalReopensWithTwentyAttemptsOnlyAfterRemoval)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    ASSERT_TRUE(man->Open("COM1"));
    const CDeviceBroadcast own = Port("COM1");
    ASSERT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, Hdr(own)), -1);
    // A second delivery of the same broadcast finds the state changed and does nothing.
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, Hdr(own)), -1);
    EXPECT_FALSE(world.list.IsPresent("COM1"));

    {
        CForeignLock lock(pty.SlavePath());
        // The result is 1 although all 20 attempts fail against the foreign lock: it says the
        // arrival was acted on, not that the port is open.
        EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEARRIVAL, Hdr(own)), 1);
        EXPECT_EQ(world.sleeper.Calls(), std::vector<unsigned>(20, 250));
        EXPECT_EQ(man->GetStatusText(), "OffLine");
        EXPECT_FALSE(man->IsKeepTrying());
    }
    EXPECT_TRUE(world.list.IsPresent("COM1"));
    // The status read "OffLine" after the failed retries, yet an arrival still reopens the port.
    // Only a Close by the owner, further down, ends that.
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEARRIVAL, Hdr(own)), 1);
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    // The first attempt succeeds now that the lock is gone, so no pause is added to the earlier
    // 20.
    EXPECT_EQ(world.sleeper.Calls().size(), 20u);
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_events.size() >= 3; }));
    // Index 1 is already an arrival, so the repeated removal broadcast sent no second event.
    EXPECT_EQ(world.owner.m_events[1].first, PORT_EVENT_ARRIVED);
    EXPECT_EQ(world.owner.m_events[2].first, PORT_EVENT_ARRIVED);

    // Closed by the owner: an arrival does not reopen.
    man->Close(false);
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEARRIVAL, Hdr(own)), 0);
    EXPECT_EQ(man->GetStatusText(), "OffLine");
}

TEST(CPortMan, BroadcastsThatAreNotForTheOwnDevice)
{
    CPty a, b;
    CPortTestWorld world(a.SlavePath() + ";" + b.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    const CDeviceBroadcast other = Port("COM2");
    // The right name under another device type must not count as the own port.
    const CDeviceBroadcast odd{7, "COM1"};
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, Hdr(other)), 0);
    // The removal of another port returns 0 but still updates the shared port list.
    EXPECT_FALSE(world.list.IsPresent("COM2"));
    EXPECT_EQ(man->OnDeviceChange(0x8001, Hdr(Port("COM1"))), 0);
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, 0), 0);
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, Hdr(odd)), 0);
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);

    // Removal of the own device while not open changes nothing.
    man->Close(false);
    // The broadcast is still recognised as the own device's, hence -1, but the state stays offline
    // instead of becoming removed.
    EXPECT_EQ(man->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, Hdr(Port("COM1"))), -1);
    EXPECT_EQ(man->GetState(), PORT_STATE_OFFLINE);
}

TEST(CPortMan, FailedOpenAfterAnOpenPortSaysSo)
{
    CPty a, b;
    CPortTestWorld world(a.SlavePath() + ";" + b.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    CForeignLock lock(b.SlavePath());
    // The failed switch gives up COM1 as well: the state is not opened and the write below fails.
    EXPECT_FALSE(man->Open("COM2"));
    EXPECT_EQ(man->GetStatusText(), "Bad Config");
    EXPECT_EQ(man->GetState(), PORT_STATE_NOT_OPENED);
    // Not a false "already open".
    EXPECT_FALSE(man->Open("COM2"));
    const unsigned char x = 1;
    EXPECT_FALSE(man->Write(&x, 1));

    // From offline a failed open stays offline, as the search expects.
    man->Close(false);
    EXPECT_FALSE(man->Open("COM2"));
    EXPECT_EQ(man->GetStatusText(), "OffLine");
}

TEST(CPortMan, InstalledSinksAndTheEventMask)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    // Called on the I/O thread.
    struct CSink
    {
        // Take appends on the I/O thread while the test thread polls Bytes, so both go through
        // this lock.
        std::mutex mutex;
        std::string bytes;
        bool Take(unsigned char* p, unsigned n)
        {
            std::lock_guard<std::mutex> lock(mutex);
            bytes.append(reinterpret_cast<const char*>(p), n);
            return true;
        }
        std::string Bytes()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return bytes;
        }
    } sink;
    TSpecificPortFunctor2<CSink, bool, unsigned char*, unsigned int> functor(&sink, &CSink::Take);
    ASSERT_TRUE(man->Open("COM1", &functor, 4));
    ASSERT_TRUE(pty.WriteAll("abcdefghij", 10));
    // The functor is called directly on the I/O thread, so no messages need pumping; the loop just
    // polls, for at most 5 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sink.Bytes().size() < 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(sink.Bytes(), "abcdefghij");

    // Lending events are not in the protocol's mask.
    man->SetEventMask(nullptr, PORT_EVENT_ARRIVED | PORT_EVENT_REMOVED);
    // Sent before the arrival, so a lending event that passed the mask would show up as a second
    // entry in the owner's list.
    man->NotifyEvent(PORT_EVENT_LENDING);
    man->NotifyEvent(PORT_EVENT_ARRIVED);
    world.PumpUntil([&] { return !world.owner.m_events.empty(); });
    ASSERT_EQ(world.owner.m_events.size(), 1u);
    EXPECT_EQ(world.owner.m_events[0].first, PORT_EVENT_ARRIVED);
    // The ten bytes went to the installed functor instead of the owner's window.
    EXPECT_TRUE(world.owner.m_received.empty());
}
