// The protocol driver's flows against the simulated sensor: the connection with its long status,
// blocks and last raw value, the angle/speed switch, the user calibration writes, the stator
// operation rules, the adjustment capture, the angle unwrap, measurement start and stop, and
// the reply watchdog with a sensor that falls silent.

#include "ComPortTestSupport.h"

#include "CStringTable.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// A block reply (undoubled) of 32 block bytes with their sums made right.
CString BlockReply(BYTE nr, std::vector<BYTE> block)
{
    block.resize(VARN_BLOCK_SIZE);
    CVarnholt_Send::VarnSend_CalcBlockChecksum(block.data());
    std::vector<BYTE> data = {nr};
    data.insert(data.end(), block.begin(), block.end());
    CVarnholt_Send layer;
    layer.VarnSend_SetExpectedLength(VARN_LEN_BLOCK_FRAME);
    return layer.VarnSend_DeStuffReply(SensorReply(VARN_CMD_READ_BLOCK, data));
}

CString RawReply(int ch1, int ch2, int torque, int second, BYTE ctrl = 0)
{
    auto hi = [](int v) { return static_cast<BYTE>((v >> 8) & 0xFF); };
    auto lo = [](int v) { return static_cast<BYTE>(v & 0xFF); };
    return SensorReply(VARN_CMD_RAW, {hi(ch1), lo(ch1), hi(ch2), lo(ch2), hi(torque), lo(torque), hi(second),
                                      lo(second), ctrl});
}

struct Connected
{
    explicit Connected(const SensorSimIdentity& id = {}, bool speedVariant = false) : bench(id, false)
    {
        bench.host.adjust.bSpeedOn = speedVariant ? 1 : 0;
        bench.sim.SetRestartDelayMs(50);
    }
    // Connects and runs until the driver is idle again.
    bool Connect(bool bytewise = false)
    {
        bench.port.COM_ZMCOMConfgStartInit();
        return bench.Run([&] { return bench.port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 5000, bytewise);
    }
    CComPortBench bench;
};

} // namespace

// --- Connection -----------------------------------------------------------------------------

TEST(CComPortFlow, ConnectionReadsTheStatusAndSevenBlocksThenOneRawValue)
{
    for (const DWORD baud : {115200u, 9600u})
    {
        SensorSimIdentity id;
        id.baudRate = baud;
        Connected c(id);
        CComPortBench& b = c.bench;
        ASSERT_TRUE(c.Connect(baud == 9600)) << baud;
        const std::vector<std::string> writes = b.wire.HexWrites();
        ASSERT_EQ(writes.size(), 9u) << baud;
        EXPECT_EQ(writes[0], "02 42 01 FF 00 42 0A");
        const char* blocks[] = {"00", "01", "02 02", "80", "81", "82", "83"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(writes[1 + i].substr(0, 17 + (i == 2 ? 3 : 0)),
                      std::string("02 44 01 FF 01 ") + blocks[i])
                << i;
        EXPECT_EQ(writes[7].substr(writes[7].size() - 5), "C8 DB");
        EXPECT_EQ(writes[8], "02 41 01 FF 00 41 06");
        EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
        EXPECT_EQ(b.host.Calls("SetSensorInitialised"), 1);
        EXPECT_EQ(b.host.Calls("OnConnectionResult"), 1); // already in angle mode: nothing to switch
        EXPECT_EQ(b.port.m_bInitialising, 0);
        EXPECT_EQ(b.host.run.bAngleVariant, 1);
        const SensorInfoRecord& s = b.port.m_sSensorInfo;
        EXPECT_EQ(s.uStatorSerialNr, 210417u);
        EXPECT_EQ(s.uRotorSerialNr, 210418u);
        EXPECT_EQ(s.uPulsesPerRev, 360u);
        EXPECT_EQ(s.uAngleSpeedTextId, 5031u);
        EXPECT_EQ(s.ucCalibState, 2);
        EXPECT_EQ(s.sFactoryCalib.uWord17, 20000u);
        for (int check : {s.iStatorHeaderCheck, s.iStatorHardwareCheck, s.iStatorOperationCheck,
                          s.iRotorHeaderCheck, s.sFactoryCalib.iCheck, s.iRotorOperationCheck})
            EXPECT_EQ(check, 0);
        // The block table holds what was read; the software-configuration block is never read.
        const ConfigBlockTable& t = b.port.COM_GetConfigBlocks();
        EXPECT_EQ(t[3].strName, "Stator SoftwareConfig");
        EXPECT_EQ(t[3].strReadFrame, "leer READ");
        EXPECT_EQ(t[3].iReadCheck, -2);
        EXPECT_EQ(t[4].strName, "Rotor  Header");
        EXPECT_EQ(t[6].strReadFrame, b.port.m_strBlockRtUserCalib);
        EXPECT_EQ(t[2].iReadCheck, 0);
        EXPECT_EQ(t[2].strWriteFrame, "leer WRITE");
        EXPECT_EQ(t[2].iWriteCheck, -3);
    }
}

// The write of a switch is not yet the sensor's mode: until the sensor acknowledges it, a reading
// is one of the old mode and is not taken as one of the new; a refused write leaves the mode.
TEST(CComPortFlow, SwitchedModeCountsOnlyOnceTheSensorAcknowledgedIt)
{
    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused ? "refused" : "acknowledged");
        SensorSimIdentity id;
        id.angleSpeedMode = 3;
        Connected c(id, true);
        CComPortBench& b = c.bench;
        ASSERT_TRUE(c.Connect());
        ASSERT_EQ(b.port.m_sSensorInfo.uAngleSpeedTextId, 5032u);
        const double speed = b.port.m_dRawValue[1];

        b.host.adjust.bSpeedOn = 0; // the angle box ticked
        if (refused)
            b.sim.SetForcedNack(SIM_NACK_BAD_DATA);
        ASSERT_TRUE(b.port.COM_ZMCOMConfgSwitchToAngle());
        EXPECT_EQ(b.port.m_sSensorInfo.uAngleSpeedTextId, 5032u);
        EXPECT_EQ(b.port.m_sSensorInfo.ucAngleSpeedMode, 3);
        // A speed reading that reaches the raw-value analyser before the acknowledgement.
        const CString chain = b.port.m_strReceiveCOM;
        b.port.m_strReceiveCOM = RawReply(1, 2, 5, static_cast<int>(speed) + 7);
        b.port.ZMCOMConfg_AnalyseRawValues();
        b.port.m_strReceiveCOM = chain;
        EXPECT_EQ(b.port.m_dRawValue[1], speed) << "the speed was taken as an angle count";

        // Acknowledged, the sensor restarts in its new mode and is read again.
        ASSERT_TRUE(b.Run(
            [&]
            {
                return b.port.ZM_GetFlow() == ZM_STOP_MEASURE && b.port.m_bInitialising == 0 &&
                       (refused || b.sim.AngleSpeedMode() == 4);
            },
            3000));
        EXPECT_EQ(b.port.m_sSensorInfo.uAngleSpeedTextId, refused ? 5032u : 5031u);
        EXPECT_EQ(b.port.m_sSensorInfo.ucAngleSpeedMode, refused ? 3 : 4);
        EXPECT_EQ(b.sim.AngleSpeedMode(), refused ? 3 : 4);
    }
}

// The switch to angle carries the endless setting to a sensor that has the endless angle; an
// older one (stator revision 1) gets the plain angle, which it reads back as angle, not as the
// mode 7 it does not know.
TEST(CComPortFlow, TheSwitchToAngleSendsTheEndlessAngleOnlyToASensorThatHasIt)
{
    const struct
    {
        BYTE statorRev;
        BYTE endless;
        BYTE sensorMode;
    } cases[] = {{6, 1, 7}, {6, 0, 4}, {1, 1, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "revision " << int(c.statorRev) << ", endless " << int(c.endless));
        SensorSimIdentity id;
        id.angleSpeedMode = 3;
        id.statorRev = c.statorRev;
        Connected conn(id, true);
        CComPortBench& b = conn.bench;
        ASSERT_TRUE(conn.Connect());
        ASSERT_EQ(b.port.m_sSensorInfo.uAngleSpeedTextId, 5032u);

        b.host.adjust.bSpeedOn = 0; // the angle box ticked
        b.port.m_sSensorInfo.ucAltAngleMode = c.endless;
        ASSERT_TRUE(b.port.COM_ZMCOMConfgSwitchToAngle());
        ASSERT_TRUE(b.Run(
            [&]
            {
                return b.port.ZM_GetFlow() == ZM_STOP_MEASURE && b.port.m_bInitialising == 0 &&
                       b.sim.AngleSpeedMode() != 3;
            },
            3000));
        EXPECT_EQ(b.sim.AngleSpeedMode(), c.sensorMode);
        // Read again after the restart.
        EXPECT_EQ(b.port.m_sSensorInfo.uAngleSpeedTextId, 5031u);
        EXPECT_EQ(b.port.m_sSensorInfo.ucAltAngleMode, c.sensorMode == 7 ? 1 : 0);
    }
}

TEST(CComPortFlow, SpeedVariantSwitchesTheSensorAndKeepsTheModeInBothBlockCopies)
{
    Connected c({}, true);
    CComPortBench& b = c.bench;
    ASSERT_TRUE(c.Connect());
    ASSERT_GE(b.wire.writes.size(), 10u);
    const CString write = b.wire.writes[9];
    ASSERT_EQ(write.GetAt(1), VARN_CMD_WRITE_BLOCK);
    CVarnholt_Send layer;
    layer.VarnSend_SetExpectedLength(VARN_LEN_BLOCK_FRAME);
    const CString frame = layer.VarnSend_DeStuffReply(write);
    EXPECT_EQ(static_cast<BYTE>(frame.GetAt(5)), 0x02);
    EXPECT_EQ(frame.GetAt(6 + 12), 3);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(frame), 0);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(frame), 0);
    EXPECT_EQ(b.port.COM_GetConfigBlocks()[2].strWriteFrame, frame);
    EXPECT_EQ(b.port.COM_GetConfigBlocks()[2].iWriteCheck, 0);

    // ACK -> 'K'; '@' -> idle after one raw-value request.
    ASSERT_TRUE(b.Run(
        [&] { return b.WrittenCommands().size() == 12 && b.port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 3000));
    EXPECT_EQ(b.WrittenCommands(), "BDDDDDDDAFKA");
    EXPECT_EQ(b.wire.HexWrites()[10], "02 4B 01 FF 00 4B 2E");
    EXPECT_EQ(b.port.m_bInitialising, 0);
    EXPECT_EQ(b.sim.AngleSpeedMode(), 3);
    EXPECT_EQ(b.port.m_sSensorInfo.ucAngleSpeedMode, 3);
    EXPECT_EQ(b.port.m_sSensorInfo.uAngleSpeedTextId, 5032u);
    EXPECT_EQ(b.port.m_strBlockStOperationMode.GetAt(18), 3);
    EXPECT_EQ(b.port.m_strBlockStOperation.GetAt(18), 3);
    EXPECT_EQ(b.host.run.bAngleVariant, 0);

    // A later baud-rate change carries the new mode.
    b.port.COM_ZMCOMConfgSetNewBaudrate(0, 16);
    const CString baud = layer.VarnSend_DeStuffReply(b.wire.writes.back());
    EXPECT_EQ(baud.GetAt(6 + 12), 3);
    EXPECT_EQ(baud.GetAt(6 + 10), 16);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(baud), 0);
}

// --- User calibration -----------------------------------------------------------------------

struct CalibWriteCase
{
    const char* name;
    BYTE calibState;
    std::function<bool(CComPort&)> write;
    CSensorSim::RestartAnswer answer;
    // The line: its rate, bytes paced by the line time, the ACK split in two blocks.
    DWORD baud = 115200;
    bool paced = false;
    int splitAckAt = 0;
};

void PrintTo(const CalibWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class CalibWrite : public ::testing::TestWithParam<CalibWriteCase>
{
};

TEST_P(CalibWrite, OneRestartThenANewInitialisation)
{
    const CalibWriteCase& w = GetParam();
    SensorSimIdentity id;
    id.calibState = w.calibState;
    id.baudRate = w.baud;
    Connected c(id);
    CComPortBench& b = c.bench;
    b.host.uncertaintyMode = true;
    b.sim.SetPacedOutput(w.paced);
    ASSERT_TRUE(c.Connect());
    b.sim.SetRestartAnswer(w.answer);
    // The ACK's first block is short: it is read only after the restart pause.
    b.sim.SetSplitReplies(VARN_ACK, w.splitAckAt, 100);
    b.wire.writes.clear();
    ASSERT_TRUE(w.write(b.port)) << w.name;
    EXPECT_EQ(b.port.m_bInitialising, 1);
    ASSERT_TRUE(
        b.Run([&] { return b.WrittenCommands().size() > 3 && b.port.ZM_GetFlow() == ZM_STOP_MEASURE; }, 5000))
        << w.name;
    EXPECT_EQ(b.WrittenCommands(), "FKBDDDDDDDA") << w.name;
    EXPECT_EQ(b.port.m_bInitialising, 0) << w.name;
    EXPECT_EQ(b.host.Calls("SetSensorInitialised"), 2) << w.name;
    EXPECT_TRUE(b.host.messages.empty()) << w.name;
}

INSTANTIATE_TEST_SUITE_P(
    CComPortFlow, CalibWrite,
    ::testing::Values(CalibWriteCase{"offAnnounceOnly", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); },
                                     CSensorSim::RestartAnswer::AnnounceOnly},
                      CalibWriteCase{"offAckThenAnnounce", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce},
                      CalibWriteCase{"onAnnounceOnly", 2,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); },
                                     CSensorSim::RestartAnswer::AnnounceOnly},
                      CalibWriteCase{"onAckThenAnnounce", 2,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce},
                      CalibWriteCase{"uncertaintyAnnounceOnly", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); },
                                     CSensorSim::RestartAnswer::AnnounceOnly},
                      CalibWriteCase{"uncertaintyAckThenAnnounce", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce},
                      CalibWriteCase{"offAt9600ByteByByte", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce, 9600, true},
                      CalibWriteCase{"onAt9600ByteByByte", 2,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce, 9600, true},
                      CalibWriteCase{"uncertaintyAt9600ByteByByte", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce, 9600, true},
                      CalibWriteCase{"offAckSplit3And4", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce, 115200, true, 3},
                      CalibWriteCase{"onAckSplit3And4", 2,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce, 115200, true, 3},
                      CalibWriteCase{"uncertaintyAckSplit3And4", 3,
                                     [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); },
                                     CSensorSim::RestartAnswer::AckThenAnnounce, 115200, true, 3}),
    [](const ::testing::TestParamInfo<CalibWriteCase>& info) { return std::string(info.param.name); });

TEST(CComPortFlow, DeactivatedUserCalibrationIsTheLastBlockWithSpoiltSums)
{
    CComPortBench b({}, false);
    std::vector<BYTE> block(28, 0);
    block[0] = 0x42;
    b.port.m_strBlockRtUserCalib = BlockReply(0x82, block);
    ASSERT_EQ(ToHex(b.port.m_strBlockRtUserCalib.Right(6)),
              "00 42 07 38 " + ToHex(b.port.m_strBlockRtUserCalib.Right(2)));
    b.port.m_sSensorInfo.ucCalibState = 2;
    EXPECT_FALSE(b.port.COM_ZMCOMConfgUserCalibDeactivate());
    EXPECT_TRUE(b.wire.writes.empty());
    b.port.m_sSensorInfo.ucCalibState = 3;
    ASSERT_TRUE(b.port.COM_ZMCOMConfgUserCalibDeactivate());
    std::string zeros;
    for (int i = 0; i < 27; ++i)
        zeros += " 00";
    ASSERT_EQ(b.wire.writes.size(), 1u);
    EXPECT_EQ(b.wire.HexWrites()[0], "02 46 01 FF 21 82 42" + zeros + " CD 0F D4 05 E0 9A");
    EXPECT_EQ(b.port.ZM_GetFlow(), ZM_USERCALIB_DEACTIVATE);
    EXPECT_NE(b.port.COM_GetConfigBlocks()[6].iWriteCheck, 0);
}

TEST(CComPortFlow, UncertaintyIsWrittenOnlyWhenValid)
{
    CComPortBench b({}, false);
    b.host.uncertaintyMode = true;
    b.port.m_sSensorInfo.ucCalibState = 3;
    b.port.m_strBlockRtUserCalib = BlockReply(0x82, {0x42});
    for (double bad : {5.0, 0.0, -1.0})
    {
        EXPECT_FALSE(b.port.COM_ZMCOMConfgUserCalibSetInaccuracy(bad)) << bad;
        EXPECT_TRUE(b.wire.writes.empty()) << bad;
    }
    ASSERT_TRUE(b.port.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25));
    CVarnholt_Send layer;
    layer.VarnSend_SetExpectedLength(VARN_LEN_BLOCK_FRAME);
    const CString frame = layer.VarnSend_DeStuffReply(b.wire.writes.at(0));
    EXPECT_EQ(ToHex(frame.Mid(6 + 21, 2)), "09 C4");
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(frame), 0);

    // Reading back: a stored 5.0 is invalid, as are 0.0 and states without a calibration.
    bool valid = true;
    BYTE state = 0;
    b.port.m_sSensorInfo.sUserCalib.dUncertainty = 5.0;
    EXPECT_EQ(b.port.COM_GetInaccuracy(&valid, &state, nullptr), 5.0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(state, 3);
    b.port.m_sSensorInfo.sUserCalib.dUncertainty = 0.25;
    EXPECT_EQ(b.port.COM_GetInaccuracy(&valid, nullptr, nullptr), 0.25);
    EXPECT_TRUE(valid);
    b.port.m_sSensorInfo.ucCalibState = 1;
    EXPECT_EQ(b.port.COM_GetInaccuracy(&valid, nullptr, nullptr), 0.0);
    EXPECT_FALSE(valid);
    const double nan = std::nan("");
    b.port.COM_GetInaccuracy(&valid, nullptr, &nan);
    EXPECT_FALSE(valid);
}

TEST(CComPortFlow, UserCalibrationEqualToFactoryOnlyWhenActiveAndAllEightFieldsMatch)
{
    CComPortBench b({}, false);
    SensorInfoRecord& s = b.port.m_sSensorInfo;
    s.sFactoryCalib.uGain1Raw = s.sUserCalib.uGain1Raw = 32768;
    s.sFactoryCalib.uWord19 = s.sUserCalib.uWord19 = 7;
    s.ucCalibState = 2;
    EXPECT_FALSE(b.port.COM_IsUserCalibEqualFactory());
    s.ucCalibState = 3;
    EXPECT_TRUE(b.port.COM_IsUserCalibEqualFactory());
    s.sUserCalib.iOffset2 = 1;
    EXPECT_FALSE(b.port.COM_IsUserCalibEqualFactory());
}

// --- Stator operation -----------------------------------------------------------------------

TEST(CComPortFlow, StatorOperationRules)
{
    struct Row
    {
        BYTE statorRev, baudCode, torqueMode, mode, opByte7;
        DWORD baud, torqueText, modeText;
        BYTE altMode;
    };
    const Row rows[] = {
        {6, 0, 1, 4, 1, 115200, 5030, 5031, 0},  {5, 255, 255, 3, 1, 230400, 5030, 5032, 0},
        {6, 7, 2, 7, 1, 38400, 5129, 5031, 1},   {1, 3, 0, 7, 250, 0, 5030, 999, 0},
        {6, 18, 0, 9, 0, 921600, 5030, 5129, 0},
    };
    for (const Row& r : rows)
    {
        CComPortBench b({}, false);
        b.port.m_sSensorInfo.ucStatorRev = r.statorRev;
        b.port.m_sSensorInfo.uAngleSpeedTextId = 999;
        std::vector<BYTE> block(28, 0);
        block[0] = 0x13;
        block[7] = r.opByte7;
        block[10] = r.baudCode;
        block[11] = r.torqueMode;
        block[12] = r.mode;
        const CString reply = BlockReply(0x02, block);
        b.port.m_strReceiveCOM = reply;
        b.port.ZMCOMConfg_AnalyseReadConfigStOperation();
        const SensorInfoRecord& s = b.port.m_sSensorInfo;
        EXPECT_EQ(s.uBaudRate, r.baud) << int(r.baudCode);
        EXPECT_EQ(s.uTorqueTextId, r.torqueText) << int(r.torqueMode);
        EXPECT_EQ(s.uAngleSpeedTextId, r.modeText) << int(r.mode);
        EXPECT_EQ(s.ucAltAngleMode, r.altMode) << int(r.mode);
        const BYTE expected7 = r.opByte7 == 0 || r.opByte7 > 249 ? 1 : r.opByte7;
        EXPECT_EQ(s.ucOpByte7, expected7);
        EXPECT_EQ(static_cast<BYTE>(b.port.m_strBlockStOperationMode.GetAt(13)), expected7);
        EXPECT_EQ(b.port.m_strBlockStOperation, reply);
        EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty());
        EXPECT_TRUE(b.wire.writes.empty()); // idle flow: no next block
    }
}

TEST(CComPortFlow, ShortRepliesWaitAndTheDiagnosticStatusEndsIdle)
{
    Connected c;
    CComPortBench& b = c.bench;
    b.port.ZM_SetFlow(ZM_DIAGNOSTIC_STATUS_LONG);
    CString frame;
    b.port.VarnSend_BuildGetStatusLong(frame);
    b.port.COM_SendCommand(frame, "test");
    const CString reply = b.SensorOutput();
    b.Deliver(reply.Left(reply.GetLength() - 1));
    EXPECT_EQ(b.port.ZM_GetFlow(), ZM_DIAGNOSTIC_STATUS_LONG);
    b.Deliver(reply.Right(1));
    EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(b.wire.writes.size(), 1u);
    EXPECT_EQ(b.host.Calls("KillMeasurePageTimer"), 1);
}

TEST(CComPortFlow, ThousandPulseWheelForcesTheAngleVariantWhileReading)
{
    SensorSimIdentity id;
    id.pulsesPerRev = 1000;
    Connected c(id, true);
    c.bench.host.adjust.bPowerOn = 1;
    ASSERT_TRUE(c.Connect());
    EXPECT_EQ(c.bench.host.adjust.bAngleOn, 1);
    EXPECT_EQ(c.bench.host.adjust.bSpeedOn, 0);
    EXPECT_EQ(c.bench.host.adjust.bPowerOn, 0);
    EXPECT_EQ(c.bench.host.run.bAngleVariant, 1);
}

// --- Raw values -----------------------------------------------------------------------------

TEST(CComPortFlow, AngleUnwrapAcrossTheCounterRange)
{
    struct Row
    {
        std::vector<int> counts;
        std::vector<double> want;
    };
    const Row rows[] = {
        {{30000, -30000, -10000, 10000, -30000}, {30000, 35536, 55536, 75536, 101072}},
        {{0, 20000, 0, -20000}, {0, 20000, 0, -20000}},
        {{32767, -32768}, {32767, 32768}},
        {{-32768, 32767}, {-32768, -32769}},
    };
    for (const Row& r : rows)
    {
        CComPortBench b({}, false);
        b.port.m_iRawReplyCount = 0;
        b.port.ZM_SetFlow(ZM_STOP_MEASURE);
        for (size_t i = 0; i < r.counts.size(); ++i)
        {
            b.port.m_strReceiveCOM.Empty();
            b.port.m_pfnAnalyse = &CComPort::ZMCOMConfg_AnalyseRawValues;
            CVarnholt_Send layer;
            layer.VarnSend_SetExpectedLength(VARN_LEN_RAW);
            b.port.m_strReceiveCOM = layer.VarnSend_DeStuffReply(RawReply(1, 2, 3, r.counts[i] & 0xFFFF));
            b.port.ZMCOMConfg_AnalyseRawValues();
            EXPECT_EQ(b.port.m_dRawValue[1], r.want[i]) << i;
        }
    }
    // In the speed variant the value stays as sent; after a reset the offset starts again.
    CComPortBench b({}, false);
    b.host.adjust.bSpeedOn = 1;
    CVarnholt_Send layer;
    layer.VarnSend_SetExpectedLength(VARN_LEN_RAW);
    b.port.m_strReceiveCOM = layer.VarnSend_DeStuffReply(RawReply(1, 2, -5, -30000, 1));
    b.port.ZMCOMConfg_AnalyseRawValues();
    EXPECT_EQ(b.port.m_dRawValue[1], -30000);
    EXPECT_EQ(b.port.m_dRawValue[0], -5);
    EXPECT_EQ(b.port.m_bCtrlSignalOn, 1);
    b.port.m_iRawReplyCount = 5;
    b.port.COM_UnwrapAngleCounter(30000);
    b.port.COM_UnwrapAngleCounter(-30000);
    b.port.m_iRawReplyCount = 0;
    EXPECT_EQ(b.port.COM_UnwrapAngleCounter(-30000), -30000);
}

TEST(CComPortFlow, SingleShotShowsTheValueAsMeasuredAndEndsIdle)
{
    CComPortBench b({}, false);
    b.port.COM_ZMCOMConfgReadRaw();
    b.Deliver(b.SensorOutput());
    EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), 1);
    EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(b.port.m_pfnAnalyse, nullptr);
    EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty());
}

// A reading taken while the sensor reports the mode of the kind not chosen is neither shown nor
// kept: the displays refresh from the kept raw values, and would show an angle counter as a speed.
TEST(CComPortFlow, SingleShotOfTheOtherModeIsNeitherShownNorKept)
{
    struct Row
    {
        const char* what;
        BYTE speedOn;
        UINT modeText;
        bool taken;
    } rows[] = {
        {"speed chosen, sensor in angle mode", 1, 5031, false},
        {"angle chosen, sensor in speed mode", 0, 5032, false},
        {"speed chosen, sensor in speed mode", 1, 5032, true},
        {"angle chosen, sensor in angle mode", 0, 5031, true},
        {"speed chosen, the sensor's mode unknown", 1, 5129, true},
    };
    for (const Row& r : rows)
    {
        CComPortBench b({}, false);
        b.host.adjust.bSpeedOn = r.speedOn;
        b.port.m_sSensorInfo.uAngleSpeedTextId = r.modeText;
        b.port.m_dRawValue[0] = 7;
        b.port.m_dRawValue[1] = 9;
        b.port.COM_ZMCOMConfgReadRaw();
        b.Deliver(RawReply(1, 2, -5, 120));
        EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), r.taken ? 1 : 0) << r.what;
        EXPECT_EQ(b.port.m_dRawValue[0], r.taken ? -5 : 7) << r.what;
        EXPECT_EQ(b.port.m_dRawValue[1], r.taken ? 120 : 9) << r.what;
        EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE) << r.what;
    }
}

TEST(CComPortFlow, AdjustmentCaptureRoundsTheStageMeansAndSwitchesTheControlOn)
{
    CComPortBench b({}, false);
    b.port.COM_ResetCalibChannels();
    b.port.COM_SetCalibChannelsRunning();
    b.port.COM_ZMCOMConfgReadRawCalib(0);
    EXPECT_EQ(b.host.calls["StartPollTimer"].back()[0], 8);
    b.wire.writes.clear();
    // Channel 1: 625 × 2 and 625 × 3, mean 2.5; channel 2: sum 3124, mean 2.4992.
    CString all;
    for (int i = 0; i < 1250; ++i)
    {
        b.port.COM_ZMCOMConfgReadRawInit();
        b.Deliver(RawReply(i % 2 ? 3 : 2, i < 1249 ? (i % 2 ? 3 : 2) : 2, 0, 0));
        if (i < 1249)
        {
            ASSERT_EQ(b.port.ZM_GetFlow(), ZM_READ_RAW_CALIB_INIT) << i;
        }
    }
    EXPECT_EQ(b.port.m_iSampleCounter, 1250);
    EXPECT_EQ(b.host.Calls("StopPollTimer"), 1);
    EXPECT_EQ(b.host.Calls("CalibProgressTick"), 1250);
    const CalibChannelRecord& c1 = b.port.m_sCalibChannel[0];
    const CalibChannelRecord& c2 = b.port.m_sCalibChannel[1];
    EXPECT_DOUBLE_EQ(c1.dMean[0], 2.5);
    EXPECT_EQ(c1.uReading[0], 3u);
    EXPECT_NEAR(c2.dMean[0], 2.4992, 1e-9);
    EXPECT_EQ(c2.uReading[0], 2u);
    EXPECT_EQ(c1.bDone[0], 1);
    EXPECT_EQ(c1.dMean[1], CALIB_MEAN_NONE);
    // 1250 'A' requests, then control on.
    ASSERT_EQ(b.wire.writes.size(), 1251u);
    CString ctrlOn;
    b.port.VarnSend_BuildCtrlOn(ctrlOn);
    EXPECT_EQ(b.wire.writes.back(), ctrlOn);
    EXPECT_EQ(ToHex(ctrlOn).substr(0, 17), "02 45 01 FF 01 01");
    EXPECT_EQ(b.port.ZM_GetFlow(), ZM_SET_CTRL_ON);

    // At 9600 baud a reply takes 17 ms: the requests are paced so that each reply fits.
    b.port.m_pPortMan->m_sDcb.BaudRate = 9600;
    b.port.COM_ZMCOMConfgReadRawCalib(2);
    EXPECT_EQ(b.host.calls["StartPollTimer"].back()[0], 21);
}

TEST(CComPortFlow, AdjustmentEndReadingComputesAndWritesOrTellsTheUser)
{
    for (bool succeeds : {true, false})
    {
        CComPortBench b({}, false);
        b.host.adjustmentMode = true;
        b.host.computeSucceeds = succeeds;
        b.port.m_strBlockRtUserCalib = BlockReply(0x82, {0x42});
        b.port.COM_SetCalibChannelsRunning();
        for (CalibChannelRecord& rec : b.port.m_sCalibChannel)
        {
            rec.bDone[0] = rec.bDone[2] = 1;
            rec.uGain = 32768;
            rec.uFactor = 20000;
        }
        b.port.COM_ZMCOMConfgReadRawCalib(1);
        for (int i = 0; i < 1250; ++i)
        {
            b.port.COM_ZMCOMConfgReadRawInit();
            b.Deliver(RawReply(40000, 40001, 0, 0));
        }
        b.wire.writes.erase(b.wire.writes.begin(), b.wire.writes.begin() + 1250);
        EXPECT_EQ(b.port.m_sCalibChannel[1].uReading[1], 40001u);
        EXPECT_EQ(b.host.Calls("ComputeAdjustment"), 1);
        if (succeeds)
        {
            ASSERT_EQ(b.wire.writes.size(), 1u);
            EXPECT_EQ(b.wire.writes[0].GetAt(1), VARN_CMD_WRITE_BLOCK);
            EXPECT_EQ(b.port.ZM_GetFlow(), ZM_SET_NEW_USERCALIB);
        }
        else
        {
            EXPECT_TRUE(b.wire.writes.empty());
            ASSERT_EQ(b.host.messages.size(), 1u);
            EXPECT_EQ(b.host.messages[0], LangText(5269, 0).str());
        }
    }
}

// --- Measurement start and stop -------------------------------------------------------------

TEST(CComPortFlow, StopWhileStreamingWritesTenSingleStxBytes)
{
    CComPortBench b({}, false);
    b.port.m_bSOSM = 1;
    b.host.run.bMeasuring = 1;
    b.host.run.bTrggrArmed = 1;
    EXPECT_EQ(b.port.COM_ZMCOMConfgStopMeasure(), 1);
    ASSERT_EQ(b.wire.writes.size(), 10u);
    for (const std::string& w : b.wire.HexWrites())
        EXPECT_EQ(w, "02");
    EXPECT_EQ(b.host.run.bMeasuring, 0);
    EXPECT_EQ(b.host.run.bTrggrArmed, 0);

    // Polled: nothing written, the poll timer stops and the end timer runs.
    b.wire.writes.clear();
    b.port.m_bSOSM = 0;
    b.port.COM_ZMCOMConfgStopMeasure();
    EXPECT_TRUE(b.wire.writes.empty());
    EXPECT_EQ(b.host.Calls("StopPollTimer"), 1);
    EXPECT_EQ(b.host.calls["SetMeasurePageTimer"].back(), (std::vector<int>{5, 500}));
}

TEST(CComPortFlow, StartByModeAndAngleZeroing)
{
    struct Row
    {
        BYTE sosm;
        int flow;
        BYTE zeroAtStart;
        const char* written; // command bytes
        int flowAfter;
    };
    const Row rows[] = {
        {0, ZM_TRIGGER_ACTIV, 1, "", ZM_TRIGGER_ACTIV}, {0, -1, 0, "A", ZM_SINGLE_SHOT},
        {0, -1, 1, "M", ZM_SET_ANGLE_TO_ZERO},          {1, ZM_TRIGGER_ACTIV, 1, "Z", ZM_TRIGGER_ACTIV},
        {1, -1, 1, "M", ZM_ANGLE_ZERO_BEFORE_STREAM},   {1, -1, 0, "Z", ZM_START_MEASURE_SOSM},
    };
    for (const Row& r : rows)
    {
        CComPortBench b({}, false);
        b.port.m_bSOSM = r.sosm;
        b.port.m_iPollIntervalMs = 40;
        b.host.dgrm.bSetAngleZeroAtStart = r.zeroAtStart;
        EXPECT_EQ(b.port.COM_ZMCOMConfgStartMeasure(r.flow, true), 1);
        EXPECT_EQ(b.WrittenCommands(), r.written) << int(r.sosm) << " " << r.flow;
        EXPECT_EQ(b.port.ZM_GetFlow(), r.flowAfter) << int(r.sosm) << " " << r.flow;
        EXPECT_EQ(b.host.Calls("StartPollTimer"), r.sosm == 0 ? 1 : 0);
        if (r.sosm == 0)
        {
            EXPECT_EQ(b.host.calls["StartPollTimer"][0][0], 40);
        }
        EXPECT_EQ(b.host.run.bMeasuring, 1);
        EXPECT_EQ(b.host.run.bAngleVariant, 1);
    }
    CComPortBench b({}, false);
    b.port.m_bSOSM = 2;
    EXPECT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 0);
    EXPECT_TRUE(b.wire.writes.empty());
}

// A polled measurement at 10/s (115200 baud): every answer the sensor sends is a value, one
// request at a time, and the ticks a long turn of the window held up are asked for as soon as
// the answer before them is in. A tick is the page's poll tick; the answers come as the line
// hands them over.
TEST(CComPortFlow, PolledMeasurementTakesEveryAnswerAndMakesUpHeldTicks)
{
    const CString ack = SensorReply(VARN_ACK, {});
    struct Row
    {
        const char* what;
        std::function<void(CComPortBench&)> play;
        const char* written;
        int values;
    };
    const Row rows[] = {
        {"a tick while the answer before it is half received waits for that answer",
         [](CComPortBench& b)
         {
             b.Deliver(RawReply(1, 2, 10, 100));
             b.clock.Advance(199); // tick 1 comes late, just before tick 2
             b.port.COM_ZMCOMConfgPollRaw();
             const CString answer = RawReply(1, 2, 11, 101);
             b.Deliver(answer.Left(9));
             b.clock.Advance(1);
             b.port.COM_ZMCOMConfgPollRaw();
             b.Deliver(answer.Mid(9));
             b.Deliver(RawReply(1, 2, 12, 102));
         },
         "AAA", 3},
        {"an answer that comes after its reply time is taken, and so is the next one",
         [](CComPortBench& b)
         {
             b.clock.Advance(100);
             b.port.COM_ZMCOMConfgPollRaw();
             b.Deliver(RawReply(1, 2, 10, 100) + RawReply(1, 2, 11, 101));
         },
         "AA", 2},
        {"three ticks held up by one long turn are asked for one after the other",
         [](CComPortBench& b)
         {
             b.Deliver(RawReply(1, 2, 10, 100));
             b.clock.Advance(350);
             b.port.COM_ZMCOMConfgPollRaw();
             for (int i = 1; i <= 3; ++i)
                 b.Deliver(RawReply(1, 2, 10 + i, 100 + i));
         },
         "AAAA", 4},
        {"a late ACK does not hold up the answer behind it",
         [&](CComPortBench& b) { b.Deliver(ack + RawReply(1, 2, 10, 100)); }, "A", 1},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        CComPortBench b({}, false);
        b.port.m_bSOSM = 0;
        b.port.m_iPollIntervalMs = 100;
        ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
        r.play(b);
        EXPECT_EQ(b.WrittenCommands(), r.written);
        EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), r.values);
        EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty());
    }
}

// The end of a polled measurement at 10/s: the ticks due before the Stop are asked for one after
// the other, also those a long turn of the window held up, and the end waits for the answer to the
// last of them, as long as the sensor answers. A Stop taken on an answer (a level or a count
// reached on it) asks for none after it. pending is what the end sees when it looks after the play.
TEST(CComPortFlow, PolledEndAsksForTheTicksDueBeforeTheStopAndWaitsForTheLastAnswer)
{
    struct Row
    {
        const char* what;
        std::function<void(CComPortBench&)> play;
        const char* written;
        int values;
        bool pending;
    };
    const Row rows[] = {
        {"three ticks held up before the Stop are asked for after it",
         [](CComPortBench& b)
         {
             b.Deliver(RawReply(1, 2, 10, 100));
             b.clock.Advance(350);
             b.port.COM_ZMCOMConfgStopMeasure();
             for (int i = 1; i < 4; ++i)
             {
                 EXPECT_TRUE(b.port.COM_IsPolledEndPending()) << i;
                 b.Deliver(RawReply(1, 2, 10 + i, 100 + i));
             }
         },
         "AAAA", 4, false},
        {"the end waits for the last answer, which is a value",
         [](CComPortBench& b)
         {
             b.clock.Advance(10);
             b.port.COM_ZMCOMConfgStopMeasure();
             b.clock.Advance(5);
             EXPECT_TRUE(b.port.COM_IsPolledEndPending());
             b.Deliver(RawReply(1, 2, 10, 100));
         },
         "A", 1, false},
        {"a last answer half received is waited for up to the end's time",
         [](CComPortBench& b)
         {
             b.port.COM_ZMCOMConfgStopMeasure();
             const CString answer = RawReply(1, 2, 10, 100);
             b.Deliver(answer.Left(3));
             b.clock.Advance(499);
             EXPECT_TRUE(b.port.COM_IsPolledEndPending());
             b.Deliver(answer.Mid(3));
         },
         "A", 1, false},
        {"an answer cut short (the sensor gone mid-answer) is dropped at the end's time, and the "
         "ticks still due are not asked for",
         [](CComPortBench& b)
         {
             b.clock.Advance(250);
             b.port.COM_ZMCOMConfgStopMeasure();
             const CString answer = RawReply(1, 2, 10, 100);
             b.Deliver(answer.Left(5));
             b.clock.Advance(500);
             EXPECT_FALSE(b.port.COM_IsPolledEndPending());
             EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty());
             b.Deliver(answer.Mid(5)); // the rest, should it come after all, is no value either
         },
         "A", 0, false},
        {"a last answer that does not come ends the wait after the end's time (the retry interval)",
         [](CComPortBench& b)
         {
             b.port.COM_ZMCOMConfgStopMeasure();
             b.clock.Advance(499);
             EXPECT_TRUE(b.port.COM_IsPolledEndPending());
             b.clock.Advance(1);
         },
         "A", 0, false},
        {"a request left unanswered ends the asking: the ticks still due are not asked for",
         [](CComPortBench& b)
         {
             b.clock.Advance(250);
             b.port.COM_ZMCOMConfgStopMeasure();
             b.clock.Advance(249);
             EXPECT_TRUE(b.port.COM_IsPolledEndPending());
             b.clock.Advance(1); // the first answer has not come in the end's time
         },
         "A", 0, false},
        {"a Stop on an answer asks for no tick after it",
         [](CComPortBench& b)
         {
             b.Deliver(RawReply(1, 2, 10, 100));
             b.clock.Advance(350);
             b.port.COM_EndPollAtThisAnswer();
             b.port.COM_ZMCOMConfgStopMeasure();
         },
         "A", 1, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        CComPortBench b({}, false);
        b.port.m_bSOSM = 0;
        b.port.m_iPollIntervalMs = 100;
        b.host.run.bMeasuring = 1;
        ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
        r.play(b);
        EXPECT_EQ(b.WrittenCommands(), r.written);
        EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), r.values);
        EXPECT_EQ(b.port.COM_IsPolledEndPending(), r.pending);
    }
}

// A polled measurement played on the virtual clock a millisecond at a time: the page's tick asks
// on each period (none while the window is held), the sensor answers a request 2 ms after it
// when it answers at all, and what the driver hands the page is noted.
struct CPolledPlay
{
    int periodMs = 100;
    std::function<bool(int)> answers = [](int) { return true; }; // by the request's number
    int cutAfter = -1;         // the first request not answered gets only this many bytes
    int heldFrom = -1;         // the window held (no ticks) from this ms ...
    int heldUntil = -1;        // ... to this one
    int receiveHeldFrom = -1;  // the receive thread held (answers wait in it) from this ms ...
    int receiveHeldUntil = -1; // ... to this one, when it hands them over
    int playMs = 3000;
    // The receive side vouches for a silence only at the look a wait asked for, taken in the
    // receive thread's next turn a millisecond later, as on a quiet line.
    bool lookOnRequest = false;

    // Filled by Play.
    long long endArmedMs = -1; // the page's end timer armed at once
    long long firstUnansweredMs = -1;
    long long lastAnswerMs = -1;

    void Play(CComPortBench& b)
    {
        const CString answer = RawReply(1, 2, 10, 100);
        std::vector<std::pair<int, CString>> due; // ms, bytes
        CString heldBytes;
        size_t asked = 0; // the start's request included
        int request = 0;
        if (lookOnRequest)
            b.wire.port->KeepAccountOnRequest(true);
        for (int ms = 0; ms <= playMs && endArmedMs < 0; ++ms)
        {
            if (lookOnRequest)
                b.wire.port->ServeLook();
            if (ms > 0)
                b.RunTimers(1);
            const bool windowHeld = ms >= heldFrom && ms < heldUntil;
            const bool receiveHeld = ms >= receiveHeldFrom && ms < receiveHeldUntil;
            if (ms == receiveHeldFrom)
                b.wire.port->HoldReceive(true);
            if (ms == receiveHeldUntil)
            {
                b.wire.port->HoldReceive(false);
                if (!heldBytes.IsEmpty())
                    b.Deliver(heldBytes);
                heldBytes.Empty();
            }
            for (auto it = due.begin(); it != due.end();)
                if (it->first <= ms)
                {
                    if (receiveHeld)
                        heldBytes += it->second;
                    else
                        b.Deliver(it->second);
                    if (it->second.GetLength() == answer.GetLength())
                        lastAnswerMs = ms;
                    it = due.erase(it);
                }
                else
                    ++it;
            if (ms > 0 && ms % periodMs == 0 && !windowHeld)
                b.port.COM_ZMCOMConfgPollRaw();
            if (ms == heldUntil)
                b.port.COM_ZMCOMConfgPollRaw(); // the held ticks come as the window is free
            for (; asked < b.wire.writes.size(); ++asked, ++request)
            {
                if (answers(request))
                    due.push_back({ms + 2, answer});
                else
                {
                    if (firstUnansweredMs < 0)
                    {
                        firstUnansweredMs = ms;
                        if (cutAfter > 0)
                            due.push_back({ms + 2, answer.Left(cutAfter)});
                    }
                }
            }
            for (const auto& c : b.host.calls["SetMeasurePageTimer"])
                if (c == std::vector<int>{static_cast<int>(CComPort::kStreamWatchTimer), 0})
                    endArmedMs = ms;
        }
    }
};

// A polled measurement whose sensor leaves its requests unanswered in a row (silent, or gone in
// the middle of an answer) ends by itself: the poll stops and the page's end timer runs at once,
// when ten requests at 10/s, two at 1/s, went unanswered, the last one waited for half a period.
// One lost answer, a window held busy 2 s or a receive thread held up ends nothing.
TEST(CComPortFlow, PolledSensorThatLeavesItsRequestsUnansweredEndsTheMeasurement)
{
    struct Row
    {
        const char* what;
        CPolledPlay play;
        bool ends;
    };
    auto silentFrom = [](int n) { return [n](int r) { return r < n; }; };
    Row rows[] = {
        {"10/s, silent after five answers", {100, silentFrom(5)}, true},
        {"10/s, cut after five bytes of the sixth answer", {100, silentFrom(5), 5}, true},
        {"1/s, silent after three answers", {1000, silentFrom(3)}, true},
        {"1/s, cut after five bytes", {1000, silentFrom(3), 5}, true},
        {"10/s, one answer lost", {100, [](int r) { return r != 5; }}, false},
        {"1/s, one answer lost", {1000, [](int r) { return r != 2; }}, false},
        {"10/s, the window held 2 s", {100, silentFrom(1000), -1, 500, 2500}, false},
        {"10/s, the receive thread held 1.2 s", {100, silentFrom(1000), -1, -1, -1, 500, 1700}, false},
    };
    for (Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        CComPortBench b({}, false);
        b.port.m_bSOSM = 0;
        b.port.m_iPollIntervalMs = r.play.periodMs;
        b.host.run.bMeasuring = 1;
        if (r.play.periodMs > 100)
            r.play.playMs = 6000;
        ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
        r.play.Play(b);
        printf("%s: first unanswered at %lld ms, last answer at %lld ms, end at %lld ms\n", r.what,
               r.play.firstUnansweredMs, r.play.lastAnswerMs, r.play.endArmedMs);
        if (!r.ends)
        {
            EXPECT_EQ(r.play.endArmedMs, -1);
            EXPECT_EQ(b.host.Calls("StopPollTimer"), 0);
            continue;
        }
        if (r.play.endArmedMs < 0)
        {
            ADD_FAILURE() << "the measurement did not end";
            continue;
        }
        const long long silentTicks = r.play.periodMs == 100 ? 10 : 2;
        const long long from = r.play.firstUnansweredMs;
        const long long due = from + (silentTicks - 1) * r.play.periodMs + r.play.periodMs / 2;
        EXPECT_GE(r.play.endArmedMs, due);
        EXPECT_LE(r.play.endArmedMs, due + 10);
        EXPECT_EQ(b.host.Calls("StopPollTimer"), 1);
        EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty()) << "the cut answer's part is left";
        // The answers before the silence are the values; nothing more is asked for.
        EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), r.play.periodMs == 100 ? 5 : 3);
        const size_t written = b.wire.writes.size();
        b.RunTimers(3 * static_cast<uint64_t>(r.play.periodMs));
        b.port.COM_ZMCOMConfgStopMeasure(); // the page's end stops the measurement
        EXPECT_FALSE(b.port.COM_IsPolledEndPending());
        EXPECT_EQ(b.wire.writes.size(), written) << "asked again after the silence";
    }
}

// One answer lost on the line ends nothing at any polled rate, whichever tick it belonged to: the
// receive side vouches for its silence only once asked, and the next tick's request still goes out
// on time, so every later tick is asked for and answered.
TEST(CComPortFlow, OneLostAnswerEndsNothingAtAnyPolledRate)
{
    const int periodsMs[] = {100, 1000, 1200, 3000, 6000, 60000}; // 10/s down to 1/min
    const int lostRequests[] = {0, 1, 3};                         // the start's answer, the next, a later
    for (const int period : periodsMs)
        for (const int lost : lostRequests)
        {
            SCOPED_TRACE("period " + std::to_string(period) + " ms, answer " + std::to_string(lost) +
                         " lost");
            CComPortBench b({}, false);
            b.port.m_bSOSM = 0;
            b.port.m_iPollIntervalMs = period;
            b.host.run.bMeasuring = 1;
            CPolledPlay play;
            play.periodMs = period;
            play.answers = [lost](int r) { return r != lost; };
            play.lookOnRequest = true;
            // Three ticks after the one whose answer was lost, and a little more for the last answer.
            play.playMs = (lost + 4) * period - 10;
            ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
            play.Play(b);
            EXPECT_EQ(play.endArmedMs, -1) << "the measurement ended at " << play.endArmedMs << " ms";
            EXPECT_EQ(b.host.Calls("StopPollTimer"), 0);
            // The start's request and one each tick; every answer but the lost one is a value.
            const int ticks = lost + 4;
            EXPECT_EQ(static_cast<int>(b.wire.writes.size()), ticks) << "a tick was not asked for";
            EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), ticks - 1);
        }
    // A sensor that falls silent still ends the measurement on time, looked at in the same way.
    for (const int period : periodsMs)
    {
        SCOPED_TRACE("period " + std::to_string(period) + " ms, silent after two answers");
        CComPortBench b({}, false);
        b.port.m_bSOSM = 0;
        b.port.m_iPollIntervalMs = period;
        b.host.run.bMeasuring = 1;
        CPolledPlay play;
        play.periodMs = period;
        play.answers = [](int r) { return r < 2; };
        play.lookOnRequest = true;
        play.playMs = std::max(6 * period, 2000);
        ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
        play.Play(b);
        const long long requests = period == 100 ? 10 : 2;
        const long long due = play.firstUnansweredMs + (requests - 1) * period + period / 2;
        EXPECT_GE(play.endArmedMs, due);
        EXPECT_LE(play.endArmedMs, due + 10);
        EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), 2);
    }
}

// The polled end's wait for a receive thread that is held up counts the time it looked, not its
// looks: the end looks at its wait once in a retry interval and asks twice each time, and still
// waits its full bound, so an answer that comes a second after its reply time is a row.
TEST(CComPortFlow, PolledEndWaitsForAHeldReceiveThreadItsWholeBound)
{
    struct Row
    {
        const char* what;
        int answerAtMs; // -1: none
        int values;
    };
    const Row rows[] = {
        {"the answer comes 1.3 s after the end's reply time", 1810, 1},
        {"no answer: the wait gives up 1.5 s after the reply time", -1, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        CComPortBench b({}, false);
        b.port.m_bSOSM = 0;
        b.port.m_iPollIntervalMs = 100;
        b.host.run.bMeasuring = 1;
        ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
        b.wire.port->HoldReceive(true);
        b.clock.Advance(10);
        b.port.COM_ZMCOMConfgStopMeasure(); // the end waits 500 ms for the first request's answer
        int endedAt = -1;
        for (int ms = 15; ms <= 2600 && endedAt < 0; ms += CComPort::kSensorWaitRetryMs)
        {
            b.clock.Advance(CComPort::kSensorWaitRetryMs);
            if (ms == r.answerAtMs)
            {
                b.wire.port->HoldReceive(false);
                b.Deliver(RawReply(1, 2, 10, 100));
            }
            if (!b.port.COM_IsPolledEndPending())
                endedAt = ms;
        }
        printf("%s: the end went on at %d ms\n", r.what, endedAt);
        EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), r.values);
        if (r.answerAtMs >= 0)
            EXPECT_EQ(endedAt, r.answerAtMs);
        else
        {
            // The bound: 1.5 s of looking after the reply time.
            EXPECT_GE(endedAt, 500 + 1500);
            EXPECT_LE(endedAt, 500 + 1500 + 20);
        }
    }
}

// An answer that came after the last measurement's end waits at the chain's head; the next polled
// measurement's first value is the answer to its own first request.
TEST(CComPortFlow, PolledStartTakesNoAnswerReceivedBeforeItsFirstRequest)
{
    CComPortBench b({}, false);
    b.port.m_bSOSM = 0;
    b.port.m_iPollIntervalMs = 100;
    ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
    b.port.COM_ZMCOMConfgStopMeasure();
    b.clock.Advance(1000); // the answer does not come in time: the end runs
    b.port.ZM_SetFlow(ZM_STOP_MEASURE);
    b.Deliver(RawReply(1, 2, 77, 700)); // late, after the end
    ASSERT_EQ(b.port.COM_ZMCOMConfgStartMeasure(-1, true), 1);
    b.Deliver(RawReply(1, 2, 10, 100));
    EXPECT_EQ(b.host.Calls("UpdateMeasuredValues"), 1);
    EXPECT_EQ(b.port.m_dRawValue[0], 10.0);
    EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty());
}

// --- Watchdog -------------------------------------------------------------------------------

TEST(CComPortFlow, SilentSensorEndsEveryWaitInADefinedState)
{
    enum class Silence
    {
        AfterCalibWrite,
        AfterRestartRequest,
        AfterThirdBlockRead
    };
    for (Silence when :
         {Silence::AfterCalibWrite, Silence::AfterRestartRequest, Silence::AfterThirdBlockRead})
    {
        SensorSimIdentity id;
        id.calibState = 3;
        Connected c(id);
        CComPortBench& b = c.bench;
        ASSERT_TRUE(c.Connect());
        b.host.messages.clear();
        b.wire.writes.clear();
        switch (when)
        {
        case Silence::AfterCalibWrite:
            b.sim.SetSilent(true);
            b.port.COM_ZMCOMConfgUserCalibDeactivate();
            break;
        case Silence::AfterRestartRequest:
            b.port.COM_ZMCOMConfgUserCalibDeactivate();
            ASSERT_TRUE(b.Run([&] { return b.WrittenCommands() == "FK"; }, 1000));
            b.sim.SetSilent(true);
            break;
        case Silence::AfterThirdBlockRead:
            b.port.COM_ZMCOMConfgStartInit();
            ASSERT_TRUE(b.Run([&] { return b.WrittenCommands() == "BDDD"; }, 1000));
            b.sim.SetSilent(true);
            break;
        }
        ASSERT_TRUE(b.Run([&] { return !b.host.messages.empty(); }, 10000)) << int(when);
        EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
        EXPECT_EQ(b.port.m_bInitialising, 0);
        EXPECT_TRUE(b.port.ZM_IsNotInitialising()); // closing is allowed again
        EXPECT_EQ(b.host.Calls("ShowSensorDisconnected"), 1);
        EXPECT_NE(b.host.messages[0].find(LangText(5292, 0).str()), std::string::npos);
        EXPECT_NE(b.port.m_pPortMan->GetState(), PORT_STATE_OPEN);
        if (when == Silence::AfterRestartRequest)
        {
            EXPECT_EQ(b.WrittenCommands(), "FKB"); // the initialisation was tried anew
        }
        // Nothing more happens afterwards.
        const size_t writes = b.wire.writes.size();
        b.RunTimers(10000);
        EXPECT_EQ(b.wire.writes.size(), writes);
        EXPECT_EQ(b.host.messages.size(), 1u);
    }
}

TEST(CComPortFlow, UnansweredControlGoesBackToIdle)
{
    for (bool stopFlow : {false, true})
    {
        CComPortBench b({}, false);
        b.sim.SetSilent(true);
        if (stopFlow)
        {
            b.port.ZM_SetFlow(ZM_SET_ANGLE_TO_ZERO_MSR_STOP);
            b.port.COM_ZMCOMConfgResetAngle();
        }
        else
            b.port.COM_ZMCOMConfgCtrlON();
        b.RunTimers(2000);
        EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
        EXPECT_EQ(b.host.Calls("FinishTriggerMeasurement"), stopFlow ? 1 : 0);
        EXPECT_TRUE(b.host.messages.empty());
    }
}

// --- Writes that cannot be sent -------------------------------------------------------------

// A configuration write whose send fails ends at once: idle, not initialising, the pages enabled
// again, the caller told, and the user told once (the connection lost when the device is gone).
TEST(CComPortFlow, ConfigurationWriteThatCannotBeSentEndsIdleWithOneMessage)
{
    struct Row
    {
        const char* name;
        BYTE calibState;
        std::function<bool(CComPort&)> write;
    };
    const std::vector<Row> rows = {
        {"off", 3, [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibDeactivate(); }},
        {"on", 2, [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibActivate(); }},
        {"uncertainty", 3, [](CComPort& p) { return p.COM_ZMCOMConfgUserCalibSetInaccuracy(0.25); }},
        {"newCalib", 3, [](CComPort& p) { return p.COM_ZMCOMConfgSetNewCalib(); }},
        {"speed", 3, [](CComPort& p) { return p.COM_ZMCOMConfgSwitchToSpeed(); }},
        {"baud", 3, [](CComPort& p) { return p.COM_ZMCOMConfgSetNewBaudrate(0, 4); }},
    };
    for (const Row& r : rows)
        for (bool gone : {false, true})
        {
            SensorSimIdentity id;
            id.calibState = r.calibState;
            Connected c(id);
            CComPortBench& b = c.bench;
            b.host.uncertaintyMode = true;
            b.host.adjustmentMode = true;
            ASSERT_TRUE(c.Connect()) << r.name;
            b.host.calls.clear();
            b.wire.failWrites = true;
            b.wire.gone = gone;
            EXPECT_FALSE(r.write(b.port)) << r.name << gone;
            EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE) << r.name << gone;
            EXPECT_EQ(b.port.m_bInitialising, 0) << r.name << gone;
            EXPECT_TRUE(b.port.ZM_IsNotInitialising()) << r.name << gone;
            EXPECT_TRUE(b.port.COM_LastConfigWriteFailed()) << r.name << gone;
            ASSERT_FALSE(b.host.calls["EnableAdjustButtons"].empty()) << r.name << gone;
            EXPECT_EQ(b.host.calls["EnableAdjustButtons"].back()[0], 1) << r.name << gone;
            // Nothing is left waiting that could speak up later.
            b.RunTimers(5000);
            ASSERT_EQ(b.host.messages.size(), 1u) << r.name << gone;
            const CString lost = LangText(5292, 0);
            EXPECT_EQ(CString(b.host.messages[0].c_str()).Find(lost) >= 0, gone)
                << r.name << b.host.messages[0];
            EXPECT_EQ(b.host.Calls("ShowSensorDisconnected"), gone ? 1 : 0) << r.name;
        }
}

// The adjustment's end: a calibration that cannot be written reaches the page, which stops
// waiting; the write's own message is the only one.
TEST(CComPortFlow, AdjustmentWriteThatCannotBeSentEndsTheWait)
{
    SensorSimIdentity id;
    id.calibState = 3;
    Connected c(id);
    CComPortBench& b = c.bench;
    b.host.adjustmentMode = true;
    ASSERT_TRUE(c.Connect());
    b.port.COM_SetCalibChannelsRunning();
    for (CalibChannelRecord& ch : b.port.m_sCalibChannel)
        for (BYTE& done : ch.bDone)
            done = 1;
    b.port.m_iRawCalibStage = 1;
    b.host.ring0.AddValue(30000.0);
    b.host.ring1.AddValue(30000.0);
    b.host.calls.clear();
    b.wire.failWrites = true;
    b.port.m_iSampleCounter = 1249;
    b.port.ZM_SetFlow(ZM_READ_RAW_CALIB_INIT);
    b.port.m_strReceiveCOM = RawReply(30000, 30000, 0, 0);
    b.port.ZMCOMConfg_AnalyseRawCalib();
    EXPECT_EQ(b.host.Calls("ComputeAdjustment"), 1);
    EXPECT_EQ(b.host.Calls("EndWaitAndCloseEndReading"), 1);
    EXPECT_EQ(b.host.messages.size(), 1u);
    EXPECT_EQ(b.port.ZM_GetFlow(), ZM_STOP_MEASURE);
    EXPECT_EQ(b.port.m_bInitialising, 0);
}

// --- User data ------------------------------------------------------------------------------

TEST(CComPortFlow, ReplyToAUserDataWriteReachesTheHost)
{
    for (BYTE reply : {VARN_NACK, VARN_ACK})
    {
        CComPortBench b;
        b.port.ZM_SetFlow(ZM_USERDATA_WRITE);
        const CString frame =
            reply == VARN_NACK ? SensorReply(VARN_NACK, {SIM_NACK_READ_ONLY}) : SensorReply(VARN_ACK, {});
        b.DeliverCut(frame, {3});
        EXPECT_TRUE(b.port.m_strReceiveCOM.IsEmpty());
        std::string joined;
        for (const std::string& part : b.host.userDataWriteReplies)
            joined += part;
        EXPECT_EQ(joined, frame.str()) << int(reply);
        EXPECT_EQ(b.host.userDataWriteReplies.size(), 2u);
        EXPECT_EQ(b.port.ZM_GetFlow(), ZM_USERDATA_WRITE); // the page ends the flow as before
    }
}
