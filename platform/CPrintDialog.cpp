/*
 * Asks the prompt service for a printer and keeps the answer together with the settings read from
 * it.
 */
#include "CPrintDialog.h"

#include <QPageLayout>
#include <QPrinter>

DEVMODE DevModeOf(const QPrinter* printer)
{
    DEVMODE dm;
    if (!printer)
        return dm;
    dm.dmPrintQuality = static_cast<short>(printer->resolution());
    dm.dmOrientation = printer->pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE
                                                                                     : DMORIENT_PORTRAIT;
    return dm;
}

CPrintDialog::CPrintDialog(IPromptService& prompts, BOOL printSetupOnly, DWORD flags, CWnd*)
    : m_prompts(prompts)
{
    m_choice.flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0);
}

int CPrintDialog::DoModal()
{
    // The service fills a fresh choice that carries only the flags, so an earlier printer is not
    // passed in and a cancel leaves nothing half filled.
    CPrintChoice choice;
    choice.flags = m_choice.flags;
    if (!m_prompts.ChoosePrinter(choice) || !choice.printer)
    {
        // The flags stay, so DoModal can run again.
        m_choice.printer.reset();
        m_choice.deviceName.Empty();
        return IDCANCEL;
    }
    m_choice = choice;
    m_devMode = DevModeOf(m_choice.printer.get());
    return IDOK;
}
