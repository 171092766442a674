// The whole program offscreen, as a user runs it, against the simulated sensor at 921600 baud,
// with the displays and the diagram shown: the process's CPU time per second of measurement, the
// GUI thread's longest stall (a 10 ms timer's lateness), the resident memory, and the time the
// end of the measurement needs to write its files. BM_MainRoad/0 streams 5000 values/s, the
// sensor's fastest rate; BM_MainRoad/1 streams as fast as the wire carries the records (about
// 18000/s), a load no sensor puts on the program. The measurement is set to last
// TORMEDA_BENCH_SECONDS (default 60) of sample time; at the wire's limit it ends sooner.

#include "MainRoadDriver.h"

#include <QEventLoop>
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

// Waits in a plain event loop, as the program's own loop waits, and asks done() every everyMs. The
// tests' PumpUntil turns the loop every millisecond, which would be counted as the program's CPU.
bool IdleUntil(const std::function<bool()>& done, int timeoutMs, int everyMs = 50)
{
    if (done())
        return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool reached = false;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout,
                     [&]
                     {
                         reached = done();
                         if (reached || std::chrono::steady_clock::now() > end)
                             loop.quit();
                     });
    check.start(everyMs);
    loop.exec();
    return reached;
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
    const bool wireLimit = state.range(0) == 1;
    for (auto _ : state)
    {
        std::vector<std::string> simArgs = {"--baud", "921600", "--calib", "2", "--mode", "angle"};
        if (wireLimit)
            simArgs.push_back("--wire-limit");
        CUserMachine machine(simArgs);
        const std::string folder = machine.dir.File("measurements");
        double cpuPerSecond = 0, measured = 0, endWrite = 0, rssFirstMinute = 0, rssEnd = 0;
        double longestStallMs = 0, endStallMs = 0;
        int points = 0, dropped = 0;
        long long records = 0;
        machine.Start(
            [&](CMainFrame& frame)
            {
                if (!PumpUntil([&] { return Connected(frame); }, 30000))
                    return;
                SetUpMeasurement(frame, folder, seconds);
                struct Stall
                {
                    double atS, ms;
                    int points;
                };
                std::vector<Stall> stalls;
                auto t0 = std::chrono::steady_clock::now();
                // The GUI thread's lateness: a 10 ms timer that should fire every 10 ms. It also
                // notices the measurement's end, from which on its lateness is the end's.
                QTimer probe;
                auto last = std::chrono::steady_clock::now();
                // The last tick that saw the measurement running bounds it: the end's own work
                // (the files, the diagram's bitmap) runs before the next tick.
                bool measuring = true;
                std::chrono::steady_clock::time_point endAt;
                double cpuAtEnd = 0;
                QObject::connect(&probe, &QTimer::timeout,
                                 [&]
                                 {
                                     const auto now = std::chrono::steady_clock::now();
                                     const double late =
                                         std::chrono::duration<double, std::milli>(now - last).count() - 10.0;
                                     last = now;
                                     if (measuring && Measuring(frame))
                                     {
                                         endAt = now;
                                         cpuAtEnd = CpuSeconds();
                                     }
                                     else
                                         measuring = false;
                                     double& longest = measuring ? longestStallMs : endStallMs;
                                     longest = std::max(longest, late);
                                     if (measuring && late > 50.0)
                                         stalls.push_back({std::chrono::duration<double>(now - t0).count(),
                                                           late, frame.DiagramView()->GetPointCount()});
                                 });
                const long long records0 = SimRecords(machine.sim);
                PressStart(frame);
                probe.start(10);
                last = std::chrono::steady_clock::now();
                const double cpu0 = CpuSeconds();
                t0 = std::chrono::steady_clock::now();
                bool sampled = false;
                IdleUntil(
                    [&]
                    {
                        const double s =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                        if (!sampled && s >= std::min(60.0, seconds * 0.9))
                        {
                            rssFirstMinute = RssMb();
                            sampled = true;
                        }
                        return !measuring;
                    },
                    (seconds + 30) * 1000);
                measured = std::chrono::duration<double>(endAt - t0).count();
                cpuPerSecond = (cpuAtEnd - cpu0) / measured;
                records = SimRecords(machine.sim) - records0;
                points = frame.DiagramView()->GetPointCount();
                IdleUntil(
                    [&] { return Ended(folder) && !FilesIn(folder, ".bmp").empty() && frame.m_bStorageDone; },
                    (seconds + 60) * 1000, 10);
                probe.stop();
                endWrite = std::chrono::duration<double>(std::chrono::steady_clock::now() - endAt).count();
                rssEnd = RssMb();
                for (const Stall& stall : stalls)
                    printf("stall of %.0f ms at %.1f s, %d points\n", stall.ms, stall.atS, stall.points);
                const auto rx = frame.COM_GetRxStats();
                dropped = static_cast<int>(rx.bytesOverflow);
            });
        state.SetIterationTime(measured);
        state.counters["measured_s"] = measured;
        state.counters["cpu_pct_of_core"] = 100.0 * cpuPerSecond;
        state.counters["longest_stall_ms"] = longestStallMs;
        state.counters["end_stall_ms"] = endStallMs;
        state.counters["peak_rss_MB"] = PeakRssMb();
        state.counters["rss_at_min1_MB"] = rssFirstMinute;
        state.counters["rss_end_MB"] = rssEnd;
        state.counters["end_write_s"] = endWrite;
        state.counters["points"] = points;
        state.counters["records_per_s"] = measured > 0 ? static_cast<double>(records) / measured : 0.0;
        state.counters["rx_overflow_bytes"] = dropped;
    }
}
} // namespace

BENCHMARK(BM_MainRoad)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Offscreen like the tests, so that a machine without a display runs it too.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
