/*
 * Stands in for a USB device so that the ports can be tested without hardware. A test adds a
 * device to the bus under a path, and the bus's opener gives the port a transport over that shared
 * device. Input queued by the test sets an event that the port polls, and the port's reads drain
 * the queue; its writes and feature requests are recorded for the test to inspect. The sinks
 * collect what the port passes on. Test and port run on different threads, so queues and records
 * are guarded by mutexes, while the descriptor and ids are read without one and should be set
 * before the port opens.
 */
#pragma once
// A scripted USB device under the HID and bulk ports: the test queues reports (or bulk chunks)
// and read errors, answers feature requests, and sees every write; a sink pair records what
// the port delivers. The ports run their real I/O loop on a CThreadMan over it.

#include "ports/CPortFunctor.h"
#include "ports/IUsbTransport.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using Bytes = std::vector<unsigned char>;

struct CFakeUsbDevice
{
    // Report mode: one queued chunk per read, cut at the reader's length (hidraw). Otherwise a
    // byte stream whose rest stays for the next read (a bulk pipe).
    bool bReports = true;
    std::vector<uint8_t> descriptor;
    bool bHasDescriptor = true;
    uint16_t vendor = 0, product = 0;
    bool bHasIds = true;

    std::mutex mutex;
    std::deque<Bytes> input;
    // A positive errno value, which Read returns negated. It stays in force until FailReads
    // changes it.
    int readError = 0;
    // Tells the port's poll that there is input or an error to fetch.
    CEvent ready{true, false};
    // Failed writes are recorded too, so an index here is also the number used in failingWrites.
    std::vector<Bytes> writes;
    // Writes with these numbers (from 0) fail with writeError.
    std::vector<int> failingWrites;
    int writeError = EIO;
    std::vector<Bytes> featuresSet;
    // The request buffers as they came in, before the answer was copied over them.
    std::vector<Bytes> featuresAsked;
    Bytes featureAnswer;
    int openTransports = 0;

    // The event is set under the lock. Otherwise Read could find the queue empty, and its reset
    // could then wipe out the signal for this chunk, leaving the port asleep with input waiting.
    void Push(Bytes chunk)
    {
        std::lock_guard<std::mutex> lock(mutex);
        input.push_back(std::move(chunk));
        ready.Set();
    }
    // Chunks already queued are still delivered first; the error shows once the queue is empty.
    // Passing 0 ends the failure.
    void FailReads(int error)
    {
        std::lock_guard<std::mutex> lock(mutex);
        readError = error;
        ready.Set();
    }
    std::vector<Bytes> Writes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return writes;
    }
    // Counts the transports alive on this device, which lets a test check that a port or discovery
    // closed it.
    int OpenTransports()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return openTransports;
    }
};

class CFakeUsbTransport : public IUsbTransport
{
public:
    explicit CFakeUsbTransport(std::shared_ptr<CFakeUsbDevice> device) : m_dev(std::move(device))
    {
        std::lock_guard<std::mutex> lock(m_dev->mutex);
        ++m_dev->openTransports;
    }
    ~CFakeUsbTransport() override
    {
        std::lock_guard<std::mutex> lock(m_dev->mutex);
        --m_dev->openTransports;
    }
    int PollFd() const override { return m_dev->ready.Fd(); }
    // Returns the number of bytes, 0 when there is nothing to read, or a negated errno value.
    int Read(unsigned char* buf, unsigned len) override
    {
        std::lock_guard<std::mutex> lock(m_dev->mutex);
        auto& in = m_dev->input;
        if (in.empty())
        {
            // The event stays set on an error, so polling keeps reporting the device as ready and
            // each further read fails again.
            if (m_dev->readError)
                return -m_dev->readError;
            // Reset only once the queue is empty, so several queued chunks keep the port coming
            // back.
            m_dev->ready.Reset();
            return 0;
        }
        Bytes& front = in.front();
        const unsigned n = std::min<unsigned>(len, static_cast<unsigned>(front.size()));
        std::copy(front.begin(), front.begin() + n, buf);
        // With a 10-byte chunk and a 4-byte buffer, report mode returns 4 bytes and drops the
        // other 6; stream mode keeps those 6 for the next read.
        if (m_dev->bReports || n == front.size())
            in.pop_front();
        else
            front.erase(front.begin(), front.begin() + n);
        return static_cast<int>(n);
    }
    // The time-out is ignored, since a write here finishes at once. An abort that is already set
    // returns before anything is recorded, so such a write uses up no number.
    int Write(const unsigned char* buf, unsigned len, int, CEvent& abort) override
    {
        if (abort.IsSet())
            return -ECANCELED;
        std::lock_guard<std::mutex> lock(m_dev->mutex);
        // Taken before the append, so the first write is number 0.
        const int number = static_cast<int>(m_dev->writes.size());
        m_dev->writes.emplace_back(buf, buf + len);
        for (int f : m_dev->failingWrites)
            if (f == number)
                return -m_dev->writeError;
        return static_cast<int>(len);
    }
    int GetFeature(unsigned char* buf, unsigned len) override
    {
        std::lock_guard<std::mutex> lock(m_dev->mutex);
        // Must come before the copy below, which overwrites the same buffer. An empty answer
        // returns 0 and leaves the buffer as it was.
        m_dev->featuresAsked.emplace_back(buf, buf + len);
        const unsigned n = std::min<unsigned>(len, static_cast<unsigned>(m_dev->featureAnswer.size()));
        std::copy(m_dev->featureAnswer.begin(), m_dev->featureAnswer.begin() + n, buf);
        return static_cast<int>(n);
    }
    int SetFeature(const unsigned char* buf, unsigned len) override
    {
        std::lock_guard<std::mutex> lock(m_dev->mutex);
        m_dev->featuresSet.emplace_back(buf, buf + len);
        return static_cast<int>(len);
    }
    bool GetReportDescriptor(std::vector<uint8_t>& out) override
    {
        out = m_dev->descriptor;
        return m_dev->bHasDescriptor;
    }
    bool GetIds(uint16_t& vendor, uint16_t& product) override
    {
        vendor = m_dev->vendor;
        product = m_dev->product;
        return m_dev->bHasIds;
    }

private:
    std::shared_ptr<CFakeUsbDevice> m_dev;
};

// Paths the opener knows; any other path does not open.
struct CFakeUsbBus
{
    std::map<std::string, std::shared_ptr<CFakeUsbDevice>> devices;
    std::shared_ptr<CFakeUsbDevice> Add(const std::string& path)
    {
        // Adding a path again replaces its device; transports already open keep the old one alive.
        return devices[path] = std::make_shared<CFakeUsbDevice>();
    }
    UsbTransportOpener Opener()
    {
        // The opener refers to this bus, so the bus must outlive whatever holds the opener.
        return [this](const CString& path) -> std::unique_ptr<IUsbTransport>
        {
            auto it = devices.find(path.str());
            if (it == devices.end())
                return nullptr;
            return std::make_unique<CFakeUsbTransport>(it->second);
        };
    }
};

// A vendor-defined device (usage page 0xFFA0, usage 1 unless given) with input and output
// reports of the given lengths and no report ids.
inline std::vector<uint8_t> VendorDescriptor(uint8_t inBytes, uint8_t outBytes, uint16_t page = 0xFFA0,
                                             uint8_t usage = 0x01)
{
    // The page goes in low byte first, so 0xFFA0 becomes A0 FF. The logical maximum takes two
    // bytes, FF 00, because a single FF would be read as -1. Each report length is a one-byte
    // count of 8-bit fields, which limits it to 255.
    return {0x06,
            uint8_t(page & 0xFF),
            uint8_t(page >> 8), // Usage Page
            0x09,
            usage, // Usage
            0xA1,
            0x01, // Collection (Application)
            0x15,
            0x00,
            0x26,
            0xFF,
            0x00, // Logical 0..255
            0x75,
            0x08, // Report Size 8
            0x95,
            inBytes,
            0x09,
            0x01,
            0x81,
            0x02, // Report Count, Usage, Input
            0x95,
            outBytes,
            0x09,
            0x01,
            0x91,
            0x02, // Report Count, Usage, Output
            0xC0};
}

class CRecordingSinks
{
public:
    // Both functors hold a pointer to this object, so it must outlive the port that calls them.
    CRecordingSinks() : data(this, &CRecordingSinks::OnData), events(this, &CRecordingSinks::OnEvent) {}
    bool OnData(unsigned char* bytes, unsigned count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copies the bytes and keeps each call as its own block, so a test can see how the port
        // split the data.
        m_blocks.emplace_back(bytes, bytes + count);
        return true;
    }
    bool OnEvent(unsigned long code, unsigned long param)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(code, param);
        return true;
    }
    std::vector<Bytes> Blocks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks;
    }
    Bytes Received()
    {
        Bytes all;
        // Takes its snapshot through Blocks, which does the locking. Holding the mutex here as
        // well would deadlock, as it is not recursive.
        for (const Bytes& b : Blocks())
            all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    std::vector<std::pair<unsigned long, unsigned long>> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    TSpecificPortFunctor2<CRecordingSinks, bool, unsigned char*, unsigned int> data;
    TSpecificPortFunctor2<CRecordingSinks, bool, unsigned long, unsigned long> events;

private:
    std::mutex m_mutex;
    std::vector<Bytes> m_blocks;
    std::vector<std::pair<unsigned long, unsigned long>> m_events;
};

// The condition is tested before the clock, so one that already holds succeeds even with a
// time-out of 0. It is polled about every millisecond on the caller's thread and has to do its own
// locking.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The end is excluded, and values wrap at 256: Range(254, 258) gives 254, 255, 0, 1.
inline Bytes Range(unsigned from, unsigned to)
{
    Bytes v;
    for (unsigned i = from; i < to; ++i)
        v.push_back(static_cast<unsigned char>(i));
    return v;
}
