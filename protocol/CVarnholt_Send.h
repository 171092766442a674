#pragma once
// The sensor's frame-and-block layer: builders of every frame the program sends, the reply that
// each request expects, checksums, STX doubling, the configuration blocks and the field codecs.
// Pure code: it takes bytes and returns values or result codes and never touches a port, a clock
// or a queue, so the protocol driver that derives from it decides what happens on the wire.
//
// A frame: STX, command, two address bytes, data length n, n data bytes, checksums s1 and s2;
// every 0x02 after the first byte is sent twice. Multi-byte values are big-endian; dates are
// unsigned 32-bit seconds since 1970.

#include "CString.h"
#include "SensorInfoRecord.h"
#include "WinTypes.h"

#include <cstdint>
#include <ctime>
#include <memory>

class CFloat32;

constexpr BYTE VARN_STX = 0x02;
constexpr BYTE VARN_ACK = 0x06;
constexpr BYTE VARN_NACK = 0x15;
constexpr BYTE VARN_CMD_RESTARTED = '@';
constexpr BYTE VARN_CMD_RAW = 'A';
constexpr BYTE VARN_CMD_STATUS_LONG = 'B';
constexpr BYTE VARN_CMD_READ_BLOCK = 'D';
constexpr BYTE VARN_CMD_CONTROL = 'E';
constexpr BYTE VARN_CMD_WRITE_BLOCK = 'F';
constexpr BYTE VARN_CMD_RESTART = 'K';
constexpr BYTE VARN_CMD_ANGLE_ZERO = 'M';
constexpr BYTE VARN_CMD_STREAM = 'Z';
// The program's own bus address, the second address byte of every frame it sends.
constexpr BYTE VARN_PROGRAM_ADDRESS = 255;
// NACK code of a sensor whose angle counter ran over; an angle reset clears it.
constexpr BYTE ERROR_ANGLE_OVERFLOW = 61;

// Whole frame lengths after the doubling is undone.
constexpr int VARN_LEN_ACK = 7;
constexpr int VARN_LEN_NACK = 8;
constexpr int VARN_LEN_RESTARTED = 8;
constexpr int VARN_LEN_RAW = 16;
constexpr int VARN_LEN_STATUS_LONG = 21;
constexpr int VARN_LEN_BLOCK_FRAME = 40;
constexpr int VARN_BLOCK_SIZE = 32;
// Results of VarnSend_CheckReply.
constexpr int VARN_CHECK_S1 = 4;
constexpr int VARN_CHECK_S2 = 8;
constexpr int VARN_CHECK_TOO_LONG = 16;
// Result of VarnSend_CheckBlock for an erased block (all 0x00 or all 0xFF).
constexpr int VARN_BLOCK_EMPTY = 255;

class CVarnholt_Send
{
public:
    CVarnholt_Send();
    ~CVarnholt_Send();
    CVarnholt_Send(const CVarnholt_Send&) = delete;
    CVarnholt_Send& operator=(const CVarnholt_Send&) = delete;

    // --- Frames -------------------------------------------------------------------------------
    void VarnSend_SetAddress(BYTE address1, BYTE address2);
    void VarnSend_BuildReadRaw(CString& out);
    void VarnSend_BuildGetStatusLong(CString& out);
    void VarnSend_ReadConfig(CString& out, BYTE blockNr);
    void VarnSend_BuildCtrlOn(CString& out);
    void VarnSend_BuildCtrlOff(CString& out);
    void VarnSend_BuildRestart(CString& out);
    void VarnSend_BuildSetAngleToZero(CString& out);
    void VarnSend_BuildStartMeasureSOSM(CString& out);
    // swapAddresses sends the program's address first, as a reply would carry it.
    void VarnSend_BuildAck(CString& out, bool swapAddresses = false);
    // Writes the doubled NACK frame into buf, which must hold 13 bytes; returns its length.
    int VarnSend_BuildNack(BYTE* buf);
    // Index 0..12 of the stream rate table; any other index keeps the current code.
    void VarnSend_SetRateCode(int index);

    // s1 and s2 over count + 1 bytes from first; s1 goes to out[0], s2 to out[1].
    static void VarnSend_CalcChecksum(const BYTE* first, BYTE* out, int count);
    // out = the frame of frame[4] + 7 bytes with every 0x02 after byte 0 doubled.
    static void VarnSend_StuffFrame(CString& out, const BYTE* frame);
    // The same doubling in place; false, and nothing changed, when the result would not fit in
    // capacity bytes.
    static bool VarnSend_StuffBuffer(BYTE* buf, int& count, int capacity);
    // Undoes the doubling of a received frame, up to the expected length.
    CString VarnSend_DeStuffReply(const CString& received) const;
    // 0 for a sound frame; 4 and 8 for a wrong s1 and s2; 16 for a string longer than 41 bytes.
    static int VarnSend_CheckReply(const CString& frame, int mode = 0);

    BYTE VarnSend_GetExpectedCmd() const { return m_ucExpectedCmd; }
    void VarnSend_SetExpectedCmd(BYTE cmd) { m_ucExpectedCmd = cmd; }
    BYTE VarnSend_GetBlockNr() const { return m_ucBlockNr; }
    int VarnSend_GetExpectedLength() const { return m_iExpectedLength; }
    void VarnSend_SetExpectedLength(int length) { m_iExpectedLength = length; }
    BYTE VarnSend_GetAddress1() const { return m_ucAddress1; }
    BYTE VarnSend_GetAddress2() const { return m_ucAddress2; }
    BYTE VarnSend_GetRateCode() const { return m_ucRateCode; }
    static BYTE VarnSend_RateCodeOfIndex(int index); // 0 outside 0..12

    // --- Configuration blocks -----------------------------------------------------------------
    static BYTE VarnSend_BlockIdOf(BYTE blockNr); // 0xFF for a number not in the table
    static CString VarnSend_PadFrame(const CString& frame);
    // Sums A and B over block bytes 0..27 into bytes 28..31.
    static void VarnSend_CalcBlockChecksum(BYTE* block);
    static int VarnSend_CheckBlock(const CString& frame);
    void VarnSend_PrepareBlockFrame(CString& frame, BYTE blockNr);
    void VarnSend_FinishBlockFrame(CString& out, const CString& frame, bool invalidate) const;

    // --- Sensor information -------------------------------------------------------------------
    // False, with nothing touched, unless the reply holds the full 21 bytes.
    static bool VarnSend_DecodeStatusLong(const CString& reply, BYTE* busAddress, BYTE* okByte,
                                          BYTE* calibState, BYTE* userCalibFlag, BYTE* noDigitalInput,
                                          BYTE* deviceKind, BYTE* oemVersion, BYTE* supportInfo,
                                          BYTE* statorType, BYTE* statorRev, BYTE* rotorType, BYTE* rotorRev,
                                          BYTE* watchdog, CString* trace);
    static void VarnSend_ReadBlockGetContentStatorHeader(const CString& reply, DWORD* modelNr,
                                                         DWORD* serialNr);
    static void VarnSend_ReadBlockGetContentStatorHardware(const CString& reply, int64_t* date,
                                                           std::tm* tmDate, BYTE* hwVariant,
                                                           BYTE* pulsesCode);
    static void VarnSend_ReadBlockGetContentStatorOperation(const CString& reply, int64_t* date,
                                                            std::tm* tmDate, BYTE* opByte6, BYTE* opByte6Bit0,
                                                            BYTE* opByte7, BYTE* opByte9Bit0, BYTE* baudCode,
                                                            BYTE* torqueMode, BYTE* angleSpeedMode,
                                                            DWORD* opWord13, DWORD* opWord15);
    static void VarnSend_ReadBlockGetContentRotorHeader(const CString& reply, DWORD* modelNr, DWORD* serialNr,
                                                        BYTE* byte8, BYTE* byte9, DWORD* rangeCode,
                                                        double* rangeValue, BYTE* accuracyCode, BYTE* byte13,
                                                        DWORD* rangeCode2, double* rangeValue2, BYTE* byte16);
    // Every field but iCheck, which the caller sets from the block check.
    static void VarnSend_ReadBlockGetContentRotorCalibFactory(const CString& reply, CalibFields& out);
    static void VarnSend_ReadBlockGetContentRotorCalibUser(const CString& reply, CalibFields& out);
    static void VarnSend_ReadBlockGetContentRotorOperation(const CString& reply, int64_t* date,
                                                           std::tm* tmDate, CString* text1, CString* text2);

    // Writers on an 'F' frame from VarnSend_PrepareBlockFrame; a null value keeps the block's
    // bytes. They return false when a given value could not be encoded (see the codecs); the
    // frame is then not fit to be sent as it stands.
    static bool VarnSend_WriteBlockSetContentStatorOperation(CString& frame, const int64_t* date,
                                                             const BYTE* opByte6, const BYTE* opByte7,
                                                             const BYTE* opByte9Bit0, const BYTE* baudCode,
                                                             const BYTE* torqueMode,
                                                             const BYTE* angleSpeedMode,
                                                             const DWORD* opWord13, const DWORD* opWord15);
    static bool VarnSend_WriteBlockSetContentRotorCalibUser(
        CString& frame, const int64_t* date, const DWORD* gain1Raw, const int* offset1, const DWORD* gain2Raw,
        const int* offset2, const DWORD* factor1Raw, const DWORD* factor2Raw, const DWORD* word17,
        const DWORD* word19, const DWORD* uncertaintyRaw, const DWORD* value23Raw);
    static bool VarnSend_WriteBlockSetContentRotorCalib(CString& frame, const int64_t* date,
                                                        const DWORD* gain1Raw, const int* offset1,
                                                        const DWORD* gain2Raw, const int* offset2,
                                                        const DWORD* factor1Raw, const DWORD* factor2Raw,
                                                        const DWORD* word17, const DWORD* word19,
                                                        const DWORD* uncertaintyRaw, const DWORD* value23Raw);

    // --- Field codecs -------------------------------------------------------------------------
    static DWORD VarnSend_DecodeU16(BYTE high, BYTE low) { return (DWORD(high) << 8) | low; }
    static int VarnSend_DecodeS16(BYTE high, BYTE low) { return static_cast<int16_t>((high << 8) | low); }
    // Above 65535: false, and 0x80 0x00 written.
    static bool VarnSend_EncodeU16(DWORD value, BYTE& high, BYTE& low);
    // Outside -32767..32767: false, and nothing written.
    static bool VarnSend_EncodeS16(int value, BYTE& high, BYTE& low);
    static void VarnSend_SplitU32(uint64_t value, BYTE* b31_24, BYTE* b23_16, BYTE* b15_8, BYTE* b7_0);
    static CString VarnSend_DecodeCodedDecimal(CString& out, DWORD value);
    static double VarnSend_CodedDecimalValue(DWORD value); // 0.0 for the empty text
    static CString VarnSend_DecodeAccuracyClass(CString& out, BYTE code, int* index, double* classValue);
    static CString VarnSend_DecodeAccuracyClass(BYTE code, int* index = nullptr,
                                                double* classValue = nullptr);
    static CString VarnSend_DecodePulsesPerRev(CString& out, BYTE code, int* index, DWORD* pulses);
    // Frame bytes 7..10 (block bytes 1..4) as seconds since 1970; the tm in local time with the
    // month 1..12 and the four-digit year.
    static void VarnSend_DecodeDate(const CString& reply, int64_t* date, std::tm* tmDate, DWORD* seconds);
    static char VarnSend_FilterTextChar(int code);
    // False, with nothing changed, for a bit number outside 0..7.
    bool VarnSend_CopyBit(BYTE& dest, int destBit, BYTE src, int srcBit) const;
    static CString VarnSend_GetDeviceName(CString& out, BYTE statorType, BYTE statorRev, BYTE deviceKind,
                                          BYTE noDigitalInput, int languageOffset);
    static CString VarnSend_GetDeviceName(BYTE statorType, BYTE statorRev, BYTE deviceKind,
                                          BYTE noDigitalInput, int languageOffset);

    CFloat32& VarnSend_Float32() { return *m_pFloat32; }

private:
    void BuildSimpleFrame(CString& out, BYTE cmd, const BYTE* data, int n) const;

    BYTE m_ucExpectedCmd = 0;
    BYTE m_ucBlockNr = 0;
    int m_iExpectedLength = 0;
    BYTE m_ucAddress1 = 0;
    BYTE m_ucAddress2 = 0;
    BYTE m_ucRateCode = 25;
    uint32_t m_uStreamParam = 0;
    BYTE m_aucBitSet[8] = {};
    BYTE m_aucBitClear[8] = {};
    std::unique_ptr<CFloat32> m_pFloat32;
};
