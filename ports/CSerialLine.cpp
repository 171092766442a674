/*
 * Translates DCB settings and line requests into ioctl calls on a descriptor that the caller opens
 * and closes; no state is kept here. Apply checks the settings, then reads the kernel's termios2,
 * edits it and writes it back in one call. ApplyLines sets DTR and RTS separately and leaves RTS
 * alone under hardware handshake. The functions with an out parameter write it only on success.
 */
#include "CSerialLine.h"

#include <asm/termbits.h>
#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace SerialLine
{
bool Apply(int fd, const DCB& s)
{
    tcflag_t size;
    switch (s.ByteSize)
    {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        errno = EINVAL;
        return false;
    }
    if (s.Parity > SPACEPARITY || s.StopBits > TWOSTOPBITS || s.BaudRate == 0)
    {
        errno = EINVAL;
        return false;
    }
    struct termios2 t;
    // Starts from the current settings so that flags and control characters not named below keep
    // their values.
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;

    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The old rate code must go before BOTHER is ORed in, or the bits would mix. The shifted mask
    // is the input rate's field.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    // BOTHER in both fields makes the kernel take the plain numbers in c_ispeed and c_ospeed, so
    // 250000 works like 9600. CLOCAL keeps a missing carrier from blocking or hanging up the line.
    t.c_cflag |= size | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = s.BaudRate;
    t.c_ospeed = s.BaudRate;
    switch (s.Parity)
    {
    case ODDPARITY:
        t.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        t.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        // CMSPAR fixes the parity bit: at one with PARODD, at zero without it.
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Only the check of received bytes depends on DCB_PARITY; the parity bit is sent either way.
    if (s.Parity != NOPARITY && s.Get(DCB_PARITY))
        t.c_iflag |= INPCK;
    // There is no 1.5 stop bits setting; the UART gives 1.5 for two stop bits at five data bits.
    if (s.StopBits != ONESTOPBIT)
        t.c_cflag |= CSTOPB;
    // CRTSCTS covers both directions: CTS holds our output, RTS tells the far end to hold.
    if (s.Get(DCB_OUTX_CTS_FLOW) || s.Get(DCB_RTS_CONTROL) == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    if (s.Get(DCB_OUTX))
        t.c_iflag |= IXON;
    if (s.Get(DCB_INX))
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(s.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(s.XoffChar);
    // Reads return at once with what is there; the loop only reads when poll says so.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // TCSETS2 takes effect at once and does not wait for pending output.
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool ApplyLines(int fd, const DCB& s)
{
    // Any setting but "disable" raises DTR, handshake included.
    bool ok = SetLine(fd, TIOCM_DTR, s.Get(DCB_DTR_CONTROL) != DTR_CONTROL_DISABLE);
    // With CRTSCTS the driver drives RTS itself.
    if (s.Get(DCB_RTS_CONTROL) != RTS_CONTROL_HANDSHAKE)
        ok = SetLine(fd, TIOCM_RTS, s.Get(DCB_RTS_CONTROL) != RTS_CONTROL_DISABLE) && ok;
    // SetLine stands before "&& ok" above so that RTS is set even when DTR failed.
    return ok;
}

bool InQueue(int fd, unsigned& count)
{
    int n = 0;
    if (ioctl(fd, TIOCINQ, &n) != 0)
        return false;
    count = n < 0 ? 0 : static_cast<unsigned>(n);
    return true;
}

bool OutQueue(int fd, unsigned& count)
{
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) != 0)
        return false;
    count = n < 0 ? 0 : static_cast<unsigned>(n);
    return true;
}

bool ModemStatus(int fd, DWORD& status)
{
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0)
        return false;
    status = ((bits & TIOCM_CTS) ? MS_CTS_ON : 0) | ((bits & TIOCM_DSR) ? MS_DSR_ON : 0) |
             ((bits & TIOCM_RNG) ? MS_RING_ON : 0) | ((bits & TIOCM_CD) ? MS_RLSD_ON : 0);
    return true;
}

bool SetLine(int fd, int tiocmBit, bool on)
{
    int bit = tiocmBit;
    // TIOCMBIS and TIOCMBIC change just the bit given, so DTR and RTS can be switched without
    // reading the other first.
    return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

// Lets callers name the line for SetLine without including the kernel header.
int DtrBit()
{
    return TIOCM_DTR;
}
int RtsBit()
{
    return TIOCM_RTS;
}

bool SetBreak(int fd, bool on)
{
    return ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0;
}

bool FlushInput(int fd)
{
    return ioctl(fd, TCFLSH, TCIFLUSH) == 0;
}

bool GetCounters(int fd, Counters& out)
{
    serial_icounter_struct c{};
    if (ioctl(fd, TIOCGICOUNT, &c) != 0)
        return false;
    out.frame = c.frame;
    out.overrun = c.overrun;
    out.parity = c.parity;
    out.bufOverrun = c.buf_overrun;
    out.brk = c.brk;
    return true;
}

bool SetExclusive(int fd, bool on)
{
    // While this is set, further opens of the device fail with EBUSY, except for privileged
    // processes.
    return ioctl(fd, on ? TIOCEXCL : TIOCNXCL) == 0;
}
} // namespace SerialLine
