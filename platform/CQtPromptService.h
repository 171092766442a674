#pragma once
// The program's prompt service: Qt message boxes, file dialogs, the print, colour and font dialogs.

#include "CPrompt.h"

class QWidget;

class CQtPromptService : public IPromptService
{
public:
    explicit CQtPromptService(QWidget* parent = nullptr) : m_pParent(parent) {}
    void SetParent(QWidget* parent) { m_pParent = parent; }

    int MessageBox(const CString& text, const CString& caption, UINT type) override;
    bool ChooseOpenFile(CFileChoice& choice) override;
    bool ChooseSaveFile(CFileChoice& choice) override;
    bool ChooseFolder(const CString& title, CString& folder) override;
    bool BrowseForFolder(CFolderChoice& choice) override;
    // Qt's print dialog on a printer of the printer's own resolution.
    bool ChoosePrinter(CPrintChoice& choice) override;
    // Qt's colour dialog; the custom part is always at hand.
    bool ChooseColor(CColorChoice& choice) override;
    // Qt's font dialog. It offers no text colour, so the colour stays as given.
    bool ChooseFont(CFontChoice& choice) override;

    // "Text (*.txt)|*.txt|All (*.*)|*.*||" to Qt's "Text (*.txt);;All (*.*)".
    static QString QtFilter(const CString& filter);
    static QString QtFilter(const std::vector<CFileNameFilter>& filters);

private:
    // What a box or chooser opening now belongs to: the running modal window, else the parent.
    QWidget* Owner() const;
    QWidget* m_pParent;
};
