// A parameter set a user imports from "ParameterSets.txt" and applies through the parameter-set
// dialog, with the storage hints it raises answered as a user answers them: what the set says
// must be what the pages show, what the program and the sensor work with, what the next
// measured-value file carries and what a set saved afterwards keeps.
#include "MainRoadDriver.h"

#include "pages/settings/CDlgParameterSets.h"
#include "pages/settings/CDlgSaveMwMessage.h"
#include "pages/settings/ParameterSetsShared.h"
#include "platform/CStringTable.h"
#include "platform/CodePage1252.h"
#include "storage/ParameterSetTemplate.h"

using namespace e2e;

namespace
{
constexpr int LANG_DE = 0;

std::string Text(UINT id)
{
    return LangText(id, LANG_DE).str();
}

// count characters of pattern over and over, in UTF-8.
std::string Chars(const char* pattern, int count)
{
    QString t;
    while (t.size() < count)
        t += QString::fromUtf8(pattern);
    t.truncate(count);
    return t.toStdString();
}

// As long as a set's fields hold them (255 characters), longer than the storage page's edits take
// from the user (60, 200, 200).
const std::string kHeadline = Chars("Bremse 3, Pr\xC3\xBC"
                                    "fstand S\xC3\xBC"
                                    "d; ",
                                    255);
const std::string kAddress = Chars("Halle 2, Tor 5, Werkstra\xC3\x9F"
                                   "e 12; ",
                                   255);
const std::string kComment = Chars("Endloswinkel nach dem Tausch der Kupplung. ", 255);

// Set 02 as the program exports it: angle (endless), both value storages on, every header line
// of the measured-value file asked for.
std::string SetFile(const std::string& values, const std::string& results)
{
    const std::string lines[] = {
        "00. \tMeasureAdjust:",
        "01.     \tKindOfThis = angle (endless)",
        "02. \t\tMeasureRate = 100/sec",
        "03. \t\tDisplay:",
        "04.\t\t\tDecimal_places = 2 : 1",
        "05.\t\t\tUnits = N\xC2\xB7m : \xC2\xB0",
        "06.\t\t\tAverages = 1 : 1",
        "07.\t\t\tSigns = + : +",
        "08. \t\t;",
        "09. \t\tTrigger:",
        "10. \t\t\tStart_Source = Off/Measure Start",
        "11. \t\t\tStart_Direction = ",
        "12. \t\t\tStart_Value = ",
        "13. \t\t\tStart_Time = 0\t(help: use format 'MM/dd/yyyy HH:mm:ss' or '<delay>' in ms )",
        "14. \t\t\tStop_Source = Measurement duration",
        "15. \t\t\tStop_Direction = ",
        "16. \t\t\tStop_Value = ",
        "17. \t\t\tStop_TimeOrCount = 2",
        "18. \t\t;",
        "19. \t\tIONIO:",
        "20. \t\t\tMeasurand_1 = Torque",
        "21. \t\t\tCond_1_Low = -100",
        "22. \t\t\tCond_1_High = 100",
        "23. \t\t\tMeasurand_2 = ",
        "24. \t\t\tCond_2_Low = ",
        "25. \t\t\tCond_2_High = ",
        "26. \t\t;",
        "27. \t;",
        "28. \tMeasureAndDia:",
        "29. \t\tAutorepeatTrigger = no",
        "30. \t\tStart_SetAngleToZero = no",
        "31. \t\tStop_SetAngleToZero = no",
        "32. \t;",
        "33. \tDocumentation:",
        "34. \t\tOutValues:",
        "35. \t\t\tKindOfStore = indexed",
        "36. \t\t\tPrefix = Lauf",
        "37. \t\t;",
        "38. \t\tOutIONIO:",
        "39. \t\t\tKindOfStore = one file",
        "40. \t\t\tPrefix = Ergebnis",
        "41. \t\t;",
        "42. \t\tOutDia:",
        "43. \t\t\tKindOfStore = off",
        "44. \t\t\tPrefix = DGM",
        "45. \t\t;",
        "46. \t\tShowDetails:",
        "47. \t\t\tShowHeadline = yes",
        "48. \t\t\tShowAddress = yes",
        "49. \t\t\tShowUncertainity = yes",
        "50. \t\t\tShowComment = yes",
        "51. \t\t\tShowDateAndTime = no",
        "52. \t\t\tShowPhysUnit = yes",
        "53. \t\t;",
        "54. \t\tDir_MeasureValues = " + values,
        "55. \t\tDir_IONIO = " + results,
        "56. \t\tDir_Diagramm = " + results,
        "57. \t\tHeadline = " + kHeadline,
        "58. \t\tAddress = " + kAddress,
        "59. \t\tComment = " + kComment,
        "60. \t;",
        "61. \tTriggerAddRoutines:",
        "62. \t\t\tOnStart = ",
        "63. \t\t\tOnStop = ",
        "64. \t;",
    };
    std::string text = "\r\n---------------- No. 2  Endlos  ----------------\r\n\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return FileBytesOf(text);
}

CString KindOfSet(CSettingsStore& store, const CString& name)
{
    std::vector<uint8_t> value;
    int offset = 0, width = 0;
    if (!store.GetBinary("ParameterSets", name, value) || !ParameterSetFieldOf(1, &offset, &width))
        return "<none>";
    return ParameterSets::GetField(value.data(), static_cast<int>(value.size()), offset, width);
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The header's text without carriage returns.
std::string TextOf(const std::string& path)
{
    std::string text = TextOfFileBytes(Slurp(path));
    std::erase(text, '\r');
    return text;
}

bool EndlessTicked(CDlgMeasureAdjust& adjust)
{
    return adjust.m_chkEndless.IsWindowVisible() && adjust.m_chkEndless.GetCheck() == BST_CHECKED;
}
} // namespace

// A German user on a fresh settings folder, the sensor in speed: set 02 of an imported file
// measures angle (endless), stores values and results and asks for the headline, address,
// uncertainty and comment lines, whose texts fill the set's fields. Applied, the two storage hints answered
// with "Weiter" (the first read while the sensor switches to angle and restarts): the documentation page
// shows the four boxes ticked and the next measured-value file has the four lines. The endless angle is the
// program's and the sensor's, not only the box's: it stays ticked through a language switch, and a set saved
// after it keeps " (endless)" and the whole texts in the store and in the exported file.
TEST(ParameterSetRoad, AnAppliedSetKeepsItsHeaderLinesAndItsEndlessAngle)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "speed"});
    ASSERT_FALSE(machine.tty.empty());
    setenv("LANG", "de_DE.UTF-8", 1);
    const std::string values = machine.dir.File("werte");
    const std::string results = machine.dir.File("ergebnisse");
    std::filesystem::create_directories(values);
    std::filesystem::create_directories(results);
    // The apply's question is answered with OK; every other box with its default button.
    machine.prompt.m_responder = [](const CRecordingPromptService::Record& r)
    { return r.text == LangText(5520, LANG_DE) ? IDOK : 0; };

    int hints = 0;
    bool switchedInHint = false;
    CString hintButton;
    CString savedName;
    std::string exportPath;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            ASSERT_EQ(frame.m_iLanguageOffset, LANG_DE);
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            ASSERT_EQ(adjust->m_psMeasureAdjust->bSpeedOn, 1u) << "fresh settings measure speed";
            ASSERT_EQ(frame.m_sSensorInfo.uAngleSpeedTextId, 5032u);

            CDialog::SetModalStartHook(
                [&](CDialog& d)
                {
                    if (auto* hint = dynamic_cast<CDlgSaveMwMessage*>(&d))
                    {
                        // The first hint is read while the sensor takes the angle and restarts.
                        if (++hints == 1)
                            switchedInHint = PumpUntil([&] { return !Connected(frame); }, 3000) &&
                                             PumpUntil([&] { return Connected(frame); }, 15000) &&
                                             frame.m_sSensorInfo.uAngleSpeedTextId == 5031u;
                        hintButton = FieldText(hint->m_btnOK);
                        Click(hint->m_btnOK);
                        return;
                    }
                    auto* sets = dynamic_cast<CDlgParameterSets*>(&d);
                    if (!sets)
                    {
                        ADD_FAILURE() << "dialog " << d.GetTemplateId() << " opened";
                        d.EndDialog(IDCANCEL);
                        return;
                    }
                    Wait(200);
                    if (savedName.IsEmpty())
                    {
                        // Import, then apply set 02.
                        exportPath = sets->FilePath().str();
                        std::filesystem::create_directories(std::filesystem::path(exportPath).parent_path());
                        std::ofstream(exportPath, std::ios::binary) << SetFile(values, results);
                        Click(sets->m_btnImport);
                        Wait(200);
                        EXPECT_TRUE(PickRowStarting(sets->m_cbSets, "02. Endlos"));
                        EXPECT_TRUE(sets->m_btnUse.IsWindowEnabled());
                        Click(sets->m_btnUse);
                        Wait(1000);
                    }
                    else
                    {
                        // The settings as they now stand saved into slot 03, then all sets exported.
                        EXPECT_TRUE(PickRowStarting(sets->m_cbSets, "03."));
                        Click(sets->m_btnSave);
                        Type(sets->m_edName, QString(savedName.GetString()));
                        machine.prompt.QueueAnswer(IDOK);
                        Click(sets->m_btnSaveOk);
                        Wait(200);
                        Click(sets->m_btnExport);
                        Wait(200);
                    }
                    Click(sets->m_btnClose);
                    if (sets->IsModal() && !sets->IsEnding())
                        sets->OnOK();
                });

            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(200);
            Click(adjust->m_btnParameterSets);
            Wait(500);
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 15000));

            // What the user sees and what the program and the sensor work with.
            EXPECT_EQ(adjust->m_psMeasureAdjust->bAngleOn, 1u);
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            const DocumentationStruct& doc = *docu->m_psDocumentation;
            const BYTE stored[4] = {doc.ShowHeadline, doc.ShowAddress, doc.ShowUncertainity, doc.ShowComment};
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(docu->m_chkDetail[i].GetCheck(), BST_CHECKED) << "documentation box " << 1182 + i;
                EXPECT_EQ(stored[i], 1) << "documentation record, box " << 1182 + i;
            }
            printf("after the apply: boxes %d %d %d %d, endless box %d, program's endless flag %d, sensor "
                   "mode %d, simulator: %s\n",
                   docu->m_chkDetail[0].GetCheck(), docu->m_chkDetail[1].GetCheck(),
                   docu->m_chkDetail[2].GetCheck(), docu->m_chkDetail[3].GetCheck(),
                   adjust->m_chkEndless.GetCheck(), frame.GetEndlessAngleFlag(),
                   frame.m_sSensorInfo.ucAngleSpeedMode, machine.sim.Command("mode").c_str());
            EXPECT_EQ(frame.GetEndlessAngleFlag(), 1);
            EXPECT_EQ(machine.sim.Command("mode"), "ok mode 7") << "the sensor holds no endless angle";

            // The page shows the box once it has the sensor's new mode; a sanitizers' build on a
            // busy machine took longer than 200 ms for that. The documentation page was asked for
            // just before: the frame may still hold that switch.
            ASSERT_TRUE(ShowPageNow(frame, IDD_DLG_MEASURE_ADJUST))
                << "page shown: " << frame.GetCurrentPageId();
            EXPECT_TRUE(PumpUntil([&] { return EndlessTicked(*adjust); }, 5000)) << "after the apply";
            for (const auto& [command, name] :
                 {std::pair{10023u, "English"}, std::pair{10022u, "German"}}) // Language menu
            {
                frame.SendMessage(WM_COMMAND, MAKEWPARAM(command, 0));
                Wait(300);
                EXPECT_TRUE(PumpUntil([&] { return EndlessTicked(*adjust); }, 5000))
                    << "after the switch to " << name;
            }

            // The next measurement: 2 s of angle at 100 values/s.
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_TRUE(PumpUntil(
                [&] { return !Measuring(frame) && frame.m_bStorageDone && !FilesIn(values, ".csv").empty(); },
                20000));
            Wait(500);

            savedName = "Kopie";
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(200);
            Click(adjust->m_btnParameterSets);
            Wait(300);
            EXPECT_EQ(KindOfSet(frame.Store(), "03. Kopie"), "angle (endless)") << "the stored set";
            CDialog::SetModalStartHook(nullptr);
        });
    CDialog::SetModalStartHook(nullptr);
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
    // The import's report, the apply's question and the save's: no failure on the way.
    EXPECT_EQ(machine.prompt.Records().size(), 3u);
    EXPECT_EQ(hints, 2);
    EXPECT_EQ(hintButton, "Weiter");
    EXPECT_TRUE(switchedInHint) << "the sensor did not switch to angle while the first hint was open";

    const auto csv = FilesIn(values, ".csv");
    ASSERT_EQ(csv.size(), 1u);
    const std::string text = TextOf(csv[0]);
    printf("%s: %zu bytes\n%s\n", csv[0].c_str(), text.size(), text.substr(0, text.find("#;")).c_str());
    EXPECT_NE(text.find(Text(5214) + ":\n" + kHeadline + "\n"), std::string::npos) << "no whole headline";
    EXPECT_NE(text.find(Text(5215) + ":\n" + kAddress + "\n"), std::string::npos) << "no whole address";
    EXPECT_NE(text.find(Text(5216) + ":\n" + kComment + "\n"), std::string::npos) << "no whole comment";
    EXPECT_NE(text.find("\n" + Text(5217) + ":"), std::string::npos) << "no uncertainty";

    // The exported file: set 03 is the angle (endless) of set 02.
    const std::string exported = TextOfFileBytes(Slurp(exportPath));
    const size_t set3 = exported.find("No. 3  Kopie");
    ASSERT_NE(set3, std::string::npos);
    const size_t kind = exported.find("KindOfThis = ", set3);
    ASSERT_NE(kind, std::string::npos);
    EXPECT_EQ(exported.substr(kind, exported.find('\r', kind) - kind), "KindOfThis = angle (endless)");
    // and holds the texts whole, as the page took them from set 02.
    for (const std::string& line :
         {"Headline = " + kHeadline, "Address = " + kAddress, "Comment = " + kComment})
        EXPECT_NE(exported.find(line + "\r", set3), std::string::npos) << line.substr(0, 12);
}

namespace
{
// A set as the dialog stores it: angle at rate, the torque as sent (four decimals, one value a
// row), started with Start, stopped after seconds, every measurement into a file of its own in
// folder, nothing else stored and no header lines asked for.
std::vector<uint8_t> TopRateSet(const char* rate, const char* seconds, const std::string& folder)
{
    const std::pair<int, const char*> fields[] = {
        {1, "angle"},
        {2, rate},
        {4, "4 : 2"},
        {5, "N\xC2\xB7m : \xC2\xB0"},
        {6, "1 : 1"},
        {7, "+ : +"},
        {10, "Off/Measure Start"},
        {13, "0"},
        {14, "Measurement duration"},
        {17, seconds},
        {29, "no"},
        {30, "no"},
        {31, "no"},
        {35, "indexed"},
        {36, "Top"},
        {39, "off"},
        {43, "off"},
        {47, "no"},
        {48, "no"},
        {49, "no"},
        {50, "no"},
        {51, "no"},
        {52, "no"},
        {54, folder.c_str()},
        {55, folder.c_str()},
        {56, folder.c_str()},
    };
    std::vector<uint8_t> record(PARAMSET_RECORD_SIZE, 0);
    for (const auto& [line, text] : fields)
    {
        int offset = 0, width = 0;
        EXPECT_TRUE(ParameterSetFieldOf(line, &offset, &width)) << line;
        EXPECT_TRUE(ParameterSets::PutField(record.data(), offset, width, text, false)) << line;
    }
    return record;
}
} // namespace

// The sensor's top rate, 5000 values/s, is no item of the rate list: a stored parameter set is
// the user's road to it. A set holding "5000/sec" in the settings file, applied through the
// dialog, makes the next measurement run at 5000/s: 2 s give 10001 rows, one run of the records
// the sensor sent.
TEST(ParameterSetRoad, AStoredSetBringsTheTopRate)
{
    CTempDir own;
    const std::string recordLog = own.File("records.txt");
    const std::string link = own.File("sensor");
    CUserMachine machine(
        {"--baud", "921600", "--calib", "2", "--mode", "angle", "--record-log", recordLog, "--link", link});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("werte");
    std::filesystem::create_directories(folder);
    const std::string settings = machine.dir.File("config") + "/Varnholt/TORMEDA.conf";
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    {
        CSettingsStore store{CString(settings.c_str())};
        const std::vector<uint8_t> set = TopRateSet("5000/sec", "2", folder);
        ASSERT_TRUE(store.WriteBinary("ParameterSets", "01. Top", set.data(), set.size()));
    }
    machine.prompt.m_responder = [](const CRecordingPromptService::Record& r)
    { return r.text == LangText(5520, 1000) ? IDOK : 0; };

    DWORD rate = 99;
    int hints = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
            ASSERT_NE(adjust, nullptr);
            CDialog::SetModalStartHook(
                [&](CDialog& d)
                {
                    if (auto* hint = dynamic_cast<CDlgSaveMwMessage*>(&d))
                    {
                        ++hints;
                        Click(hint->m_btnOK);
                        return;
                    }
                    auto* sets = dynamic_cast<CDlgParameterSets*>(&d);
                    if (!sets)
                    {
                        ADD_FAILURE() << "dialog " << d.GetTemplateId() << " opened";
                        d.EndDialog(IDCANCEL);
                        return;
                    }
                    Wait(200);
                    EXPECT_TRUE(PickRowStarting(sets->m_cbSets, "01. Top"));
                    Click(sets->m_btnUse);
                    Wait(1000);
                    Click(sets->m_btnClose);
                    if (sets->IsModal() && !sets->IsEnding())
                        sets->OnOK();
                });
            frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
            Wait(200);
            Click(adjust->m_btnParameterSets);
            Wait(500);
            CDialog::SetModalStartHook(nullptr);
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 15000));
            rate = adjust->m_psMeasureAdjust->iMeasureRate;
            EXPECT_EQ(adjust->m_cbRate.GetCurSel(), -1) << "the list offers no 5000/s";
            ASSERT_EQ(rate, 0u) << "the set's rate was not applied";
            // The rows as the comparison reads them: ';' between cells, '.' in numbers.
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            ASSERT_TRUE(Pick(docu->m_cmbColumnSeparator, 1));
            ASSERT_TRUE(Pick(docu->m_cmbDecimalSeparator, 1));

            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_TRUE(PumpUntil(
                [&] { return !Measuring(frame) && frame.m_bStorageDone && !FilesIn(folder, ".csv").empty(); },
                20000));
            Wait(500);
            SimRecords(machine.sim); // its record log is complete now
        });
    CDialog::SetModalStartHook(nullptr);
    EXPECT_EQ(code, 0);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
    // The apply's question only.
    EXPECT_EQ(machine.prompt.Records().size(), 1u);
    EXPECT_EQ(hints, 1) << "the storage hint of the measured values";

    const auto csv = FilesIn(folder, ".csv");
    ASSERT_EQ(csv.size(), 1u);
    const auto lines = Lines(csv[0]);
    size_t firstRow = 0;
    while (firstRow < lines.size() && lines[firstRow].rfind("#;", 0) != 0)
        ++firstRow;
    ++firstRow;
    size_t endRow = firstRow;
    while (endRow < lines.size() && !lines[endRow].empty())
        ++endRow;
    const auto rows = static_cast<long long>(endRow - firstRow);
    printf("rows: %lld at rate code %u\n", rows, static_cast<unsigned>(rate));
    for (size_t i = firstRow - 1; i < std::min(lines.size(), firstRow + 2); ++i)
        printf("  %s\n", lines[i].c_str());
    EXPECT_EQ(rows, 10001) << "2 s at 5000 values/s";
    EXPECT_GE(RowsInTheSensorsRecords(lines, firstRow, endRow, recordLog), 0);
}
