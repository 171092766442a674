/*
 * Builds the info box once its window exists and colours it while it is painted. Initialisation
 * takes the language from the host, turns the placeholder control into the logo and sets the
 * caption and version line. OnCtlColor then hands out brushes created in the constructor.
 */
#include "CDlgInfo.h"

#include "platform/CStringTable.h"
#include "platform/CWinApp.h"

IInfoBoxHost* MainWindowInfoBoxHost()
{
    return dynamic_cast<IInfoBoxHost*>(AfxGetMainWnd());
}

CDlgInfo::CDlgInfo(IInfoBoxHost* host) : CDialog(IDD_DLG_INFO), m_pMainFrame(host)
{
    m_brushDialog.CreateSolidBrush(INFO_BACKGROUND);
    m_brushStatic.CreateSolidBrush(INFO_BACKGROUND);
    m_brushVersion.CreateSolidBrush(INFO_BACKGROUND);
}

BOOL CDlgInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = MainWindowInfoBoxHost();
        m_iLanguageOffset = m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0;
        m_bFirstInit = 0;
    }
    // The bitmap is loaded only if the placeholder could be taken over; otherwise the box opens
    // without a logo.
    if (m_wndLogo.CreateFromControl(GetDlgItem(IDC_LOGO_FRAME)))
    {
        m_wndLogo.LoadBitmapResource(IDB_LOGO);
        m_wndLogo.SetFitMode(3);
    }
    SetWindowText(LangText(5043, m_iLanguageOffset));
    // The version line is the same in every language.
    CString version = RawText(5275);
    version += " ";
    version += TORMEDA_VERSION_NUMBER;
    if (CWnd* line = GetDlgItem(IDC_INFO_VERSION))
        line->SetWindowText(version);
    return TRUE;
}

HBRUSH CDlgInfo::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The base class answers first, and its brush stands for controls not handled below. Returned
    // brushes must outlive this call, which is why they are members.
    HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_DLG)
    {
        pDC->SetBkColor(INFO_BACKGROUND);
        pDC->SetBkMode(TRANSPARENT);
        return &m_brushDialog;
    }
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_INFO_VERSION)
    {
        pDC->SetBkColor(INFO_BACKGROUND);
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkMode(TRANSPARENT);
        return &m_brushVersion;
    }
    // The box has no other text line (m_brushStatic stays for one).
    return hbr;
}
