/*
 * Answers the questions of the storage settings page and its storage texts by passing each one to
 * the main frame, to its protocol base or to a neighbouring page. The link holds nothing but the
 * frame reference and looks pages up anew on every call, so a page registered later is found by
 * the next call. Most answers that need a page have a fallback for the time before it is
 * registered.
 */
#include "CDocumentationLink.h"

#include "CMainFrame.h"

#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"

int CDocumentationLink::DocuLanguageOffset()
{
    return m_frame.GetLanguageOffset();
}

bool CDocumentationLink::DocuStartUpPending()
{
    return m_frame.IsStartUpPending();
}

bool CDocumentationLink::DocuStoredVersionCurrent()
{
    return m_frame.IsStoredVersionCurrent();
}

const CSettingsStore& CDocumentationLink::DocuStore()
{
    return m_frame.Store();
}

DocumentationEnvironment CDocumentationLink::DocuEnvironment()
{
    return m_frame.GetDocumentationEnvironment();
}

IPromptService& CDocumentationLink::DocuPrompt()
{
    return m_frame.Prompt();
}

int CDocumentationLink::DocuNumberOfMonitors()
{
    return m_frame.GetNumberOfMonitors();
}

bool CDocumentationLink::DocuHandleShortcutKeys(MSG* msg)
{
    return m_frame.HandleShortcutKeys(msg);
}

// Only sets a mark on the measurement page; nothing is redrawn here. Without the page there is
// nothing to mark.
void CDocumentationLink::MarkMeasurePageTextsOutdated()
{
    if (CMeasureDiagramRecords* page = m_frame.MeasureDiagramPage())
        page->m_iTextsOutdated = 1;
}

void CDocumentationLink::RunParameterSets()
{
    // The cast gives null for an empty slot as well as for a window without this interface, and
    // the request is then dropped.
    if (auto* page = dynamic_cast<IMeasureAdjustPage*>(m_frame.m_sPointer.pDlgMeasureAdjust))
        page->OnBnClickedButtonParameterSets();
}

int CDocumentationLink::GetLanguageOffset() const
{
    return m_frame.m_iLanguageOffset;
}

BYTE CDocumentationLink::GetAutoRepeat() const
{
    return m_frame.m_bAutoRepeat;
}

BYTE CDocumentationLink::GetTriggerMode() const
{
    // The run state belongs to the measurement page; until that page is registered the mode reads
    // as 0.
    const MeasureDgrmRunState* run = m_frame.GetMeasureRunState();
    return run ? run->bTrggrMode : 0;
}

BYTE CDocumentationLink::GetResultIONIO(int test) const
{
    const CMeasureDiagramRecords* page = m_frame.MeasureDiagramPage();
    // Without the page the result is 1, not 0 as for the trigger mode.
    if (!page)
        return 1;
    // Only test 2 selects the second result; every other number gets the first.
    return test == 2 ? page->m_bResultIONIO2 : page->m_bResultIONIO1;
}

CString CDocumentationLink::GetIONIOUnitText(int test) const
{
    auto* page = dynamic_cast<IMeasureAdjustPage*>(m_frame.m_sPointer.pDlgMeasureAdjust);
    return page ? page->GetIONIOUnitText(test) : CString();
}

// A reference to the frame's own record, so the caller sees later changes of it.
const SensorInfoRecord& CDocumentationLink::GetSensorInfo() const
{
    return m_frame.m_sSensorInfo;
}

double CDocumentationLink::COM_GetInaccuracy(bool* valid, BYTE* calibState, const double* override) const
{
    // The qualified name calls the protocol's own version directly, without virtual dispatch: an
    // override in the frame would not be reached from here.
    return m_frame.CComPort::COM_GetInaccuracy(valid, calibState, override);
}

bool CDocumentationLink::COM_IsUserCalibEqualFactory() const
{
    return m_frame.CComPort::COM_IsUserCalibEqualFactory();
}

CString CDocumentationLink::FormatWithUnit(const CString& value) const
{
    return m_frame.FormatTorqueWithUnit(value, nullptr, nullptr, nullptr);
}

const CMeasureAdjustSettings& CDocumentationLink::GetMeasureAdjustSettings() const
{
    // The storage texts are built only while the storage is available, which needs this page.
    return *m_frame.MeasureAdjustPage();
}

const IClock& CDocumentationLink::Clock() const
{
    return m_frame.Services().queue.Clock();
}
