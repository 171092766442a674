#include "CDialog.h"

#include "CButton.h"
#include "CComboBox.h"
#include "CDateTimeCtrl.h"
#include "CEdit.h"
#include "CListBox.h"
#include "CListCtrl.h"
#include "CModalLoop.h"
#include "CPageHost.h"
#include "CProgressCtrl.h"
#include "CRichEditCtrl.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CTabCtrl.h"
#include "CTreeCtrl.h"
#include "CWinApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QFont DialogFont()
{
    // The templates were laid out for a font whose average character width is the horizontal
    // dialog base unit (6 px, see CDialogTemplate.h). Liberation Sans has Arial's metrics; its
    // pixel size is the one whose average width over A-Z and a-z comes nearest to that unit.
    static const QFont font = []
    {
        constexpr double kBaseUnitX = 6.0;
        QFont f("Liberation Sans");
        f.setStyleHint(QFont::SansSerif);
        int best = 11;
        double bestDistance = 1e9;
        for (int px = 6; px <= 24; ++px)
        {
            f.setPixelSize(px);
            const QFontMetrics fm(f);
            int sum = 0;
            for (char c = 'A'; c <= 'Z'; ++c)
                sum += fm.horizontalAdvance(QChar(c)) + fm.horizontalAdvance(QChar(c - 'A' + 'a'));
            const double distance = std::abs(sum / 52.0 - kBaseUnitX);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = px;
            }
        }
        f.setPixelSize(best);
        return f;
    }();
    return font;
}

void ApplyDialogFont(QWidget* host)
{
    host->setFont(DialogFont());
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
    if (k == "COMBO")
        return new CComboBox;
    if (k == "DATETIME")
        return new CDateTimeCtrl;
    if (k == "PROGRESS")
        return new CProgressCtrl;
    if (k == "LISTCTRL")
        return new CListCtrl;
    if (k == "LISTBOX")
        return new CListBox;
    if (k == "SPIN")
        return new CSpinButtonCtrl;
    if (k == "TAB")
        return new CTabCtrl;
    if (k == "SLIDER")
        return new CSliderCtrl;
    // A custom class is a plain window until DDX_Control puts the program's window there.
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
        if (c.kind == "PICTURE" && c.bitmapId != 0)
            static_cast<CStatic*>(control)->SetImageResource(c.bitmapId);
        if (c.kind == "DEFBUTTON" && defId == 0)
            defId = c.id;
    }
    return true;
}

bool IsStandardControl(const CWnd& w)
{
    return dynamic_cast<const CButton*>(&w) || dynamic_cast<const CStatic*>(&w) ||
           dynamic_cast<const CEdit*>(&w) || dynamic_cast<const CComboBox*>(&w) ||
           dynamic_cast<const CListCtrl*>(&w) || dynamic_cast<const CTreeCtrl*>(&w) ||
           dynamic_cast<const CRichEditCtrl*>(&w) || dynamic_cast<const CDateTimeCtrl*>(&w) ||
           dynamic_cast<const CProgressCtrl*>(&w) || dynamic_cast<const CListBox*>(&w) ||
           dynamic_cast<const CSpinButtonCtrl*>(&w) || dynamic_cast<const CTabCtrl*>(&w) ||
           dynamic_cast<const CSliderCtrl*>(&w);
}

void DDX_Control(CDataExchange* pDX, UINT id, CWnd& member)
{
    if (member.IsCreated())
        return;
    if (IsStandardControl(member))
    {
        member.SubclassDlgItem(id, pDX->m_pDlgWnd);
        return;
    }
    ReplacePlaceholder(pDX->m_pDlgWnd->GetDlgItem(id), member,
                       [&member](const CRect& rect, DWORD style, CWnd* parent, UINT ctrlId)
                       { return member.Create("", "", style, rect, parent, ctrlId); });
}

bool ReplacePlaceholder(
    CWnd* placeholder, CWnd& member,
    const std::function<BOOL(const CRect& rect, DWORD style, CWnd* parent, UINT id)>& create)
{
    if (!placeholder || !placeholder->Host() || !placeholder->GetParent())
        return false;
    QWidget* old = placeholder->Host();
    const QRect g = old->geometry();
    const bool visible = !old->isHidden();
    const bool enabled = placeholder->IsWindowEnabled();
    const DWORD style = (placeholder->GetStyle() & 0xFFFF0000u & ~(WS_VISIBLE | WS_DISABLED)) | WS_CHILD;
    if (!create(CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()), style,
                placeholder->GetParent(), placeholder->GetDlgCtrlID()))
        return false;
    // Directly under the old control, which then goes: the new window takes its place in the
    // z-order and in the tab order, both of which follow the order of the children.
    member.Host()->stackUnder(old);
    member.Host()->setProperty("tormedaCreationSeq", old->property("tormedaCreationSeq"));
    member.Host()->setVisible(visible);
    if (!enabled)
        member.EnableWindow(FALSE);
    placeholder->DestroyWindow();
    return true;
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

void CDataExchange::Fail(UINT id)
{
    m_bFailed = true;
    if (CWnd* w = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr)
        w->SetFocus();
}

namespace
{
template <class T> void ExchangeNumber(CDataExchange* pDX, UINT id, T& value, const char* format)
{
    CWnd* w = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!w)
        return;
    if (!pDX->m_bSaveAndValidate)
    {
        CString text;
        text.Format(format, value);
        w->SetWindowText(text);
        return;
    }
    std::string text = w->GetWindowText().GetString();
    for (char& c : text)
    {
        if (c == ',')
            c = '.';
    }
    const char* first = text.c_str();
    while (*first == ' ')
        ++first;
    const char* last = text.c_str() + text.size();
    while (last > first && last[-1] == ' ')
        --last;
    T parsed{};
    const auto [end, ec] = std::from_chars(first, last, parsed);
    if (first == last || ec != std::errc() || end != last)
    {
        pDX->Fail(id);
        return;
    }
    value = parsed;
}

bool IsRadio(const CWnd* w)
{
    if (!w)
        return false;
    const DWORD type = w->GetStyle() & BS_TYPEMASK;
    return type == BS_AUTORADIOBUTTON || type == 0x4; // BS_RADIOBUTTON
}

// The radio buttons of the group that starts at first and runs to the next WS_GROUP.
std::vector<CButton*> RadioGroup(CWnd* dialog, UINT first)
{
    std::vector<CButton*> group;
    bool inGroup = false;
    for (CWnd* w : CWnd::ChildWindows(dialog))
    {
        if (!inGroup)
        {
            inGroup = w->GetDlgCtrlID() == first;
            if (!inGroup)
                continue;
        }
        else if (w->GetStyle() & WS_GROUP)
            break;
        // Other controls inside the group (pictures beside the buttons) don't count.
        if (auto* b = dynamic_cast<CButton*>(w); b && IsRadio(w))
            group.push_back(b);
    }
    return group;
}
} // namespace

void DDX_Text(CDataExchange* pDX, UINT id, int& value)
{
    ExchangeNumber(pDX, id, value, "%d");
}

void DDX_Text(CDataExchange* pDX, UINT id, UINT& value)
{
    ExchangeNumber(pDX, id, value, "%u");
}

void DDX_Text(CDataExchange* pDX, UINT id, double& value)
{
    ExchangeNumber(pDX, id, value, "%.15g");
}

void DDX_Check(CDataExchange* pDX, UINT id, int& value)
{
    auto* b = dynamic_cast<CButton*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (!b)
        return;
    if (pDX->m_bSaveAndValidate)
        value = b->GetCheck();
    else
        b->SetCheck(value);
}

void DDX_Check(CDataExchange* pDX, UINT id, bool& value)
{
    int v = value ? 1 : 0;
    DDX_Check(pDX, id, v);
    value = v != 0;
}

void DDX_Radio(CDataExchange* pDX, UINT id, int& value)
{
    const std::vector<CButton*> group = RadioGroup(pDX->m_pDlgWnd, id);
    if (pDX->m_bSaveAndValidate)
    {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
        {
            if (group[i]->GetCheck())
            {
                value = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    for (size_t i = 0; i < group.size(); ++i)
        group[i]->SetCheck(static_cast<int>(i) == value ? 1 : 0);
}

void DDX_CBIndex(CDataExchange* pDX, UINT id, int& value)
{
    auto* cb = dynamic_cast<CComboBox*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (!cb)
        return;
    if (pDX->m_bSaveAndValidate)
        value = cb->GetCurSel();
    else
        cb->SetCurSel(value);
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
            // An edit reached by Tab holds its whole text selected, so what is typed replaces it,
            // as the window system's dialogs do.
            if (auto* edit = dynamic_cast<CEdit*>(kids[i]); edit && !edit->IsMultiLine())
                edit->SetSel(0, -1);
            return;
        }
    }
}
void FocusFirstTabStop(CWnd& dialog)
{
    for (CWnd* c : Children(dialog))
        if (IsTabStop(c))
        {
            c->SetFocus();
            return;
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
    // A popup hosted inside the dialog (an in-place combo, an open drop-down list) keeps Enter,
    // Esc and Tab for itself, also when it lives as a child of another control's area.
    for (CWnd* w = target; w && w != &dialog; w = w->GetParent())
        if (w->Host() && (w->Host()->isWindow() || (w->GetStyle() & WS_POPUP)))
            return FALSE;
    if (QWidget* focus = QApplication::focusWidget();
        focus && dialog.Host() && focus->window() != dialog.Host()->window())
        return FALSE;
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
    {
        // A disabled Cancel button disables Esc as well, as on Windows.
        CWnd* cancel = dialog.GetDlgItem(IDCANCEL);
        if (!cancel || cancel->IsWindowEnabled())
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    case VK_TAB:
        StepFocusIn(dialog, !(msg->modifiers & Qt::ShiftModifier));
        return TRUE;
    default:
        return FALSE;
    }
}

namespace
{
// Places a dialog's window over the middle of its owner's window, or of the screen when there is
// no owner or it is not shown, and keeps it on the screen, title bar first.
void CenterOver(QWidget* dialog, CWnd* owner)
{
    QWidget* over = owner && owner->Host() ? owner->Host()->window() : nullptr;
    if (over == dialog || (over && !over->isVisible()))
        over = nullptr;
    QScreen* screen = over ? over->screen() : dialog->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(over ? over->frameGeometry().center() : visible.center());
    frame.moveLeft(std::max(visible.left(), std::min(frame.left(), visible.right() + 1 - frame.width())));
    frame.moveTop(std::max(visible.top(), std::min(frame.top(), visible.bottom() + 1 - frame.height())));
    dialog->move(frame.topLeft());
}
} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

QWidget* CDialog::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CPageHost(parent);
    if (!parent || (style & WS_POPUP))
        // Customised, so the window system adds no buttons the template's styles do not give.
        host->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint |
                             ((style & WS_MINIMIZEBOX) ? Qt::WindowMinimizeButtonHint : Qt::Widget) |
                             ((style & WS_MAXIMIZEBOX) ? Qt::WindowMaximizeButtonHint : Qt::Widget) |
                             Qt::WindowCloseButtonHint);
    ApplyDialogFont(host);
    return host;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    if (parent)
        m_pParentWnd = parent;
    return CreateFromTemplate(false);
}

bool CDialog::CreateFromTemplate(bool modal)
{
    DlgTemplate t;
    if (!LoadDialogTemplate(m_templateId, t))
        return false;
    const DWORD style = t.style & ~WS_VISIBLE;
    const CRect r(0, 0, DluToPixelX(t.cx), DluToPixelY(t.cy));
    if (!CWnd::Create("#32770", t.caption, style, r, m_pParentWnd, 0))
        return false;
    if (!t.child)
    {
        m_host->resize(r.Width(), r.Height());
        // As the window system opens a dialog: over its owner (the main window when none is
        // named); a dialog may still place itself in OnInitDialog.
        CenterOver(m_host, m_pParentWnd ? m_pParentWnd : AfxGetMainWnd());
    }
    // A modal dialog's owner is disabled already; the dialog itself takes input.
    if (modal)
        m_host->setEnabled(true);
    UINT defId = 0;
    if (!CreateTemplateControls(*this, t, defId))
    {
        DestroyWindow();
        return false;
    }
    m_defId = defId;
    const BOOL focusFirst = OnInitDialog();
    if (!m_host)
        return false;
    ApplyCtlColors();
    if (modal || (t.style & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    // A modal dialog takes the activation, so its first tab stop can take the focus.
    if (modal && m_host)
    {
        m_host->raise();
        m_host->activateWindow();
        QApplication::setActiveWindow(m_host);
    }
    if (focusFirst && IsWindowVisible())
        FocusFirstTabStop(*this);
    return true;
}

namespace
{
std::vector<CDialog*> s_modalStack;
std::function<void(CDialog&)> s_modalStartHook;
} // namespace

const std::vector<CDialog*>& CDialog::ModalStack()
{
    return s_modalStack;
}

QWidget* CDialog::ModalOwnerWindow(QWidget* fallback)
{
    QWidget* dialog = nullptr;
    for (auto it = s_modalStack.rbegin(); it != s_modalStack.rend() && !dialog; ++it)
        if ((*it)->m_host && (*it)->m_host->isVisible())
            dialog = (*it)->m_host->window();
    QWidget* box = QApplication::activeModalWidget();
    if (box && dialog)
    {
        // A dialog opened over the box has it among its owners; else the box is the innermost.
        for (QWidget* w = dialog; w; w = w->parentWidget())
            if (w == box)
                return dialog;
        return box;
    }
    if (box || dialog)
        return box ? box : dialog;
    if (fallback)
        return fallback->window();
    // A hidden main window (the start-up, the end) would hide what it owns.
    CWnd* main = AfxGetMainWnd();
    QWidget* mainWindow = main && main->Host() ? main->Host()->window() : nullptr;
    return mainWindow && mainWindow->isVisible() ? mainWindow : nullptr;
}

void CDialog::SetModalStartHook(std::function<void(CDialog&)> hook)
{
    s_modalStartHook = std::move(hook);
}

int CDialog::DoModal()
{
    ASSERT_GUI_THREAD();
    if (m_host)
        return -1;
    // The owner: the innermost running modal dialog, whatever parent was named (a page that opens
    // a note while a dialog runs puts it above that dialog, not behind it); else the top level of
    // the parent, else the main window.
    CWnd* owner = !s_modalStack.empty() ? static_cast<CWnd*>(s_modalStack.back())
                  : m_pParentWnd        ? m_pParentWnd->GetTopLevelParent()
                                        : AfxGetMainWnd();
    CWnd* const savedParent = m_pParentWnd;
    if (!m_pParentWnd || m_pParentWnd->GetTopLevelParent() != owner)
        m_pParentWnd = owner;
    QPointer<QWidget> ownerHost = owner ? owner->Host() : nullptr;
    const bool disableOwner = ownerHost && owner->IsWindowEnabled();
    if (disableOwner)
        ownerHost->setEnabled(false);
    m_bModal = true;
    m_bEnded = false;
    m_nModalResult = -1;
    s_modalStack.push_back(this);
    if (CreateFromTemplate(true) && !m_bEnded)
    {
        QEventLoop loop;
        m_pLoop = &loop;
        // The window system's activation may move the focus to Qt's first choice; the dialog's
        // own choice (first tab stop or OnInitDialog's) stands.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        QTimer::singleShot(0, &loop,
                           [this, focus]
                           {
                               if (focus && m_host && focus->window() == m_host && !m_bEnded)
                                   focus->setFocus(Qt::OtherFocusReason);
                               if (s_modalStartHook && !m_bEnded)
                                   s_modalStartHook(*this);
                           });
        if (!m_bEnded)
        {
            CModalLoop::CScope open([this] { EndDialog(IDCANCEL); });
            if (CModalLoop::EndRequested())
                EndDialog(IDCANCEL);
            if (!m_bEnded)
                loop.exec(QEventLoop::DialogExec);
        }
        m_pLoop = nullptr;
    }
    s_modalStack.erase(std::remove(s_modalStack.begin(), s_modalStack.end(), this), s_modalStack.end());
    // The owner comes back before the dialog goes, so the activation returns to it.
    if (disableOwner && ownerHost)
        ownerHost->setEnabled(true);
    if (m_host)
    {
        m_host->hide();
        DestroyWindow();
    }
    if (ownerHost && ownerHost->isVisible())
        ownerHost->window()->activateWindow();
    m_bModal = false;
    m_pParentWnd = savedParent;
    return m_nModalResult;
}

void CDialog::EndDialog(int result)
{
    ASSERT_GUI_THREAD();
    if (!m_bModal)
    {
        ShowWindow(SW_HIDE);
        return;
    }
    m_nModalResult = result;
    m_bEnded = true;
    if (m_pLoop)
        m_pLoop->quit();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_bModal)
        EndDialog(IDOK);
    else
        ShowWindow(SW_HIDE);
}

// Modeless: Esc hides the dialog; the owner decides when it goes.
void CDialog::OnCancel()
{
    if (m_bModal)
        EndDialog(IDCANCEL);
    else
        ShowWindow(SW_HIDE);
}

// The close box means Cancel, unless a disabled Cancel button says the dialog must stay.
void CDialog::OnClose()
{
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (!cancel || cancel->IsWindowEnabled())
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

HBRUSH CDialog::OnCtlColor(CDC*, CWnd*, UINT)
{
    return nullptr;
}

namespace
{
// The kind of colour request a control makes, as the Windows controls do; 0 for none.
UINT CtlColorKind(CWnd* w)
{
    QWidget* h = w->Host();
    if (qobject_cast<QLabel*>(h) || qobject_cast<QGroupBox*>(h))
        return CTLCOLOR_STATIC;
    if (auto* b = qobject_cast<QAbstractButton*>(h))
        return qobject_cast<QPushButton*>(b) ? CTLCOLOR_BTN : CTLCOLOR_STATIC;
    if (auto* le = qobject_cast<QLineEdit*>(h))
        return (le->isReadOnly() || !w->IsWindowEnabled()) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    if (auto* pe = qobject_cast<QPlainTextEdit*>(h))
        return (pe->isReadOnly() || !w->IsWindowEnabled()) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    if (qobject_cast<QComboBox*>(h))
        return CTLCOLOR_LISTBOX;
    return 0;
}

void ApplyColours(QWidget* h, const CDC& dc, HBRUSH brush)
{
    QPalette pal = h->palette();
    if (brush && brush->IsValid())
    {
        const QColor bg = ToQColor(brush->GetColor());
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Button, bg);
        h->setAutoFillBackground(true);
    }
    else
        h->setAutoFillBackground(false);
    if (dc.TextColorSet())
    {
        pal.setColor(QPalette::WindowText, ToQColor(dc.GetTextColor()));
        pal.setColor(QPalette::ButtonText, ToQColor(dc.GetTextColor()));
        pal.setColor(QPalette::Text, ToQColor(dc.GetTextColor()));
    }
    if (dc.BkColorSet() && dc.GetBkMode() == OPAQUE)
        pal.setColor(QPalette::Base, ToQColor(dc.GetBkColor()));
    h->setPalette(pal);
}
} // namespace

void CDialog::ApplyCtlColors()
{
    if (!m_host)
        return;
    {
        CDC dc;
        const HBRUSH brush = OnCtlColor(&dc, this, CTLCOLOR_DLG);
        if (m_host)
            ApplyColours(m_host, dc, brush);
    }
    for (QObject* o : m_host ? m_host->children() : QObjectList())
    {
        auto* w = qobject_cast<QWidget*>(o);
        CWnd* c = w ? CWnd::FromWidget(w) : nullptr;
        const UINT kind = c ? CtlColorKind(c) : 0;
        if (!kind)
            continue;
        CDC dc;
        const HBRUSH brush = OnCtlColor(&dc, c, kind);
        // A control keeps its own look unless the handler gave it a brush or a colour.
        if (brush || dc.TextColorSet() || w->property("tormedaCtlColor").toBool())
        {
            ApplyColours(w, dc, brush);
            w->setProperty("tormedaCtlColor", brush || dc.TextColorSet());
        }
    }
}

bool CDialog::FilterHostEvent(QEvent* e)
{
    if (e->type() == QEvent::Show)
        ApplyCtlColors();
    return false;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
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
