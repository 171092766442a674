// The frame's side of the storage: the pages, the diagram, the status bar and the close that the
// storage of a measurement reaches through IStorageControlHost.

#include "CMainFrame.h"

#include "display/CAFormDiagram.h"
#include "display/chart/CXGraphDataSerie.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CClock.h"
#include "platform/CStringTable.h"
#include "storage/CDocumentationStorage.h"
#include "storage/ICurveSource.h"

#include <algorithm>

namespace
{
// Until the diagram registers there are no points to store.
class CNoCurves : public ICurveSource
{
public:
    int GetPointCount(int) const override { return 0; }
    double GetX(int, int) const override { return 0.0; }
    double GetY(int, int) const override { return 0.0; }
};

// The diagram's curves for the row writers, read under the point store's lock of the window.
class CDiagramCurves : public ICurveSource
{
public:
    explicit CDiagramCurves(CGraphicDisplayWnd& wnd) : m_wnd(wnd) {}
    int GetPointCount(int curve) const override { return std::max(0, m_wnd.GetPointCount(curve)); }
    double GetX(int curve, int i) const override
    {
        CXGraphDataSerie* serie = m_wnd.GetCurve(curve);
        return serie ? serie->GetX(i) : 0.0;
    }
    double GetY(int curve, int i) const override
    {
        CXGraphDataSerie* serie = m_wnd.GetCurve(curve);
        return serie ? serie->GetY(i) : 0.0;
    }

private:
    CGraphicDisplayWnd& m_wnd;
};

// Every point of the diagram's store, those its chart has not been handed yet included. Points are
// added on the GUI thread only, where this is read.
class CStoredPoints : public ICurveSource
{
public:
    explicit CStoredPoints(const CDataManager& store) : m_store(store) {}
    int GetPointCount(int curve) const override { return std::max(0, m_store.getCount(curve)); }
    double GetX(int curve, int i) const override
    {
        const TDataPoint* point = Point(curve, i);
        return point ? point->fXVal : 0.0;
    }
    double GetY(int curve, int i) const override
    {
        const TDataPoint* point = Point(curve, i);
        return point ? point->fYVal : 0.0;
    }

private:
    const TDataPoint* Point(int curve, int i) const
    {
        const TDataPoint* buffer = m_store.getBuffer(curve);
        return buffer && i >= 0 && i < m_store.getCount(curve) ? buffer + i : nullptr;
    }

    const CDataManager& m_store;
};

// The diagram view's timer that writes the BMP to the chosen path.
constexpr UINT TIMER_DIAGRAM_SAVE_AS = 11;
// The status text that shows the end write's progress.
constexpr UINT STATUS_STORAGE_PROGRESS = 5291;
} // namespace

void CMainFrame::CreateStorageThread()
{
    const HWND frame = GetSafeHwnd();
    CreateConvertFile([frame](WPARAM event, LPARAM data)
                      { return ::PostMessage(frame, WM_CONVERT_FILE_EVENT, event, data); },
                      [this, frame](const CString& text)
                      {
                          {
                              std::lock_guard<std::mutex> lock(m_storageErrorLock);
                              m_strStorageError = text;
                          }
                          ::PostMessage(frame, WM_CONVERT_FILE_EVENT, EV_Error, 0);
                      });
}

LRESULT CMainFrame::OnConvertFileMessage(WPARAM event, LPARAM data)
{
    if (event == EV_Error)
    {
        CString text;
        {
            std::lock_guard<std::mutex> lock(m_storageErrorLock);
            text = m_strStorageError;
        }
        if (!text.IsEmpty())
            ShowMessage(text, MB_OK | MB_ICONERROR);
        return 1;
    }
    return OnConvertFileEvent(event, data);
}

void CMainFrame::OnUpdateFileSave(CCmdUI* cmdUI)
{
    // Not while the end still writes the rows: the saves read the same points and file.
    if (cmdUI)
        cmdUI->Enable(m_bDataAvailable && !IsWritingRows() ? TRUE : FALSE);
}

bool CMainFrame::PostStorageSlice()
{
    return PostMessage(WM_FRAME_STORAGE_SLICE);
}

LRESULT CMainFrame::OnStorageSliceMessage(WPARAM, LPARAM)
{
    OnStorageSlice();
    return 0;
}

void CMainFrame::OnSaveCommandsChanged()
{
    // The menu asks when it opens; the tree shows its state all the time.
    UpdateTreeItemEnables();
}

void CMainFrame::OnMeasurementEndStored()
{
    // Save Measvalue and Save Diagram may have become available (the storage's end decides,
    // rows that could not be written included): the tree shows it at once.
    UpdateTreeItemEnables();
    if (m_wndTree.IsCreated())
    {
        m_wndTree.Invalidate(TRUE);
        m_wndTree.UpdateWindow();
    }
    m_bMeasurementStopping = 0;
}

bool CMainFrame::IsStorageAvailable()
{
    return dynamic_cast<CDocumentationStorage*>(m_sPointer.pDlgDocumentation) != nullptr &&
           MeasureAdjustPage() != nullptr;
}

CDocumentationStorage& CMainFrame::StorageDocumentation()
{
    return *dynamic_cast<CDocumentationStorage*>(m_sPointer.pDlgDocumentation);
}

CMeasureAdjustSettings& CMainFrame::StorageMeasureSettings()
{
    return *MeasureAdjustPage();
}

void CMainFrame::WithStorageCurves(const std::function<void(const ICurveSource&)>& fn)
{
    if (const CAFormDiagram* diagram = DiagramView(); diagram && diagram->m_pGraphicDisplay)
        fn(CDiagramCurves(*diagram->m_pGraphicDisplay));
    else
        fn(CNoCurves());
}

void CMainFrame::WithStoredPoints(const std::function<void(const ICurveSource&)>& fn)
{
    if (const CAFormDiagram* diagram = DiagramView(); diagram && diagram->m_pGraphicDisplay)
        fn(CStoredPoints(diagram->m_pGraphicDisplay->GetDataManager()));
    else
        fn(CNoCurves());
}

ISleeper& CMainFrame::StorageSleeper()
{
    return m_services.pSleeper ? *m_services.pSleeper : static_cast<ISleeper&>(CSystemClock::Instance());
}

void CMainFrame::ShowStorageProgress(double percent, double kbPerSecond)
{
    m_dStoragePercent = percent;
    m_dStorageSpeed = kbPerSecond;
    SetStatusText(STATUS_STORAGE_PROGRESS);
    // A save by hand keeps the GUI thread: paint the bar now.
    if (m_wndStatusBar.IsCreated())
        m_wndStatusBar.UpdateWindow();
}

void CMainFrame::SaveDiagramTo(const CString&)
{
    if (!m_sPointer.pDiagram)
    {
        EndBusyCursor();
        return;
    }
    // The diagram view lays the bar out at its output size, copies the chart and has the copy
    // painted and written apart from the window.
    m_sPointer.pDiagram->SetTimer(TIMER_DIAGRAM_SAVE_AS, 1);
}

void CMainFrame::SetReadyAfterMeasurement()
{
    if (auto* page = dynamic_cast<IMeasurementStoragePage*>(m_sPointer.pDlgMeasureDiagram))
        page->SetReadyAfterMeasurement();
}

void CMainFrame::OnMeasureStopped()
{
    if (auto* page = dynamic_cast<IMeasurementStoragePage*>(m_sPointer.pDlgMeasureDiagram))
        page->OnMeasureStopped();
}

void CMainFrame::HandlePortRemovedAfterMeasurement()
{
    if (auto* page = dynamic_cast<IMeasurementStoragePage*>(m_sPointer.pDlgMeasureDiagram))
        page->ResetToDisconnected();
    COM_UpdatePortTables(0);
    // The one message of a line lost while measuring, once its rows are stored.
    ShowMessage(LangText(5292, m_iLanguageOffset), MB_OK);
}

void CMainFrame::PostCloseAfterStorage()
{
    m_bCloseReady = 1;
    PostMessage(WM_CLOSE);
}

void CMainFrame::ResetSampleCounters()
{
    m_uSampleCounter = 0;
    m_uDiagramDecimationCounter = 0;
    m_dFirstPointTime = m_dLastPointTime = -1.0;
}

void CMainFrame::SetRecoveryTimer(UINT periodMs)
{
    if (periodMs > 0)
        SetTimer(RECOVERY_TIMER_ID, periodMs);
    else
        KillTimer(RECOVERY_TIMER_ID);
}

void CMainFrame::SetMeasurementStopTime(int64_t seconds)
{
    if (auto* docu = dynamic_cast<CDocumentationStorage*>(m_sPointer.pDlgDocumentation))
        docu->m_tStop = seconds;
}

DocumentationEnvironment CMainFrame::GetDocumentationEnvironment()
{
    DocumentationEnvironment env;
    env.languageOffset = m_iLanguageOffset;
    env.iIdOfDecSep = m_sEnvReg.iIdOfDecSep;
    env.iIdOfColSep = m_sEnvReg.iIdOfColSep;
    GetDocumentsFolder(env.documentsFolder);
    return env;
}
