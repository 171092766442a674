#pragma once
// The simulated sensor's program, started for a test and stopped (SIGTERM) at its end. The test
// target defines TORMEDA_SENSOR_SIM as the program's path.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class SimProcess
{
public:
    explicit SimProcess(std::vector<std::string> args = {})
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = TORMEDA_SENSOR_SIM;
        std::vector<char*> argv = {path.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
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
    pid_t Pid() const { return m_pid; }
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

private:
    pid_t m_pid = -1;
    int m_out = -1;
};
