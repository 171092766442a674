// The stream of the fast sampling rates: the sensor's acknowledgement of 'Z', then 5-byte records
// (counter, torque, angle or speed) until the program writes ten single STX bytes. Also the
// table of the sampling rates and the stream watch's interval.
//
// The record loop runs up to 5000 times a second: no allocation and no trace per record, one
// host call per record (the value entry), and the stream watch re-armed once per block.

#include "CComPort.h"

#include "CTrace.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "ports/CPortManGui.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kRecordLength = 5;
constexpr UINT kFirstWatchMs = CComPort::kFirstStreamWatchMs;

struct SampleRateRow
{
    BYTE sosm;
    int valuesPerBlock;
    int pollIntervalMs; // 0: unchanged
};

// By the sampling-rate index of the measurement settings. The displays take a new value about
// 20 times a second: the block is the rate divided by 20 (62 for 1250/s, 10 for 185/s).
constexpr SampleRateRow kSampleRates[20] = {
    {1, 250, 0},  {1, 125, 0},  {1, 62, 0},   {1, 50, 0},   {1, 25, 0},    {1, 12, 0},     {1, 10, 0},
    {1, 10, 0},   {1, 5, 0},    {1, 2, 0},    {1, 1, 0},    {1, 1, 0},     {1, 1, 0},      {0, 1, 100},
    {0, 1, 1000}, {0, 1, 1200}, {0, 1, 3000}, {0, 1, 6000}, {0, 1, 60000}, {0, 1, 3600000}};

// The sensor's ACK to the program: STX, 0x06, the program's address, the sensor's, no data and
// the two checksum bytes, with an STX among them doubled.
int SensorAckFrame(BYTE sensorAddress, BYTE out[VARN_LEN_ACK * 2])
{
    BYTE f[VARN_LEN_ACK] = {VARN_STX, VARN_ACK, VARN_PROGRAM_ADDRESS, sensorAddress, 0, 0, 0};
    CVarnholt_Send::VarnSend_CalcChecksum(f + 1, f + 5, 3);
    int n = 0;
    out[n++] = f[0];
    for (int i = 1; i < VARN_LEN_ACK; ++i)
    {
        out[n++] = f[i];
        if (f[i] == VARN_STX)
            out[n++] = VARN_STX;
    }
    return n;
}
} // namespace

bool CComPort::IsSensorAckPrefix(const CString& bytes) const
{
    BYTE ack[VARN_LEN_ACK * 2];
    SensorAckFrame(VarnSend_GetAddress1(), ack);
    return bytes.GetLength() >= kRecordLength && std::memcmp(bytes.bytes(), ack, kRecordLength) == 0;
}

bool CComPort::IsSensorNack(const CString& frame) const
{
    // STX, NACK, the program's address, the sensor's, one data byte (the code), two checksums.
    const BYTE* p = frame.bytes();
    return frame.GetLength() == VARN_LEN_NACK && p[0] == VARN_STX && p[1] == VARN_NACK &&
           p[2] == VARN_PROGRAM_ADDRESS && p[3] == VarnSend_GetAddress1() && p[4] == 1 &&
           VarnSend_CheckReply(frame, 0) == 0;
}

bool CComPort::COM_IsSensorAckAtHead(const CString& bytes) const
{
    BYTE ack[VARN_LEN_ACK * 2];
    const int n = SensorAckFrame(VarnSend_GetAddress1(), ack);
    return bytes.GetLength() >= n && std::memcmp(bytes.bytes(), ack, static_cast<size_t>(n)) == 0;
}

void CComPort::ArmStreamWatch(UINT ms)
{
    if (!m_pHost)
        return;
    m_bStreamWatchArmed = true;
    m_uStreamHandedMark = m_pPortMan ? m_pPortMan->BytesHandedOn() : 0;
    // Silent means nothing for that long after the last byte the receive side read.
    COM_BeginSensorWait(m_sStreamWait, ms, true);
    m_pHost->SetMeasurePageTimer(kStreamWatchTimer, ms);
}

bool CComPort::COM_IsStreamHeldUp()
{
    // Bytes that came through since were the analyser's to judge, and were not the stream's (a
    // start that was never acknowledged): that line is not held up. Only a receive side that has
    // moved nothing but the stream's own bytes is waited for.
    return m_bSOSM == 1 && m_pPortMan && m_pPortMan->BytesHandedOn() == m_uStreamHandedMark &&
           !COM_IsSensorWaitOver(m_sStreamWait, "stream's");
}

void CComPort::COM_ApplySampleRate()
{
    const MeasureAdjustStruct* adjust = m_pHost ? m_pHost->GetMeasureAdjust() : nullptr;
    if (adjust && adjust->iMeasureRate < 20)
    {
        const SampleRateRow& row = kSampleRates[adjust->iMeasureRate];
        m_bSOSM = row.sosm;
        m_iValuesPerBlock = row.valuesPerBlock;
        if (row.pollIntervalMs != 0)
            m_iPollIntervalMs = row.pollIntervalMs;
        if (row.sosm)
            VarnSend_SetRateCode(static_cast<int>(adjust->iMeasureRate));
    }
    m_iDisplayCountdown = m_iValuesPerBlock;
}

void CComPort::COM_CalcRetryInterval()
{
    const MeasureAdjustStruct* adjust = m_pHost ? m_pHost->GetMeasureAdjust() : nullptr;
    if (!adjust)
        return;
    // Two sampling periods and a little more, within 250 ms and 800 ms. A negative or absurd
    // period counts as a very long one.
    const double ms = 2100.0 * adjust->dSamplePeriod;
    unsigned value = 800;
    if (ms >= 0.0 && ms < 4294967296.0)
        value = static_cast<unsigned>(ms);
    if (value < 250)
        value = 250;
    if (value > 800)
        value = 800;
    m_iRetryIntervalMs = static_cast<int>(value);
}

void CComPort::ZMCOMConfg_AnalyseStream()
{
    ++m_iStreamCallCount;
    if (!m_bStreamRunning)
    {
        AnalyseStreamStart();
        // The start's acknowledgement may come in one block with the first records.
        if (!m_bStreamRunning)
            return;
    }
    AnalyseStreamRecords();
}

void CComPort::AnalyseStreamStart()
{
    // Bounded: every pass removes bytes or returns.
    while (!m_strReceiveCOM.IsEmpty())
    {
        const BYTE* p = m_strReceiveCOM.bytes();
        const int length = m_strReceiveCOM.GetLength();
        // Skip to the first STX that an ACK or NACK follows; a lone STX at the end may be one.
        int head = 0;
        while (head < length && !(p[head] == VARN_STX && head + 1 < length &&
                                  (p[head + 1] == VARN_ACK || p[head + 1] == VARN_NACK)))
        {
            if (p[head] == VARN_STX && head + 1 == length)
                break;
            ++head;
        }
        if (head > 0)
        {
            m_sRxStats.bytesSkipped += static_cast<uint64_t>(head);
            RemoveHead(head);
            continue;
        }
        if (length < 2)
            return; // a lone STX waits for its next byte
        if (p[1] == VARN_ACK)
        {
            if (length < VARN_LEN_ACK)
                return; // the rest of the ACK is on its way
            if (!COM_IsSensorAckAtHead(m_strReceiveCOM))
            {
                // Not the sensor's ACK to us: look for the next head.
                ++m_sRxStats.bytesSkipped;
                RemoveHead(1);
                continue;
            }
            BYTE ack[VARN_LEN_ACK * 2];
            RemoveHead(SensorAckFrame(VarnSend_GetAddress1(), ack));
            m_ucStreamCounter = 0;
            m_iHeldRecords = 0;
            const MeasureDgrmStruct* options = m_pHost ? m_pHost->GetMeasureDgrmOptions() : nullptr;
            if (options && options->bSetAngleZeroAtStart)
                m_iRawReplyCount = 0;
            m_bStreamRunning = 1;
            if (m_pHost)
                ArmStreamWatch(kFirstWatchMs);
            return;
        }
        // A NACK: the sensor refuses the stream. The page's stream watch then ends the
        // measurement; an angle overflow is also handed to the NACK analyser.
        const CString nack = DeStuffUpTo(m_strReceiveCOM, VARN_LEN_NACK);
        if (nack.GetLength() < VARN_LEN_NACK)
            return;
        if (!IsSensorNack(nack))
        {
            // Records of a stream that ended before this start may read as its head: only a whole
            // refusal from our sensor is one.
            ++m_sRxStats.bytesSkipped;
            RemoveHead(1);
            continue;
        }
        CString stuffed;
        VarnSend_StuffFrame(stuffed, nack.bytes());
        if (length < stuffed.GetLength())
            return; // the second half of a doubled last byte is on its way
        if (m_pHost)
            ArmStreamWatch(kFirstWatchMs);
        if (static_cast<BYTE>(nack.GetAt(5)) == ERROR_ANGLE_OVERFLOW)
            ZMCOMConfg_AnalyseNack();
        else
        {
            m_sSensorInfo.ucNackCode = static_cast<BYTE>(nack.GetAt(5));
            Trace(TraceLevel::Warning, "Stream start refused by the sensor, code %d",
                  m_sSensorInfo.ucNackCode);
            RemoveHead(stuffed.GetLength());
        }
        return;
    }
}

bool CComPort::TakeStreamAck()
{
    // Only a request sent while streaming is acknowledged inside the stream.
    const int next = m_iZMCOMConfgFlowNext;
    RemoveHead(VARN_LEN_ACK);
    // Whole frames on both sides: the records before it are not in doubt.
    HandOnHeldRecords();
    if (next != ZM_ANGLE_ZERO_BEFORE_STREAM && next != ZM_CTRL_ON_IN_STREAM && next != ZM_CTRL_OFF_IN_STREAM)
        return false;
    m_iZMCOMConfgFlowNext = -1;
    m_iZMCOMConfgFlow = next;
    // The ACK analyser reads the frame at the head of the chain.
    BYTE ack[VARN_LEN_ACK * 2];
    const int n = SensorAckFrame(VarnSend_GetAddress1(), ack);
    CString rest = m_strReceiveCOM;
    m_strReceiveCOM = CString(reinterpret_cast<const char*>(ack), n);
    m_strReceiveCOM += rest;
    ZMCOMConfg_AnalyseAck();
    return true;
}

void CComPort::EndStreamOutOfSequence()
{
    // Bytes were lost on the line (a driver's buffer that overflowed while nobody read it). The
    // records still held may be made of bytes from both sides of the gap: none of them is a value.
    m_iHeldRecords = 0;
    COM_WriteStreamStop();
    m_bStreamStart = 0;
    Trace(TraceLevel::Warning, "Stream record out of sequence (expected counter %d): stream ended",
          m_ucStreamCounter);
    if (m_pHost)
    {
        m_pHost->SetMeasurementStopTime(m_services.queue.Clock().Now());
        m_pHost->StreamRecordOutOfSequence();
    }
}

void CComPort::HoldStreamRecord(const BYTE* record)
{
    // The oldest held record now has enough records in sequence after it.
    if (m_iHeldRecords == kConfirmingRecords)
    {
        BYTE confirmed[kRecordLength];
        std::memcpy(confirmed, m_aHeldRecords[0], kRecordLength);
        std::memmove(m_aHeldRecords[0], m_aHeldRecords[1], sizeof(m_aHeldRecords) - kRecordLength);
        --m_iHeldRecords;
        HandOnStreamRecord(confirmed);
    }
    std::memcpy(m_aHeldRecords[m_iHeldRecords++], record, kRecordLength);
}

void CComPort::HandOnStreamRecord(const BYTE* record)
{
    m_dRawValue[0] = VarnSend_DecodeS16(record[1], record[2]);
    m_dRawValue[1] = static_cast<int>(COM_UnwrapAngleCounter(VarnSend_DecodeS16(record[3], record[4])));
    ++m_iRawReplyCount;
    m_iRawSecondKind = ChosenKind();
    if (m_pHost)
    {
        --m_iDisplayCountdown;
        m_pHost->UpdateMeasuredValues(0);
        if (m_iDisplayCountdown <= 0)
            m_iDisplayCountdown = m_iValuesPerBlock;
    }
}

bool CComPort::COM_HandOnHeldStreamRecords()
{
    // A sensor stops its stream after a whole record, and so does its silence: a part left once
    // the watch found the line quiet means bytes lost inside the records held, each of which may
    // be made of bytes from both sides. (An end that did not wait for the quiet, the stop's
    // follow-up of a stream that went on, may have the head of the next record.)
    const bool ended = m_bSOSM == 1 && m_bStreamRunning == 1 && m_bStreamStart == 1 && !m_sStreamWait.bBegun;
    // A record in sequence that reads like the head of an ACK waits for the ACK's last two bytes;
    // a quiet line sends none, so it was the stream's last record.
    if (ended && m_strReceiveCOM.GetLength() >= kRecordLength &&
        static_cast<BYTE>(m_strReceiveCOM.GetAt(0)) == m_ucStreamCounter &&
        IsSensorAckPrefix(m_strReceiveCOM))
    {
        HoldStreamRecord(m_strReceiveCOM.bytes());
        RemoveHead(kRecordLength);
        ++m_ucStreamCounter;
    }
    if (ended && !m_strReceiveCOM.IsEmpty())
    {
        Trace(TraceLevel::Warning,
              "The stream ended inside a record (%d bytes left): the %d records held are no values",
              m_strReceiveCOM.GetLength(), m_iHeldRecords);
        m_sRxStats.bytesSkipped += static_cast<uint64_t>(m_strReceiveCOM.GetLength());
        m_strReceiveCOM.Empty();
        m_iHeldRecords = 0;
        m_bStreamStart = 0;
        return false;
    }
    HandOnHeldRecords();
    return true;
}

void CComPort::HandOnHeldRecords()
{
    // Taken out first: the value entry may end the run and start the next one.
    BYTE held[kConfirmingRecords][kRecordLength];
    const int count = m_iHeldRecords;
    std::memcpy(held, m_aHeldRecords, sizeof(held));
    m_iHeldRecords = 0;
    for (int i = 0; i < count; ++i)
        HandOnStreamRecord(held[i]);
}

void CComPort::AnalyseStreamRecords()
{
    MeasureDgrmRunState* run = m_pHost ? m_pHost->GetMeasureRunState() : nullptr;
    BYTE ack[VARN_LEN_ACK * 2];
    const int ackLength = SensorAckFrame(VarnSend_GetAddress1(), ack);
    int pos = 0;
    int records = 0;
    // Each pass consumes a record or leaves the loop.
    while (m_strReceiveCOM.GetLength() - pos >= kRecordLength)
    {
        if (run)
        {
            if (run->bCtrlStepPending == 1)
            {
                run->bCtrlStepPending = 0;
                m_pHost->SendControlOnOff(1);
            }
            else if (run->bAngleZeroPending == 1 && run->bAngleVariant == 1)
                run->bAngleZeroPending = 0;
        }
        const BYTE* p = m_strReceiveCOM.bytes() + pos;
        const int left = m_strReceiveCOM.GetLength() - pos;
        const bool inSequence = p[0] == m_ucStreamCounter && m_bStreamStart == 1;
        // The acknowledgement of a request sent while streaming starts at a record boundary. Its
        // first five bytes read as a record with counter 2, so it is told from one only by its
        // last two bytes (a record that follows would begin with counter 3).
        const bool ackPrefix = std::memcmp(p, ack, kRecordLength) == 0;
        if (ackPrefix && (!inSequence || m_ucStreamCounter == 2))
        {
            if (left < ackLength)
                break; // decide when the whole frame is there
            if (std::memcmp(p, ack, static_cast<size_t>(ackLength)) == 0)
            {
                RemoveHead(pos);
                if (records > 0 && m_pHost)
                    ArmStreamWatch(static_cast<UINT>(m_iRetryIntervalMs));
                if (TakeStreamAck())
                    return; // the ACK analyser has taken the chain over
                pos = 0;
                records = 0;
                continue;
            }
        }
        if (inSequence)
            HoldStreamRecord(p);
        else if (m_bStreamStart == 1)
            EndStreamOutOfSequence();
        pos += kRecordLength;
        ++records;
        ++m_ucStreamCounter;
    }
    RemoveHead(pos);
    if (records > 0 && m_pHost)
        ArmStreamWatch(static_cast<UINT>(m_iRetryIntervalMs));
    else if (m_pPortMan)
        m_uStreamHandedMark = m_pPortMan->BytesHandedOn(); // the start of a record is the stream's too
}
