#pragma once
// The adjustment wizard's message dialogs (188 warning, 189 zero reading, 190 adjust value and
// end reading, 191 value rejected) and the confirmation of deleting the user adjustment (187).
// They keep no state of their own: the page holds it.

#include "platform/CDialog.h"

class CDlgSensorCalibration;
class ISensorCalibrationHost;

class CDlgCalibMsgBase : public CDialog
{
public:
    CDlgCalibMsgBase(UINT templateId, CDlgSensorCalibration& page, UINT registration);

    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    virtual BOOL SetTexts() = 0;

    ISensorCalibrationHost* m_pMainFrame = nullptr;
    int m_bFirstInit = 1;

protected:
    // The work of a show once placement and texts are done.
    virtual void OnShown() {}
    // Dialog 187 keeps its default place.
    virtual bool IsPlaced() const { return true; }
    // Dialog 188 opens at its default place when it is the wizard's first.
    virtual bool MayKeepDefaultPlace() const { return false; }
    CString Text(UINT id) const;
    void SetItemText(UINT id, const CString& text);
    void SetProgress(UINT id);

    CDlgSensorCalibration& m_page;
    UINT m_nRegistration;
};

class CDlgCalibMsgDoCalib : public CDlgCalibMsgBase
{
public:
    explicit CDlgCalibMsgDoCalib(CDlgSensorCalibration& page);
    BOOL SetTexts() override;
    void OnOK() override;

protected:
    bool MayKeepDefaultPlace() const override { return true; }
};

class CDlgCalibMsgGetValueZero : public CDlgCalibMsgBase
{
public:
    explicit CDlgCalibMsgGetValueZero(CDlgSensorCalibration& page);
    BOOL OnInitDialog() override;
    BOOL SetTexts() override;
    void OnOK() override;
    void OnCancel() override;
    void UpdateProgress();
    // Both readings with the sensor unloaded are in.
    void CloseDialog();

protected:
    void OnShown() override { UpdateProgress(); }

private:
    bool m_bReading = false;
};

class CDlgCalibMsgGetValueEnd : public CDlgCalibMsgBase
{
public:
    explicit CDlgCalibMsgGetValueEnd(CDlgSensorCalibration& page);
    BOOL OnInitDialog() override;
    BOOL SetTexts() override;
    void OnOK() override;
    void OnCancel() override;
    const CMessageMap* GetMessageMap() const override;
    void UpdateProgress();
    void EndWaitAndClose();

    CString m_strAllowedChars = "0123456789.,";
    BYTE m_bFilterBusy = 0;

protected:
    void OnShown() override;

private:
    void OnChangeAdjustValue();
    void OnEmpty() {}
    bool m_bReading = false;
};

class CDlgCalibMsgWrongScaleValue : public CDlgCalibMsgBase
{
public:
    explicit CDlgCalibMsgWrongScaleValue(CDlgSensorCalibration& page);
    BOOL SetTexts() override;
    void OnOK() override;
};

class CDlgCalibMsgDeleteCalib : public CDlgCalibMsgBase
{
public:
    explicit CDlgCalibMsgDeleteCalib(CDlgSensorCalibration& page);
    BOOL SetTexts() override;
    void OnOK() override;

protected:
    bool IsPlaced() const override { return false; }
};
