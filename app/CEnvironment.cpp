/*
 * Collects facts about the machine, the user and the locale into m_sEnvReg and writes them into
 * one report text. CollectSystemInfo drives this: it calls the single readers, derives language
 * and separator ids from what they return, builds the report and last advances the first-start
 * marker in the settings store. The separator ids have to be set before that run, or the lookups
 * answer -2. The language tables serve both directions, from locale name to language id and from
 * id to name, code and offset. CheckSumOfStruct stands apart and works only on the record it is
 * given.
 */
#include "CEnvironment.h"

#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"
#include "platform/CSystemFacts.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{
// Writes the lowest byte first whatever the byte order of the machine: 0x01020304 is stored as 04
// 03 02 01. Copying bytes also means that p needs no alignment.
void StoreLe32(void* p, uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    std::memcpy(p, b, 4);
}

uint32_t LoadLe32(const void* p)
{
    uint8_t b[4];
    std::memcpy(b, p, 4);
    // The top byte is widened to unsigned before the shift, because a value from 0x80 up would
    // otherwise reach the sign bit of int; the lower three bytes fit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Tells whether a byte address lies in the four bytes that start at word.
bool Within(const uint8_t* byte, const void* word)
{
    const uint8_t* w = static_cast<const uint8_t*>(word);
    return byte >= w && byte < w + 4;
}
} // namespace

// The second sum makes the order of the bytes count. Summed bytes 1, 2, 3 give running sums 1, 3,
// 6, so the words are 6 and 10; the order 3, 2, 1 gives 3, 5, 6, so 6 and 14. Padding bytes inside
// the record are summed too, so they must be the same when storing and when verifying.
bool CEnvironment::CheckSumOfStruct(void* pRecord, size_t size, void* pSizeWord, void* pSum1Word,
                                    void* pSum2Word, int mode)
{
    if (mode != CHECKSUM_VERIFY && mode != CHECKSUM_STORE)
        return false;
    uint32_t sum1 = 0, sum2 = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(pRecord);
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t* b = bytes + i;
        // Skipping the three words lets the sums come out the same before and after they are
        // written; otherwise storing them would change the record they describe.
        if (Within(b, pSizeWord) || Within(b, pSum1Word) || Within(b, pSum2Word))
            continue;
        sum1 += *b;
        sum2 += sum1;
    }
    if (mode == CHECKSUM_STORE)
    {
        StoreLe32(pSizeWord, static_cast<uint32_t>(size));
        StoreLe32(pSum1Word, sum1);
        StoreLe32(pSum2Word, sum2);
        return false;
    }
    return LoadLe32(pSizeWord) == size && LoadLe32(pSum1Word) == sum1 && LoadLe32(pSum2Word) == sum2;
}

// The three services are kept as references, so they must outlive this object.
CEnvironment::CEnvironment(const IScreens& screens, const ISystemFacts& facts, IPromptService& prompt)
    : m_screens(screens), m_facts(facts), m_prompt(prompt)
{
}

void CEnvironment::SetDecimalSeparatorIds(int idComma, int idPoint)
{
    m_iDecSepIds[0] = idComma;
    m_iDecSepIds[1] = idPoint;
    m_bDecSepIdsSet = 1;
}

void CEnvironment::SetColumnSeparatorIds(int idTab, int idSemicolon, int idComma, int idPoint, int idBlank)
{
    // The order here must match the separators array in GetIdOfColumnSeparator, which uses the
    // same index for text and id.
    const int ids[5] = {idTab, idSemicolon, idComma, idPoint, idBlank};
    std::memcpy(m_iColSepIds, ids, sizeof ids);
    m_bColSepIdsSet = 1;
}

int CEnvironment::GetIdOfDecimalSeparator(const CString& text) const
{
    if (!m_bDecSepIdsSet)
        return -2;
    if (text == ",")
        return m_iDecSepIds[0];
    if (text == ".")
        return m_iDecSepIds[1];
    return -1;
}

int CEnvironment::GetIdOfColumnSeparator(const CString& text) const
{
    if (!m_bColSepIdsSet)
        return -2;
    static const char* const separators[5] = {"\t", ";", ",", ".", " "};
    for (int i = 0; i < 5; ++i)
        if (text == separators[i])
            return m_iColSepIds[i];
    return -1;
}

int CEnvironment::GetNumberOfMonitors() const
{
    return static_cast<int>(m_screens.Monitors().size());
}

// The order of the steps matters: the language id is read before its name and offset are looked
// up, the separator texts before their ids, and the report comes after the fields it prints. The
// first-start marker is handled last and so does not appear in the report.
bool CEnvironment::CollectSystemInfo(CSettingsStore* store)
{
    m_sEnvReg.iNumberOfMonitors = GetNumberOfMonitors();
    m_sEnvReg.rectVirtualScreen =
        GetVirtualScreen(m_sEnvReg.rectSystemScreen[0], m_sEnvReg.rectSystemScreen[1]);
    m_sEnvReg.rectWorkArea = GetWorkArea();
    m_sEnvReg.strUserName = GetUserNameText(true);
    m_sEnvReg.strComputerName = GetComputerNameText();
    m_sEnvReg.strDomainName = GetDomainNameText();
    m_sEnvReg.strLogonserver = GetLogonServerText();
    m_sEnvReg.strHomePath = GetHomePathText();
    m_sEnvReg.langidSysLanguage = GetUserLanguageId();
    // The result can be ignored, since an unknown id still fills name, code and offset with the
    // English default.
    GetLanguageInfo(m_sEnvReg.langidSysLanguage, m_sEnvReg.strLanguageName, m_sEnvReg.strLanguageCode,
                    m_sEnvReg.iLanguageOffsetOfSystem);
    m_sEnvReg.iWorkArea = GetMonitorOfRect(GetWorkArea());
    m_sEnvReg.rectVirtualWorkArea = GetVirtualWorkArea();
    GetOSVersionInfo(m_sEnvReg.strVersionOS, m_sEnvReg.iVersionOS, m_sEnvReg.iServicePackOS,
                     m_sEnvReg.iVersionOSProc, m_sEnvReg.iNumberOfProcessors);
    GetLocaleText(LOCALE_DECIMAL_SEPARATOR, m_sEnvReg.strLocaleDecimalSeparator);
    GetLocaleText(LOCALE_LIST_SEPARATOR, m_sEnvReg.strLocaleColumnSeparator);
    // An empty or unusual separator gives -1 here, provided that the ids were set beforehand.
    m_sEnvReg.iIdOfDecSep = GetIdOfDecimalSeparator(m_sEnvReg.strLocaleDecimalSeparator);
    m_sEnvReg.iIdOfColSep = GetIdOfColumnSeparator(m_sEnvReg.strLocaleColumnSeparator);
    // The folder text is not used further in this method; the calls stand before the report, which
    // prints the path members.
    CString folder;
    GetApplicationFolder(folder);
    GetLocalAppDataFolder(folder);
    GetDocumentsFolder(folder);
    BuildSystemInfoText();
    // The first starts write a marker before the frame knows its language: a write that fails is
    // told in the stored language, or the system's.
    if (store)
        store->SetLanguageOffset(store->GetInt("Language", "Language", m_sEnvReg.iLanguageOffsetOfSystem));
    return CheckFirstStart(store);
}

// The marker depends on the answer of GetVariable alone; a value reported as present but empty is
// returned empty.
CString CEnvironment::ReadVariableOr(const char* name, const char* marker) const
{
    CString value;
    if (!m_facts.GetVariable(name, value))
        return CString(marker);
    return value;
}

CString CEnvironment::GetUserNameText(bool keepCase) const
{
    CString value;
    if (!m_facts.GetVariable("USER", value))
        return CString("USERNAME n.a.");
    value.Trim();
    value.MakeLower();
    // keepCase only holds back the capital: "GUEST" becomes "guest" with it and "Guest" without.
    // The empty check protects access to the first character, and the cast keeps bytes above 127
    // from reaching toupper as negative numbers.
    if (!keepCase && !value.IsEmpty())
        value.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))));
    return value;
}

CString CEnvironment::GetComputerNameText() const
{
    const CString host = m_facts.HostName();
    return host.IsEmpty() ? CString("COMPUTERNAME n.a.") : host;
}

// A Linux login has no Windows domain and no logon server.
CString CEnvironment::GetDomainNameText() const
{
    return CString("USERDOMAIN n.a.");
}

CString CEnvironment::GetLogonServerText() const
{
    return CString("LOGONSERVER n.a.");
}

CString CEnvironment::GetHomePathText() const
{
    return ReadVariableOr("HOME", "HOMEPATH n.a.");
}

CString CEnvironment::GetTempFolder(bool /*keepCase*/) const
{
    // A variable that holds nothing but blanks counts as missing, and the next name is tried. Trim
    // changes value itself, so the path returned is the trimmed one.
    for (const char* name : {"temp", "TMPDIR"})
    {
        CString value;
        if (m_facts.GetVariable(name, value) && !value.Trim().IsEmpty())
            return value;
    }
    return CString("/tmp");
}

// The outputs are reset first, so when the kernel facts cannot be read the caller gets an empty
// text and zeros, but still the processor count.
void CEnvironment::GetOSVersionInfo(CString& text, int& versionCode, int& servicePack, int& bitness,
                                    int& processors) const
{
    text.Empty();
    versionCode = 0;
    servicePack = 0;
    bitness = 0;
    processors = m_facts.ProcessorCount();
    CString sysname, release, machine;
    if (!m_facts.KernelInfo(sysname, release, machine))
        return;
    text = BuildOSVersionText(sysname, release, machine, m_facts.OsReleaseText(), bitness);
}

namespace
{
// The value of one key of an os-release text, without its quotes.
CString OsReleaseValue(const CString& text, const char* key)
{
    // The equals sign ends the key, so VERSION would not match a line with VERSION_ID. Comparing
    // at the start of the line keeps NAME from matching PRETTY_NAME.
    const CString prefix = CString(key) + "=";
    int start = 0;
    while (start < text.GetLength())
    {
        // A last line without a newline runs to the end of the text; start then moves past the end
        // and the loop stops.
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        CString line = text.Mid(start, end - start);
        line.Trim();
        if (line.Left(prefix.GetLength()) == prefix)
        {
            CString value = line.Mid(prefix.GetLength());
            // Quotes go only as a matching pair around the whole value. The length check keeps a
            // single quote character from counting as both ends; escapes inside the value stay as
            // they are.
            if (value.GetLength() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                value[value.GetLength() - 1] == value[0])
                value = value.Mid(1, value.GetLength() - 2);
            return value;
        }
        start = end + 1;
    }
    return CString();
}
} // namespace

// Works on its arguments alone. With PRETTY_NAME "Example OS", "Linux", "1.2" and "x86_64" the
// text is "Example OS, Linux 1.2 x86_64, 64-bit". Without a distribution name it starts at the
// kernel name.
CString CEnvironment::BuildOSVersionText(const CString& sysname, const CString& release,
                                         const CString& machine, const CString& osRelease, int& bitness)
{
    CString text;
    CString distribution = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (distribution.IsEmpty())
        distribution = OsReleaseValue(osRelease, "NAME");
    if (!distribution.IsEmpty())
        text = distribution + ", ";
    text += sysname + " " + release;
    bitness = 0;
    // "64" has to be tested first, because "x86_64" contains "86" as well. "aarch64" also gives 2,
    // "i686" and "armv7l" give 1, and a name that fits none of the tests leaves 0 and adds no bit
    // text.
    if (machine.Find("64") >= 0)
        bitness = 2;
    else if (machine.Find("86") >= 0 || machine.Left(3) == "arm")
        bitness = 1;
    if (!machine.IsEmpty())
        text += " " + machine;
    if (bitness == 2)
        text += ", 64-bit";
    else if (bitness == 1)
        text += ", 32-bit";
    return text;
}

namespace
{
struct LanguageRow
{
    // A Windows language id: the low ten bits name the primary language, the bits above them the
    // regional variant. 0x0407 and 0x0807 both have 7 in the low bits, which is German.
    WORD id;
    const char* territory; // of the locale name; nullptr for rows no locale reaches
    const char* name;
};

// The known language ids, grouped by their primary language.
const LanguageRow kGerman[] = {{0x0407, "DE", "German (Standard)"},
                               {0x0807, "CH", "German (Switzerland)"},
                               {0x0C07, "AT", "German (Austria)"},
                               {0x1007, "LU", "German (Luxembourg)"},
                               {0x1407, "LI", "German (Liechtenstein)"}};
const LanguageRow kEnglish[] = {{0x0409, "US", "English (United States)"},
                                {0x0809, "GB", "English (United Kingdom)"},
                                {0x0C09, "AU", "English (Australian)"},
                                {0x1009, "CA", "English (Canadian)"},
                                {0x1409, "NZ", "English (New Zealand)"},
                                {0x1809, "IE", "English (Ireland)"},
                                {0x1C09, "ZA", "English (South Africa)"},
                                {0x2009, "JM", "English (Jamaica)"},
                                {0x2409, nullptr, "English (Caribbean)"},
                                {0x2809, "BZ", "English (Belize)"},
                                {0x2C09, "TT", "English (Trinidad)"},
                                {0x3009, "ZW", "Windows 98/Me, Windows 2000/XP: English (Zimbabwe)"},
                                {0x3409, "PH", "Windows 98/Me, Windows 2000/XP: English (Philippines)"}};
const LanguageRow kFrench[] = {
    {0x040C, "FR", "French (Standard)"},   {0x080C, "BE", "French (Belgian)"},
    {0x0C0C, "CA", "French (Canadian)"},   {0x100C, "CH", "French (Switzerland)"},
    {0x140C, "LU", "French (Luxembourg)"}, {0x180C, "MC", "Windows 98/Me, Windows 2000/XP: French (Monaco)"}};
// es_ES is the modern sort; the traditional sort has no locale name of its own.
const LanguageRow kSpanish[] = {{0x0C0A, "ES", "Spanish (Spain, Modern Sort)"},
                                {0x040A, nullptr, "Spanish (Spain, Traditional Sort)"},
                                {0x080A, "MX", "Spanish (Mexican)"},
                                {0x100A, "GT", "Spanish (Guatemala)"},
                                {0x140A, "CR", "Spanish (Costa Rica)"},
                                {0x180A, "PA", "Spanish (Panama)"},
                                {0x1C0A, "DO", "Spanish (Dominican Republic)"},
                                {0x200A, "VE", "Spanish (Venezuela)"},
                                {0x240A, "CO", "Spanish (Colombia)"},
                                {0x280A, "PE", "Spanish (Peru)"},
                                {0x2C0A, "AR", "Spanish (Argentina)"},
                                {0x300A, "EC", "Spanish (Ecuador)"},
                                {0x340A, "CL", "Spanish (Chile)"},
                                {0x380A, "UY", "Spanish (Uruguay)"},
                                {0x3C0A, "PY", "Spanish (Paraguay)"},
                                {0x400A, "BO", "Spanish (Bolivia)"},
                                {0x440A, "SV", "Spanish (El Salvador)"},
                                {0x480A, "HN", "Spanish (Honduras)"},
                                {0x4C0A, "NI", "Spanish (Nicaragua)"},
                                {0x500A, "PR", "Spanish (Puerto Rico)"}};

// One primary language with its locale code, its offset and a view of its rows. The first row has
// a special role: LanguageIdOfLocale falls back to it, so new rows belong after it.
struct LanguageGroup
{
    const char* code;
    int offset;
    const LanguageRow* rows;
    size_t count;
};

// The offsets are the same numbers that CDateTimeText has as default language ids and tests in its
// clock format. std::size keeps each count in step with its table.
const LanguageGroup kGroups[] = {{"de", 0, kGerman, std::size(kGerman)},
                                 {"en", 1000, kEnglish, std::size(kEnglish)},
                                 {"fr", 2000, kFrench, std::size(kFrench)},
                                 {"es", 3000, kSpanish, std::size(kSpanish)}};
} // namespace

// Searches the groups for the id; 0x0807 gives "German (Switzerland)", "de" and 0. The three
// outputs are filled on each path, so a caller may use them even when the result is false.
bool CEnvironment::GetLanguageInfo(WORD langId, CString& name, CString& code, int& offset)
{
    // Id 0 is what LanguageIdOfLocale gives for "C" and "POSIX". It stands in none of the tables,
    // so it is answered here, with English values but as a known id.
    if (langId == 0x0000)
    {
        name = "Language Neutral";
        code = "en";
        offset = 1000;
        return true;
    }
    for (const auto& g : kGroups)
        for (size_t i = 0; i < g.count; ++i)
            if (g.rows[i].id == langId)
            {
                name = g.rows[i].name;
                code = g.code;
                offset = g.offset;
                return true;
            }
    name = "english (default)";
    code = "en";
    offset = 1000;
    return false;
}

// "de_AT.UTF-8" is cut to "de_AT", split into "de" and "AT", and found as 0x0C07. A bare "fr" has
// an empty territory, matches no row and gets the first French id, 0x040C.
WORD CEnvironment::LanguageIdOfLocale(const CString& localeName)
{
    // "language[_territory][.codeset][@modifier]"
    CString base = localeName.SpanExcluding(".@");
    // The codeset is already cut off here, so "C.UTF-8" is caught as well. The comparison is exact
    // and comes before the change of case.
    if (base.IsEmpty() || base == "C" || base == "POSIX")
        return 0x0000;
    int sep = base.Find('_');
    CString language = sep < 0 ? base : base.Left(sep);
    CString territory = sep < 0 ? CString() : base.Mid(sep + 1);
    // The group codes are in lower case and the territories in upper case, so both parts are
    // brought to the spelling of the tables.
    language.MakeLower();
    territory.MakeUpper();
    for (const auto& g : kGroups)
    {
        if (language != g.code)
            continue;
        // The pointer is tested before the comparison, so rows without a territory are passed
        // over.
        for (size_t i = 0; i < g.count; ++i)
            if (g.rows[i].territory && territory == g.rows[i].territory)
                return g.rows[i].id;
        // A territory the table does not name: the language's first, standard entry, so that a
        // German speaker anywhere gets German.
        return g.rows[0].id;
    }
    // Differs from 0 on purpose of the lookup: GetLanguageInfo answers 0x0400 with false and the
    // English default, but 0 with true and "Language Neutral".
    return 0x0400;
}

WORD CEnvironment::GetUserLanguageId() const
{
    // The first variable with a value decides, even when its language is not in the tables: LC_ALL
    // "it_IT" with LANG "de_DE" gives 0x0400, not German. With none of them set the id is 0.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        CString value;
        if (m_facts.GetVariable(name, value) && !value.IsEmpty())
            return LanguageIdOfLocale(value);
    }
    return 0x0000;
}

// An unknown decimal separator leaves the list separator empty too, instead of guessing a comma.
// Otherwise the two always differ, so a list of decimal numbers can be split again.
void CEnvironment::GetLocaleText(LocaleItem item, CString& text) const
{
    const CString decimal = m_facts.UserDecimalSeparator();
    if (item == LOCALE_DECIMAL_SEPARATOR)
        text = decimal;
    else
        text = decimal.IsEmpty() ? CString() : CString(decimal == "," ? ";" : ",");
}

// Reads members only and collects nothing itself, so it shows the state at the time of the call.
// The labels are plain text and do not follow when a member is renamed.
void CEnvironment::BuildSystemInfoText()
{
    const CString line = "\t\t" + CString('-', 148);
    const EnvRegStruct& r = m_sEnvReg;
    CString& t = m_strSystemInfoText;
    // Prints left, top, width and height, not right and bottom: a 1920 by 1080 area that starts at
    // x 1920 appears as (1920|   0|1920|1080).
    auto rect = [&t](const char* format, const CRect& rc)
    { t.AppendFormat(format, rc.left, rc.top, rc.Width(), rc.Height()); };
    // t refers to the member text, so emptying it keeps a second run from appending to the first
    // report.
    t.Empty();
    t += line + "\n";
    t += "\t\tSystem Informationen\n";
    t += line + "\n";
    t.AppendFormat("\t\tm_sEnvReg.iNumberOfProcessors\t\t= %d\n", r.iNumberOfProcessors);
    t.AppendFormat("\t\tm_sEnvReg.iNumberOfMonitors\t\t= %d\n", r.iNumberOfMonitors);
    rect("\t\tm_sEnvReg.rectSystemScreen[0]\t\t= (%4d|%4d|%4d|%4d)\n", r.rectSystemScreen[0]);
    rect("\t\tm_sEnvReg.rectSystemScreen[1]\t\t= (%4d|%4d|%4d|%4d)\n", r.rectSystemScreen[1]);
    rect("\t\tm_sEnvReg.rectWorkArea\t\t\t= (%4d|%4d|%4d|%4d)\n", r.rectWorkArea);
    t.AppendFormat("\t\tm_sEnvReg.strComputerName \t\t= %s\n", r.strComputerName.GetString());
    t.AppendFormat("\t\tm_sEnvReg.strDomainName   \t\t= %s\n", r.strDomainName.GetString());
    t.AppendFormat("\t\tm_sEnvReg.strLogonserver  \t\t= %s\n", r.strLogonserver.GetString());
    t.AppendFormat("\t\tm_sEnvReg.strHomePath     \t\t= %s\n", r.strHomePath.GetString());
    t.AppendFormat("\t\tm_sEnvReg.strUserName\t\t\t= %s\n", r.strUserName.GetString());
    // The id is printed in decimal, so 0x0407 appears as 1031.
    t.AppendFormat("\t\tm_sEnvReg.langidSysLanguage\t\t= %d | %s\n", r.langidSysLanguage,
                   r.strLanguageName.GetString());
    t.AppendFormat("\t\tm_sEnvReg.iWorkArea\t\t\t= %d\n", r.iWorkArea);
    rect("\t\tm_sEnvReg.rectVirtualScreen\t\t\t= (%4d|%4d|%4d|%4d)\n", r.rectVirtualScreen);
    t.AppendFormat("\t\tm_sEnvReg.strVersionOS\t\t\t= %s\n", r.strVersionOS.GetString());
    t.AppendFormat("\t\tm_sEnvReg.iVersionOS\t\t\t= %d\n", r.iVersionOS);
    t.AppendFormat("\t\tm_sEnvReg.iServicePackOS\t\t\t= %d\n", r.iServicePackOS);
    t.AppendFormat("\t\tm_sEnvReg.iVersionOSProc\t\t\t= %d\n", r.iVersionOSProc);
    t += "\n\n";
    // The quotes make a blank, a tab or an empty separator visible in the report.
    t.AppendFormat("\t\tm_sEnvReg.strLocaleDecimalSeparator\t\t= '%s'\n",
                   r.strLocaleDecimalSeparator.GetString());
    t.AppendFormat("\t\tm_sEnvReg.iIdOfDecSep \t\t\t= %d\n", r.iIdOfDecSep);
    t.AppendFormat("\t\tm_sEnvReg.strLocaleColumnSeparator\t\t= '%s'\n",
                   r.strLocaleColumnSeparator.GetString());
    t.AppendFormat("\t\tm_sEnvReg.iIdOfColSep \t\t\t= %d\n", r.iIdOfColSep);
    t += "\n\n";
    t.AppendFormat("\t\tm_strPathApplicationWhereExecuted\t\t= %s\n",
                   m_strPathApplicationWhereExecuted.GetString());
    t.AppendFormat("\t\tm_strPathUserNameAppdataLocalTemp\t\t= %s\n",
                   m_strPathUserNameAppdataLocalTemp.GetString());
    t.AppendFormat("\t\tm_strPathUserNameOwnFiles\t\t\t= %s\n", m_strPathUserNameOwnFiles.GetString());
    t += "\n" + line + "\n\n";
}

namespace
{
const char kLanguageSection[] = "Language";
const char kFirstTimeValue[] = "IsFirstTimeOfApp";
// These texts are stored in the settings and compared whole. Changing one would leave markers
// already stored with the old text unrecognised, and CheckFirstStart would then stop advancing
// them.
const char* const kStages[4] = {
    "649671726937360450STR_FIRST_TIME_OF_APP_0", "666666176937360451STR_FIRST_TIME_OF_APP_1",
    "649671726937360452STR_FIRST_TIME_OF_APP_2", "649671726937360453STR_FIRST_TIME_OF_APP_3"};
const char kFinalStage[] = "\"Hello World!\"STR_FIRST_T_NO_ITS_NOT";
} // namespace

// Each start moves the marker one step. The first finds no value, takes stage 0, writes stage 1
// and returns true; the second to fourth write stages 2, 3 and the final text and return false.
// From the fifth on nothing matches and nothing is written.
bool CEnvironment::CheckFirstStart(CSettingsStore* store)
{
    if (!store)
        return false;
    // The member keeps the marker as it was read at this start, not the one written below.
    m_sEnvReg.strFirstTimeOfApp = store->GetString(kLanguageSection, kFirstTimeValue, kStages[0]);
    for (int stage = 0; stage < 4; ++stage)
    {
        if (m_sEnvReg.strFirstTimeOfApp != kStages[stage])
            continue;
        // The test for stage 3 keeps stage + 1 inside the table of four and leads to the final
        // text instead.
        store->WriteString(kLanguageSection, kFirstTimeValue, stage < 3 ? kStages[stage + 1] : kFinalStage);
        if (stage == 0)
        {
            m_sEnvReg.bFirstTimeOfApp = 1;
            return true;
        }
        return false;
    }
    // Reached with the final text or an unknown marker, which is left in the store as it is.
    return false;
}
