#pragma once
// The diagnostic page: four buttons that send single frames to the connected sensor (the
// long-status request, ACK, NACK and the restart); the traffic shows in the send/receive window.
// The page also owns the hidden port combo box that the protocol's port-table build fills and
// reads.

#include "ISensorPages.h"
#include "ISensorPortHost.h"

#include "app/IRelabelPage.h"
#include "platform/CDialog.h"
#include "ports/IPortComboBox.h"
#include "ui/CKombiBox.h"

// The protocol's view of a real combo box.
class CPortComboOverCombo : public IPortComboBox
{
public:
    explicit CPortComboOverCombo(CComboBox& combo) : m_combo(combo) {}
    void ResetContent() override { m_combo.ResetContent(); }
    int AddString(const CString& text) override { return m_combo.AddString(text.GetString()); }
    int FindString(int start, const CString& prefix) const override;
    int SetCurSel(int index) override { return m_combo.SetCurSel(index); }
    int SelectString(int start, const CString& prefix) override;
    int GetCount() const override { return m_combo.GetCount(); }
    int GetCurSel() const override { return m_combo.GetCurSel(); }
    CString GetLBText(int index) const override { return m_combo.GetLBText(index); }

private:
    CComboBox& m_combo;
};

class CDlgDiagnostic : public CDialog, public IDiagnosticPage, public IRelabelPage
{
public:
    explicit CDlgDiagnostic(ISensorPortHost* host = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnPaint() override;
    const CMessageMap* GetMessageMap() const override;

    BOOL SetTexts() override;
    void SetRelabelPending() override;
    void LayoutControls();
    // Deletes every entry that names no COM port.
    void RemoveNonPortEntries();
    IPortComboBox& PortCombo() { return m_portCombo; }

    void OnBnClickedButtonReadStatusLong();
    void OnBnClickedButtonAck();
    void OnBnClickedButtonNack();
    void OnBnClickedButtonRestartSensor();
    void OnEmpty() {}

    ISensorPortHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    BYTE m_bLanguageChanged = 0;
    CKombiBox m_cbPorts;

private:
    CPortComboOverCombo m_portCombo{m_cbPorts};
};
