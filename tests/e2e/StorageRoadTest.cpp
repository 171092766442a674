// The whole program against the simulated sensor when the file system says no: a folder that
// goes during a measurement, a disk that is full, names that would leave the folder.
#include "MainRoadDriver.h"

#include "platform/CModalLoop.h"
#include "platform/CStringTable.h"
#include "platform/CTrace.h"
#include "platform/SystemErrorText.h"

#include <QClipboard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>

using namespace e2e;

namespace
{
constexpr int LANG_EN = 1000;

std::string StorageText(UINT id)
{
    return LangText(id, LANG_EN).str();
}

// A folder that holds only limit bytes: a tmpfs of that size where this machine lets the test
// mount one, else a file-size limit on this process (which then also caps every other file, as a
// full disk does).
class CSmallDisk
{
public:
    CSmallDisk(const std::string& folder, size_t limit) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(limit);
        m_mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        getrlimit(RLIMIT_FSIZE, &m_unlimited);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        m_limit = limit;
    }
    ~CSmallDisk()
    {
        Release();
        signal(SIGXFSZ, m_oldHandler);
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    // From here on the folder is full (with the file-size limit: every file).
    void Fill()
    {
        if (m_mounted)
            return;
        struct rlimit limit = m_unlimited;
        limit.rlim_cur = m_limit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void Release() { setrlimit(RLIMIT_FSIZE, &m_unlimited); }
    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
    size_t m_limit = 0;
    struct rlimit m_unlimited = {};
    void (*m_oldHandler)(int) = SIG_DFL;
};

std::vector<std::string> Messages(CRecordingPromptService& prompt)
{
    std::vector<std::string> texts;
    for (const auto& r : prompt.Records())
        if (r.kind == CRecordingPromptService::Record::Message)
            texts.push_back(r.text.str());
    return texts;
}

// The recovery files a message names ("... '<path>.csv.partial' ...").
std::vector<std::string> NamedRecoveryFiles(const std::string& message)
{
    std::vector<std::string> files;
    for (size_t end = message.find(".csv.partial"); end != std::string::npos;
         end = message.find(".csv.partial", end + 1))
    {
        const size_t start = message.rfind('\'', end);
        if (start != std::string::npos)
            files.push_back(message.substr(start + 1, end + 12 - start - 1));
    }
    return files;
}

} // namespace

// The storage folder deleted while the measurement runs: the files written at the end have no
// name any more. The user is told which file is lost and that Save Measvalue still has every row.
TEST(StorageRoad, TheFolderDeletedInAMeasurementIsToldAndSaveMeasvalueStoresEveryRow)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const std::string other = machine.dir.File("elsewhere");
    std::filesystem::create_directories(other);
    int points = 0;
    long long savedRows = -1;
    bool saveOffered = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 2, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            Wait(700);
            std::filesystem::remove_all(folder);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
            points = frame.DiagramView()->GetPointCount();
            PumpUntil([&] { return frame.m_bStorageDone && !machine.prompt.Records().empty(); }, 5000);
            Wait(1000);
            saveOffered = frame.m_bDataAvailable;
            savedRows = SaveMeasvalueRows(frame, machine, other + "/saved.csv", points);
        });
    EXPECT_EQ(code, 0);
    const auto messages = Messages(machine.prompt);
    for (const auto& m : messages)
        printf("  message: %s\n", m.c_str());
    const auto told = std::find_if(messages.begin(), messages.end(),
                                   [&](const std::string& m) {
                                       return m.find(StorageText(5348)) != std::string::npos &&
                                              m.find(folder + "/") != std::string::npos;
                                   });
    ASSERT_NE(told, messages.end()) << "the lost file was not told";
    EXPECT_NE(told->find(StorageText(5386)), std::string::npos) << "Save Measvalue was not pointed to";
    EXPECT_TRUE(NamedRecoveryFiles(*told).empty()) << "a recovery file in the deleted folder was named";
    EXPECT_TRUE(saveOffered);
    EXPECT_EQ(points, 10001);
    EXPECT_EQ(savedRows, points);
}

// The disk full during the measurement: the recovery file fills up first and is cut. The message
// names it with the whole rows it kept, and points to Save Measvalue, which stores them all.
TEST(StorageRoad, ADiskFullInAMeasurementNamesTheRecoveryFileWithTheRowsItHolds)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const std::string other = machine.dir.File("elsewhere");
    std::filesystem::create_directories(other);
    int points = 0;
    long long savedRows = -1;
    std::vector<std::string> messages;
    std::map<std::string, long long> recoveryRows;
    {
        CSmallDisk disk(folder, 96 * 1024);
        printf("full disk: %s\n", disk.Mounted() ? "a tmpfs" : "a file-size limit");
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                SetUpMeasurement(frame, folder, 3, false);
                if (::testing::Test::HasFatalFailure())
                {
                    return;
                }
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                {
                    return;
                }
                disk.Fill();
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
                points = frame.DiagramView()->GetPointCount();
                PumpUntil([&] { return frame.m_bStorageDone && !machine.prompt.Records().empty(); }, 5000);
                Wait(1000);
                disk.Release();
                messages = Messages(machine.prompt);
                for (const auto& m : messages)
                    for (const auto& f : NamedRecoveryFiles(m))
                        recoveryRows[f] = ValueRows(Lines(f));
                savedRows = SaveMeasvalueRows(frame, machine, other + "/saved.csv", points);
            });
        EXPECT_EQ(code, 0);
    }
    for (const auto& m : messages)
        printf("  message: %s\n", m.c_str());
    const auto told = std::find_if(messages.begin(), messages.end(),
                                   [&](const std::string& m) { return m.find(StorageText(5348)) == 0; });
    ASSERT_NE(told, messages.end()) << "the failed write was not told";
    EXPECT_NE(told->find(StorageText(5386)), std::string::npos) << "Save Measvalue was not pointed to";
    for (const auto& [file, rows] : recoveryRows)
        EXPECT_NE(told->find(file + "' (" + std::to_string(rows) + " " + StorageText(5387) + ")"),
                  std::string::npos)
            << file << " holds " << rows << " rows, not as many as the message says";
    EXPECT_EQ(points, 15001);
    EXPECT_EQ(savedRows, points);
}

// File-name prefixes pasted whole: only the characters a prefix may have stay, so no file is
// written outside its folder; a prefix that is not one (as a settings file may carry it) stops
// the start with a message.
TEST(StorageRoad, APastedPrefixStaysInsideTheFolder)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    size_t messagesAfterBadPrefix = 0;
    bool startedWithBadPrefix = true;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            auto* docu = dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
            ASSERT_NE(docu, nullptr);
            frame.ShowPage(IDD_DLG_DOCUMENTATION);
            Wait(100);
            const struct
            {
                const char* pasted;
                const char* prefix;
            } cases[] = {{"../escaped_", "escaped_"}, {"a/b", "ab"}, {"-rf x", "rf x"}, {"ok_1", "ok_1"}};
            struct
            {
                CEdit* edit;
                CString* prefix;
            } fields[] = {{&docu->m_edtMWPrefix, &docu->MWPrefix},
                          {&docu->m_edtIONIOPrefix, &docu->IONIOPrefix},
                          {&docu->m_edtDMPrefix, &docu->DMPrefix},
                          {&docu->m_edtIDENTPrefix, &docu->IDENTPrefix}};
            for (const auto& field : fields)
                for (const auto& c : cases)
                {
                    QApplication::clipboard()->setText(c.pasted);
                    field.edit->SetFocus();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                    QApplication::processEvents();
                    EXPECT_EQ(field.prefix->str(), c.prefix) << "pasted " << c.pasted;
                    EXPECT_EQ(FieldText(*field.edit).str(), c.prefix) << "pasted " << c.pasted;
                }
            QApplication::clipboard()->setText("../escaped_");
            docu->m_edtMWPrefix.SetFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            QApplication::processEvents();
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
            PumpUntil([&] { return frame.m_bStorageDone; }, 5000);
            Wait(1000);

            // A prefix that never went through the page.
            docu->MWPrefix = "../raw_";
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnTrigger);
            Wait(500);
            startedWithBadPrefix = page->m_psMsureDgrm->bTrggrArmed == 1 || Measuring(frame);
            messagesAfterBadPrefix = Messages(machine.prompt).size();
            if (startedWithBadPrefix)
            {
                PumpUntil([&] { return !Measuring(frame); }, 5000);
                Wait(500);
            }
        });
    EXPECT_EQ(code, 0);
    for (const auto& m : Messages(machine.prompt))
        printf("  message: %s\n", m.c_str());
    EXPECT_TRUE(FilesIn(machine.dir.Path(), ".csv").empty()) << "a file was written beside the folder";
    const auto inside = FilesIn(folder, ".csv");
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(),
                            [&](const std::string& f) { return f.rfind(folder + "/escaped_", 0) == 0; }))
        << inside.size() << " files in the folder";
    EXPECT_FALSE(startedWithBadPrefix);
    EXPECT_EQ(messagesAfterBadPrefix, 1u);
}

namespace
{
// Points every storage of the documentation page at folder.
void StoreInto(CMainFrame& frame, const std::string& folder)
{
    auto* docu = dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
    ASSERT_NE(docu, nullptr);
    const CString dir(folder.c_str());
    docu->m_brwMWDir.SetPathName(dir);
    docu->m_brwIONIODir.SetPathName(dir);
    docu->m_brwDMDir.SetPathName(dir);
    ASSERT_EQ(docu->MWTargetDirectory, dir);
}
} // namespace

// A storage folder that cannot be made or written: Trigger is refused at once with a message that
// says what failed and why, and no empty file is left behind.
TEST(StorageRoad, AFolderThatCannotBeWrittenIsToldAtTrigger)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string good = machine.dir.File("measurements");
    const std::string tooLong = machine.dir.File(std::string(300, 'n'));
    const std::string fileInItsPlace = machine.dir.File("a-file");
    std::ofstream(fileInItsPlace) << "x";
    const std::string readOnly = machine.dir.File("read-only");
    const std::string full = machine.dir.File("full");
    std::filesystem::create_directories(readOnly);
    const bool mountedReadOnly = mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    // The smallest tmpfs is a page, which the filler takes.
    CSmallDisk disk(full, 1);
    if (disk.Mounted())
        std::ofstream(full + "/filler") << std::string(64 * 1024, 'f');
    struct Case
    {
        Case(std::string f, std::string r) : folder(std::move(f)), reason(std::move(r)) {}
        std::string folder;
        std::string reason;
        size_t messages = 0;
        std::string said;
        bool armed = true;
    };
    auto reason = [](int error) { return SystemErrorText(error, LANG_EN).str(); };
    std::vector<Case> cases = {{tooLong, reason(ENAMETOOLONG)},
                               {fileInItsPlace, reason(ENOTDIR)},
                               {full, reason(disk.Mounted() ? ENOSPC : EFBIG)}};
    if (mountedReadOnly)
        cases.emplace_back(readOnly, reason(EROFS));
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, good, 1, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            for (Case& c : cases)
            {
                StoreInto(frame, c.folder);
                frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
                Wait(200);
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                machine.prompt.Clear();
                if (c.folder == full)
                    disk.Fill();
                Click(page->m_btnTrigger);
                Wait(700);
                disk.Release();
                c.armed = page->m_psMsureDgrm->bTrggrArmed == 1;
                const auto said = Messages(machine.prompt);
                c.messages = said.size();
                c.said = said.empty() ? std::string() : said.front();
                if (c.armed)
                {
                    Click(page->m_btnTrigger); // disarms
                    Wait(500);
                }
            }
        });
    if (mountedReadOnly)
        umount2(readOnly.c_str(), MNT_DETACH);
    EXPECT_EQ(code, 0);
    for (const Case& c : cases)
    {
        const std::string name = c.folder.substr(machine.dir.Path().size());
        EXPECT_FALSE(c.armed) << name;
        EXPECT_EQ(c.messages, 1u) << name;
        EXPECT_NE(c.said.find(c.reason), std::string::npos) << name << " told: " << c.said;
        EXPECT_EQ(c.said.find(StorageText(5260)), std::string::npos) << name << " was told as in use";
    }
    for (const std::string& f : FilesIn(full, ".csv"))
        ADD_FAILURE() << "left behind: " << f;
}

// Another instance holds the IO/NIO file when the armed trigger starts: the user is told plainly
// that this measurement is not stored, no header-only file is left, and Save Measvalue stores
// the measurement after its end.
TEST(StorageRoad, ATriggerStartWhoseFileIsInUseSaysNothingIsStored)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const std::string other = machine.dir.File("elsewhere");
    std::filesystem::create_directories(other);
    std::vector<std::string> atStart;
    int points = 0;
    long long savedRows = -1;
    int lock = -1;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            Wait(200);
            CDlgMeasureDiagram* page = MeasurePage(frame);
            ASSERT_NE(page, nullptr);
            Click(page->m_btnTrigger);
            ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
            // The IO/NIO file (one file for all) is what the arming left; the other instance
            // holds it from now on.
            const auto files = FilesIn(folder, ".csv");
            ASSERT_EQ(files.size(), 1u);
            lock = open(files[0].c_str(), O_RDONLY);
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
            Wait(300);
            Click(page->m_btnStart);
            Wait(500);
            atStart = Messages(machine.prompt);
            PumpUntil([&] { return !Measuring(frame); }, 10000);
            PumpUntil([&] { return frame.m_bStorageDone; }, 5000);
            Wait(1000);
            points = frame.DiagramView()->GetPointCount();
            if (points > 0)
                savedRows = SaveMeasvalueRows(frame, machine, other + "/saved.csv", points);
        });
    if (lock >= 0)
        close(lock);
    EXPECT_EQ(code, 0);
    for (const auto& m : atStart)
        printf("  message at start: %s\n", m.c_str());
    EXPECT_TRUE(std::any_of(atStart.begin(), atStart.end(),
                            [](const std::string& m)
                            { return m.find(StorageText(5391)) != std::string::npos; }))
        << "not told that nothing is stored";
    for (const std::string& f : FilesIn(folder, ".csv"))
        EXPECT_NE(ValueRows(Lines(f)), 0) << "header-only file left: " << f;
    EXPECT_EQ(savedRows, points);
}

// A program killed in a measurement left its recovery file (and the header-only file beside it):
// the next measurement into that folder tells the user once which recovery file holds values
// and where.
TEST(StorageRoad, ARecoveryFileLeftByAKilledRunIsOffered)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    std::filesystem::create_directories(folder);
    const std::string left = folder + "/20261213061500.csv";
    std::ofstream(left) << "Header\r\n#;Torque;\r\n";
    std::ofstream(left + ".partial") << "Header\r\n#;Torque;\r\n0;1.0 N m;\r\n1;1.1 N m;\r\n";
    std::vector<std::string> atFirst, atSecond;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 1, false);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            for (auto* seen : {&atFirst, &atSecond})
            {
                machine.prompt.Clear();
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                {
                    return;
                }
                PumpUntil([&] { return !Measuring(frame); }, 10000);
                PumpUntil([&] { return frame.m_bStorageDone; }, 5000);
                Wait(1000);
                *seen = Messages(machine.prompt);
            }
        });
    EXPECT_EQ(code, 0);
    for (const auto& m : atFirst)
        printf("  message: %s\n", m.c_str());
    ASSERT_EQ(atFirst.size(), 1u);
    EXPECT_NE(atFirst[0].find(StorageText(5392)), std::string::npos);
    EXPECT_NE(atFirst[0].find(left + ".partial"), std::string::npos);
    for (const auto& m : atSecond)
        ADD_FAILURE() << "at the second measurement: " << m;
    EXPECT_TRUE(std::filesystem::exists(left + ".partial")) << "the recovery file is the user's";
}

namespace
{
// The messages of the end, shown one after the other; each box stays open a while, as a user
// takes time to read it, and its loop runs whatever comes meanwhile.
void ReadEachMessageFor(CRecordingPromptService& prompt, int ms)
{
    prompt.m_responder = [ms](const CRecordingPromptService::Record&)
    {
        Wait(ms);
        return 0;
    };
}

// The value rows of a file: its first row and the end of its rows (an empty line, or the file's end).
std::pair<size_t, size_t> RowRange(const std::vector<std::string>& lines)
{
    size_t first = 0;
    while (first < lines.size() && lines[first].rfind("#;", 0) != 0)
        ++first;
    ++first;
    size_t end = first;
    while (end < lines.size() && !lines[end].empty())
        ++end;
    return {std::min(first, lines.size()), std::min(end, lines.size())};
}
} // namespace

// The storage folder pulled away while the measurement runs, and the window closed before its
// end: the end's two failures are due. The close waits until both messages have been shown, each
// in a box that stays open a while; then it asks, as the rows are only in memory, and the user
// who closes anyway ends the program.
TEST(StorageRoad, ACloseMeetingTheEndsFailureMessagesWaitsForThemAll)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    ReadEachMessageFor(machine.prompt, 1500);
    machine.prompt.QueueAnswer(IDOK);
    machine.prompt.QueueAnswer(IDOK);
    machine.prompt.QueueAnswer(IDYES);
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30, false);
            if (::testing::Test::HasFatalFailure())
                return;
            SetCountStop(frame, "50000");
            if (::testing::Test::HasFatalFailure())
                return;
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            Wait(1000);
            std::filesystem::remove_all(folder);
            Wait(1000);
            frame.PostMessage(WM_CLOSE);
        });
    EXPECT_EQ(code, 0);
    const auto messages = Messages(machine.prompt);
    for (const auto& m : messages)
        printf("  message: %s\n", m.c_str());
    // The value file's and the IO/NIO file's, then the question.
    ASSERT_EQ(messages.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(messages[i].find(StorageText(5348) + " '" + folder + "/"), 0u) << messages[i];
    EXPECT_NE(messages[0], messages[1]);
    EXPECT_EQ(messages[2], StorageText(5393));
}

// The disk fills while the end writes the rows of a run the user closed (or the system ended).
// The recovery file keeps the whole rows the disk took and the message names it with their
// number. A close cannot leave rows that exist only in memory behind without asking: the user who
// stays stores every row with Save Measvalue. A termination signal cannot ask: the program ends
// and its log names the files. Every row on disk is a run of the records the sensor sent.
TEST(StorageRoad, AnEndThatFillsTheDiskUnderAWaitingCloseLosesNoRowUnasked)
{
    const struct
    {
        const char* name;
        bool signal;
    } cases[] = {{"window close", false}, {"SIGTERM", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempDir logDir;
        const std::string recordLog = logDir.File("records.txt");
        CUserMachine machine(
            {"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("measurements");
        const std::string other = machine.dir.File("elsewhere");
        std::filesystem::create_directories(other);
        const std::string saved = other + "/saved.csv";
        std::vector<std::string> traced;
        SetTraceSink(
            [&](TraceLevel level, const CString& line)
            {
                if (level == TraceLevel::Error)
                    traced.push_back(line.str());
            });
        int points = 0;
        long long savedRows = -1;
        bool stayed = false;
        std::string target, recovery, targetBytes;
        std::vector<std::string> targetLines, recoveryLines;
        {
            CSmallDisk disk(folder, 600 * 1024);
            const int code = machine.Start(
                [&](CMainFrame& frame)
                {
                    ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                    SetUpMeasurement(frame, folder, 30, false, true);
                    if (::testing::Test::HasFatalFailure())
                        return;
                    CDlgDocumentation* docu = DocumentationPage(frame);
                    ASSERT_NE(docu, nullptr);
                    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 0));
                    SetCountStop(frame, "50000");
                    if (::testing::Test::HasFatalFailure())
                        return;
                    disk.Fill();
                    PressStart(frame);
                    if (::testing::Test::HasFatalFailure())
                        return;
                    // Closed before the end, which then fills the disk.
                    Wait(7000);
                    ASSERT_TRUE(Measuring(frame));
                    if (c.signal)
                    {
                        kill(getpid(), SIGTERM);
                        return;
                    }
                    frame.PostMessage(WM_CLOSE);
                    // The user answers No and stays.
                    stayed =
                        PumpUntil([&] { return machine.prompt.CountMessages() >= 2 || !AfxGetMainWnd(); },
                                  30000) &&
                        AfxGetMainWnd();
                    Wait(500);
                    if (!stayed || !AfxGetMainWnd())
                        return;
                    points = frame.DiagramView()->GetPointCount();
                    if (!frame.m_bDataAvailable)
                        return;
                    disk.Release();
                    savedRows = SaveMeasvalueRows(frame, machine, saved, points);
                });
            EXPECT_EQ(code, 0);
            SimRecords(machine.sim); // its record log complete
            // What the disk holds, read before it goes.
            const auto values = FilesIn(folder, ".csv");
            ASSERT_EQ(values.size(), 1u);
            target = values[0];
            recovery = target + ".partial";
            targetLines = Lines(target);
            recoveryLines = Lines(recovery);
            std::ifstream in(target, std::ios::binary);
            targetBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        SetTraceSink({});
        const auto messages = Messages(machine.prompt);
        for (const auto& m : messages)
            printf("  message: %s\n", m.c_str());
        for (const auto& t : traced)
            printf("  log: %s\n", t.c_str());
        // The one message of the failure, shown or logged.
        const std::vector<std::string>& told = c.signal ? traced : messages;
        const auto failed = std::find_if(told.begin(), told.end(),
                                         [](const std::string& m) { return m.find(StorageText(5348)) == 0; });
        ASSERT_NE(failed, told.end()) << "the failure was neither shown nor logged";
        const std::string& failure = *failed;
        const std::string named = StorageText(5348) + " '" + target +
                                  "': " + SystemErrorText(ENOSPC, LANG_EN).str() + "\n" + StorageText(5349) +
                                  " '" + recovery + "' (";
        ASSERT_EQ(failure.find(named), 0u) << failure;
        const long long recoveryRows = std::atoll(failure.c_str() + named.size());
        EXPECT_EQ(failure.substr(named.size()),
                  std::to_string(recoveryRows) + " " + StorageText(5387) + ")\n" + StorageText(5386));
        // What is on disk: the recovery file's whole rows, and the target's rows, each a run of
        // the records the sensor sent, from the same first record.
        const auto [rFirst, rEnd] = RowRange(recoveryLines);
        EXPECT_EQ(static_cast<long long>(rEnd - rFirst), recoveryRows);
        EXPECT_GT(recoveryRows, 0);
        const long long fromRecovery = RowsInTheSensorsRecords(recoveryLines, rFirst, rEnd, recordLog);
        const auto [tFirst, tEnd] = RowRange(targetLines);
        EXPECT_TRUE(targetBytes.ends_with("\r\n")) << "the target ends in a cut row";
        if (tEnd > tFirst)
        {
            EXPECT_EQ(RowsInTheSensorsRecords(targetLines, tFirst, tEnd, recordLog), fromRecovery);
        }
        if (c.signal)
        {
            EXPECT_TRUE(messages.empty()) << "a box was shown where nobody could answer it";
            continue;
        }
        // Shown first the failure, then the question, answered No.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], StorageText(5393));
        EXPECT_TRUE(stayed);
        EXPECT_GT(points, recoveryRows);
        EXPECT_EQ(savedRows, points);
        const auto savedLines = Lines(saved);
        const auto [sFirst, sEnd] = RowRange(savedLines);
        EXPECT_EQ(RowsInTheSensorsRecords(savedLines, sFirst, sEnd, recordLog), fromRecovery);
    }
}

// A termination signal while a message is open and another is due: the open box ends as if
// answered, the one due goes to the log, and the program ends.
TEST(StorageRoad, ASignalDuringAMessageEndsItAndLogsTheRest)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    std::vector<std::string> traced;
    SetTraceSink(
        [&](TraceLevel level, const CString& line)
        {
            if (level == TraceLevel::Error)
                traced.push_back(line.str());
        });
    bool ended = false;
    machine.prompt.m_responder = [&](const CRecordingPromptService::Record&)
    {
        // The user does not answer; the system shuts down.
        kill(getpid(), SIGTERM);
        ended = PumpUntil([] { return CModalLoop::EndRequested(); }, 10000);
        return 0;
    };
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.ShowMessage("first", MB_OK);
            frame.ShowMessage("second", MB_OK);
        });
    SetTraceSink({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ended) << "the open box was not ended";
    const auto messages = Messages(machine.prompt);
    EXPECT_EQ(messages, std::vector<std::string>{"first"});
    EXPECT_NE(std::find(traced.begin(), traced.end(), "second"), traced.end()) << "the message due was lost";
}

namespace
{
std::string StoredBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The disk fills while the end writes the rows, on disks of several sizes, so that it stops at
// other places in a row each time. The measured-value file holds whole rows only, the first of
// those Save Measvalue stores; the IO/NIO file holds its row whole, or none and says so; the
// message counts the rows of the recovery file it names exactly.
TEST(StorageRoad, AnEndThatFillsTheDiskLeavesOnlyWholeRows)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string other = machine.dir.File("elsewhere");
    std::filesystem::create_directories(other);
    struct Case
    {
        explicit Case(size_t k) : kib(k) {}
        size_t kib;
        bool mounted = false;
        int points = 0;
        std::string target, io, targetBytes, ioBytes;
        std::vector<std::string> targetLines, savedLines, messages;
        std::map<std::string, long long> recoveryRows; // of the files the messages name; -1: gone
    };
    std::vector<Case> cases;
    for (size_t kib : {200, 264, 328, 392, 456})
        cases.emplace_back(kib);
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, machine.dir.File("measurements"), 2, false, true);
            if (::testing::Test::HasFatalFailure())
                return;
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            for (Case& c : cases)
            {
                const std::string folder = machine.dir.File("disk-" + std::to_string(c.kib));
                CSmallDisk disk(folder, c.kib * 1024);
                c.mounted = disk.Mounted();
                StoreInto(frame, folder);
                if (::testing::Test::HasFatalFailure())
                    return;
                machine.prompt.Clear();
                disk.Fill();
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
                PumpUntil([&] { return frame.m_bStorageDone && !machine.prompt.Records().empty(); }, 5000);
                Wait(1000);
                disk.Release();
                c.points = frame.DiagramView()->GetPointCount();
                c.target = (docu->m_strMWFileNameIndexed + ".csv").str();
                c.io = (docu->m_strIONIOFileNameBase + ".csv").str();
                c.targetBytes = StoredBytes(c.target);
                c.ioBytes = StoredBytes(c.io);
                c.targetLines = Lines(c.target);
                c.messages = Messages(machine.prompt);
                for (const auto& m : c.messages)
                    for (const auto& f : NamedRecoveryFiles(m))
                    {
                        const auto lines = Lines(f);
                        const auto [first, end] = RowRange(lines);
                        c.recoveryRows[f] =
                            std::filesystem::exists(f) ? static_cast<long long>(end - first) : -1;
                    }
                const std::string saved = other + "/saved-" + std::to_string(c.kib) + ".csv";
                SaveMeasvalueRows(frame, machine, saved, c.points);
                c.savedLines = Lines(saved);
            }
        });
    EXPECT_EQ(code, 0);
    size_t cutInTheRows = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kib) + " KiB");
        printf("%zu KiB (%s): %d points, value file %zu bytes, IO/NIO file %zu bytes\n", c.kib,
               c.mounted ? "a tmpfs" : "a file-size limit", c.points, c.targetBytes.size(), c.ioBytes.size());
        for (const auto& m : c.messages)
            printf("  message: %s\n", m.c_str());
        const auto [tFirst, tEnd] = RowRange(c.targetLines);
        const auto [sFirst, sEnd] = RowRange(c.savedLines);
        ASSERT_EQ(static_cast<long long>(sEnd - sFirst), c.points)
            << "Save Measvalue did not store every row";
        ASSERT_LT(static_cast<long long>(tEnd - tFirst), c.points) << "the disk held every row";
        cutInTheRows += tEnd > tFirst ? 1 : 0;
        EXPECT_TRUE(c.targetBytes.ends_with("\r\n"))
            << "the value file ends in a cut row: "
            << c.targetBytes.substr(c.targetBytes.size() - std::min<size_t>(40, c.targetBytes.size()));
        EXPECT_TRUE(std::equal(c.targetLines.begin() + tFirst, c.targetLines.begin() + tEnd,
                               c.savedLines.begin() + sFirst))
            << "the value file's rows are not the first of the measurement's";
        // After the IO/NIO header's last line: nothing, or the row and its end.
        const size_t headerEnd = c.ioBytes.rfind("\r\n");
        ASSERT_NE(headerEnd, std::string::npos);
        const std::string ioRow = c.ioBytes.substr(headerEnd + 2);
        EXPECT_TRUE(ioRow.empty() || (ioRow.ends_with("IO;\n") && ioRow.find('\n') == ioRow.size() - 1))
            << "the IO/NIO file ends in a cut row: " << ioRow;
        if (ioRow.empty())
        {
            EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(),
                                    [&](const std::string& m)
                                    { return m.find(StorageText(5348) + " '" + c.io + "': ") == 0; }))
                << "the IO/NIO row is missing untold";
        }
        // The value file's failure, with the recovery file's rows as they are on disk.
        const auto told = std::find_if(c.messages.begin(), c.messages.end(),
                                       [&](const std::string& m)
                                       { return m.find(StorageText(5348) + " '" + c.target + "': ") == 0; });
        ASSERT_NE(told, c.messages.end()) << "the value file's failure was not told";
        for (const auto& [file, rows] : c.recoveryRows)
        {
            EXPECT_GE(rows, 0) << file << " is named but gone";
            EXPECT_NE(told->find(file + "' (" + std::to_string(rows) + " " + StorageText(5387) + ")"),
                      std::string::npos)
                << file << " holds " << rows << " rows, not as many as the message says";
        }
    }
    EXPECT_GT(cutInTheRows, 0u) << "no disk stopped inside the rows";
}
