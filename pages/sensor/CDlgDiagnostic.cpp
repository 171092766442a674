/*
 * Sends single frames to the sensor from four buttons and lets protocol code work on a real combo
 * box through the IPortComboBox interface. Each button handler asks the host for the protocol
 * object, has it build a frame and passes the frame to COM_SendCommand; without a host or protocol
 * the click does nothing. Layout and relabelling wait until the host's start-up is over, so the
 * paint and show handlers catch up on what initialisation had to leave out.
 */
#include "CDlgDiagnostic.h"

#include "app/SharedUtilities.h"
#include "platform/CMessageMap.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "protocol/CComPort.h"
#include "protocol/ZMFlow.h"

#include <algorithm>

// Begins behind start and wraps round, so start itself is tested last. With three entries and
// start 1 the order is 2, 0, 1; a start of -1 or beyond the end begins at 0. The comparison covers
// just the prefix length and ignores ASCII case, so the first entry that begins with the prefix
// wins. An empty list gives CB_ERR.
int CPortComboOverCombo::FindString(int start, const CString& prefix) const
{
    const int count = m_combo.GetCount();
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n)
    {
        const int i = (first + n) % count;
        const CString text = m_combo.GetLBText(i);
        if (CompareAsciiNoCase(text.Left(prefix.GetLength()), prefix) == 0)
            return i;
    }
    return CB_ERR;
}

// When nothing matches, the current selection stays as it is.
int CPortComboOverCombo::SelectString(int start, const CString& prefix)
{
    const int i = FindString(start, prefix);
    return i == CB_ERR ? CB_ERR : m_combo.SetCurSel(i);
}

CDlgDiagnostic::CDlgDiagnostic(ISensorPortHost* host) : CDialog(139), m_pMainFrame(host) {}

const CMessageMap* CDlgDiagnostic::GetMessageMap() const
{
    using M = MapOf<CDlgDiagnostic>;
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {M::Command(1089, BN_CLICKED, &CDlgDiagnostic::OnBnClickedButtonReadStatusLong),
         M::Command(1090, BN_CLICKED, &CDlgDiagnostic::OnBnClickedButtonAck),
         M::Command(1091, BN_CLICKED, &CDlgDiagnostic::OnBnClickedButtonNack),
         M::Command(1092, BN_CLICKED, &CDlgDiagnostic::OnBnClickedButtonRestartSensor),
         M::Command(701, BN_CLICKED, &CDlgDiagnostic::OnEmpty)}};
    return &map;
}

void CDlgDiagnostic::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1042, m_cbPorts);
}

BOOL CDlgDiagnostic::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = dynamic_cast<ISensorPortHost*>(AfxGetMainWnd());
        // During start-up the layout is skipped here; OnPaint does it once the host is ready and
        // the page is visible.
        if (m_pMainFrame && !m_pMainFrame->IsStartUpPending())
            LayoutControls();
        m_bFirstInit = 0;
    }
    return TRUE;
}

void CDlgDiagnostic::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // The pending flag is cleared only after the texts were set, so a show during start-up leaves
    // it raised for a later one.
    if (show && m_pMainFrame && !m_pMainFrame->IsStartUpPending() && m_bLanguageChanged == 1)
    {
        SetTexts();
        m_bLanguageChanged = 0;
    }
}

void CDlgDiagnostic::OnPaint()
{
    CDialog::OnPaint();
    if (m_pMainFrame && !m_pMainFrame->IsStartUpPending() && IsWindowVisible())
        LayoutControls();
}

BOOL CDlgDiagnostic::SetTexts()
{
    if (!IsCreated())
        return FALSE;
    const CString text = LangText(5027, m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0);
    GetDlgItem(1087)->SetWindowText(text);
    return !text.IsEmpty();
}

void CDlgDiagnostic::LayoutControls()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect client;
    view->GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Control 1087 follows the client area but never gets smaller than 500 by 400. The limits meet
    // without a jump: a width of 519 gives 519 - 19 = 500, a height of 415 gives 400.
    GetDlgItem(1087)->SetWindowPos(nullptr, 10, 5, w < 519 ? 500 : w - 19, h < 415 ? 400 : h - 15,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgDiagnostic::RemoveNonPortEntries()
{
    for (int i = 0; i < m_cbPorts.GetCount();)
    {
        if (GetPortIndexFromName(m_cbPorts.GetLBText(i), false).IsEmpty())
            m_cbPorts.DeleteString(static_cast<UINT>(i)); // the next entry moves into i
        else
            ++i;
    }
}

// Each frame goes out through the protocol's command path, which empties the receive chain and
// forgets the analysers of an earlier request first.
void CDlgDiagnostic::OnBnClickedButtonReadStatusLong()
{
    CComPort* protocol = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!protocol)
        return;
    CString frame;
    protocol->VarnSend_BuildGetStatusLong(frame);
    // The flow is set before the frame goes out. Of the four handlers this is the only one that
    // sets it; the others send in whatever flow is current.
    protocol->ZM_SetFlow(ZM_DIAGNOSTIC_STATUS_LONG);
    protocol->COM_SendCommand(frame, "CDlgDiagnostic::OnBnClickedButtonReadStatusLong");
}

void CDlgDiagnostic::OnBnClickedButtonAck()
{
    CComPort* protocol = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!protocol)
        return;
    CString frame;
    protocol->VarnSend_BuildAck(frame, false);
    protocol->COM_SendCommand(frame, "CDlgDiagnostic::OnBnClickedButtonAck");
}

void CDlgDiagnostic::OnBnClickedButtonNack()
{
    CComPort* protocol = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!protocol)
        return;
    BYTE buffer[64] = {};
    const int length = protocol->VarnSend_BuildNack(buffer);
    // A negative length from the builder becomes 0, so the string is built empty rather than with
    // an invalid size.
    const CString frame(buffer, std::max(length, 0));
    protocol->COM_SendCommand(frame, "CDlgDiagnostic::OnBnClickedButtonNack");
}

void CDlgDiagnostic::OnBnClickedButtonRestartSensor()
{
    CComPort* protocol = m_pMainFrame ? m_pMainFrame->Protocol() : nullptr;
    if (!protocol)
        return;
    CString frame;
    protocol->VarnSend_BuildRestart(frame);
    protocol->COM_SendCommand(frame, "CDlgDiagnostic::OnBnClickedButtonRestartSensor");
}

// Only marks the page; the texts are fetched at the next show, which spares a hidden page the
// work.
void CDlgDiagnostic::SetRelabelPending()
{
    m_bLanguageChanged = 1;
}
