#pragma once
// Numbers and records shared by every port class and by the port manager's owner: the two
// owner messages, the manager's own event codes, the serial event and error bits, and the
// serial settings record in the shape the manager stores and copies.

#include "platform/CString.h"
#include "platform/WinTypes.h"

// Messages the manager sends to its owner: received bytes (wParam count, lParam pointer to the
// bytes, valid during the handler) and port events (wParam event code, lParam parameter).
constexpr UINT WM_PORT_DATA_RECEIVED = 1061;
constexpr UINT WM_PORT_EVENT = 1071;

// Events the manager raises itself; the low 16 bits carry the serial events below.
constexpr DWORD PORT_EVENT_ARRIVED = 0x10000000;
constexpr DWORD PORT_EVENT_REMOVED = 0x20000000;
constexpr DWORD PORT_EVENT_LENDING = 0x01000000;
// Received bytes were dropped (the receive queue's budget was used up); lParam their count. Sent,
// not posted, in its place between the data messages, whatever the event mask.
constexpr DWORD PORT_EVENT_RECEIVE_LOST = 0x02000000;

// Serial events, as the I/O loop reports them.
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_BREAK = 0x0040;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

// Line and device error bits of the last error check.
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;
constexpr DWORD CE_TXFULL = 0x0100;
constexpr DWORD CE_PTO = 0x0200;
constexpr DWORD CE_IOE = 0x0400;
constexpr DWORD CE_MODE = 0x8000;

// Modem-status word.
constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// Exit code of an I/O loop that ended without a stop request.
constexpr unsigned PORT_LOOP_INTERNAL_ERROR = 1359;

// Line-control values of the settings' flag word.
constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// A field of the settings' flag word: bit position in the low byte, width in the next.
enum DcbField : unsigned
{
    DCB_BINARY = 0 | 1 << 8,
    DCB_PARITY = 1 | 1 << 8,
    DCB_OUTX_CTS_FLOW = 2 | 1 << 8,
    DCB_OUTX_DSR_FLOW = 3 | 1 << 8,
    DCB_DTR_CONTROL = 4 | 2 << 8,
    DCB_DSR_SENSITIVITY = 6 | 1 << 8,
    DCB_TX_CONTINUE_ON_XOFF = 7 | 1 << 8,
    DCB_OUTX = 8 | 1 << 8,
    DCB_INX = 9 | 1 << 8,
    DCB_ERROR_CHAR = 10 | 1 << 8,
    DCB_NULL = 11 | 1 << 8,
    DCB_RTS_CONTROL = 12 | 2 << 8,
    DCB_ABORT_ON_ERROR = 14 | 1 << 8,
};

// Serial settings: 28 bytes, stored and copied whole. The defaults are the port manager's:
// 9600 baud, 8N1, parity checking on, DTR on, RTS handshake.
struct DCB
{
    DWORD DCBlength = 28;
    DWORD BaudRate = 9600;
    DWORD Flags = 0x2012;
    WORD wReserved = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    WORD wReserved1 = 0;

    DWORD Get(DcbField f) const { return (Flags >> (f & 0xFF)) & Mask(f); }
    void Set(DcbField f, DWORD value)
    {
        Flags = (Flags & ~(Mask(f) << (f & 0xFF))) | ((value & Mask(f)) << (f & 0xFF));
    }

private:
    static DWORD Mask(DcbField f) { return (1u << (f >> 8)) - 1; }
};
static_assert(sizeof(DCB) == 28, "the settings record is stored whole");

struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout = MAXDWORD;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 5000;
};

constexpr UINT WM_DEVICECHANGE = 0x0219;

// Device-change broadcasts as the manager receives them: the event code in wParam and a
// pointer to a CDeviceBroadcast in lParam.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVEPENDING = 0x8003;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
constexpr DWORD DBT_DEVTYP_PORT = 3;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;

struct CDeviceBroadcast
{
    DWORD dwDeviceType = 0; // DBT_DEVTYP_PORT: name is "COMn"; DBT_DEVTYP_DEVICEINTERFACE: a device path
    CString strName;
};
