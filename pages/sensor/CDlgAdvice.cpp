#include "CDlgAdvice.h"

#include "platform/CStringTable.h"
#include "platform/CTextResource.h"

namespace
{
constexpr COLORREF HEADING_COLOUR = RGB(0, 0, 128);

// The licence file of a language offset; null where there is none.
const char* LicenceFile(int languageOffset)
{
    switch (languageOffset)
    {
    case LANG_GERMAN:
        return "licence.de.txt";
    case LANG_ENGLISH:
    case LANG_FRENCH:
        return "licence.en.txt";
    default:
        return nullptr;
    }
}
} // namespace

CDlgAdvice::CDlgAdvice(IInfoBoxHost* host) : CDialog(IDD_DLG_ADVICE), m_pMainFrame(host) {}

void CDlgAdvice::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADVICE_TEXT, m_editText);
}

BOOL CDlgAdvice::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = MainWindowInfoBoxHost();
        m_iLanguageOffset = m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0;
        m_bFirstInit = 0;
    }
    SetWindowText(m_strCaption);
    FillLicenceText();
    return TRUE;
}

// The file holds one paragraph per line; "= " starts a heading, "#" a comment line.
void CDlgAdvice::FillLicenceText()
{
    m_editText.ResetLineCount();
    CString text;
    const char* file = LicenceFile(m_iLanguageOffset);
    if (!file || !LoadTextResource(file, text))
        return;
    const std::string& all = text.str();
    size_t pos = 0;
    while (pos < all.size())
    {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("= ", 0) == 0)
            m_editText.AppendText(CString(line.c_str() + 2), HEADING_COLOUR, true);
        else
            m_editText.AppendText(CString(line.c_str()), RGB(0, 0, 0), false);
        m_editText.AddNewLines(2);
    }
    m_editText.LineScroll(-m_editText.GetLineCount(true));
    // Paragraphs wrap to more lines than were counted: the caret at the start brings the first
    // line into view whatever the field's width.
    m_editText.SetSel(0, 0);
}
