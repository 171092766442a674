#pragma once
// The sensor connection page: every port of the protocol's table with its state after the last
// search and, where a sensor answered, its baud rate (an in-place combo), serial number, upper
// range value and stator type. A double-click connects or disconnects, the combo changes the
// sensor's baud rate, Update searches again. The page also owns the baud-rate vocabulary.

#include "ISensorPages.h"
#include "ISensorPortHost.h"

#include "app/IRelabelPage.h"
#include "platform/CButton.h"
#include "platform/CDialog.h"
#include "ui/CXListCtrl.h"

#include <array>
#include <vector>

// Posted to the page when a baud-rate change or reconnection has to be waited for.
constexpr UINT WM_WAIT_PORT_BAUDRATE = 4000;

class CDlgSensorConnection : public CDialog, public ISensorConnectionPage, public IRelabelPage
{
public:
    static constexpr int kRows = 256;

    explicit CDlgSensorConnection(ISensorPortHost* host = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnTimer(UINT_PTR id) override;
    const CMessageMap* GetMessageMap() const override;

    // ---- baud-rate vocabulary ----
    static CString BaudrateLabel(int rate);
    int BaudrateLutCode(const CString& label) override;
    int BaudrateArrayValue(int index);
    int BaudrateArrayIndex(int rate);
    int BaudrateLutValue(int code) override;
    int BaudrateOfLabel(const CString& label);

    // ---- ISensorConnectionPage ----
    void LayoutControls() override;
    BOOL SetTexts() override;
    void SetRelabelPending() override;
    int GetBaudrateWaitRow() override { return m_iWaitRow; }
    CString GetPortListText(int row, int column) override;
    void ClearWaitBaudrate() override { m_bWaitBaudrate = 0; }
    void ConnectPort(int row, int mode) override;
    void ResetPreviousPortsFilter() override;

    // ---- called by the protocol and the frame ----
    void FillPortList(int mode);
    void OnSearchFinished();
    void ResetCellMarks();
    void MarkAllPortRecords(int value);
    BOOL AddPortRow(const CString& text, int row, int state, int serial);
    BOOL ClearPortList();
    int NoRowHasState(const CString& text);

    // ---- handlers ----
    void OnNMDblclkListPorts(NMHDR* hdr, LRESULT* result);
    LRESULT OnComboSelection(WPARAM row, LPARAM column);
    LRESULT OnWaitPortBaudrate(WPARAM wParam, LPARAM lParam);
    void OnBnClickedButtonUpdate();
    void OnBnClickedCheckOnlyPrevious();
    void OnBnClickedCheckUsbOnly();
    void OnContextMenu() {}

    ISensorPortHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    BYTE m_bLanguageChanged = 0;
    CButton m_grpConnection;
    CXListCtrl m_listPorts;
    CButton m_btnUpdate;
    CButton m_chkOnlyPrevious;
    CButton m_chkUsbOnly;
    std::array<std::vector<CString>, kRows> m_saBaudrates;
    BYTE m_bWaitBaudrate = 0;
    int m_iSelectedRow = -1;
    int m_iWaitRow = 0;
    int m_iWaitParam = 0;
    int m_iListMode = 0;

private:
    void InitPortList();
    CString Text(UINT id) const;
    std::vector<CString> ColumnHeadings() const;
    void SetRowProgress(int on);
    bool IsStartUpVisible() const;
    // A reconnection armed by a baud-rate change on a second port (timer 52 runs it).
    bool m_bReconnectPending = false;
    int m_iReconnectRow = -1;
    CString m_strReconnectName;
    // AddPortRow's memory of the row it added last.
    int m_iLastRow = -2;
    CString m_strLastRowText = "patch";
    bool m_bUsbBoxSynced = false;
};
