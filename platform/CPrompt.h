#pragma once
// Every message box and file or folder chooser goes through one prompt service. The program
// shows Qt dialogs; tests install a responder that records each prompt and answers it.

#include "CString.h"
#include "GdiDefs.h"
#include "WinTypes.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

// Buttons, icons and default button, combined as the framework's message box flags were.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFMASK = 0x00000F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One entry of a chooser's type list: "Executables (*.bat,*.exe)" with *.bat and *.exe.
struct CFileNameFilter
{
    CString label;
    std::vector<CString> patterns;
};

// A file chooser's request and, on success, its answer.
struct CFileChoice
{
    CString title;
    CString initialDir;
    CString fileName;   // in: proposed name; out: the chosen full path
    CString filter;     // "Text (*.txt)|*.txt|All files (*.*)|*.*||"
    CString defaultExt; // appended when the chosen name has none
    bool overwritePrompt = true;
    // The type list parsed from filter (CFileDialog fills it); used instead when not empty.
    std::vector<CFileNameFilter> nameFilters;
    UINT flags = 0; // the OFN_ flags the caller gave
    bool multiSelect = false;
    std::vector<CString> fileNames; // out, with multiSelect: every chosen path
};

// A folder chooser's request and, on success, its answer.
struct CFolderChoice
{
    CString title;
    CString banner; // the line above the folder tree
    UINT flags = 0; // the BIF_ flags the caller gave
    CString folder; // in: the folder to preselect; out: the chosen one
};

// A print chooser's request and, on success, its answer.
struct CPrintChoice
{
    DWORD flags = 0;                   // the PD_ flags the caller gave
    std::shared_ptr<QPrinter> printer; // out: the printer, set up as the user chose
    CString deviceName;                // out: the printer's name
};

// The colour chooser's flags: the custom-colour part open, any colour (not only the solid ones).
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

// A colour chooser's request and, on success, its answer.
struct CColorChoice
{
    COLORREF color = 0; // in: the colour to start from; out: the chosen one
    DWORD flags = 0;    // the CC_ flags the caller gave
};

// The font chooser's flags: screen fonts, with the effects (colour, underline, strike-out).
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;

// A font chooser's request and, on success, its answer.
struct CFontChoice
{
    LOGFONT font;       // in: the font to start from; out: the chosen one
    COLORREF color = 0; // the text colour, with CF_EFFECTS
    DWORD flags = 0;    // the CF_ flags the caller gave
};

class IPromptService
{
public:
    virtual ~IPromptService() = default;
    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(const CString& text, const CString& caption, UINT type) = 0;
    // True with choice.fileName set to the chosen path; false when the user cancelled.
    virtual bool ChooseOpenFile(CFileChoice& choice) = 0;
    virtual bool ChooseSaveFile(CFileChoice& choice) = 0;
    // True with folder set to the chosen folder; in: the folder to start from.
    virtual bool ChooseFolder(const CString& title, CString& folder) = 0;
    // The folder chooser with banner and flags; by default the plain one above.
    virtual bool BrowseForFolder(CFolderChoice& choice) { return ChooseFolder(choice.title, choice.folder); }
    // True with a printer in choice; false when the user cancelled (or nothing can print).
    virtual bool ChoosePrinter(CPrintChoice&) { return false; }
    // True with the chosen colour in choice; false when the user cancelled.
    virtual bool ChooseColor(CColorChoice&) { return false; }
    // True with the chosen font (and colour) in choice; false when the user cancelled.
    virtual bool ChooseFont(CFontChoice&) { return false; }
};

// The answer a button set gives when its default button is taken.
int DefaultButtonResult(UINT type);

// For tests: records every prompt and answers from a script, or with the default button when
// the script is empty. Each chooser takes the next of the queued chooser answers, or cancels
// when none is left.
class CRecordingPromptService : public IPromptService
{
public:
    struct Record
    {
        enum Kind
        {
            Message,
            OpenFile,
            SaveFile,
            Folder,
            Printer,
            Color,
            Font
        } kind;
        CString text;
        CString caption;
        UINT type = 0;
        int answer = 0;
    };

    int MessageBox(const CString& text, const CString& caption, UINT type) override;
    bool ChooseOpenFile(CFileChoice& choice) override;
    bool ChooseSaveFile(CFileChoice& choice) override;
    bool ChooseFolder(const CString& title, CString& folder) override;
    bool BrowseForFolder(CFolderChoice& choice) override;
    bool ChoosePrinter(CPrintChoice& choice) override;
    bool ChooseColor(CColorChoice& choice) override;
    bool ChooseFont(CFontChoice& choice) override;

    // Every chooser request as the service received it (before the answer was filled in).
    std::vector<CFileChoice> m_fileRequests;
    std::vector<CFolderChoice> m_folderRequests;
    std::vector<CPrintChoice> m_printRequests;
    std::vector<CColorChoice> m_colorRequests;
    std::vector<CFontChoice> m_fontRequests;

    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // The next chooser's answer: the chosen paths (several for an open chooser that allows
    // many), or none for "cancelled".
    void QueueChooserAnswer(std::vector<CString> paths) { m_paths.push_back(std::move(paths)); }
    // One path; an empty path answers "cancelled".
    void QueuePath(const CString& path)
    {
        QueueChooserAnswer(path.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{path});
    }
    // The print chooser's answers in turn; a null printer, or none queued, answers "cancelled".
    void QueuePrinter(std::shared_ptr<QPrinter> printer, const CString& deviceName)
    {
        CPrintChoice answer;
        answer.printer = std::move(printer);
        answer.deviceName = deviceName;
        m_printers.push_back(std::move(answer));
    }
    // The colour chooser's answers in turn; none queued answers "cancelled".
    void QueueColor(COLORREF color) { m_colors.push_back(CColorChoice{color, 0}); }
    void QueueColorCancel() { m_colors.push_back(std::nullopt); }
    // The font chooser's answers in turn (font and text colour); none queued answers "cancelled".
    void QueueFont(const LOGFONT& font, COLORREF color) { m_fonts.push_back(CFontChoice{font, color, 0}); }
    void QueueFontCancel() { m_fonts.push_back(std::nullopt); }
    // Called for every message box before the scripted answer is taken; may return 0 to pass.
    std::function<int(const Record&)> m_responder;

    const std::vector<Record>& Records() const { return m_records; }
    int CountMessages() const;
    void Clear() { m_records.clear(); }

private:
    // The next answer, recorded; empty when cancelled.
    std::vector<CString> NextAnswer(Record::Kind kind, const CString& title);
    bool NextPath(Record::Kind kind, const CString& title, CString& out);

    std::vector<Record> m_records;
    std::deque<int> m_answers;
    std::deque<std::vector<CString>> m_paths;
    std::deque<CPrintChoice> m_printers;
    std::deque<std::optional<CColorChoice>> m_colors;
    std::deque<std::optional<CFontChoice>> m_fonts;
};
