#pragma once
// A frame stand-in for the storage settings page: its language, a settings file of its own, the
// user's separators and documents folder, the monitor count, a scripted prompt service, and a
// count of the calls it receives.

#include "pages/settings/IDocumentationHost.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"

#include <memory>

class CFakeDocumentationHost : public IDocumentationHost
{
public:
    explicit CFakeDocumentationHost(const CString& settingsFile)
        : m_store(std::make_unique<CSettingsStore>(settingsFile, &m_prompt))
    {
    }

    int DocuLanguageOffset() override { return m_env.languageOffset; }
    bool DocuStartUpPending() override { return m_startUpPending; }
    bool DocuStoredVersionCurrent() override { return m_versionCurrent; }
    const CSettingsStore& DocuStore() override { return *m_store; }
    DocumentationEnvironment DocuEnvironment() override { return m_env; }
    IPromptService& DocuPrompt() override { return m_prompt; }
    int DocuNumberOfMonitors() override { return m_monitors; }
    void MarkMeasurePageTextsOutdated() override { ++m_textsOutdated; }
    bool DocuHandleShortcutKeys(MSG*) override { return false; }
    void RunParameterSets() override { ++m_parameterSets; }

    CSettingsStore& Store() { return *m_store; }

    DocumentationEnvironment m_env{1000, -1, -1, "/tmp"};
    bool m_startUpPending = false;
    bool m_versionCurrent = true;
    int m_monitors = 1;
    int m_textsOutdated = 0;
    int m_parameterSets = 0;
    CRecordingPromptService m_prompt;

private:
    std::unique_ptr<CSettingsStore> m_store;
};
