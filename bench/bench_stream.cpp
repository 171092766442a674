// The stream at the fastest rate through the receive path: blocks of 256 bytes as the port hands
// them over, through COM_OnDataReceived, the stream analyser and the scaling into a host that
// counts the values. Records per second of CPU time against the wire's 18,432; and the chain's
// peak length and the memory over ten minutes of records at the wire's limit.

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kBlock = 256;
constexpr int kRecord = 5;

// 256 records, one counter round, so that the buffer repeats without a break in the sequence.
// The values move; none of them makes a record look like the sensor's acknowledgement.
std::vector<BYTE> OneCounterRound()
{
    static_assert(256 * kRecord % kBlock == 0);
    std::vector<BYTE> bytes;
    for (int counter = 0; counter < 256; ++counter)
    {
        const int torque = 1000 + (counter * 37) % 4000;
        const int angle = (counter * 91) & 0x7FFF;
        for (int b : {counter, torque >> 8, torque & 0xFF, angle >> 8, angle & 0xFF})
            bytes.push_back(static_cast<BYTE>(b));
    }
    return bytes;
}

// A driver whose stream has been acknowledged, at the fastest sampling rate.
void StartStream(CDriverBench& bench)
{
    bench.host.adjust.iMeasureRate = 0;
    bench.host.adjust.bSpeedOn = 0;
    bench.port.COM_ApplySampleRate();
    bench.port.ZM_SetFlow(ZM_START_MEASURE_SOSM);
    bench.port.m_bStreamRunning = 0;
    bench.port.m_bStreamStart = 1;
    CString request;
    bench.port.VarnSend_BuildStartMeasureSOSM(request);
    BYTE frame[VARN_LEN_ACK] = {VARN_STX, VARN_ACK, VARN_PROGRAM_ADDRESS, 1, 0, 0, 0};
    CVarnholt_Send::VarnSend_CalcChecksum(frame + 1, frame + 5, 3);
    CString wire;
    CVarnholt_Send::VarnSend_StuffFrame(wire, frame);
    bench.Deliver(wire.bytes(), wire.GetLength());
}

void BM_Stream(benchmark::State& state)
{
    // 1280 bytes, five blocks, with records cut across the blocks' edges.
    const std::vector<BYTE> buffer = OneCounterRound();
    CDriverBench bench;
    StartStream(bench);
    if (!bench.opened || bench.port.m_bStreamRunning != 1)
    {
        state.SkipWithError("the stream did not start");
        return;
    }
    size_t at = 0;
    for (auto _ : state)
    {
        bench.Deliver(buffer.data() + at, kBlock);
        at = (at + kBlock) % buffer.size();
    }
    if (bench.port.m_bStreamStart != 1)
        state.SkipWithError("the stream fell out of sequence");
    const double records = static_cast<double>(bench.host.values);
    benchmark::DoNotOptimize(bench.host.sum);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["x18432"] =
        benchmark::Counter(records / kWireStreamRecordsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Stream);

// Ten minutes at the wire's limit: 11,059,200 records in 256-byte blocks.
void BM_StreamTenMinutes(benchmark::State& state)
{
    const std::vector<BYTE> buffer = OneCounterRound();
    const uint64_t totalBytes = static_cast<uint64_t>(kWireStreamRecordsPerSecond) * 600 * kRecord;
    for (auto _ : state)
    {
        CDriverBench bench;
        StartStream(bench);
        int chainPeak = 0;
        long rssAfterFirstMinute = 0;
        size_t at = 0;
        for (uint64_t sent = 0; sent < totalBytes; sent += kBlock)
        {
            bench.Deliver(buffer.data() + at, kBlock);
            at = (at + kBlock) % buffer.size();
            chainPeak = std::max(chainPeak, bench.port.m_strReceiveCOM.GetLength());
            if (sent / kBlock == totalBytes / kBlock / 10)
                rssAfterFirstMinute = PeakRssKiB();
        }
        if (bench.port.m_bStreamStart != 1)
            state.SkipWithError("the stream fell out of sequence");
        state.counters["records"] = static_cast<double>(bench.host.values);
        state.counters["chain_peak_bytes"] = chainPeak;
        state.counters["rss_growth_KiB"] = static_cast<double>(PeakRssKiB() - rssAfterFirstMinute);
    }
}
BENCHMARK(BM_StreamTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
