/*
 * Shows trace lines in a rich edit field that fills the dialog below its top strip. AppendLine
 * adds to the field, OnClearField and OnInitDialog empty it, and the size and show handlers keep
 * its layout in step with the window.
 */
#include "CDlgTrace.h"

#include "FrameIds.h"

namespace
{
constexpr UINT IDC_TRACE_TEXT = 1290;
constexpr UINT IDC_TRACE_CLEAR = 1348;
} // namespace

CDlgTrace::CDlgTrace(CWnd* parent) : CDialog(IDD_DLG_TRACE, parent) {}

// A null environment is ignored, so one set earlier stays in place.
void CDlgTrace::SetEnvironment(CEnvironment* environment)
{
    if (environment)
        m_pEnvironment = environment;
}

void CDlgTrace::AppendLine(const CString& text)
{
    m_richEdit.AppendText(text, 0, false);
    m_richEdit.AddNewLines(1);
    // Scrolling is left out while the control has no window.
    if (m_richEdit.IsCreated())
        m_richEdit.LineScroll(m_richEdit.GetLineCount(false) - 2);
}

void CDlgTrace::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TRACE_TEXT, m_richEdit);
}

BOOL CDlgTrace::OnInitDialog()
{
    // The base call comes first: as in MFC, it runs DoDataExchange, which ties m_richEdit to its
    // control.
    CDialog::OnInitDialog();
    m_richEdit.SetWindowText(CString());
    m_richEdit.ResetLineCount();
    return TRUE;
}

void CDlgTrace::OnClearField()
{
    m_richEdit.ResetLineCount();
    m_richEdit.SetWindowText(CString());
}

void CDlgTrace::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // Windows sends this message before the window's visible state changes, so the flag lets an
    // OnSize in between lay out the field already.
    m_bVisible = show == 1 ? 1 : 0;
}

void CDlgTrace::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (IsWindowVisible() || m_bVisible)
        LayoutTextField();
}

void CDlgTrace::LayoutTextField()
{
    if (!m_richEdit.IsCreated())
        return;
    CRect rc;
    GetClientRect(&rc);
    // A client area of 400 x 300 gives a field of 385 x 250 at (10, 45), which leaves 5 pixels
    // free at the right and at the bottom.
    m_richEdit.MoveWindow(10, 45, rc.Width() - 15, rc.Height() - 50, FALSE);
}

const CMessageMap* CDlgTrace::GetMessageMap() const
{
    using M = MapOf<CDlgTrace>;
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(IDC_TRACE_CLEAR, BN_CLICKED, &CDlgTrace::OnClearField)}};
    return &map;
}
