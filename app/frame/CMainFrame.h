#pragma once
// The main frame: the one top-level window and the hub of the program. It is the frame window,
// the environment and the protocol driver at once; the views, displays and pages announce
// themselves with a registration message and the frame keeps one non-owning pointer per window
// in m_sPointer. Once every window it needs has announced itself, the start-up completes once.

#include "CDlgTrace.h"
#include "CDocumentationLink.h"
#include "CFrameServices.h"
#include "CFrameValueViews.h"
#include "CMeasureDiagramLink.h"
#include "CParameterSetsLink.h"
#include "CViewBar.h"
#include "FrameIds.h"
#include "IMeasuredValueViews.h"

#include "app/CEnvironment.h"
#include "app/CMeasurementRows.h"
#include "app/CStopWatch.h"
#include "app/SharedUtilities.h"
#include "display/IDiagramViewHost.h"
#include "display/IDisplayViewHost.h"
#include "pages/sensor/CDlgStartUp.h"
#include "pages/sensor/ISensorCalibrationHost.h"
#include "pages/sensor/ISensorInformationHost.h"
#include "pages/sensor/ISensorPages.h"
#include "pages/sensor/ISensorPortHost.h"
#include "pages/sensor/ISensorReportHost.h"
#include "pages/sensor/IUserDataHost.h"
#include "pages/settings/IMeasureAdjustHost.h"
#include "pages/settings/records/IMeasureSettingsHost.h"
#include "platform/CFrameWnd.h"
#include "platform/CImageList.h"
#include "platform/CToolkitLanguage.h"
#include "protocol/CComPort.h"
#include "protocol/CMovingAverageRing.h"
#include "storage/CSensorLog.h"
#include "storage/CStorageControl.h"
#include "storage/ISensorLogHost.h"
#include "ui/CMyTreeCtrl.h"
#include "ui/IBrowseChangeRoute.h"
#include "ui/ISizingBarFrame.h"
#include "ui/ODMenu.h"

#include <array>
#include <deque>
#include <memory>
#include <mutex>

class CWinApp;
class CTormedaView;
class CMeasureAdjustSettings;
class CMeasureDiagramRecords;
class CDocumentationSettings;
class CAFormDiagram;

// The view-state record: tree folders, the view entries' states and their check words.
struct TreeCtrlStruct
{
    static constexpr size_t SIZE = 104;
    static constexpr size_t CHECK_OFFSET = 92;

    int FolderState[7] = {1, 1, 1, 1, 1, 1, 1};
    int PrevCheckStateWasOn[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // torque, angle, speed, power, IO/NIO lamp, diagram, navigation bar, status bar:
    // 0 hidden, 1 shown, 2 unavailable.
    int CheckState[8] = {1, 2, 1, 1, 1, 1, 1, 1};
    uint32_t uCheckSize = 0;
    uint32_t uCheckSum1 = 0;
    uint32_t uCheckSum2 = 0;

    void ToBytes(uint8_t* out) const;
    void FromBytes(const uint8_t* in);
    // Brings the display states in line with the kind of measurement (torque and angle, or
    // torque, speed and power) where they contradict it; states that fit it stay as they are.
    // True when a state changed.
    bool MatchKindOfMeasurement(bool angle);
};

// A window that may go while the frame lives (the calibration message dialogs): the newest
// announcement wins and the slot reads null once its window is gone.
class CLiveWindowSlot
{
public:
    void Set(CWnd* wnd);
    CWnd* Get() const;
    explicit operator bool() const { return Get() != nullptr; }

private:
    CWnd* m_pWnd = nullptr;
    HWND m_hWnd = nullptr;
};

struct FramePointers
{
    CWinApp* pApp = nullptr;
    CTormedaView* pView = nullptr;
    CWnd* pTorque = nullptr;
    CWnd* pAngle = nullptr;
    CWnd* pSpeed = nullptr;
    CWnd* pPower = nullptr;
    CWnd* pDiagram = nullptr;
    CWnd* pDlgVMBk = nullptr;
    CWnd* pDlgSensorConnection = nullptr;
    CWnd* pDlgSensorInformation = nullptr;
    CWnd* pDlgMeasureAdjust = nullptr;
    CWnd* pDlgDocumentation = nullptr;
    CWnd* pDlgSensorCalibration = nullptr;
    CWnd* pDlgMeasureDiagram = nullptr;
    CWnd* pDlgDiagnostic = nullptr;
    CLiveWindowSlot pDlgCalibMsgDoCalib;
    CLiveWindowSlot pDlgCalibMsgGetValueZero;
    CLiveWindowSlot pDlgCalibMsgGetValueEnd;
    CLiveWindowSlot pDlgCalibMsgWrongScaleValue;
    CLiveWindowSlot pDlgCalibMsgDeleteCalib;
    CWnd* pDlgStartUp = nullptr;
    CWnd* pLight = nullptr;
    CWnd* pDlgUserData = nullptr;
};

// The pure part of arranging the display bars: bars docked in one column (or row) with equal
// edges get equal heights (or widths).
struct CViewBarGeometry
{
    bool visible = false;
    int side = 0; // 1 top or bottom, 2 left or right, 0 floating or undocked
    CRect rect;
};
class IViewBarSizer
{
public:
    virtual ~IViewBarSizer() = default;
    virtual CViewBarGeometry Geometry(int bar) = 0;
    // orientation 1 for a bar docked top or bottom, 2 for left or right.
    virtual void SetSize(int bar, int orientation, int cx, int cy) = 0;
};
int EqualizeBarGroup(IViewBarSizer& sizer);

class CMainFrame : public CFrameWnd,
                   public CEnvironment,
                   public CComPort,
                   public IComPortHost,
                   public IMeasureAdjustHost,
                   public IBrowseChangeRoute,
                   public ISensorLogHost,
                   public CSensorLog,
                   public ISensorCalibrationHost,
                   public ISensorInformationHost,
                   public ISensorPortHost,
                   public IUserDataHost,
                   public ISensorReportHost,
                   public ISizingBarFrame,
                   public IStorageControlHost,
                   public CStorageControl,
                   public IDisplayViewHost,
                   public IDiagramViewHost
{
public:
    CMainFrame();
    explicit CMainFrame(const CFrameServices& services);
    ~CMainFrame() override;

    // ---- structure, window table and start-up ----
    int OnFrameMessage(WPARAM pointer, LPARAM lParam, int kind);
    int RegisterPointer(CWnd* pointer, LPARAM lParam, int kind);
    // The handler of one registration message: the sender's pointer and the table's kind.
    template <int Kind> LRESULT OnRegister(WPARAM wParam, LPARAM lParam)
    {
        OnFrameMessage(wParam, lParam, Kind);
        return 0;
    }
    bool IsStartUpComplete() const { return m_bStartUpPending == 0; }

    // ---- settings ----
    int LoadViewSettings();
    // A settings file found damaged at the start: what was kept and what was lost, in the
    // language just read (or the system's, when that was lost too).
    void TellSettingsDamage();
    static CString SettingsDamageText(const CSettingsDamage& damage, int parameterSetsKept,
                                      int languageOffset);
    CRect LoadPortSettings();
    void RestoreWindowAndBars() override;
    // The placement is fitted again once the window manager's frame is known: the whole frame,
    // title bar included, goes inside the work area.
    void FitFrameIntoWorkArea();
    CRect FramePlacementInWorkArea(const CRect& margins) const;
    void SaveSettings();
    int ResetRegistrySection(const CString& section, int flag);
    int VerifyBarState(const CString& section);

    // ---- creation and layout ----
    BOOL PreCreateWindow(DWORD& style) override;
    int OnCreate() override;
    BOOL DestroyWindow() override;
    BOOL LayoutPages();
    void UpdateBarVisibility();
    LRESULT OnPortDataReceived(WPARAM wParam, LPARAM lParam);
    LRESULT OnPortEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowMessages(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);

    // ---- closing, keys, window position and size, cursor ----
    void OnClose() override;
    // SIGTERM, SIGHUP or SIGINT: the open boxes end, and the program closes as a close would,
    // without asking.
    void OnTerminationSignal();
    // The sensor is being initialised or restarted, or takes a new mode whose restart follows the
    // sensor's ACK: a close waits for that to end.
    bool SensorBeingSetUp() const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Also the pages' way to the frame's shortcut keys.
    bool HandleShortcutKeys(MSG* msg) override;
    void CopySelectionToClipboard(MSG* msg);
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnFileExit();
    void OnResetViews();
    void SelectEditText(CWnd* edit);
    // ---- printing and the diagram bar's output layout ----
    void OnFilePrint();
    void PrintDiagramPage() override;
    CRect* PrepareDiagramBarForOutput(CRect* out, int* sizeChoice) override;
    void RestoreDiagramBarAfterOutput() override;
    // The rectangle a size choice gives on the primary work area; keepSize is set for the choice
    // that leaves the bar as it is.
    CRect DiagramOutputRect(int sizeChoice, BYTE& keepSize);

    // ---- timers ----
    void OnTimer(UINT_PTR id) override;
    void CheckSensorAdjustment();
    int CanLeaveActivePage();

    // ---- language, views, pages, cursor ----
    int GetLanguageOffset() override { return m_iLanguageOffset; }
    int SetLanguageOffset(int offset);
    int RelabelViewButtons();
    int RelabelMenu(int flag);
    static int GetViewCommandId(int index);
    void OnViewDigitalDisplay(UINT id);
    void OnViewDiagramBar() override;
    void OnViewNavigationBar() override;
    void OnViewStatusBar();
    BOOL OnBarHidden(HWND window) override;

    // ---- ISizingBarFrame ----
    int* GetViewStates() override { return m_pTreeCtrlStruct->CheckState; }
    void RunViewCommand(UINT id) override { OnViewDigitalDisplay(id); }
    bool IsStartUpPending() const override { return m_bStartUpPending != 0; }
    CWnd* GetBarWindow(int slot) override;
    CWnd* GetDisplayView(int index) override;
    void ResizeToBar(HWND bar, int left, int top, int right, int bottom) override;
    void BeginBusyCursor() override;
    void EndBusyCursor() override;
    int EqualizeViewBars();
    int GetCurrentPageId() const { return m_iActivePage; }
    int ShowPage(int id);
    void ShowNextPage(BOOL forward);
    static int NextPageId(int id);
    static int PreviousPageId(int id);
    void UpdateViewsForPage(int mode);

    // ---- status texts, clock panes and frame texts ----
    void SetStatusText(UINT id) override;
    void SetStatusTextF(const char* format, ...);
    void SetStatusTextStr(const CString& text);
    LRESULT OnSetMessageString(WPARAM id, LPARAM text) override;
    void OnUpdateWeekdayPane(CCmdUI* ui);
    void OnUpdateDatePane(CCmdUI* ui);
    void OnUpdateTimePane(CCmdUI* ui);
    CString FormatDateText(int day, int month, int year) const;
    CString FormatSecondsAsTime(int64_t seconds) const;
    CString ConvertDecimalSeparator(const CString& number) const;

    // ---- menu state and commands, prompts, language ----
    void OnUpdateModeCommand(CCmdUI* ui);
    void OnUpdateViewCommand(CCmdUI* ui);
    void OnUpdateLanguageCommand(CCmdUI* ui);
    void OnModeSensorConnection() { ShowPage(IDD_DLG_SENSOR_CONNECTION); }
    void OnModeSensorInformation() { ShowPage(IDD_DLG_SENSOR_INFORMATION); }
    void OnModeMeasureAdjust() { ShowPage(IDD_DLG_MEASURE_ADJUST); }
    void OnModeDocumentation() { ShowPage(IDD_DLG_DOCUMENTATION); }
    void OnModeSensorCalibration() { ShowPage(IDD_DLG_SENSOR_CALIBRATION); }
    void OnModeMeasureDiagram() { ShowPage(IDD_DLG_MEASURE_DIAGRAM); }
    void OnModeDiagnostic();
    void OnLanguageGerman() { SwitchLanguage(0); }
    void OnLanguageEnglish() { SwitchLanguage(1000); }
    void OnLanguageFrench() { SwitchLanguage(2000); }
    void OnLanguageSpanish() { SwitchLanguage(3000); }
    void OnHelpInfo();
    void OnHelpNote();
    void GetMessageString(UINT id, CString& text) const override;
    void OnMenuSelect(UINT id, UINT flags, CMenu* menu) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu) override;
    // The owner-drawn menu with the tree's images; the application makes it the frame's menu.
    HMENU LoadMenuImages();
    int SwitchLanguage(int offset);
    int RelabelBarCaptions();
    int RelabelPages();
    // The menu, language and help entries of the frame's message map, chained to base.
    static const CMessageMap* MenuMessageMap(const CMessageMap* base);

    // ---- navigation tree ----
    int BuildTree();
    int RebuildTree();
    // The navigation bar's width at the first start: every entry whole in each language.
    int NavigationBarWidth() const;
    int FillTree();
    int InsertTreeItems();
    int SetTreeColors();
    int SetTreeItemColors();
    int UpdateTreeState();
    int UpdateTreeItemEnables();
    int ExpandTreeFolders();
    int SetTreeIcons();
    int GetViewStateImage(int entry) const;
    int ToggleTreeFolder(int itemData);
    int CreateTreeImages();
    static int OnTreeItemEvent(void* owner, CString eventText, CString itemText, int itemData);
    int OnTreeItem(const CString& eventText, const CString& itemText, int itemData);
    int RunTreeItem(int itemData);
    // Highlights the tree's entry of the page shown.
    void SelectTreeItemOfPage();
    // The tree's item of a German text id; null when the tree has none.
    HTREEITEM TreeItemOf(int itemData) const;

    // ---- IComPortHost ----
    void ShowMessage(const CString& text, UINT flags) override;
    bool IsSensorLogActive() override { return m_bWriteLogFile == 0; }
    void WriteSensorLog(const SensorInfoRecord& sensor, const CString& event, const CString& detail) override
    {
        CSensorLog::WriteSensorLog(sensor, event, detail);
    }
    void GetMeasureButtonFlags(BYTE flags[6]) override;
    // The measurement page's calls, forwarded to it (CMainFrameMeasurePage.cpp).
    void SetControlMode(int mode) override;
    void FinishTriggerMeasurement() override;
    void OnConnectionResult() override;
    void SetMeasurePageTimer(UINT id, UINT elapseMs) override;
    void KillMeasurePageTimer(UINT id) override;
    bool StartPollTimer(UINT periodMs) override;
    void StopPollTimer() override;
    void UpdateMeasureButtons() override;
    void SendControlOnOff(int streaming) override;
    void ClearTimeoutEndFlags() override;
    void EndMeasurementReceiveLost() override;
    void PrepareDiagram(bool clearCurves) override;
    void ResetAverageFilters(int which) override;
    void ResetAdjustmentAverages() override;
    void SetFrameTimer(UINT id, UINT elapseMs) override { SetTimer(id, elapseMs); }
    void KillFrameTimer(UINT id) override { KillTimer(id); }
    double GetTorqueTareRaw() override;
    double GetSpeedTareRaw() override;
    void UpdateMeasuredValues(int event) override;
    void ClearTriggerWaiting() override { m_bTriggerWaiting = 0; }
    void ClearTriggerStarted() override { m_bTriggerStarted = 0; }
    void ResetAngleZeroOffset() override { m_dAngleZeroOffset = 0.0; }
    double GetTorqueUnitFactor() override;
    bool IsTorqueUnitAdu() override { return false; }
    double GetAngleUnitFactor() override;
    double GetSpeedUnitFactor() override;
    double GetPowerUnitFactor() override;
    void StartupProgressEnd() override { m_dlgStartUp.ProgressEnd(); }
    void ShowSensorNotFound() override { m_dlgStartUp.ShowSensorNotFound(); }
    void ClearConnectionBusy() override;
    void CloseZeroReadingDialog() override;
    void CalibProgressTick(int kind) override;
    // The user-data page's reads and writes, and the sensor report (CMainFrameUserData.cpp).
    void OnUserDataBlock(const CString& chain) override;
    void OnUserDataWriteReply(const CString& reply) override;
    void WriteSensorReport(int mode) override;
    MeasureAdjustStruct* GetMeasureAdjust() override;
    MeasureDgrmRunState* GetMeasureRunState() override;
    MeasureDgrmStruct* GetMeasureDgrmOptions() override;
    DocumentationStruct* GetDocumentation() override;
    void SetSensorInitialised(BYTE value) override;
    void SetMeasurementStopping(BYTE value) override;
    // The stop time the storage's end lines show, kept by the storage settings page.
    void SetMeasurementStopTime(int64_t seconds) override;
    void StreamRecordOutOfSequence() override;
    void AppendTraceLine(const CString& line) override;
    CMovingAverageRing* GetAdjustmentRing(int channel) override;
    bool IsOnlyUsbSearch() override { return m_dlgStartUp.m_bSearchForOnlyUSBPorts != 0; }
    void HideStartupDialog() override;
    // The start-up dialog's progress, the connection page's list and the diagnostic page's
    // port combo, as the protocol reaches them.
    void StartupProgressBegin(int ports) override { m_dlgStartUp.ProgressBegin(ports); }
    void StartupProgressStep(int kind) override { m_dlgStartUp.ProgressStep(kind); }
    void StartupProgressPortDone(int recordIndex) override { m_dlgStartUp.ProgressPortDone(recordIndex); }
    void ShowStartupSummary(const CString& text) override { m_dlgStartUp.ShowSummary(text); }
    void ClearBaudChangeFlag() override { ClearConnectionBusy(); }
    IPortComboBox* GetDiagnosticPortCombo() override;
    void RemoveNonPortComboEntries() override;
    int GetConnectionFilterMode() override;
    void MarkAllPortRecords(int value) override;
    void FillConnectionPortList(int mode) override;
    int GetConnectionListRowCount() override;
    CString GetConnectionListText(int row, int column) override;
    void SetConnectionListText(int row, int column, const CString& text) override;
    void DeleteAllConnectionRows() override;
    void AddConnectionPortRow(int row, int state, DWORD statorSerial, const CString& portText) override;
    void OnConnectionSearchFinished() override;
    void ResetConnectionCellMarks() override;

    // ---- ISensorPortHost ----
    void PostCloseToFrame() override { PostMessage(WM_CLOSE); }
    int GetProfileInt(const char* section, const char* entry, int def) override;
    CDlgStartUp* StartUpDialog() override { return &m_dlgStartUp; }
    CDlgSensorConnection* ConnectionPage() override;
    CDlgDiagnostic* DiagnosticPage() override;
    void FillInformation() override;
    CString FormatTorqueWithUnit(const CString& valueCNm) override
    {
        return FormatTorqueWithUnit(valueCNm, nullptr, nullptr, nullptr);
    }
    ComPortTable& CurrentPortTable() override { return m_sComPortAkt; }
    ComPortTable& PreviousPortTable() override { return m_sComPortPrev; }
    int GetActiveRow() override { return m_iActivatedIdx; }
    void CopyPrevPortValue() override { COM_CopyPrevPortValue(); }
    int SetPortListState(const CString& name, int mode) override { return COM_SetPortListState(name, mode); }
    int ActivateComPort(const CString& name, int row, int state) override
    {
        return COM_ActivateComPort(name, row, state);
    }
    void UpdatePortTables(int reason) override { COM_UpdatePortTables(reason); }
    void BuildPortTable(int mode) override { COM_BuildPortTable(mode); }
    void CancelSearch() override { COM_CancelSearch(); }
    CString GetPortManagerStatusText() override;
    void ClosePort() override;
    void SetCurrentPortName(const CString& name) override { m_strCurrentDspName = name; }
    CString GetOfflineStatus() override { return m_strOfflineStatus; }
    void SetSelectedPortName(const CString& name) override { m_strSelectedDspName = name; }
    bool IsPortRefreshNeeded() override { return m_bPortChanged != 0; }
    void SetUpdateRequested() override { m_bUpdateByUser = 1; }
    CComPort* Protocol() override { return this; }
    BYTE GetStartUpFlag() override { return m_bStartUpFlag; }
    void ResetToDisconnected() override;
    // After a measurement's end, a port lost while it ran puts the page into its disconnected
    // state (not while the end's rows are still converted).
    void ShowConnectionLostAfterEnd();

    void SetUserCalibActive(BYTE active) override;
    void EnableAdjustButtons(bool enable) override;
    bool IsUserAdjustmentMode() override;
    bool IsUncertaintyMode() override;
    bool ComputeAdjustment(int* errorBits) override;
    void EndWaitAndCloseEndReading() override;
    void ShowSensorDisconnected() override;
    void SetInformationValid() override { m_bInformationValid = 1; }
    void RefillInformationPage() override;

    // ---- ISensorInformationHost (with the calibration host's record, start-up and torque text) ----
    double GetActiveUncertainty(bool* valid) override { return COM_GetInaccuracy(valid, nullptr, nullptr); }
    bool IsUserCalibEqualFactory() override { return COM_IsUserCalibEqualFactory(); }
    CString GetChosenPortText() override { return m_strCurrentDspName; }
    CString GetPortStatusText() override { return m_strOfflineStatus; }
    void RelayoutViewPages() override;

    // ---- IUserDataHost and ISensorReportHost (CMainFrameUserData.cpp) ----
    int GetUserDataRepresentationBits() override { return m_iUserDataRepresentationBits; }
    void SetUserDataRepresentationBits(int bits) override { m_iUserDataRepresentationBits = bits; }
    IUserDataPage* UserDataPage() override;
    bool IsSensorReportOn() override;
    CString GetSensorReportDirectory() override;
    CString GetSensorReportPrefix() override;
    CString GetReportColumnSeparator() override;
    CString GetReportEndOfLine() override;
    const IClock& ReportClock() override;
    CString ReportComputerName() override { return GetComputerNameText(); }
    CString ReportFileInUseMessage(const CString& fileName) override
    {
        return FormatFileInUseMessage(fileName);
    }

    // ---- ISensorCalibrationHost ----
    bool IsStartUpPending() override { return m_bStartUpPending != 0; }
    int ShowMessageBox(const CString& text, UINT type) override;
    void RegisterCalibDialog(UINT message, CWnd* dialog) override;
    CWnd* GetCalibDialog(UINT message) override;
    void ClearCalibDialogs() override;
    int GetControlState() override;
    CString FormatTorqueWithUnit(const CString& valueCNm, CString* number, CString* unit,
                                 int* unitId) override;
    double ReadNumberFromEdit(CEdit& edit, BYTE& busy, const CString& allowed) override;
    CalibChannelRecord* GetCalibChannels() override { return m_sCalibChannel; }
    const SensorInfoRecord& GetSensorInfo() override { return m_sSensorInfo; }
    void ResetCalibChannels() override { COM_ResetCalibChannels(); }
    void SetCalibChannelsRunning() override { COM_SetCalibChannelsRunning(); }
    void SetCalibChannelsIdle() override { COM_SetCalibChannelsIdle(); }
    int ReadRawCalib(int mode) override { return COM_ZMCOMConfgReadRawCalib(mode); }
    bool DeactivateUserCalib() override { return COM_ZMCOMConfgUserCalibDeactivate(); }
    bool IsUncertaintyValid(double percent) override;
    bool SetUncertainty(double percent) override { return COM_ZMCOMConfgUserCalibSetInaccuracy(percent); }
    int GetFlow() override { return ZM_GetFlow(); }
    bool LastConfigWriteFailed() override { return COM_LastConfigWriteFailed(); }
    void AbortCalibReading() override;

    // ---- IMeasureSettingsHost ----
    DWORD GetPulsesPerRevolution() const override { return m_sSensorInfo.uPulsesPerRev; }
    void SetStartLevel(double level) override { m_dStartLevel = level; }
    void SetStopLevel(double level) override { m_dStopLevel = level; }
    MeasuredValueSnapshot GetMeasuredValueSnapshot() const override;
    bool IsStoredVersionCurrent() const override { return m_bVersionEqual != 0; }
    IPromptService& Prompt() override { return m_services.prompt; }

    // ---- IMeasureAdjustHost ----
    CSettingsStore& SettingsStore() override { return m_services.store; }
    int64_t NowSeconds() override { return Now(); }
    int GetUnitStringId(int measurand) override;
    void SetUnitStringId(int measurand, int textId) override;
    void ShowViewsTorqueAngle() override { SetViewsTorqueAngle(); }
    void ShowViewsTorqueSpeedPower() override { SetViewsTorqueSpeedPower(); }
    void SetIONIOLampState(int state) override;
    BYTE GetSensorRevision() override { return m_sSensorInfo.ucStatorRev; }
    double GetUpperRangeValue() override { return m_sSensorInfo.dRangeValue; }
    CString GetCurrentPortName() override;
    BYTE GetEndlessAngleFlag() override { return m_sSensorInfo.ucAltAngleMode; }
    void SetEndlessAngleFlag(BYTE on) override { m_sSensorInfo.ucAltAngleMode = on; }
    void SwitchSensorToAngle() override { COM_ZMCOMConfgSwitchToAngle(); }
    void SwitchSensorToSpeed() override { COM_ZMCOMConfgSwitchToSpeed(); }
    // The open parameter-set dialog answers from its apply phase.
    bool IsParameterSetPhase(int phase) override { return m_parameterSetsLink.IsApplyPhase(phase); }
    IParameterSetsHost* ParameterSetsHost() override { return &m_parameterSetsLink; }
    void SetHighSampleRate(bool high) override;
    void MarkMeasurePageTextsOutdated() override;
    void SetStartBySystemTime(bool on) override;
    bool IsStartBySystemTime() override;
    void ResetDisplayTare(int measurand) override;

    // ---- IComPortHost: the measurement-settings page ----
    bool IsSpeedCheckBoxTicked() override;
    void EnableVariantCheckBoxes(bool enable) override;
    void SetSettingsPageTimer(UINT id, UINT elapseMs) override;

    // ---- IBrowseChangeRoute ----
    void OnChangeMWTargetDirectory(CEdit* edit) override;
    void OnChangeIONIOTargetDirectory(CEdit* edit) override;
    void OnChangeDMTargetDirectory(CEdit* edit) override;
    void OnChangeIDENTTargetDirectory(CEdit* edit) override;
    void OnChangeMeasureStartAddProg(CEdit* edit) override;
    void OnChangeMeasureStopAddProg(CEdit* edit) override;
    void OnChangeExpFileDirectory(CEdit* edit) override;

    // ---- ISensorLogHost ----
    bool GetSensorLogDataFolder(CString& folder) override { return GetLocalAppDataFolder(folder); }
    CString GetSensorLogSystemInfo() override { return GetSystemInfoText(); }
    const ConfigBlockTable& GetSensorLogBlocks() override { return COM_GetConfigBlocks(); }
    bool IsMeasurandBoxTicked(int index) override;
    bool IsDisplayVisible(int index) override;

    // ---- IStorageControlHost ----
    bool IsStorageAvailable() override;
    CDocumentationStorage& StorageDocumentation() override;
    CMeasureAdjustSettings& StorageMeasureSettings() override;
    void WithStorageCurves(const std::function<void(const ICurveSource&)>& fn) override;
    void WithStoredPoints(const std::function<void(const ICurveSource&)>& fn) override;
    int StorageLanguageOffset() override { return m_iLanguageOffset; }
    void QueueStorageMessage(const CString& text) override { ShowMessage(text, MB_OK); }
    IPromptService& StoragePrompt() override { return m_services.prompt; }
    const IPerfCounter& StoragePerfCounter() override { return m_services.perfCounter; }
    ISleeper& StorageSleeper() override;
    void ShowStorageProgress(double percent, double kbPerSecond) override;
    void RestoreIdleStatus() override { SetStatusText(0); }
    void SaveDiagramTo(const CString& path) override;
    void SetReadyAfterMeasurement() override;
    void OnMeasureStopped() override;
    bool IsPortRemovedDuringMeasurement() override { return m_bPortRemovedDuringMeasurement != 0; }
    void HandlePortRemovedAfterMeasurement() override;
    bool IsClosePending() override { return m_bClosePendingStream != 0 || m_bClosePendingPolled != 0; }
    void PostCloseAfterStorage() override;
    void ResetSampleCounters() override;
    void SetRecoveryTimer(UINT periodMs) override;
    bool PostStorageSlice() override;
    void OnMeasurementEndStored() override;
    void OnSaveCommandsChanged() override;
    LRESULT OnStorageSliceMessage(WPARAM, LPARAM);
    // The pacing thread's events; its error text comes with EV_Error.
    LRESULT OnConvertFileMessage(WPARAM event, LPARAM data);
    // Save Measvalue and Save Diagram are enabled while a finished measurement can be stored.
    void OnUpdateFileSave(CCmdUI* cmdUI);
    // The map's handlers of 10002 and 10003 are the frame's own members: the map calls its
    // handlers on the frame type, which a base class's member pointer does not name.
    void OnCommandSaveMeasuredValues() { OnFileSaveMeasuredValues(); }
    void OnCommandSaveDiagram() { OnFileSaveDiagram(); }
    void CreateStorageThread();

    // ---- IDisplayViewHost ----
    int GetTareOffFlag(int measurand) override;
    void SetTareOffFlag(int measurand, int flag) override;
    // GetUnitStringId: with the measurement-settings page's.

    // ---- IDiagramViewHost (with the storage host's close and end handling) ----
    bool IsTriggerWaiting() override { return m_bTriggerWaiting != 0; }
    bool IsDiagramShown() override { return m_pTreeCtrlStruct && m_pTreeCtrlStruct->CheckState[5] == 1; }
    bool IsSampleListMarked() override { return m_format.m_bFirstSampleTaken; }
    bool IsSensorLost() override { return m_bConnectionLost != 0; }
    bool IsStartPending() override { return m_bStartUpPending != 0; }
    std::uint64_t DiagramMemoryLimit() override;
    CString GetSaveAsBitmapPath() override { return m_strDiagramPath; }
    CString GetPrintBitmapPath() override { return m_strTempDiagramBmp; }
    HWND GetDiagramBarHandle() override { return m_wndViewBarDiagram.GetSafeHwnd(); }
    void ShowDiagramMessage(const CString& text) override { ShowMessage(text, MB_OK); }
    CMeasureAdjustSettings* DiagramMeasureSettings() override { return MeasureAdjustPage(); }
    CDocumentationSettings* DiagramDocumentation() override { return DocumentationPage(); }
    CString BuildDiagramFileName() override;
    void FocusMeasureStart() override;
    void PressMeasureStop() override;
    // The registered diagram view; null before it registers.
    CAFormDiagram* DiagramView() const;

    // ---- measured values, TARE, MIN, MAX, filters and triggers ----
    void ProcessMeasuredSample(double value1, double value2, double value3, int kindId);
    // Adds the sample to the diagram and notes its time when it became a stored point (added says
    // whether it did); answers the sample's time.
    double AddSampleAsPoint(double value1, double value2, double value3, int kindId, bool* added = nullptr);
    void OnTareTorque() override { OnTare(0); }
    void OnTareAngle() override { OnTare(1); }
    void OnTareSpeed() override { OnTare(2); }
    void OnTarePower() override { OnTare(3); }
    void ResetMinTorque() override { ResetMin(0); }
    void ResetMinAngle() override { ResetMin(1); }
    void ResetMinSpeed() override { ResetMin(2); }
    void ResetMinPower() override { ResetMin(3); }
    void ResetMaxTorque() override { ResetMax(0); }
    void ResetMaxAngle() override { ResetMax(1); }
    void ResetMaxSpeed() override { ResetMax(2); }
    void ResetMaxPower() override { ResetMax(3); }
    void OnTare(int index);
    void ResetMin(int index);
    void ResetMax(int index);
    void ResizeFilter(CMovingAverageRing* filter, int length);
    int SetViewsTorqueAngle();
    int SetViewsTorqueSpeedPower();
    bool AverageDiagramValue(int variable, double value, double* out) override;
    void EvaluateTrigger(int index);
    bool TestStopTrigger(double value1, double value2, double value3, double time);
    void FinishMeasurementDisplay();
    // The run's rows begin (the page's Start, a start condition), with their limit for a stream's
    // duration.
    void BeginRows();
    // The displays, diagram and measurement page the values go to; null shows nothing.
    void SetMeasuredValueViews(IMeasuredValueViews* views) { m_pValueViews = views; }

    const CFrameServices& Services() const { return m_services; }
    CSettingsStore& Store() const { return m_services.store; }
    // The pages whose records the frame checks and saves; null while they have not registered.
    CMeasureAdjustSettings* MeasureAdjustPage() const;
    CMeasureDiagramRecords* MeasureDiagramPage() const;
    CDocumentationSettings* DocumentationPage() const;
    // The facts the storage settings' defaults depend on.
    DocumentationEnvironment GetDocumentationEnvironment();

    const CMessageMap* GetMessageMap() const override;

    // ---- members ----
    CDlgStartUp m_dlgStartUp;
    BYTE m_bStartUpFlag = 1;
    CStatusBar m_wndStatusBar;
    CViewBar m_wndViewBar[5];
    CViewBarDiagram m_wndViewBarDiagram;
    BYTE m_bStartUpPending = 1;
    // The protocol has read a sensor's information since the start.
    int m_bInformationValid = 0;
    int m_iUnitStringId[4] = {5091, 5099, 5101, 5105};
    int m_iTareState[5] = {1, 1, 1, 1, 1};
    FramePointers m_sPointer;
    CString m_strStatusText;
    CStopWatch m_stopWatch;
    BYTE m_bPageSwitchAllowed = 1;
    CMovingAverageRing* m_pAverageDisplay[4] = {};
    CMovingAverageRing* m_pAverageDiagram[4] = {};
    CMovingAverageRing* m_pAverageAdjust[2] = {};
    double m_dStartLevel = 0.0;
    double m_dStopLevel = 0.0;
    int m_iActivePage = 0;
    // The page the user asked for while a stopped measurement still ended; 0 for none.
    int m_iPageAfterEnd = 0;
    TreeCtrlStruct* m_pTreeCtrlStruct = nullptr;
    int m_bViewsEnabled = 0;
    CMyTreeCtrl m_wndTree;
    // The tree's items in table order, its icons (also the menu's images) and its colours.
    static constexpr int TREE_ITEMS = 32;
    std::array<HTREEITEM, TREE_ITEMS> m_hTreeItem = {};
    CImageList m_imageList;
    BYTE m_bTreeBuilt = 0;
    COLORREF m_crTreeBack = RGB(190, 210, 250);
    COLORREF m_crTreeText = RGB(0, 0, 0);
    COLORREF m_crItemBack = RGB(190, 210, 250);
    COLORREF m_crItemText = RGB(0, 0, 0);
    COLORREF m_crItemBackOff = RGB(190, 210, 250);
    COLORREF m_crItemTextOff = RGB(128, 128, 128);
    BOOL m_bItemBold = FALSE;
    // The owner-drawn menu and the eight menus the relabelling keeps: main, File, Operating
    // Mode, View, Language, Help, Configuration Mode, Digital Views.
    ODMenu m_menu;
    CMenu* m_pMainMenu = nullptr;
    CMenu* m_pFileMenu = nullptr;
    CMenu* m_pModeMenu = nullptr;
    CMenu* m_pViewMenu = nullptr;
    CMenu* m_pLanguageMenu = nullptr;
    CMenu* m_pHelpMenu = nullptr;
    CMenu* m_pConfigMenu = nullptr;
    CMenu* m_pDigitalViewsMenu = nullptr;
    CViewBarNavi m_wndViewBarNavi;
    int m_iLanguageOffset = 1000;
    // Qt's own texts (box buttons, file choosers) follow the language.
    CToolkitLanguage m_toolkitLanguage;
    CRect m_rectPrint;
    CString m_strTempDiagramBmp = "TEMP_DIAGRAM.bmp";
    CString m_strTempLogoBmp = "TEMP_VARNHOLT.bmp";
    BYTE m_bConnectionLost = 0;
    BYTE m_bBusyCursor = 0;
    BYTE m_bVersionEqual = 0;
    CDlgTrace m_dlgTrace;
    // What the storage settings page and its storage texts ask of the frame.
    CDocumentationLink m_documentationLink{*this};
    // What the measurement page asks of the frame.
    CMeasureDiagramLink m_measureDiagramLink{*this};
    CParameterSetsLink m_parameterSetsLink{*this};
    BYTE m_bUserDataMode = 1;
    BYTE m_bSensorInitialised = 0;
    BYTE m_bStatusResetAllowed = 1;
    // From the protocol's stop of a measurement until its end has been shown.
    BYTE m_bMeasurementStopping = 0;
    int m_iLastStatusId = 0;
    double m_dStoragePercent = 100.0;
    double m_dStorageSpeed = 0.0;
    // The minute the time pane shows; -1 before its first update.
    int m_iTimePaneMinute = -1;
    // Set once RestoreWindowAndBars has applied the stored layout in this run: only then is the
    // layout this run shows the user's, and worth saving.
    BYTE m_bLayoutRestored = 0;
    // The placement to fit once the window manager's frame is known (the whole frame's
    // rectangle, or the frame's position with the client's size), how many more looks at the
    // frame are left before it is given up, and how many more times the window may be put there.
    CRect m_rectFrameToFit;
    BYTE m_bFrameToFitIsClient = 0;
    int m_iFrameFitLooks = 0;
    int m_iFrameFitPlacements = 0;
    // The process is ending without saving (after the repair of a damaged layout).
    BYTE m_bExitWithoutSave = 0;
    int m_iUserDataRepresentationBits = 0;
    // A close waits for the end of a streaming or polled measurement; set by the close, read by
    // the parts that finish the end.
    BYTE m_bClosePendingStream = 0;
    BYTE m_bClosePendingPolled = 0;
    // The storage has finished and posted the close: the next WM_CLOSE is that one, not a
    // second click.
    BYTE m_bCloseReady = 0;
    // The port went while a measurement ran; the storage's end rebuilds the port tables.
    BYTE m_bPortRemovedDuringMeasurement = 0;
    // Samples of the current measurement and the diagram's decimation count.
    unsigned m_uSampleCounter = 0;
    unsigned m_uDiagramDecimationCounter = 0;
    // The times of the measurement's first and last stored point by the diagram's clock, in
    // seconds: the duration its end lines show. Negative while it has none.
    double m_dFirstPointTime = -1.0;
    double m_dLastPointTime = -1.0;
    // Diagram thinning per measurand: values counted and values per drawn value.
    int m_iDiagramCount[4] = {1, 1, 1, 1};
    int m_iDiagramEvery[4] = {1, 1, 1, 1};

    // The close came while a trigger was armed and waiting.
    BYTE m_bCloseWhileWaiting = 0;
    // The close is being carried out: late port blocks, storage events and timers reach no page.
    BYTE m_bClosing = 0;
    // A close came while a modal loop was open; it comes back once none is.
    BYTE m_bCloseAfterModal = 0;
    // A termination signal asked for the close: nobody is there to answer a box.
    BYTE m_bTerminating = 0;
    // The printer of the printout being made: its quality in dots per inch and its device name.
    int m_iPrintQuality = 0;
    CString m_strPrinterName;
    // The diagram bar's layout before an output, put back afterwards; outputs may nest, and
    // only the outermost one records and restores.
    UINT m_nDiagramBarDockId = 0;
    CRect m_rectDiagramBarFloat;
    BYTE m_bDiagramBarWasVisible = 1;
    BYTE m_bDiagramBarKeepSize = 0;
    int m_iDiagramOutputDepth = 0;

    // ---- trigger ----
    BYTE m_bTriggerStarted = 0;
    BYTE m_bFirstValuePending = 0;
    BYTE m_bAngleZeroPending = 0;
    double m_dAngleZeroOffset = 0.0;
    double m_dStartHysteresis = 0.0;
    double m_dStopHysteresis = 0.0;
    BYTE m_bStartArmed = 0;
    BYTE m_bStopArmed = 0;
    int64_t m_tStartTime = 0;
    int64_t m_tStopTime = 0;
    int m_iStopSeconds = 0;
    BYTE m_bStopReached = 0;
    // Which readings are rows of the run: begun at its start, ended at its last row, cleared at
    // its end on every road.
    CMeasurementRows m_run;
    // Value, minimum and maximum as they stood before the run's last row; valid once a row came.
    struct SRangesBeforeRow
    {
        double value[4] = {}, min[4] = {}, max[4] = {};
        bool valid = false;
    } m_sBeforeLastRow;
    // The run's stored rows per measurand, as its file holds them: the last and the extremes since
    // the ranges last restarted; and the same before the last row, for an end that leaves it out.
    // With a rate reduction a row is the average of many values, so neither the last value nor
    // the values' extremes are a row's: the end shows these.
    struct SStoredRows
    {
        double last[4] = {}, min[4] = {1e99, 1e99, 1e99, 1e99}, max[4] = {-1e99, -1e99, -1e99, -1e99};
        bool known[4] = {};
    } m_sStoredRows, m_sStoredRowsBeforeLast;
    void NoteStoredRow();
    // The end shows the stored rows of the measurands the file holds.
    void ShowStoredRows(const SStoredRows& rows);
    // What the displays showed when the run began (a Start, a trigger's arm), with the reading
    // they recompute from and the tare the values were taken with: a run that ends without a row
    // in its file shows it again, less the tare the button shows then.
    struct SDisplaysBeforeRun
    {
        double value[4] = {}, min[4] = {}, max[4] = {}, tare[4] = {};
        CMeasurementRows::SReading reading;
        bool valid = false;
    } m_sDisplaysBeforeRun;
    void KeepDisplaysBeforeRun();
    int m_iStopSourceCopy = -2;
    int m_iStopSourceOfRun = -1;    // the stop source when the measurement began to stop; -1 before
    int m_iStopSourceAtStart = -1;  // the stop source when the stream last started; -1 before
    double m_dStopCountCopy = -1.0; // the count of the armed series; below 0 none taken
    int m_iStopDirectionCopy = 0;
    unsigned m_uDelaySamples = 0;
    BYTE m_bTriggerWaiting = 0;
    BYTE m_bAutoRepeat = 1;
    // The angle the hold remembers; kept for the whole run.
    double m_dAngleHoldState = -2147483649.0;
    // A zeroing sent by the hold that the protocol has not yet acknowledged, and when it went.
    BYTE m_bAngleZeroInFlight = 0;
    uint64_t m_uAngleZeroSentMs = 0;

private:
    static const CFrameServices& ServicesOfApp();
    // The close's own messages, below the frame's map.
    const CMessageMap* CloseMessageMap() const;
    // Ends the program's side of the run and destroys the window.
    void CloseNow();
    // Messages still due are shown first (true: the close comes back after them); at a
    // termination signal they go to the log instead.
    bool MessagesBeforeClose();
    void LogMessagesDue();
    // The end of a measurement that a close waited for left rows only in memory: close anyway,
    // or stay for Save Measvalue.
    void AskCloseOverRowsOnlyInMemory();
    void RunStartUp();
    void CheckStoredRecords();
    CWnd* BarOfDisplay(int index);
    CWnd* PageOf(int id) const;
    // A measurement runs or has been stopped and not yet ended.
    bool IsMeasurementActive();
    // Shows the page asked for during a measurement's end once the end is over.
    void ShowPageAfterEnd();
    void WaitPortBaudrate();
    ISensorCalibrationPage* CalibrationPage() const;

    // Per-measurand update and unfiltered refresh of the value entry.
    // rowTaken: the reading being taken is a row, whose filtered values the run keeps.
    void UpdateMeasurand(int index, int mode, bool rowTaken = false, bool takeIntoRanges = true);
    void RefreshMeasurand(int index);
    // A reading past the run's last row: only the trigger sees it.
    void EvaluateReadingPastTheRows(int index);
    // The end left the run's last row out of its file: the displays end at the row before it.
    void TakeBackLastRow();
    // The run ended without a row in its file: the displays show what they showed before it.
    void TakeBackDisplaysBeforeRun();
    // The reading at hand as the protocol took it.
    CMeasurementRows::SReading ReadingAtHand() const;
    // Whether the reading holds a value of the measurand's own kind.
    static bool HasReadingOfKind(int index, const CMeasurementRows::SReading& reading);
    double ScaledRaw(int index, const CMeasurementRows::SReading& reading) const;
    // The value a recompute starts from: a row's filtered value, else the reading scaled.
    double RecomputeBase(int index, const CMeasurementRows::SReading& reading) const;
    double ApplySign(int index, double value) const;
    bool IsMeasuring();
    bool IsTriggerMode();
    // The stop the running measurement goes by: the armed series' copy, else the one at its start.
    int StopSourceOfRun();
    bool IsRunDurationOver();
    void ShowField(int index, int field, double value);
    void FireStart(bool zeroAngle, bool levelStart);
    void FireStop();
    // The stop condition fired on the sample at hand, which is not stored before the end.
    void FireStopOnHeldSample();
    void RunAngleHold(bool zeroAngle);
    int64_t Now() const;

    // The registered display views; the frame's own until a test hands in others.
    CFrameValueViews m_displayViews{*this};
    IMeasuredValueViews* m_pValueViews = &m_displayViews;
    CFrameServices m_services;
    std::deque<std::pair<CString, UINT>> m_messages;
    // The pacing thread's last error text, handed over with EV_Error.
    std::mutex m_storageErrorLock;
    CString m_strStorageError;
};

// The frame's private message that shows the queued message boxes.
constexpr UINT WM_FRAME_SHOW_MESSAGES = 0x8000 + 20;
// The frame's private message that writes the next slice of a measurement's rows.
constexpr UINT WM_FRAME_STORAGE_SLICE = 0x8000 + 21;
