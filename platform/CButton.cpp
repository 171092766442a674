#include "CButton.h"

#include "CDC.h"

#include <QPainter>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// The text a static shows: mnemonic marks removed, "&&" kept as one '&'.
QString WithoutMnemonics(const QString& s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i)
    {
        if (s.at(i) == '&' && i + 1 < s.size())
            ++i;
        out += s.at(i);
    }
    return out;
}
// A push button that hands its painting to the attached object when that draws its own face;
// the object is looked up at every paint, so a subclass attached later takes over.
class CButtonHost : public CHost<QPushButton>
{
public:
    using CHost<QPushButton>::CHost;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        auto* b = dynamic_cast<CButton*>(CWnd::FromWidget(this));
        if (!b || b->GetButtonStyle() != BS_OWNERDRAW)
        {
            QPushButton::paintEvent(e);
            return;
        }
        QPainter painter(this);
        CDC dc(&painter);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = b->GetDlgCtrlID();
        dis.itemAction = ODA_DRAWENTIRE;
        if (isDown())
            dis.itemState |= ODS_SELECTED;
        if (!b->IsWindowEnabled())
            dis.itemState |= ODS_DISABLED;
        if (hasFocus())
            dis.itemState |= ODS_FOCUS;
        dis.hwndItem = b->GetSafeHwnd();
        dis.hDC = &dc;
        dis.rcItem = CRect(0, 0, width(), height());
        b->DrawItem(&dis);
    }
};
} // namespace

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    m_dwStyle = (m_dwStyle & ~BS_TYPEMASK) | (style & BS_TYPEMASK);
    if (redraw && m_host)
        m_host->update();
}

void CButton::DrawItem(DRAWITEMSTRUCT*) {}

QWidget* CButton::CreateHost(QWidget* parent, DWORD style)
{
    QAbstractButton* button = nullptr;
    switch (style & BS_TYPEMASK)
    {
    case BS_GROUPBOX:
    {
        auto* box = new CHost<QGroupBox>(parent);
        // Group boxes frame their neighbours without containing them: drawn underneath, and
        // they never take the clicks meant for the controls inside.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    case BS_AUTOCHECKBOX:
        button = new CHost<QCheckBox>(parent);
        if (style & BS_LEFTTEXT)
            button->setLayoutDirection(Qt::RightToLeft);
        break;
    case BS_AUTORADIOBUTTON:
        button = new CHost<QRadioButton>(parent);
        button->setAutoExclusive(false);
        break;
    default:
    {
        auto* push = new CButtonHost(parent);
        // The dialog manager decides what Enter does, not Qt's default-button logic.
        push->setAutoDefault(false);
        push->setDefault(false);
        button = push;
        break;
    }
    }
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button]
                     {
                         if (CWnd* w = CWnd::FromWidget(button))
                             w->NotifyParent(BN_CLICKED);
                     });
    return button;
}

void CButton::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    if (auto* box = qobject_cast<QGroupBox*>(m_host.data()))
        box->setTitle(WithoutMnemonics(text.ToQString()));
    else if (auto* b = qobject_cast<QAbstractButton*>(m_host.data()))
        b->setText(text.ToQString());
}

CString CButton::GetWindowText() const
{
    if (auto* box = qobject_cast<QGroupBox*>(m_host.data()))
        return CString::FromQString(box->title());
    if (auto* b = qobject_cast<QAbstractButton*>(m_host.data()))
        return CString::FromQString(b->text());
    return {};
}

int CButton::GetCheck() const
{
    auto* b = qobject_cast<QAbstractButton*>(m_host.data());
    return b && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    ASSERT_GUI_THREAD();
    if (auto* b = qobject_cast<QAbstractButton*>(m_host.data()); b && b->isCheckable())
        b->setChecked(check == BST_CHECKED);
}

void CButton::Click()
{
    ASSERT_GUI_THREAD();
    if (auto* b = qobject_cast<QAbstractButton*>(m_host.data()))
        b->click();
}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case BM_GETCHECK:
        return GetCheck();
    case BM_SETCHECK:
        SetCheck(static_cast<int>(wParam));
        return 0;
    case BM_CLICK:
        Click();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- CStatic ----

QWidget* CStatic::CreateHost(QWidget* parent, DWORD style)
{
    auto* label = new CHost<QLabel>(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    const DWORD type = style & SS_TYPEMASK;
    Qt::Alignment h = type == SS_CENTER  ? Qt::AlignHCenter
                      : type == SS_RIGHT ? Qt::AlignRight
                                         : Qt::AlignLeft;
    label->setAlignment(h | Qt::AlignTop);
    if (type == SS_BLACKFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    else if (type == SS_ETCHEDFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return label;
}

void CStatic::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    if (auto* label = qobject_cast<QLabel*>(m_host.data()))
    {
        // The text as set, marks included, stays with the host for GetWindowText.
        label->setProperty("tormedaText", text.ToQString());
        label->setText((m_dwStyle & SS_NOPREFIX) ? text.ToQString() : WithoutMnemonics(text.ToQString()));
    }
}

CString CStatic::GetWindowText() const
{
    return m_host ? CString::FromQString(m_host->property("tormedaText").toString()) : CString();
}
