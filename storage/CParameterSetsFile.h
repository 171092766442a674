#pragma once
// "ParameterSets.txt": the fifty stored parameter sets as one text file that a user can read,
// edit and import again. Each set is a block of a headline and the 65 lines of the set template,
// with each field's text behind " = ". The parameter-set dialog holds one of these objects; its
// record writer fills the record buffer before it stores a set.
//
// The import checks a file set by set against the template, writes every accepted set into the
// slot its headline names and logs each problem to "ParameterSetsImport.log" beside the file. It
// goes on checking after the first error, so the log lists all problems, but from that error on
// it neither writes nor empties a set.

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
    // missing from the list counts as an empty slot. Failures are told through the prompt service,
    // with their reason in the language of languageOffset.
    // Returns the sets whose names the file's code page cannot hold: the name the list shows and
    // the one the file gives (and an import takes).
    struct Renamed
    {
        CString shown;
        CString inFile;
    };
    std::vector<Renamed> Export(const CString& path, const std::vector<CString>& names,
                                int languageOffset = 1000);
    // Writes the 65 body lines of one record to the open set file.
    void WriteSetBody(const BYTE* record);
    // Address and Comment keep their line breaks as continuation lines.
    static bool IsMultiLineEntry(int entry) { return entry == 58 || entry == 59; }

    // Imports the file at path; names (the dialog's fifty list names) follow the slots that were
    // written or emptied. Failures, and a report unless all fifty slots were imported, emptied or
    // kept, are told through the prompt service.
    void Import(const CString& path, std::vector<CString>* names);
    // A headline "No.NN name": number and name ("NN. " + at most 20 characters) of a number not
    // met before, which joins seen. A number met before sets repeated and leaves name as it was.
    // An unreadable number or one above 50 is told through the prompt service.
    bool ParseHeadline(const CString& line, std::vector<int>* seen, int* number, CString* name,
                       bool* repeated);
    // A body line "NN. text": true with the entry and its text, or with -(number + 1) when the
    // number breaks the sequence (logged). False for a line without a number (text is the line)
    // or a number without text (logged; text empty).
    bool ParseEntryNumber(const CString& line, int lastEntry, int* entry, CString* text, bool* sequenceBroken,
                          const CString& setName);
    // Whether the text holds the group name or key of that template line.
    bool KeyMatchesTemplate(int entry, const CString& text) const;
    // Key and value of "key = value", the value without the help comment behind it; false for a
    // text without "=".
    static bool SplitKeyValue(const CString& text, CString* key, CString* value, bool* ok);
    // Checks a value for its key. The trigger and storage rules depend on the KindOfThis, sources
    // and storage kinds checked before, which are kept between calls. A corrected text, when
    // there is one, is what is to be stored.
    static bool CheckEntryValue(const CString& key, const CString& value, CString* corrected);
    // Copies the text with its NUL into the field at offset, cleared first; false, and nothing
    // written, when the text does not fit the field.
    bool StoreFieldText(int entry, const CString& text, int offset);
    // Deletes a stored set; a failure is told unless the name is that of an empty slot.
    bool DeleteRegistryValue(const CString& name);
    // The closing report, left out when all fifty slots were imported, emptied or kept.
    void ShowImportReport(int imported, int deleted, int bypassed, int corrected,
                          const CString& firstErrorSet, const CString& logPath);

    // One record of a set, cleared for each slot the export writes.
    BYTE m_abyRecord[PARAMSET_RECORD_SIZE] = {};
    const char* m_apszTemplate[PARAMSET_TEMPLATE_LINES];
    CTextModeWriter m_fileSet;
    CTextModeReader m_fileImport;
    CTextModeWriter m_fileLog;

private:
    struct ImportRun;
    enum class EntriesEnd
    {
        Complete,
        CutShort, // the end of the file came first
        Headline  // a headline came first; it is in the run's next headline
    };
    EntriesEnd ReadEntries(ImportRun& run);
    // Whether the line is the entry after lastEntry, with that entry's key.
    bool IsNextEntryLine(const CString& line, int lastEntry) const;
    void EndOfSet(ImportRun& run, std::vector<CString>* names);
    void Log(const CString& message);
    void SetError(ImportRun& run, const CString& setName);
    CString BodyLine(int entry, const BYTE* record) const;

    CSettingsStore& m_store;
    IPromptService& m_prompt;
    ISleeper& m_sleeper;
};
