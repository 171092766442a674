// The storage of a measurement: opening the files at a start, the end write, the manual saves,
// the pacing thread's events and the recovery file.

#include "FakeStorageControlHost.h"
#include "TempDir.h"
#include "platform/CStringTable.h"
#include "platform/CodePage1252.h"
#include "platform/SystemErrorText.h"
#include "storage/CCsvRowComposer.h"
#include "storage/CStorageControl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The files' bytes; compared with the builders' texts in the files' code page 1252.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pacing thread's events as the frame's queue would hold them.
class CEventSink
{
public:
    bool Post(WPARAM event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(static_cast<int>(event));
        return true;
    }
    std::vector<int> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> events;
        events.swap(m_events);
        return events;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_events;
};

class StorageControl : public ::testing::Test
{
protected:
    StorageControl()
    {
        CDocumentationStorage& docu = m_host.m_docu;
        docu.MWTargetDirectory = docu.IONIOTargetDirectory = docu.DMTargetDirectory = D();
        docu.MWPrefix = "TAB";
        docu.IONIOPrefix = "ERG";
        docu.DMPrefix = "DGM";
        DocumentationStruct& d = Docu();
        d.LineEndIndex = 0;
        d.ColumnSeparatorIndex = 1;
        d.DecimalSeparatorIndex = 0;
        d.ShowPhysUnit = 1;
        d.ShowDateAndTime = 1;
        MeasureAdjustStruct& r = m_host.m_docHost.Record();
        const DWORD sources[4] = {1, 2, 4, 5};
        for (int axis = AXIS_X; axis <= AXIS_Y3; ++axis)
        {
            r.sAxes[axis].iSource = sources[axis];
            r.sAxes[axis].bShown = 1;
        }
        r.bAngleOn = 0;
        m_host.m_docHost.m_clock.SetNow(UtcMoment(2026, 12, 10, 14, 5, 9));
    }
    ~StorageControl() override { m_ctl.DeleteConvertFile(); }

    std::string D() const { return m_dir.Path(); }
    DocumentationStruct& Docu() { return *m_host.m_docu.m_psDocumentation; }
    void Modes(DWORD mw, DWORD io)
    {
        Docu().sAutoStorageMW.iSelected = mw;
        Docu().sAutoStorageIONIO.iSelected = io;
    }
    void WithThread(unsigned busyMs = 60, unsigned idleMs = 20)
    {
        m_ctl.CreateConvertFile([this](WPARAM e, LPARAM) { return m_sink.Post(e); }, {}, busyMs, idleMs);
    }
    // One measurement of points after a successful start: first sample, points, end.
    void Measure(int points, bool triggerWaiting = false)
    {
        m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
        m_host.m_curves.Fill(points);
        m_host.m_docu.m_tStop = m_host.m_docu.m_tStart + 12;
        m_ctl.OnMeasurementEnd(triggerWaiting);
    }
    // The pacing thread's posted events, handled as the frame's queue would.
    std::vector<int> Dispatch()
    {
        std::vector<int> events = m_sink.Take();
        for (int e : events)
            m_ctl.OnConvertFileEvent(static_cast<WPARAM>(e), 0);
        return events;
    }
    // Waits until done() holds; false after 5 s.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static std::vector<int> Sorted(std::vector<int> events)
    {
        std::sort(events.begin(), events.end());
        return events;
    }
    // The rows the builders give for the measurement's points, counter width from the count.
    std::string Rows(int rows, int padTo, int first = 0)
    {
        const CCsvRowComposer composer(m_ctl.m_format, m_host.m_docHost.Record(), Docu().ShowPhysUnit == 1,
                                       padTo);
        CString text;
        int counter = first;
        composer.AppendRows(text, m_host.m_curves, first, rows - first, counter);
        return text.str();
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(D()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempDir m_dir;
    CRecordingStorageControlHost m_host;
    CStorageControl m_ctl{m_host};
    CEventSink m_sink;
};

const std::string kStamp = "202612101405090000";
} // namespace

TEST_F(StorageControl, OpenByModesWithOneFolderAndPrefix)
{
    const std::string inUse = (LangText(5259, 0) + " '" + CString((D() + "/TAB" + kStamp + ".csv").c_str()) +
                               "' " + LangText(5260, 0))
                                  .str();
    struct Case
    {
        DWORD mw, io;
        bool ok;
        std::string message;
        std::vector<std::string> files;
        bool mwOpen, ioOpen;
    } cases[] = {
        // A refused start leaves no file that only it created.
        {1, 1, false, LangText(5340, 0).str(), {}, false, false},
        {2, 1, false, LangText(5340, 0).str(), {}, false, false},
        {1, 2, true, "", {"TAB.csv", "TAB" + kStamp + ".csv"}, true, true},
        {2, 2, false, inUse, {}, false, false},
        {0, 0, true, "", {}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "modes " << c.mw << "/" << c.io);
        CStorageControl ctl(m_host);
        fs::remove_all(D());
        fs::create_directory(D());
        m_host.m_messages.clear();
        m_host.m_docu.IONIOPrefix = "TAB";
        Modes(c.mw, c.io);
        EXPECT_EQ(ctl.OpenMeasuredValueFiles(0), c.ok);
        EXPECT_EQ(m_host.m_messages,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(Files(), c.files);
        EXPECT_EQ(ctl.m_bMeasuredValuesOpen, c.mwOpen);
        EXPECT_EQ(ctl.m_bIoNioOpen, c.ioOpen);
        EXPECT_EQ(ctl.m_fileMeasuredValues.IsOpen(), c.mwOpen) << "a refused start leaves nothing open";
    }
}

TEST_F(StorageControl, FolderAndLockFailuresRefuseTheStart)
{
    Modes(1, 0);
    // A missing parent: the folder message.
    m_host.m_docu.MWTargetDirectory = (D() + "/missing/deeper").c_str();
    EXPECT_FALSE(m_ctl.OpenMeasuredValueFiles(0));
    ASSERT_EQ(m_host.m_messages.size(), 1u);
    EXPECT_EQ(m_host.m_messages[0],
              (LangText(5257, 0) + " '" + m_host.m_docu.MWTargetDirectory + "' " + LangText(5258, 0)).str());

    // A spreadsheet's lock file beside it, and a lock held by another process: in use.
    m_host.m_docu.MWTargetDirectory = D().c_str();
    std::ofstream(D() + "/.~lock.TAB.csv#") << "x";
    EXPECT_FALSE(m_ctl.OpenMeasuredValueFiles(0));
    fs::remove(D() + "/.~lock.TAB.csv#");
    EXPECT_FALSE(fs::exists(D() + "/TAB.csv")) << "nothing created beside a lock file";
    std::ofstream(D() + "/TAB.csv") << "";
    const int fd = open((D() + "/TAB.csv").c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(m_ctl.OpenMeasuredValueFiles(0));
    close(fd);
    EXPECT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    ASSERT_EQ(m_host.m_messages.size(), 3u);
    EXPECT_EQ(m_host.m_messages[1], m_ctl.FormatFileInUseMessage((D() + "/TAB.csv").c_str()).str());
    EXPECT_EQ(m_host.m_messages[2], m_host.m_messages[1]);
}

TEST_F(StorageControl, TwoStartsAndAnArmingWithNames)
{
    // One file grows by a header block per start; own index makes a new file per start.
    Modes(1, 2);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    const std::string header = m_ctl.m_fileMeasuredValues.IsOpen() ? m_host.m_docu.m_strKeptHeader.str() : "";
    ASSERT_FALSE(header.empty());
    m_ctl.m_fileMeasuredValues.Close();
    m_ctl.m_fileIoNio.Close();
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    m_ctl.m_fileMeasuredValues.Close();
    m_ctl.m_fileIoNio.Close();
    EXPECT_EQ(ReadFile(D() + "/TAB.csv"), FileBytesOf(header + header));
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"ERG" + kStamp + ".csv", "ERG202612101405090001.csv", "TAB.csv"}));

    // An arming asks for the names: the own-index kinds and exactly the files it made.
    Modes(2, 2);
    int kinds = -1;
    CString mw, io;
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0, true, &kinds, &mw, &io));
    EXPECT_EQ(kinds, 3);
    EXPECT_EQ(mw, CString((D() + "/TAB" + kStamp).c_str()));
    EXPECT_EQ(io, CString((D() + "/ERG202612101405090002").c_str()));
    EXPECT_TRUE(fs::exists(mw.str() + ".csv"));
    EXPECT_TRUE(fs::exists(io.str() + ".csv"));
    Modes(1, 2);
    m_ctl.m_fileMeasuredValues.Close();
    m_ctl.m_fileIoNio.Close();
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0, true, &kinds, &mw, &io));
    EXPECT_EQ(kinds, 2);
    EXPECT_EQ(mw, "");
}

TEST_F(StorageControl, EndWriteEqualsTheBuildersAndIoNioRowsFollowOneHeader)
{
    Modes(2, 1);
    m_host.m_docHost.m_autoRepeat = 0; // a one-file IO/NIO header only into an empty file
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    const std::string header = m_host.m_docu.m_strKeptHeader.str();
    const std::string ioHeader = m_host.m_docu.BuildCsvHeader(STORAGE_FILE_IONIO, true).str();
    Measure(1500);
    const std::string expected = header + Rows(1500, 1500) + m_host.m_docu.BuildCsvEndLines().str();
    EXPECT_EQ(ReadFile(D() + "/TAB" + kStamp + ".csv"), FileBytesOf(expected));
    const std::string row1 = BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format).str();
    EXPECT_EQ(m_host.Count("stopped"), 1);
    EXPECT_FALSE(fs::exists(D() + "/TAB" + kStamp + ".csv.partial")) << "a good end leaves no recovery file";

    m_host.m_docHost.m_results[0] = 0;
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(10);
    const std::string row2 = BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format).str();
    EXPECT_EQ(ReadFile(D() + "/ERG.csv"), FileBytesOf(ioHeader + row1 + "\n" + row2 + "\n"));
    EXPECT_TRUE(m_host.m_messages.empty());
}

// A trigger series into one file per kind: the arming only tries the files out, the start event
// writes the header, and the re-armings of the automatic repeat add their rows under it. The
// one IO/NIO file gets one header for the series, the measured-value file one per measurement;
// none stands without rows, whatever the files held and the header flag said at the arming.
TEST_F(StorageControl, ATriggerSeriesWritesNoHeaderWithoutRowsUnderIt)
{
    struct Case
    {
        const char* name;
        BYTE flagAtArming; // 1 in a program's first measurement, 0 after a Stop
        bool filesThere;
    } cases[] = {
        {"first of the run, new files", 1, false},
        {"first of the run, files of earlier runs", 1, true},
        {"after a stop, new files", 0, false},
        {"after a stop, files of earlier runs", 0, true},
    };
    const std::string earlier = "earlier block\r\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(D());
        fs::create_directory(D());
        if (c.filesThere)
        {
            std::ofstream(D() + "/TAB.csv", std::ios::binary) << earlier;
            std::ofstream(D() + "/ERG.csv", std::ios::binary) << earlier;
        }
        Modes(1, 1);
        // Trigger: the try-out, closed again at once; the arming then sets the header flag.
        m_host.m_docHost.m_autoRepeat = c.flagAtArming;
        int kinds = -1;
        CString mw, io;
        ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0, true, &kinds, &mw, &io));
        EXPECT_EQ(kinds, 0);
        m_ctl.m_fileMeasuredValues.Close();
        m_ctl.m_bMeasuredValuesOpen = false;
        m_ctl.m_fileIoNio.Close();
        m_ctl.m_bIoNioOpen = false;
        m_host.m_docHost.m_autoRepeat = 1;

        std::string values, ioHeader, ioRows;
        for (int run = 0; run < 3; ++run)
        {
            // The start event; Stop clears the flag, and the automatic repeat re-arms without it.
            ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
            if (run == 0)
                ioHeader = m_host.m_docu.BuildCsvHeader(STORAGE_FILE_IONIO, true).str();
            const std::string header = m_host.m_docu.m_strKeptHeader.str();
            m_host.m_docHost.m_autoRepeat = 0;
            Measure(10);
            values += header + Rows(10, 10) + m_host.m_docu.BuildCsvEndLines().str();
            ioRows += BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format).str() + "\n";
        }
        const std::string before = c.filesThere ? earlier : "";
        EXPECT_EQ(ReadFile(D() + "/ERG.csv"), FileBytesOf(before + ioHeader + ioRows));
        EXPECT_EQ(ReadFile(D() + "/TAB.csv"), FileBytesOf(before + values));
        EXPECT_TRUE(m_host.m_messages.empty());
    }
}

// Spreadsheets and evaluation scripts read the file in code page 1252: one byte a character, in
// the header's texts and labels, the column line and the unit cells.
TEST_F(StorageControl, TheMeasuredValueFileHoldsCodePage1252Bytes)
{
    Modes(2, 0);
    Docu().ShowHeadline = 1;
    m_host.m_docu.Headline = "Prüfstand Süd";
    MeasureAdjustStruct& r = m_host.m_docHost.Record();
    r.bAngleOn = 1;
    r.sAxes[AXIS_Y2].iSource = 3; // angle
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(3);
    const std::string file = ReadFile(D() + "/TAB" + kStamp + ".csv");
    for (const char* bytes : {"\xDC"
                              "berschrift:\r\nPr\xFC"
                              "fstand S\xFC"
                              "d\r\n",
                              "#;Drehmoment (kN\xB7m);Drehwinkel (\xB0);", "\r\n0;-1,50 kN\xB7m;",
                              "Messbereichsendwert:;0 cN\xB7m\r\n"})
        EXPECT_NE(file.find(bytes), std::string::npos) << bytes << "\n" << file;
    EXPECT_EQ(file.find_first_of("\xC2\xC3"), std::string::npos) << "no UTF-8 sequence";
}

TEST_F(StorageControl, ManualSaveReplacesAFileWithTheTestedConditions)
{
    Modes(0, 0);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(20);
    ASSERT_TRUE(m_ctl.m_bDataAvailable);
    // The check tested condition 2; the settings since say no condition is configured.
    CMeasureAdjustSettings& s = m_host.m_docHost.m_settings;
    s.m_sIONIOTested.aiMeasurandId[1] = MEASURAND_TORQUE;
    s.m_sIONIOTested.adValue[1] = 12.5;
    s.m_iIONIOConditions = 0;

    const std::string target = D() + "/saved.csv";
    std::ofstream(target) << "an older and much longer file that must not survive in part";
    m_host.m_prompt.QueuePath(target.c_str());
    m_ctl.OnFileSaveMeasuredValues();
    CString section;
    m_host.m_docu.BuildIoNioSection(section, 0);
    const std::string expected = FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(20, 20) +
                                             m_host.m_docu.BuildCsvEndLines().str() + section.str() +
                                             BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format, true).str());
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_NE(expected.find("12,50"), std::string::npos) << "the tested value of condition 2";
    EXPECT_EQ(m_host.m_busy, 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"saved.csv"})) << "no temporary file left";
    EXPECT_TRUE(m_host.m_messages.empty());

    // Locked by another process: the in-use message, the file untouched.
    const int fd = open(target.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    m_host.m_prompt.QueuePath(target.c_str());
    m_ctl.OnFileSaveMeasuredValues();
    close(fd);
    EXPECT_EQ(m_host.m_messages,
              (std::vector<std::string>{m_ctl.FormatFileInUseMessage(target.c_str()).str()}));
    EXPECT_EQ(ReadFile(target), expected);
}

TEST_F(StorageControl, ManualSaveThatCannotWriteKeepsTheOldFile)
{
    Modes(0, 0);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(3000);
    const std::string target = D() + "/saved.csv";
    const std::string old(5000, 'o');
    std::ofstream(target) << old;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{20000, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        m_host.m_prompt.QueuePath(target.c_str());
        m_ctl.OnFileSaveMeasuredValues();
        const bool oneMessage = m_host.m_messages.size() == 1 &&
                                m_host.m_messages[0].find("saved.csv") != std::string::npos &&
                                m_host.m_messages[0].find(LangText(5348, 0).str()) == 0;
        _exit(oneMessage && Files() == std::vector<std::string>{"saved.csv"} ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "one message naming the file, no temporary";
    EXPECT_EQ(ReadFile(target), old);
}

// A folder that cannot take the file is told with the system's reason, not as a file in use
// (which only a lock is); nothing is written and nothing stays open. The read-only and the full
// folder are small file systems of their own where this machine lets the test mount them.
TEST_F(StorageControl, ManualSaveThatCannotCreateItsFileSaysWhy)
{
    Modes(0, 0);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(20);
    struct Case
    {
        std::string folder;
        int error;
        std::string mountOptions; // empty: a plain folder
    };
    const std::vector<Case> cases = {{D() + "/missing", ENOENT, ""},
                                     {D() + "/read-only", EROFS, "size=64k,ro"},
                                     {D() + "/no-room", ENOSPC, "size=64k,nr_inodes=1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        if (!c.mountOptions.empty())
        {
            fs::create_directories(c.folder);
            if (mount("tmpfs", c.folder.c_str(), "tmpfs", 0, c.mountOptions.c_str()) != 0)
            {
                printf("%s: no file system of its own here (%s)\n", c.folder.c_str(), std::strerror(errno));
                continue;
            }
        }
        const std::string path = c.folder + "/saved.csv";
        // The reason in the program's language too, whatever the desktop's is.
        for (int language : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
        {
            SCOPED_TRACE(language);
            m_host.m_docHost.m_language = language;
            m_host.m_messages.clear();
            m_host.m_prompt.QueuePath(path.c_str());
            m_ctl.OnFileSaveMeasuredValues();
            EXPECT_EQ(m_host.m_messages,
                      (std::vector<std::string>{(LangText(5390, language) + " '" + path.c_str() +
                                                 "': " + SystemErrorText(c.error, language))
                                                    .str()}));
            EXPECT_FALSE(m_ctl.m_bMeasuredValuesOpen);
            EXPECT_EQ(m_host.m_busy, 0);
            EXPECT_TRUE(m_ctl.m_bDataAvailable) << "the values are still there for another try";
        }
        if (!c.mountOptions.empty())
            umount2(c.folder.c_str(), MNT_DETACH);
    }
}

// The same limit cuts the recovery file: it keeps its whole rows and is named with their number;
// Save Measvalue still stores them all, and then no row is only in memory any more.
TEST_F(StorageControl, FailingRowWriteKeepsTheDataForASaveAndTheWholeRowsOfTheRecoveryFile)
{
    Modes(2, 0);
    const std::string target = D() + "/TAB" + kStamp + ".csv";
    const std::string saved = D() + "/elsewhere.csv";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        bool ok = m_ctl.OpenMeasuredValueFiles(0);
        rlimit limit{20000, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        Measure(1500, true); // a trigger waits: the data would go without the failure
        setrlimit(RLIMIT_FSIZE, &old);
        const std::string said = m_host.m_messages.empty() ? std::string() : m_host.m_messages[0];
        const std::string named = target + ".partial' (";
        const size_t at = said.find(named);
        const int rows = at == std::string::npos ? -1 : std::atoi(said.c_str() + at + named.size());
        ok =
            ok && m_host.m_messages.size() == 1 && said.find(target + "'") != std::string::npos && rows > 0 &&
            rows < 1500 && said.find(LangText(5386, 0).str()) != std::string::npos &&
            m_ctl.m_bDataAvailable && m_ctl.HasRowsOnlyInMemory() &&
            ReadFile(target + ".partial") == FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(rows, 1));
        // The target keeps the whole rows the limit let in, and no part of the next.
        const std::string complete = FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(1500, 1500));
        const std::string whole = complete.substr(0, complete.rfind("\r\n", 20000 - 2) + 2);
        const bool targetWhole = ReadFile(target) == whole;
        m_host.m_prompt.QueuePath(saved.c_str());
        m_ctl.OnFileSaveMeasuredValues();
        ok = ok && ReadFile(saved) == FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(1500, 1500) +
                                                  m_host.m_docu.BuildCsvEndLines().str());
        ok = ok && !m_ctl.HasRowsOnlyInMemory();
        _exit(!ok ? 1 : !targetWhole ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1);
    EXPECT_NE(WEXITSTATUS(status), 2) << "the target ends in a cut row";
    EXPECT_TRUE(fs::exists(target + ".partial"));
    EXPECT_LE(fs::file_size(target), 20000u);
}

// The one IO/NIO file of all measurements takes a row and its end per measurement: a disk that
// takes only part of them (none, part of the row, the row without its end) leaves the file as the
// last measurement left it, so that the next row does not join a cut one, and says so.
TEST_F(StorageControl, AnIoNioRowTheDiskTakesInPartLeavesTheFileAsItWas)
{
    Modes(0, 1);
    m_host.m_docHost.m_autoRepeat = 0;
    const std::string io = D() + "/ERG.csv";
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(10);
    const std::string before = ReadFile(io);
    const size_t row = FileBytesOf(BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format).str()).size();
    ASSERT_TRUE(before.ends_with("\n"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        int failed = 0;
        for (const size_t room : {size_t(0), row / 2, row})
        {
            m_host.m_messages.clear();
            const bool opened = m_ctl.OpenMeasuredValueFiles(0);
            rlimit limit{before.size() + room, old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
            Measure(10);
            setrlimit(RLIMIT_FSIZE, &old);
            const bool told = m_host.m_messages.size() == 1 &&
                              m_host.m_messages[0].find(LangText(5348, 0).str() + " '" + io + "'") == 0;
            if (!opened || !told || ReadFile(io) != before)
            {
                fprintf(stderr, "room for %zu bytes of the row: %s\n%s\n", room, told ? "told" : "not told",
                        ReadFile(io).substr(before.size() - 40).c_str());
                ++failed;
            }
        }
        _exit(failed);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The disk full cut the recovery file, and then its folder was deleted: the end's message names
// no recovery file, which is gone, and the close would ask, as the rows are only in memory.
TEST_F(StorageControl, ARecoveryFileGoneAfterTheDiskCutItIsNotNamed)
{
    Modes(2, 0);
    const std::string folder = D() + "/run";
    fs::create_directories(folder);
    m_host.m_docu.MWTargetDirectory = folder.c_str();
    const std::string target = folder + "/TAB" + kStamp + ".csv";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        bool ok = m_ctl.OpenMeasuredValueFiles(0);
        m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
        m_host.m_curves.Fill(1500);
        rlimit limit{20000, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        m_ctl.OnRecoveryTimer(); // the disk takes only part of the rows
        ok = ok && ReadFile(target + ".partial").size() < 20000 && m_host.m_messages.empty();
        fs::remove_all(folder);
        m_host.m_docu.m_tStop = m_host.m_docu.m_tStart + 12;
        m_ctl.OnMeasurementEnd(false);
        setrlimit(RLIMIT_FSIZE, &old);
        const std::string said = m_host.m_messages.empty() ? std::string() : m_host.m_messages[0];
        ok = ok && m_host.m_messages.size() == 1 &&
             said == LangText(5348, 0).str() + " '" + target + "': " + "Die Datei ist zu groß" + "\n" +
                         LangText(5386, 0).str() &&
             m_ctl.HasRowsOnlyInMemory();
        if (!ok)
            fprintf(stderr, "told: %s\n", said.c_str());
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The target file deleted during the measurement takes the end write without a word; the close
// finds it gone. The recovery file then takes every row and is named with their number.
TEST_F(StorageControl, ATargetThatLostItsNameLeavesACompleteRecoveryFile)
{
    Modes(2, 0);
    const std::string target = D() + "/TAB" + kStamp + ".csv";
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
    fs::remove(target);
    m_host.m_curves.Fill(9000); // more than a timer's turn writes
    m_host.m_docu.m_tStop = m_host.m_docu.m_tStart + 12;
    m_ctl.OnMeasurementEnd(false);
    ASSERT_EQ(m_host.m_messages.size(), 1u);
    const std::string& said = m_host.m_messages[0];
    EXPECT_EQ(
        said.find((LangText(5348, 0) + " '" + target.c_str() + "': " + SystemErrorText(ENOENT, 0)).str()), 0u)
        << said;
    EXPECT_NE(said.find(target + ".partial' (9000 " + LangText(5387, 0).str() + ")"), std::string::npos)
        << said;
    EXPECT_NE(said.find(LangText(5386, 0).str()), std::string::npos) << said;
    EXPECT_TRUE(m_ctl.m_bDataAvailable);
    EXPECT_EQ(ReadFile(target + ".partial"),
              FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(9000, 1)));
}

// Rows that piled up (more than a turn's at the fastest rate, or after a stall of the window)
// reach the recovery file over short turns of its timer, which then goes back to its period.
TEST_F(StorageControl, RecoveryTimerWritesABatchOverShortTurns)
{
    Modes(2, 0);
    const std::string partial = D() + "/TAB" + kStamp + ".csv.partial";
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
    EXPECT_EQ(m_host.m_recoveryTimer, CStorageControl::RECOVERY_TIMER_MS);
    constexpr int kTurn = CStorageControl::RECOVERY_ROWS_PER_TURN;
    m_host.m_curves.Fill(2 * kTurn + 500);
    const struct
    {
        int rows;
        UINT timer;
    } turns[] = {{kTurn, CStorageControl::RECOVERY_CATCH_UP_MS},
                 {2 * kTurn, CStorageControl::RECOVERY_CATCH_UP_MS},
                 {2 * kTurn + 500, CStorageControl::RECOVERY_TIMER_MS},
                 {2 * kTurn + 500, CStorageControl::RECOVERY_TIMER_MS}};
    for (const auto& turn : turns)
    {
        m_ctl.OnRecoveryTimer();
        EXPECT_EQ(ReadFile(partial), FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(turn.rows, 1)))
            << turn.rows;
        EXPECT_EQ(m_host.m_recoveryTimer, turn.timer) << turn.rows;
    }
}

TEST_F(StorageControl, KilledRunLeavesTheRecoveryFile)
{
    Modes(2, 0);
    const std::string target = D() + "/TAB" + kStamp + ".csv";
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(pipeFd[0]);
        m_ctl.OpenMeasuredValueFiles(0);
        m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
        // 1000 points per virtual second, the recovery timer each second.
        for (int second = 1;; ++second)
        {
            m_host.m_curves.Fill(1000 * second);
            m_host.m_clock.Advance(1000);
            if (m_host.m_recoveryTimer)
                m_ctl.OnRecoveryTimer();
            if (second == 6)
            {
                (void)!write(pipeFd[1], "6", 1);
                pause();
            }
        }
    }
    close(pipeFd[1]);
    char c = 0;
    ASSERT_EQ(read(pipeFd[0], &c, 1), 1);
    close(pipeFd[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0)); // the same header block, in a file of its own
    m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
    m_host.m_curves.Fill(4000);
    const std::string partial = ReadFile(target + ".partial");
    const std::string expected = FileBytesOf(m_host.m_docu.m_strKeptHeader.str() + Rows(4000, 1));
    ASSERT_GE(partial.size(), expected.size());
    EXPECT_EQ(partial.substr(0, expected.size()), expected);
}

TEST_F(StorageControl, LongEndWriteGoesInSlicesWithARate)
{
    Modes(2, 0);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    const std::string header = m_host.m_docu.m_strKeptHeader.str();
    Measure(2'000'000);
    const std::string file = ReadFile(D() + "/TAB" + kStamp + ".csv");
    EXPECT_EQ(file,
              FileBytesOf(header + Rows(2'000'000, 2'000'000) + m_host.m_docu.BuildCsvEndLines().str()));
    ASSERT_EQ(m_host.m_progress.size(), 99u);
    for (size_t i = 0; i < m_host.m_progress.size(); ++i)
    {
        EXPECT_EQ(m_host.m_progress[i].first, static_cast<double>(i + 1));
        EXPECT_GT(m_host.m_progress[i].second, 0.0) << "progress point " << i + 1;
    }
    EXPECT_GT(m_host.m_curveLocks, 60) << "read in slices";
}

// With a message loop to post into, the end write goes a slice per posted message. Until the
// last one nothing else of the end happens: the files stay open without their end, the page is
// not made ready, the next start and the saves are refused and a count of the pacing thread
// writes nothing twice. The file is the one written at once.
TEST_F(StorageControl, PostedEndWriteEndsTheMeasurementAfterItsLastSlice)
{
    Modes(2, 1);
    m_host.m_docHost.m_autoRepeat = 0;
    m_host.m_postSlices = true;
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    const std::string header = m_host.m_docu.m_strKeptHeader.str();
    const std::string target = D() + "/TAB" + kStamp + ".csv";
    m_host.m_calls.clear();
    Measure(20000);
    ASSERT_TRUE(m_ctl.IsWritingRows());
    int slices = 0;
    for (; m_host.m_slicePosted > slices; ++slices)
    {
        ASSERT_TRUE(m_ctl.IsWritingRows());
        for (const char* step : {"ready", "stopped", "idle", "end stored"})
            EXPECT_EQ(m_host.Count(step), 0) << step << " before slice " << slices;
        const auto size = fs::file_size(target);
        m_ctl.OnConvertFileCount();
        EXPECT_EQ(fs::file_size(target), size) << "a count wrote rows during the end write";
        if (slices == 50)
        {
            EXPECT_FALSE(m_ctl.OpenMeasuredValueFiles(0));
            m_ctl.OnFileSaveMeasuredValues();
            m_ctl.OnFileSaveDiagram();
            EXPECT_TRUE(m_host.m_prompt.Records().empty());
        }
        m_ctl.OnStorageSlice();
    }
    EXPECT_FALSE(m_ctl.IsWritingRows());
    EXPECT_GE(slices, 99);
    EXPECT_EQ(m_host.m_progress.size(), 99u);
    EXPECT_EQ(ReadFile(target),
              FileBytesOf(header + Rows(20000, 20000) + m_host.m_docu.BuildCsvEndLines().str()));
    EXPECT_NE(ReadFile(D() + "/ERG.csv").find(BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format).str()),
              std::string::npos);
    for (const char* step : {"ready", "stopped", "idle", "end stored"})
        EXPECT_EQ(m_host.Count(step), 1) << step;
    EXPECT_EQ(m_host.m_calls.back(), "end stored");
    EXPECT_TRUE(m_host.m_messages.empty());
}

// A count the pacing thread posted in the last run, handled after the next start opened its files
// but before its first sample, writes nothing into them and leaves them open.
TEST_F(StorageControl, AStaleCountLeavesTheNextRunsFilesOpen)
{
    Modes(1, 0);
    const std::string target = D() + "/TAB.csv";
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(300);
    const auto first = fs::file_size(target);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    const auto opened = fs::file_size(target);
    m_ctl.OnConvertFileCount();
    EXPECT_TRUE(m_ctl.m_bMeasuredValuesOpen);
    EXPECT_FALSE(m_ctl.m_bStorageDone);
    EXPECT_EQ(fs::file_size(target), opened) << "the last run's rows went into the new one";
    Measure(200);
    const std::string header = m_host.m_docu.m_strKeptHeader.str();
    const std::string all = ReadFile(target);
    EXPECT_EQ(all.substr(first),
              FileBytesOf(header + Rows(200, 200) + m_host.m_docu.BuildCsvEndLines().str()));
}

TEST_F(StorageControl, ClosePendingPostsCloseOnceTheFilesAreComplete)
{
    Modes(2, 1);
    m_host.m_closePending = true;
    std::string mwAtClose, ioAtClose;
    m_host.m_onClose = [&]
    {
        mwAtClose = ReadFile(D() + "/TAB" + kStamp + ".csv");
        ioAtClose = ReadFile(D() + "/ERG.csv");
    };
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(30);
    EXPECT_EQ(m_host.Count("close"), 1);
    const std::string endLines = m_host.m_docu.BuildCsvEndLines().str();
    EXPECT_EQ(mwAtClose.substr(mwAtClose.size() - endLines.size()), endLines);
    const std::string ioRow = BuildIoNioResultRow(m_host.m_docu, m_ctl.m_format).str() + "\n";
    EXPECT_EQ(ioAtClose.substr(ioAtClose.size() - ioRow.size()), ioRow);

    // With diagram storage the diagram view posts it after the BMP.
    m_host.m_calls.clear();
    Docu().sAutoStorageDM.iSelected = 1;
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(30);
    EXPECT_EQ(m_host.Count("close"), 0);
}

TEST_F(StorageControl, EndHandlingRunsOnceWhateverOpened)
{
    WithThread();
    struct Case
    {
        const char* name;
        bool openFails;
        int points; // -1: no sample at all
    } cases[] = {
        {"files open, samples", false, 50},
        {"files open, no sample", false, -1},
        {"opens failed at the start event, samples", true, 50},
        {"opens failed at the start event, no sample", true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host.m_calls.clear();
        Modes(1, 0);
        m_host.m_docu.MWTargetDirectory = c.openFails ? (D() + "/no/such").c_str() : D().c_str();
        m_ctl.OpenMeasuredValueFiles(0); // the start event does not look at the result
        if (c.points >= 0)
        {
            m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
            m_host.m_curves.Fill(c.points);
        }
        m_ctl.OnMeasurementEnd(false);
        EXPECT_FALSE(m_ctl.m_pConvertFile->m_bRunning);
        // The thread's own last events come when it gets to run; the end does not wait for them.
        ASSERT_TRUE(WaitUntil([&] { return !m_ctl.m_pConvertFile->IsThreadRunning(); }));
        Dispatch();
        EXPECT_EQ(m_host.Count("stopped"), 1);
        EXPECT_EQ(m_host.Count("ready"), 1);
    }
    // No file stored: the ready step (the page's buttons, the status bar) and the end handling
    // at the end itself, no thread; with the diagram stored its view runs the end handling
    // after the bitmap.
    for (const DWORD diagram : {DWORD{0}, DWORD{DOCU_AUTO_STORAGE_DM_AUTO_INDEXED}})
    {
        SCOPED_TRACE(diagram);
        m_host.m_calls.clear();
        Modes(0, 0);
        Docu().sAutoStorageDM.iSelected = diagram;
        ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
        Measure(10);
        EXPECT_TRUE(Dispatch().empty());
        EXPECT_EQ(m_host.Count("ready"), 1);
        EXPECT_EQ(m_host.Count("stopped"), diagram == 0 ? 1 : 0);
    }
}

// A line lost during the measurement is handed to the page once the end is through, before its
// end handling, whether or not anything was stored.
TEST_F(StorageControl, ALineLostMeanwhileIsHandedOnOnceWhateverIsStored)
{
    WithThread();
    struct Case
    {
        const char* name;
        DWORD values;
        DWORD diagram;
        bool lost;
    } cases[] = {
        {"values stored", 1, 0, true},
        {"nothing stored", 0, 0, true},
        {"only the diagram stored", 0, DOCU_AUTO_STORAGE_DM_AUTO_INDEXED, true},
        {"nothing stored, the line kept", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host.m_calls.clear();
        m_host.m_portRemoved = c.lost;
        Modes(c.values, 0);
        Docu().sAutoStorageDM.iSelected = c.diagram;
        ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
        Measure(10);
        Dispatch();
        EXPECT_EQ(m_host.Count("disconnected"), c.lost ? 1 : 0);
        const auto at = [&](const char* what)
        { return std::find(m_host.m_calls.begin(), m_host.m_calls.end(), what) - m_host.m_calls.begin(); };
        if (c.lost && c.diagram == 0)
            EXPECT_LT(at("disconnected"), at("stopped"));
    }
}

TEST_F(StorageControl, PacingThreadEvents)
{
    // A run shorter than the busy period: started and finished only, the end told once, by the
    // stop or by the thread.
    WithThread(400, 400);
    CThreadedConvertFile& t = *m_ctl.m_pConvertFile;
    ASSERT_EQ(t.Start(), 0);
    t.Stop();
    EXPECT_FALSE(t.m_bRunning);
    ASSERT_TRUE(WaitUntil([&] { return !t.IsThreadRunning(); }));
    EXPECT_EQ(Sorted(m_sink.Take()), (std::vector<int>{EV_ConvertFileStarted, EV_ConvertFileFinished}));

    // Stop without a thread: only the 10 ms pause, on the sleeper.
    const uint64_t before = m_host.m_clock.MonotonicMs();
    t.Stop();
    EXPECT_EQ(m_host.m_clock.MonotonicMs() - before, 10u);
    EXPECT_TRUE(m_sink.Take().empty());

    // A second Start stops the first thread; each run tells its start and its end.
    ASSERT_EQ(t.Start(), 0);
    ASSERT_EQ(t.Start(), 0);
    t.Stop();
    std::vector<int> seen;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (int e : m_sink.Take())
                seen.push_back(e);
            return seen.size() >= 4 && !t.IsThreadRunning();
        }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int e : m_sink.Take())
        seen.push_back(e);
    EXPECT_EQ(Sorted(seen), (std::vector<int>{1, 1, 4, 4}));
}

TEST_F(StorageControl, OneCountPerProgramRunAndNoSaveWhileRunning)
{
    Modes(2, 0);
    WithThread(30, 10);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
    m_host.m_curves.Fill(100);
    m_ctl.m_bDataAvailable = true;
    // While the thread runs both save commands do nothing.
    m_ctl.OnFileSaveMeasuredValues();
    m_ctl.OnFileSaveDiagram();
    EXPECT_TRUE(m_host.m_prompt.m_fileRequests.empty());

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<int> seen;
    while (std::find(seen.begin(), seen.end(), EV_Count) == seen.end() &&
           std::chrono::steady_clock::now() < until)
    {
        for (int e : Dispatch())
            seen.push_back(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(std::find(seen.begin(), seen.end(), EV_Count), seen.end());
    EXPECT_EQ(fs::file_size(D() + "/TAB" + kStamp + ".csv"),
              FileBytesOf(m_host.m_docu.m_strKeptHeader.str()).size())
        << "the count during a measurement writes nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_ctl.OnMeasurementEnd(false);
    for (int e : Dispatch())
        seen.push_back(e);
    // A later measurement gets no count at all.
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_ctl.OnMeasurementEnd(false);
    for (int e : Dispatch())
        seen.push_back(e);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), EV_Count), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), EV_ConvertFileFinished), 2);
}

TEST_F(StorageControl, ThrowingWorkerStillFinishes)
{
    std::vector<std::string> errors;
    std::mutex mutex;
    m_ctl.CreateConvertFile([this](WPARAM e, LPARAM) { return m_sink.Post(e); },
                            [&](const CString& text)
                            {
                                std::lock_guard<std::mutex> lock(mutex);
                                errors.push_back(text.str());
                            },
                            20, 20);
    CThreadedConvertFile& t = *m_ctl.m_pConvertFile;
    t.m_probe = [] { throw std::runtime_error("worker broke"); };
    ASSERT_EQ(t.Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !t.IsThreadRunning(); }));
    t.Stop(); // its end was told: nothing more
    EXPECT_EQ(m_sink.Take(), (std::vector<int>{EV_ConvertFileStarted, EV_ConvertFileFinished}));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(errors, (std::vector<std::string>{"worker broke"}));
}

// The pacing thread runs in the idle class, which a busy machine hardly schedules. Held before its
// first wait, as such a thread is, it holds neither the end of the measurement, nor a close that
// waited for that end, nor the next start, nor the window's close: the file is complete and the
// page's end handling comes through the queue once.
TEST_F(StorageControl, NoStepWaitsForAHeldPacingThread)
{
    Modes(2, 0);
    WithThread();
    auto release = std::make_shared<CEvent>(true, false);
    m_ctl.m_pConvertFile->m_probe = [release] { release->Wait(20000); };
    // Runs step as the GUI thread; false when it did not come back within 2 s (the hold is then
    // let go, so that the step can end).
    const auto comesBack = [&](const std::function<void()>& step)
    {
        std::future<void> done = std::async(std::launch::async, step);
        const bool back = done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        if (!back)
            release->Set();
        done.get();
        return back;
    };
    m_host.m_closePending = true;
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    const std::string header = m_host.m_docu.m_strKeptHeader.str();
    EXPECT_TRUE(comesBack([&] { Measure(1500); })) << "the end waited for the pacing thread";
    EXPECT_TRUE(ReadFile(D() + "/TAB" + kStamp + ".csv") ==
                FileBytesOf(header + Rows(1500, 1500) + m_host.m_docu.BuildCsvEndLines().str()))
        << "the file is not complete";
    EXPECT_EQ(m_host.Count("ready"), 1);
    EXPECT_EQ(m_host.Count("close"), 1) << "the close that waited goes on";
    EXPECT_EQ(m_host.Count("stopped"), 0) << "the end handling follows through the queue";
    std::vector<int> events = Dispatch();
    EXPECT_EQ(m_host.Count("stopped"), 1);

    m_host.m_closePending = false;
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    EXPECT_TRUE(comesBack([&] { m_ctl.CONVERTTOCSV_FirstCall(1.0, 2.0, 3.0, MEASURAND_SPEED); }))
        << "the next start waited for the last thread";
    EXPECT_TRUE(m_ctl.m_pConvertFile->m_bRunning);
    EXPECT_TRUE(comesBack([&] { m_ctl.DeleteConvertFile(); })) << "the close waited for the thread";
    // Let go once the object is gone, the threads end without posting into it: one end told
    // for each run, by its stop.
    release->Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int e : m_sink.Take())
        events.push_back(e);
    EXPECT_EQ(std::count(events.begin(), events.end(), EV_ConvertFileFinished), 2);
}

// Save by hand opens in the configured folder of each kind with a name proposed from its prefix
// and the measurement's stamp, not in the program's working folder with "*.csv".
TEST_F(StorageControl, SaveByHandProposesTheConfiguredFolderAndAName)
{
    const std::string values = D() + "/values";
    const std::string diagrams = D() + "/diagrams";
    fs::create_directory(values);
    fs::create_directory(diagrams);
    m_host.m_docu.MWTargetDirectory = values.c_str();
    m_host.m_docu.DMTargetDirectory = diagrams.c_str();
    Modes(0, 0);
    ASSERT_TRUE(m_ctl.OpenMeasuredValueFiles(0));
    Measure(5);
    ASSERT_TRUE(m_ctl.m_bDataAvailable);
    struct Case
    {
        const char* what;
        std::function<void()> command;
        std::string folder;
        std::string name;
    } cases[] = {
        {"Save Measvalue", [this] { m_ctl.OnFileSaveMeasuredValues(); }, values, "TAB" + kStamp + ".csv"},
        {"Save Diagram", [this] { m_ctl.OnFileSaveDiagram(); }, diagrams, "DGM" + kStamp + ".bmp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_host.m_prompt.m_fileRequests.clear();
        m_host.m_prompt.QueuePath(""); // cancelled
        c.command();
        ASSERT_EQ(m_host.m_prompt.m_fileRequests.size(), 1u);
        EXPECT_EQ(m_host.m_prompt.m_fileRequests[0].initialDir.str(), c.folder);
        EXPECT_EQ(m_host.m_prompt.m_fileRequests[0].fileName.str(), c.name);
    }
}

// A file whose folder is renamed while it is open still stands under its name there: it closes
// complete, and a discard removes it there. One whose folder is deleted is lost.
TEST(StorageFile, AFolderRenamedMeanwhileStillHoldsTheFile)
{
    CTempDir dir;
    const struct
    {
        const char* name;
        bool deleted;
    } cases[] = {{"renamed", false}, {"deleted", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.File(std::string("run-") + c.name);
        const std::string moved = folder + "-moved";
        fs::create_directories(folder);
        CStorageFile file, partial;
        ASSERT_EQ(file.Open((folder + "/TAB.csv").c_str(), true), CStorageFile::OPEN_OK);
        ASSERT_EQ(partial.Open((folder + "/TAB.csv.partial").c_str(), false, true), CStorageFile::OPEN_OK);
        if (c.deleted)
            fs::remove_all(folder);
        else
            fs::rename(folder, moved);
        EXPECT_TRUE(file.Write(CString("rows\r\n")));
        EXPECT_EQ(file.Close(), !c.deleted);
        EXPECT_EQ(file.LastError(), c.deleted ? ENOENT : 0);
        partial.Discard();
        if (!c.deleted)
        {
            EXPECT_EQ(ReadFile(moved + "/TAB.csv"), "rows\r\n");
            EXPECT_FALSE(fs::exists(moved + "/TAB.csv.partial")) << "the recovery file stayed";
        }
    }
}

// A disk that takes a write only in part, wherever it stops: the file keeps what stood in it
// before and the lines written whole; a row and the end that follows it in a write of its own go
// together.
TEST(StorageFile, AWriteTheDiskTakesInPartLeavesWholeLines)
{
    CTempDir dir;
    const std::string path = dir.File("ERG.csv");
    const std::string before = "old\r\nrow without its end";
    const std::vector<std::string> writes = {"head\r\n#;T;\r\n", "0;0.5 N m;\r\n1;0.6 N m;\r\n", "IO;", "\n"};
    std::string all;
    for (const std::string& w : writes)
        all += w;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        int failed = 0;
        for (size_t room = 0; room <= all.size(); ++room)
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
            CStorageFile file;
            file.SetLineEnd("\r\n");
            rlimit limit{before.size() + room, old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
            bool written = file.Open(path.c_str(), true) == CStorageFile::OPEN_OK;
            for (const std::string& w : writes)
                written = file.Write(w.data(), w.size()) && written;
            const bool closed = file.Close();
            setrlimit(RLIMIT_FSIZE, &old);
            // Up to the last line end that fitted, or all of it.
            const bool fits = room == all.size();
            std::string kept = all;
            if (!fits)
            {
                const size_t lineEnd = room < 2 ? std::string::npos : all.rfind("\r\n", room - 2);
                kept = lineEnd == std::string::npos ? "" : all.substr(0, lineEnd + 2);
            }
            if (ReadFile(path) != before + kept || written != fits || closed != fits ||
                file.LastError() != (fits ? 0 : EFBIG))
            {
                fprintf(stderr, "room for %zu bytes: \"%s\"\n", room, ReadFile(path).c_str());
                ++failed;
            }
        }
        _exit(failed);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A discarded file loses its name at once, open or not, and the name is free for a new file.
TEST(StorageFile, DiscardRemovesTheFileAtOnce)
{
    CTempDir dir;
    const CString path(dir.File("run.csv.partial").c_str());
    for (const bool open : {true, false})
    {
        CStorageFile file;
        ASSERT_EQ(file.Open(path, false, true), CStorageFile::OPEN_OK);
        ASSERT_TRUE(file.Write(CString(std::string(1 << 20, 'x').c_str())));
        if (!open)
            ASSERT_TRUE(file.Close());
        file.Discard();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(fs::exists(path.str())) << (open ? "open" : "closed");
        CStorageFile again;
        EXPECT_EQ(again.Open(path, false, true), CStorageFile::OPEN_OK);
        EXPECT_TRUE(again.Close());
        fs::remove(path.str());
    }
}
