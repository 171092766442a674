/*
 * Feeds hand-made frames to the static decoders and writers of CVarnholt_Send and compares the
 * resulting fields, with no port or sensor involved. The status reply is one fixed string; block
 * tests give only the payload, and BlockFrame adds the header and both checksums. Writers change
 * such a frame in place and are judged by reading it back, so a wrong reader also fails their
 * tests. Byte numbers of block fields count from the id at block byte 0, which is frame byte 6.
 */
#include "CVarnholt_Send.h"
#include "HexBytes.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace
{
// The length byte 0x0E announces 14 data bytes; with five bytes before them and two checksum bytes
// after, the reply has 21.
const char* const kStatusLong = "02 42 FF 01 0E 01 2E 07 06 85 82 00 00 00 00 00 00 00 10 A3 4B";

// A 40-byte 'D' frame whose block bytes k = 1.. are the given hex bytes, the rest zero.
CString BlockFrame(BYTE id, const std::string& fromByte1)
{
    BYTE block[32] = {id};
    const CString data = HexBytes(fromByte1);
    // Data stops at byte 27, so a longer test string cannot reach the last four block bytes.
    for (int i = 0; i < data.GetLength() && i < 27; ++i)
        block[1 + i] = static_cast<BYTE>(data[i]);
    // The block checksum must be in place before the copy, because the frame checksum is
    // calculated over the copied block.
    CVarnholt_Send::VarnSend_CalcBlockChecksum(block);
    // 33 counts the byte at 5 and the 32 block bytes; seven more make the 40.
    BYTE frame[40] = {0x02, 'D', 0xFF, 0x01, 33, 0x00};
    for (int i = 0; i < 32; ++i)
        frame[6 + i] = block[i];
    CVarnholt_Send::VarnSend_CalcChecksum(frame + 1, frame + 38, 36);
    return CString(frame, 40);
}

// The block decoder turns a Unix time into calendar fields; a fixed zone keeps the expected hour
// the same on every machine.
class UtcZone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
} // namespace

TEST(VarnSendStatusLong, DecodesTheReplyAndItsTrace)
{
    const CString reply = HexBytes(kStatusLong);
    ASSERT_EQ(CVarnholt_Send::VarnSend_CheckReply(reply), 0);
    SensorInfoRecord r;
    BYTE userFlag = 9;
    CString trace;
    ASSERT_TRUE(CVarnholt_Send::VarnSend_DecodeStatusLong(
        reply, &r.ucBusAddress, &r.ucOkByte, &r.ucCalibState, &userFlag, &r.ucNoDigitalInput, &r.ucDeviceKind,
        &r.ucOemVersion, &r.ucSupportInfo, &r.ucStatorType, &r.ucStatorRev, &r.ucRotorType, &r.ucRotorRev,
        &r.ucWatchdog, &trace));
    EXPECT_EQ(r.ucBusAddress, 1);
    EXPECT_EQ(r.ucOkByte, 1);
    // Byte 6 is 0x2E, binary 0010 1110, and packs several fields: its two lowest bits give 2 here,
    // and bits 3 and 2 give the support info 3.
    EXPECT_EQ(r.ucCalibState, 2);
    EXPECT_EQ(userFlag, 0);
    EXPECT_EQ(r.ucSupportInfo, 3);
    EXPECT_EQ(r.ucNoDigitalInput, 1);
    EXPECT_EQ(r.ucDeviceKind, 0);
    EXPECT_EQ(r.ucOemVersion, 0);
    EXPECT_EQ(r.ucStatorType, 7);
    EXPECT_EQ(r.ucStatorRev, 6);
    EXPECT_EQ(r.ucRotorType, 5);
    EXPECT_EQ(r.ucRotorRev, 2);
    EXPECT_EQ(r.ucWatchdog, 16);

    EXPECT_EQ(std::count(trace.str().begin(), trace.str().end(), '\n'), 11);
    const CString first("\t\t\t\t OK Byte: \t\t\t\t\t 1\n");
    EXPECT_EQ(trace.Left(first.GetLength()), first);
    EXPECT_NE(trace.Find("\t\t\t\t Kalibrierung: \t\t\t\t Werkskalibrierung\n"), -1);
    EXPECT_NE(trace.Find("Digitaler IO: \t\t\t\t ohne digitalen Eingang\n"), -1);
    EXPECT_NE(trace.Find("SupportInfo(Bit3;Bit2): \t 3 [0<=X<=3]"), -1);
    EXPECT_NE(trace.Find("\t\t\t\t Rotor   ID: \t\t\t\t 5\n"), -1);
    const CString last("\t\t\t\t Watchdog T: \t\t\t\t 16\n");
    EXPECT_EQ(trace.Right(last.GetLength()), last);
}

TEST(VarnSendStatusLong, RefusesAnythingShorterThanTheWholeReply)
{
    // The watchdog byte is byte 18: an 18- to 20-byte reply must not be read.
    for (int length : {0, 18, 19, 20})
    {
        // 77 differs from the reply's real values, so an early write shows. The calibration state
        // sits in byte 6 and is present in all but the empty reply, which catches a decoder that
        // stores fields before checking the length.
        BYTE watchdog = 77;
        BYTE calib = 77;
        CString trace("untouched");
        EXPECT_FALSE(CVarnholt_Send::VarnSend_DecodeStatusLong(
            HexBytes(kStatusLong).Left(length), nullptr, nullptr, &calib, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, &watchdog, &trace))
            << length;
        EXPECT_EQ(watchdog, 77);
        EXPECT_EQ(calib, 77);
        EXPECT_EQ(trace, CString("untouched"));
    }
}

TEST_F(UtcZone, BlockReadersDecodeTheirFields)
{
    // 2020-01-02 03:04:05 UTC = 0x5E0D5DA5.
    DWORD model = 0;
    DWORD serial = 0;
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHeader(BlockFrame(0x10, "01 23 45 89 AB CD EF"), &model,
                                                             &serial);
    EXPECT_EQ(model, 0x012345u);
    EXPECT_EQ(serial, 0x89ABCDEFu);

    int64_t date = 0;
    std::tm tm = {};
    BYTE variant = 0;
    BYTE pulses = 0;
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHardware(
        BlockFrame(0x12, "5E 0D 5D A5 00 00 00 00 00 07 14"), &date, &tm, &variant, &pulses);
    EXPECT_EQ(date, 0x5E0D5DA5);
    // The decoder stores the calendar year and a month counted from 1, unlike the usual struct tm,
    // so the result must not go to mktime or strftime unchanged.
    EXPECT_EQ(tm.tm_year, 2020);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_EQ(tm.tm_hour, 3);
    EXPECT_EQ(variant, 7);
    EXPECT_EQ(pulses, 20);

    BYTE b6 = 0, b6bit = 0, b7 = 0, b9bit = 0, baud = 0, torque = 0, mode = 0;
    DWORD w13 = 0, w15 = 0;
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorOperation(
        BlockFrame(0x13, "00 00 00 01 00 03 FA 00 FE 09 01 04 0B B8 12 34"), &date, nullptr, &b6, &b6bit, &b7,
        &b9bit, &baud, &torque, &mode, &w13, &w15);
    EXPECT_EQ(date, 1);
    EXPECT_EQ(b6, 3);
    EXPECT_EQ(b6bit, 1);
    EXPECT_EQ(b7, 250);
    // Byte 9 is 0xFE, where only bit 0 is clear, so a 0 here shows that exactly this bit is read.
    EXPECT_EQ(b9bit, 0);
    EXPECT_EQ(baud, 9);
    EXPECT_EQ(torque, 1);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(w13, 3000u);
    EXPECT_EQ(w15, 0x1234u);

    DWORD range = 0, range2 = 0;
    double value = -1, value2 = -1;
    BYTE accuracy = 0;
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorHeader(
        BlockFrame(0x40, "00 00 2A 00 00 00 07 00 00 23 50 64 00 FF FF"), &model, &serial, nullptr, nullptr,
        &range, &value, &accuracy, nullptr, &range2, &value2, nullptr);
    EXPECT_EQ(model, 42u);
    EXPECT_EQ(serial, 7u);
    EXPECT_EQ(range, 0x2350u);
    // The code is read by its digits: as a binary number 0x2350 would be 9040, not 350.
    EXPECT_DOUBLE_EQ(value, 350.0);
    EXPECT_EQ(accuracy, 100);
    EXPECT_EQ(range2, 0xFFFFu);
    EXPECT_DOUBLE_EQ(value2, 0.0);
}

TEST(VarnSendCalibBlock, GainsOffsetsAndUncertainty)
{
    struct Row
    {
        const char* bytes21to24;
        DWORD uncertaintyRaw;
        double uncertainty;
    };
    // The uncertainty is the word in bytes 21 and 22 divided by 10000: 0x01F4 is 500 and gives
    // 0.05. All ones is reported as 0, just like a stored zero.
    const Row rows[] = {{"01 F4 00 0A", 500, 0.05}, {"FF FF FF FF", 0, 0.0}, {"00 00 00 00", 0, 0.0}};
    for (const Row& row : rows)
    {
        const std::string fields =
            std::string("00 00 00 00 80 00 FF FE 40 00 00 05 80 00 80 00 4E 20 4E 20 ") + row.bytes21to24;
        CalibFields c;
        CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibUser(BlockFrame(0x42, fields), c);
        // Gains are unsigned words with 0x8000 as 1.0, so 0x4000 gives 0.5; offsets are signed
        // words, so 0xFFFE gives -2.
        EXPECT_DOUBLE_EQ(c.dGain1, 1.0);
        EXPECT_EQ(c.iOffset1, -2);
        EXPECT_DOUBLE_EQ(c.dGain2, 0.5);
        EXPECT_EQ(c.iOffset2, 5);
        EXPECT_EQ(c.uWord17, 20000u);
        EXPECT_EQ(c.uUncertaintyRaw, row.uncertaintyRaw) << row.bytes21to24;
        EXPECT_DOUBLE_EQ(c.dUncertainty, row.uncertainty) << row.bytes21to24;
    }
}

TEST(VarnSendRotorOperation, SixBitTexts)
{
    const std::string before17 = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";
    CString t1, t2;
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorOperation(
        BlockFrame(0x43, before17 + "C7 44 0B 0B 0E 3E 1A 1B DC"), nullptr, nullptr, &t1, &t2);
    // The first text takes the low six bits of bytes 17 to 22, counting letters from a = 0 and A =
    // 26: 0xC7 gives 7, an h. The sixth code, 62, adds no character.
    EXPECT_EQ(t1, CString("hello"));
    // Bytes 23 to 25 give A, B and C the same way. The rest comes from the top two bits of all
    // nine bytes, three bytes a character, lowest bits first: 0xC7, 0x44 and 0x0B supply 3, 1 and
    // 0, so 3 + 1 * 4 + 0 * 16 = 7, again h.
    EXPECT_EQ(t2, CString("ABChaW"));
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorOperation(
        BlockFrame(0x43, before17 + "FF FF FF FF FF FF FF FF FF"), nullptr, nullptr, &t1, &t2);
    EXPECT_EQ(t1, CString("n.a."));
    EXPECT_EQ(t2, CString("n.a."));
}

TEST(VarnSendWriters, StatorOperationFieldsRoundTrip)
{
    CString frame = BlockFrame(0x13, "00 00 00 00 00 11 22 00 F0 09 01 04");
    const int64_t date = 0x61000000;
    const BYTE b6 = 5, b7 = 1, bit = 1, baud = 18, torque = 0, mode = 3;
    const DWORD w13 = 3000, w15 = 70000;
    // False reports a value that did not fit, not an untouched frame: the other fields are written
    // all the same.
    EXPECT_FALSE(CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
        frame, &date, &b6, &b7, &bit, &baud, &torque, &mode, &w13, &w15));
    int64_t d = 0;
    BYTE r6 = 0, r7 = 0, rbit = 0, rbaud = 0, rtorque = 9, rmode = 0;
    DWORD r13 = 0, r15 = 0;
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorOperation(frame, &d, nullptr, &r6, nullptr, &r7, &rbit,
                                                                &rbaud, &rtorque, &rmode, &r13, &r15);
    EXPECT_EQ(d, date);
    EXPECT_EQ(r6, 5);
    EXPECT_EQ(r7, 1);
    EXPECT_EQ(rbit, 1);
    EXPECT_EQ(static_cast<BYTE>(frame[6 + 9]), 0xF1); // the other bits of byte 9 stay
    EXPECT_EQ(rbaud, 18);
    EXPECT_EQ(rtorque, 0);
    EXPECT_EQ(rmode, 3);
    EXPECT_EQ(r13, 3000u);
    EXPECT_EQ(r15, 0x8000u); // 70000 cannot be encoded and is written as 0x80 0x00
}

TEST(VarnSendWriters, CalibrationWriterKeepsFieldsItCannotEncode)
{
    CString frame = BlockFrame(0x42, "00 00 00 00 80 00 00 10 80 00 00 20");
    const DWORD gain = 40000;
    const int fine = -300;
    const int tooSmall = -32768;
    // A null argument leaves its field alone, as the second gain shows. The refused offset also
    // keeps its old 0x20, whereas the stator writer replaces a field it cannot encode.
    EXPECT_FALSE(CVarnholt_Send::VarnSend_WriteBlockSetContentRotorCalibUser(
        frame, nullptr, &gain, &fine, nullptr, &tooSmall, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr));
    CalibFields c;
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibUser(frame, c);
    EXPECT_EQ(c.uGain1Raw, 40000u);
    EXPECT_EQ(c.iOffset1, -300);
    EXPECT_EQ(c.uGain2Raw, 0x8000u);
    EXPECT_EQ(c.iOffset2, 0x20);

    const int ok = 32767;
    EXPECT_TRUE(CVarnholt_Send::VarnSend_WriteBlockSetContentRotorCalib(frame, nullptr, nullptr, nullptr,
                                                                        nullptr, &ok, nullptr, nullptr,
                                                                        nullptr, nullptr, nullptr, nullptr));
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibUser(frame, c);
    EXPECT_EQ(c.iOffset2, 32767);
}
