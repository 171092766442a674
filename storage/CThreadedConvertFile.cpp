#include "CThreadedConvertFile.h"

#include "platform/CClock.h"

#include <exception>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>

struct CThreadedConvertFile::CShared
{
    Poster poster;
    ErrorReporter reportError;
    const std::atomic<bool>& converting;
    unsigned busyPeriodMs;
    unsigned idlePeriodMs;
    std::atomic<bool> busy{false};
    // The object is gone: the poster, the error box and the converting mark may be too.
    std::atomic<bool> gone{false};
    // Threads inside Touch: the object's end waits for these few instructions only.
    std::atomic<int> touching{0};

    // Runs f with what belongs to the object, unless it has gone.
    template <class F> void Touch(F&& f)
    {
        touching.fetch_add(1);
        if (!gone.load())
            f();
        touching.fetch_sub(1);
    }
    void Post(WPARAM event)
    {
        Touch(
            [&]
            {
                if (poster)
                    poster(event, 0);
            });
    }
};

struct CThreadedConvertFile::CRun
{
    CEvent stop{true, false};
    // Set by the thread as its last step.
    CEvent finished{true, false};
    // EV_ConvertFileFinished of this run is posted (by the stop or by the thread): once only.
    std::atomic<bool> ended{false};
    Probe probe;
};

CThreadedConvertFile::CThreadedConvertFile(Poster poster, const std::atomic<bool>& converting,
                                           ISleeper& sleeper, ErrorReporter reportError,
                                           unsigned busyPeriodMs, unsigned idlePeriodMs)
    : m_shared(
          new CShared{std::move(poster), std::move(reportError), converting, busyPeriodMs, idlePeriodMs}),
      m_bBusy(m_shared->busy), m_sleeper(sleeper)
{
}

CThreadedConvertFile::~CThreadedConvertFile()
{
    if (m_run)
    {
        m_run->ended = true;
        m_run->stop.Set();
    }
    m_shared->gone = true;
    // A thread that found the object still there a moment ago finishes that post or read: a few
    // instructions, unless it is caught right inside them.
    while (m_shared->touching.load() != 0)
        m_sleeper.Sleep(1);
}

int CThreadedConvertFile::Start()
{
    if (IsThreadRunning())
        RequestStop();
    auto run = std::make_shared<CRun>();
    run->probe = m_probe;
    m_run = run;
    m_bRunning = true;
    try
    {
        // Detached: nobody joins an idle-class thread. It holds what it uses.
        std::thread(ThreadProc, m_shared, run).detach();
    }
    catch (const std::system_error&)
    {
        run->ended = true;
        run->finished.Set();
        return START_FAILED;
    }
    return 0;
}

void CThreadedConvertFile::Stop()
{
    m_bRunning = false;
    RequestStop();
}

BOOL CThreadedConvertFile::RequestStop()
{
    // The thread's end is told for it, so the frame's end handling follows the current message,
    // whenever the thread gets to run.
    if (m_run && !m_run->ended.exchange(true))
    {
        m_run->stop.Set();
        PostEvent(EV_ConvertFileFinished, 0);
    }
    m_sleeper.Sleep(10);
    return TRUE;
}

bool CThreadedConvertFile::IsThreadRunning() const
{
    return m_run && !m_run->finished.IsSet();
}

BOOL CThreadedConvertFile::PostEvent(WPARAM event, LPARAM data)
{
    const Poster& poster = m_shared->poster;
    if (!poster)
        return TRUE;
    return poster(event, data) ? TRUE : FALSE;
}

void CThreadedConvertFile::ThreadProc(const std::shared_ptr<CShared>& shared,
                                      const std::shared_ptr<CRun>& run)
{
    // The lowest class there is: the thread must never take time from the GUI or the port.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    try
    {
        Run(*shared, *run);
        return;
    }
    catch (const std::exception& e)
    {
        const CString text(e.what());
        shared->Touch(
            [&]
            {
                if (shared->reportError)
                    shared->reportError(text);
            });
    }
    catch (...)
    {
        shared->Touch(
            [&]
            {
                if (shared->reportError)
                    shared->reportError(CString("Unknown error in the storage thread."));
            });
    }
    // Whatever failed, the frame must learn of the end.
    if (!run->ended.exchange(true))
        shared->Post(EV_ConvertFileFinished);
    run->finished.Set();
}

void CThreadedConvertFile::Run(CShared& shared, CRun& run)
{
    shared.Post(EV_ConvertFileStarted);
    unsigned period = shared.busyPeriodMs;
    for (;;)
    {
        if (run.probe)
            run.probe();
        if (run.stop.Wait(static_cast<int>(period)))
            break;
        shared.Touch(
            [&]
            {
                if (!shared.converting.load())
                    period = shared.idlePeriodMs;
            });
        if (!shared.busy.load())
            shared.Post(EV_Count);
    }
    // A stop has told the end already.
    if (!run.ended.exchange(true))
        shared.Post(EV_ConvertFileFinished);
    run.finished.Set();
}
