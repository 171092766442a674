#pragma once
// What the measurement page asks of the main frame: the frame's trigger and measurement flags,
// the protocol it carries, the storage, the displays, the lamp, the diagram and the neighbouring
// pages. The frame implements it; tests hand in a recording fake.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstdint>

class CMeasureAdjustSettings;
class CSettingsStore;
struct MSG;

// The frame's own flags the page reads and writes, by address. Every pointer is valid for the
// host's lifetime.
struct MeasureFrameFlags
{
    BYTE* ionioHeader = nullptr;       // an IO/NIO file gets its header at the next row
    BYTE* triggerWaiting = nullptr;    // the trigger evaluation waits for its start event
    BYTE* firstValuePending = nullptr; // the next sample is the first of the armed series
    BYTE* triggerStarted = nullptr;    // the start event has come
    BYTE* startArmed = nullptr;
    BYTE* stopArmed = nullptr;
    BYTE* stopReached = nullptr;   // a stop condition was met
    BYTE* portRemoved = nullptr;   // the port went during the measurement
    int* stopSourceCopy = nullptr; // the stop source and direction of the armed series
    int* stopDirectionCopy = nullptr;
    double* stopCountCopy = nullptr;  // its stop count; below 0 none taken
    unsigned* delaySamples = nullptr; // samples counted towards a start delay
    BYTE* angleZeroRequest = nullptr; // the next angle becomes the display's offset
    double* angleZeroOffset = nullptr;
    double* startHysteresis = nullptr;
    double* stopHysteresis = nullptr;
    int* stopSeconds = nullptr; // the armed series' time-or-count in seconds
    int64_t* startTime = nullptr;
    int64_t* stopTime = nullptr;
    BYTE* closePendingStream = nullptr; // a close waits for the end of the measurement
    BYTE* closePendingPolled = nullptr;
    BYTE* closeWhileArmed = nullptr; // the close came while a trigger was armed
    bool* dropLastRow = nullptr;     // the storage leaves out the last row
};

class IMeasureDiagramHost
{
public:
    virtual ~IMeasureDiagramHost() = default;

    // ---- frame ----
    virtual int MdLanguageOffset() = 0;
    virtual bool MdStartUpPending() = 0;
    virtual const CSettingsStore& MdStore() = 0;
    virtual bool MdStoredVersionCurrent() = 0;
    // The frame's shortcut keys come before the page's own handling; true when one was taken.
    virtual bool MdHandleShortcutKeys(MSG* msg) = 0;
    virtual void MdSetStatusText(UINT textId) = 0;
    virtual void MdBeginBusyCursor() = 0;
    virtual void MdEndBusyCursor() = 0;
    virtual void MdResetAverageFilters(int which) = 0;
    // A message box shown after the current handler has returned (MB_ flags).
    virtual void MdShowMessage(const CString& text, UINT flags) = 0;
    virtual int64_t MdNowSeconds() = 0;
    // A start or stop program: started, its result not checked.
    virtual void MdRunProgram(const CString& path) = 0;
    virtual MeasureFrameFlags MdFlags() = 0;
    // Shows the final values, stops the diagram, readies the page and stores the rows.
    virtual void MdFinishMeasurementDisplay() = 0;
    virtual bool MdIsStorageWorkerRunning() = 0;
    // The close the frame waited for: marks it ready and posts WM_CLOSE.
    virtual void MdPostClose() = 0;
    virtual void MdShowIONIODisplay() = 0;
    // The documentation page's stop time, when the protocol asks for it.
    virtual void MdNoteStopTime() = 0;
    virtual bool MdIsConnectionLost() = 0;

    // ---- storage ----
    // Opens the automatic storage; with names wanted, kinds gets bit 0 for an own-index
    // measured-value file and bit 1 for IO/NIO, with their names. False after the storage's
    // own message.
    virtual bool MdOpenMeasuredValueFiles(bool wantNames, int* kinds, CString* mwName, CString* ioName) = 0;
    // Closes the files a trial opened and removes those that got an own index.
    virtual void MdDiscardTrialFiles(int kinds, const CString& mwName, const CString& ioName) = 0;
    virtual void MdFreeSampleList() = 0;
    virtual void MdWriteSensorLog(const CString& event) = 0;
    // The documentation record's measured-value storage mode and automatic diagram storage mode
    // (0 off, 1 numbered, 2 constant name).
    virtual int MdMeasuredValueStorageMode() = 0;
    virtual int MdDiagramStorageMode() = 0;
    virtual void MdSetUncertaintyAvailable(bool connected, bool valid) = 0;

    // ---- displays, lamp and diagram ----
    virtual void MdSetLampState(int state) = 0; // -1 grey, 0 IO, 2 NIO
    virtual void MdSetPointLimit(bool on, int points) = 0;
    virtual void MdPrepareDiagram(bool clearCurves) = 0;
    virtual void MdAutoStoreDiagram() = 0;
    // Connected: the display buttons enabled; not: disabled and "---" in every text.
    virtual void MdSetDisplaysConnected(bool connected) = 0;
    // The angle display's value, tare, minimum and maximum texts.
    virtual void MdSetAngleDisplayTexts(const CString& text) = 0;

    // ---- measurement-settings page and the sensor pages ----
    virtual CMeasureAdjustSettings* MdSettings() = 0;
    virtual void MdConfigureUnitsForSensor() = 0;
    virtual void MdEnableVariantBoxes(bool enable) = 0;
    // The endless-angle box from the frame's endless flag and the sensor (shown) or hidden.
    virtual void MdUpdateEndlessBox(bool connected) = 0;
    // The settings page asked for a reset of the angle display; cleared by the call.
    virtual bool MdTakeAngleDisplayResetPending() = 0;
    virtual void MdRunParameterSets() = 0;
    virtual void MdEnableAdjustButtons(bool enable) = 0;
    virtual void MdEnableUserDataButtons(bool enable) = 0;
    virtual void MdCloseEndValueWait() = 0;
    // The sensor's baud rate, from its baud-rate code.
    virtual int MdSensorBaudRate() = 0;

    // ---- protocol ----
    virtual bool MdIsNotInitialising() = 0;
    virtual int MdGetFlow() = 0;
    virtual void MdSetFlow(int flow) = 0;
    virtual void MdClearBlockWriteLock() = 0;
    virtual bool MdIsStreaming() = 0; // the sensor streams (else the protocol polls)
    virtual void MdApplySampleRate() = 0;
    virtual void MdResetValueRanges(bool keepCurrent) = 0;
    // The measurement's rows begin: with the reading being taken, if a start condition fired on it.
    virtual void MdBeginRows() = 0;
    // A run begins (a Start, a trigger's arm): what the displays show now comes back if it ends
    // without a row.
    virtual void MdKeepDisplaysBeforeRun() = 0;
    virtual void MdCalcRetryInterval() = 0;
    virtual int MdRetryIntervalMs() = 0;
    virtual int MdStartMeasure(int flow, bool prepare) = 0;
    virtual int MdStopMeasure() = 0;
    virtual void MdSetAngleToZero() = 0;
    virtual void MdResetAngle() = 0;
    virtual void MdSendControl(bool on, bool streaming) = 0;
    virtual void MdReadRaw() = 0;
    virtual void MdReadRawInit() = 0;
    virtual void MdRequestRawValues() = 0;
    virtual void MdConnectionLost() = 0;
    virtual void MdUpdatePortTables() = 0;
    virtual void MdResetSensorInfo() = 0;
    // The uncertainty in percent; valid says whether the sensor has one.
    virtual double MdGetInaccuracy(bool* valid) = 0;
    virtual bool MdIsCalibChannelIdle() = 0;
    virtual BYTE MdStatorType() = 0;
    virtual BYTE MdRevision() = 0;
    virtual DWORD MdStatorSerial() = 0;
    // The sensor's upper range value in cN·m, decoded; and as the torque display shows it, with
    // its unit.
    virtual double MdUpperRangeCNm() = 0;
    virtual CString MdUpperRangeText() = 0;
    // The port manager's status text.
    virtual CString MdPortStatusText() = 0;
    // The port hands on what it has received but not yet delivered.
    virtual void MdDeliverQueuedData() = 0;
    // The stream's bytes wait unread before a receive thread that has brought nothing but the
    // stream's own bytes since the stream watch was armed: the stream is held up, not silent.
    virtual bool MdIsStreamHeldUp() = 0;
    // A stopped polled measurement still asks for the ticks due before its stop or waits for
    // the last answer.
    virtual bool MdIsPolledEndPending() = 0;
    // The run of stop bytes that ends the sensor's stream.
    virtual void MdWriteStreamStop() = 0;
    // The initialisation's wait for the long status ran out on the page's timer: true when the
    // receive side vouches that none came (the connection is lost), false to ask again shortly.
    virtual bool MdIsInitReplyWaitOver() { return true; }
    // Everything received until now has been analysed; false to ask again shortly.
    virtual bool MdHasTakenInAllReceived() { return true; }
    // The stream is over: the records the driver held until the counters after them confirmed
    // them are the run's last values; false when part of a record was left, a gap inside them,
    // and they were dropped.
    virtual bool MdHandOnHeldStreamRecords() { return true; }
    // The sensor refused the polled measurement's last request instead of answering it.
    virtual bool MdIsPollRefused() { return false; }
    // The receive side dropped bytes during the measurement (asking clears it).
    virtual bool MdTakeReceiveLost() { return false; }
};
