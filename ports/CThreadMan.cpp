#include "CThreadMan.h"

#include "CPort.h"

#include "platform/CTrace.h"

#include <exception>
#include <system_error>

CThreadMan::CThreadMan()
{
    m_evStop.Reset();
    try
    {
        // The program gave this thread the highest priority; an ordinary user may not raise a
        // thread's priority here, and the loop only waits in poll, so it keeps the default.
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
