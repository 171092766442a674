#pragma once
// The one I/O thread of a port manager. It sleeps until the port asks it to run the port's
// I/O loop, runs it to its end, and sleeps again; it ends when the host is destroyed.

#include "CEventPair.h"

#include "platform/CSync.h"

#include <atomic>
#include <thread>

class CPort;

class CThreadMan
{
public:
    CThreadMan();
    ~CThreadMan();
    CThreadMan(const CThreadMan&) = delete;
    CThreadMan& operator=(const CThreadMan&) = delete;

    void SetPort(CPort* port) { m_pPort = port; }
    CPort* Port() const { return m_pPort.load(); }
    // Starts the port's loop on the thread and waits until the thread has taken the request;
    // false when there is no thread or no port, so nothing will run.
    bool Trigger();
    // The serial back end needs no pause of the loop while it drains its output (nothing on
    // Linux is shared between the two the way a comm mask is), so these only count.
    void Suspend() { ++m_nSuspended; }
    void Resume() { --m_nSuspended; }
    bool HasThread() const { return m_thread.joinable(); }

private:
    void ThreadProc();
    // As high as the system lets an ordinary thread go.
    static void RaisePriority();

    CEvent m_evStop{true, false};
    CEventPair m_trigger;
    std::atomic<CPort*> m_pPort{nullptr};
    std::atomic<int> m_nSuspended{0};
    std::thread m_thread;
};
