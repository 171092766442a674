#pragma once
// The file and folder choosers in the shape the program's code is written against, over the
// prompt service: the program shows Qt dialogs, tests answer through the recording service.
// A cancelled chooser changes nothing.

#include "CPrompt.h"
#include "WinDefs.h"

#include <vector>

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// "Text|patterns|Text|patterns||" into name filters; patterns are split at ';'. Parsing stops
// at the first empty text.
std::vector<CFileNameFilter> ParseFileFilter(const CString& filter);

struct OPENFILENAME
{
    DWORD Flags = 0;
    const char* lpstrTitle = nullptr;
    const char* lpstrInitialDir = nullptr;
};

// A walk position over the chosen names: 0 at the end.
using POSITION = uintptr_t;

class CFileDialog
{
public:
    CFileDialog(IPromptService& prompts, BOOL openFileDialog, const char* defExt = nullptr,
                const char* fileName = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK with the names chosen, IDCANCEL when the user cancelled.
    int DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    POSITION GetStartPosition() const { return m_paths.empty() ? 0 : 1; }
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAME m_ofn;

private:
    IPromptService& m_prompts;
    bool m_open;
    CString m_defExt;
    CString m_fileName;
    CString m_filter;
    std::vector<CString> m_paths;
};

class CFolderDialog
{
public:
    CFolderDialog(IPromptService& prompts, const char* title, const char* banner, UINT flags,
                  const char* preselect = nullptr, CWnd* parent = nullptr);
    // IDOK with the folder chosen, IDCANCEL when the user cancelled.
    int DoModal();
    CString GetFolderPath() const { return m_folder; }

private:
    IPromptService& m_prompts;
    CFolderChoice m_choice;
    CString m_folder;
};
