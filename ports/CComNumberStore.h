#pragma once
// Stable "COMn" numbers: each serial device keeps its number n (1 to 254) across discoveries and
// program runs, keyed by its persistent identity and kept in the settings store under
// "PortNumbers" as "COMn" = identity. A new device takes the lowest free number.

#include "platform/CString.h"

#include <map>
#include <mutex>

class CSettingsStore;

class CComNumberStore
{
public:
    static constexpr int kMaxNumber = 254;

    // Without a store the numbers last as long as this object.
    explicit CComNumberStore(CSettingsStore* store);

    // 0 when all numbers are taken.
    int NumberFor(const CString& identity);

private:
    CSettingsStore* m_pStore;
    std::mutex m_mutex;
    std::map<int, CString> m_numbers;
};
