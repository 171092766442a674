/*
 * Keeps a list of texts with the index of the one used last, and writes it to a settings section.
 * Adding a known text only moves m_iLastUsed.
 */
#include "CStringHistory.h"

#include "platform/CSettingsStore.h"

namespace
{
const char* const kHistorySection = "HidePorts";
}

int CStringHistory::Add(const CString& text)
{
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i] == text)
            return m_iLastUsed = static_cast<int>(i);
    push_back(text);
    return m_iLastUsed = static_cast<int>(size() - 1);
}

int CStringHistory::AddKeyed(const CString& text, const char* separators)
{
    // With separator " ", "COM3 (a)" and "COM3 (b)" share the key "COM3"; the older text stays.
    const CString key = text.SpanExcluding(separators);
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].SpanExcluding(separators) == key)
            return m_iLastUsed = static_cast<int>(i);
    push_back(text);
    return m_iLastUsed = static_cast<int>(size() - 1);
}

int CStringHistory::FindContained(const CString& text)
{
    for (size_t i = 0; i < size(); ++i)
        if (text.Find((*this)[i].str()) >= 0)
            return m_iLastUsed = static_cast<int>(i);
    // A miss leaves m_iLastUsed as it was.
    return -1;
}

void CStringHistory::Save(CSettingsStore& store) const
{
    const int count = static_cast<int>(size());
    const int start = count - m_iLimit > 0 ? count - m_iLimit : 0;
    int n = 0;
    for (int i = start; i < count; ++i)
        if (!(*this)[i].IsEmpty())
            store.WriteString(kHistorySection, CString::Formatted("file%03i", n++), (*this)[i]);
    int last = m_iLastUsed - start;
    // The last used entry is kept even when it is older than the limit: of 35 non-empty texts with
    // limit 30, file000 to file029 hold entries 5 to 34, and a last used entry 2 follows as
    // file030.
    if (m_iLastUsed < start && m_iLastUsed >= 0 && !(*this)[m_iLastUsed].IsEmpty())
    {
        store.WriteString(kHistorySection, CString::Formatted("file%03i", n), (*this)[m_iLastUsed]);
        last = n++;
    }
    store.WriteInt(kHistorySection, "files", n);
    store.WriteInt(kHistorySection, "last", last);
}

void CStringHistory::SaveOrDelete(CSettingsStore& store) const
{
    if (!empty())
        Save(store);
    else
        store.DeleteTree(kHistorySection);
}
