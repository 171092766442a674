#pragma once
// The user-data area's frames and texts, apart from any window: the write frames, the search for
// a block reply in the receive chain, the cell and character views of a row. The sensor keeps
// the area as eight blocks of 32 raw bytes, numbers 0x40 to 0x47.

#include "platform/CString.h"
#include "platform/CodePage1252.h"
#include "platform/WinTypes.h"

#include <array>
#include <string>

constexpr int USERDATA_ROWS = 8;
constexpr int USERDATA_ROW_BYTES = 32;
constexpr BYTE USERDATA_FIRST_BLOCK = 0x40;

using UserDataRow = std::array<BYTE, USERDATA_ROW_BYTES>;

// 'K' with 'L' and 22 zero bytes: unlocks the area for the block writes. STX doubled.
CString BuildUserDataUnlockFrame(BYTE sensorAddress, BYTE programAddress);
// 'F' for block 0x40 + row with its 32 bytes. STX doubled.
CString BuildUserDataWriteFrame(BYTE sensorAddress, BYTE programAddress, int row, const UserDataRow& data);

enum class BlockReplyScan
{
    Incomplete, // no complete 'D' frame for the block yet: wait for more bytes
    Bad,        // the block's 'D' frame came with wrong addresses or sums
    Found       // the block's bytes are in out
};
// Looks for the sensor's 'D' reply of blockNr in a receive chain as it arrived (STX doubled):
// 02 44 <program> <sensor> 21 <blockNr> <32 bytes> <s1> <s2>. Frames ahead of it (an ACK, the
// reply of another block) are passed over.
BlockReplyScan FindBlockReply(const CString& chain, BYTE sensorAddress, BYTE programAddress, BYTE blockNr,
                              UserDataRow& out);
// Whether the chain holds a NACK frame.
bool ChainHoldsNack(const CString& chain);
// The complete ACK frames with sound sums in the chain.
int CountAckFrames(const CString& chain);

// A hexadecimal cell after an edit: text as it stands, caret in characters. Accepted texts give
// the cell's new text (lower case) and its byte; anything else keeps the previous text.
struct HexCellEdit
{
    bool accepted = false;
    CString text;
    BYTE value = 0;
};
HexCellEdit JudgeHexCell(const CString& typed, int caret);
CString HexCellText(BYTE value); // "%02x"

// The character view: one cp1252 character per byte, shown as UTF-8. A zero byte shows as a
// blank; a byte that is no letter, digit, punctuation or blank shows as "¤" (0xA4).
CString UserDataRowText(const UserDataRow& data);
bool IsShownAsItself(BYTE b);
// Characters of a UTF-8 text, and the character index of a byte offset into it.
int Utf8CharCount(const CString& text);
int Utf8CharIndex(const CString& text, int byteOffset);
