#pragma once
// The hidden-port history: texts that keep a port out of the comboboxes when its display name
// contains one of them.

#include "platform/CString.h"

#include <vector>

class CSettingsStore;

class CStringHistory : public std::vector<CString>
{
public:
    int Add(const CString& text);
    // Entries are equal when their parts before the first separator character are.
    int AddKeyed(const CString& text, const char* separators);
    // The first entry that occurs inside text, or -1.
    int FindContained(const CString& text);
    void Save(CSettingsStore& store) const;
    void SaveOrDelete(CSettingsStore& store) const;

    int m_iLastUsed = 0;
    int m_iLimit = 30;
};
