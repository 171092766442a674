// The frame's window: its style, its creation with the status bar, the docking bars, the tree
// and the send/receive window, its destruction with the saving of the settings, the layout of
// the pages and the bars' visibility.
#include "CMainFrame.h"

#include "CStandInPages.h"
#include "CTormedaView.h"

#include "display/CAFormDiagram.h"
#include "display/CAFormDisplay.h"
#include "display/CAFormLight.h"

#include "pages/sensor/ISensorPages.h"
#include "pages/settings/ISettingsPages.h"

#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "ports/CDcb.h"
#include "ports/CPortManGui.h"
#include "ports/PortDefs.h"

#include <QDockWidget>
#include <QMainWindow>

namespace
{
struct BarRow
{
    UINT caption;
    UINT id;
};
// Torque, angle, speed, power, IO/NIO lamp.
constexpr BarRow kViewBars[5] = {{5080, IDC_BAR_TORQUE},
                                 {5082, IDC_BAR_ANGLE},
                                 {5081, IDC_BAR_SPEED},
                                 {5083, IDC_BAR_POWER},
                                 {5337, IDC_BAR_LIGHT}};
} // namespace

BOOL CMainFrame::PreCreateWindow(DWORD& style)
{
    if (!CFrameWnd::PreCreateWindow(style))
        return FALSE;
    style = WS_OVERLAPPEDWINDOW;
    return TRUE;
}

int CMainFrame::OnCreate()
{
    m_sPointer.pApp = AfxGetApp();
    m_bVersionEqual = Store().GetString("DespiteReset", "ApplicationVersion", CString()) == "2.19" ? 1 : 0;
    LoadViewSettings();
    const CString folder = CreateDataFolder("Varnholt");
    m_strTempDiagramBmp = folder + "/" + "TEMP_DIAGRAM.bmp";
    m_strTempLogoBmp = folder + "/" + "TEMP_VARNHOLT.bmp";

    SetFrameUnderCreation(this);
    const int created = CFrameWnd::OnCreate();
    SetFrameUnderCreation(nullptr);
    if (created == -1)
        return -1;
    CreateStorageThread();
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return -1;
    static const UINT kPanes[] = {0, 50783, 50784, 50782};
    m_wndStatusBar.SetIndicators(kPanes, 4);

    const CRuntimeClass* viewClasses[5] = {
        RuntimeClassOf<CAFormTorque>("CAFormTorque"), RuntimeClassOf<CAFormAngle>("CAFormAngle"),
        RuntimeClassOf<CAFormSpeed>("CAFormSpeed"), RuntimeClassOf<CAFormPower>("CAFormPower"),
        RuntimeClassOf<CAFormLight>("CAFormLight")};
    CCreateContext context;
    context.m_pCurrentDoc = nullptr;
    for (int i = 0; i < 5; ++i)
    {
        const CString caption = LangText(kViewBars[i].caption, m_iLanguageOffset);
        if (!m_wndViewBar[i].Create(this, viewClasses[i], &context, caption.GetString(),
                                    WS_CHILD | WS_VISIBLE | CBRS_TOP, kViewBars[i].id))
            return -1;
    }
    if (!m_wndViewBarDiagram.Create(this, RuntimeClassOf<CAFormDiagram>("CAFormDiagram"), &context,
                                    LangText(5139, m_iLanguageOffset).GetString(),
                                    WS_CHILD | WS_VISIBLE | CBRS_TOP, IDC_BAR_DIAGRAM))
        return -1;
    if (!m_wndViewBarNavi.Create(this, LangText(5076, m_iLanguageOffset).GetString(),
                                 WS_CHILD | WS_VISIBLE | CBRS_TOP, IDC_BAR_NAVI))
        return -1;
    if (!m_wndTree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(), &m_wndViewBarNavi,
                          IDC_TREE))
        return -1;
    m_wndTree.ModifyStyle(0, TVS_TRACKSELECT);
    m_wndViewBarNavi.SetChild(&m_wndTree);
    BuildTree();
    // Wide enough for the entries of every language; a width the user gives it is stored with
    // the layout.
    const CSize navi = m_wndViewBarNavi.Sizes().vert;
    m_wndViewBarNavi.SetSizesOfKind(std::max(static_cast<int>(navi.cx), NavigationBarWidth()), navi.cy, 6);

    for (CViewBar& bar : m_wndViewBar)
        bar.SetBarStyle(bar.GetBarStyle() | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndViewBarDiagram.SetBarStyle(m_wndViewBarDiagram.GetBarStyle() | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndViewBarNavi.SetBarStyle(m_wndViewBarNavi.GetBarStyle() | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    // The diagram and the tree fill their bars and show their sizing edges.
    for (CSizingControlBar* bar : {static_cast<CSizingControlBar*>(&m_wndViewBarDiagram),
                                   static_cast<CSizingControlBar*>(&m_wndViewBarNavi)})
        bar->m_dwBarFlags = (bar->m_dwBarFlags & ~CSizingControlBar::SCBS_EDGEALL) |
                            CSizingControlBar::SCBS_SHOWEDGES | CSizingControlBar::SCBS_SIZECHILD;
    for (CViewBar& bar : m_wndViewBar)
        bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    m_wndViewBarDiagram.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    m_wndViewBarNavi.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    EnableDocking(CBRS_ALIGN_ANY);

    // The display bars stack on the right in call order, the tree on the left, the diagram at
    // the bottom, hidden until a view state shows it.
    for (int i = 0; i < 4; ++i)
        DockControlBar(&m_wndViewBar[i], AFX_IDW_DOCKBAR_RIGHT);
    DockControlBar(&m_wndViewBarNavi, AFX_IDW_DOCKBAR_LEFT);
    DockControlBar(&m_wndViewBar[4], AFX_IDW_DOCKBAR_RIGHT);
    DockControlBar(&m_wndViewBarNavi, AFX_IDW_DOCKBAR_LEFT);
    DockControlBar(&m_wndViewBarDiagram, AFX_IDW_DOCKBAR_BOTTOM);
    ShowControlBar(&m_wndViewBarDiagram, FALSE, FALSE);
    if (QMainWindow* mw = MainWindow())
    {
        QList<QDockWidget*> right;
        QList<int> widths;
        for (CViewBar& bar : m_wndViewBar)
            if (auto* dock = qobject_cast<QDockWidget*>(bar.Host()))
                right.push_back(dock), widths.push_back(bar.Sizes().vert.cx);
        mw->resizeDocks(right, widths, Qt::Horizontal);
        if (auto* navi = qobject_cast<QDockWidget*>(m_wndViewBarNavi.Host()))
            mw->resizeDocks({navi}, {m_wndViewBarNavi.Sizes().vert.cx}, Qt::Horizontal);
    }

    // The tree reports its items to the frame and shows its prompts in the frame's message bar.
    m_wndTree.SetNotifyCallback([](void* owner, CString eventText, CString itemText, DWORD itemData)
                                { OnTreeItemEvent(owner, eventText, itemText, static_cast<int>(itemData)); },
                                this);
    m_wndTree.m_pMessageWnd = this;

    if (!m_dlgTrace.Create(IDD_DLG_TRACE, this))
        return -1;
    return 0;
}

BOOL CMainFrame::DestroyWindow()
{
    if (!m_bExitWithoutSave && IsCreated())
        SaveSettings();
    // Only now: the settings keep the name of the port in use for the next start.
    if (m_pPortMan)
        m_pPortMan->Close(false);
    // A search still under way would act on the going frame with its late steps.
    if (m_bPortTableBuilding)
        COM_CancelSearch();
    DeleteConvertFile();
    return CFrameWnd::DestroyWindow();
}

BOOL CMainFrame::LayoutPages()
{
    if (CTormedaView* view = m_sPointer.pView)
    {
        CRect rc;
        view->GetClientRect(&rc);
        view->OnSize(0, rc.Width(), rc.Height());
    }
    const FramePointers& s = m_sPointer;
    BOOL result = TRUE;
    if (auto* page = dynamic_cast<ISensorConnectionPage*>(s.pDlgSensorConnection))
        result = page->SetTexts() && result;
    if (auto* page = dynamic_cast<ISensorInformationPage*>(s.pDlgSensorInformation))
        result = page->FillInformation() && result;
    if (auto* page = dynamic_cast<IMeasureAdjustPage*>(s.pDlgMeasureAdjust))
        result = page->UpdateControls() && result;
    if (auto* page = dynamic_cast<IDocumentationPage*>(s.pDlgDocumentation))
        result = page->UpdateControls() && result;
    if (auto* page = dynamic_cast<ISensorCalibrationPage*>(s.pDlgSensorCalibration))
        result = page->SetTexts() && result;
    auto* measurePage = dynamic_cast<IMeasureDiagramPage*>(s.pDlgMeasureDiagram);
    if (measurePage)
        result = measurePage->UpdateControlTexts() && result;
    if (m_bUserDataMode)
    {
        if (auto* page = dynamic_cast<IUserDataPage*>(s.pDlgUserData))
            result = page->SetTexts() && result;
    }
    else if (auto* page = dynamic_cast<IDiagnosticPage*>(s.pDlgDiagnostic))
        result = page->SetTexts() && result;
    if (measurePage)
        measurePage->ShowAngleZeroControls();
    return result;
}

CWnd* CMainFrame::BarOfDisplay(int index)
{
    return index >= 0 && index < 5 ? &m_wndViewBar[index] : nullptr;
}

void CMainFrame::UpdateBarVisibility()
{
    int* state = m_pTreeCtrlStruct->CheckState;
    for (int i = 0; i < 6; ++i)
    {
        CWnd* bar = i < 5 ? BarOfDisplay(i) : &m_wndViewBarDiagram;
        if (bar->IsWindowVisible())
        {
            if (m_bViewsEnabled == 0 || state[i] == 0)
                ShowControlBar(bar, FALSE, FALSE);
            else if (i < 5 && state[i] == 2)
                OnViewDigitalDisplay(GetViewCommandId(i));
        }
        else if (m_bViewsEnabled == 0)
            ShowControlBar(bar, FALSE, FALSE);
        else if (state[i] == 1)
            ShowControlBar(bar, TRUE, FALSE);
    }
    CWnd* lastTwo[2] = {&m_wndViewBarNavi, &m_wndStatusBar};
    for (int i = 0; i < 2; ++i)
    {
        if (!lastTwo[i]->IsWindowVisible())
            continue;
        if (state[6 + i] == 0)
            ShowControlBar(lastTwo[i], FALSE, FALSE);
        else if (state[6 + i] != 1)
            state[6 + i] = 1;
    }
}

// A port came or went. The port manager has handled the change already: its device-change
// thread hands each change to the manager before the frame sees it.
LRESULT CMainFrame::OnDeviceChange(WPARAM event, LPARAM data)
{
    if (auto* page = dynamic_cast<ISensorConnectionPage*>(m_sPointer.pDlgSensorConnection))
        page->ResetPreviousPortsFilter();
    if (auto* startUp = dynamic_cast<IStartUpDialog*>(m_sPointer.pDlgStartUp))
        startUp->SetRowProgress(1);
    if (event == DBT_DEVNODES_CHANGED && m_iPortArrived)
    {
        if (m_pPortMan)
        {
            const CString status = m_pPortMan->GetStatusText();
            CString name = status;
            name.Trim();
            name.MakeLower();
            const bool keepOpen = status != m_strOfflineStatus &&
                                  name.Find(std::string_view(m_strUsbAdapterName)) >= 0 &&
                                  m_strCurrentDspName != m_strOfflineStatus;
            if (!keepOpen)
                m_pPortMan->Close(false);
            if (m_pPortMan->GetState() == PORT_STATE_OPEN)
                m_pPortMan->Close(false);
        }
        m_bRefreshPending = 1;
        COM_SaveTableAsPrev();
        COM_UpdatePortTables(0);
        m_iPortArrived = 0;
    }
    const auto* header = reinterpret_cast<const CDeviceBroadcast*>(data);
    if (!header)
        return TRUE;
    const MeasureDgrmRunState* run = GetMeasureRunState();
    const bool running = run && run->bMeasuring != 0;
    // A stopped measurement still owns its port until its end has been shown.
    const bool measuring = IsMeasurementActive();
    if (event == DBT_DEVICEARRIVAL)
    {
        // A port that arrives during a measurement waits until it has ended.
        if (header->dwDeviceType == DBT_DEVTYP_PORT && !measuring)
        {
            m_iPortArrived = 1;
            return TRUE;
        }
        m_bPortChanged = 1;
    }
    else if (event == DBT_DEVICEREMOVECOMPLETE && header->dwDeviceType == DBT_DEVTYP_PORT)
    {
        COM_SaveTableAsPrev();
        const CString status = m_pPortMan ? m_pPortMan->GetStatusText() : m_strOfflineStatus;
        auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram);
        if (measuring)
        {
            // The end of the measurement resets the page to disconnected; one that is already
            // stopping is not stopped twice.
            if (m_strCurrentDspName != status)
            {
                m_strCurrentDspName = m_strOfflineStatus;
                m_bConnectionLost = 1;
                // The end of the measurement, its rows stored, puts the page into its
                // disconnected state.
                m_bPortRemovedDuringMeasurement = 1;
                if (running && page)
                    page->OnBnClickedButtonMeasureStop();
            }
            else
                m_bPortChanged = 1;
        }
        else
        {
            if (m_strCurrentDspName != status)
                ResetToDisconnected();
            COM_UpdatePortTables(0);
        }
    }
    return TRUE;
}

// The bars' captions in the current language; 0 when a text is missing (the caption stays).
int CMainFrame::RelabelBarCaptions()
{
    int result = 1;
    auto relabel = [&](CWnd& bar, UINT id)
    {
        const CString caption = LangText(id, m_iLanguageOffset);
        if (caption.IsEmpty())
            result = 0;
        else if (bar.IsCreated())
            bar.SetWindowText(caption);
    };
    for (int i = 0; i < 5; ++i)
        relabel(m_wndViewBar[i], kViewBars[i].caption);
    relabel(m_wndViewBarDiagram, 5139);
    relabel(m_wndViewBarNavi, 5076);
    return result;
}
