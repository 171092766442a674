#include "CDialog.h"

#include "CButton.h"
#include "CEdit.h"
#include "CRichEditCtrl.h"
#include "CTreeCtrl.h"

#include <QPushButton>
#include <QWidget>

void ApplyDialogFont(QWidget* host)
{
    QFont f("Sans");
    f.setPixelSize(11);
    host->setFont(f);
}

CWnd* NewTemplateControl(const DlgControl& c)
{
    const CString& k = c.kind;
    if (k == "EDIT")
        return new CEdit;
    if (k == "BUTTON" || k == "DEFBUTTON" || k == "CHECKBOX" || k == "RADIO" || k == "GROUPBOX")
        return new CButton;
    if (k == "STATIC" || k == "FRAME" || k == "PICTURE")
        return new CStatic;
    if (k == "RICHEDIT")
        return new CRichEditCtrl;
    if (k == "TREECTRL")
        return new CTreeCtrl;
    // Kinds whose controls come later are plain windows for now, so the page still has a
    // window at every id.
    return new CWnd;
}

bool CreateTemplateControls(CWnd& parent, const DlgTemplate& t, UINT& defId)
{
    defId = 0;
    for (const DlgControl& c : t.controls)
    {
        CWnd* control = NewTemplateControl(c);
        const CRect r = DluRectToPixels(c.x, c.y, c.cx, c.cy);
        const CString cls = c.kind == "CUSTOM" ? c.className : c.kind;
        if (!control->Create(cls, c.text, c.style, r, &parent, c.id))
        {
            delete control;
            return false;
        }
        if (auto* link = dynamic_cast<CHostLink*>(control->Host()))
            link->m_ownedDefault.reset(control);
        if (c.kind == "GROUPBOX")
            control->Host()->lower();
        if (c.kind == "DEFBUTTON" && defId == 0)
            defId = c.id;
    }
    return true;
}

void DDX_Control(CDataExchange* pDX, UINT id, CWnd& member)
{
    if (!member.IsCreated())
        member.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, UINT id, CString& value)
{
    CWnd* w = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!w)
        return;
    if (pDX->m_bSaveAndValidate)
        value = w->GetWindowText();
    else
        w->SetWindowText(value);
}

namespace
{
bool IsPushButton(CWnd* w)
{
    return w && qobject_cast<QPushButton*>(w->Host()) != nullptr;
}

bool IsTabStop(CWnd* w)
{
    return w && (w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled();
}

// The template-made children of dialog, in creation order.
std::vector<CWnd*> Children(CWnd& dialog)
{
    std::vector<CWnd*> out;
    if (!dialog.Host())
        return out;
    for (QObject* o : dialog.Host()->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            if (CWnd* c = CWnd::FromWidget(w))
                out.push_back(c);
    return out;
}

// The direct child of dialog that holds the window of msg.
CWnd* ChildOf(CWnd& dialog, HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    while (w && w->GetParent() != &dialog)
        w = w->GetParent();
    return w;
}

void StepFocusIn(CWnd& dialog, bool forward)
{
    std::vector<CWnd*> kids = Children(dialog);
    if (kids.empty())
        return;
    CWnd* focus = CWnd::GetFocus();
    CWnd* current = focus ? ChildOf(dialog, focus->GetSafeHwnd()) : nullptr;
    int at = -1;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == current)
            at = static_cast<int>(i);
    const int n = static_cast<int>(kids.size());
    for (int step = 1; step <= n; ++step)
    {
        const int i = ((at < 0 ? (forward ? -1 : 0) : at) + (forward ? step : -step) + n * 2) % n;
        if (IsTabStop(kids[i]))
        {
            kids[i]->SetFocus();
            return;
        }
    }
}
} // namespace

BOOL RunDialogManager(CWnd& dialog, UINT defId, MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    const bool ctrl = msg->modifiers & Qt::ControlModifier;
    const bool alt = msg->modifiers & Qt::AltModifier;
    if (ctrl || alt)
        return FALSE;
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    switch (msg->wParam)
    {
    case VK_RETURN:
    {
        if (auto* edit = dynamic_cast<CEdit*>(target);
            edit && edit->IsMultiLine() && (edit->GetStyle() & ES_WANTRETURN))
            return FALSE;
        if (IsPushButton(target) && target->GetParent() == &dialog)
        {
            target->NotifyParent(BN_CLICKED);
            return TRUE;
        }
        // The default button takes Enter while it is enabled, whether shown or not.
        // Without a default button Enter means IDOK, as on Windows.
        if (defId == 0)
        {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return TRUE;
        }
        CWnd* def = dialog.GetDlgItem(defId);
        if (def && def->IsWindowEnabled())
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(defId, BN_CLICKED),
                               reinterpret_cast<LPARAM>(def->GetSafeHwnd()));
        return TRUE;
    }
    case VK_ESCAPE:
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    case VK_TAB:
        StepFocusIn(dialog, !(msg->modifiers & Qt::ShiftModifier));
        return TRUE;
    default:
        return FALSE;
    }
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

QWidget* CDialog::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CHost<QWidget>(parent);
    if (!parent || (style & WS_POPUP))
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             ((style & WS_MAXIMIZEBOX) ? Qt::WindowMinMaxButtonsHint : Qt::Widget) |
                             Qt::WindowCloseButtonHint);
    ApplyDialogFont(host);
    return host;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    if (parent)
        m_pParentWnd = parent;
    DlgTemplate t;
    if (!LoadDialogTemplate(templateId, t))
        return FALSE;
    const DWORD style = t.style & ~WS_VISIBLE;
    const CRect r(0, 0, DluToPixelX(t.cx), DluToPixelY(t.cy));
    if (!CWnd::Create("#32770", t.caption, style, r, m_pParentWnd, 0))
        return FALSE;
    if (!t.child)
        m_host->resize(r.Width(), r.Height());
    UINT defId = 0;
    if (!CreateTemplateControls(*this, t, defId))
    {
        DestroyWindow();
        return FALSE;
    }
    m_defId = defId;
    const BOOL focusFirst = OnInitDialog();
    if (!m_host)
        return FALSE;
    if (t.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    if (focusFirst && IsWindowVisible())
        StepFocus(true);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        ShowWindow(SW_HIDE);
}

// Modeless: Esc hides the dialog; the owner decides when it goes.
void CDialog::OnCancel()
{
    ShowWindow(SW_HIDE);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::StepFocus(bool forward)
{
    StepFocusIn(*this, forward);
}
void CDialog::NextDlgCtrl()
{
    StepFocus(true);
}
void CDialog::PrevDlgCtrl()
{
    StepFocus(false);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control)
        control->SetFocus();
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return IsDialogMessage(msg);
}

BOOL CDialog::IsDialogMessage(MSG* msg)
{
    return RunDialogManager(*this, m_defId, msg);
}

const CMessageMap* CDialog::GetMessageMap() const
{
    using M = MapOf<CDialog>;
    static const CMessageMap map{CWnd::GetMessageMap(),
                                 {M::Command(IDOK, BN_CLICKED, &CDialog::OnIdOk),
                                  M::Command(IDCANCEL, BN_CLICKED, &CDialog::OnIdCancel)}};
    return &map;
}
