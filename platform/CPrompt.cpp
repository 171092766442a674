/*
 * Stands in for the user at message boxes and choosers: it takes the next scripted answer, hands
 * it to the caller and records the prompt. Open, save and folder choosers share the m_paths queue,
 * so their answers must be queued in the order the prompts come. Printers, colours and fonts have
 * queues of their own.
 */
#include "CPrompt.h"

#include "CModalLoop.h"

int DefaultButtonResult(UINT type)
{
    // MB_YESNO with MB_DEFBUTTON2 gives IDNO; types without a case below give IDOK whichever
    // button is the default.
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
        return second ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

int CRecordingPromptService::MessageBox(const CString& text, const CString& caption, UINT type)
{
    Record r{Record::Message, text, caption, type, 0};
    int answer = 0;
    if (m_responder)
    {
        // The responder stands for the user in front of an open box: its loop is a modal one.
        CModalLoop::CScope open;
        answer = m_responder(r);
    }
    // Zero means no answer yet, so a queued 0 is used up and still falls through to the default
    // button.
    if (answer == 0 && !m_answers.empty())
    {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    if (answer == 0)
        answer = DefaultButtonResult(type);
    r.answer = answer;
    // Added only once answered, so a prompt raised inside the responder is recorded before this
    // one.
    m_records.push_back(r);
    return answer;
}

// An empty list means cancelled, whether it was queued or nothing was left. Only the first path
// goes into the record.
std::vector<CString> CRecordingPromptService::NextAnswer(Record::Kind kind, const CString& title)
{
    std::vector<CString> paths;
    if (!m_paths.empty())
    {
        paths = std::move(m_paths.front());
        m_paths.pop_front();
    }
    m_records.push_back(
        Record{kind, paths.empty() ? CString() : paths.front(), title, 0, paths.empty() ? IDCANCEL : IDOK});
    return paths;
}

bool CRecordingPromptService::NextPath(Record::Kind kind, const CString& title, CString& out)
{
    const std::vector<CString> paths = NextAnswer(kind, title);
    if (paths.empty())
        return false;
    out = paths.front();
    return true;
}

bool CRecordingPromptService::ChooseOpenFile(CFileChoice& choice)
{
    m_fileRequests.push_back(choice);
    std::vector<CString> paths = NextAnswer(Record::OpenFile, choice.title);
    if (paths.empty())
        return false;
    // A chooser that allows one file answers with the first.
    if (!choice.multiSelect)
        paths.resize(1);
    // Copied before paths is moved from on the next line.
    choice.fileName = paths.front();
    choice.fileNames = std::move(paths);
    return true;
}

bool CRecordingPromptService::ChooseSaveFile(CFileChoice& choice)
{
    m_fileRequests.push_back(choice);
    return NextPath(Record::SaveFile, choice.title, choice.fileName);
}

bool CRecordingPromptService::BrowseForFolder(CFolderChoice& choice)
{
    m_folderRequests.push_back(choice);
    return NextPath(Record::Folder, choice.title, choice.folder);
}

bool CRecordingPromptService::ChooseFolder(const CString& title, CString& folder)
{
    // Adds a record but no entry in m_folderRequests, unlike BrowseForFolder.
    return NextPath(Record::Folder, title, folder);
}

bool CRecordingPromptService::ChoosePrinter(CPrintChoice& choice)
{
    m_printRequests.push_back(choice);
    CPrintChoice answer;
    if (!m_printers.empty())
    {
        answer = m_printers.front();
        m_printers.pop_front();
    }
    // Worked out before the move below empties answer.printer, as the return value still needs it.
    const bool chosen = answer.printer != nullptr;
    m_records.push_back(
        Record{Record::Printer, answer.deviceName, CString(), choice.flags, chosen ? IDOK : IDCANCEL});
    if (chosen)
    {
        choice.printer = std::move(answer.printer);
        choice.deviceName = answer.deviceName;
    }
    return chosen;
}

bool CRecordingPromptService::ChooseColor(CColorChoice& choice)
{
    m_colorRequests.push_back(choice);
    // Empty both when nothing is queued and when a cancel was queued, so the two look the same to
    // the caller.
    std::optional<CColorChoice> answer;
    if (!m_colors.empty())
    {
        answer = m_colors.front();
        m_colors.pop_front();
    }
    m_records.push_back(Record{Record::Color, CString(), CString(), choice.flags, answer ? IDOK : IDCANCEL});
    // Only the colour is taken over; the queued choice has flags 0, and the caller's flags must
    // stay.
    if (answer)
        choice.color = answer->color;
    return answer.has_value();
}

bool CRecordingPromptService::ChooseFont(CFontChoice& choice)
{
    m_fontRequests.push_back(choice);
    std::optional<CFontChoice> answer;
    if (!m_fonts.empty())
    {
        answer = m_fonts.front();
        m_fonts.pop_front();
    }
    m_records.push_back(Record{Record::Font, answer ? CString(answer->font.lfFaceName) : CString(), CString(),
                               choice.flags, answer ? IDOK : IDCANCEL});
    // On a cancel the caller's font and colour stay as they were.
    if (answer)
    {
        choice.font = answer->font;
        choice.color = answer->color;
    }
    return answer.has_value();
}

int CRecordingPromptService::CountMessages() const
{
    int n = 0;
    // Each comparison adds 1 or 0; Clear starts the count again.
    for (auto& r : m_records)
        n += r.kind == Record::Message;
    return n;
}
