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
    // Takes the entry when its device is new. A device the list knows already (by its identity,
    // or by its display name where it has none) keeps its entry, which is marked present and
    // follows the device to the node it has now. A node that another entry held belongs to the
    // new device from now on: the old entry is absent and has no node until its device returns.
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
    // A later name overwrites an earlier one of another entry, except that entry's display name.
    void AddKey(const CString& key, CPortDetailsEx* entry);
    void AddKeysLocked(CPortDetailsEx* e);
    // Removes every spelling of the entry's node that leads to it.
    void DropPathKeysLocked(CPortDetailsEx* e);
    // Gives the node to the entry; whichever other entry held it loses it.
    void TakePathLocked(CPortDetailsEx* e, const CString& path);

    CCriticalSection m_lock;
    CPortDetailArray m_entries;
    std::unordered_map<std::string, CPortDetailsEx*> m_keys;
    CString m_strSelection;
    CStringHistory m_hiddenPorts;
    std::vector<std::unique_ptr<IPortDiscoverySource>> m_sources;
};
