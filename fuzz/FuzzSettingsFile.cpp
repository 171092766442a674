// The settings file as a user, a crash or another instance may have left it: whatever the store
// reads, it writes back so that the next read gives the same values.

#include "FuzzTargets.h"

#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace
{
// What a caller can see of one value, whatever its type.
using Seen = std::tuple<CString, CString, bool, std::vector<uint8_t>, CString, int, int>;

void Collect(const CSettingsStore& store, const CString& section, std::vector<Seen>& out)
{
    for (const CString& name : store.EnumValues(section))
    {
        std::vector<uint8_t> bytes;
        const bool binary = store.GetBinary(section, name, bytes);
        out.emplace_back(section, name, binary, bytes, store.GetString(section, name, "\x01missing"),
                         store.GetInt(section, name, 7), store.GetInt(section, name, 8));
    }
    for (const CString& child : store.EnumSubkeys(section))
        Collect(store, section.IsEmpty() ? child : section + "\\" + child, out);
}

std::vector<Seen> Values(const CSettingsStore& store)
{
    std::vector<Seen> seen;
    Collect(store, CString(), seen);
    return seen;
}
} // namespace

void FuzzSettingsFile(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFile("settings.conf");
    std::remove((path + ".damaged").c_str());
    FuzzWriteFile(path, data, size);

    std::vector<Seen> read;
    {
        CRecordingPromptService prompt;
        CSettingsStore store(CString(path.c_str()), &prompt);
        read = Values(store);
        // Each name reads back what it reads now, of a damaged file what could be read; the
        // store itself asks the user nothing.
        FUZZ_CHECK(prompt.Records().empty());
        // A change of this store's own makes it write the file from what it read.
        FUZZ_CHECK(store.WriteInt("Fuzz\\Probe", "written", 1));
        FUZZ_CHECK(store.DeleteTree("Fuzz\\Probe"));
        FUZZ_CHECK(store.Flush());
    }
    CRecordingPromptService prompt;
    const CSettingsStore again(CString(path.c_str()), &prompt);
    FUZZ_CHECK(!again.WasDamaged());
    FUZZ_CHECK(prompt.Records().empty());
    FUZZ_CHECK(Values(again) == read);
}
