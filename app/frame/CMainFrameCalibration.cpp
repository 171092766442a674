// The frame's side of the sensor adjustment: the protocol's call-backs reach the adjustment page
// and its open wizard dialog, and the page reaches the protocol and the frame's services.

#include "CMainFrame.h"

#include "CTormedaView.h"
#include "pages/settings/ISettingsPages.h"

#include "display/CAFormDisplay.h"

#include "app/FrameTexts.h"
#include "pages/settings/records/LeadingNumber.h"
#include "pages/settings/records/MeasureDgrmStruct.h"
#include "platform/CEdit.h"
#include "platform/CStringTable.h"
#include "protocol/ZMFlow.h"

#include <cmath>
#include <cstdio>

// Finds the adjustment page anew on each call from the stored window pointer; a null pointer, or a
// window of another type, gives null. The call-backs below rest on this: without the page the void
// ones do nothing and the bool ones answer false, so the protocol can call them whether or not the
// page exists. In the other direction the page uses the frame for message boxes, for its wizard
// dialogs, which are looked up by their registration message, and for parsing numbers and ending a
// reading.
ISensorCalibrationPage* CMainFrame::CalibrationPage() const
{
    return dynamic_cast<ISensorCalibrationPage*>(m_sPointer.pDlgSensorCalibration);
}

// ---- the protocol's call-backs ----

void CMainFrame::CalibProgressTick(int kind)
{
    if (ISensorCalibrationPage* page = CalibrationPage())
        page->ProgressTick(kind);
}

void CMainFrame::CloseZeroReadingDialog()
{
    if (ISensorCalibrationPage* page = CalibrationPage())
        page->CloseZeroReadingDialog();
}

void CMainFrame::EndWaitAndCloseEndReading()
{
    if (ISensorCalibrationPage* page = CalibrationPage())
        page->EndWaitAndCloseEndReading();
}

// False means either a failed computation or no page. Without the page *errorBits is not written,
// so the caller sets it beforehand.
bool CMainFrame::ComputeAdjustment(int* errorBits)
{
    ISensorCalibrationPage* page = CalibrationPage();
    return page && page->ComputeAdjustment(errorBits);
}

bool CMainFrame::IsUserAdjustmentMode()
{
    ISensorCalibrationPage* page = CalibrationPage();
    return page && page->IsUserAdjustmentMode();
}

bool CMainFrame::IsUncertaintyMode()
{
    ISensorCalibrationPage* page = CalibrationPage();
    return page && page->IsUncertaintyMode();
}

void CMainFrame::EnableAdjustButtons(bool enable)
{
    if (ISensorCalibrationPage* page = CalibrationPage())
        page->EnableAdjustButtons(enable ? 1 : 0);
}

void CMainFrame::SetUserCalibActive(BYTE active)
{
    if (ISensorCalibrationPage* page = CalibrationPage())
        page->SetUserCalibActive(active);
}

// The three pages are handled independently, so a missing one does not keep the others from
// showing the loss.
void CMainFrame::ShowSensorDisconnected()
{
    if (ISensorCalibrationPage* page = CalibrationPage())
    {
        page->EnableAdjustButtons(0);
        page->OnSensorLost();
    }
    // Nothing else refills the information page when a connection is lost, and the port is
    // still the chosen one while the protocol reports the loss.
    if (auto* page = dynamic_cast<ISensorInformationPage*>(m_sPointer.pDlgSensorInformation))
        page->ClearValueTexts();
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
    {
        page->ShowSensorDisconnected();
        page->UpdateMeasureButtons();
    }
}

void CMainFrame::RefillInformationPage()
{
    CWnd* wnd = m_sPointer.pDlgSensorInformation;
    // A hidden page is left as it is, so its texts may be out of date until something else fills
    // it.
    if (wnd && wnd->IsCreated() && wnd->IsWindowVisible())
        if (auto* page = dynamic_cast<ISensorInformationPage*>(wnd))
            page->FillInformation();
}

void CMainFrame::RelayoutViewPages()
{
    if (CTormedaView* view = m_sPointer.pView)
    {
        CRect rc;
        view->GetClientRect(&rc);
        // Calls the handler directly with the present client size: the layout is redone although
        // the window's size has not changed.
        view->OnSize(0, rc.Width(), rc.Height());
    }
}

void CMainFrame::OnConnectionResult()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_sPointer.pDlgMeasureDiagram))
    {
        // An existing diagram page takes the result alone; the adjustment's wait and the busy
        // cursor below are then not touched from here.
        page->OnConnectionResult();
        return;
    }
    // The end of the re-initialisation after a new calibration ends the adjustment's wait; that
    // after deleting the adjustment or storing the uncertainty ends the busy cursor.
    if (!COM_IsCalibChannelIdle())
        EndWaitAndCloseEndReading();
    EndBusyCursor();
}

// ---- ISensorCalibrationHost ----

int CMainFrame::ShowMessageBox(const CString& text, UINT type)
{
    return m_services.prompt.MessageBox(text, RawText(57344), type);
}

void CMainFrame::RegisterCalibDialog(UINT message, CWnd* dialog)
{
    // Posted, not sent: the call returns before the message is handled, so the code after it
    // cannot yet rely on the registration.
    PostMessage(message, reinterpret_cast<WPARAM>(dialog), 999);
}

// The message that registers a dialog is also the key to find it again; an unknown one gives null.
CWnd* CMainFrame::GetCalibDialog(UINT message)
{
    FramePointers& s = m_sPointer;
    switch (message)
    {
    case WM_REGISTER_DLG_CALIB_MSG_DO_CALIB:
        return s.pDlgCalibMsgDoCalib.Get();
    case WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_ZERO:
        return s.pDlgCalibMsgGetValueZero.Get();
    case WM_REGISTER_DLG_CALIB_MSG_GET_VALUE_END:
        return s.pDlgCalibMsgGetValueEnd.Get();
    case WM_REGISTER_DLG_CALIB_MSG_WRONG_SCALE_VALUE:
        return s.pDlgCalibMsgWrongScaleValue.Get();
    case WM_REGISTER_DLG_CALIB_MSG_DELETE_CALIB:
        return s.pDlgCalibMsgDeleteCalib.Get();
    default:
        return nullptr;
    }
}

void CMainFrame::ClearCalibDialogs()
{
    FramePointers& s = m_sPointer;
    // These are the same slots GetCalibDialog() reads. A dialog added there belongs here too, or
    // its pointer outlives the clearing.
    for (CLiveWindowSlot* slot :
         {&s.pDlgCalibMsgDoCalib, &s.pDlgCalibMsgGetValueZero, &s.pDlgCalibMsgGetValueEnd,
          &s.pDlgCalibMsgWrongScaleValue, &s.pDlgCalibMsgDeleteCalib})
        slot->Set(nullptr);
}

int CMainFrame::GetControlState()
{
    const MeasureDgrmRunState* run = GetMeasureRunState();
    // -1 stands for no run state, so callers must not take it for a control mode.
    return run ? static_cast<int>(run->iCtrlMode) : -1;
}

// The torque display chooses the unit; before it has registered there is nothing to show.
CString CMainFrame::FormatTorqueWithUnit(const CString& valueCNm, CString* number, CString* unit, int* unitId)
{
    if (auto* torque = dynamic_cast<CAFormTorque*>(m_sPointer.pTorque))
        return torque->FormatWithUnit(valueCNm, 1, number, unit, unitId);
    // On this path number, unit and unitId are not written.
    return "n.a.";
}

double CMainFrame::ReadNumberFromEdit(CEdit& edit, BYTE& busy, const CString& allowed)
{
    // Digits and one decimal separator, never as the first character, in the language's form.
    const char separator = m_iLanguageOffset == 1000 ? '.' : ',';
    const CString text = edit.GetWindowText();
    CString filtered;
    bool haveSeparator = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        // This test comes first, so a point or comma missing from allowed is dropped before it
        // could be converted to the language's separator.
        if (allowed.Find(c) < 0)
            continue;
        if (c == '.' || c == ',')
        {
            if (haveSeparator || filtered.IsEmpty())
                continue;
            haveSeparator = true;
            filtered += separator;
            continue;
        }
        filtered += c;
    }
    // Text that is already clean is not written back, which would move the caret to the end at
    // each call.
    if (filtered != text)
    {
        // Raised only around the frame's own write, so that a change handler sharing this flag can
        // tell it from the user's typing and not filter again.
        busy = 1;
        edit.SetWindowText(filtered);
        edit.SetSel(filtered.GetLength(), filtered.GetLength());
        busy = 0;
    }
    // The edit keeps the language's separator; only this copy gets the point for the conversion.
    CString value = filtered;
    value.Replace(",", ".");
    return LeadingDouble(value);
}

bool CMainFrame::IsUncertaintyValid(double percent)
{
    bool valid = false;
    // percent is a copy, so whatever the call writes through the pointer does not reach the
    // caller; only the flag is used, and it stays false unless the call sets it.
    COM_GetInaccuracy(&valid, nullptr, &percent);
    return valid;
}

// Ends a reading from the frame's side: no more polling, the flow set to stop, no analysing
// function left. With the channels idle, a later OnConnectionResult() no longer ends the page's
// wait, only the busy cursor.
void CMainFrame::AbortCalibReading()
{
    StopPollTimer();
    ZM_SetFlow(ZM_STOP_MEASURE);
    m_pfnAnalyse = nullptr;
    COM_SetCalibChannelsIdle();
}
