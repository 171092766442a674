/*
 * Coordinates a restart between two processes through an exclusive lock on a shared file.
 * RestartApplication takes the lock, keeps its descriptor in m_fd and spawns the program; the new
 * process recognises its command line and blocks in WaitForRestartMutex until the lock is free.
 * ReleaseRestartMutex, also called by the destructor, gives the lock up. Both processes must use
 * the same lock path, or the wait has no effect.
 */
#include "CRestartHandshake.h"

#include "platform/CSystemFacts.h"
#include "platform/CTrace.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

extern char** environ;

namespace
{
const char kLockName[] = "YOUR_RESTART-MUTEX_NAME";

// A signal can interrupt a blocking flock, so it is repeated; any other error gives false, as does
// a lock held elsewhere with LOCK_NB.
bool Flock(int fd, int operation)
{
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}
} // namespace

CRestartHandshake::CRestartHandshake(const CString& lockPath, const CString& executable)
    : m_lockPath(lockPath), m_executable(executable)
{
}

CRestartHandshake::~CRestartHandshake()
{
    ReleaseRestartMutex();
}

CString CRestartHandshake::DefaultLockPath(const ISystemFacts& facts)
{
    CString dir;
    if (facts.GetVariable("XDG_RUNTIME_DIR", dir) && dir.Left(1) == "/")
        return dir + "/" + kLockName + ".lock";
    // The temporary folder is shared by every user: the lock goes into a folder of our own
    // there, closed to others, as port lending's does. No such folder, no lock.
    if (!facts.GetVariable("TMPDIR", dir) || dir.Left(1) != "/")
        dir = "/tmp";
    // The user id keeps the folders of different users apart: id 1000 gives "/tmp/tormeda-1000"
    // when TMPDIR is unusable.
    const CString folder =
        CString::Formatted("%s/tormeda-%u", dir.GetString(), static_cast<unsigned>(::geteuid()));
    if (!MakePrivateFolder(folder))
    {
        Trace(TraceLevel::Warning, "restart lock: %s is not a private folder of this user",
              folder.GetString());
        return CString();
    }
    return folder + "/" + kLockName + ".lock";
}

CString CRestartHandshake::DefaultExecutable()
{
    const CString path = CSystemFacts::Instance().ExecutablePath();
    return path.IsEmpty() ? CString("/proc/self/exe") : path;
}

bool CRestartHandshake::IsRestartCommandLine(const std::vector<CString>& args)
{
    CString line;
    for (const CString& a : args)
        line += a + " ";
    // This is a substring search, so an argument such as "--Restarted" matches as well.
    return line.Find("--Restart") >= 0;
}

int CRestartHandshake::OpenLockFile() const
{
    int fd;
    do
        fd = ::open(m_lockPath.GetString(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Trace(TraceLevel::Warning, "restart lock %s cannot be opened: errno %d", m_lockPath.GetString(),
              errno);
    return fd;
}

bool CRestartHandshake::WaitForRestartMutex()
{
    const int fd = OpenLockFile();
    if (fd < 0)
        return true;
    // Only the waiting matters: the lock is dropped at once, so this instance can take it later
    // for a restart of its own.
    Flock(fd, LOCK_EX);
    Flock(fd, LOCK_UN);
    ::close(fd);
    return true;
}

bool CRestartHandshake::RestartApplication()
{
    // A lock already held is reused. flock treats a second open of the file as a separate holder,
    // so locking again would make the process wait for itself.
    if (m_fd < 0)
    {
        const int fd = OpenLockFile();
        if (fd < 0)
            return false;
        if (!Flock(fd, LOCK_EX | LOCK_NB))
        {
            // Another instance is restarting: let it finish and start nothing of our own.
            Flock(fd, LOCK_EX);
            Flock(fd, LOCK_UN);
            ::close(fd);
            return false;
        }
        m_fd = fd;
    }
    // The lock stays with this process until it ends; argv needs no quoting of blanks.
    std::string path = m_executable.str();
    // argv needs writable character arrays, hence the local strings, which must outlive the spawn
    // call.
    std::string restart = "--Restart";
    char* argv[] = {path.data(), restart.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno. After a failure the lock
    // stays held until ReleaseRestartMutex or the destructor runs.
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0)
        Trace(TraceLevel::Error, "restart of %s failed: errno %d", path.c_str(), rc);
    return rc == 0;
}

bool CRestartHandshake::ReleaseRestartMutex()
{
    if (m_fd < 0)
        return false;
    Flock(m_fd, LOCK_UN);
    ::close(m_fd);
    // The reset makes a second release, such as the destructor's, do nothing instead of closing a
    // descriptor number that may have been reused.
    m_fd = -1;
    return true;
}
