#include "CQtPromptService.h"

#include "CDialog.h"
#include "CGdiObject.h"
#include "CModalLoop.h"
#include "CPrintDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

QWidget* CQtPromptService::Owner() const
{
    return CDialog::ModalOwnerWindow(m_pParent);
}

int CQtPromptService::MessageBox(const CString& text, const CString& caption, UINT type)
{
    // On the heap: the window it belongs to may go while it is open, and takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(Owner());
    box->setWindowTitle(caption.ToQString());
    box->setText(text.ToQString());
    switch (type & MB_ICONMASK)
    {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(second ? QMessageBox::Cancel : QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
        break;
    default:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Ended from outside (the program ends): the answer of a cancel.
    bool ended = false;
    int result = 0;
    {
        CModalLoop::CScope open(
            [&box, &ended]
            {
                ended = true;
                if (box)
                    box->done(QMessageBox::NoButton);
            });
        if (!CModalLoop::EndRequested())
            result = box->exec();
        else
            ended = true;
    }
    if (!box)
        ended = true;
    delete box;
    if (ended)
        return (type & MB_TYPEMASK) == MB_OK ? IDOK : (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    switch (result)
    {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

namespace
{
// One entry of Qt's filter list. Qt reads the patterns from the parentheses at the end, so
// they are written there, replacing any the label brings; "*.*" means every file, as it did
// for the user, where Qt's "*.*" would need a dot in the name.
QString FilterEntry(QString label, const QStringList& patterns)
{
    QStringList mapped;
    for (const QString& p : patterns)
        if (!p.trimmed().isEmpty())
            mapped << (p.trimmed() == "*.*" ? QString("*") : p.trimmed());
    label = label.trimmed();
    const int open = label.lastIndexOf('(');
    if (open >= 0 && label.endsWith(')'))
        label = label.left(open).trimmed();
    // A label that is only its patterns ("(*.csv)") shows them once.
    return (label.isEmpty() ? QString() : label + " ") + "(" + mapped.join(' ') + ")";
}
} // namespace

QString CQtPromptService::QtFilter(const CString& filter)
{
    QStringList parts = filter.ToQString().split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].isEmpty())
            break;
        out << FilterEntry(parts[i], parts[i + 1].split(';'));
    }
    return out.join(";;");
}

QString CQtPromptService::QtFilter(const std::vector<CFileNameFilter>& filters)
{
    QStringList out;
    for (const CFileNameFilter& f : filters)
    {
        QStringList patterns;
        for (const CString& p : f.patterns)
            patterns << p.ToQString();
        out << FilterEntry(f.label.ToQString(), patterns);
    }
    return out.join(";;");
}

namespace
{
// Closes what is open above base, the modal window that was active when a chooser opened: the
// chooser and whatever the toolkit opened inside it (an overwrite question, a print dialog's box,
// a context menu), innermost first, each as its Close or Cancel would.
void CloseModalWindowsAbove(const QPointer<QWidget>& base)
{
    while (QWidget* popup = QApplication::activePopupWidget())
    {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            popup->hide();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    while (QWidget* top = QApplication::activeModalWidget())
    {
        if (top == base)
            break;
        // A message box without an escape button ignores a close.
        top->close();
        if (QApplication::activeModalWidget() == top)
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->reject();
        if (QApplication::activeModalWidget() == top)
            top->hide();
        if (QApplication::activeModalWidget() == top)
            break;
    }
}

// A chooser's modal loop. Its end closes everything modal opened above the window that was
// active before it (Qt's static calls give no hold on the dialog they show); ended then tells
// the chooser to answer a cancel, whatever the dialog made of its end.
struct CChooserLoop
{
    bool ended = false;
    CModalLoop::CScope scope{[this, base = QPointer<QWidget>(QApplication::activeModalWidget())]
                             {
                                 ended = true;
                                 CloseModalWindowsAbove(base);
                             }};
};

QString FilterOf(const CFileChoice& choice)
{
    return choice.nameFilters.empty() ? CQtPromptService::QtFilter(choice.filter)
                                      : CQtPromptService::QtFilter(choice.nameFilters);
}

void AddDefaultExt(CFileChoice& choice, const QString& path)
{
    QString p = path;
    if (!choice.defaultExt.IsEmpty() && QFileInfo(p).suffix().isEmpty())
        p += "." + choice.defaultExt.ToQString();
    choice.fileName = CString::FromQString(p);
}
} // namespace

bool CQtPromptService::ChooseOpenFile(CFileChoice& choice)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    QString start = choice.initialDir.ToQString();
    if (!choice.fileName.IsEmpty())
        start = start.isEmpty() ? choice.fileName.ToQString() : start + "/" + choice.fileName.ToQString();
    if (choice.multiSelect)
    {
        const QStringList paths =
            QFileDialog::getOpenFileNames(Owner(), choice.title.ToQString(), start, FilterOf(choice));
        if (open.ended || paths.isEmpty())
            return false;
        choice.fileNames.clear();
        for (const QString& p : paths)
            choice.fileNames.push_back(CString::FromQString(p));
        choice.fileName = choice.fileNames.front();
        return true;
    }
    QString path = QFileDialog::getOpenFileName(Owner(), choice.title.ToQString(), start, FilterOf(choice));
    if (open.ended || path.isEmpty())
        return false;
    choice.fileName = CString::FromQString(path);
    choice.fileNames = {choice.fileName};
    return true;
}

bool CQtPromptService::ChooseSaveFile(CFileChoice& choice)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    QString start = choice.initialDir.ToQString();
    if (!choice.fileName.IsEmpty())
        start = start.isEmpty() ? choice.fileName.ToQString() : start + "/" + choice.fileName.ToQString();
    QFileDialog::Options options;
    if (!choice.overwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    QString path = QFileDialog::getSaveFileName(Owner(), choice.title.ToQString(), start, FilterOf(choice),
                                                nullptr, options);
    if (open.ended || path.isEmpty())
        return false;
    AddDefaultExt(choice, path);
    return true;
}

bool CQtPromptService::ChooseFolder(const CString& title, CString& folder)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    QString path = QFileDialog::getExistingDirectory(Owner(), title.ToQString(), folder.ToQString());
    if (open.ended || path.isEmpty())
        return false;
    folder = CString::FromQString(path);
    return true;
}

bool CQtPromptService::BrowseForFolder(CFolderChoice& choice)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    QFileDialog dlg(Owner(), choice.title.IsEmpty() ? choice.banner.ToQString() : choice.title.ToQString(),
                    choice.folder.ToQString());
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (!choice.banner.IsEmpty())
        dlg.setLabelText(QFileDialog::LookIn, choice.banner.ToQString());
    if (!choice.folder.IsEmpty())
        dlg.selectFile(choice.folder.ToQString());
    if (dlg.exec() != QDialog::Accepted || open.ended || dlg.selectedFiles().isEmpty())
        return false;
    choice.folder = CString::FromQString(dlg.selectedFiles().front());
    return true;
}

bool CQtPromptService::ChoosePrinter(CPrintChoice& choice)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), Owner());
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options.setFlag(QAbstractPrintDialog::PrintSelection, !(choice.flags & PD_NOSELECTION));
    options.setFlag(QAbstractPrintDialog::PrintPageRange, !(choice.flags & PD_NOPAGENUMS));
    options.setFlag(QAbstractPrintDialog::PrintCollateCopies,
                    (choice.flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0);
    // Printing to a file is hidden only where a real printer is there to take its place:
    // without one it is the only way to print at all.
    const bool hideFile = (choice.flags & PD_HIDEPRINTTOFILE) && !QPrinterInfo::availablePrinters().isEmpty();
    options.setFlag(QAbstractPrintDialog::PrintToFile, !hideFile);
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted || open.ended)
        return false;
    choice.deviceName = CString::FromQString(printer->printerName());
    choice.printer = std::move(printer);
    return true;
}

bool CQtPromptService::ChooseColor(CColorChoice& choice)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    const QColor initial(GetRValue(choice.color), GetGValue(choice.color), GetBValue(choice.color));
    const QColor chosen = QColorDialog::getColor(initial, Owner());
    if (open.ended || !chosen.isValid())
        return false;
    choice.color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

bool CQtPromptService::ChooseFont(CFontChoice& choice)
{
    CChooserLoop open;
    if (CModalLoop::EndRequested())
        return false;
    CFont initial;
    initial.CreateFontIndirect(&choice.font);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial.QtFont(), Owner());
    if (open.ended || !ok)
        return false;
    CFont font;
    font.FromQFont(chosen);
    font.GetLogFont(&choice.font);
    return true;
}
