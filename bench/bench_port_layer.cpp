// The port layer: bytes written on a pseudo-terminal's far end until they reach the owner on the
// GUI thread as blocks, through the serial back end's I/O thread and the receive queue. Bytes per
// second of elapsed time, since two threads share the work.

#include "ports/CComNumberStore.h"
#include "ports/CPortList.h"
#include "ports/CPortManGui.h"
#include "ports/CSerialDiscovery.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Returns at once from each requested wait, so pauses taken through this sleeper add nothing to
// the elapsed time.
class CNoSleep : public ISleeper
{
public:
    void Sleep(unsigned) override {}
};

// The owner window: counts what arrives, block by block.
class CCountingOwner : public CMsgTarget
{
public:
    using CMsgTarget::CMsgTarget;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_PORT_DATA_RECEIVED)
        {
            // wParam is counted as the block's length in bytes; the data itself is not looked at.
            bytes += wParam;
            ++blocks;
            largest = std::max<uint64_t>(largest, wParam);
        }
        return 0;
    }
    uint64_t bytes = 0;
    uint64_t blocks = 0;
    uint64_t largest = 0;
};

void BM_PortLayer(benchmark::State& state)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const CString slave(ptsname(master));

    CComNumberStore numbers(nullptr);
    CPortList list;
    CNoSleep sleeper;
    CMessageQueue queue(CSystemClock::Instance());
    CCountingOwner owner(queue);
    // The GUI thread sleeps until the queue has something for it, as the event loop does.
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    // The flag is set under the mutex before the notify, so a wakeup that comes while the loop
    // below is not waiting is kept and ends its next wait at once.
    queue.SetWakeup(
        [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
            cv.notify_one();
        });
    CPortServices services{list, sleeper, nullptr, {}, {}};
    // The lambda reads slave by reference, so slave has to outlive list.
    list.AddSource(std::make_unique<CExtraPortsSource>(numbers, [&] { return slave; }));
    CPortManGui man(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED, true, false, services);
    man.m_sDcb.BaudRate = 921600;
    man.m_sDcb.ByteSize = 8;
    man.m_sDcb.Parity = 0;
    man.m_sDcb.StopBits = 0;
    man.SetFlowControl(0);
    if (!man.Open("COM1"))
    {
        state.SkipWithError("the port did not open");
        close(master);
        return;
    }

    const size_t perIteration = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> chunk(4096);
    // The product is cut to one byte, so i = 37 gives 259 and stores 3. As 7 is odd, each run of
    // 256 bytes holds every byte value once, control characters included.
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<unsigned char>(i * 7);
    for (auto _ : state)
    {
        // owner.bytes runs on over the iterations: with 1048576 bytes each, the second one waits
        // for 2097152.
        const uint64_t target = owner.bytes + perIteration;
        std::thread writer(
            [&]
            {
                size_t left = perIteration;
                while (left > 0)
                {
                    const ssize_t n = write(master, chunk.data(), std::min(left, chunk.size()));
                    if (n <= 0)
                        return;
                    // write may take fewer bytes than offered, so only the accepted count is
                    // subtracted.
                    left -= static_cast<size_t>(n);
                }
            });
        while (owner.bytes < target)
        {
            {
                std::unique_lock<std::mutex> lock(mutex);
                cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return woken; });
                // Cleared before the queue is processed: a wakeup during ProcessPending sets it
                // again, and the next wait returns without sleeping.
                woken = false;
            }
            queue.ProcessPending();
        }
        // The writer uses perIteration and master by reference and must end before the next
        // iteration starts another.
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(owner.bytes));
    state.counters["blocks"] = static_cast<double>(owner.blocks);
    state.counters["largest_block"] = static_cast<double>(owner.largest);
    // At ten bits on the wire per byte, 921600 baud carries 92160 bytes/s. kIsRate divides by the
    // elapsed time, so 9216000 bytes in 2 s show as 50 times the wire.
    state.counters["x_wire_921600"] =
        benchmark::Counter(static_cast<double>(owner.bytes) / 92160.0, benchmark::Counter::kIsRate);
    man.Close(false);
    close(master);
}
BENCHMARK(BM_PortLayer)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
