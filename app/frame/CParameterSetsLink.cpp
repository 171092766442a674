/*
 * Serves the parameter-set dialog by forwarding its requests to the main frame and to the settings
 * pages found through the frame's m_sPointer. Pages are looked up again at each call and nothing
 * is cached, so a page that is absent or of another class comes out as null. OpenDialog and
 * IsApplyPhase build on the same lookup to reach the dialog itself.
 */
#include "CParameterSetsLink.h"

#include "CMainFrame.h"

#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgParameterSets.h"
#include "pages/settings/ISettingsPages.h"

int CParameterSetsLink::ParamLanguageOffset()
{
    return m_frame.m_iLanguageOffset;
}

CSettingsStore& CParameterSetsLink::ParamStore()
{
    return m_frame.Store();
}

IPromptService& CParameterSetsLink::ParamPrompt()
{
    return m_frame.Prompt();
}

ISleeper& CParameterSetsLink::ParamSleeper()
{
    return m_frame.StorageSleeper();
}

CString CParameterSetsLink::ParamDocumentsFolder()
{
    return m_frame.GetDocumentationEnvironment().documentsFolder;
}

void CParameterSetsLink::ParamBeginBusyCursor()
{
    m_frame.BeginBusyCursor();
}

void CParameterSetsLink::ParamEndBusyCursor()
{
    m_frame.EndBusyCursor();
}

int CParameterSetsLink::ParamGetFlow()
{
    return m_frame.ZM_GetFlow();
}

void CParameterSetsLink::ParamSetFlow(int flow)
{
    m_frame.ZM_SetFlow(flow);
}

void CParameterSetsLink::ParamClearBlockWriteLock()
{
    // Clearing this one flag is the whole release; the earlier value is not kept, so it can't be
    // restored from here.
    m_frame.m_bInitialising = 0;
}

bool CParameterSetsLink::ParamMeasurementBusy()
{
    const IMeasureDiagramPage* page = ParamMeasureDiagramPage();
    // A measurement that has stopped running but whose end is still pending counts as busy.
    // Without a page that has this interface the answer is false.
    return page &&
           (page->IsMeasurementRunning() || page->IsTriggerArmed() || page->IsMeasurementEndPending());
}

void CParameterSetsLink::ParamSetHighSampleRate(bool high)
{
    m_frame.SetHighSampleRate(high);
}

CDlgMeasureAdjust* CParameterSetsLink::ParamMeasureAdjustPage()
{
    // Null also when the page is a CStandInPage, which MakePage builds if no frame is set.
    return dynamic_cast<CDlgMeasureAdjust*>(m_frame.m_sPointer.pDlgMeasureAdjust);
}

CDlgDocumentation* CParameterSetsLink::ParamDocumentationPage()
{
    return dynamic_cast<CDlgDocumentation*>(m_frame.m_sPointer.pDlgDocumentation);
}

IMeasureDiagramPage* CParameterSetsLink::ParamMeasureDiagramPage()
{
    return dynamic_cast<IMeasureDiagramPage*>(m_frame.m_sPointer.pDlgMeasureDiagram);
}

CWnd* CParameterSetsLink::ParamMeasureDiagramWindow()
{
    return m_frame.m_sPointer.pDlgMeasureDiagram;
}

CDlgParameterSets* CParameterSetsLink::OpenDialog()
{
    CDlgMeasureAdjust* page = ParamMeasureAdjustPage();
    return page ? dynamic_cast<CDlgParameterSets*>(page->m_pDlgParameterSets) : nullptr;
}

bool CParameterSetsLink::IsApplyPhase(int phase)
{
    const CDlgParameterSets* dialog = OpenDialog();
    // False means either another phase or no open dialog; the caller can't tell which.
    return dialog && dialog->ApplyPhase() == phase;
}
