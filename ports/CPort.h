#pragma once
// The one interface every kind of port is reached through. The base class answers with the
// defaults (a plain CPort opens nothing and serves as the manager's placeholder), keeps the
// sinks, and starts, reconfigures and stops the I/O loop that runs on the manager's I/O thread.

#include "CEventPair.h"
#include "CPortFunctor.h"
#include "PortDefs.h"

#include "platform/CSync.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CPortMan;
class CThreadMan;

class CPort
{
public:
    CPort(CPortMan* owner, bool portFlag);
    virtual ~CPort();
    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    // The factory the port list hands out for names it does not know.
    static CPort* Create(CPortMan* owner, bool portFlag);

    virtual bool Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink,
                      unsigned blockSize, CPortEventSink* eventSink, unsigned long eventMask);
    virtual bool ApplySettings();
    virtual bool Close(bool removed);
    virtual bool SetQueueSizes(unsigned in, unsigned out);
    virtual unsigned Read(unsigned char* buf, unsigned len);
    virtual unsigned ReadAvailable(unsigned char* buf, unsigned max);
    virtual int ReadByte();
    virtual unsigned ReadByte(unsigned long* out);
    virtual bool WriteByte(unsigned char b);
    virtual bool Write(const unsigned char* buf, unsigned len);
    virtual bool WriteAsync(const unsigned char* buf, unsigned len);
    virtual unsigned GetOutQueueCount();
    // Bytes received and waiting in the driver, not yet read; false when the port cannot tell.
    virtual bool GetInQueueCount(unsigned* count);
    virtual void DrainOutput();
    virtual bool PurgeInput();
    virtual bool SetTimeouts(const COMMTIMEOUTS* timeouts);
    virtual UINT GetErrorStringId();
    // The errno of the last open that failed (0: none, or the kind of port gives none).
    virtual int LastOpenErrno() const { return 0; }
    // The errno of the last failed operation of any kind (0: none, or none given).
    virtual int LastErrno() const { return 0; }
    virtual unsigned GetRateHint(const CString& name);
    virtual int IsDsrOn();
    virtual int IsCtsOn();
    virtual int IsRingOn();
    virtual bool GetModemStatus(unsigned long* out);
    virtual bool SetRts();
    virtual bool ClearRts();
    virtual bool SetDtr();
    virtual bool ClearDtr();
    virtual bool SetBreak();
    virtual bool ClearBreak();
    virtual bool InstallSinks(CPortDataSink* dataSink, unsigned blockSize, CPortEventSink* eventSink,
                              unsigned long eventMask);
    virtual bool IsComPortClass();
    virtual void LoopPrologue();
    virtual unsigned LoopBody();
    virtual void LoopEpilogue();
    // Returns once a loop that has ended is done with this object.
    void WaitLoopEnded();
    virtual void ReconfigureLoop();
    virtual bool StopLoop(bool pumpMessages);

    // Prologue, body, epilogue; the body's result. Runs on the I/O thread.
    unsigned RunLoop();
    bool StartOrReconfigure();
    void SuspendIoThread();
    void ResumeIoThread();
    void SetThreadHost(CThreadMan* host) { m_pThreadHost = host; }
    CThreadMan* ThreadHost() const { return m_pThreadHost; }
    CPortMan* Owner() const { return m_pOwner; }
    bool IsLoopRunning() const { return m_evRunning.IsSet(); }
    bool IsOpen() const { return m_hDevice.load() >= 0; }
    CPortDataSink* DataSink() const { return m_pDataSink.load(); }
    CPortEventSink* EventSink() const { return m_pEventSink.load(); }
    unsigned BlockSize() const { return m_nBlockSize.load(); }
    unsigned long EventMask() const { return m_dwEventMask.load(); }

    // The receive side's account of its listening, on the owner's receive clock (ms). The
    // read-through time: every byte that reached the driver before it has been read and handed
    // to the sink; 0 while the loop keeps none (it does not read for the owner, or the kind of
    // port has no such account). Published only after the sink has had the bytes read before it.
    uint64_t ReadThroughMs() const { return m_uReadThroughMs.load(std::memory_order_acquire); }
    // When the loop last read a byte (0: none yet).
    uint64_t LastByteMs() const { return m_uLastByteMs.load(std::memory_order_acquire); }
    // Whether the loop keeps a read-through time at all.
    bool KeepsReadThrough() const { return m_bKeepsReadThrough.load(); }
    // Whether a loop with the sinks and events as set now keeps one: known before the loop has
    // run, so that a loop not yet scheduled is not taken for one that keeps none.
    virtual bool WouldKeepReadThrough() const { return false; }
    // Any thread: the loop, which sleeps while the line is quiet, reads what is there now and
    // brings its read-through time up to date.
    void RequestLook() { m_evLook.Set(); }

protected:
    bool m_bPortFlag;
    // The device's descriptor, -1 while closed.
    std::atomic<int> m_hDevice{-1};
    std::atomic<CPortDataSink*> m_pDataSink{nullptr};
    std::atomic<CPortEventSink*> m_pEventSink{nullptr};
    std::atomic<DWORD> m_dwModemStatus{0};
    CPortMan* m_pOwner;
    unsigned m_nInQueueSize = 0;
    unsigned m_nOutQueueSize = 0;
    // Set by Close so that waiting reads and writes give up at once.
    CEvent m_evWriteAbort{true, false};
    CEventPair m_stop;
    CEventPair m_reconfigure;
    CEvent m_evRunning{true, false};
    std::mutex m_loopEndMutex; // held by the loop's epilogue
    std::atomic<unsigned> m_nBlockSize{256};
    std::atomic<unsigned long> m_dwEventMask{0};
    CThreadMan* m_pThreadHost = nullptr;
    // Kept by a loop that reads for the owner; see ReadThroughMs.
    std::atomic<uint64_t> m_uReadThroughMs{0};
    std::atomic<uint64_t> m_uLastByteMs{0};
    std::atomic<bool> m_bKeepsReadThrough{false};
    CEvent m_evLook{false, false};
};
