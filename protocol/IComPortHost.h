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

#include <cstdint>

class IPortComboBox;
struct MeasureAdjustStruct;
struct MeasureDgrmRunState;
struct MeasureDgrmStruct;
struct DocumentationStruct;
class CMovingAverageRing;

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

    // --- Initialisation, blocks, raw values and configuration writes ------------------------
    // Defaults do nothing, so that a host built before these existed keeps compiling; the frame
    // overrides all of them.

    // The pages' records; null while the page does not exist.
    virtual MeasureAdjustStruct* GetMeasureAdjust() { return nullptr; }
    virtual MeasureDgrmRunState* GetMeasureRunState() { return nullptr; }
    virtual MeasureDgrmStruct* GetMeasureDgrmOptions() { return nullptr; }
    virtual DocumentationStruct* GetDocumentation() { return nullptr; }
    virtual int GetLanguageOffset() { return 0; }

    // Frame.
    virtual void KillFrameTimer(UINT /*id*/) {}
    virtual void SetSensorInitialised(BYTE /*value*/) {}
    virtual void UpdateMeasuredValues(int /*event*/) {}
    virtual void AppendTraceLine(const CString& /*line*/) {}
    virtual void ClearTriggerWaiting() {}
    virtual void ClearTriggerStarted() {}
    virtual void ResetAngleZeroOffset() {}
    virtual void ClearTimeoutEndFlags() {}
    // The receive side lost bytes during a measurement: it ends as by the user's Stop.
    virtual void EndMeasurementReceiveLost() {}
    virtual void PrepareDiagram(bool /*prepare*/) {}
    // A measurement was stopped (1); the frame clears it once it has shown the end.
    virtual void SetMeasurementStopping(BYTE /*value*/) {}
    // The frame's two averaging rings of the adjustment (channel 0 and 1), 1250 values each.
    virtual CMovingAverageRing* GetAdjustmentRing(int /*channel*/) { return nullptr; }

    // Measurement page.
    virtual void KillMeasurePageTimer(UINT /*id*/) {}
    virtual void StopPollTimer() {}
    virtual void UpdateMeasureButtons() {}
    virtual void ShowSensorDisconnected() {}

    // Measurement-settings page: the angle and speed boxes and the page's timer.
    virtual bool IsSpeedCheckBoxTicked() { return false; }
    virtual void EnableVariantCheckBoxes(bool /*enable*/) {}
    virtual void SetSettingsPageTimer(UINT /*id*/, UINT /*elapseMs*/) {}

    // Sensor pages and the start-up dialog.
    virtual void StartupProgressStep(int /*kind*/) {}
    virtual void SetInformationValid() {}
    virtual void RefillInformationPage() {} // only when the page is visible
    virtual void ResetConnectionCellMarks() {}
    virtual void ClearBaudChangeFlag() {}
    virtual void WriteSensorReport(int /*mode*/) {}
    virtual void SetUserCalibActive(BYTE /*active*/) {}
    virtual void EnableAdjustButtons(bool /*enable*/) {}
    virtual bool IsUserAdjustmentMode() { return false; }
    virtual bool IsUncertaintyMode() { return false; }
    // The adjustment page computes the new calibration into the driver's channel records.
    virtual bool ComputeAdjustment(int* /*errorBits*/) { return false; }
    virtual void EndWaitAndCloseEndReading() {}
    // The sensor's reply to a user-data block write (an ACK or a NACK frame, as received), before
    // the receive chain is emptied.
    virtual void OnUserDataWriteReply(const CString& /*reply*/) {}

    // --- Stream -------------------------------------------------------------------------------
    // The run state asked for a control switch while streaming: the page sends it (1 = through
    // the streaming senders).
    virtual void SendControlOnOff(int /*streaming*/) {}
    // The documentation page's stop time, seconds since 1970, when the driver ends a stream.
    virtual void SetMeasurementStopTime(int64_t /*seconds*/) {}
    // The driver found a stream record out of sequence: bytes were lost on the line, and the
    // stream is ended. The records it still held, which the gap may have cut, were no values.
    virtual void StreamRecordOutOfSequence() {}

    // --- Port tables and the search -----------------------------------------------------------
    virtual void BeginBusyCursor() {}
    // The diagnostic page's port combobox that the table build walks; null: the driver's own.
    virtual IPortComboBox* GetDiagnosticPortCombo() { return nullptr; }
    virtual void RemoveNonPortComboEntries() {}
    // The connection page: its filter mode (2 = only ports that had a sensor), its list.
    virtual int GetConnectionFilterMode() { return 0; }
    virtual void MarkAllPortRecords(int /*value*/) {}
    virtual void FillConnectionPortList(int /*mode*/) {}
    virtual int GetConnectionListRowCount() { return 0; }
    virtual CString GetConnectionListText(int /*row*/, int /*column*/) { return CString(); }
    virtual void SetConnectionListText(int /*row*/, int /*column*/, const CString& /*text*/) {}
    virtual void DeleteAllConnectionRows() {}
    virtual void AddConnectionPortRow(int /*row*/, int /*state*/, DWORD /*statorSerial*/,
                                      const CString& /*portText*/)
    {
    }
    virtual void OnConnectionSearchFinished() {}
    // The start-up dialog.
    virtual bool IsOnlyUsbSearch() { return false; }
    virtual void StartupProgressBegin(int /*ports*/) {}
    virtual void StartupProgressPortDone(int /*recordIndex*/) {}
    virtual void ShowStartupSummary(const CString& /*text*/) {}
    virtual void HideStartupDialog() {}
    virtual void RestoreWindowAndBars() {}
    virtual BYTE GetStartUpFlag() { return 1; }
    // The measurement page before a search or connection.
    virtual void ResetToDisconnected() {}
};
