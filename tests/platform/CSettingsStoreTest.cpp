#include "platform/CSettingsStore.h"
#include "TempDir.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 37 + 11); // every byte value turns up, 0, '\n' and '=' too
    return v;
}
} // namespace

TEST(CSettingsStore, BinaryRecordsReadBackWithExactLength)
{
    CTempDir dir;
    const std::string path = dir.File("TORMEDA.conf");
    for (size_t size : {16u, 68u, 104u, 336u, 3168u})
    {
        auto data = Pattern(size);
        {
            CSettingsStore store(path.c_str());
            ASSERT_TRUE(store.WriteBinary("DespiteReset", "Record", data.data(), data.size()));
        }
        CSettingsStore again(path.c_str());
        std::vector<uint8_t> back;
        ASSERT_TRUE(again.GetBinary("despitereset", "RECORD", back)) << size;
        EXPECT_EQ(back, data) << size;
    }
}

TEST(CSettingsStore, TypedValuesSectionsAndDeletion)
{
    CTempDir dir;
    const std::string path = dir.File("s.conf");
    {
        CSettingsStore s(path.c_str());
        CSettingsBatch batch(s);
        s.WriteInt("Language", "Language", 2000);
        s.WriteString("DespiteReset", "MWPrefix", "Messung=1\n[x]\\");
        s.WriteInt("AllViewState\\Configs\\WindowPos", "X", -40);
        s.WriteInt("AllViewState\\Configs\\TreeState", "FolderState_0", 1);
        s.WriteString("AllViewState\\BarState", "Bar", "v");
        // Nothing reaches the disk before the batch ends.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    CSettingsStore s(path.c_str());
    EXPECT_EQ(s.GetInt("Language", "Language", 0), 2000);
    EXPECT_EQ(s.GetString("DespiteReset", "MWPrefix"), CString("Messung=1\n[x]\\"));
    EXPECT_EQ(s.GetInt("AllViewState\\Configs\\WindowPos", "X", 0), -40);
    // A value read as the wrong type gives the default, as the registry's profile calls do.
    EXPECT_EQ(s.GetString("Language", "Language", "none"), CString("none"));
    EXPECT_EQ(s.GetInt("DespiteReset", "MWPrefix", 7), 7);

    auto subkeys = s.EnumSubkeys("AllViewState");
    ASSERT_EQ(subkeys.size(), 2u);
    EXPECT_EQ(subkeys[0], CString("Configs"));
    EXPECT_EQ(subkeys[1], CString("BarState"));
    EXPECT_EQ(s.EnumValues("DespiteReset").size(), 1u);

    EXPECT_TRUE(s.DeleteValue("DespiteReset", "mwprefix"));
    EXPECT_FALSE(s.DeleteValue("DespiteReset", "mwprefix"));
    EXPECT_TRUE(s.DeleteTree("AllViewState"));
    EXPECT_FALSE(s.HasValue("AllViewState\\Configs\\WindowPos", "X"));
    EXPECT_EQ(s.GetInt("Language", "Language", 0), 2000);

    CSettingsStore reread(path.c_str());
    EXPECT_TRUE(reread.EnumSubkeys("AllViewState").empty());
    EXPECT_EQ(reread.GetInt("Language", "Language", 0), 2000);
}

// A file cut short in its last line and with a line spoilt in the middle: every other value is
// still there, the parameter sets above all; what was lost is told once, and the damaged file
// is kept as it was when the store first writes.
TEST(CSettingsStore, ADamagedFileKeepsEveryReadableLineAndTellsOnceWhatWasLost)
{
    CTempDir dir;
    const std::string path = dir.File("TORMEDA.conf");
    const auto set = Pattern(3168);
    {
        CSettingsStore s(path.c_str());
        CSettingsBatch batch(s);
        s.WriteInt("Language", "Language", 0);
        for (const char* name : {"01. Drehmoment", "02. Winkel", "03. Dauer"})
            s.WriteBinary("ParameterSets", name, set.data(), set.size());
        s.WriteBinary("DespiteReset", "MeasureAdjustStruct", set.data(), 336);
    }
    std::string damaged = ReadFile(path);
    const size_t spoilt = damaged.find("02. Winkel=b:") + 20;
    damaged[spoilt] = 'g';
    damaged.resize(damaged.find("MeasureAdjustStruct=b:") + 100);
    WriteFile(path, damaged);

    CRecordingPromptService prompt;
    CSettingsStore s(path.c_str(), &prompt);
    EXPECT_TRUE(s.WasDamaged());
    EXPECT_EQ(s.GetInt("Language", "Language", 5), 0);
    EXPECT_EQ(s.EnumValues("ParameterSets"), (std::vector<CString>{"01. Drehmoment", "03. Dauer"}));
    std::vector<uint8_t> back;
    EXPECT_TRUE(s.GetBinary("ParameterSets", "03. Dauer", back));
    EXPECT_EQ(back, set);
    EXPECT_FALSE(s.GetBinary("DespiteReset", "MeasureAdjustStruct", back));

    CSettingsDamage damage;
    ASSERT_TRUE(s.TakeDamage(damage));
    EXPECT_EQ(damage.path, path.c_str());
    EXPECT_EQ(damage.keptAs, (path + ".damaged").c_str());
    EXPECT_FALSE(damage.unreadable);
    EXPECT_TRUE(damage.endMissing);
    ASSERT_EQ(damage.lost.size(), 2u);
    EXPECT_EQ(damage.lost[0].section, "ParameterSets");
    EXPECT_EQ(damage.lost[0].name, "02. Winkel");
    EXPECT_EQ(damage.lost[1].section, "DespiteReset");
    EXPECT_EQ(damage.lost[1].name, "MeasureAdjustStruct");
    EXPECT_FALSE(s.TakeDamage(damage)) << "told once";
    EXPECT_EQ(prompt.CountMessages(), 0) << "the store's owner tells the user, in the user's language";

    // The damaged file is kept for the user, and the new one is whole with what was read.
    s.WriteInt("Language", "WriteLogFile", 1);
    EXPECT_EQ(ReadFile(path + ".damaged"), damaged);
    CSettingsStore fresh(path.c_str(), &prompt);
    EXPECT_FALSE(fresh.WasDamaged());
    EXPECT_FALSE(fresh.TakeDamage(damage));
    EXPECT_EQ(fresh.EnumValues("ParameterSets"), (std::vector<CString>{"01. Drehmoment", "03. Dauer"}));
    EXPECT_EQ(fresh.GetInt("Language", "WriteLogFile", 0), 1);
}

// The copy of a damaged file is there as soon as the store that found the damage is open, so
// the user is never told of a copy that is not on the disk. A folder that takes no copy leaves
// none to name, and the damaged file where it was.
TEST(CSettingsStore, ADamagedFileIsCopiedWhenOpenedOrToldAsNotCopied)
{
    const struct
    {
        const char* name;
        bool readOnly;
    } folders[] = {{"a folder that takes files", false}, {"a read-only folder", true}};
    for (const auto& folder : folders)
    {
        SCOPED_TRACE(folder.name);
        CTempDir dir;
        const std::string sub = dir.File("Varnholt");
        const std::string path = sub + "/TORMEDA.conf";
        std::filesystem::create_directories(sub);
        // The read-only folder is a small file system of its own, made read-only once the
        // damaged file is in it.
        if (folder.readOnly && mount("tmpfs", sub.c_str(), "tmpfs", 0, "size=64k") != 0)
        {
            printf("no file system of its own here (%s)\n", std::strerror(errno));
            continue;
        }
        const std::string damaged = "[Language]\nLanguage=i:0\nWriteLogFile=q:1\n[[end]]\n";
        WriteFile(path, damaged);
        if (folder.readOnly)
            ASSERT_EQ(mount(nullptr, sub.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        {
            CRecordingPromptService prompt;
            CSettingsStore s(path.c_str(), &prompt);
            CSettingsDamage damage;
            ASSERT_TRUE(s.TakeDamage(damage));
            EXPECT_EQ(damage.keptAs, folder.readOnly ? CString() : CString((path + ".damaged").c_str()));
            EXPECT_EQ(std::filesystem::exists(path + ".damaged"), !folder.readOnly);
            EXPECT_EQ(ReadFile(path + ".damaged"), folder.readOnly ? "" : damaged);
            EXPECT_EQ(s.WriteInt("Language", "WriteLogFile", 1), !folder.readOnly);
        }
        EXPECT_EQ(ReadFile(path + ".damaged"), folder.readOnly ? "" : damaged) << "one copy, kept as it was";
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged.1"));
        EXPECT_EQ(ReadFile(path) == damaged, folder.readOnly);
        if (folder.readOnly)
            umount2(sub.c_str(), MNT_DETACH);
    }
}

// A byte that is no UTF-8 in a set's name, a text or a section's name costs only that
// character: the entry is kept under the mended name, where the program then finds it, and the
// file counts as damaged, so it is kept and the user told. A text given to the store with such a
// byte is written mended and never reads as damage.
TEST(CSettingsStore, BytesThatAreNoTextAreMendedKeptAndTold)
{
    CTempDir dir;
    const std::string path = dir.File("TORMEDA.conf");
    const auto set = Pattern(3168);
    {
        CSettingsStore s(path.c_str());
        CSettingsBatch batch(s);
        for (const char* name : {"01. Gut", "06. GXut2"})
            s.WriteBinary("ParameterSets", name, set.data(), set.size());
        s.WriteString("DespiteReset", "MWTargetDirectory", "/home/a/Messung");
        s.WriteInt("Sektion", "Wert", 7);
    }
    std::string damaged = ReadFile(path);
    damaged.replace(damaged.find("06. GXut2"), 9, "06. G\xEFut2");
    damaged.replace(damaged.find("/Messung"), 8, "/M\xFCssung\xC3");
    damaged.replace(damaged.find("[Sektion]"), 9, "[Sek\x80tion]");
    WriteFile(path, damaged);

    CSettingsStore s(path.c_str());
    EXPECT_TRUE(s.WasDamaged());
    const CString mendedSet("06. G\xEF\xBF\xBDut2");
    EXPECT_EQ(s.EnumValues("ParameterSets"), (std::vector<CString>{"01. Gut", mendedSet}));
    std::vector<uint8_t> back;
    EXPECT_TRUE(s.GetBinary("ParameterSets", mendedSet, back));
    EXPECT_EQ(back, set) << "the record itself is whole";
    EXPECT_EQ(s.GetString("DespiteReset", "MWTargetDirectory", ""),
              CString("/home/a/M\xEF\xBF\xBDssung\xEF\xBF\xBD"));
    EXPECT_EQ(s.GetInt("Sek\xEF\xBF\xBDtion", "Wert", 0), 7);

    CSettingsDamage damage;
    ASSERT_TRUE(s.TakeDamage(damage));
    EXPECT_TRUE(damage.lost.empty());
    EXPECT_FALSE(damage.endMissing);
    ASSERT_EQ(damage.mended.size(), 3u);
    EXPECT_EQ(damage.mended[0].section, "ParameterSets");
    EXPECT_EQ(damage.mended[0].name, mendedSet);
    EXPECT_EQ(damage.mended[1].name, "MWTargetDirectory");
    EXPECT_EQ(damage.mended[2].section, CString("Sek\xEF\xBF\xBDtion"));

    s.WriteInt("Language", "Language", 0);
    EXPECT_EQ(ReadFile(path + ".damaged"), damaged);
    CSettingsStore fresh(path.c_str());
    EXPECT_FALSE(fresh.WasDamaged());
    EXPECT_TRUE(fresh.GetBinary("ParameterSets", mendedSet, back));

    // Given by the program itself (a system's user name in Latin-1): written mended.
    fresh.WriteString("SystemInfo", "SystemEnvBenutzer", "J\xF6rg");
    CSettingsStore again(path.c_str());
    EXPECT_FALSE(again.WasDamaged());
    EXPECT_EQ(again.GetString("SystemInfo", "SystemEnvBenutzer", ""), CString("J\xEF\xBF\xBDrg"));
}

TEST(CSettingsStore, GarbageAndMissingFilesDoNotCrash)
{
    CTempDir dir;
    const std::string cases[] = {
        std::string("\0\xff\xfe garbage", 11),
        "[Sec]\nX=q:1\n[[end]]\n",
        "[Sec]\nX=b:0g\n[[end]]\n",
        "X=i:1\n[[end]]\n", // value outside a section
        "[Sec]\nX=i:99999999999\n[[end]]\n",
    };
    for (const auto& text : cases)
    {
        const std::string path = dir.File("bad.conf");
        WriteFile(path, text);
        CRecordingPromptService prompt;
        CSettingsStore s(path.c_str(), &prompt);
        EXPECT_TRUE(s.WasDamaged());
        EXPECT_EQ(s.GetInt("Sec", "X", -1), -1);
        CSettingsDamage damage;
        EXPECT_TRUE(s.TakeDamage(damage));
        EXPECT_TRUE(!damage.lost.empty() || damage.endMissing);
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".damaged");
    }
    CRecordingPromptService prompt;
    CSettingsStore none(dir.File("new/sub/none.conf").c_str(), &prompt);
    EXPECT_FALSE(none.WasDamaged());
    CSettingsDamage damage;
    EXPECT_FALSE(none.TakeDamage(damage));
    EXPECT_EQ(prompt.CountMessages(), 0);
    EXPECT_TRUE(none.WriteInt("A", "B", 1)); // creates the folders
}

// A file edited by hand may name a section twice, in any case: its values are all there, the
// first of a name (in any case) wins, and a write of something else changes none of that.
TEST(CSettingsStore, ASectionNamedTwiceReadsAsOneBeforeAndAfterAWrite)
{
    CTempDir dir;
    const std::string path = dir.File("edited.conf");
    WriteFile(
        path,
        "[Sec]\n; emptied by hand\n\n[Other]\nC=i:3\n\n[sec]\nB=s:two\n\n[SEC]\nA=i:1\nb=s:later\n[[end]]\n");
    const struct
    {
        const char* pass;
        std::vector<CString> sections;
    } passes[] = {{"as edited", {"Sec", "Other"}}, {"as written", {"Sec", "Other", "Unrelated"}}};
    for (const auto& [pass, sections] : passes)
    {
        CRecordingPromptService prompt;
        CSettingsStore s(path.c_str(), &prompt);
        EXPECT_FALSE(s.WasDamaged()) << pass;
        EXPECT_EQ(s.EnumValues("Sec"), (std::vector<CString>{"B", "A"})) << pass;
        EXPECT_EQ(s.GetString("Sec", "B"), "two") << pass;
        EXPECT_EQ(s.GetInt("Sec", "A", -1), 1) << pass;
        EXPECT_EQ(s.GetInt("Other", "C", -1), 3) << pass;
        EXPECT_EQ(s.EnumSubkeys(""), sections) << pass;
        ASSERT_TRUE(s.WriteInt("Unrelated", "X", 1)) << pass;
    }
}

TEST(CSettingsStore, WriteFailureIsReportedOnceAndKeepsValuesInMemory)
{
    CTempDir dir;
    const std::string sub = dir.File("sub");
    CRecordingPromptService prompt;
    CSettingsStore s((sub + "/s.conf").c_str(), &prompt);
    // Its folder cannot be made: a plain file stands in the way (this holds for root too).
    WriteFile(sub, "in the way");
    EXPECT_FALSE(s.WriteInt("A", "B", 2));
    EXPECT_FALSE(s.WriteInt("A", "B", 3));
    EXPECT_EQ(prompt.CountMessages(), 1);
    EXPECT_EQ(s.GetInt("A", "B", 0), 3);
    std::filesystem::remove(sub);
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(CSettingsStore((sub + "/s.conf").c_str()).GetInt("A", "B", 0), 3);
}

// A folder that cannot take the settings is told in the program's language, the system's reason
// too: a German program on an English desktop and the other way round.
TEST(CSettingsStore, AWriteFailureIsToldInTheProgramsLanguage)
{
    const struct
    {
        int offset;
        const char* name;
    } languages[] = {{LANG_GERMAN, "German"}, {LANG_ENGLISH, "English"}, {LANG_FRENCH, "French"}};
    for (const auto& language : languages)
    {
        SCOPED_TRACE(language.name);
        CTempDir dir;
        const std::string sub = dir.File("sub");
        const std::string path = sub + "/s.conf";
        CRecordingPromptService prompt;
        CSettingsStore s(path.c_str(), &prompt);
        s.SetLanguageOffset(language.offset);
        WriteFile(sub, "in the way"); // the folder's name is a plain file's (this holds for root too)
        EXPECT_FALSE(s.WriteInt("A", "B", 2));
        ASSERT_EQ(prompt.CountMessages(), 1);
        const CString reason = SystemErrorText(ENOTDIR, language.offset);
        EXPECT_EQ(reason, LangText(5644, language.offset));
        EXPECT_EQ(prompt.Records()[0].text, CString::Formatted(LangText(5637, language.offset).GetString(),
                                                               path.c_str(), reason.GetString()));
        EXPECT_FALSE(LangText(5637, language.offset).IsEmpty());
    }
}

// Every reason reads in the program's language, never in the system's (which follows the
// desktop's): the common ones in words, any other as a system error with its number.
TEST(SystemErrorText, ReasonsInTheProgramsLanguage)
{
    const struct
    {
        int error;
        const char* german;
        const char* english;
        const char* french;
    } rows[] = {
        {EACCES, "Keine Berechtigung", "Permission denied",
         "Permission refus\xC3\xA9"
         "e"},
        {ENOSPC, "Auf dem Datentr\xC3\xA4ger ist kein Platz mehr", "No space left on the drive",
         "Il n'y a plus de place sur le support"},
        {EISDIR, "Das Ziel ist ein Ordner", "The target is a folder", "La cible est un dossier"},
        {ENAMETOOLONG, "Der Name ist zu lang", "The name is too long", "Le nom est trop long"},
        {EFBIG, "Die Datei ist zu gro\xC3\x9F", "The file is too large", "Le fichier est trop volumineux"},
        {EMFILE,
         "Zu viele ge\xC3\xB6"
         "ffnete Dateien",
         "Too many open files", "Trop de fichiers ouverts"},
        {EXDEV, "Das Ziel liegt auf einem anderen Datentr\xC3\xA4ger", "The target is on another drive",
         "La cible se trouve sur un autre support"},
        {EHWPOISON, "Systemfehler 133", "System error 133", "Erreur syst\xC3\xA8me 133"},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ(SystemErrorText(r.error, LANG_GERMAN).str(), r.german) << r.error;
        EXPECT_EQ(SystemErrorText(r.error, LANG_ENGLISH).str(), r.english) << r.error;
        EXPECT_EQ(SystemErrorText(r.error, LANG_FRENCH).str(), r.french) << r.error;
    }
    for (int error = 1; error <= EHWPOISON; ++error)
    {
        const std::string german = SystemErrorText(error, LANG_GERMAN).str();
        EXPECT_FALSE(german.empty()) << error;
        EXPECT_NE(german, std::strerror(error)) << error;
        EXPECT_NE(SystemErrorText(error, LANG_FRENCH).str(), std::strerror(error)) << error;
    }
}

TEST(CSettingsStore, DefaultPathFollowsXdgConfigHome)
{
    CTempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    CSettingsStore s("Varnholt", "TORMEDA", nullptr);
    EXPECT_EQ(s.FilePath(), CString((dir.Path() + "/Varnholt/TORMEDA.conf").c_str()));
    unsetenv("XDG_CONFIG_HOME");
}

TEST(CSettingsStore, AwkwardNamesRoundTrip)
{
    struct Row
    {
        const char* section;
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {"", "InNoSection", "1"},        {"Plain", ";Semicolon", "2"},     {"Plain", ";", "3"},
        {";Section", "Name", "4"},       {"Plain", "[bracket", "[[end]]"}, {"Plain", "", "6"},
        {"A\\;B", ";\\=;", ";\nsecond"},
    };
    CTempDir dir;
    const std::string path = dir.File("s.conf");
    {
        CSettingsStore s(path.c_str());
        for (const Row& row : rows)
            ASSERT_TRUE(s.WriteString(row.section, row.name, row.value)) << row.section << "/" << row.name;
    }
    CRecordingPromptService prompt;
    CSettingsStore back(path.c_str(), &prompt);
    EXPECT_FALSE(back.WasDamaged());
    EXPECT_EQ(prompt.CountMessages(), 0);
    for (const Row& row : rows)
        EXPECT_EQ(back.GetString(row.section, row.name, "missing"), CString(row.value))
            << row.section << "/" << row.name;
}

TEST(CSettingsStore, DeletionsReportAFailedWrite)
{
    CTempDir dir;
    const std::string sub = dir.File("sub");
    CRecordingPromptService prompt;
    CSettingsStore s((sub + "/s.conf").c_str(), &prompt);
    ASSERT_TRUE(s.WriteInt("Keep", "A", 1));
    ASSERT_TRUE(s.WriteInt("Tree\\Below", "B", 2));
    ASSERT_TRUE(s.WriteInt("Keep", "C", 3));
    // The folder is replaced by a plain file: nothing can be written there (this holds for root too).
    std::filesystem::remove_all(sub);
    WriteFile(sub, "in the way");
    EXPECT_FALSE(s.DeleteValue("Keep", "A"));
    EXPECT_FALSE(s.DeleteTree("Tree"));
    EXPECT_FALSE(s.DeleteTree("NoSuchTree"));
    EXPECT_EQ(s.GetInt("Keep", "A", -1), -1); // gone from this view, waiting to be written
    std::filesystem::remove(sub);
    EXPECT_TRUE(s.WriteInt("Keep", "C", 4));
    CSettingsStore back((sub + "/s.conf").c_str());
    EXPECT_FALSE(back.HasValue("Keep", "A"));
    EXPECT_FALSE(back.HasValue("Tree\\Below", "B"));
    EXPECT_EQ(back.GetInt("Keep", "C", 0), 4);
}

TEST(CSettingsStore, TwoStoresOnOneFileKeepEachOthersValues)
{
    CTempDir dir;
    const std::string path = dir.File("s.conf");
    {
        CSettingsStore seed(path.c_str());
        seed.WriteInt("Old", "Gone", 1);
        seed.WriteInt("Old", "Kept", 2);
        seed.WriteInt("Tree\\Leaf", "X", 3);
    }
    CSettingsStore a(path.c_str()), b(path.c_str());
    ASSERT_TRUE(a.WriteString("ParameterSets", "Set1", "saved in A"));
    // B keeps its own view until it writes.
    EXPECT_FALSE(b.HasValue("ParameterSets", "Set1"));
    ASSERT_TRUE(b.WriteInt("Language", "Language", 1000));
    EXPECT_EQ(b.GetString("ParameterSets", "Set1"), CString("saved in A"));
    // Deletions are changes of their own too.
    ASSERT_TRUE(a.DeleteValue("Old", "Gone"));
    ASSERT_TRUE(a.DeleteTree("Tree"));
    {
        CSettingsBatch batch(b);
        b.WriteInt("Settings", "Y", 5);
        b.WriteInt("Old", "Kept", 6);
    }
    CSettingsStore file(path.c_str());
    EXPECT_EQ(file.GetString("ParameterSets", "Set1"), CString("saved in A"));
    EXPECT_EQ(file.GetInt("Language", "Language", 0), 1000);
    EXPECT_EQ(file.GetInt("Settings", "Y", 0), 5);
    EXPECT_EQ(file.GetInt("Old", "Kept", 0), 6);
    EXPECT_FALSE(file.HasValue("Old", "Gone"));
    EXPECT_FALSE(file.HasValue("Tree\\Leaf", "X"));
}

TEST(CSettingsStore, TwoProcessesWritingAtOnceLoseNothing)
{
    CTempDir dir;
    const std::string path = dir.File("s.conf");
    constexpr int kValues = 1000;
    pid_t children[2];
    for (int k = 0; k < 2; ++k)
    {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0)
        {
            bool ok = true;
            {
                CSettingsStore s(path.c_str());
                const CString section = CString::Formatted("Process%d", k);
                for (int i = 0; i < kValues && ok; ++i)
                    ok = s.WriteInt(section, CString::Formatted("V%d", i), i * 2 + k);
            }
            _exit(ok ? 0 : 1);
        }
    }
    // Meanwhile the file always reads whole.
    int running = 2, reads = 0, damaged = 0;
    while (running > 0)
    {
        CSettingsStore reader(path.c_str());
        damaged += reader.WasDamaged();
        ++reads;
        for (pid_t& child : children)
        {
            int status = 0;
            if (child > 0 && waitpid(child, &status, WNOHANG) == child)
            {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                child = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(damaged, 0) << "of " << reads << " reads";
    CSettingsStore file(path.c_str());
    EXPECT_FALSE(file.WasDamaged());
    for (int k = 0; k < 2; ++k)
    {
        const CString section = CString::Formatted("Process%d", k);
        ASSERT_EQ(file.EnumValues(section).size(), static_cast<size_t>(kValues)) << k;
        for (int i = 0; i < kValues; ++i)
            ASSERT_EQ(file.GetInt(section, CString::Formatted("V%d", i), -1), i * 2 + k) << k << " " << i;
    }
}
