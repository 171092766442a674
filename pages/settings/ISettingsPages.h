#pragma once
// What the main frame asks of the settings pages beyond their records. Each page implements its
// own.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CEdit;

class IMeasureAdjustPage
{
public:
    virtual ~IMeasureAdjustPage() = default;
    // Either of the two limit-check boxes is ticked.
    virtual bool IsLimitCheckSet() const = 0;
    // Every control from the record, in the current language; FALSE when a text was missing.
    virtual BOOL UpdateControls() = 0;
    // Whether the start delay lets the page be left; with showMessage the page says why not.
    virtual BOOL CheckStartDelay(BOOL /*showMessage*/) { return 1; }
    // The "Parameter sets" button, also pressed from the storage settings page.
    virtual void OnBnClickedButtonParameterSets() {}
    // The window text of the unit control beside IO/NIO condition 1 or 2.
    virtual CString GetIONIOUnitText(int /*test*/) const { return CString(); }
    // What the protocol asks of the angle and speed boxes.
    virtual bool IsSpeedCheckBoxTicked() const { return false; }
    virtual void EnableVariantCheckBoxes(bool /*enable*/) {}
    // The variant of the speed box applied to the record and the views, without the sensor.
    virtual void ApplyKindOfThisFromCheckBox() {}
    // The browse controls' change route: the start and stop programs, and the export folder of
    // the parameter-set dialog while it is open.
    virtual void OnChangeMeasureStartAddProg(CEdit* /*edit*/) {}
    virtual void OnChangeMeasureStopAddProg(CEdit* /*edit*/) {}
    virtual void OnChangeExpFileDirectory(CEdit* /*edit*/) {}
};

class IDocumentationPage
{
public:
    virtual ~IDocumentationPage() = default;
    virtual BOOL UpdateControls() = 0;
    // A storage switched on needs its folder and file-name prefix; false after the page's message.
    virtual bool CheckStorageSettingsComplete() { return true; }
    // A sensor came or went: the uncertainty goes into the file header only while the connected
    // sensor has a valid one.
    virtual void SetUncertaintyAvailable(bool /*connected*/, bool /*valid*/) {}
    // The browse controls' change route: the four storage directories.
    virtual void OnChangeMWTargetDirectory(CEdit* /*edit*/) {}
    virtual void OnChangeIONIOTargetDirectory(CEdit* /*edit*/) {}
    virtual void OnChangeDMTargetDirectory(CEdit* /*edit*/) {}
    virtual void OnChangeIDENTTargetDirectory(CEdit* /*edit*/) {}
};

class IMeasureDiagramPage
{
public:
    virtual ~IMeasureDiagramPage() = default;
    virtual BOOL UpdateControlTexts() = 0;
    // The angle-zero controls shown in the angle variant, hidden in the speed variant.
    virtual void ShowAngleZeroControls() = 0;
    // What the frame's device handling asks: the Stop button pressed, the end of a stopped
    // measurement still pending, the page put back to "no sensor".
    virtual void OnBnClickedButtonMeasureStart() {}
    virtual void OnBnClickedButtonMeasureStop() {}
    virtual bool IsMeasurementEndPending() const { return false; }
    // A measurement runs, a trigger is armed, or a stopped measurement has not yet ended.
    virtual bool IsMeasurementBusy() const { return false; }
    virtual void ResetToDisconnected() {}
    // What the protocol asks of the page, forwarded by the frame: the page's timers, its poll
    // timer, its buttons, the control mode and the end of a trigger measurement.
    // The frame has just set one of the page's timers.
    virtual void OnPageTimerSet(UINT /*id*/) {}
    virtual bool StartPollTimer(UINT /*periodMs*/) { return false; }
    virtual void StopPollTimer() {}
    virtual void UpdateMeasureButtons() {}
    virtual void SetControlState(BYTE /*on*/) {}
    virtual void FinishTriggerMeasurement() {}
    virtual void OnConnectionResult() {}
    virtual void ShowSensorDisconnected() {}
    virtual void SendControlOnOff(int /*streaming*/) {}
    virtual void ClearTimeoutEndFlags() {}
    // The keyboard focus to the Start button, when the page is ready again after a measurement.
    virtual void FocusStartButton() {}
    // What the parameter sets ask: whether a set may be applied now, and the handlers of the
    // option boxes 1291 (auto repeat), 1156 and 1292 (angle zero at start and at stop), run after
    // a set has put its values into them.
    virtual bool IsMeasurementRunning() const { return false; }
    virtual bool IsTriggerArmed() const { return false; }
    virtual void OnBnClickedCheckTriggerAutoRepeat() {}
    virtual void OnBnClickedCheckAngleZeroAtStart() {}
    virtual void OnBnClickedCheckAngleZeroAtStop() {}
};
