/*
 * Drains a CMessageQueue from Qt's event loop along two routes that meet in Run. The queue's
 * wakeup posts a Qt event to this object, and a single-shot timer fires when the queue's next
 * timer is due. Run ends by arming that timer again.
 */
#include "CQtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>

namespace
{
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

CQtMessagePump::CQtMessagePump(CMessageQueue& queue, QObject* parent) : QObject(parent), m_queue(queue)
{
    m_queue.SetGuiThread(std::this_thread::get_id());
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
    m_queue.SetWakeup(
        [this]
        {
            // One wake event in flight is enough; it drains everything queued so far.
            if (!m_wakePending.exchange(true))
                QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
        });
    m_queue.SetTimersChanged([this] { ScheduleTimer(); });
    ScheduleTimer();
}

CQtMessagePump::~CQtMessagePump()
{
    m_queue.SetWakeup({});
    m_queue.SetTimersChanged({});
}

bool CQtMessagePump::event(QEvent* e)
{
    if (e->type() != kWakeEvent)
        return QObject::event(e);
    // Cleared before Run, so a message queued while it drains can post a fresh wake; clearing
    // afterwards could lose that one.
    m_wakePending = false;
    Run();
    return true;
}

void CQtMessagePump::Run()
{
    m_queue.ProcessPending();
    if (m_queue.HasPosted() && !m_wakePending.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    ScheduleTimer();
}

void CQtMessagePump::ScheduleTimer()
{
    const uint64_t due = m_queue.NextTimerDue();
    if (due == 0)
    {
        m_timer.stop();
        return;
    }
    // Handlers re-arm their timers many times a second; most of them do not move the next due.
    if (m_timer.isActive() && due == m_uScheduledDue)
        return;
    m_uScheduledDue = due;
    const uint64_t now = m_queue.Clock().MonotonicMs();
    // An overdue timer starts with 0. A wait over 2^30 ms is cut to fit an int, and the early Run
    // then arms the rest.
    m_timer.start(due > now ? static_cast<int>(std::min<uint64_t>(due - now, 1u << 30)) : 0);
}
