// The configuration writes: the angle/speed switch, the user calibration off, on, new and its
// uncertainty, the baud-rate change with the restart at the new rate; and the end of a
// connection whose sensor stopped answering.

#include "CComPort.h"
#include "CComPortTimer.h"

#include "CPrompt.h"
#include "CStringTable.h"
#include "CTrace.h"
#include "app/CEnvironment.h"
#include "ports/CPortManGui.h"
#include "ports/PortOpenError.h"

namespace
{
constexpr BYTE kBlockStOperation = 0x02;
constexpr BYTE kBlockRtUserCalib = 0x82;
constexpr BYTE kModeSpeed = 3;
constexpr BYTE kModeAngle = 4;
constexpr BYTE kModeAltAngle = 7;
constexpr int kModeInFrame = 6 + 12; // block byte 12
constexpr UINT kBaudRestartAckDelayMs = 2500;
} // namespace

void CComPort::COM_ZMCOMConfgSendBlock(int flow)
{
    m_iZMCOMConfgFlow = flow;
    if (m_pHost)
    {
        m_pHost->EnableVariantCheckBoxes(false);
        m_pHost->EnableAdjustButtons(false);
    }
    m_bInitialising = 1;
}

bool CComPort::SendBlockWrite(const CString& frame, BYTE blockNr, const char* caller)
{
    const int index = ConfigBlockIndexOf(blockNr);
    if (index >= 0)
    {
        CString undoubled = DeStuffUpTo(frame, VARN_LEN_BLOCK_FRAME);
        m_sConfigBlocks[static_cast<size_t>(index)].strWriteFrame = undoubled;
        m_sConfigBlocks[static_cast<size_t>(index)].iWriteCheck = VarnSend_CheckBlock(undoubled);
    }
    const bool sent = COM_SendCommand(frame, caller);
    m_bConfigWriteFailed = !sent;
    // A lost or refused ACK would leave the pages disabled and the flow waiting for ever.
    if (sent)
        ArmWatchdog(AwaitedReply::ConfigAck);
    else
        OnConfigWriteFailed();
    return sent;
}

void CComPort::OnConfigWriteFailed()
{
    KillWatchdog();
    m_bInitialising = 0;
    m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
    m_pfnAnalyse = nullptr;
    m_ucPendingMode = 0;
    if (m_pHost)
    {
        m_pHost->EnableVariantCheckBoxes(true);
        m_pHost->EnableAdjustButtons(true);
    }
    // A port that is gone ends the connection; otherwise the connection stays and only the write
    // is reported.
    const bool gone = !m_pPortMan || m_pPortMan->GetState() != PORT_STATE_OPEN ||
                      IsDeviceGoneErrno(m_pPortMan->GetLastPortErrno());
    if (gone)
    {
        COM_ConnectionLost();
        return;
    }
    if (m_pHost)
    {
        CString text;
        text.Format(LangText(5990, m_pHost->GetLanguageOffset()).GetString(),
                    m_strCurrentDspName.GetString());
        m_pHost->EndBusyCursor();
        m_pHost->ShowMessage(text, MB_OK | MB_ICONERROR);
    }
}

void CComPort::UpdateModeCopies(BYTE mode)
{
    // The sensor took the new mode: a later write built from either copy must not take it back.
    for (CString* copy : {&m_strBlockStOperationMode, &m_strBlockStOperation})
    {
        if (copy->GetLength() < VARN_LEN_BLOCK_FRAME)
            continue;
        // Sums made again, or the baud-rate change would take the copy for unusable.
        const bool wasUsable = VarnSend_CheckBlock(*copy) == 0;
        BYTE f[VARN_LEN_BLOCK_FRAME];
        for (int i = 0; i < VARN_LEN_BLOCK_FRAME; ++i)
            f[i] = copy->bytes()[i];
        f[kModeInFrame] = mode;
        if (wasUsable)
            VarnSend_CalcBlockChecksum(f + 6);
        VarnSend_CalcChecksum(f + 1, f + 38, 36);
        *copy =
            CString(reinterpret_cast<const char*>(f), VARN_LEN_BLOCK_FRAME) + copy->Mid(VARN_LEN_BLOCK_FRAME);
    }
}

// --- Angle and speed ------------------------------------------------------------------------

bool CComPort::COM_ZMCOMConfgSwitchToAngle()
{
    SensorInfoRecord& s = m_sSensorInfo;
    // The endless angle exists from stator revision 2 on: an older sensor has none, and its mode 7
    // would read back as neither angle nor speed. A revision not read yet keeps the user's choice.
    if (s.ucStatorRev == 1)
        s.ucAltAngleMode = 0;
    const BYTE code = s.ucAltAngleMode == 1 ? kModeAltAngle : kModeAngle;
    if (s.uAngleSpeedTextId == 5031 && s.ucAngleSpeedMode == code)
    {
        if (m_pHost)
            m_pHost->WriteSensorLog(s, "SwitchToAngle (Sensor ist bereits auf Winkel eingstellt!)",
                                    CString());
        return false;
    }
    if (m_pHost)
        m_pHost->WriteSensorLog(s, "SwitchToAngle (Sensor auf Winkel umschalten)", CString());
    return SendModeSwitch(ZM_SET_TO_ANGLE, code, "CComPort::COM_ZMCOMConfgSwitchToAngle");
}

bool CComPort::COM_ZMCOMConfgSwitchToSpeed()
{
    SensorInfoRecord& s = m_sSensorInfo;
    if (s.uAngleSpeedTextId == 5032)
    {
        if (m_pHost)
            m_pHost->WriteSensorLog(s, "SwitchToSpeed (Sensor ist bereits auf Drehzahl eingstellt!)",
                                    CString());
        return false;
    }
    if (s.uAngleSpeedTextId != 5031 && s.uAngleSpeedTextId != 5129)
        return false;
    if (m_pHost)
        m_pHost->WriteSensorLog(s, "SwitchToSpeed (Sensor auf Drehzahl umschalten)", CString());
    return SendModeSwitch(ZM_SET_TO_SPEED, kModeSpeed, "CComPort::COM_ZMCOMConfgSwitchToSpeed");
}

// Writes the stator-operation block with the new mode byte. The sensor information and the two
// kept copies take the mode only when the sensor acknowledges the write: until then a reading
// is one of the old mode and must not be taken for one of the new.
bool CComPort::SendModeSwitch(int flow, BYTE code, const char* caller)
{
    COM_ZMCOMConfgSendBlock(flow);
    CString frame = m_strBlockStOperationMode;
    VarnSend_PrepareBlockFrame(frame, kBlockStOperation);
    const int64_t now = m_services.queue.Clock().Now();
    VarnSend_WriteBlockSetContentStatorOperation(frame, &now, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 &code, nullptr, nullptr);
    CString out;
    VarnSend_FinishBlockFrame(out, frame, false);
    m_ucPendingMode = code;
    return SendBlockWrite(out, kBlockStOperation, caller);
}

void CComPort::COM_OnModeSwitchAcknowledged()
{
    if (m_ucPendingMode != 0)
    {
        m_sSensorInfo.uAngleSpeedTextId = m_ucPendingMode == kModeSpeed ? 5032 : 5031;
        m_sSensorInfo.ucAngleSpeedMode = m_ucPendingMode;
        UpdateModeCopies(m_ucPendingMode);
    }
    m_ucPendingMode = 0;
}

// --- User calibration -----------------------------------------------------------------------

bool CComPort::COM_ZMCOMConfgUserCalibDeactivate()
{
    if (m_sSensorInfo.ucCalibState != 3)
        return false;
    COM_ZMCOMConfgSendBlock(ZM_USERCALIB_DEACTIVATE);
    CString frame = m_strBlockRtUserCalib;
    VarnSend_PrepareBlockFrame(frame, kBlockRtUserCalib);
    // Unchanged data with both sums spoilt: the sensor falls back to its factory calibration.
    CString out;
    VarnSend_FinishBlockFrame(out, frame, true);
    return SendBlockWrite(out, kBlockRtUserCalib, "CComPort::COM_ZMCOMConfgUserCalibDeactivate");
}

bool CComPort::COM_ZMCOMConfgUserCalibActivate()
{
    if (m_sSensorInfo.ucCalibState != 2)
        return false;
    COM_ZMCOMConfgSendBlock(ZM_USERCALIB_ACTIVATE);
    CString frame = m_strBlockRtUserCalib;
    VarnSend_PrepareBlockFrame(frame, kBlockRtUserCalib);
    const int64_t now = m_services.queue.Clock().Now();
    VarnSend_WriteBlockSetContentRotorCalibUser(frame, &now, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    CString out;
    VarnSend_FinishBlockFrame(out, frame, false);
    return SendBlockWrite(out, kBlockRtUserCalib, "CComPort::COM_ZMCOMConfgUserCalibActivate");
}

bool CComPort::COM_ZMCOMConfgSetNewCalib()
{
    if (!m_pHost || !m_pHost->IsUserAdjustmentMode())
        return false;
    CString frame = m_strBlockRtUserCalib;
    VarnSend_PrepareBlockFrame(frame, kBlockRtUserCalib);
    const int64_t now = m_services.queue.Clock().Now();
    const CalibChannelRecord& c1 = m_sCalibChannel[0];
    const CalibChannelRecord& c2 = m_sCalibChannel[1];
    const DWORD zero = 0;
    if (!VarnSend_WriteBlockSetContentRotorCalibUser(
            frame, &now, &c1.uGain, &c1.iOffset, &c2.uGain, &c2.iOffset, &c1.uFactor, &c2.uFactor,
            &m_sSensorInfo.sFactoryCalib.uWord17, &m_sSensorInfo.sFactoryCalib.uWord19, &zero, &zero))
    {
        // A value that does not fit its field would store a calibration other than the computed one.
        Trace(TraceLevel::Error, "COM_ZMCOMConfgSetNewCalib: calibration values out of range, not written");
        return false;
    }
    COM_ZMCOMConfgSendBlock(ZM_SET_NEW_USERCALIB);
    CString out;
    VarnSend_FinishBlockFrame(out, frame, false);
    return SendBlockWrite(out, kBlockRtUserCalib, "CComPort::COM_ZMCOMConfgSetNewCalib");
}

bool CComPort::COM_ZMCOMConfgUserCalibSetInaccuracy(double uncertainty)
{
    bool valid = false;
    COM_GetInaccuracy(&valid, nullptr, &uncertainty);
    if (!valid)
        return false;
    const DWORD code = static_cast<DWORD>(CEnvironment::RoundToDecimals(uncertainty * 10000.0, 0));
    // With the factory calibration active the uncertainty goes into a user block that carries
    // the factory values.
    if (m_sSensorInfo.ucCalibState == 2)
        m_strBlockRtUserCalib = m_strBlockRtFactCalib;
    if (!m_pHost || !m_pHost->IsUncertaintyMode())
        return false;
    COM_ZMCOMConfgSendBlock(ZM_SET_INACCURACY_USERCALIB);
    CString frame = m_strBlockRtUserCalib;
    VarnSend_PrepareBlockFrame(frame, kBlockRtUserCalib);
    const int64_t now = m_services.queue.Clock().Now();
    VarnSend_WriteBlockSetContentRotorCalibUser(frame, &now, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, &code, nullptr);
    CString out;
    VarnSend_FinishBlockFrame(out, frame, false);
    return SendBlockWrite(out, kBlockRtUserCalib, "CComPort::COM_ZMCOMConfgUserCalibSetInaccuracy");
}

// --- Baud rate ------------------------------------------------------------------------------

bool CComPort::COM_ZMCOMConfgSetNewBaudrate(int /*unused*/, BYTE baudCode)
{
    SensorInfoRecord& s = m_sSensorInfo;
    CString frame = m_strBlockStOperation;
    if (VarnSend_CheckBlock(frame) == 0)
        s.ucBaudCode = baudCode;
    else
    {
        s.ucOpByte7 = 1;
        s.ucBaudCode = baudCode;
        s.ucTorqueMode = 1;
        s.ucAngleSpeedMode = 2;
        s.uOpWord13 = 3000;
        s.uOpWord15 = 3000;
    }
    COM_ZMCOMConfgSendBlock(ZM_CNFG_SET_NEW_BAUDRATE);
    VarnSend_PrepareBlockFrame(frame, kBlockStOperation);
    const int64_t now = m_services.queue.Clock().Now();
    VarnSend_WriteBlockSetContentStatorOperation(frame, &now, &s.ucOpByte6, &s.ucOpByte7, &s.ucOpByte9Bit0,
                                                 &s.ucBaudCode, &s.ucTorqueMode, &s.ucAngleSpeedMode,
                                                 &s.uOpWord13, &s.uOpWord15);
    CString out;
    VarnSend_FinishBlockFrame(out, frame, false);
    const bool sent = SendBlockWrite(out, kBlockStOperation, "CComPort::COM_ZMCOMConfgSetNewBaudrate");
    if (!sent && m_pHost)
        m_pHost->StartupProgressEnd();
    return sent;
}

bool CComPort::COM_ZMCOMConfgNewBaudrateIsSetRestartThatDevice()
{
    m_iZMCOMConfgFlow = ZM_RESTART_FOR_NEW_BAUDRATE;
    CString frame;
    VarnSend_BuildRestart(frame);
    if (!COM_SendCommand(frame, "CComPort::COM_ZMCOMConfgNewBaudrateIsSetRestartThatDevice"))
    {
        if (m_pHost)
        {
            m_pHost->StartupProgressEnd();
            m_pHost->ClearBaudChangeFlag();
        }
        return false;
    }
    // The ACK that releases the sensor's buffer follows once the sensor has restarted; the GUI
    // thread goes on meanwhile.
    m_pWatchdog->SetTimer(kBaudRestartAckTimer, kBaudRestartAckDelayMs);
    return true;
}

void CComPort::OnBaudRestartAckDue()
{
    CString ack;
    VarnSend_BuildAck(ack, false);
    const bool written = WriteRequest(ack, false);
    if (!m_pHost)
        return;
    if (written)
        m_pHost->SetFrameTimer(50, 100);
    else
    {
        m_pHost->StartupProgressEnd();
        m_pHost->ClearBaudChangeFlag();
    }
}

// --- Connection lost ------------------------------------------------------------------------

void CComPort::COM_ConnectionLost()
{
    // The line that went quiet is the open one; the search's record names it only while the
    // search itself probes (after the search it points at whichever record it looked at last).
    const bool lineOpen = !m_strCurrentDspName.IsEmpty() && m_strCurrentDspName != m_strOfflineStatus;
    const CString name = lineOpen ? m_strCurrentDspName
                         : m_iSearchIdx >= 0 && m_iSearchIdx < COM_PORT_TABLE_SIZE
                             ? m_sComPortAkt[m_iSearchIdx].strDspName
                             : CString();
    KillWatchdog();
    m_bInitialising = 0;
    m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
    m_strReceiveCOM.Empty();
    m_pfnAnalyse = nullptr;
    if (m_pHost)
        m_pHost->ShowSensorDisconnected();
    if (m_pSearch)
        m_pSearch->COM_SetPortListState(m_strCurrentDspName, 2);
    m_strCurrentDspName = m_strOfflineStatus;
    if (m_pPortMan)
        m_pPortMan->Close(false);
    if (!m_pHost)
        return;
    m_pHost->EndBusyCursor();
    m_pHost->ShowMessage(name + ":\n" + LangText(5292, m_pHost->GetLanguageOffset()), MB_OK);
}
