#pragma once
// The receive buffer of a USB port for callers that read instead of taking a data sink: the I/O
// thread puts whole blocks, the reader waits with the serial read time-outs for as many bytes as
// it asks for. A block that does not fit is dropped whole and marks the overflow.

#include "PortDefs.h"

#include "platform/CSync.h"

#include <vector>

class CUsbReceiveRing
{
public:
    explicit CUsbReceiveRing(int capacity);
    CUsbReceiveRing(const CUsbReceiveRing&) = delete;
    CUsbReceiveRing& operator=(const CUsbReceiveRing&) = delete;

    // I/O thread: stores all n bytes, or none (then returns 0 and sets the overflow).
    int Put(const unsigned char* bytes, int n);
    // Without waiting: one byte or -1; up to max bytes.
    int GetByte();
    int Get(unsigned char* buf, int max);
    void Reset();
    // Waits as the time-outs say for len bytes, then takes what is there (maybe fewer).
    int ReadWait(unsigned char* buf, int len);
    int ReadByteWait();
    // The interval time-out's clock; true when the budget ran out and the reader was woken.
    bool IntervalTick(DWORD elapsedMs);
    void SetTimeouts(const COMMTIMEOUTS& timeouts);
    // Lets a blocked reader go (the port is closing).
    void Wake();

    // The wait limit for n bytes: 0 when the time-outs ask for an immediate return.
    DWORD TotalTimeoutFor(int n) const;
    int Stored();
    int Capacity() const { return m_nCapacity; }
    bool Overflowed();

private:
    bool ReturnsAtOnce() const;
    void WaitFor(int n);

    COMMTIMEOUTS m_sTimeouts;
    DWORD m_dwTotalTimeout = 0;
    DWORD m_dwIntervalBudget = 0;
    int m_nCapacity;
    int m_iWrite = 0;
    int m_iRead = 0;
    int m_nFree;
    std::vector<unsigned char> m_data;
    int m_bOverflow = 0;
    int m_nThreshold = kNobodyWaits;
    CEvent m_evData{true, false};
    CCriticalSection m_lock;

    static constexpr int kNobodyWaits = 0x7FFFFFFF;
};
