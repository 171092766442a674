/*
 * Prompts for a trend's extra points and largest degree, and clamps both before closing with IDOK.
 */
#include "display/chart/CTrendDlg.h"

#include <algorithm>

CTrendDlg::CTrendDlg(CWnd* parent) : CDialog(kTemplateId, parent) {}

void CTrendDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXTRA, m_nExtraPoints);
    DDX_Text(pDX, IDC_DEGREE, m_nDegree);
}

BOOL CTrendDlg::OnInitDialog()
{
    CDataExchange bind(this, FALSE);
    DDX_Control(&bind, IDC_EXTRASPIN, m_SpinExtra);
    DDX_Control(&bind, IDC_DEGREESPIN, m_SpinDegree);
    m_SpinExtra.SetRange32(0, kMaxExtra);
    m_SpinDegree.SetRange32(2, 20);
    CDialog::OnInitDialog();
    m_SpinExtra.SetPos(m_nExtraPoints);
    m_SpinDegree.SetPos(m_nDegree);
    return TRUE;
}

void CTrendDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The limits set on the spin buttons are applied again to the transferred numbers, since these
    // may have been typed: a degree of 25 becomes 20, and 1 becomes 2.
    m_nExtraPoints = std::clamp(m_nExtraPoints, 0, kMaxExtra);
    m_nDegree = std::clamp(m_nDegree, 2, 20);
    EndDialog(IDOK);
}
