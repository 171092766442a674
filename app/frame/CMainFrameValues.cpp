// The measured-value entry: scaling, display filters, sign, tare, minimum and maximum, the
// display fields, the sample path and the trigger evaluation. Every value of a streaming
// measurement passes here on the GUI thread: nothing below allocates per value.
#include "CMainFrame.h"

#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CClock.h"
#include "platform/CMessageQueue.h"
#include "platform/CStringTable.h"
#include "storage/CDocumentationStorage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double RANGE_MIN_RESET = 1e99;
constexpr double RANGE_MAX_RESET = -1e99;
constexpr double ANGLE_HOLD_RESET = -2147483649.0;
constexpr int MEASURAND_IDS[4] = {MEASURAND_TORQUE, MEASURAND_ANGLE, MEASURAND_SPEED, MEASURAND_POWER};

// Field order of a display: value, tare, minimum, maximum.
enum
{
    FIELD_VALUE = 0,
    FIELD_TARE = 1,
    FIELD_MIN = 2,
    FIELD_MAX = 3
};

// 2^n values for an averaging index n of 1 to 9, else one.
int AveragingCount(DWORD index)
{
    return index >= 1 && index <= 9 ? 1 << index : 1;
}

// The settings row of a measurand: angle and speed share the second row.
int SettingsRowOf(int index)
{
    return index == 0 ? ROW_TORQUE : index == 3 ? ROW_POWER : ROW_SECOND;
}

// The frame's protocol as the angle hold's zeroing target. A zeroing stays in flight for twice the
// retry interval, the time the protocol gives its acknowledgement, so a stream of values above the
// threshold sends one command, not one per record.
class CAngleZeroTarget : public IAngleZeroing
{
public:
    CAngleZeroTarget(CComPort& port, bool streaming) : m_port(port), m_bStreaming(streaming) {}
    bool IsStreamingMode() const override { return m_bStreaming; }
    void COM_ZMCOMConfgSetAngleToZero() override { m_port.COM_ZMCOMConfgSetAngleToZero(); }
    void COM_ZMCOMConfgSetAngleToZeroSOSM() override { m_port.COM_ZMCOMConfgSetAngleToZeroSOSM(); }

private:
    CComPort& m_port;
    bool m_bStreaming;
};
} // namespace

int64_t CMainFrame::Now() const
{
    return m_services.queue.Clock().Now();
}

bool CMainFrame::IsMeasuring()
{
    const MeasureDgrmRunState* run = GetMeasureRunState();
    return run && run->bMeasuring != 0;
}

bool CMainFrame::IsTriggerMode()
{
    const MeasureDgrmRunState* run = GetMeasureRunState();
    return run && run->bTrggrArmed != 0;
}

// ---- raw tares ----

double CMainFrame::GetTorqueTareRaw()
{
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    // No factor until a sensor is known: no tare in sensor units either.
    if (m_dUnitFactor[0] == 0.0 || !std::isfinite(m_dTare[0] / m_dUnitFactor[0]))
        return 0.0;
    int raw = static_cast<int>(m_dTare[0] / m_dUnitFactor[0]);
    if (s && s->sRows[ROW_TORQUE].iSign == 1)
        raw = -raw;
    return raw;
}

double CMainFrame::GetSpeedTareRaw()
{
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    if (m_dUnitFactor[2] == 0.0 || !std::isfinite(m_dTare[2] / m_dUnitFactor[2]))
        return 0.0;
    int raw = static_cast<int>(m_dTare[2] / m_dUnitFactor[2]);
    if (s && s->sRows[ROW_SECOND].iSign == 1)
        raw = -raw;
    return raw;
}

// ---- value entry ----

CMeasurementRows::SReading CMainFrame::ReadingAtHand() const
{
    CMeasurementRows::SReading reading;
    reading.channel[0] = m_dRawValue[0];
    reading.channel[1] = m_dRawValue[1];
    reading.secondKind = m_iRawSecondKind;
    return reading;
}

bool CMainFrame::HasReadingOfKind(int index, const CMeasurementRows::SReading& reading)
{
    if (index == 0)
        return true;
    return reading.secondKind == (index == 1 ? MEASURAND_ANGLE : MEASURAND_SPEED);
}

double CMainFrame::ScaledRaw(int index, const CMeasurementRows::SReading& reading) const
{
    // A speed is no angle, an angle count no speed: a display without a reading of its own kind
    // shows 0, as before the first reading.
    if (!HasReadingOfKind(index, reading))
        return 0.0;
    const double* raw = reading.channel;
    switch (index)
    {
    case 0:
        return raw[0] * m_dUnitFactor[0];
    case 1:
        return raw[1] * m_dUnitFactor[1];
    case 2:
        return raw[1] * m_dUnitFactor[2];
    default:
        return (raw[0] - m_dRawTare[0]) * (raw[1] - m_dRawTare[1]) * m_dUnitFactor[3];
    }
}

double CMainFrame::RecomputeBase(int index, const CMeasurementRows::SReading& reading) const
{
    // A row recomputes from what its filter gave, in the unit now chosen: the value its file holds.
    if (reading.hasFiltered[index] && HasReadingOfKind(index, reading))
        return reading.filtered[index] * m_dUnitFactor[index];
    return ScaledRaw(index, reading);
}

double CMainFrame::ApplySign(int index, double value) const
{
    const MeasureAdjustStruct* s = const_cast<CMainFrame*>(this)->GetMeasureAdjust();
    if (!s)
        return value;
    if (index != 3)
        return s->sRows[SettingsRowOf(index)].iSign == 1 ? -value : value;
    // Power: negated when an odd number of the three rows are negated.
    int negated = 0;
    for (int row : {ROW_TORQUE, ROW_SECOND, ROW_POWER})
        negated += s->sRows[row].iSign == 1 ? 1 : 0;
    return negated % 2 == 1 ? -value : value;
}

void CMainFrame::ShowField(int index, int field, double value)
{
    if (!m_pValueViews)
        return;
    const CMeasureAdjustSettings* page = MeasureAdjustPage();
    const CString text =
        page ? page->FormatMeasurandValue(value, MEASURAND_IDS[index], m_iLanguageOffset) : CString();
    m_pValueViews->SetFieldText(index, field, text);
}

void CMainFrame::EvaluateReadingPastTheRows(int index)
{
    // A reading past the run's last row is no row: it feeds neither the filters nor the fields,
    // MIN or MAX, and the value stays the last row's.
    const double previous = m_dValue[index];
    m_dValue[index] = ApplySign(index, ScaledRaw(index, ReadingAtHand())) - m_dTare[index] -
                      (index == 1 ? m_dAngleZeroOffset : 0.0);
    EvaluateTrigger(index);
    m_dValue[index] = previous;
}

void CMainFrame::UpdateMeasurand(int index, int mode, bool rowTaken, bool takeIntoRanges)
{
    const bool ready = m_iDisplayCountdown == 0;
    // mode 0 takes a value anew, 5 recomputes from the filter without adding, 4 only re-shows.
    // A value is taken from the reading the displays show: after a run's end its last row.
    if (mode != 4)
    {
        double value = RecomputeBase(index, m_run.ShownReading());
        if (mode == 0 || m_pAverageDisplay[index]->GetFill() == 0)
            m_pAverageDisplay[index]->AddValue(value);
        m_pAverageDisplay[index]->GetAverage(value);
        if (rowTaken)
            m_run.NoteFiltered(index, m_dUnitFactor[index] != 0.0 ? value / m_dUnitFactor[index] : 0.0);
        value = ApplySign(index, value);
        value -= m_dTare[index];
        if (index == 1)
        {
            if (m_bAngleZeroPending && (m_uDelaySamples == 0 || m_uSampleCounter + 1 == m_uDelaySamples))
            {
                m_dAngleZeroOffset = value;
                m_bAngleZeroPending = 0;
            }
            value -= m_dAngleZeroOffset;
        }
        m_dValue[index] = value;
        EvaluateTrigger(index);
        if (value != m_dShownValue[index] && ready && m_pValueViews &&
            m_pValueViews->IsFieldReady(index, FIELD_VALUE))
        {
            m_dShownValue[index] = value;
            ShowField(index, FIELD_VALUE, value);
        }
    }
    const double value = m_dValue[index];
    // A value recomputed outside a measurement (a TARE) is no new reading: the ranges keep what
    // the readings gave them, the rows' extremes after a run. An empty range still takes it.
    if (value > m_dMax[index] && (takeIntoRanges || m_dMax[index] == RANGE_MAX_RESET))
    {
        m_dMax[index] = value;
        // The stop maxima follow every rise; only the value entry's resets lower them.
        if (value > m_dMaxAux[index])
            m_dMaxAux[index] = value;
    }
    if (m_dMax[index] != m_dShownMax[index] && ready && m_pValueViews &&
        m_pValueViews->IsFieldReady(index, FIELD_MAX))
    {
        m_dShownMax[index] = m_dMax[index];
        ShowField(index, FIELD_MAX, m_dMax[index]);
    }
    if (value < m_dMin[index] && (takeIntoRanges || m_dMin[index] == RANGE_MIN_RESET))
        m_dMin[index] = value;
    if (m_dMin[index] != m_dShownMin[index] && ready && m_pValueViews &&
        m_pValueViews->IsFieldReady(index, FIELD_MIN))
    {
        m_dShownMin[index] = m_dMin[index];
        ShowField(index, FIELD_MIN, m_dMin[index]);
    }
    if (m_dTare[index] != m_dShownTare[index] && ready && m_pValueViews &&
        m_pValueViews->IsFieldReady(index, FIELD_TARE))
    {
        m_dShownTare[index] = m_dTare[index];
        ShowField(index, FIELD_TARE, m_dTare[index]);
    }
}

void CMainFrame::RefreshMeasurand(int index)
{
    // After a run's end the current value is its last row's, not a reading that came after it.
    const CMeasurementRows::SReading& reading = m_run.ShownReading();
    // The angle stays counted from where the run zeroed it, as its rows are.
    const double value = ApplySign(index, RecomputeBase(index, reading)) - m_dTare[index] -
                         (index == 1 ? m_dAngleZeroOffset : 0.0);
    m_dValue[index] = m_dShownValue[index] = value;
    ShowField(index, FIELD_VALUE, value);
    if (HasReadingOfKind(index, reading))
        m_dMax[index] = m_dMin[index] = value;
    else
    {
        // Nothing measured yet: the first reading of the kind becomes minimum and maximum.
        m_dMin[index] = RANGE_MIN_RESET;
        m_dMax[index] = RANGE_MAX_RESET;
        m_dShownMin[index] = m_dShownMax[index] = value;
    }
    ShowField(index, FIELD_MAX, value);
    ShowField(index, FIELD_MIN, value);
    m_dShownTare[index] = m_dTare[index];
    ShowField(index, FIELD_TARE, m_dTare[index]);
}

void CMainFrame::UpdateMeasuredValues(int event)
{
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    // The ranges restart one sample before the first stored one, so that sample counts in them.
    const auto rangesRestartDue = [this]
    { return m_bTriggerStarted && m_uDelaySamples >= 1 && m_uSampleCounter + 1 == m_uDelaySamples; };
    const bool measuring = IsMeasuring();
    // A wait that ended before its start (switched off, a silent sensor) leaves its mark set
    // but arms nothing: the displays recompute as after any end.
    const bool triggerActive = measuring || (m_bTriggerWaiting && IsTriggerMode());
    // A stream's record that comes when no stream runs (neither a measurement nor an armed
    // trigger) is left over from the one that ended.
    const bool reading = event == 0 || event == 1;
    if (reading)
        m_run.TakeReading(ReadingAtHand(), event == 0 && !measuring);
    switch (event)
    {
    case 0:
        if (rangesRestartDue())
            COM_ResetValueRanges(true);
        if (m_bStopReached && m_iStopSourceCopy >= 1 && m_iStopSourceCopy <= 5)
        {
            EvaluateTrigger(0);
            return;
        }
        if (!measuring)
            m_iDisplayCountdown = 0;
        break;
    case 1:
        m_iDisplayCountdown = 0;
        if (rangesRestartDue())
            COM_ResetValueRanges(true);
        break;
    case 2:
        COM_ResetValueRanges(false);
        for (int i = 0; i < 4; ++i)
            RefreshMeasurand(i);
        return;
    case 3:
        COM_CalcScalingFactors();
        if (triggerActive)
        {
            // A running measurement keeps its ranges: only the texts change with the language.
            if (m_pValueViews)
                for (int i = 0; i < 4; ++i)
                {
                    ShowField(i, FIELD_VALUE, m_dValue[i]);
                    ShowField(i, FIELD_TARE, m_dTare[i]);
                    ShowField(i, FIELD_MIN, m_dMin[i]);
                    ShowField(i, FIELD_MAX, m_dMax[i]);
                }
            return;
        }
        for (int i = 0; i < 4; ++i)
            RefreshMeasurand(i);
        return;
    case 4:
        if (!measuring)
            m_iDisplayCountdown = 0;
        break;
    case 5:
        if (!measuring)
        {
            m_iDisplayCountdown = 0;
            ResetAverageFilters(1);
        }
        break;
    default:
        break;
    }
    if (!s)
        return;
    // Only received values feed the sample path. The buttons during a measurement recompute each
    // value from its filter without adding to it; outside one a MIN or MAX reset only re-shows and
    // a TARE takes the value anew through the emptied filters.
    const bool fresh = event == 0 || event == 1 || event > 5;
    int perMeasurand = 0;
    if (event == 4)
        perMeasurand = measuring ? 5 : 4;
    else if (event == 5)
        perMeasurand = measuring ? 5 : 0;
    // A TARE outside a measurement recomputes the values but leaves the ranges.
    const bool takeIntoRanges = !(event == 5 && !measuring);
    const bool pastTheRows = reading && m_run.IsAfterRows();
    const bool rowTaken = reading && m_run.Reading() == CMeasurementRows::EReading::Row;
    if (rowTaken)
    {
        // What the displays held before this row: the end of a silent stream leaves it out.
        std::copy(std::begin(m_dValue), std::end(m_dValue), m_sBeforeLastRow.value);
        std::copy(std::begin(m_dMin), std::end(m_dMin), m_sBeforeLastRow.min);
        std::copy(std::begin(m_dMax), std::end(m_dMax), m_sBeforeLastRow.max);
        m_sBeforeLastRow.valid = true;
    }
    const auto update = [&](int index)
    {
        if (pastTheRows)
            EvaluateReadingPastTheRows(index);
        else
            UpdateMeasurand(index, perMeasurand, rowTaken, takeIntoRanges);
    };
    if (s->bSpeedOn == 0)
    {
        update(0);
        update(1);
        if (fresh)
            ProcessMeasuredSample(m_dValue[0], m_dValue[1], 0.0, MEASURAND_ANGLE);
    }
    else if (s->bSpeedOn == 1)
    {
        update(0);
        update(2);
        update(3);
        if (fresh)
            ProcessMeasuredSample(m_dValue[0], m_dValue[2], m_dValue[3], MEASURAND_SPEED);
    }
}

// ---- sample path ----

void CMainFrame::ProcessMeasuredSample(double value1, double value2, double value3, int kindId)
{
    // Only a reading of the run is a row: not one between measurements, nor one past the run's
    // last row, though the stop left the page out of trigger mode.
    if (m_bStorageDone || m_bTriggerWaiting || m_run.Reading() != CMeasurementRows::EReading::Row)
        return;
    const bool triggerMode = IsTriggerMode();
    if (triggerMode)
    {
        if (!m_bTriggerStarted)
            return;
        ++m_uSampleCounter;
        // The samples of the start delay are neither drawn nor stored.
        if (m_uSampleCounter < m_uDelaySamples)
            return;
    }
    if (!m_pValueViews)
        return;
    bool stored = false;
    const double time = AddSampleAsPoint(value1, value2, value3, kindId, &stored);
    // The sample a stop fired on is stored: the end need not add it again.
    if (stored)
        m_run.StopReadingStored();
    // The diagram's last point is the run's last row (a duration or a count): what comes after it,
    // such as the answers to a polled run's ticks that a held window caught up, is no row.
    if (stored && m_pValueViews->IsPointLimitReached())
        m_run.EndAfterThisReading();
    if (m_bStopArmed && !m_bStopReached && TestStopTrigger(value1, value2, value3, time))
    {
        m_bStopReached = 1;
        m_run.EndAfterThisReading();
    }
    // A stream's duration ends with its own last row, however far the window is behind the
    // sensor; a count stop at the diagram's point limit ends at once: no further point would come.
    const bool lastRow = m_run.CountRow();
    if (triggerMode && m_bTriggerStarted &&
        (lastRow ||
         ((m_iStopSourceCopy == 5 || m_iStopSourceCopy == 6) && m_pValueViews->IsPointLimitReached())))
    {
        COM_EndPollAtThisAnswer();
        FireStop();
    }
    if (!m_format.m_bFirstSampleTaken)
        CONVERTTOCSV_FirstCall(value1, value2, value3, kindId);
}

double CMainFrame::AddSampleAsPoint(double value1, double value2, double value3, int kindId, bool* added)
{
    const int pointsBefore = m_pValueViews->GetPointCount();
    const double time = m_pValueViews->AddMeasuredSample(value1, value2, value3, kindId);
    const bool isPoint = m_pValueViews->GetPointCount() > pointsBefore;
    if (added)
        *added = isPoint;
    if (isPoint)
    {
        NoteStoredRow();
        m_run.NotePoint();
        if (m_dFirstPointTime < 0.0)
            m_dFirstPointTime = time;
        m_dLastPointTime = time;
    }
    return time;
}

void CMainFrame::NoteStoredRow()
{
    m_sStoredRowsBeforeLast = m_sStoredRows;
    SStoredRows& rows = m_sStoredRows;
    for (int i = 0; i < 4; ++i)
    {
        double value = 0.0;
        if (!m_pValueViews->GetLastRow(i, &value))
            continue;
        rows.last[i] = value;
        rows.known[i] = true;
        rows.min[i] = std::min(rows.min[i], value);
        rows.max[i] = std::max(rows.max[i], value);
    }
}

void CMainFrame::ShowStoredRows(const SStoredRows& rows)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!rows.known[i] || m_dUnitFactor[i] == 0.0)
            continue;
        m_dValue[i] = rows.last[i];
        m_dMin[i] = std::min(rows.min[i], rows.last[i]);
        m_dMax[i] = std::max(rows.max[i], rows.last[i]);
        // What the row was before its sign, tare and the angle's zero, in sensor units: a
        // recompute in another unit, sign or tare starts from it.
        const double untared = rows.last[i] + m_dTare[i] + (i == 1 ? m_dAngleZeroOffset : 0.0);
        m_run.TakeStoredRow(i, ApplySign(i, untared) / m_dUnitFactor[i]);
    }
}

// ---- TARE, MIN and MAX ----

void CMainFrame::OnTare(int index)
{
    if (index < 0 || index > 3)
        return;
    m_dTare[index] = m_iTareState[index] == 0 ? m_dValue[index] : 0.0;
    if (index == 0)
        m_dRawTare[0] = GetTorqueTareRaw();
    else if (index == 2)
        m_dRawTare[1] = GetSpeedTareRaw();
    UpdateMeasuredValues(5);
    if (IsMeasuring())
    {
        ResetMin(index);
        ResetMax(index);
    }
}

void CMainFrame::ResetMin(int index)
{
    m_dMin[index] = RANGE_MIN_RESET;
    m_sStoredRows.min[index] = m_sStoredRowsBeforeLast.min[index] = RANGE_MIN_RESET;
    UpdateMeasuredValues(4);
}

void CMainFrame::ResetMax(int index)
{
    m_dMax[index] = RANGE_MAX_RESET;
    m_sStoredRows.max[index] = m_sStoredRowsBeforeLast.max[index] = RANGE_MAX_RESET;
    UpdateMeasuredValues(4);
}

// ---- filters ----

void CMainFrame::ResizeFilter(CMovingAverageRing* filter, int length)
{
    if (!filter)
        return;
    filter->Reset();
    filter->Resize(length);
}

void CMainFrame::ResetAverageFilters(int mode)
{
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    const auto settingsWindow = [s](int index)
    { return s ? AveragingCount(s->sRows[SettingsRowOf(index)].iAveragingIndex) : 1; };
    if (mode == 0)
    {
        for (int i = 0; i < 4; ++i)
            ResizeFilter(m_pAverageDisplay[i], settingsWindow(i));
        const int every = s && s->iRateReduction > 0 ? static_cast<int>(s->iRateReduction) : 1;
        for (int i = 0; i < 4; ++i)
        {
            m_iDiagramCount[i] = 1;
            m_iDiagramEvery[i] = every;
            ResizeFilter(m_pAverageDiagram[i], every);
        }
    }
    else if (mode == 1)
    {
        for (auto* ring : m_pAverageDisplay)
            ResizeFilter(ring, 1);
    }
    else if (mode >= 2 && mode <= 5)
        ResizeFilter(m_pAverageDisplay[mode - 2], 1);
    else if (mode >= 6 && mode <= 9)
        ResizeFilter(m_pAverageDisplay[mode - 6], settingsWindow(mode - 6));
}

bool CMainFrame::AverageDiagramValue(int variable, double value, double* out)
{
    if (variable < 0 || variable > 3 || !out)
        return false;
    if (m_iDiagramEvery[variable] <= 1)
    {
        *out = value;
        return true;
    }
    CMovingAverageRing* ring = m_pAverageDiagram[variable];
    ring->AddValue(value);
    if (m_iDiagramCount[variable] >= m_iDiagramEvery[variable])
    {
        ring->GetAverage(*out);
        m_iDiagramCount[variable] = 1;
        return true;
    }
    if (m_format.m_bFirstSampleTaken)
        ++m_iDiagramCount[variable];
    return false;
}

void CMainFrame::ResetAdjustmentAverages()
{
    for (auto* ring : m_pAverageAdjust)
        ResizeFilter(ring, 1250);
}

// ---- triggers ----

void CMainFrame::FireStart(bool zeroAngle, bool levelStart)
{
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    if (zeroAngle)
        m_bAngleZeroPending = 1;
    if (m_pValueViews)
        m_pValueViews->SetRepeatMarker(m_bAutoRepeat);
    const int delayMs = static_cast<int>(static_cast<uint32_t>(s->tStartTimeOrDelay & 0xffffffff));
    if (levelStart)
    {
        const double period = s->dSamplePeriod;
        const double samples = period > 0.0 ? delayMs / (1000.0 * period) : 0.0;
        m_uDelaySamples = samples > 0.0 ? static_cast<unsigned>(samples) : 0;
    }
    else
        m_uDelaySamples = 0; // a time start has no delay; an earlier count would drop samples
    // The page's Start begins the run's rows with this reading; without a page they begin here.
    if (m_pValueViews)
        m_pValueViews->PressMeasureStart();
    if (!m_run.IsRunning())
        BeginRows();
    m_bTriggerStarted = 1;
    m_tStartTime = Now();
    m_tStopTime = m_tStartTime + m_iStopSeconds + (levelStart ? delayMs / 1000 : 0);
}

void CMainFrame::FireStopOnHeldSample()
{
    m_run.HoldStopReading();
    // The sample that reached the stop is the last: a polled end asks for no tick after it.
    COM_EndPollAtThisAnswer();
    FireStop();
}

void CMainFrame::FireStop()
{
    // The rows end with the reading at hand, before Stop is pressed: the stop's road may hand on
    // readings still queued. The polled end still asks for the ticks due before the stop; their
    // answers are rows.
    if (!IsPolledRun())
        m_run.EndAfterThisReading();
    if (m_pValueViews)
        m_pValueViews->PressMeasureStop();
    m_bTriggerStarted = 0;
    m_iDisplayCountdown = 0;
}

void CMainFrame::BeginRows()
{
    // A stream's duration is its rows' own: 1 + duration x rate rows, however far the window is
    // behind the sensor. A polled run's duration goes by the clock, its rows by the ticks due.
    uint64_t limit = CMeasurementRows::kNoRowLimit;
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    if (IsTriggerMode() && StopSourceOfRun() == 5 && !IsPolledRun() && s && s->dSamplePeriod > 0.0 &&
        m_iStopSeconds >= 0)
        limit = 1 + static_cast<uint64_t>(std::llround(m_iStopSeconds / s->dSamplePeriod));
    m_run.Begin(limit);
    m_sBeforeLastRow.valid = false;
    m_sStoredRows = m_sStoredRowsBeforeLast = SStoredRows{};
    // A run counts the angle from its own zero, or as the sensor does: an earlier run's zero
    // stays in no later one (a zero asked for at this start is taken with its first value).
    if (!m_bAngleZeroPending)
        m_dAngleZeroOffset = 0.0;
}

void CMainFrame::TakeBackLastRow()
{
    if (!m_sBeforeLastRow.valid)
        return;
    std::copy(std::begin(m_sBeforeLastRow.value), std::end(m_sBeforeLastRow.value), m_dValue);
    std::copy(std::begin(m_sBeforeLastRow.min), std::end(m_sBeforeLastRow.min), m_dMin);
    std::copy(std::begin(m_sBeforeLastRow.max), std::end(m_sBeforeLastRow.max), m_dMax);
    m_sBeforeLastRow.valid = false;
    m_run.TakeBackLastRow();
}

void CMainFrame::KeepDisplaysBeforeRun()
{
    SDisplaysBeforeRun& d = m_sDisplaysBeforeRun;
    std::copy(std::begin(m_dValue), std::end(m_dValue), d.value);
    std::copy(std::begin(m_dMin), std::end(m_dMin), d.min);
    std::copy(std::begin(m_dMax), std::end(m_dMax), d.max);
    std::copy(std::begin(m_dTare), std::end(m_dTare), d.tare);
    d.reading = m_run.ShownReading();
    d.valid = true;
}

void CMainFrame::TakeBackDisplaysBeforeRun()
{
    const SDisplaysBeforeRun& d = m_sDisplaysBeforeRun;
    // A tare taken or removed meanwhile stays as its button shows it: the value is the one kept,
    // less that tare instead of the one it was taken with. The ranges are the readings' own.
    for (int i = 0; i < 4; ++i)
        m_dValue[i] = d.value[i] + d.tare[i] - m_dTare[i];
    std::copy(std::begin(d.min), std::end(d.min), m_dMin);
    std::copy(std::begin(d.max), std::end(d.max), m_dMax);
    m_run.TakeBackShown(d.reading);
}

void CMainFrame::StreamRecordOutOfSequence()
{
    // Bytes were lost on the line: the measurement ends here with the rows before the gap. The
    // stream's end timer then stores them. The rows end before the message's own loop runs. A gap
    // after the run's last row lost none of its values.
    if (!m_run.HaveRowsEnded())
    {
        m_run.EndAfterThisReading();
        ShowMessage(LangText(5610, m_iLanguageOffset), MB_OK | MB_ICONWARNING);
    }
    if (IsMeasuring())
        FireStop();
}

void CMainFrame::RunAngleHold(bool zeroAngle)
{
    // One zeroing in flight: the next waits for twice the retry interval, the acknowledgement's time.
    const uint64_t nowMs = m_services.queue.Clock().MonotonicMs();
    if (m_bAngleZeroInFlight && nowMs - m_uAngleZeroSentMs < 2ull * static_cast<unsigned>(m_iRetryIntervalMs))
        return;
    m_bAngleZeroInFlight = 0;
    CAngleZeroTarget target(*this, m_bSOSM != 0);
    if (ZeroAngleOnJump(zeroAngle, m_dValue[1], -2147483648.0, &m_dAngleHoldState, target))
    {
        m_bAngleZeroInFlight = 1;
        m_uAngleZeroSentMs = nowMs;
    }
}

void CMainFrame::EvaluateTrigger(int index)
{
    if (!IsTriggerMode())
        return;
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    if (!s)
        return;
    const int src = index + 1;
    const double v = m_dValue[index];
    const MeasureDgrmRunState* run = GetMeasureRunState();
    const MeasureDgrmStruct* options = GetMeasureDgrmOptions();
    const bool zeroAngle = run && run->bAngleVariant && options && options->bSetAngleZeroAtStart;
    const int startSource = static_cast<int>(s->iStartSource);
    // A change on the settings page while the series runs is for the next one.
    const int stopSource = StopSourceOfRun();
    const int stopDirection =
        m_iStopSourceCopy >= 0 ? m_iStopDirectionCopy : static_cast<int>(s->iStopDirection);
    const double stopCount = m_dStopCountCopy >= 0.0 ? m_dStopCountCopy : s->dStopCount;

    if (startSource == src && !m_bTriggerStarted)
    {
        if (m_bFirstValuePending)
        {
            m_iDisplayCountdown = 0;
            m_bFirstValuePending = 0;
            m_dAngleHoldState = ANGLE_HOLD_RESET;
            m_bAngleZeroPending = 0;
        }
        const double level = m_dStartLevel;
        if (s->iStartDirection == 0)
        {
            if (!m_bStartArmed)
            {
                if (v < level - m_dStartHysteresis)
                    m_bStartArmed = 1;
                return;
            }
            RunAngleHold(zeroAngle);
            if (v >= level)
                FireStart(zeroAngle, true);
        }
        else if (s->iStartDirection == 1)
        {
            if (!m_bStartArmed)
            {
                if (v > level + m_dStartHysteresis)
                    m_bStartArmed = 1;
                return;
            }
            RunAngleHold(zeroAngle);
            if (v <= level)
                FireStart(zeroAngle, true);
        }
    }
    else if (stopSource == src && m_bTriggerStarted)
    {
        if (stopDirection == 0)
        {
            if (v <= m_dStopLevel - m_dStopHysteresis && !m_bStopArmed)
                m_bStopArmed = 1;
            if (v >= m_dStopLevel && m_bStopArmed)
                FireStopOnHeldSample();
        }
        else if (stopDirection == 1)
        {
            if (v >= m_dStopLevel + m_dStopHysteresis && !m_bStopArmed)
                m_bStopArmed = 1;
            if (v <= m_dStopLevel && m_bStopArmed)
                FireStopOnHeldSample();
        }
    }
    else if (startSource == 0 && !m_bTriggerStarted && index == 0)
    {
        if (m_bFirstValuePending)
        {
            m_iDisplayCountdown = 0;
            m_bFirstValuePending = 0;
        }
    }
    else if (startSource == 5 && !m_bTriggerStarted && index == 0)
    {
        if (m_bFirstValuePending)
        {
            m_iDisplayCountdown = 0;
            m_bFirstValuePending = 0;
        }
        const int64_t now = Now();
        if (!m_bStartArmed)
        {
            if (now + 1 < s->tStartTimeOrDelay)
                return;
            // At a slow polled rate the time may already have come: arm and fire at once.
            m_bStartArmed = 1;
        }
        RunAngleHold(zeroAngle);
        if (now >= s->tStartTimeOrDelay)
            FireStart(zeroAngle, false);
    }
    else if (stopSource == 5 && m_bTriggerStarted && index == 0)
    {
        // A stream's duration ends with its last row (the sample path); a polled one by the clock.
        if (IsPolledRun() && IsRunDurationOver())
            FireStop();
    }
    else if (stopSource == 6 && m_bTriggerStarted && index == 0)
    {
        // Compared as doubles: the count takes 11 digits, more than an int holds.
        if (m_pValueViews && static_cast<double>(m_pValueViews->GetPointCount()) >= stopCount)
            FireStopOnHeldSample();
    }
}

bool CMainFrame::TestStopTrigger(double value1, double value2, double value3, double time)
{
    switch (m_iStopSourceCopy)
    {
    case 1:
        return m_iStopDirectionCopy == 0 ? value1 > m_dStopLevel : value1 < m_dStopLevel;
    case 2:
    case 3:
        return m_iStopDirectionCopy == 0 ? value2 > m_dStopLevel : value2 < m_dStopLevel;
    case 4:
        return m_iStopDirectionCopy == 0 ? value3 > m_dStopLevel : value3 < m_dStopLevel;
    case 5:
        return m_iStopSeconds <= time;
    default:
        return false;
    }
}

// ---- end of a measurement ----

void CMainFrame::SetMeasurementStopping(BYTE value)
{
    // The end goes by the stop the measurement ran with: the settings may change while it ends.
    if (value && !m_bMeasurementStopping)
        m_iStopSourceOfRun = StopSourceOfRun();
    m_bMeasurementStopping = value;
}

bool CMainFrame::IsRunDurationOver()
{
    return Now() > m_tStopTime;
}

int CMainFrame::StopSourceOfRun()
{
    if (m_iStopSourceCopy >= 0)
        return m_iStopSourceCopy;
    if (m_iStopSourceAtStart >= 0)
        return m_iStopSourceAtStart;
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    return s ? static_cast<int>(s->iStopSource) : 0;
}

void CMainFrame::FinishMeasurementDisplay()
{
    const MeasureAdjustStruct* s = GetMeasureAdjust();
    const bool angle = s && s->bAngleOn != 0;
    const int stopSource = m_iStopSourceOfRun >= 0 ? m_iStopSourceOfRun
                           : s                     ? static_cast<int>(s->iStopSource)
                                                   : 0;
    m_iStopSourceOfRun = -1;
    // The sample on which the stop condition fired is the last point; a measurement stopped
    // otherwise (by hand, a close, a lost line) has stored its last sample already.
    if (m_pValueViews && s && !m_bStopReached && m_run.IsStopReadingHeld() && stopSource != 0 &&
        stopSource != 5)
    {
        if (angle)
            AddSampleAsPoint(m_dValue[0], m_dValue[1], 0.0, 0);
        else
            AddSampleAsPoint(m_dValue[0], m_dValue[2], m_dValue[3], 0);
    }
    // The rows are all in: their own span is the duration the end lines show.
    if (auto* docu = dynamic_cast<CDocumentationStorage*>(m_sPointer.pDlgDocumentation))
        docu->m_dRowSpan = m_dFirstPointTime >= 0.0 ? m_dLastPointTime - m_dFirstPointTime : -1.0;
    const int shown[3] = {0, angle ? 1 : 2, 3};
    double last[3] = {};
    bool lastKnown = true;
    // A run without a row in its file (a wait that ended before its start, a refused start, a
    // run whose one row is left out) shows what the displays showed before it: neither the
    // readings of a wait nor the emptied ranges of a start.
    const uint64_t points = m_run.PointsTaken();
    const bool noRow = points == 0 || (points == 1 && m_bDropLastRow);
    if (noRow && m_sDisplaysBeforeRun.valid)
    {
        TakeBackDisplaysBeforeRun();
        m_sBeforeLastRow.valid = false;
        for (int n = 0; n < 3; ++n)
            last[n] = m_dShownValue[shown[n]] = m_dValue[shown[n]];
    }
    // A last row the file leaves out is left out of the displays too.
    else if (m_bDropLastRow && m_sBeforeLastRow.valid)
    {
        TakeBackLastRow();
        for (int n = 0; n < 3; ++n)
            last[n] = m_dValue[shown[n]];
    }
    else
        lastKnown = m_pValueViews && m_pValueViews->GetLastSample(last);
    if (!noRow)
    {
        // The file's rows decide, not the values they were averaged from.
        const SStoredRows& rows = m_bDropLastRow ? m_sStoredRowsBeforeLast : m_sStoredRows;
        ShowStoredRows(rows);
        for (int n = 0; n < 3; ++n)
            if (rows.known[shown[n]])
                last[n] = m_dValue[shown[n]];
    }
    if (lastKnown)
        for (int n = 0; n < 3; ++n)
            ShowField(shown[n], FIELD_VALUE, last[n]);
    // The last peaks may have come while the fields were paced: show them as they stand.
    if (m_pValueViews && s)
    {
        for (int n = 0; n < (angle ? 2 : 3); ++n)
        {
            const int i = shown[n];
            m_dShownMin[i] = m_dMin[i];
            m_dShownMax[i] = m_dMax[i];
            m_dShownTare[i] = m_dTare[i];
            ShowField(i, FIELD_MIN, m_dMin[i]);
            ShowField(i, FIELD_MAX, m_dMax[i]);
            ShowField(i, FIELD_TARE, m_dTare[i]);
        }
    }
    m_bStopReached = 0;
    // The run is over on every road: the displays follow the sensor again (Single, a series'
    // next start), and nothing of this run decides what the next one stores.
    m_run.Clear();
    if (m_pValueViews)
        m_pValueViews->FinishDiagram();
    // The last point is in: the verdict and the IO/NIO row that follows cover every row.
    if (auto* page = dynamic_cast<IMeasurementStoragePage*>(m_sPointer.pDlgMeasureDiagram))
        page->JudgeMeasurement();
    SetReadyAfterMeasurement();
    ShowConnectionLostAfterEnd();
    m_bStreamRunning = 0;
    // The measurement stays stopping until its rows are written (OnMeasurementEndStored).
    OnMeasurementEnd(m_bTriggerWaiting != 0);
}

// ---- display availability by kind of measurement ----

// Every return ends the wait cursor begun here: the views change within this call.
int CMainFrame::SetViewsTorqueAngle()
{
    BeginBusyCursor();
    int* state = m_pTreeCtrlStruct->CheckState;
    int* prev = m_pTreeCtrlStruct->PrevCheckStateWasOn;
    int result = 1;
    if (state[2] == 0 || state[2] == 1)
    {
        for (int index : {3, 2})
        {
            if (state[index] != 0 && state[index] != 1)
            {
                EndBusyCursor();
                return 0;
            }
            prev[index] = state[index];
            state[index] = 2;
            if (m_bViewsEnabled)
                ShowControlBar(&m_wndViewBar[index], FALSE, FALSE);
        }
        state[1] = prev[1];
        if (m_bViewsEnabled)
            ShowControlBar(&m_wndViewBar[1], state[1] == 1 ? TRUE : FALSE, FALSE);
        UpdateTreeState();
        UpdateTreeItemEnables();
    }
    EndBusyCursor();
    return result;
}

int CMainFrame::SetViewsTorqueSpeedPower()
{
    BeginBusyCursor();
    int* state = m_pTreeCtrlStruct->CheckState;
    int* prev = m_pTreeCtrlStruct->PrevCheckStateWasOn;
    if (state[1] != 0 && state[1] != 1)
    {
        EndBusyCursor();
        return 1;
    }
    state[3] = prev[3];
    if (m_bViewsEnabled)
        ShowControlBar(&m_wndViewBar[3], state[3] == 1 ? TRUE : FALSE, FALSE);
    prev[1] = state[1];
    state[1] = 2;
    if (m_bViewsEnabled)
        ShowControlBar(&m_wndViewBar[1], FALSE, FALSE);
    state[2] = prev[2];
    if (m_bViewsEnabled)
        ShowControlBar(&m_wndViewBar[2], state[2] == 1 ? TRUE : FALSE, FALSE);
    const int result = UpdateTreeState();
    UpdateTreeItemEnables();
    EndBusyCursor();
    return result;
}
