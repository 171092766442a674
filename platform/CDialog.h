#pragma once
// Dialogs built from templates, modeless in this step. A child template makes a child window
// (the pages), a popup template a top-level window. The controls are made in template order,
// which is also their z-order and tab order; each host owns a default object of its class, so
// GetDlgItem always has something to return, and DDX_Control attaches a member in its place.
//
// Modal dialogs run in DoModal's nested loop with their owner disabled, so the owner takes no
// input until EndDialog; modal dialogs nest (a wizard opens the next step from a handler) and
// ModalStack lists the running ones, innermost last.
//
// The dialog manager is ours, not Qt's: Enter clicks the default button when it is enabled,
// visible or not (pages keep hidden default buttons that swallow Enter); a focused push button
// takes Enter itself; Esc goes to OnCancel; Tab walks the tab stops in template order.

#include "CDC.h"
#include "CDialogTemplate.h"
#include "CPrompt.h"
#include "CWnd.h"

#include <functional>
#include <vector>

class QEventLoop;
class QFont;

// Which control asks OnCtlColor.
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_STATIC = 6;

class CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // A value could not be read (a number edit holding no number): UpdateData gives FALSE.
    bool m_bFailed = false;
    // Marks the exchange failed and gives the control the focus.
    void Fail(UINT id);
};

// Binds member to the control id once. A control class attaches to the template's host (a
// subclass with its own drawing takes over the host's painting); any other window is created in
// the place of the template's control, keeping its id, rectangle, z-order, tab place, visibility
// and enable state, and the template's control goes.
void DDX_Control(CDataExchange* pDX, UINT id, CWnd& member);
// Puts member, made by create in placeholder's rectangle (in its parent's client coordinates)
// with placeholder's style less WS_VISIBLE and WS_DISABLED, in placeholder's place: its id,
// z-order, tab place, visibility and enable state; then placeholder goes. False, with
// placeholder left as it was, when there is none or create fails.
bool ReplacePlaceholder(
    CWnd* placeholder, CWnd& member,
    const std::function<BOOL(const CRect& rect, DWORD style, CWnd* parent, UINT id)>& create);
// Whether w is one of the standard control classes (their hosts can be attached to).
bool IsStandardControl(const CWnd& w);
// Exchanges a text; setting it reports EN_CHANGE like any set.
void DDX_Text(CDataExchange* pDX, UINT id, CString& value);
// Numbers in an edit, in the C locale ("%d", "%u", "%.15g"); a read also takes ',' for the
// decimal point. A text that is no number (or out of range) fails the exchange and leaves
// value as it was.
void DDX_Text(CDataExchange* pDX, UINT id, int& value);
void DDX_Text(CDataExchange* pDX, UINT id, UINT& value);
void DDX_Text(CDataExchange* pDX, UINT id, double& value);
// A check box's state: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* pDX, UINT id, int& value);
void DDX_Check(CDataExchange* pDX, UINT id, bool& value);
// A radio group: id is its first button; the group runs over the radio buttons that follow it
// in template order up to the next WS_GROUP (other controls between them don't count). value is the checked
// button's place in the group, -1 when none is checked; setting -1 unchecks them all.
void DDX_Radio(CDataExchange* pDX, UINT id, int& value);
// A combo box's selection index, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, UINT id, int& value);

// Makes the controls of t as children of parent, in template order. Returns false when one
// cannot be made. defId receives the DEFBUTTON's id (0 when none).
bool CreateTemplateControls(CWnd& parent, const DlgTemplate& t, UINT& defId);
// Creates one control object for a template row (not yet a window).
CWnd* NewTemplateControl(const DlgControl& c);
// The dialog font: Liberation Sans at the size whose average character width is the dialog base
// unit, so texts take the room the templates give them.
QFont DialogFont();
void ApplyDialogFont(QWidget* host);

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);

    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    UINT GetTemplateId() const { return m_templateId; }

    // Creates the dialog, disables its owner and runs until EndDialog; returns EndDialog's
    // code, or -1 when the dialog could not be made. The window is gone on return.
    virtual int DoModal();
    // Modal: ends the loop with result. Modeless: hides the dialog.
    void EndDialog(int result);
    bool IsModal() const { return m_bModal; }
    // EndDialog has run and the loop is about to return.
    bool IsEnding() const { return m_bModal && m_bEnded; }
    static const std::vector<CDialog*>& ModalStack();
    // The window a message, note or chooser opening now belongs to: the innermost running modal
    // window (a toolkit box or chooser, or a modal dialog), else the window of fallback, else the
    // main window when it is shown. Owned so, it stays above that window and is reached with it.
    static QWidget* ModalOwnerWindow(QWidget* fallback = nullptr);
    // Called once each modal loop has started (a test drives the dialog from here).
    static void SetModalStartHook(std::function<void(CDialog&)> hook);

    // The colours of the dialog (CTLCOLOR_DLG) and its controls: a handler sets text and
    // background colours on dc and returns a brush, or nullptr for the default. Asked after
    // OnInitDialog and on every show of the dialog.
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void ApplyCtlColors();
    void OnClose() override;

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
    bool FilterHostEvent(QEvent* e) override;
    UINT m_templateId;
    CWnd* m_pParentWnd;
    UINT m_defId = 0;

private:
    bool CreateFromTemplate(bool modal);
    bool m_bModal = false;
    bool m_bEnded = false;
    int m_nModalResult = -1;
    QEventLoop* m_pLoop = nullptr;
    void OnIdOk() { OnOK(); }
    void OnIdCancel() { OnCancel(); }
    void StepFocus(bool forward);
};

// Gives a dialog-manager decision for a key inside a window made from a template; shared by
// CDialog and CFormView. Returns TRUE when the key was taken.
BOOL RunDialogManager(CWnd& dialog, UINT defId, MSG* msg);
