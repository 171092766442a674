#pragma once
// The pacing thread of a measurement's storage. It does no file work: it only posts events to the
// frame, which decides on its GUI thread what to do with them. While it runs, the manual saves are
// blocked and the measurement page does not become ready.

#include "platform/CString.h"
#include "platform/CSync.h"
#include "platform/WinDefs.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <functional>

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
public:
    // Posts one event (wParam, lParam) to the frame; called on the worker thread.
    using Poster = std::function<bool(WPARAM, LPARAM)>;
    // Shows the worker's error text; called on the worker thread, so it must post.
    using ErrorReporter = std::function<void(const CString&)>;
    // Hands the worker's body a chance to fail, for the tests of its error path.
    using Probe = std::function<void()>;

    static constexpr unsigned THREAD_CONVERT_FILE_HOW_MUCH_CALL_IN_MS = 3000;
    static constexpr unsigned IDLE_PERIOD_MS = 1000;
    static constexpr int START_FAILED = 123122;

    // converting: the frame's mark of a running measurement whose format is captured.
    CThreadedConvertFile(Poster poster, const std::atomic<bool>& converting, ISleeper& sleeper,
                         ErrorReporter reportError = {},
                         unsigned busyPeriodMs = THREAD_CONVERT_FILE_HOW_MUCH_CALL_IN_MS,
                         unsigned idlePeriodMs = IDLE_PERIOD_MS);
    ~CThreadedConvertFile();
    CThreadedConvertFile(const CThreadedConvertFile&) = delete;
    CThreadedConvertFile& operator=(const CThreadedConvertFile&) = delete;

    // 0 when a thread was started, START_FAILED when it could not be. A thread still running is
    // stopped first.
    int Start();
    void Stop();
    BOOL StopAndWait();
    BOOL PostEvent(WPARAM event, LPARAM data);
    bool IsThreadRunning() const { return !m_hEventFinished.IsSet(); }

    std::atomic<bool> m_bRunning{false};
    // Set by the frame at the first EV_Count; no EV_Count follows during the program run.
    std::atomic<bool> m_bBusy{false};
    // For tests: runs in the worker before each wait.
    Probe m_probe;

private:
    void Run();
    void ThreadProc();

    Poster m_poster;
    const std::atomic<bool>& m_bConverting;
    ISleeper& m_sleeper;
    ErrorReporter m_reportError;
    unsigned m_uBusyPeriodMs;
    unsigned m_uIdlePeriodMs;
    CEvent m_hEventStop{true, false};
    CEvent m_hEventFinished{true, true};
    CWorkerThread m_thread;
};
