/*
 * Delivers messages and timers to targets through process-wide handles. Posted messages wait in a
 * queue for ProcessPending; a send runs at once on the GUI thread, while from another thread it is
 * queued and its caller blocks until ProcessSent has run it. HandleMutex guards the handle table
 * and m_mutex guards one queue's lists, and no function here holds both together. Handlers and
 * callbacks run with neither held, so they may post, set timers or destroy targets. Because a
 * handle is looked up again at delivery, messages for a target that has gone fall away.
 */
#include "CMessageQueue.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{
struct HandleEntry
{
    CMsgTarget* target;
    CMessageQueue* queue;
};

std::mutex& HandleMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::unordered_map<HWND, HandleEntry>& Handles()
{
    static std::unordered_map<HWND, HandleEntry> s_handles;
    return s_handles;
}

// Guarded by HandleMutex. Handles run 0x100, 0x104, 0x108 and so on, so none is null and a dropped
// number is not handed out again.
uintptr_t s_nextHandle = 0x100;
} // namespace

// ---- CMsgTarget ----

CMsgTarget::CMsgTarget(CMessageQueue& queue) : m_queue(queue), m_hWnd(queue.Register(this)) {}

// Until TakeHandle runs the handle is null, which is in no table, so posts, sends and timers for
// this target fail.
CMsgTarget::CMsgTarget(CMessageQueue& queue, DeferHandle) : m_queue(queue), m_hWnd(nullptr) {}

CMsgTarget::~CMsgTarget() { DropHandle(); }

void CMsgTarget::TakeHandle()
{
    if (!m_hWnd)
        m_hWnd = m_queue.Register(this);
}

// Harmless when repeated, so the destructor can call it after a window has already given up its
// handle. A later TakeHandle gets a new number, and messages queued for the old one do not reach
// the new window.
void CMsgTarget::DropHandle()
{
    if (m_hWnd)
        m_queue.Unregister(m_hWnd);
    m_hWnd = nullptr;
}

LRESULT CMsgTarget::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    // FireNextDueTimer passes the timer's id as wParam. An override of WindowProc that doesn't
    // pass WM_TIMER on to this one gets no OnTimer calls.
    if (message == WM_TIMER)
        OnTimer(wParam);
    return 0;
}

void CMsgTarget::OnTimer(UINT_PTR) {}

bool CMsgTarget::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_queue.Post(m_hWnd, message, wParam, lParam);
}

LRESULT CMsgTarget::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_queue.Send(m_hWnd, message, wParam, lParam);
}

UINT_PTR CMsgTarget::SetTimer(UINT_PTR id, UINT elapseMs)
{
    return m_queue.SetTimer(m_hWnd, id, elapseMs);
}

bool CMsgTarget::KillTimer(UINT_PTR id)
{
    return m_queue.KillTimer(m_hWnd, id);
}

// ---- CMessageQueue ----

CMessageQueue::CMessageQueue(IClock& clock) : m_clock(clock), m_guiThread(std::this_thread::get_id()) {}

CMessageQueue::~CMessageQueue()
{
    // Waiting senders are released first; then handles still naming this queue are removed, so
    // later lookups do not find a destroyed queue.
    Shutdown();
    std::lock_guard<std::mutex> lock(HandleMutex());
    for (auto it = Handles().begin(); it != Handles().end();)
        it = it->second.queue == this ? Handles().erase(it) : std::next(it);
}

HWND CMessageQueue::Register(CMsgTarget* target)
{
    std::lock_guard<std::mutex> lock(HandleMutex());
    HWND h = reinterpret_cast<HWND>(s_nextHandle);
    s_nextHandle += 4;
    Handles()[h] = HandleEntry{target, this};
    return h;
}

void CMessageQueue::Unregister(HWND hWnd)
{
    {
        std::lock_guard<std::mutex> lock(HandleMutex());
        // Removed before the clean-up below, so new posts already fail. Messages already posted
        // stay in the queue and Dispatch drops them when their turn comes.
        Handles().erase(hWnd);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_timers.begin(); it != m_timers.end();)
        it = it->first.first == hWnd ? m_timers.erase(it) : std::next(it);
    // Senders waiting on this target must not wait for ever.
    for (auto& s : m_sent)
        if (s->msg.hWnd == hWnd)
            s->done = true;
    m_sentDone.notify_all();
}

CMsgTarget* CMessageQueue::FromHandle(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(HandleMutex());
    auto it = Handles().find(hWnd);
    return it == Handles().end() ? nullptr : it->second.target;
}

CMessageQueue* CMessageQueue::QueueOf(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(HandleMutex());
    auto it = Handles().find(hWnd);
    return it == Handles().end() ? nullptr : it->second.queue;
}

void CMessageQueue::SetWakeup(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(wake);
}

void CMessageQueue::SetTimersChanged(std::function<void()> changed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timersChanged = std::move(changed);
}

void CMessageQueue::Wake()
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock but called outside it, since the callback may call back into the
        // queue and the mutex is not recursive.
        wake = m_wake;
    }
    if (wake)
        wake();
}

bool CMessageQueue::Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Also refuses a null or dropped handle, for which QueueOf returns null.
    if (QueueOf(hWnd) != this)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutdown)
            return false;
        m_posted.push_back(Posted{hWnd, message, wParam, lParam});
    }
    Wake();
    return true;
}

LRESULT CMessageQueue::Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CMsgTarget* target = FromHandle(hWnd);
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}

LRESULT CMessageQueue::Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (QueueOf(hWnd) != this)
        return 0;
    // Waiting here for the GUI thread would block it on itself, so the handler runs directly,
    // ahead of anything posted.
    if (IsGuiThread())
        return Dispatch(hWnd, message, wParam, lParam);

    // Shared because a shutdown can release the sender while the GUI thread is still running the
    // handler; ProcessSent then writes its result into memory that is still alive.
    auto sent = std::make_shared<Sent>();
    sent->msg = Posted{hWnd, message, wParam, lParam};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutdown)
            return 0;
        m_sent.push_back(sent);
        m_bSentSignalled = true;
    }
    // Two signals for two kinds of waiting: the event reaches a GUI thread inside WaitPumpingSent,
    // the wake-up reaches its ordinary loop.
    m_sentSignal.Set();
    Wake();
    std::unique_lock<std::mutex> lock(m_mutex);
    // All senders share one condition variable, so each checks its own done flag after every
    // wake-up.
    m_sentDone.wait(lock, [&] { return sent->done || m_shutdown; });
    return sent->result;
}

int CMessageQueue::ProcessSent()
{
    int n = 0;
    for (;;)
    {
        std::shared_ptr<Sent> sent;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_sent.empty())
                break;
            sent = m_sent.front();
            // Taken off before it runs, so a handler that pumps sent messages itself can't run the
            // same one twice.
            m_sent.pop_front();
        }
        LRESULT r = 0;
        // Already done means Unregister gave up on it because the target went away; it is neither
        // run nor counted.
        if (!sent->done)
        {
            r = Dispatch(sent->msg.hWnd, sent->msg.message, sent->msg.wParam, sent->msg.lParam);
            ++n;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        sent->result = r;
        sent->done = true;
        m_sentDone.notify_all();
    }
    return n;
}

bool CMessageQueue::HasPosted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts waiting sends as well as posts, so AdvanceTime's loops drain both.
    return !m_posted.empty() || !m_sent.empty();
}

int CMessageQueue::ProcessPending()
{
    bool signalled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        signalled = std::exchange(m_bSentSignalled, false);
    }
    // Only a send sets the signal; clearing it on every pass would cost a system call each time.
    if (signalled)
        m_sentSignal.TryConsume();
    int n = ProcessSent();
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        count = m_posted.size();
    }
    // Only what was queued on entry, so a handler that posts to itself cannot starve the loop.
    for (size_t i = 0; i < count; ++i)
    {
        Posted p;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A handler may have emptied the queue through a nested ProcessPending or a Shutdown,
            // so the count taken on entry can be too high.
            if (m_posted.empty())
                break;
            p = m_posted.front();
            m_posted.pop_front();
        }
        Dispatch(p.hWnd, p.message, p.wParam, p.lParam);
        ++n;
        // Senders blocked on other threads are served between posted messages, rather than after
        // the whole batch.
        n += ProcessSent();
    }
    const uint64_t now = m_clock.MonotonicMs();
    size_t guard = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Caps the loop even when handlers set their timers again with elapse 0, which would be
        // due at once on a clock that has not moved.
        guard = m_timers.size();
    }
    // Each timer at most once per pass.
    for (size_t i = 0; i < guard && FireNextDueTimer(now); ++i)
        ++n;
    return n;
}

// Picks the earliest due time, and on a tie the lowest sequence number: of two timers due at 100
// with seq 3 and 5, seq 3 fires first. The timer is set for its next turn before its handler runs,
// so a KillTimer or SetTimer inside the handler has the last word. With elapse 50, due 100 and now
// 130, the next due time is 180, not 150.
bool CMessageQueue::FireNextDueTimer(uint64_t now)
{
    HWND hWnd = nullptr;
    UINT_PTR id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto best = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        {
            if (it->second.due > now)
                continue;
            if (best == m_timers.end() || it->second.due < best->second.due ||
                (it->second.due == best->second.due && it->second.seq < best->second.seq))
                best = it;
        }
        if (best == m_timers.end())
            return false;
        hWnd = best->first.first;
        id = best->first.second;
        // The next period counts from now, as a late timer does not fire twice to catch up.
        best->second.due = now + std::max<UINT>(best->second.elapse, 1);
        // A fresh number puts this timer behind others that fall due at the same moment.
        best->second.seq = ++m_timerSeq;
    }
    Dispatch(hWnd, WM_TIMER, id, 0);
    return true;
}

UINT_PTR CMessageQueue::SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs)
{
    if (QueueOf(hWnd) != this)
        return 0;
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting an existing id again replaces the timer and restarts its period.
        m_timers[{hWnd, id}] = Timer{m_clock.MonotonicMs() + elapseMs, elapseMs, ++m_timerSeq};
        // Left empty on other threads, so they take the Wake path below, as does the GUI thread
        // when no callback is installed.
        if (IsGuiThread())
            changed = m_timersChanged;
    }
    if (changed)
        changed();
    else
        Wake();
    return id;
}

bool CMessageQueue::KillTimer(HWND hWnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Timers are dispatched directly and not queued as messages, so after a kill on the GUI thread
    // no late tick is left over.
    return m_timers.erase({hWnd, id}) > 0;
}

bool CMessageQueue::HasTimer(HWND hWnd, UINT_PTR id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.count({hWnd, id}) > 0;
}

uint64_t CMessageQueue::NextTimerDue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t due = 0;
    // The map is ordered by handle and id, not by time, so every timer has to be looked at.
    for (auto& [key, t] : m_timers)
        if (due == 0 || t.due < due)
            due = t.due;
    return due;
}

// The clock passed in must be the one the queue was built with, since due times are read from
// that. Starting at 1000 with ms 100 and a 40 ms timer, it fires at 1040 and 1080; the next, 1120,
// is past the target, so the clock ends at 1100.
void CMessageQueue::AdvanceTime(CVirtualClock& clock, uint64_t ms)
{
    const uint64_t target = clock.MonotonicMs() + ms;
    for (;;)
    {
        while (HasPosted())
            ProcessPending();
        uint64_t due = NextTimerDue();
        if (due == 0 || due > target)
            break;
        clock.SetMonotonicMs(due);
        if (!FireNextDueTimer(clock.MonotonicMs()))
            break;
    }
    clock.SetMonotonicMs(target);
    while (HasPosted())
        ProcessPending();
}

bool CMessageQueue::WaitPumpingSent(CEvent& ev, int timeoutMs)
{
    // Real time is used even if the queue runs on a virtual clock, which would not advance during
    // this wait. Posted messages and timers stay pending meanwhile.
    const uint64_t start = CSystemClock::Instance().MonotonicMs();
    for (;;)
    {
        int left = -1;
        if (timeoutMs >= 0)
        {
            uint64_t spent = CSystemClock::Instance().MonotonicMs() - start;
            if (spent >= static_cast<uint64_t>(timeoutMs))
                return ev.IsSet();
            // Worked out anew each round, so serving senders does not stretch the limit: with 500
            // allowed and 120 spent, 380 remain.
            left = static_cast<int>(timeoutMs - spent);
        }
        // The order matters: result 0 is the awaited event and 1 a waiting sender. Any other
        // result ends the wait as a failure.
        std::vector<CWaitItem> items{CWaitItem::Of(ev), CWaitItem::Of(m_sentSignal)};
        int r = WaitForAny(items, left);
        if (r == 0)
            return true;
        if (r != 1)
            return false;
        ProcessSent();
    }
}

void CMessageQueue::Shutdown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shutdown = true;
    m_posted.clear();
    // Senders hold their own references, so marking the entries done and then clearing the list
    // leaves them valid to read.
    for (auto& s : m_sent)
        s->done = true;
    m_sent.clear();
    m_sentDone.notify_all();
}

bool PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CMessageQueue* q = CMessageQueue::QueueOf(hWnd);
    return q && q->Post(hWnd, message, wParam, lParam);
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CMessageQueue* q = CMessageQueue::QueueOf(hWnd);
    return q ? q->Send(hWnd, message, wParam, lParam) : 0;
}

bool IsWindow(HWND hWnd)
{
    return CMessageQueue::FromHandle(hWnd) != nullptr;
}
