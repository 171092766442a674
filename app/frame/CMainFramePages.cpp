// Page switching: one page of the view is shown at a time. Leaving a page may be refused by the
// page; a switch blocks the next one for 50 ms, so that a held key cannot race through them.
#include "CMainFrame.h"

#include "pages/sensor/CDlgDiagnostic.h"
#include "pages/sensor/CDlgSensorConnection.h"
#include "pages/sensor/ISensorPages.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"
#include "ports/CPortManGui.h"

namespace
{
// Must list the same ids as PageOf: ShowPage hides the old page on the strength of this answer, so
// an id known here but not there would leave the view empty.
bool IsPageId(int id)
{
    switch (id)
    {
    case IDD_DLG_VMBK:
    case IDD_DLG_SENSOR_CONNECTION:
    case IDD_DLG_SENSOR_INFORMATION:
    case IDD_DLG_MEASURE_ADJUST:
    case IDD_DLG_DOCUMENTATION:
    case IDD_DLG_SENSOR_CALIBRATION:
    case IDD_DLG_MEASURE_DIAGRAM:
    case IDD_DLG_DIAGNOSTIC:
    case IDD_DLG_USER_DATA:
        return true;
    default:
        return false;
    }
}
} // namespace

// The result may be null for a valid id too, as long as that page's pointer is not set; callers
// test it before use.
CWnd* CMainFrame::PageOf(int id) const
{
    const FramePointers& s = m_sPointer;
    switch (id)
    {
    case IDD_DLG_VMBK:
        return s.pDlgVMBk;
    case IDD_DLG_SENSOR_CONNECTION:
        return s.pDlgSensorConnection;
    case IDD_DLG_SENSOR_INFORMATION:
        return s.pDlgSensorInformation;
    case IDD_DLG_MEASURE_ADJUST:
        return s.pDlgMeasureAdjust;
    case IDD_DLG_DOCUMENTATION:
        return s.pDlgDocumentation;
    case IDD_DLG_SENSOR_CALIBRATION:
        return s.pDlgSensorCalibration;
    case IDD_DLG_MEASURE_DIAGRAM:
        return s.pDlgMeasureDiagram;
    case IDD_DLG_DIAGNOSTIC:
        return s.pDlgDiagnostic;
    case IDD_DLG_USER_DATA:
        return s.pDlgUserData;
    default:
        return nullptr;
    }
}

// A measurement counts as active beyond its run flag: while it is stopping, while rows are being
// written and while the diagram page still has its end pending. ShowPage refuses to switch during
// all of these.
bool CMainFrame::IsMeasurementActive()
{
    const MeasureDgrmRunState* run = GetMeasureRunState();
    if ((run && run->bMeasuring != 0) || m_bMeasurementStopping || IsWritingRows())
        return true;
    auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram);
    return page && page->IsMeasurementEndPending();
}

// Asks the documentation page alone. The measurement-settings and user-data pages have their say
// later in ShowPage, once a real change to another page is certain.
int CMainFrame::CanLeaveActivePage()
{
    if (m_iActivePage != static_cast<int>(IDD_DLG_DOCUMENTATION))
        return 1;
    auto* page = dynamic_cast<IDocumentationPage*>(m_sPointer.pDlgDocumentation);
    // Reads as (!page || complete) ? 1 : 0, so a missing page does not hold the user back.
    return !page || page->CheckStorageSettingsComplete() ? 1 : 0;
}

void CMainFrame::ShowPageAfterEnd()
{
    if (m_iPageAfterEnd == 0)
        return;
    // A measurement started since (a trigger armed anew) keeps the page as it refuses any.
    const MeasureDgrmRunState* run = GetMeasureRunState();
    if (run && run->bMeasuring)
        m_iPageAfterEnd = 0;
    // While the old measurement is still ending, the request stays stored for a later call.
    if (m_iPageAfterEnd == 0 || IsMeasurementActive())
        return;
    const int id = m_iPageAfterEnd;
    // Cleared before the call, because ShowPage may store a new request in the same field;
    // clearing afterwards would wipe it.
    m_iPageAfterEnd = 0;
    ShowPage(id);
}

// Shows the page of the dialog id; 0 shows the stored page again, the measurement page when none
// was stored. 1 when a page changed its visibility.
int CMainFrame::ShowPage(int id)
{
    // During start-up the documentation check is skipped, so incomplete storage settings cannot
    // keep the first page from showing.
    if (!m_bStartUpPending && !CanLeaveActivePage())
        return 0;
    // The end of a stopped measurement still uses the settings of the pages: a page asked for
    // meanwhile is shown once the end is over (see ShowPageAfterEnd).
    if (IsMeasurementActive())
    {
        const MeasureDgrmRunState* run = GetMeasureRunState();
        // A request is kept only in the ending phase; during a running measurement it is dropped,
        // and so is id 0. A second request replaces the first, so the last page asked for wins.
        if (id != 0 && !(run && run->bMeasuring))
        {
            m_iPageAfterEnd = id;
            SetTimer(TIMER_PAGE_SWITCH_ENABLE, 50);
        }
        return 0;
    }
    // A request inside the 50 ms is dropped, not queued.
    if (!m_bPageSwitchAllowed)
        return 0;
    // The block starts before the remaining checks, so a request refused further down also holds
    // off the next one for 50 ms.
    m_bPageSwitchAllowed = 0;
    SetTimer(TIMER_PAGE_SWITCH_ENABLE, 50);
    // While initialising, only the call with 0, which brings up the stored page, gets through.
    if (id != 0 && m_bInitialising)
        return 0;

    if (id == 0)
    {
        const bool first = m_iActivePage == 0;
        if (first)
            m_iActivePage = IDD_DLG_MEASURE_DIAGRAM;
        // The stored id comes from the settings and may name no page; IDD_DLG_VMBK is shown in its
        // place.
        int shown = m_iActivePage;
        if (!IsPageId(shown))
            shown = IDD_DLG_VMBK;
        CWnd* page = PageOf(shown);
        // ShowWindow returns the earlier visibility, not success. A missing page counts as already
        // visible, so the call reports 0.
        const BOOL wasVisible = page ? page->ShowWindow(SW_SHOW) : TRUE;
        if (shown == static_cast<int>(IDD_DLG_MEASURE_DIAGRAM))
        {
            // The first display leaves the diagram bar to the stored view states.
            if (!first)
                ShowControlBar(&m_wndViewBarDiagram, TRUE, FALSE);
            UpdateViewsForPage(3);
        }
        else
        {
            // The fallback becomes the active page only if its window exists and was hidden until
            // now; otherwise the stored id stays.
            if (shown != m_iActivePage && !wasVisible)
                m_iActivePage = shown;
            UpdateViewsForPage(2);
        }
        SelectTreeItemOfPage();
        return wasVisible ? 0 : 1;
    }
    // Until a call with 0 has set an active page, there is none to switch from.
    if (m_iActivePage == 0)
        return 0;
    // Asking for the page already active counts as success: 1 is returned though no window
    // changes.
    if (id == m_iActivePage)
    {
        if (id == static_cast<int>(IDD_DLG_MEASURE_DIAGRAM))
            EqualizeViewBars();
        return 1;
    }
    // An id of no page would leave the view empty: refused before the shown page is left.
    if (!IsPageId(id))
        return 0;

    int result = 0;
    // An active id that names no page has nothing to ask or hide, and result stays 0.
    if (IsPageId(m_iActivePage))
    {
        if (m_iActivePage == static_cast<int>(IDD_DLG_MEASURE_ADJUST))
        {
            // Both refusals below come before anything is hidden, so a refused switch leaves the
            // old page and its bars as they were.
            auto* page = dynamic_cast<IMeasureAdjustPage*>(m_sPointer.pDlgMeasureAdjust);
            if (page && !page->CheckStartDelay(TRUE))
                return 0;
        }
        else if (m_iActivePage == static_cast<int>(IDD_DLG_USER_DATA))
        {
            // OK leaves the page despite unsaved changes, anything else stays. Cancel is the
            // default button, so a hasty Enter does not leave.
            auto* page = dynamic_cast<IUserDataPage*>(m_sPointer.pDlgUserData);
            if (page && page->HasUnsavedChanges() &&
                m_services.prompt.MessageBox(LangText(5505, m_iLanguageOffset), RawText(57344),
                                             MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDOK)
                return 0;
        }
        if (CWnd* page = PageOf(m_iActivePage))
            result = page->ShowWindow(SW_HIDE) ? 1 : 0;
        if (m_iActivePage == static_cast<int>(IDD_DLG_MEASURE_DIAGRAM))
        {
            // m_iActivePage still names the measurement page here, so UpdateViewsForPage also
            // equalizes the bars on the way out.
            ShowControlBar(&m_wndViewBarDiagram, FALSE, FALSE);
            UpdateViewsForPage(0);
        }
    }
    // Set before the calls below, since UpdateViewsForPage and SelectTreeItemOfPage read the
    // active page from this field.
    m_iActivePage = id;
    if (CWnd* page = PageOf(id))
        page->ShowWindow(SW_SHOW);
    if (id == static_cast<int>(IDD_DLG_MEASURE_DIAGRAM))
    {
        ShowControlBar(&m_wndViewBarDiagram, TRUE, FALSE);
        UpdateViewsForPage(1);
    }
    SelectTreeItemOfPage();
    // Tells whether the old page was visible before it was hidden; the new page's ShowWindow
    // result does not count.
    return result;
}

void CMainFrame::SelectTreeItemOfPage()
{
    // The tree shows which page is up, whichever way it was chosen; the background page has no
    // entry, so nothing is highlighted then.
    const int id = m_iActivePage;
    // Two pages share entry 5501. The others rely on dialog ids and tree entries running in the
    // same order without gaps: the id two above IDD_DLG_SENSOR_CONNECTION gives 5021 + 2 = 5023.
    // Renumbering the dialogs would highlight wrong entries.
    const int entry =
        id == static_cast<int>(IDD_DLG_DIAGNOSTIC) || id == static_cast<int>(IDD_DLG_USER_DATA) ? 5501
        : id >= static_cast<int>(IDD_DLG_SENSOR_CONNECTION) && id <= static_cast<int>(IDD_DLG_MEASURE_DIAGRAM)
            ? 5021 + id - static_cast<int>(IDD_DLG_SENSOR_CONNECTION)
            : 0;
    m_wndTree.SelectItem(entry ? TreeItemOf(entry) : nullptr);
}

// Six pages form a ring, closed by the default case: the measurement page leads back to the sensor
// connection. Pages outside the ring enter it there too.
int CMainFrame::NextPageId(int id)
{
    switch (id)
    {
    case IDD_DLG_SENSOR_CONNECTION:
        return IDD_DLG_SENSOR_INFORMATION;
    case IDD_DLG_SENSOR_INFORMATION:
        return IDD_DLG_MEASURE_ADJUST;
    case IDD_DLG_MEASURE_ADJUST:
        return IDD_DLG_DOCUMENTATION;
    case IDD_DLG_DOCUMENTATION:
        return IDD_DLG_SENSOR_CALIBRATION;
    case IDD_DLG_SENSOR_CALIBRATION:
        return IDD_DLG_MEASURE_DIAGRAM;
    default:
        return IDD_DLG_SENSOR_CONNECTION;
    }
}

// The ring of NextPageId backwards; a change to one needs the same change in the other. From
// outside the ring both directions lead to the sensor connection.
int CMainFrame::PreviousPageId(int id)
{
    switch (id)
    {
    case IDD_DLG_SENSOR_CONNECTION:
        return IDD_DLG_MEASURE_DIAGRAM;
    case IDD_DLG_SENSOR_INFORMATION:
        return IDD_DLG_SENSOR_CONNECTION;
    case IDD_DLG_MEASURE_ADJUST:
        return IDD_DLG_SENSOR_INFORMATION;
    case IDD_DLG_DOCUMENTATION:
        return IDD_DLG_MEASURE_ADJUST;
    case IDD_DLG_SENSOR_CALIBRATION:
        return IDD_DLG_DOCUMENTATION;
    case IDD_DLG_MEASURE_DIAGRAM:
        return IDD_DLG_SENSOR_CALIBRATION;
    default:
        return IDD_DLG_SENSOR_CONNECTION;
    }
}

// The step goes through ShowPage, so it can be refused, dropped or put off like any other switch.
void CMainFrame::ShowNextPage(BOOL forward)
{
    const int current = GetCurrentPageId();
    ShowPage(forward ? NextPageId(current) : PreviousPageId(current));
}

// Mode 1 the measurement page entered, 3 shown again; 0 left, 2 another page shown again.
void CMainFrame::UpdateViewsForPage(int mode)
{
    // Modes 1 and 3 have the same effect, as do 0 and 2. Equalizing below depends on the active
    // page, not on the mode.
    m_bViewsEnabled = mode == 1 || mode == 3 ? 1 : 0;
    UpdateBarVisibility();
    UpdateTreeState();
    UpdateTreeItemEnables();
    if (m_iActivePage == static_cast<int>(IDD_DLG_MEASURE_DIAGRAM))
        EqualizeViewBars();
}

// ---- the sensor pages as the protocol and the pages reach them ----

CDlgSensorConnection* CMainFrame::ConnectionPage()
{
    // Null if the page is missing, of another type or has no window yet. The list methods below
    // then do nothing or return 0 or an empty text, so they may be called before the page exists.
    auto* page = dynamic_cast<CDlgSensorConnection*>(m_sPointer.pDlgSensorConnection);
    return page && page->IsCreated() ? page : nullptr;
}

CDlgDiagnostic* CMainFrame::DiagnosticPage()
{
    auto* page = dynamic_cast<CDlgDiagnostic*>(m_sPointer.pDlgDiagnostic);
    return page && page->IsCreated() ? page : nullptr;
}

void CMainFrame::ClearConnectionBusy()
{
    // One wait flag serves both the connection and the baud-rate change.
    if (auto* page = dynamic_cast<ISensorConnectionPage*>(m_sPointer.pDlgSensorConnection))
        page->ClearWaitBaudrate();
}

IPortComboBox* CMainFrame::GetDiagnosticPortCombo()
{
    // The combo box is reached through the page, so the pointer should be fetched anew rather than
    // kept.
    CDlgDiagnostic* page = DiagnosticPage();
    return page ? &page->PortCombo() : nullptr;
}

void CMainFrame::RemoveNonPortComboEntries()
{
    if (CDlgDiagnostic* page = DiagnosticPage())
        page->RemoveNonPortEntries();
}

int CMainFrame::GetConnectionFilterMode()
{
    CDlgSensorConnection* page = ConnectionPage();
    // 0 is also the answer without a page, so a caller cannot tell the two apart.
    return page ? page->m_iListMode : 0;
}

void CMainFrame::MarkAllPortRecords(int value)
{
    // Both tables get the same mark, so no record in either keeps an older value.
    for (ComPortRecord& rec : m_sComPortAkt)
        rec.iMark = value;
    for (ComPortRecord& rec : m_sComPortPrev)
        rec.iMark = value;
}

void CMainFrame::FillConnectionPortList(int mode)
{
    if (CDlgSensorConnection* page = ConnectionPage())
        page->FillPortList(mode);
}

int CMainFrame::GetConnectionListRowCount()
{
    CDlgSensorConnection* page = ConnectionPage();
    return page ? page->m_listPorts.GetItemCount() : 0;
}

CString CMainFrame::GetConnectionListText(int row, int column)
{
    CDlgSensorConnection* page = ConnectionPage();
    return page ? page->GetPortListText(row, column) : CString();
}

void CMainFrame::SetConnectionListText(int row, int column, const CString& text)
{
    if (CDlgSensorConnection* page = ConnectionPage())
        page->m_listPorts.SetItemText(row, column, text.GetString());
}

void CMainFrame::DeleteAllConnectionRows()
{
    if (CDlgSensorConnection* page = ConnectionPage())
        page->m_listPorts.DeleteAllItems();
}

void CMainFrame::AddConnectionPortRow(int row, int state, DWORD statorSerial, const CString& portText)
{
    // The argument order differs from this method's own. The serial number turns signed: values
    // above 2147483647 arrive negative, 4294967295 as -1.
    if (CDlgSensorConnection* page = ConnectionPage())
        page->AddPortRow(portText, row, state, static_cast<int>(statorSerial));
}

void CMainFrame::OnConnectionSearchFinished()
{
    if (CDlgSensorConnection* page = ConnectionPage())
        page->OnSearchFinished();
}

void CMainFrame::ResetConnectionCellMarks()
{
    if (CDlgSensorConnection* page = ConnectionPage())
        page->ResetCellMarks();
}

int CMainFrame::GetProfileInt(const char* section, const char* entry, int def)
{
    return Store().GetInt(section, entry, def);
}

void CMainFrame::FillInformation()
{
    // Reached through its interface, without the created-window test that ConnectionPage makes.
    if (auto* page = dynamic_cast<ISensorInformationPage*>(m_sPointer.pDlgSensorInformation))
        page->FillInformation();
}

CString CMainFrame::GetPortManagerStatusText()
{
    // SaveSettings stores the same text as the last used port, with the same "OffLine" when there
    // is no port manager.
    return m_pPortMan ? m_pPortMan->GetStatusText() : CString("OffLine");
}

void CMainFrame::ClosePort()
{
    // The port manager object stays in place, so its status can still be asked for afterwards.
    if (m_pPortMan)
        m_pPortMan->Close(false);
}
