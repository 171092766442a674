#pragma once
// Everything the protocol driver asks of the frame, the pages, the displays and the log: one
// narrow interface, so that the driver is built and tested without any window. The main frame
// implements it; tests use a recording host.
//
// Calls come on the GUI thread, from inside the handling of a received block, a timer step or a
// page's command; none of them may run a modal loop there (see ShowMessage).

#include "CString.h"
#include "SensorInfoRecord.h"
#include "WinTypes.h"

class IComPortHost
{
public:
    virtual ~IComPortHost() = default;

    // A message box for the user (MB_ flags). The host shows it after the current message has
    // been handled: a modal loop inside an analysis would deliver more bytes into it.
    virtual void ShowMessage(const CString& text, UINT flags) = 0;

    // Per-sensor log: whether it is written, and one entry.
    virtual bool IsSensorLogActive() = 0;
    virtual void WriteSensorLog(const SensorInfoRecord& sensor, const CString& event,
                                const CString& detail) = 0;

    // Measurement page.
    virtual void GetMeasureButtonFlags(BYTE flags[6]) = 0; // the six button-visibility bytes
    virtual void SetControlMode(int mode) = 0;             // run state's control mode; LED refreshed
    virtual void FinishTriggerMeasurement() = 0;
    virtual void OnConnectionResult() = 0;
    virtual void SetMeasurePageTimer(UINT id, UINT elapseMs) = 0;
    // The page's periodic poll timer; each tick reaches the driver on the GUI thread.
    virtual bool StartPollTimer(UINT periodMs) = 0;

    // Frame.
    virtual void ResetAverageFilters(int which) = 0;
    virtual void ResetAdjustmentAverages() = 0;
    virtual void EndBusyCursor() = 0;
    virtual void SetFrameTimer(UINT id, UINT elapseMs) = 0;
    virtual double GetTorqueTareRaw() = 0;
    virtual double GetSpeedTareRaw() = 0;

    // Measurement settings: factors from sensor units to the chosen display units.
    virtual double GetTorqueUnitFactor() = 0;
    virtual bool IsTorqueUnitAdu() = 0; // raw counts shown: the factor is 1
    virtual double GetAngleUnitFactor() = 0;
    virtual double GetSpeedUnitFactor() = 0;
    virtual double GetPowerUnitFactor() = 0;

    // Sensor pages and the start-up dialog.
    virtual void StartupProgressEnd() = 0;
    virtual void ShowSensorNotFound() = 0;
    virtual void ClearConnectionBusy() = 0;
    virtual void CloseZeroReadingDialog() = 0;
    virtual void CalibProgressTick(int kind) = 0;
    virtual void OnUserDataBlock(const CString& chain) = 0;
};
