/*
 * Copies UTF-8 text to and from Qt's clipboard; with no clipboard object, setting gives false and
 * getting gives an empty string.
 */
#include "CClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool SetClipboardText(const CString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || text.IsEmpty())
        return false;
    clipboard->setText(QString::fromUtf8(text.GetString(), text.GetLength()));
    return true;
}

CString GetClipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? CString(clipboard->text().toUtf8().toStdString()) : CString();
}
