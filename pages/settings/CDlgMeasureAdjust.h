#pragma once
// The measurement-settings page: the angle/speed variant, the sampling rate, the display rows,
// the automatic units, the diagram axes and rate reduction, the start and stop triggers with
// their programs, and the two IO/NIO limit conditions. Every change goes into the record at once;
// the frame, the measurement page and the displays are reached through IMeasureAdjustHost.

#include "FilterEditText.h"
#include "IMeasureAdjustHost.h"
#include "ISettingsPages.h"

#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "app/IRelabelPage.h"
#include "platform/CButton.h"
#include "platform/CDateTimeCtrl.h"
#include "platform/CDialog.h"
#include "platform/CEdit.h"
#include "ui/CBrowseCtrl.h"
#include "ui/CKombiBox.h"

#include <map>
#include <utility>
#include <vector>

// Timers of the page.
constexpr UINT_PTR TIMER_START_DELAY_REFOCUS = 1;
constexpr UINT_PTR TIMER_INIT_REAPPLY_VIEW_CHECKBOX = 2;
constexpr UINT_PTR TIMER_END_WAIT_CURSOR = 3;
// Tells the user why a number edit refused part of an entry, after the keystrokes meanwhile.
constexpr UINT WM_ADJUST_PAGE_TELL_REFUSAL = WM_USER + 143;

// The singular of "Measure points", for a count of exactly one.
constexpr int TEXT_MEASURE_POINT = 5590;
// Why a number edit did not take all of an entry: a field of whole numbers, a field of numbers.
constexpr int TEXT_WHOLE_NUMBERS_ONLY = 5533;
constexpr int TEXT_NUMBER_ONLY = 5534;

class CDlgMeasureAdjust : public CDialog,
                          public CMeasureAdjustSettings,
                          public IMeasureAdjustPage,
                          public IRelabelPage
{
public:
    explicit CDlgMeasureAdjust(IMeasureAdjustHost& host);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;
    void OnPaint() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void SetRelabelPending() override;
    void OnTimer(UINT_PTR id) override;

    // ---- IMeasureAdjustPage ----
    bool IsLimitCheckSet() const override;
    CString GetIONIOUnitText(int test) const override;
    BOOL UpdateControls() override;
    BOOL CheckStartDelay(BOOL refocus) override;
    bool IsSpeedCheckBoxTicked() const override;
    void EnableVariantCheckBoxes(bool enable) override;
    void ApplyKindOfThisFromCheckBox() override;
    void OnChangeMeasureStartAddProg(CEdit* edit) override;
    void OnChangeMeasureStopAddProg(CEdit* edit) override;
    void OnChangeExpFileDirectory(CEdit* edit) override;

    // The page part of the first load (the record load is the base's).
    BOOL ReadSettingsFromRegistry();
    void LayoutPage();

    // ---- fillers ----
    void FillRateCombo();
    void UpdateMeasurandCheckBoxes();
    void UpdateMeasurandRows();
    void UpdateDiagramControls();
    void UpdateTriggerControls();
    void UpdateLimitControls(BOOL afterVariantSwitch, int condition);
    void FillLimitMeasurandCombos(BOOL afterVariantSwitch);
    // code 0 torque, 1 angle, 2 speed, 3 power; the unit list whose text the labels take.
    void UpdateLimitUnitTexts(int code, CKombiBox& unitList);
    void UpdateAutoUnitCheckText();
    void UpdateDurationUnitText();
    void UpdateCountUnitText();
    void ClearLimitCondition1(BOOL disable);
    void ClearLimitCondition2(BOOL disable);
    void ShowEndlessCheckBox(BOOL checked, int measurandId);
    void UpdateTriggerUnitTexts(int measurandId, int unitTextId);

    // ---- value writers and readers ----
    void ShowStartLevel();
    void ShowStopLevel();
    void ShowStopDuration();
    void ShowStopCount();
    void ShowStartDelay();
    void ShowRateReduction();
    void ReadStopDurationFromEdit();
    void AutoConfigureUnits();
    CString FilterEditText(CEdit* edit, bool* busy, const CString& allowed,
                           EFilterMode mode = EFilterMode::Number);
    double ReadNumberFromEdit(CEdit* edit, bool* busy, const CString& allowed);

    // ---- record setters ----
    void SetMeasureRate(int index);
    void SetRowField(int field, int value, int row);
    void SetAxisSource(int axis, int source);
    void SetTriggerField(int kind, int value);
    void ApplyStartSource();
    void ApplyStopSource();
    void FocusTriggerEdit(int kind, int value);
    void UpdateIONIOConditionState();

    // ---- handlers ----
    void OnCbnSelchangeRate();
    void OnCbnSelchangeDecimals0() { OnRowList(0, 0); }
    void OnCbnSelchangeDecimals1() { OnRowList(0, 1); }
    void OnCbnSelchangeDecimals2() { OnRowList(0, 2); }
    void OnCbnSelchangeUnit0() { OnRowList(1, 0); }
    void OnCbnSelchangeUnit1() { OnRowList(1, 1); }
    void OnCbnSelchangeUnit2() { OnRowList(1, 2); }
    void OnCbnSelchangeAveraging0() { OnRowList(2, 0); }
    void OnCbnSelchangeAveraging1() { OnRowList(2, 1); }
    void OnCbnSelchangeAveraging2() { OnRowList(2, 2); }
    void OnCbnSelchangeSign0() { OnRowList(3, 0); }
    void OnCbnSelchangeSign1() { OnRowList(3, 1); }
    void OnCbnSelchangeSign2() { OnRowList(3, 2); }
    void OnCbnSelchangeAxisX() { OnAxisList(0); }
    void OnCbnSelchangeAxisY1() { OnAxisList(1); }
    void OnCbnSelchangeAxisY2() { OnAxisList(2); }
    void OnCbnSelchangeAxisY3() { OnAxisList(3); }
    void OnEnChangeRateReduction();
    void OnCbnSelchangeStartSource();
    void OnCbnSelchangeStopSource();
    void OnCbnSelchangeStartDirection() { OnDirectionList(0); }
    void OnCbnSelchangeStopDirection() { OnDirectionList(1); }
    void OnEnChangeStartLevel();
    void OnEnChangeStopLevel();
    void OnEnChangeStopDuration();
    void OnEnChangeStopCount();
    void OnDtnDatetimechangeStartTime(NMHDR* nmhdr, LRESULT* result);
    void OnEnChangeStartDelay();
    void OnEnKillfocusStartDelay();
    void OnBnClickedCheckAngle();
    void OnBnClickedCheckSpeed();
    void OnBnClickedEndless();
    // What the endless box's handler does but the sensor's switch: box, program and angle display
    // take the setting, and the next switch to angle (the angle box's) sends it.
    void TakeEndlessAngle(bool on);
    // Shows the endless box as the program's endless setting stands, for a sensor that has it.
    void ShowEndlessBox();
    void OnBnClickedAutoUnit();
    void OnBnClickedButtonParameterSets() override;
    void OnBnClickedTest() {}
    void OnEmpty() {}
    void OnEnChangeLimit1Low() { OnLimitEdit(0); }
    void OnEnChangeLimit1High() { OnLimitEdit(1); }
    void OnEnChangeLimit2Low() { OnLimitEdit(2); }
    void OnEnChangeLimit2High() { OnLimitEdit(3); }
    void OnCbnSelchangeLimitMeasurand1() { OnLimitMeasurand(1); }
    void OnCbnSelchangeLimitMeasurand2() { OnLimitMeasurand(2); }
    void OnBnClickedLimitCheck1();
    void OnBnClickedLimitCheck2();

    int LanguageOffset() const { return m_frame.GetLanguageOffset(); }

    // ---- controls ----
    CButton m_chkTorque, m_chkAngle, m_chkSpeed, m_chkPower, m_chkEndless, m_chkAutoUnit;
    CButton m_chkLimit[2];
    CButton m_btnParameterSets;
    CKombiBox m_cbRate;
    CKombiBox m_cbDecimals[3], m_cbUnit[3], m_cbAveraging[3], m_cbSign[3];
    CKombiBox m_cbAxis[4];
    CKombiBox m_cbStartSource, m_cbStopSource, m_cbStartDirection, m_cbStopDirection;
    CKombiBox m_cbLimitMeasurand[2];
    CEdit m_edStartLevel, m_edStopLevel, m_edStopDuration, m_edStopCount, m_edStartDelay, m_edRateReduction;
    CEdit m_edLimit[4];
    CBrowseCtrl m_browseStartProg, m_browseStopProg;
    CDateTimeCtrl m_dtStartTime;

    // ---- state ----
    BYTE m_bFirstInit = 1;
    int m_iLimitState = 0;
    int m_iLastXAxisSource = 0;
    CString m_strLevelChars = "0123456789.,-+";
    CString m_strStopLevelChars = "0123456789.,-+";
    CString m_strDurationChars = "0123456789";
    CString m_strCountChars = "0123456789";
    CString m_strReductionChars = "0123456789";
    bool m_bBusyStartLevel = false;
    bool m_bBusyStopLevel = false;
    bool m_bBusyStopDuration = false;
    bool m_bBusyStopCount = false;
    bool m_bBusyStartDelay = false;
    bool m_bBusyRateReduction = false;
    bool m_bBusyLimit[4] = {};
    bool m_bBusyStartProg = false;
    bool m_bBusyStopProg = false;
    bool m_bRefreshOnShow = false;
    BYTE m_bAngleDisplayResetPending = 0;
    BYTE m_bStartDelayCheckActive = 0;
    // The parameter-set dialog while it is open; it reaches the browse route through the page.
    CWnd* m_pDlgParameterSets = nullptr;
    // The port the automatic units were last applied for; empty at start.
    CString m_strAutoUnitPort;
    // The program paths last put into the browse controls.
    CString m_strShownStartProg;
    CString m_strShownStopProg;
    // The page is putting texts back into the limit edits; their handlers wait.
    bool m_bWritingLimits = false;
    // A separator a number edit refused, until the user is told; the text id that tells why, 0 when
    // nothing waits to be told.
    RefusedSeparator m_sRefusedSeparator;
    int m_iRefusalTextId = 0;
    // Each number edit's text after its last change, the page's own writes included.
    std::map<const CEdit*, CString> m_mapNumberTexts;

protected:
    void RefreshValueEdits() override;
    void RefreshRowControls() override;
    void RefreshDiagramControls() override;
    void RefreshTriggerControls() override;
    // Runs the parameter-set dialog modally, when the frame offers its services.
    virtual void RunParameterSets();

private:
    CString Text(int id) const;
    void SetText(UINT id, const CString& text);
    void ShowItem(UINT id, bool show);
    // A label: empty is hidden, anything else shown.
    void SetLabelText(UINT id, const CString& text);
    void FillList(CKombiBox& list, bool shown, const std::vector<std::pair<int, CString>>& items,
                  int selected);
    void FillRow(int row);
    void UpdateTriggerLabel(UINT id, bool shown, const CString& text);
    CString TriggerUnitText(int sourceTextId) const;
    void SetupProgramBrowseControl(CBrowseCtrl& browse, bool& busy);
    void UpdateProgramBrowsePaths();
    void SetEditText(CEdit& edit, bool* busy, const CString& text);
    void MoveIfChanged(CWnd* wnd, int x, int y, int cx, int cy);
    void SwitchVariant(bool toSpeed, bool switchSensor);
    void OnRowList(int field, int row);
    void OnAxisList(int axis);
    void OnDirectionList(int which);
    void OnLimitEdit(int index);
    void OnLimitMeasurand(int condition);
    int RowMeasurandCode(int row) const;
    LRESULT OnTellRefusal(WPARAM, LPARAM);

    IMeasureAdjustHost& m_frame;
};
