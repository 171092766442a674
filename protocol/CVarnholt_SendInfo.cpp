// The sensor-information part of CVarnholt_Send: the long-status decoder, one reader per
// configuration block and the writers that change block fields before a block is written back.

#include "CVarnholt_Send.h"

namespace
{
// Block byte k of a padded 'D' or 'F' frame.
BYTE B(const CString& frame, int k)
{
    return frame.bytes()[6 + k];
}

// Changes the byte only; the block sums and the frame checksum are stale until
// VarnSend_FinishBlockFrame computes them again.
void SetB(CString& frame, int k, BYTE value)
{
    frame.SetAt(6 + k, static_cast<char>(value));
}

DWORD U16(const CString& frame, int k)
{
    return CVarnholt_Send::VarnSend_DecodeU16(B(frame, k), B(frame, k + 1));
}

// High byte first: 0x01, 0x02, 0x03 gives 0x010203.
DWORD U24(const CString& frame, int k)
{
    return (DWORD(B(frame, k)) << 16) | (DWORD(B(frame, k + 1)) << 8) | B(frame, k + 2);
}

// The cast to DWORD comes before the shift, because a plain byte would be promoted to a signed int
// and a top bit would land in the sign.
DWORD U32(const CString& frame, int k)
{
    return (DWORD(B(frame, k)) << 24) | U24(frame, k + 1);
}

// Lets callers pass null for fields they do not want. T is deduced from both arguments and must
// match exactly, hence the casts to BYTE at calls that pass an int expression.
template <typename T> void Put(T* out, T value)
{
    if (out)
        *out = value;
}

// 0 and 0xFFFF both mean "no value" in the calibration's last two words.
DWORD OptionalWord(DWORD raw)
{
    return (raw == 0 || raw == 0xFFFF) ? 0 : raw;
}

// Fills the same block bytes, 1 to 4, that VarnSend_DecodeDate reads. A null date keeps the one
// from the read reply; of a given one only the low 32 bits are stored.
void WriteDate(CString& frame, const int64_t* date)
{
    if (!date)
        return;
    BYTE b[4];
    CVarnholt_Send::VarnSend_SplitU32(static_cast<uint64_t>(*date), &b[0], &b[1], &b[2], &b[3]);
    for (int i = 0; i < 4; ++i)
        SetB(frame, 1 + i, b[i]);
}

// Null means keep the field and counts as success. A value above 65535 does change the block, to
// 0x8000, and returns false, so the frame must not be used after a failure.
bool WriteU16(CString& frame, int k, const DWORD* value)
{
    if (!value)
        return true;
    BYTE high = 0;
    BYTE low = 0;
    const bool ok = CVarnholt_Send::VarnSend_EncodeU16(*value, high, low);
    SetB(frame, k, high);
    SetB(frame, k + 1, low);
    return ok;
}

bool WriteS16(CString& frame, int k, const int* value)
{
    if (!value)
        return true;
    // Preloaded with the current bytes because the encoder does not touch its outputs when it
    // refuses a value.
    BYTE high = B(frame, k);
    BYTE low = B(frame, k + 1);
    // A value the encoder refuses leaves the block's bytes as read; the false result tells the
    // caller not to send a calibration that differs from what it computed.
    const bool ok = CVarnholt_Send::VarnSend_EncodeS16(*value, high, low);
    SetB(frame, k, high);
    SetB(frame, k + 1, low);
    return ok;
}

void WriteByte(CString& frame, int k, const BYTE* value)
{
    if (value)
        SetB(frame, k, *value);
}

// Both calibration blocks share this layout. Gains and factors are fractions of 32768, so raw
// 32768 is 1.0 and 40960 is 1.25; the offsets are signed. The raw words are kept beside the scaled
// values, since the writers take raw numbers.
void ReadCalib(const CString& reply, CalibFields& out)
{
    const CString f = CVarnholt_Send::VarnSend_PadFrame(reply);
    CVarnholt_Send::VarnSend_DecodeDate(f, &out.tDate, &out.tmDate, nullptr);
    out.uGain1Raw = U16(f, 5);
    out.dGain1 = out.uGain1Raw / 32768.0;
    out.iOffset1 = CVarnholt_Send::VarnSend_DecodeS16(B(f, 7), B(f, 8));
    out.uGain2Raw = U16(f, 9);
    out.dGain2 = out.uGain2Raw / 32768.0;
    out.iOffset2 = CVarnholt_Send::VarnSend_DecodeS16(B(f, 11), B(f, 12));
    out.uFactor1Raw = U16(f, 13);
    out.dFactor1 = out.uFactor1Raw / 32768.0;
    out.uFactor2Raw = U16(f, 15);
    out.dFactor2 = out.uFactor2Raw / 32768.0;
    out.uWord17 = U16(f, 17);
    out.uWord19 = U16(f, 19);
    // Filtered before scaling, otherwise an erased word would show up as 6.5535 instead of 0.
    // After this, 0 and 0xFFFF can no longer be told apart.
    out.uUncertaintyRaw = OptionalWord(U16(f, 21));
    out.uValue23Raw = OptionalWord(U16(f, 23));
    out.dUncertainty = out.uUncertaintyRaw / 10000.0;
    out.dValue23 = out.uValue23Raw / 10000.0;
}

// Code 62 is a blank, so a short name filled up with blanks loses its padding at the end.
CString SixBitText(const BYTE* codes, int count)
{
    CString text;
    for (int i = 0; i < count; ++i)
        text.AppendChar(CVarnholt_Send::VarnSend_FilterTextChar(codes[i]));
    text.Trim(' ');
    return text;
}
} // namespace

// Needs a reply with the doubling removed, as the offsets are fixed. Each output may be null. When
// the reply is too short it returns false before any output is written, so the caller's variables
// keep their old contents. The checksum is not looked at here; VarnSend_CheckReply does that.
bool CVarnholt_Send::VarnSend_DecodeStatusLong(const CString& reply, BYTE* busAddress, BYTE* okByte,
                                               BYTE* calibState, BYTE* userCalibFlag, BYTE* noDigitalInput,
                                               BYTE* deviceKind, BYTE* oemVersion, BYTE* supportInfo,
                                               BYTE* statorType, BYTE* statorRev, BYTE* rotorType,
                                               BYTE* rotorRev, BYTE* watchdog, CString* trace)
{
    // The watchdog lies in byte 18, so anything shorter than the whole reply is refused.
    if (reply.GetLength() < VARN_LEN_STATUS_LONG)
        return false;
    const unsigned char* p = reply.bytes();
    // One byte carries five fields: bits 0 and 1 calibration state, 2 and 3 support info, 5 no
    // digital input, 6 device kind, 7 OEM. Bit 4 is not read. 0xA3 gives calibration 3, support 0,
    // no digital input, kind 0 and OEM 1.
    const BYTE flags = p[6];
    const BYTE calib = flags & 0x03;
    const BYTE support = (flags >> 2) & 0x03;
    const BYTE noDigital = (flags >> 5) & 0x01;
    const BYTE kind = (flags >> 6) & 0x01;
    const BYTE oem = (flags >> 7) & 0x01;
    // The top bit of the rotor type and revision is masked off, so 0x85 is reported as 5. The
    // stator bytes are passed on whole.
    const BYTE rotor = p[9] & 0x7F;
    const BYTE rotorRevision = p[10] & 0x7F;

    Put(busAddress, p[3]);
    Put(okByte, p[5]);
    Put(calibState, calib);
    // Only state 3 sets the flag; state 2, the factory calibration, leaves it 0.
    Put(userCalibFlag, static_cast<BYTE>(calib == 3 ? 1 : 0));
    Put(noDigitalInput, noDigital);
    Put(deviceKind, kind);
    Put(oemVersion, oem);
    Put(supportInfo, support);
    Put(statorType, p[7]);
    Put(statorRev, p[8]);
    Put(rotorType, rotor);
    Put(rotorRev, rotorRevision);
    Put(watchdog, p[18]);

    // The text is built from the decoded locals rather than the output pointers, so it is complete
    // even when the caller passed null for the fields. It replaces what trace held before.
    if (trace)
    {
        // Indexed by the two-bit calibration state, so the four entries cover each possible value.
        static const char* const kCalibText[4] = {
            "Kalibrierung: \t\t\t\t UNDEFINIERT!",
            "Kalibrierung: \t\t\t\t ohne Kalibrierung (Offset = 0; Verstärkung = 1)",
            "Kalibrierung: \t\t\t\t Werkskalibrierung", "Kalibrierung: \t\t\t\t Benutzerkalibrierung"};
        const char* const lead = "\t\t\t\t ";
        CString t;
        t.AppendFormat("%sOK Byte: \t\t\t\t\t %d\n", lead, p[5]);
        t.AppendFormat("%s%s\n", lead, kCalibText[calib]);
        t.AppendFormat("%s%s\n", lead,
                       noDigital ? "Digitaler IO: \t\t\t\t ohne digitalen Eingang"
                                 : "Digitaler IO: \t\t\t\t mit digitalen Eingang");
        t.AppendFormat("%s%s\n", lead,
                       kind ? "Gerät: \t\t\t\t\t AMX-USB" : "Gerät: \t\t\t\t\t TBX-Box / PQ-RS 485 / PQ-USB");
        t.AppendFormat("%s%s\n", lead, oem ? "Version: \t\t\t\t\t OEM" : "Version: \t\t\t\t\t Varnholt");
        t.AppendFormat("%sSupportInfo(Bit3;Bit2): \t %d [0<=X<=3](unklare Definition da diese Bits in "
                       "Varnholtprotokollbeschreibung lediglich als Reserviert markiert sind!)\n",
                       lead, support);
        t.AppendFormat("%sStator  ID: \t\t\t\t %d\n", lead, p[7]);
        t.AppendFormat("%sStator REV: \t\t\t\t %d\n", lead, p[8]);
        t.AppendFormat("%sRotor   ID: \t\t\t\t %d\n", lead, rotor);
        t.AppendFormat("%sRotor  REV: \t\t\t\t %d\n", lead, rotorRevision);
        t.AppendFormat("%sWatchdog T: \t\t\t\t %d\n", lead, p[18]);
        *trace = t;
    }
    return true;
}

// The model number has three bytes and the serial number four. Padding does not mark a field as
// missing: an empty reply yields the model number 0x202020, so the block should be checked with
// VarnSend_CheckBlock first.
void CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHeader(const CString& reply, DWORD* modelNr,
                                                              DWORD* serialNr)
{
    const CString f = VarnSend_PadFrame(reply);
    Put(modelNr, U24(f, 1));
    Put(serialNr, U32(f, 4));
}

// The pulse code is returned raw; VarnSend_DecodePulsesPerRev turns it into a count, for example
// 20 into 1000.
void CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHardware(const CString& reply, int64_t* date,
                                                                std::tm* tmDate, BYTE* hwVariant,
                                                                BYTE* pulsesCode)
{
    const CString f = VarnSend_PadFrame(reply);
    VarnSend_DecodeDate(f, date, tmDate, nullptr);
    Put(hwVariant, B(f, 10));
    Put(pulsesCode, B(f, 11));
}

// Byte 6 is given both whole and as its lowest bit, while of byte 9 only the lowest bit is
// reported. The other seven bits of byte 9 are not visible to the caller, which is why the writer
// changes that bit alone.
void CVarnholt_Send::VarnSend_ReadBlockGetContentStatorOperation(const CString& reply, int64_t* date,
                                                                 std::tm* tmDate, BYTE* opByte6,
                                                                 BYTE* opByte6Bit0, BYTE* opByte7,
                                                                 BYTE* opByte9Bit0, BYTE* baudCode,
                                                                 BYTE* torqueMode, BYTE* angleSpeedMode,
                                                                 DWORD* opWord13, DWORD* opWord15)
{
    const CString f = VarnSend_PadFrame(reply);
    VarnSend_DecodeDate(f, date, tmDate, nullptr);
    Put(opByte6, B(f, 6));
    Put(opByte6Bit0, static_cast<BYTE>(B(f, 6) & 0x01));
    Put(opByte7, B(f, 7));
    Put(opByte9Bit0, static_cast<BYTE>(B(f, 9) & 0x01));
    Put(baudCode, B(f, 10));
    Put(torqueMode, B(f, 11));
    Put(angleSpeedMode, B(f, 12));
    Put(opWord13, U16(f, 13));
    Put(opWord15, U16(f, 15));
}

// Each range comes as its raw code and as a number: 0x1250 gives 25.0. A range code of 0xFFFF
// gives the value 0.0, so the raw code is needed to recognise an unset range. The accuracy code
// stays raw for VarnSend_DecodeAccuracyClass.
void CVarnholt_Send::VarnSend_ReadBlockGetContentRotorHeader(const CString& reply, DWORD* modelNr,
                                                             DWORD* serialNr, BYTE* byte8, BYTE* byte9,
                                                             DWORD* rangeCode, double* rangeValue,
                                                             BYTE* accuracyCode, BYTE* byte13,
                                                             DWORD* rangeCode2, double* rangeValue2,
                                                             BYTE* byte16)
{
    const CString f = VarnSend_PadFrame(reply);
    Put(modelNr, U24(f, 1));
    Put(serialNr, U32(f, 4));
    Put(byte8, B(f, 8));
    Put(byte9, B(f, 9));
    Put(rangeCode, U16(f, 10));
    Put(rangeValue, VarnSend_CodedDecimalValue(U16(f, 10)));
    Put(accuracyCode, B(f, 12));
    Put(byte13, B(f, 13));
    Put(rangeCode2, U16(f, 14));
    Put(rangeValue2, VarnSend_CodedDecimalValue(U16(f, 14)));
    Put(byte16, B(f, 16));
}

// The block id is not compared, so the caller must pass the reply that belongs to the factory
// block; a user block would decode just as readily.
void CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibFactory(const CString& reply, CalibFields& out)
{
    ReadCalib(reply, out);
}

void CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibUser(const CString& reply, CalibFields& out)
{
    ReadCalib(reply, out);
}

// Both texts share block bytes 17 to 25. An erased area is caught first, since nine 0xFF bytes
// would otherwise decode to code 63 throughout and show as two rows of question marks.
void CVarnholt_Send::VarnSend_ReadBlockGetContentRotorOperation(const CString& reply, int64_t* date,
                                                                std::tm* tmDate, CString* text1,
                                                                CString* text2)
{
    const CString f = VarnSend_PadFrame(reply);
    VarnSend_DecodeDate(f, date, tmDate, nullptr);
    BYTE b[9];
    bool erased = true;
    for (int i = 0; i < 9; ++i)
    {
        b[i] = B(f, 17 + i);
        erased = erased && b[i] == 0xFF;
    }
    if (erased)
    {
        Put(text1, CString("n.a."));
        Put(text2, CString("n.a."));
        return;
    }
    // Twelve six-bit characters in nine bytes: the low six bits of each byte, then three more
    // built from the two high bits of three bytes each, lowest byte first.
    BYTE first[6];
    // The first three codes of the second text are the low bits of bytes 6 to 8, its last three
    // are gathered from the spare high bits of all nine bytes.
    BYTE second[6];
    for (int i = 0; i < 6; ++i)
        first[i] = b[i] & 0x3F;
    for (int i = 0; i < 3; ++i)
    {
        second[i] = b[6 + i] & 0x3F;
        const BYTE* g = &b[3 * i];
        // Each group of three bytes supplies two bits per byte. High bits of 1, 2 and 0 give 1 + 2
        // * 4 + 0 = 9, the letter j.
        second[3 + i] =
            static_cast<BYTE>(((g[0] >> 6) & 3) | (((g[1] >> 6) & 3) << 2) | (((g[2] >> 6) & 3) << 4));
    }
    Put(text1, SixBitText(first, 6));
    Put(text2, SixBitText(second, 6));
}

// Works on the read reply of the same block: a null pointer keeps the field as the device sent it,
// and bytes without a parameter are carried over unchanged. The frame cannot be sent yet;
// VarnSend_PrepareBlockFrame sets the header and id, and VarnSend_FinishBlockFrame must come last
// because it computes the sums.
bool CVarnholt_Send::VarnSend_WriteBlockSetContentStatorOperation(
    CString& frame, const int64_t* date, const BYTE* opByte6, const BYTE* opByte7, const BYTE* opByte9Bit0,
    const BYTE* baudCode, const BYTE* torqueMode, const BYTE* angleSpeedMode, const DWORD* opWord13,
    const DWORD* opWord15)
{
    frame = VarnSend_PadFrame(frame);
    WriteDate(frame, date);
    WriteByte(frame, 6, opByte6);
    WriteByte(frame, 7, opByte7);
    if (opByte9Bit0)
    {
        BYTE b9 = B(frame, 9);
        // Only bit 0 is replaced: 0x86 becomes 0x87 for a 1 and stays 0x86 for a 0.
        b9 = static_cast<BYTE>((*opByte9Bit0 & 0x01) ? (b9 | 0x01) : (b9 & 0xFE));
        SetB(frame, 9, b9);
    }
    WriteByte(frame, 10, baudCode);
    WriteByte(frame, 11, torqueMode);
    WriteByte(frame, 12, angleSpeedMode);
    bool ok = WriteU16(frame, 13, opWord13);
    // The write stands left of the && so that it runs even after an earlier failure; the other way
    // round, the remaining fields would be skipped.
    ok = WriteU16(frame, 15, opWord15) && ok;
    return ok;
}

bool CVarnholt_Send::VarnSend_WriteBlockSetContentRotorCalibUser(
    CString& frame, const int64_t* date, const DWORD* gain1Raw, const int* offset1, const DWORD* gain2Raw,
    const int* offset2, const DWORD* factor1Raw, const DWORD* factor2Raw, const DWORD* word17,
    const DWORD* word19, const DWORD* uncertaintyRaw, const DWORD* value23Raw)
{
    return VarnSend_WriteBlockSetContentRotorCalib(frame, date, gain1Raw, offset1, gain2Raw, offset2,
                                                   factor1Raw, factor2Raw, word17, word19, uncertaintyRaw,
                                                   value23Raw);
}

// Takes raw words, not scaled values: a gain of 1.25 is passed as 40960 and an uncertainty of
// 0.0025 as 25. Which calibration block is meant is not decided here but by the block number given
// to VarnSend_PrepareBlockFrame. False means that at least one value did not fit; the other fields
// have been written all the same.
bool CVarnholt_Send::VarnSend_WriteBlockSetContentRotorCalib(
    CString& frame, const int64_t* date, const DWORD* gain1Raw, const int* offset1, const DWORD* gain2Raw,
    const int* offset2, const DWORD* factor1Raw, const DWORD* factor2Raw, const DWORD* word17,
    const DWORD* word19, const DWORD* uncertaintyRaw, const DWORD* value23Raw)
{
    frame = VarnSend_PadFrame(frame);
    WriteDate(frame, date);
    bool ok = WriteU16(frame, 5, gain1Raw);
    ok = WriteS16(frame, 7, offset1) && ok;
    ok = WriteU16(frame, 9, gain2Raw) && ok;
    ok = WriteS16(frame, 11, offset2) && ok;
    ok = WriteU16(frame, 13, factor1Raw) && ok;
    ok = WriteU16(frame, 15, factor2Raw) && ok;
    ok = WriteU16(frame, 17, word17) && ok;
    ok = WriteU16(frame, 19, word19) && ok;
    // Null keeps an erased 0xFFFF in the last two words, whereas passing back the raw value from
    // ReadCalib would store 0. Both read as no value.
    ok = WriteU16(frame, 21, uncertaintyRaw) && ok;
    ok = WriteU16(frame, 23, value23Raw) && ok;
    return ok;
}
