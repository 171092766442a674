/*
 * Builds the frames that unlock and write the sensor's user-data area, searches the receive chain
 * for its answers and turns a row's bytes into cell and character texts. Outgoing data runs
 * through BuildFrame, which adds header and sums and then doubles the STX bytes. Incoming data
 * goes the other way: ForEachFrameStart finds where a frame begins, ReadFrameAt undoubles it, and
 * only then are addresses, length and sums checked. The functions keep no state between calls, so
 * a caller passes the chain collected so far and the search starts again from its first byte.
 */
#include "UserDataCodec.h"

#include "protocol/CVarnholt_Send.h"
#include "storage/ParameterSetTexts.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr BYTE STX = 0x02;
constexpr BYTE CMD_READ = 0x44;    // 'D'
constexpr BYTE CMD_WRITE = 0x46;   // 'F'
constexpr BYTE CMD_UNLOCK = 0x4B;  // 'K'
constexpr BYTE DATA_UNLOCK = 0x4C; // 'L'
constexpr BYTE CMD_NACK = 0x15;
constexpr BYTE CMD_ACK = 0x06;
// Five header bytes, no data and two sums, counted after undoubling.
constexpr int ACK_LENGTH = 7;
// Five header bytes, 33 data bytes (the block number and its 32 bytes) and two sums, counted after
// undoubling.
constexpr int BLOCK_REPLY_LENGTH = 40;

// STX, command, the two addresses, the length and the data; the sums over command..data.
CString BuildFrame(BYTE cmd, BYTE address1, BYTE address2, const std::vector<BYTE>& data)
{
    // The length is one byte, so the data must stay below 256 bytes; a block write has 33, which
    // gives 0x21.
    std::vector<BYTE> frame{STX, cmd, address1, address2, static_cast<BYTE>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    BYTE sums[2];
    CVarnholt_Send::VarnSend_CalcChecksum(frame.data() + 1, sums, static_cast<int>(data.size()) + 3);
    frame.push_back(sums[0]);
    frame.push_back(sums[1]);
    CString out;
    // Doubling comes last so that the sums cover the plain bytes; the receiving side undoubles
    // before it checks them.
    CVarnholt_Send::VarnSend_StuffFrame(out, frame.data());
    return out;
}

// Decodes one UTF-8 character at i; advances i. A broken sequence gives U+FFFD.
char32_t NextUtf8(const std::string& s, size_t& i)
{
    // The index moves on before the byte is judged, so a caller's loop advances even over a broken
    // byte.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    // The lead byte tells how many bytes follow; 0x80 to 0xBF can only continue a character and
    // gives -1 here.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC two bytes follow, c starts as
    // 2, becomes 0x82 and ends as 0x20AC.
    char32_t c = b & (0x3F >> extra);
    for (; extra > 0; --extra)
    {
        // The byte that does not fit is not consumed: the next call starts with it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

// Undoubles a frame that starts with the STX at start; the frame ends after length bytes.
// Incomplete when the chain ends first; Bad when a single STX (a new frame) comes inside it.
BlockReplyScan ReadFrameAt(const CString& chain, int start, int length, std::string& frame, int& end)
{
    const int n = chain.GetLength();
    const unsigned char* p = chain.bytes();
    // The leading STX is kept once, so an index into frame is the byte's position in the
    // protocol's frame.
    frame.assign(1, static_cast<char>(STX));
    int j = start + 1;
    while (static_cast<int>(frame.size()) < length)
    {
        if (j >= n)
            return BlockReplyScan::Incomplete;
        if (p[j] == STX)
        {
            // An STX at the very end may be half of a doubled pair or the start of a new frame;
            // only the next byte can tell.
            if (j + 1 >= n)
                return BlockReplyScan::Incomplete;
            if (p[j + 1] != STX)
            {
                // frame keeps what was read before the cut, which lets FindBlockReply look at the
                // block number.
                end = j;
                return BlockReplyScan::Bad;
            }
            ++j;
        }
        frame += static_cast<char>(p[j++]);
    }
    end = j;
    return BlockReplyScan::Found;
}

// Calls f with the offset of each frame start in the chain: a single STX, not one of a doubled
// pair. Stops when f returns false.
template <class F> void ForEachFrameStart(const CString& chain, F f)
{
    const int n = chain.GetLength();
    const unsigned char* p = chain.bytes();
    // After a frame start the scan goes on inside that frame; its doubled pairs are skipped, so an
    // STX among its data is not taken for a start.
    for (int i = 0; i < n; ++i)
    {
        if (p[i] != STX)
            continue;
        if (i + 1 < n && p[i + 1] == STX)
        {
            ++i; // a doubled data byte
            continue;
        }
        // An STX that ends the chain is reported as a start too, so f must check that a command
        // byte follows.
        if (!f(i))
            return;
    }
}
} // namespace

CString BuildUserDataUnlockFrame(BYTE sensorAddress, BYTE programAddress)
{
    std::vector<BYTE> data(23, 0);
    data[0] = DATA_UNLOCK;
    return BuildFrame(CMD_UNLOCK, sensorAddress, programAddress, data);
}

CString BuildUserDataWriteFrame(BYTE sensorAddress, BYTE programAddress, int row, const UserDataRow& bytes)
{
    // The block number leads the data: row 0 writes 0x40, row 7 writes 0x47. The row is not
    // checked here and must be 0 to 7.
    std::vector<BYTE> data{static_cast<BYTE>(USERDATA_FIRST_BLOCK + row)};
    data.insert(data.end(), bytes.begin(), bytes.end());
    return BuildFrame(CMD_WRITE, sensorAddress, programAddress, data);
}

BlockReplyScan FindBlockReply(const CString& chain, BYTE sensorAddress, BYTE programAddress, BYTE blockNr,
                              UserDataRow& out)
{
    // Stays so for an empty chain or one with only other frames. A bad reply is remembered, but a
    // sound one further on still replaces it.
    BlockReplyScan result = BlockReplyScan::Incomplete;
    const unsigned char* p = chain.bytes();
    const int n = chain.GetLength();
    ForEachFrameStart(chain,
                      [&](int i)
                      {
                          if (i + 1 >= n || p[i + 1] != CMD_READ)
                              return true;
                          std::string frame;
                          int end = 0;
                          const BlockReplyScan read = ReadFrameAt(chain, i, BLOCK_REPLY_LENGTH, frame, end);
                          // The chain ended inside this frame, so no later frame can follow it.
                          if (read == BlockReplyScan::Incomplete)
                              return false;
                          const auto* f = reinterpret_cast<const unsigned char*>(frame.data());
                          if (read == BlockReplyScan::Bad)
                          {
                              // Cut short by the next frame: judged as a bad reply only when it
                              // names the block that is awaited.
                              if (frame.size() > 5 && f[5] == blockNr)
                                  result = BlockReplyScan::Bad;
                              return true;
                          }
                          if (f[5] != blockNr)
                              return true; // another block's reply: not this one's data
                          // The reply carries the addresses in the opposite order to the request:
                          // the program first, the sensor second.
                          const bool sound = f[2] == programAddress && f[3] == sensorAddress &&
                                             f[4] == USERDATA_ROW_BYTES + 1 &&
                                             CVarnholt_Send::VarnSend_CheckReply(CString(frame)) == 0;
                          if (!sound)
                          {
                              result = BlockReplyScan::Bad;
                              return true;
                          }
                          // The bytes start behind the five header bytes and the block number. out
                          // is written only here and keeps its content on any other result.
                          std::copy_n(f + 6, USERDATA_ROW_BYTES, out.begin());
                          result = BlockReplyScan::Found;
                          return false;
                      });
    return result;
}

bool ChainHoldsNack(const CString& chain)
{
    bool nack = false;
    const unsigned char* p = chain.bytes();
    const int n = chain.GetLength();
    ForEachFrameStart(chain,
                      [&](int i)
                      {
                          // The command byte alone decides; the frame need be neither complete nor
                          // sound. The scan stops at the first hit, so a later frame cannot reset
                          // the flag.
                          nack = i + 1 < n && p[i + 1] == CMD_NACK;
                          return !nack;
                      });
    return nack;
}

int CountAckFrames(const CString& chain)
{
    int acks = 0;
    const unsigned char* p = chain.bytes();
    const int n = chain.GetLength();
    ForEachFrameStart(chain,
                      [&](int i)
                      {
                          if (i + 1 >= n || p[i + 1] != CMD_ACK)
                              return true;
                          std::string frame;
                          int end = 0;
                          // An incomplete or damaged ACK is not counted, but the scan goes on to
                          // those behind it.
                          if (ReadFrameAt(chain, i, ACK_LENGTH, frame, end) == BlockReplyScan::Found &&
                              frame[4] == 0 && CVarnholt_Send::VarnSend_CheckReply(CString(frame)) == 0)
                              ++acks;
                          return true;
                      });
    return acks;
}

CString HexCellText(BYTE value)
{
    return CString::Formatted("%02x", value);
}

HexCellEdit JudgeHexCell(const CString& typed, int caret)
{
    HexCellEdit r;
    // A digit typed behind two others leaves the caret at 3 and is refused.
    if (caret > 2)
        return r;
    const int n = typed.GetLength();
    for (int i = 0; i < n; ++i)
        if (!IsHexDigit(static_cast<BYTE>(typed.GetAt(i))))
            return r;
    // A fourth character can only come from a paste; it would make no byte.
    if (n > 3)
        return r;
    // Only typed keys arrive lowered by the cell's style; a paste or a drop can bring 'A'-'F'.
    CString lowered = typed;
    lowered.MakeLower();
    CString t = lowered;
    // A third digit replaces the one behind it. With "12" in the cell, 'a' typed in front gives
    // "a12" with the caret at 1 and becomes "a2"; typed between it gives "1a2" with the caret at 2
    // and becomes "1a".
    if (n == 3)
        t = caret >= 2 ? lowered.Left(2) : CString(lowered.Mid(0, 1)) + lowered.Mid(2, 1);
    auto digit = [](char c) { return c < 'a' ? c - '0' : c - 'a' + 10; };
    // A short text counts as the low digit: "a" stays "a" and gives 0x0A, an empty text gives 0.
    const char high = t.GetLength() >= 2 ? t.GetAt(0) : '0';
    const char low = t.GetLength() >= 2 ? t.GetAt(1) : t.GetLength() == 1 ? t.GetAt(0) : '0';
    r.accepted = true;
    r.text = t;
    r.value = static_cast<BYTE>(16 * digit(high) + digit(low));
    return r;
}

bool IsShownAsItself(BYTE b)
{
    if (b == 0x20 || b == 0xA0)
        return true;
    if (b < 0x20 || b == 0x7F)
        return false;
    // From here the code page decides; a byte it maps to 0 is shown as the substitute character.
    return UnicodeOfCp1252(b) != 0;
}

CString UserDataRowText(const UserDataRow& data)
{
    // One character per byte, so character n of the text stands for byte n of the row, although
    // its UTF-8 form may be longer.
    std::string bytes;
    for (BYTE b : data)
        bytes += static_cast<char>(b == 0 ? 0x20 : IsShownAsItself(b) ? b : 0xA4);
    return Utf8OfCp1252(bytes);
}

int Utf8CharCount(const CString& text)
{
    return Utf8CharIndex(text, text.GetLength());
}

int Utf8CharIndex(const CString& text, int byteOffset)
{
    const std::string s = text.str();
    int chars = 0;
    // An offset inside a character counts that character whole: for 'a' followed by a two-byte
    // letter, offset 2 gives 2. An offset past the end gives the full count.
    for (size_t i = 0; i < s.size() && static_cast<int>(i) < byteOffset; ++chars)
        NextUtf8(s, i);
    return chars;
}
