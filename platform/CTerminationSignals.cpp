/*
 * Carries termination signals out of the handler into the event loop through a non-blocking pipe.
 * The pipe and the saved handlers are statics, as a signal handler gets no object, and an open
 * pipe marks the signals as taken. The constructor makes the pipe before it installs the handlers.
 */
#include "CTerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[kSignalCount];

extern "C" void OnTerminationSignal(int signo)
{
    // Only async-signal-safe work here; a full pipe loses a repeat, which changes nothing.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    // The interrupted code may be about to read errno, which write can change.
    errno = saved;
}
} // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_installed = true;
    m_pNotifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { ReadPipe(); });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &s_previous[i]);
}

CTerminationSignals::~CTerminationSignals()
{
    if (!m_installed)
        return;
    // The handlers go first so that none writes to a closed descriptor; the notifier goes before
    // the descriptor it watches.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
    delete m_pNotifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void CTerminationSignals::ReadPipe()
{
    unsigned char bytes[16];
    ssize_t n = 0;
    // The pipe does not block, so once it is drained read gives -1 and the loop ends.
    while ((n = ::read(s_pipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (m_onSignal)
                m_onSignal(bytes[i]);
}
