#pragma once
// The program's prompt service: Qt message boxes, file dialogs and the print dialog.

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

    // "Text (*.txt)|*.txt|All (*.*)|*.*||" to Qt's "Text (*.txt);;All (*.*)".
    static QString QtFilter(const CString& filter);
    static QString QtFilter(const std::vector<CFileNameFilter>& filters);

private:
    QWidget* m_pParent;
};
