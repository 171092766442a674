/*
 * Carries a chooser's settings to the prompt service and keeps the answer for the getters. DoModal
 * packs title, folder, name, filter and flags into one choice record and stores the accepted names
 * in m_paths, which the name getters and the position walk read. Until a run is accepted these
 * getters return empty strings; a cancelled run keeps the earlier answer.
 */
#include "CFileDialog.h"

std::vector<CFileNameFilter> ParseFileFilter(const CString& filter)
{
    std::vector<CFileNameFilter> out;
    std::vector<CString> parts;
    int start = 0;
    // Runs one step past the end so the last piece is stored too: "Text|*.a;*.b||" gives "Text",
    // "*.a;*.b" and two empty pieces, whose empty label ends the loop below.
    for (int i = 0; i <= filter.GetLength(); ++i)
        if (i == filter.GetLength() || filter.GetAt(i) == '|')
        {
            parts.push_back(filter.Mid(start, i - start));
            start = i + 1;
        }
    // Takes the pieces in pairs; a label without a pattern piece after it is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].IsEmpty())
            break;
        CFileNameFilter f;
        f.label = parts[i];
        int pos = 0;
        for (CString p = parts[i + 1].Tokenize(";", pos); pos >= 0; p = parts[i + 1].Tokenize(";", pos))
        {
            p.Trim();
            if (!p.IsEmpty())
                f.patterns.push_back(p);
        }
        out.push_back(f);
    }
    return out;
}

CFileDialog::CFileDialog(IPromptService& prompts, BOOL openFileDialog, const char* defExt,
                         const char* fileName, DWORD flags, const char* filter, CWnd*)
    : m_prompts(prompts), m_open(openFileDialog != FALSE), m_defExt(defExt ? defExt : ""),
      m_fileName(fileName ? fileName : ""), m_filter(filter ? filter : "")
{
    // The flags live in m_ofn, so a caller may still change them before DoModal reads them.
    m_ofn.Flags = flags;
}

int CFileDialog::DoModal()
{
    CFileChoice choice;
    choice.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    choice.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    choice.fileName = m_fileName;
    choice.filter = m_filter;
    choice.nameFilters = ParseFileFilter(m_filter);
    choice.defaultExt = m_defExt;
    choice.flags = m_ofn.Flags;
    choice.overwritePrompt = m_ofn.Flags & OFN_OVERWRITEPROMPT;
    choice.multiSelect = m_open && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
    const bool ok = m_open ? m_prompts.ChooseOpenFile(choice) : m_prompts.ChooseSaveFile(choice);
    if (!ok)
        return IDCANCEL;
    // The service may fill the list or just the single name; either way m_paths gets at least one
    // entry.
    m_paths = choice.fileNames.empty() ? std::vector<CString>{choice.fileName} : choice.fileNames;
    return IDOK;
}

CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : m_paths.front();
}

CString CFileDialog::GetFileName() const
{
    const CString p = GetPathName();
    // Without a slash ReverseFind gives -1, so Mid(0) returns the whole name.
    return p.Mid(p.ReverseFind('/') + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    // A position is the index plus one: two names are walked as 1, 2, then 0.
    if (pos == 0 || pos > m_paths.size())
    {
        pos = 0;
        return {};
    }
    const CString p = m_paths[pos - 1];
    pos = pos < m_paths.size() ? pos + 1 : 0;
    return p;
}

CFolderDialog::CFolderDialog(IPromptService& prompts, const char* title, const char* banner, UINT flags,
                             const char* preselect, CWnd*)
    : m_prompts(prompts)
{
    m_choice.title = title ? title : "";
    m_choice.banner = banner ? banner : "";
    m_choice.flags = flags;
    m_choice.folder = preselect ? preselect : "";
}

int CFolderDialog::DoModal()
{
    // The service works on a copy, so a cancelled run leaves the preset folder untouched for the
    // next one.
    CFolderChoice choice = m_choice;
    if (!m_prompts.BrowseForFolder(choice))
        return IDCANCEL;
    m_folder = choice.folder;
    return IDOK;
}
