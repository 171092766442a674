// Names of the storage files: directory, prefix, the start's stamp and the first free index.

#include "FakeStorageHost.h"
#include "TempDir.h"
#include "storage/CDocumentationStorage.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
class StorageFileNames : public ::testing::Test
{
protected:
    StorageFileNames()
    {
        m_docu.MWTargetDirectory = m_docu.IONIOTargetDirectory = m_docu.DMTargetDirectory = D();
        m_docu.MWPrefix = "TAB";
        m_docu.IONIOPrefix = "ERG";
        m_docu.DMPrefix = "DGM";
        m_host.m_clock.SetNow(UtcMoment(2026, 12, 10, 14, 5, 9));
    }
    CString D() const { return CString(m_dir.Path()); }
    void Touch(const CString& name) { std::ofstream(name.GetString()) << "x"; }

    CTempDir m_dir;
    CFakeStorageHost m_host;
    CDocumentationStorage m_docu{m_host};
};
} // namespace

TEST_F(StorageFileNames, BaseAndIndexedNamesOfAStart)
{
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_tStorageNameTime, UtcMoment(2026, 12, 10, 14, 5, 9));
    EXPECT_EQ(m_docu.m_strMWFileNameBase, D() + "/TAB");
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, D() + "/TAB202612101405090000");
    EXPECT_EQ(m_docu.m_strIONIOFileNameBase, D() + "/ERG");
    EXPECT_EQ(m_docu.m_strIONIOFileNameIndexed, D() + "/ERG202612101405090000");
    EXPECT_EQ(m_docu.m_strDMFileNameBase, D() + "/DGM");
    EXPECT_EQ(m_docu.m_strDMFileName, "") << "diagram storage off: only the base name";

    // A second start in the same second finds the first file and takes the next index; the
    // IO/NIO name looks only at its own files.
    Touch(D() + "/TAB202612101405090000.csv");
    Touch(D() + "/ERG202612101405090000.bmp");
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, D() + "/TAB202612101405090001");
    EXPECT_EQ(m_docu.m_strIONIOFileNameIndexed, D() + "/ERG202612101405090000");

    // Both storages on the same prefix get the same name: neither file exists yet.
    m_docu.IONIOPrefix = "TAB";
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strIONIOFileNameIndexed, m_docu.m_strMWFileNameIndexed);
}

TEST_F(StorageFileNames, StampFieldsAreZeroFilledAndTheIndexWidens)
{
    const int64_t t = UtcMoment(2025, 2, 3, 7, 8, 9);
    EXPECT_EQ(m_docu.FormatStorageStamp(t, 0), "202502030708090000");
    EXPECT_EQ(m_docu.FormatStorageStamp(t, 12), "202502030708090012");
    EXPECT_EQ(m_docu.FormatStorageStamp(t, 12345), "2025020307080912345");

    m_host.m_clock.SetNow(t);
    Touch(D() + "/TAB202502030708090000.csv");
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, D() + "/TAB202502030708090001");
}

TEST_F(StorageFileNames, EmptyPrefixGivesDirectoryAndStamp)
{
    m_docu.MWPrefix.Empty();
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strMWFileNameBase, D() + "/");
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, D() + "/202612101405090000");
}

TEST_F(StorageFileNames, DiagramNameByMode)
{
    m_docu.m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME;
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strDMFileName, D() + "/DGM");

    m_docu.m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_AUTO_INDEXED;
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strDMFileName, D() + "/DGM202612101405090000");
    const CString mwIndexed = m_docu.m_strMWFileNameIndexed;

    // At the end of the measurement, an hour later, only the diagram name is built again: with the
    // start's stamp and an index free among the diagram files.
    m_host.m_clock.SetNow(UtcMoment(2026, 12, 10, 15, 5, 9));
    Touch(D() + "/DGM202612101405090000.bmp");
    Touch(mwIndexed + ".csv");
    m_docu.BuildStorageFileNames(1);
    EXPECT_EQ(m_docu.m_tStorageNameTime, UtcMoment(2026, 12, 10, 14, 5, 9));
    EXPECT_EQ(m_docu.m_strDMFileName, D() + "/DGM202612101405090001");
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, mwIndexed);

    // Any other mode leaves everything as it is.
    m_docu.DMPrefix = "X";
    m_docu.BuildStorageFileNames(2);
    EXPECT_EQ(m_docu.m_strDMFileName, D() + "/DGM202612101405090001");
}

// '*' and '?' are ordinary characters in a Linux folder name: a file in a folder that such a name
// would match as a pattern does not take the index.
TEST_F(StorageFileNames, WildcardCharactersInTheFolderAreLiteral)
{
    std::filesystem::create_directory(m_dir.File("a*b"));
    std::filesystem::create_directory(m_dir.File("axb"));
    Touch(D() + "/axb/TAB202612101405090000.csv");
    m_docu.MWTargetDirectory = D() + "/a*b";
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, D() + "/a*b/TAB202612101405090000");
    Touch(D() + "/a*b/TAB202612101405090000.csv");
    m_docu.BuildStorageFileNames(0);
    EXPECT_EQ(m_docu.m_strMWFileNameIndexed, D() + "/a*b/TAB202612101405090001");
}
