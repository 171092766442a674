/*
 * Moves input from a polled USB transport to a data sink or, when none is installed, into a ring
 * that the read calls empty. LoopBody waits on the device together with the stop and reconfigure
 * requests and passes each block to DeliverInput, which the derived port supplies; Deliver then
 * picks sink or ring. The ring mutex guards the ring pointer and the time-outs, while the device
 * lock guards the swapping of the transport. DetachReader has to end the loop before it frees the
 * transport the loop reads from.
 */
#include "CPortUsbBase.h"

#include "platform/CTrace.h"

#include <chrono>
#include <new>

CPortUsbBase::CPortUsbBase(CPortMan* owner, bool portFlag)
    : CPort(owner, portFlag), m_pRing(std::make_shared<CUsbReceiveRing>(USB_RING_CAPACITY))
{
    m_sTimeouts.ReadIntervalTimeout = MAXDWORD;
    m_sTimeouts.ReadTotalTimeoutMultiplier = 0;
    m_sTimeouts.ReadTotalTimeoutConstant = 0;
    m_sTimeouts.WriteTotalTimeoutMultiplier = 0;
    m_sTimeouts.WriteTotalTimeoutConstant = 0;
    m_nInQueueSize = USB_RING_CAPACITY;
}

CPortUsbBase::~CPortUsbBase() = default;

// Hands out a counted reference and drops the mutex at once, so a caller can block in the ring
// without holding up SetQueueSizes or SetTimeouts.
std::shared_ptr<CUsbReceiveRing> CPortUsbBase::Ring() const
{
    std::lock_guard<std::mutex> lock(m_ringMutex);
    return m_pRing;
}

COMMTIMEOUTS CPortUsbBase::Timeouts() const
{
    std::lock_guard<std::mutex> lock(m_ringMutex);
    return m_sTimeouts;
}

// Stored bytes are lost with the old ring.
bool CPortUsbBase::SetQueueSizes(unsigned in, unsigned out)
{
    if (in == 0 || in > 0x7FFFFFF0u)
        return false;
    std::shared_ptr<CUsbReceiveRing> ring;
    try
    {
        // Allocated before anything is changed, so a failure leaves the old ring and sizes in
        // force.
        ring = std::make_shared<CUsbReceiveRing>(static_cast<int>(in));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_ringMutex);
    ring->SetTimeouts(m_sTimeouts);
    std::shared_ptr<CUsbReceiveRing> old = std::move(m_pRing);
    m_pRing = std::move(ring);
    old->Wake();
    m_nInQueueSize = in;
    m_nOutQueueSize = out;
    return true;
}

unsigned CPortUsbBase::Read(unsigned char* buf, unsigned len)
{
    if (!buf || len == 0)
        return 0;
    // The ring counts in int; an unclamped len of 0xFFFFFFFF would arrive as -1.
    const int n = Ring()->ReadWait(buf, len > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(len));
    return static_cast<unsigned>(n);
}

unsigned CPortUsbBase::ReadAvailable(unsigned char* buf, unsigned max)
{
    if (!buf || max == 0)
        return 0;
    return static_cast<unsigned>(Ring()->Get(buf, max > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(max)));
}

int CPortUsbBase::ReadByte()
{
    return Ring()->ReadByteWait();
}

unsigned CPortUsbBase::ReadByte(unsigned long* out)
{
    const int b = Ring()->ReadByteWait();
    if (b < 0)
        return 0;
    // A null out still consumes the byte and counts it.
    if (out)
        *out = static_cast<unsigned long>(b);
    return 1;
}

bool CPortUsbBase::PurgeInput()
{
    Ring()->Reset();
    return true;
}

bool CPortUsbBase::SetTimeouts(const COMMTIMEOUTS* timeouts)
{
    if (timeouts)
    {
        std::lock_guard<std::mutex> lock(m_ringMutex);
        m_sTimeouts = *timeouts;
        m_pRing->SetTimeouts(*timeouts);
    }
    // Runs for null timeouts too, and outside the mutex, so an override may call Timeouts().
    return OnTimeoutsChanged();
}

void CPortUsbBase::Deliver(unsigned char* bytes, unsigned count)
{
    if (count == 0)
        return;
    // Loaded once, so the pointer tested is the one called even if the sink is changed meanwhile.
    if (CPortDataSink* sink = m_pDataSink.load())
        (*sink)(bytes, count);
    else
        Ring()->Put(bytes, static_cast<int>(count));
}

void CPortUsbBase::OnReadError(unsigned long code)
{
    if (CPortEventSink* sink = m_pEventSink.load())
        (*sink)(EV_ERR, code);
}

void CPortUsbBase::OnReadTimeout(DWORD elapsedMs)
{
    if (Ring()->IntervalTick(elapsedMs))
        m_dwLoopWait = USB_WAIT_INFINITE;
}

void CPortUsbBase::AttachReader(std::unique_ptr<IUsbTransport> reader)
{
    CCritLock lock(m_csDevice);
    m_pReader = std::move(reader);
    m_evWriteAbort.Reset();
    m_hDevice = m_pReader ? m_pReader->PollFd() : -1;
}

void CPortUsbBase::DetachReader()
{
    if (!m_pReader)
        return;
    // Abort a write first: it holds the device lock while it waits.
    m_evWriteAbort.Set();
    // Must precede the reset below: LoopBody keeps a raw pointer to the reader for its whole run.
    StopLoop(true);
    CCritLock lock(m_csDevice);
    m_pReader.reset();
    m_hDevice = -1;
    Ring()->Wake();
}

unsigned CPortUsbBase::LoopBody()
{
    using Clock = std::chrono::steady_clock;
    unsigned blockSize = m_nBlockSize.load();
    std::vector<unsigned char> buffer(blockSize + 4);
    IUsbTransport* reader = m_pReader.get();
    if (!reader)
        return PORT_LOOP_INTERNAL_ERROR;

    for (;;)
    {
        // WaitForAny's result is the position in this list: 0 stop, 1 device, 2 reconfigure.
        // Reordering the items means changing the branches below.
        std::vector<CWaitItem> items{CWaitItem::Of(m_stop.Request()), CWaitItem::Fd(reader->PollFd(), POLLIN),
                                     CWaitItem::Of(m_reconfigure.Request())};
        const DWORD wait = m_dwLoopWait.load();
        const auto before = Clock::now();
        const int r = WaitForAny(items, wait == USB_WAIT_INFINITE ? -1 : static_cast<int>(wait));
        if (r == 0)
            return 0;
        if (r == 1)
        {
            const int n = reader->Read(buffer.data(), blockSize);
            if (n > 0)
            {
                DeliverInput(buffer.data(), static_cast<unsigned>(n));
                continue;
            }
            // A node that reports a hang-up but has nothing to read would wake the loop for ever.
            const bool hungUp = (items[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (n == 0 && !hungUp)
                continue;
            // A negative result carries the negated error number, so -19 is reported as 19; a
            // hang-up with nothing read becomes EIO.
            const unsigned long code = n < 0 ? static_cast<unsigned long>(-n) : EIO;
            OnReadError(code);
            return static_cast<unsigned>(code);
        }
        if (r == 2)
        {
            const unsigned wanted = m_nBlockSize.load();
            // The buffer only grows: with 260 bytes held, a wanted size of 200 just shortens the
            // reads, while 512 enlarges it to 516.
            if (wanted + 4 > buffer.size())
            {
                try
                {
                    buffer.resize(wanted + 4);
                    // Set only after the resize succeeded; if it throws, the old buffer and the
                    // old size still match.
                    blockSize = wanted;
                }
                catch (const std::bad_alloc&)
                {
                    Trace(TraceLevel::Error, "ports: no room for USB blocks of %u bytes; keeping %u", wanted,
                          blockSize);
                }
            }
            else
                blockSize = wanted;
            m_reconfigure.Acknowledge();
            continue;
        }
        if (r == WAIT_FAILED_RESULT)
        {
            OnReadError(static_cast<unsigned long>(errno));
            return static_cast<unsigned>(errno);
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
        // Passes the time measured, not the wait asked for: a 20 ms wait that took 35 counts as
        // 35.
        OnReadTimeout(static_cast<DWORD>(elapsed));
    }
}
