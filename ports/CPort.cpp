#include "CPort.h"

#include "CPortMan.h"
#include "CThreadMan.h"

CPort::CPort(CPortMan* owner, bool portFlag) : m_bPortFlag(portFlag), m_pOwner(owner) {}

CPort::~CPort() = default;

CPort* CPort::Create(CPortMan* owner, bool portFlag)
{
    return new CPort(owner, portFlag);
}

bool CPort::Open(const CString&, const DCB*, CPortDataSink*, unsigned, CPortEventSink*, unsigned long)
{
    return false;
}

bool CPort::ApplySettings()
{
    return false;
}
bool CPort::Close(bool)
{
    return false;
}

bool CPort::SetQueueSizes(unsigned in, unsigned out)
{
    m_nInQueueSize = in;
    m_nOutQueueSize = out;
    return true;
}

unsigned CPort::Read(unsigned char*, unsigned)
{
    return 0;
}
unsigned CPort::ReadAvailable(unsigned char*, unsigned)
{
    return 0;
}
int CPort::ReadByte()
{
    return -1;
}
unsigned CPort::ReadByte(unsigned long*)
{
    return 0;
}
bool CPort::WriteByte(unsigned char)
{
    return false;
}
bool CPort::Write(const unsigned char*, unsigned)
{
    return false;
}
bool CPort::WriteAsync(const unsigned char*, unsigned)
{
    return false;
}
unsigned CPort::GetOutQueueCount()
{
    return 0;
}
bool CPort::GetInQueueCount(unsigned*)
{
    return false;
}
void CPort::DrainOutput() {}
bool CPort::PurgeInput()
{
    return true;
}
bool CPort::SetTimeouts(const COMMTIMEOUTS*)
{
    return true;
}
UINT CPort::GetErrorStringId()
{
    return 13133;
}
unsigned CPort::GetRateHint(const CString&)
{
    return 921000;
}
int CPort::IsDsrOn()
{
    return (m_dwModemStatus.load() & MS_DSR_ON) ? 1 : 0;
}
int CPort::IsCtsOn()
{
    return (m_dwModemStatus.load() & MS_CTS_ON) ? 1 : 0;
}
int CPort::IsRingOn()
{
    return (m_dwModemStatus.load() & MS_RING_ON) ? 1 : 0;
}
bool CPort::GetModemStatus(unsigned long*)
{
    return true;
}
bool CPort::SetRts()
{
    return true;
}
bool CPort::ClearRts()
{
    return true;
}
bool CPort::SetDtr()
{
    return true;
}
bool CPort::ClearDtr()
{
    return true;
}
bool CPort::SetBreak()
{
    return true;
}
bool CPort::ClearBreak()
{
    return true;
}
bool CPort::IsComPortClass()
{
    return false;
}

bool CPort::InstallSinks(CPortDataSink* dataSink, unsigned blockSize, CPortEventSink* eventSink,
                         unsigned long eventMask)
{
    m_pDataSink = dataSink;
    m_nBlockSize = blockSize;
    m_pEventSink = eventSink;
    m_dwEventMask = eventMask;
    StartOrReconfigure();
    return true;
}

bool CPort::StartOrReconfigure()
{
    if (m_evRunning.IsSet())
    {
        ReconfigureLoop();
        return true;
    }
    if (m_hDevice.load() < 0)
        return true;
    m_evRunning.Reset();
    m_evWriteAbort.Reset();
    m_stop.Reset();
    m_reconfigure.Reset();
    m_evLook.Reset();
    m_bKeepsReadThrough = WouldKeepReadThrough();
    m_uReadThroughMs = 0;
    m_uLastByteMs = 0;
    // Without a thread (it could not be created) nothing will ever set "running".
    if (m_pThreadHost && m_pThreadHost->Trigger())
        m_evRunning.Wait(-1);
    return true;
}

unsigned CPort::RunLoop()
{
    LoopPrologue();
    unsigned result = LoopBody();
    LoopEpilogue();
    return result;
}

void CPort::LoopPrologue()
{
    m_evRunning.Set();
}

unsigned CPort::LoopBody()
{
    return PORT_LOOP_INTERNAL_ERROR;
}

void CPort::LoopEpilogue()
{
    // Held until the loop has last touched this object, so StopLoop can tell when the object
    // may be deleted: "running" goes off before the acknowledgement below.
    std::lock_guard<std::mutex> lock(m_loopEndMutex);
    m_bKeepsReadThrough = false;
    m_evRunning.Reset();
    m_stop.Acknowledge();
}

void CPort::WaitLoopEnded()
{
    std::lock_guard<std::mutex> lock(m_loopEndMutex);
}

void CPort::ReconfigureLoop()
{
    m_reconfigure.Signal();
    // The loop may end on its own (the device went away) before it sees the request.
    while (!m_reconfigure.WaitAck(50))
        if (!m_evRunning.IsSet())
            return;
}

bool CPort::StopLoop(bool pumpMessages)
{
    if (!m_evRunning.IsSet())
    {
        // A loop that ended on its own (the device went away) may still be in its epilogue.
        WaitLoopEnded();
        return true;
    }
    m_pDataSink = nullptr;
    m_pEventSink = nullptr;
    m_stop.Signal();
    if (!pumpMessages)
    {
        m_stop.WaitAck(1000);
        if (!m_evRunning.IsSet())
            WaitLoopEnded();
        return true;
    }
    // Blocks that the loop queued before it saw the stop still reach the owner, in order; no
    // other message runs meanwhile.
    while (!m_stop.WaitAck(20))
    {
        if (m_pOwner)
            m_pOwner->DeliverQueuedData();
        if (!m_evRunning.IsSet())
            break;
    }
    if (m_pOwner)
        m_pOwner->DeliverQueuedData();
    WaitLoopEnded();
    return true;
}

void CPort::SuspendIoThread()
{
    if (m_pThreadHost && m_evRunning.IsSet())
        m_pThreadHost->Suspend();
}

void CPort::ResumeIoThread()
{
    if (m_pThreadHost && m_evRunning.IsSet())
        m_pThreadHost->Resume();
}
