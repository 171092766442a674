/*
 * Joins a chart, two sliders and a point store whose buffers the chart draws from directly.
 * AddPoint fills the store, showCurve registers a curve's buffer and count with the chart, and
 * SetXRange moves the x axis and then the sliders. In the other direction a slider move sets
 * m_dFrom and m_dTo and starts a timer that applies them, while a zoom in the chart is read back
 * into the sliders. m_bBusy, m_bSliderUpdate and m_bSyncing stop these paths from triggering one
 * another. Pictures are painted on a separate thread from a copy of the chart, so adding or
 * clearing points waits for it first.
 */
#include "display/CGraphicDisplayWnd.h"

#include "display/chart/CChartPage.h"
#include "display/chart/CNiceSliderCtrl.h"
#include "display/chart/CRangeSlider.h"
#include "display/chart/CXGraph.h"
#include "platform/CSliderCtrl.h"

#include <QImage>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>

namespace
{
// The position slider's right end, which stands for the largest newest x of the curves.
constexpr int kSliderMax = 10000;
} // namespace

CGraphicDisplayWnd::CGraphicDisplayWnd() : m_pDataManager(std::make_unique<CDataManager>())
{
    static const char* const kMenuTexts[13] = {"Selektieren",
                                               "Zoom in",
                                               "Zoom out",
                                               "Verschieben",
                                               "Cursor",
                                               "Raster ein/aus",
                                               "Auf X-Achse einpassen",
                                               "Auf Y-Achse einpassen",
                                               "Legende anzeigen",
                                               "Graph ein/aus",
                                               "Graph ausmessen",
                                               "Rücksetzen",
                                               "Eigenschaften"};
    for (int i = 0; i < 13; ++i)
        m_strMenuTexts[i] = kMenuTexts[i];
}

// The thread writes written and error, and EndPicture reads them only after the join, so they need
// no lock. The thread must be joined before the job is destroyed, because destroying a joinable
// std::thread ends the program.
struct CGraphicDisplayWnd::PictureJob
{
    std::unique_ptr<CXGraph> copy;
    std::thread thread;
    bool written = false;
    int error = 0; // why the file was not written
};

CGraphicDisplayWnd::~CGraphicDisplayWnd()
{
    // A picture still being written reaches its file before the points go.
    WaitForPicture();
    m_pPicture.reset();
    // The sheet first: its window belongs to the chart's.
    delete m_pChartPage;
    m_pChartPage = nullptr;
    delete m_pChart;
    m_pChart = nullptr;
    m_pReadoutLabel = nullptr;
    delete m_pRangeSlider;
    m_pRangeSlider = nullptr;
    delete m_pPositionSlider;
    m_pPositionSlider = nullptr;
    // The chart drew straight from these buffers, so they are unmapped only after it is deleted.
    m_pDataManager->freeAll();
}

// ---- creation ----

bool CGraphicDisplayWnd::CreateDisplay(CWnd* parent, int, int)
{
    m_pParent = parent;
    if (m_pChart)
        return false;
    CRect client;
    GetClientRect(&client);
    m_pChart = new CXGraph;
    if (!m_pChart->Create(CXGraph::kClassName, "", WS_CHILD | WS_VISIBLE, client, this, 0))
    {
        delete m_pChart;
        m_pChart = nullptr;
        return false;
    }
    m_pChart->SetInnerColor(m_crInnerColor);
    m_pChart->SetBackColor(m_crBackColor);
    m_pChart->SetGraphColor(m_crGraphColor);

    // A throw-away curve makes x axis 0 and y axis 0; the axes stay when it goes.
    TDataPoint start[2] = {};
    m_pChart->SetData(start, 2, 0, 0, 0, true, false, false);
    m_pChart->ShowLegend(false);
    m_pReadoutLabel = m_pChart->InsertLabel("");
    m_pReadoutLabel->SetVisible(false);
    // Timer 3 and the next read-out still use the label: the chart's Delete key must not free it.
    m_pReadoutLabel->m_bHeld = true;
    // The curve has to go before this method returns, because its points lie in a local array.
    if (m_pChart->GetCurveCount() > 0)
        m_pChart->RemoveCurve(0);
    if (m_pChart->GetXAxisCount() > 0)
    {
        m_pChart->GetXAxis(0)->m_bShowCurveMarkers = false;
        m_strXAxisFormat = m_pChart->GetXAxis(0)->GetDisplayFmt();
    }

    m_pPositionSlider = new CNiceSliderCtrl;
    if (m_pPositionSlider->CreateEx(
            WS_EX_CLIENTEDGE, "msctls_trackbar32", "",
            WS_CHILD | WS_BORDER | WS_TABSTOP | TBS_AUTOTICKS | TBS_BOTH | TBS_NOTICKS,
            CRect(0, 0, client.Width(), m_nPositionSliderHeight), this, kPositionSliderId))
    {
        m_pPositionSlider->ShowWindow(SW_SHOW);
        m_pPositionSlider->SetNotifyWindow(this);
        m_pPositionSlider->SetRange(0, kSliderMax, FALSE);
    }
    m_pRangeSlider = new CRangeSlider;
    m_pRangeSlider->Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, client.Width(), m_nRangeSliderHeight), this,
                           kRangeSliderId);
    m_pRangeSlider->ShowWindow(SW_SHOW);

    m_pChartPage = new CChartPage;
    m_pChartPage->SetChart(m_pChart);
    m_pChartPage->CreateSheet(m_pChart);
    LayoutChildren();

    // The chart refuses a curve without points, so each one gets 30 samples (x 0 to 9, y 0 to 2)
    // to have its curve and axis set up. The samples are cleared again at the end; the store then
    // has counts of 0 but keeps the buffers.
    for (int c = 0; c < kCurves; ++c)
    {
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 3; ++y)
                AddPoint(c, x, y);
        showCurve(c, 1, 1, 1);
    }
    for (int c = 0; c < kCurves; ++c)
        showCurve(c, 1, 0, 0);
    for (int c = 0; c < kCurves; ++c)
        SetCurveLineWidth(c, 1);
    for (int c = 0; c < kCurves; ++c)
        SetYAxisLabel(c, "");
    for (int c = 0; c < kCurves; ++c)
        ClearCurve(c);
    SetDefaultDlgTexts();
    return true;
}

// ---- points and curves ----

int CGraphicDisplayWnd::AddPoint(int curve, double x, double y)
{
    // The picture's copy still reads these points. The test keeps the usual call cheap, as points
    // arrive often and a picture is rarely under way.
    if (m_pPicture)
        WaitForPicture();
    CCritLock lock(m_Lock);
    // Passing this makes a growing buffer call OnBufferGrown from inside addPoint, with m_Lock
    // still held.
    return m_pDataManager->addPoint(curve, x, y, this);
}

void CGraphicDisplayWnd::SetStoreMemoryBudget(std::size_t bytes, int curves)
{
    CCritLock lock(m_Lock);
    // The store looks at the budget only when a buffer must grow. Lowering it therefore takes no
    // points away, and a buffer that is already open can still be filled to its capacity.
    m_pDataManager->SetMemoryBudget(bytes, curves);
}

// Runs before the new point is stored, so count covers only the points already there: at the first
// doubling the chart is handed 10000 points. A curve that was never registered is skipped, since
// showCurve will fetch the current buffer itself.
void CGraphicDisplayWnd::OnBufferGrown(int curve, TDataPoint* buffer, int count)
{
    // The chart must never draw from the freed buffer: hand it the new one at once. The points
    // are the same, so the axes keep their ranges: scaling them to every point would have the next
    // paint draw a long measurement whole.
    if (!m_pChart || !m_pRegistered[curve])
        return;
    if (CXGraphDataSerie* given = m_pChart->SetData(buffer, count, curve, 0, curve, false, false, false))
        given->SetXNeverFalls(m_pDataManager->XNeverFalls(curve));
    m_pRegistered[curve] = buffer;
}

bool CGraphicDisplayWnd::ClearCurve(int curve)
{
    // Waits before taking the lock, as the next points will overwrite the old ones from the start
    // of the same buffer.
    WaitForPicture();
    {
        CCritLock lock(m_Lock);
        if (!m_pDataManager->clearCurve(curve))
            return false;
    }
    // Called after the inner block has released the lock, which showCurve takes itself. With a
    // count of 0 the chart refuses the registration, so hiding the curve is what removes the old
    // points from view.
    showCurve(curve, 0, 0, 0);
    return true;
}

void CGraphicDisplayWnd::showCurve(int curve, BOOL visible, BOOL axisVisible, BOOL fit)
{
    // A call that comes while showCurve or SetXRange is at work is dropped, not queued.
    if (m_bBusy)
        return;
    CCritLock lock(m_Lock);
    m_bBusy = true;
    if (curve >= 0 && curve < kCurves && m_pChart)
    {
        TDataPoint* buffer = m_pDataManager->getBuffer(curve);
        // A curve gets its buffer with its first point; until then there is nothing to register.
        // This early return has to clear m_bBusy itself, or later calls would be ignored.
        if (!buffer)
        {
            m_bBusy = false;
            return;
        }
        // The chart ignores a registration of no points and keeps the old ones. The fit takes the
        // store's extents: the chart's own would read every point at every refresh. A y range the
        // user zoomed or panned stays in force; Zoom out then shows the fit.
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        CXGraphDataSerie* given =
            m_pChart->SetData(buffer, m_pDataManager->getCount(curve), curve, 0, curve, false, false, false);
        // Refused (no points), the chart keeps drawing the old count while new points overwrite
        // them from the start: then it must look at them itself.
        if (m_pChart->GetCurveCount() > curve)
            m_pChart->GetCurve(curve)->SetXNeverFalls(given && m_pDataManager->XNeverFalls(curve));
        if (given && fit && m_pDataManager->getExtents(curve, &minX, &maxX, &minY, &maxY))
        {
            m_pChart->GetXAxis(0)->SetRange(minX, maxX);
            if (m_pChart->GetYAxisCount() > curve)
                m_pChart->GetYAxis(curve)->FitRange(minY, maxY);
        }
        m_pRegistered[curve] = buffer;
        if (m_pChart->GetCurveCount() > curve)
        {
            CXGraphDataSerie* serie = m_pChart->GetCurve(curve);
            serie->SetMarker(1);
            serie->SetMarkerSize(1);
            if (m_pChart->GetYAxisCount() > curve)
            {
                CXGraphAxis* axis = m_pChart->GetYAxis(curve);
                // Curve 0's axis stays visible even when the caller asks for none. The placement
                // below is 0 for curves 0 to 7 and 1 for those from 8 on, and changes only for an
                // axis the caller wants shown.
                axis->SetVisible(curve == 0 || axisVisible);
                if (axisVisible)
                    axis->m_nPlacement = curve < 8 ? 0 : 1;
            }
            m_pChart->SetCurveVisible(curve, visible != FALSE);
        }
        // Busy: only the interval fields change; the caller sets the x range itself.
        ApplyIntervalMode(m_nIntervalMode);
    }
    m_bBusy = false;
}

int CGraphicDisplayWnd::GetPointCount(int curve)
{
    CCritLock lock(m_Lock);
    if (curve < 0 || curve >= kCurves)
        return -1;
    if (!m_pChart || curve >= m_pChart->GetCurveCount())
        return 0;
    // The chart knows only the count of its last registration, while the store runs ahead of it or
    // has been cleared. With 500 points registered and 520 stored this gives 500; after a clear
    // the store's 0 wins.
    return std::min(m_pChart->GetCurve(curve)->GetCount(), m_pDataManager->getCount(curve));
}

CXGraphDataSerie* CGraphicDisplayWnd::GetCurve(int curve)
{
    return ValidCurve(curve) ? m_pChart->GetCurve(curve) : nullptr;
}

// ---- visible interval ----

void CGraphicDisplayWnd::SetXRange(double from, double to)
{
    if (m_bBusy)
        return;
    m_bBusy = true;
    CCritLock lock(m_Lock);
    if (HasXAxis())
    {
        // Bounds given the wrong way round are swapped, so 8 to 3 becomes 3 to 8; equal bounds
        // pass unchanged.
        if (!(to > from))
            std::swap(from, to);
        m_pChart->GetXAxis(0)->SetRange(from, to);
        m_dFrom = from;
        m_dTo = to;
        UpdateSliders();
        Redraw();
    }
    m_bBusy = false;
}

void CGraphicDisplayWnd::SetIntervalWidth(double width)
{
    m_dIntervalWidth = width;
    ApplyIntervalMode(1);
}

// Mode 1 shows the last m_dIntervalWidth up to the newest x, and other modes show the whole
// extent. With x from 0 to 50 and a width of 20, mode 1 gives 30 to 50 and mode 0 gives 0 to 50.
// The start may lie before the first point: x from 0 to 5 with the same width gives -15 to 5. In
// mode 1 a width of zero leaves the interval as it was.
void CGraphicDisplayWnd::ApplyIntervalMode(int mode)
{
    m_nIntervalMode = mode;
    const double largest = m_pDataManager->getAbsoluteXMax();
    const double smallest = m_pDataManager->getAbsoluteXMin();
    // Without points there is no extent: the interval stays where it was.
    if (smallest <= largest)
    {
        if (mode == 1)
        {
            if (m_dIntervalWidth > DBL_EPSILON)
            {
                m_dFrom = largest - m_dIntervalWidth;
                m_dTo = largest;
            }
        }
        else
        {
            m_dFrom = smallest;
            m_dTo = largest;
        }
    }
    SetXRange(m_dFrom, m_dTo);
}

void CGraphicDisplayWnd::Redraw()
{
    if (!m_pChart || !m_pChart->IsCreated())
        return;
    m_pChart->Invalidate(TRUE);
    m_pChart->UpdateWindow();
}

int CGraphicDisplayWnd::SliderPosition(double to) const
{
    const double largest = m_pDataManager->getAbsoluteXMax();
    const double pos = to / largest * kSliderMax;
    // The division comes first because a zero divisor only yields infinity or NaN, which this test
    // catches. The conversion to int needs both the test and the clamp, as it is undefined for a
    // value outside int's range. With a largest x of 100, an interval ending at 25 gives position
    // 2500.
    if (largest == 0.0 || !std::isfinite(largest) || !std::isfinite(pos))
        return 0;
    return static_cast<int>(std::clamp(pos, 0.0, double(kSliderMax)));
}

void CGraphicDisplayWnd::UpdateSliders()
{
    m_bSliderUpdate = true;
    if (m_pRangeSlider)
    {
        m_pRangeSlider->SetMinMax(m_dFrom, m_dTo);
        m_pRangeSlider->SetRange(m_dFrom, m_dTo);
        m_pRangeSlider->SetVisualMinMax(m_dFrom, m_dTo);
    }
    if (m_pPositionSlider && m_pPositionSlider->IsCreated())
        m_pPositionSlider->SetPos(SliderPosition(m_dTo));
    // Has to be reset on every way out, or OnIntervalChange would ignore the user from then on.
    m_bSliderUpdate = false;
}

LRESULT CGraphicDisplayWnd::OnIntervalChange(WPARAM, LPARAM)
{
    // The corrections the range slider reports while UpdateSliders sets it are our own
    // interval passing through; taking them would overwrite the interval width with a thumb
    // pair that is only half set.
    if (m_bSyncing || m_bSliderUpdate || !m_pRangeSlider)
        return 0;
    m_pRangeSlider->GetRange(m_dFrom, m_dTo);
    // The dragged width is kept, so that mode 1 and the position slider go on with it.
    m_dIntervalWidth = m_dTo - m_dFrom;
    double largest = m_pDataManager->getAbsoluteXMax();
    // Also covers a store without points, whose largest x is -DBL_MAX; the divisor below stays
    // positive.
    if (largest < DBL_EPSILON)
        largest = DBL_EPSILON;
    const double pos = m_dTo / largest * kSliderMax;
    m_bSyncing = true;
    if (m_pPositionSlider && m_pPositionSlider->IsCreated())
        m_pPositionSlider->SetPos(
            std::isfinite(pos) ? static_cast<int>(std::clamp(pos, 0.0, double(kSliderMax))) : 0);
    // The chart follows only when the timer runs out. Each further move starts the wait anew, so a
    // drag does not redraw a long curve at every step.
    KillTimer(kIntervalTimer);
    m_nTimer1 = SetTimer(kIntervalTimer, kSliderDelayMs);
    m_bSyncing = false;
    return 0;
}

void CGraphicDisplayWnd::OnHScroll(UINT code, UINT pos, CWnd* bar)
{
    if (!m_bSyncing && m_pPositionSlider && bar == m_pPositionSlider && m_pRangeSlider)
    {
        const double largest = m_pDataManager->getAbsoluteXMax();
        const double smallest = m_pDataManager->getAbsoluteXMin();
        m_nSliderPos = m_pPositionSlider->GetPos();
        if (smallest <= largest)
        {
            // The reverse of SliderPosition. With a largest x of 200, position 5000 ends the
            // interval at 100, and a width of 30 starts it at 70. Position 500 ends it at 10,
            // where the start is held at 0 instead of -20.
            m_dTo = m_nSliderPos * largest / kSliderMax;
            if (m_dIntervalWidth > DBL_EPSILON)
                m_dFrom = std::max(m_dTo - m_dIntervalWidth, 0.0);
            else
                m_dFrom = smallest;
            m_bSyncing = true;
            // The pair can be reversed: without a width and with x starting at 50, position 0
            // gives a start of 50 and an end of 0. The range slider is not given such a pair, and
            // ApplySliderInterval puts the bounds in order.
            if (m_dTo >= m_dFrom)
            {
                m_pRangeSlider->SetRange(m_dFrom, m_dTo);
                m_pRangeSlider->SetVisualMinMax(m_dFrom, m_dTo);
            }
            // While UpdateSliders runs, SetXRange has already set the axis, so no delayed change
            // is needed.
            if (!m_bSliderUpdate)
            {
                KillTimer(kIntervalTimer);
                m_nTimer1 = SetTimer(kIntervalTimer, kSliderDelayMs);
            }
            m_bSyncing = false;
        }
    }
    CWnd::OnHScroll(code, pos, bar);
}

void CGraphicDisplayWnd::ApplySliderInterval()
{
    if (!HasXAxis())
        return;
    // An interval without width is not passed on; the axis keeps its range and the chart is only
    // redrawn.
    if (std::fabs(m_dTo - m_dFrom) > DBL_EPSILON)
        m_pChart->GetXAxis(0)->SetRange(std::min(m_dFrom, m_dTo), std::max(m_dFrom, m_dTo));
    Redraw();
}

void CGraphicDisplayWnd::OnTimer(UINT_PTR id)
{
    // All three are one-shot.
    KillTimer(id);
    switch (id)
    {
    case kIntervalTimer:
        m_nTimer1 = 0;
        ApplySliderInterval();
        break;
    case kReadoutTimer:
        m_nTimer2 = 0;
        ShowReadout();
        break;
    case kReadoutHideTimer:
        m_nTimer3 = 0;
        HideReadout();
        break;
    default:
        CWnd::OnTimer(id);
        break;
    }
}

// ---- chart notifications ----

LRESULT CGraphicDisplayWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The cases break instead of returning, so the chart's messages still reach the base class
    // after being handled here.
    switch (message)
    {
    case WM_XGRAPH_ZOOM_CHANGED:
        OnZoomChanged();
        break;
    case WM_XGRAPH_CURVE_SELECTED:
        // WPARAM is unsigned; going through LPARAM brings back a negative number such as -1, which
        // OnCurveSelected treats as no curve.
        OnCurveSelected(static_cast<int>(static_cast<LPARAM>(wParam)));
        break;
    case WM_XGRAPH_RBUTTONUP:
        ShowContextMenu();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CGraphicDisplayWnd::OnZoomChanged()
{
    if (!HasXAxis())
        return;
    double step = 0.0;
    // The chart has already zoomed, so the axis is the source here: the interval is read from it
    // and passed to the sliders, and the axis is not set again.
    m_pChart->GetXAxis(0)->GetRange(&m_dFrom, &m_dTo, &step);
    if (m_pRangeSlider)
    {
        m_pRangeSlider->SetRange(m_dFrom, m_dTo);
        m_pRangeSlider->SetVisualMinMax(m_dFrom, m_dTo);
        m_pRangeSlider->Invalidate();
        m_pRangeSlider->UpdateWindow();
    }
    if (m_pPositionSlider && m_pPositionSlider->IsCreated())
        m_pPositionSlider->SetPos(SliderPosition(m_dTo));
}

void CGraphicDisplayWnd::OnCurveSelected(int curve)
{
    if (m_bReadoutShown)
    {
        Redraw();
        m_bReadoutShown = false;
    }
    if (m_nReadoutDelay > 0)
    {
        // Only a second notification naming a curve in a row starts the wait.
        KillTimer(kReadoutTimer);
        m_nTimer2 = 0;
        if (m_nSelectedCurve >= 0)
            m_nTimer2 = SetTimer(kReadoutTimer, static_cast<UINT>(m_nReadoutDelay));
    }
    // Stored last, because the test above needs the curve of the previous notification.
    m_nSelectedCurve = curve;
}

// ---- the picture apart from the window ----

void CGraphicDisplayWnd::BeginPicture(const CString& file, HWND notify, UINT message, WPARAM tag)
{
    // Blocks until the earlier picture is written and drops its result, which can no longer be
    // asked for.
    if (m_pPicture)
        EndPicture();
    auto job = std::make_unique<PictureJob>();
    int width = 0;
    int height = 0;
    if (m_pChart && m_pChart->IsCreated())
    {
        CRect client;
        m_pChart->GetClientRect(&client);
        width = client.Width();
        height = client.Height();
        // The size and the copy are taken here, before the thread starts, so that it does not
        // touch the live chart.
        job->copy = m_pChart->CopyForPicture();
    }
    // Moving the unique_ptr into m_pPicture leaves the job at its address, so the thread's plain
    // pointer stays valid.
    PictureJob* j = job.get();
    job->thread = std::thread(
        [j, file, width, height, notify, message, tag]
        {
            // Without a chart nothing is written, yet the message is still posted; EndPicture then
            // returns false with error 0.
            if (j->copy)
            {
                j->written = CXGraph::WritePicture(j->copy->PaintPicture(width, height), file);
                // errno belongs to the thread that made the failing call, so it is saved here,
                // straight after the write.
                j->error = j->written ? 0 : errno;
            }
            ::PostMessage(notify, message, tag, 0);
        });
    m_pPicture = std::move(job);
}

void CGraphicDisplayWnd::WaitForPicture()
{
    // A joined thread is no longer joinable, so further calls return at once. The job itself
    // stays, holding its result until EndPicture takes it.
    if (!m_pPicture || !m_pPicture->thread.joinable())
        return;
    m_pPicture->thread.join();
    // The copy is a window object of the GUI thread: it goes here, not on the painter's thread.
    m_pPicture->copy.reset();
}

// Waits for the picture if need be and hands out its result once: the job is destroyed here, and a
// second call returns false with error 0. Both fields are read between the join and the reset.
bool CGraphicDisplayWnd::EndPicture(int* error)
{
    if (error)
        *error = 0;
    if (!m_pPicture)
        return false;
    WaitForPicture();
    const bool written = m_pPicture->written;
    if (error)
        *error = m_pPicture->error;
    m_pPicture.reset();
    return written;
}
