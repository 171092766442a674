#include "display/CGraphicDisplayWnd.h"

#include "GuiFixture.h"
#include "display/chart/CChartPage.h"
#include "display/chart/CLabelDlg.h"
#include "display/chart/CNiceSliderCtrl.h"
#include "display/chart/CRangeSlider.h"
#include "display/chart/CXGraph.h"
#include "platform/CMenuRunner.h"
#include "platform/CTabCtrl.h"

#include <QTest>
#include <cmath>
#include <vector>

namespace
{
// Counts the chart's paints: a redraw is one synchronous paint.
class CPaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class GraphicDisplayWndTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.Create("DiagramViewParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 500), nullptr, 0));
        ASSERT_TRUE(
            wnd.Create("GraphicDisplayWnd", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 500), &parent, 500));
        ASSERT_TRUE(wnd.CreateDisplay(&parent, 500, 0));
        chart = wnd.GetChart();
        // The axis rounds an autoscaled range to its ticks at each paint; the tests read the
        // ranges the window sets.
        XAxis().SetAutoScale(false);
        Flush();
    }
    void TearDown() override
    {
        SetMenuRunner(nullptr);
        wnd.DestroyWindow();
        parent.DestroyWindow();
    }
    // Curve c with n points of x = i * step and y = f(i), shown with its axis and fitted.
    template <class F> void Fill(int c, int n, double step, F f)
    {
        wnd.ClearCurve(c);
        for (int i = 0; i < n; ++i)
            wnd.AddPoint(c, i * step, f(i));
        wnd.showCurve(c, 1, 1, 1);
    }
    CXGraphAxis& XAxis() { return *chart->GetXAxis(0); }
    std::pair<double, double> XRange()
    {
        double a, b, s;
        XAxis().GetRange(&a, &b, &s);
        return {a, b};
    }
    std::pair<double, double> RangeThumbs()
    {
        double a, b;
        wnd.GetRangeSlider()->GetRange(a, b);
        return {a, b};
    }
    CRect RectIn(CWnd* w)
    {
        CRect r;
        w->GetWindowRect(&r);
        wnd.ScreenToClient(&r);
        return r;
    }

    CWnd parent;
    CGraphicDisplayWnd wnd;
    CXGraph* chart = nullptr;
};
} // namespace

TEST_F(GraphicDisplayWndTest, CreationMakesTenHiddenCurvesTenAxesAndTheSliderStrips)
{
    ASSERT_EQ(chart->GetCurveCount(), 10);
    ASSERT_EQ(chart->GetYAxisCount(), 10);
    ASSERT_EQ(chart->GetXAxisCount(), 1);
    EXPECT_FALSE(XAxis().m_bShowCurveMarkers);
    EXPECT_FALSE(chart->IsLegendShown());
    for (int c = 0; c < 10; ++c)
    {
        SCOPED_TRACE(c);
        CXGraphDataSerie* curve = wnd.GetCurve(c);
        EXPECT_FALSE(curve->GetVisible());
        EXPECT_EQ(curve->GetLineWidth(), 1);
        // The chart draws from the store's buffer, which holds no points yet.
        EXPECT_EQ(curve->GetPoints(), wnd.GetDataManager().getBuffer(c));
        EXPECT_EQ(wnd.GetDataManager().getCount(c), 0);
        EXPECT_EQ(wnd.GetPointCount(c), 0);
        EXPECT_EQ(chart->GetYAxis(c)->GetVisible(), c == 0);
        EXPECT_EQ(chart->GetYAxis(c)->m_strTitle, CString(""));
    }
    EXPECT_EQ(wnd.GetCurve(10), nullptr);
    EXPECT_EQ(wnd.GetPointCount(10), -1);
    EXPECT_EQ(wnd.GetVersion(), CString("1.01"));
    EXPECT_FALSE(wnd.CreateDisplay(&parent, 500, 0));

    // Position slider on top, range slider at the bottom, the chart between, all full width.
    EXPECT_EQ(RectIn(wnd.GetPositionSlider()), CRect(0, 0, 800, 20));
    EXPECT_EQ(RectIn(wnd.GetRangeSlider()), CRect(0, 480, 800, 500));
    EXPECT_EQ(RectIn(chart), CRect(0, 20, 800, 480));
    EXPECT_EQ(wnd.GetPositionSlider()->GetRangeMax(), 10000);
    wnd.MoveWindow(0, 0, 600, 300);
    EXPECT_EQ(RectIn(chart), CRect(0, 20, 600, 280));
    EXPECT_EQ(RectIn(wnd.GetRangeSlider()), CRect(0, 280, 600, 300));

    // The hidden property sheet with its caption; no page yet, so no tab.
    CChartPage* sheet = wnd.GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(sheet->GetWindowText(), CString("XGraph-Properties"));
    ASSERT_NE(sheet->GetTabCtrl(), nullptr);
}

TEST_F(GraphicDisplayWndTest, GrowthHandsTheChartTheNewBufferAtOnce)
{
    Fill(2, 10000, 0.001, [](int i) { return std::sin(i * 0.01); });
    const TDataPoint* first = wnd.GetDataManager().getBuffer(2);
    ASSERT_EQ(wnd.GetCurve(2)->GetPoints(), first);
    // A window on the last second, as a long measurement shows it.
    wnd.GetChart()->GetXAxis(0)->SetRange(9.0, 10.0);
    wnd.GetChart()->GetYAxis(2)->SetRange(-0.5, 0.5);
    EXPECT_EQ(wnd.AddPoint(2, 10.0, 5.0), 10001);
    // The buffer may have moved or grown in place; the chart draws from wherever it is now.
    const TDataPoint* grown = wnd.GetDataManager().getBuffer(2);
    EXPECT_EQ(wnd.GetDataManager().getCapacity(2), 20000);
    // Re-registered before the new point went in: the count before it.
    EXPECT_EQ(wnd.GetCurve(2)->GetPoints(), grown);
    EXPECT_EQ(wnd.GetCurve(2)->GetCount(), 10000);
    EXPECT_DOUBLE_EQ(wnd.GetCurve(2)->GetX(9999), 9.999);
    // The same points: the axes keep their ranges instead of spanning every point.
    double from = 0, to = 0, step = 0;
    wnd.GetChart()->GetXAxis(0)->GetRange(&from, &to, &step);
    EXPECT_DOUBLE_EQ(from, 9.0);
    EXPECT_DOUBLE_EQ(to, 10.0);
    wnd.GetChart()->GetYAxis(2)->GetRange(&from, &to, &step);
    EXPECT_DOUBLE_EQ(from, -0.5);
    EXPECT_DOUBLE_EQ(to, 0.5);
    // A curve the chart was never given is not registered by a growth.
    EXPECT_EQ(wnd.AddPoint(10, 1, 1), -1);
    EXPECT_EQ(wnd.AddPoint(-1, 1, 1), -1);

    // The store's ceiling: the count stays and the window reports the store full.
    wnd.DataManager().SetPointCeiling(20000);
    for (int i = 10001; i < 20000; ++i)
        wnd.AddPoint(2, i * 0.001, 0);
    EXPECT_FALSE(wnd.IsStoreFull());
    EXPECT_EQ(wnd.AddPoint(2, 20.0, 0), 20000);
    EXPECT_EQ(wnd.AddPoint(2, 20.001, 0), 20000);
    EXPECT_TRUE(wnd.IsStoreFull());
}

TEST_F(GraphicDisplayWndTest, ClearedCurveCountsNoPointsWhileTheChartKeepsItsOld)
{
    Fill(0, 50, 1.0, [](int i) { return double(i); });
    EXPECT_EQ(wnd.GetPointCount(0), 50);
    ASSERT_TRUE(wnd.ClearCurve(0));
    EXPECT_FALSE(wnd.ClearCurve(10));
    EXPECT_EQ(wnd.GetPointCount(0), 0);
    // The chart keeps the old points, hidden.
    EXPECT_EQ(wnd.GetCurve(0)->GetCount(), 50);
    EXPECT_FALSE(wnd.GetCurve(0)->GetVisible());
    // A refresh without a new point leaves it at 0; new points count from the start.
    wnd.showCurve(0, 1, 1, 0);
    wnd.SetXRange(0, 10);
    EXPECT_EQ(wnd.GetPointCount(0), 0);
    wnd.AddPoint(0, 7.0, 7.0);
    wnd.AddPoint(0, 8.0, 8.0);
    EXPECT_EQ(wnd.GetPointCount(0), 2);
    wnd.showCurve(0, 1, 1, 0);
    EXPECT_EQ(wnd.GetCurve(0)->GetCount(), 2);
    EXPECT_EQ(wnd.GetPointCount(0), 2);
    EXPECT_DOUBLE_EQ(wnd.GetCurve(0)->GetX(0), 7.0);
}

TEST_F(GraphicDisplayWndTest, RangesAndIntervalModes)
{
    Fill(0, 11, 1.0, [](int i) { return double(i); });
    Fill(1, 5, 0.5, [](int i) { return double(i); }); // x 0 to 2
    // Reversed limits are ordered; equal ones keep the fields while the axis widens them.
    struct Case
    {
        double from, to, axisMin, axisMax;
    };
    for (const Case& c : {Case{8, 2, 2, 8}, Case{2, 8, 2, 8}, Case{5, 5, 4, 6}})
    {
        wnd.SetXRange(c.from, c.to);
        EXPECT_EQ(XRange(), std::make_pair(c.axisMin, c.axisMax)) << c.from << " " << c.to;
        EXPECT_EQ(wnd.GetFrom(), std::min(c.from, c.to));
        EXPECT_EQ(wnd.GetTo(), std::max(c.from, c.to));
    }

    // Mode 0: the whole range over the curves; the sliders follow.
    wnd.ApplyIntervalMode(0);
    EXPECT_EQ(XRange(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(RangeThumbs(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(wnd.GetPositionSlider()->GetPos(), 10000);

    // Mode 1 follows the newest point with the width, which the slider update must not change.
    wnd.SetIntervalWidth(4.0);
    EXPECT_EQ(XRange(), std::make_pair(6.0, 10.0));
    for (int i = 11; i <= 20; ++i)
        wnd.AddPoint(0, i, i);
    wnd.showCurve(0, 1, 1, 0);
    wnd.ApplyIntervalMode(1);
    EXPECT_EQ(XRange(), std::make_pair(16.0, 20.0));
    EXPECT_EQ(wnd.GetIntervalWidth(), 4.0);
    EXPECT_EQ(RangeThumbs(), std::make_pair(16.0, 20.0));

    // A width of 0 leaves the interval where it was.
    wnd.SetIntervalWidth(0.0);
    EXPECT_EQ(XRange(), std::make_pair(16.0, 20.0));
    EXPECT_EQ(wnd.GetIntervalMode(), 1);
}

TEST_F(GraphicDisplayWndTest, SliderBurstGivesOneAxisChangeAndOneRedraw)
{
    Fill(0, 101, 0.1, [](int i) { return double(i % 7); });
    wnd.SetXRange(0, 10);
    CPaintCounter counter;
    chart->Host()->installEventFilter(&counter);
    CRangeSlider* range = wnd.GetRangeSlider();
    for (int i = 0; i < 10; ++i)
    {
        range->SetRange(1.0 + i * 0.1, 9.0);
        wnd.SendMessage(WM_RANGE_CHANGED, 2, 0);
        Advance(4);
    }
    EXPECT_EQ(XRange(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(counter.paints, 0);
    EXPECT_DOUBLE_EQ(wnd.GetIntervalWidth(), 9.0 - 1.9);
    // The position slider moved with the interval's end: 9 of a largest x of 10.
    EXPECT_EQ(wnd.GetPositionSlider()->GetPos(), 9000);
    Advance(50);
    Flush();
    EXPECT_EQ(XRange(), std::make_pair(1.9, 9.0));
    EXPECT_EQ(counter.paints, 1);
    Advance(500);
    EXPECT_EQ(counter.paints, 1);

    // The position slider's scroll moves the interval's end and keeps its width.
    wnd.GetPositionSlider()->SetPos(5000);
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5000),
                    reinterpret_cast<LPARAM>(wnd.GetPositionSlider()->GetSafeHwnd()));
    // The end at half the largest x; the start a width before it, but not below 0.
    EXPECT_EQ(RangeThumbs(), std::make_pair(0.0, 5.0));
    Advance(50);
    EXPECT_EQ(XRange(), std::make_pair(0.0, 5.0));
    chart->Host()->removeEventFilter(&counter);
}

TEST_F(GraphicDisplayWndTest, ZoomShowsTheZoomedRangeOnTheSliders)
{
    Fill(0, 101, 0.1, [](int i) { return double(i % 7); });
    wnd.SetXRange(0, 10);
    XAxis().SetCurrentRange(2.5, 7.5);
    wnd.SendMessage(WM_XGRAPH_ZOOM_CHANGED, 0, reinterpret_cast<LPARAM>(chart));
    EXPECT_EQ(RangeThumbs(), std::make_pair(2.5, 7.5));
    double a, b;
    wnd.GetRangeSlider()->GetVisualMinMax(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(2.5, 7.5));
    EXPECT_EQ(wnd.GetPositionSlider()->GetPos(), 7500);
}

TEST_F(GraphicDisplayWndTest, ContextMenuOffersTheItemsThatHaveTexts)
{
    CRecordingMenuRunner runner;
    SetMenuRunner(&runner);
    auto open = [&]
    {
        wnd.SendMessage(WM_XGRAPH_RBUTTONUP, 0, reinterpret_cast<LPARAM>(chart));
        Flush();
    };
    auto texts = [&]
    {
        std::vector<CString> out;
        for (const auto& item : runner.shown.back())
            out.push_back(item.separator ? CString("-") : item.text);
        return out;
    };

    // All thirteen defaults: twelve items, a separator and the properties.
    open();
    ASSERT_EQ(runner.shown.size(), 1u);
    std::vector<CString> all = texts();
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(all[0], CString("Selektieren"));
    EXPECT_EQ(all[11], CString("Rücksetzen"));
    EXPECT_EQ(all[12], CString("-"));
    EXPECT_EQ(all[13], CString("Eigenschaften"));

    // The application's texts: six items, no separator, no properties.
    const char* english[13] = {"", "Zoom in", "Zoom out",    "Scrolling", "Cursor", "Grid on/off",
                               "", "",        "show Legend", "",          "",       "",
                               ""};
    wnd.SetSelectMenuText(english[0]);
    wnd.SetZoomInMenuText(english[1]);
    wnd.SetZoomOutMenuText(english[2]);
    wnd.SetPanMenuText(english[3]);
    wnd.SetCursorMenuText(english[4]);
    wnd.SetGridMenuText(english[5]);
    wnd.SetFitXMenuText(english[6]);
    wnd.SetFitYMenuText(english[7]);
    wnd.SetLegendMenuText(english[8]);
    wnd.SetCurveOnOffMenuText(english[9]);
    wnd.SetMeasureMenuText(english[10]);
    wnd.SetResetMenuText(english[11]);
    wnd.SetPropertiesMenuText(english[12]);
    open();
    const std::vector<CRecordingMenuRunner::Item>& items = runner.shown.back();
    const std::vector<std::pair<UINT, CString>> expected = {{60001, "Zoom in"},     {60002, "Zoom out"},
                                                            {60003, "Scrolling"},   {60004, "Cursor"},
                                                            {60005, "Grid on/off"}, {60008, "show Legend"}};
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].id, expected[i].first);
        EXPECT_EQ(items[i].text, expected[i].second);
        EXPECT_FALSE(items[i].checked);
    }

    // Picking the legend item shows the legend; the next menu checks it.
    runner.answers = {60008};
    open();
    EXPECT_TRUE(chart->IsLegendShown());
    open();
    EXPECT_TRUE(runner.shown.back()[5].checked);

    // Picking zoom in switches the chart's zoom mode with interaction on.
    chart->SetInteraction(false);
    runner.answers = {60001};
    open();
    EXPECT_TRUE(chart->GetInteraction());
    EXPECT_EQ(chart->GetMode(), CXGraph::zoom);

    // No texts at all: no menu.
    using Setter = void (CGraphicDisplayWnd::*)(const CString&);
    for (Setter set : {&CGraphicDisplayWnd::SetZoomInMenuText, &CGraphicDisplayWnd::SetZoomOutMenuText,
                       &CGraphicDisplayWnd::SetPanMenuText, &CGraphicDisplayWnd::SetCursorMenuText,
                       &CGraphicDisplayWnd::SetGridMenuText, &CGraphicDisplayWnd::SetLegendMenuText})
        (wnd.*set)("");
    const size_t before = runner.shown.size();
    open();
    EXPECT_EQ(runner.shown.size(), before);
}

TEST_F(GraphicDisplayWndTest, GridAndResetHandlers)
{
    const bool xGrid = XAxis().m_bShowGrid;
    chart->GetYAxis(3)->m_bShowGrid = !chart->GetYAxis(3)->m_bShowGrid;
    const bool yGrid3 = chart->GetYAxis(3)->m_bShowGrid;
    wnd.SendMessage(WM_COMMAND, CGraphicDisplayWnd::ID_GRID, 0);
    EXPECT_EQ(XAxis().m_bShowGrid, !xGrid);
    EXPECT_EQ(chart->GetYAxis(3)->m_bShowGrid, !yGrid3);
    EXPECT_EQ(chart->GetYAxis(0)->m_bShowGrid, !xGrid);

    wnd.SendMessage(WM_COMMAND, CGraphicDisplayWnd::ID_PAN, 0);
    EXPECT_EQ(chart->GetMode(), CXGraph::pan);
    wnd.DisableInteraction();
    EXPECT_FALSE(chart->GetInteraction());
    EXPECT_EQ(chart->GetMode(), CXGraph::none);
    // A mode handler switches interaction back on.
    wnd.SendMessage(WM_COMMAND, CGraphicDisplayWnd::ID_MEASURE, 0);
    EXPECT_TRUE(chart->GetInteraction());
    EXPECT_EQ(chart->GetMode(), CXGraph::measure);
}

TEST_F(GraphicDisplayWndTest, ReadoutAfterTheMouseRestsOnTheFirstVisibleCurve)
{
    parent.ShowWindow(SW_SHOW);
    // Curve 1 alone: a flat line at 10.25 over x 0 to 10.
    Fill(1, 21, 0.5, [](int) { return 10.25; });
    wnd.SetCurveName(1, "Torque");
    wnd.SetXAxisLabel("t [s]");
    chart->RenderSurface();
    // An x range of a quarter pixel per step puts 2.5 exactly on a pixel.
    for (int pass = 0; pass < 2; ++pass)
    {
        wnd.SetXRange(0, XAxis().m_nLength / 4.0);
        chart->RenderSurface();
    }
    chart->GetYAxis(1)->SetAutoScale(false);
    CPoint on;
    ASSERT_TRUE(CurveValueToPixel(chart, 1, 2.5, 10.25, &on));
    ASSERT_EQ(XAxis().PixelToValue(on.x), 2.5);
    auto move = [&](CPoint p)
    {
        QTest::mouseMove(chart->Host(), QPoint(p.x, p.y));
        Flush();
    };
    move(CPoint(on.x - 1, on.y));
    move(on);
    Advance(1999);
    EXPECT_FALSE(wnd.IsReadoutShown());
    Advance(1);
    ASSERT_TRUE(wnd.IsReadoutShown());
    CXGraphLabel* label = wnd.GetReadoutLabel();
    EXPECT_TRUE(label->GetVisible());
    EXPECT_EQ(label->GetText(), CString("Kurve 2\n2.500000 t [s]\r\n10.250000 Torque"));
    // At the point, as large as the default box or as its text needs.
    EXPECT_EQ(label->m_rect.left, on.x);
    EXPECT_EQ(label->m_rect.top, on.y);
    EXPECT_GE(label->m_rect.Width(), 100);
    EXPECT_EQ(label->m_rect.Height(), 50);

    // Delete on the selected read-out label leaves it with the window.
    const size_t objects = chart->Objects().size();
    const CPoint inside(on.x + 50, on.y + 25);
    chart->OnMouseMove(0, inside);
    chart->OnLButtonDown(MK_LBUTTON, inside);
    chart->OnLButtonUp(0, inside);
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_DELETE;
    chart->PreTranslateMessage(&msg);
    EXPECT_EQ(chart->Objects().size(), objects);
    Flush();
    Advance(2999);
    EXPECT_TRUE(label->GetVisible());
    Advance(1);
    EXPECT_FALSE(label->GetVisible());
    EXPECT_FALSE(wnd.IsReadoutShown());

    // With curve 0 visible too, resting on curve 1 shows nothing: curve 0's miss comes first.
    Fill(0, 21, 0.5, [](int i) { return double(i); });
    wnd.SetXRange(0, XAxis().m_nLength / 4.0);
    chart->GetYAxis(0)->SetRange(100, 200); // curve 0 far below the plot
    chart->RenderSurface();
    move(CPoint(on.x - 1, on.y));
    move(on);
    Advance(5000);
    EXPECT_FALSE(wnd.IsReadoutShown());

    // A click ends with -1: no read-out either.
    wnd.ClearCurve(0);
    chart->RenderSurface();
    move(CPoint(on.x - 1, on.y));
    move(on);
    QTest::mouseClick(chart->Host(), Qt::LeftButton, {}, QPoint(on.x, on.y));
    Flush();
    Advance(5000);
    EXPECT_FALSE(wnd.IsReadoutShown());
}

TEST_F(GraphicDisplayWndTest, DialogTextsGoIntoTheSheetsPages)
{
    const DlgTextTable& chartTexts = wnd.GetChartDlgTexts();
    ASSERT_GE(chartTexts.size(), 4u);
    EXPECT_EQ(chartTexts[0].nID, -1);
    EXPECT_EQ(chartTexts[1].nID, -2);
    EXPECT_EQ(chartTexts[1].strText, CString("Diagramm"));
    EXPECT_EQ(chartTexts[3].strText, CString("Übernehmen"));
    EXPECT_EQ(wnd.GetAxisDlgTexts().size(), 4u + 19u);
    EXPECT_EQ(wnd.GetCurveDlgTexts().size(), 4u + 13u);

    // A page on the chart tab (any child template serves); the sheet makes the axis and curve
    // pages when it shows.
    CChartPage* sheet = wnd.GetPropertySheet();
    auto* page = new CDialog;
    ASSERT_TRUE(page->Create(204, sheet->GetTabCtrl()));
    sheet->m_pChartDlg = page;
    wnd.SetChartDlgTexts({{-1, "Settings"}, {-2, "Chart"}, {1360, "Read it"}, {9999, "nowhere"}});
    wnd.SetAxisDlgTexts({{-2, "Axis"}});
    wnd.SetCurveDlgTexts({});
    wnd.SendMessage(WM_COMMAND, CGraphicDisplayWnd::ID_PROPERTIES, 0);
    EXPECT_TRUE(sheet->IsWindowVisible());
    EXPECT_EQ(sheet->GetWindowText(), CString("Settings"));
    EXPECT_EQ(page->GetWindowText(), CString("Chart"));
    EXPECT_EQ(page->GetDlgItem(1360)->GetWindowText(), CString("Read it"));
    CTabCtrl* tabs = sheet->GetTabCtrl();
    // The curve table has no page text, so its page gets no tab.
    ASSERT_EQ(tabs->GetItemCount(), 2);
    EXPECT_EQ(tabs->GetItemText(0), CString("Chart"));
    EXPECT_EQ(tabs->GetItemText(1), CString("Axis"));
    // Applying again rebuilds the tabs rather than adding to them.
    wnd.ApplyDlgTexts();
    EXPECT_EQ(tabs->GetItemCount(), 2);
}

TEST_F(GraphicDisplayWndTest, ReadoutLabelsPropertiesOpenTheLabelDialog)
{
    CXGraphLabel* label = wnd.GetReadoutLabel();
    ASSERT_NE(label, nullptr);
    label->m_crBackColor = RGB(200, 220, 240);
    label->m_nFormat = DT_RIGHT;
    CRecordingMenuRunner runner;
    runner.answers = {CXGraphLabel::kPropertiesId};
    SetMenuRunner(&runner);
    std::vector<UINT> opened;
    CDialog::SetModalStartHook(
        [&](CDialog& dlg)
        {
            opened.push_back(dlg.GetTemplateId());
            auto* d = dynamic_cast<CLabelDlg*>(&dlg);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->m_BkColor.GetColor(), RGB(200, 220, 240));
            EXPECT_EQ(d->m_cbAlignment.GetCurSel(), 2);
            ASSERT_EQ(d->m_cbCurve.GetCount(), chart->GetCurveCount());
            EXPECT_EQ(d->m_cbCurve.GetLBText(0).Left(3), CString("01 "));
            dlg.EndDialog(IDCANCEL);
        });
    label->ShowContextMenu();
    CDialog::SetModalStartHook(nullptr);
    SetMenuRunner(nullptr);
    EXPECT_EQ(opened, std::vector<UINT>{CLabelDlg::kTemplateId});
}

TEST_F(GraphicDisplayWndTest, PropertiesShowTheThreePagesWithTheirTexts)
{
    wnd.SendMessage(WM_COMMAND, CGraphicDisplayWnd::ID_PROPERTIES, 0);
    CChartPage* sheet = wnd.GetPropertySheet();
    EXPECT_TRUE(sheet->IsWindowVisible());
    EXPECT_EQ(sheet->GetWindowText(), CString("Einstellungen"));
    CTabCtrl* tabs = sheet->GetTabCtrl();
    ASSERT_EQ(tabs->GetItemCount(), 3);
    EXPECT_EQ(tabs->GetItemText(0), CString("Diagramm"));
    EXPECT_EQ(tabs->GetItemText(1), CString("Achse"));
    EXPECT_EQ(tabs->GetItemText(2), CString("Meßkurve"));
    EXPECT_EQ(sheet->GetPage(0)->GetDlgItem(1001)->GetWindowText(), CString("Hintergrund"));
    EXPECT_EQ(sheet->GetPage(1)->GetDlgItem(6002)->GetWindowText(), CString("Bez. Schriftart"));
    EXPECT_EQ(sheet->GetPage(2)->GetDlgItem(5002)->GetWindowText(), CString("Übernehmen"));
    EXPECT_TRUE(sheet->GetPage(0)->IsWindowVisible());
    EXPECT_FALSE(sheet->GetPage(2)->IsWindowVisible());
}

TEST_F(GraphicDisplayWndTest, PictureWithThreeCurvesSlidersLegendAndReadout)
{
    parent.ShowWindow(SW_SHOW);
    const char* names[3] = {"Torque", "Speed", "Angle"};
    for (int c = 0; c < 3; ++c)
    {
        Fill(c, 3001, 0.01,
             [c](int i) { return (c + 1) * 10.0 * std::sin(i * 0.01 * (c + 1) * 0.4) + c * 5; });
        wnd.SetCurveName(c, names[c]);
        wnd.SetCurveColor(c, c == 0 ? RGB(220, 0, 0) : c == 1 ? RGB(0, 0, 220) : RGB(0, 140, 0));
    }
    wnd.SetXAxisLabel("t [s]");
    wnd.SetYAxisLabel(0, "Nm");
    wnd.SetYAxisLabel(1, "1/min");
    wnd.SetYAxisLabel(2, "°");
    wnd.ApplyIntervalMode(0);
    chart->ShowLegend(true);
    wnd.Redraw();
    chart->RenderSurface();
    CPoint on;
    ASSERT_TRUE(CurveValueToPixel(chart, 0, 6.0, wnd.GetCurve(0)->GetY(600), &on));
    QTest::mouseMove(chart->Host(), QPoint(on.x, on.y - 1));
    Flush();
    QTest::mouseMove(chart->Host(), QPoint(on.x, on.y));
    Flush();
    Advance(2000);
    EXPECT_TRUE(wnd.IsReadoutShown());
    const QString path = SaveWindowPng(wnd.Host(), "graphic_display_wnd");
    EXPECT_FALSE(path.isEmpty());
}

// A fitted curve's axes span all its points whatever the store held before; NaN takes no part.
TEST_F(GraphicDisplayWndTest, AFittedCurveSpansAllItsPointsAfterEveryRefill)
{
    const double nan = std::nan("");
    struct Case
    {
        std::vector<std::pair<double, double>> points;
        double minX, maxX, minY, maxY;
    };
    const Case cases[] = {
        {{{0, 5}, {1, -2}, {2, 7}, {3, 1}}, 0, 3, -2, 7},
        {{{nan, nan}, {4, 3}, {-1, nan}, {2, -8}}, -1, 4, -8, 3},
        // Fewer points than before, then more: none of the earlier ones may count.
        {{{10, 100}, {11, 50}}, 10, 11, 50, 100},
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, -1}}, 0, 5, -1, 4},
    };
    for (int curve : {0, 2})
        for (const Case& c : cases)
        {
            wnd.ClearCurve(curve);
            for (const auto& [x, y] : c.points)
                wnd.AddPoint(curve, x, y);
            wnd.showCurve(curve, 1, 1, 1);
            double from = 0, to = 0, step = 0;
            chart->GetXAxis(0)->GetRange(&from, &to, &step);
            EXPECT_DOUBLE_EQ(from, c.minX) << curve << " " << c.points.size();
            EXPECT_DOUBLE_EQ(to, c.maxX) << curve << " " << c.points.size();
            chart->GetYAxis(curve)->GetRange(&from, &to, &step);
            EXPECT_DOUBLE_EQ(from, c.minY) << curve << " " << c.points.size();
            EXPECT_DOUBLE_EQ(to, c.maxY) << curve << " " << c.points.size();
        }
}

TEST_F(GraphicDisplayWndTest, TheChartIsToldXNeverFallsOnlyForThePointsItDraws)
{
    // The chart leaves out the points beyond the plot by bisection when x never falls; told so
    // wrongly it would leave out points that show.
    Fill(0, 50, 1.0, [](int i) { return double(i); });
    EXPECT_TRUE(wnd.GetCurve(0)->m_bXNeverFallsKnown);
    // A cleared curve: the chart keeps its old count while new points overwrite the first.
    ASSERT_TRUE(wnd.ClearCurve(0));
    wnd.AddPoint(0, 30.0, 1.0);
    wnd.AddPoint(0, 0.5, 1.0);
    EXPECT_FALSE(wnd.GetCurve(0)->m_bXNeverFallsKnown);
    wnd.showCurve(0, 1, 1, 0);
    EXPECT_FALSE(wnd.GetCurve(0)->m_bXNeverFallsKnown);
    Fill(0, 20, 0.5, [](int i) { return double(i % 3); });
    EXPECT_TRUE(wnd.GetCurve(0)->m_bXNeverFallsKnown);
    wnd.AddPoint(0, std::nan(""), 1.0);
    wnd.showCurve(0, 1, 1, 0);
    EXPECT_FALSE(wnd.GetCurve(0)->m_bXNeverFallsKnown);
}
