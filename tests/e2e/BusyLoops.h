#pragma once
// Busy processes of their own, in this process's session (its scheduling group), spinning until
// the object goes: a loaded desktop for the road tests.
#include <signal.h>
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
} // namespace e2e
