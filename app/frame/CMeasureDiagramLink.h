/*
 * Lets the measurement page call the main frame through the IMeasureDiagramHost interface.
 * MakePage passes the frame's link object to CDlgMeasureDiagram when it builds that page, and the
 * page's requests then come in through the Md methods. The link holds nothing but a reference to
 * the frame, so it remembers nothing between two calls. All its methods are overrides: a signature
 * changed here but not in the interface stops the build.
 */
#pragma once
// The frame's side of the measurement page: what the page asks of the frame, the protocol, the
// storage, the displays and the neighbouring pages. A member of the main frame, so that the
// names of the interface stay apart from the frame's own.

#include "pages/settings/IMeasureDiagramHost.h"

// A forward declaration is enough for a reference member and lets the frame's header include this
// one without a circular include.
class CMainFrame;

class CMeasureDiagramLink : public IMeasureDiagramHost
{
public:
    // Only binds the reference, so the frame can pass itself while it is still being constructed.
    explicit CMeasureDiagramLink(CMainFrame& frame) : m_frame(frame) {}

    int MdLanguageOffset() override;
    bool MdStartUpPending() override;
    // The const reference lets the page read settings but not change them through it, whereas
    // CParameterSetsLink::ParamStore hands the store out writable.
    const CSettingsStore& MdStore() override;
    bool MdStoredVersionCurrent() override;
    bool MdHandleShortcutKeys(MSG* msg) override;
    void MdSetStatusText(UINT textId) override;
    void MdBeginBusyCursor() override;
    void MdEndBusyCursor() override;
    void MdResetAverageFilters(int which) override;
    // Returns nothing, so flags that offer a choice, such as MB_YESNO, would leave the page
    // without the answer.
    void MdShowMessage(const CString& text, UINT flags) override;
    // Whole seconds: two calls within the same second give the same number, so a difference of 0
    // does not mean that no time has passed.
    int64_t MdNowSeconds() override;
    void MdRunProgram(const CString& path) override;
    MeasureFrameFlags MdFlags() override;
    void MdFinishMeasurementDisplay() override;
    bool MdIsStorageWorkerRunning() override;
    void MdPostClose() override;
    void MdShowIONIODisplay() override;
    void MdNoteStopTime() override;
    bool MdIsConnectionLost() override;

    // The kinds and both names come back through the pointers. The caller has to keep them,
    // because MdDiscardTrialFiles takes the same three again and the link has no member to hold
    // them.
    bool MdOpenMeasuredValueFiles(bool wantNames, int* kinds, CString* mwName, CString* ioName) override;
    void MdDiscardTrialFiles(int kinds, const CString& mwName, const CString& ioName) override;
    void MdFreeSampleList() override;
    void MdWriteSensorLog(const CString& event) override;
    int MdMeasuredValueStorageMode() override;
    int MdDiagramStorageMode() override;
    void MdSetUncertaintyAvailable(bool connected, bool valid) override;

    void MdSetLampState(int state) override;
    void MdSetPointLimit(bool on, int points) override;
    void MdPrepareDiagram(bool clearCurves) override;
    void MdAutoStoreDiagram() override;
    void MdSetDisplaysConnected(bool connected) override;
    void MdSetAngleDisplayTexts(const CString& text) override;

    CMeasureAdjustSettings* MdSettings() override;
    void MdConfigureUnitsForSensor() override;
    void MdEnableVariantBoxes(bool enable) override;
    void MdUpdateEndlessBox(bool connected) override;
    bool MdTakeAngleDisplayResetPending() override;
    void MdRunParameterSets() override;
    void MdEnableAdjustButtons(bool enable) override;
    void MdEnableUserDataButtons(bool enable) override;
    void MdCloseEndValueWait() override;
    int MdSensorBaudRate() override;

    bool MdIsNotInitialising() override;
    int MdGetFlow() override;
    void MdSetFlow(int flow) override;
    void MdClearBlockWriteLock() override;
    bool MdIsStreaming() override;
    void MdApplySampleRate() override;
    void MdResetValueRanges(bool keepCurrent) override;
    void MdBeginRows() override;
    void MdKeepDisplaysBeforeRun() override;
    void MdCalcRetryInterval() override;
    int MdRetryIntervalMs() override;
    int MdStartMeasure(int flow, bool prepare) override;
    int MdStopMeasure() override;
    void MdSetAngleToZero() override;
    void MdResetAngle() override;
    void MdSendControl(bool on, bool streaming) override;
    void MdReadRaw() override;
    void MdReadRawInit() override;
    void MdRequestRawValues() override;
    void MdConnectionLost() override;
    void MdUpdatePortTables() override;
    void MdResetSensorInfo() override;
    double MdGetInaccuracy(bool* valid) override;
    bool MdIsCalibChannelIdle() override;
    BYTE MdStatorType() override;
    BYTE MdRevision() override;
    DWORD MdStatorSerial() override;
    double MdUpperRangeCNm() override;
    CString MdUpperRangeText() override;
    CString MdPortStatusText() override;
    void MdDeliverQueuedData() override;
    bool MdIsStreamHeldUp() override;
    bool MdIsPolledEndPending() override;
    void MdWriteStreamStop() override;
    bool MdIsInitReplyWaitOver() override;
    bool MdHasTakenInAllReceived() override;
    bool MdHandOnHeldStreamRecords() override;
    bool MdIsPollRefused() override;
    bool MdTakeReceiveLost() override;

private:
    // Not owned, and as a reference it can't be pointed at another frame later; the frame has to
    // outlive every use of the link.
    CMainFrame& m_frame;
};
