// One refresh of the live diagram with 10^6 points on curve 0, beside QCustomPlot drawing the
// same points in the same binary. The window is set up as the diagram view's first update does,
// 1600 x 500 pixels, offscreen; a refresh is what the diagram view does on its timer (hand the
// curve over, set the x range or the followed interval, redraw) until the chart holds the
// picture. QCustomPlot gets a plot of the chart's size, antialiasing off, and fits and replots
// at once. Cases: (a) the whole range, (b) a 5-s window on the newest point, (c) a measured
// variable on x, so x is not monotonic.
//
// The memory figures are the resident growth for 10^6 points on one curve and on three.

#include "display/CGraphicDisplayWnd.h"
#include "display/chart/CXGraph.h"
#include "platform/CClock.h"
#include "platform/CMessageQueue.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <qcustomplot.h>
#include <string>
#include <vector>

namespace
{
constexpr int kPoints = 1000000;
constexpr int kWidth = 1600;
constexpr int kHeight = 500;

enum Case
{
    kWhole = 0,
    kFollow = 1,
    kMeasuredX = 2,
};

// A smooth signal with deterministic noise; for case (c) x is a slow swing back and forth.
struct Signal
{
    std::vector<double> x, y;
    explicit Signal(Case c)
    {
        x.resize(kPoints);
        y.resize(kPoints);
        unsigned noise = 12345;
        for (int i = 0; i < kPoints; ++i)
        {
            noise = noise * 1103515245u + 12345u;
            const double t = i / 5000.0;
            const double jitter = ((noise >> 16) & 0x3FF) / 1024.0 - 0.5;
            y[i] = 50.0 * std::sin(t * 0.7) + 20.0 * std::sin(t * 3.1) + 2.0 * jitter;
            x[i] = c == kMeasuredX ? 100.0 * std::sin(t * 0.3) + 0.5 * jitter : t;
        }
    }
};

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(256, '\n');
    }
    return 0;
}

struct Env
{
    CVirtualClock clock;
    CMessageQueue queue{clock};
    Env() { CWnd::SetQueue(&queue); }
};

Env& Environment()
{
    static Env env;
    return env;
}

// The live diagram as the diagram view builds it at its first update.
struct Diagram
{
    CWnd parent;
    CGraphicDisplayWnd wnd;

    Diagram()
    {
        parent.Create("BenchDiagramView", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr,
                      0);
        wnd.Create("BenchDiagram", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &parent, 500);
        wnd.CreateDisplay(&parent, 500, 0);
        for (int i = 0; i < 10; ++i)
            for (int c = 0; c < 3; ++c)
                wnd.AddPoint(c, 0.0, 0.0);
        for (int c = 0; c < 3; ++c)
            wnd.showCurve(c, 1, 1, 1);
        for (int c = 0; c < 3; ++c)
            wnd.SetCurveLineWidth(c, 1);
        QApplication::processEvents();
        // The start of a measurement.
        for (int c = 0; c < 3; ++c)
            wnd.ClearCurve(c);
        wnd.DisableInteraction();
        wnd.EnableInteraction();
    }
    ~Diagram()
    {
        wnd.DestroyWindow();
        parent.DestroyWindow();
    }
};

void BM_LiveDiagramRefresh(benchmark::State& state)
{
    const Case c = static_cast<Case>(state.range(0));
    const Signal s(c);
    Diagram d;
    for (int i = 0; i < kPoints; ++i)
        d.wnd.AddPoint(0, s.x[i], s.y[i]);
    double minX = s.x[0], maxX = s.x[0];
    for (double v : s.x)
    {
        minX = std::min(minX, v);
        maxX = std::max(maxX, v);
    }
    for (auto _ : state)
    {
        d.wnd.showCurve(0, 1, 1, 1);
        if (c == kFollow)
            d.wnd.SetIntervalWidth(5.0);
        else
            d.wnd.SetXRange(minX, maxX);
    }
    state.counters["points"] = d.wnd.GetPointCount(0);
    // Nothing else may have painted: the picture must be the chart's own, made in the loop.
    const CBitmap* picture = d.wnd.GetChart()->Snapshot();
    state.counters["picture"] = picture ? 1 : 0;
    // The picture of each case, to compare two trees' pictures pixel for pixel.
    if (const char* dir = std::getenv("TORMEDA_BENCH_PICTURES"); dir && picture)
        picture->Image().save(QString("%1/live-diagram-case%2.png").arg(dir).arg(int(c)));
}
BENCHMARK(BM_LiveDiagramRefresh)
    ->Arg(kWhole)
    ->Arg(kFollow)
    ->Arg(kMeasuredX)
    ->ArgName("case")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    // Medians of five: the hosts that run this are seldom idle.
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A live measurement growing to 10^6 points, refreshed after each batch of 25000 (five seconds
// at 5000/s, as the diagram view takes them): the longest refresh, where the curve's buffers and
// the chart's own lists grow on the way.
void BM_LiveDiagramGrowth(benchmark::State& state)
{
    const Case c = static_cast<Case>(state.range(0));
    const Signal s(c);
    constexpr int kBatch = 25000;
    double longest = 0;
    int longestAt = 0;
    for (auto _ : state)
    {
        Diagram d;
        double minX = s.x[0], maxX = s.x[0];
        for (int i = 0; i < kPoints;)
        {
            const auto t = std::chrono::steady_clock::now();
            for (const int end = i + kBatch; i < end; ++i)
            {
                d.wnd.AddPoint(0, s.x[i], s.y[i]);
                minX = std::min(minX, s.x[i]);
                maxX = std::max(maxX, s.x[i]);
            }
            d.wnd.showCurve(0, 1, 1, 1);
            d.wnd.SetXRange(minX, maxX);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
            if (ms > longest)
            {
                longest = ms;
                longestAt = i;
            }
        }
    }
    state.counters["longest_refresh_ms"] = longest;
    state.counters["longest_at_point"] = longestAt;
}
BENCHMARK(BM_LiveDiagramGrowth)
    ->Arg(kWhole)
    ->Arg(kMeasuredX)
    ->ArgName("case")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_QCustomPlotRefresh(benchmark::State& state)
{
    const Case c = static_cast<Case>(state.range(0));
    const Signal s(c);
    Diagram size; // the chart's size, from the same layout
    CRect r;
    size.wnd.GetChart()->GetClientRect(&r);
    QCustomPlot plot;
    plot.resize(r.Width(), r.Height());
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.show();
    double lo = 0.0, hi = 0.0;
    if (c == kMeasuredX)
    {
        auto* curve = new QCPCurve(plot.xAxis, plot.yAxis);
        QVector<double> t(kPoints);
        for (int i = 0; i < kPoints; ++i)
            t[i] = i;
        curve->setData(t, QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()),
                       true);
    }
    else
    {
        QCPGraph* graph = plot.addGraph();
        graph->setData(QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()),
                       true);
    }
    lo = *std::min_element(s.x.begin(), s.x.end());
    hi = *std::max_element(s.x.begin(), s.x.end());
    for (auto _ : state)
    {
        plot.rescaleAxes();
        if (c == kFollow)
            plot.xAxis->setRange(hi - 5.0, hi);
        else
            plot.xAxis->setRange(lo, hi);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_QCustomPlotRefresh)
    ->Arg(kWhole)
    ->Arg(kFollow)
    ->Arg(kMeasuredX)
    ->ArgName("case")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    // Medians of five: the hosts that run this are seldom idle.
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Resident growth for 10^6 points on 1 or 3 curves, through AddPoint.
void BM_LiveDiagramMemory(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    long grown = 0;
    for (auto _ : state)
    {
        auto d = std::make_unique<Diagram>();
        const long before = ResidentKiB();
        for (int c = 0; c < curves; ++c)
            for (int i = 0; i < kPoints; ++i)
                d->wnd.AddPoint(c, i / 5000.0, std::sin(i * 1e-4));
        grown = ResidentKiB() - before;
    }
    state.counters["KiB"] = static_cast<double>(grown);
    state.counters["bytes_per_point"] = grown * 1024.0 / (double(kPoints) * curves);
}
BENCHMARK(BM_LiveDiagramMemory)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("curves")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same for QCustomPlot's graphs, point by point as a measurement adds them.
void BM_QCustomPlotMemory(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    long grown = 0;
    for (auto _ : state)
    {
        auto plot = std::make_unique<QCustomPlot>();
        const long before = ResidentKiB();
        for (int c = 0; c < curves; ++c)
        {
            QCPGraph* graph = plot->addGraph();
            for (int i = 0; i < kPoints; ++i)
                graph->addData(i / 5000.0, std::sin(i * 1e-4));
        }
        grown = ResidentKiB() - before;
    }
    state.counters["KiB"] = static_cast<double>(grown);
    state.counters["bytes_per_point"] = grown * 1024.0 / (double(kPoints) * curves);
}
BENCHMARK(BM_QCustomPlotMemory)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("curves")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace

// The console's report, and after it each case's ratio: QCustomPlot's refresh time over the
// diagram's (the medians when repeated), above 1 where the diagram is faster.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string& function = run.run_name.function_name;
            const int who = function == "BM_LiveDiagramRefresh"   ? 0
                            : function == "BM_QCustomPlotRefresh" ? 1
                                                                  : -1;
            for (int c = 0; c < 3 && who >= 0; ++c)
                if (run.run_name.args == "case:" + std::to_string(c) && (median || !m_median[c][who]))
                {
                    m_ms[c][who] = run.GetAdjustedRealTime();
                    m_median[c][who] = median;
                }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* names[3] = {"the whole range", "a 5-s window on the newest point",
                                "a measured variable on x"};
        for (int c = 0; c < 3; ++c)
            if (m_ms[c][0] > 0 && m_ms[c][1] > 0)
                std::printf("case %d (%s): live diagram %.2f ms, QCustomPlot %.2f ms, ratio %.2f x\n", c,
                            names[c], m_ms[c][0], m_ms[c][1], m_ms[c][1] / m_ms[c][0]);
        std::fflush(stdout);
    }

private:
    double m_ms[3][2] = {};
    bool m_median[3][2] = {};
};

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Environment(); // every window posts through its queue
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
