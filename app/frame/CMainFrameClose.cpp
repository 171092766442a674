// Closing the frame, the keyboard shortcuts that the frame, the view and the pages share, the
// frame's place on the monitors during the start-up and its minimum size, the wait cursor over
// the frame, Exit and Reset Views.
#include "CMainFrame.h"

#include "app/CRestartHandshake.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CClipboard.h"
#include "platform/CEdit.h"
#include "platform/CModalLoop.h"
#include "platform/CPrompt.h"
#include "platform/CRichEditCtrl.h"
#include "platform/CStringTable.h"
#include "platform/CTrace.h"
#include "ports/CPortManGui.h"
#include "ports/PortDefs.h"
#include "protocol/CThreadMsgDamagedPort.h"
#include "protocol/ZMFlow.h"

#include <QGuiApplication>

namespace
{
// The smallest frame a work area of that size or more allows.
constexpr int kMinTrackWidth = 800;
constexpr int kMinTrackHeight = 809;

bool HasModifier(const MSG* msg, Qt::KeyboardModifier modifier)
{
    return (msg->modifiers & static_cast<unsigned>(modifier)) != 0;
}

// The selected part of an edit's text, the selection given as byte offsets.
template <class Edit> CString SelectedText(const Edit& edit)
{
    int start = 0, end = 0;
    edit.GetSel(start, end);
    if (start == end)
        return {};
    const CString text = edit.GetWindowText();
    const int length = text.GetLength();
    if (start < 0 || start >= length)
        return {};
    return text.Mid(start, std::min(end, length) - start);
}
} // namespace

const CMessageMap* CMainFrame::CloseMessageMap() const
{
    using M = MapOf<CMainFrame>;
    static const CMessageMap map{CFrameWnd::GetMessageMap(),
                                 {M::Command(ID_FILE_PRINT, CN_COMMAND, &CMainFrame::OnFilePrint),
                                  M::Command(ID_FILE_EXIT, CN_COMMAND, &CMainFrame::OnFileExit),
                                  M::Command(ID_VIEW_RESET, CN_COMMAND, &CMainFrame::OnResetViews)}};
    return &map;
}

// ---- closing ----

// A close while a measurement runs stops it and waits: the part that finishes the end of the
// measurement (its end timer, the storage, the diagram's picture) sets m_bCloseReady and posts
// the close again. Every other close meanwhile is ignored, so a second click cannot cut off the
// storage of the rows or the picture.
void CMainFrame::OnClose()
{
    if (m_bClosing)
        return;
    // A message box or dialog still open returns into code that uses this window: the close
    // comes back once none is open.
    if (CModalLoop::Depth() > 0)
    {
        // A box opened after the signal, while its close waited, ends as those open then did.
        if (m_bTerminating)
            CModalLoop::EndAll();
        if (!m_bCloseAfterModal)
        {
            m_bCloseAfterModal = 1;
            const HWND frame = GetSafeHwnd();
            CModalLoop::WhenNoneOpen(
                [this, frame]
                {
                    if (CMessageQueue::FromHandle(frame) != this)
                        return;
                    m_bCloseAfterModal = 0;
                    ::PostMessage(frame, WM_CLOSE, 0, 0);
                });
        }
        return;
    }
    m_bCloseAfterModal = 0;
    // While the sensor is being initialised or restarted the window stays. A termination signal
    // cannot be refused, only put off: its close comes back once that is over.
    if (SensorBeingSetUp())
    {
        if (m_bTerminating)
            SetTimer(TIMER_CLOSE_AFTER_INITIALISATION, 100);
        return;
    }
    if (const MeasureDgrmRunState* run = GetMeasureRunState();
        run && run->bEnableStart == 1 && run->bEnableStop == 0 && run->bEnableSingle == 0 &&
        run->bEnableTrigger == 1)
        m_bCloseWhileWaiting = 1;
    // The rows of an ended measurement are still being written: the close, whoever posted it,
    // waits for the last of them, and the end posts it again.
    if (IsWritingRows())
    {
        if (!IsClosePending())
            (m_bSOSM ? m_bClosePendingStream : m_bClosePendingPolled) = 1;
        m_bCloseReady = 0;
        return;
    }
    if (m_bClosePendingStream || m_bClosePendingPolled)
    {
        if (!m_bCloseReady || MessagesBeforeClose())
            return;
        // The end could not store every row: the close the user asked for before that would
        // lose them.
        if (!m_bTerminating && HasRowsOnlyInMemory())
        {
            AskCloseOverRowsOnlyInMemory();
            return;
        }
        CloseNow();
        return;
    }
    COM_ApplySampleRate();
    if (!IsMeasurementActive())
    {
        if (!MessagesBeforeClose())
            CloseNow();
        return;
    }
    if (m_bSOSM)
        m_bClosePendingStream = 1;
    else
        m_bClosePendingPolled = 1;
    // A measurement already stopping ends by itself; only a running one is stopped.
    const MeasureDgrmRunState* run = GetMeasureRunState();
    if (run && run->bMeasuring)
        if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
            page->OnBnClickedButtonMeasureStop();
}

bool CMainFrame::SensorBeingSetUp() const
{
    // A mode written without its restart would leave the sensor in the old one, though it holds
    // the new block.
    const int flow = ZM_GetFlow();
    return !ZM_IsNotInitialising() || flow == ZM_SET_TO_ANGLE || flow == ZM_SET_TO_SPEED;
}

bool CMainFrame::MessagesBeforeClose()
{
    if (m_messages.empty())
        return false;
    if (m_bTerminating)
    {
        LogMessagesDue();
        return false;
    }
    // Every message due is shown before the window goes; the close follows them.
    PostMessage(WM_FRAME_SHOW_MESSAGES);
    PostMessage(WM_CLOSE);
    return true;
}

void CMainFrame::LogMessagesDue()
{
    // Nobody is there to read them: the log keeps them, with the files they name.
    for (const auto& [text, flags] : m_messages)
        Trace(TraceLevel::Error, "%s", text.GetString());
    m_messages.clear();
}

void CMainFrame::AskCloseOverRowsOnlyInMemory()
{
    m_bClosePendingStream = 0;
    m_bClosePendingPolled = 0;
    m_bCloseReady = 0;
    const int answer = m_services.prompt.MessageBox(LangText(5393, m_iLanguageOffset), RawText(57344),
                                                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    // A termination signal meanwhile closes anyway, through its own close.
    if (answer == IDYES && !m_bTerminating)
        PostMessage(WM_CLOSE);
}

void CMainFrame::OnTerminationSignal()
{
    m_bTerminating = 1;
    // The open boxes and dialogs end as if cancelled; the close waits for the last of them.
    CModalLoop::EndAll();
    PostMessage(WM_CLOSE);
}

void CMainFrame::CloseNow()
{
    m_bClosing = 1;
    // The hanging-open watchdog goes with the program; a close that was ignored keeps it.
    if (CThreadMsgDamagedPort* watchdog = COM_GetDamagedPortThread())
        watchdog->ExitInstance();
    // A sensor left streaming would keep sending into the next program's first request.
    if (m_bStreamRunning || ZM_GetFlow() == ZM_START_MEASURE_SOSM || ZM_GetFlow() == ZM_TRIGGER_ACTIV)
        COM_WriteStreamStop();
    StopPollTimer();
    DeleteConvertFile();
    FreeSampleList(m_bDataAvailable);
    m_bLogEndBanner = 1;
    WriteSensorLog(m_sSensorInfo, "OnCloseApp()", CString());
    // Destroying the window saves the settings and then closes the port.
    CFrameWnd::OnClose();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once the close is carried out, what is still queued would reach pages that are going.
    if (m_bClosing)
        switch (message)
        {
        case WM_TIMER:
        case WM_PORT_DATA_RECEIVED:
        case WM_PORT_EVENT:
        case WM_CONVERT_FILE_EVENT:
            return 0;
        default:
            break;
        }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnFileExit()
{
    PostMessage(WM_COMMAND, ID_APP_EXIT);
}

void CMainFrame::OnResetViews()
{
    // The frame refuses to close while the sensor initialises: a new instance started now
    // would wait hidden, and the layout would be gone from under this one.
    if (!ZM_IsNotInitialising())
        return;
    const int answer = m_services.prompt.MessageBox(LangText(5109, m_iLanguageOffset), RawText(57344),
                                                    MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
    if (answer != IDOK)
        return;
    // Only a new instance that is on its way may take the layout with it.
    if (!m_services.pRestart || !m_services.pRestart->RestartApplication())
        return;
    ResetRegistrySection("AllViewState", 1);
    PostMessage(WM_COMMAND, ID_APP_EXIT);
}

// ---- keys ----

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    if (HandleShortcutKeys(msg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

bool CMainFrame::HandleShortcutKeys(MSG* msg)
{
    if (!msg)
        return false;
    if (msg->message == WM_MOUSEMOVE)
    {
        // The status text shows the program's state again once the mouse moves, at most once a
        // second; the tree shows its own prompts.
        if (m_bStatusResetAllowed && (!m_wndTree.IsCreated() || msg->hwnd != m_wndTree.GetSafeHwnd()))
        {
            m_bStatusResetAllowed = 0;
            SetStatusText(0);
            SetTimer(TIMER_STATUS_TEXT_RESET_REARM, 1000);
        }
        return false;
    }
    if (msg->message != WM_KEYDOWN)
        return false;
    // Esc never closes a page.
    if (msg->wParam == VK_ESCAPE)
        return true;
    if (!HasModifier(msg, Qt::ControlModifier))
        return false;
    const bool shift = HasModifier(msg, Qt::ShiftModifier);
    const auto command = [this](UINT id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, 0)); };
    switch (msg->wParam)
    {
    case VK_TAB:
        ShowNextPage(shift ? FALSE : TRUE);
        return true;
    case 'C':
    case 'X': // copies too: the shortcut never cuts
        CopySelectionToClipboard(msg);
        return true;
    case 'D':
        command(ID_FILE_SAVE_DIAGRAM);
        return true;
    case 'E':
        command(ID_FILE_EXIT);
        return true;
    case 'L':
        if (shift)
        {
            m_bWriteLogFile = m_bWriteLogFile == 0 ? 1 : 0;
            m_services.prompt.MessageBox(m_bWriteLogFile == 0 ? "Log active" : "Log inactive", RawText(57344),
                                         MB_OK);
        }
        return true;
    case 'M':
        command(ID_FILE_SAVE_MEASURED_VALUES);
        return true;
    case 'P':
        command(ID_FILE_PRINT);
        return true;
    case 'R':
        command(ID_VIEW_RESET);
        return true;
    case 'S':
        return true;
    default:
        return false;
    }
}

void CMainFrame::CopySelectionToClipboard(MSG* msg)
{
    CWnd* wnd = msg ? CWnd::FromHandle(msg->hwnd) : nullptr;
    CString text;
    if (const auto* edit = dynamic_cast<const CEdit*>(wnd))
        text = SelectedText(*edit);
    else if (const auto* rich = dynamic_cast<const CRichEditCtrl*>(wnd))
        text = SelectedText(*rich);
    SetClipboardText(text);
}

void CMainFrame::SelectEditText(CWnd* edit)
{
    if (!edit)
        return;
    edit->SetFocus();
    const int length = edit->GetWindowText().GetLength();
    if (auto* e = dynamic_cast<CEdit*>(edit))
        e->SetSel(0, length);
    else if (auto* rich = dynamic_cast<CRichEditCtrl*>(edit))
        rich->SetSel(0, length);
}

// ---- position, size and cursor ----

void CMainFrame::OnWindowPosChanging(WINDOWPOS* pos)
{
    CFrameWnd::OnWindowPosChanging(pos);
    // Until the start-up has completed the frame may not leave the monitors; a move that is no
    // resize is brought back onto them.
    if (!pos || (pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) != SWP_NOSIZE || m_wndViewBarDiagram.m_bMouseDocking)
        return;
    CRect monitor[2];
    const CRect combined = GetVirtualScreen(monitor[0], monitor[1]);
    const CRect window(pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy);
    double best = 0.0, share0 = 0.0, share1 = 0.0;
    const int index = GetMonitorOfRect(window, &best, &share0, &share1);
    CRect target = combined;
    if ((share0 <= 0.0 || share1 <= 0.0) && (index == 0 || index == 1))
        target = monitor[index];
    int dx = 0, dy = 0;
    if (window.left < target.left)
        dx += target.left - window.left;
    if (window.top < target.top)
        dy += target.top - window.top;
    if (window.right > target.right)
        dx -= window.right - target.right;
    if (window.bottom > target.bottom)
        dy -= window.bottom - target.bottom;
    pos->x += dx;
    pos->y += dy;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CFrameWnd::OnGetMinMaxInfo(info);
    if (!info)
        return;
    // The work area of the monitor the window is on, or goes to while the start-up places it: a
    // second monitor smaller than the main one must hold the whole window too.
    CRect placed = m_rectFrameToFit;
    if (m_iFrameFitLooks <= 0 || placed.IsRectEmpty())
        GetWindowRect(&placed);
    const CRect area = GetWorkAreaOfRect(placed);
    info->ptMinTrackSize.x = std::min(area.Width(), kMinTrackWidth);
    info->ptMinTrackSize.y = std::min(area.Height(), kMinTrackHeight);
}

BOOL CMainFrame::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_bBusyCursor)
    {
        // The wait cursor is the application's; it is put back when something took it away.
        if (!QGuiApplication::overrideCursor())
            BeginWaitCursor();
        return TRUE;
    }
    return CFrameWnd::OnSetCursor(wnd, hitTest, message);
}
