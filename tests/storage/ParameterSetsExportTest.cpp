/*
 * Exports parameter sets from a temporary settings store and checks the resulting file byte by
 * byte, then reads it back as the import would. The fixture's Store writes raw records under slot
 * names, Export turns the list of names into 50 blocks, and Block and Body cut single blocks out
 * of the file for comparison. Time is virtual and messages are recorded, so waits and failures can
 * be checked without delay or dialogs. Cases that change the user or the limits of the process run
 * in a forked child, which reports back through its exit code.
 */
#include "storage/CParameterSetsFile.h"

#include "TempDir.h"
#include "platform/CClock.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "storage/ParameterSetTexts.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps every CR as written. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The lines the import reads back through the text-mode reader.
std::vector<CString> ReadLines(const std::string& path)
{
    CTextModeReader reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    std::vector<CString> lines;
    for (CString line; reader.ReadString(line);)
        lines.push_back(line);
    return lines;
}

// The block of one slot as it stands on disk, from its leading separator to the next one.
std::string Block(const std::string& file, int slot)
{
    // The number is padded to two places, so slot 1 is looked up as "No. 1" and cannot match
    // "No.10".
    const std::string head = CString::Formatted("---------------- No.%2d ", slot).str();
    const size_t at = file.find(head);
    // The headline has the five bytes CR LF CR CR LF in front of it, and the block starts with
    // them.
    if (at == std::string::npos || at < 5)
        return {};
    const size_t next = file.find("----------------\r\r\n\r\n\r\r\n", at + head.size());
    // The search starts behind the headline's own closing dashes, so it stops at the next
    // headline. The last slot has none and runs to the end of the file.
    const size_t end = file.find("\r\n\r\r\n----------------", next + 1);
    return file.substr(at - 5, (end == std::string::npos ? file.size() : end) - (at - 5));
}

// The body lines of a block, after its headline and the separator behind it.
std::string Body(const std::string& block)
{
    const size_t at = block.find("----------------\r\r\n\r\n\r\r\n");
    // An empty result means that no headline was found, so callers check for it before they
    // compare bodies.
    return at == std::string::npos ? std::string() : block.substr(at + 21);
}

std::vector<CString> EmptyNames()
{
    // A name that is just "-" behind its number, such as "07. -", marks the slot as empty.
    std::vector<CString> names;
    for (int slot = 1; slot <= 50; ++slot)
        names.push_back(CString::Formatted("%02d. -", slot));
    return names;
}

// The raw bytes of one stored set, all zero at first, so each field that is not filled reads as
// empty.
struct Record
{
    std::vector<BYTE> bytes = std::vector<BYTE>(PARAMSET_RECORD_SIZE, 0);
    // Puts raw bytes into the field of a template line, without a NUL behind them.
    void Put(int line, std::string_view text)
    {
        int offset = 0, width = 0;
        ASSERT_TRUE(ParameterSetFieldOf(line, &offset, &width)) << line;
        // A text may fill the whole width, which leaves no room for a NUL; the cut-off test
        // depends on this. A failed check leaves Put alone, not the test that called it.
        ASSERT_LE(static_cast<int>(text.size()), width);
        // Clears the field first, so a shorter text leaves no rest of a longer one behind it.
        std::memset(bytes.data() + offset, 0, width);
        std::memcpy(bytes.data() + offset, text.data(), text.size());
    }
};

// Gives each test its own folder, store, clock and recorded messages. The order of the members
// matters: the store and the path need the folder, and the exporter takes the store, the prompt
// and the clock, so those must be built before it and destroyed after it.
class ParameterSetsExport : public ::testing::Test
{
protected:
    CTempDir m_dir;
    CSettingsStore m_store{CString(m_dir.File("store.conf").c_str())};
    CRecordingPromptService m_prompt;
    CVirtualClock m_clock;
    CParameterSetsFile m_file{m_store, m_prompt, m_clock};
    std::string m_path = m_dir.File(ParameterSetHeaderStrings::FILE_NAME);

    // A smaller size stores just the start of the record, as the test with the short value needs.
    void Store(const CString& name, const Record& record, size_t size = PARAMSET_RECORD_SIZE)
    {
        ASSERT_TRUE(m_store.WriteBinary(ParameterSetHeaderStrings::SECTION, name, record.bytes.data(), size));
    }
    std::string ExportOne(const CString& name, const Record& record)
    {
        // The set goes into slot 1 and the other 49 stay empty, so the caller finds it as block 1.
        std::vector<CString> names = EmptyNames();
        names[0] = name;
        Store(name, record);
        m_file.Export(m_path.c_str(), names);
        return ReadBytes(m_path);
    }
};

// Runs f in a child process and returns its exit code (f's result), or -1 when it did not exit.
template <class F> int InChild(F f)
{
    const pid_t pid = fork();
    // _exit ends the child without running destructors or exit handlers, so it neither removes the
    // temporary folder nor goes on with the remaining tests.
    if (pid == 0)
        _exit(f());
    int status = 0;
    // A child killed by a signal has not exited normally and gives -1, which differs from any exit
    // code.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

TEST_F(ParameterSetsExport, HeadlinesBlocksAndDisplayLinesOnDisk)
{
    std::vector<CString> names = EmptyNames();
    names[0] = "01. abc";
    names[9] = "10. Zehn";
    Record r;
    r.Put(1, "speed");
    r.Put(2, "100/sec");
    r.Put(4, "2 : 0 : 3");
    r.Put(5, "cN·m : 1/min : W");
    r.Put(13, "01/02/2024\t10:00:00");
    r.Put(57, "Prüfstand 3 °C");
    Store("01. ABC", r); // value names compare without case
    Store("10. Zehn", Record());
    m_file.Export(m_path.c_str(), names);
    EXPECT_EQ(m_prompt.CountMessages(), 0);

    const std::string file = ReadBytes(m_path);
    // Searching backwards from position 0 can match at the very start only, so this checks how the
    // file begins.
    EXPECT_EQ(file.rfind("\r\n\r\r\n---------------- No. 1  abc  ----------------\r\r\n\r\n\r\r\n00. "
                         "\tMeasureAdjust:\r\r\n",
                         0),
              0u);
    EXPECT_NE(file.find("\r\n\r\r\n---------------- No.10  Zehn  ----------------\r\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n\r\r\n---------------- No.12  - @<EMPTY> ----------------\r\r\n\r\n\r\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("\r\n\r\r\n---------------- No.50  - @<EMPTY> ----------------\r\r\n"),
              std::string::npos);
    const struct
    {
        const char* line;
    } lines[] = {
        {"\r\r\n01.     \tKindOfThis = speed\r\r\n02. \t\tMeasureRate = 100/sec\r\r\n"},
        {"\r\r\n04.\t\t\tDecimal_places = 2 : 0 : 3            \t(help   : for all display properties use "
         "format\r\r\n"},
        // One byte per character on disk: "·" is B7 and lines up with plain texts.
        {"\r\r\n05.\t\t\tUnits = cN\xB7m : 1/min : W              \t(help...: <of torque> : <of speed> : <of "
         "power>\r\r\n"},
        {"\r\r\n13. \t\t\tStart_Time = 01/02/2024\t10:00:00\t(help: use format 'MM/dd/yyyy HH:mm:ss' or "
         "'<delay>' in "
         "ms )\r\r\n"},
    };
    const std::string first = Block(file, 1);
    for (const auto& l : lines)
        EXPECT_NE(first.find(l.line), std::string::npos) << l.line;
    // The literals are split behind the hex escapes because the following "f" or "C" would
    // otherwise be read as another hex digit.
    EXPECT_NE(first.find("Headline = Pr\xFC"
                         "fstand 3 \xB0"
                         "C\r\r\n"),
              std::string::npos);

    // 50 blocks, each opened by CR LF CR CR LF, and no LF without a CR before it.
    size_t blocks = 0;
    for (size_t at = file.find("---------------- No."); at != std::string::npos;
         at = file.find("---------------- No.", at + 1), ++blocks)
        EXPECT_EQ(file.substr(at - 5, 5), "\r\n\r\r\n") << at;
    EXPECT_EQ(blocks, 50u);
    // The file starts with CR LF, so even the first LF has a byte before it to look at.
    for (size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1))
        ASSERT_EQ(file[at - 1], '\r') << at;
}

TEST_F(ParameterSetsExport, EmptySlotsGiveTheEmptyTemplate)
{
    m_file.Export(m_path.c_str(), EmptyNames());
    const std::string file = ReadBytes(m_path);
    // 50 blocks of 1745 bytes make 87250, so nothing stands before the first block or behind the
    // last.
    EXPECT_EQ(file.size(), 87250u);
    for (int slot : {1, 9, 10, 50})
        EXPECT_EQ(Block(file, slot).size(), 1745u) << slot;
    // A list shorter than 50 names leaves the other slots empty.
    const std::string path2 = m_dir.File("short.txt");
    m_file.Export(path2.c_str(), {});
    EXPECT_EQ(ReadBytes(path2), file);

    const std::vector<CString> lines = ReadLines(m_path);
    // Per block: the separator (an empty line and a lone CR), the headline, the separator again
    // and the 65 body lines.
    ASSERT_EQ(lines.size(), 50u * 70u);
    EXPECT_EQ(
        std::vector<CString>(lines.begin(), lines.begin() + 5),
        (std::vector<CString>{"", "\r", "---------------- No. 1  - @<EMPTY> ----------------\r", "", "\r"}));
    const struct
    {
        int entry;
        const char* text;
    } rows[] = {
        {0, "00. \tMeasureAdjust:\r"},
        {1, "01.     \tKindOfThis = \r"},
        {4, "04.\t\t\tDecimal_places =                      \t(help   : for all display properties use "
            "format\r"},
        {5, "05.\t\t\tUnits =                               \t(help...: <of torque> : <of speed> : <of "
            "power>\r"},
        {6, "06.\t\t\tAverages =                            \t(help...: or <of torque> : <of angle>\r"},
        {7, "07.\t\t\tSigns =                               \t(help...: depending on KindOfThis.)\r"},
        {8, "08. \t\t;\r"},
        {13, "13. \t\t\tStart_Time = \t(help: use format 'MM/dd/yyyy HH:mm:ss' or '<delay>' in ms )\r"},
        {27, "27. \t;\r"},
        {34, "34. \t\tOutValues:\r"},
        {54, "54. \t\tDir_MeasureValues = \r"},
        {61, "61. \tTriggerAddRoutines:\r"},
        {63, "63. \t\t\tOnStop = \r"},
        {64, "64. \t;\r"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(lines[5 + r.entry], r.text) << r.entry;
    EXPECT_EQ(lines[70], "");
}

TEST_F(ParameterSetsExport, LineBreaksOfAddressAndComment)
{
    const struct
    {
        int entry;
        const char* value;
        std::vector<CString> lines;
    } rows[] = {
        {58, "a\nb", {"58. \t\tAddress = a", "", " \t\t\t  b\r"}},
        {58, "a\r\n\r\nb", {"58. \t\tAddress = a", "", " \t\t\t  b\r"}},
        {59, "a\rb\n", {"59. \t\tComment = a", "", " \t\t\t  b", "", " \t\t\t  \r"}},
        // A break written as CR LF LF CR continues on the next line at once.
        {59, "a\r\n\n\rb", {"59. \t\tComment = a\r", " \t\t\t  b\r"}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.value);
        Record record;
        record.Put(r.entry, r.value);
        ExportOne("01. x", record);
        const std::vector<CString> lines = ReadLines(m_path);
        const CString head = CString::Formatted("%02d. ", r.entry);
        // Finds the entry by its number, such as "58. ", which fills the first four characters of
        // its line.
        auto at =
            std::find_if(lines.begin(), lines.end(), [&](const CString& l) { return l.Left(4) == head; });
        ASSERT_NE(at, lines.end());
        // Makes sure that the lines compared below and the one after them exist before the
        // iterators reach them.
        ASSERT_GE(lines.end() - at, static_cast<long>(r.lines.size()) + 1);
        EXPECT_EQ(std::vector<CString>(at, at + r.lines.size()), r.lines);
        // The next entry must follow at once, so a surplus continuation line would be noticed.
        EXPECT_EQ(at[r.lines.size()].Left(4), CString::Formatted("%02d. ", r.entry + 1));
    }
}

TEST_F(ParameterSetsExport, FieldsWithoutNulAreCutBeforeTheirLastByte)
{
    Record r;
    r.Put(2, std::string(32, 'x'));        // 32 bytes, no NUL
    r.Put(36, std::string(31, 'p'));       // 31 bytes and the NUL
    // The "ä" takes bytes 31 and 32. Keeping 31 bytes would leave half of it, so the whole
    // character goes and 30 letters remain.
    r.Put(44, std::string(30, 'd') + "ä"); // the 31st byte would split "ä"
    r.Put(57, std::string(256, 'h'));      // a 256-byte field without a NUL
    std::string last(256, 'c');
    // The length 6 is given because the text holds NULs: two bytes of "ß" and four zeros, which
    // fill the 256-byte field exactly. On disk the "ß" becomes the single byte DF.
    last.replace(250, 6, "ß\0\0\0\0", 6);
    r.Put(63, last); // the record's last field, its NUL within
    const std::string block = Block(ExportOne("01. x", r), 1);
    EXPECT_NE(block.find("MeasureRate = " + std::string(31, 'x') + "\r\r\n"), std::string::npos);
    EXPECT_NE(block.find("36. \t\t\tPrefix = " + std::string(31, 'p') + "\r\r\n"), std::string::npos);
    EXPECT_NE(block.find("44. \t\t\tPrefix = " + std::string(30, 'd') + "\r\r\n"), std::string::npos);
    EXPECT_NE(block.find("Headline = " + std::string(255, 'h') + "\r\r\n"), std::string::npos);
    EXPECT_NE(block.find("OnStop = " + std::string(250, 'c') + "\xDF\r\r\n"), std::string::npos);
}

TEST_F(ParameterSetsExport, ShortAndUnreadableValuesAndClearedSlots)
{
    std::vector<CString> names = EmptyNames();
    names[0] = "01. voll";
    names[1] = "02. kurz";
    names[2] = "03. fehlt";
    Record full;
    // Fills each field of slot 1 with a word that is easy to find, so anything carried over into
    // slot 2 would show up there.
    for (int line = 0; line < PARAMSET_TEMPLATE_LINES; ++line)
        if (int offset, width; ParameterSetFieldOf(line, &offset, &width))
            full.Put(line, "full");
    Store(names[0], full);
    Record shortOne;
    shortOne.Put(1, "angle");
    shortOne.Put(2, "50/sec");
    shortOne.Put(4, "1 : 2"); // offset 64, runs into bytes 96.. which are not stored
    shortOne.bytes[96] = 'X';
    // 100 bytes reach four bytes into the field that starts at 96. Units therefore shows the X,
    // and Averages behind it is empty.
    Store(names[1], shortOne, 100);
    // A value that is no byte block cannot be read as a set either.
    ASSERT_TRUE(m_store.WriteString(ParameterSetHeaderStrings::SECTION, "04. text", "abc"));
    names[3] = "04. text";
    m_file.Export(m_path.c_str(), names);
    EXPECT_EQ(m_prompt.CountMessages(), 0);

    const std::string file = ReadBytes(m_path);
    const std::string emptyBody = Body(Block(file, 50));
    ASSERT_FALSE(emptyBody.empty());
    EXPECT_NE(Body(Block(file, 1)).find("OnStop = full\r\r\n"), std::string::npos);

    const std::string shortBlock = Block(file, 2);
    EXPECT_EQ(shortBlock.find("\r\n\r\r\n---------------- No. 2  kurz  ----------------\r\r\n"), 0u);
    EXPECT_NE(shortBlock.find("KindOfThis = angle\r\r\n02. \t\tMeasureRate = 50/sec\r\r\n"),
              std::string::npos);
    EXPECT_NE(shortBlock.find("Decimal_places = 1 : 2 "), std::string::npos);
    EXPECT_NE(shortBlock.find("Units = X "), std::string::npos);
    // Behind the stored 100 bytes the fields are empty, not those of the set before.
    EXPECT_EQ(shortBlock.find("full"), std::string::npos);
    EXPECT_NE(shortBlock.find("Averages =                            \t"), std::string::npos);

    // A missing value and one of the wrong type are treated alike: the headline says failure, the
    // body is that of an empty slot, and no message is shown.
    for (int slot : {3, 4})
    {
        const std::string block = Block(file, slot);
        EXPECT_NE(
            block.find(
                CString::Formatted("No.%2d  %s  - failure !  ---", slot, slot == 3 ? "fehlt" : "text").str()),
            std::string::npos)
            << slot;
        EXPECT_EQ(Body(block), emptyBody) << slot;
    }
}

TEST_F(ParameterSetsExport, AnOldFileIsReplacedAndTheWaitFollowsItsDeletion)
{
    std::ofstream(m_path) << std::string(5000, 'o');
    const uint64_t before = m_clock.MonotonicMs();
    m_file.Export(m_path.c_str(), EmptyNames());
    // The wait runs on the virtual clock, so the test measures 250 ms without spending them.
    EXPECT_EQ(m_clock.MonotonicMs() - before, 250u);
    EXPECT_EQ(ReadBytes(m_path).size(), 87250u);

    ASSERT_EQ(unlink(m_path.c_str()), 0);
    m_file.Export(m_path.c_str(), EmptyNames());
    EXPECT_EQ(m_clock.MonotonicMs() - before, 250u); // no file, no wait
    EXPECT_EQ(m_prompt.CountMessages(), 0);
}

// A file in a read-only folder cannot be deleted; the export writes over it instead of adding a
// second copy of every set behind the old ones. Root deletes there, so root runs it as nobody.
TEST_F(ParameterSetsExport, AnUndeletableOldFileIsOverwrittenNotAppended)
{
    const std::string folder = m_dir.File("readonly");
    const std::string path = folder + "/" + ParameterSetHeaderStrings::FILE_NAME;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The old file is longer than the new one with its 87250 bytes, so a rest of it would show in
    // the size.
    std::ofstream(path) << std::string(90000, 'o');
    // Everyone may write the file but not change its folder, and the temporary folder above is
    // opened so that another user can reach the path.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
    auto exportAsUser = [&]
    {
        if (geteuid() == 0)
        {
            constexpr uid_t kNobody = 65534;
            // The group goes first, because a process that has given up root may no longer change
            // it. The codes 2 and 3 tell a failed change of user from a wrong result.
            if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
                return 2;
        }
        m_file.Export(path.c_str(), EmptyNames());
        // The failed deletion is told, and nothing else.
        if (m_prompt.CountMessages() != 1 || m_prompt.Records()[0].text.Find("cannot be removed") < 0)
            return 3;
        return 0;
    };
    // Giving up root cannot be undone within the process, so root does it in a child; any other
    // user runs the export directly.
    EXPECT_EQ(geteuid() == 0 ? InChild(exportAsUser) : exportAsUser(), 0);
    // Restores the right to write, without which the folder's content could not be removed
    // afterwards.
    chmod(folder.c_str(), 0755);
    const std::string file = ReadBytes(path);
    EXPECT_EQ(file.size(), 87250u);
    EXPECT_EQ(file.rfind("\r\n\r\r\n---------------- No. 1  - @<EMPTY>", 0), 0u);
}

// A failure says why; a write that fails leaves no file of the export's name.
TEST_F(ParameterSetsExport, FailuresShowTheExportMessage)
{
    const std::string missing = m_dir.File("no-such-folder/") + ParameterSetHeaderStrings::FILE_NAME;
    m_file.Export(missing.c_str(), EmptyNames());
    ASSERT_EQ(m_prompt.CountMessages(), 1);
    EXPECT_EQ(m_prompt.Records()[0].text,
              "The parameter sets cannot be exported to \"" + missing + "\": No such file or folder.");
    EXPECT_EQ(m_prompt.Records()[0].type, MB_OK);

    // A write that fails half-way (the file-size limit of a child process) is told the same way.
    const int result = InChild(
        [&]
        {
            // By default this signal ends the process. Ignored, it lets the write fail with an
            // error that the export can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // 4096 bytes are far fewer than the 87250 of a full export, so the limit is hit while
            // writing.
            const rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            // The child gets its own prompt, since m_prompt already holds the message from the
            // missing folder and the count would be 2.
            CRecordingPromptService prompt;
            CParameterSetsFile file(m_store, prompt, m_clock);
            file.Export(m_path.c_str(), EmptyNames());
            return prompt.CountMessages() == 1 &&
                           prompt.Records()[0].text == "The parameter sets cannot be exported to \"" +
                                                           m_path + "\": The file is too large."
                       ? 0
                       : 3;
        });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST(TextModeReader, TurnsCrLfIntoLfAndEndsAtCtrlZ)
{
    // Just a CR directly before an LF is dropped, so CR CR LF keeps its first CR. A final line end
    // adds no empty line, and text in front of Ctrl-Z still comes out as a line.
    const struct
    {
        const char* name;
        std::string bytes;
        std::vector<CString> lines;
    } rows[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lone cr stays", "a\r\r\nb\rc", {"a\r", "b\rc"}},
        {"lf alone", "a\n\nb", {"a", "", "b"}},
        {"ctrl-z ends", std::string("a\r\nb\x1a\r\nc\r\n"), {"a", "b"}},
        {"cr at the end", "a\r", {"a\r"}},
        {"empty", "", {}},
    };
    CTempDir dir;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const std::string path = dir.File("in.txt");
        std::ofstream(path, std::ios::binary) << r.bytes;
        EXPECT_EQ(ReadLines(path), r.lines);
    }
    CTextModeReader reader;
    EXPECT_FALSE(reader.Open(dir.File("missing.txt").c_str()));
    CString line;
    // After a failed Open, reading reports the end at once, so a reading loop finishes without any
    // line.
    EXPECT_FALSE(reader.ReadString(line));
}
