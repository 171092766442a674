#pragma once
// The start-up search window: shown instead of the main window while the program looks for a
// sensor on every port. The search is the protocol's; it reports its progress here, and the same
// progress drives the per-row cells of the connection page's list.

#include "ISensorPages.h"
#include "ISensorPortHost.h"

#include "platform/CButton.h"
#include "platform/CDialog.h"
#include "platform/CGdiObject.h"
#include "platform/CProgressCtrl.h"
#include "ui/CWndImage.h"

// The light blue of the start-up window, the info box and the background page.
constexpr COLORREF kStartUpBlue = RGB(190, 210, 250);

class CDlgStartUp : public CDialog, public IStartUpDialog
{
public:
    // Without a host the dialog takes the application's main window at its first initialisation.
    explicit CDlgStartUp(ISensorPortHost* host = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShowWindow(BOOL show, UINT status) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
    void OnClose() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;

    // ---- the protocol's progress ----
    void ProgressBegin(int portCount);
    void ProgressStep(int kind);
    void ProgressPortDone(int portIndex);
    void ProgressEnd();
    void ShowSensorNotFound();
    void ShowSummary(const CString& code);
    void SetRowProgress(int on) override;

    void OnBnClickedButtonSearchAgain();
    void OnBnClickedButtonExit();
    void OnBnClickedCheckUsbOnly();

    // The caption: product, company, the padding and the version.
    static CString Caption();

    CWndImage m_wndLogo;
    CBrush m_brushDialog;
    CBrush m_brushControls;
    ISensorPortHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    int m_iLanguageOffset = 0;
    BYTE m_bSearchForOnlyUSBPorts = 0;
    BYTE m_bRowProgress = 0;
    CButton m_chkUsbOnly;
    CButton m_btnSearchAgain;
    CButton m_btnExit;
    CProgressCtrl m_progress;
    double m_dStepPercent = 0.0;
    double m_dPortPercent = 0.0;
    int m_iProgressRange = 0;
    int m_iProgressPos = 0;
    int m_iPortCount = 0;
    int m_iSubSteps = 0;
    int m_iCurrentRow = -1;

private:
    void InitOnce();
    void UpdateBar();
    // The connection page's list when row exists in it, else null.
    class CXListCtrl* RowList(int row) const;
    bool IsSearching() const;
};
