/*
 * Drives a parameter set import end to end: text files are built, read into a binary settings
 * store, and checked against the stored records, the slot names, the recorded prompts and the log.
 * A set is described as a map from template line number to text. HandSet turns that map into file
 * text and RecordOf turns it into the expected bytes, so both sides of a comparison come from the
 * same values. The fixture keeps the import file, log and store in one temporary folder. Import
 * changes the store and the name list, so tests that import repeatedly reset what they reuse.
 */
#include "storage/CParameterSetsFile.h"

#include "TempDir.h"
#include "UserLocale.h"
#include "platform/CClock.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "storage/ParameterSetTexts.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace ParameterSetHeaderStrings;

// Reads in binary mode so that CR LF and single code page bytes reach the checks as they are on
// disk. A file that can't be opened gives an empty string, not a failure.
std::string ReadImportBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that is closed at the end of the statement, so the bytes are in
    // the file before the caller starts an import.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The log as the program wrote it, with CR LF read back as LF.
std::string Unix(std::string text)
{
    // The search restarts at the front after each replacement, and each one removes a CR, so the
    // loop ends. A run of CRs before an LF collapses too: CR CR LF becomes CR LF and then LF.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    return text;
}

// The name list of a program without sets: 50 entries from "01. -" to "50. -". Slot n sits at
// index n - 1, which is why the tests look at m_names[3] for set 4.
std::vector<CString> NoImportNames()
{
    std::vector<CString> names;
    for (int slot = 1; slot <= 50; ++slot)
        names.push_back(CString::Formatted("%02d. -", slot));
    return names;
}

// The values of one set by template line.
using Values = std::map<int, std::string>;

// A valid "speed" set as the measurement page would store it.
Values SpeedSet()
{
    return {{1, "speed"},
            {2, "100/sec"},
            {4, "2 : 0 : 3"},
            {5, "N\xC2\xB7m : 1/min : W"},
            {6, "1 : 4 : 512"},
            {7, "+ : - : +"},
            {10, "Torque"},
            {11, "over run"},
            {12, "-3"},
            {13, "100"},
            {14, "Measurement duration"},
            {15, "under run"},
            {16, "5"},
            {17, "1000"},
            {20, "Torque"},
            {21, "-5,5"},
            {22, "5,5"},
            {23, ""},
            {24, ""},
            {25, ""},
            {29, "yes"},
            {30, "no"},
            {31, "no"},
            {35, "indexed"},
            {36, "TAB1"},
            {39, "one file"},
            {40, "ERG"},
            {43, "off"},
            {44, "DGM"},
            {47, "yes"},
            {48, "yes"},
            {49, "no"},
            {50, "yes"},
            {51, "no"},
            {52, "yes"},
            {54, "/home/user/My Values"},
            {55, "/home/user/IO NIO"},
            {56, "/tmp/dia gram"},
            {57, "Test bench 3"},
            {58, "Street 1\n2. OG"},
            {59, "Line one\nNo. 5 things"},
            {62, ""},
            {63, "/usr/bin/true"}};
}

// A valid "angle" set that starts at a system time.
Values AngleSet()
{
    Values v = SpeedSet();
    v[1] = "angle (endless)";
    v[2] = "2500/sec";
    v[4] = "1 : 2";
    v[5] = "N\xC2\xB7m : \xC2\xB0";
    v[6] = "2 : 8";
    v[7] = "- : +";
    v[10] = "Systemtime";
    v[11] = "";
    v[12] = "";
    v[13] = "12/24/2026\t10:11:12";
    v[14] = "Off/Measure Stop";
    v[20] = "Angle";
    v[58] = "Hall 2";
    v[59] = "";
    return v;
}

// Builds the record the import is expected to store. The buffer starts as zeros and at most width
// - 1 bytes of a field are copied, so a NUL ends each text and the unused rest is zero, as a byte
// for byte comparison needs. Text that is too long is cut here without notice.
std::vector<BYTE> RecordOf(const Values& values)
{
    std::vector<BYTE> record(PARAMSET_RECORD_SIZE, 0);
    for (const auto& [line, text] : values)
    {
        int offset = 0, width = 0;
        EXPECT_TRUE(ParameterSetFieldOf(line, &offset, &width)) << line;
        // Field widths count bytes of the file's code page, not of UTF-8, so the text is converted
        // before its length is compared with the width.
        const std::string bytes = ParameterSetFieldBytes(CString(text));
        std::memcpy(record.data() + offset, bytes.data(), std::min<size_t>(bytes.size(), width - 1));
    }
    return record;
}

// A set's body as a user writes it: "NN. " and the group name, ";" or "key = value".
std::string HandBody(const Values& values)
{
    // The lines are derived from ParameterSetTemplate, so keys and numbering follow the template
    // the importer checks against. A value missing from the map still gives its line, as "key = "
    // with nothing behind it, because an incomplete set would be an error.
    std::string body;
    for (int line = 0; line < PARAMSET_TEMPLATE_LINES; ++line)
    {
        // Skips the first six characters of the template line and then its indentation, so that
        // the tests below see the declaration itself.
        std::string t = ParameterSetTemplate[line] + 6;
        t.erase(0, t.find_first_not_of(" \t"));
        std::string text;
        // "struct sDisplay {" becomes "Display:": eight characters are dropped in front and the
        // text ends before " {".
        if (t.starts_with("struct s"))
            text = t.substr(8, t.find(" {") - 8) + ":";
        else if (t.starts_with("}"))
            text = ";";
        else
        {
            // The key lies between a five character type and the bracket: "char Units[32];" gives
            // "Units".
            const std::string key = t.substr(5, t.find('[') - 5);
            const auto it = values.find(line);
            text = key + " = " + (it == values.end() ? "" : it->second);
            // Further lines of an Address or Comment, indented.
            for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 6)
                text.replace(at, 1, "\r\n    ");
        }
        body += CString::Formatted("%02d. %s\r\n", line, text.c_str()).str();
    }
    return body;
}

std::string HandSet(const std::string& headline, const Values& values)
{
    // The blank lines around the headline are customary, not required: a later test puts headlines
    // directly between the entries.
    return "\r\n" + headline + "\r\n\r\n" + HandBody(values);
}

// Runs f in a child process and returns its exit code, or -1 when it did not exit.
template <class F> int ImportInChild(F f)
{
    const pid_t pid = fork();
    // _exit leaves without running destructors or exit handlers, so the child does not clean up
    // objects that the parent still uses.
    if (pid == 0)
        _exit(f());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Google Test builds a new fixture for each test, so stores, prompts and names don't carry over
// between tests. Member order matters: m_store and m_path take their paths from m_dir, and m_file
// is built on the store, prompt and clock declared before it.
class ParameterSetsImport : public ::testing::Test
{
protected:
    CTempDir m_dir;
    CSettingsStore m_store{CString(m_dir.File("store.conf").c_str())};
    CRecordingPromptService m_prompt;
    CVirtualClock m_clock;
    CParameterSetsFile m_file{m_store, m_prompt, m_clock};
    std::string m_path = m_dir.File(FILE_NAME);
    std::vector<CString> m_names = NoImportNames();

    // Overwrites the import file and runs the import on it. m_names goes in as the current slot
    // list and comes back with the names the import set.
    void Import(const std::string& content)
    {
        WriteBytes(m_path, content);
        m_file.Import(m_path.c_str(), &m_names);
    }
    // The log is expected in the folder of the import file. Its text stays in the file's code
    // page; only the line ends are changed.
    std::string Log() const { return Unix(ReadImportBytes(m_dir.File(LOG_NAME))); }
    std::vector<CString> Messages() const
    {
        std::vector<CString> texts;
        for (const auto& record : m_prompt.Records())
            texts.push_back(record.text);
        return texts;
    }
    // Tells whether a value of that name exists. A given record is overwritten in either case, so
    // its content means something only after a true result.
    bool Stored(const CString& name, std::vector<BYTE>* record = nullptr) const
    {
        std::vector<uint8_t> value;
        const bool found = m_store.GetBinary(SECTION, name, value);
        if (record)
            *record = value;
        return found;
    }
    // Without an error the report has no line for the first one.
    CString Report(int imported, int deleted, int bypassed, int corrected, const char* firstError) const
    {
        // An empty firstError, not a null pointer, stands for a run without an error.
        const CString errorLine =
            *firstError ? CString::Formatted("First error found in set:   \"%s\"\n\n", firstError)
                        : CString();
        // The whole text is compared, including its padding. The counts take at least two places,
        // so "imported:  %2d" with 3 gives three blanks before the digit.
        return CString::Formatted("Import report.\n\nSuccessfully  imported:  %2d\n"
                                  "Deleted:                            %2d\n"
                                  "Advisedly bypassed:       %2d\n"
                                  "Corrected values:       %2d\n\n"
                                  "%s"
                                  "See detailed error log \"ParameterSetsImport.log\" in\n\"%s\"",
                                  imported, deleted, bypassed, corrected, errorLine.GetString(),
                                  m_dir.Path().c_str());
    }
};
} // namespace

TEST_F(ParameterSetsImport, AnExportImportsUnchanged)
{
    // Sets exported from one store come back byte for byte into another.
    CTempDir other;
    // The export reads from a store of its own, so anything later found in m_store can only have
    // come through the file.
    CSettingsStore source(CString(other.File("source.conf").c_str()));
    CRecordingPromptService prompt;
    CParameterSetsFile exporter(source, prompt, m_clock);
    std::vector<CString> names = NoImportNames();
    // Texts outside ASCII go through the file's code page and back.
    Values bench = SpeedSet();
    bench[57] = "Prüfstand Süd · 5 €";
    // The slots cover the first and last position, and the names cover characters that could be
    // mistaken for headline decoration: a trailing '-', and brackets with a digit.
    const std::map<int, std::pair<CString, Values>> sets = {
        {1, {"01. Bench A", bench}}, {2, {"02. Run-", AngleSet()}}, {50, {"50. x_y (2)", SpeedSet()}}};
    for (const auto& [slot, set] : sets)
    {
        names[slot - 1] = set.first;
        const std::vector<BYTE> record = RecordOf(set.second);
        ASSERT_TRUE(source.WriteBinary(SECTION, set.first, record.data(), record.size()));
    }
    exporter.Export(m_path.c_str(), names);
    // Checked before the import, so that a fault in the export is not taken for one in the import.
    ASSERT_TRUE(prompt.Records().empty());

    m_file.Import(m_path.c_str(), &m_names);
    EXPECT_EQ(Messages(), std::vector<CString>{}) << Log();
    EXPECT_EQ(m_names, names);
    for (const auto& [slot, set] : sets)
    {
        std::vector<BYTE> record;
        ASSERT_TRUE(Stored(set.first, &record)) << set.first;
        EXPECT_EQ(record, RecordOf(set.second)) << set.first;
    }
    // Only the three sets may be in the store. The 47 empty slots in the exported file must not
    // leave values behind.
    EXPECT_EQ(m_store.EnumValues(SECTION).size(), sets.size());
    // Even without an error the log gets a heading for all 50 slots in order. An exported empty
    // slot is marked, so slot 3 reads "03. - @<EMPTY>".
    EXPECT_EQ(
        Log(), "Errors in import file\n" +
                   [&]
                   {
                       std::string sections;
                       for (int slot = 1; slot <= 50; ++slot)
                           sections +=
                               "\n\n- - -  " +
                               (sets.count(slot) ? sets.at(slot).first.str()
                                                 : CString::Formatted("%02d. - @<EMPTY>", slot).str()) +
                               "  - - - \n";
                       return sections;
                   }());
}

TEST_F(ParameterSetsImport, ImportedAndEmptiedSlotsReplaceTheListNames)
{
    const std::vector<BYTE> old = RecordOf(SpeedSet());
    ASSERT_TRUE(m_store.WriteBinary(SECTION, "04. old", old.data(), old.size()));
    ASSERT_TRUE(m_store.WriteBinary(SECTION, "05. gone", old.data(), old.size()));
    m_names[3] = "04. old";
    m_names[4] = "05. gone";
    // One file with the three kinds of headline: slot 4 gets a new set, slot 5 is marked as empty
    // and slot 9 is marked to be left as it is. The set 5 headline also has the decorated form
    // with dashes.
    Import(HandSet("No. 4 new", SpeedSet()) + "\r\n---- No. 5  gone @<EMPTY> ----\r\n" + HandBody({}) +
           HandSet("No. 9 @<CONSERVED>", {}));
    EXPECT_EQ(m_names[3], "04. new");
    EXPECT_EQ(m_names[4], "05. -");
    EXPECT_EQ(m_names[8], "09. -");
    EXPECT_TRUE(Stored("04. new"));
    // The new name is a new value in the store, so the one under the old name has to go. Two old
    // values vanish in this run, yet the report expects a deleted count of 1.
    EXPECT_FALSE(Stored("04. old"));
    EXPECT_FALSE(Stored("05. gone"));
    // The placeholder of an empty slot belongs to the name list only and must not become a value.
    EXPECT_FALSE(Stored("05. -"));
    // The start delay is always a corrected value.
    EXPECT_EQ(Messages(), std::vector<CString>{Report(1, 1, 1, 1, "")}) << Log();
}

TEST_F(ParameterSetsImport, ThreeHandWrittenSetsGiveTheReport)
{
    // Covers the corrections that let a set through: an empty prefix is filled in, and the delay
    // "123 (ms)" loses its unit and is stored as "120". The angle set starts at a date and adds no
    // corrected delay, which is why three sets give only two of them.
    Values a = SpeedSet(), b = AngleSet(), c = SpeedSet();
    a[36] = "";
    a[40] = "";
    a[44] = "";
    c[13] = "123 (ms)";
    Import(HandSet("No. 1 first", a) + HandSet("No.12 second", b) + HandSet("No.40 third", c));
    // Three empty prefixes and the start delays of the two level starts were corrected.
    EXPECT_EQ(Messages(), std::vector<CString>{Report(3, 0, 0, 5, "")}) << Log();
    // Spelled out as a literal so that the spacing is also checked without the Report helper.
    ASSERT_TRUE(Messages()[0].str().starts_with("Import report.\n\nSuccessfully  imported:   3\n"));
    EXPECT_EQ(Messages()[0].Find("First error"), -1) << "no error, no line for it";
    EXPECT_EQ(m_prompt.Records()[0].caption, "TORMEDA") << "captioned as the program's other boxes";
    std::vector<BYTE> record;
    ASSERT_TRUE(Stored("01. first", &record));
    int offset = 0, width = 0;
    for (auto [line, prefix] : {std::pair{36, "TAB"}, {40, "ERG"}, {44, "DGM"}})
    {
        ASSERT_TRUE(ParameterSetFieldOf(line, &offset, &width));
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + offset), prefix);
    }
    ASSERT_TRUE(Stored("40. third", &record));
    ASSERT_TRUE(ParameterSetFieldOf(13, &offset, &width));
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + offset), "120");
    ASSERT_TRUE(Stored("12. second", &record));
    // A set that needs no correction must be stored exactly as given, its date and time included.
    EXPECT_EQ(record, RecordOf(b));
}

TEST_F(ParameterSetsImport, HeadlineNumbers)
{
    const CString tooLong = "can't define number of set in %s or it is greater as allowed";
    // In a row without a name the caller's name must stay untouched, and in a row without a
    // message nothing may be prompted. Names are cut at 20 characters, not bytes: "Prüfstand" and
    // eleven paragraph signs make 20 characters but 32 bytes in UTF-8. A number may have one
    // leading zero, not two, and must lie in 1 to 50.
    const struct
    {
        const char* line;
        bool headline;
        int number;
        const char* name;
        const char* message;
    } cases[] = {
        {"no.7 Foo", true, 7, "07. Foo", nullptr},
        {"No. 7 Foo", true, 7, "07. Foo", nullptr},
        {"---------------- NO.07  Foo  ----------------", true, 7, "07. Foo", nullptr},
        {"---------------- No. 3  Run- ----------------", true, 3, "03. Run-", nullptr},
        {"No. 7", true, 7, "07. ", nullptr},
        {"No.12 a name longer than twenty characters", true, 12, "12. a name longer than t", nullptr},
        {"No. 2 Pr\xC3\xBC"
         "fstand\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7X",
         true, 2,
         "02. Pr\xC3\xBC"
         "fstand\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7\xC2\xA7",
         nullptr},
        {"No.007 Foo", false, -1, nullptr,
         "can't define number of set in No.007 Foo or it is greater as allowed"},
        {"No. 0 Foo", false, -1, nullptr,
         "can't define number of set in No. 0 Foo or it is greater as allowed"},
        {"No. Foo", false, -1, nullptr, "can't define number of set in No. Foo or it is greater as allowed"},
        {"No. 51 Foo", false, -1, nullptr, "Error: The number of set in No. 51 Foo is greater as allowed"},
        {"7. No. 7", false, -1, nullptr, nullptr},
        {"Number 7", false, -1, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        // A new prompt recorder for each row keeps the count of messages at that row's own.
        CRecordingPromptService prompt;
        CParameterSetsFile file(m_store, prompt, m_clock);
        // Set 1 counts as already seen and no row uses that number, so none is a repeat. The list
        // must grow to two only for a valid headline, and the 99 below must be replaced by -1 for
        // the others.
        std::vector<int> seen = {1};
        int number = 99;
        CString name = "before";
        bool repeated = true;
        EXPECT_EQ(file.ParseHeadline(c.line, &seen, &number, &name, &repeated), c.headline) << c.line;
        EXPECT_EQ(number, c.number) << c.line;
        EXPECT_FALSE(repeated);
        EXPECT_EQ(name, c.name ? c.name : "before") << c.line;
        EXPECT_EQ(seen.size(), c.headline ? 2u : 1u) << c.line;
        ASSERT_EQ(prompt.Records().size(), c.message ? 1u : 0u) << c.line;
        if (c.message)
        {
            EXPECT_EQ(prompt.Records()[0].text, c.message);
        }
    }
    // A number seen before still counts as a headline. It is reported through the repeated flag
    // with the number -1, and the name of the earlier set is kept.
    std::vector<int> seen = {7};
    int number = 0;
    CString name = "07. Foo";
    bool repeated = false;
    EXPECT_TRUE(m_file.ParseHeadline("No. 7 Bar", &seen, &number, &name, &repeated));
    EXPECT_TRUE(repeated);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(name, "07. Foo");

    // In a run: the readable forms name set 7, the others are written nowhere.
    for (const char* headline :
         {"no.7 Foo", "No. 7 Foo", "NO.07 Foo", "No.007 Foo", "No. 0 Foo", "No. 51 Foo"})
    {
        // A store of its own for each headline, since three of them write the same name "07. Foo"
        // and would hide each other's failure.
        CTempDir dir;
        CSettingsStore store(CString(dir.File("s.conf").c_str()));
        CRecordingPromptService prompt;
        CParameterSetsFile file(store, prompt, m_clock);
        WriteBytes(dir.File(FILE_NAME), HandSet(headline, SpeedSet()));
        std::vector<CString> names = NoImportNames();
        file.Import(dir.File(FILE_NAME).c_str(), &names);
        // True for the forms with 7 and 07. "No.007" also contains a 7 and has to be excluded by
        // the second condition.
        const bool readable = CString(headline).Find("7") >= 0 && CString(headline).Find("007") < 0;
        EXPECT_EQ(store.EnumValues(SECTION),
                  readable ? std::vector<CString>{"07. Foo"} : std::vector<CString>{})
            << headline;
        EXPECT_EQ(names[6], readable ? "07. Foo" : "07. -") << headline;
    }
}

TEST_F(ParameterSetsImport, RunsThatEndEarly)
{
    const std::string set1 = HandSet("No. 1 A", SpeedSet());
    // Three ways to stop a run: a repeated set number, text before the first headline and text
    // after a complete set. Sets finished before the stop stay written. The number logged after
    // the stray text is -1 while no headline has been read, and 1 after set 1.
    const struct
    {
        std::string file;
        std::string log;
        bool written;
    } cases[] = {
        {set1 + HandSet("No. 1 B", SpeedSet()),
         "\n\n- - -  01. A  - - - \n\n\n- - -  01. A  - - - \n\n\x95 the number of set in the "
         "headline\n< No. 1 B "
         ">\nwas yet detected ealier in the import file.\n\nNo further analysis is possible.",
         true},
        {"junk\r\n" + set1,
         "\n\x95 can't define the destination for:\n< junk\t-1> \nNo further analysis is possible.",
         false},
        {set1 + "stray\r\n" + HandSet("No. 2 B", SpeedSet()),
         "\n\n- - -  01. A  - - - \n\n\x95 can't define the destination for:\n< stray\t1> \nNo "
         "further "
         "analysis is possible.",
         true},
    };
    for (const auto& c : cases)
    {
        m_prompt.Clear();
        Import(c.file);
        // Comparing the whole log also shows that an import starts the log anew and does not
        // append to the one from the previous row.
        EXPECT_EQ(Log(), "Errors in import file\n" + c.log);
        EXPECT_EQ(Stored("01. A"), c.written);
        EXPECT_FALSE(Stored("02. B"));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].str().starts_with("Import report."));
        // The store and the names are put back so that the set of one row can't satisfy the check
        // of the next.
        m_store.DeleteValue(SECTION, "01. A");
        m_names = NoImportNames();
    }
    // On disk every line ends in CR LF and each message starts with CR LF and the bullet.
    Import("junk\r\n");
    EXPECT_EQ(ReadImportBytes(m_dir.File(LOG_NAME)),
              "Errors in import file\r\n\r\n\x95 can't define the destination "
              "for:\r\n< junk\t-1> \r\nNo further analysis is possible.");
    // A file without any headline.
    m_prompt.Clear();
    Import("\r\n\r\n");
    EXPECT_EQ(Messages().front(), "can't interpret content of import file.");
}

TEST_F(ParameterSetsImport, AfterTheFirstErrorNothingIsWrittenButEverySetIsChecked)
{
    const std::vector<BYTE> old = RecordOf(AngleSet());
    ASSERT_TRUE(m_store.WriteBinary(SECTION, "03. kept", old.data(), old.size()));
    m_names[2] = "03. kept";
    // Two faulty sets with valid and marked ones between them. "5000/sec" is not an accepted rate,
    // and a speed set needs a third unit, which "cN·m : 1/min" lacks.
    Values bad = SpeedSet(), worse = SpeedSet();
    bad[2] = "5000/sec";
    worse[5] = "cN\xC2\xB7m : 1/min";
    Import(HandSet("No. 1 bad", bad) + HandSet("No. 2 good", SpeedSet()) + HandSet("No. 3 @<EMPTY>", {}) +
           HandSet("No. 4 worse", worse) + HandSet("No. 5 @<CONSERVED>", {}));
    // Set 2 is valid and set 3 asks for deletion, but both come after the error in set 1, so the
    // store keeps just its old value.
    EXPECT_EQ(m_store.EnumValues(SECTION), std::vector<CString>{"03. kept"});
    EXPECT_EQ(m_names[2], "03. kept");
    EXPECT_EQ(m_names[0], "01. -");
    const std::string log = Log();
    EXPECT_NE(log.find("\n\x95 the illegal value in: 02. MeasureRate = 5000/sec"), std::string::npos);
    EXPECT_NE(log.find("\n\n- - -  02. good  - - - \n\n\n- - -  03. @<EMPTY>  - - - \n"), std::string::npos)
        << log;
    // The log is in the file's code page: the middle dot is the single byte B7 here, not the UTF-8
    // pair C2 B7.
    EXPECT_NE(log.find("\n\x95 the illegal value in: 05. Units = cN\xB7m : 1/min"),
              std::string::npos);
    EXPECT_NE(log.find("- - -  05. @<CONSERVED>  - - - "), std::string::npos);
    // Corrected values are counted in every set checked: here the three start delays.
    EXPECT_EQ(Messages(), std::vector<CString>{Report(0, 0, 1, 3, "01. bad")});
}

TEST_F(ParameterSetsImport, ValueChecks)
{
    // The kind column sets the context, because the same text can be valid for one kind and not
    // for the other: "N·m : rad" fits an angle set, while a speed set wants 1/min and a power
    // unit. The corrected column is empty where the value passes as it is or fails.
    const struct
    {
        const char* kind;
        const char* key;
        const char* value;
        bool valid;
        const char* corrected;
    } cases[] = {
        {"speed", "KindOfThis", "speed", true, ""},
        {"speed", "KindOfThis", "angle (endless)", true, ""},
        {"speed", "KindOfThis", "Speed", false, ""},
        {"speed", "MeasureRate", "5000/sec", false, ""},
        {"speed", "MeasureRate", "1/h", false, ""},
        {"speed", "MeasureRate", "2500/sec", true, ""},
        {"speed", "MeasureRate", "1/min", true, ""},
        {"speed", "Units", "cN\xB7m : 1/min", false, ""},
        {"speed", "Units", "cN*m : 1/min : W", true, "cN\xC2\xB7m : 1/min : W"},
        {"speed", "Units", "N\xC2\xB7m : \xC2\xB0 : W", false, ""},
        {"angle", "Units", "N\xC2\xB7m : rad", true, ""},
        {"speed", "Units", "ADU : 1/min : W", false, ""},
        {"angle", "Decimal_places", "0 : 4", true, ""},
        {"angle", "Decimal_places", "1 : 5", false, ""},
        {"angle", "Averages", "512 : 1", true, ""},
        {"angle", "Averages", "3 : 1", false, ""},
        {"angle", "Averages", "1024 : 1", false, ""},
        {"angle", "Signs", "+ : -", true, ""},
        {"angle", "Signs", "+ : x", false, ""},
        {"angle", "Start_Source", "Speed", false, ""},
        {"speed", "Start_Source", "angle", false, ""},
        {"speed", "Start_Source", "torque", false, ""},
        {"angle", "Measurand_1", "Speed", false, ""},
        {"angle", "Measurand_1", "", true, ""},
        {"angle", "Measurand_2", "Power", true, ""},
        {"angle", "Cond_1_Low", "-5,5", true, ""},
        {"angle", "Cond_1_Low", "5,5.0", false, ""},
        {"angle", "ShowAddress", "maybe", false, ""},
        {"angle", "Dir_IONIO", "/a b/c", true, ""},
        {"angle", "Dir_IONIO", "", false, ""},
        {"angle", "OnStop", "", true, ""},
        {"angle", "Headline", "anything (help", true, ""},
    };
    for (const auto& c : cases)
    {
        CString corrected;
        // CheckEntryValue is called without an object yet remembers what it checked before, so the
        // order of calls is part of its use. The kind has to be checked first, and it outlasts the
        // row and the test.
        ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("KindOfThis", c.kind, &corrected));
        EXPECT_EQ(CParameterSetsFile::CheckEntryValue(c.key, c.value, &corrected), c.valid)
            << c.key << " " << c.value;
        EXPECT_EQ(corrected, c.corrected) << c.key << " " << c.value;
    }

    // The trigger rules follow the source checked last.
    const struct
    {
        const char* source;
        const char* key;
        const char* value;
        bool valid;
        const char* corrected;
    } triggers[] = {
        {"Torque", "Start_Direction", "sideways", false, ""},
        {"Torque", "Start_Value", "-3", true, ""},
        {"Torque", "Start_Value", "abc", false, ""},
        {"Torque", "Start_Time", "15", true, "20"},
        {"Torque", "Start_Time", "4999 (help", true, "4990"},
        {"Torque", "Start_Time", "5001", false, ""},
        {"Systemtime", "Start_Direction", "sideways", true, ""},
        {"Systemtime", "Start_Time", "12/24/2026\t10:11:12", true, ""},
        {"Systemtime", "Start_Time", "13/24/2026 10:11:12", false, ""},
        {"Off/Measure Start", "Start_Time", "whenever", true, ""},
    };
    for (const auto& c : triggers)
    {
        CString corrected;
        // The kind goes first because it decides which sources are accepted, then the source,
        // because it decides how the row's value is judged.
        ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("KindOfThis", "speed", &corrected));
        ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("Start_Source", c.source, &corrected));
        EXPECT_EQ(CParameterSetsFile::CheckEntryValue(c.key, c.value, &corrected), c.valid)
            << c.key << " " << c.value;
        EXPECT_EQ(corrected, c.corrected) << c.key << " " << c.value;
    }
    CString corrected;
    // Zero is refused as a number of measurements but accepted when the stop source is off, so the
    // same value is tried under both.
    ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("Stop_Source", "Number measurements", &corrected));
    EXPECT_FALSE(CParameterSetsFile::CheckEntryValue("Stop_TimeOrCount", "0", &corrected));
    ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("Stop_Source", "Off/Measure Stop", &corrected));
    EXPECT_TRUE(CParameterSetsFile::CheckEntryValue("Stop_TimeOrCount", "0", &corrected));
    // A duration is read with its point whatever the user's locale.
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"})
    {
        // German and French write a decimal comma. A conversion bound to the locale would stop at
        // the point and read "0.5" as 0, and 0 is refused, as the second check shows.
        CUserLocale user(locale);
        ASSERT_USER_LOCALE(user, locale);
        ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("Stop_Source", "Measurement duration", &corrected));
        EXPECT_TRUE(CParameterSetsFile::CheckEntryValue("Stop_TimeOrCount", "0.5", &corrected)) << locale;
        EXPECT_FALSE(CParameterSetsFile::CheckEntryValue("Stop_TimeOrCount", "0", &corrected)) << locale;
    }
    // Prefixes take the default of their storage kind when empty, and are checked only while storing.
    ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("KindOfThis", "speed", &corrected));
    // The storage kind is remembered like the trigger source. "a/b" therefore passes while storing
    // is off and fails after "one file", the kind whose default prefix is "ERG".
    ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("KindOfStore", "off", &corrected));
    EXPECT_TRUE(CParameterSetsFile::CheckEntryValue("Prefix", "a/b", &corrected));
    ASSERT_TRUE(CParameterSetsFile::CheckEntryValue("KindOfStore", "one file", &corrected));
    EXPECT_FALSE(CParameterSetsFile::CheckEntryValue("Prefix", "a/b", &corrected));
    EXPECT_TRUE(CParameterSetsFile::CheckEntryValue("Prefix", "", &corrected));
    EXPECT_EQ(corrected, "ERG");
}

TEST_F(ParameterSetsImport, LinesKeysAndFields)
{
    CString key, value;
    bool ok = false;
    // A value ends where the help text starts, and only the first '=' separates, so "a = b"
    // survives as a Comment. In "Start_Time = 100 (help" nothing follows the opening word and the
    // tail stays; CheckEntryValue then copes with it, as with "4999 (help" above.
    const struct
    {
        const char* text;
        bool split;
        const char* key;
        const char* value;
    } splits[] = {
        {"MeasureAdjust:", false, "", ""},
        {"Units = N\xC2\xB7m : \xC2\xB0     \t(help...: <of torque>", true, "Units", "N\xC2\xB7m : \xC2\xB0"},
        {"Start_Time = 100\t(help: use format 'MM/dd/yyyy HH:mm:ss' or '<delay>' in ms )", true, "Start_Time",
         "100"},
        {"Start_Time = 100 (help", true, "Start_Time", "100 (help"},
        {"Headline = Units (help here", true, "Headline", "Units"},
        {"Comment = a = b", true, "Comment", "a = b"},
    };
    for (const auto& c : splits)
    {
        key = value = "";
        EXPECT_EQ(CParameterSetsFile::SplitKeyValue(c.text, &key, &value, &ok), c.split) << c.text;
        EXPECT_TRUE(ok);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(value, c.value);
    }
    // Entries run from 0 to 64, so 65 must not match anything. A group name may have a blank
    // before its colon, while a key needs its '=' and its exact case.
    const struct
    {
        int entry;
        const char* text;
        bool match;
    } keys[] = {{0, "MeasureAdjust:", true},
                {3, "Display :", true},
                {8, ";", true},
                {8, "} Display;", false},
                {1, "KindOfThis = x", true},
                {1, "KindOfThis", false},
                {1, "kindofthis = x", false},
                {39, "KindOfStore =", true},
                {64, ";", true},
                {65, ";", false}};
    for (const auto& c : keys)
        EXPECT_EQ(m_file.KeyMatchesTemplate(c.entry, c.text), c.match) << c.entry << " " << c.text;

    // Entry numbers: the next in sequence, a sequence break and the tolerance after it.
    bool broken = false;
    int entry = 0;
    CString text;
    // The second argument is the last entry read, so 5 is the number expected here.
    EXPECT_TRUE(m_file.ParseEntryNumber("05.\t\tUnits = x", 4, &entry, &text, &broken, "01. A"));
    EXPECT_EQ(entry, 5);
    EXPECT_EQ(text, "Units = x");
    // Without a number the whole line comes back as text, for the caller to treat as a
    // continuation or a fault. A number with nothing behind it is refused as well and leaves the
    // text empty.
    EXPECT_FALSE(m_file.ParseEntryNumber("free text", 4, &entry, &text, &broken, "01. A"));
    EXPECT_EQ(text, "free text");
    EXPECT_FALSE(m_file.ParseEntryNumber("05.", 4, &entry, &text, &broken, "01. A"));
    EXPECT_EQ(text, "");
    // A 9 after entry 4 breaks the sequence. The line still counts as numbered, but the entry
    // comes back negative and the flag is set.
    EXPECT_TRUE(m_file.ParseEntryNumber("9. x", 4, &entry, &text, &broken, "01. A"));
    EXPECT_EQ(entry, -10);
    EXPECT_TRUE(broken);
    // With the flag still set, 11 after 9 is taken as the next entry, 10, so one misnumbered line
    // doesn't turn all the following ones into errors.
    EXPECT_TRUE(m_file.ParseEntryNumber("11. x", 9, &entry, &text, &broken, "01. A"));
    EXPECT_EQ(entry, 10);

    // A field takes at most its width less the NUL, and is cleared first.
    EXPECT_TRUE(m_file.StoreFieldText(1, CString(std::string(31, 'a')), 0));
    EXPECT_TRUE(m_file.StoreFieldText(1, "b", 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_file.m_abyRecord), 32),
              "b" + std::string(31, '\0'));
    EXPECT_FALSE(m_file.StoreFieldText(1, CString(std::string(32, 'c')), 0));
    EXPECT_FALSE(m_file.StoreFieldText(58, CString(std::string(256, 'c')), 2144));
    // A refused text must leave the record as it was: the "b" is still there and nothing ran into
    // the next field at offset 32.
    EXPECT_EQ(m_file.m_abyRecord[0], 'b');
    EXPECT_EQ(m_file.m_abyRecord[32], 0);
    // One byte a character of the file's code page: 255 accented letters fill a wide field.
    std::string accents;
    for (int i = 0; i < 255; ++i)
        accents += "\xC3\xA9";
    // The 255 letters take 510 bytes in UTF-8 but 255 in the record, so a length check on the
    // UTF-8 text would refuse them. One more letter is too many.
    EXPECT_TRUE(m_file.StoreFieldText(59, CString(accents), 2400));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_file.m_abyRecord + 2400), 256),
              std::string(255, '\xE9') + '\0');
    EXPECT_FALSE(m_file.StoreFieldText(59, CString(accents + "\xC3\xA9"), 2400));
}

TEST_F(ParameterSetsImport, FaultySetsAreLoggedAndNotWritten)
{
    Values longAddress = SpeedSet(), longJoined = SpeedSet(), dotted = SpeedSet(), pagePrefix = SpeedSet();
    longAddress[58] = std::string(300, 'a');
    // The storage page would make "Prf1A" of it.
    pagePrefix[36] = "Pr\xC3\xBC"
                     "f-1.A";
    const std::string body = HandBody(SpeedSet());
    // Each row breaks one rule. In the third, the 200 and 100 added characters would each fit a
    // field of 256 bytes, but joined with the 21 of the Comment they don't, so the length has to
    // be checked on the joined text. The fourth ends before entry 40 and so has only entries 0 to
    // 39.
    const struct
    {
        std::string file;
        const char* message;
    } cases[] = {
        {HandSet("No. 1 A", longAddress), "the illegal value in: 58. Address = aaaa"},
        {HandSet("No. 1 A", pagePrefix), "the illegal value in: 36. Prefix = Pr"},
        // Continuations that take a Comment past its field.
        {HandSet("No. 1 A", SpeedSet())
             .replace(HandSet("No. 1 A", SpeedSet()).find("60. ;"), 0,
                      "\r\n    " + std::string(200, 'b') + "\r\n\r\n    " + std::string(100, 'c') + "\r\n"),
         "the illegal value in: 59. Comment = Line one"},
        {HandSet("No. 1 A", SpeedSet()).substr(0, HandSet("No. 1 A", SpeedSet()).find("40. ")),
         "not all of the 65 entries have been found."},
        {HandSet("No. 1 A.B", SpeedSet()), "the illegal name of set in: No. 1 A.B"},
        {HandSet("No. 1 A", SpeedSet()).replace(HandSet("No. 1 A", SpeedSet()).find("02. "), 2, "03"),
         "can't define the destination (violation of numerical sequence) for: 03. MeasureRate = 100/sec"},
    };
    for (const auto& c : cases)
    {
        m_prompt.Clear();
        Import(c.file);
        // No row may store anything, so the store needs no clearing between them.
        EXPECT_EQ(m_store.EnumValues(SECTION), std::vector<CString>{}) << c.message;
        EXPECT_NE(Log().find(std::string("\n\x95 ") + c.message), std::string::npos)
            << c.message << "\n"
            << Log();
        ASSERT_EQ(Messages().size(), 1u);
        // The closing quote is left out of the search so that it also matches the set named "01.
        // A.B".
        EXPECT_NE(Messages()[0].Find("First error found in set:   \"01. A"), -1) << Messages()[0];
    }
}

TEST_F(ParameterSetsImport, AHeadlineRightAfterTheLastEntryStartsTheNextSet)
{
    // There is no blank line around the second headline, so the end of set 1 has to be recognised
    // from its last entry alone.
    Import("No. 1 A\r\n" + HandBody(SpeedSet()) + "No. 2 B\r\n" + HandBody(AngleSet()));
    EXPECT_EQ(m_store.EnumValues(SECTION), (std::vector<CString>{"01. A", "02. B"})) << Log();
    // A set cut short by a headline is an error, so neither it nor the next set is written.
    m_store.DeleteValue(SECTION, "01. A");
    m_store.DeleteValue(SECTION, "02. B");
    m_names = NoImportNames();
    m_prompt.Clear();
    const std::string body = HandBody(SpeedSet());
    Import("No. 1 A\r\n" + body.substr(0, body.find("30. ")) + "No. 2 B\r\n" + HandBody(AngleSet()));
    EXPECT_EQ(m_store.EnumValues(SECTION), std::vector<CString>{});
    EXPECT_NE(
        Log().find("\n\x95 not all of the 65 entries have been found.\n\n- - -  02. B  - - - \n"),
        std::string::npos)
        << Log();
    // The one corrected value is the start delay of set 1 at entry 13, before the cut at 30. The
    // angle set starts at a date and adds none.
    EXPECT_EQ(Messages(), std::vector<CString>{Report(0, 0, 0, 1, "01. A")});
}

TEST_F(ParameterSetsImport, IndentedLinesAfterAnAddressOrComment)
{
    // An indented continuation that looks like an entry or a headline stays text; the indented
    // next entry itself is read as that entry.
    std::string file = HandSet("No. 1 A", SpeedSet());
    // Entry 59 follows an Address and entry 60 a Comment, the places where an indented line would
    // otherwise be more text. Their expected numbers make them entries again, while the indented
    // "2. OG" and "No. 5 things" stay text.
    file.replace(file.find("59. "), 0, "   ");
    file.replace(file.find("60. "), 0, "\t");
    Import(file);
    std::vector<BYTE> record;
    ASSERT_TRUE(Stored("01. A", &record)) << Log();
    EXPECT_EQ(record, RecordOf(SpeedSet()));
}

TEST_F(ParameterSetsImport, CodePage1252AndByteOrderMark)
{
    // The same set in UTF-8, in code page 1252 and behind a byte-order mark.
    Values set = SpeedSet();
    set[57] = "Pr\xC3\xBC"
              "fstand \xC2\xB7 5\xE2\x82\xAC";
    // The literal is split after \xBC because a hex escape takes all hex digits that follow, and
    // the "f" would become part of it.
    const std::string utf8 = HandSet("No. 1 Pr\xC3\xBC"
                                     "f",
                                     set);
    std::string cp1252 = utf8;
    // Turns each UTF-8 sequence used in the set into its one byte in code page 1252. A further
    // character outside ASCII in the set would need its own pair here.
    for (auto [from, to] : {std::pair<std::string, std::string>{"\xC3\xBC", "\xFC"},
                            {"\xC2\xB7", "\xB7"},
                            {"\xE2\x82\xAC", "\x80"}})
        for (size_t at; (at = cp1252.find(from)) != std::string::npos;)
            cp1252.replace(at, from.size(), to);
    // Guards against a replacement that found nothing, which would make the second round a copy of
    // the first.
    ASSERT_NE(cp1252, utf8);
    for (const std::string& file : {utf8, cp1252, "\xEF\xBB\xBF" + utf8})
    {
        // Removes the set of the previous round, since a value left from there would let a failed
        // import pass.
        m_store.DeleteValue(SECTION, "01. Pr\xC3\xBC"
                                     "f");
        m_prompt.Clear();
        Import(file);
        std::vector<BYTE> record;
        ASSERT_TRUE(Stored("01. Pr\xC3\xBC"
                           "f",
                           &record))
            << Log();
        EXPECT_EQ(record, RecordOf(set));
    }
}

TEST_F(ParameterSetsImport, AFailedWriteIsAnError)
{
    // The store cannot grow its file: the set counts as an error, not as imported.
    const std::string file = HandSet("No. 1 A", SpeedSet());
    // The import file is written before the fork, because the limit set in the child would cut it
    // short too.
    WriteBytes(m_path, file);
    const int result = ImportInChild(
        [&]
        {
            // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
            // Ignored, it lets the write fail with an error that the store can pass on.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are both 100 bytes, too little for the store to hold a record.
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            CRecordingPromptService prompt;
            CParameterSetsFile importer(m_store, prompt, m_clock);
            std::vector<CString> names = NoImportNames();
            importer.Import(m_path.c_str(), &names);
            // The last prompt must be the report, with no set imported and this one named as the
            // first error. The slot name must not change either, since the set is not in the
            // store.
            const bool reported =
                !prompt.Records().empty() &&
                prompt.Records().back().text.Find("Successfully  imported:   0") >= 0 &&
                prompt.Records().back().text.Find("First error found in set:   \"01. A\"") >= 0;
            return reported && names[0] == "01. -" ? 0 : 1;
        });
    // A child that crashed or was ended by a signal gives -1, so that fails here as well.
    EXPECT_EQ(result, 0);
}

TEST_F(ParameterSetsImport, UnreadableFiles)
{
    // The failed open must be the only message, without a report after it.
    m_file.Import(m_dir.File("missing.txt").c_str(), &m_names);
    EXPECT_EQ(Messages(),
              std::vector<CString>{"can't open file: \n\n" + CString(m_dir.File("missing.txt").c_str()) +
                                   "\n\n for import."});
    m_prompt.Clear();
    // A folder where the log should be.
    ASSERT_EQ(mkdir(m_dir.File(LOG_NAME).c_str(), 0700), 0);
    WriteBytes(m_path, HandSet("No. 1 A", SpeedSet()));
    m_file.Import(m_path.c_str(), &m_names);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(),
              "can't open file: \n\n" + CString(m_dir.File(LOG_NAME).c_str()) +
                  "\n\n for export.\n\nPlease check whether the specified directory exists.");
    // The import file itself is valid, but without a log nothing may be written to the store.
    EXPECT_FALSE(Stored("01. A"));
}

TEST_F(ParameterSetsImport, DeletingAStoredSet)
{
    const std::vector<BYTE> record = RecordOf(SpeedSet());
    ASSERT_TRUE(m_store.WriteBinary(SECTION, "07. x", record.data(), record.size()));
    EXPECT_TRUE(m_file.DeleteRegistryValue("07. x"));
    EXPECT_FALSE(Stored("07. x"));
    // A missing value is told, but not for the name of an empty slot.
    EXPECT_FALSE(m_file.DeleteRegistryValue("07. -"));
    EXPECT_EQ(Messages(), std::vector<CString>{});
    // The same name that was deleted above is now missing, so the second attempt returns false and
    // this time prompts.
    EXPECT_FALSE(m_file.DeleteRegistryValue("07. x"));
    EXPECT_EQ(Messages(), std::vector<CString>{"Error E2 by deletion of value ( 07. x ) in registry."});
}

// The body of a marked set is skipped, but an indented line in it continues its Address or
// Comment: "No. 5 things" there is no headline, and the set 5 that follows is imported.
TEST_F(ParameterSetsImport, AnIndentedLineInAMarkedSetIsNoHeadline)
{
    for (const char* marker : {"@<CONSERVED>", "@<EMPTY>"})
    {
        SCOPED_TRACE(marker);
        m_store.DeleteValue(SECTION, "05. real");
        m_names = NoImportNames();
        // If the indented "No. 5 things" were taken as a headline, it would use up number 5, and
        // the real set 5 would then end the run as a repeated number.
        m_prompt.Clear();
        // The set's Comment (line 59) reads "Line one", then the indented "No. 5 things".
        Import(HandSet(std::string("No. 3 ") + marker, SpeedSet()) + HandSet("No. 5 real", SpeedSet()));
        std::vector<BYTE> record;
        EXPECT_TRUE(Stored("05. real", &record)) << Log();
        EXPECT_EQ(record, RecordOf(SpeedSet()));
        EXPECT_EQ(m_names[4], "05. real");
        // Headlines are logged between "- - -" marks, so this text would appear only if the
        // Comment line had been taken for one.
        EXPECT_EQ(Log().find("things  - - -"), std::string::npos) << Log();
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].Find("Successfully  imported:   1"), -1) << Messages()[0].GetString();
        EXPECT_EQ(Messages()[0].Find("First error found in set"), -1) << Messages()[0].GetString();
    }
}

// A CR inside an Address or Comment is a line break, as the export and the documentation page
// take it: stored as the import stores any break, so an export of the set reads back the same.
TEST_F(ParameterSetsImport, ACrInsideAnAddressOrCommentIsALineBreak)
{
    const struct
    {
        int entry;
        const char* inFile; // '\n' starts an indented continuation line, '\r' stays a lone CR
        const char* stored;
    } rows[] = {
        {58, "Street 1\r2. OG", "Street 1\n2. OG"},
        {58, "Street 1\n2. OG\r\r\xC2\xAA\xC2\xAA", "Street 1\n2. OG\n\xC2\xAA\xC2\xAA"},
        // Blanks around a break go, as they do around a line's end.
        {59, "a \r\t b\r \r c", "a\nb\nc"},
        {59, "Line one\rNo. 5 things", "Line one\nNo. 5 things"},
        // A one-line field keeps its CR.
        {57, "Test\rbench", "Test\rbench"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.inFile);
        Values inFile = SpeedSet(), stored = SpeedSet();
        // HandBody turns '\n' into an indented continuation but leaves '\r' alone, so the lone CR
        // reaches the importer inside a line.
        inFile[r.entry] = r.inFile;
        stored[r.entry] = r.stored;
        m_store.DeleteValue(SECTION, "01. A");
        m_names = NoImportNames();
        m_prompt.Clear();
        Import(HandSet("No. 1 A", inFile));
        std::vector<BYTE> record;
        ASSERT_TRUE(Stored("01. A", &record)) << Log();
        int offset = 0, width = 0;
        ASSERT_TRUE(ParameterSetFieldOf(r.entry, &offset, &width));
        // The field is compared first for a readable failure; the whole record after it shows that
        // the other fields were not disturbed.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + offset)),
                  ParameterSetFieldBytes(CString(r.stored)));
        EXPECT_EQ(record, RecordOf(stored));

        CTempDir again;
        const std::string path = again.File(FILE_NAME);
        // Exports the set just imported, using the names the import filled in, and reads it into a
        // second store. Equal records show that the stored form of the breaks survives a further
        // round.
        m_file.Export(path.c_str(), m_names);
        CSettingsStore second(CString(again.File("second.conf").c_str()));
        CRecordingPromptService prompt;
        CParameterSetsFile importer(second, prompt, m_clock);
        std::vector<CString> names = NoImportNames();
        importer.Import(path.c_str(), &names);
        std::vector<uint8_t> reread;
        ASSERT_TRUE(second.GetBinary(SECTION, "01. A", reread));
        EXPECT_EQ(reread, record);
    }
}
