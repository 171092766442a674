/*
 * Builds events on eventfd counters and waits for them beside plain descriptors with poll. A
 * non-zero counter means set; Set writes to it, and a read empties it, which is how both Reset and
 * TryConsume clear an event. Wait is a WaitForAny over one item. CWorkerThread uses two
 * manual-reset events: Stop sets one to ask the body to end, and the thread sets the other once
 * the body has returned.
 */
#include "CSync.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CEvent::CEvent(bool manualReset, bool initiallySet) : m_manual(manualReset)
{
    // Non-blocking, so that reading an event that is not set returns at once instead of hanging
    // Reset or TryConsume.
    m_fd = eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CEvent::~CEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CEvent::Set()
{
    uint64_t one = 1;
    // A full counter means the event is set already; nothing more to do.
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR)
    {
    }
}

void CEvent::Reset()
{
    uint64_t v;
    while (read(m_fd, &v, sizeof v) < 0 && errno == EINTR)
    {
    }
}

bool CEvent::IsSet() const
{
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool CEvent::TryConsume()
{
    uint64_t v;
    for (;;)
    {
        if (read(m_fd, &v, sizeof v) == sizeof v)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool CEvent::Wait(int timeoutMs)
{
    std::vector<CWaitItem> items{CWaitItem::Of(*this)};
    return WaitForAny(items, timeoutMs) == 0;
}

int WaitForAny(std::vector<CWaitItem>& items, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::vector<pollfd> fds(items.size());
    for (;;)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            fds[i].fd = items[i].pEvent ? items[i].pEvent->Fd() : items[i].fd;
            fds[i].events = items[i].pEvent ? POLLIN : items[i].events;
            fds[i].revents = 0;
        }
        int wait = -1;
        if (timeoutMs >= 0)
        {
            // Rounded up: a remainder under a millisecond would otherwise poll with 0 and spin.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        int n = poll(fds.data(), fds.size(), wait);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return WAIT_FAILED_RESULT;
        }
        for (size_t i = 0; i < items.size(); ++i)
        {
            items[i].revents = fds[i].revents;
            if (!fds[i].revents)
                continue;
            CEvent* ev = items[i].pEvent;
            if (!ev)
                return static_cast<int>(i);
            // A manual-reset event is returned without being read, so it stays set for other
            // waiters; an auto-reset event counts only if this thread's read got the signal.
            if (ev->IsManualReset() || ev->TryConsume())
                return static_cast<int>(i);
            // Another waiter consumed this auto-reset event first; look again.
        }
        if (n == 0 && timeoutMs >= 0 && Clock::now() >= deadline)
            return WAIT_TIMEOUT_RESULT;
    }
}

CWorkerThread::~CWorkerThread()
{
    Stop();
}

bool CWorkerThread::Start(std::function<void(CEvent& stop)> body)
{
    // The thread stays joinable after its body has returned, so Stop must come before a second
    // Start.
    if (m_thread.joinable())
        return false;
    // Both events stay set after a run; a stop left over would be seen by the new body at once.
    m_stop.Reset();
    m_done.Reset();
    m_thread = std::thread(
        [this, body = std::move(body)]
        {
            body(m_stop);
            m_done.Set();
        });
    return true;
}

void CWorkerThread::Stop(const std::function<void(CEvent& done)>& waitFn)
{
    if (!m_thread.joinable())
        return;
    m_stop.Set();
    // m_done is set only after the body returns, so the thread itself would wait for it without
    // end.
    if (waitFn && m_thread.get_id() != std::this_thread::get_id())
        waitFn(m_done);
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}
