// The whole program as a user starts it: the same run as main (services, application, frame,
// message loop), driven from inside its loop through its real windows, against the simulated
// sensor's program on a pseudo-terminal, with fresh settings, data and home folders.
#include "GuiFixture.h"
#include "SimProcess.h"
#include "TempDir.h"
#include <poll.h>
#include <spawn.h>

#include "app/frame/CMainFrame.h"
#include "app/frame/CProgramServices.h"
#include "app/frame/CTormedaApp.h"
#include "app/frame/FrameIds.h"
#include "app/frame/RunTormeda.h"
#include "display/CAFormDiagram.h"
#include "display/CAFormDisplay.h"
#include "display/CAFormLight.h"
#include "display/chart/CXGraph.h"
#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgMeasureDiagram.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "storage/CDocumentationStorage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QResizeEvent>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace
{
// Runs the program's own events until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Wait(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// One start of the program; drive runs inside its message loop with the frame, which is closed
// as the user closes it afterwards, whatever the road found. Answers the exit code.
int RunProgram(IPromptService& prompt, const std::function<void(CMainFrame&)>& drive)
{
    CProgramRun run;
    run.pPrompt = &prompt;
    run.started = [&](CProgramServices&, CTormedaApp& app)
    {
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        QTimer::singleShot(0,
                           [frame, &drive]
                           {
                               if (frame)
                                   drive(*frame);
                               if (AfxGetMainWnd())
                                   AfxGetMainWnd()->PostMessage(WM_CLOSE);
                           });
    };
    return RunTormeda({"tormeda"}, run);
}

// A user's machine: the simulated sensor on its terminal as the one extra port, and folders of
// its own that outlive one start of the program.
struct CUserMachine
{
    explicit CUserMachine(const std::vector<std::string>& simArgs) : sim(simArgs)
    {
        // A desktop of 1600 x 1200, larger than the frame's smallest size, so that a layout the
        // user chose is not the screen's.
        if (!qApp && std::string(getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "") == "offscreen")
        {
            const std::string config = dir.File("screens.json");
            FILE* f = fopen(config.c_str(), "w");
            fputs("{\"screens\": [{\"name\": \"main\", \"x\": 0, \"y\": 0, \"width\": 1600, "
                  "\"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
                  f);
            fclose(f);
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        }
        GuiFixture::App();
        tty = sim.FirstLine(5000);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        setenv("HOME", dir.Path().c_str(), 1);
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // With --link the sensor is reached through the link, which outlives a reconnection.
        std::string port = tty;
        for (size_t i = 0; i + 1 < simArgs.size(); ++i)
            if (simArgs[i] == "--link")
                port = simArgs[i + 1];
        setenv("TORMEDA_EXTRA_PORTS", (port + "=Simulated sensor").c_str(), 1);
        InstallPreTranslateFilter();
    }
    ~CUserMachine()
    {
        unsetenv("TORMEDA_EXTRA_PORTS");
        QApplication::processEvents();
    }
    // One start of the program; drive runs inside its message loop with the frame. Answers the
    // exit code.
    int Start(const std::function<void(CMainFrame&)>& drive) { return RunProgram(prompt, drive); }
    CString Setting(const char* section, const char* key)
    {
        CSettingsStore store(CString((dir.File("config") + "/Varnholt/TORMEDA.conf").c_str()));
        return store.GetString(section, key, "<none>");
    }
    int IntSetting(const char* section, const char* key)
    {
        CSettingsStore store(CString((dir.File("config") + "/Varnholt/TORMEDA.conf").c_str()));
        return store.GetInt(section, key, -1);
    }

    SimProcess sim;
    std::string tty;
    CTempDir dir;
    CRecordingPromptService prompt;
};

bool Connected(CMainFrame& frame)
{
    return frame.IsWindowVisible() && frame.m_bLayoutRestored && frame.m_bSensorInitialised &&
           !frame.m_bInitialising && frame.ZM_GetFlow() == ZM_STOP_MEASURE;
}

// A user's hands on the program's real controls.
void Click(CWnd& w)
{
    QTest::mouseClick(w.Host(), Qt::LeftButton, {},
                      QPoint(std::min(6, w.Host()->width() / 2), w.Host()->height() / 2));
    QApplication::processEvents();
}
void Type(CWnd& w, const QString& text)
{
    w.SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QApplication::processEvents();
}
// Opens the combo's list and clicks the row whose item data is data.
bool Pick(CKombiBox& w, DWORD data)
{
    auto* cb = qobject_cast<QComboBox*>(w.Host());
    CKombiBox* list = &w;
    if (!cb || !list)
        return false;
    const int index = list->FindItemData(data);
    if (index < 0)
        return false;
    cb->showPopup();
    QAbstractItemView* view = cb->view();
    const QRect r = view->visualRect(view->model()->index(index, 0));
    const QPoint at(std::min(r.center().x(), view->viewport()->width() / 2), r.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return list->GetCurSel() == index;
}

std::vector<std::string> FilesIn(const std::string& dir, const std::string& ext)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ext)
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The value rows of a measured-value file: from the column heads ("#;...") to the empty line.
long long ValueRows(const std::vector<std::string>& lines)
{
    const auto head =
        std::find_if(lines.begin(), lines.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; });
    if (head == lines.end())
        return -1;
    return std::find_if(head + 1, lines.end(), [](const std::string& x) { return x.empty(); }) - (head + 1);
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = all.str(), line;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

long long SimRecords(SimProcess& sim)
{
    // "ok stats records N dropped M"
    const std::string reply = sim.Command("stats");
    printf("simulator: %s\n", reply.c_str());
    long long records = -1, dropped = -1;
    if (sscanf(reply.c_str(), "ok stats records %lld dropped %lld", &records, &dropped) != 2)
        return -1;
    return records;
}

// The measurement settings of the roads with a measurement: torque and angle at 5000 values/s,
// stopped after seconds, every value stored into folder, one limit on the torque's maximum
// that the simulated signal keeps. The rate list offers no 5000/s (the fastest it lists is
// 2500/s), so the rate goes into the record and the page is brought in line, as a stored
// parameter set does; the rest goes through the pages' controls.
void SetUpMeasurement(CMainFrame& frame, const std::string& folder, double seconds, bool storeDiagram = true)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    MeasureAdjustStruct& r = *adjust->m_psMeasureAdjust;
    if (r.bAngleOn != 1)
    {
        Click(adjust->m_chkAngle);
        Wait(1500); // the sensor switches to angle
    }
    ASSERT_EQ(r.bAngleOn, 1);
    ASSERT_EQ(r.bTorqueOn, 1);
    r.iMeasureRate = 0;
    adjust->UpdateSamplePeriod();
    r.iTimeUnitTextId = static_cast<DWORD>(CMeasureAdjustSettings::GetMeasureRateTimeUnit(0));
    adjust->UpdateControls();
    frame.SetHighSampleRate(true);
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 5)); // measurement duration
    adjust->OnCbnSelchangeStopSource();
    Type(adjust->m_edStopDuration, QString::number(seconds));
    EXPECT_DOUBLE_EQ(r.dStopDuration, seconds);
    if (adjust->m_chkLimit[0].GetCheck() != BST_CHECKED)
        Click(adjust->m_chkLimit[0]);
    ASSERT_TRUE(Pick(adjust->m_cbLimitMeasurand[0], 0)); // torque
    Type(adjust->m_edLimit[0], "-100000");
    Type(adjust->m_edLimit[1], "100000");
    EXPECT_EQ(adjust->m_strIOUpperLimitOfMeasurand1, "100000");

    frame.ShowPage(IDD_DLG_DOCUMENTATION);
    Wait(100);
    auto* docu = dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
    ASSERT_NE(docu, nullptr);
    // The user who switches a storage on has asked not to be told about it again.
    docu->m_psDocumentation->sAutoStorageMW.bShowHint = 0;
    docu->m_psDocumentation->sAutoStorageIONIO.bShowHint = 0;
    std::filesystem::create_directories(folder);
    const CString dir(folder.c_str());
    docu->m_brwMWDir.SetPathName(dir);
    docu->m_brwIONIODir.SetPathName(dir);
    docu->m_brwDMDir.SetPathName(dir);
    ASSERT_TRUE(Pick(docu->m_cmbColumnSeparator, 1));  // ';'
    ASSERT_TRUE(Pick(docu->m_cmbDecimalSeparator, 1)); // '.'
    ASSERT_TRUE(Pick(docu->m_cmbMWStorage, 2));        // each measurement with its own index
    ASSERT_TRUE(Pick(docu->m_cmbIONIOStorage, 1));     // all into one file
    ASSERT_TRUE(Pick(docu->m_cmbDMStorage, storeDiagram ? DOCU_AUTO_STORAGE_DM_AUTO_INDEXED : 0));
    EXPECT_EQ(docu->MWTargetDirectory, dir);
    EXPECT_EQ(docu->m_psDocumentation->sAutoStorageMW.iSelected, 2u);
    EXPECT_EQ(docu->m_psDocumentation->sAutoStorageIONIO.iSelected, 1u);
    EXPECT_EQ(docu->m_psDocumentation->sAutoStorageDM.iSelected,
              static_cast<DWORD>(storeDiagram ? DOCU_AUTO_STORAGE_DM_AUTO_INDEXED : 0));
    EXPECT_EQ(docu->m_psDocumentation->ColumnSeparatorIndex, 1u);
    EXPECT_EQ(docu->m_psDocumentation->DecimalSeparatorIndex, 1u);
}

// The sizes a widget is given, in order.
class CResizeLog : public QObject
{
public:
    explicit CResizeLog(QWidget* w) : m_w(w) { w->installEventFilter(this); }
    ~CResizeLog() override
    {
        if (m_w)
            m_w->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(e)->size());
        return false;
    }
    std::vector<QSize> sizes;

private:
    QPointer<QWidget> m_w;
};

CString FieldText(CWnd& w)
{
    CString text;
    w.GetWindowText(text);
    return text;
}

CDlgMeasureDiagram* MeasurePage(CMainFrame& frame)
{
    return dynamic_cast<CDlgMeasureDiagram*>(frame.m_sPointer.pDlgMeasureDiagram);
}

bool Measuring(CMainFrame& frame)
{
    CDlgMeasureDiagram* page = MeasurePage(frame);
    return page && page->IsMeasurementRunning();
}

// On the measurement page as the user does: Trigger arms the start and stop conditions (the
// stop after a duration is one), Start is the start event the condition "Off/Measure Start"
// waits for.
void PressStart(CMainFrame& frame)
{
    frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
    Wait(200);
    CDlgMeasureDiagram* page = MeasurePage(frame);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->m_btnTrigger.IsWindowEnabled());
    Click(page->m_btnTrigger);
    ASSERT_TRUE(PumpUntil([&] { return page->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
    Wait(300);
    ASSERT_TRUE(page->m_btnStart.IsWindowEnabled());
    Click(page->m_btnStart);
    ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
}

} // namespace

// First start: the start-up dialog searches and finds the sensor at 115200, then the frame shows
// the page a first start shows, with the initialisation's frames in the send/receive window.
TEST(MainRoad, FirstStartSearchesFindsTheSensorAndShowsTheFrame)
{
    CUserMachine machine({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    CString port;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return frame.m_dlgStartUp.IsCreated(); }, 5000));
            EXPECT_TRUE(frame.m_dlgStartUp.IsWindowVisible());
            EXPECT_FALSE(frame.IsWindowVisible());
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            EXPECT_FALSE(frame.m_dlgStartUp.IsWindowVisible());
            // Without stored settings the measurement settings come first.
            EXPECT_EQ(frame.GetCurrentPageId(), static_cast<int>(IDD_DLG_MEASURE_ADJUST));
            port = frame.m_strCurrentDspName;
            EXPECT_GE(port.Find(machine.tty.c_str()), 0) << port.GetString();
            Wait(500);
            const QString trace = qobject_cast<QTextEdit*>(frame.m_dlgTrace.m_richEdit.Host())->toPlainText();
            const int before = trace.indexOf("COM_ActivateComPort \t\tBefore Set COM Configs");
            const int after = trace.indexOf("COM_ActivateComPort \t\tAfter  Set COM Configs");
            EXPECT_GE(before, 0);
            EXPECT_GT(after, before);
            EXPECT_GT(trace.indexOf("OK Byte:", after > 0 ? after : 0), after);
            printf("first start: connected to '%s', trace of %lld characters\n", port.GetString(),
                   static_cast<long long>(trace.size()));
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(machine.Setting("DespiteReset", "LastUsedComPort"), port);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// Close and start again: the exit code is 0, the settings file keeps the measurement settings, the
// port last used and the window layout, and the next start restores them and connects to the same
// port without a question. The very first run of a user leaves the layout to the second, as the
// first-run marker says, so the road starts from a second run.
TEST(MainRoad, ClosedAndStartedAgainTheProgramComesBackAsLeft)
{
    CUserMachine machine({"--baud", "115200", "--calib", "2"});
    ASSERT_FALSE(machine.tty.empty());
    ASSERT_EQ(machine.Start([](CMainFrame& frame) { PumpUntil([&] { return Connected(frame); }, 30000); }),
              0);

    CString port;
    const int left = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            port = frame.m_strCurrentDspName;
            frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
            frame.MainWindow()->resize(1100, 900);
            Wait(300);
        });
    EXPECT_EQ(left, 0);
    EXPECT_EQ(machine.Setting("DespiteReset", "LastUsedComPort"), port);
    EXPECT_EQ(machine.IntSetting("AllViewState\\Configs", "ActivDisplayMenu"), 138);

    const int again = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            EXPECT_EQ(frame.m_strCurrentDspName, port);
            EXPECT_EQ(frame.GetCurrentPageId(), static_cast<int>(IDD_DLG_MEASURE_DIAGRAM));
            EXPECT_EQ(frame.MeasureAdjustPage()->m_iRecordRestored, RECORD_CHECK_WORDS_VALID);
            const QSize size = frame.MainWindow()->size();
            EXPECT_EQ(size, QSize(1100, 900));
            printf("started again: port '%s', page %d, window %dx%d\n", frame.m_strCurrentDspName.GetString(),
                   frame.GetCurrentPageId(), size.width(), size.height());
        });
    EXPECT_EQ(again, 0);
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// A measurement as a user makes one: settings on the pages, Start on the measurement page, and
// after its duration the files the storage settings ask for, with one row per value the sensor
// sent.
TEST(MainRoad, AMeasurementRunsItsDurationAndLeavesItsFiles)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");

    long long sent = -1;
    long long atStart = -1;
    int points = 0;
    std::vector<QSize> diagramSizes;
    int ionio = -2;
    QRgb lamp = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 10);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            const long long before = SimRecords(machine.sim);
            ASSERT_GE(before, 0);
            const auto started = std::chrono::steady_clock::now();
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            atStart = SimRecords(machine.sim) - before;

            // While it runs: the torque's value field changes at most every 100 ms, the diagram grows.
            auto* torque = dynamic_cast<CAFormDisplay*>(frame.GetDisplayView(0));
            CAFormDiagram* diagram = frame.DiagramView();
            ASSERT_NE(torque, nullptr);
            ASSERT_NE(diagram, nullptr);
            CString lastText = FieldText(torque->m_editValue);
            auto lastChange = std::chrono::steady_clock::now();
            long long shortestMs = 1000000;
            int changes = 0;
            int lastPoints = diagram->GetPointCount();
            ASSERT_NE(diagram->m_pGraphicDisplay, nullptr);
            CResizeLog chartLog(diagram->m_pGraphicDisplay->GetChart()->Host());
            const std::vector<QSize>& chartSizes = chartLog.sizes;
            int growths = 0;
            const bool ended = PumpUntil(
                [&]
                {
                    const auto now = std::chrono::steady_clock::now();
                    const CString text = FieldText(torque->m_editValue);
                    if (text != lastText)
                    {
                        if (changes > 0)
                            shortestMs = std::min<long long>(
                                shortestMs,
                                std::chrono::duration_cast<std::chrono::milliseconds>(now - lastChange)
                                    .count());
                        ++changes;
                        lastText = text;
                        lastChange = now;
                    }
                    if (diagram->GetPointCount() > lastPoints)
                    {
                        ++growths;
                        lastPoints = diagram->GetPointCount();
                        points = lastPoints;
                    }
                    return !Measuring(frame);
                },
                20000);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            ASSERT_TRUE(ended) << "still measuring after 20 s";
            EXPECT_GE(took, 9.5);
            EXPECT_LE(took, 14.0);
            EXPECT_GE(changes, 20) << "the torque display hardly changed";
            EXPECT_GE(shortestMs, 95) << "the torque display changed faster than every 100 ms";
            EXPECT_GE(growths, 20) << "the diagram did not grow while measuring";
            printf("measurement: %.1f s, torque display changed %d times (shortest gap %lld ms), diagram "
                   "grew %d "
                   "times to %d points\n",
                   took, changes, shortestMs, growths, diagram->GetPointCount());

            // The files are written after the end; the pacing thread finishes them.
            Wait(3000);
            // The diagram is laid out at its output size while its bitmap is written, then goes back.
            PumpUntil([&] { return frame.m_bStorageDone && !FilesIn(folder, ".bmp").empty(); }, 20000);
            diagramSizes = chartSizes;
            Wait(500);
            sent = SimRecords(machine.sim) - before;
            ionio = frame.m_pTreeCtrlStruct ? frame.m_pTreeCtrlStruct->CheckState[4] : -2;
            if (auto* light = dynamic_cast<CAFormLight*>(frame.m_sPointer.pLight); light && light->m_pLamp)
            {
                const QImage shot = light->m_pLamp->Host()->grab().toImage();
                lamp = shot.pixel(shot.width() / 2, shot.height() / 2);
            }
        });
    EXPECT_EQ(code, 0);

    // The measured values: a header by the storage settings, then one row per value sent.
    const auto csv = FilesIn(folder, ".csv");
    std::string values, results;
    for (const std::string& f : csv)
    {
        const auto l = Lines(f);
        (std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; }) !=
                 l.end()
             ? values
             : results) = f;
    }
    ASSERT_FALSE(values.empty()) << csv.size() << " csv files in " << folder;
    const auto lines = Lines(values);
    // The rows follow the column heads ("#;...") up to the empty line before the stop line.
    size_t firstRow = 0;
    while (firstRow < lines.size() && lines[firstRow].rfind("#;", 0) != 0)
        ++firstRow;
    ++firstRow;
    size_t endRow = firstRow;
    while (endRow < lines.size() && !lines[endRow].empty())
        ++endRow;
    const long long rows = static_cast<long long>(endRow - firstRow);
    // The sensor streams from the arming on; the rows are the values from the start event for the
    // duration: 1 + 10 s x 5000/s, all of which the sensor sent.
    printf("rows: the sensor sent %lld records (%lld of them before Start), the file holds %lld rows, the "
           "diagram %d points\n",
           sent, atStart, rows, points);
    for (size_t i = firstRow - 1; i < std::min<size_t>(lines.size(), firstRow + 2); ++i)
        printf("  %s\n", lines[i].c_str());
    if (endRow > firstRow)
    {
        printf("  ...\n  %s\n", lines[endRow - 1].c_str());
    }
    EXPECT_EQ(rows, 50001);
    EXPECT_EQ(rows, points);
    EXPECT_LE(rows, sent - atStart + 500) << "more rows than values sent after Start";
    ASSERT_LT(firstRow, lines.size());
    EXPECT_NE(lines[firstRow].find(';'), std::string::npos) << lines[firstRow];
    EXPECT_NE(lines[firstRow].find('.'), std::string::npos) << lines[firstRow];
    EXPECT_EQ(lines[firstRow].find(','), std::string::npos) << lines[firstRow];

    // The diagram's bitmap reads back with the diagram's size.
    const auto bmp = FilesIn(folder, ".bmp");
    ASSERT_EQ(bmp.size(), 1u);
    QImage image(QString::fromStdString(bmp[0]));
    ASSERT_FALSE(image.isNull());
    printf("diagram: %s %dx%d; the chart's sizes after Start:", bmp[0].c_str(), image.width(),
           image.height());
    for (const QSize& size : diagramSizes)
        printf(" %dx%d", size.width(), size.height());
    printf("\n");
    EXPECT_NE(std::find(diagramSizes.begin(), diagramSizes.end(), image.size()), diagramSizes.end())
        << "the bitmap has a size the diagram never had";

    // The IO/NIO row and the lamp agree: IO, green.
    ASSERT_FALSE(results.empty()) << "no IO/NIO file";
    const auto resultLines = Lines(results);
    for (const auto& l : resultLines)
        printf("  io/nio: %s\n", l.c_str());
    ASSERT_FALSE(resultLines.empty());
    EXPECT_NE(resultLines.back().find("IO"), std::string::npos);
    EXPECT_EQ(resultLines.back().find("NIO"), std::string::npos);
    EXPECT_GT(qGreen(lamp), qRed(lamp) + 50) << std::hex << lamp << " state " << ionio;
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

// The sensor lost in the middle of a measurement: the measurement ends, the rows so far are
// stored, one message tells it, the program goes on and finds the sensor again once it is back.
TEST(MainRoad, TheSensorLostInAMeasurementEndsItAndIsFoundAgain)
{
    const std::string link = "/tmp/tormeda-e2e-link-" + std::to_string(getpid());
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link", link});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int points = 0;
    size_t messagesAtEnd = 0;
    bool foundAgain = false;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            SetUpMeasurement(frame, folder, 30);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            PressStart(frame);
            if (::testing::Test::HasFatalFailure())
            {
                return;
            }
            Wait(2000);
            EXPECT_EQ(machine.sim.Command("disconnect"), "ok disconnect");
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000))
                << "still measuring without the sensor";
            points = frame.DiagramView()->GetPointCount();
            PumpUntil([&] { return frame.m_bStorageDone && !FilesIn(folder, ".csv").empty(); }, 10000);
            Wait(2000);
            messagesAtEnd = machine.prompt.Records().size();
            EXPECT_TRUE(frame.IsWindowVisible());

            const std::string again = machine.sim.FirstLine(100); // nothing more is said before reconnect
            EXPECT_TRUE(again.empty()) << again;
            const std::string tty = machine.sim.Command("reconnect");
            EXPECT_FALSE(tty.empty());
            EXPECT_EQ(machine.sim.FirstLine(5000), "ok reconnect");
            foundAgain = PumpUntil([&] { return Connected(frame) && frame.m_bSensorInitialised; }, 30000);
            printf("lost sensor: %d points when it went, %zu message(s), found again on %s: %s\n", points,
                   messagesAtEnd, tty.c_str(), foundAgain ? "yes" : "no");
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(foundAgain);
    EXPECT_GT(points, 5000);
    const auto csv = FilesIn(folder, ".csv");
    long long rows = -1;
    for (const std::string& f : csv)
    {
        const auto lines = Lines(f);
        const auto head = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& x) { return x.rfind("#;", 0) == 0; });
        if (head != lines.end())
            rows = std::find_if(head + 1, lines.end(), [](const std::string& x) { return x.empty(); }) -
                   (head + 1);
    }
    printf("lost sensor: the file holds %lld rows, the diagram had %d points\n", rows, points);
    // A measurement that broke off leaves out its last point, which may be cut.
    EXPECT_GE(rows, points - 1);
    EXPECT_LE(rows, points);
    EXPECT_EQ(messagesAtEnd, 1u);
    for (const auto& r : machine.prompt.Records())
        printf("  message: %s\n", r.text.GetString());
    unlink(link.c_str());
}

// The storage folder turns unwritable before the end write (a file-size limit stands in for a
// full disk, since the tests run as root): one message at once, and Save Measvalue into another
// folder afterwards stores every row.
TEST(MainRoad, AFailedEndWriteIsToldOnceAndSaveMeasvalueStoresEveryRow)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    const std::string other = machine.dir.File("elsewhere");
    std::filesystem::create_directories(other);
    const std::string saved = other + "/saved.csv";
    struct rlimit unlimited = {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    int points = 0;
    size_t messagesAtEnd = 0;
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
            // No file may grow beyond 64 KiB from here on: the rows of 3 s do not fit.
            struct rlimit limit = unlimited;
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000));
            points = frame.DiagramView()->GetPointCount();
            PumpUntil([&] { return !machine.prompt.Records().empty(); }, 3000);
            Wait(1500);
            messagesAtEnd = machine.prompt.Records().size();
            setrlimit(RLIMIT_FSIZE, &unlimited);
            PumpUntil([&] { return frame.m_bStorageDone; }, 5000);

            machine.prompt.QueuePath(CString(saved.c_str()));
            frame.SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
            EXPECT_TRUE(PumpUntil(
                [&] { return frame.m_bStorageDone && ValueRows(Lines(saved)) >= points - 1; }, 15000));
            Wait(500);
        });
    setrlimit(RLIMIT_FSIZE, &unlimited);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(code, 0);
    size_t messages = 0;
    for (const auto& r : machine.prompt.Records())
    {
        printf("  %s: %s\n", r.kind == CRecordingPromptService::Record::Message ? "message" : "chooser",
               r.text.GetString());
        messages += r.kind == CRecordingPromptService::Record::Message ? 1 : 0;
    }
    EXPECT_EQ(messagesAtEnd, 1u);
    EXPECT_EQ(messages, 1u) << "Save Measvalue told of a failure";
    long long failedRows = -1;
    for (const std::string& f : FilesIn(folder, ".csv"))
        failedRows = std::max(failedRows, ValueRows(Lines(f)));
    const long long savedRows = ValueRows(Lines(saved));
    printf(
        "unwritable folder: the diagram had %d points, the cut file %lld rows, Save Measvalue stored %lld\n",
        points, failedRows, savedRows);
    EXPECT_EQ(points, 15001);
    EXPECT_EQ(savedRows, points);
    EXPECT_LT(failedRows, savedRows);
}

// The program of the kill road, in a process of its own (this test binary started again): it
// measures into the folder it is given and tells its diagram's point count until it is killed.
TEST(MainRoadChild, MeasuresUntilKilled)
{
    const char* folder = getenv("TORMEDA_E2E_KILL_FOLDER");
    if (!folder)
    {
        GTEST_SKIP() << "run by the kill road only";
    }
    GuiFixture::App();
    InstallPreTranslateFilter();
    CRecordingPromptService prompt;
    RunProgram(prompt,
               [&](CMainFrame& frame)
               {
                   ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                   SetUpMeasurement(frame, folder, 30, false);
                   if (::testing::Test::HasFatalFailure())
                   {
                       return;
                   }
                   PressStart(frame);
                   for (int i = 0; i < 400 && Measuring(frame); ++i)
                   {
                       Wait(100);
                       printf("points %d\n", frame.DiagramView()->GetPointCount());
                       fflush(stdout);
                   }
               });
}

// The program killed (SIGKILL) in the middle of a measurement: the recovery file beside the
// measured-value file holds every row up to its last flush, whole and in order.
TEST(MainRoad, KilledInAMeasurementTheRecoveryFileKeepsTheRows)
{
    CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle"});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("measurements");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=MainRoadChild.MeasuresUntilKilled";
    char* argv[] = {self.data(), filter.data(), nullptr};
    setenv("TORMEDA_E2E_KILL_FOLDER", folder.c_str(), 1);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    unsetenv("TORMEDA_E2E_KILL_FOLDER");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ASSERT_EQ(spawned, 0);

    // Reads the child's lines until it has measured for about 2.5 s.
    int points = 0;
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (points < 12500 && std::chrono::steady_clock::now() < end)
    {
        pollfd p = {out[0], POLLIN, 0};
        char ch = 0;
        if (poll(&p, 1, 1000) <= 0)
            continue;
        if (read(out[0], &ch, 1) != 1)
            break;
        if (ch != '\n')
        {
            line += ch;
            continue;
        }
        sscanf(line.c_str(), "points %d", &points);
        line.clear();
    }
    std::string partial;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().string().ends_with(".csv.partial"))
            partial = e.path().string();
    const long long before = partial.empty() ? -1 : ValueRows(Lines(partial));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before the kill";
    ASSERT_GE(points, 12500) << "the child did not measure";
    ASSERT_FALSE(partial.empty()) << "no recovery file in " << folder;

    const auto lines = Lines(partial);
    const long long rows = ValueRows(lines);
    printf(
        "killed: %d points measured, the recovery file held %lld rows just before the kill and %lld after\n",
        points, before, rows);
    EXPECT_GE(rows, before);
    // Flushed once a second: at most that much of 5000 values/s (and the last tick's) is missing.
    EXPECT_GE(rows, points - 5000 * 2);
    EXPECT_LE(rows, points + 5000);
    // Whole rows in order, numbered from 0.
    const auto head =
        std::find_if(lines.begin(), lines.end(), [](const std::string& x) { return x.rfind("#;", 0) == 0; });
    ASSERT_NE(head, lines.end());
    long long expected = 0;
    for (auto it = head + 1; it != lines.end() && !it->empty(); ++it, ++expected)
    {
        long long number = -1;
        const int fields = sscanf(it->c_str(), "%lld;", &number);
        const size_t separators = static_cast<size_t>(std::count(it->begin(), it->end(), ';'));
        if (fields != 1 || number != expected || separators != 3)
        {
            ADD_FAILURE() << "row " << expected << " reads '" << *it << "'";
            break;
        }
    }
}
