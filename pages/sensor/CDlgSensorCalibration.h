#pragma once
// The sensor adjustment page: runs the user adjustment wizard and the uncertainty wizard, holds
// the state their dialogs share and turns the readings into the new calibration. The readings
// and every write to the sensor are the protocol's, reached through the host.

#include "ISensorCalibrationHost.h"
#include "ISensorPages.h"

#include "app/IRelabelPage.h"

#include "platform/CButton.h"
#include "platform/CDialog.h"

// Readings of a zero point further than this from mid-scale are not usable.
constexpr int kZeroPointMin = 27768;
constexpr int kZeroPointMax = 37768;

// gain in [0, 2] as a Q15 count; FALSE and 0 otherwise. A result above 65535 does not fit the
// sensor's 16-bit field and fails as well.
BOOL ToFixedPointQ15(double gain, DWORD* out);
// The factor of a torque unit's string id per cN·m; 0.0 for an unknown id.
double TorqueUnitPerCNm(int unitId);

class CDlgSensorCalibration : public CDialog, public ISensorCalibrationPage, public IRelabelPage
{
public:
    // Without a host the page takes the application's main window at its first initialisation.
    explicit CDlgSensorCalibration(ISensorCalibrationHost* host = nullptr);

    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;

    // ---- ISensorCalibrationPage ----
    BOOL SetTexts() override;
    void SetRelabelPending() override { m_bLanguageChanged = 1; }
    BOOL ProgressTick(int kind) override;
    BOOL ComputeAdjustment(int* errorBits) override;
    void EnableAdjustButtons(BYTE enable) override;
    void SetUserCalibActive(BYTE active) override;
    bool IsUserAdjustmentMode() const override { return m_byAdjustMode == 1; }
    bool IsUncertaintyMode() const override { return m_byUncertaintyKind == 1; }
    void CloseZeroReadingDialog() override;
    void EndWaitAndCloseEndReading() override;
    void OnSensorLost() override;

    void LayoutControls();
    void RunAdjustment(BYTE mode);
    void DefineUncertainty(BYTE kind);
    int GetAdjustStep() const { return m_iAdjustStep; }
    void SetAdjustStep(int step) { m_iAdjustStep = step; }
    void InitProgress();
    BOOL CheckAdjustValue(CWnd* upperEdit, CWnd* adjustEdit);
    void SetBackFlag() { m_bShowLastInput = 1; }
    BOOL GetAdjustValueText(CString& text);
    int CheckZeroPoints() const;

    // A reading the user waits for has started (189 after Continue, 190's end reading): the
    // watch for a silent sensor runs until the wizard ends.
    void BeginReadingWatch();
    void EndReadingWatch();
    // Places a wizard dialog where the user left the previous one.
    void PlaceWizardDialog(CWnd& dlg, bool mayKeepDefault);
    void SaveWizardRect(CWnd& dlg);

    ISensorCalibrationHost* CalibrationHost() const { return m_pMainFrame; }

    ISensorCalibrationHost* m_pMainFrame = nullptr;
    int m_bFirstInit = 1;
    BYTE m_bShowLastInput = 0;
    int m_iAdjustStep = 0;
    BYTE m_bAdjustInputInvalid = 0;
    CRect m_rectWizard;
    BYTE m_bDeleteEnabled = 0;
    double m_dUpperRangeValue = 0.0;
    double m_dAdjustValue = 0.0;
    double m_dReferenceValue = 0.0;
    double m_dReferenceCNm = 0.0;
    int m_iTorqueUnitId = 0;
    CString m_strLastInput = "n.a.";
    int m_bLanguageChanged = 0;
    CButton m_grpButtons; // the group box
    int m_iProgressRange = 0;
    int m_iProgressPos = 0;
    int m_iProgressStep = 0;
    BYTE m_bEndReading = 0;
    BYTE m_bFirstWizardWindow = 0;
    double m_dUncertainty = 0.0;
    CButton m_btnRunAdjust;
    CButton m_btnDeleteAdjust;
    CButton m_btnUncertainty;
    BYTE m_byAdjustMode = 0;
    BYTE m_byUncertaintyKind = 0;
    // The wizard was ended because the sensor stopped answering.
    BYTE m_bWizardAborted = 0;
    // The new calibration was acknowledged: a flow back at rest is then the re-initialisation's.
    BYTE m_bNewCalibAcked = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnBnClickedButtonRunUserAdjust() { RunAdjustment(1); }
    void OnBnClickedButtonDeleteUserAdjust();
    void OnBnClickedButtonDefineUncertainty() { DefineUncertainty(1); }
    void OnEmpty() {}
    void RefreshProgressOfOpenDialog();
    void AbortWizard();
    CString Text(UINT id) const;

    bool m_bWatching = false;
    int m_iSilentTicks = 0;
};
