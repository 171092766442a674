// The frame part of CVarnholt_Send: builders, expected replies, checksum and STX doubling.

#include "CFloat32.h"
#include "CVarnholt_Send.h"

#include <cstring>

namespace
{
// The index tests in VarnSend_RateCodeOfIndex and VarnSend_SetRateCode use the literal 12, so a
// longer table needs both changed.
const BYTE kRateCodes[13] = {1, 2, 4, 5, 10, 20, 25, 27, 50, 100, 151, 200, 250};
// Offsets in a frame before doubling.
constexpr int kOffLength = 4;
constexpr int kOffData = 5;
// The longest frame that VarnSend_CheckReply examines: a block frame and its slack.
constexpr int kCheckLimit = 41;
} // namespace

// The masks are built once for VarnSend_CopyBit: entry 3 is 0x08 in the set table and 0xF7 in the
// clear table.
CVarnholt_Send::CVarnholt_Send() : m_pFloat32(std::make_unique<CFloat32>())
{
    for (int i = 0; i < 8; ++i)
    {
        m_aucBitSet[i] = static_cast<BYTE>(1u << i);
        m_aucBitClear[i] = static_cast<BYTE>(~(1u << i));
    }
}

// Defined here because destroying a unique_ptr needs the complete CFloat32, which this source file
// includes.
CVarnholt_Send::~CVarnholt_Send() = default;

// Takes effect for frames built afterwards; a frame already built keeps its old addresses and
// checksum.
void CVarnholt_Send::VarnSend_SetAddress(BYTE address1, BYTE address2)
{
    m_ucAddress1 = address1;
    m_ucAddress2 = address2;
}

// Lays out STX, command, two address bytes, length, n data bytes and two sums, 7 + n bytes before
// doubling. n must be 0 to 255 because the length is one byte; data may be null when n is 0. Being
// const, it leaves the expected reply to the calling builder.
void CVarnholt_Send::BuildSimpleFrame(CString& out, BYTE cmd, const BYTE* data, int n) const
{
    BYTE frame[7 + 255];
    frame[0] = VARN_STX;
    frame[1] = cmd;
    frame[2] = m_ucAddress1;
    frame[3] = m_ucAddress2;
    frame[kOffLength] = static_cast<BYTE>(n);
    if (n > 0)
        std::memcpy(frame + kOffData, data, static_cast<size_t>(n));
    // The sums skip the STX. The third argument is the last index, not a count: with one data byte
    // it is 4, covering command, both addresses, length and data.
    VarnSend_CalcChecksum(frame + 1, frame + kOffData + n, n + 3);
    VarnSend_StuffFrame(out, frame);
}

void CVarnholt_Send::VarnSend_BuildReadRaw(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_RAW;
    m_iExpectedLength = VARN_LEN_RAW;
    BuildSimpleFrame(out, VARN_CMD_RAW, nullptr, 0);
}

void CVarnholt_Send::VarnSend_BuildGetStatusLong(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_STATUS_LONG;
    m_iExpectedLength = VARN_LEN_STATUS_LONG;
    BuildSimpleFrame(out, VARN_CMD_STATUS_LONG, nullptr, 0);
}

// The block number travels as the only data byte and is also kept in m_ucBlockNr. The expected
// length is that of a whole block frame, counted before doubling.
void CVarnholt_Send::VarnSend_ReadConfig(CString& out, BYTE blockNr)
{
    m_ucExpectedCmd = VARN_CMD_READ_BLOCK;
    m_iExpectedLength = VARN_LEN_BLOCK_FRAME;
    m_ucBlockNr = blockNr;
    BuildSimpleFrame(out, VARN_CMD_READ_BLOCK, &blockNr, 1);
}

void CVarnholt_Send::VarnSend_BuildCtrlOn(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_CONTROL;
    const BYTE on = 1;
    BuildSimpleFrame(out, VARN_CMD_CONTROL, &on, 1);
}

void CVarnholt_Send::VarnSend_BuildCtrlOff(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_CONTROL;
    const BYTE off = 0;
    BuildSimpleFrame(out, VARN_CMD_CONTROL, &off, 1);
}

void CVarnholt_Send::VarnSend_BuildRestart(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_RESTART;
    BuildSimpleFrame(out, VARN_CMD_RESTART, nullptr, 0);
}

void CVarnholt_Send::VarnSend_BuildSetAngleToZero(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_ANGLE_ZERO;
    BuildSimpleFrame(out, VARN_CMD_ANGLE_ZERO, nullptr, 0);
}

// The rate code is the one last stored by VarnSend_SetRateCode. The stream parameter goes out high
// byte first and is cut to 16 bits: 0x1234 is sent as 0x12, 0x34.
void CVarnholt_Send::VarnSend_BuildStartMeasureSOSM(CString& out)
{
    m_ucExpectedCmd = VARN_CMD_STREAM;
    const BYTE data[5] = {3, m_ucRateCode, static_cast<BYTE>((m_uStreamParam >> 8) & 0xFF),
                          static_cast<BYTE>(m_uStreamParam & 0xFF), 0x43};
    BuildSimpleFrame(out, VARN_CMD_STREAM, data, 5);
}

// Swapping exchanges the two address bytes before the sums are taken, since the second sum depends
// on byte order.
void CVarnholt_Send::VarnSend_BuildAck(CString& out, bool swapAddresses)
{
    m_ucExpectedCmd = VARN_ACK;
    m_iExpectedLength = VARN_LEN_ACK;
    BYTE frame[7] = {VARN_STX, VARN_ACK, m_ucAddress1, m_ucAddress2, 0, 0, 0};
    if (swapAddresses)
    {
        frame[2] = m_ucAddress2;
        frame[3] = m_ucAddress1;
    }
    VarnSend_CalcChecksum(frame + 1, frame + kOffData, 3);
    VarnSend_StuffFrame(out, frame);
}

// Writes into the caller's raw buffer, which must have room for 13 bytes: seven frame bytes, six
// of which may double. The returned count includes the doubled bytes and is the number to send.
int CVarnholt_Send::VarnSend_BuildNack(BYTE* buf)
{
    m_ucExpectedCmd = VARN_NACK;
    m_iExpectedLength = VARN_LEN_NACK;
    buf[0] = VARN_STX;
    buf[1] = VARN_NACK;
    buf[2] = m_ucAddress1;
    buf[3] = m_ucAddress2;
    buf[kOffLength] = 0;
    VarnSend_CalcChecksum(buf + 1, buf + kOffData, 3);
    int count = 7;
    VarnSend_StuffBuffer(buf, count, 13); // at most six doubled bytes: always fits
    return count;
}

// An index outside 0 to 12 gives 0, which is not a code in the table.
BYTE CVarnholt_Send::VarnSend_RateCodeOfIndex(int index)
{
    return (index >= 0 && index <= 12) ? kRateCodes[index] : 0;
}

// An index outside the table is ignored and the previous rate code stays in force.
void CVarnholt_Send::VarnSend_SetRateCode(int index)
{
    if (index >= 0 && index <= 12)
        m_ucRateCode = kRateCodes[index];
}

// Sums count + 1 bytes, since the loop includes index count. The first sum wraps by 256, the
// second adds up the running first sums. For 200, 100, 50 the first runs 200, 44, 94 and the
// second 200, 244, 83, so the result is 94 and 83. One subtraction per step suffices because
// neither sum exceeds 510 before it.
void CVarnholt_Send::VarnSend_CalcChecksum(const BYTE* first, BYTE* out, int count)
{
    unsigned s1 = 0;
    unsigned s2 = 0;
    for (int i = 0; i <= count; ++i)
    {
        s1 += first[i];
        if (s1 > 255)
            s1 -= 256;
        s2 += s1;
        // End-around carry: the running sum wraps by 255, so 255 itself stays.
        if (s2 > 255)
            s2 -= 255;
    }
    out[0] = static_cast<BYTE>(s1);
    out[1] = static_cast<BYTE>(s2);
}

// Takes the size from the frame's own length byte, so that byte must be set before the call.
// Doubling comes after the checksum and leaves the length byte alone; both describe the undoubled
// frame. The leading STX stays single, which marks the start.
void CVarnholt_Send::VarnSend_StuffFrame(CString& out, const BYTE* frame)
{
    const int total = frame[kOffLength] + 7;
    std::string s;
    s.reserve(static_cast<size_t>(total) * 2);
    s.push_back(static_cast<char>(frame[0]));
    for (int i = 1; i < total; ++i)
    {
        s.push_back(static_cast<char>(frame[i]));
        if (frame[i] == VARN_STX)
            s.push_back(static_cast<char>(VARN_STX));
    }
    out = CString(std::move(s));
}

// The size is worked out first, so a false result leaves buffer and count unchanged.
bool CVarnholt_Send::VarnSend_StuffBuffer(BYTE* buf, int& count, int capacity)
{
    if (count <= 0)
        return true;
    int needed = count;
    for (int i = 1; i < count; ++i)
        if (buf[i] == VARN_STX)
            ++needed;
    if (needed > capacity)
        return false;
    // The copy is needed because each doubled byte pushes the writing position ahead of the
    // reading one and would overwrite bytes not yet read.
    const std::string copy(reinterpret_cast<const char*>(buf), static_cast<size_t>(count));
    int out = 1;
    for (int i = 1; i < count; ++i)
    {
        const BYTE b = static_cast<BYTE>(copy[static_cast<size_t>(i)]);
        buf[out++] = b;
        if (b == VARN_STX)
            buf[out++] = VARN_STX;
    }
    count = out;
    return true;
}

// Undoes the doubling and stops at m_iExpectedLength bytes, counted after each pair is merged. The
// builder of the matching request must therefore have run before; bytes beyond that length are
// dropped. A single STX inside the reply is kept as it is.
CString CVarnholt_Send::VarnSend_DeStuffReply(const CString& received) const
{
    const int length = received.GetLength();
    if (length == 0)
        return CString();
    const unsigned char* p = received.bytes();
    std::string out;
    out.push_back(static_cast<char>(p[0]));
    for (int i = 1; i < length && static_cast<int>(out.size()) < m_iExpectedLength; ++i)
    {
        out.push_back(static_cast<char>(p[i]));
        if (p[i] == VARN_STX && i + 1 < length && p[i + 1] == VARN_STX)
            ++i;
    }
    return CString(std::move(out));
}

// Expects a frame with the doubling already removed, because the length byte counts undoubled
// bytes. Mode 0 takes the received sums from the last two bytes, so extra bytes at the end make
// the check fail. Other modes find them through the length byte and tolerate a tail. The result is
// 0 only when both sums agree.
int CVarnholt_Send::VarnSend_CheckReply(const CString& frame, int mode)
{
    const int length = frame.GetLength();
    if (mode == 0 && length > kCheckLimit)
        return VARN_CHECK_TOO_LONG;
    // A frame shorter than its own length byte says cannot be verified; it must never pass.
    if (length < 7)
        return VARN_CHECK_S1 | VARN_CHECK_S2;
    const unsigned char* p = frame.bytes();
    const int n = p[kOffLength];
    if (mode != 0 && n > 33)
        return VARN_CHECK_TOO_LONG;
    if (length < n + 7)
        return VARN_CHECK_S1 | VARN_CHECK_S2;
    BYTE received[2];
    if (mode == 0)
    {
        received[0] = p[length - 2];
        received[1] = p[length - 1];
    }
    else
    {
        received[0] = p[kOffData + n];
        received[1] = p[kOffData + n + 1];
    }
    BYTE computed[2];
    VarnSend_CalcChecksum(p + 1, computed, n + 3);
    int result = 0;
    if (computed[0] != received[0])
        result += VARN_CHECK_S1;
    if (computed[1] != received[1])
        result += VARN_CHECK_S2;
    return result;
}

// Changes just the one target bit: a set source bit copied to bit 3 turns 0x00 into 0x08, a clear
// one turns 0xFF into 0xF7. A bit number outside 0 to 7 returns false and leaves dest alone.
bool CVarnholt_Send::VarnSend_CopyBit(BYTE& dest, int destBit, BYTE src, int srcBit) const
{
    if (destBit < 0 || destBit > 7 || srcBit < 0 || srcBit > 7)
        return false;
    if (src & m_aucBitSet[srcBit])
        dest |= m_aucBitSet[destBit];
    else
        dest &= m_aucBitClear[destBit];
    return true;
}
