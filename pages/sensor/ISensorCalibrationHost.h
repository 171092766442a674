#pragma once
// What the sensor adjustment page and its wizard dialogs ask of the main frame: the frame's
// services, the protocol's adjustment operations and records, and the neighbouring pages' helpers.
// The frame implements it; a test hands the page a recording fake.

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "protocol/CalibChannelRecord.h"
#include "protocol/SensorInfoRecord.h"

class CWnd;
class CEdit;

class ISensorCalibrationHost
{
public:
    virtual ~ISensorCalibrationHost() = default;

    // ---- frame ----
    virtual int GetLanguageOffset() = 0;
    virtual bool IsStartUpPending() = 0;
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // A plain message box over the running dialog; returns the button pressed.
    virtual int ShowMessageBox(const CString& text, UINT type) = 0;
    // The pointer table's slots of the wizard dialogs, by their registration message.
    virtual void RegisterCalibDialog(UINT message, CWnd* dialog) = 0;
    virtual CWnd* GetCalibDialog(UINT message) = 0;
    virtual void ClearCalibDialogs() = 0;

    // ---- neighbouring pages ----
    // The measurement page's control-signal state: 0 off, 1 on, else unknown.
    virtual int GetControlState() = 0;
    // The torque display's text of a value in cN·m with an automatically chosen unit.
    virtual CString FormatTorqueWithUnit(const CString& valueCNm, CString* number, CString* unit,
                                         int* unitId) = 0;
    // The settings page's filter of a typed number: drops what is not allowed, returns the value.
    virtual double ReadNumberFromEdit(CEdit& edit, BYTE& busy, const CString& allowed) = 0;

    // ---- protocol ----
    virtual CalibChannelRecord* GetCalibChannels() = 0; // the two channels
    virtual const SensorInfoRecord& GetSensorInfo() = 0;
    virtual void ResetCalibChannels() = 0;
    virtual void SetCalibChannelsRunning() = 0;
    virtual void SetCalibChannelsIdle() = 0;
    virtual int ReadRawCalib(int mode) = 0;
    virtual bool DeactivateUserCalib() = 0;
    virtual bool IsUncertaintyValid(double percent) = 0;
    virtual bool SetUncertainty(double percent) = 0;
    virtual int GetFlow() = 0;
    virtual bool LastConfigWriteFailed() = 0;
    // Ends a reading that no longer gets answers: the poll stops and the flow waits for nothing.
    virtual void AbortCalibReading() = 0;
};
