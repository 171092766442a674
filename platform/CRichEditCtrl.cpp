/*
 * Carries a rich edit control's calls over to a QTextEdit host. Text is converted on the way, with
 * \r\n outside and \n inside, and selections change between UTF-8 byte offsets and QString
 * indexes. Methods reach the host through TextEdit, which gives null when the widget is gone or of
 * another type; they then do nothing or return an empty, zero or FALSE result.
 */
#include "CRichEditCtrl.h"

#include "CEdit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace
{
QTextEdit* TextEdit(const QPointer<QWidget>& host)
{
    return qobject_cast<QTextEdit*>(host.data());
}
} // namespace

QWidget* CRichEditCtrl::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CHost<QTextEdit>(parent);
    host->setAcceptRichText(false);
    host->setReadOnly(style & ES_READONLY);
    // ES_AUTOHSCROLL alone turns wrapping off without showing a bar; only WS_HSCROLL allows one.
    host->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QTextEdit::NoWrap
                                                                  : QTextEdit::WidgetWidth);
    host->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    host->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    host->setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    return host;
}

void CRichEditCtrl::SetWindowText(const CString& text)
{
    ASSERT_GUI_THREAD();
    if (QTextEdit* te = TextEdit(m_host))
    {
        QString t = text.ToQString();
        t.replace("\r\n", "\n");
        te->setPlainText(t);
    }
}

CString CRichEditCtrl::GetWindowText() const
{
    QTextEdit* te = TextEdit(m_host);
    return te ? CString::FromQString(te->toPlainText().replace("\n", "\r\n")) : CString();
}

void CRichEditCtrl::SetSel(int startByte, int endByte)
{
    ASSERT_GUI_THREAD();
    QTextEdit* te = TextEdit(m_host);
    if (!te)
        return;
    const QString t = te->toPlainText();
    // A negative start puts the caret at the end with nothing selected, whatever endByte says.
    // Offsets refer to toPlainText, where a line break is one character.
    int s = startByte < 0 ? static_cast<int>(t.size()) : Utf8ByteToIndex(t, startByte, false);
    int e = startByte < 0 ? s : Utf8ByteToIndex(t, endByte, true);
    QTextCursor c = te->textCursor();
    c.setPosition(s);
    c.setPosition(e, QTextCursor::KeepAnchor);
    te->setTextCursor(c);
}

void CRichEditCtrl::GetSel(int& startByte, int& endByte) const
{
    startByte = endByte = 0;
    if (QTextEdit* te = TextEdit(m_host))
    {
        const QString t = te->toPlainText();
        startByte = IndexToUtf8Byte(t, te->textCursor().selectionStart());
        endByte = IndexToUtf8Byte(t, te->textCursor().selectionEnd());
    }
}

void CRichEditCtrl::ReplaceSel(const char* text, BOOL)
{
    ASSERT_GUI_THREAD();
    if (QTextEdit* te = TextEdit(m_host))
    {
        // Null counts as empty text, which just deletes the selection.
        QString t = CString(text ? text : "").ToQString();
        t.replace("\r\n", "\n");
        te->textCursor().insertText(t);
    }
}

BOOL CRichEditCtrl::SetSelectionCharFormat(const CHARFORMAT& cf)
{
    QTextEdit* te = TextEdit(m_host);
    if (!te)
        return FALSE;
    // Only properties set on f are merged, so whatever the mask leaves out keeps its look.
    QTextCharFormat f;
    if (cf.dwMask & CFM_BOLD)
        f.setFontWeight((cf.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (cf.dwMask & CFM_COLOR)
    {
        // crTextColor holds red in its low byte: 0x00FF8000 becomes red 0, green 128, blue 255.
        if (cf.dwEffects & CFE_AUTOCOLOR)
            f.setForeground(te->palette().text());
        else
            f.setForeground(
                QColor(cf.crTextColor & 0xFF, (cf.crTextColor >> 8) & 0xFF, (cf.crTextColor >> 16) & 0xFF));
    }
    QTextCursor c = te->textCursor();
    c.mergeCharFormat(f);
    te->mergeCurrentCharFormat(f);
    return TRUE;
}

void CRichEditCtrl::LineScroll(int lines, int)
{
    if (QTextEdit* te = TextEdit(m_host))
    {
        QScrollBar* bar = te->verticalScrollBar();
        // The bar counts pixels, so 3 lines at a spacing of 16 move it by 48; setValue clamps at
        // both ends.
        bar->setValue(bar->value() + lines * te->fontMetrics().lineSpacing());
    }
}

int CRichEditCtrl::GetLineCount() const
{
    QTextEdit* te = TextEdit(m_host);
    // Blocks are paragraphs: a wrapped one counts once, and an empty document gives 1.
    return te ? te->document()->blockCount() : 0;
}

int CRichEditCtrl::GetFirstVisibleLine() const
{
    QTextEdit* te = TextEdit(m_host);
    // Zero-based number of the paragraph at the viewport's top left corner, so wrapped rows are
    // not counted here either.
    return te ? te->cursorForPosition(QPoint(0, 0)).blockNumber() : 0;
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly)
{
    QTextEdit* te = TextEdit(m_host);
    if (!te)
        return FALSE;
    te->setReadOnly(readOnly);
    return TRUE;
}
