#pragma once
// The print chooser in the shape the program's code is written against, over the prompt
// service: the program shows Qt's print dialog, tests answer with a PDF printer.

#include "CPrompt.h"
#include "WinDefs.h"

#include <memory>

class CWnd;
class QPrinter;

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

// The printer's settings the drawing code reads: the quality in dots per inch and the paper
// orientation of the printer actually chosen.
struct DEVMODE
{
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPrintQuality = 0;
};

// The settings of printer; a null printer gives the defaults.
DEVMODE DevModeOf(const QPrinter* printer);

class CPrintDialog
{
public:
    CPrintDialog(IPromptService& prompts, BOOL printSetupOnly, DWORD flags, CWnd* parent = nullptr);

    // IDOK with a printer chosen, IDCANCEL when the user cancelled.
    int DoModal();
    // The chosen printer (null before DoModal or after a cancel); it stays alive as long as
    // one holder keeps it.
    std::shared_ptr<QPrinter> GetPrinter() const { return m_choice.printer; }
    CString GetDeviceName() const { return m_choice.deviceName; }
    // Null while no printer is chosen.
    const DEVMODE* GetDevMode() const { return m_choice.printer ? &m_devMode : nullptr; }

private:
    IPromptService& m_prompts;
    CPrintChoice m_choice;
    DEVMODE m_devMode;
};
