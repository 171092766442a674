// The live diagram on the whole program against the simulated sensor: a zoom after a measurement
// (Zoom in from the diagram's context menu and a drag over part of the curves, then what the user
// does next: the diagram painted again, its bar resized, the language switched, Zoom out), a zoom
// and a pan of the y axes while a measurement runs, and the empty diagram of a start.
#include "MainRoadDriver.h"
#include "chart/TickLabels.h"

#include "platform/CMenuRunner.h"

#include <QGuiApplication>
#include <QScreen>

using namespace e2e;

namespace
{
enum class Kind
{
    Angle, // torque and angle over time
    Speed, // torque, speed and power over time
};

// The kind the settings measure, switched to through its box when the sensor started in the other.
void ChooseKind(CMainFrame& frame, Kind kind)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    MeasureAdjustStruct& r = *adjust->m_psMeasureAdjust;
    const bool speed = kind == Kind::Speed;
    if ((speed ? r.bSpeedOn : r.bAngleOn) != 1)
    {
        Click(speed ? adjust->m_chkSpeed : adjust->m_chkAngle);
        Wait(1500); // the sensor switches over: a write and its restart
        ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 15000)) << "the sensor did not switch";
    }
    ASSERT_EQ(speed ? r.bSpeedOn : r.bAngleOn, 1);
}

// The kind, a rate (200 values/s unless told), a stop after seconds, nothing stored.
void SetUpShortMeasurement(CMainFrame& frame, Kind kind, const char* seconds, DWORD rate = 6)
{
    ChooseKind(frame, kind);
    if (::testing::Test::HasFatalFailure())
        return;
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_TRUE(Pick(adjust->m_cbRate, rate));
    adjust->OnCbnSelchangeRate();
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 5)); // measurement duration
    adjust->OnCbnSelchangeStopSource();
    Type(adjust->m_edStopDuration, seconds);

    CDlgDocumentation* docu = DocumentationPage(frame);
    ASSERT_NE(docu, nullptr);
    ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 0));
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
    ASSERT_TRUE(Pick(docu->m_cmbDMStorage, 0));
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

// A right click on the plot and the pick of the menu item command; answers the menu's texts.
std::vector<CString> PickFromContextMenu(CXGraph& chart, UINT command)
{
    CRecordingMenuRunner runner;
    runner.answers = {command};
    SetMenuRunner(&runner);
    const CRect p = chart.GetInnerRect();
    const QPoint at(p.left + p.Width() / 2, p.top + p.Height() / 2);
    SendMouse(chart.Host(), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(chart.Host(), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    PumpUntil([&] { return !runner.shown.empty() && runner.answers.empty(); }, 2000);
    Wait(100);
    SetMenuRunner(nullptr);
    std::vector<CString> texts;
    if (!runner.shown.empty())
        for (const auto& item : runner.shown.front())
            texts.push_back(item.text);
    return texts;
}

// The diagram bar's upper edge dragged by dy pixels (up when negative), as the user resizes the
// bar; the chart takes the new size.
void DragTheDiagramBarsUpperEdge(CMainFrame& frame, int dy)
{
    CViewBarDiagram& bar = frame.m_wndViewBarDiagram;
    CAFormDiagram* diagram = frame.DiagramView();
    ASSERT_TRUE(diagram && diagram->m_pGraphicDisplay);
    QWidget* chart = diagram->m_pGraphicDisplay->GetChart()->Host();
    const QSize before = chart->size();
    CRect barRect;
    bar.GetWindowRect(&barRect);
    const CPoint edge((barRect.left + barRect.right) / 2, barRect.top + 2);
    bar.StartTracking(HTTOP, edge);
    CPoint to(edge.x, edge.y + dy);
    bar.OnTrackUpdateSize(to);
    bar.StopTracking();
    PumpUntil([&] { return chart->size() != before; }, 2000);
    Wait(300);
    EXPECT_NE(chart->size(), before) << "the bar kept its size";
    printf("chart %dx%d -> %dx%d\n", before.width(), before.height(), chart->width(), chart->height());
}

struct CAxisRange
{
    double min = 0, max = 0;
    bool autoScale = false;
};

CAxisRange RangeOf(CXGraphAxis* a)
{
    return {a->m_dMin, a->m_dMax, a->GetAutoScale()};
}

std::ostream& operator<<(std::ostream& out, const CAxisRange& r)
{
    return out << r.min << ".." << r.max << (r.autoScale ? " auto-scaled" : "");
}

class DiagramZoomRoad : public ::testing::TestWithParam<Kind>
{
};
} // namespace

// After a measurement of 3 s the user zooms in on x 1.2 .. 2.4 s and torque -1.8 .. 1.8 N·m (or the
// part of it the torque axis shows): every y axis in use and the x axis show that rectangle, to a
// pixel, after the paint, after a resize of the diagram bar, after a switch to German and a while
// later; Zoom out shows every point again, auto-scaled. With TORMEDA_SCREENSHOT_DIR the main window
// is pictured at each step.
TEST_P(DiagramZoomRoad, TheZoomedAxesShowTheRectangleUntilZoomOut)
{
    const Kind kind = GetParam();
    const char* kindName = kind == Kind::Speed ? "speed" : "angle";
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", kindName});
    ASSERT_FALSE(machine.tty.empty());
    const char* shots = getenv("TORMEDA_SCREENSHOT_DIR");
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            // 1300 x 900, or what a smaller screen has.
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            frame.MainWindow()->window()->setGeometry(
                QRect(area.topLeft(), QSize(std::min(1300, area.width()), std::min(900, area.height()))));
            SetUpShortMeasurement(frame, kind, "3");
            if (::testing::Test::HasFatalFailure())
                return;
            // A diagram tall enough for the drag.
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            DragTheDiagramBarsUpperEdge(frame, -250);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 15000)) << "still measuring";
            ASSERT_TRUE(PumpUntil([&] { return frame.m_iLastStatusId == 5270; }, 10000)) << "not ready again";
            Wait(500);

            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_TRUE(diagram && diagram->m_pGraphicDisplay);
            CXGraph& chart = *diagram->m_pGraphicDisplay->GetChart();
            const auto shoot = [&](const char* when)
            {
                if (!shots)
                    return;
                // Under a window manager the screen as the user sees it, else the main window.
                const QPixmap picture = QGuiApplication::platformName() == "offscreen"
                                            ? frame.MainWindow()->grab()
                                            : QGuiApplication::primaryScreen()->grabWindow(0);
                const std::string name = std::string(shots) + "/zoom-" + kindName + "-" + when + ".png";
                picture.save(QString::fromStdString(name), "PNG");
            };
            shoot("before");
            // The axes in use: x, and y of each curve shown.
            std::vector<CXGraphAxis*> axes = {chart.GetXAxis(0)};
            std::vector<std::string> names = {"x"};
            for (int i = 0; i < 3; ++i)
                if (diagram->m_bChannelOn[AXIS_Y1 + i])
                {
                    axes.push_back(chart.GetYAxis(i));
                    names.push_back("y" + std::to_string(i));
                }
            ASSERT_GE(axes.size(), 3u) << "torque and the second variable";

            // A measured curve a while after the end stays as its last paint left it.
            std::vector<CAxisRange> settled;
            for (CXGraphAxis* a : axes)
                settled.push_back(RangeOf(a));
            for (int paint = 0; paint < 30; ++paint)
                diagram->m_pGraphicDisplay->Redraw();
            for (size_t i = 0; i < axes.size(); ++i)
            {
                EXPECT_EQ(RangeOf(axes[i]).min, settled[i].min) << names[i] << " crept over 30 paints";
                EXPECT_EQ(RangeOf(axes[i]).max, settled[i].max) << names[i] << " crept over 30 paints";
            }

            const std::vector<CString> menu = PickFromContextMenu(chart, CGraphicDisplayWnd::ID_ZOOM_IN);
            ASSERT_FALSE(menu.empty()) << "no context menu";
            EXPECT_EQ(menu.front(), CString("Zoom in"));
            ASSERT_EQ(chart.GetMode(), CXGraph::zoom);

            // The drag over x 1.2 .. 2.4 s, torque -1.8 .. 1.8, in pixels of the axes as painted. The
            // simulated torque follows the sensor's own clock, so the band is kept inside the range
            // the axis shows: a drag past the axis's end would zoom to that end.
            const CXGraphAxis& shown = *chart.GetYAxis(0);
            const double inset = (shown.m_dMax - shown.m_dMin) / 10;
            double low = std::max(-1.8, shown.m_dMin + inset), high = std::min(1.8, shown.m_dMax - inset);
            if (high - low < 2.5 * inset)
                low = shown.m_dMin + 3 * inset, high = shown.m_dMax - 3 * inset;
            const double corner[2][2] = {{1.2, high}, {2.4, low}};
            QPoint drag[2];
            for (int c = 0; c < 2; ++c)
            {
                CPoint px, py;
                chart.GetXAxis(0)->ValueToPoint(&px, corner[c]);
                chart.GetYAxis(0)->ValueToPoint(&py, corner[c]);
                drag[c] = QPoint(px.x, py.y);
            }
            const CRect plot = chart.GetInnerRect();
            for (const QPoint& p : drag)
                ASSERT_TRUE(p.x() > plot.left && p.x() < plot.right && p.y() > plot.top &&
                            p.y() < plot.bottom)
                    << "the rectangle leaves the plot at " << p.x() << "," << p.y();
            // What the rectangle covers of each axis, and a pixel of each.
            std::vector<CAxisRange> rect;
            std::vector<double> pixel;
            for (size_t i = 0; i < axes.size(); ++i)
            {
                CXGraphAxis* a = axes[i];
                rect.push_back(i == 0
                                   ? CAxisRange{a->PixelToValue(drag[0].x()), a->PixelToValue(drag[1].x())}
                                   : CAxisRange{a->PixelToValue(drag[1].y()), a->PixelToValue(drag[0].y())});
                // A value's pixel is truncated: back to a value it lies within a pixel.
                pixel.push_back((a->m_dMax - a->m_dMin) / a->m_nLength * (1 + 1e-9));
            }
            EXPECT_NEAR(rect[0].min, 1.2, pixel[0]);
            EXPECT_NEAR(rect[0].max, 2.4, pixel[0]);
            EXPECT_NEAR(rect[1].min, low, pixel[1]);
            EXPECT_NEAR(rect[1].max, high, pixel[1]);
            QWidget* host = chart.Host();
            SendMouse(host, QEvent::MouseButtonPress, drag[0], Qt::LeftButton, Qt::LeftButton);
            SendMouse(host, QEvent::MouseMove, (drag[0] + drag[1]) / 2, Qt::NoButton, Qt::LeftButton);
            SendMouse(host, QEvent::MouseMove, drag[1], Qt::NoButton, Qt::LeftButton);
            SendMouse(host, QEvent::MouseButtonRelease, drag[1], Qt::LeftButton, Qt::NoButton);
            EXPECT_EQ(chart.GetZoomDepth(), 1);

            const auto expectTheRectangle = [&](const char* when)
            {
                for (size_t i = 0; i < axes.size(); ++i)
                {
                    const CAxisRange now = RangeOf(axes[i]);
                    EXPECT_NEAR(now.min, rect[i].min, 1e-9) << names[i] << " " << when << ": " << now;
                    EXPECT_NEAR(now.max, rect[i].max, 1e-9) << names[i] << " " << when << ": " << now;
                }
                const CAxisRange x = RangeOf(axes[0]), torque = RangeOf(axes[1]);
                printf("%s zoom %s: x %.4f..%.4f, torque %.4f..%.4f, %s %.4f..%.4f\n", kindName, when, x.min,
                       x.max, torque.min, torque.max, names[2].c_str(), RangeOf(axes[2]).min,
                       RangeOf(axes[2]).max);
            };
            Wait(300);
            expectTheRectangle("after the paint");
            for (int paint = 0; paint < 10; ++paint)
                diagram->m_pGraphicDisplay->Redraw();
            expectTheRectangle("after ten more paints");
            shoot("zoomed");

            // The bar made 120 px lower again.
            DragTheDiagramBarsUpperEdge(frame, 120);
            expectTheRectangle("after a resize of the diagram bar");
            shoot("resized");

            frame.SendMessage(WM_COMMAND, MAKEWPARAM(10022, 0)); // Language, German
            Wait(300);
            EXPECT_EQ(frame.m_iLanguageOffset, 0);
            EXPECT_EQ(chart.GetYAxis(0)->GetLabel().Find("Drehmoment"), 0) << chart.GetYAxis(0)->GetLabel();
            expectTheRectangle("after a switch to German");
            Wait(2000);
            expectTheRectangle("two seconds later");
            shoot("german");

            // Zoom out: every point again, auto-scaled.
            PickFromContextMenu(chart, CGraphicDisplayWnd::ID_ZOOM_OUT);
            Wait(300);
            EXPECT_EQ(chart.GetZoomDepth(), 0);
            for (size_t i = 0; i < axes.size(); ++i)
            {
                const CAxisRange now = RangeOf(axes[i]);
                EXPECT_TRUE(now.autoScale) << names[i] << " after Zoom out";
                CXGraphDataSerie* curve = chart.GetCurve(i == 0 ? 0 : static_cast<int>(i) - 1);
                const int count =
                    diagram->m_pGraphicDisplay->GetPointCount(i == 0 ? 0 : static_cast<int>(i) - 1);
                ASSERT_GT(count, 100);
                double lo = 1e300, hi = -1e300;
                for (int k = 0; k < count; ++k)
                {
                    const double v = i == 0 ? curve->GetX(k) : curve->GetY(k);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                EXPECT_LE(now.min, lo) << names[i] << " after Zoom out: " << now;
                EXPECT_GE(now.max, hi) << names[i] << " after Zoom out: " << now;
                printf("%s after Zoom out: %s %.4f..%.4f%s, points %.4f..%.4f\n", kindName, names[i].c_str(),
                       now.min, now.max, now.autoScale ? " auto-scaled" : "", lo, hi);
            }
            shoot("zoomed-out");
        });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiagramZoomRoad, ::testing::Values(Kind::Speed, Kind::Angle),
                         [](const auto& info)
                         { return info.param == Kind::Speed ? "TorqueAndSpeed" : "TorqueAndAngle"; });

namespace
{
// A left drag in the chart from one point to another, with a step between as the hand makes it.
void DragInChart(CXGraph& chart, QPoint from, QPoint to)
{
    QWidget* host = chart.Host();
    SendMouse(host, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(host, QEvent::MouseMove, from + QPoint(0, (to.y() > from.y()) - (to.y() < from.y())),
              Qt::NoButton, Qt::LeftButton);
    SendMouse(host, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(host, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(host, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void ShootScreen(CMainFrame& frame, const std::string& name)
{
    const char* shots = getenv("TORMEDA_SCREENSHOT_DIR");
    if (!shots)
        return;
    const QPixmap picture = QGuiApplication::platformName() == "offscreen"
                                ? frame.MainWindow()->grab()
                                : QGuiApplication::primaryScreen()->grabWindow(0);
    picture.save(QString::fromStdString(std::string(shots) + "/" + name + ".png"), "PNG");
}

void SetWindowSize(CMainFrame& frame)
{
    // 1300 x 900, or what a smaller screen has.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    frame.MainWindow()->window()->setGeometry(
        QRect(area.topLeft(), QSize(std::min(1300, area.width()), std::min(900, area.height()))));
}

// Every label the axis shows names the tick it stands at, to a twentieth of a step; two at least.
void ExpectLabelsAtTheirTicks(CXGraph& chart, CXGraphAxis& axis, const std::string& name)
{
    CRect client;
    chart.GetClientRect(&client);
    const std::vector<CShownTickLabel> shown = ShownTickLabels(axis, client.Width(), client.Height());
    EXPECT_GE(shown.size(), 2u) << name << ": step " << axis.m_dStep;
    std::string all;
    for (const CShownTickLabel& l : shown)
    {
        all += l.text + " ";
        EXPECT_NEAR(l.value, l.tick, axis.m_dStep / 20 + 1e-12 * std::fabs(l.tick))
            << name << ": " << l << ", step " << axis.m_dStep << ", range " << axis.m_dMin << " .. "
            << axis.m_dMax;
    }
    printf("%s %g .. %g step %g: %s\n", name.c_str(), axis.m_dMin, axis.m_dMax, axis.m_dStep, all.c_str());
}

class DiagramAtStartRoad : public ::testing::TestWithParam<std::tuple<Kind, int>>
{
};
} // namespace

// The empty diagram of a start shows the curves of the measured kind only: torque and angle, or
// torque, speed and power, with their axes and legend lines, and no unnamed third curve. Every
// label of its axes names the tick it stands at. In English, German and French; with
// TORMEDA_SCREENSHOT_DIR the screen is pictured.
TEST_P(DiagramAtStartRoad, ShowsTheKindsCurvesOnlyWithEachLabelAtItsTick)
{
    // Named apart, not as a structured binding: the lambdas below capture them.
    const Kind kind = std::get<0>(GetParam());
    const int language = std::get<1>(GetParam());
    const bool speed = kind == Kind::Speed;
    const char* kindName = speed ? "speed" : "angle";
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", kindName});
    ASSERT_FALSE(machine.tty.empty());
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetWindowSize(frame);
            if (language != 1000)
                frame.SwitchLanguage(language);
            ChooseKind(frame, kind);
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(500);
            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_TRUE(diagram && diagram->m_pGraphicDisplay);
            CXGraph& chart = *diagram->m_pGraphicDisplay->GetChart();

            const int inUse = speed ? 3 : 2;
            ASSERT_GE(chart.GetCurveCount(), 3);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(chart.GetCurve(i)->GetVisible(), i < inUse) << "curve " << i;
                EXPECT_EQ(chart.GetYAxis(i)->GetVisible(), i < inUse) << "y axis " << i;
            }

            // The legend, as the user turns it on, names the curves in use and no other.
            PickFromContextMenu(chart, CGraphicDisplayWnd::ID_LEGEND);
            ASSERT_TRUE(chart.IsLegendShown());
            CRect client;
            chart.GetClientRect(&client);
            CTextRecorder recorder(client.Width(), client.Height());
            {
                CDC dc;
                dc.AttachPainter(recorder.Painter());
                chart.PaintTo(&dc);
                dc.AttachPainter(nullptr);
            }
            std::vector<std::string> legend;
            for (const CTextRecorder::Text& t : recorder.Texts())
                if (t.text.size() >= 2 && t.text[0].isDigit() && t.text[1].isDigit() &&
                    (t.text.size() == 2 || t.text[2] == ' '))
                    legend.push_back(t.text.toStdString());
            ASSERT_EQ(legend.size(), static_cast<size_t>(inUse)) << "legend lines";
            for (int i = 0; i < inUse; ++i)
            {
                const std::string name = chart.GetCurve(i)->GetLabel().GetString();
                EXPECT_FALSE(name.empty()) << "curve " << i;
                EXPECT_EQ(legend[i], "0" + std::to_string(i + 1) + " " + name);
            }
            chart.Invalidate();
            Wait(300);
            ShootScreen(frame, std::string("start-") + kindName + "-" +
                                   (language == 0      ? "de"
                                    : language == 2000 ? "fr"
                                                       : "en"));

            ExpectLabelsAtTheirTicks(chart, *chart.GetXAxis(0), "x");
            for (int i = 0; i < inUse; ++i)
                ExpectLabelsAtTheirTicks(chart, *chart.GetYAxis(i), "y" + std::to_string(i));

            // The diagram made taller, as a user does to read it: finer ticks, each label still at
            // its own.
            DragTheDiagramBarsUpperEdge(frame, -250);
            ShootScreen(frame, std::string("start-tall-") + kindName + "-" +
                                   (language == 0      ? "de"
                                    : language == 2000 ? "fr"
                                                       : "en"));
            ExpectLabelsAtTheirTicks(chart, *chart.GetXAxis(0), "tall x");
            for (int i = 0; i < inUse; ++i)
                ExpectLabelsAtTheirTicks(chart, *chart.GetYAxis(i), "tall y" + std::to_string(i));
        });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndLanguages, DiagramAtStartRoad,
    ::testing::Values(std::make_tuple(Kind::Angle, 1000), std::make_tuple(Kind::Speed, 1000),
                      std::make_tuple(Kind::Angle, 0), std::make_tuple(Kind::Speed, 2000)),
    [](const auto& info)
    {
        const int language = std::get<1>(info.param);
        return std::string(std::get<0>(info.param) == Kind::Speed ? "TorqueAndSpeed" : "TorqueAndAngle") +
               (language == 0      ? "German"
                : language == 2000 ? "French"
                                   : "English");
    });

// While a measurement of 10 values/s runs past 5 s, the user zooms in on part of the curves: every
// later refresh (each 0.45 s) keeps every y axis at the rectangle while x follows the newest point,
// until Zoom out gives the y axes back to the curves. A pan of the y axes likewise stays until Zoom
// out. The end of the measurement shows every point, auto-scaled.
TEST(DiagramRunningZoomRoad, AYZoomOrPanStaysThroughTheRefreshesUntilZoomOut)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "speed"});
    ASSERT_FALSE(machine.tty.empty());
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetWindowSize(frame);
            // Long enough that the zoom's and the pan's checks end before it does: under a
            // sanitizer on two busy cores they took until about 16 s.
            SetUpShortMeasurement(frame, Kind::Speed, "30", 13); // 10/s
            if (::testing::Test::HasFatalFailure())
                return;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(300);
            DragTheDiagramBarsUpperEdge(frame, -250);
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_TRUE(diagram && diagram->m_pGraphicDisplay);
            CXGraph& chart = *diagram->m_pGraphicDisplay->GetChart();
            ASSERT_TRUE(PumpUntil([&] { return diagram->m_dXMax >= 6.0; }, 15000)) << "no time past 6 s";
            Wait(500); // a refresh past 5 s

            std::vector<CXGraphAxis*> ys;
            for (int i = 0; i < 3; ++i)
                if (diagram->m_bChannelOn[AXIS_Y1 + i])
                    ys.push_back(chart.GetYAxis(i));
            ASSERT_EQ(ys.size(), 3u) << "torque, speed and power";
            const auto ranges = [&]
            {
                std::vector<CAxisRange> r;
                for (CXGraphAxis* a : ys)
                    r.push_back(RangeOf(a));
                return r;
            };
            // For 2.5 s (five refreshes and more) the y axes keep the ranges; x moves on.
            const auto expectHeldThroughRefreshes = [&](const std::vector<CAxisRange>& held, const char* what)
            {
                const double xBefore = chart.GetXAxis(0)->m_dMax;
                for (int t = 0; t < 25 && Measuring(frame); ++t)
                {
                    Wait(100);
                    // The end scales every axis to the points, as it should: that is no lost zoom.
                    if (!Measuring(frame))
                        break;
                    const std::vector<CAxisRange> now = ranges();
                    for (size_t i = 0; i < ys.size(); ++i)
                    {
                        ASSERT_EQ(now[i].min, held[i].min) << what << ", y" << i << " after " << (t + 1) * 100
                                                           << " ms: " << now[i] << " instead of " << held[i];
                        ASSERT_EQ(now[i].max, held[i].max) << what << ", y" << i << " after " << (t + 1) * 100
                                                           << " ms: " << now[i] << " instead of " << held[i];
                    }
                }
                ASSERT_TRUE(Measuring(frame)) << "the measurement ended early";
                EXPECT_GT(chart.GetXAxis(0)->m_dMax, xBefore + 1.5) << what << ": x did not follow";
            };

            // Zoom in on the middle of the plot, as far as every y axis's line reaches.
            const std::vector<CString> menu = PickFromContextMenu(chart, CGraphicDisplayWnd::ID_ZOOM_IN);
            ASSERT_FALSE(menu.empty()) << "no context menu";
            ASSERT_EQ(chart.GetMode(), CXGraph::zoom);
            const CRect plot = chart.GetInnerRect();
            int line = plot.Height();
            for (CXGraphAxis* a : ys)
                line = std::min(line, a->m_nLength);
            const QPoint from(plot.left + plot.Width() * 3 / 10, plot.bottom - line * 7 / 10);
            const QPoint to(plot.left + plot.Width() * 6 / 10, plot.bottom - line * 3 / 10);
            const std::vector<CAxisRange> before = ranges();
            DragInChart(chart, from, to);
            const std::vector<CAxisRange> zoomed = ranges();
            for (size_t i = 0; i < ys.size(); ++i)
            {
                EXPECT_FALSE(zoomed[i].autoScale) << "y" << i;
                EXPECT_LT(zoomed[i].max - zoomed[i].min, 0.6 * (before[i].max - before[i].min))
                    << "y" << i << " not zoomed: " << zoomed[i] << " from " << before[i];
            }
            printf("zoomed: torque %s, speed %s, power %s\n",
                   (std::ostringstream() << zoomed[0]).str().c_str(),
                   (std::ostringstream() << zoomed[1]).str().c_str(),
                   (std::ostringstream() << zoomed[2]).str().c_str());
            ShootScreen(frame, "running-zoomed");
            expectHeldThroughRefreshes(zoomed, "the zoom");
            if (::testing::Test::HasFatalFailure())
                return;
            ShootScreen(frame, "running-zoomed-later");

            // Zoom out: the y axes are the curves' again and follow them.
            PickFromContextMenu(chart, CGraphicDisplayWnd::ID_ZOOM_OUT);
            for (size_t i = 0; i < ys.size(); ++i)
            {
                EXPECT_TRUE(ys[i]->GetAutoScale()) << "y" << i << " after Zoom out";
                EXPECT_GT(ys[i]->m_dMax - ys[i]->m_dMin, 1.5 * (zoomed[i].max - zoomed[i].min))
                    << "y" << i << " after Zoom out";
            }

            // A pan of 40 pixels upwards: the curves follow the hand, the ranges go down.
            PickFromContextMenu(chart, CGraphicDisplayWnd::ID_PAN);
            ASSERT_EQ(chart.GetMode(), CXGraph::pan);
            Wait(500);
            const QPoint grip(plot.left + plot.Width() / 2, plot.top + plot.Height() / 2);
            const std::vector<CAxisRange> unpanned = ranges();
            DragInChart(chart, grip, grip - QPoint(0, 40));
            const std::vector<CAxisRange> panned = ranges();
            for (size_t i = 0; i < ys.size(); ++i)
                EXPECT_LT(panned[i].min, unpanned[i].min) << "y" << i << " not panned";
            expectHeldThroughRefreshes(panned, "the pan");
            if (::testing::Test::HasFatalFailure())
                return;
            // Zoom out: the y axes leave the panned ranges.
            PickFromContextMenu(chart, CGraphicDisplayWnd::ID_ZOOM_OUT);
            for (size_t i = 0; i < ys.size(); ++i)
                EXPECT_NE(ys[i]->m_dMin, panned[i].min) << "y" << i << " after Zoom out";

            // The end: every point, the y axes scaled to them.
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 35000)) << "still measuring";
            ASSERT_TRUE(PumpUntil([&] { return frame.m_iLastStatusId == 5270; }, 10000)) << "not ready again";
            Wait(300);
            for (size_t i = 0; i < ys.size(); ++i)
            {
                CXGraphDataSerie* curve = chart.GetCurve(static_cast<int>(i));
                const int count = diagram->m_pGraphicDisplay->GetPointCount(static_cast<int>(i));
                ASSERT_GT(count, 100);
                double lo = 1e300, hi = -1e300;
                for (int k = 0; k < count; ++k)
                {
                    lo = std::min(lo, curve->GetY(k));
                    hi = std::max(hi, curve->GetY(k));
                }
                EXPECT_TRUE(ys[i]->GetAutoScale()) << "y" << i << " at the end";
                EXPECT_LE(ys[i]->m_dMin, lo) << "y" << i << " at the end";
                EXPECT_GE(ys[i]->m_dMax, hi) << "y" << i << " at the end";
            }
            ShootScreen(frame, "running-end");
        });
    EXPECT_EQ(code, 0);
}
