#pragma once
// Runs a CMessageQueue inside Qt's event loop: wakes when a message is posted or sent, and when
// the next timer falls due. A timer set on the GUI thread only moves the loop's own timer.

#include "CMessageQueue.h"

#include <QObject>
#include <QTimer>
#include <atomic>

class CQtMessagePump : public QObject
{
public:
    explicit CQtMessagePump(CMessageQueue& queue, QObject* parent = nullptr);
    ~CQtMessagePump() override;

protected:
    bool event(QEvent* e) override;

private:
    void Run();
    void ScheduleTimer();

    CMessageQueue& m_queue;
    QTimer m_timer;
    std::atomic<bool> m_wakePending{false};
    uint64_t m_uScheduledDue = 0;
};
