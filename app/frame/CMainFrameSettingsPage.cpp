// What the measurement-settings page and the browse controls ask of the frame: the frame state
// the page shows and changes, the measurement page and displays it reaches through the frame, and
// the route of the browse controls' edits to the settings pages.

#include "CMainFrame.h"
#include "display/CAFormDisplay.h"

#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "platform/CButton.h"

namespace
{
// Gives null both for a null pointer and for a window that does not implement the interface, so
// each caller tests the result before using it.
IMeasureAdjustPage* AdjustPage(CWnd* page)
{
    return dynamic_cast<IMeasureAdjustPage*>(page);
}

IDocumentationPage* StoragePage(CWnd* page)
{
    return dynamic_cast<IDocumentationPage*>(page);
}
} // namespace

// The index is checked before the array is read: 0 to 3 give the stored id, while -1 or 4 gives 0.
int CMainFrame::GetUnitStringId(int measurand)
{
    return measurand >= 0 && measurand < 4 ? m_iUnitStringId[measurand] : 0;
}

void CMainFrame::SetUnitStringId(int measurand, int textId)
{
    // An index outside 0 to 3 is dropped silently, which keeps the write inside the four entries.
    if (measurand >= 0 && measurand < 4)
        m_iUnitStringId[measurand] = textId;
}

void CMainFrame::SetIONIOLampState(int state)
{
    if (!m_pTreeCtrlStruct)
        return;
    // The state is stored even while the tree window does not exist yet; only the redraw depends
    // on the window.
    m_pTreeCtrlStruct->CheckState[4] = state;
    if (m_wndTree.IsCreated())
        UpdateTreeState();
}

CString CMainFrame::GetCurrentPortName()
{
    // The status text that stands in the name while no sensor is connected is no port.
    return m_strCurrentDspName == m_strOfflineStatus ? CString() : m_strCurrentDspName;
}

// The flag lives in the page's record, not in the frame: without the page the call has no effect
// and the value is not remembered.
void CMainFrame::SetHighSampleRate(bool high)
{
    if (CMeasureDiagramRecords* page = MeasureDiagramPage())
        page->m_bHighSampleRate = high ? 1 : 0;
}

void CMainFrame::MarkMeasurePageTextsOutdated()
{
    if (CMeasureDiagramRecords* page = MeasureDiagramPage())
        page->m_iTextsOutdated = 1;
}

void CMainFrame::SetStartBySystemTime(bool on)
{
    CMeasureDiagramRecords* page = MeasureDiagramPage();
    if (!page)
        return;
    MeasureDgrmStruct& options = *page->m_psMeasureDgrmStruct;
    options.bStartBySystemTime = on ? 1 : 0;
    // Start by system time and auto-repeat exclude each other, so switching one on clears the
    // other. Switching it off does not bring auto-repeat back: the flag stays 0 and the box merely
    // becomes usable again.
    if (on)
        options.bTrggrAutoRepeat = 0;
    // The auto-repeat box of the measurement page.
    if (auto* box = dynamic_cast<CButton*>(m_sPointer.pDlgMeasureDiagram->GetDlgItem(1291)))
    {
        if (on)
            box->SetCheck(BST_UNCHECKED);
        box->EnableWindow(on ? FALSE : TRUE);
    }
}

bool CMainFrame::IsStartBySystemTime()
{
    CMeasureDiagramRecords* page = MeasureDiagramPage();
    // Only the exact value 1 counts as on, which is what SetStartBySystemTime stores; a missing
    // page reads as off.
    return page && page->m_psMeasureDgrmStruct->bStartBySystemTime == 1;
}

void CMainFrame::ResetDisplayTare(int measurand)
{
    // The range test comes first because it guards the array index after it. Only a tare state of
    // 0 goes on, so a second call after the state has become 1 does nothing.
    if (measurand < 0 || measurand > 3 || m_iTareState[measurand] != 0)
        return;
    // Through the display, as its button would, so that the button no longer offers "TARE=0".
    if (auto* display = dynamic_cast<CAFormDisplay*>(GetDisplayView(measurand)))
    {
        display->ResetTare();
        return;
    }
    // With no such display the frame does the step itself, setting the state to 1 before OnTare
    // runs.
    m_iTareState[measurand] = 1;
    OnTare(measurand);
}

bool CMainFrame::IsSpeedCheckBoxTicked()
{
    IMeasureAdjustPage* page = AdjustPage(m_sPointer.pDlgMeasureAdjust);
    return page && page->IsSpeedCheckBoxTicked();
}

void CMainFrame::EnableVariantCheckBoxes(bool enable)
{
    if (IMeasureAdjustPage* page = AdjustPage(m_sPointer.pDlgMeasureAdjust))
        page->EnableVariantCheckBoxes(enable);
}

void CMainFrame::SetSettingsPageTimer(UINT id, UINT elapseMs)
{
    // The timer belongs to the page's window, so its ticks arrive there and not in
    // CMainFrame::OnTimer. Setting an id that is already running restarts it with the new
    // interval.
    if (m_sPointer.pDlgMeasureAdjust && m_sPointer.pDlgMeasureAdjust->IsCreated())
        m_sPointer.pDlgMeasureAdjust->SetTimer(id, elapseMs);
}

void CMainFrame::OnChangeMWTargetDirectory(CEdit* edit)
{
    // Without the page the edit is dropped; the frame keeps no copy of the directory.
    if (IDocumentationPage* page = StoragePage(m_sPointer.pDlgDocumentation))
        page->OnChangeMWTargetDirectory(edit);
}

void CMainFrame::OnChangeIONIOTargetDirectory(CEdit* edit)
{
    if (IDocumentationPage* page = StoragePage(m_sPointer.pDlgDocumentation))
        page->OnChangeIONIOTargetDirectory(edit);
}

void CMainFrame::OnChangeDMTargetDirectory(CEdit* edit)
{
    if (IDocumentationPage* page = StoragePage(m_sPointer.pDlgDocumentation))
        page->OnChangeDMTargetDirectory(edit);
}

void CMainFrame::OnChangeIDENTTargetDirectory(CEdit* edit)
{
    if (IDocumentationPage* page = StoragePage(m_sPointer.pDlgDocumentation))
        page->OnChangeIDENTTargetDirectory(edit);
}

void CMainFrame::OnChangeMeasureStartAddProg(CEdit* edit)
{
    // The two program edits and the export directory go to the adjustment page, unlike the four
    // target directories above, which go to the documentation page.
    if (IMeasureAdjustPage* page = AdjustPage(m_sPointer.pDlgMeasureAdjust))
        page->OnChangeMeasureStartAddProg(edit);
}

void CMainFrame::OnChangeMeasureStopAddProg(CEdit* edit)
{
    if (IMeasureAdjustPage* page = AdjustPage(m_sPointer.pDlgMeasureAdjust))
        page->OnChangeMeasureStopAddProg(edit);
}

void CMainFrame::OnChangeExpFileDirectory(CEdit* edit)
{
    if (IMeasureAdjustPage* page = AdjustPage(m_sPointer.pDlgMeasureAdjust))
        page->OnChangeExpFileDirectory(edit);
}
