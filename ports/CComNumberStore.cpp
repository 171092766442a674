/*
 * The constructor loads the saved numbers once into a map; NumberFor then answers from that map
 * under the lock and writes each newly taken number to the store at once.
 */
#include "CComNumberStore.h"

#include "platform/CSettingsStore.h"
#include "platform/CTrace.h"

namespace
{
const char* const kSection = "PortNumbers";
}

CComNumberStore::CComNumberStore(CSettingsStore* store) : m_pStore(store)
{
    if (!m_pStore)
        return;
    for (int n = 1; n <= kMaxNumber; ++n)
    {
        CString id = m_pStore->GetString(kSection, CString::Formatted("COM%i", n));
        if (!id.IsEmpty())
            m_numbers[n] = id;
    }
}

int CComNumberStore::NumberFor(const CString& identity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [n, id] : m_numbers)
        if (id == identity)
            return n;
    for (int n = 1; n <= kMaxNumber; ++n)
    {
        // Loaded numbers count as taken even if their device is absent: with 1 and 3 held, a
        // newcomer gets 2.
        if (m_numbers.count(n))
            continue;
        m_numbers[n] = identity;
        if (m_pStore)
            m_pStore->WriteString(kSection, CString::Formatted("COM%i", n), identity);
        return n;
    }
    Trace(TraceLevel::Warning, "ports: no free COM number for %s", identity.GetString());
    return 0;
}
