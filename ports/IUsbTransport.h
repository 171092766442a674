#pragma once
// The seam under the USB ports: one open device node (a hidraw node, or one pipe of a bulk
// device) that the port's I/O loop polls and reads, and that writes and feature reports go
// through. hidraw, libusb and the tests' fake all sit behind it; their errors come back as
// negative errno values, so the ports see one kind of code.

#include "platform/CString.h"
#include "platform/CSync.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IUsbTransport
{
public:
    virtual ~IUsbTransport() = default;

    // A descriptor that polls readable (POLLIN) when Read has bytes or an error to give.
    virtual int PollFd() const = 0;
    // Without waiting: the number of bytes read (> 0), 0 when nothing waits, or -errno.
    virtual int Read(unsigned char* buf, unsigned len) = 0;
    // Waits at most timeoutMs for the device; gives up with -ECANCELED when abort is set first
    // and with -ETIMEDOUT at the limit. The bytes written, or -errno.
    virtual int Write(const unsigned char* buf, unsigned len, int timeoutMs, CEvent& abort) = 0;

    // Feature reports and the device's description; HID only, others answer -EOPNOTSUPP.
    // buf[0] is the report id (0 on a device without ids); the result is the byte count.
    virtual int GetFeature(unsigned char*, unsigned) { return -EOPNOTSUPP; }
    virtual int SetFeature(const unsigned char*, unsigned) { return -EOPNOTSUPP; }
    virtual bool GetReportDescriptor(std::vector<uint8_t>&) { return false; }
    virtual bool GetIds(uint16_t& /*vendor*/, uint16_t& /*product*/) { return false; }
};

// Opens a device path (for bulk devices, the path with its "/Pipe00" or "/Pipe01" suffix); null
// when it cannot be opened.
using UsbTransportOpener = std::function<std::unique_ptr<IUsbTransport>(const CString& path)>;
