/*
 * Keeps the known ports as owned entries and finds them through m_keys, a map from name spellings
 * to raw pointers to those entries. Refresh runs the sources against the list; Add either merges
 * an entry into a known one or stores it, and the key helpers keep the map in step with node
 * changes. The methods ending in Locked expect the caller to hold m_lock, which must be re-entrant
 * because locked methods call one another.
 */
#include "CPortList.h"

#include "CPort.h"
#include "IPortComboBox.h"

CPortList::~CPortList()
{
    Clear();
}

void CPortList::AddSource(std::unique_ptr<IPortDiscoverySource> source)
{
    CCritLock lock(m_lock);
    m_sources.push_back(std::move(source));
}

bool CPortList::Refresh()
{
    // Held through the whole discovery, so other threads see the list only before or after it. A
    // source that calls Add takes the lock again on the same thread.
    CCritLock lock(m_lock);
    for (auto& source : m_sources)
        source->Discover(*this);
    return true;
}

void CPortList::Add(std::unique_ptr<CPortDetailsEx> entry)
{
    // Filled in before the search below, which compares display names when the entry has no
    // identity.
    if (entry->strDisplayName.IsEmpty())
        entry->strDisplayName = entry->strPortName + "   " + entry->strDescription;
    CCritLock lock(m_lock);
    CPortDetailsEx* known = nullptr;
    if (!entry->strIdentity.IsEmpty())
    {
        for (auto& e : m_entries)
            if (e->strIdentity == entry->strIdentity)
                known = e.get();
    }
    else
    {
        // Only the display name says it is the same device; a port name, node or friendly name
        // of another entry spelled the same does not.
        for (auto& e : m_entries)
            if (e->strDisplayName == entry->strDisplayName)
                known = e.get();
    }
    if (known)
    {
        if (known->strDevicePath != entry->strDevicePath)
        {
            // The device came back on another node: its names lead there now. The names it had
            // before stay known, so that a caller holding one still finds it.
            TakePathLocked(known, entry->strDevicePath);
            // An entry matched by identity may carry new texts; one matched by display name
            // already shares that name.
            if (!entry->strIdentity.IsEmpty())
            {
                known->strDescription = entry->strDescription;
                known->strFriendlyName = entry->strFriendlyName;
                known->strDisplayName = entry->strDisplayName;
            }
            // Needed after TakePathLocked, which dropped the keys of the old node, and for the
            // texts just copied.
            AddKeysLocked(known);
        }
        known->bPresent = true;
        return;
    }
    // The map keeps this raw pointer. It stays good after the move below and when the vector
    // grows, since the entry itself does not move in memory.
    CPortDetailsEx* e = entry.get();
    e->bPresent = true;
    TakePathLocked(e, e->strDevicePath);
    AddKeysLocked(e);
    m_entries.push_back(std::move(entry));
}

// Port name "ttyS0" gives the keys "ttyS0", "ttyS0:", "ttys0" and "ttys0:". Each lower-case key is
// made from a copy, so the entry keeps its own spelling.
void CPortList::AddKeysLocked(CPortDetailsEx* e)
{
    AddKey(e->strDisplayName, e);
    AddKey(e->strDevicePath, e);
    AddKey(CString(e->strDevicePath).MakeLower(), e);
    if (!e->strPortName.IsEmpty())
    {
        AddKey(e->strPortName, e);
        AddKey(e->strPortName + ":", e);
        AddKey(CString(e->strPortName).MakeLower(), e);
        AddKey(CString(e->strPortName).MakeLower() + ":", e);
    }
    if (!e->strFriendlyName.IsEmpty())
    {
        AddKey(e->strFriendlyName, e);
        AddKey(CString(e->strFriendlyName).MakeLower(), e);
    }
    if (!e->strInterfacePath.IsEmpty())
    {
        AddKey(e->strInterfacePath, e);
        AddKey(CString(e->strInterfacePath).MakeLower(), e);
    }
}

void CPortList::DropPathKeysLocked(CPortDetailsEx* e)
{
    if (e->strDevicePath.IsEmpty())
        return;
    const std::string path = CString(e->strDevicePath).MakeLower().str();
    for (auto it = m_keys.begin(); it != m_keys.end();)
    {
        // Compared in lower case, because FindLocked may have added further spellings of the node.
        // A key equal to the display name stays, even if it spells the node.
        if (it->second == e && it->first != e->strDisplayName.str() &&
            CString(it->first).MakeLower().str() == path)
            it = m_keys.erase(it);
        else
            ++it;
    }
}

void CPortList::TakePathLocked(CPortDetailsEx* e, const CString& path)
{
    if (!path.IsEmpty())
    {
        for (auto& other : m_entries)
        {
            if (other.get() == e || other->strDevicePath.CompareNoCase(path) != 0)
                continue;
            // Another device has this node now: the old entry must not open it any more.
            DropPathKeysLocked(other.get());
            other->strDevicePath.Empty();
            other->bPresent = false;
        }
    }
    // Must run before the assignment below: the keys to drop are recognized by the old node.
    DropPathKeysLocked(e);
    e->strDevicePath = path;
}

void CPortList::AddKey(const CString& key, CPortDetailsEx* entry)
{
    if (key.IsEmpty())
        return;
    CPortDetailsEx*& slot = m_keys[key.str()];
    // A display name leads to its own entry: the page shows and stores it.
    if (slot && slot != entry && slot->strDisplayName == key && entry->strDisplayName != key)
        return;
    slot = entry;
}

// Tries the name as given, then the part before the first space or tab, then the whole name in
// lower case. "ttyS0 on desk" is thus found through the key "ttyS0". Returns null when all three
// miss.
CPortDetailsEx* CPortList::FindLocked(const CString& name)
{
    auto it = m_keys.find(name.str());
    if (it != m_keys.end())
        return it->second;
    const CString head = name.SpanExcluding(" \t");
    it = m_keys.find(head.str());
    if (it != m_keys.end())
        return it->second;
    it = m_keys.find(CString(name).MakeLower().str());
    if (it != m_keys.end())
    {
        // The next lookup of this spelling is exact.
        CPortDetailsEx* e = it->second;
        AddKey(name, e);
        return e;
    }
    return nullptr;
}

CPortDetailsEx* CPortList::Find(const CString& name)
{
    CCritLock lock(m_lock);
    return FindLocked(name);
}

CString CPortList::GetDisplayName(const CString& name)
{
    CCritLock lock(m_lock);
    CPortDetailsEx* e = FindLocked(name);
    return e ? e->strDisplayName : name;
}

// An unknown name comes back unchanged, so SelectPortObject can still pass on a node path that the
// list does not have.
CString CPortList::GetDevicePath(const CString& name)
{
    CCritLock lock(m_lock);
    CPortDetailsEx* e = FindLocked(name);
    return e ? e->strDevicePath : name;
}

bool CPortList::Contains(const CString& name)
{
    return Find(name) != nullptr;
}

bool CPortList::SetPresent(const CString& name, bool present)
{
    CCritLock lock(m_lock);
    CPortDetailsEx* e = FindLocked(name);
    if (e)
        e->bPresent = present;
    return e != nullptr;
}

bool CPortList::IsPresent(const CString& name)
{
    CCritLock lock(m_lock);
    CPortDetailsEx* e = FindLocked(name);
    return e && e->bPresent;
}

// Two unknown names count as the same, since both look-ups give null. IsOwnPort therefore asks
// Contains as well.
bool CPortList::SameEntry(const CString& a, const CString& b)
{
    CCritLock lock(m_lock);
    return FindLocked(a) == FindLocked(b);
}

PortFactory CPortList::GetFactory(const CString& name)
{
    CCritLock lock(m_lock);
    CPortDetailsEx* e = FindLocked(name);
    return e ? e->pfnFactory : &CPort::Create;
}

void CPortList::MakeKnown(const CString& name)
{
    CCritLock lock(m_lock);
    // Discovery may still not find the name, so callers must be ready for an unknown one
    // afterwards.
    if (!FindLocked(name))
        Refresh();
}

void CPortList::FillComboBox(IPortComboBox* combo, bool reset)
{
    if (!combo)
        return;
    // Copied under the lock and added to the combo box after its release, so that the box's calls
    // do not hold up a thread that needs the list.
    std::vector<CString> names;
    {
        CCritLock lock(m_lock);
        for (auto& e : m_entries)
            if (e->bPresent && e->dwKind != 0 && m_hiddenPorts.FindContained(e->strDisplayName) < 0)
                names.push_back(e->strDisplayName);
    }
    if (reset)
        combo->ResetContent();
    for (const CString& n : names)
        combo->AddString(n);
    combo->SelectString(-1, m_strSelection);
}

void CPortList::Clear()
{
    CCritLock lock(m_lock);
    // The keys go before the entries they point to. Pointers that Find returned earlier dangle
    // from here on.
    m_keys.clear();
    m_entries.clear();
}

size_t CPortList::GetCount()
{
    CCritLock lock(m_lock);
    return m_entries.size();
}
