#pragma once
// Lets the program start a new instance of itself ("Reset Views") and lets that instance wait
// until the old one has ended, so that it reads the settings only after the old one saved them.
//
// The old instance holds an exclusive flock on a lock file from RestartApplication until it ends;
// the file is opened close-on-exec, so the new instance does not inherit the lock. The new
// instance, started with "--Restart", waits in WaitForRestartMutex until it can take the lock.

#include "platform/CString.h"

#include <vector>

class ISystemFacts;

class CRestartHandshake
{
public:
    // lockPath: the lock file; executable: the program that RestartApplication starts.
    CRestartHandshake(const CString& lockPath, const CString& executable);
    ~CRestartHandshake();
    CRestartHandshake(const CRestartHandshake&) = delete;
    CRestartHandshake& operator=(const CRestartHandshake&) = delete;

    // "YOUR_RESTART-MUTEX_NAME.lock" in $XDG_RUNTIME_DIR, else in "tormeda-<uid>" of the
    // temporary folder, made with mode 0700 and checked to be this user's alone; empty when that
    // folder cannot be had (then a restart is refused and a waiting start does not wait).
    static CString DefaultLockPath(const ISystemFacts& facts);
    // The running program itself, by its real path: the new process is named after it, not
    // after the link in /proc.
    static CString DefaultExecutable();

    // True when the command line holds "--Restart" anywhere (case-sensitive).
    static bool IsRestartCommandLine(const std::vector<CString>& args);

    // Waits, without a time limit, until no other instance holds the lock; true.
    bool WaitForRestartMutex();
    // Takes the lock and starts the program with "--Restart"; true when it was started. When
    // another instance holds the lock, waits until it ends and returns false without starting.
    // Also false when the lock file cannot be opened, since the new instance could not wait.
    bool RestartApplication();
    // Gives up a lock taken by RestartApplication; true when one was held.
    bool ReleaseRestartMutex();
    bool IsHoldingLock() const { return m_fd >= 0; }

private:
    int OpenLockFile() const;

    CString m_lockPath;
    CString m_executable;
    int m_fd = -1;
};
