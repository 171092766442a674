#pragma once
// The Linux serial calls the serial back end makes, kept apart because the kernel's termios2
// header cannot share a translation unit with the C library's termios. Every function returns
// false with errno set when the call fails.

#include "PortDefs.h"

namespace SerialLine
{
// Raw mode with the settings' rate (any rate, through BOTHER), data bits, parity, stop bits and
// flow control. Bad values (data bits outside 5-8, unknown parity or stop bits, rate 0) fail
// with EINVAL before anything is changed.
bool Apply(int fd, const DCB& settings);
// Sets DTR and RTS as the settings' line controls ask. A pseudo-terminal has no modem lines,
// so the caller treats a failure as "not available".
bool ApplyLines(int fd, const DCB& settings);
bool InQueue(int fd, unsigned& count);
bool OutQueue(int fd, unsigned& count);
// Modem lines as MS_ bits.
bool ModemStatus(int fd, DWORD& status);
bool SetLine(int fd, int tiocmBit, bool on);
int DtrBit();
int RtsBit();
bool SetBreak(int fd, bool on);
bool FlushInput(int fd);
// Counts of line errors since the device was opened: frame, overrun, parity, buffer overrun, break.
struct Counters
{
    int frame = 0, overrun = 0, parity = 0, bufOverrun = 0, brk = 0;
};
bool GetCounters(int fd, Counters& out);
bool SetExclusive(int fd, bool on);
} // namespace SerialLine
