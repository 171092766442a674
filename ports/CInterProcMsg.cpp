/*
 * Registers the three message names built from one channel when the object is constructed, and
 * looks numbers and names up in either direction.
 */
#include "CInterProcMsg.h"

#include "platform/CRegisteredMessages.h"

CInterProcMsg::CInterProcMsg(const CString& channel)
    : m_uQuery(RegisterMessage("Query_" + channel)), m_uReply(RegisterMessage("Reply_" + channel)),
      m_uReturn(RegisterMessage("Return_" + channel)), m_strChannel(channel)
{
}

UINT CInterProcMsg::RegisterMessage(const CString& name)
{
    return RegisterMessageName(name);
}

CString CInterProcMsg::MessageName(UINT id)
{
    return RegisteredMessageName(id);
}
