// The storage control as the frame's base: its two save commands, their update and the pacing
// thread's message reach it through the frame's message map.
#include "FrameTestSupport.h"

#include "display/CAFormDiagram.h"
#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/MeasureAdjustStruct.h"

#include <QTreeWidgetItem>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
COLORREF ColourOf(const QBrush& brush)
{
    const QColor c = brush.color();
    return RGB(c.red(), c.green(), c.blue());
}

// The value rows of a measured-value or recovery file, each without its row number: those after
// the column line ("#" and the separator).
std::vector<std::string> RowsAfterTheNumber(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> rows;
    char separator = 0;
    for (std::string line; std::getline(in, line);)
    {
        if (separator != 0 && (line.empty() || line == "\r"))
            break;
        if (separator != 0)
            rows.push_back(line.substr(line.find(separator) + 1));
        else if (line.size() > 1 && line[0] == '#')
            separator = line[1];
    }
    return rows;
}

class FrameStorageTest : public GuiFixture
{
protected:
    FrameStorageTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameStorageTest() override
    {
        h.Stop();
        Flush();
    }

    CTempDir dir;
    CFrameHarness h;
};
} // namespace

TEST_F(FrameStorageTest, SaveCommandsUpdateAndThreadEventsAreRouted)
{
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    // Clear at first but the two marks that start set.
    EXPECT_FALSE(frame->m_bDataAvailable);
    EXPECT_FALSE(frame->m_bStoredByUser);
    EXPECT_FALSE(frame->m_bMeasuredValuesOpen);
    EXPECT_TRUE(frame->m_bStorageDone);
    EXPECT_TRUE(frame->m_bConverting);
    ASSERT_NE(frame->m_pConvertFile, nullptr) << "created with the window";

    struct Case
    {
        bool dataAvailable;
        UINT command;
        size_t choosers; // save choosers asked so far
        const char* ext;
    } cases[] = {
        {false, CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0, ""},
        {false, CStorageControl::ID_FILE_SAVE_DIAGRAM, 0, ""},
        {true, CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 1, "csv"},
        {true, CStorageControl::ID_FILE_SAVE_DIAGRAM, 2, "bmp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        frame->m_bDataAvailable = c.dataAvailable;
        CCmdUI ui;
        ui.m_nID = c.command;
        bool enabled = !c.dataAvailable;
        ui.onEnable = [&](bool on) { enabled = on; };
        ui.DoUpdate(frame, true);
        EXPECT_EQ(enabled, c.dataAvailable);
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.command, 0)); // the chooser is cancelled
        ASSERT_EQ(h.prompt.m_fileRequests.size(), c.choosers);
        if (c.choosers > 0)
        {
            EXPECT_EQ(h.prompt.m_fileRequests.back().defaultExt, c.ext);
        }
    }

    // While the pacing thread runs both commands do nothing.
    ASSERT_EQ(frame->m_pConvertFile->Start(), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_DIAGRAM, 0));
    EXPECT_EQ(h.prompt.m_fileRequests.size(), 2u);
    frame->m_pConvertFile->Stop();
    Flush();

    // The thread's events come back as message 305 and are answered with 1.
    EXPECT_EQ(frame->SendMessage(WM_CONVERT_FILE_EVENT, EV_ConvertFileFinished, 0), 1);
}

// Save Measvalue and Save Diagram are one state, shown alike by the File menu and the navigation
// tree, and a click in either does the same. A start that the storage refuses (its folder cannot
// be made) leaves the last measurement as it was, to be saved elsewhere; a start that goes on
// takes it.
TEST_F(FrameStorageTest, MenuAndTreeOfferTheSavesAlikeAroundAStart)
{
    struct Case
    {
        const char* name;
        bool folderBlocked;
        bool offered;
    } cases[] = {
        {"a refused start", true, true},
        {"a start", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMainFrame* frame = h.Start();
        ASSERT_NE(frame, nullptr);
        Flush();
        auto* docu = dynamic_cast<CDlgDocumentation*>(frame->m_sPointer.pDlgDocumentation);
        ASSERT_NE(docu, nullptr);
        // A finished measurement.
        frame->m_bMeasurementStopping = 1;
        frame->FinishMeasurementDisplay();
        Flush();
        ASSERT_TRUE(frame->m_bDataAvailable);

        const std::string blocker = dir.Path() + "/blocked";
        std::ofstream(blocker) << "a file where the folder's parent should be";
        docu->m_psDocumentation->sAutoStorageMW.iSelected = 1;
        docu->MWTargetDirectory =
            CString((c.folderBlocked ? blocker + "/values" : dir.Path() + "/values").c_str());
        EXPECT_EQ(frame->OpenMeasuredValueFiles(0), !c.folderBlocked);
        Flush();
        h.prompt.Clear();

        const COLORREF black = RGB(0, 0, 0), grey = RGB(128, 128, 128);
        const size_t choosersBefore = h.prompt.m_fileRequests.size();
        int choosers = 0;
        for (const auto& [item, command] :
             {std::pair<int, UINT>{5015, CStorageControl::ID_FILE_SAVE_MEASURED_VALUES},
              std::pair<int, UINT>{5016, CStorageControl::ID_FILE_SAVE_DIAGRAM}})
        {
            SCOPED_TRACE(item);
            CCmdUI ui;
            ui.m_nID = command;
            bool enabled = !c.offered;
            ui.onEnable = [&](bool on) { enabled = on; };
            ui.DoUpdate(frame, true);
            EXPECT_EQ(enabled, c.offered) << "the menu";
            HTREEITEM treeItem = frame->TreeItemOf(item);
            ASSERT_NE(treeItem, nullptr);
            EXPECT_EQ(ColourOf(treeItem->foreground(0)), c.offered ? black : grey) << "the tree";
            // The tree's click does what the menu's does: the save asks for a file (cancelled).
            frame->OnTreeItem("", "", item);
            Flush();
            choosers += c.offered ? 1 : 0;
            EXPECT_EQ(h.prompt.m_fileRequests.size(), choosersBefore + static_cast<size_t>(choosers));
        }
        if (frame->m_bMeasuredValuesOpen)
        {
            frame->m_fileMeasuredValues.Close();
            frame->m_bMeasuredValuesOpen = false;
        }
        std::filesystem::remove(blocker);
        h.Stop();
        Flush();
    }
}

// The storage settings page is the frame's own: it gives the storage its settings, its folders
// come through the frame's browse route, and what it holds is stored at the end and read back.
TEST_F(FrameStorageTest, StorageSettingsPageServesTheStorageAndTheBrowseRoute)
{
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    auto* page = dynamic_cast<CDlgDocumentation*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(frame->IsStorageAvailable());
    EXPECT_EQ(&frame->StorageDocumentation(), static_cast<CDocumentationStorage*>(page));
    EXPECT_EQ(page->MWTargetDirectory, h.facts.documents + "/TORMEDA");
    EXPECT_TRUE(std::filesystem::is_directory(h.facts.documents.GetString())) << "made for the first storage";
    EXPECT_EQ(page->ActiveValueStorages, 0);

    page->m_psDocumentation->sAutoStorageIONIO.bShowHint = 0;
    page->m_brwIONIODir.SetPathName("/data/io nio");
    EXPECT_EQ(page->IONIOTargetDirectory, "/data/io nio");
    page->m_cmbIONIOStorage.SetCurSel(1);
    page->OnSelChangeIONIOStorage();
    EXPECT_EQ(page->ActiveValueStorages, 2);
    EXPECT_EQ(StorageKindsInUse(frame->StorageDocumentation()), 2);
    // The protocol's end of a stream stamps the stop time the end lines show.
    frame->SetMeasurementStopTime(1765555200);
    EXPECT_EQ(page->m_tStop, 1765555200);
    // The IO/NIO row takes each condition's unit from the label beside it on the settings page.
    frame->m_sPointer.pDlgMeasureAdjust->GetDlgItem(1311)->SetWindowText("1/min");
    EXPECT_EQ(frame->m_documentationLink.GetIONIOUnitText(2), "1/min");

    h.Stop();
    Flush();
    frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    page = dynamic_cast<CDlgDocumentation*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->IONIOTargetDirectory, "/data/io nio");
    EXPECT_EQ(page->m_psDocumentation->sAutoStorageIONIO.iSelected, 1u);
    EXPECT_EQ(page->ActiveValueStorages, 2);
}

// At 5000 values a second the diagram's chart takes its points only at its refresh, seconds apart;
// the recovery file follows the measurement itself: a kill loses at most about a second of rows.
// Whether the diagram is shown or hidden makes no difference to it.
TEST_F(FrameStorageTest, AtAFastRateTheRecoveryFileLagsAtMostASecond)
{
    for (const bool shown : {true, false})
    {
        SCOPED_TRACE(shown ? "diagram shown" : "diagram hidden");
        CMainFrame* frame = h.Start();
        ASSERT_NE(frame, nullptr);
        Flush();
        Advance(60);
        Flush();
        CAFormDiagram* view = frame->DiagramView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(frame->m_pTreeCtrlStruct, nullptr);
        frame->m_pTreeCtrlStruct->CheckState[5] = shown ? 1 : 0;
        ASSERT_EQ(frame->IsDiagramShown(), shown);
        auto* docu = dynamic_cast<CDlgDocumentation*>(frame->m_sPointer.pDlgDocumentation);
        ASSERT_NE(docu, nullptr);
        const std::string folder = dir.Path() + (shown ? "/shown" : "/hidden");
        docu->m_psDocumentation->sAutoStorageMW.iSelected = 2;
        docu->MWTargetDirectory = CString(folder.c_str());
        docu->MWPrefix = "Run";
        MeasureAdjustStruct& adjust = *frame->GetMeasureAdjust();
        adjust.dSamplePeriod = 0.0002;
        adjust.iRateReduction = 1;
        const DWORD sources[4] = {1, 2, 4, 5}; // time; torque, speed, power
        for (int a = AXIS_X; a <= AXIS_Y3; ++a)
            adjust.sAxes[a] = {sources[a], 1, {}, 0};
        ASSERT_TRUE(frame->OpenMeasuredValueFiles(0));
        view->PrepareForMeasurement(1);
        frame->BeginRows(); // as the page's Start

        // The recovery file's rows, counted as they come.
        std::string recovery;
        std::streamoff read = 0;
        long long lines = 0, headerLines = -1;
        const auto recoveryRows = [&]
        {
            std::ifstream in(recovery, std::ios::binary);
            in.seekg(read);
            const std::string more{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            read += static_cast<std::streamoff>(more.size());
            lines += std::count(more.begin(), more.end(), '\n');
            return lines - headerLines;
        };
        // Points fed by the end of each 10 ms.
        std::vector<int> fed;
        long long worstRows = 0;
        int worstAtMs = 0, sample = 0;
        for (int step = 0; step < 1200; ++step)
        {
            for (int i = 0; i < 50; ++i, ++sample)
                frame->ProcessMeasuredSample(0.001 * (sample % 1000), 1000.0 + sample % 7, 0.5,
                                             MEASURAND_SPEED);
            if (step == 0)
            {
                recovery = docu->m_strMWFileNameIndexed.str() + ".csv.partial";
                ASSERT_TRUE(std::filesystem::exists(recovery)) << recovery;
                recoveryRows();
                headerLines = lines;
            }
            fed.push_back(view->GetPointCount());
            Advance(10);
            Flush();
            // The rows fed more than 1.1 s ago that are not in the file yet.
            if (step >= 110 && step % 10 == 9)
            {
                const long long missing = fed[step - 110] - recoveryRows();
                if (missing > worstRows)
                {
                    worstRows = missing;
                    worstAtMs = (step + 1) * 10;
                }
            }
        }
        EXPECT_EQ(fed.back(), sample) << "every sample is a point";
        EXPECT_EQ(worstRows, 0) << "at " << worstAtMs << " ms the recovery file missed " << worstRows
                                << " rows fed over 1.1 s before";

        const std::vector<std::string> recovered = RowsAfterTheNumber(recovery);
        frame->FinishMeasurementDisplay();
        for (int i = 0; i < 1000 && !frame->m_bStorageDone; ++i)
        {
            Advance(10);
            Flush();
        }
        EXPECT_TRUE(frame->m_bStorageDone);
        EXPECT_FALSE(std::filesystem::exists(recovery)) << "the complete file's recovery file stayed";
        // Its rows are the measured-value file's, but for the numbers' padding.
        const std::vector<std::string> stored =
            RowsAfterTheNumber(docu->m_strMWFileNameIndexed.str() + ".csv");
        ASSERT_GE(stored.size(), recovered.size());
        ASSERT_GT(recovered.size(), 0u);
        EXPECT_TRUE(std::equal(recovered.begin(), recovered.end(), stored.begin()));
        h.Stop();
        Flush();
    }
}
