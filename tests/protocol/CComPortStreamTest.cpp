// The stream: the start's acknowledgement however it is cut, records in steps of five bytes with
// their counter, handed on once the records after them are in sequence too, the end on a record
// out of sequence, the acknowledgement of a request sent while streaming; the sampling-rate
// table, the stream watch's interval and the scaling.

#include "ComPortTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
const CString kAck = HexBytes("02 06 FF 01 00 06 17");

CString Record(BYTE counter, int torque, int second)
{
    const BYTE r[5] = {counter, static_cast<BYTE>((torque >> 8) & 0xFF), static_cast<BYTE>(torque & 0xFF),
                       static_cast<BYTE>((second >> 8) & 0xFF), static_cast<BYTE>(second & 0xFF)};
    return CString(reinterpret_cast<const char*>(r), 5);
}

// A driver waiting for the acknowledgement of 'Z', with a measurement running.
struct Streaming
{
    Streaming()
    {
        b.port.m_bSOSM = 1;
        b.host.run.bMeasuring = 1;
        b.port.m_iRetryIntervalMs = 250;
        b.port.ZM_SetFlow(ZM_START_MEASURE_SOSM);
        b.port.m_bStreamRunning = 0;
        b.port.m_bStreamStart = 1;
        b.port.m_iValuesPerBlock = 2;
        b.port.m_iDisplayCountdown = 2;
        b.wire.writes.clear();
    }
    void Acknowledge()
    {
        b.Deliver(kAck);
        b.host.calls.clear();
    }
    int Updates() { return b.host.Calls("UpdateMeasuredValues"); }
    // The stream's end: the records still waiting for the counters after them are handed on.
    bool End() { return b.port.COM_HandOnHeldStreamRecords(); }
    std::vector<int> LastTimer5()
    {
        for (auto it = b.host.calls["SetMeasurePageTimer"].rbegin();
             it != b.host.calls["SetMeasurePageTimer"].rend(); ++it)
            if ((*it)[0] == 5)
                return *it;
        return {};
    }
    CComPortBench b{{}, false};
};
} // namespace

TEST(CComPortStream, AckCutAnywhereOrJoinedWithRecordsStartsTheStream)
{
    const CString records = Record(0, 100, 7) + Record(1, 200, 8);
    for (bool joined : {false, true})
        for (int cut = 0; cut <= 7; ++cut)
        {
            Streaming s;
            // Noise before the acknowledgement goes; a lone STX at a block's end may start it.
            const CString bytes = HexBytes("33 02") + kAck + (joined ? records : CString());
            s.b.DeliverCut(bytes, {2 + cut});
            EXPECT_EQ(s.b.port.m_bStreamRunning, 1) << cut << joined;
            EXPECT_EQ(s.b.host.calls["SetMeasurePageTimer"].front(), (std::vector<int>{5, 800})) << cut;
            s.End();
            EXPECT_EQ(s.Updates(), joined ? 2 : 0) << cut;
            EXPECT_EQ(s.b.port.m_ucStreamCounter, joined ? 2 : 0) << cut;
            EXPECT_TRUE(s.b.port.m_strReceiveCOM.IsEmpty()) << cut;
            EXPECT_TRUE(s.b.wire.writes.empty()) << cut;
        }
}

TEST(CComPortStream, AckOfAnotherAddressOrARefusalDoesNotStart)
{
    Streaming s;
    s.b.Deliver(HexBytes("02 06 FF 05 00 0A 1F")); // from bus address 5, not ours
    EXPECT_EQ(s.b.port.m_bStreamRunning, 0);

    // The sensor at bus address 5 is ours: its ACK starts the stream.
    Streaming t;
    t.b.port.VarnSend_SetAddress(5, VARN_PROGRAM_ADDRESS);
    t.b.Deliver(HexBytes("02 06 FF 05 00 0A 1F"));
    EXPECT_EQ(t.b.port.m_bStreamRunning, 1);

    // Any refusal arms the page's stream watch, so that the measurement ends.
    for (BYTE code : {BYTE(61), BYTE('3')})
    {
        Streaming r;
        CString nack = HexBytes("02 15 FF 01 01");
        nack += static_cast<char>(code);
        BYTE sums[2];
        CVarnholt_Send::VarnSend_CalcChecksum(nack.bytes() + 1, sums, 4);
        nack += static_cast<char>(sums[0]);
        nack += static_cast<char>(sums[1]);
        r.b.Deliver(nack);
        EXPECT_EQ(r.b.port.m_bStreamRunning, 0);
        EXPECT_EQ(r.b.host.calls["SetMeasurePageTimer"], (std::vector<std::vector<int>>{{5, 800}}))
            << int(code);
        EXPECT_TRUE(r.b.port.m_strReceiveCOM.IsEmpty()) << int(code);
        EXPECT_EQ(r.b.port.m_sSensorInfo.ucNackCode, code);
    }
}

namespace
{
// The frame's two checksum bytes appended.
CString Framed(CString frame)
{
    BYTE sums[2];
    CVarnholt_Send::VarnSend_CalcChecksum(frame.bytes() + 1, sums, frame.GetLength() - 1);
    frame += static_cast<char>(sums[0]);
    frame += static_cast<char>(sums[1]);
    return frame;
}
} // namespace

// Bytes of a stream that ended before the start may lie ahead of the acknowledgement: none of
// them reads as the sensor's refusal unless it is a whole refusal frame from the sensor.
TEST(CComPortStream, RecordsAheadOfTheAckAreNoRefusal)
{
    struct Row
    {
        const char* name;
        CString ahead;
    };
    const Row rows[] = {
        // Counter 2 with torque 0x15xx: the next byte, the ACK's STX, would read as code 2.
        {"a record that ends at the ACK", Record(2, 0x1507, 300)},
        // The refusal's length would take the next record's counter 3 as its code and the ACK's
        // first bytes with it.
        {"a record and part of the next", Record(2, 0x1507, 300) + HexBytes("03 15 02")},
        {"a refusal from another address", Framed(HexBytes("02 15 FF 05 01 33"))},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        Streaming s;
        s.b.Deliver(r.ahead + kAck + Record(0, 100, 7) + Record(1, 200, 8));
        EXPECT_EQ(s.b.port.m_bStreamRunning, 1);
        EXPECT_EQ(s.b.port.m_sSensorInfo.ucNackCode, 0);
        s.End();
        EXPECT_EQ(s.Updates(), 2);
        EXPECT_TRUE(s.b.wire.writes.empty());
    }
}

TEST(CComPortStream, StopBeforeAnyAckStillEndsThroughTheStreamWatch)
{
    Streaming s;
    EXPECT_EQ(s.b.port.COM_ZMCOMConfgStopMeasure(), 1);
    EXPECT_EQ(s.b.wire.writes.size(), 10u);
    EXPECT_EQ(s.LastTimer5(), (std::vector<int>{5, 250}));
}

TEST(CComPortStream, RecordsInStepsOfFiveHandedOnOnceTheCountersAfterThemFollow)
{
    Streaming s;
    s.Acknowledge();
    std::vector<double> values;
    s.b.host.onUpdateMeasuredValues = [&](int) { values.push_back(s.b.port.m_dRawValue[0]); };
    // Twelve bytes: two records, two bytes wait for the rest of the third. No record is a value
    // before three records in sequence have followed it.
    const CString bytes =
        Record(0, -2, 300) + Record(1, 1000, 301) + Record(2, 5, 302) + Record(3, 6, 303) + Record(4, 7, 304);
    s.b.Deliver(bytes.Left(12));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(s.b.port.m_strReceiveCOM.GetLength(), 2);
    EXPECT_EQ(s.LastTimer5(), (std::vector<int>{5, 250}));
    s.b.Deliver(bytes.Mid(12));
    EXPECT_EQ(values, (std::vector<double>{-2, 1000}));
    EXPECT_EQ(s.b.port.m_dRawValue[1], 301.0);
    EXPECT_EQ(s.b.port.m_iDisplayCountdown, 2); // reloaded after the second record
    EXPECT_TRUE(s.b.port.m_strReceiveCOM.IsEmpty());

    // The counter wraps; the stream's end hands on the records still held.
    s.b.port.m_ucStreamCounter = 254;
    s.b.Deliver(Record(254, 1, 1) + Record(255, 2, 2) + Record(0, 3, 3) + Record(1, 4, 4));
    EXPECT_EQ(values, (std::vector<double>{-2, 1000, 5, 6, 7, 1}));
    s.End();
    EXPECT_EQ(values, (std::vector<double>{-2, 1000, 5, 6, 7, 1, 2, 3, 4}));
    s.End();
    EXPECT_EQ(values.size(), 9u);
    EXPECT_TRUE(s.b.wire.writes.empty());
}

TEST(CComPortStream, RecordOutOfSequenceEndsTheStreamOnce)
{
    Streaming s;
    s.Acknowledge();
    s.b.clock.SetNow(1'700'000'000);
    s.b.Deliver(Record(0, 1, 1) + Record(1, 2, 2) + Record(2, 3, 3) + Record(3, 4, 4) + Record(4, 5, 5) +
                Record(6, 6, 6) + Record(7, 7, 7));
    s.b.Deliver(Record(8, 8, 8) + Record(9, 9, 9));
    s.End();
    // The records held when the gap was seen are no values.
    EXPECT_EQ(s.Updates(), 2);
    EXPECT_EQ(s.b.port.m_dRawValue[0], 2.0);
    ASSERT_EQ(s.b.wire.writes.size(), 10u);
    for (const std::string& w : s.b.wire.HexWrites())
        EXPECT_EQ(w, "02");
    EXPECT_EQ(s.b.host.Calls("SetMeasurementStopTime"), 1);
    EXPECT_EQ(s.b.host.stopTime, 1'700'000'000);
    EXPECT_EQ(s.b.port.m_bStreamStart, 0);
}

// Bytes lost on the line (a driver's buffer that overflowed): the record the gap cut begins with a
// counter in sequence, and so may the groups misread after it, whose first byte is a value byte.
// The stream ends once, and the values kept are records the sensor sent, before the gap, never
// the one it cut: the records held when the gap is seen are dropped. Records 0 to 59 carry the
// counters 252, 253, ... (the counter wraps from 255 to 0 at record 4).
TEST(CComPortStream, BytesLostOnTheLineLeaveOnlyTheRecordsBeforeTheGap)
{
    // A torque in a ramp; a sensor at rest with 22 counts (the high byte 0x00 is read as counter
    // 0 after a gap of 5n+1 bytes); one at rest near zero (0xFF, then 0x00: counters 255 and 0).
    const auto ramp = [](int k) { return 1000 + 11 * k; };
    const auto rest = [](int) { return 22; };
    const auto nearZero = [](int k) { return k % 2 == 1 ? -3 : 22; };
    struct Row
    {
        const char* name;
        int (*torque)(int);
        int gapAt; // byte offset of the gap in the stream
        int lost;  // bytes lost
        int kept;  // records 0 to kept - 1 are values
    };
    const Row rows[] = {
        {"cut after the counter", ramp, 6 * 5 + 1, 7, 4},
        {"cut in the torque", ramp, 6 * 5 + 2, 13, 4},
        {"cut in the second value", ramp, 6 * 5 + 4, 9, 4},
        {"cut inside, whole records lost", ramp, 6 * 5 + 3, 5 * 37, 4},
        {"on a record's edge, whole records lost", ramp, 6 * 5, 5 * 3, 3},
        {"on a record's edge, bytes lost", ramp, 6 * 5, 8, 3},
        {"in the first record", ramp, 2, 11, 0},
        {"at rest, the next group misread in sequence", rest, 3 * 5 + 2, 11, 2},
        {"at rest near zero, two groups misread in sequence", nearZero, 2 * 5 + 1, 11, 2},
        {"at rest, on a record's edge", rest, 4 * 5, 5 * 2 + 1, 2},
    };
    const BYTE firstCounter = 252;
    for (const Row& r : rows)
    {
        CString stream;
        for (int k = 0; k < 60; ++k)
            stream += Record(static_cast<BYTE>(firstCounter + k), r.torque(k), 20000 + 7 * k);
        for (bool cutAtGap : {false, true})
        {
            SCOPED_TRACE(std::string(r.name) + (cutAtGap ? ", blocks cut at the gap" : ", one block"));
            Streaming s;
            s.Acknowledge();
            s.b.port.m_ucStreamCounter = firstCounter;
            std::vector<int> seconds;
            s.b.host.onUpdateMeasuredValues = [&](int)
            { seconds.push_back(static_cast<int>(s.b.port.m_dRawValue[1])); };
            const CString line = stream.Left(r.gapAt) + stream.Mid(r.gapAt + r.lost);
            if (cutAtGap)
                s.b.DeliverCut(line, {r.gapAt});
            else
                s.b.Deliver(line);
            s.b.Deliver(stream.Mid(stream.GetLength() - 20)); // the sensor's next records go unseen
            s.End();

            EXPECT_EQ(s.b.host.Calls("StreamRecordOutOfSequence"), 1);
            // The second values tell the records apart.
            std::vector<int> expected;
            for (int k = 0; k < r.kept; ++k)
                expected.push_back(20000 + 7 * k);
            EXPECT_EQ(seconds, expected);
            EXPECT_EQ(s.b.wire.writes.size(), 10u);
            EXPECT_EQ(s.b.host.Calls("SetMeasurementStopTime"), 1);
            EXPECT_EQ(s.b.port.m_bStreamStart, 0);
        }
    }
}

// Bytes lost inside one of the last records, after which the stream ends: the gap shows only as
// part of a record left in the chain at the end. Where among the records still held it lies is not
// known, so none of them is a value, and the end says so, as a record out of sequence would have.
// Records 0 to 59.
TEST(CComPortStream, PartOfARecordLeftAtTheEndIsAGapInTheHeldRecords)
{
    struct Row
    {
        const char* name;
        int gapAt; // byte offset of the gap in the stream
        int lost;
        int kept; // records 0 to kept - 1 are values
        bool whole;
        bool quiet = true; // the watch found the line quiet (else the stop's follow-up ends it)
    };
    const Row rows[] = {
        {"two bytes of the second value of record 58", 58 * 5 + 3, 2, 56, false},
        {"one byte of the torque of record 59", 59 * 5 + 1, 1, 56, false},
        {"the last two bytes of record 59", 59 * 5 + 3, 2, 56, false},
        {"no byte lost", 0, 0, 60, true},
        {"a stream that goes on, ended by the stop's follow-up", 60 * 5 - 2, 2, 59, true, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        CString stream;
        for (int k = 0; k < 60; ++k)
            stream += Record(static_cast<BYTE>(k), 1000 + 11 * k, 20000 + 7 * k);
        Streaming s;
        s.Acknowledge();
        std::vector<int> seconds;
        s.b.host.onUpdateMeasuredValues = [&](int)
        { seconds.push_back(static_cast<int>(s.b.port.m_dRawValue[1])); };
        s.b.Deliver(stream.Left(r.gapAt) + stream.Mid(r.gapAt + r.lost));
        if (r.quiet)
            EXPECT_FALSE(s.b.port.COM_IsStreamHeldUp()); // the watch runs out
        const bool whole = s.End();
        std::vector<int> expected;
        for (int k = 0; k < r.kept; ++k)
            expected.push_back(20000 + 7 * k);
        EXPECT_EQ(seconds, expected);
        EXPECT_EQ(whole, r.whole) << "the end does not tell the gap";
        if (r.quiet)
            EXPECT_TRUE(s.b.port.m_strReceiveCOM.IsEmpty()) << "the part is taken for the next record";
        EXPECT_TRUE(s.End()) << "the gap is told twice";
        EXPECT_EQ(seconds.size(), expected.size());
    }
}

// The stream watch runs out while the receive thread, which a busy machine does not run, has left
// the stream's bytes in the terminal's buffer: its account of a quiet line is older than them.
// That is no silence, however long the thread is held (up to the bound of a thread stuck for good);
// once it has read them they are records, and the stream goes on.
TEST(CComPortStream, BytesWaitingInTheTerminalAreNoSilence)
{
    struct Row
    {
        const char* what;
        int readAfterMs; // -1: never read
        bool silent;     // the watch ends the stream
        int endAfterMs;  // within 10 ms after this look time
    };
    const Row rows[] = {
        {"the receive thread runs again after 3 s", 3000, false, -1},
        {"a receive thread stuck for good", -1, true, 10000},
        {"nothing waits: a silence", -1, true, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        Streaming s;
        s.Acknowledge();
        s.b.Deliver(Record(0, 1, 1) + Record(1, 2, 2) + Record(2, 3, 3) + Record(3, 4, 4));
        // The thread read through the line long after the last record, as it vouches for a silence.
        s.b.wire.port->KeepAccountOnRequest(true);
        s.b.clock.Advance(300);
        s.b.wire.port->KeepAccountOnRequest(true);
        s.b.wire.port->unreadInTerminal = r.endAfterMs == 0 ? 0 : 10;
        int endedAt = -1;
        for (int ms = 0; ms <= 12000 && endedAt < 0; ms += CComPort::kSensorWaitRetryMs)
        {
            if (ms == r.readAfterMs)
            {
                s.b.wire.port->unreadInTerminal = 0;
                s.b.wire.port->KeepAccountOnRequest(false);
                s.b.Deliver(Record(4, 5, 5) + Record(5, 6, 6));
                break;
            }
            if (!s.b.port.COM_IsStreamHeldUp())
                endedAt = ms;
            s.b.clock.Advance(CComPort::kSensorWaitRetryMs);
        }
        if (!r.silent)
        {
            EXPECT_EQ(endedAt, -1) << "taken for a silent stream after " << endedAt << " ms";
            // Records 0 to 2 confirmed by the three after each.
            EXPECT_EQ(s.Updates(), 3) << "the records after the hold are not taken";
        }
        else
        {
            EXPECT_GE(endedAt, r.endAfterMs);
            EXPECT_LE(endedAt, r.endAfterMs + 10);
        }
        s.b.wire.port->KeepAccountOnRequest(false);
    }
}

TEST(CComPortStream, AckOfARequestWhileStreamingIsNoRecord)
{
    // Control switched on while streaming: the ACK comes where record 2 would.
    for (bool measuring : {true, false})
    {
        Streaming s;
        s.Acknowledge();
        s.b.port.COM_ZMCOMConfgCtrlONSOSM();
        s.b.wire.writes.clear();
        s.b.host.run.bMeasuring = measuring ? 1 : 0;
        s.b.DeliverCut(Record(0, 1, 1) + Record(1, 2, 2) + kAck, {12});
        EXPECT_EQ(s.Updates(), 2) << measuring; // 1791 and 256 never reach the displays
        EXPECT_EQ(s.b.port.m_dRawValue[0], 2.0);
        EXPECT_EQ(s.b.host.calls["SetControlMode"], (std::vector<std::vector<int>>{{1, 0}}));
        // The stream starts again only while the measurement runs.
        EXPECT_EQ(s.b.WrittenCommands(), measuring ? "Z" : "") << measuring;
        EXPECT_EQ(s.b.port.ZM_GetFlow(), measuring ? ZM_START_MEASURE_SOSM : ZM_STOP_MEASURE);
        EXPECT_EQ(s.b.port.m_bStreamRunning, 0);
    }
}

TEST(CComPortStream, RecordWithCounterTwoThatLooksLikeTheAckIsStillARecord)
{
    Streaming s;
    s.Acknowledge();
    // Record 2 carries torque 0x06FF and 0x0100, the ACK's first five bytes; record 3 follows.
    s.b.Deliver(Record(0, 1, 1) + Record(1, 2, 2) + HexBytes("02 06 FF 01 00"));
    EXPECT_EQ(s.b.port.m_strReceiveCOM.GetLength(), 5); // undecided until the next bytes come
    s.b.Deliver(Record(3, 9, 9));
    EXPECT_TRUE(s.b.port.m_strReceiveCOM.IsEmpty());
    s.End();
    EXPECT_EQ(s.Updates(), 4);
    EXPECT_EQ(s.b.port.m_dRawValue[0], 9.0);
    EXPECT_TRUE(s.b.wire.writes.empty());
}

// The stream's last record reads like the first five bytes of an ACK; the line then fell quiet,
// so no ACK follows: it is a record, and the records held before it are values too.
TEST(CComPortStream, ALastRecordThatLooksLikeTheAckIsARecordAtTheEnd)
{
    Streaming s;
    s.Acknowledge();
    s.b.Deliver(Record(0, 1, 1) + Record(1, 2, 2) + HexBytes("02 06 FF 01 00"));
    EXPECT_FALSE(s.b.port.COM_IsStreamHeldUp()); // the watch runs out
    EXPECT_TRUE(s.End()) << "the end took the record for a gap";
    EXPECT_EQ(s.Updates(), 3);
    EXPECT_EQ(s.b.port.m_dRawValue[0], 0x06FF);
    EXPECT_TRUE(s.b.port.m_strReceiveCOM.IsEmpty());
    EXPECT_TRUE(s.b.wire.writes.empty());
}

TEST(CComPortStream, ControlSwitchRequestedWhileStreamingKeepsThePartialRecord)
{
    Streaming s;
    s.Acknowledge();
    s.b.host.onSendControl = [&](int) { s.b.port.COM_ZMCOMConfgCtrlONSOSM(); };
    s.b.host.run.bCtrlStepPending = 1;
    const CString bytes = Record(0, 1, 1) + Record(1, 2, 2);
    s.b.Deliver(bytes.Left(7));
    EXPECT_EQ(s.b.host.Calls("SendControlOnOff"), 1);
    EXPECT_EQ(s.b.host.run.bCtrlStepPending, 0);
    EXPECT_EQ(s.b.WrittenCommands(), "E");
    s.b.Deliver(bytes.Mid(7));
    s.End();
    EXPECT_EQ(s.Updates(), 2);
    EXPECT_EQ(s.b.port.m_bStreamStart, 1);
    EXPECT_TRUE(s.b.port.m_strReceiveCOM.IsEmpty());
}

TEST(CComPortStream, SampleRateTableAndStreamWatch)
{
    struct Row
    {
        DWORD index;
        BYTE sosm;
        int perBlock;
        int pollMs;
    };
    for (const Row& r : {Row{0, 1, 250, 77}, Row{2, 1, 62, 77}, Row{7, 1, 10, 77}, Row{12, 1, 1, 77},
                         Row{13, 0, 1, 100}, Row{15, 0, 1, 1200}, Row{19, 0, 1, 3600000}, Row{20, 1, 9, 77}})
    {
        CComPortBench b({}, false);
        b.port.m_iPollIntervalMs = 77;
        b.port.m_iValuesPerBlock = 9;
        b.port.m_bSOSM = 1;
        b.host.adjust.iMeasureRate = r.index;
        b.port.COM_ApplySampleRate();
        EXPECT_EQ(b.port.m_bSOSM, r.sosm) << r.index;
        EXPECT_EQ(b.port.m_iValuesPerBlock, r.perBlock) << r.index;
        EXPECT_EQ(b.port.m_iDisplayCountdown, r.perBlock) << r.index;
        EXPECT_EQ(b.port.m_iPollIntervalMs, r.pollMs) << r.index;
    }
    CComPortBench b({}, false);
    b.host.adjust.iMeasureRate = 0;
    b.port.COM_ApplySampleRate();
    EXPECT_EQ(b.port.VarnSend_GetRateCode(), 1); // 5000 records a second

    const std::pair<double, int> periods[] = {{0.05, 250}, {0.1, 250},  {0.2, 420},   {1.2, 800},
                                              {1.0, 800},  {-1.0, 800}, {0.0002, 250}};
    for (const auto& [period, ms] : periods)
    {
        b.host.adjust.dSamplePeriod = period;
        b.port.COM_CalcRetryInterval();
        EXPECT_EQ(b.port.m_iRetryIntervalMs, ms) << period;
    }
}

namespace
{
// Unit factors as the measurement settings give them by the unit's index.
class CUnitHost : public CRecordingHost
{
public:
    double GetTorqueUnitFactor() override
    {
        static const double factors[] = {1e-5,      0.01,        1.0,         10.0, 0.11800994,
                                         1.4161193, 0.007375621, 0.088507458, 1.0};
        return factors[torqueUnit];
    }
    bool IsTorqueUnitAdu() override { return torqueUnit == 8; }
    double GetPowerUnitFactor() override
    {
        static const double factors[] = {1e-6, 0.001, 1.0, 0.001341022};
        return factors[powerUnit];
    }
    int torqueUnit = 1;
    int powerUnit = 2;
};
} // namespace

TEST(CComPortStream, ScalingByTheActiveCalibrationsSpan)
{
    CVirtualClock clock;
    CMessageQueue queue(clock);
    CUnitHost host;
    CComPort port(&host, CComPortServices{queue});
    SensorInfoRecord& s = port.m_sSensorInfo;
    s.dRangeValue = 500.0; // code 0x2500
    s.ucCalibState = 3;
    s.sUserCalib.uWord17 = 20000;
    s.sFactoryCalib.uWord17 = 1;
    port.COM_CalcScalingFactors();
    EXPECT_DOUBLE_EQ(port.m_dUnitFactor[0], 0.00025);
    EXPECT_NEAR(port.m_dUnitFactor[3], 2.6179939e-5, 1e-12);
    host.torqueUnit = 8;
    port.COM_CalcScalingFactors();
    EXPECT_DOUBLE_EQ(port.m_dUnitFactor[0], 1.0);

    // Without a span the torque factor stays and power cannot be computed.
    s.sUserCalib.uWord17 = 0;
    port.m_dUnitFactor[0] = 0.123;
    port.COM_CalcScalingFactors();
    EXPECT_DOUBLE_EQ(port.m_dUnitFactor[0], 0.123);
    EXPECT_DOUBLE_EQ(port.m_dUnitFactor[3], 0.0);
}

namespace
{
// The measurement page's end of a measurement on its timer 5: a measurement still running is
// stopped (by time-out), then the flow goes idle and the rows are stored. Counted here.
class CPageEnd : public CMsgTarget
{
public:
    explicit CPageEnd(CComPortBench& b) : CMsgTarget(b.queue), m_b(b)
    {
        b.host.onSetMeasurePageTimer = [this](UINT id, UINT ms)
        {
            if (id == CComPort::kStreamWatchTimer)
                SetTimer(id, ms);
        };
        b.host.onKillMeasurePageTimer = [this](UINT id)
        {
            if (id == CComPort::kStreamWatchTimer)
                KillTimer(id);
        };
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        if (m_b.host.run.bMeasuring == 1)
        {
            ++stoppedByTimeout;
            stopBytesBefore = m_b.wire.writes.size();
            m_b.port.COM_ZMCOMConfgStopMeasure();
        }
        m_b.port.ZM_SetFlow(ZM_STOP_MEASURE);
        ++ends;
        endAtMs = m_b.clock.MonotonicMs();
    }
    int ends = 0;
    int stoppedByTimeout = 0;
    size_t stopBytesBefore = 0;
    uint64_t endAtMs = 0;

private:
    CComPortBench& m_b;
};
} // namespace

// However a stream ends, the page's end of the measurement runs once; a stream whose start the
// sensor never acknowledged ends by the watch armed with the 'Z', with the page's message and
// the sensor stopped.
TEST(CComPortStream, TheEndOfAMeasurementRunsOnceHoweverTheStreamEnds)
{
    enum class End
    {
        UserStop,
        SensorSilent,
        CounterGap,
        NackToZ,
        AckToZLost
    };
    struct Row
    {
        const char* name;
        End end;
        bool byTimeout;
    };
    for (const Row& r : {Row{"userStop", End::UserStop, false}, Row{"silent", End::SensorSilent, true},
                         Row{"counterGap", End::CounterGap, true}, Row{"nack", End::NackToZ, true},
                         Row{"ackLost", End::AckToZLost, true}})
    {
        CComPortBench b({}, false);
        CPageEnd page(b);
        b.host.adjust.iMeasureRate = 8; // 250 records a second
        b.host.adjust.dSamplePeriod = 0.004;
        b.port.COM_ApplySampleRate();
        b.port.COM_CalcRetryInterval();
        if (r.end == End::NackToZ)
            b.sim.SetForcedNack(SIM_NACK_BAD_DATA);
        if (r.end == End::AckToZLost)
            b.sim.DropNextStreamAck();
        const uint64_t start = b.clock.MonotonicMs();
        ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1) << r.name;
        b.Run([] { return false; }, 500);
        switch (r.end)
        {
        case End::UserStop:
            b.port.COM_ZMCOMConfgStopMeasure();
            break;
        case End::SensorSilent:
            b.sim.SetSilent(true);
            break;
        case End::CounterGap:
        {
            ASSERT_EQ(b.port.m_bStreamRunning, 1);
            const BYTE wrong[5] = {static_cast<BYTE>(b.port.m_ucStreamCounter + 7), 0, 0, 0, 0};
            b.Deliver(CString(reinterpret_cast<const char*>(wrong), 5));
            break;
        }
        case End::NackToZ:
        case End::AckToZLost:
            break;
        }
        b.Run([] { return false; }, 3000);
        EXPECT_EQ(page.ends, 1) << r.name;
        EXPECT_EQ(page.stoppedByTimeout, r.byTimeout ? 1 : 0) << r.name;
        EXPECT_FALSE(b.sim.IsStreaming()) << r.name;
        if (r.end == End::AckToZLost)
        {
            EXPECT_LE(page.endAtMs - start, 1000u) << r.name;
            EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), 0) << r.name;
            // The stop's ten single STX bytes went out.
            ASSERT_GE(b.wire.writes.size(), page.stopBytesBefore + 10) << r.name;
            for (size_t i = page.stopBytesBefore; i < page.stopBytesBefore + 10; ++i)
                EXPECT_EQ(ToHex(b.wire.writes[i]), "02") << r.name;
        }
    }
}
