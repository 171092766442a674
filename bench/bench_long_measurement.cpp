// A long measurement fed at full speed: TORMEDA_BENCH_SECONDS (default 3600) of torque and angle
// at 5000 values/s pass the frame's value entry into the diagram view's point store and the
// recovery file, under a virtual clock that fires the program's own timers (displays, diagram
// refresh, recovery writes) as the sensor's time goes on. Reports the peak resident memory, the
// longest time the GUI thread spent on one millisecond of the sensor's time (the longest stall
// a user would see), where it fell, and the end: the diagram's last refresh and the write of
// every row into the measured-value file, against the measurement's own length.

#include "BenchSupport.h"
#include "FrameTestSupport.h"

#include "display/CAFormDiagram.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "storage/CDocumentationStorage.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
constexpr int kValuesPerMs = 5;
// Stalls over the growth goal are listed as they happen.
constexpr double kStallGoalMs = 16.0;

double MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void BM_LongMeasurement(benchmark::State& state)
{
    const char* env = getenv("TORMEDA_BENCH_SECONDS");
    const long seconds = env && atol(env) > 0 ? atol(env) : 3600;
    GuiFixture::App();
    for (auto _ : state)
    {
        CVirtualClock clock;
        CMessageQueue queue(clock);
        CWnd::SetQueue(&queue);
        CTempDir dir;
        CFrameHarness h(queue, clock, dir.Path());
        CMainFrame* frame = h.Start();
        if (frame)
        {
            QApplication::processEvents();
            queue.AdvanceTime(clock, 100);
        }
        if (!frame || !frame->DiagramView())
        {
            state.SkipWithError("the frame did not start");
            return;
        }
        CAFormDiagram* diagram = frame->DiagramView();
        MeasureAdjustStruct* adjust = frame->GetMeasureAdjust();
        MeasureDgrmRunState* run = frame->GetMeasureRunState();
        // Torque and angle over the time, every value into the diagram and the file.
        adjust->bSpeedOn = 0;
        adjust->bAngleOn = 1;
        for (auto& row : adjust->sRows)
            row.iAveragingIndex = 0;
        adjust->iRateReduction = 1;
        adjust->dSamplePeriod = 1.0 / 5000.0;
        for (int i = 0; i < 4; ++i)
            frame->m_dUnitFactor[i] = 0.01;
        auto* docu = dynamic_cast<CDocumentationStorage*>(frame->m_sPointer.pDlgDocumentation);
        if (!docu)
        {
            state.SkipWithError("no storage settings");
            return;
        }
        docu->MWTargetDirectory = CString(dir.Path().c_str());
        docu->MWPrefix = "Hour";
        docu->m_psDocumentation->sAutoStorageMW.iSelected = 2;
        docu->m_psDocumentation->ColumnSeparatorIndex = 1;
        // The diagram is stored too, as a user who keeps the picture of the run has it.
        docu->DMTargetDirectory = CString(dir.Path().c_str());
        docu->DMPrefix = "Hour";
        docu->m_psDocumentation->sAutoStorageDM.iSelected = 1;
        frame->ResetAverageFilters(1);
        frame->COM_ResetValueRanges(true);
        diagram->PrepareForMeasurement(1);
        if (!frame->OpenMeasuredValueFiles(0))
        {
            state.SkipWithError("the measured-value file did not open");
            return;
        }
        run->bMeasuring = 1;
        frame->m_bStorageDone = false;
        frame->BeginRows(); // as the page's Start

        const long long values = seconds * 1000LL * kValuesPerMs;
        double longestMs = 0;
        long long longestAt = 0;
        long long fed = 0;
        const auto start = std::chrono::steady_clock::now();
        while (fed < values && !diagram->m_pGraphicDisplay->IsStoreFull())
        {
            const auto t = std::chrono::steady_clock::now();
            for (int k = 0; k < kValuesPerMs; ++k, ++fed)
            {
                frame->m_dRawValue[0] = 1000.0 + static_cast<double>((fed * 37) % 4000);
                frame->m_dRawValue[1] = static_cast<double>((fed * 91) & 0x7FFF);
                frame->UpdateMeasuredValues(1);
            }
            queue.AdvanceTime(clock, 1);
            const double ms = MsSince(t);
            if (ms > kStallGoalMs)
                printf("stall of %.0f ms at %.1f s of the sensor's time, %d points\n", ms, fed / 5000.0,
                       diagram->GetPointCount());
            if (ms > longestMs)
            {
                longestMs = ms;
                longestAt = fed;
            }
        }
        const double feedSeconds = MsSince(start) / 1000.0;
        const int points = diagram->GetPointCount();

        // The end as the measurement page's Stop ends it: the diagram's last refresh, then the
        // files and the stored diagram; timed until both are on the disk. The longest single
        // turn of the GUI thread in it is what the user sees as the end's stall.
        const auto end = std::chrono::steady_clock::now();
        run->bMeasuring = 0;
        frame->FinishMeasurementDisplay();
        const double endCallMs = MsSince(end);
        double endLongestMs = endCallMs;
        double afterCallLongestMs = 0;
        auto diagramStored = [&]
        {
            for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                if (e.path().extension() == ".bmp")
                    return true;
            return false;
        };
        while ((!frame->m_bStorageDone || !diagramStored() || frame->m_bBusyCursor) && MsSince(end) < 600000)
        {
            // One turn as the program's loop takes it: what was posted before it, the timers due.
            const auto t = std::chrono::steady_clock::now();
            clock.SetMonotonicMs(clock.MonotonicMs() + 10);
            queue.ProcessPending();
            QApplication::processEvents();
            afterCallLongestMs = std::max(afterCallLongestMs, MsSince(t));
            endLongestMs = std::max(endLongestMs, afterCallLongestMs);
        }
        const double endSeconds = MsSince(end) / 1000.0;
        uint64_t fileBytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().extension() == ".csv")
                fileBytes += std::filesystem::file_size(e.path());
        h.Stop();
        CWnd::SetQueue(nullptr);

        state.SetIterationTime(feedSeconds + endSeconds);
        state.counters["sensor_s"] = static_cast<double>(fed) / 5000.0;
        state.counters["points"] = points;
        state.counters["x_real_time"] = static_cast<double>(fed) / 5000.0 / feedSeconds;
        state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
        state.counters["longest_stall_ms"] = longestMs;
        state.counters["stall_at_point"] = static_cast<double>(longestAt);
        state.counters["end_gui_ms"] = endCallMs;
        state.counters["end_longest_turn_ms"] = endLongestMs;
        // The turns after the end call: the stored diagram's among them.
        state.counters["end_later_turn_ms"] = afterCallLongestMs;
        state.counters["end_write_s"] = endSeconds;
        state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    }
}
BENCHMARK(BM_LongMeasurement)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
