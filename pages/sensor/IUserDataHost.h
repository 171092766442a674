#pragma once
// What the user-data page asks of the main frame: the language, the start-up state, the busy
// cursor, messages, the shortcut keys, the stored choice of each row's view and the protocol,
// whose flows, receive chain and port the page's reads and writes go through. The frame
// implements it; a test hands the page a bridge to a protocol on a bench.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CComPort;
struct MSG;

class IUserDataHost
{
public:
    virtual ~IUserDataHost() = default;
    virtual int GetLanguageOffset() = 0;
    virtual bool IsStartUpPending() = 0;
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // A message box shown once the current message has been handled.
    virtual void ShowMessage(const CString& text, UINT flags) = 0;
    virtual bool HandleShortcutKeys(MSG* /*msg*/) { return false; }
    // Bit r set: row r shows its hexadecimal cells. Kept in the settings store by the frame.
    virtual int GetUserDataRepresentationBits() = 0;
    virtual void SetUserDataRepresentationBits(int bits) = 0;
    // The protocol; null while there is none.
    virtual CComPort* Protocol() = 0;
};
