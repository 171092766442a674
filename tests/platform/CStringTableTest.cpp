/*
 * Feeds small blocks of id, tab and text to a string table and reads them back, then loads the
 * table and the licence text built into the program. A text is found under its id plus its
 * language's offset, the same offset that the block's file name stands for. A block that cannot be
 * taken returns false, with the cause in the error text.
 */
#include "platform/CStringTable.h"
#include "platform/CTextResource.h"

#include <gtest/gtest.h>

TEST(CStringTable, ParsesBlocksWithOffsetsAndReportsMissingIds)
{
    CStringTable t;
    CString error;
    // The doubled backslashes put a two-character \t and \n into the file, which loading turns
    // into a tab and a line end.
    ASSERT_TRUE(t.AddFile("de.txt", "# comment\n5088\tTARA=0\n5089\tMIN\\tReset\\n\n", LANG_GERMAN, error));
    ASSERT_TRUE(t.AddFile("en.txt", "5088\tTARE=0\r\n5089\t\n", LANG_ENGLISH, error));
    EXPECT_EQ(t.Lang(5088, LANG_ENGLISH), CString("TARE=0"));
    EXPECT_EQ(t.Lang(5089, LANG_GERMAN), CString("MIN\tReset\n"));

    CString out("stale");
    // 6089 is 5089 plus the English offset of 1000, an entry with nothing after its tab; 7088
    // below is 5088 plus the French 2000, a block not added yet.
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

TEST(TextResource, FindsACompiledTextByItsFileNameWithItsUtf8Intact)
{
    CString text;
    ASSERT_TRUE(LoadTextResource("licence.de.txt", text));
    // Above 0, not merely found: the phrase must follow other text, and its ü must match byte for
    // byte.
    EXPECT_GT(text.Find("Lizenzbedingungen für Tormeda"), 0);
    // A name that is no file leaves the text empty.
    for (const char* name : {"licence.xx.txt", "", "texts/licence.de.txt"})
    {
        text = "left over";
        EXPECT_FALSE(LoadTextResource(name, text)) << name;
        EXPECT_TRUE(text.IsEmpty()) << name;
    }
    EXPECT_FALSE(LoadTextResource(nullptr, text));
}
