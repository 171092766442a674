#pragma once
// What the HID and bulk ports share: a receive ring for callers that read, the serial read
// time-outs applied to it, and the I/O loop that polls the device's read side together with
// the stop and reconfigure requests and hands every block read to DeliverInput.

#include "CPort.h"
#include "CUsbReceiveRing.h"
#include "IUsbTransport.h"

#include <memory>
#include <mutex>

constexpr DWORD USB_WAIT_INFINITE = 0xFFFFFFFF;
constexpr int USB_RING_CAPACITY = 10240;
// A write that the device neither takes nor refuses within this time fails.
constexpr int USB_WRITE_TIMEOUT_MS = 5000;

class CPortUsbBase : public CPort
{
public:
    CPortUsbBase(CPortMan* owner, bool portFlag);
    ~CPortUsbBase() override;

    bool SetQueueSizes(unsigned in, unsigned out) override;
    unsigned Read(unsigned char* buf, unsigned len) override;
    unsigned ReadAvailable(unsigned char* buf, unsigned max) override;
    int ReadByte() override;
    unsigned ReadByte(unsigned long* out) override;
    unsigned GetOutQueueCount() override { return 0; }
    void DrainOutput() override {}
    bool PurgeInput() override;
    bool SetTimeouts(const COMMTIMEOUTS* timeouts) override;
    unsigned LoopBody() override;

    virtual bool OnTimeoutsChanged() { return true; }
    // One block as the device delivered it (a whole input report on HID ports).
    virtual void DeliverInput(unsigned char* bytes, unsigned count) = 0;
    virtual void OnReadError(unsigned long code);
    virtual void OnReadTimeout(DWORD elapsedMs);

    std::shared_ptr<CUsbReceiveRing> Ring() const;
    COMMTIMEOUTS Timeouts() const;

protected:
    // To the data sink when one is installed, otherwise into the ring.
    void Deliver(unsigned char* bytes, unsigned count);
    // The read side (a HID device as a whole, the IN pipe of a bulk device); the loop polls it.
    void AttachReader(std::unique_ptr<IUsbTransport> reader);
    // Stops the loop first; lets a blocked reader go.
    void DetachReader();

    // Writes, feature requests and the attaching and detaching of transports.
    CCriticalSection m_csDevice;
    std::unique_ptr<IUsbTransport> m_pReader;
    std::atomic<DWORD> m_dwLoopWait{USB_WAIT_INFINITE};

private:
    // Held by the I/O thread through the loop's epilogue: a loop that ended on its own (read
    // error) is "not running" before the epilogue is done with the object, and Close must not
    // let the port be deleted before that.
    mutable std::mutex m_ringMutex;
    COMMTIMEOUTS m_sTimeouts;
    // Shared, so a reader blocked in the old ring is safe while SetQueueSizes replaces it.
    std::shared_ptr<CUsbReceiveRing> m_pRing;
};
