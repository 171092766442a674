#pragma once
// "ParameterSets.txt": the fifty stored parameter sets as one text file that a user can read,
// edit and import again. Each set is a block of a headline and the 65 lines of the set template,
// with each field's text behind " = ". The parameter-set dialog holds one of these objects; its
// record writer fills the record buffer before it stores a set.

#include "ParameterSetTemplate.h"
#include "ParameterSetTextModeFile.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <vector>

class CSettingsStore;
class IPromptService;
class ISleeper;

class CParameterSetsFile
{
public:
    CParameterSetsFile(CSettingsStore& store, IPromptService& prompt, ISleeper& sleeper);

    // Writes all fifty slots to path from the dialog's list names (index 0 = slot 1): a slot
    // named "NN. -" as an empty set, any other from the set stored under that name. A name
    // missing from the list counts as an empty slot. Failures are told through the prompt service.
    void Export(const CString& path, const std::vector<CString>& names);
    // Writes the 65 body lines of one record to the open set file.
    void WriteSetBody(const BYTE* record);
    // Address and Comment keep their line breaks as continuation lines.
    static bool IsMultiLineEntry(int entry) { return entry == 58 || entry == 59; }

    // One record of a set, cleared for each slot the export writes.
    BYTE m_abyRecord[PARAMSET_RECORD_SIZE] = {};
    const char* m_apszTemplate[PARAMSET_TEMPLATE_LINES];
    CTextModeWriter m_fileSet;

private:
    CString BodyLine(int entry, const BYTE* record) const;

    CSettingsStore& m_store;
    IPromptService& m_prompt;
    ISleeper& m_sleeper;
};
