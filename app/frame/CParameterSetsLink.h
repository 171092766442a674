#pragma once
// The frame's side of the parameter-set dialog: its services, the protocol's flow and lock, and
// the three settings pages. A member of the main frame, as the storage page's link is.

#include "pages/settings/IParameterSetsHost.h"

class CMainFrame;
class CDlgParameterSets;

class CParameterSetsLink : public IParameterSetsHost
{
public:
    explicit CParameterSetsLink(CMainFrame& frame) : m_frame(frame) {}

    int ParamLanguageOffset() override;
    CSettingsStore& ParamStore() override;
    IPromptService& ParamPrompt() override;
    ISleeper& ParamSleeper() override;
    CString ParamDocumentsFolder() override;
    void ParamBeginBusyCursor() override;
    void ParamEndBusyCursor() override;
    int ParamGetFlow() override;
    void ParamSetFlow(int flow) override;
    void ParamClearBlockWriteLock() override;
    bool ParamMeasurementBusy() override;
    void ParamSetHighSampleRate(bool high) override;
    CDlgMeasureAdjust* ParamMeasureAdjustPage() override;
    CDlgDocumentation* ParamDocumentationPage() override;
    IMeasureDiagramPage* ParamMeasureDiagramPage() override;
    CWnd* ParamMeasureDiagramWindow() override;

    // The open dialog, while one is open.
    CDlgParameterSets* OpenDialog();
    // Whether the open dialog's apply is in that phase (53 or 54).
    bool IsApplyPhase(int phase);

private:
    CMainFrame& m_frame;
};
