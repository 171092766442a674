/*
 * Exercises the 32-byte block inside a 40-byte read reply: its two 16-bit sums, the check of id
 * and sums, and the way back to the sensor as a write frame. Helpers build a block with correct
 * sums and wrap it into a reply, which the tests spoil, cut or change. For writing, the reply is
 * first prepared in place, then fields may be altered, and finishing renews the sums and yields
 * the wire bytes. Preparing sets the expected length to that of the acknowledgement, so the tests
 * set it to 40 before they de-stuff their own frame.
 */
#include "CVarnholt_Send.h"
#include "HexBytes.h"

#include <gtest/gtest.h>

namespace
{
// A 40-byte 'D' reply of sensor 1 carrying the given block, sums as given in the block.
CString BlockReply(BYTE blockNr, const BYTE* block)
{
    // The length byte 33 counts the block number and the 32 block bytes; with five bytes before
    // and two sums after that makes 40.
    BYTE frame[40] = {0x02, 'D', 0xFF, 0x01, 33, blockNr};
    for (int i = 0; i < 32; ++i)
        frame[6 + i] = block[i];
    // The sums skip the leading STX. The last argument is the index of the last byte, not a count:
    // 36 covers frame[1] to frame[37].
    CVarnholt_Send::VarnSend_CalcChecksum(frame + 1, frame + 38, 36);
    return CString(frame, 40);
}

// A block with the id and data bytes 1..27 = k * 7, with correct sums.
void MakeBlock(BYTE* block, BYTE id)
{
    block[0] = id;
    for (int k = 1; k < 28; ++k)
        block[k] = static_cast<BYTE>(k * 7);
    // Fills bytes 28 to 31, sum A first, high byte before low; any later change to bytes 0 to 27
    // needs this call again.
    CVarnholt_Send::VarnSend_CalcBlockChecksum(block);
}
} // namespace

TEST(VarnSendBlock, SumsWrapAsTheSensorComputesThem)
{
    BYTE block[32] = {0x13};
    CVarnholt_Send::VarnSend_CalcBlockChecksum(block);
    // Sum A is 0x13 = 19. Sum B adds the running A after each of the 28 bytes: 28 * 19 = 532 =
    // 0x0214.
    EXPECT_EQ(ToHex(CString(block + 28, 4)), "00 13 02 14");

    // 28 bytes 0xFF: A ends at 7140; B would reach 103,530 and wraps once by 65535.
    BYTE ff[32];
    for (BYTE& b : ff)
        b = 0xFF;
    CVarnholt_Send::VarnSend_CalcBlockChecksum(ff);
    EXPECT_EQ((ff[28] << 8) | ff[29], 7140);
    EXPECT_EQ((ff[30] << 8) | ff[31], 37995);
}

TEST(VarnSendBlock, CheckResults)
{
    struct Row
    {
        const char* name;
        BYTE id;
        int spoil; // block byte to change after the sums, or -1
        // The sum errors are flags: 4 for A, 8 for B, 12 for both. A wrong id gives 2 or 3
        // instead.
        int result;
    };
    const Row rows[] = {
        {"usable", 0x13, -1, 0},       {"id 0x11 does not exist", 0x11, -1, 2},
        {"id 0x00", 0x00, -1, 3},      {"id 0xFF", 0xFF, -1, 3},
        {"wrong sum A", 0x42, 29, 4},  {"wrong sum B", 0x42, 31, 8},
        {"data changed", 0x40, 5, 12},
    };
    for (const Row& row : rows)
    {
        BYTE block[32];
        MakeBlock(block, row.id);
        // Bytes 29 and 31 are the low bytes of sums A and B, so one sum fails; a changed data byte
        // upsets both.
        if (row.spoil >= 0)
            block[row.spoil] ^= 0x01;
        EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(BlockReply(0x02, block)), row.result) << row.name;
    }

    BYTE erased[32];
    for (BYTE& b : erased)
        b = 0xFF;
    // A block of one repeated value, 0xFF or 0x00, reports 255 for empty, whereas the same id with
    // other data behind it gave 3 above.
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(BlockReply(0x82, erased)), 255);
    BYTE zero[32] = {};
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(BlockReply(0x82, zero)), 255);

    // A reply cut short reads as blanks, which spoil the sums instead of reading past the end.
    BYTE block[32];
    MakeBlock(block, 0x13);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(BlockReply(0x02, block).Left(30)), 12);
}

TEST(VarnSendBlock, BlockIds)
{
    // The ids skip 0x11, and numbers outside the two runs 0x00 to 0x04 and 0x80 to 0x83 map to
    // 0xFF.
    const BYTE numbers[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x80, 0x81, 0x82, 0x83, 0x05, 0x40, 0x84};
    const BYTE ids[] = {0x10, 0x12, 0x13, 0x14, 0x15, 0x40, 0x41, 0x42, 0x43, 0xFF, 0xFF, 0xFF};
    for (size_t i = 0; i < sizeof numbers; ++i)
        EXPECT_EQ(CVarnholt_Send::VarnSend_BlockIdOf(numbers[i]), ids[i]) << int(numbers[i]);
}

TEST(VarnSendBlock, WriteFrameIsMadeFromTheReadReply)
{
    CVarnholt_Send send;
    send.VarnSend_SetAddress(2, 255);
    BYTE block[32];
    MakeBlock(block, 0x42);
    block[10] = 0x02; // a data byte that must travel doubled
    CVarnholt_Send::VarnSend_CalcBlockChecksum(block);
    CString frame = BlockReply(0x82, block);

    // Turns the reply into a request in place: the command becomes 0x46 and the addresses are set
    // for sending, while length, block number and block stay.
    send.VarnSend_PrepareBlockFrame(frame, 0x82);
    EXPECT_EQ(send.VarnSend_GetExpectedCmd(), 0x06);
    EXPECT_EQ(send.VarnSend_GetExpectedLength(), 7);
    EXPECT_EQ(ToHex(frame.Left(7)), "02 46 02 FF 21 82 42");

    frame.SetAt(6 + 12, 0x55); // a field writer changed a byte: the sums follow
    CString wire;
    send.VarnSend_FinishBlockFrame(wire, frame, false);
    // Preparing left 7 here for the acknowledgement; with that value de-stuffing would not return
    // the whole frame.
    send.VarnSend_SetExpectedLength(40);
    const CString sent = send.VarnSend_DeStuffReply(wire);
    ASSERT_EQ(sent.GetLength(), 40);
    // Address 2 and data byte 10 both equal STX and travel doubled, so the wire form is longer
    // than 40.
    EXPECT_GT(wire.GetLength(), 40);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(sent), 0);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(sent), 0);
    EXPECT_EQ(static_cast<BYTE>(sent[18]), 0x55);
}

TEST(VarnSendBlock, InvalidatedWriteSpoilsBothSumsAndKeepsTheData)
{
    CVarnholt_Send send;
    send.VarnSend_SetAddress(1, 255);
    BYTE block[32] = {0x13};
    CString frame = BlockReply(0x02, block);
    send.VarnSend_PrepareBlockFrame(frame, 0x02);
    CString wire;
    send.VarnSend_FinishBlockFrame(wire, frame, true);
    send.VarnSend_SetExpectedLength(40);
    const CString sent = send.VarnSend_DeStuffReply(wire);
    // The true sums would be 00 13 and 02 14; each comes out 0xCDCD higher.
    EXPECT_EQ(ToHex(sent.Mid(34, 4)), "CD E0 CF E1");
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckBlock(sent), 12);
    // The frame's own sums are taken over the spoiled block, so the transfer is accepted and only
    // the block reads as bad.
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(sent), 0);
}

TEST(VarnSendBlock, PreparingAShortReplyOrAnUnknownBlockStaysSafe)
{
    CVarnholt_Send send;
    send.VarnSend_SetAddress(1, 255);
    CString frame = HexBytes("02 44 FF"); // cut before its length byte
    // Block number 5 has no id, so 0xFF goes into the id byte; the short reply is filled up to 40
    // bytes and gets its length byte 33.
    send.VarnSend_PrepareBlockFrame(frame, 0x05);
    ASSERT_EQ(frame.GetLength(), 40);
    EXPECT_EQ(static_cast<BYTE>(frame[6]), 0xFF);
    CString wire;
    send.VarnSend_FinishBlockFrame(wire, frame, false);
    send.VarnSend_SetExpectedLength(40);
    const CString sent = send.VarnSend_DeStuffReply(wire);
    ASSERT_EQ(sent.GetLength(), 40);
    EXPECT_EQ(static_cast<BYTE>(sent[4]), 33);
    EXPECT_EQ(CVarnholt_Send::VarnSend_CheckReply(sent), 0);
}
