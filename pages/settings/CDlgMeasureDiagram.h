#pragma once
// The measurement page: Start, Stop and Trigger, a single measurement, the sensor's control
// mode, zeroing of the angle, the sampling rate and the connected sensor's facts, and the poll
// tick of the slow sampling rates. Everything beyond the page goes through IMeasureDiagramHost.

#include "IMeasureDiagramHost.h"
#include "ISettingsPages.h"

#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "app/IRelabelPage.h"
#include "platform/CButton.h"
#include "platform/CDialog.h"
#include "protocol/CMultimediaTimer.h"
#include "storage/IStorageControlHost.h"
#include "ui/CLedButton.h"

#include <atomic>

// Timers of the page.
constexpr UINT_PTR TIMER_TRIGGER_LED_BLINK = 0;
constexpr UINT_PTR TIMER_SENSOR_SEARCH_RECHECK = 1;
// The end timer, which the protocol arms as its stream watch (CComPort::kStreamWatchTimer).
constexpr UINT_PTR TIMER_MEASURE_END_TIMEOUT = 5;
constexpr UINT_PTR TIMER_CONTROL_BUTTON_ENABLE = 7;
constexpr UINT_PTR TIMER_ANGLE_ZERO_BUTTON_ENABLE = 8;
constexpr UINT_PTR TIMER_START_INIT_REPLY_TIMEOUT = 9;
constexpr UINT_PTR TIMER_STOP_FOLLOW_UP = 10;
constexpr UINT_PTR TIMER_ANGLE_DISPLAY_RESET = 11;
constexpr UINT_PTR TIMER_CONTROL_SINGLE_SHOT = 37;

// Messages the page posts to itself.
constexpr UINT WM_MEASURE_PAGE_POLL_TICK = WM_USER + 140;
constexpr UINT WM_MEASURE_PAGE_STOP_STEP = WM_USER + 141;
// The diagram has been stored: the end of the measurement goes on (OnMeasureStopped).
constexpr UINT WM_MEASURE_PAGE_DIAGRAM_STORED = WM_USER + 142;

class CDlgMeasureDiagram : public CDialog,
                           public CMeasureDiagramRecords,
                           public IMeasureDiagramPage,
                           public IMeasurementStoragePage,
                           public IRelabelPage
{
public:
    explicit CDlgMeasureDiagram(IMeasureDiagramHost& host);
    ~CDlgMeasureDiagram() override;
    void SetRelabelPending() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;
    void OnPaint() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnTimer(UINT_PTR id) override;

    // ---- IMeasureDiagramPage ----
    BOOL UpdateControlTexts() override;
    void ShowAngleZeroControls() override;
    void OnBnClickedButtonMeasureStart() override;
    void OnBnClickedButtonMeasureStop() override;
    bool IsMeasurementEndPending() const override { return m_bEndPending != 0; }
    bool IsMeasurementBusy() const override;
    void ResetToDisconnected() override;
    void OnPageTimerSet(UINT id) override;
    // Sets one of the page's timers as the protocol does through the frame.
    void SetPageTimer(UINT id, UINT elapseMs);
    bool StartPollTimer(UINT periodMs) override;
    void StopPollTimer() override;
    void UpdateMeasureButtons() override { UpdateButtonStates(); }
    void SetControlState(BYTE on) override;
    void FinishTriggerMeasurement() override;
    void OnConnectionResult() override;
    void ShowSensorDisconnected() override;
    void SendControlOnOff(int streaming) override;
    void ClearTimeoutEndFlags() override { m_bStoppedByTimeout = 0; }
    void FocusStartButton() override;
    // Until its end has come, a stopped measurement still runs.
    bool IsMeasurementRunning() const override { return m_psMsureDgrm->bMeasuring == 1 || m_bAwaitingEnd; }
    bool IsTriggerArmed() const override { return m_psMsureDgrm->bTrggrArmed == 1; }

    // ---- IMeasurementStoragePage ----
    void SetReadyAfterMeasurement() override;
    void OnMeasureStopped() override;
    void JudgeMeasurement() override;

    // ---- operations ----
    void ReadSettingsFromRegistry();
    BOOL UpdateButtonStates();
    BOOL UpdateSensorTexts(int offset);
    void UpdateTriggerLed();
    void UpdateControlLed();
    void ShowSensorConnected();
    BOOL CheckRateAgainstBaudRate();
    CString FormatConnectionFailureText(int mode) const;
    void ComputeTriggerHysteresis();
    void FitToView();
    void OnMMTimer();
    static void MMTimerProc(UINT id, UINT_PTR user);

    // ---- handlers ----
    void OnBnClickedButtonTrigger();
    void OnBnClickedButtonAngleZero();
    void OnBnClickedButtonControl();
    void OnBnClickedButtonSingleMeasurement();
    void OnBnClickedCheckAngleZeroAtStart() override;
    void OnBnClickedCheckAngleZeroAtStop() override;
    void OnBnClickedCheckTriggerAutoRepeat() override;
    // The parameter-set dialog, run through the measurement-settings page.
    void OnBnClickedButtonParameterSets();
    void OnEmpty() {}

    // ---- button groups ----
    void SetDisconnectedButtons();
    void SetReadyButtons();
    void SetMeasuringButtons();
    void SetTriggerArmedButtons();
    void SetStoppingButtons();

    // ---- controls ----
    CLedButton m_ledControl;
    CLedButton m_ledTrigger;
    CButton m_btnStart, m_btnStop, m_btnTrigger, m_btnSingle, m_btnControl, m_btnAngleZero;
    CButton m_chkAngleZeroAtStart, m_chkAngleZeroAtStop, m_chkTriggerAutoRepeat;
    CButton m_btnParameterSets;

    // ---- state ----
    BYTE m_bFirstInit = 1;
    BYTE m_bClearCurvesAtStart = 0;
    CMultimediaTimer m_MMTimer{0};
    // Why the end timer stopped a running measurement: its stream, or the sensor left the poll's
    // requests unanswered (or refused them, told as a refused stream is), during a run or while
    // an armed trigger waited for its start, which has no values to keep; or the stream ended
    // inside a record, bytes lost on the line. Each is told with its own message.
    static constexpr BYTE kEndedSilentStream = 1;
    static constexpr BYTE kEndedSilentPoll = 2;
    static constexpr BYTE kEndedLineGap = 3;
    static constexpr BYTE kEndedSilentPollWait = 4;
    BYTE m_bStoppedByTimeout = 0;
    // The last end was the sensor's silence while a polled trigger waited: no series goes on.
    BYTE m_bWaitEndedSilent = 0;
    BYTE m_bFullTriggerPress = 1;
    BYTE m_bAngleZeroRequested = 0;
    BYTE m_bMeasurementStarted = 0;
    // A stopped measurement not yet judged against its IO/NIO limits.
    BYTE m_bJudgePending = 0;
    // A sensor is connected (the ready group may be shown).
    BYTE m_bSensorConnected = 0;
    // From Stop until the end of the measurement has run.
    BYTE m_bAwaitingEnd = 0;
    // From the end of a measurement until its trigger handling has finished or re-armed.
    BYTE m_bEndPending = 0;
    BYTE m_bMeasureStoppedRan = 0;
    // The follow-up intervals after a stop: 1 the stop bytes went again, 2 the end is forced.
    int m_iStopFollowUps = 0;
    // Counts the arming of the end timer, so that its handler sees whether records re-armed it.
    unsigned m_uEndTimerArms = 0;
    // A poll tick waits in the queue; further ticks are dropped until it has run.
    std::atomic<bool> m_bTickQueued{false};
    std::atomic<HWND> m_hTickTarget{nullptr};

private:
    CString Text(int id) const;
    int Offset() const { return m_host.MdLanguageOffset(); }
    void SetItemText(UINT id, const CString& text);
    void ApplyEnable(CWnd& control, BYTE flag);
    LRESULT OnPollTick(WPARAM timerId, LPARAM);
    LRESULT OnStopStep(WPARAM, LPARAM);
    LRESULT OnDiagramStored(WPARAM, LPARAM);
    void OnEndTimer();
    void RunMeasurementEnd();
    bool IsPointLimitSource() const;

    IMeasureDiagramHost& m_host;
};
