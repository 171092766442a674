#pragma once
// The pacing thread of a measurement's storage. It does no file work: it only posts events to the
// frame, which decides on its GUI thread what to do with them. While it runs, the manual saves are
// blocked and the measurement page does not become ready.
//
// The thread runs in the idle class, so on a busy machine it may not run for seconds: the GUI
// thread never waits for it. A stop asks the thread to end and posts its EV_ConvertFileFinished
// itself, a new start does not wait for the old thread, and the object may go while a thread still
// runs; each thread keeps what it uses.

#include "platform/CString.h"
#include "platform/CSync.h"
#include "platform/WinDefs.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>

class ISleeper;

constexpr UINT WM_CONVERT_FILE_EVENT = 305;

enum ConvertFileEvent
{
    EV_First = 0,
    EV_ConvertFileStarted = 1,
    EV_Count = 2,
    EV_Error = 3,
    EV_ConvertFileFinished = 4
};

enum ConvertFileError
{
    ER_NO_CMD_RESPONSE = 1,
    ER_BAD_CMD_RESPONSE = 2,
    ER_NO_ASYNC_MSG = 3,
    ER_BAD_ASYNC_MSG = 4,
    ER_UNEXPECTED_ASYNC_MSG_TYPE = 5
};

class CThreadedConvertFile
{
    struct CShared;
    struct CRun;
    // What the threads use, kept by each of them until it ends; first, as m_bBusy lives in it.
    std::shared_ptr<CShared> m_shared;

public:
    // Posts one event (wParam, lParam) to the frame; called on the worker thread, and on the GUI
    // thread by a stop.
    using Poster = std::function<bool(WPARAM, LPARAM)>;
    // Shows the worker's error text; called on the worker thread, so it must post.
    using ErrorReporter = std::function<void(const CString&)>;
    // Hands the worker's body a chance to fail or to be held, for the tests.
    using Probe = std::function<void()>;

    static constexpr unsigned THREAD_CONVERT_FILE_HOW_MUCH_CALL_IN_MS = 3000;
    static constexpr unsigned IDLE_PERIOD_MS = 1000;
    static constexpr int START_FAILED = 123122;

    // converting: the frame's mark of a running measurement whose format is captured.
    CThreadedConvertFile(Poster poster, const std::atomic<bool>& converting, ISleeper& sleeper,
                         ErrorReporter reportError = {},
                         unsigned busyPeriodMs = THREAD_CONVERT_FILE_HOW_MUCH_CALL_IN_MS,
                         unsigned idlePeriodMs = IDLE_PERIOD_MS);
    // Asks a thread still running to end and lets it go.
    ~CThreadedConvertFile();
    CThreadedConvertFile(const CThreadedConvertFile&) = delete;
    CThreadedConvertFile& operator=(const CThreadedConvertFile&) = delete;

    // 0 when a thread was started, START_FAILED when it could not be. A thread still running is
    // asked to end first; the new one does not wait for it.
    int Start();
    // Clears m_bRunning and asks the thread to end, without waiting for it.
    void Stop();
    // A thread that has not told its end yet: asks it to end and posts its EV_ConvertFileFinished.
    BOOL RequestStop();
    BOOL PostEvent(WPARAM event, LPARAM data);
    // The thread of the last start has not ended yet.
    bool IsThreadRunning() const;

    std::atomic<bool> m_bRunning{false};
    // Set by the frame at the first EV_Count; no EV_Count follows during the program run.
    std::atomic<bool>& m_bBusy;
    // For tests: runs in the worker before each wait; taken over by the next Start.
    Probe m_probe;

private:
    static void ThreadProc(const std::shared_ptr<CShared>& shared, const std::shared_ptr<CRun>& run);
    static void Run(CShared& shared, CRun& run);

    // The last start's thread.
    std::shared_ptr<CRun> m_run;
    ISleeper& m_sleeper;
};
