#include "CButton.h"

#include "CDC.h"
#include "CImageList.h"

#include <QPainter>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace
{
// A clicked auto radio button is checked and every other radio button of its group cleared.
// The group runs from the nearest window at or before it with WS_GROUP up to the next one, in
// the order the windows were made.
void CheckRadioInGroup(CWnd* radio)
{
    auto* own = qobject_cast<QAbstractButton*>(radio->Host());
    if (own)
        own->setChecked(true);
    const std::vector<CWnd*> kids = CWnd::ChildWindows(radio->GetParent());
    const auto at = std::find(kids.begin(), kids.end(), radio);
    if (at == kids.end())
        return;
    auto first = at;
    while (first != kids.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    for (auto it = first; it != kids.end(); ++it)
    {
        if (it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        if (*it == radio)
            continue;
        if (auto* other = qobject_cast<QRadioButton*>((*it)->Host()))
            other->setChecked(false);
    }
}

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

// Breaks text at word boundaries into lines no wider than width, laid out as the button shows it
// (mnemonic marks take no room); the lines keep their marks and explicit line ends stay.
QString WrapToWidth(const QString& text, const QFont& font, int width)
{
    QString shown;
    std::vector<int> at; // where each shown character stands in text
    for (int i = 0; i < text.size(); ++i)
    {
        if (text.at(i) == '&' && i + 1 < text.size())
            ++i;
        shown += text.at(i) == '\n' ? QChar(QChar::LineSeparator) : text.at(i);
        at.push_back(i);
    }
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(std::max(1, width));
    layout.endLayout();
    QStringList lines;
    for (int n = 0; n < layout.lineCount(); ++n)
    {
        const QTextLine line = layout.lineAt(n);
        const int first = line.textStart();
        const int end = first + line.textLength();
        const int from = first == 0 ? 0 : at[static_cast<size_t>(first - 1)] + 1;
        const int to = end >= static_cast<int>(at.size()) ? static_cast<int>(text.size())
                                                          : at[static_cast<size_t>(end - 1)] + 1;
        QString part = text.mid(from, to - from);
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    return lines.join('\n');
}

// A button or check box of style BS_MULTILINE: its text wraps within the width its face leaves,
// again at each resize; GetWindowText still gives the text as set.
class CWrapText
{
public:
    virtual ~CWrapText() = default;
    virtual void SetFullText(const QString& text) = 0;
    virtual QString FullText() const = 0;
};

template <class Base> class CWrapHost : public Base, public CWrapText
{
public:
    using Base::Base;
    void SetFullText(const QString& text) override
    {
        m_text = text;
        Rewrap();
    }
    QString FullText() const override { return m_text; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        Base::resizeEvent(e);
        Rewrap();
    }
    void changeEvent(QEvent* e) override
    {
        Base::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            Rewrap();
    }

private:
    void Rewrap()
    {
        const QString wrapped = WrapToWidth(m_text, this->font(), ButtonTextWidth(this));
        if (wrapped != this->text())
            this->setText(wrapped);
    }
    QString m_text;
};
} // namespace

int ButtonTextWidth(const QAbstractButton* button)
{
    const QStyle* style = button->style();
    if (qobject_cast<const QCheckBox*>(button))
        return button->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    if (qobject_cast<const QRadioButton*>(button))
        return button->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    return button->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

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
        button =
            (style & BS_MULTILINE) ? new CWrapHost<CHost<QCheckBox>>(parent) : new CHost<QCheckBox>(parent);
        if (style & BS_LEFTTEXT)
            button->setLayoutDirection(Qt::RightToLeft);
        break;
    case BS_AUTORADIOBUTTON:
        button = (style & BS_MULTILINE) ? new CWrapHost<CHost<QRadioButton>>(parent)
                                        : new CHost<QRadioButton>(parent);
        button->setAutoExclusive(false);
        break;
    default:
    {
        CButtonHost* push =
            (style & BS_MULTILINE) ? new CWrapHost<CButtonHost>(parent) : new CButtonHost(parent);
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
                         CWnd* w = CWnd::FromWidget(button);
                         if (!w)
                             return;
                         if (qobject_cast<QRadioButton*>(button))
                             CheckRadioInGroup(w);
                         w->NotifyParent(BN_CLICKED);
                     });
    return button;
}

void CButton::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    if (auto* box = qobject_cast<QGroupBox*>(m_host.data()))
        box->setTitle(WithoutMnemonics(text.ToQString()));
    else if (auto* wrap = dynamic_cast<CWrapText*>(m_host.data()))
        wrap->SetFullText(text.ToQString());
    else if (auto* b = qobject_cast<QAbstractButton*>(m_host.data()))
        b->setText(text.ToQString());
    FitTextToWidth();
}

void CButton::SetFitTextToWidth(bool on)
{
    m_fitToWidth = on;
    FitTextToWidth();
}

void CButton::FitTextToWidth()
{
    auto* b = qobject_cast<QPushButton*>(m_host.data());
    if (!m_fitToWidth || !b)
        return;
    // The style's margin and frame around a push button's text.
    const QStyle* style = b->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
    FitFontToText(WithoutMnemonics(b->text()), b->width() - margin - 2 * frame - 2);
}

bool CButton::FilterHostEvent(QEvent* e)
{
    // A new size or a font set from outside asks for the fit again.
    if (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)
        FitTextToWidth();
    return false;
}

CString CButton::GetWindowText() const
{
    if (auto* box = qobject_cast<QGroupBox*>(m_host.data()))
        return CString::FromQString(box->title());
    if (auto* wrap = dynamic_cast<CWrapText*>(m_host.data()))
        return CString::FromQString(wrap->FullText());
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
    // A text drawn from the top loses what the font puts above its ascent (the accent of a
    // capital): a static with room for it centres its line.
    label->setAlignment(h | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    if (type == SS_BLACKFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    else if (type == SS_ETCHEDFRAME)
        label->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return label;
}

CStatic::CStatic() = default;
CStatic::~CStatic() = default;

namespace
{
const char* const kBitmapProperty = "tormedaBitmap";
const char* const kIconProperty = "tormedaIcon";

bool IsPicture(DWORD style)
{
    const DWORD type = style & SS_TYPEMASK;
    return type == SS_BITMAP || type == SS_ICON;
}
} // namespace

void CStatic::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    if (auto* label = qobject_cast<QLabel*>(m_host.data()))
    {
        if (IsPicture(m_dwStyle))
        {
            // A picture's text names its image; it never replaces the picture.
            label->setProperty("tormedaText", text.ToQString());
            return;
        }
        // The text as set, marks included, stays with the host for GetWindowText.
        label->setProperty("tormedaText", text.ToQString());
        label->setText((m_dwStyle & SS_NOPREFIX) ? text.ToQString() : WithoutMnemonics(text.ToQString()));
    }
}

CString CStatic::GetWindowText() const
{
    return m_host ? CString::FromQString(m_host->property("tormedaText").toString()) : CString();
}

void CStatic::ShowImage(const QPixmap* pixmap)
{
    auto* label = qobject_cast<QLabel*>(m_host.data());
    if (!label)
        return;
    if (!pixmap || pixmap->isNull())
    {
        label->setPixmap(QPixmap());
        return;
    }
    label->setPixmap(*pixmap);
    // The picture is scaled to the control's size, which stays as it is.
    label->setScaledContents((m_dwStyle & SS_REALSIZECONTROL) != 0);
    if (m_dwStyle & SS_REALSIZECONTROL)
        return;
    if (m_dwStyle & SS_CENTERIMAGE)
        label->setAlignment(Qt::AlignCenter);
    else
    {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->resize(pixmap->size());
    }
}

HBITMAP CStatic::GetBitmap() const
{
    return m_host ? reinterpret_cast<HBITMAP>(m_host->property(kBitmapProperty).value<quintptr>()) : nullptr;
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    ASSERT_GUI_THREAD();
    const HBITMAP old = GetBitmap();
    if (!m_host)
        return old;
    m_host->setProperty(kBitmapProperty, QVariant::fromValue(reinterpret_cast<quintptr>(bitmap)));
    if (bitmap && bitmap->IsValid())
    {
        const QPixmap pixmap = QPixmap::fromImage(bitmap->Image());
        ShowImage(&pixmap);
    }
    else
        ShowImage(nullptr);
    return old;
}

HICON CStatic::GetIcon() const
{
    return m_host ? reinterpret_cast<HICON>(m_host->property(kIconProperty).value<quintptr>()) : nullptr;
}

HICON CStatic::SetIcon(HICON icon)
{
    ASSERT_GUI_THREAD();
    const HICON old = GetIcon();
    if (!m_host)
        return old;
    m_host->setProperty(kIconProperty, QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
    ShowImage(icon);
    return old;
}

BOOL CStatic::SetImageResource(UINT id)
{
    if ((m_dwStyle & SS_TYPEMASK) == SS_ICON)
    {
        HICON icon = LoadIcon(id);
        if (!icon)
            return FALSE;
        SetIcon(icon);
        return TRUE;
    }
    const QPixmap pixmap = LoadBitmapResource(id);
    if (pixmap.isNull())
        return FALSE;
    auto bitmap = std::make_unique<CBitmap>();
    bitmap->Attach(pixmap.toImage());
    SetBitmap(bitmap.get());
    m_resourceBitmap = std::move(bitmap);
    return TRUE;
}

LRESULT CStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case STM_SETIMAGE:
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(SetIcon(reinterpret_cast<HICON>(lParam)))
                                    : reinterpret_cast<LRESULT>(SetBitmap(reinterpret_cast<HBITMAP>(lParam)));
    case STM_GETIMAGE:
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(GetIcon())
                                    : reinterpret_cast<LRESULT>(GetBitmap());
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
