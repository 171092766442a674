#include "CThreadMan.h"

#include "CPort.h"

#include "platform/CTrace.h"

#include <cerrno>
#include <exception>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

CThreadMan::CThreadMan()
{
    m_evStop.Reset();
    try
    {
        m_thread = std::thread([this] { ThreadProc(); });
    }
    catch (const std::system_error& e)
    {
        Trace(TraceLevel::Error, "ports: no I/O thread: %s", e.what());
    }
}

CThreadMan::~CThreadMan()
{
    if (!m_thread.joinable())
        return;
    m_evStop.Set();
    m_thread.join();
}

bool CThreadMan::Trigger()
{
    if (!m_thread.joinable() || !m_pPort.load())
        return false;
    m_trigger.Signal();
    m_trigger.WaitAck(-1);
    return true;
}

void CThreadMan::ThreadProc()
{
    RaisePriority();
    for (;;)
    {
        std::vector<CWaitItem> items{CWaitItem::Of(m_evStop), CWaitItem::Of(m_trigger.Request())};
        int r = WaitForAny(items, -1);
        if (r == 0)
            return;
        if (r != 1)
            continue;
        CPort* port = m_pPort.load();
        if (!port)
            continue;
        m_trigger.Acknowledge();
        try
        {
            port->RunLoop();
        }
        catch (const std::exception& e)
        {
            Trace(TraceLevel::Error, "ports: the I/O loop ended with an exception: %s", e.what());
            return;
        }
    }
}

void CThreadMan::RaisePriority()
{
    // The receive thread should run as soon as the sensor's bytes come. A thread may be niced up
    // as far as RLIMIT_NICE lets it (or any way by root); an ordinary desktop allows none, and
    // then it stays at the process's. Real-time scheduling is not used: a bug in a loop that
    // never sleeps would freeze the desktop.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0)
        return;
    for (int nice = -20; nice < now; nice += 5)
        if (::setpriority(PRIO_PROCESS, tid, nice) == 0)
        {
            Trace(TraceLevel::Info, "ports: the I/O thread runs at nice %d", nice);
            return;
        }
}
