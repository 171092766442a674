// The simulator program end to end on a pseudo-terminal, as the program's port will meet it.

#include "CVarnholt_Send.h"
#include "TempDir.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace
{
class SimProcess
{
public:
    explicit SimProcess(const std::string& link)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = TORMEDA_SENSOR_SIM;
        std::string opt = "--link";
        std::string target = link;
        char* argv[] = {path.data(), opt.data(), target.data(), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
    }
    ~SimProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    // The first line the simulator prints: its terminal's path.
    std::string FirstLine(int timeoutMs)
    {
        std::string line;
        char ch = 0;
        while (line.find('\n') == std::string::npos)
        {
            pollfd p = {m_out, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || read(m_out, &ch, 1) != 1)
                break;
            line += ch;
        }
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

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
    SimProcess sim(link);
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
}
