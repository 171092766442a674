#include "CEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QValidator>
#include <algorithm>

namespace
{
CEdit* EditOf(QWidget* host)
{
    return dynamic_cast<CEdit*>(CWnd::FromWidget(host));
}

// The first n characters of text, one less where the n-th would be half of a pair.
QString LeftWhole(const QString& text, int n)
{
    if (n <= 0)
        return {};
    if (n >= text.size())
        return text;
    return text.left(text.at(n - 1).isHighSurrogate() ? n - 1 : n);
}

// Takes the first n characters of the selection out of the edit a drag came from: what a move
// of only those would have taken. Other sources keep their text.
void TakeFromDragSource(QObject* source, int n)
{
    auto* w = qobject_cast<QWidget*>(source);
    if (auto* le = qobject_cast<QLineEdit*>(w))
    {
        if (le->isReadOnly() || !le->hasSelectedText())
            return;
        le->setSelection(le->selectionStart(), n);
        le->del();
        return;
    }
    QPlainTextEdit* pe = nullptr;
    for (QWidget* p = w; p && !pe; p = p->parentWidget())
        pe = qobject_cast<QPlainTextEdit*>(p);
    if (!pe || pe->isReadOnly() || !pe->textCursor().hasSelection())
        return;
    QTextCursor c = pe->textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    c.setPosition(start + n, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    pe->setTextCursor(c);
}

// A drop of more than the edit has room for (the drop replaces no selection): what fits goes in,
// nothing when nothing does (the drop is refused), and a move takes from its source only what
// went in, where the source would take all it offered. False when the whole text fits: the host's
// own drop then runs.
template <class Host, class BaseDrop> bool DropWhatFits(Host* host, QDropEvent* e, BaseDrop baseDrop)
{
    CEdit* edit = EditOf(host);
    const QMimeData* data = e->mimeData();
    if (!edit || edit->GetLimitText() <= 0 || !data || !data->hasText())
        return false;
    const QString text = data->text();
    const QString fitted = edit->FitDropToLimit(text);
    if (fitted.size() == text.size())
        return false;
    QApplication::beep();
    if (fitted.isEmpty())
    {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return true;
    }
    QMimeData part;
    part.setText(fitted);
    QDropEvent partDrop(e->position(), Qt::CopyAction, &part, e->buttons(), e->modifiers());
    partDrop.setDropAction(Qt::CopyAction);
    baseDrop(&partDrop);
    const bool move = e->dropAction() == Qt::MoveAction;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (move)
        TakeFromDragSource(e->source(), static_cast<int>(fitted.size()));
    return true;
}

// The single-line host. QLineEdit's own limit (its maxLength) is raised to a longer text the
// program set, so its own paste over a selection and its drop would fill up to that length: the
// context menu's Paste goes the way Ctrl+V goes, and a drop puts in only what fits.
class CLineHost : public CHost<QLineEdit>
{
public:
    using CHost::CHost;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = createStandardContextMenu();
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        CEdit* edit = EditOf(this);
        // The menu's Paste is known by its shortcut, which it shows in every language.
        const QString pasteKey = "\t" + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        if (edit && edit->PastesItself())
            for (QAction* a : menu->actions())
                if (a->objectName() == "edit-paste" || a->text().endsWith(pasteKey))
                {
                    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
                    QObject::connect(a, &QAction::triggered, this,
                                     [host = QPointer<CLineHost>(this)]
                                     {
                                         if (CEdit* e = host ? EditOf(host) : nullptr)
                                             e->PasteClipboard();
                                     });
                }
        menu->popup(event->globalPos());
    }
    void dropEvent(QDropEvent* event) override
    {
        if (event->source() != this &&
            DropWhatFits(this, event, [this](QDropEvent* d) { CHost::dropEvent(d); }))
            return;
        CHost::dropEvent(event);
    }
};

// The multi-line host: a paste from the context menu and a drop come through insertFromMimeData,
// an input method's text through its own event; both meet the edit's limit there. (The single-line
// host keeps it as its maxLength, see HoldLimit.)
class CPlainTextHost : public CHost<QPlainTextEdit>
{
public:
    using CHost::CHost;

protected:
    // The source is read once and what goes in is our own copy: the clipboard's object is
    // invalid once its owner has quit, which another program may do between two reads.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source)
            return;
        const QString text = source->text();
        CEdit* e = EditOf(this);
        const QString fitted = e ? e->FitToLimit(text) : text;
        if (fitted.size() < text.size())
            QApplication::beep();
        if (fitted.isEmpty())
            return;
        QMimeData own;
        own.setText(fitted);
        CHost::insertFromMimeData(&own);
    }
    void dropEvent(QDropEvent* event) override
    {
        if (event->source() != viewport() &&
            DropWhatFits(this, event, [this](QDropEvent* d) { CHost::dropEvent(d); }))
            return;
        CHost::dropEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (CEdit* e = EditOf(this); e && !event->commitString().isEmpty())
        {
            const QString fitted = e->FitToLimit(event->commitString());
            if (fitted.size() < event->commitString().size())
                event->setCommitString(fitted, event->replacementStart(), event->replacementLength());
        }
        CHost::inputMethodEvent(event);
    }
};

// A single-line edit takes no line break, whichever way the text comes (a key, a paste, a drop,
// an input method, a text the program sets from a stored set): each run of breaks becomes a
// blank, so that pasted lines stay apart as words.
class CNoLineBreaks : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        if (!input.contains(QLatin1Char('\r')) && !input.contains(QLatin1Char('\n')))
            return Acceptable;
        QString out;
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i)
        {
            const bool lineBreak = input[i] == QLatin1Char('\r') || input[i] == QLatin1Char('\n');
            const bool follows =
                i > 0 && (input[i - 1] == QLatin1Char('\r') || input[i - 1] == QLatin1Char('\n'));
            if (lineBreak && follows)
            {
                if (i < pos)
                    --newPos;
                continue;
            }
            out += lineBreak ? QLatin1Char(' ') : input[i];
        }
        input = out;
        pos = std::clamp(newPos, 0, static_cast<int>(out.size()));
        return Acceptable;
    }
};

Qt::Alignment AlignmentOf(DWORD style)
{
    if (style & ES_RIGHT)
        return Qt::AlignRight | Qt::AlignVCenter;
    if (style & ES_CENTER)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}
} // namespace

int Utf8ByteToIndex(const QString& text, int byteOffset, bool roundUp)
{
    if (byteOffset < 0)
        return text.size();
    int bytes = 0;
    int i = 0;
    while (i < text.size())
    {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const int units = c > 0xFFFF ? 2 : 1;
        const int len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + len > byteOffset)
            return (bytes == byteOffset || !roundUp) ? i : i + units;
        bytes += len;
        i += units;
    }
    return text.size();
}

int IndexToUtf8Byte(const QString& text, int index)
{
    return static_cast<int>(text.left(index).toUtf8().size());
}

QWidget* CEdit::CreateHost(QWidget* parent, DWORD style)
{
    if (style & ES_MULTILINE)
    {
        auto* host = new CPlainTextHost(parent);
        host->setReadOnly(style & ES_READONLY);
        host->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                      : QPlainTextEdit::WidgetWidth);
        host->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
        host->setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        QObject::connect(host, &QPlainTextEdit::textChanged, host,
                         [host]
                         {
                             if (CEdit* e = EditOf(host); e && !e->m_settingText)
                                 e->OnUserChange();
                         });
        return host;
    }
    auto* host = new CLineHost(parent);
    if (m_limit > 0)
        host->setMaxLength(m_limit);
    host->setReadOnly(style & ES_READONLY);
    host->setValidator(new CNoLineBreaks(host));
    host->setAlignment(AlignmentOf(style));
    host->setFrame(style & WS_BORDER);
    QObject::connect(host, &QLineEdit::textEdited, host,
                     [host]
                     {
                         if (CEdit* e = EditOf(host); e && !e->m_settingText)
                             e->OnUserChange();
                     });
    // Every change moves the limit with the text: room the user makes in a longer text the
    // program set is not room to grow it again.
    QObject::connect(host, &QLineEdit::textChanged, host,
                     [host](const QString& text)
                     {
                         if (CEdit* e = EditOf(host))
                             e->HoldLimit(*host, static_cast<int>(text.size()));
                     });
    return host;
}

void CEdit::LimitText(int chars)
{
    m_limit = chars > 0 ? chars : 0;
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
        HoldLimit(*le, static_cast<int>(le->text().size()));
}

void CEdit::HoldLimit(QLineEdit& le, int length)
{
    // QLineEdit's own limit covers typing, paste, drop and an input method alike; it cuts what
    // setText brings too, so a longer text the program puts in raises it to that text's length.
    // The key filter holds typing and Ctrl+V to the limit itself.
    const int most = m_limit > 0 ? std::max(m_limit, length) : 32767;
    if (le.maxLength() == most)
        return;
    // A new limit sets the text anew, with the caret at its end (and no undo before it): the
    // caret and the selection stay where the user had them.
    const int cursor = le.cursorPosition();
    const int start = le.selectionStart();
    const int selected = static_cast<int>(le.selectedText().size());
    le.setMaxLength(most);
    if (selected > 0 && start == cursor)
        le.setSelection(start + selected, -selected);
    else if (selected > 0)
        le.setSelection(start, selected);
    else
        le.setCursorPosition(cursor);
}

QString CEdit::FitDropToLimit(const QString& incoming) const
{
    if (m_limit <= 0)
        return incoming;
    return LeftWhole(incoming, m_limit - static_cast<int>(HostText().size()));
}

QString CEdit::FitToLimit(const QString& incoming) const
{
    if (m_limit <= 0)
        return incoming;
    // The limit counts characters, as the user sees them.
    int selected = 0;
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
        selected = static_cast<int>(le->selectedText().size());
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
        selected = static_cast<int>(pe->textCursor().selectedText().size());
    return LeftWhole(incoming, m_limit - (static_cast<int>(HostText().size()) - selected));
}

bool CEdit::IsMultiLine() const
{
    return qobject_cast<QPlainTextEdit*>(m_host.data()) != nullptr;
}

QString CEdit::HostText() const
{
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
        return le->text();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
        return pe->toPlainText();
    return {};
}

void CEdit::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    // The limit holds what the user types or pastes; a text the program sets stays whole, as
    // it came from a record or a file.
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
    {
        const QString t = text.ToQString();
        le->setMaxLength(32767);
        le->setText(t);
        HoldLimit(*le, static_cast<int>(t.size()));
        // Qt leaves the caret at the end; Windows at the start with nothing selected. Input
        // filters judge the character before the caret, so the handler must see (0, 0).
        le->setCursorPosition(0);
        FitTextToWidth();
        // As on Windows: a single-line edit reports the set even when the text is the same.
        NotifyParent(EN_CHANGE);
    }
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
    {
        // Windows' multi-line edits report no change for WM_SETTEXT.
        m_settingText = true;
        QString t = text.ToQString();
        t.replace("\r\n", "\n");
        pe->setPlainText(t);
        pe->moveCursor(QTextCursor::Start);
        m_settingText = false;
    }
}

CString CEdit::GetWindowText() const
{
    QString t = HostText();
    if (IsMultiLine())
        t.replace("\n", "\r\n");
    return CString::FromQString(t);
}

void CEdit::GetSel(int& startByte, int& endByte) const
{
    startByte = endByte = 0;
    const QString t = HostText();
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
    {
        const int s = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
        const int e = le->hasSelectedText() ? le->selectionEnd() : s;
        startByte = IndexToUtf8Byte(t, s);
        endByte = IndexToUtf8Byte(t, e);
    }
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
    {
        const QTextCursor c = pe->textCursor();
        startByte = IndexToUtf8Byte(t, c.selectionStart());
        endByte = IndexToUtf8Byte(t, c.selectionEnd());
    }
}

void CEdit::SetSel(int startByte, int endByte, BOOL)
{
    ASSERT_GUI_THREAD();
    const QString t = HostText();
    // -1 as start removes the selection; -1 as end selects to the end.
    int s = startByte < 0 ? -1 : Utf8ByteToIndex(t, startByte, false);
    int e = Utf8ByteToIndex(t, endByte, true);
    if (s < 0)
        s = e = static_cast<int>(t.size());
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
        le->setSelection(s, e - s);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
    {
        QTextCursor c = pe->textCursor();
        c.setPosition(s);
        c.setPosition(e, QTextCursor::KeepAnchor);
        pe->setTextCursor(c);
    }
}

void CEdit::ReplaceSel(const char* text, BOOL)
{
    ASSERT_GUI_THREAD();
    const QString q = FitToLimit(CString(text ? text : "").ToQString());
    m_settingText = true;
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
        le->insert(q);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
    {
        pe->textCursor().insertText(q);
        // As a paste does, and Windows' EM_REPLACESEL: the caret stays in view.
        pe->ensureCursorVisible();
    }
    m_settingText = false;
    NotifyParent(EN_CHANGE);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* le = qobject_cast<QLineEdit*>(m_host.data()))
        le->setReadOnly(readOnly);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(m_host.data()))
        pe->setReadOnly(readOnly);
    else
        return FALSE;
    m_dwStyle = readOnly ? (m_dwStyle | ES_READONLY) : (m_dwStyle & ~ES_READONLY);
    return TRUE;
}

void CEdit::SetFitTextToWidth(bool on)
{
    m_fitToWidth = on;
    FitTextToWidth();
}

void CEdit::FitTextToWidth()
{
    auto* le = qobject_cast<QLineEdit*>(m_host.data());
    if (!m_fitToWidth || !le)
        return;
    // QLineEdit keeps two pixels free on either side of its text.
    FitFontToText(le->text(), le->contentsRect().width() - 4);
}

void CEdit::OnUserChange()
{
    NotifyParent(EN_CHANGE);
}

void CEdit::OnSetFocus(CWnd*)
{
    NotifyParent(EN_SETFOCUS);
}

void CEdit::OnKillFocus(CWnd*)
{
    NotifyParent(EN_KILLFOCUS);
}

bool CEdit::PastesItself() const
{
    return m_limit > 0 || (m_dwStyle & ES_LOWERCASE);
}

void CEdit::PasteClipboard()
{
    if (GetStyle() & ES_READONLY)
        return;
    // The clipboard is read once and that text goes in: its owner may quit between two
    // reads, leaving nothing (or an invalid object) for a second one.
    const QString incoming = QApplication::clipboard()->text();
    const QString fitted = FitToLimit(incoming);
    if (fitted.size() < incoming.size())
        QApplication::beep();
    if (!fitted.isEmpty())
        ReplaceSel(CString::FromQString((m_dwStyle & ES_LOWERCASE) ? fitted.toLower() : fitted));
}

bool CEdit::FilterHostEvent(QEvent* e)
{
    // A new size or a font set from outside asks for the fit again.
    if (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)
    {
        FitTextToWidth();
        return false;
    }
    const bool lower = m_dwStyle & ES_LOWERCASE;
    if ((m_limit <= 0 && !lower) || e->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->matches(QKeySequence::Paste))
    {
        if (GetStyle() & ES_READONLY)
            return false;
        PasteClipboard();
        return true;
    }
    if (ke->text().isEmpty() || ke->text().at(0).unicode() < 0x20 || (ke->modifiers() & Qt::ControlModifier))
        return false;
    const QString incoming = ke->text();
    if (const QString fitted = FitToLimit(incoming); fitted.size() < incoming.size())
    {
        QApplication::beep();
        return true;
    }
    // LOWERCASE: what the user types goes in lower case, and the change is reported with the
    // text already lowered.
    if (lower && incoming != incoming.toLower())
    {
        if (!(GetStyle() & ES_READONLY))
            ReplaceSel(CString::FromQString(incoming.toLower()));
        return true;
    }
    return false;
}
