// The user-data area's frames and texts without a window: the write frames byte by byte, the
// search for a block's reply in a receive chain, the hexadecimal cells and the character view.

#include "ComPortTestSupport.h"
#include "HexBytes.h"

#include "pages/sensor/UserDataCodec.h"

#include <gtest/gtest.h>

namespace
{
// The two addresses follow the command byte in frames to the sensor: 02 44 01 FF is a read sent to
// 0x01 from 0xFF.
constexpr BYTE SENSOR = 0x01;
constexpr BYTE PROGRAM = 0xFF;

// Bytes count up from first. Starting at 0 the row contains 0x02, the frame's start byte, which
// must be doubled on the wire; starting at 0x10 it runs to 0x2F and contains none.
UserDataRow Counting(int first = 0)
{
    UserDataRow row{};
    for (int i = 0; i < USERDATA_ROW_BYTES; ++i)
        row[static_cast<size_t>(i)] = static_cast<BYTE>(first + i);
    return row;
}

// The payload is the block number and the 32 data bytes, 33 in all, which is the 0x21 seen as the
// length in the write frame below.
CString BlockReply(BYTE blockNr, const UserDataRow& data)
{
    std::vector<BYTE> payload{blockNr};
    payload.insert(payload.end(), data.begin(), data.end());
    return SensorReply('D', payload, SENSOR);
}
} // namespace

TEST(UserDataCodecTest, ReadUnlockAndWriteFramesByteForByte)
{
    CVarnholt_Send send;
    // The addresses are kept in the sender and go into both frames that follow, so they have to be
    // set first.
    send.VarnSend_SetAddress(SENSOR, PROGRAM);
    CString read;
    send.VarnSend_ReadConfig(read, 0x40);
    // The first check byte is the low byte of the sum after the start byte: 44 + 01 + FF + 01 + 40
    // = 185 in hexadecimal, hence 85. Block 0x47 adds 7 and gives 8C.
    EXPECT_EQ(ToHex(read), "02 44 01 FF 01 40 85 98");
    send.VarnSend_ReadConfig(read, 0x47);
    EXPECT_EQ(ToHex(read), "02 44 01 FF 01 47 8C 9F");

    std::string zeros;
    for (int i = 0; i < 22; ++i)
        zeros += " 00";
    // The length 0x17 is 23: the byte 4C and 22 zeros.
    EXPECT_EQ(ToHex(BuildUserDataUnlockFrame(SENSOR, PROGRAM)), "02 4B 01 FF 17 4C" + zeros + " AE F6");

    // The data byte 0x02 goes out doubled: 41 bytes on the wire for 40 in the frame.
    const CString write = BuildUserDataWriteFrame(SENSOR, PROGRAM, 0, Counting());
    std::string data;
    // Starts at 3 because 00, 01 and the doubled 02 are written out in the expected text. The sum
    // counts the doubled byte once: the total is 397 in hexadecimal, hence 97.
    for (int i = 3; i < 32; ++i)
        data += CString::Formatted(" %02X", i).str();
    EXPECT_EQ(write.GetLength(), 41);
    EXPECT_EQ(ToHex(write), "02 46 01 FF 21 40 00 01 02 02" + data + " 97 24");
}

TEST(UserDataCodecTest, ABlockIsTakenOnlyFromItsOwnSoundReply)
{
    const CString good41 = BlockReply(0x41, Counting(0x10));
    const CString withStx = BlockReply(0x41, Counting(0)); // holds 0x02, doubled on the wire
    CString badSum = good41;
    // Flipping one bit of the last check byte leaves length, address and data intact, so the sum
    // alone can cause the rejection.
    badSum.SetAt(good41.GetLength() - 1, static_cast<char>(good41.GetAt(good41.GetLength() - 1) ^ 0x01));
    const CString shortFrame = SensorReply('D', {0x41, 1, 2}, SENSOR); // a short frame is not the block
    const CString ack = SensorReply(0x06, {}, SENSOR);
    const CString nack = SensorReply(0x15, {'3'}, SENSOR);
    const CString other = BlockReply(0x42, Counting(0x10));
    // BlockReply always uses SENSOR, so this reply is built by hand with address 0x05 and
    // otherwise the same contents.
    const CString fromOtherSensor = SensorReply(
        'D',
        []
        {
            std::vector<BYTE> v{0x41};
            const UserDataRow r = Counting(0x10);
            v.insert(v.end(), r.begin(), r.end());
            return v;
        }(),
        0x05);

    struct Case
    {
        const char* name;
        CString chain;
        BlockReplyScan expected;
        UserDataRow data;
    };
    // Incomplete means more bytes may still bring the block, Bad that the reply is unusable.
    // Left(9) ends between the two 0x02 bytes at indexes 8 and 9. The 40 zeros after the short
    // frame make the chain long enough for a block, so the verdict cannot come from a lack of
    // bytes.
    const Case cases[] = {
        {"the reply alone", good41, BlockReplyScan::Found, Counting(0x10)},
        {"0x02 arrives doubled, is stored single", withStx, BlockReplyScan::Found, Counting(0)},
        {"an ACK ahead shifts nothing", ack + good41, BlockReplyScan::Found, Counting(0x10)},
        {"noise ahead is passed over", CString("\x55\xAA", 2) + good41, BlockReplyScan::Found,
         Counting(0x10)},
        {"another block's reply ahead", other + good41, BlockReplyScan::Found, Counting(0x10)},
        {"collapsing to 39 bytes", withStx.Left(withStx.GetLength() - 1), BlockReplyScan::Incomplete, {}},
        {"a doubled STX cut in half", withStx.Left(9), BlockReplyScan::Incomplete, {}},
        {"the reply of 0x42 while 0x41 is awaited", other, BlockReplyScan::Incomplete, {}},
        {"a bad sum", badSum, BlockReplyScan::Bad, {}},
        {"another sensor's address", fromOtherSensor, BlockReplyScan::Bad, {}},
        {"too short for a block", shortFrame + CString(std::string(40, '\0')), BlockReplyScan::Bad, {}},
        {"an ACK alone", ack, BlockReplyScan::Incomplete, {}},
        {"a NACK alone", nack, BlockReplyScan::Incomplete, {}},
        {"nothing", CString(), BlockReplyScan::Incomplete, {}},
    };
    for (const Case& c : cases)
    {
        UserDataRow out{};
        EXPECT_EQ(FindBlockReply(c.chain, SENSOR, PROGRAM, 0x41, out), c.expected) << c.name;
        if (c.expected == BlockReplyScan::Found)
        {
            EXPECT_EQ(out, c.data) << c.name;
        }
    }
    EXPECT_TRUE(ChainHoldsNack(ack + nack));
    // The block's data runs from 0x00 to 0x1F and so contains 0x15, the NACK code. A plain search
    // for that byte would report a NACK here; it counts only as a frame's command.
    EXPECT_FALSE(ChainHoldsNack(ack + withStx));
}

TEST(UserDataCodecTest, HexCellEditsByLengthAndCaret)
{
    struct Case
    {
        const char* typed;
        int caret;
        bool accepted;
        const char* text;
        BYTE value;
    };
    // The last rows: upper-case digits, as a paste brings them, count as their lower-case twins.
    const Case cases[] = {
        {"7a5", 1, true, "75", 0x75}, {"a75", 2, true, "a7", 0xA7}, {"a57", 3, false, "", 0},
        {"g", 1, false, "", 0},       {"zza5", 2, false, "", 0},    {"", 0, true, "", 0x00},
        {"7", 1, true, "7", 0x07},    {"ff", 2, true, "ff", 0xFF},  {"0c", 1, true, "0c", 0x0C},
        {"a5b", 0, true, "ab", 0xAB}, {"a5a5", 2, false, "", 0},    {"1g", 2, false, "", 0},
        {"4-", 2, false, "", 0},      {"A5", 2, true, "a5", 0xA5},  {"fE", 2, true, "fe", 0xFE},
        {"B", 1, true, "b", 0x0B},    {"7A5", 1, true, "75", 0x75}, {"C5D", 3, false, "", 0},
    };
    for (const Case& c : cases)
    {
        const HexCellEdit r = JudgeHexCell(c.typed, c.caret);
        EXPECT_EQ(r.accepted, c.accepted) << c.typed << " caret " << c.caret;
        // The text and value in the rows of refused edits are fillers and are not compared.
        if (c.accepted)
        {
            EXPECT_EQ(r.text, CString(c.text)) << c.typed;
            EXPECT_EQ(r.value, c.value) << c.typed;
        }
    }
    EXPECT_EQ(HexCellText(0xA7), CString("a7"));
    EXPECT_EQ(HexCellText(0x05), CString("05"));
}

TEST(UserDataCodecTest, CharacterViewOneCp1252CharacterPerByte)
{
    UserDataRow row{};
    row[0] = 0x41;
    row[1] = 0x00;
    row[2] = 0x01;
    row[3] = 0x80; // the euro sign
    row[4] = 0x81; // no character in the code page
    row[5] = 0xE9;
    row[6] = 0x7F;
    row[7] = '~';
    const CString text = UserDataRowText(row);
    // The rest of the row is zero bytes: blanks.
    EXPECT_EQ(text, CString("A \xC2\xA4\xE2\x82\xAC\xC2\xA4\xC3\xA9\xC2\xA4~") + CString(' ', 24));
    // The text is longer in bytes, 38, because of the multi-byte characters; counted in characters
    // it still has one for each of the 32 bytes.
    EXPECT_EQ(Utf8CharCount(text), 32);

    std::string bytes;
    ASSERT_TRUE(Cp1252OfUtf8(CString("A\xE2\x82\xAC\xC3\xA9\xC5\xA0"), bytes)); // A € é Š
    EXPECT_EQ(bytes, std::string("A\x80\xE9\x8A"));
    EXPECT_EQ(Utf8OfCp1252(bytes), CString("A\xE2\x82\xAC\xC3\xA9\xC5\xA0"));
    // A character missing from the code page makes the conversion fail; it is not replaced by a
    // substitute that would then be stored in the sensor.
    EXPECT_FALSE(Cp1252OfUtf8(CString("\xCE\xA9"), bytes)) << "Greek omega";
    EXPECT_FALSE(Cp1252OfUtf8(CString("\xE4\xB8\xAD"), bytes)) << "a CJK character";
    // Converts a byte offset to a character index: é takes bytes 0 and 1 and a takes byte 2, so
    // offset 3 is b, character 2.
    EXPECT_EQ(Utf8CharIndex(CString("\xC3\xA9"
                                    "ab"),
                            3),
              2);
}

TEST(UserDataCodecTest, AReplyCutAtEveryOffsetWaitsUntilItIsWhole)
{
    // An ACK ahead and a block holding STX bytes: every prefix is incomplete, the whole is found.
    const CString chain = SensorReply(0x06, {}, SENSOR) + BlockReply(0x44, Counting(0));
    // The cuts include the empty chain, the inside of the ACK and the gap within the doubled 0x02.
    // None may be judged Bad, because a reply can arrive in pieces of any size.
    for (int k = 0; k < chain.GetLength(); ++k)
    {
        UserDataRow out{};
        EXPECT_EQ(FindBlockReply(chain.Left(k), SENSOR, PROGRAM, 0x44, out), BlockReplyScan::Incomplete) << k;
    }
    UserDataRow out{};
    EXPECT_EQ(FindBlockReply(chain, SENSOR, PROGRAM, 0x44, out), BlockReplyScan::Found);
    EXPECT_EQ(out, Counting(0));
    // Bytes after it change nothing.
    EXPECT_EQ(FindBlockReply(chain + CString("\x02", 1), SENSOR, PROGRAM, 0x44, out), BlockReplyScan::Found);
}
