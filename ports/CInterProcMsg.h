#pragma once
// The three messages that processes of the program exchange to lend a port: a query for a port,
// the reply that it has been closed for the asker, and its return. Each is known by the name
// prefix plus the channel name; its number is the one this process registered for that name.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CInterProcMsg
{
public:
    explicit CInterProcMsg(const CString& channel);
    virtual ~CInterProcMsg() = default;
    CInterProcMsg(const CInterProcMsg&) = delete;
    CInterProcMsg& operator=(const CInterProcMsg&) = delete;

    // The number of a message name from the process's one table of registered messages, which
    // window messages share (platform/CRegisteredMessages.h); 0 for an empty name or a full table.
    static UINT RegisterMessage(const CString& name);
    // The name a number was registered for; empty when it was not.
    static CString MessageName(UINT id);

    const CString& Channel() const { return m_strChannel; }

    UINT m_uQuery;
    UINT m_uReply;
    UINT m_uReturn;

protected:
    CString m_strChannel;
};
