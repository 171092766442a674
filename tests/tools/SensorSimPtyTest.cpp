// The simulator program end to end on a pseudo-terminal, as the program's port will meet it.

#include "CVarnholt_Send.h"
#include "SimProcess.h"
#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{

void SetSpeed(int fd, speed_t speed)
{
    termios tio = {};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    cfmakeraw(&tio);
    cfsetspeed(&tio, speed);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
}

// Reads until count bytes or the time is up.
CString ReadFor(int fd, int count, int timeoutMs)
{
    CString got;
    for (int waited = 0; got.GetLength() < count && waited < timeoutMs; waited += 10)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0)
        {
            char buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                got.Append(buf, static_cast<int>(n));
        }
    }
    return got;
}

// Reads everything that comes for ms of real time, as a program that keeps up with its port does.
void KeepReading(int fd, CString& got, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0)
        {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                got.Append(buf, static_cast<int>(n));
        }
    }
}
} // namespace

TEST(SensorSimProgram, AnswersOnItsPseudoTerminalOnlyAtItsBaudRate)
{
    CTempDir dir;
    const std::string link = dir.File("sensor");
    SimProcess sim({"--link", link});
    ASSERT_GT(sim.Pid(), 0);
    const std::string path = sim.FirstLine(5000);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(std::filesystem::read_symlink(link).string(), path);

    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    CVarnholt_Send send;
    send.VarnSend_SetAddress(1, 255);
    CString request;
    send.VarnSend_BuildGetStatusLong(request);

    SetSpeed(fd, B115200);
    ASSERT_EQ(write(fd, request.bytes(), request.GetLength()), request.GetLength());
    const CString reply = send.VarnSend_DeStuffReply(ReadFor(fd, 21, 2000));
    ASSERT_EQ(reply.GetLength(), 21);
    EXPECT_EQ(reply[1], 'B');
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(reply), 0);

    SetSpeed(fd, B9600);
    ASSERT_EQ(write(fd, request.bytes(), request.GetLength()), request.GetLength());
    EXPECT_EQ(ReadFor(fd, 1, 300), CString());
    close(fd);
    // Its stdin takes commands; no stream ran, so no record went out.
    EXPECT_EQ(sim.Command("stats"), "ok stats records 0 dropped 0 lost 0");
    EXPECT_EQ(sim.Command("mode"), "ok mode 4");
    EXPECT_EQ(sim.Command("bogus"), "error bogus");
    // What a block holds, for a test to compare with what a write should have left there.
    std::string zeros;
    for (int i = 0; i < 32; ++i)
        zeros += " 00";
    EXPECT_EQ(sim.Command("block 0x47"), "ok block 0x47" + zeros);
    EXPECT_EQ(sim.Command("block 7"), "error block 7");
}

// A test names its sensor by the link of its own simulator. Once that simulator lets its terminal go
// (the sensor unplugged, or the simulator ended), the next simulator is likely given the same
// terminal number; the first test's port must then lead nowhere, not to the other test's sensor.
TEST(SensorSimProgram, APortLetGoLeadsToNoLaterSimulator)
{
    struct Case
    {
        const char* name;
        bool byDisconnect;
    };
    for (const Case& c : {Case{"disconnect", true}, Case{"end", false}})
    {
        SCOPED_TRACE(c.name);
        auto first = std::make_unique<SimProcess>();
        const std::string port = first->Port(5000);
        ASSERT_FALSE(port.empty());
        const std::string terminal = std::filesystem::read_symlink(first->Link()).string();
        if (c.byDisconnect)
            ASSERT_EQ(first->Command("disconnect"), "ok disconnect");
        else
            first.reset();

        SimProcess second;
        ASSERT_FALSE(second.Port(5000).empty());
        EXPECT_NE(second.Link(), port);
        const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_LT(fd, 0) << "the port " << port << " (once " << terminal << ") reached the simulator on "
                         << std::filesystem::read_symlink(second.Link()).string();
        if (fd >= 0)
            close(fd);
    }
}

// A simulator that the machine held up puts its backlog out at once, more than the terminal holds
// at 5000 records per second: a reader that keeps reading, if a moment late, still gets every
// record, since a sensor does not lose what a program takes on time. A reader that stops reading for longer
// than the terminal holds loses records, as on the wire, and the simulator counts the bytes.
TEST(SensorSimProgram, OnlyAReaderThatStopsReadingLosesRecords)
{
    struct Case
    {
        const char* name;
        bool simulatorHeld; // else the reader stops
        bool loses;
    };
    for (const Case& c : {Case{"simulator held 1.5 s, reader late 0.2 s", true, false},
                          Case{"reader stopped 2 s", false, true}})
    {
        SCOPED_TRACE(c.name);
        SimProcess sim({"--baud", "921600"});
        const std::string port = sim.Port(5000);
        ASSERT_FALSE(port.empty());
        const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        SetSpeed(fd, B921600);
        CVarnholt_Send send;
        send.VarnSend_SetAddress(1, 255);
        send.VarnSend_SetRateCode(0); // 5000 records per second, 25000 bytes
        CString start;
        send.VarnSend_BuildStartMeasureSOSM(start);
        ASSERT_EQ(write(fd, start.bytes(), start.GetLength()), start.GetLength());

        CString got;
        KeepReading(fd, got, 300);
        if (c.simulatorHeld)
        {
            kill(sim.Pid(), SIGSTOP);
            KeepReading(fd, got, 1500);
            // The reader is late by a moment just as the simulator goes on, as on a busy machine:
            // the sensor would have put only 5 KB on the line meanwhile.
            kill(sim.Pid(), SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        }
        KeepReading(fd, got, 1000);
        const CString stop('\x02', 10);
        ASSERT_EQ(write(fd, stop.bytes(), stop.GetLength()), stop.GetLength());
        KeepReading(fd, got, 300);
        close(fd);

        ASSERT_GT(got.GetLength(), 5 * 5000);
        // The records follow the stream start's ACK, from counter 0 on.
        int first = 0;
        while (first < 16 && !(got[first] == 0 && got[first + 5] == 1 && got[first + 10] == 2))
            ++first;
        ASSERT_LT(first, 16) << "no stream after the ACK";
        const CString records = got.Mid(first);
        int gaps = 0;
        for (int i = 1; i < records.GetLength() / 5; ++i)
            gaps += static_cast<BYTE>(records[5 * i]) != static_cast<BYTE>(records[5 * (i - 1)] + 1);
        EXPECT_EQ(gaps > 0, c.loses) << gaps << " gaps in " << records.GetLength() / 5 << " records";
        unsigned long long sent = 0, dropped = 0, lost = 0;
        const std::string stats = sim.Command("stats");
        ASSERT_EQ(
            sscanf(stats.c_str(), "ok stats records %llu dropped %llu lost %llu", &sent, &dropped, &lost), 3)
            << stats;
        EXPECT_EQ(lost > 0, c.loses) << stats;
        if (!c.loses)
        {
            EXPECT_EQ(records.GetLength(), static_cast<int>(5 * sent)) << stats;
        }
        if (c.simulatorHeld)
        {
            // Its journal tells a stop, which is no wait for a core, from the scheduler's holds.
            const std::string journal = sim.Command("journal", 2000);
            bool told = false;
            for (size_t at = journal.find("held "); at != std::string::npos;
                 at = journal.find("held ", at + 1))
            {
                unsigned long long heldMs = 0, waitMs = 0, runnableMs = 0;
                if (sscanf(journal.c_str() + at, "held %llu ms in a wait of %llu ms (%llu ms runnable",
                           &heldMs, &waitMs, &runnableMs) == 3 &&
                    heldMs >= 1400)
                    told = runnableMs < heldMs / 2;
            }
            EXPECT_TRUE(told) << journal;
        }
    }
}
