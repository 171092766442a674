// The reply watchdog: a request that must be answered arms it, the step's next request or its
// end kills it. When it runs out the step ends in a defined state instead of waiting for ever:
// a restart without its '@' starts the initialisation anew, a configuration write, an
// initialisation or a single measurement without its reply ends the connection, the probe moves
// on to the next port, a control or angle reset goes back to idle.

#include "CComPort.h"
#include "CComPortTimer.h"

#include "CPrompt.h"
#include "CTrace.h"
#include "ports/CPortManGui.h"

#include <algorithm>
#include <cmath>

namespace
{
// Ordinary replies: the sensor answers within a few milliseconds, the rest is the line and the
// GUI thread's turn.
constexpr double kReplyMarginMs = 300.0;
// A restart takes the sensor up to a second or two.
constexpr UINT kRestartMs = 4000;
// Request and reply together, at most a block write and its ACK or a block read and its reply.
constexpr int kLongestExchange = 2 * VARN_LEN_BLOCK_FRAME + VARN_LEN_ACK;
} // namespace

double CComPort::LineTimeMs(int bytes) const
{
    long baud = m_pPortMan ? static_cast<long>(m_pPortMan->m_sDcb.BaudRate) : m_iBaudrate;
    // Start, eight data bits and stop: ten bit times per byte; an unknown rate counts as the
    // slowest the sensor runs at.
    if (baud < 9600 || baud == 44444)
        baud = 9600;
    return bytes * 10.0 * 1000.0 / static_cast<double>(baud);
}

void CComPort::OnDriverTimer(UINT_PTR id)
{
    if (id == kWatchdogTimer)
        OnWatchdogExpired();
    else if (id == kBaudRestartAckTimer)
        OnBaudRestartAckDue();
    else if (id == kPollSilenceTimer)
        OnPollSilenceDue();
    else if (id == kPollRetryTimer)
    {
        if (IsPolling() && !m_bPollEnding)
            COM_ZMCOMConfgPollRaw();
    }
    else if (id == kSearchWaitTimer)
    {
        const auto next = m_pfnSearchWaitNext;
        m_pfnSearchWaitNext = nullptr;
        if (next)
            (this->*next)();
    }
}

void CComPort::ArmWatchdog(AwaitedReply awaited)
{
    m_eAwaited = awaited;
    m_iAwaitedFlow = m_iZMCOMConfgFlow;
    m_uAwaitedSerial = m_uRequestSerial;
    UINT ms = awaited == AwaitedReply::Restart
                  ? kRestartMs
                  : static_cast<UINT>(std::ceil(kReplyMarginMs + 2.0 * LineTimeMs(kLongestExchange)));
    // In the restart flows an ACK whose first block is short (always at 9600, where bytes come
    // one by one) is read only after the restart pause: the wait must outlast it.
    if (awaited == AwaitedReply::ConfigAck && ZM_GetFlowRow(m_iZMCOMConfgFlow).waitsForRestart)
        ms += kRestartPauseMs;
    m_uWatchdogDueMs = m_services.queue.Clock().MonotonicMs() + ms;
    COM_BeginSensorWait(m_sWatchdogWait, ms);
    m_pWatchdog->SetTimer(kWatchdogTimer, ms);
}

void CComPort::ExtendWatchdogForDeferral()
{
    if (m_eAwaited == AwaitedReply::None)
        return;
    const uint64_t now = m_services.queue.Clock().MonotonicMs();
    const auto ms =
        static_cast<UINT>(std::ceil(kRestartPauseMs + kReplyMarginMs + 2.0 * LineTimeMs(kLongestExchange)));
    if (now + ms <= m_uWatchdogDueMs)
        return;
    m_uWatchdogDueMs = now + ms;
    COM_BeginSensorWait(m_sWatchdogWait, ms);
    m_pWatchdog->SetTimer(kWatchdogTimer, ms);
}

void CComPort::KillWatchdog()
{
    if (m_eAwaited == AwaitedReply::None)
        return;
    m_eAwaited = AwaitedReply::None;
    m_pWatchdog->KillTimer(kWatchdogTimer);
}

void CComPort::OnWatchdogExpired()
{
    const AwaitedReply awaited = m_eAwaited;
    // The step went on without a request of its own (a new flow, a new request): nothing hangs.
    if (awaited == AwaitedReply::None || m_uAwaitedSerial != m_uRequestSerial ||
        m_iAwaitedFlow != m_iZMCOMConfgFlow)
    {
        m_eAwaited = AwaitedReply::None;
        return;
    }
    if (!COM_IsSensorWaitOver(m_sWatchdogWait, "reply"))
    {
        m_pWatchdog->SetTimer(kWatchdogTimer, kSensorWaitRetryMs);
        return;
    }
    m_eAwaited = AwaitedReply::None;
    const int flow = m_iZMCOMConfgFlow;
    // The clock's millisecond lets a trace be laid beside the line's other end.
    Trace(TraceLevel::Warning,
          "No reply from the sensor in %s; %d bytes waiting (due at %llu ms, now %llu ms)",
          ZM_GetStateName(flow).GetString(), m_strReceiveCOM.GetLength(),
          static_cast<unsigned long long>(m_uWatchdogDueMs),
          static_cast<unsigned long long>(m_services.queue.Clock().MonotonicMs()));
    m_strReceiveCOM.Empty();
    m_pfnAnalyse = nullptr;
    m_pfnAnalyseSaved = nullptr;
    switch (awaited)
    {
    case AwaitedReply::Restart:
        // The sensor may have restarted without a word: asking it again tells.
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        COM_ZMCOMConfgStartInit();
        break;
    case AwaitedReply::ConfigAck:
    case AwaitedReply::Init:
    case AwaitedReply::RawValue:
        COM_ConnectionLost();
        break;
    case AwaitedReply::Probe:
        if (m_pSearch)
            m_pSearch->COM_PortFailedContinueSearch();
        else
            m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        break;
    case AwaitedReply::Control:
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        if (flow == ZM_SET_ANGLE_TO_ZERO_MSR_STOP && m_pHost)
            m_pHost->FinishTriggerMeasurement();
        break;
    case AwaitedReply::None:
        break;
    }
}

void CComPort::COM_BeginSensorWait(CSensorWait& wait, unsigned spanMs, bool fromLastByte) const
{
    wait.bBegun = true;
    wait.sinceMs = m_pPortMan ? m_pPortMan->ReceiveClockMs() : 0;
    wait.spanMs = spanMs;
    wait.retries = 0;
    wait.fromLastByte = fromLastByte;
    wait.lastLookMs = 0;
    wait.heldMs = 0;
    wait.bytesHeldMs = 0;
}

bool CComPort::COM_IsSensorWaitOver(CSensorWait& wait, const char* what)
{
    bool bytesWaiting = false;
    if (!wait.bBegun || !m_pPortMan ||
        m_pPortMan->HasListenedFor(wait.sinceMs, wait.spanMs, wait.fromLastByte, &bytesWaiting))
    {
        wait.bBegun = false;
        return true;
    }
    // Counted in the time looked, not in calls: a caller may look twice in one turn, and a
    // process that was stopped between two looks has not waited for the receive side meanwhile.
    const uint64_t now = m_services.queue.Clock().MonotonicMs();
    if (wait.retries++ > 0)
    {
        const auto looked =
            static_cast<unsigned>(std::min<uint64_t>(now - wait.lastLookMs, kSensorWaitRetryMs));
        (bytesWaiting ? wait.bytesHeldMs : wait.heldMs) += looked;
    }
    wait.lastLookMs = now;
    if (wait.heldMs < kSensorWaitHeldMs && wait.bytesHeldMs < kSensorWaitBytesHeldMs)
        return false;
    Trace(TraceLevel::Warning,
          "The receive side did not catch up with the %s wait of %u ms in %u ms (%u looks)", what,
          wait.spanMs, wait.heldMs + wait.bytesHeldMs, wait.retries);
    wait.bBegun = false;
    return true;
}

bool CComPort::COM_IsInitReplyWaitOver()
{
    return COM_IsSensorWaitOver(m_sInitWait, "initialisation's");
}

bool CComPort::COM_HasTakenInAllReceived()
{
    if (!m_sTakeInWait.bBegun)
        COM_BeginSensorWait(m_sTakeInWait, 0);
    return COM_IsSensorWaitOver(m_sTakeInWait, "stop's");
}
