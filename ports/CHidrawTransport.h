#pragma once
// A HID device through its hidraw node. hidraw leaves out the report-id byte on reads from a
// device without report ids, where writes and feature reports keep it; this transport puts a
// 0 in front of such reads, so that every report the ports see starts with its id byte.

#include "IUsbTransport.h"

class CHidrawTransport : public IUsbTransport
{
public:
    // Takes the open descriptor.
    explicit CHidrawTransport(int fd);
    ~CHidrawTransport() override;
    CHidrawTransport(const CHidrawTransport&) = delete;
    CHidrawTransport& operator=(const CHidrawTransport&) = delete;

    int PollFd() const override { return m_fd; }
    int Read(unsigned char* buf, unsigned len) override;
    int Write(const unsigned char* buf, unsigned len, int timeoutMs, CEvent& abort) override;
    int GetFeature(unsigned char* buf, unsigned len) override;
    int SetFeature(const unsigned char* buf, unsigned len) override;
    bool GetReportDescriptor(std::vector<uint8_t>& out) override;
    bool GetIds(uint16_t& vendor, uint16_t& product) override;

private:
    int m_fd;
    bool m_bNumbered = true;
};

// Opens the node for reading and writing without blocking; null when it cannot be opened.
std::unique_ptr<IUsbTransport> OpenHidraw(const CString& path);

namespace Hidraw
{
// The read of a device without report ids, given as the report behind a 0 id byte: reads into
// buf + 1 with read(fd, buf + 1, len - 1) and returns the count with the id byte.
int ReadWithIdByte(const std::function<int(unsigned char*, unsigned)>& readData, unsigned char* buf,
                   unsigned len, bool numbered);
} // namespace Hidraw
