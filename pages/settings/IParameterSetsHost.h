#pragma once
// What the parameter-set dialog needs of the main frame: its services, the protocol's flow and
// block-write lock, and the three pages a set is taken from and applied to. The frame implements
// it; a test hands in a fake over real pages.

#include "platform/CString.h"

class CDlgMeasureAdjust;
class CDlgDocumentation;
class IMeasureDiagramPage;
class CSettingsStore;
class IPromptService;
class ISleeper;
class CWnd;

class IParameterSetsHost
{
public:
    virtual ~IParameterSetsHost() = default;

    // 0 German, 1000 English, 2000 French.
    virtual int ParamLanguageOffset() = 0;
    virtual CSettingsStore& ParamStore() = 0;
    virtual IPromptService& ParamPrompt() = 0;
    virtual ISleeper& ParamSleeper() = 0;
    // The user's documents folder; empty when there is none.
    virtual CString ParamDocumentsFolder() = 0;
    virtual void ParamBeginBusyCursor() = 0;
    virtual void ParamEndBusyCursor() = 0;

    // ---- protocol ----
    virtual int ParamGetFlow() = 0;
    virtual void ParamSetFlow(int flow) = 0;
    // Lets block writes run again (the lock the variant switch takes).
    virtual void ParamClearBlockWriteLock() = 0;

    // ---- measurement page ----
    // A measurement runs, a trigger is armed or the end of a measurement is pending.
    virtual bool ParamMeasurementBusy() = 0;
    virtual void ParamSetHighSampleRate(bool high) = 0;

    // ---- the pages; null when not there ----
    virtual CDlgMeasureAdjust* ParamMeasureAdjustPage() = 0;
    virtual CDlgDocumentation* ParamDocumentationPage() = 0;
    virtual IMeasureDiagramPage* ParamMeasureDiagramPage() = 0;
    // The measurement page's window, whose option boxes 1291, 1156 and 1292 a set holds.
    virtual CWnd* ParamMeasureDiagramWindow() = 0;
};
