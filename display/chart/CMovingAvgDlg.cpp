/*
 * Runs a modal prompt that keeps the averaging window between 1 and half the curve's points, both
 * when it opens and when OK is pressed.
 */
#include "display/chart/CMovingAvgDlg.h"

#include <algorithm>

CMovingAvgDlg::CMovingAvgDlg(int pointCount, CWnd* parent)
    : CDialog(kTemplateId, parent), m_nPointCount(pointCount)
{
}

int CMovingAvgDlg::MaxWindow() const
{
    return std::max(1, m_nPointCount / 2);
}

void CMovingAvgDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_TYPE, m_nType);
    DDX_Text(pDX, IDC_WINDOW, m_nWindow);
}

BOOL CMovingAvgDlg::OnInitDialog()
{
    CDataExchange bind(this, FALSE);
    DDX_Control(&bind, IDC_TYPE, m_cbType);
    DDX_Control(&bind, IDC_WINDOWSPIN, m_Spin);
    m_cbType.ResetContent();
    for (const char* type : {"Simple", "Linear", "Exponential", "Triangular", "Sine-weighted"})
        m_cbType.AddString(type);
    m_Spin.SetRange32(1, MaxWindow());
    // A curve of 12 points allows at most 6, so the default of 10 opens as 6.
    m_nWindow = std::clamp(m_nWindow, 1, MaxWindow());
    CDialog::OnInitDialog();
    m_Spin.SetPos(m_nWindow);
    return TRUE;
}

void CMovingAvgDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_nWindow = std::clamp(m_nWindow, 1, MaxWindow());
    // A combo box without a selection gives a negative index, which is taken as the first kind.
    if (m_nType < 0)
        m_nType = 0;
    EndDialog(IDOK);
}
