/*
 * Defaults, loads, saves and checks the export settings: one fixed-size record plus eleven strings
 * stored beside it. Record and strings travel as a pair, so a load or a start-up check that
 * rejects the record also resets the strings. WriteSettingsToRegistry renews the check words,
 * while CheckRecordAtStartUp only tests them. The record holds separators as small index numbers,
 * and the getters at the end turn these into characters for number and table texts.
 */
#include "CDocumentationSettings.h"

#include "StoredRecord.h"
#include "platform/CSettingsStore.h"

#include <iterator>

namespace
{
const char* const VALUE_RECORD = "DocumentationStruct";
const char* const NOT_AVAILABLE = "n.a.";
constexpr int LANGUAGE_ENGLISH = 1000;
} // namespace

CDocumentationSettings::CDocumentationSettings() : m_psDocumentation(std::make_unique<DocumentationStruct>())
{
}

CDocumentationSettings::~CDocumentationSettings() = default;

void CDocumentationSettings::SetDefaultDocumentationStruct(const DocumentationEnvironment& env)
{
    DocumentationStruct& r = *m_psDocumentation;
    r.LineEndIndex = 0;
    const bool english = env.languageOffset == LANGUAGE_ENGLISH;
    // Indexes into the tables of GetColumnSeparator and GetDecimalSeparatorChar: English gets ','
    // between columns and '.' in numbers, every other language ';' and ','.
    r.ColumnSeparatorIndex = english ? 2 : 1;
    r.DecimalSeparatorIndex = english ? 1 : 0;
    // The user's own separators win where the tables know them.
    if (env.iIdOfDecSep >= 0)
        r.DecimalSeparatorIndex = static_cast<DWORD>(env.iIdOfDecSep);
    // 0 is a valid index (TAB), so only a negative id leaves the language default in place.
    if (env.iIdOfColSep >= 0)
        r.ColumnSeparatorIndex = static_cast<DWORD>(env.iIdOfColSep);
    r.sAutoStorageMW.iSelected = 0;
    r.sAutoStorageMW.bShowHint = 1;
    r.sAutoStorageIONIO.iSelected = 0;
    r.sAutoStorageIONIO.bShowHint = 1;
    r.sAutoStorageDM.iSelected = 0;
    r.IdentStorageMode = 0;
    r.ReservedFlag = 1;
    r.DiagramSize = 1;
    r.ShowHeadline = 0;
    r.ShowAddress = 0;
    r.ShowUncertainity = 0;
    r.SavedShowUncertainity = 0;
    r.ShowComment = 0;
    r.ShowDateAndTime = 1;
    r.ShowPhysUnit = 1;
    r.ShowHeadlineIONIO = 0;
    r.ShowAddressIONIO = 0;
    r.ShowUncertainityIONIO = 0;
    r.ShowCommentIONIO = 0;
}

// Virtual, so a deriving class's override also runs when a load or a start-up check falls back to
// the defaults.
void CDocumentationSettings::SetDefaultStrings(const DocumentationEnvironment& env)
{
    const CString folder = env.documentsFolder + "/TORMEDA";
    MWTargetDirectory = IONIOTargetDirectory = DMTargetDirectory = IDENTTargetDirectory = folder;
    MWPrefix = "TAB";
    IONIOPrefix = "ERG";
    DMPrefix = "DGM";
    IDENTPrefix = "ID";
    Headline.Empty();
    Address.Empty();
    Comment.Empty();
}

namespace
{
// The strings in their stored order, with their value names.
struct StringValue
{
    const char* name;
    CString CDocumentationSettings::*member;
};
// Loading and saving both walk this table, so a value name cannot differ between them. Renaming an
// entry makes a string saved earlier read back as "n.a.". The size is fixed at 11: removing an
// entry without lowering it would leave a null name and member pointer for both loops to use.
const StringValue kStrings[11] = {
    {"MWTargetDirectory", &CDocumentationSettings::MWTargetDirectory},
    {"MWPrefix", &CDocumentationSettings::MWPrefix},
    {"IONIOTargetDirectory", &CDocumentationSettings::IONIOTargetDirectory},
    {"IONIOPrefix", &CDocumentationSettings::IONIOPrefix},
    {"DMTargetDirectory", &CDocumentationSettings::DMTargetDirectory},
    {"DMPrefix", &CDocumentationSettings::DMPrefix},
    {"IDENTTargetDirectory", &CDocumentationSettings::IDENTTargetDirectory},
    {"IDENTPrefix", &CDocumentationSettings::IDENTPrefix},
    {"Headline", &CDocumentationSettings::Headline},
    {"Address", &CDocumentationSettings::Address},
    {"Comment", &CDocumentationSettings::Comment},
};
} // namespace

bool CDocumentationSettings::ReadSettingsFromRegistry(const CSettingsStore& store, bool versionCurrent,
                                                      const DocumentationEnvironment& env)
{
    // With an outdated version the record is not even read. The check words are not tested here;
    // CheckRecordAtStartUp does that.
    if (versionCurrent && ReadRecord(store, VALUE_RECORD, *m_psDocumentation))
    {
        for (const StringValue& s : kStrings)
            this->*s.member = ReadStoredText(store, s.name, NOT_AVAILABLE);
        return true;
    }
    SetDefaultDocumentationStruct(env);
    SetDefaultStrings(env);
    return false;
}

void CDocumentationSettings::WriteSettingsToRegistry(CSettingsStore& store)
{
    // Must come before WriteRecord, because the check words are stored as part of the record.
    StoreRecordCheckWords(*m_psDocumentation);
    // Lives to the end of the function, so it spans the record and all the strings.
    CSettingsBatch batch(store);
    WriteRecord(store, VALUE_RECORD, *m_psDocumentation);
    for (const StringValue& s : kStrings)
        store.WriteString(SETTINGS_SECTION_DESPITE_RESET, s.name, this->*s.member);
}

bool CDocumentationSettings::CheckRecordAtStartUp(const DocumentationEnvironment& env)
{
    if (VerifyRecordCheckWords(*m_psDocumentation))
        return true;
    SetDefaultDocumentationStruct(env);
    SetDefaultStrings(env);
    return false;
}

CString CDocumentationSettings::GetEndOfLine() const
{
    // The position is the stored index, so reordering the entries would change the meaning of
    // saved settings.
    static const char* const kEnds[] = {"\r\n", "\n\r", "\r", "\n"};
    const DWORD index = m_psDocumentation->LineEndIndex;
    return CString(kEnds[index < std::size(kEnds) ? index : 0]);
}

CString CDocumentationSettings::GetColumnSeparator() const
{
    static const char* const kSeparators[] = {"\t", ";", ",", ".", " "};
    const DWORD index = m_psDocumentation->ColumnSeparatorIndex;
    return CString(kSeparators[index < std::size(kSeparators) ? index : 0]);
}

char CDocumentationSettings::GetDecimalSeparatorChar() const
{
    switch (m_psDocumentation->DecimalSeparatorIndex)
    {
    case 0:
        return ',';
    case 1:
        return '.';
    default:
        return '$';
    }
}

int CDocumentationSettings::GetDecimalSeparatorLanguageBase() const
{
    // The '$' of an unknown index counts as 1000 too.
    return GetDecimalSeparatorChar() == ',' ? 0 : 1000;
}

CString CDocumentationSettings::ApplyDecimalSeparator(CString text) const
{
    // At most one replacement runs. With ',' chosen "1.5" becomes "1,5"; with '.' chosen the first
    // test fails on the separator and the second turns "1,5" into "1.5".
    const char separator = GetDecimalSeparatorChar();
    if (text.Find('.') >= 0 && separator != '.')
        text.Replace('.', separator);
    else if (text.Find(',') >= 0 && separator != ',')
        text.Replace(',', separator);
    return text;
}
