#pragma once
// Busy processes of their own, in this process's session (its scheduling group), spinning until
// the object goes: a loaded desktop for the road tests.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e
{
class CBusyLoops
{
public:
    explicit CBusyLoops(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
                for (;;)
                {
                }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~CBusyLoops()
    {
        for (const pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    CBusyLoops(const CBusyLoops&) = delete;
    CBusyLoops& operator=(const CBusyLoops&) = delete;

private:
    std::vector<pid_t> m_pids;
};

// One test's turn with busy loops among the tests that run at once from this build: two cases side
// by side put both their loops on the same cores (32 and 16 made 48 on two cores), a load neither
// case means. Taken before the program starts, so the wait for it times nothing.
class CBusyLoopsTurn
{
public:
    explicit CBusyLoopsTurn(bool needed)
    {
        if (!needed)
            return;
        std::error_code ec;
        const auto lock =
            std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "busy-loops.lock";
        m_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~CBusyLoopsTurn()
    {
        if (m_fd >= 0)
            close(m_fd); // lets the lock go
    }
    CBusyLoopsTurn(const CBusyLoopsTurn&) = delete;
    CBusyLoopsTurn& operator=(const CBusyLoopsTurn&) = delete;

private:
    int m_fd = -1;
};
} // namespace e2e
