// Raw values: the single value and the polled measurement, the initialisation's last reply and
// the user adjustment's capture of 1250 readings per stage; the unwrap of the 16-bit angle
// counter, shared with the streaming analyser.

#include "CComPort.h"

#include "CMovingAverageRing.h"
#include "CPrompt.h"
#include "CStringTable.h"
#include "pages/settings/records/DocumentationStruct.h"
#include "pages/settings/records/MeasureAdjustStruct.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSamplesPerStage = 1250;
// Consecutive counts further apart than this are taken as the counter running over.
constexpr double kWrapThreshold = 20000.0;
constexpr double kCounterRange = 65536.0;
constexpr UINT kRawCalibMinPeriodMs = 8;
// The sensor information's text ids of its angle and its speed mode.
constexpr UINT kAngleSpeedTextAngle = 5031;
constexpr UINT kAngleSpeedTextSpeed = 5032;
// Half away from zero, then toward zero: 2.5 gives 3, -2.5 gives -3.
DWORD RoundReading(double mean)
{
    const double r = mean >= 0.0 ? mean + 0.5 : mean - 0.5;
    return static_cast<DWORD>(static_cast<long long>(r));
}
} // namespace

double CComPort::COM_UnwrapAngleCounter(int raw)
{
    const double value = raw;
    double result = value;
    if (m_iRawReplyCount >= 2)
    {
        const double d = m_dUnwrapPrev - value;
        if (d > kWrapThreshold)
            m_dUnwrapOffset += kCounterRange;
        else if (d < -kWrapThreshold)
            m_dUnwrapOffset -= kCounterRange;
        result = value + m_dUnwrapOffset;
    }
    else
        m_dUnwrapOffset = 0.0;
    m_dUnwrapLast = result;
    m_dUnwrapPrev = value;
    return result;
}

bool CComPort::IsSensorInOtherMode()
{
    const int kind = ChosenKind();
    if (kind == 0)
        return false;
    const UINT mode = m_sSensorInfo.uAngleSpeedTextId;
    return mode == (kind == MEASURAND_SPEED ? kAngleSpeedTextAngle : kAngleSpeedTextSpeed);
}

int CComPort::ChosenKind()
{
    const MeasureAdjustStruct* adjust = m_pHost ? m_pHost->GetMeasureAdjust() : nullptr;
    if (!adjust)
        return 0;
    return adjust->bSpeedOn != 0 ? MEASURAND_SPEED : MEASURAND_ANGLE;
}

void CComPort::ZMCOMConfg_AnalyseRawValues()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_RAW)
        return;
    const BYTE* p = m_strReceiveCOM.bytes();
    m_uRawChannel1 = VarnSend_DecodeU16(p[5], p[6]);
    m_uRawChannel2 = VarnSend_DecodeU16(p[7], p[8]);
    // A reading of the sensor's other mode is kept nowhere: the displays, which refresh from the
    // last raw values, would show its angle counter as a speed or its speed as an angle.
    const bool kept = !IsSensorInOtherMode();
    if (kept)
    {
        ++m_iRawReplyCount;
        m_dRawValue[0] = VarnSend_DecodeS16(p[9], p[10]);
        m_dRawValue[1] = VarnSend_DecodeS16(p[11], p[12]);
        m_iRawSecondKind = ChosenKind();
        if (m_iRawSecondKind == MEASURAND_ANGLE)
            m_dRawValue[1] = COM_UnwrapAngleCounter(static_cast<int>(m_dRawValue[1]));
    }
    m_bCtrlSignalOn = p[13] != 0 ? 1 : 0;
    RemoveHead(VARN_LEN_RAW);
    m_bPollAnswerAwaited = false;
    m_sPollSilence.bBegun = false; // the sensor answers
    m_bPollRefused = false;
    // The answer to a raw-value request that had to be answered, whichever flow asked for it.
    if (m_eAwaited == AwaitedReply::RawValue)
        KillWatchdog();

    switch (m_iZMCOMConfgFlow)
    {
    case ZM_SINGLE_SHOT:
        if (m_pHost)
        {
            // The value entry takes a value of flow 3 as a measured one.
            m_iZMCOMConfgFlow = ZM_START_MEASURE_SOSM;
            if (kept)
                m_pHost->UpdateMeasuredValues(1);
            m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        }
        m_pfnAnalyse = nullptr;
        // While the poll runs or ends every answer is a row, also one that follows this one; and
        // a tick the window held up is asked for now.
        if (IsPolling() || m_bPollEnding)
        {
            m_iZMCOMConfgFlow = ZM_SINGLE_SHOT;
            m_pfnAnalyse = m_pfnRawValues;
            COM_ZMCOMConfgPollRaw();
        }
        break;
    case ZM_READ_RAW_CALIB_INIT:
        // Only the stage's own readings count: the control signal is on in stage 2 and off in
        // the others, so a reading that comes late from the stage before is told by it.
        m_bRawCalibSampleTaken = (m_bCtrlSignalOn != 0) == (m_iRawCalibStage == 2);
        if (!m_bRawCalibSampleTaken)
            break;
        ++m_iSampleCounter;
        if (m_pHost)
            m_pHost->CalibProgressTick(0);
        break;
    default:
        break;
    }
}

void CComPort::ZMCOMConfg_AnalyseRawCalib()
{
    if (m_strReceiveCOM.GetLength() < VARN_LEN_RAW)
        return;
    ZMCOMConfg_AnalyseRawValues();
    if (m_pHost)
        m_pHost->SetControlMode(m_bCtrlSignalOn);
    switch (m_iZMCOMConfgFlow)
    {
    case ZM_START_INIT:
        if (m_pHost)
        {
            m_iZMCOMConfgFlow = ZM_START_MEASURE_SOSM;
            // A sensor still in the other mode is switched by the end of the initialisation;
            // the displays show nothing of its reading before the switch.
            if (!IsSensorInOtherMode())
                m_pHost->UpdateMeasuredValues(1);
            m_iZMCOMConfgFlow = ZM_START_INIT;
        }
        ZMCOMConfg_InitDone();
        RequestSensorReport();
        break;
    case 27:
        if (m_pHost)
        {
            m_iZMCOMConfgFlow = ZM_START_MEASURE_SOSM;
            if (!IsSensorInOtherMode())
                m_pHost->UpdateMeasuredValues(2);
            m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
        }
        break;
    case ZM_READ_RAW_CALIB_INIT:
        if (!m_bRawCalibSampleTaken)
            break;
        if (m_pHost)
        {
            if (CMovingAverageRing* ring = m_pHost->GetAdjustmentRing(0))
                ring->AddValue(static_cast<double>(m_uRawChannel1));
            if (CMovingAverageRing* ring = m_pHost->GetAdjustmentRing(1))
                ring->AddValue(static_cast<double>(m_uRawChannel2));
        }
        if (m_iSampleCounter == kSamplesPerStage)
            FinishCalibStage();
        break;
    default:
        break;
    }
}

void CComPort::FinishCalibStage()
{
    const int stage = m_iRawCalibStage;
    if (stage < 0 || stage > 2)
        return;
    if (m_pHost)
        m_pHost->StopPollTimer();
    for (int ch = 0; ch < 2; ++ch)
    {
        CalibChannelRecord& rec = m_sCalibChannel[ch];
        double mean = 0.0;
        CMovingAverageRing* ring = m_pHost ? m_pHost->GetAdjustmentRing(ch) : nullptr;
        if (ring)
            ring->GetAverage(mean);
        rec.dMean[stage] = mean;
        rec.uReading[stage] = RoundReading(mean);
        rec.bDone[stage] = 1;
    }
    switch (stage)
    {
    case 0:
        if (!m_sCalibChannel[0].bDone[2] && !m_sCalibChannel[1].bDone[2])
            COM_ZMCOMConfgCtrlON();
        else if (m_pHost)
            m_pHost->CloseZeroReadingDialog();
        break;
    case 2:
        COM_ZMCOMConfgCtrlOFF();
        break;
    case 1:
    {
        for (const CalibChannelRecord& rec : m_sCalibChannel)
            for (BYTE done : rec.bDone)
                if (!done)
                    return;
        if (!m_pHost)
            return;
        int errorBits = 0;
        const bool computed = m_pHost->ComputeAdjustment(&errorBits);
        m_bConfigWriteFailed = false;
        if (computed && COM_ZMCOMConfgSetNewCalib())
            break;
        // Nothing was written: the page's waiting ends. A write that could not be sent has told
        // the user already; a calibration that could not be computed or stored is told here.
        if (!m_bConfigWriteFailed)
            m_pHost->ShowMessage(LangText(5269, m_pHost->GetLanguageOffset()), MB_OK);
        if (!COM_IsCalibChannelIdle())
            m_pHost->EndWaitAndCloseEndReading();
        break;
    }
    default:
        break;
    }
}

void CComPort::COM_SetCalibChannelsRunning()
{
    m_sCalibChannel[0].bIdle = 0;
    m_sCalibChannel[1].bIdle = 0;
}

void CComPort::COM_SetCalibChannelsIdle()
{
    m_sCalibChannel[0].bIdle = 1;
    m_sCalibChannel[1].bIdle = 1;
}

UINT CComPort::COM_RawCalibPeriodMs() const
{
    // At 9600 baud a reply takes about 17 ms: requests every 8 ms would overrun each other and
    // no reply would ever complete.
    const double reply = LineTimeMs(VARN_LEN_RAW) * 1.25;
    return std::max(kRawCalibMinPeriodMs, static_cast<UINT>(std::ceil(reply)));
}
