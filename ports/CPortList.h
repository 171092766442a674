#pragma once
// The ports of the machine as the program knows them: filled by discovery sources, found by any
// of their names in any letter case, marked present or absent by device broadcasts, never
// shrunk while the program runs. Every read and write goes through the list's lock, since
// discovery also runs on the device-change thread.

#include "CPortDetailsEx.h"
#include "CStringHistory.h"

#include "platform/CSync.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CPortList;
class IPortComboBox;

// One way of finding ports (serial ttys, extra devices, HID, bulk); Refresh runs them in the
// order they were added.
class IPortDiscoverySource
{
public:
    virtual ~IPortDiscoverySource() = default;
    virtual void Discover(CPortList& list) = 0;
};

class CPortList
{
public:
    CPortList() = default;
    ~CPortList();
    CPortList(const CPortList&) = delete;
    CPortList& operator=(const CPortList&) = delete;

    void AddSource(std::unique_ptr<IPortDiscoverySource> source);
    bool Refresh();
    // Takes the entry; an entry whose display name is known already only marks that one present.
    void Add(std::unique_ptr<CPortDetailsEx> entry);

    // The entry stays valid until Clear (entries are never removed before).
    CPortDetailsEx* Find(const CString& name);
    CString GetDisplayName(const CString& name);
    CString GetDevicePath(const CString& name);
    bool Contains(const CString& name);
    bool SetPresent(const CString& name, bool present);
    bool IsPresent(const CString& name);
    bool SameEntry(const CString& a, const CString& b);
    PortFactory GetFactory(const CString& name);
    void FillComboBox(IPortComboBox* combo, bool reset);
    void Clear();
    size_t GetCount();
    // Refreshes when the list does not have the name.
    void MakeKnown(const CString& name);

    CStringHistory& HiddenPorts() { return m_hiddenPorts; }

private:
    CPortDetailsEx* FindLocked(const CString& name);
    void AddKey(const CString& key, CPortDetailsEx* entry) { m_keys[key.str()] = entry; }

    CCriticalSection m_lock;
    CPortDetailArray m_entries;
    std::unordered_map<std::string, CPortDetailsEx*> m_keys;
    CString m_strSelection;
    CStringHistory m_hiddenPorts;
    std::vector<std::unique_ptr<IPortDiscoverySource>> m_sources;
};
