/*
 * Closes the loop between a measurement page and a CComPort, so that a test can take a measurement
 * through both. A page request enters through an Md method and reaches the port; the port's
 * answers come back through the IComPortHost overrides and change the page, its timers or its
 * buttons. Both sides share one run state and one set of options, which the page holds and this
 * class hands out as bare pointers. Set page and clock before either side starts, since both begin
 * as null and the forwarding calls dereference them.
 */
#pragma once
// The measurement page and the real protocol driver meeting in a frame stand-in: the driver's
// page calls go to the page, the page's protocol calls to the driver; the rest is recorded.

#include "ComPortTestSupport.h"
#include "FakeMeasureDiagramHost.h"

#include "pages/settings/CDlgMeasureDiagram.h"

// The frame as far as the page and the driver meet in it: the driver's page calls go to the
// page, the page's protocol calls to the driver; the rest is the recording fake.
class CSimMeasureFrame : public CFakeMeasureDiagramHost, public CRecordingHost
{
public:
    CSimMeasureFrame(const CString& settingsFile, CComPort& port)
        : CFakeMeasureDiagramHost(settingsFile), m_port(port)
    {
    }
    CDlgMeasureDiagram* page = nullptr;
    const IClock* clock = nullptr;
    // Clock time at which the end timeout was last armed, 0 until then. Together with endMs it
    // gives the wait before the finish: armed at 1200 and finished at 1700 makes 500 ms.
    uint64_t lastRecordMs = 0;
    uint64_t endMs = 0;

    // ---- IComPortHost: to the page ----
    void SetControlMode(int mode) override { page->SetControlState(static_cast<BYTE>(mode)); }
    void FinishTriggerMeasurement() override { page->FinishTriggerMeasurement(); }
    void OnConnectionResult() override { page->OnConnectionResult(); }
    void SetMeasurePageTimer(UINT id, UINT ms) override
    {
        // Only this timer id is stamped, and each new arming overwrites the stamp, so the last one
        // before the finish counts. Other ids pass straight through.
        if (id == TIMER_MEASURE_END_TIMEOUT)
            lastRecordMs = clock->MonotonicMs();
        page->SetPageTimer(id, ms);
    }
    void KillMeasurePageTimer(UINT id) override { page->KillTimer(id); }
    bool StartPollTimer(UINT ms) override { return page->StartPollTimer(ms); }
    void StopPollTimer() override { page->StopPollTimer(); }
    void UpdateMeasureButtons() override { page->UpdateButtonStates(); }
    void ShowSensorDisconnected() override { page->ShowSensorDisconnected(); }
    void SendControlOnOff(int streaming) override { page->SendControlOnOff(streaming); }
    void ClearTimeoutEndFlags() override { page->ClearTimeoutEndFlags(); }
    void ResetToDisconnected() override { page->ResetToDisconnected(); }
    // The adjust data comes from the settings, while the two getters below read from the page. All
    // three return pointers that stay owned where they are, so the caller must not delete them.
    MeasureAdjustStruct* GetMeasureAdjust() override { return settings.m_psMeasureAdjust.get(); }
    MeasureDgrmRunState* GetMeasureRunState() override { return page->m_psMsureDgrm.get(); }
    MeasureDgrmStruct* GetMeasureDgrmOptions() override { return page->m_psMeasureDgrmStruct.get(); }
    void ClearTriggerWaiting() override { triggerWaiting = 0; }
    void ClearTriggerStarted() override { triggerStarted = 0; }

    // ---- IMeasureDiagramHost: to the driver ----
    bool MdIsNotInitialising() override { return m_port.ZM_IsNotInitialising(); }
    int MdGetFlow() override { return m_port.ZM_GetFlow(); }
    void MdSetFlow(int f) override { m_port.ZM_SetFlow(f); }
    // Exactly 1 counts as streaming; a different non-zero value would read as not streaming.
    bool MdIsStreaming() override { return m_port.m_bSOSM == 1; }
    void MdApplySampleRate() override { m_port.COM_ApplySampleRate(); }
    void MdResetValueRanges(bool keep) override { m_port.COM_ResetValueRanges(keep); }
    void MdBeginRows() override {}
    void MdKeepDisplaysBeforeRun() override {}
    void MdCalcRetryInterval() override { m_port.COM_CalcRetryInterval(); }
    int MdRetryIntervalMs() override { return m_port.m_iRetryIntervalMs; }
    int MdStartMeasure(int f, bool prepare) override { return m_port.COM_ZMCOMConfgStartMeasure(f, prepare); }
    int MdStopMeasure() override { return m_port.COM_ZMCOMConfgStopMeasure(); }
    void MdSetAngleToZero() override { m_port.COM_ZMCOMConfgSetAngleToZero(); }
    void MdResetAngle() override { m_port.COM_ZMCOMConfgResetAngle(); }
    void MdReadRaw() override { m_port.COM_ZMCOMConfgReadRaw(); }
    void MdReadRawInit() override { m_port.COM_ZMCOMConfgReadRawInit(); }
    void MdRequestRawValues() override { m_port.COM_RequestRawValues(); }
    void MdResetSensorInfo() override { m_port.COM_ResetSensorInfo(); }
    BYTE MdStatorType() override { return m_port.m_sSensorInfo.ucStatorType; }
    BYTE MdRevision() override { return m_port.m_sSensorInfo.ucStatorRev; }
    DWORD MdStatorSerial() override { return m_port.m_sSensorInfo.uStatorSerialNr; }
    void MdWriteStreamStop() override { m_port.COM_WriteStreamStop(); }
    void MdDeliverQueuedData() override
    {
        // Without a port manager there is no queue to hand on, and the call does nothing.
        if (m_port.m_pPortMan)
            m_port.m_pPortMan->DeliverQueuedData();
    }
    bool MdIsStreamHeldUp() override { return m_port.COM_IsStreamHeldUp(); }
    bool MdIsPolledEndPending() override { return m_port.COM_IsPolledEndPending(); }
    bool MdIsInitReplyWaitOver() override { return m_port.COM_IsInitReplyWaitOver(); }
    bool MdHasTakenInAllReceived() override { return m_port.COM_HasTakenInAllReceived(); }
    bool MdHandOnHeldStreamRecords() override { return m_port.COM_HandOnHeldStreamRecords(); }
    bool MdIsPollRefused() override { return m_port.COM_IsPollRefused(); }
    void MdFinishMeasurementDisplay() override
    {
        // The time is taken before the page is touched, so it marks the arrival of the finish
        // call. The page then judges the run first, becomes ready second and handles the stop
        // last.
        endMs = clock->MonotonicMs();
        page->JudgeMeasurement();
        page->SetReadyAfterMeasurement();
        page->OnMeasureStopped();
    }

private:
    // Held by reference and not owned: the port has to outlive this frame.
    CComPort& m_port;
};
