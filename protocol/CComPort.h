#pragma once
// The protocol driver of the torque sensor: owns the port manager, the port tables, the
// connected sensor's information, the receive chain and the command flow, and turns received
// bytes into reply frames for the analysers. The main frame derives from it; everything the
// driver needs of the frame, the pages and the log goes through IComPortHost.
//
// All of it runs on the GUI thread. The poll timer's ticks reach the driver as posted messages,
// never from the timer's own thread.

#include "CVarnholt_Send.h"
#include "CalibChannelRecord.h"
#include "ComPortRecord.h"
#include "ConfigBlockDescriptor.h"
#include "IComPortHost.h"
#include "ISensorSearch.h"
#include "ZMFlow.h"

#include "CMessageQueue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CComPortTimer;
class CPortManGui;
class CThreadMsgDamagedPort;
class IPortComboBox;
class CPortComboModel;
class ISleeper;
struct CPortServices;
struct DamagedPortSettings;

struct CComPortServices
{
    CMessageQueue& queue;
    // What the port manager is created with; required by COM_CreatePortManager only.
    const CPortServices* pPortServices = nullptr;
    // Given: the prescribed pauses of the search are kept, each as a timer step of the search so
    // that the GUI thread goes on meanwhile; null: they are skipped.
    ISleeper* pSleeper = nullptr;
    // Where the hanging-open watchdog writes its message and how it shows it; null: the
    // temporary folder and the message viewer in a terminal.
    const DamagedPortSettings* pDamagedPort = nullptr;
};

// The most bytes the receive chain holds: more than a burst of stream records between two GUI
// turns. Older bytes beyond it are stale and dropped as an overflow.
constexpr int COM_RECEIVE_CHAIN_LIMIT = 8192;

// What the receive chain dropped, for the trace and for whoever watches the line.
struct ComPortRxStats
{
    uint64_t framesAccepted = 0;
    uint64_t framesBadChecksum = 0;
    uint64_t bytesSkipped = 0;
    uint64_t bytesOverflow = 0;
};

class CComPort : public CVarnholt_Send, public ISensorSearch
{
public:
    using Analyser = void (CComPort::*)();
    // The measurement page's stream watch (its end-of-measurement timer) and its first interval,
    // which covers the sensor's acknowledgement of the stream start.
    static constexpr UINT kStreamWatchTimer = 5;
    static constexpr UINT kFirstStreamWatchMs = 800;

    // --- Waits for the sensor ------------------------------------------------------------------
    // A wait for the sensor runs on the GUI's clock, but it ends as "no answer" only when the
    // receive side vouches for the silence: it has listened that long, and everything it
    // received has been analysed. A busy machine that did not run the receive thread, or stopped
    // the whole program, has not listened.
    struct CSensorWait
    {
        bool bBegun = false;
        uint64_t sinceMs = 0; // on the port manager's receive clock
        unsigned spanMs = 0;
        unsigned retries = 0;
        bool fromLastByte = false; // the span starts at the last byte read, when that is later
        uint64_t lastLookMs = 0;   // on the GUI's clock: the last look past the deadline
        unsigned heldMs = 0;       // the time looked for the receive side past the deadline
        unsigned bytesHeldMs = 0;  // the part of it while bytes waited unread
    };
    // When the receive side cannot vouch yet at a wait's deadline, it is asked to look and the
    // wait asks again this soon. The bound is the time spent looking, each look counting at most
    // one retry interval: a program that was stopped does not use it up, a caller that looks
    // twice in one turn does not use it up twice, and a receive thread stuck for good holds a
    // wait 1.5 s at most.
    static constexpr UINT kSensorWaitRetryMs = 5;
    static constexpr unsigned kSensorWaitHeldMs = 1500;
    // While bytes wait unread the line is not silent, only the receive side behind: the look time
    // then counts against this longer bound, which only a receive thread stuck for good reaches.
    static constexpr unsigned kSensorWaitBytesHeldMs = 10000;
    void COM_BeginSensorWait(CSensorWait& wait, unsigned spanMs, bool fromLastByte = false) const;
    // At the wait's deadline: true when it is over (the silence vouched for, or the bound used
    // up); false when the caller must ask again after kSensorWaitRetryMs.
    bool COM_IsSensorWaitOver(CSensorWait& wait, const char* what);
    // The search's probe: its reply time ran out on the frame's timer.
    void COM_OnProbeReplyTimeout();
    // The initialisation's wait for the long status ran out on the measurement page's timer:
    // true when the connection counts as lost, false when the page asks again after the retry.
    bool COM_IsInitReplyWaitOver();
    // The stop's follow-up ends a stream that went on regardless, once everything received until
    // now has been analysed; false: ask again after the retry.
    bool COM_HasTakenInAllReceived();

    CComPort(IComPortHost* host, const CComPortServices& services);
    ~CComPort() override;
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // --- Driver -------------------------------------------------------------------------------
    void COM_CreatePortManager(HWND frame);
    void COM_SetOwner(HWND owner);
    // The search that the probe's replies hand over to; null while there is none.
    void COM_SetSensorSearch(ISensorSearch* search) { m_pSearch = search; }
    bool COM_SendCommand(CString frame, const char* caller, const char* label = "");
    int ZM_GetFlow() const { return m_iZMCOMConfgFlow; }
    void ZM_SetFlow(int flow) { m_iZMCOMConfgFlow = flow; }
    bool ZM_IsNotInitialising() const;
    void COM_SaveTableAsPrev();
    void COM_CopyPrevPortValue();

    // --- Receive chain ------------------------------------------------------------------------
    LRESULT COM_OnDataReceived(WPARAM count, LPARAM bytes);
    LRESULT COM_OnPortEvent(WPARAM event, LPARAM param);
    // The receive side dropped bytes (its queue's budget was used up): a measurement under way
    // ends, and the loss is told once its rows are stored (asked for, and cleared, here).
    void COM_OnReceiveLost(uint64_t lostBytes);
    bool COM_TakeReceiveLost();
    int COM_ExtractReplyFrame();
    void COM_SelectAnalyser();
    void ZMCOMConfg_AnalyseAck();
    void ZMCOMConfg_AnalyseNack();
    void ZMCOMConfg_AnalyseStartup();
    void ZMCOMConfg_RunSavedAnalyser();
    void ZMCOMConfg_RestoreSavedAnalyser();
    // The analyser of a reply: by command, and for a block reply by block number. A slot left
    // empty lets the complete frame wait at the head of the chain until the next request.
    void COM_SetReplyAnalyser(BYTE cmd, BYTE blockNr, Analyser analyser);
    Analyser COM_GetReplyAnalyser(BYTE cmd, BYTE blockNr) const;
    const ComPortRxStats& COM_GetRxStats() const { return m_sRxStats; }
    // Known undoubled length of a reply by its command; 0 for a command that is never a reply.
    static int COM_KnownReplyLength(BYTE cmd);

    // --- Long status, blocks and the end of the initialisation --------------------------------
    void ZMCOMConfg_AnalyseStatusLong();
    void ZMCOMConfg_AnalyseReadConfigStHeader();
    void ZMCOMConfg_AnalyseReadConfigStHardware();
    void ZMCOMConfg_AnalyseReadConfigStOperation();
    void ZMCOMConfg_AnalyseReadConfigRtHeader();
    void ZMCOMConfg_AnalyseReadConfigRtFactCalib();
    void ZMCOMConfg_AnalyseReadConfigRtUserCalib();
    void ZMCOMConfg_AnalyseReadConfigRtOperation();
    void ZMCOMConfg_InitDone();
    // Documents the sensor just connected when the documentation settings ask for it.
    void RequestSensorReport();
    double COM_GetInaccuracy(bool* valid, BYTE* calibState, const double* override) const;
    bool COM_IsUserCalibEqualFactory() const;
    const ConfigBlockTable& COM_GetConfigBlocks() const { return m_sConfigBlocks; }

    // --- Raw values and the adjustment capture ------------------------------------------------
    void ZMCOMConfg_AnalyseRawValues();
    void ZMCOMConfg_AnalyseRawCalib();
    double COM_UnwrapAngleCounter(int raw);
    void COM_SetCalibChannelsRunning();
    void COM_SetCalibChannelsIdle();
    // The pacing of the adjustment capture: a reply must fit between two requests.
    UINT COM_RawCalibPeriodMs() const;

    // --- Senders ------------------------------------------------------------------------------
    void COM_ZMCOMConfgStartInit();
    bool COM_ZMCOMConfgStartInitGetStatusLong();
    int COM_ZMCOMConfgStartMeasure(int flow, bool prepare);
    bool StartMeasureSOSM();
    int COM_ZMCOMConfgStopMeasure();
    // The ten single STX bytes that end the sensor's stream.
    void COM_WriteStreamStop();
    bool COM_ZMCOMConfgRestartSensor(const int* flow = nullptr);
    bool COM_ZMCOMConfgRestartSensorInit();
    // singleMeasurement: the user's own request, which must be answered (a reply watchdog).
    bool COM_RequestRawValues(bool singleMeasurement = false);
    bool COM_ZMCOMConfgReadRaw(bool mustBeAnswered = false);
    // A tick of the polled measurement's timer: asks for the values of the ticks due that are not
    // yet asked for, one request at a time.
    bool COM_ZMCOMConfgPollRaw();
    // The awaited answer to a poll request is not coming: the one place that decides it, for the
    // running poll and for its end.
    bool COM_IsPollAnswerOverdue();
    // The stop of a polled measurement that comes next belongs to the answer being analysed (a
    // level or a count reached on it): the end asks for no tick after it.
    void COM_EndPollAtThisAnswer();
    // A polled measurement runs, or its end still asks for the ticks due: every answer is a row.
    bool IsPolledRun() const { return m_bPolling || m_bPollEnding; }
    // A stopped polled measurement still asks for the ticks that were due before its stop, or
    // waits for the answer to the last of them; a request the sensor leaves unanswered ends it.
    bool COM_IsPolledEndPending();
    bool COM_ZMCOMConfgReadRawInit();
    int COM_ZMCOMConfgReadRawCalib(int stage);
    bool COM_ZMCOMConfgCtrlON();
    bool COM_ZMCOMConfgCtrlOFF();
    bool COM_ZMCOMConfgCtrlONSOSM();
    bool COM_ZMCOMConfgCtrlOFFSOSM();
    bool COM_ZMCOMConfgSetAngleToZero();
    bool COM_ZMCOMConfgResetAngle();
    bool COM_ZMCOMConfgSetAngleToZeroSOSM();
    bool COM_ZMCOMConfgSwitchToAngle();
    bool COM_ZMCOMConfgSwitchToSpeed();
    bool COM_ZMCOMConfgUserCalibDeactivate();
    bool COM_ZMCOMConfgUserCalibActivate();
    bool COM_ZMCOMConfgSetNewCalib();
    bool COM_ZMCOMConfgUserCalibSetInaccuracy(double uncertainty);
    bool COM_ZMCOMConfgSetNewBaudrate(int unused, BYTE baudCode);
    bool COM_ZMCOMConfgNewBaudrateIsSetRestartThatDevice();
    void COM_ZMCOMConfgSendBlock(int flow);
    // The sensor acknowledged the angle/speed switch: the block templates take the new mode.
    void COM_OnModeSwitchAcknowledged();
    void COM_ConnectionLost();
    // Set when the last configuration write could not be sent; the user has been told.
    bool COM_LastConfigWriteFailed() const { return m_bConfigWriteFailed; }

    // --- Port tables and the search -----------------------------------------------------------
    void COM_UpdatePortTables(int reason);
    void COM_BuildPortTable(int mode);
    // Ends a running search at once: its waits, the probe's reply watchdog and timers stop, the
    // probed port is closed and the flow is idle, so a new search never meets the old one.
    void COM_CancelSearch();
    // Why the last open of the search or an activation failed: its errno (0 when it succeeded or
    // the kind of port gives none) and the device it named.
    int COM_GetLastOpenError() const { return m_iLastOpenErrno; }
    const CString& COM_GetLastOpenDevice() const { return m_strLastOpenDevice; }
    void COM_SearchSensorStep() override;
    void COM_ActivatePortStep(int step);
    CString ZM_GetStatusLong(const CString& portName, bool skip);
    void COM_PortFailedContinueSearch() override;
    void ZMKV4600_CheckIfItIsKv4600() override;
    void COM_SearchFinished();
    bool COM_ActivatePort(int index);
    int COM_ActivateComPort(const CString& name, int index, int state);
    bool COM_TestOpenComPort(const CString& name);
    static bool COM_IsSupportedBaudrate(int baud, int* out);
    int COM_SetPortListState(const CString& name, int mode) override;
    static CString COM_FormatPortNameFirst(const CString& text);
    static CString COM_FormatFriendlyNameFirst(const CString& text);
    // The rates still to try on the record being searched, in order.
    const std::vector<int>& COM_GetSearchRates() const { return m_aiSearchRates; }
    CThreadMsgDamagedPort* COM_GetDamagedPortThread() const { return m_pDamagedPortThread.get(); }

    // --- Stream and sampling rates ------------------------------------------------------------
    void ZMCOMConfg_AnalyseStream();
    bool COM_IsSensorAckAtHead(const CString& bytes) const;
    // The sensor's refusal, its doubling undone.
    bool IsSensorNack(const CString& frame) const;
    // The bytes begin with the first record's length of the sensor's ACK.
    bool IsSensorAckPrefix(const CString& bytes) const;
    void COM_ApplySampleRate();
    void COM_CalcRetryInterval();
    // The stream watch ran out, but the stream is only held up: the receive side cannot vouch for
    // a silence as long as the watch since the last byte it read, and since the watch was armed
    // it has brought nothing but the stream's own bytes (a busy machine did not run the receive
    // thread). The caller asks again after kSensorWaitRetryMs.
    bool COM_IsStreamHeldUp();
    // The stream has ended (the line went quiet, or the measurement ends without it): the records
    // still waiting for the counters after them are handed on, as the last ones of the run.
    // Unless part of a record is left: bytes were lost inside the records held, which are then no
    // values, as at a record out of sequence; false then.
    bool COM_HandOnHeldStreamRecords();
    // A polled measurement's last request was refused by the sensor (a NACK, such as an angle
    // counter that ran over), not left unanswered.
    bool COM_IsPollRefused() const { return m_bPollRefused; }

    // --- Resets and scaling -------------------------------------------------------------------
    void COM_ResetSensorInfo();
    void COM_ResetCalibChannels();
    bool COM_IsCalibChannelIdle() const;
    void COM_ResetValueRanges(bool bKeepCurrent);
    void COM_CalcScalingFactors();

    IComPortHost* Host() const { return m_pHost; }
    CPortManGui* PortMan() const { return m_pPortMan; }

    // --- Data ---------------------------------------------------------------------------------
    HWND m_hOwnerWnd = nullptr;
    IComPortHost* m_pHost;
    CPortManGui* m_pPortMan = nullptr;
    int m_iPortArrived = 0;
    CString m_strLastUsedComPort;
    CString m_strSelectedDspName;
    CString m_strCurrentDspName;
    CString m_strOfflineStatus;
    CString m_strReceiveCOM;
    CString m_strBlockStOperationMode;
    CString m_strBlockRtUserCalib;
    CString m_strBlockRtFactCalib;
    CString m_strBlockStHeader, m_strBlockRtHeader, m_strBlockStHardware;
    CString m_strBlockStOperation;
    CString m_strBlockRtOperation;
    SensorInfoRecord m_sSensorInfo;
    std::unique_ptr<ComPortTable> m_pComPortAkt;
    std::unique_ptr<ComPortTable> m_pComPortPrev;
    ComPortTable& m_sComPortAkt;
    ComPortTable& m_sComPortPrev;
    int m_iBaudrate = 44444;
    int m_iUserCustomBaudrate = -1;
    int m_iSearchIdx = 0;
    int m_iChosenIdx = -1;
    int m_iForcedPortIdx = -1;
    int m_iPortCount = 0;
    int m_iActivatedIdx = -1;
    int m_iOpenablePorts = 0;
    int m_iSensorsFound = 0;
    BYTE m_bStartUpSearch = 1;
    int m_iSelectedIdx = -1;
    BYTE m_bPortChanged = 0;
    BYTE m_bUpdateByUser = 0;
    std::array<int, 256> m_iLastBaudByPortNo;
    CString m_strUsbAdapterName;
    void (CComPort::*m_pfnAfterTableBuild)() = nullptr;
    BYTE m_bRefreshPending = 0;
    // A table build or the search it starts runs, up to the refresh that ends it.
    BYTE m_bPortTableBuilding = 0;
    BYTE m_bInitialising = 0;
    int m_iRawCalibStage = 0;
    int m_iSampleCounter = 0;
    bool m_bRawCalibSampleTaken = false; // the last reading counted in its capture stage
    int m_iRawReplyCount = 0;
    DWORD m_uRawChannel1 = 0;
    DWORD m_uRawChannel2 = 0;
    BYTE m_bCtrlSignalOn = 0;
    int m_iStreamCallCount = 0; // shown in the streaming analyser's debug text
    CalibChannelRecord m_sCalibChannel[2];
    ConfigBlockTable m_sConfigBlocks;
    Analyser m_pfnAnalyse = nullptr;
    Analyser m_pfnAnalyseSaved = nullptr;
    int m_iZMCOMConfgFlow = ZM_STOP_MEASURE;
    int m_iZMCOMConfgFlowNext = -1;

    // Values: 0 torque, 1 angle, 2 speed, 3 power.
    double m_dRawValue[4] = {};
    // The kind m_dRawValue[1] was read in, MEASURAND_ANGLE or MEASURAND_SPEED (0 before any
    // reading): angle and speed come from the same channel, and each display takes only its own.
    int m_iRawSecondKind = 0;
    double m_dUnitFactor[4] = {};
    double m_dRawTare[2] = {};
    double m_dValue[4] = {};
    double m_dShownValue[4] = {};
    double m_dTare[4] = {};
    double m_dShownTare[4] = {};
    double m_dMin[4] = {};
    double m_dShownMin[4] = {};
    double m_dMax[4] = {};
    double m_dShownMax[4] = {};
    double m_dMaxAux[4] = {}; // written by the value entry; reset with the maxima

    BYTE m_bSOSM = 1;
    BYTE m_bPolledRunning = 0;
    BYTE m_bStreamRunning = 0;
    BYTE m_bStreamStart = 1;
    BYTE m_bReceiveLost = 0;
    BYTE m_bPortsToSearch = 0;
    int m_iPollIntervalMs = 0;
    int m_iRetryIntervalMs = 500;
    int m_iValuesPerBlock = 1;
    int m_iDisplayCountdown = 1;
    BYTE m_ucStreamCounter = 0;
    std::unique_ptr<CThreadMsgDamagedPort> m_pDamagedPortThread;

private:
    class CDeferTimer;
    // What a request that must be answered waits for; the reply watchdog ends the step by it.
    enum class AwaitedReply
    {
        None,
        Restart,   // the '@' of a restart
        ConfigAck, // the ACK of a configuration write
        Init,      // the long status, the blocks and the last 'A' of the initialisation
        Probe,     // the blocks of the search's probe
        Control,   // the ACK of control on/off and of the angle reset
        RawValue   // the answer of a single measurement
    };

    static constexpr UINT kWatchdogTimer = 1;
    static constexpr UINT kBaudRestartAckTimer = 2;
    static constexpr UINT kSearchWaitTimer = 3;
    static constexpr UINT kPollSilenceTimer = 4;
    // A tick due behind an answer still awaited: asked for once that answer is overdue.
    static constexpr UINT kPollRetryTimer = 5;
    // In the restart flows a short chain is analysed only this long after it arrived.
    static constexpr UINT kRestartPauseMs = 500;
    void OnDriverTimer(UINT_PTR id);
    void OnBaudRestartAckDue();
    void ArmWatchdog(AwaitedReply awaited);
    // A deferred analysis is running: the watchdog runs no earlier than the reply can be read.
    void ExtendWatchdogForDeferral();
    void KillWatchdog();
    void OnWatchdogExpired();
    // Milliseconds that bytes take on the line at the port's baud rate.
    double LineTimeMs(int bytes) const;
    // A polled measurement runs and its poll asks for the values.
    bool IsPolling();
    // How long the answer to a raw-value request may take before it counts as lost.
    uint64_t PollReplyMs() const;
    // While the poll runs, an answer whose first bytes are in the chain is waited for no longer
    // than this.
    static constexpr uint64_t kPollAnswerBoundMs = 2000;
    // The ticks of the poll timer since the measurement's start, its first request included.
    uint64_t PollsDueByNow() const;
    // How long the poll's requests may go unanswered in a row, from the first of them, before
    // the sensor counts as silent: ten requests at 10/s, two at the slower rates, the last one
    // waited for half a period (PollSilenceLastMs).
    uint64_t PollSilenceMs() const;
    uint64_t PollSilenceLastMs() const;
    // A tick is due while the answer before it is still awaited: it is asked for as soon as that
    // answer is overdue, not at the next tick.
    void ArmPollRetry();
    // The poll's silence watch ran out: a sensor that still leaves its requests unanswered, as
    // the receive side vouches, ends the measurement as the stream watch ends a silent stream.
    void OnPollSilenceDue();
    void RequestNextBlock(BYTE blockNr, const char* caller);
    // Check, keep a copy of and note the reply at the head of the chain; returns the copy.
    CString TakeBlockReply(BYTE blockNr, int& check, CString& copy);
    void FinishBlockStep(BYTE nextBlock, const char* caller, bool progressInInit);
    // Sends a configuration write and notes it in the block table.
    bool SendBlockWrite(const CString& frame, BYTE blockNr, const char* caller);
    // A configuration write that could not be sent: back to idle, the pages enabled again and the
    // user told once.
    void OnConfigWriteFailed();
    void UpdateModeCopies(BYTE mode);
    bool SendModeSwitch(int flow, BYTE code, const char* caller);
    void FinishCalibStage();
    // Whether the sensor reports the mode of the kind of measurement not chosen (speed while
    // angle is chosen, or angle while speed is): its second value is then no value of the
    // chosen kind.
    bool IsSensorInOtherMode();
    // The kind of measurement chosen, as MEASURAND_ANGLE or MEASURAND_SPEED; 0 without settings.
    int ChosenKind();
    // False, and back to idle, when the measurement was stopped meanwhile.
    bool IsMeasurementRunning();
    // The stream before and after the sensor acknowledged its start.
    void AnalyseStreamStart();
    void AnalyseStreamRecords();
    // Handles the ACK of a request sent while streaming; false when none is at the head.
    bool TakeStreamAck();
    void EndStreamOutOfSequence();
    // A record is handed to the value entry only once the counters of the records after it are
    // in sequence too: bytes lost on the line inside a record leave its own counter in sequence,
    // and the groups misread after the gap begin with a value byte, which at rest or in a slow
    // ramp can match the counter once or twice, but hardly three times running.
    static constexpr int kConfirmingRecords = 3;
    BYTE m_aHeldRecords[kConfirmingRecords][5] = {};
    int m_iHeldRecords = 0;
    void HoldStreamRecord(const BYTE* record);
    void HandOnStreamRecord(const BYTE* record);
    void HandOnHeldRecords();
    // The search's pauses: SleepMs blocks (outside the search only), SearchWait runs next after
    // the pause as a timer step.
    void SleepMs(unsigned ms);
    void SearchWait(unsigned ms, void (CComPort::*next)());
    void SearchProgressStep();
    void PrepareProbePort(int index);
    bool OpenProbePort();
    void ProbeOpenStep();
    void ProbeSendStep();
    void ProbeAwaitReplyStep();
    void NoteOpenResult(bool opened, const CString& name);
    // The stream watch of the measurement page, and whether it ran since the measurement began.
    void ArmStreamWatch(UINT ms);
    IPortComboBox& PortCombo();
    bool IsPortOpen();
    void ClosePort();
    void StartRecordRates(const ComPortRecord& rec, bool forced);
    int FirstRecordInState(int state) const;
    int RecordByName(const CString& name, int state) const;
    void ActivateRecord(int index);

    ISensorSearch* m_pSearch = nullptr;
    std::unique_ptr<CComPortTimer> m_pWatchdog;
    AwaitedReply m_eAwaited = AwaitedReply::None;
    int m_iAwaitedFlow = 0;
    uint64_t m_uAwaitedSerial = 0;
    uint64_t m_uWatchdogDueMs = 0;
    CSensorWait m_sWatchdogWait;
    CSensorWait m_sProbeWait;
    CSensorWait m_sInitWait;
    CSensorWait m_sStreamWait;
    CSensorWait m_sTakeInWait;
    CSensorWait m_sPollWait;
    bool m_bConfigWriteFailed = false;
    // The search's pending wait step and its progress steps still to show.
    void (CComPort::*m_pfnSearchWaitNext)() = nullptr;
    int m_iProgressStepsLeft = 0;
    int m_iLastOpenErrno = 0;
    CString m_strLastOpenDevice;
    bool m_bStreamWatchArmed = false;
    // What the port manager had handed on when the stream watch was last armed or the stream's
    // analyser last took bytes.
    uint64_t m_uStreamHandedMark = 0;
    BYTE m_ucPendingMode = 0; // the angle/speed mode of a switch not yet acknowledged
    // The angle unwrap: previous raw count, accumulated offset, last result.
    double m_dUnwrapPrev = 0.0;
    double m_dUnwrapOffset = 0.0;
    double m_dUnwrapLast = 0.0;
    struct Expectation
    {
        BYTE cmd;
        int length;
    };

    // Every request goes through here: the analysers of the last reply no longer apply.
    bool WriteRequest(const CString& frame, bool emptyChain);
    void AnalyseChain();
    void OnDeferredAnalysis();
    void ArmDeferTimer(UINT ms);
    void CancelDeferredAnalysis();
    void AppendToChain(const BYTE* bytes, int count);
    CString DeStuffUpTo(const CString& raw, int cap) const;
    void RemoveHead(int count);
    void TraceDrop(const char* what, int count);

    CComPortServices m_services;
    std::unique_ptr<CDeferTimer> m_pDeferTimer;
    bool m_bAnalysisDeferred = false;
    // Set when an ACK, NACK or '@' head took the place of the awaited reply.
    bool m_bExpectationSaved = false;
    Expectation m_sSavedExpectation = {0, 0};
    uint64_t m_uRequestSerial = 0;
    BYTE m_ucLastRequestCmd = 0;
    // The poll of a polled measurement: a row's time is its number times the period, so every
    // tick since the start gets its request, a tick that a long turn of the window held up as
    // soon as the answer before it is in.
    bool m_bPolling = false;
    uint64_t m_uPollStartMs = 0;
    uint64_t m_uPollsSent = 0; // the start's request included
    bool m_bPollAnswerAwaited = false;
    uint64_t m_uPollSentMs = 0;
    // After the stop: the ticks up to m_uPollsDue are still asked for, their answers are rows.
    bool m_bPollEnding = false;
    uint64_t m_uPollsDue = 0;
    bool m_bPollEndsAtAnswer = false;
    // Begun with the first request after an answer, ended by the next answer.
    CSensorWait m_sPollSilence;
    bool m_bPollRefused = false;
    bool m_bRangesResetOnce = false;
    ComPortRxStats m_sRxStats;
    uint64_t m_uLastDropTraceMs = 0;
    unsigned m_uDropsUntraced = 0;
    // Reply analysers: 'A' outside and inside the adjustment, 'B', and the seven blocks.
    Analyser m_pfnRawValues = nullptr;
    Analyser m_pfnRawCalib = nullptr;
    Analyser m_pfnStatusLong = nullptr;
    std::array<Analyser, 7> m_apfnBlock = {};
    Analyser m_pfnStream = nullptr;
    // The search: the rates left for the current record and whether that record is done.
    std::vector<int> m_aiSearchRates;
    int m_iSearchMarker = -2;
    bool m_bProbeSendFailed = false;
    int m_iBuildRow = -1;
    std::unique_ptr<CPortComboModel> m_pOwnCombo;
};
