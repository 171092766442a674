// The protocol driver: construction, flow names, the send primitive, and the receive chain
// against the simulated sensor behind an in-process port, with replies cut every way a serial
// line cuts them.

#include "ComPortTestSupport.h"

#include <cctype>
#include <gtest/gtest.h>

namespace
{

// Gives the frame that a recorded reply is compared with. The layer is a fresh one, so setting its
// expected length leaves the port under test alone. The length counts the reply without its
// doubled bytes and is set before the destuffing; the tests pass 16 for raw values, 21 for the
// long status and 40 for block 0x82.
CString Undoubled(const CString& raw, int length)
{
    CVarnholt_Send layer;
    layer.VarnSend_SetExpectedLength(length);
    return layer.VarnSend_DeStuffReply(raw);
}
} // namespace

TEST(CComPort, ConstructionLeavesPlaceholdersAndTheIdleFlow)
{
    CVirtualClock clock;
    CMessageQueue queue(clock);
    CRecordingHost host;
    CComPort port(&host, CComPortServices{queue});
    // The marks differ, -2 in m_sComPortAkt and -6 in m_sComPortPrev, so a mix-up of the two
    // tables would show. ASSERT stops at the first wrong entry instead of repeating the failure
    // for the rest of the table.
    for (int i = 0; i < COM_PORT_TABLE_SIZE; ++i)
    {
        ASSERT_EQ(port.m_sComPortAkt[i].strDspName, "Konstruktor ComPort  AKT");
        ASSERT_EQ(port.m_sComPortPrev[i].strDspName, "Konstruktor ComPort PREV");
        ASSERT_EQ(port.m_sComPortAkt[i].iMark, -2);
        ASSERT_EQ(port.m_sComPortPrev[i].iMark, -6);
        ASSERT_EQ(port.m_sComPortAkt[i].iBaudrate, -1);
        ASSERT_EQ(port.m_iLastBaudByPortNo[i], -3);
    }
    EXPECT_EQ(port.m_iBaudrate, 44444);
    EXPECT_EQ(port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(port.m_iZMCOMConfgFlowNext, -1);
    EXPECT_EQ(port.m_strUsbAdapterName, "varnholt usb");
    EXPECT_EQ(port.m_iRetryIntervalMs, 500);
    EXPECT_EQ(port.m_bSOSM, 1);
    EXPECT_TRUE(port.COM_IsCalibChannelIdle());
    EXPECT_EQ(port.m_sCalibChannel[1].dMean[2], CALIB_MEAN_NONE);
    // The frame is not built while its base is: the scaling takes the defaults, not the host's.
    EXPECT_EQ(port.m_dUnitFactor[0], 0.0);
    EXPECT_EQ(port.m_dUnitFactor[1], 0.25);
    // The minimum starts far above and the maximum far below any usual reading, so the first value
    // compared with them replaces both.
    EXPECT_EQ(port.m_dMin[3], 1e99);
    EXPECT_EQ(port.m_dMax[0], -1e99);
    EXPECT_EQ(port.m_dShownValue[0], -10.0);
}

TEST(CComPort, FlowNamesAndInitialisingFlows)
{
    EXPECT_EQ(ZM_GetStateName(36), "ZM_SET_ANGLE_TO_ZERO_MSR_STOP");
    EXPECT_EQ(ZM_GetStateName(1), "ZM_START_INIT");
    EXPECT_EQ(ZM_GetStateName(25), "ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED");
    // Numbers without a name get the default text with the number at its end. A negative number
    // has to take the same way, so the flow must not be used as an unchecked table index.
    EXPECT_EQ(ZM_GetStateName(14), "default-Zweig here unkown ZM_.... == 14");
    EXPECT_EQ(ZM_GetStateName(53), "default-Zweig here unkown ZM_.... == 53");
    EXPECT_EQ(ZM_GetStateName(-7), "default-Zweig here unkown ZM_.... == -7");

    // Six different values show which index each label is printed from: BtnTrigger must show
    // flags[3], which is 4, and BtnSingleShot flags[2], which is 3.
    const BYTE flags[6] = {1, 2, 3, 4, 5, 6};
    const CString trace = ZM_FormatStateTrace(6, flags);
    EXPECT_EQ(trace.Left(32), "ZM steht auf: \tZM_RESTART_SENSOR");
    EXPECT_NE(trace.Find("BtnTrigger        = 4\n"), -1);
    EXPECT_NE(trace.Find("BtnSingleShot     = 3\n"), -1);

    CVirtualClock clock;
    CMessageQueue queue(clock);
    // Setting and querying the flow has to work without a host.
    CComPort port(nullptr, CComPortServices{queue});
    for (int flow : {1, 6, 35, 26, 40, 5})
    {
        port.ZM_SetFlow(flow);
        EXPECT_EQ(port.ZM_IsNotInitialising(), flow != 1 && flow != 6 && flow != 35) << flow;
    }
}

TEST(CComPort, EmptyCommandIsReportedThroughTheHostAndStillEmptiesTheChain)
{
    CComPortBench bench;
    ASSERT_TRUE(bench.opened);
    // The chain is filled first, so that finding it empty afterwards proves the clearing. A caller
    // that passes an empty command therefore still loses the bytes received so far.
    bench.port.m_strReceiveCOM = HexBytes("02 06 FF");
    bench.port.COM_SendCommand(CString(), "CComPort::COM_Test");
    ASSERT_EQ(bench.host.messages.size(), 1u);
    EXPECT_EQ(bench.host.messages[0], "Cmd is empty! written inCComPort::COM_Test");
    EXPECT_TRUE(bench.port.m_strReceiveCOM.IsEmpty());
}

TEST(CComPort, ShortChainIsNeverExaminedAndAnAckHeadIsAcceptedWhateverWasExpected)
{
    CComPortBench bench;
    bench.port.COM_ZMCOMConfgStartInitGetStatusLong();
    const CString ack = SensorReply(VARN_ACK, {});
    // An ACK is 7 bytes long, so 6 are one too few. Extraction must then return 0 and change
    // neither the chain nor the expected command, because the missing byte may still arrive.
    bench.port.m_strReceiveCOM = ack.Left(6);
    EXPECT_EQ(bench.port.COM_ExtractReplyFrame(), 0);
    EXPECT_EQ(bench.port.m_strReceiveCOM, ack.Left(6));
    EXPECT_EQ(bench.port.VarnSend_GetExpectedCmd(), VARN_CMD_STATUS_LONG);

    // The long status is still awaited at this point. The ACK head overrides that: expected
    // command and expected length both change to those of the ACK, so code that wants the earlier
    // expectation back has to restore it.
    bench.port.m_strReceiveCOM = ack;
    EXPECT_EQ(bench.port.COM_ExtractReplyFrame(), 1);
    EXPECT_EQ(bench.port.VarnSend_GetExpectedCmd(), VARN_ACK);
    EXPECT_EQ(bench.port.VarnSend_GetExpectedLength(), 7);

    // Noise and a head of the wrong length before a reply are skipped and counted.
    bench.port.m_strReceiveCOM = HexBytes("55 02 42 FF 01 03 00 00") + ack;
    EXPECT_EQ(bench.port.COM_ExtractReplyFrame(), 1);
    EXPECT_EQ(bench.port.m_strReceiveCOM, ack);
    // The eight are the stray 55 and the seven bytes of the false head, 02 42 FF 01 03 00 00.
    EXPECT_EQ(bench.port.COM_GetRxStats().bytesSkipped, 8u);
}

TEST(CComPort, RawReplyInTwoBlocksIsAnalysedOnceAfterItsLastByte)
{
    CComPortBench bench;
    bench.port.COM_ZMCOMConfgReadRaw();
    const CString reply = bench.SensorOutput();
    // Doubled bytes can make the reply longer on the line than its 16 bytes, hence a lower bound
    // and not an exact length.
    ASSERT_GE(reply.GetLength(), 16);
    // Ten bytes are less than a full raw reply, so nothing may be recorded and the flow must stay
    // as the request left it.
    bench.Deliver(reply.Left(10));
    EXPECT_TRUE(bench.port.recorded.empty());
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_SINGLE_SHOT);
    bench.Deliver(reply.Mid(10));
    ASSERT_EQ(bench.port.recorded.size(), 1u);
    EXPECT_EQ(bench.port.recorded[0], Undoubled(reply, 16));
}

// Every reply the sensor sends, cut every way, is analysed exactly once and to the same frame.
struct ReplyCase
{
    const char* name;
    std::function<void(CComPortBench&)> request; // sets the flow and sends the request
    std::function<int(CComPortBench&)> analysed; // how many times the reply was analysed
    bool joinWithCopy;                           // a second copy right after it is analysed too
};

// Shown by name in test listings rather than as a dump of its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; the test builds a new bench for each parameter.
class ReplyDelivery : public ::testing::TestWithParam<ReplyCase>
{
};

// Captures the reply to one request, then replays those same bytes in one block, byte by byte and
// with each possible cut. The frames recorded for the uncut delivery are the reference for the
// others.
TEST_P(ReplyDelivery, EveryCutGivesOneAnalysisOfTheSameFrame)
{
    const ReplyCase& c = GetParam();
    CComPortBench bench;
    bench.sim.SetRestartDelayMs(5);
    c.request(bench);
    const CString reply = bench.SensorOutput();
    ASSERT_GE(reply.GetLength(), 7) << c.name;
    // From here on the captured bytes are the only answer. The request is still repeated before
    // each delivery, and a simulator that answered it again would add replies to the count.
    bench.wire.toSim = false;

    // Runs one delivery from a clean start. The request is repeated because analysing a reply can
    // change the flow and the expected reply. The count comes from the case, which may look at
    // host calls instead of recorded frames. The recorded list is returned as a copy, so the
    // reference survives the clearing in the next round.
    auto deliverAndCheck = [&](const std::function<void()>& deliver, int copies, const std::string& how)
    {
        bench.host.calls.clear();
        bench.port.recorded.clear();
        c.request(bench);
        deliver();
        EXPECT_EQ(c.analysed(bench), copies) << c.name << " " << how;
        return bench.port.recorded;
    };
    const std::vector<CString> whole = deliverAndCheck([&] { bench.Deliver(reply); }, 1, "whole");
    EXPECT_EQ(deliverAndCheck([&] { bench.DeliverBytewise(reply); }, 1, "bytewise"), whole) << c.name;
    // Both parts hold at least one byte: a reply of 7 bytes is cut six times, from 1 + 6 to 6 + 1.
    for (int cut = 1; cut < reply.GetLength(); ++cut)
        EXPECT_EQ(deliverAndCheck([&] { bench.DeliverCut(reply, {cut}); }, 1, "cut " + std::to_string(cut)),
                  whole)
            << c.name;
    if (c.joinWithCopy)
    {
        // Two replies in one block must leave the same list as two separate deliveries, so the
        // rest of the chain has to be examined again after the first frame.
        std::vector<CString> twice = whole;
        twice.insert(twice.end(), whole.begin(), whole.end());
        EXPECT_EQ(deliverAndCheck([&] { bench.Deliver(reply + reply); }, 2, "joined"), twice) << c.name;
    }
}

// Case names as test names: letters and digits only.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    // The index keeps the names unique, which GoogleTest requires: the seven cases called "block"
    // become block6 to block12, while "long status" becomes longstatus0.
    std::string out;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            out += *p;
    return out + std::to_string(info.index);
}

// Counts the analyses of replies that end up in the port's recorded list. Cases whose reply shows
// as a host call bring their own counter.
int Recorded(CComPortBench& b)
{
    return static_cast<int>(b.port.recorded.size());
}

// Requests one block in the initialisation flow. The flow is set before the request goes out, so
// that it already applies when the reply comes in.
void ReadBlock(CComPortBench& b, BYTE nr)
{
    b.port.ZM_SetFlow(ZM_START_INIT);
    CString frame;
    b.port.VarnSend_ReadConfig(frame, nr);
    b.port.COM_SendCommand(frame, "test");
}

std::vector<ReplyCase> Cases()
{
    std::vector<ReplyCase> cases = {
        {"long status", [](CComPortBench& b) { b.port.COM_ZMCOMConfgStartInitGetStatusLong(); }, Recorded,
         true},
        {"raw values in the initialisation",
         [](CComPortBench& b)
         {
             b.port.ZM_SetFlow(ZM_START_INIT);
             b.port.COM_ZMCOMConfgReadRawInit();
         },
         Recorded, true},
        {"raw values single shot", [](CComPortBench& b) { b.port.COM_ZMCOMConfgReadRaw(); }, Recorded, false},
        {"ACK",
         [](CComPortBench& b)
         {
             // In this flow an analysed ACK shows as a FinishTriggerMeasurement call, so that call
             // is counted.
             b.port.ZM_SetFlow(ZM_SET_ANGLE_TO_ZERO_MSR_STOP);
             b.port.COM_ZMCOMConfgResetAngle();
         },
         [](CComPortBench& b) { return b.host.Calls("FinishTriggerMeasurement"); }, false},
        {"NACK",
         [](CComPortBench& b)
         {
             // Makes the simulator refuse the otherwise valid command. In this flow the refusal
             // shows as one StartupProgressEnd call.
             b.sim.SetForcedNack(SIM_NACK_BAD_DATA);
             b.port.ZM_SetFlow(ZM_SET_CTRL_ON);
             CString frame;
             b.port.VarnSend_BuildCtrlOn(frame);
             b.port.COM_SendCommand(frame, "test");
         },
         [](CComPortBench& b) { return b.host.Calls("StartupProgressEnd"); }, false},
        {"restart announcement",
         [](CComPortBench& b)
         {
             // With this answer the captured output is the '@' frame without an ACK before it, so
             // the case covers a single reply.
             b.sim.SetRestartAnswer(CSensorSim::RestartAnswer::AnnounceOnly);
             // The restart takes the address of this local, which ends with the lambda, so the
             // pointer is usable during the call and not afterwards.
             const int flow = ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED;
             b.port.COM_ZMCOMConfgRestartSensor(&flow);
         },
         [](CComPortBench& b) { return b.host.Calls("ShowSensorNotFound"); }, false},
    };
    // The block number is captured by value because the stored functions run long after this loop
    // has ended.
    for (BYTE nr : {0x00, 0x01, 0x02, 0x80, 0x81, 0x82, 0x83})
        cases.push_back({"block", [nr](CComPortBench& b) { ReadBlock(b, nr); }, Recorded, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(CComPort, ReplyDelivery, ::testing::ValuesIn(Cases()), CaseName<ReplyCase>);

TEST(CComPort, AnnouncementInTheInitialisationRestoresTheAwaitedReply)
{
    CComPortBench bench;
    bench.port.COM_ZMCOMConfgStartInitGetStatusLong();
    // The status is taken from the simulator but held back, so the announcement reaches the port
    // first.
    const CString status = bench.SensorOutput();
    const CString announce = SensorReply(VARN_CMD_RESTARTED, {0x01});
    bench.Deliver(announce);
    EXPECT_TRUE(bench.port.m_strReceiveCOM.IsEmpty());
    // Extracting the '@' frame changes what is expected, as the ACK head does. Unless the long
    // status is put back, the delayed reply below would not be recognised, as no new request is
    // made for it.
    EXPECT_EQ(bench.port.VarnSend_GetExpectedCmd(), VARN_CMD_STATUS_LONG);
    EXPECT_EQ(bench.port.VarnSend_GetExpectedLength(), VARN_LEN_STATUS_LONG);
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_START_INIT);
    bench.Deliver(status);
    ASSERT_EQ(bench.port.recorded.size(), 1u);
    EXPECT_EQ(bench.port.recorded[0], Undoubled(status, 21));

    // '@' and the long status in one block: both analysed.
    bench.port.recorded.clear();
    bench.port.COM_ZMCOMConfgStartInitGetStatusLong();
    bench.Deliver(announce + status);
    EXPECT_EQ(bench.port.recorded.size(), 1u);
}

TEST(CComPort, AngleOverflowInTheInitialisationResetsTheAngleAndRepeatsTheRawRequestOnce)
{
    CComPortBench bench;
    bench.port.COM_ZMCOMConfgStartInitGetStatusLong();
    // Removes the status request from the list, so that the comparisons below see nothing but the
    // reaction to the NACK.
    bench.wire.writes.clear();
    bench.Deliver(SensorReply(VARN_NACK, {ERROR_ANGLE_OVERFLOW}));
    // The second byte is the command: 4D resets the angle. The NACK code has to stay stored after
    // this, and the ACK to the reset is what clears it.
    EXPECT_EQ(bench.wire.HexWrites(), std::vector<std::string>{"02 4D 01 FF 00 4D 36"});
    EXPECT_EQ(bench.port.m_sSensorInfo.ucNackCode, ERROR_ANGLE_OVERFLOW);
    EXPECT_TRUE(bench.port.m_strReceiveCOM.IsEmpty());

    bench.Deliver(SensorReply(VARN_ACK, {}));
    // The list grows from the first step on. Comparing it whole also catches a second reset or a
    // second raw request. The extra parentheses keep the macro from splitting the braces at their
    // comma.
    EXPECT_EQ(bench.wire.HexWrites(),
              (std::vector<std::string>{"02 4D 01 FF 00 4D 36", "02 41 01 FF 00 41 06"}));
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_START_INIT);
    EXPECT_EQ(bench.port.m_sSensorInfo.ucNackCode, 0);
}

TEST(CComPort, BlockWithABadChecksumIsDroppedAndTheNextReplyIsAnalysed)
{
    CComPortBench bench;
    bench.sim.SetCorruptChecksum(true);
    ReadBlock(bench, 0x82);
    const CString bad = bench.SensorOutput();
    bench.sim.SetCorruptChecksum(false);
    ReadBlock(bench, 0x82);
    const CString good = bench.SensorOutput();
    // Makes sure that the corruption took effect; with two equal replies the test would prove
    // nothing.
    ASSERT_NE(bad, good);

    // Both replies arrive in one block, so the port has to drop the first one completely and still
    // find the start of the second.
    bench.Deliver(bad + good);
    ASSERT_EQ(bench.port.recorded.size(), 1u);
    EXPECT_EQ(bench.port.recorded[0], Undoubled(good, 40));
    EXPECT_EQ(bench.port.COM_GetRxStats().framesBadChecksum, 1u);
    EXPECT_TRUE(bench.port.m_strReceiveCOM.IsEmpty());
}

// A restart in flow 6: whatever the sensor answers, one restart, one raw-value request, idle.
struct RestartCase
{
    const char* name;
    CSensorSim::RestartAnswer answer;
    bool bytewise; // one byte per block: the short chain waits out the restart pause
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestartDelivery : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P(RestartDelivery, EndsIdleAfterOneRawRequest)
{
    const RestartCase& c = GetParam();
    CComPortBench bench;
    bench.sim.SetRestartAnswer(c.answer);
    bench.sim.SetRestartDelayMs(20);
    // Clears what was written earlier, so the counts below cover the restart alone.
    bench.wire.writes.clear();
    ASSERT_TRUE(bench.port.COM_ZMCOMConfgRestartSensor());
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_RESTART_SENSOR);
    // The sensor answers each request at once, as it does: the raw-value request's answer comes
    // well within its reply time.
    bench.Run([&] { return bench.port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 5000, c.bytewise);
    // Run also returns when its 5000 ms are over, so the flow is checked again to tell a finished
    // restart from a timeout.
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_STOP_MEASURE) << c.name;
    int restarts = 0;
    int rawRequests = 0;
    for (const CString& w : bench.wire.writes)
    {
        // The command stands at index 1, behind the leading 02. Each comparison adds 0 or 1.
        restarts += w.GetAt(1) == VARN_CMD_RESTART;
        rawRequests += w.GetAt(1) == VARN_CMD_RAW;
    }
    EXPECT_EQ(restarts, 1) << c.name;
    EXPECT_EQ(rawRequests, 1) << c.name;
    EXPECT_EQ(bench.host.Calls("OnConnectionResult"), 1) << c.name;
    EXPECT_EQ(bench.port.recorded.size(), 1u) << c.name;
}

// Without a name generator these tests are numbered, and the case names appear through PrintTo and
// the failure messages. The last case repeats the second answer, delivered one byte at a time.
INSTANTIATE_TEST_SUITE_P(
    CComPort, RestartDelivery,
    ::testing::Values(
        RestartCase{"announce only", CSensorSim::RestartAnswer::AnnounceOnly, false},
        RestartCase{"ACK, then '@'", CSensorSim::RestartAnswer::AckThenAnnounce, false},
        RestartCase{"ACK and '@' together", CSensorSim::RestartAnswer::AckAndAnnounceTogether, false},
        RestartCase{"ACK, then '@', byte by byte", CSensorSim::RestartAnswer::AckThenAnnounce, true}));

TEST(CComPort, AckToTheBlockWriteStillRestartsInTheCalibrationFlows)
{
    CComPortBench bench;
    // The flow is set directly and no block is written, so the ACK alone has to cause the restart.
    bench.port.ZM_SetFlow(ZM_USERCALIB_ACTIVATE);
    bench.wire.writes.clear();
    bench.Deliver(SensorReply(VARN_ACK, {}));
    ASSERT_EQ(bench.wire.writes.size(), 1u);
    EXPECT_EQ(bench.wire.writes[0].GetAt(1), VARN_CMD_RESTART);
    // The ACK to that 'K' does not restart again; the '@' starts the initialisation.
    bench.Deliver(SensorReply(VARN_ACK, {}) + SensorReply(VARN_CMD_RESTARTED, {0x01}));
    // The list still holds the first restart: one 'K' and one status request make two. A second
    // restart would give three.
    ASSERT_EQ(bench.wire.writes.size(), 2u);
    EXPECT_EQ(bench.wire.writes[1].GetAt(1), VARN_CMD_STATUS_LONG);
    EXPECT_EQ(bench.port.ZM_GetFlow(), ZM_START_INIT);
}

TEST(CComPort, ShortChainInARestartFlowIsAnalysedOnlyAfterThePause)
{
    CComPortBench bench;
    // The test reads the host's log, so logging is turned on before the first delivery.
    bench.host.logActive = true;
    bench.port.ZM_SetFlow(ZM_RESTART_SENSOR);
    const CString announce = SensorReply(VARN_CMD_RESTARTED, {0x01});
    bench.Deliver(announce.Left(4));
    ASSERT_EQ(bench.host.log.size(), 1u);
    EXPECT_EQ(bench.host.log[0], "4 Zeichen in Empfangskette");
    // The chain now holds all 7 bytes, yet it must still wait. The pause is timed to the
    // millisecond: no result after 499 ms of timers, one result after 1 ms more.
    bench.Deliver(announce.Mid(4));
    bench.RunTimers(499);
    EXPECT_EQ(bench.host.Calls("OnConnectionResult"), 0);
    bench.RunTimers(1);
    EXPECT_EQ(bench.host.Calls("OnConnectionResult"), 1);
    // The second part must not add another line: the chain length is logged when the wait begins,
    // not with each block.
    EXPECT_EQ(bench.host.log.size(), 1u);
}

TEST(CComPort, FlowsWithoutExtraction)
{
    CComPortBench bench;
    // In this flow the ACK is thrown away and starts nothing, so the chain is empty after the
    // delivery.
    bench.port.ZM_SetFlow(ZM_RESTART_FOR_NEW_BAUDRATE);
    bench.Deliver(SensorReply(VARN_ACK, {}));
    EXPECT_TRUE(bench.port.m_strReceiveCOM.IsEmpty());

    bench.port.ZM_SetFlow(ZM_USERDATA_READ);
    bench.Deliver(HexBytes("02 44"));
    bench.Deliver(HexBytes("FF"));
    // The host gets the whole chain each time, not just the new block: first 02 44, then 02 44 FF.
    // A receiver that appended the pieces would hold the first bytes twice.
    EXPECT_EQ(bench.host.userData, (std::vector<std::string>{std::string("\x02\x44", 2), "\x02\x44\xFF"}));

    bench.port.ZM_SetFlow(ZM_USERDATA_WRITE);
    bench.Deliver(HexBytes("02 44 FF 01"));
    EXPECT_TRUE(bench.port.m_strReceiveCOM.IsEmpty());

    // Idle: the ACK is collected, nothing acts on it.
    bench.port.ZM_SetFlow(ZM_STOP_MEASURE);
    bench.Deliver(SensorReply(VARN_ACK, {}));
    // The 7 bytes stay in the chain while idle; the next command sent is what empties it.
    EXPECT_EQ(bench.port.m_strReceiveCOM.GetLength(), 7);
    EXPECT_TRUE(bench.wire.writes.empty() || bench.wire.writes.size() == 0u);
}

TEST(CComPort, NackByFlow)
{
    struct Row
    {
        int flow;
        // Whether the NACK frame is still in the chain after it has been handled.
        bool chainKept;
        int progressEnds;
    };
    for (const Row& r : {Row{ZM_SET_CTRL_ON, false, 1}, Row{ZM_CNFG_SET_NEW_BAUDRATE, false, 1},
                         Row{ZM_SET_NEW_FACCALIB, true, 0}, Row{ZM_SINGLE_SHOT, false, 0}})
    {
        // A new bench for each row keeps call counts and written frames from adding up across
        // flows.
        CComPortBench bench;
        bench.port.ZM_SetFlow(r.flow);
        bench.Deliver(SensorReply(VARN_NACK, {SIM_NACK_UNKNOWN_COMMAND}));
        EXPECT_EQ(bench.port.m_sSensorInfo.ucNackCode, SIM_NACK_UNKNOWN_COMMAND) << r.flow;
        // A NACK is 8 bytes long, one more than an ACK, because it carries the code.
        EXPECT_EQ(bench.port.m_strReceiveCOM.GetLength(), r.chainKept ? 8 : 0) << r.flow;
        EXPECT_EQ(bench.host.Calls("StartupProgressEnd"), r.progressEnds) << r.flow;
        // No angle reset outside the initialisation.
        EXPECT_TRUE(bench.wire.writes.empty()) << r.flow;
    }
}

TEST(CComPort, ResetsAndScaling)
{
    CComPortBench bench;
    CComPort& port = bench.port;
    port.m_sSensorInfo.ucCalibState = 3;
    port.m_sSensorInfo.sUserCalib.uWord17 = 0;
    port.m_sSensorInfo.dRangeValue = 1000.0;
    // A value that no calculation here gives, so a factor that was left alone can be told from one
    // that was recalculated.
    port.m_dUnitFactor[0] = 7.0;
    port.COM_CalcScalingFactors();
    // With uWord17 at 0 there is nothing to divide by, so factor 0 keeps its 7.0.
    EXPECT_EQ(port.m_dUnitFactor[0], 7.0);
    EXPECT_EQ(port.m_dUnitFactor[3], 0.0);
    EXPECT_EQ(port.m_dRawTare[0], 3.0);

    port.m_sSensorInfo.sUserCalib.uWord17 = 20000;
    port.COM_CalcScalingFactors();
    // 0.01 * 1000 / 20000 gives a factor of 0.0005.
    EXPECT_DOUBLE_EQ(port.m_dUnitFactor[0], 0.01 * 1000.0 / 20000);

    port.m_dMin[0] = 5;
    port.m_dValue[0] = -10.0;
    port.m_dShownValue[1] = 3.0;
    // With true the minimum is reset and the shown values stay; with false the shown values are
    // reset as well.
    port.COM_ResetValueRanges(true);
    EXPECT_EQ(port.m_dMin[0], 1e99);
    EXPECT_EQ(port.m_dShownValue[1], 3.0);
    port.COM_ResetValueRanges(false);
    // m_dValue[0] is -10.0, so the shown value becomes -9.0 and the two differ.
    EXPECT_EQ(port.m_dShownValue[0], -9.0);
    EXPECT_EQ(port.m_dShownValue[1], -10.0);

    port.m_sSensorInfo.ucBusAddress = 4;
    port.m_sSensorInfo.uStatorSerialNr = 77;
    port.m_sSensorInfo.sFactoryCalib.dUncertainty = 0.2;
    // The reset is partial: the serial number goes back to 0, while the bus address and the
    // factory uncertainty must survive it.
    port.COM_ResetSensorInfo();
    EXPECT_EQ(port.m_sSensorInfo.uStatorSerialNr, 0u);
    EXPECT_EQ(port.m_sSensorInfo.ucBusAddress, 4);
    EXPECT_EQ(port.m_sSensorInfo.sFactoryCalib.dUncertainty, 0.2);
}

// Only the user's single measurement must be answered: the raw value that a control switch or an
// angle reset asks for afterwards is one the flow does not analyse, and the connection stays.
TEST(CComPortRawWatch, OnlyAnUnansweredSingleMeasurementEndsTheConnection)
{
    struct Case
    {
        const char* name;
        std::function<void(CComPort&)> request;
        bool silent;
        int disconnects;
    };
    const Case cases[] = {
        {"control on", [](CComPort& p) { p.COM_ZMCOMConfgCtrlON(); }, false, 0},
        {"control off", [](CComPort& p) { p.COM_ZMCOMConfgCtrlOFF(); }, false, 0},
        {"angle reset", [](CComPort& p) { p.COM_ZMCOMConfgSetAngleToZero(); }, false, 0},
        {"single measurement answered", [](CComPort& p) { p.COM_RequestRawValues(true); }, false, 0},
        {"single measurement unanswered", [](CComPort& p) { p.COM_RequestRawValues(true); }, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CComPortBench bench;
        // Set before the request, so that the silent case gets no answer at all.
        bench.sim.SetSilent(c.silent);
        bench.wire.writes.clear();
        c.request(bench.port);
        // The condition is never true, so the full 3000 ms pass and a late disconnect is still
        // counted.
        bench.Run([] { return false; }, 3000);
        // Without this check the cases that expect no disconnect would also pass if no raw value
        // had been requested.
        EXPECT_NE(bench.WrittenCommands().find(static_cast<char>(VARN_CMD_RAW)), std::string::npos)
            << "no raw value was asked for";
        EXPECT_EQ(bench.host.Calls("ShowSensorDisconnected"), c.disconnects);
    }
}
