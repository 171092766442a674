/*
 * Draws the curves of a running measurement in a form view and writes their picture at the end. A
 * start through PrepareForMeasurement takes the channels from the settings, clears the ranges and
 * sets the refresh timer; each sample then goes through AddMeasuredSample into the chart, while
 * RefreshDiagram adjusts the axes on the timer. AutoStoreDiagram stops the drawing and begins a
 * picture whose completion comes back as a posted message; FinishPicture then carries on the end
 * of the measurement. The frame is reached through FrameHost, which may give null. Channel
 * numbers, the pending-picture flags and the x range are the state these steps share.
 */
#include "CAFormDiagram.h"

#include "IDisplayViewHost.h"

#include "app/CEnvironment.h"
#include "display/chart/CXGraphDataSerie.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CControlBar.h"
#include "platform/CDialog.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "platform/MemoryInfo.h"
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/stat.h>

namespace
{
// Channel numbers are the settings' iSource values: 1 is the running time, 2 to 5 are measured
// variables, and -1 stands for an axis that is off.
constexpr int CHANNEL_TIME = 1;
constexpr int KIND_TORQUE_ANGLE = MEASURAND_ANGLE;
constexpr int KIND_TORQUE_SPEED_POWER = MEASURAND_SPEED;
// The range starts inverted, so the first sample sets both ends: min(1e99, 3.2) and max(-1e99,
// 3.2) both give 3.2. As long as the minimum is above the maximum, no sample has arrived.
constexpr double RANGE_MIN_START = 1e99;
constexpr double RANGE_MAX_START = -1e99;
// Below this newest time every refresh shows the whole run with the y axes fitted.
constexpr double FULL_VIEW_SECONDS = 5.0;
// From this effective sampling period on the time axis shows the whole run, not a window.
constexpr double WINDOW_INTERVAL_LIMIT = 0.05;
// Sampling periods below this are redrawn every FAST_RATE_REFRESH_MS.
constexpr double FAST_RATE_PERIOD = 0.02;
// The inset is the margin at the left and top; the shrink is taken from width and height. An area
// 400 wide gives a chart of 381 from 9 to 390, which leaves 10 at the right.
constexpr int FRAME_INSET = 9;
constexpr int FRAME_SHRINK = 19;
// COLORREF holds blue in the high byte and red in the low one, so the three curves are blue, red
// and green in that order.
constexpr COLORREF CURVE_COLOURS[3] = {0xFF0000, 0x0000FF, 0x008000};
// The status text of a page that is ready again.
constexpr UINT STATUS_READY = 5270;

// False for the time, for 0 and for the -1 of an axis that is off, so callers need no separate
// test for an unused axis.
bool IsMeasuredVariable(int channel)
{
    return channel >= 2 && channel <= 5;
}

double Rounded(double value, int decimals)
{
    return CEnvironment::RoundToDecimals(value, decimals);
}

// The unit text of a settings row for the measured variable.
CString UnitText(const CMeasureAdjustSettings* settings, int row, int measurandId, int languageOffset)
{
    // Missing settings or a unit without a text id give an empty string, for which BuildAxisLabel
    // puts in its own substitute.
    if (!settings)
        return CString();
    const int unitId = CMeasureAdjustSettings::GetUnitTextId(
        static_cast<int>(settings->m_psMeasureAdjust->sRows[row].iUnitIndex), measurandId);
    return unitId > 0 ? LangText(static_cast<UINT>(unitId), languageOffset) : CString();
}

DlgTextTable Table(std::initializer_list<std::pair<int, const char*>> rows)
{
    DlgTextTable table;
    for (const auto& [id, text] : rows)
        table.push_back({id, text});
    return table;
}
} // namespace

CAFormDiagram::CAFormDiagram() : CFormView(IDD) {}

CAFormDiagram::~CAFormDiagram() = default;

// Until OnInitialUpdate has stored the frame, the application's main window is asked instead. The
// result is null when that window does not implement the interface, so callers must test it.
IDiagramViewHost* CAFormDiagram::FrameHost() const
{
    return m_pMainFrame ? m_pMainFrame : dynamic_cast<IDiagramViewHost*>(AfxGetMainWnd());
}

int CAFormDiagram::LanguageOffset() const
{
    IDiagramViewHost* host = FrameHost();
    // Without a host the offset is 1000; SetChartTexts takes only 0 as German, so the chart's menu
    // then gets its other texts.
    return host ? host->GetLanguageOffset() : 1000;
}

void CAFormDiagram::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_DIAGRAM, m_wndGraphicDisplay);
}

// ---- creation and the framework's handlers ----

void CAFormDiagram::OnInitialUpdate()
{
    // Registration with the frame, the chart's creation and the zero points belong to the first
    // update alone; a repeat would add ten more zero points to each curve.
    if (!m_bFirstUpdate)
    {
        CFormView::OnInitialUpdate();
        return;
    }
    CFormView::OnInitialUpdate();
    CWnd* main = AfxGetMainWnd();
    m_pMainFrame = dynamic_cast<IDiagramViewHost*>(main);
    // The pointer travels as a plain number, so it is made a CWnd pointer first: the receiver has
    // to turn it back into exactly that type before casting further.
    if (main)
        main->PostMessage(WM_REGISTER_DIAGRAM, reinterpret_cast<WPARAM>(static_cast<CWnd*>(this)),
                          REGISTER_VIEW_MARK);
    if (m_wndGraphicDisplay.IsCreated())
        m_wndGraphicDisplay.CreateDisplay(this, IDC_DIAGRAM, 0);
    // The pointer is set only once the chart exists. Where it stays null the other methods skip
    // their drawing, but channels, ranges and running time are still kept.
    if (m_wndGraphicDisplay.GetChart())
    {
        m_pGraphicDisplay = &m_wndGraphicDisplay;
        // The picture before any measurement: ten zero points on each of the three curves.
        for (int n = 0; n < 10; ++n)
            for (int c = 0; c < 3; ++c)
                m_pGraphicDisplay->AddPoint(c, 0.0, 0.0);
        for (int c = 0; c < 3; ++c)
            m_pGraphicDisplay->showCurve(c, 1, 1, 1);
        for (int c = 0; c < 3; ++c)
            m_pGraphicDisplay->SetCurveLineWidth(c, 1);
    }
    SetChartTexts();
    m_bFirstUpdate = FALSE;
}

// Alt in a floating bar gives the focus to the main window, so its menu can take the key.
BOOL CAFormDiagram::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_SYSKEYDOWN && msg->wParam == VK_MENU)
    {
        CControlBar* bar = nullptr;
        // Climbs the parents to the nearest control bar; a view with no bar above it ends with
        // null and keeps the focus.
        for (CWnd* w = GetParent(); w && !bar; w = w->GetParent())
            bar = dynamic_cast<CControlBar*>(w);
        if (bar && bar->IsFloating())
            if (CWnd* main = AfxGetMainWnd())
                main->SetFocus();
    }
    // The key is passed on in either case; the focus change does not consume it.
    return CFormView::PreTranslateMessage(msg);
}

// The diagram window covers the view and paints itself right after it; the view has nothing of
// its own to draw.
void CAFormDiagram::OnPaint()
{
    CFormView::OnPaint();
}

void CAFormDiagram::OnShowWindow(BOOL show, UINT status)
{
    CFormView::OnShowWindow(show, status);
    // Showing the view reads the language and, before the first measurement, the channels again,
    // so changes made while it was hidden appear now.
    if (show && m_pMainFrame && !m_pMainFrame->IsStartPending())
        SetChartTexts();
}

// Whoever sizes the view, the diagram window keeps its margin inside it.
void CAFormDiagram::OnSize(UINT type, int cx, int cy)
{
    CFormView::OnSize(type, cx, cy);
    // A view smaller than the margins would give a negative size; the chart then gets 0 instead.
    if (m_wndGraphicDisplay.IsCreated())
        m_wndGraphicDisplay.SetWindowPos(nullptr, FRAME_INSET, FRAME_INSET, std::max(0, cx - FRAME_SHRINK),
                                         std::max(0, cy - FRAME_SHRINK), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAFormDiagram::ResizeToBar(HWND bar, int left, int top, int right, int bottom)
{
    IDiagramViewHost* host = FrameHost();
    // Only the diagram's own bar may size the view. The test of the handle itself keeps a null bar
    // from matching a host that has no bar yet.
    if (!host || !bar || bar != host->GetDiagramBarHandle())
        return;
    const int w = right - left;
    const int h = bottom - top;
    // The view is the bar's client area: the bar places it beside its caption, so the view only
    // takes the area's size. Moved to the bar's corner it would cover the caption and close box.
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_wndGraphicDisplay.IsCreated())
        m_wndGraphicDisplay.SetWindowPos(nullptr, left + FRAME_INSET, top + FRAME_INSET,
                                         std::max(0, w - FRAME_SHRINK), std::max(0, h - FRAME_SHRINK),
                                         SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- measurement ----

void CAFormDiagram::TakeChannelsFromSettings()
{
    IDiagramViewHost* host = FrameHost();
    const CMeasureAdjustSettings* settings = host ? host->DiagramMeasureSettings() : nullptr;
    if (!settings)
        return;
    const MeasureAdjustStruct& s = *settings->m_psMeasureAdjust;
    for (int a = AXIS_X; a <= AXIS_Y3; ++a)
    {
        m_bChannelOn[a] = s.sAxes[a].bShown != 0;
        // An axis that is not shown loses its source as well: with -1 it fails the tests for time
        // and for measured variables, and ConfigureAxesAndCurves gives it no label.
        m_iChannel[a] = m_bChannelOn[a] ? static_cast<int>(s.sAxes[a].iSource) : -1;
    }
}

// The timer runs at two thirds of the sampling period, but not below MIN_REFRESH_MS. A period of
// 1.5 s gives 1500 ms and from that 2 * 1500 / 3 = 1000 ms, if the minimum is no larger.
UINT CAFormDiagram::RefreshPeriodOf(double samplePeriod)
{
    const double msExact = samplePeriod * 1000.0;
    // Written as a negated comparison so that NaN takes this branch too; converting such a value
    // or one beyond int would be undefined. Dividing before doubling keeps the constant in range:
    // 715827882 * 2 = 1431655764.
    if (!(msExact < static_cast<double>(INT32_MAX)))
        return static_cast<UINT>(INT32_MAX / 3 * 2);
    const int ms = static_cast<int>(msExact);
    if (ms < static_cast<int>(MIN_REFRESH_MS))
        return MIN_REFRESH_MS;
    // The doubling is done in 64 bits, because twice a large millisecond count no longer fits an
    // int.
    return std::max(MIN_REFRESH_MS, static_cast<UINT>(2 * static_cast<int64_t>(ms) / 3));
}

// Sets up a run, on empty curves or, with clearCurves false, on the ones already there. In the
// second case the points, their count, the store-full state and the memory budget stay as they
// were.
void CAFormDiagram::PrepareForMeasurement(BOOL clearCurves)
{
    // A picture still pending is completed first, with its message and its end handling, so that
    // these do not fall into the new run and the old curves are not cleared beneath it.
    FinishPicture();
    m_bGraphMeasureStart = true;
    m_bWarmUpDone = false;
    // The count goes down with each plotted sample: the first leaves 1, the second reaches 0 and
    // ends the warm-up. Until then RefreshDiagram leaves the chart alone unless it rescales.
    m_iWarmUpCount = 2;
    // Values noted from an earlier run must not pass as rows of this one.
    std::fill(std::begin(m_bLastRowKnown), std::end(m_bLastRowKnown), false);
    if (clearCurves)
    {
        if (m_pGraphicDisplay)
            m_pGraphicDisplay->ClearCurve(0);
        ResetPointCount();
        if (m_pGraphicDisplay)
        {
            m_pGraphicDisplay->ClearCurve(1);
            m_pGraphicDisplay->ClearCurve(2);
            // Cancels a zoom, pan or cursor mode of the chart and resets its zoom.
            m_pGraphicDisplay->DisableInteraction();
            m_pGraphicDisplay->EnableInteraction();
            m_pGraphicDisplay->ResetStoreFull();
        }
        // With this flag left set, AddMeasuredSample would only move the time on and plot nothing.
        m_bStoreFull = false;
    }
    if (m_pGraphicDisplay)
        m_pGraphicDisplay->RestoreXAxisFormat();
    IDiagramViewHost* host = FrameHost();
    if (const CMeasureAdjustSettings* settings = host ? host->DiagramMeasureSettings() : nullptr)
    {
        const MeasureAdjustStruct& s = *settings->m_psMeasureAdjust;
        m_dInterval = s.dSamplePeriod;
        // The time between points after the reduction: a period of 0.01 s reduced by 10 gives 0.1
        // s, which is above WINDOW_INTERVAL_LIMIT, so the time axis shows the whole run.
        m_dEffectiveInterval = static_cast<double>(s.iRateReduction) * s.dSamplePeriod;
        TakeChannelsFromSettings();
        // From here on SetChartTexts no longer reads the channels from the settings, so a later
        // change there cannot relabel the measured curves.
        m_bChannelsFromMeasurement = true;
    }
    // Has to come before the memory budget: it may switch off y axes without a usable channel, and
    // the budget counts the axes that are on.
    ConfigureAxesAndCurves(LanguageOffset());
    if (m_iChannel[AXIS_X] == CHANNEL_TIME)
        m_dCurrentX = 0.0;
    if (m_iChannel[AXIS_X] >= CHANNEL_TIME && m_iChannel[AXIS_X] <= 5)
    {
        m_dXMin = RANGE_MIN_START;
        m_dXMax = RANGE_MAX_START;
    }
    // The clock for runs whose x axis is not the time; it starts at zero like the time axis does.
    m_dOwnTime = 0.0;
    if (clearCurves)
        TakeMemoryBudget();
    // The base period counts here, not the reduced one. The first refresh may change it again for
    // fast sampling.
    m_uRefreshPeriod = RefreshPeriodOf(m_dInterval);
    SetTimer(TIMER_REFRESH, m_uRefreshPeriod);
}

void CAFormDiagram::TakeMemoryBudget()
{
    if (!m_pGraphicDisplay)
        return;
    // The curves of this measurement share the budget; what their buffers hold from an earlier
    // one is theirs already and not counted as available.
    const CDataManager& store = m_pGraphicDisplay->GetDataManager();
    int curves = 0;
    std::uint64_t held = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (!m_bChannelOn[AXIS_Y1 + i])
            continue;
        ++curves;
        // A negative capacity is taken as 0, since the unsigned conversion would turn it into an
        // enormous amount of held memory.
        held += static_cast<std::uint64_t>(std::max(store.getCapacity(i), 0)) * sizeof(TDataPoint);
    }
    IDiagramViewHost* host = FrameHost();
    const std::uint64_t limit = host ? host->DiagramMemoryLimit() : 0;
    m_pGraphicDisplay->SetStoreMemoryBudget(PointMemoryBudget(held, AvailableMemoryBytes(), limit), curves);
}

void CAFormDiagram::SetPointLimit(BOOL on, int limit)
{
    m_bPointLimitOn = on != FALSE;
    m_iPointLimit = limit;
}

// Channels 3 and 4, angle and speed, share the second value, because a sample carries one or the
// other. Any other channel, the time and -1 included, gives 0.
double CAFormDiagram::ValueOfChannel(int channel, double value1, double value2, double value3)
{
    switch (channel)
    {
    case 2:
        return value1;
    case 3:
    case 4:
        return value2;
    case 5:
        return value3;
    default:
        return 0.0;
    }
}

// Rounds in place by the settings' decimals for the kind of sample. With torque and angle the
// third value stays as it is; for other kinds, or without settings, all three do.
void CAFormDiagram::RoundSampleToDecimals(double* value1, double* value2, double* value3, int kind)
{
    IDiagramViewHost* host = FrameHost();
    const CMeasureAdjustSettings* settings = host ? host->DiagramMeasureSettings() : nullptr;
    if (!settings || !value1 || !value2 || !value3)
        return;
    const MeasurandRow* rows = settings->m_psMeasureAdjust->sRows;
    const auto round = [](double* v, DWORD decimals)
    {
        // Zero needs no rounding and is skipped.
        if (*v != 0.0)
            *v = Rounded(*v, static_cast<int>(decimals));
    };
    if (kind == KIND_TORQUE_ANGLE)
    {
        round(value1, rows[ROW_TORQUE].iDecimals);
        round(value2, rows[ROW_ANGLE_STORE].iDecimals);
    }
    else if (kind == KIND_TORQUE_SPEED_POWER)
    {
        round(value1, rows[ROW_TORQUE].iDecimals);
        round(value2, rows[ROW_SPEED_STORE].iDecimals);
        round(value3, rows[ROW_POWER].iDecimals);
    }
}

// The last values are kept by measured variable, not by axis, so channel 5 lands at index 3
// whichever axis shows it. The time is not kept.
void CAFormDiagram::NoteLastRow(int channel, double value)
{
    // Channels 2 to 5 carry torque, angle, speed and power.
    if (channel >= 2 && channel <= 5)
    {
        m_dLastRow[channel - 2] = value;
        m_bLastRowKnown[channel - 2] = true;
    }
}

// Takes one sample: gives out its time, rounds it, widens the x range, averages through the host
// and adds a point to each curve in use.
void CAFormDiagram::AddMeasuredSample(double value1, double value2, double value3, double* timeOut, int kind)
{
    // The running time moves on at every call, at the point limit too: the frame's duration stop
    // reads it. On the time axis it is the x of the sample.
    const bool timeAxis = m_iChannel[AXIS_X] == CHANNEL_TIME;
    // With a measured variable on x, m_dCurrentX is overwritten by the sample, so the time needs
    // its own counter there. The reference picks the right one for the whole call.
    double& clock = timeAxis ? m_dCurrentX : m_dOwnTime;
    const double sampleTime = clock;
    if (timeOut)
        *timeOut = sampleTime;
    // Every way out of this method has to call this once. At an interval of 0.01 s the first
    // sample gets time 0 and the second 0.01; a missed call would hold back the duration stop.
    const auto advance = [&] { clock = sampleTime + m_dInterval; };

    // A full point store ends adding as the point limit does.
    if (m_bStoreFull || IsPointLimitReached())
    {
        advance();
        return;
    }
    RoundSampleToDecimals(&value1, &value2, &value3, kind);
    m_dLastValue[0] = value1;
    m_dLastValue[1] = value2;
    m_dLastValue[2] = value3;
    // After AutoStoreDiagram has ended the drawing, samples still update the last values and the
    // time, but no longer the curves or the range.
    if (!m_bGraphMeasureStart)
    {
        advance();
        return;
    }
    if (IsMeasuredVariable(m_iChannel[AXIS_X]))
        m_dCurrentX = ValueOfChannel(m_iChannel[AXIS_X], value1, value2, value3);
    // A sample of kind 0 may be plotted but does not widen the x range.
    if (kind != 0)
    {
        m_dXMin = std::min(m_dXMin, m_dCurrentX);
        m_dXMax = std::max(m_dXMax, m_dCurrentX);
    }
    if (!m_bWarmUpDone && --m_iWarmUpCount <= 0)
        m_bWarmUpDone = true;
    for (int i = 0; i < 3; ++i)
        m_dCurrentY[i] = ValueOfChannel(m_iChannel[AXIS_Y1 + i], value1, value2, value3);

    IDiagramViewHost* host = FrameHost();
    // False means that the host has no averaged value to draw yet. Slot 0 is the x value, slots 1
    // to 3 are the y axes; without a host each value passes unchanged.
    const auto average = [host](int slot, double value, double* out)
    {
        if (host)
            return host->AverageDiagramValue(slot, value, out);
        *out = value;
        return true;
    };
    // Only the measurement's first sample comes before the list's marker: it is always drawn.
    const bool firstSample = !host || !host->IsSampleListMarked();
    double x = m_dCurrentX;
    // The time is neither averaged nor rounded; only a measured variable on x goes through slot 0.
    if (!timeAxis)
    {
        double averaged = 0.0;
        if (average(0, m_dCurrentX, &averaged))
            x = Rounded(averaged, m_iDecimals[AXIS_X]);
        else if (firstSample)
            x = Rounded(m_dCurrentX, m_iDecimals[AXIS_X]);
    }
    for (int i = 0; i < 3; ++i)
    {
        // An axis that is off is left out before the averaging, so its slot gets no values.
        if (!m_bChannelOn[AXIS_Y1 + i] || !m_pGraphicDisplay)
            continue;
        double y = 0.0;
        if (average(i + 1, m_dCurrentY[i], &y))
            y = Rounded(y, m_iDecimals[AXIS_Y1 + i]);
        else if (firstSample)
            y = Rounded(m_dCurrentY[i], m_iDecimals[AXIS_Y1 + i]);
        else
            continue;
        // The count is the one returned for the last curve drawn; a sample that the averaging
        // holds back leaves it unchanged.
        m_iPointCount = m_pGraphicDisplay->AddPoint(i, x, y);
        NoteLastRow(m_iChannel[AXIS_Y1 + i], y);
        if (IsMeasuredVariable(m_iChannel[AXIS_X]))
            NoteLastRow(m_iChannel[AXIS_X], x);
    }
    if (m_pGraphicDisplay && m_pGraphicDisplay->IsStoreFull() && !m_bStoreFull)
    {
        // The points held stay and are stored as usual; the run ends here.
        m_bStoreFull = true;
        if (host)
        {
            host->PressMeasureStop();
            host->ShowDiagramMessage(LangText(5396, LanguageOffset()));
        }
    }
    advance();
}

// Refits or moves the axes and sets the timer for the next round. The final call shows the whole
// run once more and leaves the timer off.
void CAFormDiagram::RefreshDiagram(BOOL finalCall)
{
    IDiagramViewHost* host = FrameHost();
    if (host && host->IsTriggerWaiting())
    {
        // While the trigger is awaited the chart is not touched; the timer only looks again at its
        // own slower or faster pace, TRIGGER_WAIT_REFRESH_MS.
        KillTimer(TIMER_REFRESH);
        if (!finalCall)
            SetTimer(TIMER_REFRESH, TRIGGER_WAIT_REFRESH_MS);
        return;
    }
    KillTimer(TIMER_REFRESH);
    const int xChannel = m_iChannel[AXIS_X];
    const bool timeAxis = xChannel == CHANNEL_TIME;
    bool rescale = true;
    // The y axes are fitted during the first seconds on the time axis and at the final call. With
    // a measured variable on x they are fitted at the final call only.
    if (timeAxis && m_dXMax >= FULL_VIEW_SECONDS && !finalCall)
        rescale = false;
    if (IsMeasuredVariable(xChannel) && !finalCall)
        rescale = false;
    const bool shown = host && host->IsDiagramShown();
    // Without rescaling, work on a hidden diagram is saved; a rescale is done even when it is
    // hidden.
    if (m_pGraphicDisplay && (rescale || (m_bWarmUpDone && shown)))
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!m_bChannelOn[AXIS_Y1 + i])
                continue;
            m_pGraphicDisplay->showCurve(i, 1, 1, 1);
            if (rescale)
                m_pGraphicDisplay->SetYAxisAutoScale(i, 1);
        }
        // Before the first sample the range still holds the start's sentinels: the axis keeps
        // its range and its number format.
        if (m_dXMin <= m_dXMax)
        {
            if (timeAxis)
            {
                // With 30 s measured at an effective 0.01 s the axis becomes a 5 s window. At an
                // effective 0.1 s, or at the final call, it runs from the first to the newest
                // time.
                if (m_dXMax < FULL_VIEW_SECONDS || finalCall || m_dEffectiveInterval >= WINDOW_INTERVAL_LIMIT)
                    m_pGraphicDisplay->SetXRange(m_dXMin, m_dXMax);
                else
                    m_pGraphicDisplay->SetIntervalWidth(FULL_VIEW_SECONDS);
            }
            else if (IsMeasuredVariable(xChannel))
                m_pGraphicDisplay->SetXRange(m_dXMin, m_dXMax);
        }
    }
    // Replaces the period worked out at the start, which followed the sampling period and not the
    // eye's need.
    if (m_dInterval < FAST_RATE_PERIOD)
        m_uRefreshPeriod = FAST_RATE_REFRESH_MS;
    if (!finalCall)
        SetTimer(TIMER_REFRESH, m_uRefreshPeriod);
}

// ---- storage ----

bool CAFormDiagram::CreateStorageDirectory(const CString& path)
{
    if (path.IsEmpty())
        return false;
    // A directory that is already there counts as success. Only the last level is created, so a
    // missing parent gives false.
    return ::mkdir(path.GetString(), 0777) == 0 || errno == EEXIST;
}

bool CAFormDiagram::WriteBitmap(const CString& file)
{
    // Cleared first, so that a failure that sets no error number is not reported with an older
    // one.
    errno = 0;
    if (m_pGraphicDisplay && m_pGraphicDisplay->SaveBitmap(file))
        return true;
    // Saved at once, because the calls that build and show the message may change errno.
    const int error = errno;
    if (IDiagramViewHost* host = FrameHost())
        host->ShowDiagramMessage(PictureFailure(file, error));
    return false;
}

CString CAFormDiagram::PictureFailure(const CString& file, int error) const
{
    const int L = LanguageOffset();
    CString text = LangText(5395, L) + " '" + file + "'";
    // The system's reason is added only when there is a number for it; with 0 the message ends
    // after the quoted file name.
    if (error != 0)
        text += ": " + SystemErrorText(error, L);
    return text;
}

// With the sensor lost, the values, the status text and the focus stay untouched, but the busy
// cursor ends in both cases.
void CAFormDiagram::ReturnToReady()
{
    IDiagramViewHost* host = FrameHost();
    if (!host)
        return;
    if (!host->IsSensorLost())
    {
        host->UpdateMeasuredValues(5);
        host->SetStatusText(STATUS_READY);
        host->FocusMeasureStart();
    }
    host->EndBusyCursor();
}

// Call this after the storage is over: a close that was waiting for it goes ahead, otherwise the
// page learns that the measurement has stopped.
void CAFormDiagram::ContinueAfterStorage()
{
    IDiagramViewHost* host = FrameHost();
    if (!host)
        return;
    if (host->IsClosePending())
        host->PostCloseAfterStorage();
    else
        host->OnMeasureStopped();
}

void CAFormDiagram::AutoStoreDiagram()
{
    // One end stores one diagram: a second call before its picture is written changes nothing.
    if (m_bAutoStorePending)
        return;
    // Drawing ends here whatever the storage setting is, so the picture shows the curves as they
    // stood at the end.
    m_bGraphMeasureStart = false;
    IDiagramViewHost* host = FrameHost();
    if (!host)
        return;
    if (host->IsTriggerWaiting())
    {
        // Nothing is stored, but the page's end handling and a pending close still follow.
        ReturnToReady();
        ContinueAfterStorage();
        return;
    }
    CDocumentationSettings* docu = host->DiagramDocumentation();
    const DWORD mode = docu ? docu->m_psDocumentation->sAutoStorageDM.iSelected : 0;
    if (mode != DOCU_AUTO_STORAGE_DM_AUTO_INDEXED && mode != DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME)
    {
        ReturnToReady();
        return;
    }
    const CString directory = docu->DMTargetDirectory;
    // With the directory in place the end handling waits for FinishPicture. If it cannot be made,
    // the same handling runs here, with the message in between.
    if (CreateStorageDirectory(directory))
    {
        m_strStoreName = host->BuildDiagramFileName();
        m_bAutoStorePending = true;
        BeginPicture(m_strStoreName + ".bmp", PictureUse::AutoStore);
        return;
    }
    const int L = LanguageOffset();
    ReturnToReady();
    host->ShowDiagramMessage(LangText(5289, L) + " '" + directory + "' " + LangText(5290, L));
    ContinueAfterStorage();
}

void CAFormDiagram::BeginPicture(const CString& file, PictureUse use)
{
    // There is room for one pending picture: its use, file and flag are about to be overwritten,
    // so an earlier one is completed first.
    FinishPicture();
    m_bPicturePending = true;
    // Each picture gets its own number, by which WindowProc tells its message from a late one of
    // an earlier picture.
    ++m_uPictureSerial;
    m_ePictureUse = use;
    m_strPictureFile = file;
    IDiagramViewHost* host = FrameHost();
    if (host)
        host->PrepareDiagramBarForOutput(nullptr, nullptr);
    if (m_pGraphicDisplay)
        m_pGraphicDisplay->BeginPicture(file, GetSafeHwnd(), WM_DIAGRAM_PICTURE_WRITTEN, m_uPictureSerial);
    else
        PostMessage(WM_DIAGRAM_PICTURE_WRITTEN, m_uPictureSerial);
    if (host)
        host->RestoreDiagramBarAfterOutput();
}

// Reached by the written message, by a new picture or by the start of a measurement, whichever
// comes first; later calls find the flag cleared and do nothing.
void CAFormDiagram::FinishPicture()
{
    if (!m_bPicturePending)
        return;
    // Cleared before the host is called, since its messages and the end handling may lead back
    // here.
    m_bPicturePending = false;
    int error = 0;
    const bool written = m_pGraphicDisplay && m_pGraphicDisplay->EndPicture(&error);
    IDiagramViewHost* host = FrameHost();
    // A failed write is reported; the end of the measurement goes on as after a written one.
    if (!written && host)
        host->ShowDiagramMessage(PictureFailure(m_strPictureFile, error));
    switch (m_ePictureUse)
    {
    case PictureUse::AutoStore:
        // Cleared before the end handling, so that a measurement started from there can store its
        // own diagram.
        m_bAutoStorePending = false;
        ReturnToReady();
        ContinueAfterStorage();
        break;
    case PictureUse::SaveAs:
        if (host)
            host->EndBusyCursor();
        break;
    }
}

LRESULT CAFormDiagram::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DIAGRAM_PICTURE_WRITTEN)
    {
        // If picture 5 has begun before the message for picture 4 is handled, 4 no longer matches
        // and is dropped; BeginPicture has already completed it.
        if (wParam == m_uPictureSerial)
            FinishPicture();
        return 0;
    }
    return CFormView::WindowProc(message, wParam, lParam);
}

void CAFormDiagram::OnTimer(UINT_PTR id)
{
    IDiagramViewHost* host = FrameHost();
    switch (id)
    {
    case TIMER_REFRESH:
        RefreshDiagram(0);
        break;
    case TIMER_SAVE_AS:
        // Saving and printing are single tasks, so their timers are stopped before the work;
        // otherwise they would fire again.
        KillTimer(id);
        if (host)
            BeginPicture(host->GetSaveAsBitmapPath(), PictureUse::SaveAs);
        break;
    case TIMER_PRINT:
        KillTimer(id);
        if (host)
        {
            // Printing writes the bitmap directly instead of through BeginPicture, because the
            // page is printed right afterwards and only if the file was written.
            const bool written = WriteBitmap(host->GetPrintBitmapPath());
            host->RestoreDiagramBarAfterOutput();
            if (written)
                host->PrintDiagramPage();
            host->EndBusyCursor();
        }
        break;
    default:
        break;
    }
    CFormView::OnTimer(id);
}

// ---- texts ----

CString CAFormDiagram::BuildAxisLabel(int channel, int languageOffset, BOOL unitOnNewLine)
{
    IDiagramViewHost* host = FrameHost();
    const CMeasureAdjustSettings* settings = host ? host->DiagramMeasureSettings() : nullptr;
    CString quantity;
    CString unit;
    switch (channel)
    {
    case 0:
        quantity = LangText(5158, languageOffset);
        unit = "N.L";
        break;
    case 1:
        quantity = LangText(5256, languageOffset);
        unit = LangText(5190, languageOffset);
        break;
    case 2:
        quantity = LangText(5030, languageOffset);
        unit = UnitText(settings, ROW_TORQUE, MEASURAND_TORQUE, languageOffset);
        break;
    case 3:
        quantity = LangText(5031, languageOffset);
        unit = UnitText(settings, ROW_SECOND, MEASURAND_ANGLE, languageOffset);
        break;
    case 4:
        quantity = LangText(5032, languageOffset);
        unit = UnitText(settings, ROW_SECOND, MEASURAND_SPEED, languageOffset);
        break;
    case 5:
        quantity = LangText(5033, languageOffset);
        unit = UnitText(settings, ROW_POWER, MEASURAND_POWER, languageOffset);
        break;
    default:
        quantity = "n.a.";
        unit = "default";
        break;
    }
    // An empty quantity or unit text is replaced here, so the label does not come out blank or
    // with empty brackets.
    if (quantity.IsEmpty())
        quantity = "not ";
    if (unit.IsEmpty())
        unit = "available";
    return quantity + (unitOnNewLine ? "\n[" : " [") + unit + "]";
}

// For the time, an axis that is off or missing settings the result is "n.a." and decimalsOut is
// not written, so the caller's number of decimals stays.
CString CAFormDiagram::GetNumberFormat(int channel, int* decimalsOut)
{
    if (!IsMeasuredVariable(channel))
        return "n.a.";
    IDiagramViewHost* host = FrameHost();
    const CMeasureAdjustSettings* settings = host ? host->DiagramMeasureSettings() : nullptr;
    if (!settings)
        return "n.a.";
    // Channels 2 to 5 are the measured variables 5030 to 5033.
    return settings->GetValueFormat(MEASURAND_TORQUE + channel - 2, decimalsOut);
}

// Applies the channels to labels, formats, colours and visibility. It also corrects m_bChannelOn
// and fetches the decimals for rounding the averages, so it has to run even without a chart.
void CAFormDiagram::ConfigureAxesAndCurves(int languageOffset)
{
    CGraphicDisplayWnd* wnd = m_pGraphicDisplay;
    const int xChannel = m_iChannel[AXIS_X];
    if (xChannel <= 0)
    {
        if (wnd)
            wnd->SetXAxisLabel("");
        m_bChannelOn[AXIS_X] = false;
    }
    else
    {
        const CString label = BuildAxisLabel(xChannel, languageOffset, 0);
        if (wnd)
            wnd->SetXAxisLabel(label);
        GetNumberFormat(xChannel, &m_iDecimals[AXIS_X]);
    }
    for (int i = 0; i < 3; ++i)
    {
        const int channel = m_iChannel[AXIS_Y1 + i];
        // The time can serve as x only; chosen for a y axis, it switches that curve off.
        if (channel <= 0 || channel == CHANNEL_TIME)
        {
            if (wnd)
            {
                wnd->SetYAxisLabel(i, "");
                wnd->SetCurveName(i, "");
            }
            m_bChannelOn[AXIS_Y1 + i] = false;
            continue;
        }
        const CString label = BuildAxisLabel(channel, languageOffset, 1);
        const CString name = BuildAxisLabel(channel, languageOffset, 0);
        // The format goes to the chart's axis, the decimals to AddMeasuredSample, so points and
        // axis numbers follow the same setting.
        const CString format = GetNumberFormat(channel, &m_iDecimals[AXIS_Y1 + i]);
        if (wnd)
        {
            wnd->SetYAxisLabel(i, label);
            wnd->SetCurveName(i, name);
            wnd->SetYAxisFormat(i, format);
            wnd->SetCurveColor(i, CURVE_COLOURS[i]);
        }
    }
    if (!wnd)
        return;
    // Only the curves in use show, with their axes and legend lines. A start hides the others
    // itself; the empty diagram follows the settings, and shows the zero points of a curve that
    // a change of kind brought into use.
    for (int i = 0; i < 3; ++i)
    {
        const CXGraphDataSerie* curve = wnd->GetCurve(i);
        if (!curve)
            continue;
        const bool on = m_bChannelOn[AXIS_Y1 + i];
        if (!on && curve->GetVisible())
            wnd->showCurve(i, 0, 0, 0);
        else if (on && !curve->GetVisible() && !m_bChannelsFromMeasurement)
            wnd->showCurve(i, 1, 1, 0);
    }
}

void CAFormDiagram::SetChartTexts()
{
    const int languageOffset = LanguageOffset();
    if (CGraphicDisplayWnd* wnd = m_pGraphicDisplay)
    {
        const bool german = languageOffset == 0;
        wnd->SetSelectMenuText("");
        wnd->SetZoomInMenuText("Zoom in");
        wnd->SetZoomOutMenuText("Zoom out");
        wnd->SetPanMenuText(german ? "Verschieben" : "Scrolling");
        wnd->SetCursorMenuText("Cursor");
        wnd->SetGridMenuText(german ? "Raster ein/aus" : "Grid on/off");
        wnd->SetFitXMenuText("");
        wnd->SetFitYMenuText("");
        wnd->SetLegendMenuText(german ? "Legende anzeigen" : "show Legend");
        wnd->SetCurveOnOffMenuText("");
        wnd->SetMeasureMenuText("");
        wnd->SetResetMenuText("");
        wnd->SetPropertiesMenuText("");
        BuildChartPageTexts();
        BuildAxisPageTexts();
        BuildCurvePageTexts();
    }
    // Until a measurement has set the channels the empty diagram is labelled as the next
    // measurement will be.
    if (!m_bChannelsFromMeasurement)
        TakeChannelsFromSettings();
    // Comes last because it works on the channels just taken; the other order would label the
    // chart with the old ones.
    ConfigureAxesAndCurves(languageOffset);
}

// The property pages keep their German texts in every language.
void CAFormDiagram::BuildChartPageTexts()
{
    if (!m_pGraphicDisplay)
        return;
    // Keys are the ids of the texts on the page. -1 has the same text on all three pages, -2 names
    // the page itself, and 2 and 5002 are alike on each.
    m_pGraphicDisplay->SetChartDlgTexts(Table({{-1, "Einstellungen"},
                                               {-2, "Diagramm"},
                                               {2, "Abbrechen"},
                                               {5002, "Übernehmen"},
                                               {1001, "Hintergrund"},
                                               {1002, "Außen"},
                                               {1003, "Innen"},
                                               {6050, "Legende"},
                                               {6076, "Fangen"},
                                               {1004, "Fangradius"},
                                               {1005, "X-Achse"},
                                               {1006, "Y-Achse"},
                                               {1007, "Kurve"},
                                               {6052, "Pufferung"}}));
}

void CAFormDiagram::BuildAxisPageTexts()
{
    if (!m_pGraphicDisplay)
        return;
    m_pGraphicDisplay->SetAxisDlgTexts(Table({{-1, "Einstellungen"}, {-2, "Achse"},
                                              {2, "Abbrechen"},      {5002, "Übernehmen"},
                                              {1015, "Bezeichner"},  {6002, "Bez. Schriftart"},
                                              {6001, "Schriftart"},  {6009, "Sichtbar"},
                                              {6009, "Sichtbar"},    {6039, "Aut. anpassen"},
                                              {6058, "Markierung"},  {6014, "Raster"},
                                              {6015, "Zeitachse"},   {1016, "Dezimalstellen"},
                                              {1022, "Pfeilgröße"},  {1017, "Schrittgröße"},
                                              {1023, "Mark.Größe"},  {1018, "Rasterstil"},
                                              {1024, "Position"},    {1019, "Farbe"},
                                              {1025, "Rasterfarbe"}, {1020, "Minimum"},
                                              {1021, "Maximum"},     {1026, "Teilung"}}));
}

void CAFormDiagram::BuildCurvePageTexts()
{
    if (!m_pGraphicDisplay)
        return;
    // Id 6009 has the same text here as on the axis page; other ids belong to one page's table, so
    // a changed text has to be sought in each table.
    m_pGraphicDisplay->SetCurveDlgTexts(Table({{-1, "Einstellungen"},
                                               {-2, "Meßkurve"},
                                               {2, "Abbrechen"},
                                               {5002, "Übernehmen"},
                                               {1008, "Bezeichn."},
                                               {1009, "Stil"},
                                               {1010, "Linienbreite"},
                                               {1011, "Meßpunktgröße"},
                                               {1012, "Linienart"},
                                               {1013, "Linienfarbe"},
                                               {6009, "Sichtbar"},
                                               {1014, "Bezeichner"},
                                               {6038, "Markierung"},
                                               {6062, "Typ"},
                                               {6059, "Symbol"},
                                               {6011, "Füllen"},
                                               {6012, "Transparent"}}));
}
