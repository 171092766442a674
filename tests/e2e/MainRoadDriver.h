#pragma once
// The whole program as a user starts it: the same run as main (services, application, frame,
// message loop), driven from inside its loop through its real windows, against the simulated
// sensor's program on a pseudo-terminal, with fresh settings, data and home folders. Shared by the
// road tests and the main-road benchmark; the including target defines TORMEDA_SENSOR_SIM.
#include "GuiFixture.h"
#include "SimProcess.h"
#include "TempDir.h"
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
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace e2e
{
// Runs the program's own events until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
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

inline void Wait(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// One start of the program (with args, "--Restart" for the instance Reset Views starts); drive
// runs inside its message loop with the frame, which is closed as the user closes it afterwards,
// whatever the road found. Answers the exit code.
inline int RunProgram(IPromptService& prompt, const std::function<void(CMainFrame&)>& drive,
                      const std::vector<CString>& args = {"tormeda"})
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
    return RunTormeda(args, run);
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
        tty = sim.Port(5000);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        // The restart lock and port lending live here: another test's program beside this one
        // must not meet them.
        const std::string runtime = dir.File("run");
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("HOME", dir.Path().c_str(), 1);
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // The sensor is reached through the simulator's link, which outlives a reconnection.
        setenv("TORMEDA_EXTRA_PORTS", (sim.Link() + "=Simulated sensor").c_str(), 1);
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
    std::string tty; // the simulator's link once it is up, else empty
    CTempDir dir;
    CRecordingPromptService prompt;
};

inline bool Connected(CMainFrame& frame)
{
    return frame.IsWindowVisible() && frame.m_bLayoutRestored && frame.m_bSensorInitialised &&
           !frame.m_bInitialising && frame.ZM_GetFlow() == ZM_STOP_MEASURE;
}

// A user's hands on the program's real controls.
inline void Click(CWnd& w)
{
    QTest::mouseClick(w.Host(), Qt::LeftButton, {},
                      QPoint(std::min(6, w.Host()->width() / 2), w.Host()->height() / 2));
    QApplication::processEvents();
}
inline void Type(CWnd& w, const QString& text)
{
    w.SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QApplication::processEvents();
}
// Opens the combo's list and clicks the row whose item data is data.
inline bool Pick(CKombiBox& w, DWORD data)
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

// Opens the combo's list and clicks the first row whose text begins with head, as a user picks
// a parameter set.
inline bool PickRowStarting(CComboBox& box, const char* head)
{
    auto* cb = qobject_cast<QComboBox*>(box.Host());
    int index = -1;
    for (int i = 0; cb && i < box.GetCount() && index < 0; ++i)
        if (box.GetLBText(i).Left(static_cast<int>(strlen(head))) == head)
            index = i;
    if (index < 0)
        return false;
    cb->showPopup();
    QAbstractItemView* view = cb->view();
    view->scrollTo(view->model()->index(index, 0));
    const QRect r = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(std::min(r.center().x(), view->viewport()->width() / 2), r.center().y()));
    QApplication::processEvents();
    return box.GetCurSel() == index;
}

inline std::vector<std::string> FilesIn(const std::string& dir, const std::string& ext)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ext)
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The line of a measured-value file's column heads ("#;..."), or its end when it has none.
inline std::vector<std::string>::const_iterator ColumnHeads(const std::vector<std::string>& lines)
{
    return std::find_if(lines.begin(), lines.end(),
                        [](const std::string& x) { return x.rfind("#;", 0) == 0; });
}

// The value rows of a measured-value file: from the column heads to the empty line.
inline long long ValueRows(const std::vector<std::string>& lines)
{
    const auto head = ColumnHeads(lines);
    if (head == lines.end())
        return -1;
    return std::find_if(head + 1, lines.end(), [](const std::string& x) { return x.empty(); }) - (head + 1);
}

// The index of a measured-value file's first value row.
inline size_t FirstValueRow(const std::vector<std::string>& lines)
{
    return static_cast<size_t>(ColumnHeads(lines) - lines.begin() + 1);
}

inline std::vector<std::string> Lines(const std::string& path)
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

// The fields of a line of a file written with ';' between its columns.
inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ';');)
        fields.push_back(field);
    return fields;
}

inline long long SimRecords(SimProcess& sim)
{
    // "ok stats records N dropped M"
    const std::string reply = sim.Command("stats");
    printf("simulator: %s\n", reply.c_str());
    long long records = -1, dropped = -1;
    if (sscanf(reply.c_str(), "ok stats records %lld dropped %lld", &records, &dropped) != 2)
        return -1;
    return records;
}

// Save Measvalue into path, the user naming it in the file dialog: the rows it stored (it is
// given until it holds points of them).
inline long long SaveMeasvalueRows(CMainFrame& frame, CUserMachine& machine, const std::string& path,
                                   int points)
{
    machine.prompt.QueuePath(CString(path.c_str()));
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
    PumpUntil([&] { return frame.m_bStorageDone && ValueRows(Lines(path)) >= points; }, 15000);
    Wait(300);
    return ValueRows(Lines(path));
}

// The measurement settings of the roads with a measurement: torque and angle at 5000 values/s,
// stopped after seconds, every value stored into folder, one limit on the torque's maximum
// that the simulated signal keeps. The rate list offers no 5000/s (the fastest it lists is
// 2500/s), so the rate goes into the record and the page is brought in line, as a stored
// parameter set does; the rest goes through the pages' controls.
// With rawTorque the torque is stored as the sensor sent it: four decimals, no averaging.
inline void SetUpMeasurement(CMainFrame& frame, const std::string& folder, double seconds,
                             bool storeDiagram = true, bool rawTorque = false)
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
    if (rawTorque)
    {
        ASSERT_TRUE(Pick(adjust->m_cbDecimals[0], 4));
        adjust->OnCbnSelchangeDecimals0();
        ASSERT_TRUE(Pick(adjust->m_cbAveraging[0], 0)); // one value
        adjust->OnCbnSelchangeAveraging0();
        EXPECT_EQ(r.sRows[0].iDecimals, 4u);
        EXPECT_EQ(r.sRows[0].iAveragingIndex, 0u);
    }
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

// The value rows against the records the simulated sensor put on the wire (its record log). The
// torque is stored unaveraged with four decimals, so a row holds the record's counts exactly.
struct CSentRecord
{
    int torque;
    long second;
};
struct CValueRow
{
    double torque;
    double angle;
};

inline std::vector<CSentRecord> SentRecords(const std::string& recordLog)
{
    std::vector<CSentRecord> sent;
    std::ifstream in(recordLog);
    unsigned counter = 0;
    CSentRecord r{};
    while (in >> counter >> r.torque >> r.second)
        sent.push_back(r);
    return sent;
}

// The torque and angle of the value rows [firstRow, endRow); false for a row without them.
inline bool TorqueAngleRows(const std::vector<std::string>& lines, size_t firstRow, size_t endRow,
                            std::vector<CValueRow>& rows)
{
    for (size_t i = firstRow; i < endRow; ++i)
    {
        const std::string& l = lines[i];
        const size_t a = l.find(';');
        const size_t b = a == std::string::npos ? a : l.find(';', a + 1);
        if (b == std::string::npos)
            return false;
        rows.push_back({std::strtod(l.c_str() + a + 1, nullptr), std::strtod(l.c_str() + b + 1, nullptr)});
    }
    return true;
}

// The indexes of sent from which rows are a run of consecutive records, none left out or
// doubled: the torque is the counts x 10 N·m / 20000 counts (less a tare the same for every row
// when tared, to the four decimals stored), the angle the 16-bit count x 0.25° carried on past
// each wrap, from an origin of the program's own. With torqueOnly the second value (a speed) is
// not compared. With angleAsSent the origin is the sensor's own (no angle reset): a short run of
// torque steps that recurs in the stream is then told apart by its angle.
inline std::vector<size_t> RunsInRecords(const std::vector<CValueRow>& rows,
                                         const std::vector<CSentRecord>& sent, bool tared = false,
                                         bool torqueOnly = false, bool angleAsSent = false)
{
    const auto angleOffset = [](const CValueRow& row, const CSentRecord& rec)
    { return (std::llround(row.angle / 0.25) - rec.second) & 0xFFFF; };
    const auto matchesAt = [&](size_t k)
    {
        const long long offset = angleAsSent ? 0 : angleOffset(rows[0], sent[k]);
        const double tare = tared ? sent[k].torque * 0.0005 - rows[0].torque : 0.0;
        for (size_t j = 0; j < rows.size(); ++j)
            if (std::fabs(rows[j].torque + tare - sent[k + j].torque * 0.0005) > (tared ? 1.5e-4 : 1e-6) ||
                (!torqueOnly && angleOffset(rows[j], sent[k + j]) != offset))
                return false;
        return true;
    };
    std::vector<size_t> found;
    for (size_t k = 0; !rows.empty() && k + rows.size() <= sent.size(); ++k)
        if (matchesAt(k))
            found.push_back(k);
    return found;
}

// The rows must be one run of the records the sensor sent (see RunsInRecords), found once.
// Answers the log's index of the first row's record, -1 when the rows are no such run.
inline long long RowsInTheSensorsRecords(const std::vector<std::string>& lines, size_t firstRow,
                                         size_t endRow, const std::string& recordLog, bool torqueOnly = false,
                                         bool angleAsSent = false)
{
    const std::vector<CSentRecord> sentRecords = SentRecords(recordLog);
    std::vector<CValueRow> rows;
    if (!TorqueAngleRows(lines, firstRow, endRow, rows))
    {
        ADD_FAILURE() << "a row without torque and angle";
        return -1;
    }
    if (rows.empty() || sentRecords.size() < rows.size())
    {
        ADD_FAILURE() << rows.size() << " rows, " << sentRecords.size() << " records sent";
        return -1;
    }
    const std::vector<size_t> found = RunsInRecords(rows, sentRecords, false, torqueOnly, angleAsSent);
    printf("records: the sensor's log holds %zu records; the rows match it from record", sentRecords.size());
    for (size_t k : found)
        printf(" %zu", k);
    printf("\n");
    if (found.size() != 1)
    {
        ADD_FAILURE() << "the rows are not one run of the records the sensor sent";
        return -1;
    }
    const CSentRecord& first = sentRecords[found[0]];
    const CSentRecord& last = sentRecords[found[0] + rows.size() - 1];
    printf("  first row: torque %.4f N·m from %d counts, angle %.2f ° from %ld; last row: torque %.4f N·m "
           "from %d counts, angle %.2f ° from %ld\n",
           rows.front().torque, first.torque, rows.front().angle, first.second, rows.back().torque,
           last.torque, rows.back().angle, last.second);
    return static_cast<long long>(found[0]);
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

inline CString FieldText(CWnd& w)
{
    CString text;
    w.GetWindowText(text);
    return text;
}

// The number a display field shows ("2,6950 N·m" or "2.6950 N·m"); NaN when it shows none.
inline double ShownNumber(CWnd& field)
{
    std::string text = FieldText(field).str();
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? std::nan("") : v;
}

// The window's thread busy for one long turn, as on a loaded or swapping desktop.
inline void BusyFor(std::chrono::milliseconds ms)
{
    const auto end = std::chrono::steady_clock::now() + ms;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

// When the clock of a polled run with a duration stop ends it at the latest: the wall-clock second
// after its stop time. Its last point, the duration after the start, ends it earlier.
inline std::chrono::steady_clock::time_point ClockStopOf(const CMainFrame& frame)
{
    const auto stop = std::chrono::system_clock::time_point(std::chrono::seconds(frame.m_tStopTime + 1));
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  stop - std::chrono::system_clock::now());
}

inline CDlgMeasureDiagram* MeasurePage(CMainFrame& frame)
{
    return dynamic_cast<CDlgMeasureDiagram*>(frame.m_sPointer.pDlgMeasureDiagram);
}

inline bool Measuring(CMainFrame& frame)
{
    CDlgMeasureDiagram* page = MeasurePage(frame);
    return page && page->IsMeasurementRunning();
}

// The measurement page in front with its trigger armed, ready for Start; the page in *page.
// Trigger arms the start and stop conditions (the stop after a duration is one).
inline void ArmTrigger(CMainFrame& frame, CDlgMeasureDiagram** page)
{
    frame.ShowPage(IDD_DLG_MEASURE_DIAGRAM);
    Wait(200);
    *page = MeasurePage(frame);
    ASSERT_NE(*page, nullptr);
    ASSERT_TRUE((*page)->m_btnTrigger.IsWindowEnabled());
    Click((*page)->m_btnTrigger);
    ASSERT_TRUE(PumpUntil([&] { return (*page)->m_psMsureDgrm->bTrggrArmed == 1; }, 3000));
    Wait(300);
}

// On the measurement page as the user does: Trigger, then Start, the start event the condition
// "Off/Measure Start" waits for.
inline void PressStart(CMainFrame& frame)
{
    CDlgMeasureDiagram* page = nullptr;
    ArmTrigger(frame, &page);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(page->m_btnStart.IsWindowEnabled());
    Click(page->m_btnStart);
    ASSERT_TRUE(PumpUntil([&] { return Measuring(frame); }, 3000));
}

// The measurement settings' stop after a number of values, typed in as the user does.
inline void SetCountStop(CMainFrame& frame, const char* count)
{
    frame.ShowPage(IDD_DLG_MEASURE_ADJUST);
    Wait(100);
    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
    ASSERT_NE(adjust, nullptr);
    ASSERT_TRUE(Pick(adjust->m_cbStopSource, 6)); // number of measurements
    adjust->OnCbnSelchangeStopSource();
    Type(adjust->m_edStopCount, count);
    EXPECT_DOUBLE_EQ(adjust->m_psMeasureAdjust->dStopCount, std::strtod(count, nullptr));
}

// The page of dialog id brought up as a user does: the frame takes one page switch per 50 ms and
// drops a request that comes sooner (its timer may run late on a busy machine), so the user asks
// again until the page is shown. True when it is.
inline bool ShowPageNow(CMainFrame& frame, UINT id)
{
    return PumpUntil(
        [&]
        {
            frame.ShowPage(static_cast<int>(id));
            return frame.GetCurrentPageId() == static_cast<int>(id);
        },
        5000);
}

inline CDlgDocumentation* DocumentationPage(CMainFrame& frame)
{
    frame.ShowPage(IDD_DLG_DOCUMENTATION);
    Wait(100);
    return dynamic_cast<CDlgDocumentation*>(frame.m_sPointer.pDlgDocumentation);
}

} // namespace e2e
