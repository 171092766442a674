#pragma once
// Window messages and timers. Every message target lives on the GUI thread. PostMessage queues
// in FIFO order from any thread; SendMessage runs the handler on the GUI thread at once (from
// another thread it waits until the GUI thread has run it). Timers repeat until killed, as the
// framework's did, and fire in the order they fall due.

#include "CClock.h"
#include "CSync.h"
#include "WinTypes.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

class CMessageQueue;

// A receiver of numeric messages. Derived classes override WindowProc (all messages) or
// OnTimer (WM_TIMER only, through the default WindowProc).
class CMsgTarget
{
public:
    explicit CMsgTarget(CMessageQueue& queue);
    virtual ~CMsgTarget();
    CMsgTarget(const CMsgTarget&) = delete;
    CMsgTarget& operator=(const CMsgTarget&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    CMessageQueue& Queue() const { return m_queue; }

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id);

    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    bool KillTimer(UINT_PTR id);

protected:
    // For targets whose handle lives shorter than the object (windows: created late,
    // destroyed early). They take a handle when their window comes into being and give it up
    // when it goes, so IsWindow turns false and messages still queued for it are dropped.
    struct DeferHandle
    {
    };
    CMsgTarget(CMessageQueue& queue, DeferHandle);
    void TakeHandle();
    void DropHandle();

private:
    CMessageQueue& m_queue;
    HWND m_hWnd;
};

class CMessageQueue
{
public:
    explicit CMessageQueue(IClock& clock);
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    IClock& Clock() const { return m_clock; }

    // The thread that owns the targets; by default the one that built the queue.
    void SetGuiThread(std::thread::id id) { m_guiThread = id; }
    bool IsGuiThread() const { return std::this_thread::get_id() == m_guiThread; }

    // Handles are process-wide, as window handles are: any thread can post to a handle without
    // knowing its queue.
    HWND Register(CMsgTarget* target);
    void Unregister(HWND hWnd);
    static CMsgTarget* FromHandle(HWND hWnd);
    static CMessageQueue* QueueOf(HWND hWnd);

    bool Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // From a foreign thread the call waits for the GUI thread; it returns 0 without running
    // the handler when the target goes away or the queue shuts down meanwhile.
    LRESULT Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs);
    bool KillTimer(HWND hWnd, UINT_PTR id);
    bool HasTimer(HWND hWnd, UINT_PTR id) const;

    // GUI thread: runs waiting sent messages, then the posted messages that were queued when it
    // started, then the timers that are due. Returns the number of handlers run.
    int ProcessPending();
    // GUI thread: runs only the messages that other threads are waiting on in Send.
    int ProcessSent();
    // Monotonic time of the next timer, or 0 when none is set.
    uint64_t NextTimerDue() const;
    bool HasPosted() const;

    // For a virtual clock: moves it forward by ms in steps, firing each timer when it falls due
    // and running the messages that the handlers post, without real waiting.
    void AdvanceTime(CVirtualClock& clock, uint64_t ms);

    // Waits on the GUI thread for an event while still running sent messages, so a worker
    // blocked in Send to this thread can finish.
    bool WaitPumpingSent(CEvent& ev, int timeoutMs = -1);

    // Called (from any thread) when there is new work; the GUI loop installs it to wake up.
    void SetWakeup(std::function<void()> wake);
    // Called instead of the wake-up when the GUI thread itself sets a timer: the GUI loop only
    // needs to look at its next due time again, which costs no turn of the loop.
    void SetTimersChanged(std::function<void()> changed);
    // The descriptor that becomes readable when another thread sends a message.
    int SentFd() const { return m_sentSignal.Fd(); }

    // Stops delivering: waiting senders return and later posts are dropped.
    void Shutdown();

private:
    struct Posted
    {
        HWND hWnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Sent
    {
        Posted msg;
        LRESULT result = 0;
        bool done = false;
    };
    struct Timer
    {
        uint64_t due;
        UINT elapse;
        uint64_t seq;
    };

    LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool FireNextDueTimer(uint64_t now);
    void Wake();

    IClock& m_clock;
    std::thread::id m_guiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_sentDone;
    std::deque<Posted> m_posted;
    std::deque<std::shared_ptr<Sent>> m_sent;
    std::map<std::pair<HWND, UINT_PTR>, Timer> m_timers;
    uint64_t m_timerSeq = 0;
    std::function<void()> m_wake;
    std::function<void()> m_timersChanged;
    bool m_shutdown = false;
    CEvent m_sentSignal{false, false};
    bool m_bSentSignalled = false;
};

// Free functions in the framework's shape, for code that holds only a handle. Posting to a
// handle that is gone fails and returns false.
bool PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool IsWindow(HWND hWnd);
