// The end write of a long measurement: all rows read back from the curves, composed and written
// to the measured-value file, timed until the data is on the disk; beside it the disk's own
// sequential write of as many bytes in 1 MiB writes, timed alike. TORMEDA_BENCH_HOUR=1 writes the
// hour at 5000/s (18,000,000 rows) instead of ten minutes.

#include "TempDir.h"
#include "storage/CStorageControl.h"
#include "storage/FakeStorageControlHost.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The disk's own rate: bytes in 1 MiB writes, then fdatasync.
double DiskSeconds(const std::string& path, uint64_t bytes)
{
    std::vector<char> block(1u << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (uint64_t done = 0; fd >= 0 && done < bytes;)
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
        const ssize_t w = write(fd, block.data(), n);
        if (w <= 0)
            break;
        done += static_cast<uint64_t>(w);
    }
    if (fd >= 0)
    {
        fdatasync(fd);
        close(fd);
    }
    const double s = Seconds(start);
    unlink(path.c_str());
    return s;
}

void BM_EndWrite(benchmark::State& state)
{
    const int rows = std::getenv("TORMEDA_BENCH_HOUR") ? 18'000'000 : 3'000'000;
    for (auto _ : state)
    {
        state.PauseTiming();
        CTempDir dir;
        CRecordingStorageControlHost host;
        CStorageControl ctl(host);
        CDocumentationStorage& docu = host.m_docu;
        docu.MWTargetDirectory = dir.Path().c_str();
        docu.MWPrefix = "TAB";
        DocumentationStruct& d = *docu.m_psDocumentation;
        d.sAutoStorageMW.iSelected = 2;
        d.ColumnSeparatorIndex = 1;
        d.ShowPhysUnit = 1; // units on
        MeasureAdjustStruct& r = host.m_docHost.Record();
        const DWORD sources[4] = {1, 2, 4, 5}; // X time; torque, speed, power
        for (int axis = AXIS_X; axis <= AXIS_Y3; ++axis)
        {
            r.sAxes[axis].iSource = sources[axis];
            r.sAxes[axis].bShown = 1;
        }
        r.sRows[ROW_TORQUE].iDecimals = 3;
        r.sRows[ROW_POWER].iDecimals = 3;
        ctl.OpenMeasuredValueFiles(0);
        ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
        host.m_curves.Fill(rows);
        const std::string target = (docu.m_strMWFileNameIndexed + ".csv").str();
        const long rssBefore = MaxRssKb();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        ctl.OnMeasurementEnd(false);
        const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
        fdatasync(fd);
        close(fd);
        const double writeSeconds = Seconds(start);

        state.PauseTiming();
        const uint64_t bytes = std::filesystem::file_size(target);
        const long rssAfter = MaxRssKb();
        std::filesystem::remove(target);
        const double diskSeconds = DiskSeconds(dir.File("disk.bin"), bytes);
        const double mb = static_cast<double>(bytes) / 1e6;
        state.counters["rows"] = rows;
        state.counters["file_MB"] = mb;
        state.counters["rows_per_s"] = rows / writeSeconds;
        state.counters["write_MB_per_s"] = mb / writeSeconds;
        state.counters["disk_MB_per_s"] = mb / diskSeconds;
        state.counters["write_to_disk_ratio"] = diskSeconds / writeSeconds;
        state.counters["added_peak_MB"] = static_cast<double>(rssAfter - rssBefore) / 1024.0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EndWrite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
