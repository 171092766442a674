#pragma once
// What the storage settings page and its storage hint ask of the main frame. The frame implements
// it; a test hands the page a recording fake.

#include "pages/settings/records/CDocumentationSettings.h"
#include "platform/CString.h"
#include "platform/WinDefs.h"

class CSettingsStore;
class IPromptService;

class IDocumentationHost
{
public:
    virtual ~IDocumentationHost() = default;

    // 0 German, 1000 English, 2000 French.
    virtual int DocuLanguageOffset() = 0;
    // While the frame's start-up runs, the page neither lays itself out nor relabels.
    virtual bool DocuStartUpPending() = 0;
    // The stored records were written by this program version; only then are they taken.
    virtual bool DocuStoredVersionCurrent() = 0;
    virtual const CSettingsStore& DocuStore() = 0;
    // The language, the user's separators and the documents folder the defaults depend on.
    virtual DocumentationEnvironment DocuEnvironment() = 0;
    virtual IPromptService& DocuPrompt() = 0;
    virtual int DocuNumberOfMonitors() = 0;
    // The measurement page shows the storage state: it rebuilds its texts on its next showing.
    virtual void MarkMeasurePageTextsOutdated() = 0;
    // The measurement-settings page's "Parameter sets" button.
    virtual void RunParameterSets() = 0;
    // The frame's shortcut keys come before the page's own handling; true when one was taken.
    virtual bool DocuHandleShortcutKeys(MSG* msg) = 0;
};
