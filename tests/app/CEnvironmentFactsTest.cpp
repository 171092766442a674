/*
 * Checks the facts CEnvironment gathers about the machine and its user: separators, names,
 * folders, language, operating system and the first-start marker. The fixture feeds it fake
 * screens and system facts, and because the environment looks up the variables when asked, a test
 * changes facts.variables and simply asks again. CollectSystemInfo draws the single facts together
 * into m_sEnvReg and a text report, and with a settings store it also advances the first-start
 * marker. That marker lives in the store, so it carries over from one environment object to the
 * next.
 */
#include "app/CEnvironment.h"

#include "FakeSystemFacts.h"
#include "TempDir.h"
#include "platform/CPrompt.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace
{
// The order of the members matters: env is built from screens, facts and prompt, and store from a
// path inside dir, so each must come after what it uses. Destruction runs in reverse, so the store
// goes before its folder.
struct EnvFixture : ::testing::Test
{
    CStaticScreens screens{{{CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true}}};
    CFakeSystemFacts facts;
    CRecordingPromptService prompt;
    CEnvironment env{screens, facts, prompt};
    CTempDir dir;
    CSettingsStore store{CString(dir.File("t.conf"))};
};
} // namespace

TEST_F(EnvFixture, SeparatorIdsAreUnsetThenExact)
{
    // -2 means that the ids have not been set yet, -1 that they are set but the text is no known
    // separator. The whole text has to match, so ",," is not taken for a comma.
    EXPECT_EQ(env.GetIdOfDecimalSeparator(","), -2);
    EXPECT_EQ(env.GetIdOfColumnSeparator(";"), -2);
    env.SetDecimalSeparatorIds(0, 1);
    env.SetColumnSeparatorIds(0, 1, 2, 3, 4);
    EXPECT_EQ(env.GetIdOfDecimalSeparator(","), 0);
    EXPECT_EQ(env.GetIdOfDecimalSeparator("."), 1);
    EXPECT_EQ(env.GetIdOfDecimalSeparator(",,"), -1);
    const char* cols[] = {"\t", ";", ",", ".", " "};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(env.GetIdOfColumnSeparator(cols[i]), i) << i;
    EXPECT_EQ(env.GetIdOfColumnSeparator("|"), -1);
    EXPECT_EQ(env.GetIdOfColumnSeparator(""), -1);
}

TEST_F(EnvFixture, LocaleSeparatorsGiveTheDocumentationDefaults)
{
    struct Row
    {
        const char* decimal;
        int decId;
        const char* list;
        int colId;
    };
    // The list separator follows from the decimal one: a decimal comma gives ";" so that numbers
    // and columns stay distinct, the other non-empty texts give ",", and an empty one gives an
    // empty list separator, which has no id either.
    const Row rows[] = {{",", 0, ";", 1}, {".", 1, ",", 2}, {"\xD9\xAB", -1, ",", 2}, {"", -1, "", -1}};
    for (const auto& r : rows)
    {
        facts.decimalSeparator = r.decimal;
        CEnvironment e(screens, facts, prompt);
        e.SetDecimalSeparatorIds(0, 1);
        e.SetColumnSeparatorIds(0, 1, 2, 3, 4);
        e.CollectSystemInfo(nullptr);
        EXPECT_EQ(e.m_sEnvReg.strLocaleDecimalSeparator, r.decimal);
        EXPECT_EQ(e.m_sEnvReg.iIdOfDecSep, r.decId) << r.decimal;
        EXPECT_EQ(e.m_sEnvReg.strLocaleColumnSeparator, r.list);
        EXPECT_EQ(e.m_sEnvReg.iIdOfColSep, r.colId) << r.decimal;
    }
}

TEST_F(EnvFixture, NamesComeFromTheEnvironmentOrMarkers)
{
    facts.variables = {{"USER", "  ANNA  "}, {"HOME", "/home/anna"}};
    EXPECT_EQ(env.GetUserNameText(true), "anna");
    EXPECT_EQ(env.GetUserNameText(false), "Anna");
    EXPECT_EQ(env.GetComputerNameText(), "bench-pc");
    EXPECT_EQ(env.GetHomePathText(), "/home/anna");
    EXPECT_EQ(env.GetDomainNameText(), "USERDOMAIN n.a.");
    EXPECT_EQ(env.GetLogonServerText(), "LOGONSERVER n.a.");
    // Without variables the getters answer with marker texts, whose names differ from those looked
    // up: a missing USER is told as USERNAME, a missing HOME as HOMEPATH.
    facts.variables.clear();
    facts.hostName = "";
    EXPECT_EQ(env.GetUserNameText(true), "USERNAME n.a.");
    EXPECT_EQ(env.GetComputerNameText(), "COMPUTERNAME n.a.");
    EXPECT_EQ(env.GetHomePathText(), "HOMEPATH n.a.");
}

TEST_F(EnvFixture, TempFolderFallsBackAndKeepsCase)
{
    EXPECT_EQ(env.GetTempFolder(true), "/tmp");
    facts.variables = {{"TMPDIR", " /var/Tmp/Anna "}};
    EXPECT_EQ(env.GetTempFolder(false), "/var/Tmp/Anna");
    facts.variables["temp"] = "/data/Temp";
    EXPECT_EQ(env.GetTempFolder(true), "/data/Temp");
    // A value of blanks counts as unset, so the search goes on from temp to TMPDIR. With neither,
    // the answer is /tmp.
    facts.variables["temp"] = "  ";
    EXPECT_EQ(env.GetTempFolder(true), "/var/Tmp/Anna");
}

TEST(CEnvironmentLanguage, TableAndLocaleNames)
{
    struct Row
    {
        const char* locale;
        WORD id;
        const char* name;
        const char* code;
        int offset;
        bool known;
    };
    // The codeset and modifier play no part. The low ten bits of an id hold the language, the bits
    // above them the territory: 0x0C07 is 3 * 0x400 + 7, where 7 is German. Dutch yields 0x0400,
    // which GetLanguageInfo reports as unknown while still filling in the English code and offset.
    const Row rows[] = {
        {"de_AT.UTF-8", 0x0C07, "German (Austria)", "de", 0, true},
        {"de_DE.UTF-8@euro", 0x0407, "German (Standard)", "de", 0, true},
        {"de_BE.UTF-8", 0x0407, "German (Standard)", "de", 0, true}, // territory outside the table
        {"en_GB.UTF-8", 0x0809, "English (United Kingdom)", "en", 1000, true},
        {"fr_CA", 0x0C0C, "French (Canadian)", "fr", 2000, true},
        {"es_ES.UTF-8", 0x0C0A, "Spanish (Spain, Modern Sort)", "es", 3000, true},
        {"es_PR.UTF-8", 0x500A, "Spanish (Puerto Rico)", "es", 3000, true},
        {"C.UTF-8", 0x0000, "Language Neutral", "en", 1000, true},
        {"POSIX", 0x0000, "Language Neutral", "en", 1000, true},
        {"nl_NL.UTF-8", 0x0400, "english (default)", "en", 1000, false},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ(CEnvironment::LanguageIdOfLocale(r.locale), r.id) << r.locale;
        CString name, code;
        int offset = -1;
        EXPECT_EQ(CEnvironment::GetLanguageInfo(r.id, name, code, offset), r.known) << r.locale;
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(code, r.code);
        EXPECT_EQ(offset, r.offset);
    }
    CString name, code;
    int offset = 0;
    EXPECT_FALSE(CEnvironment::GetLanguageInfo(0x0413, name, code, offset));
    EXPECT_EQ(name, "english (default)");
}

TEST_F(EnvFixture, UserLanguageFollowsTheLocaleVariablesInOrder)
{
    // The variables pile up from step to step, so each new one has to outrank those already there:
    // LC_ALL beats LC_MESSAGES, which beats LANG. With none set the language is neutral.
    facts.variables = {{"LANG", "fr_FR.UTF-8"}};
    EXPECT_EQ(env.GetUserLanguageId(), 0x040C);
    facts.variables["LC_MESSAGES"] = "de_CH.UTF-8";
    EXPECT_EQ(env.GetUserLanguageId(), 0x0807);
    facts.variables["LC_ALL"] = "en_US.UTF-8";
    EXPECT_EQ(env.GetUserLanguageId(), 0x0409);
    facts.variables.clear();
    EXPECT_EQ(env.GetUserLanguageId(), 0x0000);
}

TEST(CEnvironmentOS, DescriptionFromKernelAndDistribution)
{
    // bitness comes back as 2 for 64-bit, 1 for 32-bit and 0 when the machine name is empty; the
    // text then drops the parts it has no value for. NAME serves when there is no PRETTY_NAME.
    int bitness = -1;
    EXPECT_EQ(
        CEnvironment::BuildOSVersionText("Linux", "6.1.0", "x86_64", "PRETTY_NAME='Debian 12'\n", bitness),
        "Debian 12, Linux 6.1.0 x86_64, 64-bit");
    EXPECT_EQ(bitness, 2);
    EXPECT_EQ(CEnvironment::BuildOSVersionText("Linux", "5.10", "armv7l", "NAME=Raspbian\n", bitness),
              "Raspbian, Linux 5.10 armv7l, 32-bit");
    EXPECT_EQ(bitness, 1);
    EXPECT_EQ(CEnvironment::BuildOSVersionText("Linux", "6.6", "", "", bitness), "Linux 6.6");
    EXPECT_EQ(bitness, 0);
}

TEST_F(EnvFixture, CollectSystemInfoFillsTheRecordAndItsText)
{
    facts.variables = {{"USER", "Anna"}, {"HOME", "/home/anna"}, {"LANG", "de_AT.UTF-8"}};
    env.SetDecimalSeparatorIds(0, 1);
    env.SetColumnSeparatorIds(0, 1, 2, 3, 4);
    EXPECT_TRUE(env.CollectSystemInfo(&store)); // an empty store: the first start
    const EnvRegStruct& r = env.m_sEnvReg;
    EXPECT_EQ(r.iNumberOfMonitors, 1);
    EXPECT_EQ(r.rectSystemScreen[0], CRect(0, 0, 1920, 1080));
    EXPECT_EQ(r.rectWorkArea, CRect(0, 0, 1920, 1040));
    EXPECT_EQ(r.rectVirtualWorkArea, CRect(0, 0, 1920, 1040));
    EXPECT_EQ(r.strUserName, "anna");
    EXPECT_EQ(r.langidSysLanguage, 0x0C07);
    EXPECT_EQ(r.iLanguageOffsetOfSystem, 0);
    EXPECT_EQ(r.iVersionOSProc, 2);
    EXPECT_EQ(r.iNumberOfProcessors, 8);
    EXPECT_EQ(r.bFirstTimeOfApp, 1);
    EXPECT_EQ(env.m_strPathApplicationWhereExecuted, "/opt/tormeda/bin");
    EXPECT_EQ(env.m_strPathUserNameAppdataLocalTemp, "/home/anna/.local/share");
    EXPECT_EQ(env.m_strPathUserNameOwnFiles, "/home/anna/Dokumente");
    const CString& t = env.GetSystemInfoText();
    const CString line = "\t\t" + CString('-', 148);
    EXPECT_EQ(t.Left(line.GetLength() + 1), line + "\n");
    EXPECT_GE(t.Find("\t\tSystem Informationen\n"), 0);
    EXPECT_GE(t.Find("\t\tm_sEnvReg.rectWorkArea\t\t\t= (   0|   0|1920|1040)\n"), 0);
    EXPECT_GE(t.Find("\t\tm_sEnvReg.langidSysLanguage\t\t= 3079 | German (Austria)\n"), 0);
    EXPECT_GE(
        t.Find("\t\tm_sEnvReg.strLocaleDecimalSeparator\t\t= ','\n\t\tm_sEnvReg.iIdOfDecSep \t\t\t= 0\n"), 0);
    // One newline before the closing rule and two after it make the 3 extra characters.
    EXPECT_EQ(t.Right(line.GetLength() + 3), "\n" + line + "\n\n");
}

TEST_F(EnvFixture, FirstRunMarkerAdvancesThroughItsStages)
{
    // Start 0 finds nothing stored, returns true and writes stage 1. Starts 1 and 2 each move the
    // marker one stage on, start 3 writes the final text, and later starts leave it there; all of
    // these return false.
    const bool want[] = {true, false, false, false, false, false};
    const char* stored[] = {
        "666666176937360451STR_FIRST_TIME_OF_APP_1", "649671726937360452STR_FIRST_TIME_OF_APP_2",
        "649671726937360453STR_FIRST_TIME_OF_APP_3", "\"Hello World!\"STR_FIRST_T_NO_ITS_NOT",
        "\"Hello World!\"STR_FIRST_T_NO_ITS_NOT",    "\"Hello World!\"STR_FIRST_T_NO_ITS_NOT"};
    for (int start = 0; start < 6; ++start)
    {
        CEnvironment e(screens, facts, prompt);
        EXPECT_EQ(e.CheckFirstStart(&store), want[start]) << start;
        EXPECT_EQ(e.m_sEnvReg.bFirstTimeOfApp, want[start] ? 1 : 0);
        EXPECT_EQ(store.GetString("Language", "IsFirstTimeOfApp"), stored[start]) << start;
    }
    EXPECT_FALSE(env.CheckFirstStart(nullptr));
    // A stage text in other case is not a stage.
    store.WriteString("Language", "IsFirstTimeOfApp", "666666176937360451str_first_time_of_app_1");
    EXPECT_FALSE(env.CheckFirstStart(&store));
    EXPECT_EQ(store.GetString("Language", "IsFirstTimeOfApp"), "666666176937360451str_first_time_of_app_1");
}

// The first starts write their marker before the frame knows the language: a settings folder that
// cannot be written is told already in the language the program is about to speak, the stored
// one or, at the very first start, the system's.
TEST_F(EnvFixture, ASettingsWriteFailingAtTheFirstStartsIsToldInTheProgramsLanguage)
{
    const struct
    {
        int stored; // -1: nothing stored yet
        const char* lang;
        int told;
    } cases[] = {{-1, "de_AT.UTF-8", 0}, {2000, "en_US.UTF-8", 2000}, {1000, "de_DE.UTF-8", 1000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lang);
        CTempDir d;
        const std::string path = d.File("s.conf");
        if (c.stored >= 0)
            CSettingsStore(CString(path.c_str())).WriteInt("Language", "Language", c.stored);
        // Its lock file's name taken by a folder: the settings read, but cannot be written (this
        // holds for root too).
        std::filesystem::remove(path + ".lock");
        // The removal before this clears a lock file that the earlier write may have left, since a
        // folder cannot be created where a file has the name.
        std::filesystem::create_directories(path + ".lock");
        CRecordingPromptService told;
        CSettingsStore s(CString(path.c_str()), &told);
        facts.variables = {{"LANG", c.lang}};
        CEnvironment e(screens, facts, prompt);
        e.CollectSystemInfo(&s);
        ASSERT_EQ(told.CountMessages(), 1);
        // The text is compared only up to its %s, because a value is filled in from there on. The
        // check for an empty start keeps the comparison from passing on nothing.
        const CString start = LangText(5637, c.told).Left(LangText(5637, c.told).Find("%s"));
        EXPECT_FALSE(start.IsEmpty());
        EXPECT_EQ(told.Records()[0].text.Left(start.GetLength()), start)
            << told.Records()[0].text.GetString();
    }
}
