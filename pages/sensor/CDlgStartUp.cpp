/*
 * Runs the start-up window shown while the program looks for a sensor on its ports. The search
 * itself belongs to the frame: each showing arms a frame timer, and the frame's side reports back
 * through the progress methods, with ProgressBegin first and ProgressEnd last. These drive the bar
 * in this window and, while row progress is switched on, cells in the connection page's port list.
 * If no sensor is found, ShowSensorNotFound ends the progress and offers another search, while
 * closing the window is left to the frame.
 */
#include "CDlgStartUp.h"

#include "CDlgSensorConnection.h"

#include "platform/CMessageMap.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "ports/PortOpenError.h"
#include "ui/CXListCtrl.h"

#include <cmath>

namespace
{
// Runs on the frame through SetFrameTimer, so the number has to be free among the frame's own
// timers.
constexpr UINT kTimerStartUpSearch = 44;
constexpr UINT kSearchDelayMs = 200;
// Steps a port is expected to take; a row that counts this many has reached 100 percent.
constexpr int kStepsPerPort = 29;
constexpr int kRowColumn = 5;
constexpr UINT kLogoBitmap = 140;

const char* const kProductName = "TORMEDA";
const char* const kCompanyName = "Varnholt";
const char* const kVersion = "2.19";
} // namespace

CDlgStartUp::CDlgStartUp(ISensorPortHost* host) : CDialog(198), m_pMainFrame(host)
{
    m_brushDialog.CreateSolidBrush(kStartUpBlue);
    m_brushControls.CreateSolidBrush(kStartUpBlue);
}

const CMessageMap* CDlgStartUp::GetMessageMap() const
{
    using M = MapOf<CDlgStartUp>;
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(1257, BN_CLICKED, &CDlgStartUp::OnBnClickedButtonSearchAgain),
                                  M::Command(1258, BN_CLICKED, &CDlgStartUp::OnBnClickedButtonExit),
                                  M::Command(1352, BN_CLICKED, &CDlgStartUp::OnBnClickedCheckUsbOnly)}};
    return &map;
}

void CDlgStartUp::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1352, m_chkUsbOnly);
    DDX_Control(pDX, 1257, m_btnSearchAgain);
    DDX_Control(pDX, 1258, m_btnExit);
    DDX_Control(pDX, 1259, m_progress);
}

void CDlgStartUp::InitOnce()
{
    if (!m_pMainFrame)
        m_pMainFrame = dynamic_cast<ISensorPortHost*>(AfxGetMainWnd());
    m_iLanguageOffset = m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0;
    m_bFirstInit = 0;
}

CString CDlgStartUp::Caption()
{
    const CString product(kProductName);
    // Pads by the product name's length so that the version part starts at the same column
    // whatever the name: with 7 letters 31 blanks are added, and 7 + 31 is 38.
    const int padding = product.Find("INTERN") >= 0 ? 30 - product.GetLength() : 38 - product.GetLength();
    CString caption = product + " " + kCompanyName;
    for (int i = 0; i < padding; ++i)
        caption += " ";
    caption += RawText(5275) + " " + CString(kVersion).Left(5);
    return caption;
}

BOOL CDlgStartUp::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
        InitOnce();
    if (m_wndLogo.CreateFromControl(GetDlgItem(1253)))
    {
        m_wndLogo.LoadBitmapResource(kLogoBitmap);
        m_wndLogo.SetFitMode(3);
    }
    SetWindowText(Caption());
    const CString usbOnly = LangText(5301, m_iLanguageOffset);
    GetDlgItem(1297)->SetWindowText(usbOnly);
    GetDlgItem(1298)->SetWindowText(usbOnly);
    const int stored = m_pMainFrame ? m_pMainFrame->GetProfileInt("Settings", "SearchForOnlyUSBPorts", 0) : 0;
    m_bSearchForOnlyUSBPorts = stored != 0 ? 1 : 0;
    m_chkUsbOnly.SetCheck(m_bSearchForOnlyUSBPorts);
    GetDlgItem(1294)->ShowWindow(SW_HIDE);
    // The focus holder takes Enter while nothing else should: a hidden window cannot hold the
    // focus here, so it is shown without a size.
    CWnd* holder = GetDlgItem(1255);
    holder->MoveWindow(0, 0, 0, 0);
    holder->ShowWindow(SW_SHOW);
    // Enter reaches the default button even while it is hidden: it works only while shown.
    m_btnSearchAgain.EnableWindow(FALSE);
    return TRUE;
}

void CDlgStartUp::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show || !m_pMainFrame)
        return;
    GetDlgItem(1255)->SetFocus();
    m_btnExit.SetWindowText(LangText(5018, m_iLanguageOffset));
    m_btnExit.ShowWindow(SW_SHOW);
    CWnd* message = GetDlgItem(1254);
    message->SetWindowText(LangText(5302, m_iLanguageOffset));
    message->ShowWindow(SW_SHOW);
    // Labels 1297 and 1298 carry the same text; French uses 1298, the other languages 1297.
    const bool french = m_iLanguageOffset == 2000;
    GetDlgItem(1297)->ShowWindow(french ? SW_HIDE : SW_SHOW);
    GetDlgItem(1298)->ShowWindow(french ? SW_SHOW : SW_HIDE);
    // Each showing starts one search.
    m_pMainFrame->SetFrameTimer(kTimerStartUpSearch, kSearchDelayMs);
}

HBRUSH CDlgStartUp::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The base call comes first and its brush serves the controls not listed. The brushes returned
    // below are members because the window goes on painting with them after this call.
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_DLG)
    {
        pDC->SetBkColor(kStartUpBlue);
        pDC->SetBkMode(TRANSPARENT);
        return &m_brushDialog;
    }
    if (nCtlColor == CTLCOLOR_STATIC && pWnd)
    {
        switch (pWnd->GetDlgCtrlID())
        {
        case 1254:
        case 1257:
        case 1258:
        case 1259:
        case 1297:
        case 1298:
        case 1352:
            pDC->SetBkColor(kStartUpBlue);
            pDC->SetTextColor(RGB(0, 0, 0));
            pDC->SetBkMode(TRANSPARENT);
            return &m_brushControls;
        default:
            break;
        }
    }
    return brush;
}

void CDlgStartUp::OnClose()
{
    // The frame decides: it ends the program, or refuses while it initialises. Hidden first,
    // the dialog would leave a running program without a window.
    if (m_pMainFrame)
        m_pMainFrame->PostCloseToFrame();
}

BOOL CDlgStartUp::PreTranslateMessage(MSG* msg)
{
    // Escape never closes the window: only Exit and the close box end the program.
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR;
    if (key && msg->wParam == 27)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// The bar's visibility is the record of a running search: ProgressBegin shows it and ProgressEnd
// hides it.
bool CDlgStartUp::IsSearching() const
{
    return m_progress.IsCreated() && m_progress.IsWindowVisible();
}

// The port list belongs to the connection page, which may not exist yet or may have fewer rows
// than the search has ports; null then tells callers to skip the cell.
CXListCtrl* CDlgStartUp::RowList(int row) const
{
    CDlgSensorConnection* page = m_pMainFrame ? m_pMainFrame->ConnectionPage() : nullptr;
    if (!page || !page->m_listPorts.IsCreated())
        return nullptr;
    if (row < 0 || row >= page->m_listPorts.GetItemCount())
        return nullptr;
    return &page->m_listPorts;
}

void CDlgStartUp::UpdateBar()
{
    if (!m_progress.IsCreated())
        return;
    m_progress.SetRange(0, static_cast<short>(m_iProgressRange));
    m_progress.SetPos(m_iProgressPos);
}

// Computes the shares the other progress methods work with. With 4 ports a step is 100 / 116,
// about 0.86 percent, and a port 25 percent. A count below 1 changes nothing, which also avoids a
// division by zero.
void CDlgStartUp::ProgressBegin(int portCount)
{
    if (portCount < 1)
        return;
    m_iPortCount = portCount;
    m_iSubSteps = 0;
    m_iCurrentRow = -1;
    if (m_progress.IsCreated())
        m_progress.ShowWindow(SW_SHOW);
    m_iProgressPos = 0;
    m_dStepPercent = 100.0 / (portCount * kStepsPerPort);
    m_dPortPercent = kStepsPerPort * m_dStepPercent;
    m_iProgressRange = 100;
    UpdateBar();
}

// Kind 0 counts a step within the current port, kind 1 adds a whole port's share without counting
// one; other kinds only redraw.
void CDlgStartUp::ProgressStep(int kind)
{
    double p = m_iProgressPos;
    if (kind == 0)
    {
        ++m_iSubSteps;
        p += m_dStepPercent;
    }
    else if (kind == 1)
    {
        p += m_dPortPercent;
    }
    m_iProgressPos = static_cast<int>(std::trunc(p));
    UpdateBar();
    if (m_bRowProgress && m_iCurrentRow >= 0)
    {
        // The row's percent comes from the step count and not from the bar: 10 of 29 steps draw
        // 34. At 29 or more nothing is drawn here; the full cell is left to ProgressPortDone.
        const double r = std::min(m_iSubSteps * 100.0 / kStepsPerPort, 100.0);
        if (r < 100.0)
            if (CXListCtrl* list = RowList(m_iCurrentRow))
                list->UpdateProgress(m_iCurrentRow, kRowColumn, static_cast<int>(std::trunc(r)));
    }
}

// Ports are counted down from the last row: with 4 ports, index 3 sets the bar to 25, 2 to 50 and
// 0 to 100. An index equal to the count leaves the bar where it is.
void CDlgStartUp::ProgressPortDone(int portIndex)
{
    const double v = (m_iPortCount - portIndex) * m_dPortPercent;
    if (v > 0)
        m_iProgressPos = static_cast<int>(std::trunc(v));
    UpdateBar();
    if (m_bRowProgress)
    {
        // The row after this index is the one just finished: at index 2 of 4 it gets min(50 * 4,
        // 100), a full cell. Row portIndex then becomes the current one for ProgressStep.
        if (portIndex + 1 < m_iPortCount)
            if (CXListCtrl* list = RowList(portIndex + 1))
                list->UpdateProgress(portIndex + 1, kRowColumn, std::min(m_iProgressPos * m_iPortCount, 100));
        if (portIndex < m_iPortCount)
        {
            m_iCurrentRow = portIndex;
            if (CXListCtrl* list = RowList(portIndex))
                list->SetProgress(portIndex, kRowColumn, TRUE, nullptr);
        }
    }
    m_iSubSteps = 0;
}

void CDlgStartUp::ProgressEnd()
{
    if (m_progress.IsCreated())
        m_progress.ShowWindow(SW_HIDE);
    if (m_bRowProgress)
    {
        // Rows are cleared before the flag goes off below; it has to be switched on again for a
        // later search.
        for (int row = 0; row < m_iPortCount; ++row)
            if (CXListCtrl* list = RowList(row))
                list->DeleteProgress(row, kRowColumn);
    }
    SetRowProgress(0);
}

void CDlgStartUp::ShowSensorNotFound()
{
    ProgressEnd();
    if (IsCreated())
    {
        GetDlgItem(1254)->SetWindowText(LangText(5303, m_iLanguageOffset));
        m_btnSearchAgain.SetWindowText(LangText(5304, m_iLanguageOffset));
        m_btnSearchAgain.EnableWindow(TRUE);
        m_btnSearchAgain.ShowWindow(SW_SHOW);
    }
    if (!m_pMainFrame)
        return;
    // A port the account may not open could have held the sensor: say how to get access, once
    // per search.
    for (const ComPortRecord& rec : m_pMainFrame->CurrentPortTable())
    {
        // The first record without a name ends the used part of the table.
        if (rec.strDspName.IsEmpty())
            break;
        if (IsPermissionErrno(rec.iOpenErrno))
        {
            m_pMainFrame->ShowMessage(PortOpenFailureText(rec.iOpenErrno, rec.strDspName, m_iLanguageOffset),
                                      MB_OK | MB_ICONWARNING);
            break;
        }
    }
}

void CDlgStartUp::ShowSummary(const CString& code)
{
    if (!IsCreated())
        return;
    CWnd* label = GetDlgItem(1294);
    label->ShowWindow(SW_SHOW);
    label->SetWindowText(code);
}

void CDlgStartUp::SetRowProgress(int on)
{
    m_bRowProgress = on ? 1 : 0;
}

// Takes back what ShowSensorNotFound showed and starts at once, without the timer's delay.
void CDlgStartUp::OnBnClickedButtonSearchAgain()
{
    GetDlgItem(1254)->SetWindowText(LangText(5302, m_iLanguageOffset));
    m_btnSearchAgain.ShowWindow(SW_HIDE);
    m_btnSearchAgain.EnableWindow(FALSE);
    if (m_pMainFrame)
        m_pMainFrame->BuildPortTable(0);
}

void CDlgStartUp::OnBnClickedButtonExit()
{
    if (m_pMainFrame)
        m_pMainFrame->PostCloseToFrame();
}

void CDlgStartUp::OnBnClickedCheckUsbOnly()
{
    m_bSearchForOnlyUSBPorts = m_chkUsbOnly.GetCheck() == 1 ? 1 : 0;
    // With no search running only the flag changes; nothing is started or stored here.
    if (!IsSearching() || !m_pMainFrame)
        return;
    // The running search ends for good and a new one starts from the first port.
    m_pMainFrame->CancelSearch();
    m_pMainFrame->SetFrameTimer(kTimerStartUpSearch, kSearchDelayMs);
}
