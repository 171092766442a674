/*
 * Checks what CEnvironment does with folders, files and texts, using real files in a temporary
 * folder and fake system facts. The folder getters derive their paths from the facts and return
 * false when there is nothing to derive them from; CreateDataFolder builds on the local data
 * folder and tells its failures through the prompt. The functions for files, settings trees and
 * texts are static and need no environment object. One settings test reopens the file with a new
 * store to see what it really holds.
 */
#include "app/CEnvironment.h"

#include "FakeSystemFacts.h"
#include "TempDir.h"
#include "platform/CPrompt.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
struct FilesFixture : ::testing::Test
{
    CStaticScreens screens;
    CFakeSystemFacts facts;
    CRecordingPromptService prompt;
    CEnvironment env{screens, facts, prompt};
    CTempDir dir;

    void Touch(const std::string& name) { std::ofstream(dir.File(name)) << "x"; }
};
} // namespace

TEST_F(FilesFixture, FoldersFollowTheXdgRules)
{
    CString folder;
    // The slash at the end of HOME must not be doubled in the result. A relative XDG_DATA_HOME is
    // passed over in favour of HOME, as the XDG rules ask for absolute paths.
    facts.variables = {{"HOME", "/home/anna/"}};
    EXPECT_TRUE(env.GetLocalAppDataFolder(folder));
    EXPECT_EQ(folder, "/home/anna/.local/share");
    facts.variables["XDG_DATA_HOME"] = "relative/ignored";
    EXPECT_TRUE(env.GetLocalAppDataFolder(folder));
    EXPECT_EQ(folder, "/home/anna/.local/share");
    facts.variables["XDG_DATA_HOME"] = "/data/Anna";
    EXPECT_TRUE(env.GetLocalAppDataFolder(folder));
    EXPECT_EQ(folder, "/data/Anna");
    facts.variables.clear();
    // A failure also empties the caller's folder and the path kept in env, so the earlier
    // /data/Anna does not linger.
    EXPECT_FALSE(env.GetLocalAppDataFolder(folder));
    EXPECT_EQ(folder, "");
    EXPECT_EQ(env.m_strPathUserNameAppdataLocalTemp, "");

    EXPECT_TRUE(env.GetApplicationFolder(folder));
    EXPECT_EQ(folder, "/opt/tormeda/bin");
    facts.executable = "";
    EXPECT_FALSE(env.GetApplicationFolder(folder));
    facts.documents = "";
    EXPECT_FALSE(env.GetDocumentsFolder(folder));
    EXPECT_EQ(env.m_strPathUserNameOwnFiles, "");
}

TEST_F(FilesFixture, DataFolderIsCreatedOnceAndItsParentsToo)
{
    facts.variables = {{"XDG_DATA_HOME", dir.File("new/share")}};
    const CString want = CString(dir.File("new/share/Varnholt"));
    EXPECT_EQ(env.CreateDataFolder("Varnholt"), want);
    EXPECT_TRUE(fs::is_directory(want.str()));
    EXPECT_EQ(env.CreateDataFolder("Varnholt"), want); // exists already
    EXPECT_EQ(prompt.CountMessages(), 0);
}

TEST_F(FilesFixture, DataFolderFailuresFallBackWithAMessage)
{
    facts.variables = {{"XDG_DATA_HOME", dir.Path()}};
    Touch("Varnholt"); // a file in the folder's place
    EXPECT_EQ(env.CreateDataFolder("Varnholt"), CString(dir.Path()));
    ASSERT_EQ(prompt.CountMessages(), 1);
    EXPECT_EQ(prompt.Records()[0].text, "Error: 84833 SE Path could not be found!");
    prompt.Clear();
    // A name with a slash is refused rather than made into nested folders, and the caller gets the
    // parent folder back.
    EXPECT_EQ(env.CreateDataFolder("a/b"), CString(dir.Path()));
    ASSERT_EQ(prompt.CountMessages(), 1);
    EXPECT_EQ(prompt.Records()[0].text, "Error: 84866 Path could not be found!");
    prompt.Clear();
    facts.variables.clear();
    EXPECT_EQ(env.CreateDataFolder("Varnholt"), "");
    EXPECT_EQ(prompt.CountMessages(), 1);
}

TEST_F(FilesFixture, RemoveAndTestFiles)
{
    Touch("Messung [1].csv");
    Touch("a.bmp");
    EXPECT_TRUE(CEnvironment::FileExists(dir.File("Messung [1].csv").c_str()));
    // Square brackets in a name are plain characters here, next to a ? that acts as a wildcard.
    // Read as a set, [1] would look for "Messung 1.csv" and miss the file that is there.
    EXPECT_TRUE(CEnvironment::FileExists(dir.File("Messung [?].csv").c_str()));
    EXPECT_TRUE(CEnvironment::FileExists(dir.File("*.bmp").c_str()));
    EXPECT_FALSE(CEnvironment::FileExists(dir.File("*.txt").c_str()));
    EXPECT_FALSE(CEnvironment::FileExists(dir.File("Messung 1.csv").c_str()));
    EXPECT_FALSE(CEnvironment::FileExists(""));
    EXPECT_TRUE(CEnvironment::RemoveFile(dir.File("a.bmp").c_str()));
    EXPECT_FALSE(CEnvironment::RemoveFile(dir.File("a.bmp").c_str()));
    EXPECT_FALSE(CEnvironment::FileExists(dir.File("a.bmp").c_str()));
    EXPECT_FALSE(CEnvironment::RemoveFile(dir.Path().c_str())); // never a folder
}

TEST_F(FilesFixture, SaveBitmapFileWritesTheFileOrSaysItCouldNot)
{
    CBmpImage image(3, 2, 0xFF102030);
    EXPECT_TRUE(CEnvironment::SaveBitmapFile(dir.File("d.bmp").c_str(), image));
    EXPECT_EQ(fs::file_size(dir.File("d.bmp")), 82u);
    EXPECT_FALSE(CEnvironment::SaveBitmapFile(dir.File("missing/d.bmp").c_str(), image));
    // An empty image must leave no file behind.
    EXPECT_FALSE(CEnvironment::SaveBitmapFile(dir.File("empty.bmp").c_str(), CBmpImage()));
    EXPECT_FALSE(fs::exists(dir.File("empty.bmp")));
}

TEST_F(FilesFixture, DeleteRegistryTreeTakesEverythingBelow)
{
    CSettingsStore store{CString(dir.File("t.conf"))};
    store.WriteInt("AllViewState\\Configs\\WindowPos", "X", 1);
    store.WriteInt("AllViewState", "A", 1);
    store.WriteInt("DespiteReset", "ClosedScreen", 1);
    EXPECT_TRUE(CEnvironment::DeleteRegistryTree(store, "AllViewState"));
    EXPECT_FALSE(store.HasValue("AllViewState\\Configs\\WindowPos", "X"));
    EXPECT_FALSE(store.HasValue("AllViewState", "A"));
    EXPECT_TRUE(store.HasValue("DespiteReset", "ClosedScreen"));
    EXPECT_TRUE(CEnvironment::DeleteRegistryTree(store, "AllViewState")); // gone already
    // An empty name does not mean the whole store: the call fails and the other settings stay.
    EXPECT_FALSE(CEnvironment::DeleteRegistryTree(store, ""));
    EXPECT_TRUE(store.HasValue("DespiteReset", "ClosedScreen"));
}

// The repair of the settings is done only when the file has lost the tree: a store that cannot
// write keeps it there, and the repair must say so.
TEST_F(FilesFixture, DeleteRegistryTreeTellsWhetherTheFileLostTheTree)
{
    struct Case
    {
        const char* name;
        bool writable;
    } cases[] = {{"writable", true}, {"unwritable", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.File(c.name);
        const std::string path = folder + "/t.conf";
        {
            // This store is gone at the end of the block, before the next one opens the same file.
            // Its first write also has to create the folder, which does not exist yet.
            CSettingsStore store{CString(path.c_str())};
            ASSERT_TRUE(store.WriteInt("AllViewState\\Configs", "X", 1));
            ASSERT_TRUE(store.WriteInt("DespiteReset", "Y", 1));
        }
        CSettingsStore store{CString(path.c_str())};
        if (!c.writable)
        {
            // The folder turns into a file: nothing can be written there, even by root.
            fs::rename(folder, folder + ".kept");
            std::ofstream(folder) << "no folder";
        }
        EXPECT_EQ(CEnvironment::DeleteRegistryTree(store, "AllViewState"), c.writable);
        if (!c.writable)
        {
            // The real folder is put back so that a fresh store can read the file, whatever the
            // store above still holds in memory.
            fs::remove(folder);
            fs::rename(folder + ".kept", folder);
        }
        CSettingsStore stored{CString(path.c_str())};
        EXPECT_EQ(stored.HasValue("AllViewState\\Configs", "X"), !c.writable);
        EXPECT_TRUE(stored.HasValue("DespiteReset", "Y"));
    }
}

TEST(CEnvironmentText, RoundToDecimals)
{
    struct Row
    {
        double value;
        int decimals;
        double want;
    };
    // Halves go up, not away from zero: 2.125 gives 212.5 + 0.5 = 213 and so 2.13, while -2.125
    // gives -212.5 + 0.5 = -212 and so -2.12. Sixteen decimals or a negative count leave the value
    // as it is; fifteen still round.
    const Row rows[] = {{2.125, 2, 2.13},       {-2.125, 2, -2.12},     {0.5, 0, 1.0},       {-0.5, 0, 0.0},
                        {1.23456, 16, 1.23456}, {1.23456, -1, 1.23456}, {1.5e-15, 15, 2e-15}};
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(CEnvironment::RoundToDecimals(r.value, r.decimals), r.want)
            << r.value << " " << r.decimals;
}

TEST(CEnvironmentText, PadReplaceRemove)
{
    EXPECT_EQ(CEnvironment::PadRight("abc", 6), "abc   ");
    EXPECT_EQ(CEnvironment::PadRight("abc", 2), "abc");
    // The two bytes of the umlaut count as one character, so two blanks are added to reach 4. The
    // literal is split to keep b from being read as a hex digit.
    EXPECT_EQ(CEnvironment::PadRight("\xC3\xA4"
                                     "b",
                                     4),
              "\xC3\xA4"
              "b  "); // characters, not bytes
    // The inserted text is not searched again; otherwise replacing "-" by "--" would never end.
    EXPECT_EQ(CEnvironment::ReplaceText("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(CEnvironment::ReplaceText("abc", "", "x"), "abc");
    EXPECT_EQ(CEnvironment::ReplaceCompanyName("Varnholt GmbH"), "Varnholt GmbH");
    CString text = "Kopf\r\nZeile\n";
    int removed = -1;
    EXPECT_TRUE(CEnvironment::RemoveChar('\n', text, &removed));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(text, "Kopf\rZeile");
    EXPECT_FALSE(CEnvironment::RemoveChar('\n', text, &removed));
    EXPECT_EQ(removed, 0);
}

TEST(CEnvironmentText, FormatByteDump)
{
    // The length is given because a plain C string would end at the NUL.
    const CString data("A\0\n\x1f", 4);
    // With the last flag characters appear as they are, except NUL, which becomes 00; without it
    // bytes are hex, padded to two places. The first flag adds the closing newline, and without
    // the second the result is empty.
    EXPECT_EQ(CEnvironment::FormatByteDump(data, true, true, true), " A|00| \n| \x1f|\n");
    EXPECT_EQ(CEnvironment::FormatByteDump(data, true, true, false), "41| 0| a|1f|\n");
    EXPECT_EQ(CEnvironment::FormatByteDump(data, false, true, false), "41| 0| a|1f|");
    EXPECT_EQ(CEnvironment::FormatByteDump(data, true, false, true), "");
}
