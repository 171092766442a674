#pragma once
// The uncertainty wizard's dialogs: 195 takes the value in percent, 196 rejects one outside the
// allowed range, 197 warns before the value is written. None registers with the frame.

#include "platform/CDialog.h"

class CDlgSensorCalibration;
class ISensorCalibrationHost;

// text with its first '#' replaced by value ("%f" without trailing zeros and point, with the
// language's decimal separator); a text without '#' comes back unchanged.
CString FillPlaceholder(const CString& text, double value, int languageOffset);

// The uncertainty's allowed range, both ends excluded.
constexpr double kUncertaintyUpper = 5.0;
constexpr double kUncertaintyLower = 0.0;

class CDlgCalibInaccuracyBase : public CDialog
{
public:
    CDlgCalibInaccuracyBase(UINT templateId, CDlgSensorCalibration& page);
    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    virtual BOOL SetTexts() = 0;

    ISensorCalibrationHost* m_pMainFrame = nullptr;
    int m_bFirstInit = 1;

protected:
    virtual bool MayKeepDefaultPlace() const { return false; }
    virtual void OnShown() {}
    CString Text(UINT id) const;
    void SetItemText(UINT id, const CString& text);
    CDlgSensorCalibration& m_page;
};

class CDlgCalibInaccuracyDefine : public CDlgCalibInaccuracyBase
{
public:
    explicit CDlgCalibInaccuracyDefine(CDlgSensorCalibration& page);
    BOOL OnInitDialog() override;
    BOOL SetTexts() override;
    void OnOK() override;
    void OnCancel() override;
    const CMessageMap* GetMessageMap() const override;

    CString m_strAllowedChars = "0123456789.,";
    BYTE m_bFilterBusy = 0;

protected:
    bool MayKeepDefaultPlace() const override { return true; }
    void OnShown() override;

private:
    void OnChangeValue();
};

class CDlgCalibInaccuracyRangeFailure : public CDlgCalibInaccuracyBase
{
public:
    explicit CDlgCalibInaccuracyRangeFailure(CDlgSensorCalibration& page);
    BOOL SetTexts() override;
    void OnOK() override;
};

class CDlgCalibInaccuracyWarning : public CDlgCalibInaccuracyBase
{
public:
    explicit CDlgCalibInaccuracyWarning(CDlgSensorCalibration& page);
    BOOL SetTexts() override;
    void OnOK() override;
    void OnCancel() override;
};
