#pragma once
// The page "User data": the sensor's 256-byte user-data area as eight rows of 32 bytes, each row
// shown as hexadecimal cells or as one line of characters. Showing the page or Read reads all
// eight blocks from the sensor, Save writes them back. The page builds its own frames and reads
// the block replies from the protocol's receive chain; the sensor report reads through it too.

#include "ISensorPages.h"
#include "IUserDataHost.h"
#include "UserDataCodec.h"

#include "app/IRelabelPage.h"

#include "protocol/CComPort.h"

#include "platform/CButton.h"
#include "platform/CDialog.h"
#include "platform/CEdit.h"

#include <array>

class CDlgUserData : public CDialog, public IUserDataPage, public IRelabelPage
{
public:
    // Page timers.
    static constexpr UINT TIMER_READ_DONE = 1;
    static constexpr UINT TIMER_WRITE_STEP = 2;
    static constexpr UINT TIMER_WRITE_DONE = 3;
    static constexpr UINT TIMER_BLOCK_REPLY = 5;
    static constexpr UINT READ_DONE_MS = 1000;
    static constexpr UINT UNLOCK_WAIT_MS = 1000;
    static constexpr UINT BLOCK_WRITE_GAP_MS = 200;
    static constexpr UINT WRITE_DONE_MS = 400;
    // How long a block's reply may take, and how often a block is asked for again.
    static constexpr UINT BLOCK_REPLY_MS = 500;
    static constexpr int BLOCK_RETRIES = 3;

    explicit CDlgUserData(IUserDataHost* host = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    const CMessageMap* GetMessageMap() const override;

    void SetRelabelPending() override { m_bLanguageChanged = 1; }

    // ---- IUserDataPage ----
    BOOL SetTexts() override;
    bool HasUnsavedChanges() const override { return m_bModified != 0; }
    void OnBlockReceived(const CString& chain) override;
    void OnWriteReply(const CString& reply) override;
    void CreateEditor() override;
    bool StartReportRead() override { return StartRead(ReadOrigin::Report); }
    bool IsReading() const override { return m_bReading != 0; }
    bool HasCompleteRead() const override { return m_bLastReadComplete; }
    void FormatBlockLine(CString* out, int row, const CString& separator) const override;

    // Read (button 1360): starts reading all eight blocks from the first; a read already running
    // starts again. Nothing while the protocol is busy with something else.
    void ReadNextBlock();
    void OnBnClickedButtonSave();
    void OnEnChangeHexCell(UINT id);
    void OnEnChangeAsciiRow(UINT id);
    void OnBnClickedToggleRepresentation(UINT id);
    void OnEnSetfocusBlockNumber();
    void OnEmpty() {}

    // Whether a read or a save may use the protocol now: no initialisation, no other flow, the
    // port open.
    bool IsProtocolQuiet() const;

    IUserDataHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    BYTE m_bLanguageChanged = 0;

    CEdit m_editHex[USERDATA_ROWS][USERDATA_ROW_BYTES];
    CEdit m_editAscii[USERDATA_ROWS];
    CEdit m_editRowLabel[USERDATA_ROWS];
    CButton m_btnToggle[USERDATA_ROWS];
    std::array<UserDataRow, USERDATA_ROWS> m_byData{};
    CString m_strAscii[USERDATA_ROWS];
    CString m_strHex[USERDATA_ROWS][USERDATA_ROW_BYTES];
    int m_bRowAscii[USERDATA_ROWS] = {};
    BYTE m_bToggling = 0;
    BYTE m_bReading = 0;
    BYTE m_bModified = 0;
    int m_iReadRow = -1;
    BYTE m_byRepresentationBits = 0;
    BYTE m_bEditorCreated = 0;
    // A save runs (from the unlock frame to the end of its last pause).
    BYTE m_bSaving = 0;

private:
    enum class ReadOrigin
    {
        User,
        Report
    };
    bool StartRead(ReadOrigin origin);
    void RequestBlock(int row);
    void RetryBlock();
    void TakeBlock(const UserDataRow& bytes);
    void FinishRead();
    void EndReadUnfinished();
    void ShowRow(int row, bool ascii);
    void ShowRowData(int row);
    void WriteNextBlock();
    void FinishSave();
    // At a wait's deadline: false while the receive side cannot vouch for the silence yet.
    bool IsSensorWaitOver(CComPort::CSensorWait& wait, const char* what);
    void EnableSave();
    void RewriteEdit(CEdit& edit, const CString& text, int caretByte);
    int RowOfId(UINT id, UINT first) const;
    CString Text(UINT id) const;

    // Where the running read puts its blocks: the rows, or, while edits are unsaved, a buffer of
    // its own so that a report never overwrites them.
    std::array<UserDataRow, USERDATA_ROWS> m_readBuffer{};
    bool m_bReadIntoRows = true;
    ReadOrigin m_eReadOrigin = ReadOrigin::User;
    int m_iRetries = 0;
    // The reply wait and the save's last wait end only once the receive side vouches for the
    // silence, as every wait for the sensor does.
    CComPort::CSensorWait m_sReplyWait;
    CComPort::CSensorWait m_sSaveWait;
    // The last read that completed, and whether the rows hold a complete read of the sensor
    // with these serial numbers (Save writes only then).
    std::array<UserDataRow, USERDATA_ROWS> m_lastRead{};
    bool m_bLastReadComplete = false;
    bool m_bRowsFromSensor = false;
    DWORD m_uRowsStatorSerial = 0;
    DWORD m_uRowsRotorSerial = 0;
    DWORD m_uReadStatorSerial = 0;
    DWORD m_uReadRotorSerial = 0;
    // The save: the next block to write, whether every write went out, whether a NACK came,
    // and what the sensor answered to the block writes so far.
    int m_iWriteRow = 0;
    bool m_bWritesSent = true;
    bool m_bNackSeen = false;
    CString m_strWriteReplies;
    // Set while the page writes an edit's text itself: its change report is not an edit.
    bool m_bSelfWrite = false;
    bool m_bBusyCursor = false;
    bool m_bTextsSet = false;
};
