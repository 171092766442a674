/*
 * Connects the hint's controls, fills them with texts in the host's language and, on OK, writes
 * the check box back into the caller's record. The record is held by reference, so it must outlive
 * the dialog. Closing without OnOK leaves it unchanged here.
 */
#include "CDlgSaveMwMessage.h"

#include "IDocumentationHost.h"
#include "pages/settings/records/DocumentationStruct.h"
#include "platform/CStringTable.h"

CDlgSaveMwMessage::CDlgSaveMwMessage(IDocumentationHost* host, DocumentationStruct& record, CWnd* parent)
    : CDialog(IDD, parent), m_pMainFrame(host), m_record(record)
{
}

void CDlgSaveMwMessage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1262, m_stcTitle);
    DDX_Control(pDX, 1263, m_stcText1);
    DDX_Control(pDX, 1264, m_stcText2);
    DDX_Control(pDX, 1261, m_chkDoNotShowAgain);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CDlgSaveMwMessage::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        m_btnCancel.ShowWindow(SW_HIDE);
        m_bFirstInit = 0;
    }
    // SetTexts uses the host without testing it, so this null check must come first.
    if (m_pMainFrame && !m_pMainFrame->DocuStartUpPending())
        SetTexts();
    return TRUE;
}

BOOL CDlgSaveMwMessage::SetTexts()
{
    const int language = m_pMainFrame->DocuLanguageOffset();
    BOOL ok = TRUE;
    auto set = [&](CWnd& w, UINT id)
    {
        const CString text = LangText(id, language);
        // One empty text makes the result FALSE for good, yet the remaining controls are still
        // filled.
        ok = ok && !text.IsEmpty();
        w.SetWindowText(text);
    };
    set(*this, 5044);
    m_stcTitle.SetWindowText(CString());
    set(m_stcText1, 5310);
    set(m_stcText2, 5311);
    set(m_chkDoNotShowAgain, 5309);
    set(m_btnOK, 5238);
    return ok;
}

void CDlgSaveMwMessage::OnOK()
{
    // Unticked stores 1 again, so OK overwrites the flag either way.
    const BYTE show = m_chkDoNotShowAgain.GetCheck() == BST_CHECKED ? 0 : 1;
    if (m_iKindOfHint == 1)
        m_record.sAutoStorageIONIO.bShowHint = show;
    else
        m_record.sAutoStorageMW.bShowHint = show;
    CDialog::OnOK();
}
