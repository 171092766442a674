#pragma once
// Dialogs built from templates, modeless in this step. A child template makes a child window
// (the pages), a popup template a top-level window. The controls are made in template order,
// which is also their z-order and tab order; each host owns a default object of its class, so
// GetDlgItem always has something to return, and DDX_Control attaches a member in its place.
//
// The dialog manager is ours, not Qt's: Enter clicks the default button when it is enabled,
// visible or not (pages keep hidden default buttons that swallow Enter); a focused push button
// takes Enter itself; Esc goes to OnCancel; Tab walks the tab stops in template order.

#include "CDialogTemplate.h"
#include "CPrompt.h"
#include "CWnd.h"

class CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Binds member to the control id once.
void DDX_Control(CDataExchange* pDX, UINT id, CWnd& member);
// Exchanges a text; setting it reports EN_CHANGE like any set.
void DDX_Text(CDataExchange* pDX, UINT id, CString& value);

// Makes the controls of t as children of parent, in template order. Returns false when one
// cannot be made. defId receives the DEFBUTTON's id (0 when none).
bool CreateTemplateControls(CWnd& parent, const DlgTemplate& t, UINT& defId);
// Creates one control object for a template row (not yet a window).
CWnd* NewTemplateControl(const DlgControl& c);
// The dialog font: sans, 11 px.
void ApplyDialogFont(QWidget* host);

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);

    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    UINT GetTemplateId() const { return m_templateId; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void SetDefID(UINT id) { m_defId = id; }
    DWORD GetDefID() const { return m_defId; }
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL IsDialogMessage(MSG* msg);
    const CMessageMap* GetMessageMap() const override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    UINT m_templateId;
    CWnd* m_pParentWnd;
    UINT m_defId = 0;

private:
    void OnIdOk() { OnOK(); }
    void OnIdCancel() { OnCancel(); }
    void StepFocus(bool forward);
};

// Gives a dialog-manager decision for a key inside a window made from a template; shared by
// CDialog and CFormView. Returns TRUE when the key was taken.
BOOL RunDialogManager(CWnd& dialog, UINT defId, MSG* msg);
