// The senders: initialisation, measurement start and stop, restart, raw values, control
// signal, angle reset and the stream start.

#include "CComPort.h"
#include "CComPortTimer.h"

#include "CTrace.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "ports/CPortManGui.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// A run of single STX bytes ends the sensor's stream.
constexpr int kStreamStopBytes = 10;
} // namespace

void CComPort::COM_WriteStreamStop()
{
    // The stop's follow-up takes its "until now" from its own next look.
    m_sTakeInWait.bBegun = false;
    if (m_pPortMan)
        for (int i = 0; i < kStreamStopBytes; ++i)
            m_pPortMan->WriteByte(VARN_STX);
}

void CComPort::COM_ZMCOMConfgStartInit()
{
    COM_ZMCOMConfgStartInitGetStatusLong();
}

bool CComPort::COM_ZMCOMConfgStartInitGetStatusLong()
{
    m_iZMCOMConfgFlow = ZM_START_INIT;
    m_strReceiveCOM.Empty();
    CString frame;
    VarnSend_BuildGetStatusLong(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgStartInitGetStatusLong");
    // The measurement page gives up on the connection when no long status comes in time.
    COM_BeginSensorWait(m_sInitWait, 200);
    if (m_pHost)
        m_pHost->SetMeasurePageTimer(9, 200);
    ArmWatchdog(AwaitedReply::Init);
    return sent;
}

int CComPort::COM_ZMCOMConfgStartMeasure(int flow, bool prepare)
{
    if (m_pHost)
        m_pHost->ClearTriggerWaiting();
    if (!m_pHost || (m_bSOSM != 0 && m_bSOSM != 1))
        return 0;
    const MeasureAdjustStruct* adjust = m_pHost->GetMeasureAdjust();
    MeasureDgrmRunState* run = m_pHost->GetMeasureRunState();
    const MeasureDgrmStruct* options = m_pHost->GetMeasureDgrmOptions();
    if (adjust)
        VarnSend_SetRateCode(static_cast<int>(adjust->iMeasureRate));
    m_pHost->ResetAverageFilters(0);
    m_pHost->PrepareDiagram(prepare);
    m_pHost->ClearTimeoutEndFlags();
    m_bReceiveLost = 0;
    if (run)
        run->bMeasuring = 1;
    m_bStreamWatchArmed = false;
    m_bStreamStart = 1;
    m_iStreamCallCount = 0;
    const bool angle = !adjust || adjust->bSpeedOn == 0;
    const bool zeroAtStart = options && options->bSetAngleZeroAtStart == 1;
    if (run)
        run->bAngleVariant = angle ? 1 : 0;

    if (m_bSOSM == 0)
    {
        if (flow == -1)
        {
            m_iZMCOMConfgFlow = ZM_START_MEASURE_NO_SOSM;
            m_bPolledRunning = 1;
        }
        else
            m_iZMCOMConfgFlow = flow;
        // Nothing received before the first request is a row of this measurement: an answer that
        // came after the last end still waits at the chain's head.
        if (m_pPortMan)
            m_pPortMan->DeliverQueuedData();
        m_strReceiveCOM.Empty();
        // The ticks are counted from here, before the timer starts: none comes earlier than due.
        m_bPolling = true;
        m_bPollEnding = false;
        m_bPollEndsAtAnswer = false;
        m_uPollStartMs = m_services.queue.Clock().MonotonicMs();
        m_uPollsSent = 0;
        m_bPollAnswerAwaited = false;
        m_sPollSilence.bBegun = false;
        m_bPollRefused = false;
        // With the angle zeroed at a trigger's start the first poll tick asks for the value; the
        // angle reset's ACK asks for the start's.
        if (!angle || !zeroAtStart)
            COM_ZMCOMConfgReadRaw();
        else if (flow != ZM_TRIGGER_ACTIV)
            COM_ZMCOMConfgSetAngleToZero();
        else
            m_uPollsSent = 1;
        m_pHost->StartPollTimer(static_cast<UINT>(m_iPollIntervalMs));
        if (angle && zeroAtStart)
            m_iRawReplyCount = 0; // the unwrap starts afresh
        return 1;
    }

    m_bPolling = false;
    m_iZMCOMConfgFlow = flow == -1 ? ZM_START_MEASURE_SOSM : flow;
    if (angle && zeroAtStart && flow != ZM_TRIGGER_ACTIV)
        COM_ZMCOMConfgSetAngleToZeroSOSM(); // its ACK starts the stream
    else
        StartMeasureSOSM();
    return 1;
}

int CComPort::COM_ZMCOMConfgStopMeasure()
{
    MeasureDgrmRunState* run = m_pHost ? m_pHost->GetMeasureRunState() : nullptr;
    if (run && run->bMeasuring == 1)
    {
        m_pHost->KillMeasurePageTimer(0);
        run->iTrggrLedState = 0;
        run->bMeasuring = 0;
        run->bTrggrArmed = 0;
        // Until the frame has shown the end, the measurement still owns its port and settings.
        m_pHost->SetMeasurementStopping(1);
        m_pHost->ClearTriggerStarted();
        m_pHost->UpdateMeasureButtons();
    }
    if (m_bSOSM == 0)
    {
        if (m_pHost)
        {
            m_pHost->StopPollTimer();
            m_pHost->SetMeasurePageTimer(kStreamWatchTimer, static_cast<UINT>(m_iRetryIntervalMs));
        }
        m_bPolledRunning = 0;
        // The end has a wait of its own for each answer, and asks for its ticks itself.
        m_sPollSilence.bBegun = false;
        m_pWatchdog->KillTimer(kPollSilenceTimer);
        m_pWatchdog->KillTimer(kPollRetryTimer);
        if (m_bPolling)
        {
            // The ticks due before the stop are values of the measurement, also those a busy
            // window or a stopped process held up; a stop taken on an answer asks for none after it.
            m_uPollsDue = m_bPollEndsAtAnswer ? m_uPollsSent : std::max(m_uPollsSent, PollsDueByNow());
            m_bPollEnding = true;
        }
        m_bPollEndsAtAnswer = false;
        m_bPolling = false;
        if (m_bPollEnding)
            COM_ZMCOMConfgPollRaw();
    }
    else
    {
        COM_WriteStreamStop();
        // The stream watch, armed since 'Z' went out, ends the measurement after the last record;
        // arming it here as well would run the end twice. Only a stream never started (its 'Z'
        // still waiting for an angle reset) has no watch.
        if (!m_bStreamWatchArmed)
            ArmStreamWatch(static_cast<UINT>(m_iRetryIntervalMs));
    }
    return 1;
}

bool CComPort::StartMeasureSOSM()
{
    m_strReceiveCOM.Empty();
    m_bStreamRunning = 0;
    CString frame;
    VarnSend_BuildStartMeasureSOSM(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::StartMeasureSOSM");
    // Should the sensor's ACK be lost, no record would ever be taken: the watch then ends the
    // measurement with the page's message.
    if (sent)
        ArmStreamWatch(kFirstStreamWatchMs);
    return sent;
}

bool CComPort::COM_ZMCOMConfgRestartSensor(const int* flow)
{
    m_iZMCOMConfgFlow = flow ? *flow : ZM_RESTART_SENSOR;
    CString frame;
    VarnSend_BuildRestart(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgRestartSensor");
    if (sent)
        m_bStreamRunning = 0;
    if (sent && m_iZMCOMConfgFlow == ZM_RESTART_SENSOR)
        ArmWatchdog(AwaitedReply::Restart);
    return sent;
}

bool CComPort::COM_ZMCOMConfgRestartSensorInit()
{
    CString frame;
    VarnSend_BuildRestart(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgRestartSensorInit");
    if (sent)
    {
        m_bStreamRunning = 0;
        ArmWatchdog(AwaitedReply::Restart);
    }
    return sent;
}

bool CComPort::COM_RequestRawValues(bool singleMeasurement)
{
    COM_ZMCOMConfgReadRaw(singleMeasurement);
    return true;
}

bool CComPort::COM_ZMCOMConfgReadRaw(bool mustBeAnswered)
{
    m_iZMCOMConfgFlow = ZM_SINGLE_SHOT;
    CString frame;
    VarnSend_BuildReadRaw(frame);
    const bool polling = IsPolling() || m_bPollEnding;
    // The poll's request leaves the chain as it is: an answer before it may still be on its way,
    // half received, and is a row as well.
    const bool sent =
        polling ? WriteRequest(frame, false) : COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgReadRaw");
    m_pfnAnalyse = m_pfnRawValues;
    m_bPollAnswerAwaited = true;
    m_uPollSentMs = m_services.queue.Clock().MonotonicMs();
    COM_BeginSensorWait(m_sPollWait, static_cast<unsigned>(PollReplyMs()));
    if (polling)
        ++m_uPollsSent;
    // The silence is counted from the first request that an answer did not follow; a window held
    // busy asks for nothing and so counts none.
    if (IsPolling() && !m_bPollEnding && !m_sPollSilence.bBegun)
    {
        const auto ms = static_cast<unsigned>(std::min<uint64_t>(PollSilenceMs(), UINT_MAX));
        COM_BeginSensorWait(m_sPollSilence, ms);
        m_pWatchdog->SetTimer(kPollSilenceTimer, ms);
    }
    // The user's single measurement must be answered; a poll's silence is judged over several
    // requests, and the value asked for after a restart, a control switch or an angle reset is
    // one the flow may not even analyse.
    if (sent && mustBeAnswered && !polling)
        ArmWatchdog(AwaitedReply::RawValue);
    return sent;
}

uint64_t CComPort::PollSilenceMs() const
{
    // A lost answer is followed by the next tick's request, answered within half a period: one
    // never counts as silence. At 10/s the silence takes about a second, at the slow rates the
    // next tick's request too.
    constexpr uint64_t kSilentMs = 1000;
    const auto period = static_cast<uint64_t>(std::max(m_iPollIntervalMs, 2));
    const uint64_t requests = std::max<uint64_t>(2, (kSilentMs + period - 1) / period);
    return (requests - 1) * period + PollSilenceLastMs();
}

uint64_t CComPort::PollSilenceLastMs() const
{
    return std::max(PollReplyMs(), static_cast<uint64_t>(std::max(m_iPollIntervalMs, 2)) / 2);
}

void CComPort::ArmPollRetry()
{
    const uint64_t waited = m_services.queue.Clock().MonotonicMs() - m_uPollSentMs;
    const uint64_t reply = PollReplyMs();
    const uint64_t ms = waited < reply ? reply - waited : kSensorWaitRetryMs;
    m_pWatchdog->SetTimer(kPollRetryTimer, static_cast<UINT>(std::max<uint64_t>(ms, kSensorWaitRetryMs)));
}

void CComPort::OnPollSilenceDue()
{
    // An answer came meanwhile, or the measurement has ended.
    if (!m_sPollSilence.bBegun || !IsPolling() || m_bPollEnding)
        return;
    if (!COM_IsSensorWaitOver(m_sPollSilence, "poll silence's"))
    {
        m_pWatchdog->SetTimer(kPollSilenceTimer, kSensorWaitRetryMs);
        return;
    }
    // A tick held back behind the answer now known lost goes out first (a busy machine may have
    // kept the receive side from telling it sooner): the sensor is silent only once the last
    // request, too, went unanswered for half a period.
    const uint64_t sentBefore = m_uPollsSent;
    COM_ZMCOMConfgPollRaw();
    const uint64_t waited = m_services.queue.Clock().MonotonicMs() - m_uPollSentMs;
    if (IsPolling() && m_bPollAnswerAwaited && (m_uPollsSent != sentBefore || waited < PollSilenceLastMs()))
    {
        const auto ms = static_cast<unsigned>(PollSilenceLastMs() - std::min(waited, PollSilenceLastMs()));
        COM_BeginSensorWait(m_sPollSilence, std::max<unsigned>(ms, 1));
        m_pWatchdog->SetTimer(kPollSilenceTimer, std::max<unsigned>(ms, kSensorWaitRetryMs));
        return;
    }
    Trace(TraceLevel::Warning,
          "The sensor left the poll's requests unanswered for %u ms: the measurement ends",
          m_sPollSilence.spanMs);
    // Nothing is asked for any more, and the part of an answer in the chain is no value.
    m_bPolling = false;
    m_bPollAnswerAwaited = false;
    if (!m_strReceiveCOM.IsEmpty())
    {
        const int cut = m_strReceiveCOM.GetLength();
        m_strReceiveCOM.Empty();
        m_sRxStats.bytesSkipped += static_cast<uint64_t>(cut);
        TraceDrop("poll answer cut short by the sensor's silence", cut);
    }
    if (m_pHost)
    {
        m_pHost->StopPollTimer();
        // The stream watch's end: the page stops the measurement, stores its rows and tells why.
        m_pHost->SetMeasurePageTimer(kStreamWatchTimer, 0);
    }
}

bool CComPort::COM_ZMCOMConfgPollRaw()
{
    const bool ending = m_bPollEnding;
    if (!IsPolling() && !ending)
        return COM_ZMCOMConfgReadRaw();
    // One request at a time: a second one would cross the answer on its way. The tick is asked
    // for when that answer is in.
    if (m_bPollAnswerAwaited)
    {
        if (!COM_IsPollAnswerOverdue())
        {
            // Asked for at once when the answer turns out lost: waiting for the next tick would
            // leave two periods without a request, which at the slow rates is the silence.
            if (!ending && m_uPollsSent < PollsDueByNow())
                ArmPollRetry();
            return true;
        }
        // The end asks only while the sensor answers: one that left a request unanswered is
        // silent, gone or stopped mid-answer, and each further request would cost its reply time.
        if (ending)
        {
            m_uPollsDue = m_uPollsSent;
            return true;
        }
    }
    if (m_uPollsSent >= (ending ? m_uPollsDue : PollsDueByNow()))
        return true;
    const bool sent = COM_ZMCOMConfgReadRaw();
    // A line that takes no request answers none: the end asks for nothing more.
    if (!sent && ending)
        m_uPollsDue = m_uPollsSent;
    return sent;
}

uint64_t CComPort::PollsDueByNow() const
{
    const uint64_t now = m_services.queue.Clock().MonotonicMs();
    return (now - m_uPollStartMs) / static_cast<uint64_t>(std::max(m_iPollIntervalMs, 1)) + 1;
}

bool CComPort::COM_IsPollAnswerOverdue()
{
    if (!m_bPollAnswerAwaited)
        return false;
    const uint64_t waited = m_services.queue.Clock().MonotonicMs() - m_uPollSentMs;
    // The end has no next tick to keep in time: it waits for an answer as long as the end of a
    // measurement waits for the last value.
    const uint64_t replyMs =
        m_bPollEnding ? std::max(PollReplyMs(), static_cast<uint64_t>(std::max(m_iRetryIntervalMs, 0)))
                      : PollReplyMs();
    if (waited < replyMs)
        return false;
    // Lost only once the receive side has listened that long since the request and analysed all
    // it took: a receive thread that a busy machine did not run has not heard the answer yet.
    m_sPollWait.spanMs = static_cast<unsigned>(replyMs);
    if (!COM_IsSensorWaitOver(m_sPollWait, "poll answer's"))
        return false;
    // While the poll runs, part of the answer in the chain means the rest is on its way, though
    // no longer than a bound. The end's wait is long enough for any rest: what it left is no
    // answer.
    return m_bPollEnding || m_strReceiveCOM.IsEmpty() || waited >= kPollAnswerBoundMs;
}

void CComPort::COM_EndPollAtThisAnswer()
{
    m_bPollEndsAtAnswer = m_bPolling;
}

bool CComPort::COM_IsPolledEndPending()
{
    if (!m_bPollEnding)
        return false;
    COM_ZMCOMConfgPollRaw();
    if (m_bPollAnswerAwaited && !COM_IsPollAnswerOverdue())
        return true;
    // The part of an answer that its reply time did not complete is no value, and would be
    // taken for the head of the next one.
    if (m_bPollAnswerAwaited && !m_strReceiveCOM.IsEmpty())
    {
        const int cut = m_strReceiveCOM.GetLength();
        m_strReceiveCOM.Empty();
        m_sRxStats.bytesSkipped += static_cast<uint64_t>(cut);
        TraceDrop("poll answer cut short at the end", cut);
    }
    m_bPollEnding = false;
    m_bPollAnswerAwaited = false;
    return false;
}

bool CComPort::IsPolling()
{
    const MeasureDgrmRunState* run = m_pHost ? m_pHost->GetMeasureRunState() : nullptr;
    return m_bPolling && run && run->bMeasuring == 1;
}

uint64_t CComPort::PollReplyMs() const
{
    // Request and answer on the line, each byte perhaps doubled, the sensor's turn and the receive
    // thread's; never so long that a lost answer costs the next tick.
    constexpr double kTurnsMs = 20.0;
    constexpr int kRequestLength = 7; // a frame without data
    const double ms = 2.0 * LineTimeMs(VARN_LEN_RAW + kRequestLength) + kTurnsMs;
    return std::min(static_cast<uint64_t>(std::ceil(ms)),
                    static_cast<uint64_t>(std::max(m_iPollIntervalMs, 2) / 2));
}

bool CComPort::COM_ZMCOMConfgReadRawInit()
{
    CString frame;
    VarnSend_BuildReadRaw(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgReadRawInit");
    if (m_iZMCOMConfgFlow == ZM_START_INIT)
        ArmWatchdog(AwaitedReply::Init);
    return sent;
}

int CComPort::COM_ZMCOMConfgReadRawCalib(int stage)
{
    if (m_pHost)
        m_pHost->ResetAdjustmentAverages();
    m_iRawCalibStage = stage;
    m_iZMCOMConfgFlow = ZM_READ_RAW_CALIB_INIT;
    m_pfnAnalyse = m_pfnRawCalib;
    m_iSampleCounter = 0;
    // Each tick of the page's poll timer requests one raw value.
    if (m_pHost)
        m_pHost->StartPollTimer(COM_RawCalibPeriodMs());
    return 1;
}

bool CComPort::COM_ZMCOMConfgCtrlON()
{
    m_iZMCOMConfgFlow = ZM_SET_CTRL_ON;
    CString frame;
    VarnSend_BuildCtrlOn(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgCtrlON");
    ArmWatchdog(AwaitedReply::Control);
    return sent;
}

bool CComPort::COM_ZMCOMConfgCtrlOFF()
{
    m_iZMCOMConfgFlow = ZM_SET_CTRL_OFF;
    CString frame;
    VarnSend_BuildCtrlOff(frame);
    const bool sent = COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgCtrlOFF");
    ArmWatchdog(AwaitedReply::Control);
    return sent;
}

bool CComPort::COM_ZMCOMConfgCtrlONSOSM()
{
    // The streaming analyser takes the next flow over with the sensor's ACK.
    m_iZMCOMConfgFlowNext = ZM_CTRL_ON_IN_STREAM;
    CString frame;
    VarnSend_BuildCtrlOn(frame);
    // Sent from inside the record loop: the chain keeps the records and the part of the next.
    return WriteRequest(frame, false);
}

bool CComPort::COM_ZMCOMConfgCtrlOFFSOSM()
{
    m_iZMCOMConfgFlowNext = ZM_CTRL_OFF_IN_STREAM;
    CString frame;
    VarnSend_BuildCtrlOff(frame);
    return WriteRequest(frame, false);
}

bool CComPort::COM_ZMCOMConfgSetAngleToZero()
{
    m_iZMCOMConfgFlow = ZM_SET_ANGLE_TO_ZERO;
    if (m_pHost)
        m_pHost->ResetAngleZeroOffset();
    CString frame;
    VarnSend_BuildSetAngleToZero(frame);
    const bool written = WriteRequest(frame, false);
    ArmWatchdog(AwaitedReply::Control);
    return written;
}

bool CComPort::COM_ZMCOMConfgSetAngleToZeroSOSM()
{
    if (m_bStreamRunning)
        m_iZMCOMConfgFlowNext = ZM_ANGLE_ZERO_BEFORE_STREAM;
    else
        m_iZMCOMConfgFlow = ZM_ANGLE_ZERO_BEFORE_STREAM;
    CString frame;
    VarnSend_BuildSetAngleToZero(frame);
    return WriteRequest(frame, false);
}

bool CComPort::COM_ZMCOMConfgResetAngle()
{
    CString frame;
    VarnSend_BuildSetAngleToZero(frame);
    // Written straight to the port: the chain keeps what arrived.
    const bool written = WriteRequest(frame, false);
    if (m_iZMCOMConfgFlow == ZM_SET_ANGLE_TO_ZERO_MSR_STOP)
        ArmWatchdog(AwaitedReply::Control);
    else if (m_iZMCOMConfgFlow == ZM_START_INIT)
        ArmWatchdog(AwaitedReply::Init);
    return written;
}
