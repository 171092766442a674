// The names by which ports are found: the extra ports' setting, the list's lookup in any
// spelling, and the port number read out of a display name, as a redirector or a user may
// write them.

#include "FuzzTargets.h"

#include "app/SharedUtilities.h"
#include "ports/CPortList.h"
#include "ports/CSerialDiscovery.h"

#include <array>
#include <vector>

void FuzzPortNames(const uint8_t* data, size_t size)
{
    // The whole input as the extra ports' setting: every entry has a trimmed, non-empty path.
    const CString whole(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (const auto& [path, description] : SerialDiscovery::ParseExtraPorts(whole))
    {
        FUZZ_CHECK(!path.IsEmpty() && path.Find(';') < 0);
        FUZZ_CHECK(description.Find(';') < 0);
    }

    // Lines: port name, description, device path of one entry, then the same for a second, then
    // the names to look up.
    std::vector<CString> lines(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().AppendChar(static_cast<char>(data[i]));
    }
    while (lines.size() < 6)
        lines.emplace_back();

    CPortList list;
    std::vector<CString> displayNames;
    for (size_t k = 0; k < 6; k += 3)
    {
        auto e = std::make_unique<CPortDetailsEx>();
        e->strPortName = lines[k];
        e->strDescription = lines[k + 1];
        e->strDevicePath = lines[k + 2];
        e->strFriendlyName = lines[k + 1];
        e->dwKind = 1;
        list.Add(std::move(e));
        displayNames.push_back(lines[k] + "   " + lines[k + 1]);
    }
    // Without an identity, only the same display name is the same device.
    FUZZ_CHECK(list.GetCount() == (displayNames[0] == displayNames[1] ? 1u : 2u));
    // The name the page shows and stores leads to the entry that has it, whatever else is spelled
    // the same.
    for (const CString& name : displayNames)
    {
        const CPortDetailsEx* e = list.Find(name);
        FUZZ_CHECK(e != nullptr && e->strDisplayName == name);
    }

    std::array<int, 256> lastBaudByPortNo = {};
    for (const CString& name : lines)
    {
        CPortDetailsEx* e = list.Find(name);
        // A name found is found again in the same spelling, and stands for the same entry.
        FUZZ_CHECK(list.Find(name) == e);
        FUZZ_CHECK(list.SameEntry(name, name));
        list.GetDisplayName(name);
        list.GetDevicePath(name);
        list.IsPresent(name);

        // As the search notes the baud rate of the port a sensor answered on.
        const CString digits = GetPortIndexFromName(name, false);
        for (int i = 0; i < digits.GetLength(); ++i)
            FUZZ_CHECK(digits[i] >= '0' && digits[i] <= '9');
        long portNo = -1;
        if (!digits.IsEmpty() && ParseLongC(digits.str(), portNo) && portNo >= 0 && portNo <= 254)
            lastBaudByPortNo[static_cast<size_t>(portNo)] = 9600;
    }
}
