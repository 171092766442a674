/*
 * Compares the text that CSensorLog appends to a sensor's file with expected strings built here. A
 * fake host supplies the data folder, system information, config blocks and display states, a
 * virtual clock fixes the time, and a temporary folder takes the output. Tests set flags on the
 * log or the host, write one or more entries and read the file back. CSensorLog keeps part of its
 * state in static members, which outlive a fixture, so SetUp puts them back before a test, and
 * loops over cases that need a fresh start call it again.
 */
#include "storage/CSensorLog.h"

#include "TempDir.h"

#include "platform/CClock.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Answers from plain fields, so a test controls what the log sees by assigning to m_host. Changes
// made between two entries take effect, which DateAndTimeFollowTheLanguage relies on.
class CFakeLogHost : public ISensorLogHost
{
public:
    bool GetSensorLogDataFolder(CString& folder) override
    {
        folder = m_strFolder;
        return !m_strFolder.IsEmpty();
    }
    CString GetSensorLogSystemInfo() override { return m_strSystemInfo; }
    bool IsStoredVersionCurrent() const override { return m_bSameVersion; }
    int GetLanguageOffset() override { return m_iLanguage; }
    const ConfigBlockTable& GetSensorLogBlocks() override { return m_blocks; }
    bool IsMeasurandBoxTicked(int index) override { return m_bBoxes[index]; }
    bool IsDisplayVisible(int index) override { return m_bDisplays[index]; }

    CString m_strFolder;
    CString m_strSystemInfo = "-----\n\t\tSystem Informationen\n\tOS: test\n-----\n";
    bool m_bSameVersion = true;
    int m_iLanguage = 0;
    ConfigBlockTable m_blocks = MakeConfigBlockTable();
    // Boxes and displays hold different patterns, so a dump that mixed up the two sources would
    // not match. The order is Drehmoment, Drehwinkel, Drehzahl, Leistung.
    bool m_bBoxes[4] = {true, false, true, false};
    bool m_bDisplays[4] = {false, true, true, false};
};

std::string ReadLogFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A missing file gives an empty string, which
    // TheSerialNumberChoosesTheFile needs for its count before the first entry.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes behind each match, so matches do not overlap. The part must not be empty,
    // since the position would then stand still.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

SensorInfoRecord Sensor(DWORD serial)
{
    SensorInfoRecord r;
    r.uStatorSerialNr = serial;
    return r;
}

const std::string kStartBanner = std::string(77, '#') +
                                 "\n\n\t*****************************\n\t* Anwendung wurde gestartet *\n"
                                 "\t*****************************\n\n";
const std::string kEndBanner = "\n\t*****************************\n\t* Anwendung wurde beendet   *\n"
                               "\t*****************************\n\n";
const std::string kDashes = std::string(69, '-') + "\n";

std::string Title(const std::string& serial, const std::string& event)
{
    // Date and time are those SetUp gives the clock, in the form for language 0.
    return "TORMEDA Version: 2.19  10.12.2026  14:05:09  Uhr   Stator Serien Nr.: " + serial + "   \"" +
           event + "\"\n" + kDashes;
}

class SensorLogTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // With 1 as the last serial, an entry for serial 0 goes to 1.txt until another serial has
        // been logged.
        CSensorLog::s_iLastStatorSerial = 1;
        CSensorLog::s_bSystemInfoPending = 1;
        CSensorLog::s_bByteIndexPending = 1;
        CSensorLog::s_strByteIndex.Empty();
        // The data folder does not exist yet, nor do its parents.
        m_host.m_strFolder = (m_dir.Path() + "/home/.local/share").c_str();
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 10;
        t.tm_hour = 14;
        t.tm_min = 5;
        t.tm_sec = 9;
        // The fields are local time, and -1 leaves it to mktime to find out whether daylight
        // saving applies.
        t.tm_isdst = -1;
        m_clock.SetNow(std::mktime(&t));
        // 0 turns logging on and 1 turns it off. m_bLogAppStarted is not touched by SetUp, so a
        // test that expects the start banner again in a later case must set it itself.
        m_log.m_bWriteLogFile = 0;
    }
    std::string Sensors() const { return m_dir.Path() + "/home/.local/share/Varnholt/Sensors"; }
    std::string LogFile(const std::string& serial) const { return Sensors() + "/" + serial + ".txt"; }
    // An entry with a trace text, which leaves the dump out.
    void Trace(DWORD serial, const char* event = "e")
    {
        m_log.WriteSensorLog(Sensor(serial), event, "trace\n");
    }

    CTempDir m_dir;
    CFakeLogHost m_host;
    CVirtualClock m_clock;
    CSensorLog m_log{m_host, m_clock};
};
} // namespace

TEST_F(SensorLogTest, LoggingOffWritesNothingAndKeepsTheStartBannerDue)
{
    m_log.m_bWriteLogFile = 1;
    m_log.m_bLogEndBanner = 1;
    // A suppressed entry must use up no state: the last serial stays 1 although 4711 was passed,
    // and the banners and the byte index stay pending.
    m_log.WriteSensorLog(Sensor(4711), "Sensor getrennt", CString());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() + "/home"));
    EXPECT_EQ(m_log.m_bLogAppStarted, 1);
    EXPECT_EQ(m_log.m_bLogEndBanner, 1);
    EXPECT_EQ(CSensorLog::s_iLastStatorSerial, 1);
    EXPECT_EQ(CSensorLog::s_bByteIndexPending, 1);

    m_log.m_bWriteLogFile = 0;
    // With the end banner cleared, the start banner is the only one due in the entry that follows.
    m_log.m_bLogEndBanner = 0;
    Trace(4711);
    const std::string text = ReadLogFile(LogFile("4711"));
    EXPECT_EQ(text, m_host.m_strSystemInfo.str() + kStartBanner + Title("4711", "e") + "trace\n");
    EXPECT_EQ(m_log.m_bLogAppStarted, 0);
}

TEST_F(SensorLogTest, TheFileHoldsOneByteACharacterInCodePage1252)
{
    m_host.m_strSystemInfo = "Prozessor: 2,4 GHz · 4 Kerne\n";
    m_log.WriteSensorLog(Sensor(4711), "Verbindung über COM3 – getrennt", "Drehmoment 12,3 N·m, 45 °\n");
    // The middle dot shrinks from the UTF-8 bytes C2 B7 to B7, the ü becomes FC and the dash 96.
    // The literal is split after \xFC because the b and e that follow are hex digits and would
    // join the escape.
    const std::string expected = "Prozessor: 2,4 GHz \xB7 4 Kerne\n" + kStartBanner +
                                 Title("4711", "Verbindung \xFC"
                                               "ber COM3 \x96 getrennt") +
                                 "Drehmoment 12,3 N\xB7m, 45 \xB0\n";
    EXPECT_EQ(ReadLogFile(LogFile("4711")), expected);
}

TEST_F(SensorLogTest, EntriesThatCannotBeWrittenAreDroppedQuietly)
{
    struct Case
    {
        const char* what;
        std::function<void(SensorLogTest&)> arrange;
    } cases[] = {
        {"no data folder", [](SensorLogTest& t) { t.m_host.m_strFolder.Empty(); }},
        {"sensor folder is a file",
         [](SensorLogTest& t)
         {
             // Only the parent becomes a folder. A plain file then takes the name Sensors, so the
             // log cannot create its own folder there.
             std::filesystem::create_directories(std::filesystem::path(t.Sensors()).parent_path());
             std::ofstream(t.Sensors()) << "x";
         }},
    };
    for (const Case& c : cases)
    {
        // Brings back the folder text that the first case emptied.
        SetUp();
        c.arrange(*this);
        Trace(4711);
        // The start banner stays due, so a dropped entry does not cost the file its banner.
        EXPECT_EQ(m_log.m_bLogAppStarted, 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(LogFile("4711"))) << c.what;
    }
}

TEST_F(SensorLogTest, TheSerialNumberChoosesTheFile)
{
    // Serial 0 goes to the file of the last serial logged. The first 0 goes to 1 from SetUp, 4711
    // then becomes the last serial and the next 0 follows it, until 815 takes over and draws the 0
    // after it.
    struct Step
    {
        DWORD serial;
        const char* file;
    } steps[] = {{0, "1"}, {4711, "4711"}, {0, "4711"}, {815, "815"}, {0, "815"}, {4711, "4711"}};
    for (const Step& s : steps)
    {
        const size_t before = Count(ReadLogFile(LogFile(s.file)), "Stator Serien Nr.: ");
        Trace(s.serial);
        const std::string text = ReadLogFile(LogFile(s.file));
        EXPECT_EQ(Count(text, "Stator Serien Nr.: "), before + 1) << s.serial << " into " << s.file;
        EXPECT_NE(text.find(std::string("Stator Serien Nr.: ") + s.file + "   "), std::string::npos);
    }
    // The path function uses the same static serial, which the last step left at 4711.
    EXPECT_EQ(CSensorLog::SensorLogPath("/d", 0), CString("/d/Varnholt/Sensors/4711.txt"));
}

// The connection entry of a fresh file: system information, start banner, title, state dump.
TEST_F(SensorLogTest, TheConnectionEntryDumpsBlocksBoxesAndDisplays)
{
    ConfigBlockDescriptor& header = m_host.m_blocks[0];
    // The literal is split because D is a hex digit and would extend \x02. The four bytes 02 44 0a
    // ff appear in the dump as 2|44| a|ff|, lower-case hex padded with a blank to two places.
    header.strReadFrame = CString("\x02"
                                  "D\x0a\xff",
                                  4);
    header.iReadCheck = 0;
    ConfigBlockDescriptor& op = m_host.m_blocks[2];
    // The explicit length is needed because the frame begins with a zero byte, where a length
    // taken from the C string would end.
    op.strWriteFrame = CString("\x00\x10", 2);
    op.iWriteCheck = 1;
    // The empty event gets the title Sensor Verbunden, and the empty trace text brings in the
    // state dump.
    m_log.WriteSensorLog(Sensor(4711), CString(), CString());

    std::string expected = m_host.m_strSystemInfo.str() + kStartBanner + Title("4711", "Sensor Verbunden");
    std::string byteIndex = "Byte-Index" + std::string(40, ' ');
    for (int i = 0; i < 4; ++i)
        byteIndex += " 0| 1| 2| 3| 4| 5| 6| 7| 8| 9|";
    byteIndex += "\n";
    // 10 characters of label, 40 blanks, 4 times 30 for the forty indices and the line end make
    // 171. The bytes thus start at column 50, as in the rows below, which take 20 for the check
    // and 30 for the block name.
    ASSERT_EQ(byteIndex.size(), 171u);
    expected += byteIndex;
    expected += "READ  CHECK 0       Stator Header                  2|44| a|ff|\n";
    expected += "WRITE CHECK -3      Stator Header                 leer\n";
    expected += "READ  CHECK -2      Stator Hardware               leer\n";
    expected += "WRITE CHECK -3      Stator Hardware               leer\n";
    expected += "READ  CHECK -2      Stator Operation              leer\n";
    expected += "WRITE CHECK 1       Stator Operation               0|10|\n";
    // Blocks this test leaves untouched show check -2 for reading, -3 for writing, and leer in
    // place of an empty frame.
    for (const char* name : {"Stator SoftwareConfig", "Rotor  Header", "Rotor  FactoryCalib",
                             "Rotor  UserCalib", "Rotor  Operation"})
    {
        std::string padded = name;
        padded.resize(30, ' ');
        expected += "READ  CHECK -2      " + padded + "leer\n";
        expected += "WRITE CHECK -3      " + padded + "leer\n";
    }
    expected += "   Checkbox:\n---------\n\t\tDrehmoment: X\n\t\tDrehwinkel:  \n\t\tDrehzahl:   X\n"
                "\t\tLeistung:    \n";
    expected += "Messanzeige:\n---------\n\t\tDrehmoment:  \n\t\tDrehwinkel: X\n\t\tDrehzahl:   X\n"
                "\t\tLeistung:    \n";
    EXPECT_EQ(ReadLogFile(LogFile("4711")), expected);
}

TEST_F(SensorLogTest, DateAndTimeFollowTheLanguage)
{
    struct Case
    {
        int language;
        const char* stamp;
    } cases[] = {{0, "10.12.2026  14:05:09  Uhr   "},
                 {1000, "12/10/2026  02:05:09 PM    "},
                 {2000, "10.12.2026  14.05.09  h   "}};
    for (const Case& c : cases)
    {
        m_host.m_iLanguage = c.language;
        // The three entries land in one file, but their stamps differ, so a match can only come
        // from the case's own entry.
        Trace(4711);
        EXPECT_NE(ReadLogFile(LogFile("4711")).find(std::string("2.19  ") + c.stamp + "Stator"),
                  std::string::npos)
            << c.language;
    }
}

// What goes before an entry: the system information into an empty file, two blank lines into a
// non-empty one; after a version change the system information once per run.
TEST_F(SensorLogTest, TheEntrysPrefixFollowsFileAndVersion)
{
    const std::string info = m_host.m_strSystemInfo.str();
    const std::string entry = Title("4711", "e") + "trace\n";
    // In the second case the new file takes the system information twice: once because it is
    // empty, once for the version change. In the last case the second entry follows the first
    // without blank lines.
    struct Case
    {
        bool sameVersion;
        const char* existing; // null: no file
        std::string expected; // after the start banner of the first entry
    } cases[] = {
        {true, nullptr, info + kStartBanner + entry + "\n\n" + entry},
        {false, nullptr, info + kStartBanner + entry + "\n\n" + info + entry},
        {true, "old\n", "old\n\n\n" + kStartBanner + entry + "\n\n" + entry},
        {false, "old\n", "old\n\n\n" + info + kStartBanner + entry + entry},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // The previous case has used up the start banner, and each expected text contains it.
        m_log.m_bLogAppStarted = 1;
        m_host.m_bSameVersion = c.sameVersion;
        std::filesystem::remove_all(m_dir.Path() + "/home");
        if (c.existing)
        {
            std::filesystem::create_directories(Sensors());
            std::ofstream(LogFile("4711"), std::ios::binary) << c.existing;
        }
        Trace(4711);
        Trace(4711);
        EXPECT_EQ(ReadLogFile(LogFile("4711")), c.expected)
            << c.sameVersion << " " << (c.existing ? "old" : "new");
    }
}

TEST_F(SensorLogTest, AFileAboveOneMebibyteStartsAnew)
{
    // 1 MiB is 1048576 bytes: a file of exactly that size is appended to, one byte more and it is
    // replaced. The replacing case must come first, because it expects the start banner, which
    // SetUp does not make due again.
    struct Case
    {
        size_t size;
        bool kept;
    } cases[] = {{1048577, false}, {1048576, true}};
    for (const Case& c : cases)
    {
        SetUp();
        std::filesystem::create_directories(Sensors());
        std::ofstream(LogFile("4711"), std::ios::binary) << std::string(c.size, 'o');
        Trace(4711);
        const std::string text = ReadLogFile(LogFile("4711"));
        if (c.kept)
        {
            EXPECT_EQ(text.substr(0, c.size), std::string(c.size, 'o'));
            EXPECT_EQ(text.substr(c.size, 2), "\n\n");
        }
        else
            EXPECT_EQ(text, m_host.m_strSystemInfo.str() + kStartBanner + Title("4711", "e") + "trace\n");
    }
}

TEST_F(SensorLogTest, TheFirstEntryWrittenByTheCloseCarriesBothBanners)
{
    m_log.m_bLogEndBanner = 1;
    // The start banner is still due and precedes the end banner. This entry uses up both, so the
    // next one has only the two blank lines before its title.
    m_log.WriteSensorLog(Sensor(4711), "OnCloseApp()", "trace\n");
    EXPECT_EQ(m_log.m_bLogEndBanner, 0);
    Trace(4711);
    EXPECT_EQ(ReadLogFile(LogFile("4711")), m_host.m_strSystemInfo.str() + kStartBanner + kEndBanner +
                                                Title("4711", "OnCloseApp()") + "trace\n\n\n" +
                                                Title("4711", "e") + "trace\n");
}

// The fallback file is shared by every instance that has not seen a sensor: appends of two
// processes must not overwrite each other.
TEST_F(SensorLogTest, TwoProcessesAppendingLoseNoEntry)
{
    Trace(0); // the folders and the file exist before the race
    // The entry before the fork has also used up the start banner, so both processes inherit a
    // state in which they append plain entries.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    for (int i = 0; i < 1000; ++i)
        m_log.WriteSensorLog(Sensor(0), child == 0 ? "child" : "parent", "x\n");
    // _exit ends the child without destructors, test teardown or a flush of inherited stdio
    // buffers, all of which belong to the parent.
    if (child == 0)
        _exit(0);
    int status = 0;
    // The file may be read only after the child has ended, when its last entry has been written.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string text = ReadLogFile(LogFile("1"));
    // Matching event, dashes and body as one piece also detects entries torn apart by the other
    // process. The total of 2001 is the entry before the fork plus 1000 from each process.
    EXPECT_EQ(Count(text, "\"child\"\n" + kDashes + "x\n"), 1000u);
    EXPECT_EQ(Count(text, "\"parent\"\n" + kDashes + "x\n"), 1000u);
    EXPECT_EQ(Count(text, "TORMEDA Version: 2.19  "), 2001u);
}
