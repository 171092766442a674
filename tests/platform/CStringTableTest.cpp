#include "platform/CStringTable.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace fs = std::filesystem;

TEST(CStringTable, ParsesBlocksWithOffsetsAndReportsMissingIds)
{
    CStringTable t;
    CString error;
    ASSERT_TRUE(t.AddFile("de.txt", "# comment\n5088\tTARA=0\n5089\tMIN\\tReset\\n\n", LANG_GERMAN, error));
    ASSERT_TRUE(t.AddFile("en.txt", "5088\tTARE=0\r\n5089\t\n", LANG_ENGLISH, error));
    EXPECT_EQ(t.Lang(5088, LANG_ENGLISH), CString("TARE=0"));
    EXPECT_EQ(t.Lang(5089, LANG_GERMAN), CString("MIN\tReset\n"));

    CString out("stale");
    EXPECT_TRUE(t.Lookup(6089, out)); // present but empty
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(t.Lookup(7088, out)); // French missing: told apart from empty
    EXPECT_TRUE(out.IsEmpty());

    EXPECT_FALSE(t.AddFile("fr.txt", "5088 no tab\n", LANG_FRENCH, error));
    EXPECT_NE(error.Find("fr.txt:1"), -1);
    EXPECT_FALSE(t.AddFile("de.txt", "5088\tagain\n", LANG_GERMAN, error));
    EXPECT_NE(error.Find("twice"), -1);
}

TEST(CStringTable, BuiltinTableIsWellFormed)
{
    CStringTable t;
    CString error;
    EXPECT_TRUE(CStringTable::LoadBuiltin(t, error)) << error.GetString();
    EXPECT_EQ(RawText(57344), CString("TORMEDA"));
}

namespace
{
std::set<long> ReadIdList(const fs::path& file)
{
    std::set<long> ids;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        long id = std::strtol(line.c_str(), nullptr, 10);
        if (id > 0)
            ids.insert(id);
    }
    return ids;
}
} // namespace

// Every text id that the code names through LangText or RawText has its German, English and
// French texts (or, for RawText, its one text), unless it is listed in res/strings/absent.txt.
TEST(CStringTable, EveryIdUsedInCodeHasItsTexts)
{
    const char* root = TORMEDA_SOURCE_DIR;
    const std::set<long> absent = ReadIdList(fs::path(root) / "res/strings/absent.txt");
    const std::regex use(R"(\b(LangText|RawText)\s*\(\s*(\d+))");
    const CStringTable& table = CStringTable::Builtin();
    int checked = 0;
    for (const char* dir :
         {"platform", "ports", "protocol", "app", "pages", "display", "storage", "ui", "tools"})
    {
        fs::path base = fs::path(root) / dir;
        if (!fs::exists(base))
            continue;
        for (auto& entry : fs::recursive_directory_iterator(base))
        {
            auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it)
            {
                long id = std::stol((*it)[2]);
                if (absent.count(id))
                    continue;
                ++checked;
                if ((*it)[1] == "RawText")
                    EXPECT_TRUE(table.Has(id)) << entry.path() << ": id " << id;
                else
                    for (int offset : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
                        EXPECT_TRUE(table.Has(id + offset))
                            << entry.path() << ": id " << id << " lacks the text at offset " << offset;
            }
        }
    }
    RecordProperty("ids_checked", checked);
}

TEST(CStringTable, FileNamesNameTheirBlock)
{
    struct Row
    {
        const char* name;
        bool ok;
        int offset;
    };
    const Row rows[] = {{"de.txt", true, 0},         {"en.app.txt", true, 1000}, {"fr.txt", true, 2000},
                        {"es.txt", true, 3000},      {"raw.txt", true, 0},       {"absent.txt", false, 0},
                        {"de.app.strings", false, 0}};
    for (const auto& r : rows)
    {
        int offset = -1;
        EXPECT_EQ(CStringTable::OffsetOfFile(r.name, offset), r.ok) << r.name;
        if (r.ok)
        {
            EXPECT_EQ(offset, r.offset) << r.name;
        }
    }
}
