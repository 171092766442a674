#include "platform/CMessageMap.h"
#include "platform/CRegisteredMessages.h"
#include "ports/CInterProcMsg.h"

#include <gtest/gtest.h>
#include <set>

TEST(RegisteredMessages, WindowAndPortMessagesShareOneTable)
{
    // Registered in turns from both sides: every name has its own number, and either side
    // finds the other's.
    std::set<UINT> seen;
    for (int i = 0; i < 20; ++i)
    {
        const CString name = CString::Formatted("TormedaTable%d", i);
        const UINT id =
            i % 2 ? RegisterWindowMessage(name.GetString()) : CInterProcMsg::RegisterMessage(name);
        ASSERT_GE(id, kFirstRegisteredMessage) << i;
        EXPECT_TRUE(seen.insert(id).second) << "two names share " << id;
        EXPECT_EQ(RegisterWindowMessage(name.GetString()), id);
        EXPECT_EQ(CInterProcMsg::RegisterMessage(name), id);
        EXPECT_EQ(CInterProcMsg::MessageName(id), name);
    }
    // The lending channel's three messages differ from every window message.
    const CInterProcMsg lending("TormedaTableChannel");
    for (UINT id : {lending.m_uQuery, lending.m_uReply, lending.m_uReturn})
        EXPECT_TRUE(seen.insert(id).second) << id;
    EXPECT_EQ(RegisterWindowMessage("Query_TormedaTableChannel"), lending.m_uQuery);
    EXPECT_EQ(RegisterMessageName(CString()), 0u);
    EXPECT_EQ(RegisteredMessageName(0x1234), CString());
}
