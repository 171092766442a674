/*
 * Lets the measurement page run without a frame, a sensor or a port. Queries are answered from
 * public fields or constants that a test sets beforehand, and commands mostly append a short text
 * to one log that the test then counts or compares in sequence. The page also changes state
 * directly, through the pointers from MdFlags and the settings object. Starting and stopping
 * imitate the protocol just far enough to move the run state, and optional callbacks let a test
 * act in the middle of a call. Some commands are accepted silently and leave no log entry.
 */
#pragma once
// A frame stand-in for the measurement page: the frame's flags as plain fields, a real settings
// record behind a small sensor fake, and a log of every call the page makes, in order.

#include "pages/settings/IMeasureDiagramHost.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"

#include <functional>
#include <string>
#include <vector>

// The settings object is constructed with this sensor. Its prompts are recorded here, apart from
// the texts the page shows through MdShowMessage, so a test must look in the right place.
class CFakeSettingsSensor : public IMeasureSettingsHost
{
public:
    DWORD GetPulsesPerRevolution() const override { return 1024; }
    // Both levels are dropped, so a test cannot read back here what was sent to the sensor.
    void SetStartLevel(double) override {}
    void SetStopLevel(double) override {}
    MeasuredValueSnapshot GetMeasuredValueSnapshot() const override { return snapshot; }
    bool IsStoredVersionCurrent() const override { return true; }
    IPromptService& Prompt() override { return prompt; }

    MeasuredValueSnapshot snapshot;
    CRecordingPromptService prompt;
};

class CFakeMeasureDiagramHost : public IMeasureDiagramHost
{
public:
    explicit CFakeMeasureDiagramHost(const CString& settingsFile) : store(settingsFile), settings(sensor) {}

    void Log(const std::string& entry) { log.push_back(entry); }
    // Matches whole entries only: after MdSetPointLimit(true, 200), "limit 200" counts 1 and
    // "limit" counts 0.
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const auto& e : log)
            n += e == entry;
        return n;
    }
    bool Has(const std::string& entry) const { return Count(entry) > 0; }

    // ---- frame ----
    int MdLanguageOffset() override { return language; }
    bool MdStartUpPending() override { return false; }
    const CSettingsStore& MdStore() override { return store; }
    bool MdStoredVersionCurrent() override { return versionCurrent; }
    bool MdHandleShortcutKeys(MSG*) override { return false; }
    void MdSetStatusText(UINT id) override { Log("status " + std::to_string(id)); }
    void MdBeginBusyCursor() override { Log("busy"); }
    void MdEndBusyCursor() override { Log("unbusy"); }
    void MdResetAverageFilters(int which) override { Log("filters " + std::to_string(which)); }
    // Kept apart from the log, so the order between a message and the logged calls is not
    // recorded.
    void MdShowMessage(const CString& text, UINT) override { messages.push_back(text); }
    // Time stands still until a test changes now, which keeps computed start and stop times exact.
    int64_t MdNowSeconds() override { return now; }
    void MdRunProgram(const CString& path) override
    {
        // Logged before the callback runs, so anything the callback triggers appears after this
        // entry.
        Log("program " + std::string(path.GetString()));
        if (runProgram)
            runProgram(path);
    }
    // Hands out the addresses of this object's own fields, not copies. What the page writes shows
    // up in them at once, and a test can change a flag in mid-run. The pointers hold only while
    // this host lives.
    MeasureFrameFlags MdFlags() override
    {
        MeasureFrameFlags f;
        f.ionioHeader = &ionioHeader;
        f.triggerWaiting = &triggerWaiting;
        f.firstValuePending = &firstValuePending;
        f.triggerStarted = &triggerStarted;
        f.startArmed = &startArmed;
        f.stopArmed = &stopArmed;
        f.stopReached = &stopReached;
        f.portRemoved = &portRemoved;
        f.stopSourceCopy = &stopSourceCopy;
        f.stopDirectionCopy = &stopDirectionCopy;
        f.stopCountCopy = &stopCountCopy;
        f.delaySamples = &delaySamples;
        f.angleZeroRequest = &angleZeroRequest;
        f.angleZeroOffset = &angleZeroOffset;
        f.startHysteresis = &startHysteresis;
        f.stopHysteresis = &stopHysteresis;
        f.stopSeconds = &stopSeconds;
        f.startTime = &startTime;
        f.stopTime = &stopTime;
        f.closePendingStream = &closePendingStream;
        f.closePendingPolled = &closePendingPolled;
        f.closeWhileArmed = &closeWhileArmed;
        f.dropLastRow = &dropLastRow;
        return f;
    }
    void MdFinishMeasurementDisplay() override
    {
        Log("finish display");
        if (finishDisplay)
            finishDisplay();
    }
    bool MdIsStorageWorkerRunning() override { return false; }
    void MdPostClose() override { Log("close"); }
    void MdShowIONIODisplay() override { Log("ionio display"); }
    void MdNoteStopTime() override {}
    bool MdIsConnectionLost() override { return connectionLost; }

    // ---- storage ----
    bool MdOpenMeasuredValueFiles(bool wantNames, int*, CString*, CString*) override
    {
        // The two purposes get different entries, so a test can tell a trial opening from the real
        // one.
        Log(wantNames ? "try storage" : "open storage");
        return storageOpens;
    }
    void MdDiscardTrialFiles(int, const CString&, const CString&) override { Log("discard trial"); }
    void MdFreeSampleList() override { Log("free samples"); }
    void MdWriteSensorLog(const CString&) override {}
    int MdMeasuredValueStorageMode() override { return mwStorageMode; }
    int MdDiagramStorageMode() override { return diagramStorageMode; }
    void MdSetUncertaintyAvailable(bool, bool) override {}

    // ---- displays, lamp, diagram ----
    void MdSetLampState(int state) override { Log("lamp " + std::to_string(state)); }
    // The number is stored even when the limit is switched off, so pointLimit means something only
    // while pointLimitOn is true.
    void MdSetPointLimit(bool on, int points) override
    {
        pointLimitOn = on;
        pointLimit = points;
        Log(on ? "limit " + std::to_string(points) : "limit off");
    }
    void MdPrepareDiagram(bool clear) override { Log(clear ? "prepare clear" : "prepare keep"); }
    void MdAutoStoreDiagram() override { Log("auto store"); }
    void MdSetDisplaysConnected(bool connected) override { Log(connected ? "displays on" : "displays off"); }
    void MdSetAngleDisplayTexts(const CString&) override {}

    // ---- settings page, sensor pages ----
    CMeasureAdjustSettings* MdSettings() override { return &settings; }
    void MdConfigureUnitsForSensor() override {}
    void MdEnableVariantBoxes(bool) override {}
    void MdUpdateEndlessBox(bool) override {}
    bool MdTakeAngleDisplayResetPending() override { return false; }
    void MdRunParameterSets() override { Log("parameter sets"); }
    void MdEnableAdjustButtons(bool) override {}
    void MdEnableUserDataButtons(bool) override {}
    void MdCloseEndValueWait() override {}
    int MdSensorBaudRate() override { return baud; }

    // ---- protocol ----
    bool MdIsNotInitialising() override { return !initialising; }
    int MdGetFlow() override { return flow; }
    void MdSetFlow(int f) override { flow = f; }
    void MdClearBlockWriteLock() override {}
    bool MdIsStreaming() override { return streaming; }
    void MdApplySampleRate() override { Log("apply rate"); }
    void MdResetValueRanges(bool) override { Log("reset ranges"); }
    void MdBeginRows() override {}
    void MdKeepDisplaysBeforeRun() override {}
    void MdCalcRetryInterval() override {}
    int MdRetryIntervalMs() override { return retryMs; }
    // Flow 5 with prepare set logs "start 5 clear". The flow passed in is not stored, so MdGetFlow
    // still returns the earlier value.
    int MdStartMeasure(int f, bool prepare) override
    {
        Log("start " + std::to_string(f) + (prepare ? " clear" : " keep"));
        triggerWaiting = 0; // as the protocol does
        // Without a run state attached, the start is still logged and reported as successful, but
        // nothing is marked as measuring.
        if (run)
            run->bMeasuring = 1;
        return 1;
    }
    int MdStopMeasure() override
    {
        Log("stop");
        // Clears state only for a run in progress. A second stop is logged again but leaves the
        // flags alone.
        if (run && run->bMeasuring == 1)
        {
            run->iTrggrLedState = 0;
            run->bMeasuring = 0;
            run->bTrggrArmed = 0;
            triggerStarted = 0;
        }
        // Runs on every stop, after the state is cleared, so the callback sees a run that has
        // already ended.
        if (afterStop)
            afterStop();
        return 1;
    }
    void MdSetAngleToZero() override { Log("angle zero"); }
    void MdResetAngle() override { Log("reset angle"); }
    // Gives one of four entries, such as "control on stream" or "control off".
    void MdSendControl(bool on, bool stream) override
    {
        Log(std::string(on ? "control on" : "control off") + (stream ? " stream" : ""));
    }
    void MdReadRaw() override { Log("read raw"); }
    void MdReadRawInit() override { Log("read raw init"); }
    void MdRequestRawValues() override { Log("single"); }
    // Only noted: connectionLost keeps its value, so MdIsConnectionLost changes its answer only
    // when a test sets the field.
    void MdConnectionLost() override { Log("connection lost"); }
    void MdUpdatePortTables() override { Log("port tables"); }
    void MdResetSensorInfo() override {}
    // Requires a non-null pointer. The number is returned even when it is flagged as not valid.
    double MdGetInaccuracy(bool* valid) override
    {
        *valid = uncertaintyValid;
        return uncertainty;
    }
    bool MdIsCalibChannelIdle() override { return true; }
    BYTE MdStatorType() override { return statorType; }
    BYTE MdRevision() override { return revision; }
    DWORD MdStatorSerial() override { return serial; }
    double MdUpperRangeCNm() override { return range; }
    // Fixed text that agrees with the default range, 500 cN·m being 5 N·m. A test that changes
    // range still gets this text.
    CString MdUpperRangeText() override { return "5 N·m"; }
    CString MdPortStatusText() override { return portText; }
    void MdDeliverQueuedData() override
    {
        // The entry comes first, so whatever the delivered data causes is logged behind it.
        Log("deliver");
        if (deliver)
            deliver();
    }
    bool MdIsStreamHeldUp() override { return false; }
    bool MdIsPolledEndPending() override { return false; }
    void MdWriteStreamStop() override { Log("stop bytes"); }

    CSettingsStore store;
    // Must stay declared before settings: members are constructed in declaration order, and
    // settings receives this sensor in its constructor.
    CFakeSettingsSensor sensor;
    CMeasureAdjustSettings settings;
    // Not owned. A test points it at the run state under test and must keep that alive while the
    // host is used.
    MeasureDgrmRunState* run = nullptr;
    std::vector<std::string> log;
    std::vector<CString> messages;
    std::function<void(const CString&)> runProgram;
    // Empty by default. Each is tested before its call, since calling an empty std::function
    // throws.
    std::function<void()> afterStop, finishDisplay, deliver;

    int language = 1000;
    bool versionCurrent = true;
    int64_t now = 1'700'000'000;
    BYTE ionioHeader = 0, triggerWaiting = 0, firstValuePending = 0, triggerStarted = 0;
    BYTE startArmed = 0, stopArmed = 0, stopReached = 0, portRemoved = 0;
    // These copies do not all start at zero: an untouched source reads -2 and an untouched count
    // -1.0.
    int stopSourceCopy = -2, stopDirectionCopy = 0;
    double stopCountCopy = -1.0;
    unsigned delaySamples = 0;
    BYTE angleZeroRequest = 0;
    double angleZeroOffset = 0.0, startHysteresis = 0.0, stopHysteresis = 0.0;
    int stopSeconds = 0;
    int64_t startTime = 0, stopTime = 0;
    BYTE closePendingStream = 0, closePendingPolled = 0, closeWhileArmed = 0;
    bool dropLastRow = false;
    bool connectionLost = false;
    bool storageOpens = true;
    int mwStorageMode = 0, diagramStorageMode = 0;
    bool pointLimitOn = false;
    int pointLimit = 0;
    int baud = 921600;
    bool initialising = false;
    int flow = 5;
    // Starting and stopping leave this alone; a test that needs the other mode sets it itself.
    bool streaming = true;
    int retryMs = 250;
    bool uncertaintyValid = false;
    double uncertainty = 0.0;
    BYTE statorType = 7, revision = 2;
    DWORD serial = 12345;
    double range = 500.0;
    CString portText = "COM3";
};
