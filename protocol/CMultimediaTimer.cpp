#include "CMultimediaTimer.h"

#include "CTrace.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

CMultimediaTimer::CMultimediaTimer(UINT resolutionMs)
{
    if (resolutionMs == 0)
        resolutionMs = kMinPeriodMs;
    if (resolutionMs < kMinPeriodMs)
        resolutionMs = kMinPeriodMs;
    if (resolutionMs > kMaxPeriodMs)
        resolutionMs = kMaxPeriodMs;
    m_uResolution = resolutionMs;
    // The kernel's timers need no period to be begun; the flag keeps the object's shape.
    m_bPeriodActive = true;
}

CMultimediaTimer::~CMultimediaTimer()
{
    Kill();
}

bool CMultimediaTimer::Start(UINT delayMs, MMTimerCallback callback, UINT_PTR user, UINT flags)
{
    if (m_uTimerId.load() != 0)
        return false;
    Join();
    if (!callback)
        return false;
    if (delayMs == 0)
        delayMs = m_uResolution;
    const int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (timerFd < 0 || stopFd < 0)
    {
        Trace(TraceLevel::Error, "Multimedia timer: no timer (errno %d)", errno);
        if (timerFd >= 0)
            close(timerFd);
        if (stopFd >= 0)
            close(stopFd);
        return false;
    }
    const bool periodic = (flags & TIME_PERIODIC) != 0;
    itimerspec spec = {};
    spec.it_value.tv_sec = delayMs / 1000;
    spec.it_value.tv_nsec = static_cast<long>(delayMs % 1000) * 1000000L;
    if (periodic)
        spec.it_interval = spec.it_value;
    if (timerfd_settime(timerFd, 0, &spec, nullptr) != 0)
    {
        close(timerFd);
        close(stopFd);
        return false;
    }
    // Ids never repeat while the object lives, so a stale tick cannot pass for a new timer's.
    if (++m_uNextId == 0)
        ++m_uNextId;
    const UINT id = m_uNextId;
    m_timerFd = timerFd;
    m_stopFd = stopFd;
    m_uTimerId = id;
    m_thread = std::thread(&CMultimediaTimer::Run, this, timerFd, stopFd, id, callback, user, periodic);
    return true;
}

void CMultimediaTimer::Kill()
{
    m_uTimerId = 0;
    Join();
}

void CMultimediaTimer::Join()
{
    if (m_stopFd >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_stopFd, &one, sizeof one);
    }
    if (m_thread.joinable())
    {
        // A tick that kills its own timer cannot wait for itself; the next Start or the
        // destructor joins the thread.
        if (m_thread.get_id() == std::this_thread::get_id())
            return;
        m_thread.join();
    }
    if (m_timerFd >= 0)
        close(m_timerFd);
    if (m_stopFd >= 0)
        close(m_stopFd);
    m_timerFd = -1;
    m_stopFd = -1;
}

void CMultimediaTimer::Run(int timerFd, int stopFd, UINT id, MMTimerCallback callback, UINT_PTR user,
                           bool periodic)
{
    pollfd fds[2] = {{timerFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;)
    {
        const int n = poll(fds, 2, -1);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        uint64_t expirations = 0;
        if (read(timerFd, &expirations, sizeof expirations) != sizeof expirations)
            continue;
        // Overruns are not made up: one tick per wake-up, as a late poll should be.
        callback(id, user);
        if (!periodic)
        {
            UINT expected = id;
            m_uTimerId.compare_exchange_strong(expected, 0);
            return;
        }
    }
}
