#pragma once
// The note box of the help menu: the program's licence conditions, German or English, in a
// read-only rich edit. The frame sets the caption before it runs the box.

#include "IInfoBoxHost.h"

#include "platform/CDialog.h"
#include "ui/CRichEditCtrlExtended.h"

constexpr UINT IDD_DLG_ADVICE = 192;
constexpr UINT IDC_ADVICE_TEXT = 1240;

class CDlgAdvice : public CDialog
{
public:
    // host null: the application's main window at the first initialisation.
    explicit CDlgAdvice(IInfoBoxHost* host = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The licence conditions of the language into the text field, shown from their first line.
    void FillLicenceText();

    IInfoBoxHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    int m_iLanguageOffset = 0;
    CString m_strCaption;
    CRichEditCtrlExtended m_editText;
};
