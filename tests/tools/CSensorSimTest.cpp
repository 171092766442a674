/*
 * Checks the simulated sensor from outside, by sending it request frames and looking at what it
 * puts on the wire. The requests come mostly from the program's own frame layer, which also undoes
 * the STX doubling and decodes the replies, so the two sides are tested against each other. Time
 * is a virtual clock: a reply appears only after a test has advanced it, and output stays with the
 * sensor until it is taken. Tests that change the baud rate write a block first and then restart
 * the sensor, since the new rate holds only from the restart on.
 */
#include "CSensorSim.h"
#include "CVarnholt_Send.h"
#include "HexBytes.h"
#include <array>

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace
{
// The identity the read-back test expects. Some values return in another form: 1000 pulses are
// read as code 20, and the range of 500 travels as a coded decimal. The user text is copied
// without its terminating zero.
SensorSimIdentity TestIdentity()
{
    SensorSimIdentity id;
    id.busAddress = 2; // every frame to it carries a doubled STX
    id.calibState = 3;
    id.statorSerialNr = 987654;
    id.rotorSerialNr = 0x01020304;
    id.rangeCode = CSensorSim::EncodeCodedDecimal(500);
    id.pulsesPerRev = 1000;
    id.rotorText1 = "ROTOR";
    id.rotorText2 = "B7";
    const char hello[] = "hello";
    std::copy(hello, hello + 5, id.userData.begin());
    return id;
}

class SensorSimTest : public ::testing::Test
{
protected:
    // The frame layer gets the same bus address as the sensor. With different ones the sensor
    // would stay silent and every exchange would come back empty.
    explicit SensorSimTest(const SensorSimIdentity& id = TestIdentity()) : sim(clock, id)
    {
        send.VarnSend_SetAddress(id.busAddress, 255);
    }

    // Writes the request, lets the wire carry the answer and returns what arrived.
    CString Exchange(const CString& request, uint64_t ms = 20)
    {
        // Returns all output due by the end of ms, including any left over from before. A test
        // that wants just this answer has to take earlier output first.
        sim.Receive(request);
        clock.Advance(ms);
        return sim.TakeOutputBytes();
    }
    // Starts a stream at the rate code and returns what the wire carried over ms, looked at
    // every millisecond.
    CString StreamFor(BYTE rateCode, int ms)
    {
        // The rate code stays set in the frame layer for later starts. The result begins with the
        // sensor's ACK, 8 bytes on the wire, which callers skip with Mid(8) to reach the 5-byte
        // records.
        send.VarnSend_SetRateCode(rateCode);
        CString start;
        send.VarnSend_BuildStartMeasureSOSM(start);
        sim.Receive(start);
        CString out;
        for (int i = 0; i < ms; ++i)
        {
            clock.Advance(1);
            out += sim.TakeOutputBytes();
        }
        return out;
    }
    // The reply to a request the frame layer built, with the doubling undone.
    CString Ask(const CString& request, int expectedLength, uint64_t ms = 20)
    {
        // The length is that of the frame without doubling, and it has to be set before the reply
        // is undone: a status reply counts 21 here although address 2 makes it 22 on the wire.
        send.VarnSend_SetExpectedLength(expectedLength);
        return send.VarnSend_DeStuffReply(Exchange(request, ms));
    }
    // A block reply has 40 bytes: 5 of header, the block number at index 5, 32 of content from
    // index 6 and 2 of checksum.
    CString ReadBlock(BYTE nr)
    {
        CString request;
        send.VarnSend_ReadConfig(request, nr);
        return Ask(request, 40);
    }
    // Turns a block as it was read into a write request. The edit runs between preparing and
    // finishing, so the sums are formed over the edited content; with invalidate set they are
    // spoilt on purpose. The answer is either an ACK of 7 bytes or a NACK of 8, hence the expected
    // length of 8.
    CString WriteBlock(BYTE nr, const CString& blockReply, bool invalidate,
                       const std::function<void(CString&)>& edit = nullptr)
    {
        CString frame = blockReply;
        send.VarnSend_PrepareBlockFrame(frame, nr);
        if (edit)
            edit(frame);
        CString wire;
        send.VarnSend_FinishBlockFrame(wire, frame, invalidate);
        return Ask(wire, 8);
    }
    // Takes the builder as a member pointer, which serves the requests that need no argument
    // beyond the output string. The expected length decides which answer is looked for: 8 for a
    // NACK, 7 for an ACK, 16 for raw values.
    CString Simple(void (CVarnholt_Send::*build)(CString&), int expectedLength, uint64_t ms = 20)
    {
        CString request;
        (send.*build)(request);
        return Ask(request, expectedLength, ms);
    }
    BYTE CalibStateFromStatus()
    {
        // Stays 0 if the decoder does not fill it in, which differs from the states 2 and 3 that
        // the tests expect.
        BYTE calib = 0;
        CVarnholt_Send::VarnSend_DecodeStatusLong(
            Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21), nullptr, nullptr, &calib, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return calib;
    }

    // Has to stand before sim: members are built in the order of their declaration, and sim is
    // given the clock when it is built.
    CVirtualClock clock;
    CSensorSim sim;
    CVarnholt_Send send;
};

// A reply of sensor 2, before (Reply) and after (Wire) the STX doubling.
CString ReplyFrame(BYTE cmd, const std::vector<BYTE>& data)
{
    // The reply goes to the program (0xFF) and comes from sensor 2. The checksum fills the last
    // two bytes; for a NACK with one data byte the frame has 8 bytes, the sum is stored at index 6
    // and the count passed is 4.
    std::vector<BYTE> f = {0x02, cmd, 0xFF, 0x02, static_cast<BYTE>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.resize(f.size() + 2);
    CVarnholt_Send::VarnSend_CalcChecksum(f.data() + 1, f.data() + 5 + data.size(),
                                          static_cast<int>(data.size()) + 3);
    return CString(f.data(), static_cast<int>(f.size()));
}

std::string Wire(const CString& frame)
{
    CString s;
    // No size is passed along, so the length byte inside the frame has to be right.
    CVarnholt_Send::VarnSend_StuffFrame(s, frame.bytes());
    return ToHex(s);
}

std::string Nack(BYTE code)
{
    return ToHex(ReplyFrame(0x15, {code}));
}

std::string NackWire(BYTE code)
{
    return Wire(ReplyFrame(0x15, {code}));
}

// The plain form is for replies that went through Ask, the wire form for what Exchange returns.
// The ACK has 7 bytes plain and 8 on the wire, because the sender address 2 is doubled.
const std::string kAck = ToHex(ReplyFrame(0x06, {}));
const std::string kAckWire = Wire(ReplyFrame(0x06, {}));
} // namespace

// Everything set in TestIdentity has to come back through the program's decoders, from the status
// reply or from the block that holds it.
TEST_F(SensorSimTest, IdentityReadsBackThroughTheFrameLayer)
{
    const CString status = Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21);
    ASSERT_EQ(status.GetLength(), 21);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(status), 0);
    SensorInfoRecord r;
    ASSERT_TRUE(CVarnholt_Send::VarnSend_DecodeStatusLong(
        status, &r.ucBusAddress, nullptr, &r.ucCalibState, nullptr, &r.ucNoDigitalInput, nullptr, nullptr,
        nullptr, &r.ucStatorType, &r.ucStatorRev, &r.ucRotorType, &r.ucRotorRev, nullptr, nullptr));
    EXPECT_EQ(r.ucBusAddress, 2);
    EXPECT_EQ(r.ucCalibState, 3);
    EXPECT_EQ(r.ucStatorType, 7);
    EXPECT_EQ(r.ucStatorRev, 6);
    EXPECT_EQ(r.ucRotorType, 5);
    EXPECT_EQ(r.ucRotorRev, 2);

    // The user data block 0x40 is left out here, since that area carries neither an id nor block
    // sums and could not pass the block check.
    for (BYTE nr : {0x00, 0x01, 0x02, 0x80, 0x81, 0x82, 0x83})
    {
        const CString block = ReadBlock(nr);
        ASSERT_EQ(block.GetLength(), 40) << int(nr);
        EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(block), 0) << int(nr);
        EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(block), 0) << int(nr);
        EXPECT_EQ(static_cast<BYTE>(block[5]), nr);
    }
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHeader(ReadBlock(0x00), nullptr, &r.uStatorSerialNr);
    EXPECT_EQ(r.uStatorSerialNr, 987654u);
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHardware(ReadBlock(0x01), nullptr, nullptr, nullptr,
                                                               &r.ucPulsesCode);
    EXPECT_EQ(r.ucPulsesCode, 20);
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorHeader(ReadBlock(0x80), nullptr, &r.uRotorSerialNr,
                                                            nullptr, nullptr, &r.uRangeCode, &r.dRangeValue,
                                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.uRotorSerialNr, 0x01020304u);
    EXPECT_DOUBLE_EQ(r.dRangeValue, 500.0);
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibFactory(ReadBlock(0x81), r.sFactoryCalib);
    EXPECT_EQ(r.sFactoryCalib.uWord17, 20000u);
    EXPECT_DOUBLE_EQ(r.sFactoryCalib.dGain1, 1.0);
    CString t1, t2;
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorOperation(ReadBlock(0x83), nullptr, nullptr, &t1, &t2);
    EXPECT_EQ(t1, CString("ROTOR"));
    EXPECT_EQ(t2, CString("B7"));
    // Index 6 is the first content byte, after the 5 header bytes and the block number.
    EXPECT_EQ(ReadBlock(0x40).Mid(6, 5), CString("hello"));
}

TEST_F(SensorSimTest, RequestSplitAtEveryOffsetIsAnsweredOnce)
{
    CString request;
    send.VarnSend_ReadConfig(request, 0x02); // address 2 and block 2: three doubled bytes
    const CString whole = Exchange(request);
    // If this were empty, the comparisons below would hold for a sensor that never answers.
    ASSERT_FALSE(whole.IsEmpty());
    // The output is not taken between the two parts, so an answer sent too early or sent twice
    // would show as a difference from the whole. The pause of 5 ms is short enough for the sensor
    // to keep the first part.
    for (int cut = 1; cut < request.GetLength(); ++cut)
    {
        sim.Receive(request.Left(cut));
        clock.Advance(5);
        EXPECT_EQ(Exchange(request.Mid(cut)), whole) << "cut " << cut;
    }
    // A request cut off and never completed is forgotten after a pause, not glued to the next.
    sim.Receive(request.Left(4));
    // Long enough for the sensor to drop the 4 bytes. Had it kept them, the next request would be
    // read as their continuation.
    clock.Advance(200);
    EXPECT_EQ(Exchange(request), whole);
}

// Separates what the sensor refuses with a NACK from what it ignores. A frame for another address
// must get no reply at all, because on a shared bus that answer belongs to the other sensor.
TEST_F(SensorSimTest, RefusalsAndSilence)
{
    CString status;
    send.VarnSend_BuildGetStatusLong(status);
    CString badSum = status;
    // Changed after the doubling was done, which works because 0x0B is no STX and the frame's
    // layout stays as it is.
    badSum.SetAt(badSum.GetLength() - 1, 0x0B);
    CVarnholt_Send other;
    other.VarnSend_SetAddress(1, 255);
    CString toOther;
    other.VarnSend_BuildGetStatusLong(toOther);
    CString unknownBlock;
    send.VarnSend_ReadConfig(unknownBlock, 0x05);
    // Built by hand, since the frame layer is asked here for a command it has no builder for. The
    // frame is otherwise sound, with address 2, no data and a right checksum, so the command is
    // the one reason left for the refusal.
    BYTE unknown[7] = {0x02, 'Q', 0x02, 0xFF, 0x00};
    CVarnholt_Send::VarnSend_CalcChecksum(unknown + 1, unknown + 5, 3);
    CString unknownCmd;
    CVarnholt_Send::VarnSend_StuffFrame(unknownCmd, unknown);

    EXPECT_EQ(ToHex(Exchange(badSum)), NackWire(SIM_NACK_CHECKSUM));
    EXPECT_EQ(ToHex(Exchange(unknownBlock)), NackWire(SIM_NACK_BAD_BLOCK));
    EXPECT_EQ(ToHex(Exchange(unknownCmd)), NackWire(SIM_NACK_UNKNOWN_COMMAND));
    EXPECT_EQ(Exchange(toOther), CString());
    // The program's own ACK (after a baud-rate change) needs no answer.
    CString ack;
    send.VarnSend_BuildAck(ack);
    EXPECT_EQ(Exchange(ack), CString());
}

// Each refused write has one thing wrong with it: spoilt sums, a read-only block or an unknown
// block number. The NACK code therefore shows which rule was applied.
TEST_F(SensorSimTest, BlockWritesAreCheckedByTheBlockRules)
{
    // Read before the speed is changed. The refused writes below reuse it, so if one of them were
    // stored, the block would go back to this earlier content.
    const CString operation = ReadBlock(0x02);
    const BYTE speed = 3;
    auto toSpeed = [&](CString& f)
    {
        CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
            f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &speed, nullptr, nullptr);
    };
    EXPECT_EQ(ToHex(WriteBlock(0x02, operation, false, toSpeed)), kAck);
    // Block() gives the content without header and block number, so index 12 here is index 18 of
    // the read reply.
    EXPECT_EQ(static_cast<BYTE>(sim.Block(0x02)[12]), 3);
    EXPECT_EQ(ToHex(WriteBlock(0x02, operation, true)), Nack(SIM_NACK_BLOCK_SUMS));
    EXPECT_EQ(ToHex(WriteBlock(0x81, ReadBlock(0x81), false)), Nack(SIM_NACK_READ_ONLY));
    EXPECT_EQ(ToHex(WriteBlock(0x05, operation, false)), Nack(SIM_NACK_BAD_BLOCK));
    // Still the value of the accepted write, so the refusals changed nothing.
    EXPECT_EQ(static_cast<BYTE>(sim.Block(0x02)[12]), 3);

    // The user data area takes raw bytes, without id or block sums.
    BYTE user[40] = {0x02, 'F', 0x02, 0xFF, 33, 0x41};
    for (int i = 0; i < 32; ++i)
        user[6 + i] = static_cast<BYTE>('a' + i % 26);
    // The length byte 33 covers the block number and 32 bytes of text. The checksum is stored at
    // index 38, right after the text, and the count passed is 33 + 3 = 36.
    CVarnholt_Send::VarnSend_CalcChecksum(user + 1, user + 38, 36);
    CString wire;
    CVarnholt_Send::VarnSend_StuffFrame(wire, user);
    EXPECT_EQ(ToHex(Exchange(wire)), kAckWire);
    EXPECT_EQ(sim.Block(0x41), CString(user + 6, 32));
}

// A block write is stored at once but takes effect with the restart. The test looks at calibration
// state and baud rate before and after it, first with the user calibration spoilt and then with it
// restored.
TEST_F(SensorSimTest, RestartTakesOverWhatTheBlocksNowSay)
{
    // Switching the user calibration off: its block is re-sent with spoilt sums.
    EXPECT_EQ(ToHex(WriteBlock(0x82, ReadBlock(0x82), true)), kAck);
    const BYTE code921600 = 18;
    auto newBaud = [&](CString& f)
    {
        CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
            f, nullptr, nullptr, nullptr, nullptr, &code921600, nullptr, nullptr, nullptr, nullptr);
    };
    EXPECT_EQ(ToHex(WriteBlock(0x02, ReadBlock(0x02), false, newBaud)), kAck);
    EXPECT_EQ(CalibStateFromStatus(), 3); // nothing changes before the restart
    EXPECT_EQ(sim.BaudRate(), 115200u);

    CString restart;
    send.VarnSend_BuildRestart(restart);
    EXPECT_EQ(ToHex(Exchange(restart)), kAckWire);
    EXPECT_TRUE(sim.IsRestarting());
    // The frame is written in wire form, with address 2 already doubled. By the end of this call
    // 520 ms have passed since the restart request and the sensor is still down.
    EXPECT_EQ(Exchange(HexBytes("02 42 02 02 FF 00 43 0D"), 500), CString()); // deaf while restarting
    clock.Advance(400);
    send.VarnSend_SetExpectedLength(8);
    // After 920 ms in all the sensor has announced itself. The announcement has 8 bytes without
    // doubling, one of them data.
    const CString announce = send.VarnSend_DeStuffReply(sim.TakeOutputBytes());
    ASSERT_EQ(announce.GetLength(), 8);
    EXPECT_EQ(announce[1], '@');
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(announce), 0);
    EXPECT_EQ(sim.BaudRate(), 921600u);
    // State 2 instead of 3, because the sums of block 0x82 no longer hold.
    EXPECT_EQ(CalibStateFromStatus(), 2);

    // Switching it on again: the block with a new date and sound sums.
    const int64_t now = 1'700'000'000;
    auto dated = [&](CString& f)
    {
        CVarnholt_Send::VarnSend_WriteBlockSetContentRotorCalibUser(f, &now, nullptr, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr);
    };
    // The block read back still has the spoilt sums; finishing it without invalidate forms new
    // ones over the dated content.
    EXPECT_EQ(ToHex(WriteBlock(0x82, ReadBlock(0x82), false, dated)), kAck);
    // The 1000 ms cover the whole restart, and the announcement is taken and dropped here. Left in
    // the output, it would come ahead of the status reply asked for next.
    Exchange(restart, 1000);
    EXPECT_EQ(CalibStateFromStatus(), 3);
}

// Looks at the single writes and not at the joined bytes, because the answers differ in how they
// are cut. The ACK has 8 bytes on the wire and the announcement 9; sent together they are one
// write of 17.
TEST_F(SensorSimTest, RestartAnswerCanBeChosen)
{
    struct Row
    {
        CSensorSim::RestartAnswer answer;
        std::vector<int> atOnce; // lengths of the writes right after the request
        std::vector<int> after;  // and after the restart
    };
    const Row rows[] = {
        {CSensorSim::RestartAnswer::AckThenAnnounce, {8}, {9}},
        {CSensorSim::RestartAnswer::AckAndAnnounceTogether, {}, {17}},
        {CSensorSim::RestartAnswer::AnnounceOnly, {}, {9}},
    };
    CString restart;
    send.VarnSend_BuildRestart(restart);
    for (const Row& row : rows)
    {
        sim.SetRestartAnswer(row.answer);
        sim.Receive(restart);
        clock.Advance(20);
        std::vector<int> lengths;
        for (const CString& w : sim.TakeOutput())
            lengths.push_back(w.GetLength());
        EXPECT_EQ(lengths, row.atOnce);
        // Brings the sensor through its restart, so that the next row's request finds it
        // listening.
        clock.Advance(1000);
        lengths.clear();
        for (const CString& w : sim.TakeOutput())
            lengths.push_back(w.GetLength()); // address 2 doubles one byte per frame
        EXPECT_EQ(lengths, row.after);
    }
}

// A stream starts with an ACK, then sends records at the pace asked for, and ends when ten STX
// bytes arrive.
TEST_F(SensorSimTest, StreamsAtTheRateCodeUntilARunOfStx)
{
    send.VarnSend_SetRateCode(8); // code 50: 100 records per second
    CString start;
    send.VarnSend_BuildStartMeasureSOSM(start);
    sim.Receive(start);
    clock.Advance(1005); // the record due at 1000 ms has crossed the wire by then
    const CString out = sim.TakeOutputBytes();
    ASSERT_GE(out.GetLength(), 8);
    EXPECT_EQ(ToHex(out.Left(8)), kAckWire);
    const CString records = out.Mid(8);
    // At one record every 10 ms the records of 10 to 1000 ms make 100. The exact length also shows
    // that records are not doubled: the counter value 2 is a single 02 byte.
    ASSERT_EQ(records.GetLength(), 100 * 5);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(static_cast<BYTE>(records[5 * i]), i) << i;

    sim.Receive(CString('\x02', 10));
    EXPECT_FALSE(sim.IsStreaming());
    clock.Advance(1000);
    EXPECT_LE(sim.TakeOutputBytes().GetLength(), 5); // at most a record already on the wire
    // A request after the STX run is understood.
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21).GetLength(), 21);
}

// At the wire's limit the records follow back to back whatever rate was asked, none is lost,
// and the record sink is told of exactly the records that went on the wire.
TEST_F(SensorSimTest, WireLimitStreamsBackToBackAndTheSinkSeesEachRecordSent)
{
    struct Told
    {
        BYTE counter;
        int torque;
        uint16_t second;
    };
    std::vector<Told> told;
    sim.SetRecordSink([&](BYTE c, int t, uint16_t s) { told.push_back({c, t, s}); });
    // Set before the stream starts, as is the sink, so that both hold from the first record.
    sim.SetWireLimitStream(true);
    CString out = StreamFor(8, 1000); // asks for 100 records per second
    sim.Receive(CString('\x02', 10));
    // Lets the records already on their way finish. Without them the sink could have been told of
    // more records than the test has read.
    clock.Advance(100);
    out += sim.TakeOutputBytes();

    const CString records = out.Mid(8);
    const int n = records.GetLength() / 5;
    // 5 bytes of 10 bits each at the line's rate, less the ACK's time.
    const int lineLimit = static_cast<int>(sim.BaudRate() / 50);
    EXPECT_GE(n, lineLimit * 95 / 100) << sim.BaudRate();
    EXPECT_LE(n, lineLimit);
    EXPECT_EQ(sim.DroppedRecords(), 0u);
    EXPECT_EQ(sim.StreamedRecords(), told.size());
    ASSERT_EQ(told.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const BYTE* r = records.bytes() + 5 * i;
        // The counter is one byte and starts again at 0 after 255, so record 256 is expected to
        // carry 0.
        ASSERT_EQ(r[0], static_cast<BYTE>(i)) << i;
        ASSERT_EQ(told[i].counter, r[0]) << i;
        ASSERT_EQ(told[i].torque, CVarnholt_Send::VarnSend_DecodeS16(r[1], r[2])) << i;
        ASSERT_EQ(told[i].second, (r[3] << 8) | r[4]) << i;
    }
}

// The values of a polled rate come as raw-value answers: the record sink is told of each one that
// goes on the wire (counter 0), as the program reads it, and not of one that is lost.
TEST_F(SensorSimTest, TheSinkSeesEachRawValueAnswerSent)
{
    std::vector<std::array<int, 3>> told;
    sim.SetRecordSink([&](BYTE c, int t, uint16_t s) { told.push_back({c, t, s}); });
    const CString a = Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 16, 50);
    ASSERT_EQ(CVarnholt_Send::VarnSend_CheckReply(a), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0][0], 0);
    EXPECT_EQ(told[0][1], CVarnholt_Send::VarnSend_DecodeS16(a[9], a[10]));
    // The casts keep a byte above 0x7F from being sign-extended, which would spoil the joined
    // 16-bit value.
    EXPECT_EQ(told[0][2], (static_cast<BYTE>(a[11]) << 8) | static_cast<BYTE>(a[12]));
    sim.DropNextReplies(1);
    EXPECT_TRUE(Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 16, 50).IsEmpty());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(sim.StreamedRecords(), 0u) << "a raw answer is no stream record";

    // An answer that silence or a lost line takes back before its first byte is sent was never
    // sent; one whose bytes already cross the line ends whole and is told once.
    sim.SetPacedOutput(true);
    CString request;
    send.VarnSend_BuildReadRaw(request);
    for (const bool disconnect : {false, true})
    {
        sim.Receive(request);
        // The clock has not moved since the request, so no byte of the answer has left yet.
        disconnect ? sim.SetDisconnected(true) : sim.SetSilent(true);
        clock.Advance(20);
        EXPECT_TRUE(sim.TakeOutputBytes().IsEmpty()) << disconnect;
        EXPECT_EQ(told.size(), 1u) << "an answer taken back was told as sent, disconnect " << disconnect;
        disconnect ? sim.SetDisconnected(false) : sim.SetSilent(false);
    }
    sim.Receive(request);
    // At 115200 about 11 bytes cross the line in a millisecond, fewer than the 16 of the answer,
    // so it is caught half sent.
    clock.Advance(1);
    CString crossing = sim.TakeOutputBytes();
    ASSERT_FALSE(crossing.IsEmpty());
    ASSERT_LT(crossing.GetLength(), 16);
    // Comes too late to stop this answer: the remaining bytes still arrive, and the sink counts it
    // as its second.
    sim.SetSilent(true);
    clock.Advance(20);
    crossing += sim.TakeOutputBytes();
    send.VarnSend_SetExpectedLength(16);
    const CString whole = send.VarnSend_DeStuffReply(crossing);
    ASSERT_EQ(CVarnholt_Send::VarnSend_CheckReply(whole), 0);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1][1], CVarnholt_Send::VarnSend_DecodeS16(whole[9], whole[10]));
}

// 25000 bytes per second do not fit the 11520 that a line at 115200 carries, but they do fit the
// 92160 at 921600. Losses must therefore show in the first row and not in the second.
TEST_F(SensorSimTest, TooHighARateForTheBaudRateLosesRecords)
{
    struct Row
    {
        BYTE statorCode;
        bool losses;
    };
    for (const Row& row : {Row{9, true}, Row{18, false}}) // 115200 and 921600
    {
        const BYTE code = row.statorCode;
        auto baud = [&](CString& f)
        {
            CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
                f, nullptr, nullptr, nullptr, nullptr, &code, nullptr, nullptr, nullptr, nullptr);
        };
        WriteBlock(0x02, ReadBlock(0x02), false, baud);
        CString restart;
        send.VarnSend_BuildRestart(restart);
        // Also takes the announcement away, so that the first 8 bytes of the stream below are its
        // ACK.
        Exchange(restart, 1000);

        const CString out = StreamFor(0, 1000); // 5000 records per second, 25000 bytes
        const CString records = out.Mid(8);
        bool gap = false;
        // A lost record shows as a jump in the counter. The cast makes 255 + 1 come out as 0, so
        // the normal wrap is not taken for a gap.
        for (int i = 1; i < records.GetLength() / 5; ++i)
            gap = gap || static_cast<BYTE>(records[5 * i]) != static_cast<BYTE>(records[5 * (i - 1)] + 1);
        EXPECT_EQ(gap, row.losses) << int(code) << " at " << sim.BaudRate() << ", " << sim.DroppedRecords();
        // Ten bits per byte give 11520 bytes for the second at 115200; the 5 allow one more
        // record.
        EXPECT_LE(records.GetLength(), static_cast<int>(sim.BaudRate() / 10) + 5) << int(code);
        // Stops and drains the stream, so the next row's block write gets its own reply and not
        // leftover records.
        sim.Receive(CString('\x02', 10));
        clock.Advance(100);
        sim.TakeOutput();
    }
}

// Each fault is switched off again before the next one is tried, so a failed check points to one
// switch. Disconnecting comes last and stays on.
TEST_F(SensorSimTest, FaultSwitches)
{
    sim.SetCorruptChecksum(true);
    const CString corrupt = Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21);
    EXPECT_EQ(corrupt.GetLength(), 21);
    // The length is still right, so the reply fails by its checksum and not by missing bytes.
    EXPECT_NE(CVarnholt_Send::VarnSend_CheckReply(corrupt), 0);
    sim.SetCorruptChecksum(false);

    // Counts down by itself: the first reply is lost and the next one arrives.
    sim.DropNextReplies(1);
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21), CString());
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21).GetLength(), 21);

    sim.SetSilent(true);
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21), CString());
    sim.SetSilent(false);

    sim.SetForcedNack(0x33);
    EXPECT_EQ(ToHex(Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 8)), Nack(0x33));
    sim.SetForcedNack(0);

    // With the overflow set, reading raw values and starting a stream are both refused. Setting
    // the angle to zero clears it, which is why the last read succeeds without the switch being
    // touched.
    sim.SetAngleOverflow(true);
    EXPECT_EQ(ToHex(Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 8)), Nack(ERROR_ANGLE_OVERFLOW));
    EXPECT_EQ(ToHex(Simple(&CVarnholt_Send::VarnSend_BuildStartMeasureSOSM, 8)), Nack(ERROR_ANGLE_OVERFLOW));
    EXPECT_EQ(ToHex(Simple(&CVarnholt_Send::VarnSend_BuildSetAngleToZero, 7)), kAck);
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 16).GetLength(), 16);

    sim.SetDisconnected(true);
    EXPECT_TRUE(sim.IsDisconnected());
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21), CString());
}

// A reply that is neither paced nor split appears as one write, and only once its last byte has
// crossed the line. At 20 ms about 19 of the 22 bytes would be across, so there is still nothing
// to take.
TEST_F(SensorSimTest, RepliesTakeTheirTimeOnTheWire)
{
    CString status;
    send.VarnSend_BuildGetStatusLong(status);
    const BYTE code9600 = 4;
    auto baud = [&](CString& f)
    {
        CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
            f, nullptr, nullptr, nullptr, nullptr, &code9600, nullptr, nullptr, nullptr, nullptr);
    };
    WriteBlock(0x02, ReadBlock(0x02), false, baud);
    CString restart;
    send.VarnSend_BuildRestart(restart);
    // The restart brings the new rate into force; the block write before it was still answered at
    // the old one.
    Exchange(restart, 1000);
    ASSERT_EQ(sim.BaudRate(), 9600u);
    // 22 bytes at 960 bytes per second take 23 ms.
    sim.Receive(status);
    clock.Advance(20);
    EXPECT_TRUE(sim.TakeOutput().empty());
    // The reply is already scheduled, which tells a slow answer from a missing one.
    EXPECT_GT(sim.MsUntilDue(), 0);
    clock.Advance(5);
    EXPECT_EQ(sim.TakeOutput().size(), 1u);
}

// Raw replies are compared by their fields: the torque at index 9, the angle at 11 and the control
// signal at 13.
TEST_F(SensorSimTest, ValuesMoveAndTheControlSignalShows)
{
    auto raw = [&]() { return Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 16, 50); };
    auto angle = [](const CString& r) { return CVarnholt_Send::VarnSend_DecodeS16(r[11], r[12]); };
    auto torque = [](const CString& r) { return CVarnholt_Send::VarnSend_DecodeS16(r[9], r[10]); };
    const CString a = raw();
    ASSERT_EQ(CVarnholt_Send::VarnSend_CheckReply(a), 0);
    const CString b = raw();
    EXPECT_NE(angle(a), angle(b)); // the shaft turns
    EXPECT_EQ(a[13], 0);

    EXPECT_EQ(ToHex(Simple(&CVarnholt_Send::VarnSend_BuildCtrlOn, 7)), kAck);
    const CString on = raw();
    EXPECT_EQ(on[13], 1);
    EXPECT_GT(torque(on), torque(b) + 5000); // half the span, less what the swing moved
    EXPECT_TRUE(sim.ControlSignalOn());
}

// A steady load beyond the swing: every value has the load's sign, and the values still move.
TEST_F(SensorSimTest, ASteadyLoadGivesValuesOfOneSign)
{
    auto torque = [](const CString& r) { return CVarnholt_Send::VarnSend_DecodeS16(r[9], r[10]); };
    for (int load : {12000, -12000})
    {
        SCOPED_TRACE(load);
        sim.SetTorqueOffset(load);
        std::set<int> seen;
        for (int i = 0; i < 40; ++i)
        {
            // Together with the 50 ms of the request the samples lie 187 ms apart, so the 40 of
            // them spread over about 7.5 seconds of the swing.
            clock.Advance(137);
            const CString r = Simple(&CVarnholt_Send::VarnSend_BuildReadRaw, 16, 50);
            ASSERT_EQ(CVarnholt_Send::VarnSend_CheckReply(r), 0);
            const int t = torque(r);
            // Turns the sign round for the negative load, so that one limit serves both: -9000
            // under a load of -12000 is checked as 9000.
            EXPECT_GT(load > 0 ? t : -t, 2000);
            seen.insert(t);
        }
        EXPECT_GT(seen.size(), 30u); // the swing and the ripple stay
    }
}

// Feeds 80000 bytes of noise and then expects a normal answer. The fixed seed repeats the same
// noise from run to run, so a failure can be reproduced.
TEST_F(SensorSimTest, RandomBytesLeaveItAnswering)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round)
    {
        CString noise;
        // Nearly a third of the bytes are STX (80 of 256), so frame starts and doubled bytes turn
        // up far more often than in even noise.
        for (int i = 0; i < 40; ++i)
            noise.AppendChar(static_cast<char>(byte(rng) < 80 ? 0x02 : byte(rng)));
        sim.Receive(noise);
        clock.Advance(1);
        sim.TakeOutput();
    }
    // Whatever the noise started (a stream, a restart), a pause and a request reach it again.
    sim.Receive(CString('\x02', 10));
    // Outlasts a restart as well as the pause after which an unfinished request is forgotten.
    clock.Advance(2000);
    sim.TakeOutput();
    sim.SetAngleOverflow(false);
    sim.SetRestartAnswer(CSensorSim::RestartAnswer::AckThenAnnounce);
    const CString status = Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(status), 0);
}

// Paced, the bytes of a reply come as the line carries them: one by one at 9600. A split reply
// comes in two blocks, the second after the given pause, whether named by its own command or by
// the request it answers; the ACK to a stream start can be lost
// while the records still come.
TEST_F(SensorSimTest, PacedOutputSplitRepliesAndALostStreamAck)
{
    const BYTE code9600 = 4;
    WriteBlock(0x02, ReadBlock(0x02), false,
               [&](CString& f)
               {
                   CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
                       f, nullptr, nullptr, nullptr, nullptr, &code9600, nullptr, nullptr, nullptr, nullptr);
               });
    CString restart;
    send.VarnSend_BuildRestart(restart);
    Exchange(restart, 1000);
    ASSERT_EQ(sim.BaudRate(), 9600u);

    sim.SetPacedOutput(true);
    CString angleZero;
    send.VarnSend_BuildSetAngleToZero(angleZero);
    sim.Receive(angleZero);
    std::vector<CString> pieces;
    // The 8 bytes need a little over 8 ms at 960 per second, so looking every millisecond finds at
    // most one new byte each time.
    for (int ms = 0; ms < 20; ++ms)
    {
        clock.Advance(1);
        for (CString& piece : sim.TakeOutput())
            pieces.push_back(piece);
    }
    CString joined;
    for (const CString& piece : pieces)
    {
        EXPECT_EQ(piece.GetLength(), 1);
        joined += piece;
    }
    EXPECT_EQ(ToHex(joined), kAckWire);

    sim.SetPacedOutput(false);
    // Splits the ACK after 3 bytes and holds the rest back for 100 ms.
    sim.SetSplitReplies(0x06, 3, 100);
    sim.Receive(angleZero);
    clock.Advance(20);
    const std::vector<CString> first = sim.TakeOutput();
    ASSERT_EQ(first.size(), 1u);
    // Eight characters of the text are the first three bytes, "02 06 FF".
    EXPECT_EQ(ToHex(first[0]), kAckWire.substr(0, 8));
    clock.Advance(70); // the first block ended at 4 ms: the second starts at 104 ms
    EXPECT_TRUE(sim.TakeOutput().empty());
    clock.Advance(30);
    const std::vector<CString> second = sim.TakeOutput();
    // Now 120 ms have passed since the request; the remaining 5 bytes began at 104 ms and needed
    // about 5 ms more.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(ToHex(first[0] + second[0]), kAckWire);
    // Named by the request it answers, only that request's ACK comes split.
    sim.SetSplitReplies(VARN_CMD_ANGLE_ZERO, 3, 100);
    sim.Receive(angleZero);
    clock.Advance(20);
    const std::vector<CString> head = sim.TakeOutput();
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(ToHex(head[0]), kAckWire.substr(0, 8));
    clock.Advance(100);
    const std::vector<CString> tail = sim.TakeOutput();
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(ToHex(head[0] + tail[0]), kAckWire);
    // The status reply answers another request, so it comes whole although the split is still set.
    EXPECT_EQ(Simple(&CVarnholt_Send::VarnSend_BuildGetStatusLong, 21, 50).GetLength(), 21);
    sim.SetSplitReplies(0, 0, 0);

    sim.DropNextStreamAck();
    CString start;
    send.VarnSend_BuildStartMeasureSOSM(start);
    sim.Receive(start);
    clock.Advance(100);
    const CString out = sim.TakeOutputBytes();
    EXPECT_TRUE(sim.IsStreaming());
    EXPECT_GT(out.GetLength(), 0);
    // A stream's first record begins with counter 0, so the record bytes cannot look like the
    // start of an ACK.
    EXPECT_NE(out.Left(2), HexBytes("02 06"));
}
