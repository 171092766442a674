/*
 * Leads the user through adjusting the sensor: a warning, readings without load, the adjust value
 * with a reading under load, and the deletion of an adjustment. Progress, the values entered and
 * the flags between steps live in the page, while readings and commands go through the host. A
 * reading outlasts the click that requests it: the dialog locks its buttons and stays open until
 * CloseDialog or EndWaitAndClose is called, which none of its own handlers do. The result of
 * EndDialog is not the whole answer, as some outcomes are told by flags in the page.
 */
#include "CDlgCalibMsg.h"

#include "CDlgSensorCalibration.h"
#include "CalibDialogMessages.h"

#include "app/FrameTexts.h"
#include "platform/CEdit.h"
#include "platform/CLocale.h"
#include "platform/CProgressCtrl.h"
#include "platform/CStringTable.h"
#include "protocol/CVarnholt_Send.h"

#include <cstdlib>

namespace
{
constexpr UINT kCalibMsgCaptionId = 5025;
constexpr UINT kProgressId = 1236;
constexpr int kAdjustValueChars = 8;
} // namespace

// ---- common ----

CDlgCalibMsgBase::CDlgCalibMsgBase(UINT templateId, CDlgSensorCalibration& page, UINT registration)
    : CDialog(templateId), m_page(page), m_nRegistration(registration)
{
}

// The host is fetched once and kept, but registration follows on each call and so has to stay
// outside the first-time block. FALSE keeps the focus that was set here.
BOOL CDlgCalibMsgBase::OnInitDialog()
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
    // Each opening makes a new window: the frame's slot must name this one, so the dialog
    // announces itself on every opening, not only on the first.
    if (m_pMainFrame)
        m_pMainFrame->RegisterCalibDialog(m_nRegistration, this);
    return FALSE;
}

// Places the window if its class wants that, then sets the texts, then calls OnShown, which may
// start a reading. The early return also guards SetTexts of dialog 190, which uses the host
// without testing it.
void CDlgCalibMsgBase::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show || !m_pMainFrame || m_pMainFrame->IsStartUpPending())
        return;
    if (IsPlaced())
        m_page.PlaceWizardDialog(*this, MayKeepDefaultPlace());
    SetTexts();
    OnShown();
}

CString CDlgCalibMsgBase::Text(UINT id) const
{
    return LangText(id, m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0);
}

void CDlgCalibMsgBase::SetItemText(UINT id, const CString& text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

// Copies the page's progress to the bar with this id and does nothing if the template has none.
// The page holds the position, so a newly opened dialog continues where the last one stood.
void CDlgCalibMsgBase::SetProgress(UINT id)
{
    if (CWnd* bar = GetDlgItem(id))
    {
        // The range travels in the high word: 4000 fits.
        const auto range = static_cast<uint32_t>(m_page.m_iProgressRange) & 0xFFFFu;
        // The low word is the minimum, 0, and the high word the maximum: 4000 becomes 4000 << 16 =
        // 262144000. A range above 65535 would lose its upper bits in the mask. The range goes
        // before the position, because the bar limits a position to the range it has at that
        // moment.
        bar->SendMessage(PBM_SETRANGE, 0, static_cast<LPARAM>(range << 16));
        bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(m_page.m_iProgressPos), 0);
    }
}

// ---- 188: the warranty warning ----

CDlgCalibMsgDoCalib::CDlgCalibMsgDoCalib(CDlgSensorCalibration& page)
    : CDlgCalibMsgBase(188, page, WM_REGISTER_DLG_CALIB_MSG_DO_CALIB)
{
}

// Sets all texts before it looks for gaps, so a missing one leaves the others in place; FALSE
// reports the gap. The other dialogs' SetTexts follow the same pattern.
BOOL CDlgCalibMsgDoCalib::SetTexts()
{
    const CString texts[] = {Text(kCalibMsgCaptionId), Text(5240), Text(5262), Text(5263), Text(5264)};
    SetWindowText(texts[0]);
    SetItemText(1218, texts[1]);
    SetItemText(1227, texts[2]);
    SetItemText(IDOK, texts[3]);
    SetItemText(IDCANCEL, texts[4]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibMsgDoCalib::OnOK()
{
    m_page.SaveWizardRect(*this);
    EndDialog(IDOK);
}

// ---- 189: the readings with the sensor unloaded ----

CDlgCalibMsgGetValueZero::CDlgCalibMsgGetValueZero(CDlgSensorCalibration& page)
    : CDlgCalibMsgBase(189, page, WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO)
{
}

BOOL CDlgCalibMsgGetValueZero::OnInitDialog()
{
    const bool first = m_bFirstInit != 0;
    const BOOL focusFirst = CDlgCalibMsgBase::OnInitDialog();
    // OnOK sets this flag and CloseDialog does not clear it. Without the reset, a dialog opened
    // again would ignore both OK and Cancel.
    m_bReading = false;
    if (first)
        UpdateProgress();
    return focusFirst;
}

BOOL CDlgCalibMsgGetValueZero::SetTexts()
{
    const CString texts[] = {Text(kCalibMsgCaptionId), Text(5241), Text(5238), Text(5237)};
    SetWindowText(texts[0]);
    SetItemText(1226, texts[1]);
    SetItemText(IDOK, texts[2]);
    SetItemText(IDCANCEL, texts[3]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibMsgGetValueZero::UpdateProgress()
{
    SetProgress(kProgressId);
}

// Starts the readings and leaves the dialog open; CloseDialog ends it later with IDOK. A second OK
// during the readings returns at once, so they are not requested twice.
void CDlgCalibMsgGetValueZero::OnOK()
{
    if (m_bReading || !m_pMainFrame)
        return;
    ISensorCalibrationHost& host = *m_pMainFrame;
    m_page.SaveWizardRect(*this);
    host.BeginBusyCursor();
    // Clears the channels before they are marked as running, so that values of an earlier run do
    // not count for this one.
    host.ResetCalibChannels();
    host.SetCalibChannelsRunning();
    // Disabling covers the buttons; m_bReading covers an OK or Cancel that reaches the handlers
    // another way, such as by a key.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    m_bReading = true;
    m_page.BeginReadingWatch();
    // The protocol takes the other reading after switching the control signal.
    switch (host.GetControlState())
    {
    // The first reading depends on the present control state: state 0 starts with reading 0, state
    // 1 with reading 2. Reading 1 is the one dialog 190 requests under load.
    case 0:
        host.ReadRawCalib(0);
        break;
    case 1:
        host.ReadRawCalib(2);
        break;
    default:
        break;
    }
}

// A running reading cannot be cancelled, since its end still needs this window: Cancel is ignored
// until then.
void CDlgCalibMsgGetValueZero::OnCancel()
{
    if (m_bReading)
        return;
    EndDialog(IDCANCEL);
}

// Counterpart of OnOK: the watch begun there ends before the dialog does, so that it does not go
// on for a reading that is over.
void CDlgCalibMsgGetValueZero::CloseDialog()
{
    m_page.EndReadingWatch();
    EndDialog(IDOK);
}

// ---- 190: the adjust value, then the end reading under load ----

CDlgCalibMsgGetValueEnd::CDlgCalibMsgGetValueEnd(CDlgSensorCalibration& page)
    : CDlgCalibMsgBase(190, page, WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END)
{
}

const CMessageMap* CDlgCalibMsgGetValueEnd::GetMessageMap() const
{
    using M = MapOf<CDlgCalibMsgGetValueEnd>;
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(1222, EN_CHANGE, &CDlgCalibMsgGetValueEnd::OnChangeAdjustValue),
                                  M::Command(1221, EN_CHANGE, &CDlgCalibMsgGetValueEnd::OnEmpty)}};
    return &map;
}

// Both steps run at each opening, because the edit control is new each time and the flag may still
// be set from the last reading.
BOOL CDlgCalibMsgGetValueEnd::OnInitDialog()
{
    const BOOL focusFirst = CDlgCalibMsgBase::OnInitDialog();
    m_bReading = false;
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(1222)))
        edit->LimitText(kAdjustValueChars);
    return focusFirst;
}

BOOL CDlgCalibMsgGetValueEnd::SetTexts()
{
    const CString texts[] = {
        Text(kCalibMsgCaptionId), Text(5242), Text(5243), Text(5244), Text(5245), Text(5238), Text(5237)};
    SetWindowText(texts[0]);
    SetItemText(1219, texts[1]);
    SetItemText(1225, texts[2]);
    SetItemText(1220, texts[3] + ":");
    SetItemText(1159, texts[4] + ":");
    SetItemText(IDOK, texts[5]);
    SetItemText(IDCANCEL, texts[6]);

    // The upper range value of the connected sensor, in the unit the torque display would choose.
    CString coded;
    CVarnholt_Send::VarnSend_DecodeCodedDecimal(coded, m_pMainFrame->GetSensorInfo().uRangeCode);
    CString number, unit;
    // The unit id goes in as the page's last choice and comes back as the one the formatting used,
    // so the page keeps the unit in which the numbers below are shown.
    int unitId = m_page.m_iTorqueUnitId;
    m_pMainFrame->FormatTorqueWithUnit(coded, &number, &unit, &unitId);
    m_page.m_iTorqueUnitId = unitId;
    SetItemText(1221, number);
    SetItemText(1223, unit);
    SetItemText(1224, unit);
    CString input;
    // A value the user entered before is offered again, with the language's decimal separator.
    // Without one, the upper range value is the default.
    if (m_page.GetAdjustValueText(input))
        SetItemText(1222, ConvertDecimalSeparator(input, m_pMainFrame->GetLanguageOffset()));
    else
        SetItemText(1222, number);
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(1222)))
    {
        edit->SetFocus();
        edit->SetSel(0, -1);
    }
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibMsgGetValueEnd::UpdateProgress()
{
    SetProgress(kProgressId);
}

// The dialog serves two steps. It first opens for the adjust value; when the page has set
// m_bEndReading to 1, showing it starts the reading under load instead.
void CDlgCalibMsgGetValueEnd::OnShown()
{
    UpdateProgress();
    if (m_page.m_bEndReading != 1 || !m_pMainFrame)
        return;
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    // Cleared before the request, so that showing the window once more does not ask for the same
    // reading again.
    m_page.m_bEndReading = 0;
    m_bReading = true;
    m_page.BeginReadingWatch();
    m_pMainFrame->ReadRawCalib(1);
}

void CDlgCalibMsgGetValueEnd::OnChangeAdjustValue()
{
    // The same flag is passed to the read below, so a change reported while it is set is not read
    // a second time.
    if (m_bFilterBusy || !m_pMainFrame)
        return;
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(1222)))
        m_page.m_dAdjustValue = m_pMainFrame->ReadNumberFromEdit(*edit, m_bFilterBusy, m_strAllowedChars);
}

// Ends with IDOK for a rejected value too. The caller has to look at m_bAdjustInputInvalid to tell
// the two apart, and the page's numbers are taken over only from accepted input.
void CDlgCalibMsgGetValueEnd::OnOK()
{
    if (m_bReading || !m_pMainFrame)
        return;
    m_page.SaveWizardRect(*this);
    CWnd* upper = GetDlgItem(1221);
    CWnd* adjust = GetDlgItem(1222);
    if (!m_page.CheckAdjustValue(upper, adjust))
    {
        m_page.m_bAdjustInputInvalid = 1;
        EndDialog(IDOK);
        return;
    }
    // The cursor stays busy beyond this closing: EndWaitAndClose takes it back after the reading
    // under load.
    m_pMainFrame->BeginBusyCursor();
    // Accepts either separator: "12,5" becomes "12.5" and gives 12.5. The explicit locale keeps
    // the result independent of the one currently set. Parsing stops at the first character that
    // does not fit, so "1,2,3" gives 1.2 and an empty field 0.
    auto value = [](CWnd* edit)
    {
        CString text = edit->GetWindowText();
        text.Replace(",", ".");
        return strtod_l(text.GetString(), nullptr, CCLocaleScope::Handle());
    };
    m_page.m_dUpperRangeValue = value(upper);
    m_page.m_dAdjustValue = value(adjust);
    m_page.m_bAdjustInputInvalid = 0;
    EndDialog(IDOK);
}

void CDlgCalibMsgGetValueEnd::OnCancel()
{
    if (m_bReading)
        return;
    EndDialog(IDCANCEL);
}

// Ends the watch begun in OnShown and the busy cursor begun in OnOK, then closes. The cursor needs
// the host, but the dialog closes without one as well.
void CDlgCalibMsgGetValueEnd::EndWaitAndClose()
{
    m_page.EndReadingWatch();
    if (m_pMainFrame)
        m_pMainFrame->EndBusyCursor();
    EndDialog(IDOK);
}

// ---- 191: the adjust value was rejected ----

CDlgCalibMsgWrongScaleValue::CDlgCalibMsgWrongScaleValue(CDlgSensorCalibration& page)
    : CDlgCalibMsgBase(191, page, WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE)
{
}

BOOL CDlgCalibMsgWrongScaleValue::SetTexts()
{
    const CString texts[] = {Text(kCalibMsgCaptionId), Text(5246), Text(5265)};
    SetWindowText(texts[0]);
    SetItemText(1228, texts[1]);
    SetItemText(IDOK, texts[2]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

// OK here returns IDCANCEL on purpose of the flow: the back flag, set before the dialog ends,
// tells the page that the user goes back a step and has not given up.
void CDlgCalibMsgWrongScaleValue::OnOK()
{
    m_page.SaveWizardRect(*this);
    m_page.SetBackFlag();
    EndDialog(IDCANCEL);
}

// ---- 187: deleting the user adjustment ----

CDlgCalibMsgDeleteCalib::CDlgCalibMsgDeleteCalib(CDlgSensorCalibration& page)
    : CDlgCalibMsgBase(187, page, WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB)
{
}

BOOL CDlgCalibMsgDeleteCalib::SetTexts()
{
    const CString texts[] = {Text(kCalibMsgCaptionId), Text(5239), Text(5263), Text(5264)};
    SetWindowText(texts[0]);
    SetItemText(1217, texts[1]);
    SetItemText(IDOK, texts[2]);
    SetItemText(IDCANCEL, texts[3]);
    for (const CString& t : texts)
        if (t.IsEmpty())
            return FALSE;
    return TRUE;
}

void CDlgCalibMsgDeleteCalib::OnOK()
{
    if (m_pMainFrame)
    {
        m_pMainFrame->BeginBusyCursor();
        // Nothing sent: the re-initialisation that would end the cursor never comes; the
        // protocol has told the user.
        if (!m_pMainFrame->DeactivateUserCalib())
            m_pMainFrame->EndBusyCursor();
    }
    // Closes with IDOK even if nothing was sent or there is no host, so the result stands for the
    // user's consent and not for a finished deletion.
    EndDialog(IDOK);
}
