// The program as a German or French user starts it: Qt's application object has put the C library
// into the user's locale, yet the program's numbers keep their own form, and a damaged settings
// file is told in the user's language with the parameter sets kept.
#include "MainRoadDriver.h"
#include "UserLocale.h"

#include "pages/sensor/CDlgSensorInformation.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgParameterSets.h"
#include "platform/CStringTable.h"
#include "platform/SystemErrorText.h"

#include <QRegularExpression>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <sys/mount.h>

using namespace e2e;

namespace
{
std::string SlurpLocaleFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user's locale as Qt's application object leaves the C library at a start; the program
// itself starts only now, inside it.
int StartInLocale(CUserMachine& machine, const char* locale, const std::function<void(CMainFrame&)>& drive)
{
    setenv("LANG", locale, 1);
    CUserLocale user(locale);
    if (!user.Active())
    {
        ADD_FAILURE() << locale << " is not installed (scripts/install-deps.sh generates it)";
        return -1;
    }
    return machine.Start(drive);
}
} // namespace

TEST(UserLocaleRoad, TheSensorInformationShowsTheUncertaintyInTheLanguagesForm)
{
    const struct
    {
        const char* locale;
        int language;
    } cases[] = {{"de_DE.UTF-8", LANG_GERMAN}, {"fr_FR.UTF-8", LANG_FRENCH}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        CUserMachine machine({"--baud", "921600", "--calib", "2"});
        ASSERT_FALSE(machine.tty.empty());
        CString shown;
        const int code =
            StartInLocale(machine, c.locale,
                          [&](CMainFrame& frame)
                          {
                              ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                              ASSERT_EQ(frame.m_iLanguageOffset, c.language);
                              frame.ShowPage(IDD_DLG_SENSOR_INFORMATION);
                              Wait(300);
                              CWnd* page = frame.m_sPointer.pDlgSensorInformation;
                              ASSERT_NE(page, nullptr);
                              shown = FieldText(*page->GetDlgItem(kSensorValueIds[10])); // the uncertainty
                          });
        EXPECT_EQ(code, 0);
        // A comma and no trailing zeros: " 0,15 %", not " 0,150000 %".
        EXPECT_TRUE(QRegularExpression("^ \\d+(,\\d*[1-9])? %$").match(shown.ToQString()).hasMatch())
            << "'" << shown.GetString() << "'";
    }
}

// A German user's settings file, cut short while its last lines were written and with one set's
// line spoilt: the program starts, says so in German, names the set that is lost, and keeps the
// others in use and in the file it writes.
TEST(UserLocaleRoad, ADamagedSettingsFileIsToldInTheUsersLanguageAndKeepsTheParameterSets)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string path = machine.dir.File("config") + "/Varnholt/TORMEDA.conf";
    std::filesystem::create_directories(machine.dir.File("config") + "/Varnholt");
    const std::vector<uint8_t> record(3168, 0);
    {
        CSettingsStore store(path.c_str());
        CSettingsBatch batch(store);
        store.WriteInt("Language", "Language", LANG_GERMAN);
        for (const char* name : {"01. Drehmoment", "02. Winkel", "03. Dauer"})
            store.WriteBinary("ParameterSets", name, record.data(), record.size());
        store.WriteString("DespiteReset", "LastUsedComPort", "COM9");
    }
    std::string damaged = SlurpLocaleFile(path);
    damaged[damaged.find("02. Winkel=b:") + 20] = 'x';
    damaged.resize(damaged.find("LastUsedComPort=") + 18);
    std::ofstream(path, std::ios::binary) << damaged;

    std::vector<CString> setsInUse;
    const int code = StartInLocale(machine, "de_DE.UTF-8",
                                   [&](CMainFrame& frame)
                                   {
                                       ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                                       setsInUse = frame.SettingsStore().EnumValues("ParameterSets");
                                   });
    EXPECT_EQ(code, 0);
    std::vector<CString> told;
    for (const auto& r : machine.prompt.Records())
        if (r.text.Find("Einstellungsdatei") >= 0 || r.text.Find("settings file") >= 0)
            told.push_back(r.text);
    ASSERT_EQ(told.size(), 1u) << "told once";
    const CString text = told[0];
    EXPECT_EQ(text.Find(CString::Formatted(LangText(5630, LANG_GERMAN).GetString(), path.c_str(),
                                           (path + ".damaged").c_str())),
              0)
        << text.GetString();
    EXPECT_GE(text.Find("Darunter die Parametersätze: '02. Winkel'"), 0) << text.GetString();
    EXPECT_GE(text.Find("Erhaltene Parametersätze: 2"), 0) << text.GetString();
    EXPECT_GE(text.Find(LangText(5633, LANG_GERMAN)), 0) << text.GetString();

    const std::vector<CString> kept{"01. Drehmoment", "03. Dauer"};
    EXPECT_EQ(setsInUse, kept);
    EXPECT_EQ(SlurpLocaleFile(path + ".damaged"), damaged) << "the damaged file is kept as it was";
    CSettingsStore after(path.c_str());
    EXPECT_FALSE(after.WasDamaged());
    EXPECT_EQ(after.EnumValues("ParameterSets"), kept);
}

// The same kind of file in a settings folder that takes no file: the notice says in the program's
// language that no copy could be written and why, names no copy, and the file stays as it was.
TEST(UserLocaleRoad, ADamagedSettingsFileThatCannotBeCopiedIsToldAsNotCopied)
{
    const struct
    {
        const char* locale;
        int language;
    } cases[] = {{"de_DE.UTF-8", LANG_GERMAN}, {"fr_FR.UTF-8", LANG_FRENCH}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        CUserMachine machine({"--baud", "921600", "--calib", "2"});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("config") + "/Varnholt";
        const std::string path = folder + "/TORMEDA.conf";
        std::filesystem::create_directories(folder);
        // A small file system of its own, made read-only once the file is in it.
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no file system of its own here: " << std::strerror(errno);
        {
            CSettingsStore store(path.c_str());
            CSettingsBatch batch(store);
            store.WriteInt("Language", "Language", c.language);
            store.WriteString("DespiteReset", "LastUsedComPort", "COM9");
        }
        std::string damaged = SlurpLocaleFile(path);
        damaged.resize(damaged.find("LastUsedComPort=") + 18);
        std::ofstream(path, std::ios::binary) << damaged;
        ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

        const int code = StartInLocale(machine, c.locale,
                                       [&](CMainFrame& frame)
                                       {
                                           ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                                           EXPECT_EQ(frame.m_iLanguageOffset, c.language);
                                       });
        EXPECT_EQ(code, 0);
        const std::string after = SlurpLocaleFile(path);
        const bool copied = std::filesystem::exists(path + ".damaged");
        umount2(folder.c_str(), MNT_DETACH);
        const CString told = CString::Formatted(LangText(5638, c.language).GetString(), path.c_str(),
                                                SystemErrorText(EROFS, c.language).GetString());
        // The notices that name the file, but for the report that the settings cannot be saved.
        const CString notSaved = LangText(5637, c.language).Left(LangText(5637, c.language).Find("%s"));
        std::vector<CString> notices;
        for (const auto& r : machine.prompt.Records())
            if (r.text.Find(path) >= 0 && r.text.Find(notSaved.str()) != 0)
                notices.push_back(r.text);
        ASSERT_EQ(notices.size(), 1u) << "told once";
        EXPECT_EQ(notices[0].Find(told.str()), 0) << notices[0].GetString();
        EXPECT_LT(notices[0].Find(".damaged"), 0) << notices[0].GetString();
        EXPECT_FALSE(copied);
        EXPECT_EQ(after, damaged);
    }
}

// One stray byte in a set's name: the program starts, says in German that the file was damaged
// and which set's name held it, and the set stays in the list under the mended name, where its
// record is found when it is applied.
TEST(UserLocaleRoad, AByteThatIsNoTextInASetsNameIsToldAndTheSetKept)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string path = machine.dir.File("config") + "/Varnholt/TORMEDA.conf";
    std::filesystem::create_directories(machine.dir.File("config") + "/Varnholt");
    std::vector<uint8_t> record(3168, 0);
    record[0] = 's';
    {
        CSettingsStore store(path.c_str());
        CSettingsBatch batch(store);
        store.WriteInt("Language", "Language", LANG_GERMAN);
        for (const char* name : {"01. Gut", "06. GXut2"})
            store.WriteBinary("ParameterSets", name, record.data(), record.size());
    }
    std::string damaged = SlurpLocaleFile(path);
    damaged.replace(damaged.find("06. GXut2"), 9, "06. G\xEFut2");
    std::ofstream(path, std::ios::binary) << damaged;

    const CString mended("06. G\xEF\xBF\xBDut2");
    CString row;
    std::vector<uint8_t> applied;
    const int code = StartInLocale(machine, "de_DE.UTF-8",
                                   [&](CMainFrame& frame)
                                   {
                                       ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                                       auto* adjust =
                                           dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                                       ASSERT_NE(adjust, nullptr);
                                       CDialog::SetModalStartHook(
                                           [&](CDialog& d)
                                           {
                                               auto* sets = dynamic_cast<CDlgParameterSets*>(&d);
                                               if (!sets)
                                               {
                                                   d.EndDialog(IDCANCEL);
                                                   return;
                                               }
                                               Wait(200);
                                               for (int i = 0; i < sets->m_cbSets.GetCount(); ++i)
                                                   if (sets->m_cbSets.GetLBText(i).Left(3) == "06.")
                                                       row = sets->m_cbSets.GetLBText(i);
                                               // What the apply reads for the row.
                                               frame.SettingsStore().GetBinary("ParameterSets", row, applied);
                                               Click(sets->m_btnClose);
                                               if (sets->IsModal() && !sets->IsEnding())
                                                   sets->OnOK();
                                           });
                                       frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
                                       Wait(200);
                                       Click(adjust->m_btnParameterSets);
                                       Wait(300);
                                       CDialog::SetModalStartHook(nullptr);
                                   });
    EXPECT_EQ(code, 0);
    std::vector<CString> told;
    for (const auto& r : machine.prompt.Records())
        if (r.text.Find("Einstellungsdatei") >= 0 || r.text.Find("settings file") >= 0)
            told.push_back(r.text);
    ASSERT_EQ(told.size(), 1u) << "told once";
    const CString text = told[0];
    EXPECT_EQ(text.Find(CString::Formatted(LangText(5630, LANG_GERMAN).GetString(), path.c_str(),
                                           (path + ".damaged").c_str())),
              0)
        << text.GetString();
    EXPECT_GE(text.Find(CString::Formatted(LangText(5636, LANG_GERMAN).GetString(), 1)), 0)
        << text.GetString();
    EXPECT_GE(text.Find("Darunter die Parametersätze: '" + mended + "'"), 0) << text.GetString();
    EXPECT_GE(text.Find("Erhaltene Parametersätze: 2"), 0) << text.GetString();
    EXPECT_LT(text.Find(LangText(5631, LANG_GERMAN).Left(20)), 0) << "nothing was lost";

    EXPECT_EQ(row, mended);
    EXPECT_EQ(applied, record);
    EXPECT_EQ(SlurpLocaleFile(path + ".damaged"), damaged) << "the damaged file is kept as it was";
    CSettingsStore after(path.c_str());
    EXPECT_FALSE(after.WasDamaged());
    EXPECT_EQ(after.EnumValues("ParameterSets"), (std::vector<CString>{"01. Gut", mended}));
}
