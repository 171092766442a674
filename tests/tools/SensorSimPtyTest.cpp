// The simulator program end to end on a pseudo-terminal, as the program's port will meet it.

#include "CVarnholt_Send.h"
#include "SimProcess.h"
#include "TempDir.h"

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
    EXPECT_EQ(sim.Command("stats"), "ok stats records 0 dropped 0");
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
