// Lending a port between processes: the shared name block, which messages go out and when, the
// lender's answers to queries and returns, and two processes handing a port over and back.

#include "DeviceChangeTestSupport.h"

#include "ports/CDeviceChangeReceiver.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>

extern char** environ;

namespace
{
using Message = std::tuple<std::string, WPARAM, LPARAM>;

// What waits at an endpoint. Sending is synchronous, so right after a call all is there.
std::vector<Message> Drain(CInterProcEndpoint& endpoint)
{
    std::vector<Message> out;
    CString name;
    WPARAM w;
    LPARAM l;
    while (endpoint.Receive(name, w, l))
        out.emplace_back(name.str(), w, l);
    return out;
}

// The block as another process maps it.
class CRawBlock
{
public:
    explicit CRawBlock(const CString& channel)
    {
        m_fd = shm_open(CInterProcCommPortBorrow::BlockName(channel).GetString(), O_RDWR, 0);
        if (m_fd >= 0)
            m_p =
                static_cast<unsigned char*>(mmap(nullptr, 1024, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0));
    }
    ~CRawBlock()
    {
        if (m_p && m_p != MAP_FAILED)
            munmap(m_p, 1024);
        if (m_fd >= 0)
            close(m_fd);
    }
    unsigned char* Bytes() const { return m_p == MAP_FAILED ? nullptr : m_p; }

private:
    int m_fd = -1;
    unsigned char* m_p = nullptr;
};

// Waits for a byte from the far end of a pseudo-terminal; no near end open reads as EIO.
bool ReadUntil(CPty& pty, char wanted, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        pollfd p{pty.Master(), POLLIN, 0};
        if (poll(&p, 1, 10) == 1 && (p.revents & POLLIN))
        {
            char buf[64];
            const ssize_t n = read(pty.Master(), buf, sizeof buf);
            if (n > 0 && std::string(buf, static_cast<size_t>(n)).find(wanted) != std::string::npos)
                return true;
        }
        else if (p.revents)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class CChild
{
public:
    explicit CChild(std::vector<std::string> args) : m_args(std::move(args)) {}
    ~CChild()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Spawn()
    {
        std::vector<char*> argv;
        for (std::string& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
    }
    // The exit code, or -1 when the child did not end in time (it is then killed).
    int Wait(int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    std::vector<std::string> m_args;
    pid_t m_pid = -1;
};
} // namespace

TEST(LendingBlock, HoldsOneTerminatedName)
{
    CTestChannel channel;
    CInterProcCommPortBorrow lending(channel.Channel());
    ASSERT_TRUE(lending.HasBlock());
    CRawBlock raw(channel.Name());
    ASSERT_NE(raw.Bytes(), nullptr);

    lending.WriteNameAndReturn(nullptr, "COM3");
    const unsigned char com3[] = {0x43, 0, 0x4F, 0, 0x4D, 0, 0x33, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(raw.Bytes(), raw.Bytes() + 10),
              std::vector<unsigned char>(com3, com3 + 10));

    struct
    {
        std::string before, name, readBack;
    } rows[] = {
        {"COM12345", "COM3", "COM3"},
        {"", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"", "COM\xC3\x84", "COM\xC3\x84"}, // one UTF-16 unit for the umlaut
        // The block holds 511 characters and the terminator; a longer name is cut, never left
        // without its end.
        {"", std::string(600, 'x'), std::string(511, 'x')},
        {std::string(600, 'y'), "COM1", "COM1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name.substr(0, 20));
        if (!row.before.empty())
        {
            ASSERT_TRUE(lending.WriteName(CString(row.before)));
        }
        ASSERT_TRUE(lending.WriteName(CString(row.name)));
        CString out;
        ASSERT_TRUE(lending.ReadName(out));
        EXPECT_EQ(out.str(), row.readBack);
    }
    // "COM1" over the long name: its terminator, then what the long name left.
    EXPECT_EQ(raw.Bytes()[6], '1');
    EXPECT_EQ(raw.Bytes()[8], 0);
    EXPECT_EQ(raw.Bytes()[9], 0);
    EXPECT_EQ(raw.Bytes()[10], 'y');

    // Another writer left no terminator: the read stops at the block's end.
    for (int i = 0; i < 1024; i += 2)
    {
        raw.Bytes()[i] = 'Z';
        raw.Bytes()[i + 1] = 0;
    }
    CString out;
    ASSERT_TRUE(lending.ReadName(out));
    EXPECT_EQ(out.str(), std::string(512, 'Z'));

    // Every object of the channel sees the one block.
    CInterProcCommPortBorrow other(channel.Channel());
    ASSERT_TRUE(other.WriteName("COM7"));
    ASSERT_TRUE(lending.ReadName(out));
    EXPECT_EQ(out, "COM7");
}

// Makes the block under a channel's name as the given user, with the given mode and a name in
// it, from a child that switches to that user.
bool PlantBlock(const CString& blockName, uid_t uid, mode_t mode)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(2);
        umask(0);
        const int fd = shm_open(blockName.GetString(), O_RDWR | O_CREAT | O_EXCL, mode);
        if (fd < 0 || ftruncate(fd, 1024) != 0)
            _exit(3);
        const unsigned char name[] = {'C', 0, 'O', 0, 'M', 0, '9', 0, 0, 0};
        _exit(pwrite(fd, name, sizeof name, 0) == static_cast<ssize_t>(sizeof name) ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LendingBlock, OnlyTheUsersOwnPrivateBlockIsUsed)
{
    const uid_t me = geteuid();
    constexpr uid_t kNobody = 65534;
    const struct
    {
        const char* name;
        bool plant;
        uid_t owner;
        mode_t mode;
        bool used;
    } rows[] = {
        {"MadeByUs", false, me, 0, true},
        {"OursAlreadyAndPrivate", true, me, 0600, true},
        {"OursButOpenToOthers", true, me, 0644, false},
        {"PlantedByAnotherUser", true, kNobody, 0666, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.owner != me && me != 0)
            GTEST_SKIP() << "switching to another user needs root";
        CTestChannel channel;
        const CString blockName = CInterProcCommPortBorrow::BlockName(channel.Name());
        // Each user has a block of their own.
        EXPECT_NE(blockName.Find(CString::Formatted("-%u", static_cast<unsigned>(me))), -1);
        if (row.plant)
        {
            ASSERT_TRUE(PlantBlock(blockName, row.owner, row.mode));
        }
        const mode_t oldMask = umask(0);
        CInterProcCommPortBorrow lending(channel.Channel());
        umask(oldMask);
        EXPECT_EQ(lending.HasBlock(), row.used);
        CString out;
        EXPECT_EQ(lending.ReadName(out), row.used);
        EXPECT_EQ(lending.WriteName("COM3"), row.used);
        struct stat st;
        const int fd = shm_open(blockName.GetString(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fstat(fd, &st), 0);
        unsigned char bytes[8] = {};
        ASSERT_EQ(pread(fd, bytes, sizeof bytes, 0), static_cast<ssize_t>(sizeof bytes));
        close(fd);
        EXPECT_EQ(st.st_uid, row.owner);
        if (row.used)
        {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(bytes[6], '3');
        }
        else
        {
            // Another's block is left as it was: nothing read from it, nothing written to it.
            EXPECT_TRUE(out.IsEmpty());
            EXPECT_EQ(bytes[6], '9');
        }
    }
}

TEST(LendingBlock, WithoutAChannelNothingIsWrittenOrRead)
{
    CInterProcCommPortBorrow lending;
    EXPECT_FALSE(lending.HasBlock());
    EXPECT_FALSE(lending.WriteName("COM1"));
    CString out = "x";
    EXPECT_FALSE(lending.ReadName(out));
    EXPECT_TRUE(out.IsEmpty());
    lending.RecordBorrowed("COM1");
    lending.ReturnBorrowed();
    EXPECT_TRUE(lending.BorrowedName().IsEmpty());
}

TEST(Lending, CloseReturnsOnlyWhatWasBorrowed)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    ASSERT_NE(world.pLending->Window(), nullptr);
    CInterProcEndpoint observer(*world.channel.Channel());
    ASSERT_NE(observer.GetSafeHwnd(), nullptr);

    man->Close(false);
    EXPECT_TRUE(Drain(observer).empty());

    world.pLending->RecordBorrowed("COM1");
    EXPECT_TRUE(world.pLending->ReplyEvent().IsSet());
    man->Close(false);
    const std::vector<Message> returned{
        {"Return_" + world.channel.Name().str(), reinterpret_cast<WPARAM>(world.pLending->Window()), 0}};
    EXPECT_EQ(Drain(observer), returned);
    CString name;
    world.pLending->ReadName(name);
    EXPECT_EQ(name, "COM1");
    EXPECT_TRUE(world.pLending->BorrowedName().IsEmpty());

    man->Close(false);
    EXPECT_TRUE(Drain(observer).empty());
}

TEST(Lending, QueriesGrantOnlyTheOwnPort)
{
    CPty a, b;
    CDeviceWorld world(a.SlavePath() + ";" + b.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_LENDING);
    CInterProcEndpoint asker(*world.channel.Channel());
    const HWND askerWnd = asker.GetSafeHwnd();

    // Nothing configured yet: no name is the own port, not even one nobody knows.
    world.pLending->WriteName("COM9");
    man->OnLendQuery(askerWnd, 77);
    EXPECT_EQ(man->GetState(), PORT_STATE_NOT_OPENED);

    ASSERT_TRUE(man->Open("COM1"));
    for (const char* other : {"COM2", "COM4", ""})
    {
        SCOPED_TRACE(other);
        world.pLending->WriteName(other);
        man->OnLendQuery(askerWnd, 77);
        EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
        EXPECT_TRUE(Drain(asker).empty());
    }
    const unsigned char x = 'x';
    EXPECT_TRUE(man->Write(&x, 1));

    // The own port by another of its names: closed, granted, answered.
    world.pLending->WriteName(CString(a.SlavePath()));
    man->OnLendQuery(askerWnd, 77);
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
    EXPECT_EQ(man->GetStatusText(), "Granted");
    EXPECT_FALSE(man->Write(&x, 1));
    const std::vector<Message> reply{
        {"Reply_" + world.channel.Name().str(), reinterpret_cast<WPARAM>(world.pLending->Window()), 77}};
    EXPECT_EQ(Drain(asker), reply);

    // A return of another port leaves it lent; the own one comes back open.
    world.pLending->WriteName("COM2");
    man->OnLendReturn();
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
    world.pLending->WriteName("COM1");
    man->OnLendReturn();
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    EXPECT_TRUE(man->Write(&x, 1));

    // The configured port is granted even while it is not open.
    man->Close(false);
    man->OnLendQuery(askerWnd, 5);
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
    EXPECT_EQ(Drain(asker).size(), 1u);

    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_events.size() >= 3; }));
    for (const auto& e : world.owner.m_events)
        EXPECT_EQ(e.first, PORT_EVENT_LENDING);
}

TEST(Lending, ReceiverIgnoresItsOwnBroadcasts)
{
    CPty pty;
    CDeviceWorld world(pty.SlavePath());
    world.services.makeDeviceChangeHandler = {};
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    CDeviceChangeReceiver receiver(man.get(), world.channel.Channel());
    const HWND self = receiver.GetSafeHwnd();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(world.pLending->Window(), self);
    const CInterProcCommPortBorrow& msg = *world.pLending;
    ASSERT_TRUE(man->Open("COM1"));
    world.pLending->WriteName("COM1");

    receiver.WindowProc(msg.m_uQuery, reinterpret_cast<WPARAM>(self), 0);
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);
    receiver.WindowProc(msg.m_uQuery, 0x1234, 0);
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
    receiver.WindowProc(msg.m_uReturn, reinterpret_cast<WPARAM>(self), 0);
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
    receiver.WindowProc(msg.m_uReturn, 0x1234, 0);
    EXPECT_EQ(man->GetState(), PORT_STATE_OPEN);

    // A reply is not filtered: the asker's own window is the one it comes to.
    receiver.WindowProc(msg.m_uReply, reinterpret_cast<WPARAM>(self), 0);
    EXPECT_EQ(world.pLending->BorrowedName(), "COM1");

    // Messages that wait at the endpoint are matched by name; strangers are dropped.
    world.pLending->WriteName("COM1");
    world.channel.Channel()->Post(self, "Query_" + world.channel.Name(), 0x1234, 0);
    world.channel.Channel()->Post(self, "Query_SomeOtherChannel", 0x1234, 0);
    man->Close(false);
    ASSERT_EQ(man->GetState(), PORT_STATE_OFFLINE);
    receiver.ReceiveLending();
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
}

TEST(Lending, TwoProcessesHandAPortOverAndBack)
{
    CPty p1, p2, p3;
    const std::string extra = p1.SlavePath() + ";" + p2.SlavePath() + ";" + p3.SlavePath();
    CDeviceWorld world(extra);
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 115200);
    man->SetEventMask(nullptr, PORT_EVENT_LENDING);
    ASSERT_TRUE(man->Open("COM3"));

    CChild borrower({LEND_BORROWER, world.channel.Name().str(), world.channel.BaseFolder(), extra, "COM3"});
    ASSERT_TRUE(borrower.Spawn());
    // The borrower's byte comes through the port once it holds it.
    ASSERT_TRUE(ReadUntil(p3, 'B', 10000));
    EXPECT_EQ(man->GetState(), PORT_STATE_GRANTED);
    EXPECT_EQ(man->GetStatusText(), "Granted");
    ASSERT_TRUE(p3.WriteAll("G", 1));
    EXPECT_EQ(borrower.Wait(10000), 0);

    // The return brings the port back to the lender.
    ASSERT_TRUE(world.PumpUntil([&] { return man->GetState() == PORT_STATE_OPEN; }));
    ASSERT_TRUE(world.PumpUntil([&] { return world.owner.m_events.size() >= 2; }));
    EXPECT_EQ(world.owner.m_events.size(), 2u);
    const unsigned char x = 'x';
    EXPECT_TRUE(man->Write(&x, 1));
    EXPECT_TRUE(ReadUntil(p3, 'x', 5000));
}
