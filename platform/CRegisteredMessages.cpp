/*
 * Hands out message numbers in order of first registration and finds names by number again, with
 * one mutex guarding both directions of the table.
 */
#include "CRegisteredMessages.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
struct CMessageTable
{
    std::mutex mutex;
    std::map<std::string, UINT> ids;
    std::vector<std::string> names;
};

CMessageTable& Table()
{
    static CMessageTable s_table;
    return s_table;
}
} // namespace

UINT RegisterMessageName(const CString& name)
{
    if (name.IsEmpty())
        return 0;
    CMessageTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.ids.find(name.str());
    if (it != t.ids.end())
        return it->second;
    // The number encodes the index in names, so the third name gets 0xC002; entries must not be
    // removed or reordered.
    const UINT id = kFirstRegisteredMessage + static_cast<UINT>(t.names.size());
    // Checked before storing, so a full table stays unchanged and known names still resolve.
    if (id > kLastRegisteredMessage)
        return 0;
    t.ids.emplace(name.str(), id);
    t.names.push_back(name.str());
    return id;
}

CString RegisteredMessageName(UINT id)
{
    CMessageTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (id < kFirstRegisteredMessage || id - kFirstRegisteredMessage >= t.names.size())
        return CString();
    return CString(t.names[id - kFirstRegisteredMessage]);
}
