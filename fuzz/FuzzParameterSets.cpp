// "ParameterSets.txt" as a user may have edited it: whatever the import accepts, an export of it
// imports again into the same sets under the same names.

#include "FuzzTargets.h"

#include "platform/CClock.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "storage/CParameterSetsFile.h"
#include "storage/ParameterSetTexts.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Returns fifty names, "01. -" to "50. -". Index i holds slot i + 1, so the prefix check in
// FuzzParameterSets adds one to its index.
std::vector<CString> EmptySlots()
{
    std::vector<CString> names;
    for (int slot = 1; slot <= 50; ++slot)
        names.push_back(CString::Formatted("%02d. -", slot));
    return names;
}

// Sorts by the bytes of the names, so that two stores compare equal whatever order each one
// enumerates its values in.
std::vector<CString> SortedNames(const CSettingsStore& store)
{
    std::vector<CString> names = store.EnumValues(ParameterSetHeaderStrings::SECTION);
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return a.str() < b.str(); });
    return names;
}
} // namespace

void FuzzParameterSets(const uint8_t* data, size_t size)
{
    using namespace ParameterSetHeaderStrings;
    const std::string edited = FuzzScratchFile(FILE_NAME);
    const std::string exported = FuzzScratchFile("exported.txt");
    const std::string firstStore = FuzzScratchFile("first.conf");
    const std::string secondStore = FuzzScratchFile("second.conf");
    // The scratch paths are the same for each input, so a store left by the input before would be
    // read in and mix its sets with this one's. The edited file needs no removal, as it is written
    // anew below.
    for (const std::string& stale : {exported, firstStore, secondStore})
        std::remove(stale.c_str());
    FuzzWriteFile(edited, data, size);

    CVirtualClock clock;
    CSettingsStore first(CString(firstStore.c_str()));
    CRecordingPromptService firstPrompt;
    CParameterSetsFile firstFile(first, firstPrompt, clock);
    std::vector<CString> firstNames = EmptySlots();
    {
        // The store is written once at the end, not once per set.
        CSettingsBatch batch(first);
        firstFile.Import(CString(edited.c_str()), &firstNames);
    }
    // Every slot name stands for a stored set or is an empty slot's.
    const std::vector<CString> stored = SortedNames(first);
    for (size_t i = 0; i < firstNames.size(); ++i)
    {
        // The slot number must survive the import: index 0 has to start with "01. ", index 49 with
        // "50. ".
        FUZZ_CHECK(firstNames[i].Left(4) == CString::Formatted("%02d. ", static_cast<int>(i + 1)));
        FUZZ_CHECK(firstNames[i] == EmptySlots()[i] || first.HasValue(SECTION, firstNames[i]));
    }
    // The other direction of the check above: a stored set must fill exactly one slot. A count of
    // 0 would be a set that no slot leads to, 2 a set shown twice.
    for (const CString& name : stored)
        FUZZ_CHECK(std::count(firstNames.begin(), firstNames.end(), name) == 1);

    CRecordingPromptService exportPrompt;
    CParameterSetsFile exporter(first, exportPrompt, clock);
    exporter.Export(CString(exported.c_str()), firstNames);
    // The names passed are those of stored sets or of empty slots, so the export has nothing to
    // ask or report; a single prompt counts as a failure.
    FUZZ_CHECK(exportPrompt.Records().empty());

    CSettingsStore second(CString(secondStore.c_str()));
    CRecordingPromptService secondPrompt;
    CParameterSetsFile secondFile(second, secondPrompt, clock);
    std::vector<CString> secondNames = EmptySlots();
    {
        CSettingsBatch batch(second);
        secondFile.Import(CString(exported.c_str()), &secondNames);
    }
    // What the program wrote holds no error.
    for (const auto& record : secondPrompt.Records())
        FUZZ_CHECK(record.text.Find("First error found in set:") < 0 ||
                   record.text.Find("First error found in set:   \"\"") >= 0);
    // Compares slot by slot, so a set that came back under its name but in another position fails
    // too.
    FUZZ_CHECK(secondNames == firstNames);
    FUZZ_CHECK(SortedNames(second) == stored);
    for (const CString& name : stored)
    {
        // Equal names do not prove equal contents, so the stored bytes of each set are compared as
        // well.
        std::vector<uint8_t> a, b;
        FUZZ_CHECK(first.GetBinary(SECTION, name, a));
        FUZZ_CHECK(second.GetBinary(SECTION, name, b));
        FUZZ_CHECK(a == b);
    }
}
