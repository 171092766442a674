// The whole program when its own files meet trouble: parameter sets exported to a full disk or
// onto a folder, a set whose texts hold line breaks, a settings file that is damaged on a full
// disk or that the user may not read. What the user is told must be what was done on disk.
#include "MainRoadDriver.h"

#include "pages/settings/CDlgParameterSets.h"
#include "platform/CStringTable.h"
#include "storage/ParameterSetTemplate.h"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>

using namespace e2e;

namespace
{
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes every byte the file system in folder has left.
void FillUp(const std::string& folder)
{
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 100000 && filler.write(block.data(), block.size()); ++i)
        filler.flush();
}

std::vector<std::string> MessageTexts(CRecordingPromptService& prompt)
{
    std::vector<std::string> texts;
    for (const auto& r : prompt.Records())
        if (r.kind == CRecordingPromptService::Record::Message)
            texts.push_back(r.text.str());
    return texts;
}

// Runs drive in the parameter-set dialog, opened from the measurement-settings page as a user
// opens it, and closes the dialog afterwards.
void InSetsDialog(CMainFrame& frame, const std::function<void(CDlgParameterSets&)>& drive)
{
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    CDialog::SetModalStartHook(
        [&](CDialog& d)
        {
            auto* sets = dynamic_cast<CDlgParameterSets*>(&d);
            if (!sets)
            {
                ADD_FAILURE() << "dialog " << d.GetTemplateId() << " opened";
                d.EndDialog(IDCANCEL);
                return;
            }
            Wait(200);
            drive(*sets);
            Click(sets->m_btnClose);
            if (sets->IsModal() && !sets->IsEnding())
                sets->OnOK();
        });
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(200);
    Click(adjust->m_btnParameterSets);
    Wait(300);
    CDialog::SetModalStartHook(nullptr);
}

// The settings as they stand saved into slot 01 under name.
void SaveIntoSlot1(CRecordingPromptService& prompt, CDlgParameterSets& sets, const char* name)
{
    ASSERT_TRUE(PickRowStarting(sets.m_cbSets, "01."));
    Click(sets.m_btnSave);
    Type(sets.m_edName, QString(name));
    prompt.QueueAnswer(IDOK);
    Click(sets.m_btnSaveOk);
    Wait(200);
}

std::string FieldOf(const std::vector<uint8_t>& record, int entry)
{
    int offset = 0, width = 0;
    if (!ParameterSetFieldOf(entry, &offset, &width) || record.size() < static_cast<size_t>(offset + width))
        return "<no field>";
    const char* p = reinterpret_cast<const char*>(record.data()) + offset;
    return std::string(p, strnlen(p, static_cast<size_t>(width)));
}

void SetField(std::vector<uint8_t>& record, int entry, const std::string& text)
{
    int offset = 0, width = 0;
    ASSERT_TRUE(ParameterSetFieldOf(entry, &offset, &width));
    ASSERT_LT(text.size(), static_cast<size_t>(width));
    std::fill(record.begin() + offset, record.begin() + offset + width, 0);
    std::copy(text.begin(), text.end(), record.begin() + offset);
}

constexpr int HEADLINE = 57, ADDRESS = 58, COMMENT = 59;

// The thread's right to pass over file permissions, dropped while it lives: root reads a file of
// mode 000 as a user cannot. The program runs on this thread.
class CNoPermissionOverride
{
public:
    CNoPermissionOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct dropped[2];
        std::memcpy(dropped, m_saved, sizeof dropped);
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = syscall(SYS_capset, &m_header, dropped) == 0;
    }
    ~CNoPermissionOverride()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    CNoPermissionOverride(const CNoPermissionOverride&) = delete;
    CNoPermissionOverride& operator=(const CNoPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};
} // namespace

// Parameter sets exported in German to a full disk and onto a folder of the file's name: the
// message says why in the program's language, and no empty or cut file takes the export's place,
// nor that of an earlier export, which stays as it was.
TEST(FileTroubleRoad, AnExportThatCannotBeWrittenSaysWhyAndKeepsTheEarlierExport)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    std::string path, earlier, afterFull;
    std::vector<std::string> firstSaid, fullSaid, folderSaid;
    bool mounted = false, leftAFile = true;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(10022, 0)); // Language: German
            Wait(300);
            ASSERT_EQ(frame.m_iLanguageOffset, 0);
            InSetsDialog(frame,
                         [&](CDlgParameterSets& sets)
                         {
                             path = sets.FilePath().str();
                             const std::string folder = std::filesystem::path(path).parent_path().string();
                             std::filesystem::create_directories(folder);
                             mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
                             if (!mounted)
                                 return;
                             // A full disk and no export yet.
                             FillUp(folder);
                             machine.prompt.Clear();
                             Click(sets.m_btnExport);
                             Wait(200);
                             firstSaid = MessageTexts(machine.prompt);
                             leftAFile = std::filesystem::exists(path);
                             std::filesystem::remove(folder + "/filler");

                             // An export of the empty slots; then a set makes the next one longer
                             // than the room the disk has left.
                             Click(sets.m_btnExport);
                             Wait(200);
                             earlier = FileBytes(path);
                             SaveIntoSlot1(machine.prompt, sets, "Voll");
                             FillUp(folder);
                             machine.prompt.Clear();
                             Click(sets.m_btnExport);
                             Wait(200);
                             fullSaid = MessageTexts(machine.prompt);
                             afterFull = FileBytes(path);
                             umount2(folder.c_str(), MNT_DETACH);

                             std::filesystem::create_directories(path);
                             machine.prompt.Clear();
                             Click(sets.m_btnExport);
                             Wait(200);
                             folderSaid = MessageTexts(machine.prompt);
                             std::filesystem::remove(path);
                         });
        });
    EXPECT_EQ(code, 0);
    if (!mounted)
        GTEST_SKIP() << "no file system of its own here";
    const std::vector<std::string> noRoom{
        "Die Parameters\xC3\xA4tze k\xC3\xB6nnen nicht in \"" + path +
        "\" exportiert werden: Auf dem Datentr\xC3\xA4ger ist kein Platz mehr."};
    EXPECT_EQ(firstSaid, noRoom);
    EXPECT_FALSE(leftAFile) << "an empty file in place of the export";
    ASSERT_EQ(earlier.size(), 87250u) << "the export of the empty slots";
    EXPECT_EQ(fullSaid, noRoom);
    EXPECT_TRUE(afterFull == earlier) << "the earlier export, " << afterFull.size() << " bytes now";
    EXPECT_EQ(folderSaid, std::vector<std::string>{"Die Parameters\xC3\xA4tze k\xC3\xB6nnen nicht in \"" +
                                                   path + "\" exportiert werden: Das Ziel ist ein Ordner."});
}

// A set whose single-line texts hold line breaks (pasted into an older build, or edited into the
// settings file), and whose Address holds a line that reads as the next entry: the program's own
// export imports unchanged with every set, the headline on one line and the address whole. A line
// the import cannot place is named in its log.
TEST(FileTroubleRoad, ASetWithLineBreaksComesBackFromItsOwnExport)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    std::string path;
    std::vector<std::string> roundTripSaid;
    std::vector<uint8_t> imported;
    std::string log, strayLog;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            InSetsDialog(
                frame,
                [&](CDlgParameterSets& sets)
                {
                    path = sets.FilePath().str();
                    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                    SaveIntoSlot1(machine.prompt, sets, "Umbruch");
                    std::vector<uint8_t> record;
                    ASSERT_TRUE(frame.SettingsStore().GetBinary("ParameterSets", "01. Umbruch", record));
                    SetField(record, HEADLINE, "Zeile 1\r\nZeile 2");
                    SetField(record, ADDRESS, "Halle 2\r59. \t\tComment = falsch");
                    SetField(record, COMMENT, "Lauf 1\r\nLauf 2");
                    frame.SettingsStore().WriteBinary("ParameterSets", "01. Umbruch", record.data(),
                                                      record.size());
                    Click(sets.m_btnExport);
                    Wait(200);
                    machine.prompt.Clear();
                    Click(sets.m_btnImport);
                    Wait(200);
                    roundTripSaid = MessageTexts(machine.prompt);
                    frame.SettingsStore().GetBinary("ParameterSets", "01. Umbruch", imported);
                    const std::string logPath =
                        std::filesystem::path(path).parent_path().string() + "/ParameterSetsImport.log";
                    log = FileBytes(logPath);

                    // The headline as an older export wrote it, over two lines.
                    std::string file = FileBytes(path);
                    const size_t at = file.find("57. \t\tHeadline = ");
                    ASSERT_NE(at, std::string::npos);
                    file.insert(file.find("\r\n", at) + 2, "Zeile 2\r\r\n");
                    std::ofstream(path, std::ios::binary) << file;
                    machine.prompt.Clear();
                    Click(sets.m_btnImport);
                    Wait(200);
                    strayLog = FileBytes(logPath);
                });
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(roundTripSaid.empty()) << roundTripSaid.front();
    EXPECT_EQ(log.find("can't"), std::string::npos) << log;
    EXPECT_EQ(FieldOf(imported, HEADLINE), "Zeile 1 Zeile 2");
    EXPECT_EQ(FieldOf(imported, ADDRESS), "Halle 2\n59. \t\tComment = falsch");
    EXPECT_EQ(FieldOf(imported, COMMENT), "Lauf 1\nLauf 2");
    EXPECT_NE(strayLog.find("can't define the destination for: Zeile 2"), std::string::npos) << strayLog;
}

// A damaged settings file in a folder on a full disk: no copy fits, the file is kept under a
// second name, the settings cannot be saved, and the file stays in place with every parameter set,
// so that the next start has them. What the notices say is what was done.
TEST(FileTroubleRoad, ADamagedSettingsFileOnAFullDiskStaysInPlace)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("config") + "/Varnholt";
    const std::string path = folder + "/TORMEDA.conf";
    std::filesystem::create_directories(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no file system of its own here: " << std::strerror(errno);
    std::vector<uint8_t> record(3168, 0);
    record[0] = 's';
    {
        CSettingsStore store(path.c_str());
        CSettingsBatch batch(store);
        store.WriteInt("Language", "Language", 0);
        // Not the first start: the program has run here before.
        store.WriteString("Language", "IsFirstTimeOfApp", "\"Hello World!\"STR_FIRST_T_NO_ITS_NOT");
        for (const char* name : {"01. Gut", "06. GXut2"})
            store.WriteBinary("ParameterSets", name, record.data(), record.size());
    }
    std::string damaged = FileBytes(path);
    damaged.replace(damaged.find("06. GXut2"), 9, "06. G\xEFut2");
    std::ofstream(path, std::ios::binary) << damaged;
    FillUp(folder);

    const int code = machine.Start([&](CMainFrame& frame)
                                   { ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000)); });
    EXPECT_EQ(code, 0);
    const std::string after = FileBytes(path);
    const std::string kept = FileBytes(path + ".damaged");
    std::vector<std::string> said;
    for (const std::string& text : MessageTexts(machine.prompt))
        if (text.find(path) != std::string::npos)
            said.push_back(text.substr(0, text.find('\n')));
    umount2(folder.c_str(), MNT_DETACH);

    EXPECT_TRUE(after == damaged) << "the settings file stays as it was; " << after.size() << " bytes now";
    EXPECT_TRUE(kept == damaged) << "and is kept under the name the notice gives; " << kept.size() << " bytes";
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Die Einstellungsdatei \"" + path +
                            "\" ist besch\xC3\xA4"
                            "digt. Was sich lesen lie\xC3\x9F, wird weiter verwendet; die "
                            "besch\xC3\xA4"
                            "digte Datei bleibt als \"" +
                            path + ".damaged\" erhalten.",
                        "Die Einstellungen k\xC3\xB6nnen nicht in \"" + path +
                            "\" gespeichert werden: Auf dem Datentr\xC3\xA4ger ist kein Platz mehr."}));
}

// A settings file the user may not read, in a folder they may write: the notice says where the
// file is kept, and it is kept there, while the program saves its settings in a new file.
TEST(FileTroubleRoad, AnUnreadableSettingsFileIsKeptWhereTheNoticeSays)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("config") + "/Varnholt";
    const std::string path = folder + "/TORMEDA.conf";
    std::filesystem::create_directories(folder);
    {
        CSettingsStore store(path.c_str());
        store.WriteInt("Language", "Language", 0);
    }
    const std::string before = FileBytes(path);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    int code = -1;
    {
        const CNoPermissionOverride asAUser;
        code = machine.Start([&](CMainFrame& frame)
                             { ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000)); });
    }
    EXPECT_EQ(code, 0);
    std::vector<std::string> said;
    for (const std::string& text : MessageTexts(machine.prompt))
        if (text.find(path) != std::string::npos)
            said.push_back(text.substr(0, text.find('\n')));
    EXPECT_EQ(said,
              std::vector<std::string>{"The settings file \"" + path +
                                       "\" cannot be read. The program starts with the default settings; "
                                       "the file is kept as \"" +
                                       path + ".damaged\"."});
    EXPECT_EQ(FileBytes(path + ".damaged"), before);
    CSettingsStore now(path.c_str());
    EXPECT_FALSE(now.WasDamaged()) << "a new settings file";
}
