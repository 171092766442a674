// The configuration-block part of CVarnholt_Send: block ids, block sums, the block check and the
// making of a write frame from the last read reply of the same block.

#include "CVarnholt_Send.h"

namespace
{
// Block byte k is frame byte 6 + k.
constexpr int kBlockInFrame = 6;
constexpr int kSumsInFrame = kBlockInFrame + 28;
constexpr BYTE kInvalidateStep = 0x33;
} // namespace

BYTE CVarnholt_Send::VarnSend_BlockIdOf(BYTE blockNr)
{
    switch (blockNr)
    {
    case 0x00:
        return 0x10;
    case 0x01:
        return 0x12; // no block has the id 0x11
    case 0x02:
        return 0x13;
    case 0x03:
        return 0x14;
    case 0x04:
        return 0x15;
    case 0x80:
        return 0x40;
    case 0x81:
        return 0x41;
    case 0x82:
        return 0x42;
    case 0x83:
        return 0x43;
    default:
        return 0xFF;
    }
}

CString CVarnholt_Send::VarnSend_PadFrame(const CString& frame)
{
    CString padded = frame;
    // A short reply reads as blanks instead of running off its end.
    while (padded.GetLength() < VARN_LEN_BLOCK_FRAME)
        padded.AppendChar(' ');
    return padded;
}

void CVarnholt_Send::VarnSend_CalcBlockChecksum(BYTE* block)
{
    unsigned a = 0;
    unsigned b = 0;
    for (int i = 0; i < 28; ++i)
    {
        a += block[i];
        if (a > 65535)
            a -= 65536;
        b += a;
        // End-around carry, as in the frame checksum: 65535 itself stays.
        if (b > 65535)
            b -= 65535;
    }
    block[28] = static_cast<BYTE>(a >> 8);
    block[29] = static_cast<BYTE>(a & 0xFF);
    block[30] = static_cast<BYTE>(b >> 8);
    block[31] = static_cast<BYTE>(b & 0xFF);
}

int CVarnholt_Send::VarnSend_CheckBlock(const CString& frame)
{
    const CString padded = VarnSend_PadFrame(frame);
    const unsigned char* p = padded.bytes();
    bool allFF = true;
    bool allZero = true;
    for (int i = kBlockInFrame; i < kBlockInFrame + VARN_BLOCK_SIZE; ++i)
    {
        allFF = allFF && p[i] == 0xFF;
        allZero = allZero && p[i] == 0x00;
    }
    if (allFF || allZero)
        return VARN_BLOCK_EMPTY;

    int result = 0;
    const BYTE id = p[kBlockInFrame];
    if (id == 0x00 || id == 0xFF)
        result += 1;
    switch (id)
    {
    case 0x10:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        break;
    default:
        result += 2;
    }
    BYTE block[VARN_BLOCK_SIZE];
    for (int i = 0; i < VARN_BLOCK_SIZE; ++i)
        block[i] = p[kBlockInFrame + i];
    VarnSend_CalcBlockChecksum(block);
    if (block[28] != p[kSumsInFrame] || block[29] != p[kSumsInFrame + 1])
        result += 4;
    if (block[30] != p[kSumsInFrame + 2] || block[31] != p[kSumsInFrame + 3])
        result += 8;
    return result;
}

void CVarnholt_Send::VarnSend_PrepareBlockFrame(CString& frame, BYTE blockNr)
{
    m_ucExpectedCmd = VARN_ACK;
    m_iExpectedLength = VARN_LEN_ACK;
    frame = VarnSend_PadFrame(frame);
    frame.SetAt(1, static_cast<char>(VARN_CMD_WRITE_BLOCK));
    frame.SetAt(2, static_cast<char>(m_ucAddress1));
    frame.SetAt(3, static_cast<char>(m_ucAddress2));
    frame.SetAt(5, static_cast<char>(blockNr));
    frame.SetAt(kBlockInFrame, static_cast<char>(VarnSend_BlockIdOf(blockNr)));
}

void CVarnholt_Send::VarnSend_FinishBlockFrame(CString& out, const CString& frame, bool invalidate) const
{
    const CString padded = VarnSend_PadFrame(frame);
    BYTE f[VARN_LEN_BLOCK_FRAME];
    for (int i = 0; i < VARN_LEN_BLOCK_FRAME; ++i)
        f[i] = padded.bytes()[i];
    VarnSend_CalcBlockChecksum(f + kBlockInFrame);
    if (invalidate)
    {
        // Switching the user calibration off: both sums wrong by construction, data intact.
        for (int i = kSumsInFrame; i < kSumsInFrame + 4; ++i)
            f[i] = static_cast<BYTE>(f[i] - kInvalidateStep);
    }
    // A block frame carries 33 data bytes; a reply cut short and padded would otherwise send a
    // length byte of a blank and a frame that disagrees with its own checksum.
    f[4] = 33;
    VarnSend_CalcChecksum(f + 1, f + 38, 36);
    VarnSend_StuffFrame(out, f);
}
