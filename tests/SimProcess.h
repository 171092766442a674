#pragma once
// The simulated sensor's program, started for a test and stopped (SIGTERM) at its end. The test
// target defines TORMEDA_SENSOR_SIM as the program's path.
//
// The program under test names the sensor by a link of this start's own (--link, added unless the
// args hold one), never by the bare terminal: a terminal number this simulator frees is soon taken
// by the next one, and a test still naming it would reach another test's sensor. The simulator
// removes the link at "disconnect" and when it ends.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class SimProcess
{
public:
    explicit SimProcess(std::vector<std::string> args = {})
    {
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--link")
                m_link = args[i + 1];
        if (m_link.empty())
        {
            static std::atomic<unsigned> started{0};
            m_link = (std::filesystem::temp_directory_path() /
                      ("tormeda-sim-" + std::to_string(getpid()) + "-" + std::to_string(++started)))
                         .string();
            args.push_back("--link");
            args.push_back(m_link);
        }
        int out[2];
        int in[2];
        if (pipe(out) != 0)
            return;
        if (pipe(in) != 0)
        {
            close(out[0]);
            close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        std::string path = TORMEDA_SENSOR_SIM;
        std::vector<char*> argv = {path.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~SimProcess()
    {
        if (m_pid > 0)
        {
            // What the sensor saw on its terminal, for a failure on a loaded machine: a request
            // it did not hear, a reply it sent, or a loop that was held up.
            if (::testing::Test::HasFailure())
                printf("simulated sensor's journal: %s\n", Command("journal", 2000).c_str());
            kill(m_pid, SIGTERM);
            // An end that does not come is the test's failure, not a wait until ctest's timeout.
            int status = 0;
            pid_t done = 0;
            for (int waited = 0; (done = waitpid(m_pid, &status, WNOHANG)) == 0 && waited < 10000;
                 waited += 20)
                usleep(20 * 1000);
            if (done == 0)
            {
                ADD_FAILURE() << "the simulator did not end within 10 s of SIGTERM";
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_out >= 0)
            close(m_out);
        if (m_in >= 0)
            close(m_in);
        // A simulator that died unasked leaves its link behind.
        struct stat st = {};
        if (lstat(m_link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(m_link.c_str());
    }
    pid_t Pid() const { return m_pid; }
    // The path the program under test names the sensor by.
    const std::string& Link() const { return m_link; }
    // Waits for the simulator to announce its terminal and answers the link to it, or an empty
    // string if it did not come up.
    std::string Port(int timeoutMs) { return FirstLine(timeoutMs).empty() ? std::string() : m_link; }
    // The first line the simulator prints: its terminal's path, for a test of the terminal itself.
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

    // A command on the simulator's stdin; answers its reply line ("ok ...", "error ...").
    // "reconnect" prints the new terminal's path first (the link then leads there): read it with FirstLine.
    std::string Command(const std::string& line, int timeoutMs = 5000)
    {
        ::signal(SIGPIPE, SIG_IGN); // a simulator that has gone answers nothing, not a signal
        const std::string text = line + "\n";
        if (m_in < 0 || write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return std::string();
        return FirstLine(timeoutMs);
    }

private:
    std::string m_link;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};
