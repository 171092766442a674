// The sensor report of the information page: its lines in the documentation settings' separator
// and line end, its file name with the next free index, the folder it needs, the switch, and the
// wait for the user data (a read that polls on the page's timer, a read that never completes).

#include "GuiFixture.h"
#include "TempDir.h"
#include "UserLocale.h"

#include "pages/sensor/CDlgSensorInformation.h"
#include "platform/CStringTable.h"
#include "platform/SystemErrorText.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The user-data page as the report sees it.
class CFakeUserDataPage : public IUserDataPage
{
public:
    BOOL SetTexts() override { return TRUE; }
    void CreateEditor() override { ++editorCalls; }
    // A refusal leaves reads unchanged, and the page is expected to ask again on its timer. An
    // accepted read stays running until the test itself clears reading, which stands for the last
    // block having arrived.
    bool StartReportRead() override
    {
        if (!quiet)
            return false;
        ++reads;
        reading = true;
        return true;
    }
    bool IsReading() const override { return reading; }
    // Independent of reading: a read can be over and still be incomplete, which is how a lost
    // block is played.
    bool HasCompleteRead() const override { return complete; }
    // Appends to out without clearing it, so the caller's line label stays in front. A separator
    // follows the last value as well: row 0 of the counting data gives 0;1; up to 31;.
    void FormatBlockLine(CString* out, int row, const CString& separator) const override
    {
        for (int i = 0; i < 32; ++i)
            *out += CString::Formatted("%d", data[static_cast<size_t>(32 * row + i)]) + separator;
    }

    bool quiet = true;
    bool reading = false;
    bool complete = true;
    int reads = 0;
    int editorCalls = 0;
    std::array<BYTE, 256> data{};
};

class CFakeReportHost : public ISensorInformationHost, public ISensorReportHost
{
public:
    explicit CFakeReportHost(const IClock& clock) : m_clock(clock) {}

    int GetLanguageOffset() override { return language; }
    bool IsStartUpPending() override { return false; }
    const SensorInfoRecord& GetSensorInfo() override { return sensor; }
    double GetActiveUncertainty(bool* valid) override
    {
        *valid = true;
        return uncertainty;
    }
    bool IsUserCalibEqualFactory() override { return false; }
    CString GetChosenPortText() override { return "COM3"; }
    CString GetPortStatusText() override { return "OffLine"; }
    CString FormatTorqueWithUnit(const CString& valueCNm, CString*, CString*, int*) override
    {
        return valueCNm + " cN·m";
    }

    IUserDataPage* UserDataPage() override { return &userData; }
    bool IsSensorReportOn() override { return on; }
    CString GetSensorReportDirectory() override { return directory; }
    CString GetSensorReportPrefix() override { return prefix; }
    CString GetReportColumnSeparator() override { return ";"; }
    CString GetReportEndOfLine() override { return "\r\n"; }
    const IClock& ReportClock() override { return m_clock; }
    CString ReportComputerName() override { return "BENCH-PC"; }
    CString GetPortManagerStatusText() override { return "COM3 [USB SERIAL]"; }
    CString ReportFileInUseMessage(const CString& name) override { return "in use: " + name; }
    void ShowMessage(const CString& text, UINT) override { messages.push_back(text.str()); }

    int language = LANG_GERMAN;
    double uncertainty = 0.05;
    SensorInfoRecord sensor;
    CFakeUserDataPage userData;
    bool on = true;
    CString directory;
    CString prefix = "ID_";
    std::vector<std::string> messages;

private:
    const IClock& m_clock;
};

// Builds the moment from local time, so the report's local date and time come out the same in
// whatever time zone the test runs. struct tm counts years from 1900 and months from 0: March 2024
// is stored as 124 and 2.
int64_t LocalMoment(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

// Splits text at end and drops the line ends. A remainder without one is marked, so "a\r\nb" gives
// "a" and "b<no line end>" and a report with an unfinished last line fails the comparison. Text
// that ends properly adds no empty last entry.
std::vector<std::string> Lines(const std::string& text, const std::string& end)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
        out.push_back(text.substr(from, at - from));
    if (from < text.size())
        out.push_back(text.substr(from) + "<no line end>");
    return out;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps \r\n as it is in the file. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder must exist, because directory_iterator throws otherwise; tests that expect no folder
// ask exists() first.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified, so names are sorted before they are
    // compared with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

class SensorReportTest : public GuiFixture
{
protected:
    SensorReportTest()
    {
        // This moment gives both the date line and the digits 20240305070809 in the file name.
        m_clock.SetNow(LocalMoment(2024, 3, 5, 7, 8, 9));
        host.sensor.ucStatorType = 7;
        host.sensor.uStatorModelNr = 4600;
        host.sensor.uStatorSerialNr = 210417;
        // The two revisions differ so that swapped columns would show: the report puts the rotor
        // first, giving 2;6;.
        host.sensor.ucStatorRev = 6;
        host.sensor.ucRotorRev = 2;
        host.sensor.uRangeCode = 0x3100;
        host.sensor.ucAccuracyCode = 100;
        host.sensor.ucCalibState = 2;
        host.sensor.sFactoryCalib.tmDate = {};
        // These date fields hold plain calendar numbers, unlike the struct tm in LocalMoment:
        // month 3 and year 2024 are printed as 03.2024 with no offset added.
        host.sensor.sFactoryCalib.tmDate.tm_mday = 5;
        host.sensor.sFactoryCalib.tmDate.tm_mon = 3;
        host.sensor.sFactoryCalib.tmDate.tm_year = 2024;
        // Byte i has the value i, so a block's first number tells its place: block n starts with
        // 32 * (n - 1), which is 224 for block 8.
        for (int i = 0; i < 256; ++i)
            host.userData.data[static_cast<size_t>(i)] = static_cast<BYTE>(i);
        host.directory = (temp.Path() + "/ident").c_str();
        // A constructor cannot use ASSERT_TRUE, since that macro returns from the function on
        // failure; EXPECT_TRUE records the failure and carries on.
        EXPECT_TRUE(page.Create(134, nullptr));
    }
    // The window is destroyed here, while the host that the page points to still exists.
    ~SensorReportTest() override { page.DestroyWindow(); }

    CTempDir temp;
    // The host must be declared before the page, which receives its address, and so also outlives
    // it.
    CFakeReportHost host{m_clock};
    CDlgSensorInformation page{&host};
};
} // namespace

TEST_F(SensorReportTest, TheReportsLinesInGerman)
{
    CString text;
    page.BuildSensorReport(text);
    const auto lines = Lines(text.str(), "\r\n");
    // 11 heading lines, indexes 0 to 10, and 8 block lines, indexes 11 to 18. The index 8 line,
    // the uncertainty, is checked in the locale test below.
    ASSERT_EQ(lines.size(), 19u) << text.str();
    EXPECT_EQ(lines[0], "Programm/Version:;TORMEDA;2.19;");
    EXPECT_EQ(lines[1], "Datum:;05.03.2024;07:08:09;");
    EXPECT_EQ(lines[2], "Rechnername/Port:;BENCH-PC;COM3;");
    EXPECT_EQ(lines[3], "Sensortyp:;Drehmomentsensor Typ 7;");
    EXPECT_EQ(lines[4], "Seriennummer:;210417;");
    EXPECT_EQ(lines[5], "Firmware (Rotor/Stator):;2;6;");
    EXPECT_EQ(lines[6], "Messbereichsendwert:;1000 cN·m;");
    EXPECT_EQ(lines[7], "Genauigkeitsklasse:;0,5 %;");
    EXPECT_EQ(lines[9], "Aktive Justage/Datum:;Werksjustage;05.03.2024;");
    EXPECT_EQ(lines[10], "Benutzerdaten:;");
    std::string block1 = "Block 1:;";
    for (int i = 0; i < 32; ++i)
        block1 += std::to_string(i) + ";";
    EXPECT_EQ(lines[11], block1);
    // The 13 characters are exactly "Block 8:;224;", so this checks the label and the first byte
    // of the last row.
    EXPECT_EQ(lines[18].substr(0, 13), "Block 8:;224;");

    // Another stator type names the type the page shows; a user adjustment its own date.
    host.sensor.ucStatorType = 5;
    // Calibration state 2 gave the factory adjustment and its date above; state 3 must pick the
    // name and the date of the user adjustment.
    host.sensor.ucCalibState = 3;
    host.sensor.sUserCalib.tmDate.tm_mday = 17;
    host.sensor.sUserCalib.tmDate.tm_mon = 11;
    host.sensor.sUserCalib.tmDate.tm_year = 2025;
    host.language = LANG_ENGLISH;
    // The same string is passed again while it still holds the German report. The count of 19
    // lines shows that the builder replaces the text and does not append to it.
    page.BuildSensorReport(text);
    const auto english = Lines(text.str(), "\r\n");
    ASSERT_EQ(english.size(), 19u);
    EXPECT_EQ(english[0], "Program/Version:;TORMEDA;2.19;");
    EXPECT_EQ(english[3], "Sensortype:;KV-4600;");
    EXPECT_EQ(english[9], "Active adjustment/Date:;User adjustment;11/17/2025;");
    EXPECT_EQ(english[10], "User data:;");
}

TEST_F(SensorReportTest, NamedWithTheNextFreeIndexAndWrittenOnceTheReadIsDone)
{
    // The user data is read anew for the report, so this call starts the read and returns; the
    // file is written later, from the timer.
    page.WriteSensorReport(true);
    EXPECT_EQ(host.userData.editorCalls, 1);
    EXPECT_EQ(host.userData.reads, 1);
    // While the read runs the page polls every 345 ms and writes nothing.
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS * 3);
    // The folder itself is created only at the write, so during the read not even that exists.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/ident"));
    host.userData.reading = false;
    m_clock.SetNow(LocalMoment(2024, 3, 5, 7, 8, 9)); // the read took its time: 07:08:09 at the write
    // One poll interval is shorter than a second, so the file still carries 07:08:09.
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
    // The name is the prefix ID_, then year to second as 14 digits, then a four-digit index that
    // starts at 0000.
    ASSERT_EQ(FilesIn(temp.Path() + "/ident"), std::vector<std::string>{"ID_202403050708090000.csv"});
    const std::string first = ReadFile(temp.Path() + "/ident/ID_202403050708090000.csv");
    EXPECT_EQ(Lines(first, "\r\n").size(), 19u);
    EXPECT_NE(first.find("Messbereichsendwert:;1000 cN\xB7m;\r\n"), std::string::npos)
        << "the file's code page 1252 has one byte for the middle dot";

    // A second report in the same second takes the next index; the first stays as it was.
    for (BYTE& b : host.userData.data)
        b = 9;
    m_clock.SetNow(LocalMoment(2024, 3, 5, 7, 8, 9));
    page.WriteSensorReport(true);
    host.userData.reading = false;
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
    EXPECT_EQ(FilesIn(temp.Path() + "/ident"),
              (std::vector<std::string>{"ID_202403050708090000.csv", "ID_202403050708090001.csv"}));
    EXPECT_EQ(ReadFile(temp.Path() + "/ident/ID_202403050708090000.csv"), first);
    EXPECT_NE(ReadFile(temp.Path() + "/ident/ID_202403050708090001.csv").find("Block 1:;9;9;"),
              std::string::npos);
    // 5 seconds are over 14 poll intervals; a timer still running would have written another file
    // by then.
    Advance(5000);
    EXPECT_EQ(FilesIn(temp.Path() + "/ident").size(), 2u) << "the timer is not left running";
    EXPECT_TRUE(host.messages.empty());
}

// The file's numbers take the language's separator, never the process locale's form.
TEST_F(SensorReportTest, TheUncertaintyLineKeepsItsFormUnderTheUsersLocale)
{
    // Two decimal places make the separator visible in the middle of the number.
    host.uncertainty = 0.15;
    const struct
    {
        int language;
        const char* line;
    } cases[] = {{LANG_GERMAN, "; 0,15 %;"}, {LANG_ENGLISH, "; 0.15 %;"}, {LANG_FRENCH, "; 0,15 %;"}};
    for (const char* locale : kCommaLocales)
    {
        // The object lives for one pass of the outer loop, so each locale is set up separately and
        // covers the three languages inside it.
        CUserLocale user(locale);
        ASSERT_USER_LOCALE(user, locale);
        for (const auto& c : cases)
        {
            // Starts from no folder, so that the one file found afterwards belongs to this
            // language and not to the case before.
            std::filesystem::remove_all(temp.Path() + "/ident");
            host.language = c.language;
            page.WriteSensorReport(true);
            host.userData.reading = false;
            Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
            const auto files = FilesIn(temp.Path() + "/ident");
            ASSERT_EQ(files.size(), 1u) << locale;
            const auto lines = Lines(ReadFile(temp.Path() + "/ident/" + files[0]), "\r\n");
            ASSERT_EQ(lines.size(), 19u) << locale;
            // Only the end of the line is compared, since the label differs between languages
            // while the number column is what the locale could spoil.
            EXPECT_TRUE(lines[8].ends_with(c.line)) << locale << ": " << lines[8];
        }
    }
}

TEST_F(SensorReportTest, NothingIsWrittenWithoutTheSwitchTheFolderOrTheWholeUserData)
{
    struct Case
    {
        const char* name;
        bool on;
        bool missingParent;
        bool complete;
        std::string message;
    };
    // Two levels are missing here. The page may create the last one, ident, but not its parent,
    // and the loop checks that gone was not created on the way to the failure.
    const std::string missing = temp.Path() + "/gone/ident";
    // An empty message means that nothing may be shown: a report that is switched off is no error,
    // whereas a missing folder and an incomplete read must be explained to the user.
    const Case cases[] = {
        {"switch off", false, false, true, ""},
        {"missing parent folder", true, true, true,
         LangText(5257, 0).str() + " '" + missing + "' " + LangText(5258, 0).str()},
        {"a block never came", true, false, false, LangText(5977, 0).str()},
    };
    for (const Case& c : cases)
    {
        host.on = c.on;
        host.directory = c.missingParent ? missing.c_str() : (temp.Path() + "/ident").c_str();
        host.userData.complete = c.complete;
        host.messages.clear();
        page.WriteSensorReport(true);
        host.userData.reading = false;
        // Four intervals instead of one leave room for a late write or a repeated message, both of
        // which the checks below would catch.
        Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS * 4);
        // An empty ident folder is accepted, a file in it is not. The existence test comes first
        // because FilesIn throws on a missing folder.
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/ident") &&
                     !FilesIn(temp.Path() + "/ident").empty())
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/gone")) << c.name;
        if (c.message.empty())
        {
            EXPECT_TRUE(host.messages.empty()) << c.name;
        }
        else
        {
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.name;
        }
    }
}

TEST_F(SensorReportTest, TheReadStartsOnlyOnceTheProtocolIsQuiet)
{
    // The fake page now refuses to start a read, as the real one may while the protocol is busy.
    host.userData.quiet = false;
    page.WriteSensorReport(true);
    EXPECT_EQ(host.userData.reads, 0);
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS * 2);
    EXPECT_EQ(host.userData.reads, 0);
    host.userData.quiet = true;
    // The request is not lost by the refusals: the next poll asks again and the read starts
    // without a second WriteSensorReport().
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
    EXPECT_EQ(host.userData.reads, 1);
    EXPECT_TRUE(FilesIn(temp.Path()).empty()) << "nothing before the read is done";
    host.userData.reading = false;
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
    EXPECT_EQ(FilesIn(temp.Path() + "/ident").size(), 1u);
}

TEST_F(SensorReportTest, AReportThatCannotBeCreatedSaysWhatFailedAndWhy)
{
    const std::string taken = temp.Path() + "/taken";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the page meets it.
    std::ofstream(taken) << "x";
    // 300 characters exceed the 255 that common file systems allow for one name, so creating the
    // folder fails with ENAMETOOLONG.
    const std::string tooLong = temp.Path() + "/" + std::string(300, 'n');
    const struct
    {
        const char* name;
        std::string directory;
        std::string message;
    } cases[] = {
        // The folder's name is taken by a file: the folder "exists", the report cannot be created in it.
        {"a file in the folder's place", taken,
         LangText(5390, 0).str() + " '" + taken +
             "/ID_202403050708090000.csv': " + SystemErrorText(ENOTDIR, 0).str()},
        {"a folder name too long", tooLong,
         LangText(5257, 0).str() + " '" + tooLong + "' " + LangText(5258, 0).str() + "\n" +
             SystemErrorText(ENAMETOOLONG, 0).str()},
    };
    for (const auto& c : cases)
    {
        host.directory = c.directory.c_str();
        host.messages.clear();
        page.WriteSensorReport(true);
        host.userData.reading = false;
        Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.name;
    }
    // The file in the folder's place must be neither replaced nor emptied.
    EXPECT_EQ(ReadFile(taken), "x");
}

TEST_F(SensorReportTest, AReportThatCannotBeWrittenCompletelyIsRemovedAndNamed)
{
    // The file may grow to 100 bytes only: the write fails part way.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns EFBIG instead and the page can handle it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without special rights. The report is well over 100 bytes, since a single block line of 32
    // numbers can already fill that.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    page.WriteSensorReport(true);
    host.userData.reading = false;
    Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
    // The limit applies to the whole process, including a log the test runner may write, so it is
    // lifted before the expectations can produce output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    // Listing the folder also shows that it was created: the failure came at the write, not before
    // it.
    EXPECT_TRUE(FilesIn(temp.Path() + "/ident").empty()) << "the partial file is gone";
    const std::string name = temp.Path() + "/ident/ID_202403050708090000.csv";
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"Die Datei '" + name +
                                       "' konnte nicht vollständig geschrieben werden und wurde "
                                       "entfernt.\nDie Datei ist zu groß"});
}

TEST_F(SensorReportTest, TheWrittenFileGivesTheTimeAsTheOtherFilesDo)
{
    struct Row
    {
        int language;
        int hour, minute, second;
        const char* time;
    };
    // English uses the 12-hour clock, where 15 becomes 03 PM and hour 0 becomes 12 AM; German
    // keeps 15. The midnight row catches a plain subtraction of 12, which would print 00.
    const Row rows[] = {
        {LANG_ENGLISH, 3, 48, 30, "03:48:30 AM"},
        {LANG_ENGLISH, 15, 48, 30, "03:48:30 PM"},
        {LANG_ENGLISH, 0, 5, 0, "12:05:00 AM"},
        {LANG_GERMAN, 15, 48, 30, "15:48:30"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.time);
        std::filesystem::remove_all(temp.Path() + "/ident");
        host.language = row.language;
        // Set before the request. The single poll that follows adds less than a second, so the
        // expected seconds still hold at the write.
        m_clock.SetNow(LocalMoment(2024, 3, 5, row.hour, row.minute, row.second));
        page.WriteSensorReport(true);
        host.userData.reading = false;
        Advance(CDlgSensorInformation::SENSOR_REPORT_POLL_MS);
        const auto files = FilesIn(temp.Path() + "/ident");
        ASSERT_EQ(files.size(), 1u);
        const auto lines = Lines(ReadFile(temp.Path() + "/ident/" + files[0]), "\r\n");
        ASSERT_GT(lines.size(), 1u);
        // "Date:;<date>;<time>;"
        const std::string& line = lines[1];
        const size_t last = line.rfind(';');
        // The line ends with a separator, so the time lies between the last two. The search starts
        // one position before the last, otherwise it would find the same separator again.
        const size_t before = line.rfind(';', last - 1);
        ASSERT_NE(before, std::string::npos) << line;
        EXPECT_EQ(line.substr(before + 1, last - before - 1), row.time) << line;
    }
}
