#include "CThreadedConvertFile.h"

#include "platform/CClock.h"

#include <exception>
#include <pthread.h>
#include <sched.h>

CThreadedConvertFile::CThreadedConvertFile(Poster poster, const std::atomic<bool>& converting,
                                           ISleeper& sleeper, ErrorReporter reportError,
                                           unsigned busyPeriodMs, unsigned idlePeriodMs)
    : m_poster(std::move(poster)), m_bConverting(converting), m_sleeper(sleeper),
      m_reportError(std::move(reportError)), m_uBusyPeriodMs(busyPeriodMs), m_uIdlePeriodMs(idlePeriodMs)
{
}

CThreadedConvertFile::~CThreadedConvertFile()
{
    m_hEventStop.Set();
    m_thread.Stop();
}

int CThreadedConvertFile::Start()
{
    if (IsThreadRunning())
        StopAndWait();
    // The previous thread has posted its end; join it before the next one takes its place.
    m_thread.Stop();
    m_hEventStop.Reset();
    m_hEventFinished.Reset();
    m_bRunning = true;
    if (!m_thread.Start([this](CEvent&) { ThreadProc(); }))
    {
        m_hEventFinished.Set();
        return START_FAILED;
    }
    return 0;
}

void CThreadedConvertFile::Stop()
{
    m_bRunning = false;
    StopAndWait();
}

BOOL CThreadedConvertFile::StopAndWait()
{
    if (!m_hEventFinished.IsSet())
    {
        m_hEventStop.Set();
        m_hEventFinished.Wait(-1);
    }
    m_sleeper.Sleep(10);
    return TRUE;
}

BOOL CThreadedConvertFile::PostEvent(WPARAM event, LPARAM data)
{
    if (!m_poster)
        return TRUE;
    return m_poster(event, data) ? TRUE : FALSE;
}

void CThreadedConvertFile::ThreadProc()
{
    // The lowest class there is: the thread must never take time from the GUI or the port.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    try
    {
        Run();
        return;
    }
    catch (const std::exception& e)
    {
        if (m_reportError)
            m_reportError(CString(e.what()));
    }
    catch (...)
    {
        if (m_reportError)
            m_reportError(CString("Unknown error in the storage thread."));
    }
    // Whatever failed, Stop must not wait for ever and the frame must learn of the end.
    PostEvent(EV_ConvertFileFinished, 0);
    m_hEventFinished.Set();
}

void CThreadedConvertFile::Run()
{
    PostEvent(EV_ConvertFileStarted, 0);
    unsigned period = m_uBusyPeriodMs;
    for (;;)
    {
        if (m_probe)
            m_probe();
        if (m_hEventStop.Wait(static_cast<int>(period)))
            break;
        if (!m_bConverting.load())
            period = m_uIdlePeriodMs;
        if (!m_bBusy.load())
            PostEvent(EV_Count, 0);
    }
    PostEvent(EV_ConvertFileFinished, 0);
    m_hEventFinished.Set();
}
