#pragma once
// Runs a CMessageQueue inside Qt's event loop: wakes when another thread posts or sends, and
// when the next timer falls due.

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
};
