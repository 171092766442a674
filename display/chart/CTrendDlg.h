#pragma once
// Asks how many points a trend curve runs on past the curve's end, and the largest degree of a
// polynomial trend.

#include "platform/CDialog.h"
#include "platform/CSpinButtonCtrl.h"

class CTrendDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 5014;
    static constexpr UINT IDC_EXTRA = 6079;
    static constexpr UINT IDC_EXTRASPIN = 6069;
    static constexpr UINT IDC_DEGREE = 6082;
    static constexpr UINT IDC_DEGREESPIN = 6084;
    static constexpr int kMaxExtra = 100000000;

    explicit CTrendDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    int m_nExtraPoints = 0;
    int m_nDegree = 5;
    CSpinButtonCtrl m_SpinExtra;
    CSpinButtonCtrl m_SpinDegree;
};
