/*
 * Takes the uncertainty from the user, explains the allowed range and, after a warning, hands the
 * value to the host for writing. The dialogs keep no value of their own: the entry dialog stores
 * it in the page's m_dUncertainty at each change, and the warning dialog reads it there on OK. The
 * host comes from the page too, at the first OnInitDialog, and is null before that. Showing a
 * window places it, sets its texts and then calls OnShown, in this order. Which dialog comes next
 * is not decided here: each one just ends with IDOK or IDCANCEL.
 */
#include "CDlgCalibInaccuracy.h"

#include "CDlgSensorCalibration.h"

#include "platform/CEdit.h"
#include "platform/CStringTable.h"

#include <cstdio>

namespace
{
constexpr UINT kCaptionId = 5300;
constexpr int kValueChars = 6;

// Offset 1000 alone keeps the point. All other offsets get the comma, and so does the 0 that
// SetTexts falls back to without a host.
bool UsesDecimalComma(int languageOffset)
{
    return languageOffset != 1000;
}
} // namespace

// Replaces one '#' per call, so a text with two of them takes two calls, the leftmost being filled
// first.
CString FillPlaceholder(const CString& text, double value, int languageOffset)
{
    const int at = text.Find('#');
    if (at < 0)
        return text;
    std::string number = CString::Formatted("%f", value).str();
    // 5.0 is printed as "5.000000", loses its zeros to become "5." and then its point to become
    // "5"; 2.5 ends as "2.5". The stripping stops at the point, so the zero of "10.000000" before
    // it stays. Without a point nothing may be stripped, as the zeros would then be digits of the
    // whole number.
    if (number.find('.') != std::string::npos)
    {
        while (!number.empty() && number.back() == '0')
            number.pop_back();
        if (!number.empty() && number.back() == '.')
            number.pop_back();
    }
    if (UsesDecimalComma(languageOffset))
        for (char& c : number)
            if (c == '.')
                c = ',';
    return text.Left(at) + CString(number.c_str()) + text.Mid(at + 1);
}

// ---- common ----

CDlgCalibInaccuracyBase::CDlgCalibInaccuracyBase(UINT templateId, CDlgSensorCalibration& page)
    : CDialog(templateId), m_page(page)
{
}

// Returns FALSE so that the focus set here stays; TRUE would let the dialog manager choose the
// control.
BOOL CDlgCalibInaccuracyBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Enter goes to the template's default button, as the focus starts on it.
    if (CWnd* def = GetDefID() ? GetDlgItem(GetDefID()) : nullptr)
        GotoDlgCtrl(def);
    if (m_bFirstInit)
    {
        m_pMainFrame = m_page.CalibrationHost();
        m_bFirstInit = 0;
    }
    return FALSE;
}

// OnShown comes last because an override may work on what SetTexts has filled in, as the entry
// dialog does when it selects its value. While the start-up is pending, or without a host, the
// window gets neither place nor texts.
void CDlgCalibInaccuracyBase::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show || !m_pMainFrame || m_pMainFrame->IsStartUpPending())
        return;
    m_page.PlaceWizardDialog(*this, MayKeepDefaultPlace());
    SetTexts();
    OnShown();
}

CString CDlgCalibInaccuracyBase::Text(UINT id) const
{
    return LangText(id, m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0);
}

// A template without this control is tolerated: the text is dropped.
void CDlgCalibInaccuracyBase::SetItemText(UINT id, const CString& text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

// ---- 195: the value ----

CDlgCalibInaccuracyDefine::CDlgCalibInaccuracyDefine(CDlgSensorCalibration& page)
    : CDlgCalibInaccuracyBase(195, page)
{
}

// Only the edit field's change needs an entry here; the rest is left to the map of CDialog, which
// this one is chained to.
const CMessageMap* CDlgCalibInaccuracyDefine::GetMessageMap() const
{
    using M = MapOf<CDlgCalibInaccuracyDefine>;
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(602, EN_CHANGE, &CDlgCalibInaccuracyDefine::OnChangeValue)}};
    return &map;
}

BOOL CDlgCalibInaccuracyDefine::OnInitDialog()
{
    const bool first = m_bFirstInit != 0;
    const BOOL focusFirst = CDlgCalibInaccuracyBase::OnInitDialog();
    if (first)
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(602)))
            edit->LimitText(kValueChars);
    return focusFirst;
}

// All texts are set even if some are empty; FALSE merely tells the caller that at least one was
// missing. The other SetTexts methods here do the same.
BOOL CDlgCalibInaccuracyDefine::SetTexts()
{
    const CString texts[] = {Text(kCaptionId), Text(5199), Text(5296), Text(5237)};
    SetWindowText(texts[0]);
    SetItemText(1250, texts[1]);
    const int offset = m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0;
    // Showing the dialog puts the field back to zero. The text has six characters, just what
    // kValueChars allows.
    SetItemText(602, UsesDecimalComma(offset) ? "0,0000" : "0.0000");
    SetItemText(IDOK, texts[2]);
    SetItemText(IDCANCEL, texts[3]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibInaccuracyDefine::OnShown()
{
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(602)))
    {
        edit->SetFocus();
        // Selects the whole text, so that the first key typed replaces the zero.
        edit->SetSel(0, -1);
    }
}

void CDlgCalibInaccuracyDefine::OnChangeValue()
{
    // The flag is also handed to the call that reads the field. A change reported while it is set
    // returns here, which keeps a correction of the text from starting another read.
    if (m_bFilterBusy || !m_pMainFrame)
        return;
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(602)))
        m_page.m_dUncertainty = m_pMainFrame->ReadNumberFromEdit(*edit, m_bFilterBusy, m_strAllowedChars);
}

// The value needs no reading here, as OnChangeValue has already put it in the page. The window's
// place is saved before EndDialog, while the window still has one.
void CDlgCalibInaccuracyDefine::OnOK()
{
    m_page.SaveWizardRect(*this);
    EndDialog(IDOK);
}

void CDlgCalibInaccuracyDefine::OnCancel()
{
    m_page.SaveWizardRect(*this);
    EndDialog(IDCANCEL);
}

// ---- 196: the value is outside the range ----

CDlgCalibInaccuracyRangeFailure::CDlgCalibInaccuracyRangeFailure(CDlgSensorCalibration& page)
    : CDlgCalibInaccuracyBase(196, page)
{
}

BOOL CDlgCalibInaccuracyRangeFailure::SetTexts()
{
    const int offset = m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0;
    const CString texts[] = {Text(kCaptionId), Text(5297), Text(5265)};
    SetWindowText(texts[0]);
    // The order matters: the first '#' takes the upper limit, and the second call finds the
    // remaining one for the lower. "below # and above #" becomes "below 5 and above 0".
    CString message = FillPlaceholder(texts[1], kUncertaintyUpper, offset);
    message = FillPlaceholder(message, kUncertaintyLower, offset);
    SetItemText(1251, message);
    SetItemText(IDOK, texts[2]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibInaccuracyRangeFailure::OnOK()
{
    m_page.SaveWizardRect(*this);
    EndDialog(IDOK);
}

// ---- 197: the warranty warning before the write ----

CDlgCalibInaccuracyWarning::CDlgCalibInaccuracyWarning(CDlgSensorCalibration& page)
    : CDlgCalibInaccuracyBase(197, page)
{
}

BOOL CDlgCalibInaccuracyWarning::SetTexts()
{
    const CString texts[] = {Text(kCaptionId), Text(5298), Text(5299), Text(5263), Text(5264)};
    SetWindowText(texts[0]);
    SetItemText(1252, texts[1]);
    SetItemText(1159, texts[2]);
    SetItemText(IDOK, texts[3]);
    SetItemText(IDCANCEL, texts[4]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibInaccuracyWarning::OnOK()
{
    if (m_pMainFrame)
    {
        m_pMainFrame->BeginBusyCursor();
        // Nothing sent: no re-initialisation will end the cursor; the protocol has told the user.
        if (!m_pMainFrame->SetUncertainty(m_page.m_dUncertainty))
            m_pMainFrame->EndBusyCursor();
    }
    // IDOK is returned whether or not the request went out, so it means that the user agreed, not
    // that the value was written.
    EndDialog(IDOK);
}

void CDlgCalibInaccuracyWarning::OnCancel()
{
    m_page.SaveWizardRect(*this);
    EndDialog(IDCANCEL);
}
