#pragma once
// Where processes of the program meet to lend ports: one folder per channel, below
// $XDG_RUNTIME_DIR (or a private folder below the temporary folder when that is unset), in which
// every process keeps one datagram endpoint. An endpoint's handle is its name: the process id in
// the high half and a running number in the low half, so a handle that another process sends
// names the endpoint to answer without any lookup.
//
// A datagram carries one message: its name (prefix plus channel), wParam and lParam.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstdint>

class CInterProcChannel
{
public:
    static constexpr const char* kDefaultName = "C3D3BC02-282A-4A98-9BA5-DC1DD196CE22";

    // baseFolder empty: the folder of the user's session, see above.
    explicit CInterProcChannel(const CString& name = kDefaultName, const CString& baseFolder = CString());

    const CString& Name() const { return m_strName; }
    // Empty when the folder could not be made (or is not safe to use); nothing is then sent.
    const CString& Folder() const { return m_strFolder; }
    CString PathOf(HWND endpoint) const;

    // Sends to one endpoint; false when it is not there or cannot take the message now.
    bool Post(HWND endpoint, const CString& message, WPARAM wParam, LPARAM lParam) const;
    // Sends to every endpoint in the folder, the sender's own included; an endpoint whose
    // process has gone is removed. Returns how many took the message.
    int Broadcast(const CString& message, WPARAM wParam, LPARAM lParam) const;

private:
    bool SendTo(const CString& path, const CString& message, WPARAM wParam, LPARAM lParam) const;

    CString m_strName;
    CString m_strFolder;
};

// The wire form of one message. Fixed size; the name is zero-terminated inside its field.
struct CInterProcDatagram
{
    char szMessage[64];
    uint64_t wParam;
    int64_t lParam;
};

// This process's endpoint in a channel; removed again with the object.
class CInterProcEndpoint
{
public:
    explicit CInterProcEndpoint(const CInterProcChannel& channel);
    ~CInterProcEndpoint();
    CInterProcEndpoint(const CInterProcEndpoint&) = delete;
    CInterProcEndpoint& operator=(const CInterProcEndpoint&) = delete;

    // Null when no endpoint could be made.
    HWND GetSafeHwnd() const { return m_hWnd; }
    int Fd() const { return m_fd; }
    // Takes one waiting message; false when none waits. Datagrams that are not messages of the
    // channel's form are dropped on the way.
    bool Receive(CString& message, WPARAM& wParam, LPARAM& lParam);

private:
    int m_fd = -1;
    HWND m_hWnd = nullptr;
    CString m_strPath;
};
