/*
 * Covers the framing of requests and replies: building the bytes, the two checksum bytes, the
 * doubling of STX inside a frame, its removal on receipt, and the check of the result. A builder
 * sums the plain frame, doubles the STX bytes after the first, and notes in the sender which
 * command is expected back; some also set the expected reply length, others keep the earlier one.
 * De-stuffing relies on that length to know where a frame ends, so it must be set before a reply
 * is read. The tests use this by feeding built requests back through de-stuffing and the check.
 */
#include "CVarnholt_Send.h"
#include "HexBytes.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Gives each test a fresh sender with target address 1 and own address 255; a test that needs an
// STX in the address sets 2 itself.
class FrameTest : public ::testing::Test
{
protected:
    FrameTest() { send.VarnSend_SetAddress(1, 255); }
    CVarnholt_Send send;
};

// A 'D' reply of sensor 1 for block 2 whose block holds STX bytes, as the sensor sends it.
CString StuffedBlockReply()
{
    BYTE frame[40] = {0x02, 'D', 0xFF, 0x01, 33, 0x02};
    for (int i = 0; i < 32; ++i)
        frame[6 + i] = static_cast<BYTE>(i % 5 == 0 ? 0x02 : 0x30 + i);
    CVarnholt_Send::VarnSend_CalcChecksum(frame + 1, frame + 38, 36);
    CString out;
    CVarnholt_Send::VarnSend_StuffFrame(out, frame);
    return out;
}
} // namespace

TEST_F(FrameTest, BuildersWriteTheWireBytesAndTheExpectedReply)
{
    struct Row
    {
        const char* name;
        std::function<void(CString&)> build;
        const char* wire;
        BYTE expectedCmd;
        int expectedLength;
    };
    // A frame is STX, command, target, source, data length, data, two sums. The doubled STX is not
    // summed: for block 2 the bytes 44 01 FF 01 02 add up to 0x147, so the first sum is 47.
    const Row rows[] = {
        {"long status", [&](CString& s) { send.VarnSend_BuildGetStatusLong(s); }, "02 42 01 FF 00 42 0A", 'B',
         21},
        {"block 2, STX doubled", [&](CString& s) { send.VarnSend_ReadConfig(s, 2); },
         "02 44 01 FF 01 02 02 47 5A", 'D', 40},
        {"block 0x80", [&](CString& s) { send.VarnSend_ReadConfig(s, 0x80); }, "02 44 01 FF 01 80 C5 D8", 'D',
         40},
        {"ack", [&](CString& s) { send.VarnSend_BuildAck(s); }, "02 06 01 FF 00 06 19", 0x06, 7},
        {"ack as a reply", [&](CString& s) { send.VarnSend_BuildAck(s, true); }, "02 06 FF 01 00 06 17", 0x06,
         7},
        {"stream at rate index 1",
         [&](CString& s)
         {
             // Index 1 stands for rate code 2, which equals STX and therefore appears twice on the
             // wire while the length byte still says 5.
             send.VarnSend_SetRateCode(1);
             send.VarnSend_BuildStartMeasureSOSM(s);
         },
         "02 5A 01 FF 05 03 02 02 00 00 43 A7 A6", 'Z', 7},
    };
    for (const Row& row : rows)
    {
        // The stream request does not set a reply length, so its row expects the 7 put here.
        send.VarnSend_SetExpectedLength(7);
        CString out;
        row.build(out);
        EXPECT_EQ(ToHex(out), row.wire) << row.name;
        EXPECT_EQ(send.VarnSend_GetExpectedCmd(), row.expectedCmd) << row.name;
        EXPECT_EQ(send.VarnSend_GetExpectedLength(), row.expectedLength) << row.name;
    }
    // The acknowledgement and stream requests built after the last block read leave its block
    // number in place.
    EXPECT_EQ(send.VarnSend_GetBlockNr(), 0x80);
}

TEST_F(FrameTest, EveryBuilderMakesAFrameThatPassesTheCheck)
{
    // Address 2 puts an STX into every frame, so the doubling is exercised everywhere.
    send.VarnSend_SetAddress(2, 255);
    struct Row
    {
        std::function<void(CString&)> build;
        BYTE cmd;
        int dataLength;
        bool keepsLength; // the reply length stays what the previous request set
    };
    const Row rows[] = {
        {[&](CString& s) { send.VarnSend_BuildReadRaw(s); }, 'A', 0, false},
        {[&](CString& s) { send.VarnSend_BuildGetStatusLong(s); }, 'B', 0, false},
        {[&](CString& s) { send.VarnSend_ReadConfig(s, 0x83); }, 'D', 1, false},
        {[&](CString& s) { send.VarnSend_BuildCtrlOn(s); }, 'E', 1, true},
        {[&](CString& s) { send.VarnSend_BuildCtrlOff(s); }, 'E', 1, true},
        {[&](CString& s) { send.VarnSend_BuildRestart(s); }, 'K', 0, true},
        {[&](CString& s) { send.VarnSend_BuildSetAngleToZero(s); }, 'M', 0, true},
        {[&](CString& s) { send.VarnSend_BuildStartMeasureSOSM(s); }, 'Z', 5, true},
        {[&](CString& s) { send.VarnSend_BuildAck(s); }, 0x06, 0, false},
    };
    for (const Row& row : rows)
    {
        // No builder sets 99, so finding it afterwards means the length was left alone.
        send.VarnSend_SetExpectedLength(99);
        CString wire;
        row.build(wire);
        EXPECT_EQ(send.VarnSend_GetExpectedLength() == 99, row.keepsLength) << row.cmd;
        // Reads the request back as if it were a reply: seven bytes of frame around the data.
        send.VarnSend_SetExpectedLength(row.dataLength + 7);
        const CString frame = send.VarnSend_DeStuffReply(wire);
        ASSERT_EQ(frame.GetLength(), row.dataLength + 7) << row.cmd;
        EXPECT_EQ(static_cast<BYTE>(frame[1]), row.cmd);
        EXPECT_EQ(static_cast<BYTE>(frame[2]), 2);
        EXPECT_EQ(static_cast<BYTE>(frame[4]), row.dataLength);
        EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(frame), 0) << row.cmd;
    }
    CString on;
    CString off;
    send.VarnSend_BuildCtrlOn(on);
    send.VarnSend_BuildCtrlOff(off);
    // The data byte sits at 5 in the plain frame, but the doubled address moves it to 6 on the
    // wire.
    EXPECT_EQ(on.GetAt(6), 1);
    EXPECT_EQ(off.GetAt(6), 0);
}

TEST_F(FrameTest, NackIsWrittenIntoTheCallersBufferWithItsDoubledLength)
{
    send.VarnSend_SetAddress(2, 255);
    // Room for the worst case: the STX and six more bytes, each doubled, are 1 + 2 * 6 = 13.
    BYTE buf[13] = {};
    EXPECT_EQ(send.VarnSend_BuildNack(buf), 8);
    EXPECT_EQ(ToHex(CString(buf, 8)), "02 15 02 02 FF 00 16 58");
    EXPECT_EQ(send.VarnSend_GetExpectedCmd(), 0x15);
    // The expected length is the doubled one, 8, whereas an acknowledgement expects the plain 7.
    EXPECT_EQ(send.VarnSend_GetExpectedLength(), 8);
}

TEST_F(FrameTest, RateCodeFollowsTheTableAndIgnoresIndicesOutsideIt)
{
    // 25 is the rate code before any was set. The table has 13 entries, so 13 and -1 lie just
    // outside and change nothing.
    EXPECT_EQ(send.VarnSend_GetRateCode(), 25);
    send.VarnSend_SetRateCode(13);
    EXPECT_EQ(send.VarnSend_GetRateCode(), 25);
    send.VarnSend_SetRateCode(-1);
    EXPECT_EQ(send.VarnSend_GetRateCode(), 25);
    const BYTE codes[13] = {1, 2, 4, 5, 10, 20, 25, 27, 50, 100, 151, 200, 250};
    for (int i = 0; i < 13; ++i)
    {
        send.VarnSend_SetRateCode(i);
        EXPECT_EQ(send.VarnSend_GetRateCode(), codes[i]) << i;
    }
}

TEST(VarnSendChecksum, SecondSumWrapsBy255AndKeeps255)
{
    struct Row
    {
        const char* bytes;
        const char* sums;
    };
    // The first sum wraps at 256, the second adds the first after each byte and loses 255 once it
    // exceeds 255. For 42 01 FF 00 the first runs 66, 67, 66, 66 and the second 66, 133, 199, 265,
    // which becomes 10 = 0A.
    const Row rows[] = {
        {"42 01 FF 00", "42 0A"}, // the long-status request
        {"FF", "FF FF"},          // s2 of exactly 255 stays 255
        {"80 00", "80 01"},       // s2 of 256 becomes 1
        {"FF 01", "00 FF"},       // s1 wraps by 256 to 0
    };
    for (const Row& row : rows)
    {
        const CString in = HexBytes(row.bytes);
        BYTE out[2];
        // The last argument is the index of the last byte to sum, hence the length minus one.
        CVarnholt_Send::VarnSend_CalcChecksum(in.bytes(), out, in.GetLength() - 1);
        EXPECT_EQ(ToHex(CString(out, 2)), row.sums) << row.bytes;
    }
}

TEST(VarnSendDeStuff, BlockReplyWithDoubledStxYieldsExactlyTheExpectedLength)
{
    CVarnholt_Send send;
    send.VarnSend_SetExpectedLength(40);
    const CString wire = StuffedBlockReply();
    ASSERT_GT(wire.GetLength(), 40);
    // Bytes after the frame (the next reply) are not part of it.
    const CString frame = send.VarnSend_DeStuffReply(wire + HexBytes("02 06 FF 01 00 06 17"));
    ASSERT_EQ(frame.GetLength(), 40);
    // The final two bytes are not a leftover pair: one is the block number, the other the first
    // block byte, which is STX too.
    EXPECT_EQ(ToHex(frame.Left(7)), "02 44 FF 01 21 02 02");
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(frame), 0);
}

// Bytes arrive in chunks, so a caller may de-stuff again after each one; an incomplete frame must
// come out short, be a true beginning of the whole, and fail the check.
TEST(VarnSendDeStuff, FrameCutAtEveryOffsetStaysShortUntilComplete)
{
    CVarnholt_Send send;
    send.VarnSend_SetExpectedLength(40);
    const CString wire = StuffedBlockReply();
    const CString whole = send.VarnSend_DeStuffReply(wire);
    for (int cut = 1; cut < wire.GetLength(); ++cut)
    {
        const CString part = send.VarnSend_DeStuffReply(wire.Left(cut));
        EXPECT_LT(part.GetLength(), 40) << "cut " << cut;
        // What came so far is a prefix of the frame; an STX at the edge of the chunk is kept
        // once, as the first half of its pair.
        EXPECT_EQ(part, whole.Left(part.GetLength())) << "cut " << cut;
        EXPECT_NE(CVarnholt_Send::VarnSend_CheckReply(part), 0) << "cut " << cut;
    }
}

TEST(VarnSendCheckReply, ResultCodes)
{
    const CString ack = HexBytes("02 06 FF 01 00 06 17");
    CString badS1 = ack;
    badS1.SetAt(5, 0x07);
    CString badS2 = ack;
    badS2.SetAt(6, 0x18);
    CString badBoth = ack;
    // A changed address byte enters both sums, so both errors are reported together: 4 + 8 = 12.
    badBoth.SetAt(3, 0x02);
    struct Row
    {
        const char* name;
        CString frame;
        int mode;
        int result;
    };
    // Mode 0 compares the sums with the last two bytes, so anything behind the frame makes it
    // fail; mode 1 finds them through the length byte and ignores the rest. A 42-byte input gives
    // 16, and frames too short for their sums give 12.
    const Row rows[] = {
        {"sound ack", ack, 0, 0},
        {"wrong s1", badS1, 0, 4},
        {"wrong s2", badS2, 0, 8},
        {"wrong data", badBoth, 0, 12},
        {"42 bytes", CString('\x02', 42), 0, 16},
        {"trailing bytes compare the last two", ack + HexBytes("02 42"), 0, 12},
        {"mode 1 reads the sums at their offsets", ack + HexBytes("02 42"), 1, 0},
        {"shorter than its length byte", HexBytes("02 44 FF 01 21 02 47"), 0, 12},
        {"shorter than any frame", HexBytes("02 06 FF"), 0, 12},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(row.frame, row.mode), row.result) << row.name;
}

TEST(VarnSendStuffBuffer, DoublesInPlaceOnlyWhenTheResultFits)
{
    BYTE buf[8] = {0x02, 0x15, 0x02, 0xFF, 0x02};
    int count = 5;
    // Two STX bytes follow the first, so 5 bytes grow to 7. A limit of 6 is refused before
    // anything is moved, leaving buffer and count as they were.
    EXPECT_FALSE(CVarnholt_Send::VarnSend_StuffBuffer(buf, count, 6));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ToHex(CString(buf, 5)), "02 15 02 FF 02");
    EXPECT_TRUE(CVarnholt_Send::VarnSend_StuffBuffer(buf, count, 8));
    EXPECT_EQ(count, 7);
    // The leading STX marks the start of the frame and stays single.
    EXPECT_EQ(ToHex(CString(buf, 7)), "02 15 02 02 FF 02 02");
}
