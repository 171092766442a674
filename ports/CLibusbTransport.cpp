/*
 * Opens the bulk pipes of a USB device and moves bytes through them. OpenLibusbPipe splits the
 * path, takes the node's shared session, finds the endpoint, claims its interface and builds the
 * pipe. An IN pipe's thread fills a queue that Read empties without waiting for the device, while
 * Write runs its transfer on the caller's thread. Both report failures as negative errno values.
 * Each pipe holds a reference to its session, so the device stays open as long as either pipe
 * needs it.
 */
#include "CLibusbTransport.h"

#include "platform/CTrace.h"

#include <atomic>
#include <deque>
#include <fcntl.h>
#include <libusb.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
// libusb's codes as errno values, here and nowhere else.
int ErrnoOf(int code)
{
    // Zero would also fall through to EIO, so callers test for success first.
    switch (code)
    {
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
        return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
        return ENOENT;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return EOVERFLOW;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED:
        return EINTR;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    default:
        return EIO;
    }
}

int ErrnoOfStatus(int status)
{
    // A finished transfer's status is a different enumeration from the return codes above, so the
    // two mappings cannot be merged.
    switch (status)
    {
    case LIBUSB_TRANSFER_TIMED_OUT:
        return ETIMEDOUT;
    case LIBUSB_TRANSFER_CANCELLED:
        return ECANCELED;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return ENODEV;
    case LIBUSB_TRANSFER_STALL:
        return EPIPE;
    case LIBUSB_TRANSFER_OVERFLOW:
        return EOVERFLOW;
    default:
        return EIO;
    }
}

// One opened device; its pipes hold it, and the last one closes it.
class CUsbDeviceSession
{
public:
    ~CUsbDeviceSession()
    {
        // Interfaces are released while the handle is open, the handle closes before its context
        // ends, and the descriptor goes last because libusb_wrap_sys_device leaves closing it to
        // the caller. Each resource is tested, so a session that failed halfway through Get is
        // undone as far as it got.
        if (m_pHandle)
        {
            for (int iface : m_claimed)
                libusb_release_interface(m_pHandle, iface);
            libusb_close(m_pHandle);
        }
        if (m_pContext)
            libusb_exit(m_pContext);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    static std::shared_ptr<CUsbDeviceSession> Get(const std::string& node)
    {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<CUsbDeviceSession>> open;
        // Held for the whole opening, so two pipes requested at once cannot both open the node.
        // The map's weak pointers do not keep a device open; an expired entry is replaced by a new
        // session.
        std::lock_guard<std::mutex> lock(mutex);
        if (auto known = open[node].lock())
            return known;
        auto session = std::make_shared<CUsbDeviceSession>();
        session->m_fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
        if (session->m_fd < 0 || libusb_init(&session->m_pContext) != 0 ||
            libusb_wrap_sys_device(session->m_pContext, session->m_fd, &session->m_pHandle) != 0)
            return nullptr;
        open[node] = session;
        return session;
    }

    // The first bulk endpoint of the direction among the interfaces' first settings.
    bool FindBulkEndpoint(bool in, uint8_t& address, int& iface)
    {
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(libusb_get_device(m_pHandle), &config) != 0)
            return false;
        bool found = false;
        for (int i = 0; i < config->bNumInterfaces && !found; ++i)
        {
            if (config->interface[i].num_altsetting < 1)
                continue;
            const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
            for (int e = 0; e < alt.bNumEndpoints && !found; ++e)
            {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                // The top bit of the address gives the direction: 0x81 is endpoint 1 IN, 0x01 is
                // endpoint 1 OUT.
                const bool isIn = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK && isIn == in)
                {
                    address = ep.bEndpointAddress;
                    iface = alt.bInterfaceNumber;
                    found = true;
                }
            }
        }
        libusb_free_config_descriptor(config);
        return found;
    }

    int Claim(int iface)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both pipes may use one interface; the second then succeeds without another claim.
        if (m_claimed.count(iface))
            return 0;
        // Lets the claim detach a kernel driver bound to the interface; libusb attaches it again
        // on release.
        libusb_set_auto_detach_kernel_driver(m_pHandle, 1);
        const int r = libusb_claim_interface(m_pHandle, iface);
        if (r == 0)
            m_claimed.insert(iface);
        return r;
    }

    libusb_context* Context() const { return m_pContext; }
    libusb_device_handle* Handle() const { return m_pHandle; }

private:
    int m_fd = -1;
    libusb_context* m_pContext = nullptr;
    libusb_device_handle* m_pHandle = nullptr;
    std::mutex m_mutex;
    std::set<int> m_claimed;
};

// One pipe. An IN pipe reads on a thread of its own into a queue, and its event wakes the
// port's loop; an OUT pipe writes with a transfer that an abort cancels.
class CLibusbPipe : public IUsbTransport
{
public:
    CLibusbPipe(std::shared_ptr<CUsbDeviceSession> session, uint8_t endpoint, bool in)
        : m_pSession(std::move(session)), m_uEndpoint(endpoint), m_bIn(in)
    {
        if (in)
            m_reader = std::thread([this] { ReadPipe(); });
    }
    ~CLibusbPipe() override
    {
        // The thread uses the members below, so it must end before they are destroyed. It tests
        // the flag between reads, which can take one 200 ms slice.
        m_bStop = true;
        if (m_reader.joinable())
            m_reader.join();
    }

    int PollFd() const override { return m_evReady.Fd(); }

    int Read(unsigned char* buf, unsigned len) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty())
        {
            // The error shows only once the queue is empty, so bytes received before the failure
            // are delivered first.
            if (m_iError)
                return -m_iError;
            m_evReady.Reset();
            return 0;
        }
        unsigned n = 0;
        while (n < len && !m_queue.empty())
        {
            buf[n++] = m_queue.front();
            m_queue.pop_front();
        }
        // The reader thread sets the event under this same mutex, so no wake-up is lost between
        // the test and the reset. With an error pending the event stays set, which brings the
        // caller back to collect it.
        if (m_queue.empty() && !m_iError)
            m_evReady.Reset();
        return static_cast<int>(n);
    }

    int Write(const unsigned char* buf, unsigned len, int timeoutMs, CEvent& abort) override
    {
        if (m_bIn)
            return -EBADF;
        if (abort.IsSet())
            return -ECANCELED;
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (!transfer)
            return -ENOMEM;
        int completed = 0;
        // libusb only reads an OUT transfer's buffer.
        libusb_fill_bulk_transfer(transfer, m_pSession->Handle(), m_uEndpoint,
                                  const_cast<unsigned char*>(buf), static_cast<int>(len),
                                  &CLibusbPipe::OnDone, &completed, static_cast<unsigned>(timeoutMs));
        int r = libusb_submit_transfer(transfer);
        if (r != 0)
        {
            libusb_free_transfer(transfer);
            return -ErrnoOf(r);
        }
        bool cancelled = false;
        // Cancelling is only a request. The loop runs on until OnDone has been called, because
        // until then libusb still uses the transfer, the caller's buffer and the flag on this
        // stack. An abort is noticed after a slice of about 50 ms at most.
        while (!completed)
        {
            timeval slice{0, 50000};
            libusb_handle_events_timeout_completed(m_pSession->Context(), &slice, &completed);
            if (!completed && !cancelled && abort.IsSet())
            {
                libusb_cancel_transfer(transfer);
                cancelled = true;
            }
        }
        // A transfer that completes before the cancel takes effect still returns its length. One
        // that timed out returns -ETIMEDOUT even if part of it was sent.
        r = transfer->status == LIBUSB_TRANSFER_COMPLETED ? transfer->actual_length
                                                          : -ErrnoOfStatus(transfer->status);
        libusb_free_transfer(transfer);
        return r;
    }

private:
    // Can run on the other pipe's thread: the pipes share one context, and whichever thread
    // handles its events calls the callbacks.
    static void LIBUSB_CALL OnDone(libusb_transfer* transfer) { *static_cast<int*>(transfer->user_data) = 1; }

    void ReadPipe()
    {
        // Bytes the loop has not taken yet; a stalled loop must not eat the memory.
        constexpr size_t kMaxQueued = 1 << 20;
        std::vector<unsigned char> buffer(4096);
        CTraceLimiter limiter(1, 10000);
        while (!m_bStop)
        {
            int got = 0;
            // A short slice, so that closing does not wait long; bytes that came are kept.
            const int r = libusb_bulk_transfer(m_pSession->Handle(), m_uEndpoint, buffer.data(),
                                               static_cast<int>(buffer.size()), &got, 200);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (got > 0)
            {
                // A block is kept or dropped whole: with 1046528 bytes queued, 2048 more just fit
                // the limit of 1048576, and 2049 do not.
                if (m_queue.size() + size_t(got) <= kMaxQueued)
                    m_queue.insert(m_queue.end(), buffer.begin(), buffer.begin() + got);
                else
                {
                    unsigned suppressed = 0;
                    if (limiter.Allow(0, suppressed))
                        Trace(TraceLevel::Warning, "ports: bulk input dropped, the reader is behind");
                }
                m_evReady.Set();
            }
            if (r != 0 && r != LIBUSB_ERROR_TIMEOUT)
            {
                // Any failure but a timeout ends the thread for good; the pipe has to be opened
                // again to read on.
                m_iError = ErrnoOf(r);
                m_evReady.Set();
                return;
            }
        }
    }

    std::shared_ptr<CUsbDeviceSession> m_pSession;
    uint8_t m_uEndpoint;
    bool m_bIn;
    std::mutex m_mutex;
    std::deque<unsigned char> m_queue;
    int m_iError = 0;
    CEvent m_evReady{true, false};
    std::atomic<bool> m_bStop{false};
    std::thread m_reader;
};
} // namespace

std::unique_ptr<IUsbTransport> OpenLibusbPipe(const CString& path)
{
    const int slash = path.ReverseFind('/');
    // "/dev/bus/usb/001/004/Pipe00" splits into the node "/dev/bus/usb/001/004" and the pipe
    // "Pipe00". A path with no slash, or with nothing before it, is refused.
    if (slash <= 0)
        return nullptr;
    const CString pipe = path.Mid(slash + 1);
    const bool in = pipe == "Pipe00";
    if (!in && pipe != "Pipe01")
        return nullptr;
    auto session = CUsbDeviceSession::Get(path.Left(slash).str());
    if (!session)
        return nullptr;
    uint8_t endpoint = 0;
    int iface = 0;
    if (!session->FindBulkEndpoint(in, endpoint, iface))
        return nullptr;
    if (const int r = session->Claim(iface); r != 0)
    {
        Trace(TraceLevel::Warning, "ports: %s: interface %i not claimed (%s)", path.GetString(), iface,
              libusb_error_name(r));
        return nullptr;
    }
    return std::make_unique<CLibusbPipe>(std::move(session), endpoint, in);
}
