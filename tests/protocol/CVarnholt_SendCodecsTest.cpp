/*
 * Pins the conversions between the sensor's raw bytes and values or texts: integers, coded
 * decimals, lookup tables, text characters, single bits, device names and 32-bit floats. Most
 * tests run a table of inputs against expected results, including codes outside the valid range,
 * because what a failed conversion leaves in its outputs differs from function to function. The
 * conversions are mostly static calls without shared state; CFloat32 is the exception, since it
 * can keep a pattern and its own field widths.
 */
#include "CFloat32.h"
#include "CVarnholt_Send.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

TEST(VarnSendCodecs, SixteenBitIntegers)
{
    EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeU16(0x12, 0x34), 0x1234u);
    EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeS16(0x80, 0x00), -32768);
    EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeS16(0xFF, 0xFF), -1);
    EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeS16(0x7F, 0xFF), 32767);

    struct Row
    {
        DWORD value;
        bool ok;
        BYTE high, low;
    };
    // A value above 65535 returns false but still writes 0x80 0x00, so the caller must look at the
    // result, not at the bytes.
    for (const Row& row : {Row{0, true, 0, 0}, Row{65535, true, 0xFF, 0xFF}, Row{70000, false, 0x80, 0x00}})
    {
        // Starting at 1 shows that zeros are really written.
        BYTE high = 1, low = 1;
        EXPECT_EQ(CVarnholt_Send::VarnSend_EncodeU16(row.value, high, low), row.ok) << row.value;
        EXPECT_EQ(high, row.high);
        EXPECT_EQ(low, row.low);
    }
    struct SRow
    {
        int value;
        bool ok;
        BYTE high, low; // 0x11 0x22 when untouched
    };
    // The accepted range is symmetric, -32767 to 32767: -32768 can be decoded but not encoded.
    // Unlike the unsigned version, a refused value leaves both bytes as they were.
    for (const SRow& row :
         {SRow{-2, true, 0xFF, 0xFE}, SRow{32767, true, 0x7F, 0xFF}, SRow{-32767, true, 0x80, 0x01},
          SRow{-32768, false, 0x11, 0x22}, SRow{32768, false, 0x11, 0x22}})
    {
        BYTE high = 0x11, low = 0x22;
        EXPECT_EQ(CVarnholt_Send::VarnSend_EncodeS16(row.value, high, low), row.ok) << row.value;
        EXPECT_EQ(high, row.high) << row.value;
        EXPECT_EQ(low, row.low) << row.value;
    }

    BYTE b[4] = {};
    // The value is wider than 32 bits; the leading 1 is dropped and the rest is split with the
    // highest byte first.
    CVarnholt_Send::VarnSend_SplitU32(0x1'89AB'CDEFull, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ(b[0], 0x89);
    EXPECT_EQ(b[3], 0xEF);
}

TEST(VarnSendCodecs, CodedDecimals)
{
    struct Row
    {
        DWORD code;
        const char* text;
        double value;
    };
    // The top hex digit is a power of ten, the other three are decimal digits read as d.dd: 0x1123
    // is 1.23 * 10 = 12.3 and 0x5012 is 0.12 * 100000 = 12000. Trailing zeros after the point are
    // dropped. Zero digits give "0" with exponent 2 but an empty text with exponent 4; codes that
    // do not fit the scheme also give an empty text and the value 0.
    const Row rows[] = {
        {0x0123, "1.23", 1.23}, {0x1123, "12.3", 12.3}, {0x2500, "500", 500}, {0x1005, "0.5", 0.5},
        {0x3100, "1000", 1000}, {0x4100, "10000", 1e4}, {0x2000, "0", 0},     {0x5012, "12000", 12000},
        {0x2350, "350", 350},   {0x0050, "0.5", 0.5},   {0x4000, "", 0},      {0xFFFF, "", 0},
        {0x12345, "", 0},
    };
    // Numbers must not follow the user's locale: run the table under German as well.
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        // setlocale returns null for a locale that is not installed, so the machine running this
        // needs de_DE.UTF-8. German writes a decimal comma, which would show in the texts.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        for (const Row& row : rows)
        {
            // The old content must be replaced even when the result is empty.
            CString text("old");
            EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeCodedDecimal(text, row.code), CString(row.text))
                << row.code;
            EXPECT_EQ(text, CString(row.text)) << row.code;
            EXPECT_DOUBLE_EQ(CVarnholt_Send::VarnSend_CodedDecimalValue(row.code), row.value) << row.code;
        }
    }
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, "C");
}

TEST(VarnSendCodecs, AccuracyClassAndPulsesTables)
{
    struct Row
    {
        BYTE code;
        int index;
        double value;
        const char* text;
    };
    // An unknown code falls back to 3.0, and both the index -1 and the "(def)" in the text tell it
    // from a real 3.0, which is code 40.
    for (const Row& row :
         {Row{40, 0, 3.0, "3.0"}, Row{100, 3, 0.5, "0.5"}, Row{180, 7, 0.15, "0.15"},
          Row{220, 9, 0.05, "0.05"}, Row{41, -1, 3.0, "(def) 3.0"}, Row{255, -1, 3.0, "(def) 3.0"}})
    {
        // No row expects 99, so an index that was never written would be noticed.
        int index = 99;
        double value = 0;
        CString text;
        EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeAccuracyClass(text, row.code, &index, &value),
                  CString(row.text));
        EXPECT_EQ(index, row.index) << int(row.code);
        EXPECT_DOUBLE_EQ(value, row.value) << int(row.code);
        EXPECT_EQ(CVarnholt_Send::VarnSend_DecodeAccuracyClass(row.code), CString(row.text));
    }

    struct PRow
    {
        BYTE code;
        int index;
        DWORD pulses;
    };
    // Codes are not contiguous: 8 is followed by 20 at index 8. Unknown codes give 60 pulses with
    // index -2, not the -1 of the accuracy table.
    for (const PRow& row : {PRow{1, 0, 6}, PRow{7, 6, 360}, PRow{8, 7, 720}, PRow{20, 8, 1000},
                            PRow{9, -2, 60}, PRow{0, -2, 60}})
    {
        int index = 99;
        DWORD pulses = 0;
        CString text;
        CVarnholt_Send::VarnSend_DecodePulsesPerRev(text, row.code, &index, &pulses);
        EXPECT_EQ(index, row.index) << int(row.code);
        EXPECT_EQ(pulses, row.pulses) << int(row.code);
        // The fallback is not marked in this text; only the index reveals it.
        EXPECT_EQ(text, CString::Formatted("%u", static_cast<unsigned>(row.pulses)));
    }
}

TEST(VarnSendCodecs, TextCharactersAndBits)
{
    // The numbers tried are the edges of the runs: 26 small letters from 0, 26 capitals from 26,
    // ten digits from 52, the blank at 62, and a question mark from 63 on.
    EXPECT_EQ(CVarnholt_Send::VarnSend_FilterTextChar(0), 'a');
    EXPECT_EQ(CVarnholt_Send::VarnSend_FilterTextChar(26), 'A');
    EXPECT_EQ(CVarnholt_Send::VarnSend_FilterTextChar(52), '0');
    EXPECT_EQ(CVarnholt_Send::VarnSend_FilterTextChar(62), ' ');
    EXPECT_EQ(CVarnholt_Send::VarnSend_FilterTextChar(63), '?');
    EXPECT_EQ(CVarnholt_Send::VarnSend_FilterTextChar(64), '?');

    CVarnholt_Send send;
    BYTE dest = 0xF0;
    // Arguments are target byte, target bit, source byte, source bit. Bit 7 of 0x80 is set, so bit
    // 0 turns 0xF0 into 0xF1.
    EXPECT_TRUE(send.VarnSend_CopyBit(dest, 0, 0x80, 7));
    EXPECT_EQ(dest, 0xF1);
    // A clear source bit clears the target bit: 0xF1 becomes 0x71.
    EXPECT_TRUE(send.VarnSend_CopyBit(dest, 7, 0x7F, 7));
    EXPECT_EQ(dest, 0x71);
    // There is no bit 8 in a byte; the call refuses and leaves the target alone.
    EXPECT_FALSE(send.VarnSend_CopyBit(dest, 8, 0xFF, 0));
    EXPECT_EQ(dest, 0x71);
}

TEST(VarnSendCodecs, DeviceNames)
{
    struct Row
    {
        BYTE type, rev, kind, noDigital;
        int offset;
        const char* name;
    };
    // For type 5 the third column decides between the AMX and PQ names. The offset selects the
    // language, and here 2000 gives the German text. A type without a name is reported with its
    // type and revision numbers in the text.
    const Row rows[] = {
        {5, 6, 1, 0, 1000, "AMX-USB2 with digital input"},
        {5, 6, 1, 0, 2000, "AMX-USB2 mit Digitaleingang"},
        {5, 6, 1, 0, 0, "AMX-USB2 mit Digitaleingang"},
        {5, 5, 1, 1, 1000, "AMX-USB"},
        {5, 6, 0, 0, 1000, "PQ-USB"},
        {1, 0, 0, 0, 0, "unbekannt"},
        {2, 0, 0, 0, 1000, "unknown"},
        {7, 6, 0, 1, 1000, "KV-USB"},
        {8, 1, 0, 0, 0, "RS485 Speicher"},
        {8, 1, 0, 0, 1000, "RS485 memory"},
        {9, 2, 0, 0, 1000, "n.a. [Stator Typ 9|Rev 2]322421234435"},
        {9, 2, 0, 0, 3000, "n.a. [Stator Typ 9|Rev 2]322421234434"},
    };
    for (const Row& row : rows)
    {
        CString out;
        EXPECT_EQ(CVarnholt_Send::VarnSend_GetDeviceName(out, row.type, row.rev, row.kind, row.noDigital,
                                                         row.offset),
                  CString(row.name));
        EXPECT_EQ(out, CString(row.name));
    }
}

TEST(Float32, DecodesPatternsAndFlushesTinyValues)
{
    CFloat32 f;
    // Decode takes pointers; the lambda's by-value parameters give the literal bytes an address.
    auto decode = [&](BYTE a, BYTE b, BYTE c, BYTE d, bool keepSmall = false)
    { return f.Decode(&a, &b, &c, &d, keepSmall); };
    EXPECT_DOUBLE_EQ(decode(0x3F, 0x80, 0x00, 0x00), 1.0);
    EXPECT_DOUBLE_EQ(decode(0xC0, 0x00, 0x00, 0x00), -2.0);
    // The exponent field is 130, so 2^3, and the fraction makes 1.25: 8 * 1.25 = 10.
    EXPECT_DOUBLE_EQ(decode(0x41, 0x20, 0x00, 0x00), 10.0);
    // The leading one is implied also for a zero exponent field: no exact zero.
    EXPECT_DOUBLE_EQ(decode(0x00, 0x00, 0x00, 0x00, true), std::ldexp(1.0, -127));
    // Without keepSmall the tiny value 2^-127 is flushed to zero, and so is its negative twin
    // below.
    EXPECT_DOUBLE_EQ(decode(0x00, 0x00, 0x00, 0x00), 0.0);
    EXPECT_DOUBLE_EQ(decode(0x80, 0x00, 0x00, 0x00), 0.0);
    EXPECT_GT(f.LargestPositive(), 3e38);
    EXPECT_LT(f.LargestNegative(), -3e38);

    // Stores the four bytes in the object, where the Decode without arguments picks them up.
    f.SetPattern(0x3F, 0x80, 0x00, 0x00);
    EXPECT_DOUBLE_EQ(f.Decode(), 1.0);

    // One bit of the 32 is the sign, so 11 exponent bits leave 20 for the mantissa; below, 0 asks
    // for the exponent width to be derived from the mantissa.
    const CFloat32 wide(11);
    EXPECT_EQ(wide.MantissaBits(), 20);
    const CFloat32 byMantissa(0, 20);
    EXPECT_EQ(byMantissa.ExponentBits(), 11);
    // 40 exponent bits cannot fit into 32, so the usual 8 and 23 are used.
    const CFloat32 impossible(40);
    EXPECT_EQ(impossible.ExponentBits(), 8);
    EXPECT_EQ(impossible.MantissaBits(), 23);
}
