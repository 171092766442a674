#pragma once
// The parameter-set dialog: lists the fifty slots of the stored sets, saves the settings of the
// measurement-settings, measurement and storage pages into a slot under a name, deletes a set,
// exports all sets to "ParameterSets.txt" and imports them from it, and applies a set to the
// three pages. A set is applied through the pages' own controls and handlers, as a user's entries
// would be; what depends on the pages having settled (rate, start time or delay, the two trigger
// directions) follows on a chain of one-shot timers. Closing the dialog runs what is still due.

#include "IParameterSetsHost.h"

#include "platform/CButton.h"
#include "platform/CComboBox.h"
#include "platform/CDialog.h"
#include "platform/CEdit.h"
#include "storage/CParameterSetsFile.h"
#include "ui/CBrowseCtrl.h"

#include <cstdint>
#include <vector>

// Timers of the dialog.
constexpr UINT_PTR TIMER_PARAMSET_START_TIME = 1;
constexpr UINT_PTR TIMER_PARAMSET_START_DIRECTION = 2;
constexpr UINT_PTR TIMER_PARAMSET_STOP_DIRECTION = 3;
constexpr UINT_PTR TIMER_PARAMSET_START_DIRECTION_HANDLER = 4;
constexpr UINT_PTR TIMER_PARAMSET_STOP_DIRECTION_HANDLER = 5;
constexpr UINT_PTR TIMER_PARAMSET_RATE = 6;
constexpr UINT_PTR TIMER_PARAMSET_START_DELAY = 7;
constexpr UINT_PTR TIMER_PARAMSET_DELETE_DONE = 8;

class CDlgParameterSets : public CDialog
{
public:
    static constexpr UINT IDD = 226;
    static constexpr UINT BROWSE_CODE_PARAMSETS_EXPORT_DIR = 315;

    explicit CDlgParameterSets(IParameterSetsHost& host, CWnd* parent = nullptr);
    ~CDlgParameterSets() override;

    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    const CMessageMap* GetMessageMap() const override;

    void InitDialogOnce();
    void SetDefaultExportDirectory();
    void SetControlTexts();
    // The stored value names in the store's order, at most fifty.
    std::vector<CString> LoadSetList();
    void FillSetList();
    // Builds the record from the three pages and writes it; false, after a message, when a
    // field does not fit or the store cannot be written (the caller restores the old state).
    bool SaveInRegistry(const CString& valueName);
    // Fills the record buffer from the pages; false, after "value too long", when a prefix, a
    // directory or a program path does not fit its field.
    bool BuildRecord();
    void CollectSetNames();
    void HideSaveAsControls();
    void ApplyStartTimeToPicker();
    // Runs the timer steps of an apply that are still due, at once and in their order.
    void RunPendingApplySteps();

    // ---- handlers ----
    void OnCbnSelchangeComboSets();
    void OnBnClickedButtonSave();
    void OnEnChangeEditName();
    void OnBnClickedButtonSaveOk();
    void OnBnClickedButtonSaveCancel();
    void OnBnClickedButtonDelete();
    void OnBnClickedButtonExport();
    void OnBnClickedButtonImport();
    void OnBnClickedCheckNoQueries();
    void OnChangeExpFileDirectory(CEdit* edit);
    void OnBnClickedButtonUse();

    // 53 while a set is written into the pages, 54 from the start-direction handler to the end of
    // the stop-direction handler, else 0. The pages' question "is a set being applied" reads it.
    int ApplyPhase() const { return m_iApplyPhase; }
    const CString& FilePath() const { return m_strFilePath; }

    IParameterSetsHost& m_host;
    int m_iLanguageOffset = 0;
    BYTE m_bFirstInit = 1;
    CParameterSetsFile m_file;

    CComboBox m_cbSets;
    CButton m_btnUse, m_btnSave;
    CEdit m_edName;
    CButton m_btnSaveOk, m_btnSaveCancel, m_btnDelete;
    CStatic m_stcDesignation, m_stcSaveAs, m_grpSaveAs, m_stcFolder;
    CButton m_chkNoQueries;
    CButton m_btnImport, m_btnExport, m_btnClose;

    CString m_strFilePath;
    CString m_strLastName;
    CBrowseCtrl m_brwDirectory;
    bool m_bBusyDirectory = false;
    std::vector<CString> m_astrNames;
    bool m_bBusyName = false;

    // What the apply hands to its timers.
    int64_t m_tStartTime = 0;
    int m_iRateIndex = -1; // the rate code to apply; -1 keeps the rate
    int m_iStartDirection = -1;
    int m_iStopDirection = -1;
    CString m_strStartDelay;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void StartApplyTimer(UINT_PTR id, UINT ms);
    void RunApplyStep(UINT_PTR id);
    // Flows are set only while the protocol runs no flow of its own (the variant switch).
    bool FlowIsOurs();
    void SetFlowIfOurs(int flow);
    // Answers what the user is to be told once the set is in: a rate the list does not offer.
    CString ApplyRecord(const std::vector<uint8_t>& value);
    int Ask(const CString& text, UINT type);

    int m_iApplyPhase = 0;
    // A delete's wait cursor runs until timer 8.
    bool m_bDeletePending = false;
    // Bit n set: timer n of the apply is started and has not run yet.
    unsigned m_uPendingSteps = 0;
};
