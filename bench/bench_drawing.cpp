// Drawing a chart's curve through the drawing context: 10^6 LineTo segments, and one Polyline of
// 10^6 points, into a 1600 x 1000 memory context. The figure is the time per 10^6 segments.

#include "platform/CDC.h"
#include "platform/CGdiObject.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kPoints = 1000000;

// A noisy periodic signal across the whole width, as a long measurement shows it: most
// neighbours share their x, so the segments are short and mostly vertical.
std::vector<CPoint> CurvePoints()
{
    std::vector<CPoint> pts(kPoints);
    unsigned noise = 12345;
    for (int i = 0; i < kPoints; ++i)
    {
        noise = noise * 1103515245u + 12345u;
        const double y =
            500.0 + 300.0 * std::sin(i * 2.0 * M_PI / 20000.0) + static_cast<int>(noise >> 26) - 32;
        pts[static_cast<size_t>(i)] = {static_cast<int>(static_cast<long long>(i) * kWidth / kPoints),
                                       static_cast<int>(y)};
    }
    return pts;
}

struct MemoryContext
{
    CDC dc;
    CBitmap bitmap;
    CPen pen;
    CBitmap* old = nullptr;
    CPen* oldPen = nullptr;

    MemoryContext()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        old = dc.SelectObject(&bitmap);
        pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
        oldPen = dc.SelectObject(&pen);
        dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
    }
    ~MemoryContext()
    {
        dc.SelectObject(oldPen);
        dc.SelectObject(old);
    }
};

void BM_LineToSegments(benchmark::State& state)
{
    const std::vector<CPoint> pts = CurvePoints();
    MemoryContext mem;
    for (auto _ : state)
    {
        mem.dc.MoveTo(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i)
            mem.dc.LineTo(pts[i]);
        benchmark::DoNotOptimize(mem.dc.GetPixel(pts.back()));
    }
    state.counters["segments"] = static_cast<double>(pts.size() - 1);
}
BENCHMARK(BM_LineToSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PolylineOfAMillionPoints(benchmark::State& state)
{
    const std::vector<CPoint> pts = CurvePoints();
    MemoryContext mem;
    for (auto _ : state)
    {
        mem.dc.Polyline(pts.data(), static_cast<int>(pts.size()));
        benchmark::DoNotOptimize(mem.dc.GetPixel(pts.back()));
    }
    state.counters["segments"] = static_cast<double>(pts.size() - 1);
}
BENCHMARK(BM_PolylineOfAMillionPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Fonts and stock objects need the GUI application; no window is shown.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
