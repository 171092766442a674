#pragma once
// The send/receive window: a modeless window, created hidden, that collects the protocol's trace
// lines; "Feld löschen" empties it.

#include "ui/CRichEditCtrlExtended.h"
#include "platform/CDialog.h"

class CEnvironment;

class CDlgTrace : public CDialog
{
public:
    explicit CDlgTrace(CWnd* parent = nullptr);

    void SetEnvironment(CEnvironment* environment);
    // The text in black, one line end, then the newest lines scrolled into view.
    void AppendLine(const char* text) { AppendLine(CString(text)); }
    void AppendLine(const CString& text);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClearField();
    const CMessageMap* GetMessageMap() const override;

    CEnvironment* m_pEnvironment = nullptr;
    CRichEditCtrlExtended m_richEdit;
    BYTE m_bVisible = 0;

private:
    void LayoutTextField();
};
