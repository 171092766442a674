#include "CComm2.h"

#include "CPortMan.h"
#include "PortOpenError.h"

#include "platform/CClock.h"
#include "platform/CTrace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using SteadyClock = std::chrono::steady_clock;

int MsLeft(SteadyClock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

CComm2::CComm2(CPortMan* owner, bool portFlag) : CPort(owner, portFlag)
{
    m_nInQueueSize = 65536;
    m_nOutQueueSize = 4096;
}

CComm2::~CComm2()
{
    Close(false);
}

bool CComm2::Open(const CString& devicePath, const DCB* settings, CPortDataSink* dataSink, unsigned blockSize,
                  CPortEventSink* eventSink, unsigned long eventMask)
{
    Close(false);
    m_evWriteAbort.Reset();
    if (settings)
        m_sSettings = *settings;
    m_dwLastErrors = 0;
    m_iOpenErrno = 0;

    int fd = ::open(devicePath.GetString(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        m_iLastErrno = m_iOpenErrno = errno;
        return false;
    }
    // TIOCEXCL keeps out other openers but not root; the lock keeps out every program that
    // asks for it (and a second open in this process).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !SerialLine::SetExclusive(fd, true))
    {
        m_iLastErrno = m_iOpenErrno = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        return false;
    }
    m_hDevice = fd;
    SerialLine::Counters c;
    m_bHasCounters = SerialLine::GetCounters(fd, c);
    m_sCounters = c;
    m_nLineErrors = 0;
    if (!ApplySettings())
    {
        m_iOpenErrno = m_iLastErrno.load() != 0 ? m_iLastErrno.load() : EINVAL;
        CloseHandle();
        return false;
    }
    m_dwOpen = 1;
    InstallSinks(dataSink, blockSize, eventSink, eventMask);
    return true;
}

bool CComm2::ApplySettings()
{
    m_sSettings.Set(DCB_BINARY, 1);
    m_sSettings.Set(DCB_DSR_SENSITIVITY, 0);
    m_sSettings.XonLim = 100;
    m_sSettings.XoffLim = 100;
    m_sSettings.DCBlength = 28;
    m_sSettings.XonChar = 0x11;
    m_sSettings.XoffChar = 0x13;
    // Settings never change while bytes wait to be sent.
    DrainOutput();
    const int fd = m_hDevice.load();
    bool ok = fd >= 0 && SerialLine::Apply(fd, m_sSettings);
    m_nBaudRate = m_sSettings.BaudRate;
    if (!ok)
    {
        m_iLastErrno = fd >= 0 ? errno : EBADF;
        ClearCommError(nullptr, nullptr);
    }
    else
    {
        // A pseudo-terminal has no modem lines; the port works without them.
        SerialLine::ApplyLines(fd, m_sSettings);
    }
    RefreshModemStatus();
    return ok;
}

void CComm2::CloseHandle()
{
    CCritLock lock(m_writeLock);
    const int fd = m_hDevice.exchange(-1);
    if (fd < 0)
        return;
    SerialLine::SetExclusive(fd, false);
    ::close(fd);
}

bool CComm2::Close(bool)
{
    if (m_hDevice.load() < 0)
        return true;
    m_evWriteAbort.Set();
    StopLoop(true);
    const int fd = m_hDevice.load();
    if (fd >= 0)
        SerialLine::FlushInput(fd);
    CloseHandle();
    m_dwOpen = 0;
    return true;
}

bool CComm2::ClearCommError(unsigned* inQueue, unsigned* outQueue)
{
    const int fd = m_hDevice.load();
    if (fd < 0)
        return false;
    DWORD flags = 0;
    SerialLine::Counters c;
    if (m_bHasCounters && SerialLine::GetCounters(fd, c))
    {
        if (c.frame != m_sCounters.frame)
            flags |= CE_FRAME;
        if (c.overrun != m_sCounters.overrun)
            flags |= CE_OVERRUN;
        if (c.parity != m_sCounters.parity)
            flags |= CE_RXPARITY;
        if (c.bufOverrun != m_sCounters.bufOverrun)
            flags |= CE_RXOVER;
        if (c.brk != m_sCounters.brk)
            flags |= CE_BREAK;
        m_sCounters = c;
    }
    m_dwLastErrors = flags;
    bool ok = true;
    if (inQueue)
        ok = SerialLine::InQueue(fd, *inQueue) && ok;
    if (outQueue)
        ok = SerialLine::OutQueue(fd, *outQueue) && ok;
    return ok;
}

void CComm2::RefreshModemStatus()
{
    DWORD status = 0;
    const int fd = m_hDevice.load();
    if (fd >= 0 && SerialLine::ModemStatus(fd, status))
        m_dwModemStatus = status;
}

unsigned CComm2::Read(unsigned char* buf, unsigned len)
{
    const int fd = m_hDevice.load();
    if (fd < 0 || len == 0)
        return 0;
    // Total read time-out: multiplier per byte plus constant; with both 0 and the interval at
    // MAXDWORD a read returns at once with what is there (the manager's setting).
    const COMMTIMEOUTS t = Timeouts();
    const DWORD total = t.ReadTotalTimeoutMultiplier * len + t.ReadTotalTimeoutConstant;
    const bool immediate = total == 0 && t.ReadIntervalTimeout == MAXDWORD;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(total);
    unsigned got = 0;
    while (got < len)
    {
        ssize_t n = ::read(fd, buf + got, len - got);
        if (n > 0)
        {
            got += static_cast<unsigned>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
        {
            m_iLastErrno = errno;
            break;
        }
        if (immediate || (total != 0 && MsLeft(deadline) == 0))
            break;
        std::vector<CWaitItem> items{CWaitItem::Of(m_evWriteAbort), CWaitItem::Fd(fd, POLLIN)};
        int r = WaitForAny(items, total == 0 ? -1 : MsLeft(deadline));
        if (r != 1)
            break;
    }
    return got;
}

unsigned CComm2::ReadAvailable(unsigned char* buf, unsigned max)
{
    unsigned in = 0;
    if (!ClearCommError(&in, nullptr) || m_dwLastErrors != 0)
        return 0;
    unsigned n = in < max ? in : max;
    return n > 0 ? Read(buf, n) : 0;
}

int CComm2::ReadByte()
{
    unsigned char b = 0;
    return Read(&b, 1) == 1 ? b : -1;
}

unsigned CComm2::ReadByte(unsigned long* out)
{
    unsigned char b = 0;
    if (Read(&b, 1) != 1)
        return 0;
    if (out)
        *out = b;
    return 1;
}

bool CComm2::WriteByte(unsigned char b)
{
    return Write(&b, 1);
}

bool CComm2::Write(const unsigned char* buf, unsigned len)
{
    CCritLock lock(m_writeLock);
    const int fd = m_hDevice.load();
    if (fd < 0)
        return false;
    const COMMTIMEOUTS t = Timeouts();
    const DWORD total = t.WriteTotalTimeoutMultiplier * len + t.WriteTotalTimeoutConstant;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(total);
    unsigned sent = 0;
    while (sent < len)
    {
        if (m_evWriteAbort.IsSet())
            return false;
        ssize_t n = ::write(fd, buf + sent, len - sent);
        if (n > 0)
        {
            sent += static_cast<unsigned>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
        {
            m_iLastErrno = errno;
            return false;
        }
        if (total != 0 && MsLeft(deadline) == 0)
        {
            Trace(TraceLevel::Warning, "ports: write gave up after %u ms with %u of %u bytes", total, sent,
                  len);
            return false;
        }
        std::vector<CWaitItem> items{CWaitItem::Of(m_evWriteAbort), CWaitItem::Fd(fd, POLLOUT)};
        int r = WaitForAny(items, total == 0 ? -1 : MsLeft(deadline));
        if (r == 0 || r == WAIT_FAILED_RESULT)
            return false;
    }
    return true;
}

// There is no write that runs on by itself after the call here; the bytes are handed to the
// driver before the call returns, which every caller may rely on.
bool CComm2::WriteAsync(const unsigned char* buf, unsigned len)
{
    return Write(buf, len);
}

unsigned CComm2::GetOutQueueCount()
{
    unsigned out = 0;
    return ClearCommError(nullptr, &out) ? out : 0;
}

// Asks the driver alone: the line-error counts that ClearCommError takes belong to the I/O loop.
bool CComm2::GetInQueueCount(unsigned* count)
{
    const int fd = m_hDevice.load();
    unsigned in = 0;
    if (fd < 0 || !SerialLine::InQueue(fd, in))
        return false;
    if (count)
        *count = in;
    return true;
}

void CComm2::DrainOutput()
{
    if (m_hDevice.load() < 0)
        return;
    SuspendIoThread();
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(5000);
    unsigned out = 0;
    while (ClearCommError(nullptr, &out) && out > 0 && MsLeft(deadline) > 0)
    {
        // A byte at 9600 baud takes about 1 ms; looking every 2 ms costs nothing.
        if (m_evWriteAbort.Wait(2))
            break;
    }
    ResumeIoThread();
}

COMMTIMEOUTS CComm2::Timeouts()
{
    std::lock_guard<std::mutex> lock(m_timeoutsMutex);
    return m_sTimeouts;
}

bool CComm2::PurgeInput()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::FlushInput(fd);
}

bool CComm2::SetTimeouts(const COMMTIMEOUTS* timeouts)
{
    if (timeouts)
    {
        std::lock_guard<std::mutex> lock(m_timeoutsMutex);
        m_sTimeouts = *timeouts;
    }
    return m_hDevice.load() >= 0;
}

UINT CComm2::GetErrorStringId()
{
    const DWORD f = m_dwLastErrors;
    if (f == 0)
    {
        // An account that may not use the device is told so, not that the port is busy.
        if (IsPermissionErrno(m_iLastErrno))
            return PORT_TEXT_NO_PERMISSION;
        if (m_iLastErrno == EBUSY)
            return 13136;
        if (m_iLastErrno == EINVAL)
            return 13139;
        return 13133;
    }
    if (f & CE_MODE)
        return 13139;
    if (f & (CE_OVERRUN | CE_RXOVER))
        return 13143;
    if (f & CE_FRAME)
        return 13144;
    if (f & CE_RXPARITY)
        return 13142;
    if (f & CE_IOE)
        return 13146;
    if (f & CE_TXFULL)
        return 13143;
    if (f & CE_PTO)
        return 13145;
    return 13147;
}

// The loop reads for the owner's sink unless the owner reads itself (EV_RXCHAR).
bool CComm2::WouldKeepReadThrough() const
{
    return (m_dwEventMask.load() & EV_RXCHAR) == 0 && m_pDataSink.load() != nullptr;
}

bool CComm2::GetModemStatus(unsigned long* out)
{
    DWORD status = 0;
    const int fd = m_hDevice.load();
    if (fd < 0 || !SerialLine::ModemStatus(fd, status))
        return false;
    if (out)
        *out = status;
    return true;
}

bool CComm2::SetRts()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::SetLine(fd, SerialLine::RtsBit(), true);
}

bool CComm2::ClearRts()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::SetLine(fd, SerialLine::RtsBit(), false);
}

bool CComm2::SetDtr()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::SetLine(fd, SerialLine::DtrBit(), true);
}

bool CComm2::ClearDtr()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::SetLine(fd, SerialLine::DtrBit(), false);
}

bool CComm2::SetBreak()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::SetBreak(fd, true);
}

bool CComm2::ClearBreak()
{
    const int fd = m_hDevice.load();
    return fd >= 0 && SerialLine::SetBreak(fd, false);
}

unsigned CComm2::DeliverAvailable(std::vector<unsigned char>& buffer, unsigned blockSize, bool* stopped,
                                  std::chrono::steady_clock::time_point* deliveredAt, bool* readThrough)
{
    unsigned total = 0;
    *stopped = false;
    const int fd = m_hDevice.load();
    if (fd < 0 || blockSize == 0)
        return 0;
    const IClock& clock = m_pOwner ? m_pOwner->ReceiveClock() : CSystemClock::Instance();
    // One plain read takes up to several blocks: asking the queue's size first, or reading on
    // until the driver says it is empty, would double the system calls of every wake-up, and the
    // blocks of one read reach the owner together, under one wake-up of its thread. Only a look
    // that a waiter asked for reads on to the empty driver.
    const unsigned readSize = ReadRoom(blockSize);
    for (;;)
    {
        // Taken before the read: a byte that came before it is in this read or an earlier one.
        const uint64_t before = clock.MonotonicMs();
        ssize_t got;
        while ((got = ::read(fd, buffer.data(), readSize)) < 0 && errno == EINTR)
        {
        }
        if (got < 0 && errno != EAGAIN)
            m_iLastErrno = errno;
        const unsigned n = got > 0 ? static_cast<unsigned>(got) : 0;
        CPortDataSink* sink = m_pDataSink.load();
        if (n > 0 && sink)
        {
            for (unsigned at = 0; at < n; at += blockSize)
                (*sink)(buffer.data() + at, std::min(blockSize, n - at));
            total += n;
            if (deliveredAt)
                *deliveredAt = std::chrono::steady_clock::now();
        }
        if (n > 0)
        {
            const uint64_t after = clock.MonotonicMs();
            m_uLastByteMs.store(after, std::memory_order_release);
            if (n >= kLineBufferFull || n == readSize)
                m_uFullReadMs = after;
        }
        // Empty: without a minimum count the terminal answers 0, not EAGAIN.
        const bool empty = got == 0 || (got < 0 && errno == EAGAIN);
        if (empty && readThrough && *readThrough && before >= m_uFullReadMs + kLineBufferSettleMs)
        {
            // Every byte read before has gone to the sink above.
            m_uReadThroughMs.store(before, std::memory_order_release);
            *readThrough = false;
        }
        // A short read took all there was; the next wait tells when more has come, and it also
        // watches the stop request.
        if (n < readSize && (n == 0 || !readThrough || !*readThrough))
            break;
        if (m_stop.Poll())
        {
            *stopped = true;
            break;
        }
    }
    return total;
}

unsigned CComm2::ReadRoom(unsigned blockSize)
{
    return blockSize == 0 ? 0 : std::max(blockSize, kReadBytes / blockSize * blockSize);
}

bool CComm2::GathersAfter(unsigned drained, unsigned long baudRate)
{
    // Ten bits a byte on the wire; two gaps leave room for the drain's own time.
    const unsigned long long wirePerGap =
        static_cast<unsigned long long>(baudRate) / 10 * kDeliveryGapMs / 1000;
    return drained <= 2 * wirePerGap;
}

unsigned CComm2::LoopBody()
{
    constexpr DWORD kLineEvents = EV_CTS | EV_DSR | EV_RING | EV_RLSD;
    unsigned result = PORT_LOOP_INTERNAL_ERROR;
    unsigned blockSize = m_nBlockSize.load();
    std::vector<unsigned char> buffer(ReadRoom(blockSize) + 4);
    unsigned lastInQueue = 0;
    DWORD lastModem = m_dwModemStatus.load();
    ISleeper& sleeper = m_pOwner ? m_pOwner->Sleeper() : CSystemClock::Instance();
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastDelivery = Clock::now() - std::chrono::milliseconds(kDeliveryGapMs);
    // The bytes drained in the current gap-long window and in the one before: a burst keeps the
    // loop draining until a whole window has been no faster than the wire.
    Clock::time_point windowStart = Clock::now();
    unsigned windowBytes = 0;
    unsigned previousWindowBytes = 0;
    // A waiter asked for the read-through time and has not had it yet.
    bool lookWanted = false;
    auto drained = [&](unsigned n)
    {
        const auto now = Clock::now();
        const auto gap = std::chrono::milliseconds(kDeliveryGapMs);
        if (now - windowStart >= gap)
        {
            previousWindowBytes = now - windowStart >= 2 * gap ? 0 : windowBytes;
            windowBytes = 0;
            windowStart = now;
        }
        windowBytes += n;
    };

    for (;;)
    {
        const int fd = m_hDevice.load();
        if (fd < 0)
            break;
        const unsigned long mask = m_dwEventMask.load();
        // When the owner asked for EV_RXCHAR it reads itself; the loop then only reports new bytes.
        const bool ownerReads = (mask & EV_RXCHAR) != 0;
        const bool watchInput = ownerReads || m_pDataSink.load() != nullptr;
        m_bKeepsReadThrough = WouldKeepReadThrough();
        if (ownerReads)
            lookWanted = false;
        // Bytes that follow a delivery closely are gathered until the gap has passed: a stream of
        // thousands of records a second would otherwise wake this thread and the owner's for every
        // few bytes. A reply after a quiet line goes out at once. The kernel's buffer holds far
        // more than one gap's bytes at the fastest baud rate.
        int holdMs = 0;
        if (!ownerReads && GathersAfter(std::max(windowBytes, previousWindowBytes), m_nBaudRate.load()))
        {
            const auto since =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastDelivery);
            holdMs = since.count() < kDeliveryGapMs ? static_cast<int>(kDeliveryGapMs - since.count()) : 0;
        }
        std::vector<CWaitItem> items{CWaitItem::Of(m_stop.Request()), CWaitItem::Of(m_reconfigure.Request()),
                                     CWaitItem::Of(m_evLook)};
        // A tty reports readable as long as bytes wait; while the owner has not read them yet,
        // look again after a short pause instead of spinning.
        const bool pollDevice = !(ownerReads && lastInQueue > 0) && holdMs == 0;
        if (pollDevice)
            items.push_back(CWaitItem::Fd(fd, watchInput ? POLLIN : 0));
        int timeout = -1;
        if (holdMs > 0)
            timeout = holdMs;
        else if (!pollDevice)
            timeout = 20;
        else if (mask & kLineEvents)
            timeout = 100; // modem lines cannot be polled; they are looked at this often
        // A look put off after a full line buffer is taken up again soon.
        if (lookWanted && (timeout < 0 || timeout > 2))
            timeout = 2;
        int r = WaitForAny(items, timeout);
        if (r == 0)
        {
            result = 0;
            break;
        }
        if (r == 1)
        {
            const unsigned previousBlockSize = blockSize;
            blockSize = m_nBlockSize.load();
            if (ReadRoom(blockSize) + 4 > buffer.size())
            {
                try
                {
                    buffer.resize(ReadRoom(blockSize) + 4);
                }
                catch (const std::bad_alloc&)
                {
                    // The loop keeps its old buffer and block size.
                    blockSize = previousBlockSize;
                    if (CPortEventSink* sink = m_pEventSink.load())
                        (*sink)(EV_ERR, ENOMEM);
                }
            }
            bool stopped = false;
            if (!ownerReads)
                drained(DeliverAvailable(buffer, blockSize, &stopped, &lastDelivery, &lookWanted));
            m_reconfigure.Acknowledge();
            if (stopped)
                break;
            continue;
        }
        if (r == WAIT_FAILED_RESULT)
        {
            result = static_cast<unsigned>(errno);
            break;
        }
        if (r == 2 || (r == WAIT_TIMEOUT_RESULT && lookWanted))
        {
            lookWanted = !ownerReads;
            bool stopped = false;
            if (lookWanted)
                drained(DeliverAvailable(buffer, blockSize, &stopped, &lastDelivery, &lookWanted));
            if (stopped)
                break;
            continue;
        }

        DWORD events = 0;
        unsigned inQueue = 0;
        bool asked = ClearCommError(&inQueue, nullptr);
        if (m_dwLastErrors)
        {
            events |= EV_ERR;
            if (m_dwLastErrors & CE_BREAK)
                events |= EV_BREAK;
            if (++m_nLineErrors > 10)
            {
                sleeper.Sleep(100);
                m_nLineErrors = 0;
            }
        }
        if (mask & kLineEvents)
        {
            RefreshModemStatus();
            DWORD now = m_dwModemStatus.load();
            DWORD changed = now ^ lastModem;
            lastModem = now;
            events |= ((changed & MS_CTS_ON) ? EV_CTS : 0) | ((changed & MS_DSR_ON) ? EV_DSR : 0) |
                      ((changed & MS_RING_ON) ? EV_RING : 0) | ((changed & MS_RLSD_ON) ? EV_RLSD : 0);
        }
        bool stopped = false;
        if (ownerReads)
        {
            if (inQueue > lastInQueue)
                events |= EV_RXCHAR;
            lastInQueue = inQueue;
        }
        else if (inQueue > 0 || lookWanted)
            drained(DeliverAvailable(buffer, blockSize, &stopped, &lastDelivery, &lookWanted));
        CPortEventSink* sink = m_pEventSink.load();
        if ((mask & events) && sink)
            (*sink)(events & mask, 0);
        if (stopped)
            break;
        // The device went away (unplugged adapter, closed far end of a pseudo-terminal): the loop
        // ends and the port stays open until it is closed.
        const short rev = items.size() > 3 ? items[3].revents : 0;
        if (!asked || ((rev & (POLLHUP | POLLERR | POLLNVAL)) && inQueue == 0))
        {
            result = static_cast<unsigned>(EIO);
            // A device that announces no removal of its own (a pseudo-terminal, a network
            // redirector) is gone all the same.
            if (m_pOwner)
                m_pOwner->OnDeviceHungUp();
            break;
        }
    }
    return result;
}
