#pragma once
// Threads and synchronisation: critical sections, events that can be waited on together with
// file descriptors, and a worker thread with a clean stop.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <poll.h>
#include <vector>

// Recursive, as the framework's critical section was.
class CCriticalSection
{
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

class CCritLock
{
public:
    explicit CCritLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CCritLock() { m_cs.Unlock(); }
    CCritLock(const CCritLock&) = delete;
    CCritLock& operator=(const CCritLock&) = delete;

private:
    CCriticalSection& m_cs;
};

// An event on an eventfd, so that it can be polled beside device descriptors. An auto-reset
// event is reset by the wait that sees it; a manual-reset event stays set until Reset.
class CEvent
{
public:
    explicit CEvent(bool manualReset = false, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was seen set within timeoutMs (-1 waits for ever).
    bool Wait(int timeoutMs = -1);
    int Fd() const { return m_fd; }
    bool IsManualReset() const { return m_manual; }

    // Consumes the signal of an auto-reset event; false when another waiter took it first.
    bool TryConsume();

private:
    int m_fd = -1;
    bool m_manual;
};

// One thing to wait for: an event, or a descriptor with poll flags (POLLIN, POLLOUT, ...).
struct CWaitItem
{
    CEvent* pEvent = nullptr;
    int fd = -1;
    short events = 0;
    short revents = 0; // filled for descriptors

    static CWaitItem Of(CEvent& ev) { return CWaitItem{&ev, -1, 0, 0}; }
    static CWaitItem Fd(int fd, short events) { return CWaitItem{nullptr, fd, events, 0}; }
};

constexpr int WAIT_TIMEOUT_RESULT = -1;
constexpr int WAIT_FAILED_RESULT = -2;

// Waits until one item is ready and returns its index (the lowest ready one), or
// WAIT_TIMEOUT_RESULT, or WAIT_FAILED_RESULT. An auto-reset event is consumed when returned.
int WaitForAny(std::vector<CWaitItem>& items, int timeoutMs);

// A thread that runs a function until it returns; Stop sets the stop event and joins. While the
// caller waits for the join, an optional pump runs so that a thread blocked in a synchronous
// call to the waiting thread can finish (see CMessageQueue::WaitPumpingSent).
class CWorkerThread
{
public:
    CWorkerThread() = default;
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts body(stopEvent); false when a thread is already running.
    bool Start(std::function<void(CEvent& stop)> body);
    // Asks the thread to stop and waits until it has; waitFn, when given, is used to wait for
    // the thread's end event (so the caller can keep serving other work meanwhile).
    void Stop(const std::function<void(CEvent& done)>& waitFn = {});
    bool IsRunning() const { return m_thread.joinable(); }
    CEvent& StopEvent() { return m_stop; }
    std::thread::id Id() const { return m_thread.get_id(); }

private:
    std::thread m_thread;
    CEvent m_stop{true, false};
    CEvent m_done{true, false};
};
