// What the sensor log reads of the pages and the displays.

#include "CMainFrame.h"

namespace
{
// The measurement-settings page's boxes of torque, angle, speed and power.
constexpr UINT kMeasurandBoxIds[4] = {1093, 1094, 1095, 1096};
} // namespace

bool CMainFrame::IsMeasurandBoxTicked(int index)
{
    if (index < 0 || index > 3 || !m_sPointer.pDlgMeasureAdjust)
        return false;
    CWnd* box = m_sPointer.pDlgMeasureAdjust->GetDlgItem(kMeasurandBoxIds[index]);
    return box && box->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

bool CMainFrame::IsDisplayVisible(int index)
{
    CWnd* const views[4] = {m_sPointer.pTorque, m_sPointer.pAngle, m_sPointer.pSpeed, m_sPointer.pPower};
    return index >= 0 && index <= 3 && views[index] && views[index]->IsWindowVisible();
}
