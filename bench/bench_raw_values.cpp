// Polled raw values through the receive path: the driver asks for a value, the 16-byte 'A' reply
// arrives as one block, is cut out of the chain, decoded and handed to the host. Records per
// second of CPU time, and the chain's peak length over ten minutes of replies at the wire's limit.

#include "BenchSupport.h"

#include "CSensorSim.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Replies of the simulated sensor at different moments, so the values and the angle move.
std::vector<CString> SensorReplies(int count)
{
    CVirtualClock clock;
    CSensorSim sim(clock);
    CVarnholt_Send send;
    send.VarnSend_SetAddress(1, VARN_PROGRAM_ADDRESS);
    std::vector<CString> replies;
    for (int i = 0; i < count; ++i)
    {
        CString request;
        send.VarnSend_BuildReadRaw(request);
        sim.Receive(request);
        for (int ms = 0; ms < 7; ++ms)
        {
            clock.Advance(1);
            sim.Poll();
        }
        replies.push_back(sim.TakeOutputBytes());
    }
    return replies;
}

void BM_RawValues(benchmark::State& state)
{
    const std::vector<CString> replies = SensorReplies(64);
    CDriverBench bench;
    if (!bench.opened)
    {
        state.SkipWithError("bench port did not open");
        return;
    }
    size_t i = 0;
    for (auto _ : state)
    {
        bench.port.COM_ZMCOMConfgReadRaw();
        const CString& r = replies[i++ % replies.size()];
        bench.Deliver(r.bytes(), r.GetLength());
    }
    const double values = static_cast<double>(bench.host.values);
    if (values != static_cast<double>(state.iterations()))
        state.SkipWithError("a reply was not analysed");
    state.counters["records/s"] = benchmark::Counter(values, benchmark::Counter::kIsRate);
    state.counters["x18432"] =
        benchmark::Counter(values / kWireStreamRecordsPerSecond, benchmark::Counter::kIsRate);
    state.counters["x_wire_raw"] =
        benchmark::Counter(values / kWireRawRepliesPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawValues);

// Ten minutes of replies at the wire's limit; the chain must stay within one reply, and the
// process's memory must not grow with the count.
void BM_RawValuesTenMinutes(benchmark::State& state)
{
    const std::vector<CString> replies = SensorReplies(64);
    const uint64_t total = static_cast<uint64_t>(kWireRawRepliesPerSecond * 600);
    for (auto _ : state)
    {
        CDriverBench bench;
        int chainPeak = 0;
        long rssAfterFirstMinute = 0;
        for (uint64_t n = 0; n < total; ++n)
        {
            bench.port.COM_ZMCOMConfgReadRaw();
            const CString& r = replies[n % replies.size()];
            bench.Deliver(r.bytes(), r.GetLength());
            chainPeak = std::max(chainPeak, bench.port.m_strReceiveCOM.GetLength());
            if (n == total / 10)
                rssAfterFirstMinute = PeakRssKiB();
        }
        state.counters["records"] = static_cast<double>(bench.host.values);
        state.counters["chain_peak_bytes"] = chainPeak;
        state.counters["rss_growth_KiB"] = static_cast<double>(PeakRssKiB() - rssAfterFirstMinute);
    }
}
BENCHMARK(BM_RawValuesTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
