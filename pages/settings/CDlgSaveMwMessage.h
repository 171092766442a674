#pragma once
// The storage hint: shown when the automatic storage of measured values or of IO/NIO results is
// switched on, until the user ticks "do not show again" and continues.

#include "platform/CButton.h"
#include "platform/CDialog.h"

class IDocumentationHost;
struct DocumentationStruct;

class CDlgSaveMwMessage : public CDialog
{
public:
    static constexpr UINT IDD = 201;

    CDlgSaveMwMessage(IDocumentationHost* host, DocumentationStruct& record, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    IDocumentationHost* m_pMainFrame;
    BYTE m_bFirstInit = 1;
    // 0 measured values, 1 IO/NIO results; set before the dialog runs.
    int m_iKindOfHint = 0;
    CStatic m_stcTitle;
    CStatic m_stcText1;
    CStatic m_stcText2;
    CButton m_chkDoNotShowAgain;
    CButton m_btnOK;
    CButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The texts are the same for both kinds; FALSE when one was missing.
    BOOL SetTexts();

    DocumentationStruct& m_record;
};
