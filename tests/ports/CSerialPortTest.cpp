// The serial back end end to end on pseudo-terminals: exclusive open, received bytes reaching the
// owner on the GUI thread, writes from two threads, and a busy GUI thread behind the receive queue.

#include "PortTestSupport.h"

#include "ports/CComm2.h"
#include "ports/CPortDataQueue.h"
#include "ports/PortOpenError.h"

#include "platform/CStringTable.h"

#include "platform/CPrompt.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <malloc.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
std::vector<unsigned char> Pattern(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    return v;
}

// Asks as a wait does at its deadline: again and again, each time after a short pause.
bool VouchesWithin(CPortTestWorld& world, CPortMan& man, uint64_t since, unsigned span, int ms, bool pump)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do
    {
        if (pump)
            world.queue.ProcessPending();
        if (man.HasListenedFor(since, span))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
} // namespace

TEST(SerialPort, SecondOpenOfAnOpenPortFails)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto first = world.MakeManager();
    auto second = world.MakeManager();
    SetProtocolSettings(*first, 115200);
    SetProtocolSettings(*second, 115200);
    ASSERT_TRUE(first->Open("COM1"));
    // These tests run as root too, which TIOCEXCL alone would let through.
    EXPECT_FALSE(second->Open("COM1"));
    EXPECT_EQ(second->GetStatusText(), "Bad Config");
    first->Close(false);
    EXPECT_TRUE(second->Open("COM1"));
}

TEST(SerialPort, BurstReachesTheOwnerInBlocksOnTheGuiThread)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));

    const auto data = Pattern(600);
    ASSERT_TRUE(pty.WriteAll(data.data(), data.size()));
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_received.size() >= data.size(); }));
    EXPECT_EQ(world.owner.m_received, data);
    EXPECT_GE(world.owner.m_blocks.size(), 3u);
    for (size_t i = 0; i < world.owner.m_blocks.size(); ++i)
    {
        EXPECT_LE(world.owner.m_blocks[i].size(), 256u);
        EXPECT_EQ(world.owner.m_threads[i], std::this_thread::get_id());
    }
}

// A stream that arrives a few bytes at a time is handed on gathered, a block per 10 ms at most,
// instead of waking the owner for every piece: 300 writes of 5 bytes over about 300 ms.
TEST(SerialPort, AStreamInSmallPiecesIsHandedOnGathered)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 921600);
    ASSERT_TRUE(man->Open("COM1"));

    const auto data = Pattern(1500);
    std::thread writer(
        [&]
        {
            for (size_t at = 0; at < data.size(); at += 5)
            {
                pty.WriteAll(data.data() + at, 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    const bool all = world.PumpUntil([&] { return world.owner.m_received.size() >= data.size(); });
    writer.join();
    ASSERT_TRUE(all);
    EXPECT_EQ(world.owner.m_received, data);
    // Handed on piece by piece it took about 300 blocks.
    EXPECT_LE(world.owner.m_blocks.size(), 60u);
}

// The gathering holds only what the wire can carry in a gap: a drain that found more (a line
// faster than its baud rate, or a backlog) is followed by the next one at once, or the bytes
// would pile up against the kernel's buffer and a burst would move one buffer per gap.
TEST(SerialPort, OnlyWhatTheWireCarriesIsGathered)
{
    struct Case
    {
        unsigned drained;
        unsigned long baud;
        bool gathers;
    };
    const Case cases[] = {
        {0, 921600, true},     // a quiet line
        {600, 921600, true},   // a gap of 5000 records a second
        {1842, 921600, true},  // two gaps of the wire at its limit
        {1843, 921600, false}, // more than the wire carries
        {9000, 921600, false}, // a pseudo-terminal's buffer after one gap
        {230, 115200, true},   // two gaps of the wire at its limit
        {4096, 115200, false}, // a backlog
        {256, 9600, false},    // a block at a slow rate is already a backlog
        {1u << 30, 921600, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CComm2::GathersAfter(c.drained, c.baud), c.gathers) << c.drained << " bytes at " << c.baud;
}

TEST(SerialPort, WritesFromTwoThreadsArriveAsWholeFrames)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 921600);
    ASSERT_TRUE(man->Open("COM1"));

    constexpr int kFrames = 10000;
    constexpr size_t kLen = 20;
    std::vector<unsigned char> farEnd;
    std::thread reader(
        [&]
        {
            unsigned char buf[4096];
            while (farEnd.size() < 2 * kFrames * kLen)
            {
                ssize_t n = read(pty.Master(), buf, sizeof buf);
                if (n <= 0)
                    break;
                farEnd.insert(farEnd.end(), buf, buf + n);
            }
        });
    std::atomic<int> failures{0};
    auto writer = [&](unsigned char id)
    {
        for (int seq = 0; seq < kFrames; ++seq)
        {
            unsigned char f[kLen];
            f[0] = 0xA5;
            f[1] = id;
            for (size_t k = 2; k < kLen; ++k)
                f[k] = static_cast<unsigned char>((seq >> (8 * (k % 3))) ^ (k * id));
            if (!man->Write(f, kLen))
                ++failures;
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    reader.join();
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(farEnd.size(), 2 * kFrames * kLen);
    std::map<int, int> nextSeq{{1, 0}, {2, 0}};
    for (size_t at = 0; at < farEnd.size(); at += kLen)
    {
        const unsigned char* f = &farEnd[at];
        ASSERT_EQ(f[0], 0xA5) << "frame cut at " << at;
        const int id = f[1];
        ASSERT_TRUE(id == 1 || id == 2);
        const int seq = nextSeq[id]++;
        for (size_t k = 2; k < kLen; ++k)
            ASSERT_EQ(f[k], static_cast<unsigned char>((seq >> (8 * (k % 3))) ^ (k * id))) << "at " << at;
    }
    EXPECT_EQ(nextSeq[1], kFrames);
    EXPECT_EQ(nextSeq[2], kFrames);
}

// The GUI thread is busy while far more comes than a terminal's buffer holds: the reader goes on
// reading (the writer is not held back), and afterwards the owner gets every byte, in order.
TEST(SerialPort, ABusyGuiThreadDoesNotStopTheReaderAndNothingIsLost)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 921600);
    ASSERT_TRUE(man->Open("COM1"));

    const auto data = Pattern(1024 * 1024);
    std::atomic<bool> written{false};
    std::thread writer(
        [&]
        {
            pty.WriteAll(data.data(), data.size());
            written = true;
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!written && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(written) << "the reader stopped while the GUI thread was busy";
    EXPECT_TRUE(world.owner.m_received.empty());
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_received.size() >= data.size(); }, 20000));
    writer.join();
    EXPECT_EQ(world.owner.m_received, data);
    EXPECT_TRUE(world.owner.m_events.empty());
}

// An owner that notes where in the bytes each loss was told.
class CLossRecordingOwner : public CRecordingOwner
{
public:
    using CRecordingOwner::CRecordingOwner;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PORT_EVENT && wParam == PORT_EVENT_RECEIVE_LOST)
            m_losses.push_back({m_received.size(), static_cast<uint64_t>(lParam)});
        return CRecordingOwner::WindowProc(message, wParam, lParam);
    }
    struct CLoss
    {
        size_t at;
        uint64_t bytes;
    };
    std::vector<CLoss> m_losses;
};

// Past its budget the queue drops what the reader brings and tells the owner of it where it was
// lost: the bytes before the loss all come, in order, and the rest of what was sent is counted.
// The receive side vouches for a silence again only once the loss was told.
TEST(SerialPort, AUsedUpBudgetIsToldToTheOwnerWhereTheBytesWereLost)
{
    constexpr size_t kBudget = 8 * 1024;
    CPty pty;
    CPortTestWorld world(pty.SlavePath(), kBudget);
    CLossRecordingOwner owner(world.queue);
    auto man = std::make_unique<CPortManGui>(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED, true,
                                             false, world.services);
    SetProtocolSettings(*man, 921600);
    ASSERT_TRUE(man->Open("COM1"));

    const auto data = Pattern(256 * 1024);
    std::thread writer([&] { pty.WriteAll(data.data(), data.size()); });
    writer.join(); // the GUI thread runs nothing meanwhile
    const uint64_t since = man->ReceiveClockMs();
    ASSERT_TRUE(VouchesWithin(world, *man, since, 50, 5000, true));
    world.PumpUntil([] { return false; }, 50);

    ASSERT_FALSE(owner.m_losses.empty());
    uint64_t lost = 0;
    for (const auto& loss : owner.m_losses)
        lost += loss.bytes;
    EXPECT_EQ(owner.m_received.size() + lost, data.size()) << "bytes neither handed on nor told lost";
    const size_t before = owner.m_losses.front().at;
    EXPECT_GT(before, 0u);
    EXPECT_LE(before, kBudget);
    EXPECT_TRUE(std::equal(owner.m_received.begin(), owner.m_received.begin() + before, data.begin()))
        << "the bytes before the loss are not the first that were sent";
}

// A long catch-up is handed on in turns: a message posted behind the backlog (a click, a paint)
// runs before the backlog is through, and the blocks still come each once, in order.
TEST(SerialPort, ACatchUpIsHandedOnInTurnsWithOtherMessagesBetween)
{
    constexpr UINT kClick = WM_APP + 0x30;
    class CSlowOwner : public CRecordingOwner
    {
    public:
        using CRecordingOwner::CRecordingOwner;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == kClick)
                m_receivedAtClick = static_cast<long long>(m_received.size());
            else if (message == WM_PORT_DATA_RECEIVED)
                std::this_thread::sleep_for(std::chrono::milliseconds(3)); // the analysis of a block
            return CRecordingOwner::WindowProc(message, wParam, lParam);
        }
        long long m_receivedAtClick = -1;
    };
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    CSlowOwner owner(world.queue);
    auto man = std::make_unique<CPortManGui>(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED, true,
                                             false, world.services);
    SetProtocolSettings(*man, 921600);
    ASSERT_TRUE(man->Open("COM1"));

    // A stream in small pieces while the GUI thread is busy: many blocks wait.
    const auto data = Pattern(100 * 64);
    for (size_t at = 0; at < data.size(); at += 64)
    {
        ASSERT_TRUE(pty.WriteAll(data.data() + at, 64));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    owner.PostMessage(kClick);
    ASSERT_TRUE(world.PumpUntil([&] { return owner.m_received.size() >= data.size(); }));
    EXPECT_GE(owner.m_receivedAtClick, 0);
    EXPECT_LT(owner.m_receivedAtClick, static_cast<long long>(data.size()))
        << "the click waited for the whole backlog (" << owner.m_blocks.size() << " blocks)";
    EXPECT_EQ(owner.m_received, data);
}

TEST(SerialPort, CloseWhileBlocksWaitEndsAndDeliversInOrder)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    const auto data = Pattern(16 * 1024);
    ASSERT_TRUE(pty.WriteAll(data.data(), 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // No message has run; Close must neither wait for the GUI thread nor drop what was queued.
    EXPECT_TRUE(man->Close(false));
    const size_t got = world.owner.m_received.size();
    EXPECT_GE(got, 2 * 256u);
    EXPECT_TRUE(std::equal(world.owner.m_received.begin(), world.owner.m_received.end(), data.begin()));
    world.queue.ProcessPending();
    EXPECT_EQ(world.owner.m_received.size(), got); // nothing later: the sinks are gone
}

// The owner that opens a message box while it handles the first block: the box runs the event
// loop, as a modal one does. Its handler may first close the port, as a page does on a fault.
class CModalOwner : public CRecordingOwner
{
public:
    using CRecordingOwner::CRecordingOwner;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PORT_DATA_RECEIVED)
            return CRecordingOwner::WindowProc(message, wParam, lParam);
        if (m_nDepth > 0)
            ++m_nReentries;
        ++m_nDepth;
        CRecordingOwner::WindowProc(message, wParam, lParam);
        if (m_blocks.size() == 1)
        {
            if (m_closeFirst)
                m_closeFirst();
            m_prompts.MessageBox("Sensor says", "Tormeda", MB_OK);
        }
        --m_nDepth;
        return 0;
    }
    CRecordingPromptService m_prompts;
    std::function<void()> m_closeFirst;
    int m_nDepth = 0;
    int m_nReentries = 0;
};

TEST(SerialPort, ModalBoxInTheDataHandlerKeepsTheBlocksInOrder)
{
    const struct
    {
        const char* name;
        // The GUI thread closes the port while blocks wait and their wake-up is queued; the
        // first block's box then runs that wake-up.
        bool closeWhileQueued;
        // The first block's handler closes the port before its box, which hands the queued
        // blocks on from inside the handler.
        bool handlerCloses;
    } rows[] = {{"BoxWhileTheGuiClosesThePort", true, false}, {"HandlerClosesThePortThenBox", false, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CPty pty;
        CPortTestWorld world(pty.SlavePath());
        CModalOwner owner(world.queue);
        auto man = std::make_unique<CPortManGui>(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED,
                                                 true, false, world.services);
        SetProtocolSettings(*man, 115200);
        ASSERT_TRUE(man->Open("COM1"));
        if (row.handlerCloses)
            owner.m_closeFirst = [&]
            {
                // Let more blocks come in first.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                man->Close(false);
            };
        size_t seenInBox = 0;
        owner.m_prompts.m_responder = [&](const CRecordingPromptService::Record&)
        {
            // The box stays open a while; wake-ups and later blocks are run meanwhile.
            PumpQueueUntil(
                world.queue, [] { return false; }, 300);
            seenInBox = owner.m_blocks.size();
            return IDOK;
        };
        const auto data = Pattern(6 * 1024);
        std::atomic<bool> stop{false};
        std::thread writer(
            [&]
            {
                for (size_t at = 0; at < data.size() && !stop; at += 300)
                {
                    pty.WriteAll(data.data() + at, std::min<size_t>(300, data.size() - at));
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
        if (row.closeWhileQueued)
        {
            // The GUI thread is busy while blocks come in; then the user closes the port.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_TRUE(world.queue.HasPosted());
            man->Close(false);
        }
        ASSERT_TRUE(
            world.PumpUntil([&] { return owner.m_prompts.CountMessages() == 1 && owner.m_nDepth == 0; }));
        stop = true;
        writer.join();
        world.PumpUntil([] { return false; }, 100);

        EXPECT_EQ(seenInBox, 1u);
        EXPECT_EQ(owner.m_nReentries, 0);
        EXPECT_EQ(owner.m_prompts.CountMessages(), 1);
        // Each block once, in order: what arrived is the start of what was sent.
        ASSERT_GT(owner.m_blocks.size(), 1u);
        ASSERT_LE(owner.m_received.size(), data.size());
        EXPECT_TRUE(std::equal(owner.m_received.begin(), owner.m_received.end(), data.begin()));
    }
}

TEST(SerialPort, ReplacingThePortWhileAnotherThreadWrites)
{
    CPty ptyA, ptyB;
    CPortTestWorld world(ptyA.SlavePath() + ";" + ptyB.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1"));
    std::atomic<bool> stop{false};
    auto drain = [&](int fd)
    {
        unsigned char buf[4096];
        while (!stop)
            if (read(fd, buf, sizeof buf) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    fcntl(ptyA.Master(), F_SETFL, O_NONBLOCK);
    fcntl(ptyB.Master(), F_SETFL, O_NONBLOCK);
    std::thread da(drain, ptyA.Master()), db(drain, ptyB.Master());
    std::thread writer(
        [&]
        {
            const unsigned char frame[20] = {0x02, 'B'};
            while (!stop)
            {
                man->Write(frame, sizeof frame);
                man->GetStatusText();
            }
        });
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(man->Open(i % 2 ? "COM1" : "COM2"));
    stop = true;
    writer.join();
    da.join();
    db.join();
    EXPECT_EQ(man->GetStatusText().Left(5), "COM1 ");
}

namespace
{
// Holds the receive thread in its next hand-over until released, as a busy machine that does not
// run it; passes bytes straight on while not armed.
struct CGate : CPortDataSink
{
    CPortMan* manager = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<bool> entered{false};
    CEvent release{true, false};
    bool operator()(unsigned char* bytes, unsigned count) override
    {
        if (armed.exchange(false))
        {
            entered = true;
            release.Wait(5000);
        }
        return manager->SendDataToOwner(bytes, count);
    }
};
} // namespace

// A silence is vouched for only by a receive side that listened that long and whose bytes have
// all been analysed: not while its thread is held with bytes waiting in the driver, nor while
// they wait queued for the GUI thread. An idle line is vouched for soon after the span, and a
// closed port at once.
TEST(SerialPort, TheReceiveSideVouchesForASilenceOnlyOnceItListenedAndAllWasAnalysed)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    EXPECT_TRUE(man->HasListenedFor(man->ReceiveClockMs(), 1000)) << "nothing open listens";
    CGate gate;
    gate.manager = man.get();
    SetProtocolSettings(*man, 115200);
    ASSERT_TRUE(man->Open("COM1", &gate));

    // The spans leave room for this thread itself to be held on a busy machine: one it may
    // oversleep would rightly be vouched for.
    uint64_t since = man->ReceiveClockMs();
    EXPECT_FALSE(man->HasListenedFor(since, 1000)) << "not listened that long yet";
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(VouchesWithin(world, *man, since, 30, 2000, true));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_LT(took.count(), 30 + 400)
        << "an idle line is vouched for soon after the span, long before the bound";

    const auto data = Pattern(200);
    gate.armed = true;
    ASSERT_TRUE(pty.WriteAll(data.data(), 100));
    ASSERT_TRUE(world.PumpUntil([&] { return gate.entered.load(); }));
    since = man->ReceiveClockMs();
    ASSERT_TRUE(pty.WriteAll(data.data() + 100, 100));
    EXPECT_FALSE(VouchesWithin(world, *man, since, 30, 150, true)) << "the receive thread is held";
    gate.release.Set();
    EXPECT_FALSE(VouchesWithin(world, *man, since, 30, 100, false)) << "queued, not analysed";
    ASSERT_TRUE(VouchesWithin(world, *man, since, 30, 2000, true));
    EXPECT_EQ(world.owner.m_received, data);

    ASSERT_TRUE(pty.WriteAll(data.data(), 100));
    man->Close(false);
    EXPECT_TRUE(man->HasListenedFor(man->ReceiveClockMs(), 1000)) << "bytes of a closed port are nobody's";
}

// The terminal's line buffer holds at most 4095 bytes; what came beyond waits in the layer below
// (a pseudo-terminal's holds about 8 KB more, and its writer waits for room) and moves up only
// after a read made room. A receive side that was held while 20000 bytes came vouches for no
// silence after the last of them before it has handed on every one.
TEST(SerialPort, AReadThroughCoversWhatWaitsBehindTheTerminalsLineBuffer)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    CGate gate;
    gate.manager = man.get();
    SetProtocolSettings(*man, 921600);
    ASSERT_TRUE(man->Open("COM1", &gate));
    const auto data = Pattern(20000);
    int early = 0;
    constexpr int kTrials = 20;
    for (int trial = 0; trial < kTrials; ++trial)
    {
        world.owner.m_received.clear();
        gate.entered = false;
        gate.release.Reset();
        gate.armed = true;
        ASSERT_TRUE(pty.WriteAll(data.data(), 1));
        ASSERT_TRUE(world.PumpUntil([&] { return gate.entered.load(); }));
        std::thread writer([&] { pty.WriteAll(data.data() + 1, data.size() - 1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.release.Set();
        writer.join();
        const uint64_t since = man->ReceiveClockMs();
        ASSERT_TRUE(VouchesWithin(world, *man, since, 0, 5000, true));
        if (world.owner.m_received.size() != data.size())
            ++early;
        ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_received.size() >= data.size(); }));
        EXPECT_EQ(world.owner.m_received, data);
    }
    EXPECT_EQ(early, 0) << "of " << kTrials << " trials vouched for a silence with bytes still pending";
}

// The queue never holds the reader back: past its budget a block is dropped and its place kept as
// a mark; drops in a row are one mark; once room is made, blocks are queued behind the mark again.
TEST(CPortDataQueue, NeverWaitsAndMarksWhatPassedItsBudgetWhereItWasLost)
{
    // Room for two blocks of two bytes and a mark.
    const size_t held = 2 * CPortDataQueue::EntryCost(2);
    CPortDataQueue q(held + CPortDataQueue::EntryCost(0));
    const unsigned char a[] = {1, 2}, b[] = {3, 4}, c[] = {5, 6, 7}, d[] = {8};
    EXPECT_TRUE(q.Push(a, 2)); // asks for a wake-up
    EXPECT_FALSE(q.Push(b, 2)); // one is pending
    EXPECT_FALSE(q.Push(c, 3)); // over the budget: lost
    EXPECT_FALSE(q.Push(d, 1)); // still over it: the same gap
    EXPECT_EQ(q.HeldBytes(), held + CPortDataQueue::EntryCost(0));
    CPortDataQueue::CEntry e;
    ASSERT_TRUE(q.Pop(e));
    EXPECT_EQ(e.bytes, std::vector<unsigned char>({1, 2}));
    EXPECT_FALSE(q.Push(d, 1)); // room again: queued behind the mark
    const struct
    {
        std::vector<unsigned char> bytes;
        uint64_t lost;
    } expected[] = {{{3, 4}, 0}, {{}, 4}, {{8}, 0}};
    for (const auto& x : expected)
    {
        ASSERT_TRUE(q.Pop(e));
        EXPECT_EQ(e.bytes, x.bytes);
        EXPECT_EQ(e.nLost, x.lost);
    }
    EXPECT_FALSE(q.Pop(e));
    EXPECT_EQ(q.HeldBytes(), 0u);
    EXPECT_TRUE(q.Push(a, 2)); // emptied: the next block wakes the GUI thread again
}

// The budget bounds the memory the queue takes, not only the bytes it holds: blocks of 9 bytes
// take about seven times their bytes, blocks of 256 about 1.2 times.
TEST(CPortDataQueue, BudgetBoundsTheMemoryTheWaitingBlocksTake)
{
    constexpr size_t kBudget = 256 * 1024;
    for (unsigned block : {9u, 256u})
    {
        SCOPED_TRACE(block);
        const std::vector<unsigned char> bytes(block, 0x5A);
        const size_t heapBefore = mallinfo2().uordblks;
        CPortDataQueue q(kBudget);
        for (size_t pushed = 0; pushed < 8 * kBudget; pushed += block)
            q.Push(bytes.data(), block);
        // The allocator's own figure, where it sees the queue's blocks (a sanitizer's allocator
        // keeps them out of it): the queue takes its budget, and only a little more for the
        // deque's bookkeeping.
        const size_t taken = mallinfo2().uordblks - heapBefore;
        if (taken >= kBudget / 4)
        {
            EXPECT_LE(taken, kBudget + kBudget / 16);
            EXPECT_GE(taken, kBudget - kBudget / 16);
        }
        EXPECT_LE(q.HeldBytes(), kBudget + CPortDataQueue::EntryCost(0));
        size_t kept = 0;
        CPortDataQueue::CEntry e;
        while (q.Pop(e))
            kept += e.bytes.size();
        EXPECT_EQ(q.HeldBytes(), 0u);
        // Of the budget's worth, what the blocks' own cost leaves.
        EXPECT_GT(kept, kBudget / (block == 9 ? 8 : 2));
    }
}

// Why an open failed is kept on the manager: a port in use is busy, a device the account may not
// open is a permission failure whose text names the device, its group and the fix, never the
// "already in use" text. The tests run as root, so the second case switches to another user in a
// child process.
TEST(SerialPort, FailedOpenKeepsItsReasonAndAPermissionFailureGetsItsOwnText)
{
    {
        CPty pty;
        CPortTestWorld world(pty.SlavePath());
        auto first = world.MakeManager();
        auto second = world.MakeManager();
        ASSERT_TRUE(first->Open("COM1"));
        EXPECT_EQ(first->GetLastOpenError(), 0);
        EXPECT_FALSE(second->Open("COM1"));
        EXPECT_EQ(second->GetLastOpenError(), EBUSY);
        EXPECT_EQ(second->GetLastOpenDevice(), CString(pty.SlavePath().c_str()));
        EXPECT_EQ(PortOpenFailureText(EBUSY, "/dev/ttyUSB0", LANG_ENGLISH), LangText(13136, LANG_ENGLISH));
        CComm2 busy(nullptr, false);
        EXPECT_FALSE(busy.Open(CString(pty.SlavePath().c_str()), nullptr, nullptr, 256, nullptr, 0));
        EXPECT_EQ(busy.LastOpenErrno(), EBUSY);
        EXPECT_EQ(busy.GetErrorStringId(), 13136u);
    }

    CPty pty;
    const std::string node = pty.SlavePath();
    ASSERT_EQ(chown(node.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(node.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Each failed check is a bit of the exit code.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(64);
        int failed = 0;
        CPortTestWorld world(node);
        auto manager = world.MakeManager();
        if (manager->Open("COM1"))
            failed |= 1;
        if (manager->GetLastOpenError() != EACCES)
            failed |= 2;
        CComm2 port(nullptr, false);
        if (port.Open(CString(node.c_str()), nullptr, nullptr, 256, nullptr, 0) ||
            port.LastOpenErrno() != EACCES || port.GetErrorStringId() != PORT_TEXT_NO_PERMISSION)
            failed |= 16;
        const CString group = DeviceGroupName(CString(node.c_str()));
        for (int offset : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
        {
            const CString text =
                PortOpenFailureText(manager->GetLastOpenError(), CString(node.c_str()), offset);
            if (text.Find(node.c_str()) < 0 ||
                (text.Find("\"" + group + "\"") < 0 && text.Find(group + " \xC2\xBB") < 0))
                failed |= 4;
            if (text.Find("sudo usermod -aG " + group + " nobody") < 0 || text == LangText(13136, offset))
                failed |= 8;
        }
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
