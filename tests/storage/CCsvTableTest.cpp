/*
 * Exercises a table of named columns that holds either numbers or texts, as chosen by its read
 * flags. Reading takes the names from the first line and the cells from the lines after it,
 * through a stream or a file; writing reverses this. Failures do not throw but give a false, -1 or
 * fixed number result and leave a message for GetLastError. Cell positions are given as column
 * first, then row.
 */
#include "storage/CCsvTable.h"

#include "TempDir.h"

#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <locale>
#include <sstream>
#include <string>

namespace
{
// Opened in binary so that line ends and single-byte characters reach the comparison unchanged. A
// file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hands the table back even after a failed read, so the caller can look at its error text and at
// what is left in it.
CCsvTable ReadText(const std::string& text, DWORD flags, bool* ok = nullptr)
{
    CCsvTable table(flags);
    std::istringstream in(text);
    const bool read = table.ReadStream(in);
    if (ok)
        *ok = read;
    return table;
}
} // namespace

TEST(CCsvTable, ReadsNamesAndNumbersLineByLine)
{
    bool ok = false;
    // The carriage return behind -2e3 must not spoil the number or count as a cell, and the blank
    // line must not become a row of zeros.
    CCsvTable t = ReadText("time,torque\n0,1.5\n\n0.5,-2e3\r\n1,abc\n", RF_READ_AS_DOUBLE, &ok);
    ASSERT_TRUE(ok) << t.GetLastError();
    ASSERT_EQ(t.GetColumnCount(), 2);
    EXPECT_EQ(t.GetColumnName(0), "time");
    EXPECT_EQ(t.GetColumnName(1), "torque");
    EXPECT_EQ(t.GetRowCount(1), 3); // the empty line is skipped
    EXPECT_EQ(t.GetMaxRowCount(), 3);
    EXPECT_DOUBLE_EQ(t.GetData(1, 0), 1.5);
    EXPECT_DOUBLE_EQ(t.GetData("torque", 1), -2000.0);
    EXPECT_DOUBLE_EQ(t.GetData(1, 2), 0.0); // no number: like atof
    EXPECT_DOUBLE_EQ(t.GetData("time", 2), 1.0);
    EXPECT_EQ(t.GetLastError(), "");
}

TEST(CCsvTable, ReadsTextsWithAnySeparator)
{
    CCsvTable t(READ_AS_STRING);
    // The separator is the whole two-character string, so the comma in "x,1" is ordinary text. A
    // line holding just the separator is a row of two empty cells.
    t.SetSeparator("; ");
    std::istringstream in("a; b\nx,1; y\n; \n");
    ASSERT_TRUE(t.ReadStream(in)) << t.GetLastError();
    EXPECT_EQ(t.GetString(0, 0), "x,1");
    EXPECT_EQ(t.GetString("b", 0), "y");
    EXPECT_EQ(t.GetString(1, 1), "");
    // Room for one character and the terminator; the result 3 exceeds what fits and so tells the
    // caller that the text was cut.
    char buffer[2];
    EXPECT_EQ(t.GetString(0, 0, buffer, sizeof buffer), 3); // the full length, the text cut to fit
    EXPECT_STREQ(buffer, "x");
}

// Lines with another number of cells than the names, anywhere in the file, leave nothing read.
TEST(CCsvTable, ALineOfAnotherWidthGivesError8)
{
    const std::string error8 =
        "ERROR 0008: The Number of Headers is different than the Number of Data Columns!";
    struct Case
    {
        const char* text;
    } cases[] = {{"a,b,c\n1,2\n3,4,5\n"}, {"a,b\n1,2\n3\n"}, {"a,b\n1,2\n3,4,5\n"}, {"a,b\n\n1\n"}};
    for (const Case& c : cases)
    {
        bool ok = true;
        CCsvTable t = ReadText(c.text, RF_READ_AS_DOUBLE, &ok);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(t.GetLastError(), error8) << c.text;
        EXPECT_EQ(t.GetColumnCount(), 0) << c.text;
    }
}

TEST(CCsvTable, AMissingFileNamesItself)
{
    CTempDir dir;
    const std::string name = dir.File("missing.csv");
    CCsvTable t;
    EXPECT_FALSE(t.ReadFile(name.c_str()));
    EXPECT_EQ(t.GetLastError(), "ERROR 0007: File not found!\nDetails: " + name);
}

TEST(CCsvTable, CellsStayBoundedAt1023Characters)
{
    const std::string longCell(5000, 'x');
    // The excess of the long cell must be skipped up to the next separator. Were it carried on as
    // a new cell, "tail" would not be in column 1.
    CCsvTable t = ReadText("a,b\n" + longCell + ",tail\n", READ_AS_STRING);
    ASSERT_EQ(t.GetRowCount(0), 1) << t.GetLastError();
    EXPECT_EQ(t.GetString(0, 0), std::string(1023, 'x'));
    EXPECT_EQ(t.GetString(1, 0), "tail");
}

// Wrong kind, missing names and indexes outside a column: error text and sentinel, never a crash.
TEST(CCsvTable, LookupFailuresGiveTheirErrorAndResult)
{
    CCsvTable text = ReadText("a\nx\n", READ_AS_STRING);
    // This number stands for a failed lookup and is compared exactly. It is an ordinary double, so
    // the error text is what tells the reason.
    EXPECT_EQ(text.GetData(0, 0), 1.2345678909876544e18);
    EXPECT_EQ(text.GetLastError(),
              "ERROR 0004: GetData() was called while the dwReadFlags was not RF_READ_AS_DOUBLE.");

    CCsvTable numbers = ReadText("a,b\n1,2\n", RF_READ_AS_DOUBLE);
    char buffer[8];
    EXPECT_EQ(numbers.GetString(0, 0, buffer, sizeof buffer), -1);
    EXPECT_EQ(numbers.GetLastError(),
              "ERROR 0003: GetString() was called while the dwReadFlags was not READ_AS_STRING.");

    struct Case
    {
        const char* what;
        std::function<double(CCsvTable&)> get;
        std::string error; // empty: the container's range text
    } cases[] = {
        {"missing name", [](CCsvTable& t) { return t.GetData("c", 0); },
         "ERROR 0005: Variable name not found!"},
        {"column past the end", [](CCsvTable& t) { return t.GetData(2, 0); },
         "ERROR 0002: An unknown error occurred in GetData()!"},
        {"negative column", [](CCsvTable& t) { return t.GetData(-1, 0); },
         "ERROR 0002: An unknown error occurred in GetData()!"},
        {"row past the end", [](CCsvTable& t) { return t.GetData(1, 1); }, ""},
        {"negative row", [](CCsvTable& t) { return t.GetData(0, -1); }, ""},
    };
    for (const Case& c : cases)
    {
        // Every case gets its own copy, so an error text left by the case before cannot satisfy
        // this one.
        CCsvTable t = numbers;
        EXPECT_EQ(c.get(t), 1.2345678909876544e18) << c.what;
        // The standard does not fix the wording of a container's exception, so the test looks for
        // one word in it.
        if (c.error.empty())
            EXPECT_NE(t.GetLastError().find("range"), std::string::npos)
                << c.what << ": " << t.GetLastError();
        else
            EXPECT_EQ(t.GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(numbers.GetRowCount("c"), -1);
    // The search starts at column 2, while "b" is column 1, so an existing name is not found.
    EXPECT_EQ(numbers.FindColumnFrom("b", 2), -1);
    EXPECT_EQ(numbers.GetLastError(), "ERROR 0006: Filename name not found!");
    // Setting a cell does not lengthen a column: row 5 of a one-row column is refused.
    EXPECT_FALSE(numbers.SetData(0, 5, 1.0));
    EXPECT_FALSE(numbers.AppendData(9, 1.0));
    numbers.Clear();
    EXPECT_EQ(numbers.GetLastError(), "");
}

TEST(CCsvTable, Flag4AppendsTheFilesColumnsBehindThePresentOnes)
{
    // The flags combine as bits. The file's columns take the numbers 2 and 3, and the values of x
    // and y stay as they are.
    CCsvTable t(RF_READ_AS_DOUBLE | RF_APPEND_COLUMNS);
    t.AddColumn("x", std::vector<double>{1, 2});
    t.AddColumn("y", std::vector<double>{3, 4});
    std::istringstream in("p,q\n5,6\n7,8\n");
    ASSERT_TRUE(t.ReadStream(in)) << t.GetLastError();
    ASSERT_EQ(t.GetColumnCount(), 4);
    EXPECT_EQ(t.GetColumnName(2), "p");
    EXPECT_EQ(t.GetColumnName(3), "q");
    EXPECT_DOUBLE_EQ(t.GetData(1, 1), 4.0);
    EXPECT_DOUBLE_EQ(t.GetData(2, 0), 5.0);
    EXPECT_DOUBLE_EQ(t.GetData(3, 1), 8.0);

    // Without the flag, reading replaces the table.
    t.dwReadFlags = RF_READ_AS_DOUBLE;
    std::istringstream again("p\n1\n");
    ASSERT_TRUE(t.ReadStream(again));
    EXPECT_EQ(t.GetColumnCount(), 1);
}

TEST(CCsvTable, WritesWhatItReadsBack)
{
    CTempDir dir;
    const std::string path = dir.File("t.csv");
    CCsvTable t;
    // Default formatting keeps six significant digits, so 1234567 is written as 1.23457e+06 and
    // would not read back as the same number. The check after reading therefore uses -0.25.
    const double values[] = {1.5, -0.25, 1234567.0};
    t.AddColumn("a", values, 3);
    t.AddColumn("b", std::vector<double>{7.0});
    ASSERT_TRUE(t.WriteFile(path.c_str(), ";"));
    // Default stream formatting; a shorter column leaves its cells empty.
    EXPECT_EQ(ReadAll(path), "a;b\n1.5;7\n-0.25;\n1.23457e+06;\n");

    CCsvTable back(RF_READ_AS_DOUBLE);
    back.SetSeparator(";");
    ASSERT_TRUE(back.ReadFile(path.c_str())) << back.GetLastError();
    EXPECT_DOUBLE_EQ(back.GetData(0, 1), -0.25);
    // The cells left empty under the shorter column come back as zeros, so after the round trip
    // that column has three rows instead of one.
    EXPECT_DOUBLE_EQ(back.GetData(1, 2), 0.0);

    // An empty text in a table of one column is written as a blank line, the kind of line that
    // reading skips.
    CCsvTable texts = CCsvTable::OneColumn("n", std::vector<std::string>{"x y", ""});
    ASSERT_TRUE(texts.WriteFile(path.c_str(), ","));
    EXPECT_EQ(ReadAll(path), "n\nx y\n\n");

    // Writing does not create missing folders; it fails and names the path.
    EXPECT_FALSE(t.WriteFile(dir.File("no/such/folder.csv").c_str(), ","));
    EXPECT_NE(t.GetLastError().find("no/such/folder.csv"), std::string::npos);
}

// The file is code page 1252, one byte a character; UTF-8 files of earlier builds still read.
TEST(CCsvTable, FilesAreCodePage1252AndUtf8FilesStillRead)
{
    CTempDir dir;
    const std::string path = dir.File("t.csv");
    CCsvTable t = CCsvTable::OneColumn("Drehmoment (N·m)", std::vector<std::string>{"Prüfling 45 °"});
    ASSERT_TRUE(t.WriteFile(path.c_str(), ";"));
    // The literal is split because a hex escape takes in every hex digit after it: the f of
    // "fling" would otherwise become part of \xFC.
    EXPECT_EQ(ReadAll(path), "Drehmoment (N\xB7m)\nPr\xFC"
                             "fling 45 \xB0\n");

    // The three byte forms must give the same texts. A lone \xB7 is not valid UTF-8, so the code
    // page form can be told from the others; \x80 is the euro sign in code page 1252.
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"code page 1252", "X1 (N\xB7m);Y1 \xC4\nM\xFC"
                           "ller;\x80\n"},
        {"UTF-8", "X1 (N\xC2\xB7m);Y1 \xC3\x84\nM\xC3\xBCller;\xE2\x82\xAC\n"},
        {"UTF-8 behind a byte-order mark",
         "\xEF\xBB\xBFX1 (N\xC2\xB7m);Y1 \xC3\x84\nM\xC3\xBCller;\xE2\x82\xAC\n"},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << f.bytes;
        CCsvTable back(READ_AS_STRING);
        back.SetSeparator(";");
        ASSERT_TRUE(back.ReadFile(path.c_str())) << back.GetLastError();
        // For the third file this also proves that the byte-order mark does not end up in the
        // first column name.
        EXPECT_EQ(back.GetColumnName(0), "X1 (N·m)");
        EXPECT_EQ(back.GetColumnName(1), "Y1 Ä");
        EXPECT_EQ(back.GetString(0, 0), "Müller");
        EXPECT_EQ(back.GetString(1, 0), "€");
    }
}

// The names alone, a table without rows, read back as such.
TEST(CCsvTable, ATableWithoutRowsReadsBack)
{
    bool ok = false;
    CCsvTable t = ReadText("a,b\n", RF_READ_AS_DOUBLE, &ok);
    EXPECT_TRUE(ok) << t.GetLastError();
    EXPECT_EQ(t.GetColumnCount(), 2);
    EXPECT_EQ(t.GetMaxRowCount(), 0);
}

TEST(CCsvTable, NumbersStayInTheCLocaleUnderAGermanLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not installed";
    // Streams follow the C++ locale and printf the C locale, so both are set. The check above
    // comes first, because constructing a missing locale throws.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the German locale is not in effect";

    CTempDir dir;
    const std::string path = dir.File("de.csv");
    CCsvTable t;
    t.AddColumn("v", std::vector<double>{1.5, 2500.25});
    // EXPECT rather than ASSERT until the locale is restored: an early return would leave the
    // German locale on for the tests that follow.
    EXPECT_TRUE(t.WriteFile(path.c_str(), ";"));
    CCsvTable back;
    back.SetSeparator(";");
    EXPECT_TRUE(back.ReadFile(path.c_str()));
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");

    // Neither a decimal comma nor digit grouping may appear: 2500.25 would be 2.500,25 in German
    // form.
    EXPECT_EQ(ReadAll(path), "v\n1.5\n2500.25\n");
    EXPECT_DOUBLE_EQ(back.GetData(0, 0), 1.5);
    EXPECT_DOUBLE_EQ(back.GetData(0, 1), 2500.25);
}

TEST(CCsvTable, RangesCopyAndWriteTheirBlock)
{
    CCsvTable t = ReadText("a,b,c\n1,2,3\n4,5,6\n7,8,9\n", RF_READ_AS_DOUBLE);
    // Either pair in either order; parts outside the table are left out.
    const CCsvTableRange range(t, 5, 1, 2, 1);
    // The first pair are columns, the second rows. Columns 5 to 1 become 1 and 2, as 2 is the
    // last, and rows 2 to 1 become 1 and 2, leaving 5,6 and 8,9.
    CCsvTable part(range);
    ASSERT_EQ(part.GetColumnCount(), 2);
    EXPECT_EQ(part.GetColumnName(0), "b");
    EXPECT_EQ(part.GetRowCount(1), 2);
    EXPECT_DOUBLE_EQ(part.GetData(1, 0), 6.0);
    EXPECT_DOUBLE_EQ(part.GetData(0, 1), 8.0);

    std::ostringstream out;
    // Columns 0 to 1 and rows 2 to 9, of which just row 2 exists; the names are written above the
    // block.
    EXPECT_TRUE(CCsvTable::WriteRange(out, CCsvTableRange(t, 0, 1, 2, 9)));
    EXPECT_EQ(out.str(), "a,b\n7,8\n");
}

TEST(CCsvTable, ColumnsAreAddedMergedAndRemoved)
{
    CCsvTable t;
    t.AddColumn("a", std::vector<double>{1});
    t.AppendData("a", 2);
    CCsvTable other = CCsvTable::OneColumn("a", std::vector<double>{9, 9, 9});
    other.AddColumn("b", std::vector<double>{3});
    t += other;
    ASSERT_EQ(t.GetColumnCount(), 2);
    EXPECT_EQ(t.GetRowCount("a"), 2); // a name already present keeps its values
    EXPECT_DOUBLE_EQ(t.GetData("b", 0), 3.0);

    // Deleting from the copy must leave t with both columns, which the steps after it rely on.
    CCsvTable copy = t;
    EXPECT_TRUE(copy.DeleteColumn(0));
    EXPECT_EQ(copy.GetColumnCount(), 1);
    EXPECT_EQ(copy.GetColumnName(0), "b");
    EXPECT_FALSE(copy.DeleteColumn(1));
    // Clearing empties the column but keeps its place, so it answers with 0 rows and not -1. The
    // longest column is then "a" with 2.
    EXPECT_TRUE(t.ClearColumn(1));
    EXPECT_EQ(t.GetRowCount(1), 0);
    EXPECT_TRUE(t.SetData(0, 1, -1.0));
    EXPECT_DOUBLE_EQ(t.GetData(0, 1), -1.0);
    EXPECT_EQ(t.GetMaxRowCount(), 2);
}
