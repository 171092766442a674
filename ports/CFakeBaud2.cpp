/*
 * Keeps one table for the whole process that says how a port's requested baud rate is replaced by
 * another. FixBaud fetches the port's entry and applies Map; SaveAll writes the table to the
 * settings store, with ToText giving the text of each entry. SetEntry, GetEntry and SaveAll each
 * hold the table's mutex while they use it.
 */
#include "CFakeBaud2.h"

#include "platform/CSettingsStore.h"

#include <map>
#include <mutex>

namespace
{
struct Table
{
    std::mutex mutex;
    std::map<CString, CFakeBaud2> entries;
};

Table& TheTable()
{
    static Table s_table;
    return s_table;
}

const char* const kFakeBaudSection = "SpecialBaudrates";
} // namespace

DWORD CFakeBaud2::Map(DWORD requested) const
{
    if (m_bIdentity)
        return requested;
    // A pair with an actual rate of 0 ends the list. With one pair from 38400 to 250000 and a
    // factor of 1.5, 38400 gives 250000 and 9600 gives 14400; the cast drops any fraction.
    for (const RatePair& p : m_aPairs)
    {
        if (p.dwActual == 0)
            break;
        if (p.dwRequested == requested)
            return p.dwActual;
    }
    return static_cast<DWORD>(requested * m_dFactor);
}

CString CFakeBaud2::ToText() const
{
    bool allZero = true;
    for (const RatePair& p : m_aPairs)
        allZero = allZero && p.dwActual == 0 && p.dwRequested == 0;
    if (m_dFactor == 1.0 && allZero)
        return CString();
    CString text;
    text.Format(",%i,%.14G,%i", static_cast<int>(m_bIdentity), m_dFactor, 4);
    for (const RatePair& p : m_aPairs)
        text.AppendFormat(",%i,%i", static_cast<int>(p.dwActual), static_cast<int>(p.dwRequested));
    return text;
}

void CFakeBaud2::SetEntry(const CString& portName, const CFakeBaud2& entry)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.entries[portName] = entry;
}

CFakeBaud2 CFakeBaud2::GetEntry(const CString& portName)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // For an unknown name operator[] inserts a new entry and returns that.
    return t.entries[portName];
}

DWORD CFakeBaud2::FixBaud(const CString& portName, DWORD rate)
{
    return GetEntry(portName).Map(rate);
}

void CFakeBaud2::SaveAll(CSettingsStore& store)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const int old = store.GetInt(kFakeBaudSection, "NumEntries", 0);
    // The old numbered values go first, since a shorter table would leave some behind: after 3 old
    // entries and 1 new one, only Special0 remains.
    for (int i = 0; i < old; ++i)
        store.DeleteValue(kFakeBaudSection, CString::Formatted("Special%i", i));
    if (t.entries.empty())
    {
        store.DeleteTree(kFakeBaudSection);
        return;
    }
    int k = 0;
    for (const auto& [name, entry] : t.entries)
    {
        CString text = entry.ToText();
        // Skipped entries use no number, so the written ones run from Special0 without a gap.
        if (text.IsEmpty())
            continue;
        store.WriteString(kFakeBaudSection, CString::Formatted("Special%i", k++), name + text);
    }
    if (k > 0)
        store.WriteInt(kFakeBaudSection, "NumEntries", k);
    else
        store.DeleteTree(kFakeBaudSection);
}
