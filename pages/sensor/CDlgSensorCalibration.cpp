/*
 * Runs the sensor's user adjustment and the entry of its uncertainty as sequences of modal
 * dialogs, and computes the correction values from the raw readings. RunAdjustment drives the
 * dialogs, while protocol events arriving during a modal loop call back into the page to advance
 * progress or close the open dialog. The page holds the state the dialogs share: step, input,
 * flags and window position. A timer watches the readings, and a silent or lost sensor ends the
 * wizard through AbortWizard, which RunAdjustment recognises by m_bWizardAborted.
 */
#include "CDlgSensorCalibration.h"

#include "CDlgCalibInaccuracy.h"
#include "CDlgCalibMsg.h"
#include "CalibDialogMessages.h"

#include "pages/settings/records/LeadingNumber.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "protocol/ZMFlow.h"

#include <cmath>

namespace
{
constexpr int kProgressRange = 4000;
constexpr int kProgressTicksPerRefresh = 100; // the range is refreshed in 100 steps
constexpr int kAckProgress = 250;
// The watch for a sensor that stopped answering during a reading.
constexpr UINT_PTR kReadingWatchTimer = 1;
constexpr UINT kReadingWatchPeriodMs = 250;
constexpr int kSilentLimitMs = 2000;

// Error bits of ComputeAdjustment, in the order the checks run.
constexpr int kErrLoad1 = 0x01;
constexpr int kErrLoad2 = 0x02;
constexpr int kErrControlGain1 = 0x04;
constexpr int kErrControlGain2 = 0x08;
constexpr int kErrEndGain1 = 0x10;
constexpr int kErrEndGain2 = 0x20;

// A decimal comma becomes a point first, so "12,5" is parsed as "12.5".
double LeadingValue(CString text)
{
    text.Replace(",", ".");
    return LeadingDouble(text);
}
} // namespace

BOOL ToFixedPointQ15(double gain, DWORD* out)
{
    // NaN fails both comparisons.
    if (gain >= 0.0 && gain <= 2.0)
    {
        const double q = std::trunc(gain * 32768.0);
        if (q <= 65535.0)
        {
            *out = static_cast<DWORD>(q);
            return TRUE;
        }
    }
    *out = 0;
    return FALSE;
}

// Dividing a value by this factor gives cNm: with 0.01, an input of 0.5 becomes 50. The 0.0 for an
// unknown id is a marker that callers must test before dividing.
double TorqueUnitPerCNm(int unitId)
{
    switch (unitId)
    {
    case 5091:
        return 0.00001;
    case 5092:
        return 0.01;
    case 5093:
        return 1.0;
    case 5094:
        return 10.0;
    case 5095:
        return 1.4161193;
    case 5096:
        return 0.11800994;
    case 5097:
        return 0.088507458;
    case 5098:
        return 0.007375621;
    default:
        return 0.0;
    }
}

CDlgSensorCalibration::CDlgSensorCalibration(ISensorCalibrationHost* host) : CDialog(137), m_pMainFrame(host)
{
}

void CDlgSensorCalibration::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1086, m_grpButtons);
    DDX_Control(pDX, 1214, m_btnRunAdjust);
    DDX_Control(pDX, 1215, m_btnDeleteAdjust);
    DDX_Control(pDX, 1249, m_btnUncertainty);
}

const CMessageMap* CDlgSensorCalibration::GetMessageMap() const
{
    using M = MapOf<CDlgSensorCalibration>;
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {M::Command(1214, BN_CLICKED, &CDlgSensorCalibration::OnBnClickedButtonRunUserAdjust),
         M::Command(1215, BN_CLICKED, &CDlgSensorCalibration::OnBnClickedButtonDeleteUserAdjust),
         M::Command(1249, BN_CLICKED, &CDlgSensorCalibration::OnBnClickedButtonDefineUncertainty),
         M::Command(1270, BN_CLICKED, &CDlgSensorCalibration::OnEmpty)}};
    return &map;
}

BOOL CDlgSensorCalibration::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = dynamic_cast<ISensorCalibrationHost*>(AfxGetMainWnd());
        // The buttons start disabled and stay so until EnableAdjustButtons is called with 1.
        EnableAdjustButtons(0);
        if (m_pMainFrame && !m_pMainFrame->IsStartUpPending())
            LayoutControls();
        m_bFirstInit = 0;
    }
    return TRUE;
}

void CDlgSensorCalibration::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show && m_pMainFrame && !m_pMainFrame->IsStartUpPending() && m_bLanguageChanged == 1)
    {
        SetTexts();
        m_bLanguageChanged = 0;
    }
}

void CDlgSensorCalibration::OnPaint()
{
    CDialog::OnPaint();
    if (m_pMainFrame && !m_pMainFrame->IsStartUpPending() && IsWindowVisible())
        LayoutControls();
}

BOOL CDlgSensorCalibration::PreTranslateMessage(MSG* msg)
{
    return CDialog::PreTranslateMessage(msg);
}

CString CDlgSensorCalibration::Text(UINT id) const
{
    return LangText(id, m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0);
}

BOOL CDlgSensorCalibration::SetTexts()
{
    if (!IsCreated())
        return FALSE;
    // A missing text makes the result FALSE but does not stop the remaining controls from being
    // labelled.
    BOOL ok = TRUE;
    auto set = [&](CWnd& w, UINT id)
    {
        const CString s = Text(id);
        ok = ok && !s.IsEmpty();
        w.SetWindowText(s);
    };
    set(m_grpButtons, 5025);
    set(m_btnRunAdjust, 5235);
    set(m_btnDeleteAdjust, 5236);
    set(m_btnUncertainty, 5295);
    return ok;
}

void CDlgSensorCalibration::LayoutControls()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect client;
    view->GetClientRect(&client);
    const int cx = client.Width();
    const int cy = client.Height();
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The minimum of 273 by 138 joins the growing size without a jump: 292 - 19 = 273 and 153 - 15
    // = 138.
    const int w = cx < 292 ? 273 : cx - 19;
    const int h = cy < 153 ? 138 : cy - 15;
    m_grpButtons.SetWindowPos(nullptr, client.left + 10, client.top + 5, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Values above 1 are ignored. Deleting also needs m_bDeleteEnabled, so enabling the page does not
// by itself enable that button.
void CDlgSensorCalibration::EnableAdjustButtons(BYTE enable)
{
    if (enable > 1 || !IsCreated())
        return;
    m_btnRunAdjust.EnableWindow(enable);
    m_btnUncertainty.EnableWindow(enable);
    m_btnDeleteAdjust.EnableWindow(enable && m_bDeleteEnabled == 1);
}

// The run button serves as the sign that the page is enabled. If it is disabled, only the flag is
// kept, and EnableAdjustButtons applies it later.
void CDlgSensorCalibration::SetUserCalibActive(BYTE active)
{
    m_bDeleteEnabled = active ? 1 : 0;
    // The delete button follows at once while the page's buttons are usable.
    if (IsCreated() && m_btnRunAdjust.IsWindowEnabled())
        m_btnDeleteAdjust.EnableWindow(m_bDeleteEnabled);
}

void CDlgSensorCalibration::InitProgress()
{
    m_bAdjustInputInvalid = 0;
    m_iProgressRange = kProgressRange;
    // 4000 / 100 makes a step of 40, so unit ticks redraw the progress at 40, 80 and so on. The
    // lower bound of 1 keeps the modulo in ProgressTick valid.
    m_iProgressStep = std::max(1, kProgressRange / kProgressTicksPerRefresh);
    m_iProgressPos = 0;
    m_bEndReading = 0;
}

// Kind 0 counts one reading tick; kind 1 is the acknowledgement of the new calibration, which adds
// 250 and tells the watch that coming to rest is now normal. Both reset the silence counter. Other
// kinds change nothing, so they do not count as a sign of life.
BOOL CDlgSensorCalibration::ProgressTick(int kind)
{
    if (kind == 0)
        m_iProgressPos += 1;
    else if (kind == 1)
    {
        m_iProgressPos += kAckProgress;
        m_bNewCalibAcked = 1;
    }
    else
        return TRUE;
    m_iSilentTicks = 0;
    if (m_iProgressStep > 0 && m_iProgressPos % m_iProgressStep == 0)
        RefreshProgressOfOpenDialog();
    return TRUE;
}

void CDlgSensorCalibration::RefreshProgressOfOpenDialog()
{
    if (!m_pMainFrame)
        return;
    // The step chooses which dialog to look up, so it must be set before that dialog opens. The
    // cast gives null when the dialog is not registered, and the refresh is then dropped.
    if (m_iAdjustStep == 1)
    {
        if (auto* dlg = dynamic_cast<CDlgCalibMsgGetValueZero*>(
                m_pMainFrame->GetCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO)))
            dlg->UpdateProgress();
    }
    else if (m_iAdjustStep == 2)
    {
        if (auto* dlg = dynamic_cast<CDlgCalibMsgGetValueEnd*>(
                m_pMainFrame->GetCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END)))
            dlg->UpdateProgress();
    }
}

BOOL CDlgSensorCalibration::CheckAdjustValue(CWnd* upperEdit, CWnd* adjustEdit)
{
    if (!upperEdit || !adjustEdit)
        return FALSE;
    m_dUpperRangeValue = LeadingValue(upperEdit->GetWindowText());
    CString input = adjustEdit->GetWindowText();
    input.Replace(",", ".");
    // Kept before the check, so a refused input can be shown again through GetAdjustValueText.
    m_strLastInput = input;
    m_dAdjustValue = LeadingDouble(input);
    // The value must lie strictly between half and 1.3 times the upper range value. For 100, an
    // input of 51 or 129 passes and 50 is refused. m_dReferenceValue changes only on success.
    if (m_dUpperRangeValue * 1.3 > m_dAdjustValue && m_dUpperRangeValue / 2.0 < m_dAdjustValue)
    {
        m_dReferenceValue = m_dAdjustValue;
        SetBackFlag();
        return TRUE;
    }
    return FALSE;
}

BOOL CDlgSensorCalibration::GetAdjustValueText(CString& text)
{
    // The last input is handed out once per request: reading it clears the flag, and the next call
    // returns FALSE.
    if (m_bShowLastInput != 1)
        return FALSE;
    text = m_strLastInput;
    m_bShowLastInput = 0;
    return TRUE;
}

// Returns a bit mask: 1 for the first channel, 2 for the second, 0 when both zero readings are
// within the limits, which are themselves allowed. Without a host both count as bad.
int CDlgSensorCalibration::CheckZeroPoints() const
{
    if (!m_pMainFrame)
        return 3;
    const CalibChannelRecord* ch = m_pMainFrame->GetCalibChannels();
    int result = 0;
    for (int k = 0; k < 2; ++k)
    {
        const int zero = static_cast<int>(ch[k].uReading[0]);
        if (zero < kZeroPointMin || zero > kZeroPointMax)
            result |= 1 << k;
    }
    return result;
}

// Per channel, reading 0 is the zero point, 1 the loaded end value and 2 the control value. With
// zero 32000, control 44000, end 47000, span 12000 and a reference equal to the range, the offset
// is 768, the factor 12000 / 12000 = 1.0 or 32768, and the gain 12000 / 15000 = 0.8 or 26214.
// Returns TRUE only if no error bit was set.
BOOL CDlgSensorCalibration::ComputeAdjustment(int* errorBits)
{
    int bits = 0;
    if (!m_pMainFrame)
        return FALSE;
    // An unknown unit has factor 0.0; the test avoids the division and leaves m_dReferenceCNm
    // unchanged.
    if (const double factor = TorqueUnitPerCNm(m_iTorqueUnitId); factor != 0.0)
        m_dReferenceCNm = m_dReferenceValue / factor;
    CalibChannelRecord* ch = m_pMainFrame->GetCalibChannels();
    const SensorInfoRecord& info = m_pMainFrame->GetSensorInfo();
    const DWORD span[2] = {info.sFactoryCalib.uWord17, info.sFactoryCalib.uWord19};
    const double range[2] = {info.dRangeValue, info.dRangeValue2};
    int zero[2], end[2], control[2];
    for (int k = 0; k < 2; ++k)
    {
        zero[k] = static_cast<int>(ch[k].uReading[0]);
        end[k] = static_cast<int>(ch[k].uReading[1]);
        control[k] = static_cast<int>(ch[k].uReading[2]);
    }
    // The load must be there on both channels before anything is stored.
    for (int k = 0; k < 2; ++k)
    {
        // The end reading must exceed zero by more than 40 percent of the span: zero 32000 and
        // span 12000 need more than 36800. The sum is 64 bits wide because a large span could
        // overflow int. Passing also ensures end is above zero, so the later end gain has a
        // positive divisor.
        const long long minimum = static_cast<long long>(zero[k]) +
                                  static_cast<long long>(std::trunc(0.4 * static_cast<double>(span[k])));
        if (static_cast<long long>(end[k]) <= minimum)
            bits |= k == 0 ? kErrLoad1 : kErrLoad2;
    }
    if (bits)
    {
        if (errorBits)
            *errorBits = bits;
        return FALSE;
    }
    // The offset moves the zero reading to 32768, the middle of the 16-bit range.
    for (int k = 0; k < 2; ++k)
        ch[k].iOffset = 32768 - zero[k];
    for (int k = 0; k < 2; ++k)
    {
        // A control reading equal to zero divides by 0 in floating point; the resulting infinity
        // or NaN is refused by ToFixedPointQ15, as is the negative gain of a reading below zero. A
        // refusal only sets a bit and the calculation goes on, so the caller must check the result
        // before using the channel records.
        const double gain = static_cast<double>(span[k]) / static_cast<double>(control[k] - zero[k]);
        if (!ToFixedPointQ15(gain, &ch[k].uFactor))
            bits |= k == 0 ? kErrControlGain1 : kErrControlGain2;
    }
    for (int k = 0; k < 2; ++k)
    {
        // The extra quotient scales for a reference that differs from the range: 120 against a
        // range of 100 raises a gain of 0.8 to 0.96.
        const double gain = static_cast<double>(span[k]) / static_cast<double>(end[k] - zero[k]) *
                            (m_dReferenceCNm / range[k]);
        if (!ToFixedPointQ15(gain, &ch[k].uGain))
            bits |= k == 0 ? kErrEndGain1 : kErrEndGain2;
    }
    if (errorBits)
        *errorBits = bits;
    return bits == 0;
}

// ---- placement ----

void CDlgSensorCalibration::PlaceWizardDialog(CWnd& dlg, bool mayKeepDefault)
{
    // The exemption is used up by the first dialog that may claim it; later ones open at the
    // rectangle stored by SaveWizardRect.
    if (mayKeepDefault && m_bFirstWizardWindow == 1)
    {
        m_bFirstWizardWindow = 0;
        return;
    }
    // Nothing saved yet: the dialog keeps its place rather than shrink to nothing.
    if (m_rectWizard.Width() <= 0 || m_rectWizard.Height() <= 0)
        return;
    dlg.SetWindowPos(nullptr, m_rectWizard.left, m_rectWizard.top, m_rectWizard.Width(),
                     m_rectWizard.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgSensorCalibration::SaveWizardRect(CWnd& dlg)
{
    dlg.GetWindowRect(&m_rectWizard);
}

// ---- the adjustment wizard ----

void CDlgSensorCalibration::RunAdjustment(BYTE mode)
{
    if (!m_pMainFrame)
        return;
    ISensorCalibrationHost& host = *m_pMainFrame;
    m_byAdjustMode = mode;
    InitProgress();
    m_bFirstWizardWindow = 1;
    m_bWizardAborted = 0;
    m_bNewCalibAcked = 0;
    {
        CDlgCalibMsgDoCalib warning(*this);
        CDlgCalibMsgGetValueZero zeroReading(*this);
        CDlgCalibMsgGetValueEnd adjustValue(*this);
        CDlgCalibMsgWrongScaleValue rejected(*this);

        // The sequence is a lambda so that each early return still reaches the common clean-up
        // below it.
        auto run = [&]
        {
            SetAdjustStep(0);
            if (warning.DoModal() != IDOK)
                return;
            SetAdjustStep(1);
            const int zero = zeroReading.DoModal();
            // The watch ends as soon as the dialog has closed, before the result is examined, so
            // it cannot fire during the message boxes that may follow.
            EndReadingWatch();
            if (zero != IDOK || m_bWizardAborted)
                return;
            host.EndBusyCursor();
            if (CheckZeroPoints() != 0)
            {
                host.ShowMessageBox(Text(5266), MB_OK);
                return;
            }
            for (;;)
            {
                SetAdjustStep(2);
                const int input = adjustValue.DoModal();
                if (input == IDCANCEL)
                    return;
                // Only IDOK and IDCANCEL count as answers; another result opens the input again.
                if (input != IDOK)
                    continue;
                // A rejected value leads back to the input after its message, so the zero readings
                // need not be repeated.
                if (m_bAdjustInputInvalid == 1)
                {
                    host.EndBusyCursor();
                    SetAdjustStep(3);
                    rejected.DoModal();
                    continue;
                }
                // The same dialog object runs twice per round: first for entering the value, then,
                // with this flag set, for the reading under load.
                m_bEndReading = 1;
                const int reading = adjustValue.DoModal();
                EndReadingWatch();
                // A reading that ended otherwise without an abort returns to the input of the
                // value.
                if (reading == IDOK || m_bWizardAborted)
                    return;
            }
        };
        run();
        EndReadingWatch();
        // Ended without a write (refused values, a cancel, bad zero points): the protocol still
        // stands in the reading or the control switch and would hold off every other request.
        switch (host.GetFlow())
        {
        case ZM_READ_RAW_CALIB_INIT:
        case ZM_SET_CTRL_ON:
        case ZM_SET_CTRL_OFF:
            host.AbortCalibReading();
            break;
        default:
            break;
        }
        host.SetCalibChannelsIdle();
        // Done inside this block, while the four dialogs still exist, so the host drops its
        // entries before the objects are destroyed.
        host.ClearCalibDialogs();
    }
    // Shown only after the dialogs are gone, and only for code 2.
    if (m_bWizardAborted == 2)
        host.ShowMessageBox(Text(5267), MB_OK | MB_ICONEXCLAMATION);
    m_bWizardAborted = 0;
}

// ---- the watch for a silent sensor ----

void CDlgSensorCalibration::BeginReadingWatch()
{
    // Starts from zero, so silence before the reading does not count. Without a window there is no
    // timer, but m_bWatching is still set and OnSensorLost can still abort.
    m_iSilentTicks = 0;
    m_bWatching = true;
    if (IsCreated())
        SetTimer(kReadingWatchTimer, kReadingWatchPeriodMs);
}

void CDlgSensorCalibration::EndReadingWatch()
{
    // May be called repeatedly; once the watch is off, the timer is not touched again.
    if (m_bWatching && IsCreated())
        KillTimer(kReadingWatchTimer);
    m_bWatching = false;
}

void CDlgSensorCalibration::OnTimer(UINT_PTR id)
{
    if (id != kReadingWatchTimer)
    {
        CDialog::OnTimer(id);
        return;
    }
    // A timer message already queued can still arrive after KillTimer, so the flag is tested as
    // well.
    if (!m_bWatching || !m_pMainFrame)
        return;
    switch (m_pMainFrame->GetFlow())
    {
    case ZM_READ_RAW_CALIB_INIT:
    case ZM_SET_CTRL_ON:
    case ZM_SET_CTRL_OFF:
        // At 250 ms per tick the eighth silent one reaches 2000 ms and aborts. ProgressTick resets
        // the count whenever data arrives.
        if (++m_iSilentTicks * static_cast<int>(kReadingWatchPeriodMs) >= kSilentLimitMs)
            AbortWizard();
        break;
    case ZM_STOP_MEASURE:
        // At rest before the new calibration was acknowledged: nothing will come any more.
        if (!m_bNewCalibAcked)
            AbortWizard();
        break;
    default:
        // In other flows silence is not measured, so the count begins anew when a reading resumes.
        m_iSilentTicks = 0;
        break;
    }
}

void CDlgSensorCalibration::OnSensorLost()
{
    // Outside a watched reading a lost sensor does not touch the wizard.
    if (m_bWatching)
        AbortWizard();
}

void CDlgSensorCalibration::AbortWizard()
{
    if (!m_pMainFrame)
        return;
    ISensorCalibrationHost& host = *m_pMainFrame;
    // The watch is switched off first so that no further tick can start a second abort. The abort
    // code must be set before the dialogs end, because RunAdjustment reads it once DoModal
    // returns.
    EndReadingWatch();
    // 2: tell the user; 1: the protocol told of its failed write already.
    m_bWizardAborted = host.LastConfigWriteFailed() ? 1 : 2;
    host.AbortCalibReading();
    host.SetCalibChannelsIdle();
    // Either reading dialog may be open, so both are looked up, and IDCANCEL is passed to those
    // found.
    for (UINT message : {WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO, WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END})
        if (auto* dlg = dynamic_cast<CDialog*>(host.GetCalibDialog(message)))
            dlg->EndDialog(IDCANCEL);
    host.EndBusyCursor();
}

void CDlgSensorCalibration::CloseZeroReadingDialog()
{
    if (!m_pMainFrame)
        return;
    if (auto* dlg = dynamic_cast<CDlgCalibMsgGetValueZero*>(
            m_pMainFrame->GetCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO)))
        dlg->CloseDialog();
}

void CDlgSensorCalibration::EndWaitAndCloseEndReading()
{
    if (!m_pMainFrame)
        return;
    // If the dialog is no longer there, the busy cursor still has to be ended here.
    if (auto* dlg = dynamic_cast<CDlgCalibMsgGetValueEnd*>(
            m_pMainFrame->GetCalibDialog(WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END)))
        dlg->EndWaitAndClose();
    else
        m_pMainFrame->EndBusyCursor();
}

// ---- deleting the user adjustment ----

void CDlgSensorCalibration::OnBnClickedButtonDeleteUserAdjust()
{
    CDlgCalibMsgDeleteCalib confirm(*this);
    confirm.DoModal();
    if (m_pMainFrame)
        m_pMainFrame->ClearCalibDialogs();
}

// ---- the uncertainty wizard ----

void CDlgSensorCalibration::DefineUncertainty(BYTE kind)
{
    if (!m_pMainFrame)
        return;
    CDlgCalibInaccuracyRangeFailure failure(*this);
    CDlgCalibInaccuracyWarning warning(*this);
    m_bFirstWizardWindow = 1;
    m_byUncertaintyKind = kind;
    for (;;)
    {
        // Cleared for each round, together with a new entry dialog, so a refused value is not
        // carried into the next attempt.
        m_dUncertainty = 0.0;
        CDlgCalibInaccuracyDefine entry(*this);
        const int result = entry.DoModal();
        if (result == IDCANCEL)
            break;
        if (result != IDOK)
            continue;
        // A refused value shows the failure dialog and asks again; an accepted one shows the
        // warning once and ends the loop, whatever the warning returns.
        if (!m_pMainFrame->IsUncertaintyValid(m_dUncertainty))
        {
            failure.DoModal();
            continue;
        }
        warning.DoModal();
        break;
    }
}
