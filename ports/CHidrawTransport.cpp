/*
 * Carries reports between the ports and a hidraw node whose descriptor the object owns. The
 * constructor parses the report descriptor to learn whether reports are numbered, and Read uses
 * that to decide if an id byte must be put in front. Write first waits until the node is writable
 * or the abort event is set. Transfers return a byte count, or a negative errno value on failure.
 */
#include "CHidrawTransport.h"

#include "CHidReportDescriptor.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Hidraw
{
// For an unnumbered device with len 65, up to 64 bytes land at buf + 1 and the result is 65. Zero
// and errors pass through unchanged, so an empty read does not turn into a one-byte report.
int ReadWithIdByte(const std::function<int(unsigned char*, unsigned)>& readData, unsigned char* buf,
                   unsigned len, bool numbered)
{
    if (len == 0)
        return 0;
    if (numbered)
        return readData(buf, len);
    const int n = readData(buf + 1, len - 1);
    if (n <= 0)
        return n;
    buf[0] = 0;
    return n + 1;
}
} // namespace Hidraw

CHidrawTransport::CHidrawTransport(int fd) : m_fd(fd)
{
    // If the descriptor cannot be read or parsed, m_bNumbered stays true and reads are passed on
    // as they come.
    std::vector<uint8_t> descriptor;
    CHidParsedDescriptor parsed;
    if (GetReportDescriptor(descriptor) && HidDescriptor::Parse(descriptor, parsed))
        m_bNumbered = parsed.bNumberedReports;
}

CHidrawTransport::~CHidrawTransport()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CHidrawTransport::Read(unsigned char* buf, unsigned len)
{
    auto readData = [this](unsigned char* p, unsigned n)
    {
        for (;;)
        {
            const ssize_t got = ::read(m_fd, p, n);
            if (got >= 0)
                return static_cast<int>(got);
            if (errno == EINTR)
                continue;
            // EAGAIN only means that no report is waiting, so it counts as 0 bytes and not as an
            // error.
            return errno == EAGAIN ? 0 : -errno;
        }
    };
    return Hidraw::ReadWithIdByte(readData, buf, len, m_bNumbered);
}

int CHidrawTransport::Write(const unsigned char* buf, unsigned len, int timeoutMs, CEvent& abort)
{
    // The order gives the result its meaning: 0 is the abort event, 1 the writable node.
    std::vector<CWaitItem> items{CWaitItem::Of(abort), CWaitItem::Fd(m_fd, POLLOUT)};
    const int r = WaitForAny(items, timeoutMs);
    if (r == 0)
        return -ECANCELED;
    if (r == WAIT_TIMEOUT_RESULT)
        return -ETIMEDOUT;
    if (r != 1)
        return -EIO;
    // The kernel sends the report before write returns (with its own time limit).
    for (;;)
    {
        const ssize_t n = ::write(m_fd, buf, len);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return -errno;
    }
}

int CHidrawTransport::GetFeature(unsigned char* buf, unsigned len)
{
    // The first byte of buf must hold the wanted report id before the call; the kernel reads it
    // from there.
    const int r = ::ioctl(m_fd, HIDIOCGFEATURE(len), buf);
    return r < 0 ? -errno : r;
}

int CHidrawTransport::SetFeature(const unsigned char* buf, unsigned len)
{
    const int r = ::ioctl(m_fd, HIDIOCSFEATURE(len), buf);
    return r < 0 ? -errno : r;
}

bool CHidrawTransport::GetReportDescriptor(std::vector<uint8_t>& out)
{
    int size = 0;
    // The size is checked because it bounds the copy out of the fixed array rd.value below.
    if (::ioctl(m_fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE)
        return false;
    hidraw_report_descriptor rd{};
    // The kernel takes from this field how many bytes to deliver, so it must be set before the
    // call.
    rd.size = static_cast<__u32>(size);
    if (::ioctl(m_fd, HIDIOCGRDESC, &rd) < 0)
        return false;
    out.assign(rd.value, rd.value + size);
    return true;
}

bool CHidrawTransport::GetIds(uint16_t& vendor, uint16_t& product)
{
    hidraw_devinfo info{};
    if (::ioctl(m_fd, HIDIOCGRAWINFO, &info) < 0)
        return false;
    // The kernel structure holds the ids as signed 16-bit values; the cast brings ids from 0x8000
    // up back to positive numbers.
    vendor = static_cast<uint16_t>(info.vendor);
    product = static_cast<uint16_t>(info.product);
    return true;
}

std::unique_ptr<IUsbTransport> OpenHidraw(const CString& path)
{
    // O_NONBLOCK is what lets Read return 0 instead of waiting for a report.
    const int fd = ::open(path.GetString(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<CHidrawTransport>(fd);
}
