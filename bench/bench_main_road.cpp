// The whole program offscreen, as a user runs it, against the simulated sensor streaming 5000
// values/s at 921600 baud, with the displays and the diagram shown: the process's CPU time per
// second of measurement, the GUI thread's longest stall (a 10 ms timer's lateness), the peak
// resident memory, and the time the end of the measurement needs to write its files. The
// measurement lasts TORMEDA_BENCH_SECONDS (default 60).

#include "MainRoadDriver.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace e2e;

namespace
{
double CpuSeconds()
{
    rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double PeakRssMb()
{
    rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double RssMb()
{
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r"))
    {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The measured-value file has its end lines.
bool Ended(const std::string& folder)
{
    for (const std::string& f : FilesIn(folder, ".csv"))
    {
        std::ifstream in(f, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        if (size < 400)
            continue;
        in.seekg(size - 400);
        std::string tail(400, '\0');
        in.read(tail.data(), 400);
        if (tail.find("Stop (") != std::string::npos && tail.find("#;") == std::string::npos)
            return true;
    }
    return false;
}

void BM_MainRoad(benchmark::State& state)
{
    const char* env = getenv("TORMEDA_BENCH_SECONDS");
    const int seconds = env && atoi(env) > 0 ? atoi(env) : 60;
    for (auto _ : state)
    {
        CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
        const std::string folder = machine.dir.File("measurements");
        double cpuPerSecond = 0, measured = 0, endWrite = 0, rssFirstMinute = 0, rssEnd = 0;
        double longestStallMs = 0;
        int points = 0, dropped = 0;
        machine.Start(
            [&](CMainFrame& frame)
            {
                if (!PumpUntil([&] { return Connected(frame); }, 30000))
                    return;
                SetUpMeasurement(frame, folder, seconds);
                // The GUI thread's lateness: a 10 ms timer that should fire every 10 ms.
                QTimer probe;
                auto last = std::chrono::steady_clock::now();
                QObject::connect(&probe, &QTimer::timeout,
                                 [&]
                                 {
                                     const auto now = std::chrono::steady_clock::now();
                                     const double late =
                                         std::chrono::duration<double, std::milli>(now - last).count() - 10.0;
                                     longestStallMs = std::max(longestStallMs, late);
                                     last = now;
                                 });
                PressStart(frame);
                probe.start(10);
                last = std::chrono::steady_clock::now();
                const double cpu0 = CpuSeconds();
                const auto t0 = std::chrono::steady_clock::now();
                bool sampled = false;
                PumpUntil(
                    [&]
                    {
                        const double s =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                        if (!sampled && s >= std::min(60.0, seconds * 0.9))
                        {
                            rssFirstMinute = RssMb();
                            sampled = true;
                        }
                        return !Measuring(frame);
                    },
                    (seconds + 30) * 1000);
                probe.stop();
                measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                cpuPerSecond = (CpuSeconds() - cpu0) / measured;
                points = frame.DiagramView()->GetPointCount();
                const auto e0 = std::chrono::steady_clock::now();
                PumpUntil(
                    [&] { return Ended(folder) && !FilesIn(folder, ".bmp").empty() && frame.m_bStorageDone; },
                    (seconds + 60) * 1000);
                endWrite = std::chrono::duration<double>(std::chrono::steady_clock::now() - e0).count();
                rssEnd = RssMb();
                const auto rx = frame.COM_GetRxStats();
                dropped = static_cast<int>(rx.bytesOverflow);
            });
        state.SetIterationTime(measured);
        state.counters["measured_s"] = measured;
        state.counters["cpu_pct_of_core"] = 100.0 * cpuPerSecond;
        state.counters["longest_stall_ms"] = longestStallMs;
        state.counters["peak_rss_MB"] = PeakRssMb();
        state.counters["rss_at_min1_MB"] = rssFirstMinute;
        state.counters["rss_end_MB"] = rssEnd;
        state.counters["end_write_s"] = endWrite;
        state.counters["points"] = points;
        state.counters["rx_overflow_bytes"] = dropped;
    }
}
} // namespace

BENCHMARK(BM_MainRoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
