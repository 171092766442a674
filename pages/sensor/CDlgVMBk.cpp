/*
 * Shows a logo on a dialog with a uniform background colour. Showing the page asks the host to lay
 * out its view pages, and PlaceImage sets the logo's zoom and offset, creating the image on first
 * use.
 */
#include "CDlgVMBk.h"

#include "CDlgInfo.h"

CDlgVMBk::CDlgVMBk(IInfoBoxHost* host) : CDialog(131), m_pMainFrame(host), m_crBackground(INFO_BACKGROUND)
{
    m_brushBackground.CreateSolidBrush(m_crBackground);
}

BOOL CDlgVMBk::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = MainWindowInfoBoxHost();
        // The flag is cleared only once a host is found, so a later initialisation tries again.
        if (m_pMainFrame)
            m_bFirstInit = 0;
    }
    return TRUE;
}

HBRUSH CDlgVMBk::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC)
    {
        pDC->SetBkColor(m_crBackground);
        pDC->SetBkMode(TRANSPARENT);
        if (pWnd && pWnd->GetDlgCtrlID() == IDC_LOGO_FRAME)
            pDC->SetTextColor(RGB(0, 0, 0));
        // The brush is a member because it must outlive this call; the window paints with it
        // afterwards.
        return &m_brushBackground;
    }
    return hbr;
}

void CDlgVMBk::OnShowWindow(BOOL show, UINT status)
{
    // The view places the logo for its present size.
    if (show && m_pMainFrame)
        m_pMainFrame->RelayoutViewPages();
    CDialog::OnShowWindow(show, status);
}

void CDlgVMBk::PlaceImage(int x, int y, double zoom)
{
    if (m_bFirstPlace)
    {
        // If this fails m_bFirstPlace stays set, and the next call tries again.
        if (!m_wndLogo.CreateFromControl(GetDlgItem(IDC_LOGO_FRAME)))
            return;
        m_wndLogo.SetBackgroundBrush(m_brushBackground);
        m_wndLogo.LoadBitmapResource(IDB_LOGO);
        m_wndLogo.SetFitMode(2);
        m_bFirstPlace = 0;
    }
    m_wndLogo.SetZoom(zoom);
    m_wndLogo.SetImageOffset(x, y);
}
