#pragma once
// Asks for the kind and window of a moving average over a curve of a given point count.

#include "platform/CComboBox.h"
#include "platform/CDialog.h"
#include "platform/CSpinButtonCtrl.h"

class CMovingAvgDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 5013;
    static constexpr UINT IDC_TYPE = 6034;
    static constexpr UINT IDC_WINDOW = 6063;
    static constexpr UINT IDC_WINDOWSPIN = 6064;

    CMovingAvgDlg(int pointCount, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    // The largest window: half the point count, at least 1.
    int MaxWindow() const;

    // Simple, linear, exponential, triangular, sine-weighted.
    int m_nType = 0;
    int m_nWindow = 10;
    CComboBox m_cbType;
    CSpinButtonCtrl m_Spin;

private:
    int m_nPointCount;
};
