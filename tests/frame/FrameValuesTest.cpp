// The measured-value entry on a frame: scaling, sign and tare, paced display fields, TARE, MIN and
// MAX, the filters, the triggers and the end of a measurement, with fake displays on the virtual
// clock.
#include "FrameTestSupport.h"

#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "storage/CDocumentationStorage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// Displays whose fields are ready 100 ms after their last text, a diagram that counts its points
// and a measurement page that counts its button presses.
class CFakeValueViews : public IMeasuredValueViews
{
public:
    explicit CFakeValueViews(CVirtualClock& clock) : m_clock(clock) {}

    bool IsFieldReady(int display, int field) override
    {
        auto it = m_lastText.find({display, field});
        return it == m_lastText.end() || m_clock.MonotonicMs() - it->second >= 100;
    }
    void SetFieldText(int display, int field, const CString& text) override
    {
        m_lastText[{display, field}] = m_clock.MonotonicMs();
        texts[{display, field}].push_back(text);
    }
    double AddMeasuredSample(double value1, double value2, double value3, int kindId) override
    {
        samples.push_back({value1, value2, value3, static_cast<double>(kindId)});
        // A rate reduction: a point is the average of rowEvery samples.
        if (samples.size() % static_cast<size_t>(rowEvery) == 0)
        {
            std::array<double, 4> point = samples.back();
            for (int i = 0; i < 3; ++i)
            {
                point[i] = 0.0;
                for (size_t k = samples.size() - rowEvery; k < samples.size(); ++k)
                    point[i] += samples[k][i] / rowEvery;
            }
            points.push_back(point);
        }
        return static_cast<double>(samples.size()) * timeStep;
    }
    int GetPointCount() override { return static_cast<int>(points.size()); }
    bool IsPointLimitReached() override { return pointLimit > 0 && GetPointCount() >= pointLimit; }
    // The diagram's last sample, stored or not.
    bool GetLastSample(double values[3]) override
    {
        if (samples.empty())
            return false;
        for (int i = 0; i < 3; ++i)
            values[i] = samples.back()[i];
        return true;
    }
    bool GetLastRow(int measurand, double* value) override
    {
        if (points.empty())
            return false;
        const std::array<double, 4>& p = points.back();
        const bool angle = p[3] == MEASURAND_ANGLE;
        const int slot[4] = {0, angle ? 1 : -1, angle ? -1 : 1, angle ? -1 : 2};
        if (slot[measurand] < 0)
            return false;
        *value = p[slot[measurand]];
        return true;
    }
    void FinishDiagram() override { ++finished; }
    void PressMeasureStart() override { ++starts; }
    void PressMeasureStop() override
    {
        ++stops;
        // The page's Stop leaves trigger mode, where a page is given.
        if (run)
            run->bTrggrArmed = 0;
    }
    void SetRepeatMarker(BYTE) override {}

    const std::vector<CString>& Texts(int display, int field) { return texts[{display, field}]; }

    CVirtualClock& m_clock;
    std::map<std::pair<int, int>, uint64_t> m_lastText;
    std::map<std::pair<int, int>, std::vector<CString>> texts;
    std::vector<std::array<double, 4>> points, samples;
    int rowEvery = 1;
    int pointLimit = 0;
    double timeStep = 1.0; // the diagram's clock: seconds from one sample to the next
    int finished = 0;
    int starts = 0;
    int stops = 0;
    MeasureDgrmRunState* run = nullptr;
};

class FrameValuesTest : public GuiFixture
{
protected:
    FrameValuesTest() : h(m_queue, m_clock, dir.Path()), views(m_clock)
    {
        frame = h.Start();
        Flush();
        if (frame)
        {
            frame->SetMeasuredValueViews(&views);
            adjust = frame->GetMeasureAdjust();
            run = frame->GetMeasureRunState();
        }
    }
    ~FrameValuesTest() override
    {
        if (frame)
            frame->SetMeasuredValueViews(nullptr);
        h.Stop();
        Flush();
    }

    // Kind 1 (torque, speed, power), unit factors of one, no sign, no tare, windows of one.
    void SetUpSpeedKind()
    {
        adjust->bSpeedOn = 1;
        adjust->bAngleOn = 0;
        for (int i = 0; i < 4; ++i)
            frame->m_dUnitFactor[i] = 1.0;
        frame->m_dRawTare[0] = frame->m_dRawTare[1] = 0.0;
        for (auto& row : adjust->sRows)
        {
            row.iSign = 0;
            row.iAveragingIndex = 0;
        }
        frame->ResetAverageFilters(1);
        frame->COM_ResetValueRanges(true);
        frame->m_iDisplayCountdown = 0;
    }
    // A reading as the protocol takes it: in the kind chosen.
    void Feed(double torque, double second, int event = 1)
    {
        frame->m_dRawValue[0] = torque;
        frame->m_dRawValue[1] = second;
        frame->m_iRawSecondKind = adjust->bSpeedOn ? MEASURAND_SPEED : MEASURAND_ANGLE;
        frame->UpdateMeasuredValues(event);
    }
    // An armed trigger whose start has not fired: the stream runs.
    void Arm(int startSource, int direction, double level, double hysteresis)
    {
        run->bTrggrArmed = 1;
        run->bMeasuring = 1;
        adjust->iStartSource = startSource;
        adjust->iStartDirection = direction;
        frame->m_dStartLevel = level;
        frame->m_dStartHysteresis = hysteresis;
        frame->m_bStartArmed = 0;
        frame->m_bTriggerStarted = 0;
        frame->m_bFirstValuePending = 1;
    }
    // A series whose time start was due and fired at the first value, with what that value left
    // in the views and the storage cleared.
    void StartByDueTime()
    {
        Arm(5, 0, 0.0, 0.0);
        adjust->tStartTimeOrDelay = m_clock.Now();
        Feed(1, 0);
        ASSERT_EQ(frame->m_bTriggerStarted, 1);
        ForgetTheFiringValue(0);
    }
    // A streamed series started by its due time that stops after a duration.
    void StartDurationRun(double period, int seconds)
    {
        adjust->iStopSource = 5;
        adjust->dSamplePeriod = period;
        frame->m_iStopSeconds = seconds;
        StartByDueTime();
        adjust->iStartSource = 0; // as started by Start: the run is not started again
        frame->COM_ResetValueRanges(true);
        run->bMeasuring = 1;
    }
    // What the value a series fired at left in the views and the storage, cleared; the diagram
    // then holds pointLimit points at most (0: no limit).
    void ForgetTheFiringValue(int pointLimit)
    {
        views.points.clear();
        views.samples.clear();
        views.pointLimit = pointLimit;
        views.stops = 0;
        frame->m_bStorageDone = false;
        frame->m_format.m_bFirstSampleTaken = true;
        frame->m_bTriggerWaiting = 0;
        frame->m_uSampleCounter = 0;
        frame->BeginRows(); // the rows count from here
    }

    CTempDir dir;
    CFrameHarness h;
    CFakeValueViews views;
    CMainFrame* frame = nullptr;
    MeasureAdjustStruct* adjust = nullptr;
    MeasureDgrmRunState* run = nullptr;
};
} // namespace

TEST_F(FrameValuesTest, ScalingSignAndPowerTare)
{
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(adjust, nullptr);
    struct Case
    {
        DWORD signs[3];
        double torque, speed, power;
    } cases[] = {
        {{1, 1, 0}, -50.0, -100.0, 40.5},
        {{1, 1, 1}, -50.0, -100.0, -40.5},
        {{0, 0, 0}, 50.0, 100.0, 40.5},
        {{0, 0, 1}, 50.0, 100.0, -40.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.power);
        SetUpSpeedKind();
        frame->m_dUnitFactor[0] = 0.5;
        frame->m_dUnitFactor[2] = 2.0;
        frame->m_dUnitFactor[3] = 0.01;
        frame->m_dRawTare[0] = 10;
        frame->m_dRawTare[1] = 5;
        for (int r = 0; r < 3; ++r)
            adjust->sRows[r].iSign = c.signs[r];
        Feed(100, 50);
        EXPECT_DOUBLE_EQ(frame->m_dValue[0], c.torque);
        EXPECT_DOUBLE_EQ(frame->m_dValue[2], c.speed);
        EXPECT_DOUBLE_EQ(frame->m_dValue[3], c.power);
    }
}

TEST_F(FrameValuesTest, FieldsTakeAChangedValueOnlyWhenReady)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    Feed(7, 1);
    Feed(7, 1);
    Advance(200);
    Feed(7, 1);
    EXPECT_EQ(views.Texts(0, 0).size(), 1u) << "a constant value is written once";
    Feed(8, 1); // shown: the field is ready
    Advance(50);
    Feed(9, 1); // the field's timer still runs
    EXPECT_EQ(views.Texts(0, 0).size(), 2u);
    Advance(60);
    Feed(9, 1); // ready again: the first later different value from the shown one
    ASSERT_EQ(views.Texts(0, 0).size(), 3u);
    EXPECT_EQ(frame->m_dShownValue[0], 9.0);
}

TEST_F(FrameValuesTest, TareMinAndMax)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    Feed(40, 10);
    const size_t points = views.points.size();
    frame->m_iTareState[0] = 0;
    frame->OnTareTorque();
    EXPECT_DOUBLE_EQ(frame->m_dTare[0], 40.0);
    EXPECT_DOUBLE_EQ(frame->m_dValue[0], 0.0);
    // Outside a measurement a TARE leaves the range the readings gave.
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], 40.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 40.0);
    frame->m_iTareState[0] = 1;
    frame->OnTareTorque();
    EXPECT_DOUBLE_EQ(frame->m_dTare[0], 0.0);
    EXPECT_DOUBLE_EQ(frame->m_dValue[0], 40.0);
    EXPECT_EQ(views.points.size(), points) << "buttons add no diagram point";

    // A MIN reset outside a measurement shows the current value as minimum at once.
    Feed(10, 10);
    Advance(200);
    Feed(30, 10);
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], 10.0);
    Advance(200);
    frame->ResetMinTorque();
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], 30.0);
    ASSERT_FALSE(views.Texts(0, 2).empty());
    EXPECT_DOUBLE_EQ(frame->m_dShownMin[0], 30.0);

    // The angle's TARE during a measurement resets only its own range and adds no point.
    adjust->bSpeedOn = 0;
    run->bMeasuring = 1;
    frame->m_bStorageDone = false;
    frame->m_format.m_bFirstSampleTaken = true; // the storage has its first sample
    Feed(5, 20, 0);
    Feed(50, 90, 0);
    const double torqueMin = frame->m_dMin[0];
    const size_t before = views.points.size();
    frame->m_iTareState[1] = 0;
    frame->OnTareAngle();
    EXPECT_EQ(views.points.size(), before);
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], torqueMin);
    EXPECT_DOUBLE_EQ(frame->m_dMin[1], 0.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[1], 0.0);
    run->bMeasuring = 0;
}

TEST_F(FrameValuesTest, FiltersAndDiagramThinning)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    adjust->sRows[ROW_TORQUE].iAveragingIndex = 3;
    adjust->iRateReduction = 4;
    frame->ResetAverageFilters(0);
    EXPECT_EQ(frame->m_pAverageDisplay[0]->GetCapacity(), 8);
    EXPECT_EQ(frame->m_pAverageDisplay[2]->GetCapacity(), 1);

    double out = 0.0;
    int drawn = 0;
    frame->m_format.m_bFirstSampleTaken = true; // recording
    for (int i = 1; i <= 8; ++i)
        drawn += frame->AverageDiagramValue(0, i, &out) ? 1 : 0;
    EXPECT_EQ(drawn, 2);
    EXPECT_DOUBLE_EQ(out, 6.5);
    frame->m_format.m_bFirstSampleTaken = false;
    drawn = 0;
    for (int i = 0; i < 8; ++i)
        drawn += frame->AverageDiagramValue(0, i, &out) ? 1 : 0;
    EXPECT_EQ(drawn, 0) << "no averaged value outside a recording";

    adjust->iRateReduction = 1;
    frame->ResetAverageFilters(0);
    drawn = 0;
    for (int i = 0; i < 5; ++i)
        drawn += frame->AverageDiagramValue(0, i, &out) ? 1 : 0;
    EXPECT_EQ(drawn, 5);
}

TEST_F(FrameValuesTest, LevelStartAndStop)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    struct Case
    {
        int direction;
        std::vector<double> values;
        size_t armsAt;  // index of the value that arms
        size_t firesAt; // index of the value that fires
    } cases[] = {
        {0, {10, 9.5, 9, 10, 8.9, 9.99, 10}, 4, 6},
        {1, {11, 11.01, 10}, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        Arm(1, c.direction, 10.0, 1.0);
        views.starts = 0;
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            Feed(c.values[i], 0);
            EXPECT_EQ(frame->m_bStartArmed != 0, i >= c.armsAt) << i;
            EXPECT_EQ(views.starts, i >= c.firesAt ? 1 : 0) << i;
        }
        EXPECT_EQ(frame->m_bTriggerStarted, 1);
    }

    // Level stop rising at 5, hysteresis 1: 4 arms, 6 stops.
    adjust->iStopSource = 1;
    adjust->iStopDirection = 0;
    frame->m_dStopLevel = 5.0;
    frame->m_dStopHysteresis = 1.0;
    frame->m_bStopArmed = 0;
    views.stops = 0;
    frame->m_bStorageDone = true;
    Feed(4, 0);
    EXPECT_EQ(views.stops, 0);
    Feed(6, 0);
    EXPECT_EQ(views.stops, 1);
    EXPECT_EQ(frame->m_bTriggerStarted, 0);
    run->bTrggrArmed = 0;
}

TEST_F(FrameValuesTest, TimeStartDurationAndCountStops)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    // A level start with a 2500 ms delay and a 10 s duration at 2 values/s: the samples of the
    // delay are no rows, and the stop comes with the duration's last row, the 21st, however far
    // the clock has run meanwhile (the window was behind).
    Arm(1, 0, 10.0, 1.0);
    adjust->dSamplePeriod = 0.5;
    adjust->tStartTimeOrDelay = 2500;
    adjust->iStopSource = 5;
    frame->m_iStopSeconds = 10;
    Feed(0, 0);
    ForgetTheFiringValue(0); // the storage opens as the start fires
    Feed(10, 0);
    ASSERT_EQ(frame->m_bTriggerStarted, 1);
    EXPECT_EQ(frame->m_uDelaySamples, 5u);
    Advance(60'000);
    for (int i = 0; i < 23; ++i)
        Feed(10, 0);
    EXPECT_EQ(views.stops, 0);
    EXPECT_EQ(views.points.size(), 20u);
    Feed(10, 0);
    EXPECT_EQ(views.stops, 1);
    EXPECT_EQ(views.points.size(), 21u);

    // At a slow polled rate the time start fires at the first value after its time, and it
    // leaves no delay from the level start before.
    Arm(5, 0, 0.0, 0.0);
    adjust->tStartTimeOrDelay = m_clock.Now() + 30;
    adjust->iStopSource = 6;
    adjust->dStopCount = 5;
    Feed(1, 0);
    EXPECT_EQ(frame->m_bTriggerStarted, 0);
    Advance(60'000);
    Feed(1, 0);
    EXPECT_EQ(frame->m_bTriggerStarted, 1) << "armed and fired in one evaluation";
    EXPECT_EQ(frame->m_uDelaySamples, 0u);

    // Count stop of 5 with the diagram's point limit at 5: Stop as the fifth point is added.
    ForgetTheFiringValue(5);
    frame->m_iStopSourceCopy = 6;
    for (int i = 0; i < 5; ++i)
        Feed(1, 0);
    EXPECT_EQ(views.points.size(), 5u);
    EXPECT_EQ(views.stops, 1);
    run->bTrggrArmed = 0;
    frame->m_bStorageDone = true;
}

// A stream's duration ends with its last row, 1 + duration x rate of them: values that come
// after it, before the end, reach neither MIN, MAX nor the value field, which end at the rows'. A
// level stop's own value is the last row and counts.
TEST_F(FrameValuesTest, ValuesPastTheLastRowReachNeitherTheFieldsNorMinAndMax)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    StartDurationRun(1.0, 2);
    const double rows[][2] = {{3, 100}, {5, 120}, {-2, 90}};
    for (const auto& r : rows)
    {
        Advance(200);
        Feed(r[0], r[1], 0);
    }
    ASSERT_EQ(views.stops, 1) << "the duration's last row stops";
    Advance(3000);
    Feed(9, 150, 0); // still on their way when the sensor stopped
    Feed(-7, 60, 0);
    ASSERT_EQ(views.points.size(), 3u) << "rows";
    frame->m_bMeasurementStopping = 1;
    frame->FinishMeasurementDisplay();
    run->bMeasuring = 0;
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 5.0);
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], -2.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[2], 120.0);
    EXPECT_DOUBLE_EQ(frame->m_dMin[2], 90.0);
    EXPECT_DOUBLE_EQ(frame->m_dValue[0], -2.0);
    EXPECT_DOUBLE_EQ(frame->m_dShownMax[0], 5.0);
    EXPECT_DOUBLE_EQ(frame->m_dShownMin[0], -2.0);

    // The next start counts again; a level stop keeps the value it fired on as the last row.
    adjust->iStopSource = 1;
    adjust->iStopDirection = 0;
    frame->m_dStopLevel = 8.0;
    frame->m_dStopHysteresis = 1.0;
    frame->m_bStopArmed = 0;
    views.stops = 0;
    StartByDueTime();
    adjust->iStartSource = 0; // as started by Start: the run is not started again
    frame->COM_ResetValueRanges(true);
    run->bMeasuring = 1;
    Feed(4, 100, 0);
    Feed(9, 110, 0); // the stop's own value
    ASSERT_EQ(views.stops, 1);
    Feed(12, 130, 0);
    frame->m_bMeasurementStopping = 1;
    frame->FinishMeasurementDisplay();
    run->bMeasuring = 0;
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 9.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[2], 110.0);
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], 4.0);
}

// A level stop ends the rows at the value it fired on, also when the value meets the level exactly
// (firing is inclusive, the stop-reached mark strict) and the page's Stop has left trigger mode:
// what comes until the sensor stops is no row, and the end stores the stop's value once.
TEST_F(FrameValuesTest, ALevelStopEndsTheRowsAtTheValueItFiredOn)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    views.run = run;
    struct Case
    {
        const char* name;
        DWORD direction;
        std::vector<double> torques; // the stop fires on the last; two more follow it
    } cases[] = {
        {"rising, past the level", 0, {4, 6, 9}},
        {"rising, at the level", 0, {4, 6, 8}},
        {"falling, at the level", 1, {12, 10, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        adjust->iStopSource = 1;
        adjust->iStopDirection = c.direction;
        frame->m_dStopLevel = 8.0;
        frame->m_dStopHysteresis = 1.0;
        frame->m_bStopArmed = 0;
        StartByDueTime();
        adjust->iStartSource = 0; // as started by Start: the run is not started again
        frame->m_iStopSourceCopy = 1;
        frame->m_iStopDirectionCopy = static_cast<int>(c.direction);
        frame->COM_ResetValueRanges(true);
        run->bMeasuring = 1;
        double second = 100;
        for (double torque : c.torques)
            Feed(torque, second++, 0);
        ASSERT_EQ(views.stops, 1);
        EXPECT_EQ(run->bTrggrArmed, 0);
        Feed(c.direction == 0 ? 7 : 9, second++, 0); // on their way when the sensor stopped
        Feed(c.direction == 0 ? 6 : 10, second++, 0);
        frame->m_bMeasurementStopping = 1;
        frame->FinishMeasurementDisplay();
        run->bMeasuring = 0;
        std::vector<double> rows;
        for (const auto& p : views.points)
            rows.push_back(p[0]);
        EXPECT_EQ(rows, c.torques);
    }
}

// What comes after a run that a trigger ended. The window far behind the sensor still takes the
// stream's whole duration as rows; then a single reading is shown, and a start on a torque level
// takes the reading it fired on as its first row, with that reading's own torque.
TEST_F(FrameValuesTest, AfterATriggeredEndSingleIsShownAndALevelStartBeginsWithItsOwnReading)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    StartDurationRun(0.01, 2);
    Advance(5000); // the window was held: the clock is past the duration before the readings
    for (int i = 0; i < 260; ++i)
        Feed(i, 1000 + i, 0);
    EXPECT_EQ(views.points.size(), 201u) << "1 + 2 s x 100/s rows";
    EXPECT_EQ(views.stops, 1);
    frame->m_bMeasurementStopping = 1;
    frame->FinishMeasurementDisplay();
    run->bMeasuring = 0;
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 200.0);
    // The stream's tail that comes after the end, and the diagram's storage that recomputes the
    // values then, show nothing past the rows.
    Advance(200);
    Feed(500, 1500, 0);
    frame->UpdateMeasuredValues(5);
    EXPECT_DOUBLE_EQ(frame->m_dValue[0], 200.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 200.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[2], 1200.0);

    // Single: the sensor's answer reaches the display.
    Advance(200);
    Feed(-33, 77);
    EXPECT_DOUBLE_EQ(frame->m_dValue[0], -33.0);
    EXPECT_DOUBLE_EQ(frame->m_dShownValue[0], -33.0);

    // A start on the torque rising through 10.
    views.points.clear();
    views.stops = 0;
    adjust->iStopSource = 0;
    Arm(1, 0, 10.0, 1.0);
    adjust->tStartTimeOrDelay = 0; // no delay
    frame->m_bStorageDone = false; // the storage opens at the start
    frame->m_uSampleCounter = 0;
    Feed(2, 300, 0);  // arms
    Feed(12, 310, 0); // fires: the first row
    Feed(14, 320, 0);
    ASSERT_EQ(frame->m_bTriggerStarted, 1);
    ASSERT_EQ(views.points.size(), 2u);
    EXPECT_DOUBLE_EQ(views.points[0][0], 12.0);
    EXPECT_DOUBLE_EQ(views.points[0][1], 310.0);
    EXPECT_DOUBLE_EQ(views.points[1][0], 14.0);
    run->bTrggrArmed = 0;
    frame->m_bStorageDone = true;
}

// After a run's end the displays recompute from its last row, whatever came after it: TARE shows
// the value and the tare anew, a language or a unit restarts MIN and MAX at the last row's value.
// Every way a run ends leaves readings past its rows; a run whose diagram took its last point
// (a polled duration, whose ticks are caught up after a held window) shows none of those either.
TEST_F(FrameValuesTest, RecomputesAfterTheEndComeFromTheLastRow)
{
    ASSERT_NE(frame, nullptr);
    enum class End
    {
        Duration,
        Level,
        Count,
        PointLimit,
        ByHand,
        Silence
    };
    struct Case
    {
        const char* name;
        End end;
        std::vector<std::array<double, 2>> rows, past; // torque and speed
    } cases[] = {
        {"duration", End::Duration, {{3, 100}, {5, 120}, {-2, 90}}, {{9, 150}, {-7, 60}}},
        {"level", End::Level, {{4, 100}, {9, 110}}, {{12, 130}, {15, 140}}},
        {"count", End::Count, {{1, 100}, {2, 105}, {3, 110}}, {{20, 200}, {-20, 10}}},
        {"diagram's last point", End::PointLimit, {{1, 100}, {6, 105}, {4, 110}}, {{-30, 20}, {30, 300}}},
        {"by hand", End::ByHand, {{2, 100}, {6, 130}}, {{11, 170}, {-11, 30}}},
        // A run whose end leaves its last row out of the file (the drop-last-row flag) shows the
        // row before it.
        {"silent stream", End::Silence, {{3, 100}, {7, 120}, {-9, 40}}, {}},
    };
    views.run = run;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUpSpeedKind();
        frame->m_iTareState[0] = 1;
        frame->m_dTare[0] = 0.0;
        views.stops = 0;
        frame->m_iStopSourceCopy = -2;
        switch (c.end)
        {
        case End::Duration:
            StartDurationRun(1.0, 2);
            break;
        case End::Level:
            adjust->iStopSource = 1;
            adjust->iStopDirection = 0;
            frame->m_dStopLevel = 8.0;
            frame->m_dStopHysteresis = 1.0;
            frame->m_bStopArmed = 0;
            StartByDueTime();
            break;
        case End::Count:
        case End::PointLimit:
            adjust->iStopSource = c.end == End::Count ? 6 : 0;
            adjust->dStopCount = 3;
            StartByDueTime();
            ForgetTheFiringValue(3);
            frame->m_iStopSourceCopy = static_cast<int>(adjust->iStopSource);
            break;
        case End::ByHand:
        case End::Silence:
            adjust->iStopSource = 0;
            StartByDueTime();
            break;
        }
        adjust->iStartSource = 0; // as started by Start: the run is not started again
        frame->COM_ResetValueRanges(true);
        run->bMeasuring = 1;
        for (const auto& r : c.rows)
        {
            Advance(200);
            Feed(r[0], r[1], 0);
        }
        // A stopped stream's records are rows until the end; its tail after the end is none.
        const bool tailAfterTheEnd = c.end == End::ByHand;
        if (!tailAfterTheEnd)
            for (const auto& r : c.past)
                Feed(r[0], r[1], 0);
        // The stop has ended the measurement's run state before the end comes.
        run->bMeasuring = 0;
        run->bTrggrArmed = 0;
        frame->m_bMeasurementStopping = 1;
        frame->m_bDropLastRow = c.end == End::Silence;
        frame->FinishMeasurementDisplay();
        frame->m_bDropLastRow = false;
        if (tailAfterTheEnd)
            for (const auto& r : c.past)
                Feed(r[0], r[1], 0);
        frame->m_bStorageDone = true;
        std::vector<std::array<double, 2>> stored = c.rows;
        if (c.end == End::Silence)
            stored.pop_back();
        const double last = stored.back()[0], lastSpeed = stored.back()[1];
        double rowsMin = 1e99, rowsMax = -1e99;
        for (const auto& r : stored)
        {
            rowsMin = std::min(rowsMin, r[0]);
            rowsMax = std::max(rowsMax, r[0]);
        }
        EXPECT_DOUBLE_EQ(frame->m_dMin[0], rowsMin);
        EXPECT_DOUBLE_EQ(frame->m_dMax[0], rowsMax);
        const auto shown = [&](int field)
        {
            const std::vector<CString>& t = views.Texts(0, field);
            return t.empty() ? std::nan("") : std::strtod(t.back().GetString(), nullptr);
        };
        EXPECT_EQ(shown(0), last) << "the end shows no last row";

        Advance(200);
        frame->m_iTareState[0] = 0; // the display's TARE button: tare on
        frame->OnTare(0);
        EXPECT_DOUBLE_EQ(frame->m_dTare[0], last);
        EXPECT_EQ(shown(1), last) << "TARE shows no tare";
        EXPECT_EQ(shown(0), 0.0) << "TARE shows no value";
        Advance(200);
        frame->m_iTareState[0] = 1; // and off
        frame->OnTare(0);
        EXPECT_EQ(shown(1), 0.0);
        EXPECT_EQ(shown(0), last);

        // A language, a unit, a sign: the refresh restarts MIN and MAX at the last row's value.
        Advance(200);
        frame->UpdateMeasuredValues(3);
        EXPECT_DOUBLE_EQ(frame->m_dValue[0], last);
        EXPECT_DOUBLE_EQ(frame->m_dMin[0], last);
        EXPECT_DOUBLE_EQ(frame->m_dMax[0], last);
        EXPECT_DOUBLE_EQ(frame->m_dValue[2], lastSpeed);
        for (int field : {0, 2, 3})
            EXPECT_EQ(shown(field), last) << "field " << field;
        frame->m_bStorageDone = false;
    }
}

// A rate reduction stores one row per block of values, their average: after the end the displays
// show the last row and the rows' extremes, not the last value nor the values' extremes, and TARE
// and a language start from that row. A silent stream's end leaves its last row out.
TEST_F(FrameValuesTest, ARateReductionsEndShowsTheStoredRows)
{
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        const char* name;
        bool dropLastRow;
        double last, min, max;
    } cases[] = {
        // Values 1 5 | 9 3 | 8 0 | 7: rows 3, 6, 4; the 7 is no row.
        {"by hand", false, 4.0, 3.0, 6.0},
        {"silent stream", true, 6.0, 3.0, 6.0},
    };
    views.run = run;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUpSpeedKind();
        frame->m_iTareState[0] = 1;
        frame->m_dTare[0] = 0.0;
        adjust->iStopSource = 0;
        StartByDueTime();
        adjust->iStartSource = 0; // as started by Start
        frame->COM_ResetValueRanges(true);
        views.rowEvery = 2;
        run->bMeasuring = 1;
        for (double torque : {1, 5, 9, 3, 8, 0, 7})
        {
            Advance(200);
            Feed(torque, 100, 0);
        }
        run->bMeasuring = 0;
        run->bTrggrArmed = 0;
        frame->m_bMeasurementStopping = 1;
        frame->m_bDropLastRow = c.dropLastRow;
        frame->FinishMeasurementDisplay();
        frame->m_bDropLastRow = false;
        frame->m_bStorageDone = true;
        views.rowEvery = 1;
        const auto shown = [&](int field)
        {
            const std::vector<CString>& t = views.Texts(0, field);
            return t.empty() ? std::nan("") : std::strtod(t.back().GetString(), nullptr);
        };
        EXPECT_EQ(shown(0), c.last) << "value after the end";
        EXPECT_EQ(shown(2), c.min) << "MIN after the end";
        EXPECT_EQ(shown(3), c.max) << "MAX after the end";

        Advance(200);
        frame->m_iTareState[0] = 0;
        frame->OnTare(0);
        EXPECT_DOUBLE_EQ(frame->m_dTare[0], c.last);
        EXPECT_EQ(shown(0), 0.0) << "TARE";
        EXPECT_DOUBLE_EQ(frame->m_dMin[0], c.min);
        EXPECT_DOUBLE_EQ(frame->m_dMax[0], c.max);
        Advance(200);
        frame->m_iTareState[0] = 1;
        frame->OnTare(0);
        EXPECT_EQ(shown(0), c.last) << "TARE off";

        Advance(200);
        frame->UpdateMeasuredValues(3);
        for (int field : {0, 2, 3})
            EXPECT_EQ(shown(field), c.last) << "language, field " << field;
        frame->m_bStorageDone = false;
    }
}

// The end of a silent stream leaves its last row out of the file, as it may be cut: a run whose
// only row was that one has no value to judge, and its IO/NIO row shows dashes, not what the
// displays held before the run.
TEST_F(FrameValuesTest, ASilentStreamsOnlyRowLeftOutLeavesNoValueToJudge)
{
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        const char* name;
        std::vector<double> rows; // torques
        bool hasValues;
        double max;
    } cases[] = {
        {"one row", {4}, false, 0.0},
        {"two rows", {3, 7}, true, 3.0},
    };
    views.run = run;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUpSpeedKind();
        Feed(-6, 50, 0); // a reading before the run
        adjust->iStopSource = 0;
        StartByDueTime();
        adjust->iStartSource = 0; // as started by Start
        frame->COM_ResetValueRanges(true);
        run->bMeasuring = 1;
        for (double torque : c.rows)
        {
            Advance(200);
            Feed(torque, 100, 0);
        }
        run->bMeasuring = 0;
        run->bTrggrArmed = 0;
        frame->m_bMeasurementStopping = 1;
        frame->m_bDropLastRow = true;
        frame->FinishMeasurementDisplay();
        const MeasuredValueSnapshot values = frame->GetMeasuredValueSnapshot();
        frame->m_bDropLastRow = false;
        frame->m_bStorageDone = true;
        EXPECT_EQ(values.bHasValues, c.hasValues);
        if (c.hasValues)
            EXPECT_DOUBLE_EQ(values.adMax[0], c.max);
    }
}

TEST_F(FrameValuesTest, LevelStopKeepsItsPeakInTheStopMaxima)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    run->bTrggrArmed = 1;
    frame->m_bTriggerStarted = 1;
    adjust->iStartSource = 1;
    adjust->iStopSource = 1;
    adjust->iStopDirection = 0;
    frame->m_dStopLevel = 100.0;
    frame->m_dStopHysteresis = 1.0;
    frame->m_bStopArmed = 0;
    Feed(50, 0);
    Feed(100.5, 0);
    EXPECT_EQ(views.stops, 1);
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 100.5);
    EXPECT_DOUBLE_EQ(frame->m_dMaxAux[0], 100.5);
    EXPECT_DOUBLE_EQ(frame->GetMeasuredValueSnapshot().adStopMax[0], 100.5);
    run->bTrggrArmed = 0;
}

// Angle and speed come from the same channel of the sensor: after a switch of the kind, the
// display of the new kind shows nothing of the last reading of the old one, and takes its first
// own reading as value, minimum and maximum.
TEST_F(FrameValuesTest, KindSwitchShowsNoReadingOfTheOtherKind)
{
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        const char* what;
        BYTE fromSpeed;
        double oldReading, newReading;
    } cases[] = {{"speed to angle", 1, 126, 4}, {"angle to speed", 0, 612, 108}};
    // Unit factors of one from the settings: degrees of a wheel of 90 pulses, 1/min.
    frame->m_sSensorInfo.uPulsesPerRev = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUpSpeedKind();
        adjust->sRows[ROW_SECOND].iUnitIndex = 0;
        const int index = c.fromSpeed ? 1 : 2; // the display of the new kind
        adjust->bSpeedOn = c.fromSpeed;
        adjust->bAngleOn = !c.fromSpeed;
        views.texts.clear();
        Feed(10, c.oldReading);
        frame->UpdateMeasuredValues(3);
        Advance(200);
        // The box ticked: the settings page refreshes the displays with the new units.
        adjust->bSpeedOn = !c.fromSpeed;
        adjust->bAngleOn = c.fromSpeed;
        frame->UpdateMeasuredValues(3);
        EXPECT_EQ(frame->m_dValue[index], 0.0);
        Advance(200);
        Feed(10, c.newReading);
        EXPECT_DOUBLE_EQ(frame->m_dValue[index], c.newReading);
        EXPECT_DOUBLE_EQ(frame->m_dMin[index], c.newReading);
        EXPECT_DOUBLE_EQ(frame->m_dMax[index], c.newReading);
        for (int field : {0, 2, 3})
        {
            ASSERT_FALSE(views.Texts(index, field).empty()) << field;
            EXPECT_EQ(std::strtod(views.Texts(index, field).back().GetString(), nullptr), c.newReading)
                << field;
            for (const CString& text : views.Texts(index, field))
                EXPECT_NE(std::strtod(text.GetString(), nullptr), c.oldReading)
                    << field << " " << text.GetString();
        }
    }
}

TEST_F(FrameValuesTest, LanguageSwitchKeepsRangesDuringAMeasurement)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    run->bMeasuring = 1;
    frame->m_bStorageDone = true;
    Feed(10, 0, 0);
    Feed(30, 0, 0);
    Feed(20, 0, 0);
    frame->UpdateMeasuredValues(3);
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], 10.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 30.0);
    EXPECT_DOUBLE_EQ(frame->m_dMaxAux[0], 30.0);
    // The menu's switch shows the kept ranges (fields 2 and 3) with the new language's decimal
    // separator.
    for (int offset : {2000, 1000, 0})
    {
        SCOPED_TRACE(offset);
        ASSERT_EQ(frame->SwitchLanguage(offset), 1);
        const CString min = views.Texts(0, 2).back();
        const CString max = views.Texts(0, 3).back();
        const char separator = offset == 1000 ? '.' : ',';
        const char other = offset == 1000 ? ',' : '.';
        EXPECT_GE(min.Find(separator), 0) << min.GetString();
        EXPECT_LT(min.Find(other), 0) << min.GetString();
        EXPECT_GE(max.Find(separator), 0) << max.GetString();
        EXPECT_EQ(max.Left(2), "30") << max.GetString();
        EXPECT_DOUBLE_EQ(frame->m_dMin[0], 10.0);
        EXPECT_DOUBLE_EQ(frame->m_dMax[0], 30.0);
        EXPECT_DOUBLE_EQ(frame->m_dMaxAux[0], 30.0);
    }
    run->bMeasuring = 0;
    frame->UpdateMeasuredValues(3);
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], frame->m_dValue[0]);
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], frame->m_dValue[0]);
}

TEST_F(FrameValuesTest, FinishAddsTheFinalPointByStopSource)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    struct Case
    {
        DWORD stopSource;
        BYTE stopReached;
        BYTE held; // the stop condition fired on a sample not stored
        size_t added;
    } cases[] = {{1, 0, 1, 1},
                 {1, 1, 1, 0},
                 {6, 0, 1, 1},
                 {0, 0, 1, 0},
                 {5, 0, 1, 0},
                 // Stopped by hand (or a close, a lost line): the last sample is stored already.
                 {1, 0, 0, 0},
                 {6, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stopSource);
        views.points.clear();
        adjust->iStopSource = c.stopSource;
        frame->m_bStopReached = c.stopReached;
        frame->m_run.Begin();
        if (c.held)
            frame->m_run.HoldStopReading();
        frame->m_bMeasurementStopping = 1;
        frame->FinishMeasurementDisplay();
        EXPECT_EQ(views.points.size(), c.added);
        EXPECT_EQ(frame->m_bStopReached, 0);
        EXPECT_FALSE(frame->m_run.IsStopReadingHeld());
        EXPECT_FALSE(frame->m_run.IsRunning());
        EXPECT_EQ(frame->m_bMeasurementStopping, 0);
    }
    // The final extremes reach the fields although they are paced.
    frame->m_dMin[0] = -3.0;
    frame->m_dMax[0] = 77.0;
    frame->FinishMeasurementDisplay();
    EXPECT_DOUBLE_EQ(frame->m_dShownMin[0], -3.0);
    EXPECT_DOUBLE_EQ(frame->m_dShownMax[0], 77.0);

    // A disarmed trigger that never started frees the samples.
    frame->m_bDataAvailable = false;
    frame->m_bTriggerWaiting = 1;
    frame->FinishMeasurementDisplay();
    EXPECT_FALSE(frame->m_bDataAvailable);
    frame->m_bTriggerWaiting = 0;
}

// The stop line shows the measurement's own duration: 201 rows at 100 values/s are 2 s, though
// the wall clock's whole seconds at Start and at the stop may lie 1 s apart (rows that waited in
// a backlog come in at once) or 3.
TEST_F(FrameValuesTest, TheStopLineShowsTheDurationOfTheRows)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    auto* docu = dynamic_cast<CDocumentationStorage*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(docu, nullptr);
    docu->m_psDocumentation->ShowDateAndTime = 1;
    views.timeStep = 0.01;
    for (int wallSeconds : {1, 2, 3})
    {
        SCOPED_TRACE(wallSeconds);
        StartByDueTime();
        adjust->iStopSource = 0;
        // The page's Start opens the files: the header stamps the start.
        frame->ResetSampleCounters();
        docu->BuildCsvHeader(STORAGE_FILE_MEASURED_VALUES);
        const int64_t start = m_clock.Now();
        ASSERT_EQ(docu->m_tStart, start);
        for (int i = 0; i < 201; ++i)
        {
            Feed(1, 0);
            Advance(i < 200 ? wallSeconds * 5 : 0);
        }
        ASSERT_EQ(views.points.size(), 201u);
        frame->SetMeasurementStopTime(m_clock.Now());
        ASSERT_EQ(docu->m_tStop - docu->m_tStart, wallSeconds);
        frame->FinishMeasurementDisplay();
        const CString end = docu->BuildCsvEndLines();
        EXPECT_NE(end.Find("(00:00:02)"), -1) << end.GetString();
        run->bTrggrArmed = 0;
        frame->m_bStorageDone = true;
    }
}

// A stop chosen on the settings page while a series runs is for the next series: the running one
// stops, and ends, by the stop taken when it was armed.
TEST_F(FrameValuesTest, AStopChangedWhileTheSeriesRunsIsForTheNextOne)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    struct Case
    {
        int armedSource;
        double armedCount;
        DWORD source; // chosen while it runs
        double count;
        int points;
        int stops;
    } cases[] = {
        {0, 5.0, 6, 2.0, 4, 0},  // by hand: a count chosen meanwhile neither stops nor adds a point
        {6, 10.0, 6, 2.0, 4, 0}, // a count of 10: a smaller one chosen meanwhile does not stop it
        {6, 3.0, 0, 0.0, 4, 1},  // a count of 3: stopping by hand chosen meanwhile does not keep it going
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.armedSource);
        frame->m_iStopSourceCopy = c.armedSource;
        frame->m_dStopCountCopy = c.armedCount;
        StartByDueTime();
        if (HasFatalFailure())
            return;
        adjust->iStopSource = c.source;
        adjust->dStopCount = c.count;
        for (int i = 0; i < c.points; ++i)
            Feed(1, 0);
        EXPECT_EQ(views.stops, c.stops);
        if (c.stops == 0)
        {
            EXPECT_EQ(views.points.size(), static_cast<size_t>(c.points));
        }
        const size_t before = views.points.size();
        frame->SetMeasurementStopping(1);
        frame->FinishMeasurementDisplay();
        // The sample the count stopped on is the last point; a stop by hand adds none.
        EXPECT_EQ(views.points.size(), c.stops ? before + 1 : before);
    }
    run->bTrggrArmed = 0;
    frame->m_bStorageDone = true;
}

TEST_F(FrameValuesTest, RawTaresAreZeroWithoutAFactor)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    frame->m_dUnitFactor[0] = 0.0;
    frame->m_dUnitFactor[2] = 0.0;
    frame->m_dTare[0] = 12.0;
    frame->m_dTare[2] = 0.0;
    EXPECT_EQ(frame->GetTorqueTareRaw(), 0.0);
    EXPECT_EQ(frame->GetSpeedTareRaw(), 0.0);
    frame->m_dUnitFactor[0] = 0.5;
    adjust->sRows[ROW_TORQUE].iSign = 1;
    frame->m_dTare[0] = 12.7;
    EXPECT_EQ(frame->GetTorqueTareRaw(), -25.0);
}

TEST_F(FrameValuesTest, StartDelayDropsSamplesAndZerosTheAngleAtTheFirstStored)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    adjust->bSpeedOn = 0; // torque and angle
    adjust->bAngleOn = 1;
    run->bAngleVariant = 1;
    MeasureDgrmStruct* options = frame->GetMeasureDgrmOptions();
    ASSERT_NE(options, nullptr);
    options->bSetAngleZeroAtStart = 1;
    Arm(1, 0, 10.0, 1.0);
    adjust->dSamplePeriod = 0.5;
    adjust->tStartTimeOrDelay = 1500; // three samples
    adjust->iStopSource = 0;
    frame->m_bStorageDone = false;
    frame->m_format.m_bFirstSampleTaken = true;
    frame->m_uSampleCounter = 0;
    Feed(0, 100, 0);
    Feed(10, 100, 0); // fires: sample 1
    ASSERT_EQ(frame->m_uDelaySamples, 3u);
    Feed(20, 200, 0); // sample 2
    EXPECT_TRUE(views.points.empty()) << "the delay's samples are neither drawn nor stored";
    Feed(5, 300, 0); // sample 3
    ASSERT_EQ(views.points.size(), 1u);
    EXPECT_DOUBLE_EQ(views.points[0][0], 5.0);
    EXPECT_DOUBLE_EQ(views.points[0][1], 0.0) << "angle zeroed at the first stored sample";
    EXPECT_DOUBLE_EQ(frame->m_dMin[0], 5.0);
    EXPECT_DOUBLE_EQ(frame->m_dMax[0], 5.0) << "the ranges restart with the first stored sample";
    run->bTrggrArmed = 0;
    // Unticked, the next run counts the angle as the sensor does: the last run's zero is gone.
    options->bSetAngleZeroAtStart = 0;
    frame->m_bTriggerStarted = 0;
    frame->BeginRows(); // as the page's Start
    Feed(5, 400, 0);
    EXPECT_DOUBLE_EQ(frame->m_dValue[1], 400.0) << "no angle zero kept from the run before";
    frame->m_bStorageDone = true;
}

TEST_F(FrameValuesTest, AngleHoldSendsOneZeroingAtATime)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    adjust->bSpeedOn = 0;
    run->bAngleVariant = 1;
    MeasureDgrmStruct* options = frame->GetMeasureDgrmOptions();
    ASSERT_NE(options, nullptr);
    options->bSetAngleZeroAtStart = 1;
    frame->m_bSOSM = 1; // streaming
    Arm(1, 0, 10.0, 1.0);
    Feed(0, 3000, 0); // arms
    ASSERT_EQ(frame->m_bStartArmed, 1);
    Feed(0, 3000, 0);
    ASSERT_EQ(frame->m_bAngleZeroInFlight, 1);
    const uint64_t sent = frame->m_uAngleZeroSentMs;
    for (int i = 0; i < 20; ++i)
    {
        Advance(1);
        Feed(0, 3000, 0);
    }
    EXPECT_EQ(frame->m_uAngleZeroSentMs, sent) << "no second zeroing while one is in flight";
    Advance(2 * frame->m_iRetryIntervalMs);
    Feed(0, 3000, 0);
    EXPECT_GT(frame->m_uAngleZeroSentMs, sent) << "the next one after twice the retry interval";
    run->bTrggrArmed = 0;
}

TEST_F(FrameValuesTest, ViewsFollowTheKindAndEndTheirWaitCursor)
{
    ASSERT_NE(frame, nullptr);
    int* state = frame->GetViewStates();
    // Start-up state: angle unavailable, speed and power shown.
    state[1] = 2;
    state[2] = 1;
    state[3] = 0;
    frame->m_pTreeCtrlStruct->PrevCheckStateWasOn[1] = 1;
    EXPECT_EQ(frame->SetViewsTorqueAngle(), 1);
    EXPECT_EQ(state[1], 1);
    EXPECT_EQ(state[2], 2);
    EXPECT_EQ(state[3], 2);
    EXPECT_EQ(frame->m_bBusyCursor, 0);
    frame->SetViewsTorqueSpeedPower();
    EXPECT_EQ(state[1], 2);
    EXPECT_EQ(state[2], 1) << "the states remembered before come back";
    EXPECT_EQ(state[3], 0);
    EXPECT_EQ(frame->m_bBusyCursor, 0);
}

// At a start the stored view states meet the stored kind of measurement: states that contradict
// it (those a reset of the views leaves) are set as a switch of the kind would set them, states
// that fit it (a display hidden on purpose) stay.
TEST(TreeStatesOfTheKind, ContradictingStatesAreSetFittingOnesStay)
{
    struct Case
    {
        const char* name;
        bool angle;
        int state[4]; // torque, angle, speed, power
        int prev[4];
        int wantState[4];
        int wantPrev[4];
        bool changed;
    } cases[] = {
        {"reset views, angle kind", true, {1, 2, 1, 1}, {1, 1, 1, 1}, {1, 1, 2, 2}, {1, 1, 1, 1}, true},
        {"reset views, speed kind", false, {1, 2, 1, 1}, {1, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 1, 1}, false},
        {"angle hidden on purpose", true, {1, 0, 2, 2}, {1, 1, 0, 1}, {1, 0, 2, 2}, {1, 1, 0, 1}, false},
        {"speed hidden on purpose", false, {0, 2, 0, 1}, {1, 0, 1, 1}, {0, 2, 0, 1}, {1, 0, 1, 1}, false},
        {"a hidden speed is remembered", true, {1, 2, 0, 1}, {1, 0, 1, 1}, {1, 0, 2, 2}, {1, 0, 0, 1}, true},
        {"angle states, speed kind", false, {1, 0, 2, 2}, {1, 1, 0, 1}, {1, 2, 0, 1}, {1, 0, 0, 1}, true},
        {"power still available", true, {1, 1, 2, 1}, {1, 1, 0, 1}, {1, 1, 2, 2}, {1, 1, 0, 1}, true},
        {"all unavailable", false, {1, 2, 2, 2}, {1, 1, 1, 0}, {1, 2, 1, 0}, {1, 1, 1, 0}, true},
        {"states out of range", true, {1, 7, -1, 2}, {1, 9, 1, 1}, {1, 1, 2, 2}, {1, 9, 1, 1}, true},
    };
    for (const Case& c : cases)
    {
        TreeCtrlStruct t;
        t.CheckState[4] = 0; // the lamp, the diagram and the bars are no display of a kind
        t.PrevCheckStateWasOn[6] = 0;
        std::copy(std::begin(c.state), std::end(c.state), t.CheckState);
        std::copy(std::begin(c.prev), std::end(c.prev), t.PrevCheckStateWasOn);
        const TreeCtrlStruct before = t;
        EXPECT_EQ(t.MatchKindOfMeasurement(c.angle), c.changed) << c.name;
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(t.CheckState[i], i < 4 ? c.wantState[i] : before.CheckState[i])
                << c.name << ", state " << i;
            EXPECT_EQ(t.PrevCheckStateWasOn[i], i < 4 ? c.wantPrev[i] : before.PrevCheckStateWasOn[i])
                << c.name << ", previous state " << i;
        }
        EXPECT_FALSE(t.MatchKindOfMeasurement(c.angle)) << c.name << ": a second call changes nothing";
    }
}

// A count stop beyond what an int holds (the edit takes 11 digits) waits for its count: it
// must not fire at the first point, nor at any count below it.
TEST_F(FrameValuesTest, CountStopBeyondTheIntRangeWaitsForItsCount)
{
    ASSERT_NE(frame, nullptr);
    SetUpSpeedKind();
    struct Case
    {
        double count;
        int points;
        int stops;
    } cases[] = {
        {3.0, 4, 1}, {2147483648.0, 3, 0}, {4294967296.0, 3, 0}, {4294967297.0, 3, 0}, {99999999999.0, 3, 0},
    };
    for (const Case& c : cases)
    {
        adjust->iStopSource = 6;
        adjust->dStopCount = c.count;
        StartByDueTime();
        if (HasFatalFailure())
            return;
        frame->m_iStopSourceCopy = 6;
        for (int i = 0; i < c.points; ++i)
            Feed(1, 0);
        // The count is checked before a value is added: the fourth value finds three points.
        if (c.stops == 0)
            EXPECT_EQ(views.points.size(), static_cast<size_t>(c.points)) << "count stop " << c.count;
        EXPECT_EQ(views.stops, c.stops) << "count stop " << c.count;
    }
    run->bTrggrArmed = 0;
    frame->m_bStorageDone = true;
}
