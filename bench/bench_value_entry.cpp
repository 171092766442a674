// The value entry of the frame at the sensor's fastest rate: every record of the stream passes
// UpdateMeasuredValues while a measurement records, with the averaging, the diagram thinning,
// MIN/MAX and the display pacing on. Values per second of CPU time against the 5000 the sensor
// sends, and heap allocations per value (the entry must not allocate per value).

#include "FrameTestSupport.h"
#include "TempDir.h"

#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<uint64_t> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
constexpr double kSensorValuesPerSecond = 5000.0;

// Displays paced as the real fields are (ready 100 ms after their last text) and a diagram that
// only counts, so the figures are the frame's own.
class CCountingViews : public IMeasuredValueViews
{
public:
    explicit CCountingViews(CVirtualClock& clock) : m_clock(clock) {}
    bool IsFieldReady(int display, int field) override
    {
        return m_clock.MonotonicMs() - m_last[display & 3][field & 3] >= 100;
    }
    void SetFieldText(int display, int field, const CString&) override
    {
        m_last[display & 3][field & 3] = m_clock.MonotonicMs();
        ++texts;
    }
    double AddMeasuredSample(double, double, double, int) override { return static_cast<double>(++points); }
    int GetPointCount() override { return static_cast<int>(points); }
    bool IsPointLimitReached() override { return false; }
    bool GetLastSample(double values[3]) override
    {
        values[0] = values[1] = values[2] = 0.0;
        return points > 0;
    }
    bool GetLastRow(int, double*) override { return false; }
    void FinishDiagram() override {}
    void PressMeasureStart() override {}
    void PressMeasureStop() override {}
    void SetRepeatMarker(BYTE) override {}

    CVirtualClock& m_clock;
    uint64_t m_last[4][4] = {};
    uint64_t texts = 0;
    uint64_t points = 0;
};

void BM_ValueEntry(benchmark::State& state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiFixture::App();
    CVirtualClock clock;
    CMessageQueue queue(clock);
    CWnd::SetQueue(&queue);
    CTempDir dir;
    CFrameHarness h(queue, clock, dir.Path());
    CMainFrame* frame = h.Start();
    if (!frame)
    {
        state.SkipWithError("the frame did not start");
        return;
    }
    while (queue.HasPosted())
        queue.ProcessPending();
    CCountingViews views(clock);
    frame->SetMeasuredValueViews(&views);
    MeasureAdjustStruct* adjust = frame->GetMeasureAdjust();
    MeasureDgrmRunState* run = frame->GetMeasureRunState();
    // Torque and angle, averaging over 8, every fourth averaged value to the diagram.
    adjust->bSpeedOn = 0;
    adjust->bAngleOn = 1;
    for (auto& row : adjust->sRows)
        row.iAveragingIndex = 3;
    for (int i = 0; i < 4; ++i)
        frame->m_dUnitFactor[i] = 0.01;
    frame->ResetAverageFilters(1);
    frame->COM_ResetValueRanges(true);
    run->bMeasuring = 1;
    frame->m_bStorageDone = false;
    frame->BeginRows(); // as the page's Start
    frame->m_format.m_bFirstSampleTaken = true;

    uint64_t values = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state)
    {
        frame->m_dRawValue[0] = 1000.0 + static_cast<double>((values * 37) % 4000);
        frame->m_dRawValue[1] = static_cast<double>((values * 91) & 0x7FFF);
        frame->UpdateMeasuredValues(1);
        // 5000 values a second: one millisecond of the sensor's time per five values.
        if (++values % 5 == 0)
            clock.Advance(1);
    }
    const uint64_t allocations = g_allocations.load() - allocationsBefore;
    run->bMeasuring = 0;
    frame->SetMeasuredValueViews(nullptr);
    h.Stop();
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
    state.counters["x5000"] =
        benchmark::Counter(static_cast<double>(values) / kSensorValuesPerSecond, benchmark::Counter::kIsRate);
    state.counters["allocs/value"] =
        values ? static_cast<double>(allocations) / static_cast<double>(values) : 0.0;
    // Texts per second of the sensor's time: the pacing keeps each field at ten a second at most.
    const double sensorSeconds = static_cast<double>(values) / kSensorValuesPerSecond;
    state.counters["texts/s(sensor)"] =
        sensorSeconds > 0 ? static_cast<double>(views.texts) / sensorSeconds : 0;
}
BENCHMARK(BM_ValueEntry);
} // namespace

BENCHMARK_MAIN();
