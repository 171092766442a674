#pragma once
// The serial back end on a tty: exclusive open, termios2 settings, non-blocking reads in the I/O
// loop (poll on the device together with the stop and reconfigure requests), writes that wait
// for the device with the write time-out, queue and modem-line control.

#include "CPort.h"
#include "CSerialLine.h"

#include "platform/CSync.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

class CComm2 : public CPort
{
public:
    CComm2(CPortMan* owner, bool portFlag);
    ~CComm2() override;

    bool Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink, unsigned blockSize,
              CPortEventSink* eventSink, unsigned long eventMask) override;
    bool ApplySettings() override;
    bool Close(bool removed) override;
    unsigned Read(unsigned char* buf, unsigned len) override;
    unsigned ReadAvailable(unsigned char* buf, unsigned max) override;
    int ReadByte() override;
    unsigned ReadByte(unsigned long* out) override;
    bool WriteByte(unsigned char b) override;
    bool Write(const unsigned char* buf, unsigned len) override;
    bool WriteAsync(const unsigned char* buf, unsigned len) override;
    unsigned GetOutQueueCount() override;
    bool GetInQueueCount(unsigned* count) override;
    void DrainOutput() override;
    bool PurgeInput() override;
    bool SetTimeouts(const COMMTIMEOUTS* timeouts) override;
    UINT GetErrorStringId() override;
    int LastOpenErrno() const override { return m_iOpenErrno; }
    int LastErrno() const override { return m_iLastErrno.load(); }
    bool GetModemStatus(unsigned long* out) override;
    bool WouldKeepReadThrough() const override;
    bool SetRts() override;
    bool ClearRts() override;
    bool SetDtr() override;
    bool ClearDtr() override;
    bool SetBreak() override;
    bool ClearBreak() override;
    unsigned LoopBody() override;

    DWORD LastErrorFlags() const { return m_dwLastErrors; }
    // Whether the I/O loop gathers for a gap after `drained` bytes in its last gap-long window on
    // a line of `baudRate`. Only what the wire can carry is gathered; more came from a backlog or
    // from a line faster than its baud rate (a pseudo-terminal, a USB bridge), and waiting would
    // only let it pile up against the kernel's buffer, one buffer per gap.
    static bool GathersAfter(unsigned drained, unsigned long baudRate);

protected:
    // Reads the queue counts and the line errors that arrived since the last check; false when
    // the device cannot be asked.
    bool ClearCommError(unsigned* inQueue, unsigned* outQueue);
    void RefreshModemStatus();
    // Reads and hands on blocks until a read comes back short (the input queue is empty) or a
    // stop request came (*stopped); answers the bytes handed on. deliveredAt is set to now when
    // any bytes reached the sink.
    // With readThrough it reads on until the driver is empty and then publishes the read-through
    // time (see CPort::ReadThroughMs); *readThrough stays true when it could not yet.
    unsigned DeliverAvailable(std::vector<unsigned char>& buffer, unsigned blockSize, bool* stopped,
                              std::chrono::steady_clock::time_point* deliveredAt = nullptr,
                              bool* readThrough = nullptr);
    // A read this long filled the terminal's line buffer: more may wait behind it, in the layer
    // below, until the kernel's worker moves it up. An empty read that soon after proves nothing.
    // The worker runs beside whatever keeps the machine busy: beside 16 busy loops a writer at
    // their priority ran up to 185 ms late, and 10 ms here once let an end count the line quiet
    // with its last records still below. Waiting longer costs nothing a user sees: only a wait
    // that ends within this time after a read that filled the buffer asks again, as it does for a
    // receive thread that has not run.
    static constexpr unsigned kLineBufferFull = 4095;
    static constexpr uint64_t kLineBufferSettleMs = 200;
    uint64_t m_uFullReadMs = 0;
    // One read takes whole blocks up to this many bytes, several gaps' worth at the fastest
    // baud rate; ReadRoom is what the loop's buffer holds for a block size.
    static constexpr unsigned kReadBytes = 4096;
    static unsigned ReadRoom(unsigned blockSize);
    // The shortest time between two deliveries of a continuous stream.
    static constexpr int kDeliveryGapMs = 10;
    void CloseHandle();

    DCB m_sSettings;
    DWORD m_dwLastErrors = 0;
    // Written by the I/O thread's reads as well.
    std::atomic<int> m_iLastErrno{0};
    int m_iOpenErrno = 0;
    COMMTIMEOUTS m_sTimeouts;
    std::mutex m_timeoutsMutex;
    COMMTIMEOUTS Timeouts();
    DWORD m_dwOpen = 0;
    // Each write goes out whole even when two threads write: the GUI thread and the poll timer.
    CCriticalSection m_writeLock;
    SerialLine::Counters m_sCounters;
    bool m_bHasCounters = false;
    unsigned m_nLineErrors = 0;
    // The line's baud rate, for the I/O loop's gathering.
    std::atomic<unsigned long> m_nBaudRate{0};
};
