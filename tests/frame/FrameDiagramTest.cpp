// The frame as the diagram view's host: the diagram bar holds the view, the frame lays it out,
// answers its flags, builds its file name through the storage settings page and carries its end of
// a measurement and a full point store to the measurement page.
#include "FrameTestSupport.h"

#include "display/CAFormDiagram.h"
#include "display/CGraphicDisplayWnd.h"
#include "display/chart/CXGraph.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "storage/CDocumentationStorage.h"
#include "storage/IStorageControlHost.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A measurement page that counts what the diagram view asks of it through the frame.
class CCountingMeasurePage : public CDialog,
                             public CMeasureDiagramRecords,
                             public IMeasureDiagramPage,
                             public IMeasurementStoragePage
{
public:
    CCountingMeasurePage() : CDialog(138) {}
    BOOL UpdateControlTexts() override { return TRUE; }
    void ShowAngleZeroControls() override {}
    void OnBnClickedButtonMeasureStop() override { ++stops; }
    void FocusStartButton() override { ++focus; }
    void SetReadyAfterMeasurement() override {}
    void OnMeasureStopped() override { ++ends; }
    void ResetToDisconnected() override {}
    void JudgeMeasurement() override {}
    int stops = 0;
    int focus = 0;
    int ends = 0;
};

class FrameDiagramTest : public GuiFixture
{
protected:
    FrameDiagramTest() : h(m_queue, m_clock, dir.Path())
    {
        frame = h.Start();
        Flush();
        Advance(60);
        Flush();
        if (frame)
            view = frame->DiagramView();
    }
    ~FrameDiagramTest() override
    {
        if (frame)
            frame->m_sPointer.pDlgMeasureDiagram = nullptr;
        h.Stop();
        Flush();
    }

    static CRect RectInParent(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        w.GetParent()->ScreenToClient(&r);
        return r;
    }

    // Turns the GUI loop until the stored picture, painted apart, is written and its end has run.
    void WaitForPicture()
    {
        for (int i = 0; i < 100000 && view->IsPictureBeingWritten(); ++i)
        {
            Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(view->IsPictureBeingWritten());
    }

    CTempDir dir;
    CFrameHarness h;
    CMainFrame* frame = nullptr;
    CAFormDiagram* view = nullptr;
    CCountingMeasurePage page;
};
} // namespace

TEST_F(FrameDiagramTest, TheDiagramBarHoldsTheViewAndTheFrameAnswersIt)
{
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_pMainFrame, static_cast<IDiagramViewHost*>(frame));
    ASSERT_NE(view->m_pGraphicDisplay, nullptr);
    IDiagramViewHost& host = *frame;
    frame->m_pTreeCtrlStruct->CheckState[5] = 0;
    EXPECT_FALSE(host.IsDiagramShown());
    frame->m_pTreeCtrlStruct->CheckState[5] = 1;
    EXPECT_TRUE(host.IsDiagramShown());
    frame->m_bTriggerWaiting = 1;
    EXPECT_TRUE(host.IsTriggerWaiting());
    frame->m_bTriggerWaiting = 0;
    EXPECT_EQ(host.GetPrintBitmapPath(), frame->m_strTempDiagramBmp);
    EXPECT_EQ(host.GetDiagramBarHandle(), frame->m_wndViewBarDiagram.GetSafeHwnd());
    EXPECT_EQ(host.DiagramMeasureSettings(), frame->MeasureAdjustPage());
    EXPECT_EQ(host.DiagramDocumentation(), frame->DocumentationPage());

    // The bar's layout reaches the view through the frame; another window's does not. The view
    // takes the size and keeps the place the bar gave it beside its caption.
    const CRect placed = RectInParent(*view);
    const CRect sized(placed.left, placed.top, placed.left + 640, placed.top + 220);
    frame->ResizeToBar(frame->m_wndViewBarDiagram.GetSafeHwnd(), 0, 0, 640, 220);
    EXPECT_EQ(RectInParent(*view), sized);
    EXPECT_EQ(RectInParent(*view->m_pGraphicDisplay), CRect(9, 9, 630, 210));
    frame->ResizeToBar(frame->m_wndTree.GetSafeHwnd(), 0, 0, 300, 100);
    EXPECT_EQ(RectInParent(*view), sized);
}

// The diagram sits beside its bar's caption and close box from the first showing on, and an output
// (the picture stored at the end of a measurement, Save Diagram, Print) neither puts the floating
// bar on the screen nor leaves the bar looking other than before.
TEST_F(FrameDiagramTest, TheDiagramKeepsItsBarsCaptionAndAnOutputStaysOffTheScreen)
{
    ASSERT_NE(view, nullptr);
    frame->RestoreWindowAndBars();
    frame->ShowWindow(SW_SHOW);
    Flush();
    CViewBarDiagram& bar = frame->m_wndViewBarDiagram;
    auto* dock = qobject_cast<QDockWidget*>(bar.Host());
    ASSERT_NE(dock, nullptr);
    frame->ShowControlBar(&bar, TRUE, FALSE);
    ASSERT_TRUE(bar.IsWindowVisible());
    struct Look
    {
        QWidget* title;
        QRect titleRect, viewRect;
        QDockWidget::DockWidgetFeatures features;
    };
    auto look = [&]
    {
        frame->MainWindow()->grab(); // the bar lays out its view when painted
        Flush();
        QWidget* title = dock->titleBarWidget();
        return Look{title, title ? title->geometry() : QRect(), view->Host()->geometry(), dock->features()};
    };
    const Look before = look();
    ASSERT_NE(before.title, nullptr);
    EXPECT_TRUE(before.title->isVisible());
    EXPECT_GT(before.titleRect.width(), 0);
    EXPECT_FALSE(before.viewRect.intersects(before.titleRect))
        << "view at " << before.viewRect.x() << "," << before.viewRect.y() << " covers the caption";

    const QWindow* main = frame->MainWindow()->windowHandle();
    auto othersOnScreen = [&]
    {
        int n = 0;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            n += w != main && w->isVisible() ? 1 : 0;
        return n;
    };
    const int othersBefore = othersOnScreen();
    int choice = 1;
    CRect out;
    frame->PrepareDiagramBarForOutput(&out, &choice);
    Flush();
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_EQ(view->Host()->size(), dock->widget()->size());
    EXPECT_EQ(othersOnScreen(), othersBefore) << "the bar floats on the screen for the output";
    frame->RestoreDiagramBarAfterOutput();
    Flush();

    const Look after = look();
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(after.title, before.title);
    EXPECT_EQ(after.features, before.features);
    EXPECT_EQ(after.titleRect, before.titleRect);
    EXPECT_EQ(after.viewRect, before.viewRect);
    EXPECT_EQ(dock->parentWidget(), frame->MainWindow());
}

TEST_F(FrameDiagramTest, AutomaticStorageWritesTheNamedBitmapAndEndsThroughThePage)
{
    ASSERT_NE(view, nullptr);
    frame->m_sPointer.pDlgMeasureDiagram = &page;
    auto* docu = dynamic_cast<CDocumentationStorage*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(docu, nullptr);
    docu->m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME;
    docu->DMTargetDirectory = CString((dir.Path() + "/diagrams").c_str());
    docu->DMPrefix = "Run";
    frame->m_bConnectionLost = 0;
    view->AutoStoreDiagram();
    WaitForPicture();
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/diagrams/Run.bmp"));
    EXPECT_EQ(docu->m_strDMFileName, CString((dir.Path() + "/diagrams/Run").c_str()));
    EXPECT_EQ(page.focus, 1);
    EXPECT_EQ(page.ends, 1);
    EXPECT_EQ(frame->m_iLastStatusId, 5270);
}

TEST_F(FrameDiagramTest, AFullPointStorePressesThePagesStopOnce)
{
    ASSERT_NE(view, nullptr);
    frame->m_sPointer.pDlgMeasureDiagram = &page;
    frame->GetMeasureAdjust()->iRateReduction = 1;
    view->PrepareForMeasurement(1);
    view->m_pGraphicDisplay->DataManager().SetPointCeiling(CDataManager::kFirstCapacity);
    for (int i = 0; i < CDataManager::kFirstCapacity + 5; ++i)
    {
        double time = 0.0;
        view->AddMeasuredSample(i, 1.0, 2.0, &time, MEASURAND_SPEED);
    }
    EXPECT_EQ(page.stops, 1);
    Flush();
    EXPECT_EQ(h.prompt.CountMessages(), 1);
    EXPECT_EQ(view->GetPointCount(), CDataManager::kFirstCapacity);
}

// The view comes up before the settings' records: once the frame restores its layout at the
// end of the search, the empty diagram carries the axes and units the next measurement will have.
TEST_F(FrameDiagramTest, TheEmptyDiagramIsLabelledFromTheSettingsOnceTheLayoutIsRestored)
{
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    frame->RestoreWindowAndBars();
    Flush();
    CXGraph* chart = view->m_pGraphicDisplay->GetChart();
    ASSERT_NE(chart, nullptr);
    const CString torque = chart->GetYAxis(0)->GetLabel();
    EXPECT_EQ(torque.Find("available"), -1) << torque.GetString();
    EXPECT_EQ(torque, view->BuildAxisLabel(2, frame->m_iLanguageOffset, 1));
}
// The stored diagram, painted apart from the window, is byte for byte the picture the chart's
// window paints when the bar is laid out at its output size.
TEST_F(FrameDiagramTest, TheStoredDiagramIsTheWindowsPictureAtTheOutputSize)
{
    ASSERT_NE(view, nullptr);
    frame->m_sPointer.pDlgMeasureDiagram = &page;
    auto* docu = dynamic_cast<CDocumentationStorage*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(docu, nullptr);
    docu->m_psDocumentation->sAutoStorageDM.iSelected = DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME;
    docu->DMTargetDirectory = CString(dir.Path().c_str());
    docu->DMPrefix = "Run";
    frame->m_bConnectionLost = 0;
    frame->GetMeasureAdjust()->iRateReduction = 1;
    view->PrepareForMeasurement(1);
    for (int i = 0; i < 20000; ++i)
    {
        double time = 0.0;
        view->AddMeasuredSample(100.0 * std::sin(i / 300.0), 1500.0 + (i % 700), 20.0 + i / 1000.0, &time,
                                MEASURAND_SPEED);
    }
    view->RefreshDiagram(1);

    view->AutoStoreDiagram();
    WaitForPicture();
    EXPECT_EQ(page.ends, 1);

    frame->PrepareDiagramBarForOutput(nullptr, nullptr);
    Advance(5);
    Flush();
    const std::string shown = dir.Path() + "/shown.bmp";
    ASSERT_TRUE(view->m_pGraphicDisplay->SaveBitmap(shown.c_str()));
    frame->RestoreDiagramBarAfterOutput();
    const auto stored = ReadFile(dir.Path() + "/Run.bmp");
    EXPECT_GT(stored.size(), 54u + 4u * 640 * 400);
    EXPECT_TRUE(stored == ReadFile(shown));
}
