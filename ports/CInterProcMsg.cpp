#include "CInterProcMsg.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;

struct CMessageRegistry
{
    std::mutex mutex;
    std::map<std::string, UINT> ids;
    std::vector<std::string> names;
};

CMessageRegistry& Registry()
{
    static CMessageRegistry s_registry;
    return s_registry;
}
} // namespace

CInterProcMsg::CInterProcMsg(const CString& channel)
    : m_uQuery(RegisterMessage("Query_" + channel)), m_uReply(RegisterMessage("Reply_" + channel)),
      m_uReturn(RegisterMessage("Return_" + channel)), m_strChannel(channel)
{
}

UINT CInterProcMsg::RegisterMessage(const CString& name)
{
    if (name.IsEmpty())
        return 0;
    CMessageRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.ids.find(name.str());
    if (it != r.ids.end())
        return it->second;
    const UINT id = kFirstRegistered + static_cast<UINT>(r.names.size());
    if (id > kLastRegistered)
        return 0;
    r.ids.emplace(name.str(), id);
    r.names.push_back(name.str());
    return id;
}

CString CInterProcMsg::MessageName(UINT id)
{
    CMessageRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (id < kFirstRegistered || id - kFirstRegistered >= r.names.size())
        return CString();
    return CString(r.names[id - kFirstRegistered]);
}
