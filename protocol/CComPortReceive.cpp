// The receive chain: bytes in, reply frames cut out at the head, the analyser chosen by the
// reply and run by the flow; and the analysers of the sensor's short replies.
//
// Bytes arrive in blocks of any size. A frame is taken only when all of its undoubled bytes are
// there and its checksums hold; the bytes after it stay for the next pass, so two replies in one
// block are both analysed and a reply cut anywhere is analysed once, when its last byte comes.

#include "CComPort.h"

#include "CTrace.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "ports/PortDefs.h"

namespace
{
constexpr int kChainLimit = COM_RECEIVE_CHAIN_LIMIT;
// In the restart flows a chain shorter than this waits before it is analysed.
constexpr int kShortChainInRestart = 5;
constexpr int kHeadLength = 5; // STX, command, two addresses, data length
} // namespace

int CComPort::COM_KnownReplyLength(BYTE cmd)
{
    switch (cmd)
    {
    case VARN_ACK:
        return VARN_LEN_ACK;
    case VARN_NACK:
        return VARN_LEN_NACK;
    case VARN_CMD_RESTARTED:
        return VARN_LEN_RESTARTED;
    case VARN_CMD_RAW:
        return VARN_LEN_RAW;
    case VARN_CMD_STATUS_LONG:
        return VARN_LEN_STATUS_LONG;
    case VARN_CMD_READ_BLOCK:
        return VARN_LEN_BLOCK_FRAME;
    default:
        return 0;
    }
}

CString CComPort::DeStuffUpTo(const CString& raw, int cap) const
{
    // The frame layer undoes the doubling up to its expected length; borrow that limit.
    auto* self = const_cast<CComPort*>(this);
    const int saved = VarnSend_GetExpectedLength();
    self->VarnSend_SetExpectedLength(cap);
    CString out = VarnSend_DeStuffReply(raw);
    self->VarnSend_SetExpectedLength(saved);
    return out;
}

void CComPort::RemoveHead(int count)
{
    if (count >= m_strReceiveCOM.GetLength())
        m_strReceiveCOM.Empty();
    else if (count > 0)
        m_strReceiveCOM.Delete(0, count);
}

void CComPort::TraceDrop(const char* what, int count)
{
    static CTraceLimiter limiter(5, 1000);
    unsigned suppressed = 0;
    if (limiter.Allow(m_services.queue.Clock().MonotonicMs(), suppressed))
        Trace(TraceLevel::Warning, "Receive chain: %s, %d bytes dropped (flow %d; %u more drops not traced)",
              what, count, m_iZMCOMConfgFlow, suppressed);
}

void CComPort::AppendToChain(const BYTE* bytes, int count)
{
    m_strReceiveCOM.Append(reinterpret_cast<const char*>(bytes), count);
    const int excess = m_strReceiveCOM.GetLength() - kChainLimit;
    if (excess > 0)
    {
        m_strReceiveCOM.Delete(0, excess);
        m_sRxStats.bytesOverflow += static_cast<uint64_t>(excess);
        TraceDrop("overflow", excess);
    }
}

LRESULT CComPort::COM_OnDataReceived(WPARAM count, LPARAM bytes)
{
    if (count > 0 && bytes)
        AppendToChain(reinterpret_cast<const BYTE*>(bytes), static_cast<int>(count));
    // A pause is running: it analyses the chain as it stands when it ends.
    if (m_bAnalysisDeferred)
        return 0;
    const int length = m_strReceiveCOM.GetLength();
    if (ZM_GetFlowRow(m_iZMCOMConfgFlow).waitsForRestart && length < kShortChainInRestart)
    {
        if (m_pHost && m_pHost->IsSensorLogActive())
        {
            CString event;
            event.Format("%d Zeichen in Empfangskette", length);
            BYTE flags[6] = {};
            m_pHost->GetMeasureButtonFlags(flags);
            const SensorInfoRecord& sensor = m_iChosenIdx >= 0 && m_iChosenIdx < COM_PORT_TABLE_SIZE
                                                 ? m_sComPortAkt[m_iChosenIdx].sSensorInfo
                                                 : m_sSensorInfo;
            m_pHost->WriteSensorLog(sensor, event, ZM_FormatStateTrace(m_iZMCOMConfgFlow, flags));
        }
        // The sensor is restarting and sends its announcement in pieces: look again after a
        // pause instead of blocking the GUI thread.
        m_bAnalysisDeferred = true;
        ArmDeferTimer(kRestartPauseMs);
        ExtendWatchdogForDeferral();
        return 0;
    }
    AnalyseChain();
    return 0;
}

void CComPort::OnDeferredAnalysis()
{
    m_bAnalysisDeferred = false;
    AnalyseChain();
}

LRESULT CComPort::COM_OnPortEvent(WPARAM event, LPARAM param)
{
    if (event == PORT_EVENT_RECEIVE_LOST)
        COM_OnReceiveLost(static_cast<uint64_t>(param));
    return 0;
}

void CComPort::COM_OnReceiveLost(uint64_t lostBytes)
{
    // Everything before the gap has been analysed. A record or reply cut by it is no value, and
    // the stream's records after it belong to no row.
    m_strReceiveCOM.Empty();
    Trace(TraceLevel::Warning, "Receive queue over its budget: %llu bytes received were dropped (flow %d)",
          static_cast<unsigned long long>(lostBytes), m_iZMCOMConfgFlow);
    MeasureDgrmRunState* run = m_pHost ? m_pHost->GetMeasureRunState() : nullptr;
    const bool measuring = run && run->bMeasuring == 1;
    const bool streamTaken = m_bSOSM == 1 && m_bStreamStart == 1;
    if (!measuring && !streamTaken && !m_bPollEnding)
        return;
    m_bStreamStart = 0;
    m_bReceiveLost = 1;
    // Ended as the user's Stop ends it, so that every row before the gap is stored; the page
    // tells of the loss once they are.
    if (measuring)
        m_pHost->EndMeasurementReceiveLost();
}

bool CComPort::COM_TakeReceiveLost()
{
    const bool lost = m_bReceiveLost != 0;
    m_bReceiveLost = 0;
    return lost;
}

void CComPort::AnalyseChain()
{
    // Every pass consumes a frame or stops, so the chain's length bounds the passes.
    for (int pass = 0; pass <= kChainLimit; ++pass)
    {
        const ZMFlowRow& row = ZM_GetFlowRow(m_iZMCOMConfgFlow);
        switch (row.extract)
        {
        case ZMExtract::Discard:
            m_strReceiveCOM.Empty();
            return;
        case ZMExtract::None:
            // Streams and the user-data page read the chain as it comes, once per block.
            switch (row.dispatch)
            {
            case ZMDispatch::Stream:
                m_pfnAnalyse = m_pfnAnalyseSaved = m_pfnStream;
                if (m_pfnAnalyse)
                    (this->*m_pfnAnalyse)();
                break;
            case ZMDispatch::UserData:
                if (m_pHost)
                    m_pHost->OnUserDataBlock(CString(m_strReceiveCOM));
                break;
            case ZMDispatch::EmptyChain:
                // The user-data page tells a refused write (NACK) from a stored one (ACK).
                if (m_pHost && !m_strReceiveCOM.IsEmpty())
                    m_pHost->OnUserDataWriteReply(CString(m_strReceiveCOM));
                m_strReceiveCOM.Empty();
                break;
            case ZMDispatch::Analyser:
                if (m_pfnAnalyse)
                    (this->*m_pfnAnalyse)();
                break;
            case ZMDispatch::Nothing:
                break;
            }
            return;
        case ZMExtract::Frame:
        case ZMExtract::FrameRequired:
            break;
        }

        if (COM_ExtractReplyFrame() != 1)
            return;
        const int before = m_strReceiveCOM.GetLength();
        const uint64_t serial = m_uRequestSerial;
        const BYTE head = static_cast<BYTE>(m_strReceiveCOM.GetAt(1));
        if (head == VARN_ACK && m_ucLastRequestCmd == VARN_CMD_RESTART)
        {
            // The sensor acknowledges a restart request before it restarts; only its '@' says
            // that the restart is done. Acting on this ACK would restart it again.
            RemoveHead(VARN_LEN_ACK);
            m_pfnAnalyse = nullptr;
        }
        else if (row.dispatch == ZMDispatch::Analyser && m_pfnAnalyse)
            (this->*m_pfnAnalyse)();
        // An ACK, NACK or '@' that did not lead to a new request leaves the awaited reply awaited.
        if (m_bExpectationSaved && serial == m_uRequestSerial)
        {
            VarnSend_SetExpectedCmd(m_sSavedExpectation.cmd);
            VarnSend_SetExpectedLength(m_sSavedExpectation.length);
        }
        m_bExpectationSaved = false;
        if (m_strReceiveCOM.GetLength() >= before && serial == m_uRequestSerial)
            return; // the frame waits at the head: nothing here consumes it
    }
}

int CComPort::COM_ExtractReplyFrame()
{
    while (m_strReceiveCOM.GetLength() > 6)
    {
        const BYTE* p = m_strReceiveCOM.bytes();
        if (p[0] != VARN_STX)
        {
            RemoveHead(1);
            ++m_sRxStats.bytesSkipped;
            continue;
        }
        // The head read with the doubling undone: an address or a length of 2 comes doubled.
        const CString head = DeStuffUpTo(m_strReceiveCOM, kHeadLength);
        if (head.GetLength() < kHeadLength)
            return 0;
        const BYTE cmd = static_cast<BYTE>(head.GetAt(1));
        const int n = static_cast<BYTE>(head.GetAt(4));
        const BYTE expected = VarnSend_GetExpectedCmd();
        const bool shortReply = cmd == VARN_ACK || cmd == VARN_NACK || cmd == VARN_CMD_RESTARTED;
        const int known = COM_KnownReplyLength(cmd);
        const bool accepted = (shortReply || cmd == expected) && known != 0 && n + 7 == known;
        if (!accepted)
        {
            RemoveHead(1);
            ++m_sRxStats.bytesSkipped;
            continue;
        }
        const int frameLength = n + 7;
        const CString frame = DeStuffUpTo(m_strReceiveCOM, frameLength);
        if (frame.GetLength() < frameLength)
            return 0; // not complete: nothing is checked yet
        CString stuffed;
        VarnSend_StuffFrame(stuffed, frame.bytes());
        const int rawLength = stuffed.GetLength();
        if (m_strReceiveCOM.GetLength() < rawLength)
            return 0; // the second half of a doubled last byte is still on the way
        if (VarnSend_CheckReply(frame, 0) != 0)
        {
            // A false head or a damaged frame: never analysed, never kept as a block template.
            ++m_sRxStats.framesBadChecksum;
            TraceDrop("checksum mismatch", 1);
            RemoveHead(1);
            continue;
        }
        if (shortReply && cmd != expected)
        {
            if (!m_bExpectationSaved)
                m_sSavedExpectation = {expected, VarnSend_GetExpectedLength()};
            m_bExpectationSaved = true;
            VarnSend_SetExpectedCmd(cmd);
            VarnSend_SetExpectedLength(frameLength);
        }
        m_strReceiveCOM = frame + m_strReceiveCOM.Mid(rawLength);
        ++m_sRxStats.framesAccepted;
        COM_SelectAnalyser();
        return 1;
    }
    return 0;
}

void CComPort::COM_SelectAnalyser()
{
    const BYTE cmd = VarnSend_GetExpectedCmd();
    switch (cmd)
    {
    case VARN_ACK:
    case VARN_NACK:
        m_pfnAnalyse = COM_GetReplyAnalyser(cmd, 0);
        break;
    case VARN_CMD_RESTARTED:
        m_pfnAnalyseSaved = m_pfnAnalyse;
        m_pfnAnalyse = &CComPort::ZMCOMConfg_AnalyseStartup;
        break;
    case VARN_CMD_RAW:
    {
        const int flow = m_iZMCOMConfgFlow;
        const bool calib = flow == ZM_START_INIT || flow == ZM_READ_RAW_CALIB_INIT || flow == 27;
        m_pfnAnalyse = m_pfnAnalyseSaved = COM_GetReplyAnalyser(cmd, calib ? 1 : 0);
        break;
    }
    case VARN_CMD_STATUS_LONG:
        m_pfnAnalyse = COM_GetReplyAnalyser(cmd, 0);
        break;
    case VARN_CMD_READ_BLOCK:
    {
        const BYTE blockNr = VarnSend_GetBlockNr();
        const BYTE got = m_strReceiveCOM.GetLength() > 5 ? static_cast<BYTE>(m_strReceiveCOM.GetAt(5)) : 0;
        // A reply for another block than the one requested reaches no block analyser.
        if (got != blockNr)
            m_pfnAnalyse = nullptr;
        else if (Analyser a = COM_GetReplyAnalyser(cmd, blockNr))
            m_pfnAnalyse = a;
        break;
    }
    default:
        m_pfnAnalyseSaved = m_pfnAnalyse;
        ZMCOMConfg_RunSavedAnalyser();
        break;
    }
}

// --- Trampoline -----------------------------------------------------------------------------

void CComPort::ZMCOMConfg_RunSavedAnalyser()
{
    m_pfnAnalyse = &CComPort::ZMCOMConfg_RestoreSavedAnalyser;
    (this->*m_pfnAnalyse)();
}

void CComPort::ZMCOMConfg_RestoreSavedAnalyser()
{
    // The trampoline saved as the analyser would call itself for ever.
    if (m_pfnAnalyseSaved == &CComPort::ZMCOMConfg_RunSavedAnalyser ||
        m_pfnAnalyseSaved == &CComPort::ZMCOMConfg_RestoreSavedAnalyser)
        m_pfnAnalyseSaved = nullptr;
    m_pfnAnalyse = m_pfnAnalyseSaved;
    if (m_pfnAnalyse)
        (this->*m_pfnAnalyse)();
}

// --- Short replies --------------------------------------------------------------------------

namespace
{
bool FrameAtHead(const CString& chain, BYTE cmd, int length)
{
    return chain.GetLength() >= length && static_cast<BYTE>(chain.GetAt(0)) == VARN_STX &&
           static_cast<BYTE>(chain.GetAt(1)) == cmd;
}
} // namespace

void CComPort::ZMCOMConfg_AnalyseNack()
{
    if (!FrameAtHead(m_strReceiveCOM, VARN_NACK, VARN_LEN_NACK))
        return;
    m_sSensorInfo.ucNackCode = 0;
    m_sSensorInfo.ucNackCode = static_cast<BYTE>(m_strReceiveCOM.GetAt(5));
    const int flow = m_iZMCOMConfgFlow;
    // The poll's request was refused: no answer follows it, and the end tells the refusal.
    if (m_bPollAnswerAwaited && IsPolledRun())
        m_bPollRefused = true;
    // The sensor refuses to start while its angle counter has run over: reset it, and repeat the
    // raw-value request when the reset is acknowledged.
    if (m_sSensorInfo.ucNackCode == ERROR_ANGLE_OVERFLOW && flow == ZM_START_INIT)
        COM_ZMCOMConfgResetAngle();
    switch (flow)
    {
    case ZM_SET_CTRL_ON:
    case ZM_SET_CTRL_OFF:
    case ZM_SET_ANGLE_TO_ZERO:
    case ZM_CTRL_ON_IN_STREAM:
    case ZM_CTRL_OFF_IN_STREAM:
    case ZM_SET_ANGLE_TO_ZERO_MSR_STOP:
        RemoveHead(VARN_LEN_NACK);
        m_pfnAnalyse = nullptr;
        m_strReceiveCOM.Empty();
        if (m_pHost)
        {
            m_pHost->StartupProgressEnd();
            m_pHost->ClearConnectionBusy();
        }
        break;
    case ZM_CNFG_SET_NEW_BAUDRATE:
        m_strReceiveCOM.Empty();
        if (m_pHost)
        {
            m_pHost->StartupProgressEnd();
            m_pHost->ClearConnectionBusy();
        }
        break;
    case ZM_SET_NEW_FACCALIB:
    case ZM_SET_INACCURACY_FACTORYCALIB:
    case ZM_NACK_IGNORED_28:
        break;
    default:
        RemoveHead(VARN_LEN_NACK);
        m_pfnAnalyse = nullptr;
        break;
    }
}

bool CComPort::IsMeasurementRunning()
{
    const MeasureDgrmRunState* run = m_pHost ? m_pHost->GetMeasureRunState() : nullptr;
    if (run && run->bMeasuring == 1)
        return true;
    // Stopped while the request was on its way: a new 'Z' would start a stream that nothing
    // ends. The stop's ten STX bytes have ended the old one.
    m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
    m_bStreamRunning = 0;
    m_strReceiveCOM.Empty();
    m_pfnAnalyse = nullptr;
    return false;
}

void CComPort::ZMCOMConfg_AnalyseAck()
{
    if (!FrameAtHead(m_strReceiveCOM, VARN_ACK, VARN_LEN_ACK))
        return;
    switch (m_iZMCOMConfgFlow)
    {
    case ZM_START_INIT: // the angle reset after NACK 61 is done
        m_strReceiveCOM.Empty();
        m_sSensorInfo.ucNackCode = 0;
        COM_ZMCOMConfgReadRawInit();
        break;
    case ZM_SET_CTRL_ON:
    case ZM_SET_CTRL_OFF:
    {
        KillWatchdog();
        const bool on = m_iZMCOMConfgFlow == ZM_SET_CTRL_ON;
        if (m_pHost)
            m_pHost->SetControlMode(on ? 1 : 0);
        m_strReceiveCOM.Empty();
        // Stage 2 is the reading with the control signal on, stage 0 the zero reading.
        const int stage = on ? 2 : 0;
        if (COM_IsCalibChannelIdle())
        {
            COM_ZMCOMConfgReadRaw();
            m_pfnAnalyse = nullptr;
        }
        else if (!m_sCalibChannel[0].bDone[stage] && !m_sCalibChannel[1].bDone[stage])
            COM_ZMCOMConfgReadRawCalib(stage);
        else if (!on && m_pHost)
            m_pHost->CloseZeroReadingDialog();
        break;
    }
    case ZM_SET_TO_ANGLE:
    case ZM_SET_TO_SPEED:
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        COM_OnModeSwitchAcknowledged();
        COM_ZMCOMConfgRestartSensor();
        break;
    case ZM_SET_ANGLE_TO_ZERO:
        m_strReceiveCOM.Empty();
        m_iRawReplyCount = 0;
        COM_ZMCOMConfgReadRaw();
        m_pfnAnalyse = nullptr;
        break;
    case ZM_ANGLE_ZERO_BEFORE_STREAM:
        if (!IsMeasurementRunning())
            break;
        m_iZMCOMConfgFlow = ZM_START_MEASURE_SOSM;
        if (m_pHost)
            m_pHost->ResetAverageFilters(7);
        StartMeasureSOSM();
        break;
    case ZM_CTRL_ON_IN_STREAM:
    case ZM_CTRL_OFF_IN_STREAM:
        if (m_pHost)
        {
            m_pHost->SetControlMode(m_iZMCOMConfgFlow == ZM_CTRL_ON_IN_STREAM ? 1 : 0);
        }
        if (!IsMeasurementRunning())
            break;
        m_iZMCOMConfgFlow = ZM_START_MEASURE_SOSM;
        if (m_pHost)
        {
            m_pHost->ResetAverageFilters(6);
            m_pHost->ResetAverageFilters(9);
        }
        StartMeasureSOSM();
        break;
    case ZM_SET_NEW_USERCALIB:
    case ZM_SET_NEW_FACCALIB:
        if (m_pHost)
            m_pHost->CalibProgressTick(1);
        [[fallthrough]];
    case ZM_USERCALIB_DEACTIVATE:
    case ZM_USERCALIB_ACTIVATE:
    case ZM_SET_INACCURACY_USERCALIB:
    case ZM_SET_INACCURACY_FACTORYCALIB:
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        COM_ZMCOMConfgRestartSensorInit();
        break;
    case ZM_SET_ANGLE_TO_ZERO_MSR_STOP:
        KillWatchdog();
        m_strReceiveCOM.Empty();
        if (m_pHost)
            m_pHost->FinishTriggerMeasurement();
        m_pfnAnalyse = nullptr;
        break;
    case ZM_CNFG_SET_NEW_BAUDRATE:
        KillWatchdog();
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        if (m_pHost)
            m_pHost->SetFrameTimer(53, 100);
        break;
    case ZM_SINGLE_SHOT:
        // A late ACK answers nothing a raw-value request asked: the answers behind it are read.
        RemoveHead(VARN_LEN_ACK);
        break;
    default:
        break; // the ACK stays at the head until the next request
    }
}

void CComPort::ZMCOMConfg_AnalyseStartup()
{
    if (!FrameAtHead(m_strReceiveCOM, VARN_CMD_RESTARTED, VARN_LEN_RESTARTED))
        return;
    RemoveHead(VARN_LEN_RESTARTED);
    switch (m_iZMCOMConfgFlow)
    {
    case ZM_START_INIT:
        // The initialisation goes on with the analyser and the reply it was waiting for.
        m_pfnAnalyse = m_pfnAnalyseSaved;
        if (!m_bExpectationSaved)
        {
            CString scratch;
            VarnSend_BuildGetStatusLong(scratch);
        }
        break;
    case ZM_STOP_MEASURE:
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        break;
    case ZM_RESTART_SENSOR:
        // The connection result clears the initialising flag on the page's side as well.
        m_bInitialising = 0;
        if (m_pHost)
            m_pHost->OnConnectionResult();
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        COM_RequestRawValues();
        break;
    case ZM_USERCALIB_DEACTIVATE:
    case ZM_USERCALIB_ACTIVATE:
    case ZM_SET_NEW_USERCALIB:
    case ZM_SET_NEW_FACCALIB:
    case ZM_SET_INACCURACY_USERCALIB:
    case ZM_SET_INACCURACY_FACTORYCALIB:
    case ZM_CNFG_ST_OPERATION_BLOCK:
    case ZM_RESTART_AFTER_BLOCK_34:
        m_strReceiveCOM.Empty();
        m_pfnAnalyse = nullptr;
        m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        COM_ZMCOMConfgStartInit();
        break;
    case ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED:
        if (m_pHost)
        {
            m_pHost->ShowSensorNotFound();
            m_pHost->EndBusyCursor();
        }
        break;
    case ZM_RESTART_SENSOR_AFTER_INIT:
        COM_ZMCOMConfgStartInitGetStatusLong();
        break;
    default:
        break;
    }
}
